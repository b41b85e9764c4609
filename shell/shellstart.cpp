#include "shell/shellstart.h"

#include <QApplication>

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/data/uglo.h"
#include "base/kernel/kernel.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/vcl/application.h"
#include "shell/data/initialdata.h"
#include "shell/data/startswitch.h"
#include "shell/frmfirstuser.h"
#include "shell/frmhelp.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/frmwebupdate.h"
#include "shell/shellimages.h"
#include "shell/shelltasks.h"
#include "takeoff/waitcursor.h"

namespace {
QPointer<TFrmMain> MainWindow;
}

bool StartProgram(const QStringList& Arguments) {
  try {
    ApplyStartupFormats();
    LoadMonthNames();
    Application->SetTitle(QStringLiteral("Tavrimeko32"));
    QApplication::setWindowIcon(ProgramIcon());
    // The main window's close ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallHelp();
    // The data modules show the wait cursor through the window layer.
    SetWaitCursorHook(&SetWaitCursor);
    InstallProgramHooks();
    if (!DmDbMain) CreateComponent<TDmDbMain>(static_cast<TApplication*>(Application));
    if (!Globals) CreateGlobals();
    // An update of the program's files cut off before is finished or undone
    // before anything reads them.
    RecoverInterruptedUpdate(DmDbMain->dbMain->GetAliasPath());
    Globals->MaintenanceMode = HasMaintenanceSwitch(Arguments);
    PrepareDataFolder(*DmDbMain->dbMain);
    if (!EnsureFirstUser(DmDbMain->dbMain)) return false;
    return ExecuteLogin();
  } catch (const std::exception& e) {
    Application->ShowException(e);
    return false;
  }
}

TFrmMain* OpenMainWindow() {
  MainWindow = CreateForm<TFrmMain>(static_cast<TApplication*>(Application));
  Application->SetMainForm(MainWindow);
  MainWindow->InitMainWindow();
  if (!Globals->MaintenanceMode) MainWindow->Show();
  return MainWindow;
}

void EndProgram() {
  if (MainWindow) MainWindow->Free();
  FreeGlobals();
  if (DmDbMain) DmDbMain->Free();
}

int RunMainProgram(const QStringList& Arguments) {
  int code = 0;
  if (StartProgram(Arguments)) {
    try {
      OpenMainWindow();
      code = QApplication::exec();
    } catch (const std::exception& e) {
      Application->ShowException(e);
      code = 1;
    }
  }
  EndProgram();
  return code;
}
