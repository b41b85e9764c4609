// The reports' windows on a 1366 x 768 screen, each opened as the program
// opens it: the parameter dialogs as the sheet editor's print actions open
// them (on every page), the previews of the reinforcement tables from them,
// the summary sheet window's print page and its print's preview, and the
// saved-report window with its preview. Each lies on the screen and shows
// its texts whole (see testsupport::FitFaults). Their pictures go into
// $TV_SHELL_PICTURES when set.

#include <QGuiApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "base/controls/uepc.h"
#include "base/data/uglo.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/vcl/stdctrls.h"
#include "reports/ui/frmlabelsprintparams.h"
#include "reports/ui/frmprintparams.h"
#include "reports/ui/frmqrpreview.h"
#include "reports/ui/printtextfile.h"
#include "takeoff/dmerga.h"
#include "takeoff/dmqusu.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmqsgroup.h"
#include "tests/common/uitestsupport.h"
#include "tests/reports/reportstest.h"
#include "tests/takeoff/summary/summarytest.h"

using namespace reportstest;
using testsupport::ExpectWindowFits;
using testsupport::WhenModalShows;

namespace {

class ReportsPictures : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    AddBar(1, 3, 8, 1, 1, 0.35, 2, 3, QStringLiteral("Ράβδος"));
    Recalculate();
    Sheet()->Edit();
  }
  void TearDown() override {
    if (Sheet()->State() == dsEdit) Sheet()->Cancel();
    ReportsTest::TearDown();
  }
  // Every page of the dialog, then it closes.
  template <typename D>
  void LookAtEveryPage(const QString& name, bool& shown) {
    WhenModalShows<D>([name, &shown](D* d) {
      shown = true;
      for (int page = 0; page < d->EnhPageCtrl1->PageCount(); ++page) {
        d->EnhPageCtrl1->SetActivePageIndex(page);
        ExpectWindowFits(d, name + QString::number(page + 1));
      }
      d->Close();
    });
  }
};

}  // namespace

TEST_F(ReportsPictures, ThePrintParameterDialogs) {
  for (int kind : {1, 2}) {
    bool shown = false;
    LookAtEveryPage<TFrmPrintparams>(QStringLiteral("printparams%1-").arg(kind), shown);
    ShowPrintParams(nullptr, Sheet(), kind, QStringLiteral("IId"));
    EXPECT_TRUE(shown) << kind;
  }
  bool shown = false;
  LookAtEveryPage<TFrmLabelsPrintparams>(QStringLiteral("labelsparams"), shown);
  ShowLabelsPrintParams(nullptr, Sheet(), QStringLiteral("IId"));
  EXPECT_TRUE(shown);
}

// The preview of each reinforcement table, from the parameter dialog's
// preview button, on a sheet of three pages; the saved-report window on a
// table saved from that preview, and its own preview.
TEST_F(ReportsPictures, TheTablePreviewsAndTheSavedReportWindow) {
  Sheet()->Cancel();
  FillStandardSheet();
  Recalculate();
  Sheet()->Edit();
  QTemporaryDir dir;
  const QString saved = dir.filePath(QStringLiteral("πίνακας οπλισμού.qrp"));
  for (int kind : {1, 2}) {
    bool shown = false;
    WhenModalShows<TFrmPrintparams>([&, kind](TFrmPrintparams* d) {
      WhenModalShows<TFrmReportPreview>([&, kind](TFrmReportPreview* p) {
        shown = true;
        ExpectWindowFits(p, QStringLiteral("tablepreview%1").arg(kind));
        p->actLastPage->Execute();
        ExpectWindowFits(p, QStringLiteral("tablepreview%1-last").arg(kind));
        if (kind == 1) p->SaveTo(saved);
        p->actClose->Execute();
      });
      d->Button1->click();
      d->Close();
    });
    ShowPrintParams(nullptr, Sheet(), kind, QStringLiteral("IId"));
    EXPECT_TRUE(shown) << kind;
  }
  bool shown = false, previewed = false;
  WhenModalShows<TFrmQrPreview>([&](TFrmQrPreview* q) {
    shown = true;
    ExpectWindowFits(q, QStringLiteral("qrpreview-empty"));
    q->edtFileName->setText(saved);
    ExpectWindowFits(q, QStringLiteral("qrpreview"));
    WhenModalShows<TFrmReportPreview>([&](TFrmReportPreview* p) {
      previewed = true;
      ExpectWindowFits(p, QStringLiteral("qrpreview-preview"));
      p->actClose->Execute();
    });
    q->BitBtn2->click();
    q->Close();
  });
  ShowQrPreview();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(previewed);
}

