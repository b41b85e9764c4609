// The setup program's windows on a 1366 x 768 screen: the wizard's pages
// and its small windows lie on the screen and show their texts whole (see
// testsupport::FitFaults). Their pictures go into $TV_SHELL_PICTURES when set.

#include <gtest/gtest.h>

#include <QDir>

#include "setup/frmsetup.h"
#include "setup/setupdialogs.h"
#include "tests/common/uitestsupport.h"
#include "tests/setup/setuptest.h"

using testsupport::ExpectWindowFits;
using testsupport::WhenModalShows;

namespace {

class SetupPictures : public setuptest::HomeTest {};

}  // namespace

TEST_F(SetupPictures, TheWizardAndItsWindows) {
  TFormPtr<TFrmSetup> form(CreateForm<TFrmSetup>(nullptr, QStringList()));
  form->SelectDirectory = [](const QString&) { return QString(); };
  form->show();
  form->btnradCustom->setChecked(true);
  for (int page = 0; page < 4; ++page) {
    ExpectWindowFits(form.get(), QStringLiteral("setup-page%1").arg(form->CurrentPage));
    if (page < 3) form->btnbitNextClick();
  }
  bool shown = false;
  WhenModalShows<TFrmCancelSetup>([&](TFrmCancelSetup* dlg) {
    shown = true;
    ExpectWindowFits(dlg, QStringLiteral("setup-cancel"));
    dlg->btnbitContinue->click();
  });
  form->btnbitCancelClick();
  EXPECT_TRUE(shown);
  const QString data = Home("data");
  QDir().mkpath(data);
  setuptest::WriteFile(QDir(data).filePath("FDrawing.DB"), "drawings");
  shown = false;
  WhenModalShows<TFrmCheckDb>([&](TFrmCheckDb* dlg) {
    shown = true;
    ExpectWindowFits(dlg, QStringLiteral("setup-checkdb"));
    dlg->btnbitCancel->click();
  });
  TFrmCheckDb::CheckExistingData(data);
  EXPECT_TRUE(shown);
  TFrmInform* inform = ShowInform(QStringLiteral("Εγκατάσταση αρχείων εφαρμογής"));
  UpdateInform(inform, QStringLiteral("Εγκατάσταση αρχείων εφαρμογής"), QStringLiteral("FDrQuSuAna.DB"));
  ExpectWindowFits(inform, QStringLiteral("setup-inform"));
  CloseInform(inform);
}
