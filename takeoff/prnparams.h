#pragma once
// The ten print values of a summary sheet, which lay out its print, and
// their text in the sheet's PrnParams: the values as decimal integers joined
// by ";" in a fixed order (the defaults give 1;10;10;4;30;15;10;10;0;0).

#include <QString>
#include <array>

#include "base/data/uglo.h"

enum TPrintParam : int {
  ppOrientation,   // 0 portrait, any other value landscape
  ppFontSize,      // points, of the grid lines
  ppKeimSep,       // blanks between the texts ΚΥΡΙΟΣ and ΕΡΓΟ of the heading
  ppCountWidth,    // characters of the column "α/α"
  ppDescrWidth,    // characters of the column "Επιμέτρηση"
  ppQuantWidth,    // characters of every numeric column
  ppLeftMargin,    // millimetres
  ppBottomMargin,  // millimetres
  ppPageSize,      // 0 A4, any other value A3
  ppPPAEtext,      // the signature text: 0 "ΥΠΟΓΡΑΦΕΣ", 1 .. 3 "ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ", " 1", " 2"
};

using TPrintParams = std::array<int, kPrintParamCount>;

// The names of the values, in their order: the keys of PrintSetup.ini.
const std::array<QString, kPrintParamCount>& PrintParamNames();

// The text cut at ";" item by item; an item that is missing or not an
// integer takes the default of its position.
TPrintParams ParsePrnParams(const QString& Text, const int (&Defaults)[kPrintParamCount]);
QString PrnParamsText(const TPrintParams& Values);

// PrintSetup.ini: the ten values under their names in the section "Group",
// shared by all users and works, beside the program (or in the settings
// folder when the program's folder cannot be written).
QString PrintSetupIniFileName();
bool PrintSetupExists();
void SavePrintSetup(const TPrintParams& Values);
// A key that is missing or not an integer takes the default of its position.
TPrintParams LoadPrintSetup(const int (&Defaults)[kPrintParamCount]);
