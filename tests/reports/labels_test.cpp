// The labels report laid out from a real sheet: one page per row with a
// shape, its values with their units, the page of the chosen paper.

#include <QTextDocument>

#include "platform/report/exports.h"
#include "platform/report/textmetrics.h"
#include "reports/printlabels.h"
#include "tests/reports/reportstest.h"

using namespace reportstest;

namespace {

// SetUp fills the sheet with two bar rows that have shapes, separated by a text row, then
// recalculates. Run prepares the report with optional option changes, and Texts lists the texts of
// one page.
class LabelsTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    AddBar(1, 3, 8, 1, 1, 0.35, 2, 3, QStringLiteral("Ράβδος πλάκας"), QStringLiteral("2*1"));
    AddTextRow(2, QStringLiteral("ΔΟΚΟΙ"));
    AddBar(3, 7, 16, 2, 0.5, 0.5, 4, 0, QStringLiteral("Συνδετήρας"));
    Recalculate();
    Kyrios.setPlainText(QStringLiteral("ΚΥΡΙΟΣ ΤΟΥ ΕΡΓΟΥ: Δήμος Αθηναίων"));
    Ergo.setPlainText(QStringLiteral("ΕΡΓΟ: Ανέγερση σχολείου"));
  }
  // change edits the options before PrepareLabels, so each test alters only what it checks. The
  // owner and work texts are passed as pointers to the fixture's documents, which live as long as
  // the fixture.
  TReportDocumentPtr Run(const std::function<void(TLabelsOptions&)>& change = {}) {
    TLabelsPrintOptions o;
    o.reKyrios = &Kyrios;
    o.reErgo = &Ergo;
    if (change) change(o.Options);
    return PrepareLabels(Sheet(), o);
  }
  // The page's texts are compared whole by contains(), so "1" matches only an item that is exactly
  // "1", not a digit inside another value.
  static QStringList Texts(const TReportDocument& doc, int page) {
    QStringList out;
    for (const PageText& t : PageTexts(doc, page)) out << t.Text;
    return out;
  }
  QTextDocument Kyrios, Ergo;
};

}  // namespace

TEST_F(LabelsTest, OneLabelPerRowWithAShape) {
  const TReportDocumentPtr doc = Run();
  ASSERT_EQ(doc->Pages.size(), 2u);  // the text row gives none, and no page follows the last label
  const QStringList first = Texts(*doc, 0);
  // Worked figures: 6 pieces of 2,35 m give 14,10 m, and 14,10 m at 0,395 Kg/m gives 5,5695, shown
  // as 5,57 Kg.
  for (const char* text : {"ΚΥΡΙΟΣ ΤΟΥ ΕΡΓΟΥ: Δήμος Αθηναίων", "ΕΡΓΟ: Ανέγερση σχολείου", "ΠΙΝΑΚΑΣ ΟΠΛΙΣΜΟΥ ΠΛΑΚΑΣ",
                           "1", "Ράβδος πλάκας", "Φ8", "2,35 m/τεμ.", "6 Τεμ.", "14,10 m", "0,395 Kg/m", "Συν.Βάρος",
                           "5,57 Kg"})
    EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text << "\n" << first.join('|').toStdString();
  // By default the first bar's count formula "2*1" is not printed.
  EXPECT_FALSE(first.contains(QStringLiteral("(2*1)")));
  const QStringList second = Texts(*doc, 1);
  // 4 pieces of 3,00 m give 12,00 m, and 12,00 m at 1,578 Kg/m gives 18,936, shown as 18,94 Kg.
  for (const char* text : {"3", "Συνδετήρας", "Φ16", "3,00 m/τεμ.", "4 Τεμ.", "12,00 m", "1,578 Kg/m", "18,94 Kg"})
    EXPECT_TRUE(second.contains(QString::fromUtf8(text))) << text << "\n" << second.join('|').toStdString();
  // One picture for each label page, that is, one shape drawing per bar row.
  EXPECT_EQ(doc->Pictures().size(), 2u);
  // The whole page list is compared with a stored reference text, which catches any layout shift
  // the checks above miss.
  ExpectGolden(QStringLiteral("labels/pages.txt"), PageListText(*doc));
}

