#pragma once
// The options of the labels report, kept as option lines in the work text
// "ΕΠΙΛΟΓΕΣ LABELS" or the user's ini section of that name, and what the
// labels report is built from. Sizes and margins in tenths of a millimetre.

#include <QString>
#include <QStringList>
#include <array>

#include "reports/optionlines.h"

class QTextDocument;

inline const QString kLabelsOptionsCode = QStringLiteral("ΕΠΙΛΟΓΕΣ LABELS");
inline const QString kUserPaper = QStringLiteral("Χρήστη");

// The papers of the labels, in the dialog's order.
const QStringList& LabelPapers();
// The default unit texts 1 to 5.
const std::array<QString, 5>& DefaultLabelUnits();

struct TLabelsOptions {
  int Orientation = 0;  // 0 as is, 1 turned by 90 degrees
  QString Paper = QStringLiteral("A5");
  int PaperWidth = 1050, PaperLength = 650;
  int ShapeWidth = 600, DescrWidth = 500;
  TOptionFont KyrFont, ErgFont, TitleFont{QStringLiteral("Arial")}, DescrFont;
  int ErgoWidth = 600;
  bool CenterTitle = true;
  bool Kyrios = true, Ergo = true, Title = true, Descr = true, AA = true, Shape = true, Type = true, Length = true,
       Items = true, LengthTot = true, WperM = true, WTotal = true;
  int TopMargin = 100, LeftMargin = 100, RightMargin = 100, BottomMargin = 100;
  bool PrintCalc = false;
  std::array<QString, 5> Units = DefaultLabelUnits();
};

// Applies the set options of the lines, each number kept in its control's range.
void ReadLabelsOptions(const QStringList& Lines, TLabelsOptions& Options, QStringList& BadKeys);
void WriteLabelsOptions(const TLabelsOptions& Options, QStringList& Lines);

// What the labels report is built from.
struct TLabelsPrintOptions {
  QString RowIndexName = QStringLiteral("IId");
  TLabelsOptions Options;
  // The merged texts ΚΥΡΙΟΣ and ΕΡΓΟ, shown and not owned.
  const QTextDocument* reKyrios = nullptr;
  const QTextDocument* reErgo = nullptr;
};
