// A login on the office server asks for its password through the program's
// dialog, once the start of the program has joined it in; the password
// reaches the connection only.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>

#include "platform/core/settingsstore.h"
#include "platform/db/database.h"
#include "platform/db/pgdriver.h"
#include "shell/frmmain.h"
#include "shell/frmnotify.h"
#include "shell/shellstart.h"
#include "shell/frmserverlogin.h"
#include "shell/shelltasks.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "tests/common/pgtestserver.h"
#include "tests/common/teststore.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/shell/ui/programdriver.h"

using testsupport::WhenModalShows;

// The program started on an office server it cannot use. args:
// configuration folder, folder beside the program, the server's alias
// (teststore.h locator), then what the user types at each password prompt
// ("<esc>" for Escape). Says each message the program shows (its OK
// pressed) and how the program ended.
TV_TEST_CHILD(server_start_failure) {
  testsupport::UseProgramFolders(args.value(0), args.value(1), args.value(2));
  auto answers = std::make_shared<QStringList>(args.mid(3));
  std::function<void()> answerPrompts = [answers, &answerPrompts] {
    if (answers->isEmpty()) return;
    WhenModalShows<TFrmServerLogin>([answers, &answerPrompts](TFrmServerLogin* d) {
      const QString typed = answers->takeFirst();
      programdriver::Say(QStringLiteral("password prompt"));
      answerPrompts();
      if (typed == u"<esc>") {
        QTest::keyClick(d->edtPassword, Qt::Key_Escape);
      } else {
        testsupport::TypeText(d->edtPassword, typed);
        QTest::keyClick(d->edtPassword, Qt::Key_Return);
      }
    });
  };
  answerPrompts();
  // The message box as the user meets it: its own modal loop, OK clicked.
  WhenModalShows<TMessageForm>([](TMessageForm* box) {
    programdriver::Say(QStringLiteral("message ") + programdriver::OneLine(box->Message()));
    for (TButton* b : box->Buttons())
      if (b->ModalResult() == mrOk) QTest::mouseClick(b, Qt::LeftButton);
  });
  const int code = RunMainProgram({QStringLiteral("Tavrimeko32")});
  programdriver::Say(QStringLiteral("ended %1").arg(code));
  return code;
}

namespace {

const QString kPassword = QStringLiteral("μυστικό-2");

class ServerLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    Server = testsupport::TPgTestServer::Get(&why);
    if (!Server) GTEST_SKIP() << why.toStdString();
    qputenv("TAVRIMEKO_CONFIG_HOME", Config.path().toUtf8());
    ResetSettingsStore();
    // No password file of the machine's user takes the dialog's place.
    qputenv("PGPASSFILE", Config.filePath(QStringLiteral("no-such-file")).toUtf8());
    Params = Server->NewSchema();
    Login = Server->NewPasswordUser(Params, kPassword);
    for (const QString& p : Login)
      if (p.startsWith(QLatin1String("USER="))) User = p.mid(5);
    Session().AddAlias(QStringLiteral("Office"), QStringLiteral("POSTGRES"), Login);
  }
  void TearDown() override {
    tvdb::SetPasswordPrompt({});
    TaskOpeners() = {};
    WorksWindowExists() = [] { return false; };
    SheetWindows() = {};
    AnalPrintHooks() = {};
    if (Server) {
      if (!User.isEmpty()) Server->DropUser(User);
      Server->DropSchema(Params);
    }
    qunsetenv("PGPASSFILE");
    qunsetenv("TAVRIMEKO_CONFIG_HOME");
    ResetSettingsStore();
  }
  // Opens the alias as the program's main database does.
  void Open() {
    TDatabase db;
    db.SetAliasName(QStringLiteral("Office"));
    db.Open();
  }

  testsupport::TPgTestServer* Server = nullptr;
  QTemporaryDir Config;
  QStringList Params, Login;
  QString User;
};

