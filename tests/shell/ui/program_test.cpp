// The whole program, started as a program of its own on the offscreen
// platform: a new data folder (or an empty schema of the test server), its
// first supervisor, the login, the tasks of the main window, the end; a
// second start; the maintenance start.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/core/settingsstore.h"
#include "base/kernel/messages.h"
#include "platform/db/database.h"
#include "shell/frmmain.h"
#include "shell/frmmaint.h"
#include "shell/shellstart.h"
#include "tests/common/teststore.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/shell/ui/programdriver.h"

using namespace programdriver;
using testsupport::WhenModalShows;

// args: configuration folder, folder beside the program, data store
// (teststore.h), "first" | "again" | "maintenance".
TV_TEST_CHILD(whole_program) {
  testsupport::UseProgramFolders(args.value(0), args.value(1), args.value(2));
  SayEveryError();
  const QString phase = args.value(3);
  if (phase == u"first") CreateFirstSupervisorWhenAsked();
  LogInWhenAsked();
  if (phase == u"maintenance") {
    WhenModalShows<TFrmMaint>([](TFrmMaint* m) {
      Say(QStringLiteral("maintenance"));
      m->BitBtn2->click();
    });
    return RunMainProgram({QStringLiteral("Tavrimeko32"), QStringLiteral("/M")});
  }
  if (phase == u"maintenance pack") {
    WhenModalShows<TFrmMaint>(PackEveryFile);
    return RunMainProgram({QStringLiteral("Tavrimeko32"), QStringLiteral("/M")});
  }
  if (phase == u"pack") {
    // With the users window open the maintenance is refused; once it is
    // closed, every file is packed.
    WhenModalShows<TFrmMaint>(PackEveryFile);
    WhenMainWindowShows([](TFrmMain* Main) {
      Say(QStringLiteral("main window"));
      Main->TaskAction(8)->trigger();
      Main->TaskAction(9)->trigger();
      for (TForm* f : Application->Forms())
        if (f != Main && f->isVisible()) {
          Say(QStringLiteral("closing ") + f->objectName());
          f->Close();
        }
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      Main->TaskAction(9)->trigger();
      Main->TaskAction(4)->trigger();
    });
    return RunMainProgram({QStringLiteral("Tavrimeko32")});
  }
  WhenMainWindowShows(OpenEveryTaskAndClose);
  return RunMainProgram({QStringLiteral("Tavrimeko32")});
}

namespace {

class WholeProgramBase : public ::testing::Test {
 protected:
  virtual QString Engine() const { return QStringLiteral("STANDARD"); }
  void SetUp() override {
    QString why;
    if (!Store.Make(Engine(), Data.path(), &why)) GTEST_SKIP() << why.toStdString();
  }
  // Runs the program; its steps as it said them.
  QStringList Run(const QString& phase, int* exitCode) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(testsupport::ProgramPath(),
            testsupport::ChildArguments(QStringLiteral("whole_program"),
                                        {Config.path(), Program.path(), Store.Locator(), phase}));
    EXPECT_TRUE(p.waitForFinished(120000)) << "the program did not end";
    if (p.state() != QProcess::NotRunning) p.kill();
    *exitCode = p.exitCode();
    return StepsOf(p.readAllStandardOutput());
  }
  QTemporaryDir Config, Program, Data;
  testsupport::TTestStore Store;
};

class WholeProgram : public testsupport::TOnBothEngines<WholeProgramBase> {};
TV_ON_BOTH_ENGINES(WholeProgram);

}  // namespace

