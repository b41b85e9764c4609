// A login on the office server asks for its password through the program's
// dialog, once the start of the program has joined it in; the password
// reaches the connection only.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "platform/core/settingsstore.h"
#include "platform/db/database.h"
#include "platform/db/pgdriver.h"
#include "shell/frmmain.h"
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

TEST_F(ServerLoginTest, TheProgramAsksForThePasswordAndKeepsItNowhere) {
  InstallProgramHooks();
  // Cancelled, or a wrong password: no connection. Each step ends its wait,
  // so that a dialog that did not come leaves none to answer the next one.
  int shown = 0;
  for (const QString& typed : {QString(), QStringLiteral("λάθος")}) {
    WhenModalShows<TFrmServerLogin>([&shown, this, typed](TFrmServerLogin* d) {
      ++shown;
      EXPECT_EQ(d->lblUser->text(), User);
      EXPECT_TRUE(d->lblServer->text().contains(Server->SocketFolder())) << d->lblServer->text().toStdString();
      EXPECT_EQ(d->edtPassword->echoMode(), QLineEdit::Password);
      if (typed.isEmpty()) {
        d->btnbitCancel->click();
      } else {
        testsupport::TypeText(d->edtPassword, typed);
        d->btnbitOk->click();
      }
    });
    EXPECT_THROW(Open(), EDBEngineError);
    testsupport::StopModalWaits();
  }
  EXPECT_EQ(shown, 2);
  WhenModalShows<TFrmServerLogin>([](TFrmServerLogin* d) {
    testsupport::TypeText(d->edtPassword, kPassword);
    d->btnbitOk->click();
  });
  EXPECT_NO_THROW(Open());
  // Nothing the program wrote holds it.
  QDirIterator files(Config.path(), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile f(files.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains(kPassword.toUtf8())) << f.fileName().toStdString();
  }
}

}  // namespace
