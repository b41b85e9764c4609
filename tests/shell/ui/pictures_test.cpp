// Pictures of the shell's windows for a look by eye: written as PNG files
// into the folder $TV_SHELL_PICTURES when it is set, else skipped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "platform/vcl/application.h"
#include "shell/frmabout.h"
#include "shell/frmfilecheck.h"
#include "shell/frmfirstuser.h"
#include "shell/frmhelp.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/frmmaint.h"
#include "shell/frmmorewindows.h"
#include "shell/frmnotify.h"
#include "shell/frmpassword.h"
#include "shell/frmserverlogin.h"
#include "base/controls/gx_outlook.h"
#include "tests/shell/shelltest.h"

namespace {

class Pictures : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    Folder = qEnvironmentVariable("TV_SHELL_PICTURES");
    if (Folder.isEmpty()) GTEST_SKIP() << "TV_SHELL_PICTURES not set";
    QDir().mkpath(Folder);
    ShellTest::SetUp();
  }
  void Save(QWidget* w, const QString& name) {
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QDir(Folder).filePath(name + QStringLiteral(".png"))));
    w->hide();
  }
  template <typename T, typename... A>
  void Picture(const QString& name, A... args) {
    TFormPtr<T> w(CreateForm<T>(static_cast<TApplication*>(Application), args...));
    Save(w.get(), name);
  }
  QString Folder;
};

}  // namespace

TEST_F(Pictures, EveryWindow) {
  Picture<TFrmLogin>(QStringLiteral("login"));
  Picture<TFrmFirstUser>(QStringLiteral("firstuser"), static_cast<TDatabase*>(&Db()));
  Picture<TFrmPassword>(QStringLiteral("password"));
  Picture<TFrmServerLogin>(QStringLiteral("serverlogin"), QStringLiteral("db.office.lan:5432/tavrimeko"), QStringLiteral("nikos"));
  Picture<TFrmAbout>(QStringLiteral("about"));
  Picture<TFrmMaint>(QStringLiteral("maint"));
  {
    TFormPtr<TFrmFileCheck> check(CreateForm<TFrmFileCheck>(static_cast<TApplication*>(Application)));
    Save(check.get(), QStringLiteral("filecheck0"));
    check->nbkFCheck->setCurrentIndex(1);
    Save(check.get(), QStringLiteral("filecheck1"));
  }
  TFrmNotify* notice = ShowNotify(QStringLiteral("Ελεγχος αρχείων"));
  Save(notice, QStringLiteral("notify"));
  TFrmNotify::CloseNotify(notice);
  ShowHelp(3100);
  Save(FrmHelp, QStringLiteral("help"));
  FrmHelp->Free();
  {
    LogIn(AddUser(QStringLiteral("BOSS"), QStringLiteral("b1"), true), true);
    TFormPtr<TFrmMain> main(CreateForm<TFrmMain>(static_cast<TApplication*>(Application)));
    main->InitMainWindow();
    Save(main.get(), QStringLiteral("main"));
    main->obMain->SetSmoothScrolling(false);
    main->obMain->SetSelectedButton(1);
    Save(main.get(), QStringLiteral("main-others"));
    main->Show();
    main->SetTaskListHidden(true);
    Save(main.get(), QStringLiteral("main-hidden"));
    TFormPtr<TForm> other(CreateForm<TForm>(static_cast<TApplication*>(Application)));
    other->SetCaption(QStringLiteral("Εργα - Επιμετρήσεις"));
    other->Show();
    main->Show();
    Application->FormActivated(main.get());
    TFormPtr<TFrmMoreWindows> list(CreateForm<TFrmMoreWindows>(main.get()));
    Save(list.get(), QStringLiteral("morewindows"));
    main.reset();
    CreateGlobals();
  }
}