TEST_P(WholeProgram, FirstStartAgainAndMaintenance) {
  int code = -1;
  const QStringList first = Run(QStringLiteral("first"), &code);
  EXPECT_EQ(code, 0);
  // No error anywhere; the first user before the login, then every task.
  EXPECT_TRUE(first.filter(QStringLiteral("error")).isEmpty()) << first.join(u'\n').toStdString();
  ASSERT_GE(first.size(), 4) << first.join(u'\n').toStdString();
  EXPECT_EQ(first.mid(0, 3), (QStringList{QStringLiteral("first user"), QStringLiteral("login"), QStringLiteral("main window")}));
  // Each task opens its window, in the order of the tasks.
  const QStringList tasks{"task 0", "window FrmErga", "task 2", "help shown", "task 3", "modal FrmAbout",
                          "task 5", "window FrmLocalErga", "task 6", "modal FrmTypes", "task 8", "window FrmUsers",
                          "task 9", "modal FrmMaint", "task 11", "modal FrmQrPreview", "closing"};
  for (const QString& step : tasks) EXPECT_TRUE(first.contains(step)) << step.toStdString();
  QStringList inOrder = first;
  inOrder.removeIf([&tasks](const QString& l) { return !tasks.contains(l); });
  EXPECT_EQ(inOrder, tasks) << first.join(u'\n').toStdString();
  // The new data folder has every file.
  TDatabase store;
  store.SetDriverName(Store.Driver());
  store.SetParams(Store.Params());
  store.Open();
  for (const char* file : {"FUSERS.DB", "FDRAWING.DB", "FDRTYPE.DB", "FDRTYPEDET.DB", "FAUTOINC.DB", "FDRGROUP.DB"}) {
    EXPECT_TRUE(store.TableExists(QLatin1String(file))) << file;
    if (!Store.IsServer()) {
      EXPECT_TRUE(QFile::exists(Data.filePath(QLatin1String(file)))) << file;
    }
  }
  store.Close();

  // Again: the login at once.
  const QStringList again = Run(QStringLiteral("again"), &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(again.filter(QStringLiteral("error")).isEmpty()) << again.join(u'\n').toStdString();
  ASSERT_GE(again.size(), 2);
  EXPECT_EQ(again.mid(0, 2), (QStringList{QStringLiteral("login"), QStringLiteral("main window")}));

  // The maintenance start: the login, the maintenance window, the end; no main window.
  const QStringList maintenance = Run(QStringLiteral("maintenance"), &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(maintenance, (QStringList{QStringLiteral("login"), QStringLiteral("maintenance")}));
  if (Store.IsServer()) {
    // Each run took its session's row away at its end (looked at without a
    // start of the program, which would drop the rows of ended sessions).
    QString schema;
    for (const QString& p : Store.Params())
      if (p.startsWith(QLatin1String("SCHEMA="))) schema = p.mid(7);
    EXPECT_NO_THROW(Store.Exec(QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM %1.tv_sessions) THEN "
                                              "RAISE EXCEPTION 'sessions left'; END IF; END $$")
                                   .arg(schema)));
  }
}

TEST_P(WholeProgram, MaintenancePacksEveryFileOnceNoOtherWindowHoldsData) {
  int code = -1;
  Run(QStringLiteral("first"), &code);
  ASSERT_EQ(code, 0);
  const QStringList done{QStringLiteral("maintenance"), OneLine(QStringLiteral("message ") + LoadStr(65161)),
                         OneLine(QStringLiteral("message ") + LoadStr(65160)), QStringLiteral("packed")};
  // After a login, with the users window open and then closed.
  const QStringList pack = Run(QStringLiteral("pack"), &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(pack, QStringList({QStringLiteral("login"), QStringLiteral("main window"),
                               OneLine(QStringLiteral("error: ") + LoadStr(65155)), QStringLiteral("closing FrmUsers")}) +
                      done);
  // The maintenance start.
  const QStringList maintenance = Run(QStringLiteral("maintenance pack"), &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(maintenance, QStringList{QStringLiteral("login")} + done);
  // The data is still there: the supervisor logs in again.
  const QStringList again = Run(QStringLiteral("again"), &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(again.filter(QStringLiteral("error")).isEmpty()) << again.join(u'\n').toStdString();
}