// Answers the password prompts in turn as a user does: each text typed and
// OK pressed, an empty text cancels; notes whether each prompt said that the
// password before it was refused.
void AnswerPrompts(QStringList Typed, QList<bool>* Refused, const QString& Picture = {}) {
  if (Typed.isEmpty()) return;
  WhenModalShows<TFrmServerLogin>([Typed, Refused, Picture](TFrmServerLogin* d) {
    *Refused << d->lblRefused->isVisible();
    if (d->lblRefused->isVisible() && !Picture.isEmpty()) testsupport::ExpectWindowFits(d, Picture);
    const QString typed = Typed.first();
    AnswerPrompts(Typed.mid(1), Refused, Picture);
    if (typed.isEmpty()) {
      d->btnbitCancel->click();
    } else {
      testsupport::TypeText(d->edtPassword, typed);
      QTest::keyClick(d->edtPassword, Qt::Key_Return);
    }
  });
}

TEST_F(ServerLoginTest, TheProgramAsksForThePasswordAndKeepsItNowhere) {
  InstallProgramHooks();
  WhenModalShows<TFrmServerLogin>([this](TFrmServerLogin* d) {
    EXPECT_EQ(d->lblUser->text(), User);
    EXPECT_TRUE(d->lblServer->text().contains(Server->SocketFolder())) << d->lblServer->text().toStdString();
    EXPECT_EQ(d->edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(d->lblRefused->isVisible());
    d->btnbitCancel->click();
  });
  // Cancelled: no connection, and the message says so in Greek only.
  try {
    Open();
    ADD_FAILURE() << "connected without a password";
  } catch (const EDBEngineError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Η σύνδεση με τον διακομιστή "))) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" ακυρώθηκε."))) << e.Message().toStdString();
    EXPECT_FALSE(e.Message().contains(QStringLiteral("password"))) << e.Message().toStdString();
  }
  testsupport::StopModalWaits();
  // A wrong password is asked again, saying so; the right one connects.
  QList<bool> refused;
  AnswerPrompts({QStringLiteral("λάθος"), kPassword}, &refused, QStringLiteral("FrmServerLoginAgain"));
  EXPECT_NO_THROW(Open());
  EXPECT_EQ(refused, (QList<bool>{false, true}));
  testsupport::StopModalWaits();
  // Nothing the program wrote holds it.
  QDirIterator files(Config.path(), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile f(files.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains(kPassword.toUtf8())) << f.fileName().toStdString();
  }
}

TEST_F(ServerLoginTest, AfterThreeWrongPasswordsTheServerRefusesInGreek) {
  InstallProgramHooks();
  QList<bool> refused;
  AnswerPrompts({QStringLiteral("ένα"), QStringLiteral("δύο"), QStringLiteral("τρία"), kPassword}, &refused);
  try {
    Open();
    FAIL() << "connected without the password";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::InvalidPassword);
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Ο διακομιστής %1").arg(Server->SocketFolder())))
        << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("δεν δέχτηκε τον κωδικό πρόσβασης του χρήστη ") + User))
        << e.Message().toStdString();
  }
  EXPECT_EQ(refused, (QList<bool>{false, true, true})) << "asked three times, no more";
  testsupport::StopModalWaits();
}

