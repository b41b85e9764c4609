// The banded report engine: a bar list laid out over pages and compared with
// its golden page list, the carried sums, the band event order, runs that
// start over, and the page setups.

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/report/quickrep.h"
#include "tests/common/qtprinters.h"
#include "tests/platform/report/reporttest.h"

using namespace reporttest;

namespace {

TEST(ReportEngine, SheetReportMatchesItsGoldenPageList) {
  TSheetReport sheet(120);
  sheet.Report.Prepare();
  ExpectGolden(QStringLiteral("sheet/pages.txt"), PageListText(*sheet.Report.Document()));
  SavePagePictures(*sheet.Report.Document(), QStringLiteral("sheet"));
}

TEST(ReportEngine, CarriedSumsMatchBroughtForwardOnEveryPage) {
  TSheetReport sheet(120);
  sheet.Report.Prepare();
  const TReportDocument& doc = *sheet.Report.Document();
  ASSERT_EQ(doc.Pages.size(), 4u) << "three pages of rows, the signatures spill onto a fourth";
  EXPECT_FALSE(PageTexts(doc, 0).contains(QStringLiteral("Από μεταφορά"))) << "nothing brought forward on page 1";
  for (int p = 1; p < 3; ++p) {
    const QString carried = ValueBeside(doc, p - 1, QStringLiteral("Σε μεταφορά"));
    EXPECT_FALSE(carried.isEmpty()) << "page " << p;
    EXPECT_EQ(ValueBeside(doc, p, QStringLiteral("Από μεταφορά")), carried) << "page " << p + 1;
    EXPECT_TRUE(PageTexts(doc, p - 1).contains(QStringLiteral("Σελίδα %1").arg(p)));
  }
  EXPECT_EQ(ValueBeside(doc, 2, QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")), Format(QStringLiteral("%.2n"), {sheet.RowsTotal}));
  // The summary printed on page 3: from there on no footer, and page 4
  // (signatures only) has no column header either.
  EXPECT_FALSE(PageTexts(doc, 2).contains(QStringLiteral("Σε μεταφορά")));
  const QStringList last = PageTexts(doc, 3);
  EXPECT_FALSE(last.contains(QStringLiteral("Α/Α")));
  EXPECT_FALSE(last.contains(QStringLiteral("Σελίδα 4")));
  EXPECT_TRUE(last.first().startsWith(QStringLiteral("Ο ΣΥΝΤΑΞΑΣ")));
  // Every row printed once, in order.
  QStringList ids;
  for (int p = 0; p < 3; ++p)
    for (const QString& t : PageTexts(doc, p))
      if (t.startsWith(QStringLiteral("Ράβδος")) || t.startsWith(QStringLiteral("Συνδετήρας"))) ids << t;
  ASSERT_EQ(ids.size(), 120);
  EXPECT_EQ(ids.first(), QStringLiteral("Ράβδος πλάκας Π1"));
  EXPECT_EQ(ids.last(), QStringLiteral("Συνδετήρας υποστυλώματος Κ120 με πολύ μεγάλη περιγραφή"));
}

TEST(ReportEngine, EveryRunStartsOverAndGivesTheSamePages) {
  TSheetReport sheet(70);
  sheet.Report.Prepare();
  const QString first = PageListText(*sheet.Report.Document());
  sheet.Report.Prepare();
  EXPECT_EQ(PageListText(*sheet.Report.Document()), first);
}

TEST(ReportEngine, AFailedRunLeavesNothingAndTheNextRunIsWhole) {
  TSheetReport sheet(60);
  sheet.Report.Prepare();
  const QString whole = PageListText(*sheet.Report.Document());
  int afterPrints = 0;
  sheet.Report.AfterPrint = [&](QObject*) { ++afterPrints; };
  TQRBand* detail = sheet.Report.Band(rbDetail);
  int rows = 0;
  detail->BeforePrint = [&](QObject*, bool&) {
    if (++rows == 55) throw Exception(QStringLiteral("stopped"));
  };
  EXPECT_THROW(sheet.Report.Prepare(), Exception);
  EXPECT_EQ(sheet.Report.PageCount(), 0) << "no half report to show";
  EXPECT_FALSE(sheet.Report.Running());
  EXPECT_EQ(afterPrints, 1) << "the end of the run is told also when it failed";
  detail->BeforePrint = nullptr;
  sheet.Report.Prepare();
  EXPECT_EQ(PageListText(*sheet.Report.Document()), whole);
}

// A run in steps, as the preview lays a report out behind its first page:
// the pages come whole one after the other and end as a whole run's do; a
// run stopped half way or failing half way gives the dataset's controls
// back and tells its end once.
TEST(ReportEngine, ARunInStepsGivesTheWholeRunsPages) {
  TSheetReport sheet(120);
  sheet.Report.Prepare();
  const QString whole = PageListText(*sheet.Report.Document());
  const int pages = sheet.Report.PageCount();
  int afterPrints = 0;
  sheet.Report.AfterPrint = [&](QObject*) { ++afterPrints; };

  sheet.Report.BeginPrepare();
  EXPECT_TRUE(sheet.Report.Running());
  EXPECT_EQ(sheet.Report.CompletePages(), 0);
  EXPECT_TRUE(sheet.Rows->ControlsDisabled());
  // (The last pages come together: the summary and what follows it.)
  for (int n = 1; n < pages - 1; ++n) {
    EXPECT_FALSE(sheet.Report.PrepareUntil(n)) << n;
    EXPECT_EQ(sheet.Report.CompletePages(), n);
    EXPECT_EQ(sheet.Report.PageCount(), n + 1) << "the page being laid out is not yet whole";
  }
  EXPECT_EQ(afterPrints, 0);
  EXPECT_TRUE(sheet.Report.PrepareUntil(pages + 5));
  EXPECT_FALSE(sheet.Report.Running());
  EXPECT_FALSE(sheet.Rows->ControlsDisabled());
  EXPECT_EQ(afterPrints, 1);
  EXPECT_EQ(sheet.Report.CompletePages(), pages);
  EXPECT_EQ(PageListText(*sheet.Report.Document()), whole);
  EXPECT_TRUE(sheet.Report.PrepareUntil(1)) << "an ended run stays ended";

  // Stopped after its first page.
  sheet.Report.BeginPrepare();
  sheet.Report.PrepareUntil(1);
  sheet.Report.CancelPrepare();
  EXPECT_FALSE(sheet.Report.Running());
  EXPECT_FALSE(sheet.Rows->ControlsDisabled());
  EXPECT_EQ(afterPrints, 2);

  // Failing on page 3: nothing of it is left to show.
  int rows = 0;
  sheet.Report.Band(rbDetail)->BeforePrint = [&](QObject*, bool&) {
    if (++rows == 90) throw Exception(QStringLiteral("stopped"));
  };
  sheet.Report.BeginPrepare();
  EXPECT_FALSE(sheet.Report.PrepareUntil(1));
  EXPECT_THROW(sheet.Report.PrepareUntil(pages), Exception);
  EXPECT_FALSE(sheet.Report.Running());
  EXPECT_FALSE(sheet.Rows->ControlsDisabled());
  EXPECT_EQ(sheet.Report.PageCount(), 0);
  EXPECT_EQ(afterPrints, 3);
}

// The rows a page of the sheet report shows.
QStringList PageRows(const TReportDocument& doc, int page) {
  QStringList rows;
  for (const QString& t : PageTexts(doc, page))
    if (t.startsWith(QStringLiteral("Ράβδος")) || t.startsWith(QStringLiteral("Συνδετήρας"))) rows << t;
  return rows;
}

// The page the grand totals print on (-1: none).
int SummaryPage(const TReportDocument& doc) {
  for (int p = 0; p < int(doc.Pages.size()); ++p)
    if (PageTexts(doc, p).contains(QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ"))) return p;
  return -1;
}

// The closing bands kept with the last detail never stand on a page without
// a row: a summary no higher than the footer takes the footer's room on the
// page of the last row (the footer does without that page); a closing too
// high for that room takes the last row with it to a new page, the page
// before carrying exactly the rows above it.
struct TKeptClosing {
  int SignatureLines;
  bool SignaturesKept;
  bool LastRowMoves;
};

TEST(ReportEngine, ClosingBandsKeptWithTheLastDetailNeverStandAlone) {
  for (const TKeptClosing& c : {TKeptClosing{0, false, false}, TKeptClosing{2, true, true}}) {
    SCOPED_TRACE(c.LastRowMoves ? "the last row moves" : "the footer's room");
    // The rows that, as the bands come, leave the grand totals alone on a page.
    int rows = 0, pages = 0;
    for (int n = 20; n < 200 && !rows; ++n) {
      TSheetReport sheet(n, c.SignatureLines);
      sheet.Report.Band(rbSummary)->ChildBand()->SetEnabled(c.SignatureLines > 0);
      sheet.Report.Prepare();
      const TReportDocument& doc = *sheet.Report.Document();
      if (SummaryPage(doc) >= 0 && PageRows(doc, SummaryPage(doc)).isEmpty()) {
        rows = n;
        pages = int(doc.Pages.size());
      }
    }
    ASSERT_GT(rows, 0) << "no row count leaves the grand totals alone";

    TSheetReport sheet(rows, c.SignatureLines);
    TQRBand* summary = sheet.Report.Band(rbSummary);
    summary->SetKeptWithLastDetail(true);
    summary->ChildBand()->SetEnabled(c.SignatureLines > 0);
    summary->ChildBand()->SetKeptWithLastDetail(c.SignaturesKept);
    sheet.Report.Band(rbPageFooter)->SetPrintOnSummaryPage(false);
    sheet.Report.Prepare();
    const TReportDocument& doc = *sheet.Report.Document();
    const int last = SummaryPage(doc);
    ASSERT_GE(last, 0);
    const QStringList lastRows = PageRows(doc, last);
    ASSERT_FALSE(lastRows.isEmpty()) << "the grand totals alone on a page";
    EXPECT_TRUE(lastRows.last().endsWith(QStringLiteral("Π%1").arg(rows)) ||
                lastRows.last().contains(QStringLiteral("Κ%1 ").arg(rows)))
        << lastRows.last().toStdString();
    EXPECT_EQ(int(doc.Pages.size()), c.LastRowMoves ? pages : pages - 1);
    if (c.LastRowMoves) {
      EXPECT_EQ(lastRows.size(), 1);
    }
    // The footer on every page but the summary's, carrying what the next brings forward.
    EXPECT_FALSE(PageTexts(doc, last).contains(QStringLiteral("Σε μεταφορά")));
    for (int p = 1; p <= last; ++p)
      EXPECT_EQ(ValueBeside(doc, p, QStringLiteral("Από μεταφορά")), ValueBeside(doc, p - 1, QStringLiteral("Σε μεταφορά")))
          << "page " << p + 1;
    EXPECT_EQ(ValueBeside(doc, last, QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")), Format(QStringLiteral("%.2n"), {sheet.RowsTotal}));
  }
}

// A footer chain whose first band does not print stands its other bands at
// the page's bottom.
TEST(ReportEngine, AFooterChainStandsAtThePageBottomFromItsFirstBandThatPrints) {
  TSheetReport sheet(70);
  TQRBand* footer = sheet.Report.Band(rbPageFooter);
  TQRBand* line = footer->AddChild();
  line->SetHeight(16);
  auto* mark = line->Add<TQRLabel>();
  mark->SetCaption(QStringLiteral("κάτω"));
  mark->SetBounds(0, 0, 100, 14);
  footer->BeforePrint = [&](QObject*, bool& print) { print = sheet.Report.PageNumber() != 2; };
  sheet.Report.Prepare();
  const TReportDocument& doc = *sheet.Report.Document();
  const double bottom = doc.Setup.BodyPixels().bottom();
  for (int p = 0; p < 2; ++p)
    for (const TPageItem& it : doc.Pages.at(size_t(p)).Items)
      if (it.Kind == TItemKind::Text && it.Text == QStringLiteral("κάτω")) {
        EXPECT_NEAR(it.Box.top(), bottom - 16, 0.01) << "page " << p + 1;
      }
}

// The order the carried sums rely on, around a page break.
TEST(ReportEngine, BandEventsFollowThePageBreakOrder) {
  QStringList log;
  TQuickRep rep;
  rep.Page().SetTopMargin(0);
  rep.Page().SetBottomMargin(0);
  const double body = rep.Page().BodyPixels().height();
  int row = 0;
  rep.OnNeedData = [&](QObject*, bool& more) {
    more = row < 3;
    ++row;
  };
  TQRBand* header = rep.AddBand(rbColumnHeader);
  header->SetHeight(10);
  header->BeforePrint = [&](QObject*, bool&) { log << QStringLiteral("header %1").arg(rep.PageNumber()); };
  TQRBand* child = header->AddChild();
  child->SetHeight(10);
  child->AfterPrint = [&](QObject*, bool printed) { log << QStringLiteral("header child %1").arg(printed); };
  TQRBand* detail = rep.AddBand(rbDetail);
  // Two details fill the page, the third breaks it.
  detail->SetHeight((body - 20 - 10) / 2);
  detail->BeforePrint = [&](QObject*, bool&) { log << QStringLiteral("detail before %1").arg(row); };
  detail->AfterPrint = [&](QObject*, bool) { log << QStringLiteral("detail after %1").arg(row); };
  detail->Add<TQRLabel>()->OnPrint = [&](QObject*, QString&) { log << QStringLiteral("cell %1").arg(row); };
  TQRBand* footer = rep.AddBand(rbPageFooter);
  footer->SetHeight(10);
  footer->BeforePrint = [&](QObject*, bool&) { log << QStringLiteral("footer %1").arg(rep.PageNumber()); };
  rep.Prepare();
  EXPECT_EQ(log, (QStringList{"header 1", "header child 1", "detail before 1", "cell 1", "detail after 1",
                              "detail before 2", "cell 2", "detail after 2", "detail before 3", "footer 1",
                              "header 2", "header child 1", "cell 3", "detail after 3", "footer 2"}));
}

TEST(ReportEngine, PrintIfEmptyDecidesWhetherAnEmptyReportMakesAPage) {
  for (bool printIfEmpty : {false, true}) {
    TSheetReport sheet(0);
    sheet.Report.SetPrintIfEmpty(printIfEmpty);
    sheet.Report.Prepare();
    EXPECT_EQ(sheet.Report.PageCount(), printIfEmpty ? 1 : 0);
  }
  TQuickRep rep;
  rep.SetPrintIfEmpty(false);
  rep.AddBand(rbPageHeader)->Add<TQRLabel>()->SetCaption(QStringLiteral("x"));
  rep.OnNeedData = [](QObject*, bool& more) { more = false; };
  rep.Prepare();
  EXPECT_EQ(rep.PageCount(), 0) << "a report fed by OnNeedData that has no data";
}

TEST(ReportEngine, NewPageBreaksBeforeTheNextBandAndNeverLeavesAnEmptyPage) {
  TQuickRep rep;
  rep.AddBand(rbPageHeader)->Add<TQRSysData>();
  TQRBand* detail = rep.AddBand(rbDetail);
  auto* line = detail->Add<TQRLabel>();
  int row = 0;
  rep.OnNeedData = [&](QObject*, bool& more) {
    more = ++row <= 5;
    line->SetCaption(QString::number(row));
    if (row == 1 || row == 3) rep.NewPage();  // on a fresh page it changes nothing
  };
  detail->AfterPrint = [&](QObject*, bool) {
    if (row >= 3) rep.NewPage();  // one row a page from the third on, as the labels do
  };
  rep.Prepare();
  ASSERT_EQ(rep.PageCount(), 4);
  EXPECT_EQ(PageTexts(*rep.Document(), 0), (QStringList{"1", "1", "2"}));
  EXPECT_EQ(PageTexts(*rep.Document(), 1), (QStringList{"2", "3"}));
  EXPECT_EQ(PageTexts(*rep.Document(), 3), (QStringList{"4", "5"}));
}

// Pages across: a second pass prints the data again on pages of its own,
// line for line as the first (its columns would be other ones), opened by
// the title and closed by its own summary; the page numbers run on.
TEST(ReportEngine, ASecondPassPrintsTheDataAgainOnPagesOfItsOwn) {
  TSheetReport sheet(130, 2);
  sheet.Report.SetPassCount(2);
  QList<std::pair<int, int>> passes;  // the pass and the page before it
  sheet.Report.BeforePass = [&](QObject*, int pass) {
    passes << std::pair{pass, sheet.Report.PageNumber()};
    sheet.Sum = 0;
    sheet.SummaryPrinted = false;
  };
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run ? "run in steps" : "run at once");
    passes.clear();
    if (run) {
      sheet.Report.BeginPrepare();
      while (!sheet.Report.PrepareUntil(sheet.Report.PageCount() + 1)) {
      }
    } else {
      sheet.Report.Prepare();
    }
    const TReportDocument& doc = *sheet.Report.Document();
    const int pages = int(doc.Pages.size()), half = pages / 2;
    ASSERT_EQ(pages, 6) << "three pages a pass";
    EXPECT_EQ(passes, (QList<std::pair<int, int>>{{0, 0}, {1, half}}));
    for (int p = 0; p < half; ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1) + " of the pass");
      QStringList first = PageTexts(doc, p), second = PageTexts(doc, half + p);
      EXPECT_EQ(first.contains(QStringLiteral("Από μεταφορά")), p > 0);
      EXPECT_EQ(first.contains(QStringLiteral("ΕΡΓΟ: Σχολείο Παγκρατίου")), p == 0);
      if (p + 1 < half) {
        EXPECT_TRUE(first.contains(QStringLiteral("Σελίδα %1").arg(p + 1)));
        EXPECT_TRUE(second.removeOne(QStringLiteral("Σελίδα %1").arg(half + p + 1)));
        first.removeOne(QStringLiteral("Σελίδα %1").arg(p + 1));
      }
      EXPECT_EQ(second, first);
    }
    EXPECT_EQ(ValueBeside(doc, pages - 1, QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")), Format(QStringLiteral("%.2n"), {sheet.RowsTotal}));
  }
}

TEST(ReportEngine, BeforePrintMayRefuseTheWholeRun) {
  TSheetReport sheet(5);
  sheet.Report.BeforePrint = [](QObject*, bool& print) { print = false; };
  bool after = false;
  sheet.Report.AfterPrint = [&](QObject*) { after = true; };
  sheet.Report.Prepare();
  EXPECT_EQ(sheet.Report.PageCount(), 0);
  EXPECT_FALSE(after);
}

TEST(ReportEngine, SubDetailPrintsBeforeEveryDetail) {
  TQuickRep rep;
  QStringList log;
  int row = 0;
  rep.OnNeedData = [&](QObject*, bool& more) { more = ++row <= 2; };
  TQRBand* sub = rep.AddBand(rbSubDetail);
  sub->SetHeight(0);
  sub->AfterPrint = [&](QObject*, bool printed) {
    log << QStringLiteral("sub %1").arg(printed);
    sub->SetHeight(10);
  };
  TQRBand* detail = rep.AddBand(rbDetail);
  detail->AfterPrint = [&](QObject*, bool) { log << QStringLiteral("detail %1").arg(row); };
  TClientDataSet icons;
  icons.FieldDefs().Add(QStringLiteral("ICON"), ftBlob);
  icons.CreateDataSet();
  rep.Prepare();
  EXPECT_EQ(log, (QStringList{"sub 1", "detail 1", "sub 1", "detail 2"})) << "no dataset: printed once each time";
  log.clear();
  row = 0;
  sub->SetDataSet(&icons);
  sub->SetPrintIfEmpty(false);
  rep.Prepare();
  EXPECT_EQ(log, (QStringList{"detail 1", "detail 2"}));
}

TEST(ReportEngine, ABandTallerThanThePagePrintsOnceAndTheRunEnds) {
  TQuickRep rep;
  int row = 0;
  rep.OnNeedData = [&](QObject*, bool& more) { more = ++row <= 3; };
  rep.AddBand(rbDetail)->SetHeight(5000);
  rep.Prepare();
  EXPECT_EQ(rep.PageCount(), 3);
}

struct TPaperCase {
  TQRPaperSize Paper;
  TQROrientation Orientation;
  double Width, Length;  // tenths of a millimetre, as laid out
};

TEST(ReportPage, PapersTurnWithTheOrientationAndCustomPaperStaysAsGiven) {
  const TPaperCase cases[] = {
      {TQRPaperSize::A4, TQROrientation::poPortrait, 2100, 2970},
      {TQRPaperSize::A4, TQROrientation::poLandscape, 2970, 2100},
      {TQRPaperSize::A3, TQROrientation::poPortrait, 2970, 4200},
      {TQRPaperSize::A2, TQROrientation::poLandscape, 5940, 4200},
      {TQRPaperSize::A5, TQROrientation::poPortrait, 1480, 2100},
      {TQRPaperSize::B4, TQROrientation::poPortrait, 2570, 3640},
      {TQRPaperSize::B5, TQROrientation::poLandscape, 2570, 1820},
  };
  for (const TPaperCase& c : cases) {
    TQRPage page;
    page.SetPaperSize(c.Paper);
    page.SetOrientation(c.Orientation);
    EXPECT_EQ(page.SheetTenths(), QSizeF(c.Width, c.Length)) << PaperSizeName(c.Paper).toStdString();
  }
  // The labels' user paper 1050 x 650 turned: the form exchanges the two.
  TQRPage labels;
  labels.SetOrientation(TQROrientation::poLandscape);
  labels.SetPaperWidth(650);
  labels.SetPaperLength(1050);
  EXPECT_EQ(labels.SheetTenths(), QSizeF(650, 1050));
  // Band width of portrait and landscape A4 with 10 mm margins.
  TQRPage a4;
  EXPECT_NEAR(a4.BodyPixels().width(), 718.11, 0.01);
  a4.SetOrientation(TQROrientation::poLandscape);
  EXPECT_NEAR(a4.BodyPixels().width(), 1046.93, 0.01);
  for (auto [name, code] : {std::pair{"A4", 9}, std::pair{"A3", 8}, std::pair{"A2", 66}, std::pair{"B4", 12},
                            std::pair{"B5", 13}, std::pair{"A5", 11}}) {
    TQRPaperSize byName, byCode;
    ASSERT_TRUE(PaperSizeFromName(QString::fromLatin1(name), byName));
    ASSERT_TRUE(PaperSizeFromCode(code, byCode));
    EXPECT_EQ(byName, byCode) << name;
  }
  TQRPaperSize p;
  EXPECT_FALSE(PaperSizeFromName(QStringLiteral("Χρήστη"), p));
}

}  // namespace
