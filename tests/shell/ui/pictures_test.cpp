// Every window of the main program's own folder, shown as the program shows
// it on a 1366 x 768 screen: each lies on the screen and shows its texts
// whole. Their pictures go into the folder $TV_SHELL_PICTURES when it is set.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "base/controls/gx_outlook.h"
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
#include "shell/frmusers.h"
#include "shell/frmwebupdate.h"
#include "tests/common/uitestsupport.h"
#include "tests/shell/shelltest.h"

using testsupport::ExpectWindowFits;

namespace {

// Each window is built, shown, checked against the screen and hidden again.
class Pictures : public shelltest::ShellTest {
 protected:
  void Look(QWidget* w, const QString& name) {
    w->show();
    ExpectWindowFits(w, name);
    w->hide();
  }
  // Any extra arguments go to the form's constructor. TFormPtr frees the form when Picture
  // returns.
  template <typename T, typename... A>
  void Picture(const QString& name, A... args) {
    TFormPtr<T> w(CreateForm<T>(static_cast<TApplication*>(Application), args...));
    Look(w.get(), name);
  }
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
    Look(check.get(), QStringLiteral("filecheck0"));
    // The file-check window is checked on its second page as well.
    check->nbkFCheck->setCurrentIndex(1);
    Look(check.get(), QStringLiteral("filecheck1"));
  }
  TFrmNotify* notice = ShowNotify(QStringLiteral("Ελεγχος αρχείων"));
  ExpectWindowFits(notice, QStringLiteral("notify"));
  TFrmNotify::CloseNotify(notice);
  ShowHelp(3100);
  ExpectWindowFits(FrmHelp, QStringLiteral("help"));
  FrmHelp->Free();
  {
    TFormPtr<TFrmWebUpdate> update(CreateForm<TFrmWebUpdate>(static_cast<TApplication*>(Application)));
    update->show();
    // Each page of the update window is checked, since every page shows different texts.
    for (int page = 0; page < update->pcWebUpdate->PageCount(); ++page) {
      update->pcWebUpdate->SetActivePageIndex(page);
      ExpectWindowFits(update.get(), QStringLiteral("webupdate%1").arg(page));
    }
  }
  {
    // The users get full names, so the users window has filled rows to show.
    LogIn(AddUser(QStringLiteral("BOSS"), QStringLiteral("b1"), true, QStringLiteral("Γιώργος Παπαδόπουλος")), true);
    AddUser(QStringLiteral("MARIA"), QStringLiteral("m1"), false, QStringLiteral("Μαρία Νικολάου"));
    TFormPtr<TFrmMain> main(CreateForm<TFrmMain>(static_cast<TApplication*>(Application)));
    main->InitMainWindow();
    Look(main.get(), QStringLiteral("main"));
    // With smooth scrolling off, the second group is open at once when the picture is taken.
    main->obMain->SetSmoothScrolling(false);
    main->obMain->SetSelectedButton(1);
    Look(main.get(), QStringLiteral("main-others"));
    main->Show();
    main->SetTaskListHidden(true);
    main->show();
    // With the task list hidden, the window is narrow enough that its title may be cut.
    ExpectWindowFits(main.get(), QStringLiteral("main-hidden"), testsupport::TFitCheck::TitleMayBeCut);
    TFrmUsers* users = ShowUsersWindow();
    ExpectWindowFits(users, QStringLiteral("users"));
    {
      // The window list of the main window, with another window open.
      TFormPtr<TForm> other(CreateForm<TForm>(static_cast<TApplication*>(Application)));
      other->SetCaption(QStringLiteral("Εργα - Επιμετρήσεις"));
      other->Show();
      main->Show();
      Application->FormActivated(main.get());
      // The list is the main window's: it goes with it.
      TFrmMoreWindows* list = CreateForm<TFrmMoreWindows>(main.get());
      Look(list, QStringLiteral("morewindows"));
      list->Free();
    }
    users->Free();
    // Freeing the main window frees Globals as well, so Globals is built again.
    main.reset();
    CreateGlobals();
  }
}
