#include "shell/shellstart.h"

#include <QApplication>
#include <QDir>

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/data/uglo.h"
#include "base/kernel/kernel.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/core/settingsstore.h"
#include "platform/db/database.h"
#include "platform/vcl/application.h"
#include "shell/data/initialdata.h"
#include "shell/data/startswitch.h"
#include "shell/frmfirstuser.h"
#include "shell/frmhelp.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/frmnotify.h"
#include "shell/frmwebupdate.h"
#include "shell/shellimages.h"
#include "shell/shelltasks.h"
#include "takeoff/waitcursor.h"

namespace {
QPointer<TFrmMain> MainWindow;

// The main data module on its database. On the office server a window
// says meanwhile that the program connects (a server that does not answer
// takes the whole bound), and a server that cannot be reached is told with
// what to check.
void CreateMainDataModule() {
  const QString alias = TSession::DefaultAliasName();
  const bool server = Session().IsAlias(alias) &&
                      Session().GetAliasDriverName(alias).compare(QLatin1String("POSTGRES"), Qt::CaseInsensitive) == 0;
  if (!server) {
    CreateComponent<TDmDbMain>(static_cast<TApplication*>(Application));
    return;
  }
  QString host;
  for (const QString& p : Session().GetAliasParams(alias))
    if (p.startsWith(QLatin1String("HOST="), Qt::CaseInsensitive)) host = p.mid(5).trimmed();
  TFrmNotify* notify = ShowNotify(QStringLiteral("Σύνδεση με τον διακομιστή\n%1 ...").arg(host));
  try {
    CreateComponent<TDmDbMain>(static_cast<TApplication*>(Application));
  } catch (const EDBEngineError& e) {
    TFrmNotify::CloseNotify(notify);
    const int code = e.ErrorCode();
    if (code == DbiErr::ConnectCancelled || code == DbiErr::InvalidPassword || code == DbiErr::InsufficientRights) throw;
    throw EDBEngineError(code, e.Message() + QStringLiteral(
                                                 "\n\nΕλέγξτε ότι ο διακομιστής λειτουργεί και δέχεται συνδέσεις, ότι "
                                                 "το δίκτυο φτάνει ως αυτόν, και τη ρύθμιση της βάσης %1 (HOST, PORT, "
                                                 "DATABASE, USER) στο αρχείο %2.")
                                                 .arg(alias, QDir(SettingsFolder()).filePath(QStringLiteral("machine.ini"))));
  } catch (...) {
    TFrmNotify::CloseNotify(notify);
    throw;
  }
  TFrmNotify::CloseNotify(notify);
}

}  // namespace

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
    // An update of the program's files cut off before is finished or undone
    // before anything reads them: the data folder is the main database's
    // alias's, read from the settings before the database is opened.
    RecoverInterruptedUpdate(Session().GetAliasPath(TSession::DefaultAliasName()));
    if (!DmDbMain) CreateMainDataModule();
    if (!Globals) CreateGlobals();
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
