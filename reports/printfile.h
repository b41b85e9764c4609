#pragma once
// The summary print file: plain text in code page 1253, one printed line a
// line, each ended by CR LF. A line that is exactly one of the directives
// (letter case and blanks included) is a control line of the print; a line
// beginning "@ICON" holds the place of an image and prints nothing; every
// other line is printed as it stands, in a fixed-pitch font.

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TPrintLineKind {
  Text,
  BoldFont,   // "@BOLDFONT": remember the font, then bold
  ResetFont,  // "@RESETFONT": back to the remembered font
  LineFont,   // "@LINEFONT": remember the font, then the grid's size
  TitlesOn,   // "@TITLESON": the lines that follow are the grid's title block
  TitlesOff,  // "@TITLESOFF": the title block ends; repeated on later pages
  EndGrid,    // "@ENDGRID": no more title block
  NewPage,    // "@NEWPAGE": a new page
  Icon,       // "@ICON...": nothing
};

inline const QString kBoldFontLine = QStringLiteral("@BOLDFONT");
inline const QString kResetFontLine = QStringLiteral("@RESETFONT");
inline const QString kLineFontLine = QStringLiteral("@LINEFONT");
inline const QString kTitlesOnLine = QStringLiteral("@TITLESON");
inline const QString kTitlesOffLine = QStringLiteral("@TITLESOFF");
inline const QString kEndGridLine = QStringLiteral("@ENDGRID");
inline const QString kNewPageLine = QStringLiteral("@NEWPAGE");

TPrintLineKind ClassifyPrintLine(const QString& Line);

// One line as the file holds it: its trailing blanks cut, in code page 1253
// (a character the code page lacks becomes '?'), then CR LF.
QByteArray EncodePrintLine(const QString& Line);
// The lines of a file's bytes: broken at CR LF, LF or CR, read in code page
// 1253; a break at the very end makes no line after it.
QStringList DecodePrintLines(const QByteArray& Bytes);