namespace {

// The summary sheet of the summary fixture in the works window of its work.
class SummaryPictures : public summarytest::SummaryTest {
 protected:
  void SetUp() override {
    SummaryTest::SetUp();
    AddRecord(QStringLiteral("FQsErg"), {{"PreId", summarytest::kWork}, {"PreDescr", QStringLiteral("Σχολείο")}});
    AddText(summarytest::kWork, QStringLiteral("ΚΥΡΙΟΣ"), QStringLiteral("ΔΗΜΟΣ ΑΘΗΝΑΙΩΝ\r\nΔιεύθυνση Τεχνικών Υπηρεσιών"));
    AddText(summarytest::kWork, QStringLiteral("ΕΡΓΟ"), QStringLiteral("ΕΡΓΟ: Αναβάθμιση σχολικού συγκροτήματος"));
    AddStandardMembers();
    std::copy(std::begin(Globals->DefaultPrintParams), std::end(Globals->DefaultPrintParams), Globals->PrintParams);
    SheetWindows().QsGroup = ShowQsGroup;
    InstallQsGroupPrinting();
  }
  void TearDown() override {
    if (TFrmErga* w = ErgaWindow()) w->Free();
    SheetWindows() = {};
    QsGroupPrinting() = {};
    SummaryTest::TearDown();
  }
  static void ClickTab(TPageControl* pages, int index) {
    QTabBar* tabs = pages->TabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  }
};

}  // namespace

// The summary sheet window's print page for each print, and the preview
// its "Συνέχεια" opens.
TEST_F(SummaryPictures, TheSummaryPrintPageAndItsPreview) {
  ShowErgaWindow();
  TFrmErga* w = ErgaWindow();
  ASSERT_TRUE(w->DmErga()->FData->Locate(QStringLiteral("PreId"), summarytest::kWork));
  ClickTab(w->pcErga, 1);
  ASSERT_TRUE(w->DmQuSU()->fDrQuSu->Locate(QStringLiteral("QsId"), summarytest::kSummary));
  int previews = 0;
  bool shown = false;
  WhenModalShows<TFrmQsGroup>([&](TFrmQsGroup* q) {
    shown = true;
    ClickTab(q->pcAnalLine, 1);
    q->actCalc->Execute();
    for (TAction* print : {q->actAnalPrint, q->actGroupPrint}) {
      const QString name = print == q->actAnalPrint ? QStringLiteral("length") : QStringLiteral("weight");
      q->aclFormActions->UpdateActions();
      print->Execute();
      ASSERT_EQ(q->pcAnalLine->ActivePage(), q->PreviewTab);
      ExpectWindowFits(q, QStringLiteral("qsgroup-print-") + name);
      WhenModalShows<TFrmReportPreview>([&, name](TFrmReportPreview* p) {
        ++previews;
        ExpectWindowFits(p, QStringLiteral("qsgroup-preview-") + name);
        p->actClose->Execute();
      });
      q->Button1->click();
      ClickTab(q->pcAnalLine, 1);
    }
    q->Close();
  });
  w->OpenQs();
  EXPECT_TRUE(shown);
  EXPECT_EQ(previews, 2);
}