TEST_F(LabelsTest, Options) {
  // Without numbering, shape or total weight, with the count formula.
  const TReportDocumentPtr doc = Run([](TLabelsOptions& o) {
    o.AA = false;
    o.Shape = false;
    o.WTotal = false;
    o.PrintCalc = true;
  });
  ASSERT_EQ(doc->Pages.size(), 2u);
  const QStringList first = Texts(*doc, 0);
  // With AA off, no text is exactly "1", the first row's number.
  EXPECT_FALSE(first.contains(QStringLiteral("1")));
  EXPECT_FALSE(first.contains(QStringLiteral("Συν.Βάρος")));
  EXPECT_FALSE(first.contains(QStringLiteral("5,57 Kg")));
  EXPECT_TRUE(first.contains(QStringLiteral("(2*1)")));
  // With Shape off, no page carries a Picture item.
  for (const TReportPage& page : doc->Pages)
    for (const TPageItem& item : page.Items) EXPECT_NE(item.Kind, TItemKind::Picture);
}

// A value whose unit text is too long for the label is drawn smaller inside
// its box, whole; never cut.
TEST_F(LabelsTest, AValueTooWideForItsBoxIsDrawnSmallerNotCut) {
  const QString unit = QStringLiteral("μέτρα ανά τεμάχιο ράβδου οπλισμού της πλάκας");
  const TReportDocumentPtr doc = Run([&](TLabelsOptions& o) { o.Units[0] = unit; });
  const QString value = QStringLiteral("2,35 ") + unit;
  const TPageItem* drawn = nullptr;
  for (const TPageItem& it : doc->Pages.at(0).Items)
    if (it.Kind == TItemKind::Text && it.Text == value) drawn = &it;
  ASSERT_TRUE(drawn) << "the length with its unit, whole";
  const TPageFont& font = doc->Fonts().at(size_t(drawn->Index));
  TPageFont designed = font;
  designed.Size = 9;
  // At the label's own size 9 the text is wider than its box, which proves the shrink was needed.
  // The drawn font must be smaller, fit the box, and not clip.
  EXPECT_GT(TextWidth(designed, value), drawn->Box.width()) << "too wide at the label's own size";
  EXPECT_LT(font.Size, 9);
  EXPECT_LE(TextWidth(font, value), drawn->Box.width());
  EXPECT_FALSE(drawn->Clip);
}

// Sheet sizes are in tenths of a millimetre. Every case sets the user width 1050 and length 650.
// With the user paper, orientation 1 gives 650 by 1050 and 0 gives 1050 by 650. A5 with 0 gives
// 1480 by 2100, and A4 with 1 gives 2970 by 2100.
TEST_F(LabelsTest, Paper) {
  const struct {
    QString Paper;
    int Orientation;
    QSizeF Sheet;  // tenths of a millimetre
  } cases[] = {
      {kUserPaper, 1, {650, 1050}},
      {kUserPaper, 0, {1050, 650}},
      {"A5", 0, {1480, 2100}},
      {"A4", 1, {2970, 2100}},
  };
  for (const auto& c : cases) {
    const TReportDocumentPtr doc = Run([&](TLabelsOptions& o) {
      o.Paper = c.Paper;
      o.Orientation = c.Orientation;
      o.PaperWidth = 1050;
      o.PaperLength = 650;
    });
    EXPECT_EQ(doc->Setup.SheetTenths(), c.Sheet) << c.Paper.toStdString() << " " << c.Orientation;
  }
}

// Deletes every row of FDrQuSuAna until the table is empty, then adds a single text row, so no row
// has a shape and no page is made.
TEST_F(LabelsTest, SheetWithoutShapesGivesNoPages) {
  auto t = Table(QStringLiteral("FDrQuSuAna"));
  while (!t->IsEmpty()) t->Delete();
  AddTextRow(1, QStringLiteral("Μόνο κείμενο"));
  EXPECT_TRUE(Run()->Pages.empty());
}

// Skipped unless TV_SHOTS names a folder. It writes the default report and a user-paper one with
// orientation 1 as PDF files for viewing, and asserts nothing.
TEST_F(LabelsTest, Pdf) {
  const QString dir = qEnvironmentVariable("TV_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "TV_SHOTS names a folder for the PDF files";
  ExportPdf(*Run(), dir + "/labels.pdf");
  ExportPdf(*Run([](TLabelsOptions& o) {
              o.Paper = kUserPaper;
              o.Orientation = 1;
            }),
            dir + "/labels-user.pdf");
}
