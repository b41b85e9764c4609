// The two reinforcement tables laid out from a real sheet: every figure of
// the pages against the rows, the sums carried from page to page, the
// columns per type and per type and diameter, and the page lists.

#include <QRegularExpression>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/format.h"
#include "platform/report/exports.h"
#include "platform/report/pagerender.h"
#include "reports/optionlines.h"
#include "reports/printanal.h"
#include "reports/printanal2.h"
#include "takeoff/dmanal.h"
#include "takeoff/rowcalc.h"
#include "tests/reports/reportstest.h"

using namespace reportstest;

namespace {

// Fixture for both bar tables: its three QTextDocument members feed the options' title, work and
// signature texts, and its helpers locate a value column by sheet x and compare what the pages
// print there with what the FDrQuSuAna rows hold, formatted the same way.
class TablesTest : public ReportsTest {
 protected:
  // The options keep pointers to the fixture's own documents, so they are valid only while the
  // fixture lives; each call sets the three plain texts again, so a test that changed them gets
  // them back.
  TTablePrintOptions Options() {
    TTablePrintOptions o;
    o.reKyrios = &Kyrios;
    o.reErgo = &Ergo;
    o.reYpogr = &Signatures;
    Kyrios.setPlainText(QStringLiteral("ΚΥΡΙΟΣ ΤΟΥ ΕΡΓΟΥ: Δήμος Αθηναίων"));
    Ergo.setPlainText(QStringLiteral("ΕΡΓΟ: Ανέγερση σχολείου"));
    Signatures.setPlainText(QStringLiteral("Ο ΣΥΝΤΑΞΑΣ                 Ο ΕΛΕΓΞΑΣ"));
    return o;
  }
  // The sheet's x of the middle of a value column.
  static double ColumnMiddle(const TBarTableReport& form, const TReportDocument& doc, int tag) {
    // Value column positions are relative to the body band, so the body's left edge is added; e.g.
    // body left 40, column Left 100 and Width 50 give x = 165.
    const TBarTableReport::TValueColumn& c = form.ValueColumns.at(tag);
    return doc.Setup.BodyPixels().left() + c.Left + c.Width / 2.0;
  }
  // The same for a column whose place the caller gives; FixedMiddle(doc, 0, 24) is the body's left
  // edge plus 12.
  static double FixedMiddle(const TReportDocument& doc, double left, double width) {
    return doc.Setup.BodyPixels().left() + left + width / 2;
  }
  // Texts of a column over all pages that are not on the lines of the given captions.
  static QStringList ColumnTexts(const TReportDocument& doc, double x, double belowTop, const QStringList& skip) {
    // Texts come out page by page in PageTexts order, so the result can be compared with the rows'
    // order directly.
    QStringList out;
    for (int p = 0; p < int(doc.Pages.size()); ++p) {
      // First pass over the page: the tops of the caption texts, so that figures on those lines
      // (carried sums, grand totals) can be dropped in the second pass.
      QList<double> skipTops;
      for (const PageText& t : PageTexts(doc, p))
        if (skip.contains(t.Text)) skipTops << t.Top;
      for (const PageText& t : PageTexts(doc, p)) {
        // A text counts when its span, widened by half a pixel on each side, holds x; a text from
        // 100 to 140 matches any x from 99.5 to 140.5.
        if (t.Top < belowTop || t.Left - 0.5 > x || t.Right + 0.5 < x) continue;
        bool onSkipped = false;
        // Any caption line within one pixel of the text's top marks it as skipped.
        for (double top : skipTops) onSkipped |= qAbs(top - t.Top) < 1;
        // Only texts with a comma, the decimal separator of the formatted figures, are kept, so
        // titles and whole numbers such as row numbers fall out.
        if (!onSkipped && t.Text.contains(u',')) out << t.Text;
      }
    }
    return out;
  }
  // The display texts of a field over the sheet's bar rows with a value.
  QStringList FieldTexts(const QString& field, std::function<bool(const QVariantMap&)> keep) {
    // Rows come in IId order, the order the tables print them; the field must be one of the six
    // copied below, or row[field] is null and nothing is returned.
    QStringList out;
    auto t = Table(QStringLiteral("FDrQuSuAna"));
    t->SetIndexName(QStringLiteral("IId"));
    // Only the rows of the test's sheet.
    t->SetRange({kSheet}, {kSheet});
    for (t->First(); !t->Eof(); t->Next()) {
      QVariantMap row;
      // All six fields go into the map so the keep predicate can test any of them, whichever field
      // is collected.
      for (const char* f : {"Type", "Thickness", "DrawingId", "TotalLength", "TotalWeight", "Length"})
        row[QLatin1String(f)] = t->FieldByName(QLatin1String(f))->Value();
      // Text rows have no value in the field and are skipped; the value is formatted with "%.2n"
      // so the strings match the printed figures exactly.
      if (!row[field].isNull() && keep(row)) out << Format(QStringLiteral("%.2n"), {row[field].toDouble()});
    }
    return out;
  }
  // Owned by the fixture so that they outlive every options object pointing at them.
  QTextDocument Kyrios, Ergo, Signatures;
};

}  // namespace

