#pragma once
// A throwaway PostgreSQL server for the tests: initdb into a folder under
// the temporary folder and pg_ctl on a Unix socket in that folder (run as a
// user other than root, which the server refuses), no TCP port. Under ctest
// the test programs share one server in the folder TV_PG_TEST_DIR names,
// started by the first test that needs it and stopped by the cleanup test
// tv_pgserver_stop; a test program run on its own starts a server of its
// own and stops it when it ends. Each test works in a schema of its own.
// A watchdog stops a server that no client has used for ten minutes (a run
// cut off), and the server listens on no TCP port at all. Every program that
// uses the server holds the file <folder>.use (a shared lock) while it
// lives; the cleanup and the watchdog stop the server only when they can
// lock that file alone, so neither stops it under a program of another run.

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class TPgTestServer {
 public:
  // The running server, started on first use; null, with `why` saying so,
  // when the server's programs are not installed.
  static TPgTestServer* Get(QString* why);
  // A server of this test program alone, in a folder of its own, started on
  // first use and stopped when the program ends: one a test may restart
  // without cutting off the sessions of the tests that run beside it.
  static TPgTestServer* Own(QString* why);
  // Restarts the server as its administrator does (pg_ctl restart -m fast):
  // every session ends; the server takes connections again on return. Only
  // for a server of the program's own.
  void Restart();

  // Alias parameters (HOST, PORT, DATABASE, USER, SCHEMA) of a new, empty schema.
  QStringList NewSchema();
  void DropSchema(const QStringList& params);
  // The parameters of a new user of that schema who signs in with the
  // password (no one else needs one), and the user's drop.
  QStringList NewPasswordUser(const QStringList& params, const QString& password);
  void DropUser(const QString& role);
  // Runs statements as the server's superuser on the test database.
  void Exec(const QString& sql);
  // Waits, from any thread, until the query `sql` answers true (a minute at
  // most); false when it never did.
  bool WaitFor(const QString& sql);

  const QString& SocketFolder() const { return FFolder; }
  // The path of a script of tests/common (pgserver_stop.sh ...).
  static QString Script(const QString& name);
  static QString Database() { return QStringLiteral("tvtest"); }
  static QString SuperUser() { return QStringLiteral("tvtest"); }

  ~TPgTestServer();

 private:
  TPgTestServer() = default;
  // A server in the shared folder (`shared`: TV_PG_TEST_DIR) or in a new one.
  static std::unique_ptr<TPgTestServer> Make(const QString& shared, QString* why);
  void Start(bool own);
  // Runs a server program (initdb, pg_ctl) as the user that runs the server.
  int Run(const QString& program, const QString& args) const;
  // Starts the watchdog of the running server.
  void Watch() const;
  QString FFolder;
  QString FBinDir;
  QString FRunAs;  // the user that runs the server programs (empty: this one)
  bool FOwn = false;
  int FUseLock = -1;  // the shared lock on <folder>.use
};

}  // namespace testsupport

// Skips the test, saying why, when no server can be started.
#define TV_REQUIRE_PG_SERVER(server)                                        \
  QString tvPgWhy;                                                          \
  ::testsupport::TPgTestServer* server = ::testsupport::TPgTestServer::Get(&tvPgWhy); \
  if (!server) GTEST_SKIP() << tvPgWhy.toStdString()
