#pragma once
// Fixture of the report tests: a work with its texts and a detailed sheet of
// bar rows of three steel types (12, 3 and 7) and several diameters, text
// rows, a row with a count formula and a row with user totals, recalculated,
// long enough for three pages of the summary table; and readers of the
// laid-out pages.

#include <memory>

#include "platform/report/reportpages.h"
#include "tests/takeoff/data/takeofftest.h"

class TEnhTable;

namespace reportstest {

using namespace takeofftest;

constexpr int kSheet = 10;
constexpr int kWork = 1;

class ReportsTest : public RowsTest {
 protected:
  void SetUp() override;
  // The sheet record, as the editor's locked cursor stands on it.
  TEnhTable* Sheet();
  // Adds bar rows from Id `first` on: type, thickness and segment lengths a, b, c.
  void AddBar(int id, int type, int thickness, double a, double b, double c, int count, int identicals,
              const QString& description = QString(), const QString& formulaCount = QString());
  void AddTextRow(int id, const QString& description);
  // Recalculates the sheet's rows.
  void Recalculate();
  // The bar rows of the standard fixture (three pages of the summary table):
  // types 12, 3, 7 in turn, text rows between them, a count formula, and a
  // row with user totals.
  void FillStandardSheet();
  // Values of a row field over the sheet in Id order.
  QVariantList Column(const QString& field) { return SheetColumn(kSheet, field); }

 private:
  std::unique_ptr<TEnhTable> FSheet;
  int FNextAnalId = 500;
};

// A text item of a page.
struct PageText {
  QString Text;
  double Left = 0, Top = 0, Right = 0;
};
// The texts of a page in the order they were laid out.
QList<PageText> PageTexts(const TReportDocument& doc, int page);
// The texts of a page on the line of the first text equal to `caption`
// (the caption itself left out); empty when no such caption.
QList<PageText> LineOf(const TReportDocument& doc, int page, const QString& caption);
// The text of a line whose box spans x (report pixels from the sheet's
// left), or "<none>".
QString TextAt(const QList<PageText>& line, double x);
// Compares text with tests/data/reports/<relative>; TV_REWRITE_GOLDEN=1
// writes the file instead (read it before committing it).
void ExpectGolden(const QString& relative, const QString& actual);
// A number as the reports write it ("1.234,56") back to a double.
double Number(const QString& text);

}  // namespace reportstest