TEST_F(TablesTest, SummaryTableCarriesEachTypeFromPageToPage) {
  FillStandardSheet();
  TFrmPrintAnal form(nullptr, Sheet(), Options());
  const TReportDocumentPtr doc = form.Prepare();
  // The standard sheet fills exactly three pages of the summary table.
  ASSERT_EQ(doc->Pages.size(), 3u);
  EXPECT_EQ(form.TypeCodes, (std::vector<int>{3, 7, 12}));
  // Three types turn the page.
  EXPECT_EQ(doc->Setup.Orientation(), TQROrientation::poLandscape);

  // Carried in, carried over and grand totals: lines excluded from the column texts so only the
  // rows' own weights remain.
  const QStringList captions = {QStringLiteral("Από μεταφορά"), QStringLiteral("Σε μεταφορά"),
                                QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")};
  std::map<int, double> rowSums;
  for (int type : form.TypeCodes) {
    const double x = ColumnMiddle(form, *doc, type);
    // The header names the type columns left to right.
    const QList<PageText> header = PageTexts(*doc, 0);
    // Every weight printed in the type's column is the row's own, in order.
    const QStringList expected =
        FieldTexts(QStringLiteral("TotalWeight"), [&](const QVariantMap& r) {
          return !r["DrawingId"].isNull() && r["Type"].toInt() == type;
        });
    // The column's figures over all pages, caption lines dropped, equal the type's row weights in
    // the sheet's order.
    EXPECT_EQ(ColumnTexts(*doc, x, 0, captions), expected) << "type " << type;
    double sum = 0;
    // The expected total is built from the printed figures, rounding with RoundRowValue after each
    // addition, the way the test expects the report to carry its sums.
    for (const QString& w : expected) sum = RoundRowValue(sum + Number(w));
    rowSums[type] = sum;

    EXPECT_EQ(TextAt(LineOf(*doc, 0, captions[0]), x), QStringLiteral("<none>"));
    // Each page's carried-in figure is the previous page's carried-over figure, compared as
    // printed text.
    for (int p = 1; p < 3; ++p)
      EXPECT_EQ(TextAt(LineOf(*doc, p, captions[0]), x), TextAt(LineOf(*doc, p - 1, captions[1]), x))
          << "page " << p + 1 << " type " << type;
    // The last page's grand total for the type equals the rounded running sum.
    EXPECT_EQ(TextAt(LineOf(*doc, 2, captions[2]), x), Format(QStringLiteral("%.2n"), {sum})) << "type " << type;
    // An empty LineOf means the caption is not on the page at all.
    EXPECT_TRUE(LineOf(*doc, 2, captions[1]).isEmpty()) << "no footer under the grand totals";
  }
  // The three type totals against the raw sum of every TotalWeight value; the 0.005 tolerance
  // absorbs the rounding done along the way.
  EXPECT_NEAR(rowSums[3] + rowSums[7] + rowSums[12],
              [&] {
                double all = 0;
                for (const QVariant& v : Column(QStringLiteral("TotalWeight"))) all += v.toDouble();
                return all;
              }(),
              0.005);

  // Lengths and total lengths of every bar row as the sheet holds them.
  EXPECT_EQ(ColumnTexts(*doc, FixedMiddle(*doc, 396, 37), 0, captions),
            FieldTexts(QStringLiteral("Length"), [](const QVariantMap& r) { return !r["DrawingId"].isNull(); }));
  // The fixed column at body offset 564 with width 50 against every bar row's TotalLength.
  EXPECT_EQ(ColumnTexts(*doc, FixedMiddle(*doc, 564, 50), 0, captions),
            FieldTexts(QStringLiteral("TotalLength"), [](const QVariantMap& r) { return !r["DrawingId"].isNull(); }));

  // A second run gives the same pages.
  const QString first = PageListText(*doc);
  // Preparing the same form again must give the same pages, so Prepare may not keep state from an
  // earlier run.
  EXPECT_EQ(PageListText(*form.Prepare()), first);
  // The page list is also held against a stored file.
  ExpectGolden(QStringLiteral("synoptic/pages.txt"), first);
}

TEST_F(TablesTest, SummaryTableHeadings) {
  FillStandardSheet();
  TFrmPrintAnal form(nullptr, Sheet(), Options());
  const TReportDocumentPtr doc = form.Prepare();
  QStringList page1;
  for (const PageText& t : PageTexts(*doc, 0)) page1 << t.Text;
  // The print title without its lines that start with "#" or "@", the empty line kept.
  const qsizetype title = page1.indexOf(QStringLiteral("ΠΙΝΑΚΑΣ ΟΠΛΙΣΜΟΥ ΠΛΑΚΑΣ"));
  ASSERT_GE(title, 0);
  // The text right after the title is "Ισόγειο", so no filtered "#" or "@" line stands between
  // them.
  EXPECT_EQ(page1.mid(title, 2), (QStringList{"ΠΙΝΑΚΑΣ ΟΠΛΙΣΜΟΥ ΠΛΑΚΑΣ", "Ισόγειο"}));
  const QList<PageText> texts = PageTexts(*doc, 0);
  // The kept empty line shows only as vertical space: more than 20 pixels between the two tops.
  EXPECT_GT(texts[title + 1].Top - texts[title].Top, 20) << "the empty line between them stays";
  for (const char* text : {"ΚΥΡΙΟΣ ΤΟΥ ΕΡΓΟΥ: Δήμος Αθηναίων", "ΕΡΓΟ: Ανέγερση σχολείου", "S500", "B500C", "S220",
                           "Σελίδα 1"})
    EXPECT_TRUE(page1.contains(QString::fromUtf8(text))) << text;
  // The type columns come 3, 7, 12 from left to right.
  double last = 0;
  // Abbreviations in type order 3, 7, 12; each one found must lie right of the previous, starting
  // from 0.
  for (const char* a : {"S500", "B500C", "S220"}) {
    for (const PageText& t : PageTexts(*doc, 0))
      if (t.Text == QString::fromUtf8(a)) {
        EXPECT_GT(t.Left, last) << a;
        last = t.Left;
      }
  }
  // Titles only on page 1; the signatures after the grand totals.
  QStringList page2;
  for (const PageText& t : PageTexts(*doc, 1)) page2 << t.Text;
  EXPECT_FALSE(page2.contains(QStringLiteral("ΚΥΡΙΟΣ ΤΟΥ ΕΡΓΟΥ: Δήμος Αθηναίων")));
  EXPECT_TRUE(page2.contains(QStringLiteral("Σελίδα 2")));
  QStringList page3;
  for (const PageText& t : PageTexts(*doc, 2)) page3 << t.Text;
  // Text order: the signatures come after the grand totals; a missing signature gives -1 and
  // fails.
  EXPECT_GT(page3.indexOf(QStringLiteral("Ο ΣΥΝΤΑΞΑΣ                 Ο ΕΛΕΓΞΑΣ")),
            page3.indexOf(QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")));
  // Nothing stands outside the paper.
  const QSizeF sheet = doc->Setup.SheetPixels();
  for (size_t p = 0; p < doc->Pages.size(); ++p)
    for (const TPageItem& item : doc->Pages[p].Items) {
      EXPECT_GE(item.Box.left(), 0);
      EXPECT_LE(item.Box.right(), sheet.width() + 0.01) << item.Text.toStdString();
      EXPECT_LE(item.Box.bottom(), sheet.height() + 0.01) << item.Text.toStdString();
    }
}

TEST_F(TablesTest, SummaryTableWithOneTypeKeepsTheChosenPage) {
  AddBar(1, 7, 10, 1, 1, 1, 2, 0, QStringLiteral("Συνδετήρας"));
  AddTextRow(2, QStringLiteral("Κεφαλίδα"));
  Recalculate();
  TFrmPrintAnal form(nullptr, Sheet(), Options());
  const TReportDocumentPtr doc = form.Prepare();
  // One type column fits, so the page keeps portrait, unlike the three-type sheet.
  EXPECT_EQ(doc->Setup.Orientation(), TQROrientation::poPortrait);
  ASSERT_EQ(doc->Pages.size(), 1u);
  EXPECT_EQ(TextAt(LineOf(*doc, 0, QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")), ColumnMiddle(form, *doc, 7)),
            QStringLiteral("3,70"));
}

// The summary table's type columns are never narrower than their figures,
// their abbreviations and the caption over them need at 6 pt, whatever
// width the options give; types a landscape page cannot hold so go on in
// passes, each with its own caption, sums and grand totals.
struct TNarrowTypes {
  // How many types the case creates.
  int Types;
  int Width;  // tenths of a millimetre
  // How many passes the table is expected to need.
  int Passes;
  // The orientation the case expects to be printed.
  TQROrientation Printed;
};

// Parameterised over TNarrowTypes; each case starts with an empty sheet of the fixture.
class NarrowTypeColumns : public TablesTest, public testing::WithParamInterface<TNarrowTypes> {};

TEST_P(NarrowTypeColumns, SummaryTableTypeColumnsHoldTheirFiguresReadableAndGoOnInPasses) {
  const TNarrowTypes& c = GetParam();
  std::map<int, double> totals;
  // Each type gets its own code 20 + t and abbreviation "B500C-t", one detail at thickness 16 and
  // two bars whose ids 2t+1 and 2t+2 never collide; t = 2 gives code 22 with bars 5 and 6.
  for (int t = 0; t < c.Types; ++t) {
    const int code = 20 + t;
    AddRecord(QStringLiteral("FDrType"), {{"Code", code}, {"Abbreviation", QStringLiteral("B500C-%1").arg(t)}});
    AddRecord(QStringLiteral("FDrTypeDet"), {{"Code", code}, {"Thickness", 16}, {"Weight", 1.58}, {"Title", "Φ16"}});
    AddBar(2 * t + 1, code, 16, 5, 5, 5, 900, 9);
    AddBar(2 * t + 2, code, 16, 4, 4, 4, 7, 1);
    // Each row's product is rounded, then the sum: 15 x 900 x 9 x 1.58 = 191970 and 12 x 7 x 1.58
    // = 132.72, so every type expects 192102.72.
    totals[code] = RoundRowValue(RoundRowValue(15.0 * 900 * 9 * 1.58) + RoundRowValue(12.0 * 7 * 1.58));
  }
  Recalculate();
  TTablePrintOptions o = Options();
  // The designed width in tenths of a millimetre; the report is expected to widen it where the
  // figures need more.
  o.ColumnWidth = c.Width;
  TFrmPrintAnal form(nullptr, Sheet(), o);
  const TReportDocumentPtr doc = form.Prepare();
  EXPECT_EQ(doc->Setup.Orientation(), c.Printed);
  EXPECT_EQ(form.PrintAnal->PassCount(), c.Passes);
  const double band = doc->Setup.BodyPixels().width();
  for (const auto& [code, total] : totals) {
    const TBarTableReport::TValueColumn& column = form.ValueColumns.at(code);
    // Strictly wider than the designed width converted to report pixels, in every case.
    EXPECT_GT(column.Width, TenthsToReportPixels(c.Width)) << code << ": the designed width is too narrow to read";
    // Column positions are band-relative, so each column must end within the band's width.
    EXPECT_LE(column.Left + column.Width, band) << code;
  }
  // Every figure whole at 6 pt or more, every caption whole.
  int captions = 0;
  for (size_t p = 0; p < doc->Pages.size(); ++p)
    for (const TPageItem& it : doc->Pages[p].Items) {
      if (it.Kind != TItemKind::Text) continue;
      const TPageFont& font = doc->Fonts().at(size_t(it.Index));
      // A figure is a text made only of digits, dots and commas.
      const bool figure = it.Text.contains(QRegularExpression(QStringLiteral("^[0-9.,]+$")));
      // No text may contain an asterisk.
      EXPECT_FALSE(it.Text.contains(u'*')) << it.Text.toStdString();
      // Figures and clipped texts must fit their box at their font's measured width.
      if (figure || it.Clip) {
        EXPECT_LE(TextWidth(font, it.Text), it.Box.width() + 0.01) << it.Text.toStdString() << " cut";
      }
      // Figures, the type abbreviations and the caption PStr[11] over the type columns must be 6
      // pt or more.
      if (figure || it.Text.startsWith(QStringLiteral("B500C")) || it.Text == o.PStr[11]) {
        EXPECT_GE(font.Size, 6 - 0.01) << it.Text.toStdString();
      }
      if (it.Text == o.PStr[11]) ++captions;
    }
  // One caption over the type columns on each page, so every page of every pass repeats it.
  EXPECT_EQ(captions, int(doc->Pages.size())) << "the caption over the type columns on every page";
  // Each pass closes with the grand totals of its own types.
  QList<int> closing;
  // Pages that hold a grand totals line end the passes, in page order.
  for (int p = 0; p < int(doc->Pages.size()); ++p)
    if (!LineOf(*doc, p, QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")).isEmpty()) closing << p;
  ASSERT_EQ(closing.size(), c.Passes);
  // A type's total is looked up on the closing page of its own pass through the column's Pass
  // index.
  for (const auto& [code, total] : totals)
    EXPECT_EQ(TextAt(LineOf(*doc, closing[form.ValueColumns.at(code).Pass], QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")),
                     ColumnMiddle(form, *doc, code)),
              Format(QStringLiteral("%.2n"), {total}))
        << code;
}

// One type at 50 keeps portrait in one pass; three at 30 turn the page; twelve at 10 need a second
// pass.
INSTANTIATE_TEST_SUITE_P(Widths, NarrowTypeColumns,
                         testing::Values(TNarrowTypes{1, 50, 1, TQROrientation::poPortrait},
                                         TNarrowTypes{3, 30, 1, TQROrientation::poLandscape},
                                         TNarrowTypes{12, 10, 2, TQROrientation::poLandscape}),
                         [](const testing::TestParamInfo<TNarrowTypes>& info) {
                           // Gives test names such as "12TypesAtWidth10".
                           return std::to_string(info.param.Types) + "TypesAtWidth" + std::to_string(info.param.Width);
                         });

TEST_F(TablesTest, SumsAddTheRowsAsTheyAreAndRoundWhereTheyShow) {
  // Totals with three decimals (a changed thickness multiplies without rounding).
  for (int id = 1; id <= 3; ++id) AddBar(id, 3, 12, 0.5, 0.25, 0.25, 1, 1);
  auto rows = Table(QStringLiteral("FDrQuSuAna"));
  // Every row of the table gets 1.004 as both totals after they were stored, so the tables must
  // print them as they stand.
  for (rows->First(); !rows->Eof(); rows->Next()) {
    rows->Edit();
    rows->FieldByName(QStringLiteral("TotalLength"))->SetValue(1.004);
    rows->FieldByName(QStringLiteral("TotalWeight"))->SetValue(1.004);
    rows->Post();
  }
  rows.reset();
  {
    TFrmPrintAnal form(nullptr, Sheet(), Options());
    const TReportDocumentPtr doc = form.Prepare();
    const double x = ColumnMiddle(form, *doc, 3);
    // Each row prints 1.004 as "1,00".
    EXPECT_EQ(ColumnTexts(*doc, x, 0, {QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")}), QStringList(3, QStringLiteral("1,00")));
    // The total adds the stored values, 3 x 1.004 = 3.012, and rounds only where it shows: "3,01",
    // not 3 x 1,00.
    EXPECT_EQ(TextAt(LineOf(*doc, 0, QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")), x), QStringLiteral("3,01"));
  }
  TFrmPrintAnal2 form(nullptr, Sheet(), Options());
  const TReportDocumentPtr doc = form.Prepare();
  // The analytic table keys its columns by type and thickness.
  const double x = ColumnMiddle(form, *doc, TFrmPrintAnal2::ColumnKey(3, 12));
  EXPECT_EQ(TextAt(LineOf(*doc, 0, QStringLiteral("Ολικό Μήκος")), x), QStringLiteral("3,01"));
  // The weight of the column: 3.012 m at 0.888 kg/m.
  EXPECT_EQ(TextAt(LineOf(*doc, 0, QStringLiteral("Βάρος ανά διάμετρο")), x), QStringLiteral("2,67"));
}

TEST_F(TablesTest, SummaryTableWithoutBarsHasNoTypeColumn) {
  AddTextRow(1, QStringLiteral("Μόνο κείμενο"));
  TFrmPrintAnal form(nullptr, Sheet(), Options());
  form.Prepare();
  // Text rows alone give no type code.
  EXPECT_TRUE(form.TypeCodes.empty());
  // Without type columns the test expects this label's width to be 1.
  EXPECT_EQ(form.QRLabel9->Width(), 1);
}

TEST_F(TablesTest, NumberingFromOneCountsHeadingRows) {
  AddTextRow(5, QStringLiteral("Κεφαλίδα"));
  AddBar(9, 3, 8, 1, 1, 1, 1, 1);
  Recalculate();
  TTablePrintOptions o = Options();
  // Off, the rows print their own ids 5 and 9; on, they are counted from 1, the heading row
  // included.
  for (bool aa : {false, true}) {
    o.PrintAA = aa;
    TFrmPrintAnal form(nullptr, Sheet(), o);
    const TReportDocumentPtr doc = form.Prepare();
    QStringList numbers;
    // Texts centred within a pixel of the fixed column at offset 0 and width 24, its title PStr[0]
    // left out.
    for (const PageText& t : PageTexts(*doc, 0))
      if (qAbs(t.Left + (t.Right - t.Left) / 2 - FixedMiddle(*doc, 0, 24)) < 1 && t.Text != o.PStr[0])
        numbers << t.Text;
    EXPECT_EQ(numbers, aa ? QStringList({"1", "2"}) : QStringList({"5", "9"}));
  }
}

TEST_F(TablesTest, AnalyticTableColumnsPerTypeAndDiameter) {
  AddRecord(QStringLiteral("FDrType"), {{"Code", 1}, {"Abbreviation", "Α"}});
  AddRecord(QStringLiteral("FDrType"), {{"Code", 2}, {"Abbreviation", "Β"}});
  AddRecord(QStringLiteral("FDrTypeDet"), {{"Code", 1}, {"Thickness", 10}, {"Weight", 0.617}, {"Title", "Φ10"}});
  AddRecord(QStringLiteral("FDrTypeDet"), {{"Code", 2}, {"Thickness", 8}, {"Weight", 0.395}, {"Title", "Φ8"}});
  AddRecord(QStringLiteral("FDrTypeDet"), {{"Code", 2}, {"Thickness", 12}, {"Weight", 0.888}, {"Title", "Φ12"}});
  AddBar(1, 2, 12, 1, 1, 1, 1, 1);
  AddBar(2, 2, 8, 1, 1, 1, 1, 1);
  AddBar(3, 1, 10, 1, 1, 1, 1, 1);
  AddTextRow(4, QStringLiteral("Κεφαλίδα"));
  Recalculate();
  TFrmPrintAnal2 form(nullptr, Sheet(), Options());
  const TReportDocumentPtr doc = form.Prepare();
  std::vector<std::pair<int, int>> keys;
  // The keys come in sorted order, type first then thickness, though bar 1 of thickness 12 was
  // added before bar 2 of thickness 8.
  for (const auto& [key, column] : form.cdsColumns) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{1, 10}, {2, 8}, {2, 12}}));
  // Columns stand left to right in that same key order.
  double last = 0;
  for (const auto& [type, thickness] : keys) {
    const double x = form.ValueColumns.at(TFrmPrintAnal2::ColumnKey(type, thickness)).Left;
    EXPECT_GT(x, last);
    last = x;
  }
}

// A type of more diameters than a landscape A4 page holds readable goes on
// column by column in a second pass: each pass shows its columns whole and
// at 6 pt or more under the type's caption, and the type's total stands
// once, where its columns end.
TEST_F(TablesTest, AnalyticTableGoesOnInAPassWhereAPageCannotHoldATypeReadable) {
  AddRecord(QStringLiteral("FDrType"), {{"Code", 1}, {"Abbreviation", "B500C"}});
  // Fourteen diameters of one type, each with one bar.
  const int thicknesses[] = {6, 8, 10, 12, 14, 16, 18, 20, 22, 25, 28, 32, 36, 40};
  int id = 0;
  for (int d : thicknesses) {
    AddRecord(QStringLiteral("FDrTypeDet"),
              {{"Code", 1}, {"Thickness", d}, {"Weight", RoundRowValue(0.00617 * d * d)}, {"Title", QStringLiteral("Φ%1").arg(d)}});
    AddBar(++id, 1, d, 5, 5, 5, 900, 9);
  }
  Recalculate();
  TTablePrintOptions o = Options();
  o.Orientation = 1;
  TFrmPrintAnal2 form(nullptr, Sheet(), o);
  const TReportDocumentPtr doc = form.Prepare();
  // The fourteen columns do not fit one readable pass.
  EXPECT_EQ(form.PrintAnal->PassCount(), 2);
  // The columns in their order, the first ones on the first pass.
  int pass = 0;
  double x = 0;
  // In thickness order the Pass never goes back; at a new pass Left restarts, so x is reset before
  // the comparison.
  for (int d : thicknesses) {
    const TBarTableReport::TValueColumn& c = form.ValueColumns.at(TFrmPrintAnal2::ColumnKey(1, d));
    ASSERT_GE(c.Pass, pass) << d;
    if (c.Pass > pass) x = 0;
    EXPECT_GT(c.Left, x) << d;
    EXPECT_LE(c.Left + c.Width, doc->Setup.BodyPixels().width()) << d;
    pass = c.Pass;
    x = c.Left;
  }
  // The last column lands in the second pass (index 1).
  EXPECT_EQ(pass, 1);
  // Each column holds one row of 15 m x 900 x 9.
  double total = 0;
  // Each row's weight rounded, then the running total, as the report builds its sums.
  for (int d : thicknesses) total = RoundRowValue(total + RoundRowValue(15.0 * 900 * 9 * RoundRowValue(0.00617 * d * d)));
  int totals = 0, captions = 0;
  size_t totalPage = 0;
  for (size_t p = 0; p < doc->Pages.size(); ++p)
    for (const TPageItem& it : doc->Pages[p].Items) {
      if (it.Kind != TItemKind::Text) continue;
      EXPECT_FALSE(it.Text.contains(u'*')) << it.Text.toStdString();
      if (it.Text.contains(QRegularExpression(QStringLiteral("^[0-9.,]+$")))) {
        EXPECT_GE(doc->Fonts().at(size_t(it.Index)).Size, 6 - 0.01) << it.Text.toStdString();
      }
      // Counts the texts equal to the type's total to show it is printed once only.
      if (it.Text == Format(QStringLiteral("%.2n"), {total})) {
        ++totals;
        totalPage = p;
      }
      if (it.Text == QStringLiteral("B500C")) ++captions;
    }
  EXPECT_EQ(totals, 1);
  // The total stands on the last page, where the type's last column ends.
  EXPECT_EQ(totalPage, doc->Pages.size() - 1) << "the type's total ends the second pass";
  // The caption "B500C" repeats over the type's columns on each page.
  EXPECT_EQ(captions, int(doc->Pages.size())) << "the type's caption over its columns on every page";
}

// A type of one diameter with short figures, in totals columns of 5 mm:
// its caption over its one column reads whole at 6 pt or more.
TEST_F(TablesTest, AnalyticTableTypeCaptionReadsWholeOverOneNarrowColumn) {
  AddBar(1, 7, 10, 0.1, 0.1, 0.1, 1, 1);
  Recalculate();
  TTablePrintOptions o = Options();
  // 50 tenths of a millimetre, i.e. totals columns of 5 mm.
  o.ColumnWidth = 50;
  const TReportDocumentPtr doc = PrepareAnalyticTable(Sheet(), o);
  // With TV_SHOTS set, the page is also written as a PDF for a look.
  if (const QString dir = qEnvironmentVariable("TV_SHOTS"); !dir.isEmpty()) ExportPdf(*doc, dir + "/analytic-narrow.pdf");
  int captions = 0;
  // Only the first page; the single bar fits there.
  for (const TPageItem& it : doc->Pages.at(0).Items) {
    if (it.Kind != TItemKind::Text || it.Text != QStringLiteral("B500C")) continue;
    ++captions;
    const TPageFont& font = doc->Fonts().at(size_t(it.Index));
    EXPECT_LE(TextWidth(font, it.Text), it.Box.width() + 0.01) << "cut";
    EXPECT_GE(font.Size, 6 - 0.01);
  }
  EXPECT_EQ(captions, 1);
}

TEST_F(TablesTest, AnalyticTableWeightsFromTotalLengths) {
  // A row written directly, with UserValues 1 and no Recalculate, so the stored totals are what
  // the table reads.
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", kSheet}, {"AnalId", 900}, {"Id", 1}, {"DrawingId", 5},
                                           {"Type", 3}, {"Thickness", 12}, {"UserValues", 1},
                                           {"TotalLength", 123.45}, {"TotalWeight", 109.63}});
  TFrmPrintAnal2 form(nullptr, Sheet(), Options());
  const TReportDocumentPtr doc = form.Prepare();
  const double x = ColumnMiddle(form, *doc, TFrmPrintAnal2::ColumnKey(3, 12));
  EXPECT_EQ(TextAt(LineOf(*doc, 0, QStringLiteral("Ολικό Μήκος")), x), QStringLiteral("123,45"));
  // Weight per metre for type 3 at thickness 12.
  EXPECT_EQ(TextAt(LineOf(*doc, 0, QStringLiteral("Βάρος ανά μέτρο")), x), QStringLiteral("0,888"));
  // The weight comes from the total length: 123.45 x 0.888 = 109.6236, shown "109,62", not the
  // stored 109.63.
  EXPECT_EQ(TextAt(LineOf(*doc, 0, QStringLiteral("Βάρος ανά διάμετρο")), x), QStringLiteral("109,62"));
  EXPECT_EQ(TextAt(LineOf(*doc, 0, QStringLiteral("Συνολικό βάρος ανά τύπο")), x), QStringLiteral("109,62"));
}

TEST_F(TablesTest, AnalyticTableCarriesLengthsAndTotalsTheRows) {
  FillStandardSheet();
  TTablePrintOptions o = Options();
  o.Orientation = 1;
  TFrmPrintAnal2 form(nullptr, Sheet(), o);
  const TReportDocumentPtr doc = form.Prepare();
  ASSERT_GE(doc->Pages.size(), 2u);
  EXPECT_EQ(doc->Setup.Orientation(), TQROrientation::poLandscape);
  // Six type and thickness pairs in the standard sheet.
  EXPECT_EQ(form.cdsColumns.size(), 6u);
  const QStringList captions = {QStringLiteral("Από μεταφορά"), QStringLiteral("Σε μεταφορά"),
                                QStringLiteral("Ολικό Μήκος"), QStringLiteral("Βάρος ανά μέτρο"),
                                QStringLiteral("Βάρος ανά διάμετρο"), QStringLiteral("Συνολικό βάρος ανά τύπο")};
  // The page of the summary (its child with the type totals may follow on the next).
  int last = 0;
  while (last < int(doc->Pages.size()) && LineOf(*doc, last, captions[2]).isEmpty()) ++last;
  ASSERT_LT(last, int(doc->Pages.size()));
  // The type totals line is on that page or, failing that, taken from the next.
  const int typesPage = LineOf(*doc, last, captions[5]).isEmpty() ? last + 1 : last;
  std::map<int, double> typeWeights;
  for (const auto& [key, column] : form.cdsColumns) {
    const int type = key.first, thickness = key.second;
    const double x = ColumnMiddle(form, *doc, TFrmPrintAnal2::ColumnKey(type, thickness));
    const QStringList lengths = FieldTexts(QStringLiteral("TotalLength"), [&](const QVariantMap& r) {
      return !r["DrawingId"].isNull() && r["Type"].toInt() == type && r["Thickness"].toInt() == thickness;
    });
    EXPECT_EQ(ColumnTexts(*doc, x, 0, captions), lengths) << type << "/" << thickness;
    double total = 0;
    for (const QString& l : lengths) total = RoundRowValue(total + Number(l));
    // Carried-in figure equals the previous page's carried-over figure, on every page up to the
    // summary.
    for (int p = 1; p <= last; ++p)
      EXPECT_EQ(TextAt(LineOf(*doc, p, captions[0]), x), TextAt(LineOf(*doc, p - 1, captions[1]), x));
    EXPECT_EQ(TextAt(LineOf(*doc, last, captions[2]), x), Format(QStringLiteral("%.2n"), {total}));
    // The printed weight per metre is parsed back, so the check follows what the page shows.
    const double wpm = Number(TextAt(LineOf(*doc, last, captions[3]), x));
    const double weight = RoundRowValue(total * wpm);
    EXPECT_EQ(TextAt(LineOf(*doc, last, captions[4]), x), Format(QStringLiteral("%.2n"), {weight}));
    // Type totals add the rounded column weights, rounding after each addition.
    typeWeights[type] = RoundRowValue(typeWeights[type] + weight);
  }
  for (const auto& [type, weight] : typeWeights) {
    // lower_bound({type, 0}) finds the type's first column, its smallest thickness, where the
    // type's total is read.
    const double x = ColumnMiddle(form, *doc, TFrmPrintAnal2::ColumnKey(type, form.cdsColumns.lower_bound({type, 0})->first.second));
    EXPECT_EQ(TextAt(LineOf(*doc, typesPage, captions[5]), x), Format(QStringLiteral("%.2n"), {weight})) << type;
  }
  const QString first = PageListText(*doc);
  EXPECT_EQ(PageListText(*form.Prepare()), first);
  ExpectGolden(QStringLiteral("analytic/pages.txt"), first);
}

TEST_F(TablesTest, ShapeHeightsFollowTheOptions) {
  AddBar(1, 3, 8, 1, 1, 1, 1, 1);
  Recalculate();
  TFrmPrintAnal form(nullptr, Sheet(), Options());
  form.Prepare();
  const TRowImage* image = form.Images().Image(500);
  ASSERT_NE(image, nullptr);
  // With the option on, the height follows the image's aspect at width 161, never below 17.
  EXPECT_EQ(PlacedImageHeight(image, true, 90, 161), qMax(17, int(161.0 * image->Size.height() / image->Size.width())));
  // With it off, the given height 90 stands.
  EXPECT_EQ(PlacedImageHeight(image, false, 90, 161), 90);
  // No image gives the minimum 17.
  EXPECT_EQ(PlacedImageHeight(nullptr, false, 90, 161), 17);
  const TRowImage wide{nullptr, QSize(400, 20)}, tall{nullptr, QSize(160, 40)};
  // 161 x 20 / 400 = 8.05, truncated to 8, so the minimum 17 wins.
  EXPECT_EQ(PlacedImageHeight(&wide, true, 90, 161), 17);
  // 161 x 40 / 160 = 40.25, truncated to 40.
  EXPECT_EQ(PlacedImageHeight(&tall, true, 90, 161), 40);
}

// The pages as PDF for a look (TV_SHOTS names the folder).
TEST_F(TablesTest, Pdf) {
  const QString dir = qEnvironmentVariable("TV_SHOTS");
  // Without the folder the test is skipped, not failed.
  if (dir.isEmpty()) GTEST_SKIP() << "TV_SHOTS names a folder for the PDF files";
  FillStandardSheet();
  TTablePrintOptions o = Options();
  // Date, time and calculations turned on so the exports show them.
  o.PrintDateTime = true;
  o.PrintCalc = true;
  ExportPdf(*PrepareSynopticTable(Sheet(), o), dir + "/synoptic.pdf");
  ExportPdf(*PrepareAnalyticTable(Sheet(), o), dir + "/analytic.pdf");
}

TEST_F(TablesTest, PlainTextKeepsEachRowOnItsLineInColumnOrder) {
  FillStandardSheet();
  TTablePrintOptions o = Options();
  o.PrintCalc = true;  // the row with a count formula takes a second line
  TFrmPrintAnal synoptic(nullptr, Sheet(), o);
  TFrmPrintAnal2 analytic(nullptr, Sheet(), o);
  const struct {
    const char* Name;
    TReportDocumentPtr Doc;
    int Columns;
  } tables[] = {{"synoptic", synoptic.Prepare(), 3}, {"analytic", analytic.Prepare(), 6}};
  for (const auto& t : tables) {
    // The plain text separates lines with CR LF.
    const QStringList lines = ReportPlainText(*t.Doc).split(QStringLiteral("\r\n"));
    // The column titles in their order, on the first line of the header.
    const QString header = *std::find_if(lines.cbegin(), lines.cend(), [](const QString& l) { return l.contains(u"Α/Α"); });
    qsizetype at = -1;
    // Each title must be found after the previous; a missing one gives -1 and fails.
    for (const char* title : {"Α/Α", "Περιγραφή", "Σχήμα - Μορφή", "Τύπος-", "Μήκος", "Τεμάχια"}) {
      const qsizetype next = header.indexOf(QString::fromUtf8(title));
      EXPECT_GT(next, at) << t.Name << ": " << title << " in " << header.toStdString();
      at = next;
    }
    // Each bar row: its number, its description, its diameter and its length, in this order.
    const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+Ράβδος (\\d+) Φ(\\d+)\\s+Φ\\3\\s+\\d+,\\d\\d\\s"));
    QList<int> bars;
    for (const QString& l : lines)
      if (const QRegularExpressionMatch m = row.match(l); m.hasMatch()) bars << m.captured(2).toInt();
      else EXPECT_FALSE(l.contains(QStringLiteral("Ράβδος"))) << t.Name << ": " << l.toStdString();
    // The standard sheet has 26 bars, printed in ascending id order.
    EXPECT_EQ(bars.size(), 26) << t.Name;
    EXPECT_TRUE(std::is_sorted(bars.cbegin(), bars.cend())) << t.Name;
    // The carried sums: the caption, then one figure per column.
    const QRegularExpression carried(QStringLiteral("^\\s*Σε μεταφορά((\\s+[\\d.]+,\\d\\d)+)$"));
    int footers = 0;
    for (const QString& l : lines)
      if (l.contains(QStringLiteral("Σε μεταφορά"))) {
        ++footers;
        const QRegularExpressionMatch m = carried.match(l);
        ASSERT_TRUE(m.hasMatch()) << t.Name << ": " << l.toStdString();
        // After the caption, one figure per column, split on spaces.
        EXPECT_EQ(m.captured(1).split(u' ', Qt::SkipEmptyParts).size(), t.Columns) << t.Name << ": " << l.toStdString();
      }
    // Every page but the last ends with a carried-over line.
    EXPECT_EQ(footers, int(t.Doc->Pages.size()) - 1) << t.Name;
  }
}
