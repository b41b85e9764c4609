/*
 * Runs the real main program inside a child test process and checks it from the parent. Walk
 * registers handlers for the first-supervisor dialog, the login dialog and the main window, then
 * starts the program. The handlers must be registered first because RunMainProgram only returns
 * once the program ends. RoadTest::Run starts the child routine on the test's temporary folders,
 * waits for it to finish and turns its output into the failure message.
 */
#include "tests/road/roadtest.h"

#include <QProcess>
#include <QTest>
#include <QTimer>

#include "platform/core/settingsstore.h"
#include "platform/db/database.h"
#include "platform/vcl/application.h"
#include "shell/frmfirstuser.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/shellstart.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/shell/ui/programdriver.h"

namespace road {

int Walk(const QStringList& args, const std::function<void(TFrmMain*)>& walk) {
  // The default login types the user name in upper case and the password in lower case, then
  // presses OK.
  return Walk(args, walk, [](TFrmLogin* login) {
    testsupport::TypeText(login->edtLogName, kUser.toUpper());
    testsupport::TypeText(login->edtPassword, kPassword.toLower());
    QTest::mouseClick(login->btnBitOk, Qt::LeftButton);
  });
}

int Walk(const QStringList& args, const std::function<void(TFrmMain*)>& walk,
         const std::function<void(TFrmLogin*)>& login) {
  qputenv("TAVRIMEKO_CONFIG_HOME", args.value(0).toUtf8());
  ResetSettingsStore();
  SetProgramDataFolder(args.value(1));
  // An installed program keeps the alias its setup wrote (no data folder given).
  if (!args.value(2).isEmpty())
    Session().AddAlias(TSession::DefaultAliasName(), QStringLiteral("STANDARD"),
                       {QStringLiteral("PATH=") + args.value(2)});
  Application->OnException = testsupport::FailOnException;
  // The first start asks for the first supervisor; every start for the login.
  testsupport::WhenModalShows<TFrmFirstUser>([](TFrmFirstUser* d) {
    testsupport::TypeText(d->edtLogName, kUser);
    testsupport::TypeText(d->edtName, QStringLiteral("Γιώργος Παπαδόπουλος"));
    testsupport::TypeText(d->edtPsw1, kPassword);
    testsupport::TypeText(d->edtPsw2, kPassword);
    QTest::mouseClick(d->btnbitOk, Qt::LeftButton);
  });
  testsupport::WhenModalShows<TFrmLogin>(login);
  bool walked = false;
  // Capturing `walked` by reference is sound because RunMainProgram blocks until the program ends,
  // which is inside this scope.
  programdriver::WhenMainWindowShows([&walk, &walked](TFrmMain* main) {
    walked = true;
    walk(main);
    // Task 4 closes the main window once the road's steps are done, so the program ends and
    // RunMainProgram returns.
    main->TaskAction(4)->trigger();
  });
  const int code = RunMainProgram({QStringLiteral("Tavrimeko32")});
  EXPECT_TRUE(walked) << "the main window never showed";
  EXPECT_EQ(code, 0) << "the program's exit code";
  // Any failed expectation makes the exit code 1, even when the program itself returned 0.
  return ::testing::Test::HasFailure() ? 1 : code;
}

bool WaitUntil(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

void RoadTest::Run(const QString& name, const QStringList& extra, int ms) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(testsupport::ProgramPath(),
          testsupport::ChildArguments(name, QStringList{Config.path(), Program.path(), Data.path()} + extra));
  const bool ended = p.waitForFinished(ms);
  // After a kill, the exit status is a crash, so the exit-status check below fails along with
  // `ended`.
  if (!ended) p.kill(), p.waitForFinished();
  const QString output = QString::fromUtf8(p.readAll());
  EXPECT_TRUE(ended) << "the road did not end\n" << output.toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(p.exitCode(), 0) << output.toStdString();
}

}  // namespace road