// A start that fails at once ends the program normally after its message.
TEST_F(ServerLoginTest, EachQuickStartFailureShowsItsMessageAndEndsTheProgramNormally) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 closedPort = closed.serverPort();
  closed.close();
  QStringList noDatabase = Params;
  noDatabase.replaceInStrings(QRegularExpression(QStringLiteral("^DATABASE=.*")), QStringLiteral("DATABASE=tvnosuchdb"));
  const struct {
    const char* Name;
    QStringList Alias;
    QStringList Typed;
    QString Message;  // how the message begins
  } cases[] = {
      {"closed port",
       {QStringLiteral("HOST=127.0.0.1"), QStringLiteral("PORT=%1").arg(closedPort), QStringLiteral("DATABASE=tavrimeko"),
        QStringLiteral("USER=nikos"), QStringLiteral("TIMEOUT=5")},
       {},
       QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή 127.0.0.1:%1/tavrimeko. / ").arg(closedPort)},
      {"missing database", noDatabase, {}, QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή %1:5432/tvnosuchdb. / ").arg(Server->SocketFolder())},
      {"escape", Login, {QStringLiteral("<esc>")},
       QStringLiteral("Η σύνδεση με τον διακομιστή %1:5432/%2 ακυρώθηκε.").arg(Server->SocketFolder(), testsupport::TPgTestServer::Database())},
      {"three wrong passwords", Login, {QStringLiteral("ένα"), QStringLiteral("δύο"), QStringLiteral("τρία")},
       QStringLiteral("Ο διακομιστής %1:5432/%2 δεν δέχτηκε τον κωδικό πρόσβασης του χρήστη %3.")
           .arg(Server->SocketFolder(), testsupport::TPgTestServer::Database(), User)},
  };
  for (const auto& c : cases) {
    QTemporaryDir config, program;
    QProcess p;
    p.start(testsupport::ProgramPath(),
            testsupport::ChildArguments(QStringLiteral("server_start_failure"),
                                        QStringList{config.path(), program.path(),
                                                    testsupport::TTestStore::Locator(QStringLiteral("POSTGRES"), c.Alias)} +
                                            c.Typed));
    ASSERT_TRUE(p.waitForFinished(60000)) << c.Name;
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.Name << ": " << p.readAllStandardError().toStdString();
    const QStringList steps = programdriver::StepsOf(p.readAllStandardOutput());
    QStringList expected;
    for (qsizetype i = 0; i < c.Typed.size(); ++i) expected << QStringLiteral("password prompt");
    ASSERT_EQ(steps.size(), expected.size() + 2) << c.Name << ": " << steps.join(u'\n').toStdString();
    EXPECT_EQ(steps.mid(0, expected.size()), expected) << c.Name;
    EXPECT_TRUE(steps[expected.size()].startsWith(QStringLiteral("message ") + c.Message))
        << c.Name << ": " << steps[expected.size()].toStdString();
    EXPECT_EQ(steps.last(), QStringLiteral("ended 0")) << c.Name;
    EXPECT_EQ(p.exitCode(), 0) << c.Name;
  }
}

TEST_F(ServerLoginTest, AStartAgainstAServerThatDoesNotAnswerSaysItConnectsThenWhatToCheck) {
  // A port that takes the connection and never answers.
  QTcpServer deaf;
  ASSERT_TRUE(deaf.listen(QHostAddress::LocalHost));
  Session().AddAlias(TSession::DefaultAliasName(), QStringLiteral("POSTGRES"),
                     {QStringLiteral("HOST=127.0.0.1"), QStringLiteral("PORT=%1").arg(deaf.serverPort()),
                      QStringLiteral("DATABASE=tavrimeko"), QStringLiteral("USER=nikos"), QStringLiteral("TIMEOUT=2")});
  // What the screen shows while the program waits for the server.
  QString notice;
  QObject context;
  QMetaObject::invokeMethod(
      &context,
      [&notice] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* n = qobject_cast<TFrmNotify*>(w); n && n->isVisible()) notice = n->lblNotify->text();
      },
      Qt::QueuedConnection);
  QString shown;
  testsupport::AnswerNextMessage(mrOk, &shown);
  EXPECT_FALSE(StartProgram({}));
  EndProgram();
  EXPECT_EQ(notice, QStringLiteral("Σύνδεση με τον διακομιστή\n127.0.0.1 ..."));
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Ο διακομιστής 127.0.0.1:%1/tavrimeko δεν απαντά").arg(deaf.serverPort())))
      << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Ελέγξτε ότι ο διακομιστής λειτουργεί και δέχεται συνδέσεις, ότι το δίκτυο "
                                            "φτάνει ως αυτόν, και τη ρύθμιση της βάσης VelunorDB")))
      << shown.toStdString();
  EXPECT_TRUE(shown.contains(QDir(Config.path()).filePath(QStringLiteral("machine.ini")))) << shown.toStdString();
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<TFrmNotify*>(w) && w->isVisible()) << "the notice went with the attempt";
  testsupport::StopModalWaits();
}

}  // namespace
