// The throwaway server the test programs share: the cleanup at the end of
// a run (and the watchdog, through the same script) stops it only when no
// test program uses it, as when two runs on one build overlap; once none
// does, it is stopped and its folder goes.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <iostream>
#include <string>

#include "tests/common/pgtestserver.h"
#include "tests/common/testsupport.h"

namespace {

// A test program of another run: it takes the server of TV_PG_TEST_DIR,
// says so, and keeps it until told to quit.
TV_TEST_CHILD(pgserver_user) {
  Q_UNUSED(args);
  QString why;
  try {
    testsupport::TPgTestServer* server = testsupport::TPgTestServer::Get(&why);
    std::cout << (server ? std::string("up") : "skip " + why.toStdString()) << std::endl;
  } catch (const std::exception& e) {
    std::cout << "error " << e.what() << std::endl;
  }
  std::string line;
  std::getline(std::cin, line);
  return 0;
}

bool Answers(const QString& folder) {
  const QByteArray conninfo = QStringLiteral("host=%1 port=5432 dbname=postgres user=%2")
                                  .arg(folder, testsupport::TPgTestServer::SuperUser())
                                  .toUtf8();
  return PQping(conninfo.constData()) == PQPING_OK;
}

// Runs the cleanup's script on the folder (`mode` keep: the watchdog's stop).
int Stop(const QString& folder, const QString& mode) {
  QProcess stop;
  QStringList args{testsupport::TPgTestServer::Script(QStringLiteral("pgserver_stop.sh")), folder};
  if (!mode.isEmpty()) args << mode;
  stop.start(QStringLiteral("sh"), args);
  if (!stop.waitForFinished(120000)) return -1;
  return stop.exitCode();
}

TEST(PgTestServerTest, TheServerIsStoppedOnlyOnceNoProgramUsesIt) {
  // A folder of this test's own, so that the stops reach no other test (open
  // to the user that runs the server when the tests run as root).
  QTemporaryDir parent(QDir::temp().filePath(QStringLiteral("tv-pgs-XXXXXX")));
  ASSERT_TRUE(parent.isValid());
  QFile::setPermissions(parent.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                           QFile::ExeOther);
  const QString folder = parent.filePath(QStringLiteral("s"));
  QProcess user;
  // Whatever fails, no server stays behind.
  struct TCleanup {
    QProcess& User;
    QString Folder;
    ~TCleanup() {
      if (User.state() != QProcess::NotRunning) {
        User.kill();
        User.waitForFinished(10000);
      }
      Stop(Folder, QString());
    }
  } cleanup{user, folder};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TV_PG_TEST_DIR"), folder);
  user.setProcessEnvironment(env);
  user.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  user.start(testsupport::ProgramPath(), testsupport::ChildArguments(QStringLiteral("pgserver_user")));
  ASSERT_TRUE(user.waitForStarted(10000));
  ASSERT_TRUE(user.waitForReadyRead(180000));
  const QString said = QString::fromUtf8(user.readLine()).trimmed();
  if (said.startsWith(QLatin1String("skip"))) {
    user.write("quit\n");
    user.waitForFinished(10000);
    GTEST_SKIP() << said.toStdString();
  }
  ASSERT_EQ(said, QStringLiteral("up"));
  ASSERT_TRUE(Answers(folder));

  // Another run ends (its cleanup, the watchdog's stop) while the program works.
  for (const QString& mode : {QString(), QStringLiteral("keep")}) {
    EXPECT_EQ(Stop(folder, mode), 0);
    EXPECT_TRUE(Answers(folder)) << "stopped under a program that uses it (" << mode.toStdString() << ")";
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/data/PG_VERSION")));
  }

  user.write("quit\n");
  ASSERT_TRUE(user.waitForFinished(30000));
  // The watchdog's stop keeps the folder for the next start; the cleanup's removes it.
  EXPECT_EQ(Stop(folder, QStringLiteral("keep")), 0);
  EXPECT_FALSE(Answers(folder));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/data/PG_VERSION")));
  EXPECT_EQ(Stop(folder, QString()), 0);
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral(".lock")));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral(".use")));
}

}  // namespace
