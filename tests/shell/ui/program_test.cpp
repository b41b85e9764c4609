// The whole program, started as a program of its own on the offscreen
// platform: a new data folder, its first supervisor, the login, the tasks
// of the main window, the end; a second start; the maintenance start.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "base/data/uglo.h"
#include "base/forms/ueform.h"
#include "platform/core/settingsstore.h"
#include "platform/db/database.h"
#include "platform/vcl/application.h"
#include "shell/frmabout.h"
#include "shell/frmfirstuser.h"
#include "shell/frmhelp.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/frmmaint.h"
#include "shell/shellstart.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"

using testsupport::WhenModalShows;

namespace {

// Runs `act` on the program's main window once it is shown.
void WhenMainWindowShows(std::function<void(TFrmMain*)> act) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    auto* main = qobject_cast<TFrmMain*>(Application->MainForm());
    if (main && main->isVisible() && !QApplication::activeModalWidget()) {
      act(main);
      return;
    }
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}

// What the child program says on its standard output, one line a step.
void Say(const QString& line) {
  std::fprintf(stdout, "%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// Closes the modal window a task opens, saying which it was.
void CloseTheModalWindow() {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [poll] {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      Say(QStringLiteral("modal ") + modal->objectName());
      modal->reject();
      return;
    }
    QTimer::singleShot(5, *poll);
  };
  QTimer::singleShot(0, *poll);
}

void LogInAs(const QString& name, const QString& code) {
  WhenModalShows<TFrmLogin>([name, code](TFrmLogin* login) {
    Say(QStringLiteral("login"));
    login->edtLogName->setText(name);
    login->edtPassword->setText(code);
    login->btnBitOk->click();
  });
}

}  // namespace

// args: configuration folder, folder beside the program, data folder,
// "first" | "again" | "maintenance".
TV_TEST_CHILD(whole_program) {
  qputenv("TAVRIMEKO_CONFIG_HOME", args.value(0).toUtf8());
  ResetSettingsStore();
  SetProgramDataFolder(args.value(1));
  Session().AddStandardAlias(TSession::DefaultAliasName(), args.value(2));
  Application->OnException = [](const std::exception& e) {
    const auto* ex = dynamic_cast<const Exception*>(&e);
    Say(QStringLiteral("error: ") + (ex ? ex->Message() : QString::fromUtf8(e.what())));
  };
  const QString phase = args.value(3);
  if (phase == u"first") {
    WhenModalShows<TFrmFirstUser>([](TFrmFirstUser* d) {
      Say(QStringLiteral("first user"));
      d->edtLogName->setText(QStringLiteral("Admin"));
      d->edtName->setText(QStringLiteral("Γιώργος Παπαδόπουλος"));
      d->edtPsw1->setText(QStringLiteral("Κλειδί7"));
      d->edtPsw2->setText(QStringLiteral("Κλειδί7"));
      d->btnbitOk->click();
    });
  }
  LogInAs(QStringLiteral("ADMIN"), QStringLiteral("κλειδί7"));
  if (phase == u"maintenance") {
    WhenModalShows<TFrmMaint>([](TFrmMaint* m) {
      Say(QStringLiteral("maintenance"));
      m->BitBtn2->click();
    });
    return RunMainProgram({QStringLiteral("Tavrimeko32"), QStringLiteral("/M")});
  }
  WhenMainWindowShows([](TFrmMain* main) {
    Say(QStringLiteral("main window"));
    // Each task that is part of the program, by its action.
    for (int t = 0; t < kTaskCount; ++t) {
      TAction* task = main->TaskAction(t);
      if (!task->Enabled() || t == 4) continue;
      Say(QStringLiteral("task %1").arg(t));
      // The modal windows of the tasks close again.
      if (t != 2) CloseTheModalWindow();
      task->trigger();
      if (t == 2 && FrmHelp) {
        Say(QStringLiteral("help shown"));
        FrmHelp->Close();
      }
      // Modeless windows the task opened close again.
      for (TForm* f : Application->Forms())
        if (f != main && f->isVisible()) f->Close();
    }
    Say(QStringLiteral("closing"));
    main->TaskAction(4)->trigger();
  });
  return RunMainProgram({QStringLiteral("Tavrimeko32")});
}

namespace {

class WholeProgram : public ::testing::Test {
 protected:
  // Runs the program; its steps as it said them.
  QStringList Run(const QString& phase, int* exitCode) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(testsupport::ProgramPath(),
            testsupport::ChildArguments(QStringLiteral("whole_program"),
                                        {Config.path(), Program.path(), Data.path(), phase}));
    EXPECT_TRUE(p.waitForFinished(120000)) << "the program did not end";
    if (p.state() != QProcess::NotRunning) p.kill();
    *exitCode = p.exitCode();
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("[")) || l.startsWith(QStringLiteral("Note")); });
    return lines;
  }
  QTemporaryDir Config, Program, Data;
};

}  // namespace

TEST_F(WholeProgram, FirstStartAgainAndMaintenance) {
  int code = -1;
  const QStringList first = Run(QStringLiteral("first"), &code);
  EXPECT_EQ(code, 0);
  // No error anywhere; the first user before the login, then every task.
  EXPECT_TRUE(first.filter(QStringLiteral("error")).isEmpty()) << first.join(u'\n').toStdString();
  ASSERT_GE(first.size(), 4) << first.join(u'\n').toStdString();
  EXPECT_EQ(first.mid(0, 3), (QStringList{QStringLiteral("first user"), QStringLiteral("login"), QStringLiteral("main window")}));
  for (const char* step : {"task 2", "help shown", "task 3", "modal FrmAbout", "task 9", "modal FrmMaint", "closing"})
    EXPECT_TRUE(first.contains(QLatin1String(step))) << step;
  // The new data folder has every file.
  for (const char* file : {"FUSERS.DB", "FDRAWING.DB", "FDRTYPE.DB", "FDRTYPEDET.DB", "FAUTOINC.DB", "FDRGROUP.DB"})
    EXPECT_TRUE(QFile::exists(Data.filePath(QLatin1String(file)))) << file;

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
}
