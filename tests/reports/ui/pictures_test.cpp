// The reports' parameter dialogs as the sheet editor's print actions open
// them, on a 1366 x 768 screen: each lies on the screen and shows its texts
// whole on every page (see testsupport::FitFaults). Their pictures go into
// $TV_SHELL_PICTURES when set.

#include <QGuiApplication>
#include <QTabWidget>

#include "reports/ui/frmlabelsprintparams.h"
#include "reports/ui/frmprintparams.h"
#include "tests/common/uitestsupport.h"
#include "tests/reports/reportstest.h"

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
