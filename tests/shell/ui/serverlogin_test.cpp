// A login on the office server asks for its password through the program's
// dialog, once the start of the program has joined it in; the password
// reaches the connection only.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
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
#include "tests/common/uitestsupport.h"

using testsupport::WhenModalShows;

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
