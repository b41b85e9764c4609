#pragma once
// The settings of the two reinforcement tables of a detailed sheet:
//  - the page settings, kept in the sheet's PrnParams as two lists joined
//    by "|" (the summary table per type first, then the analytic table per
//    diameter), each of 11 items joined by ";";
//  - the table options (fonts, captions, flags), kept as option lines in
//    the work text "ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ" or the user's ini section of that name;
//  - TTablePrintOptions: what a table is built from.

#include <QFont>
#include <QString>
#include <QStringList>
#include <array>

#include "reports/optionlines.h"

class QTextDocument;

inline const QString kTableOptionsCode = QStringLiteral("ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ");
inline const QString kDefaultSignatureCode = QStringLiteral("ΥΠΟΓΡΑΦΕΣ");

// The papers the tables offer, in the dialog's order.
const QStringList& TablePapers();

// The 11 page items of one table, each kept inside the range of its control.
struct TTablePageParams {
  int Orientation = 0;  // 0 portrait, 1 landscape
  QString Paper = QStringLiteral("A4");
  int DrawShape = 0;  // 0 variable drawing height, 1 fixed
  int DrawingHeight = 90;
  int TopMargin = 100, LeftMargin = 100, RightMargin = 100, BottomMargin = 100;
  int ColumnWidth = 170;
  int ErgoWidth = 980;
  int LineColor = 0;
  bool operator==(const TTablePageParams&) const = default;
};

// Defaults of a kind: the summary table portrait, the analytic landscape.
TTablePageParams DefaultPageParams(bool Synoptic);
// One list: items read from the front, a missing or non-numeric item takes
// its default, a paper not offered gives "A4", values kept in their ranges.
TTablePageParams ParsePageParams(const QString& List, bool Synoptic);
QString PageParamsText(const TTablePageParams& Params);
// The list of a kind in a PrnParams value: before the first "|" for the
// summary table, after it for the analytic one (none without "|").
QString PageParamsList(const QString& PrnParams, bool Synoptic);
// The PrnParams value with a kind's list replaced, the other kept byte for byte.
QString ReplacePageParamsList(const QString& PrnParams, bool Synoptic, const QString& List);

// Captions 1 to 20 of the tables.
const std::array<QString, 20>& DefaultTableCaptions();

// The table options kept as option lines.
struct TTableOptions {
  TOptionFont KyrFont;
  TOptionFont ErgFont;
  TOptionFont TitleFont{QStringLiteral("Arial")};
  TOptionFont YpFont;
  QString Ypografes = kDefaultSignatureCode;
  bool CenterTitle = true;
  bool PrintCalc = false;
  bool PrintAA = false;
  bool PrintDateTime = false;
  int ErgoWidth = 980;
  int LineColor = 0;
  std::array<QString, 20> PStr = DefaultTableCaptions();
};

// Applies the set options of the lines; an emptied caption keeps its default.
void ReadTableOptions(const QStringList& Lines, TTableOptions& Options, QStringList& BadKeys);
// Writes every key, in the keys' order (missing keys appended in that order).
void WriteTableOptions(const TTableOptions& Options, QStringList& Lines);

// What a reinforcement table is built from.
struct TTablePrintOptions {
  QString IndexName = QStringLiteral("IId");
  int Orientation = 0;
  QString Paper = QStringLiteral("A4");
  bool VariableHeight = true;
  int DrawingHeight = 90;
  TOptionFont KyrFont, ErgFont, TitleFont{QStringLiteral("Arial")}, YpFont;
  int ErgoWidth = 980;   // tenths of a millimetre
  int ColumnWidth = 170;  // tenths of a millimetre
  bool CenterTitle = true;
  int TopMargin = 100, LeftMargin = 100, RightMargin = 100, BottomMargin = 100;
  // The merged texts, shown and not owned; null prints nothing.
  const QTextDocument* reKyrios = nullptr;
  const QTextDocument* reErgo = nullptr;
  const QTextDocument* reYpogr = nullptr;
  int LineColor = 0;
  bool PrintCalc = false;
  bool PrintDateTime = false;
  bool PrintAA = false;
  std::array<QString, 20> PStr = DefaultTableCaptions();
};

// The print options of a table from its page settings and table options.
TTablePrintOptions MakeTablePrintOptions(const QString& IndexName, const TTablePageParams& Page,
                                         const TTableOptions& Options);
