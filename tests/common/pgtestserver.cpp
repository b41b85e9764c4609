#include "tests/common/pgtestserver.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

// The folder of initdb and pg_ctl: TV_PG_BINDIR, else the newest Debian
// cluster version, else the search path.
QString FindBinDir() {
  const QString env = qEnvironmentVariable("TV_PG_BINDIR");
  if (!env.isEmpty()) return QFileInfo::exists(env + QStringLiteral("/initdb")) ? env : QString();
  QDir versions(QStringLiteral("/usr/lib/postgresql"));
  QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
  for (const QString& v : names) {
    const QString bin = versions.filePath(v + QStringLiteral("/bin"));
    if (QFileInfo::exists(bin + QStringLiteral("/initdb")) && QFileInfo::exists(bin + QStringLiteral("/pg_ctl")))
      return bin;
  }
  for (const QString& dir : qEnvironmentVariable("PATH").split(u':'))
    if (!dir.isEmpty() && QFileInfo::exists(dir + QStringLiteral("/initdb"))) return dir;
  return {};
}

QString Quote(const QString& s) {
  QString q = s;
  q.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + q + u'\'';
}

void Fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

struct TConnFree {
  void operator()(PGconn* c) const { PQfinish(c); }
};

std::unique_ptr<PGconn, TConnFree> Connect(const QString& folder, const QString& database) {
  const QByteArray host = folder.toUtf8(), db = database.toUtf8(), user = TPgTestServer::SuperUser().toUtf8();
  const char* keys[] = {"host", "port", "dbname", "user", nullptr};
  const char* values[] = {host.constData(), "5432", db.constData(), user.constData(), nullptr};
  std::unique_ptr<PGconn, TConnFree> conn(PQconnectdbParams(keys, values, 0));
  PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
  return conn;
}

void ExecOn(PGconn* conn, const QString& sql) {
  PGresult* r = PQexec(conn, sql.toUtf8().constData());
  const ExecStatusType status = PQresultStatus(r);
  const QString error = QString::fromUtf8(PQresultErrorMessage(r));
  PQclear(r);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(QStringLiteral("%1: %2").arg(sql, error));
}

// Takes a lock on `path` (made when missing) and waits for it; -1 when it
// cannot be had. The file is the one the path names once the lock is held:
// a stop that removed it meanwhile leaves the lock on a file no one else
// takes, so it is opened anew then.
int LockFile(const QString& path, int operation) {
  const QByteArray name = path.toUtf8();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(name.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    int rc;
    do rc = flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    struct stat held, named;
    if (rc == 0 && fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return fd;
    ::close(fd);
    if (rc != 0) return -1;
  }
  return -1;
}

std::unique_ptr<TPgTestServer>& Instance() {
  static std::unique_ptr<TPgTestServer> server;
  return server;
}

}  // namespace

TPgTestServer* TPgTestServer::Get(QString* why) {
  std::unique_ptr<TPgTestServer>& server = Instance();
  if (!server) server = Make(qEnvironmentVariable("TV_PG_TEST_DIR"), why);
  return server.get();
}

TPgTestServer* TPgTestServer::Own(QString* why) {
  static std::unique_ptr<TPgTestServer> server;
  if (!server) server = Make(QString(), why);
  return server.get();
}

std::unique_ptr<TPgTestServer> TPgTestServer::Make(const QString& shared, QString* why) {
  auto made = std::unique_ptr<TPgTestServer>(new TPgTestServer());
  made->FBinDir = FindBinDir();
  if (made->FBinDir.isEmpty()) {
    if (why) *why = QStringLiteral("PostgreSQL's server programs (initdb, pg_ctl) are not installed; test.sh installs them.");
    return nullptr;
  }
  if (shared.isEmpty()) {
    QByteArray pattern = QDir::temp().filePath(QStringLiteral("tv-pg-XXXXXX")).toUtf8();
    if (!mkdtemp(pattern.data())) Fail(QStringLiteral("Cannot make a folder for the server."));
    made->FFolder = QString::fromUtf8(pattern);
  } else {
    made->FFolder = shared;
  }
  // Held while this program lives: the cleanup of a run (this one's, or
  // another's on the same build) and the watchdog stop the server only when
  // no program holds it. Taken before the folder is made, which a stop removes.
  made->FUseLock = LockFile(made->FFolder + QStringLiteral(".use"), LOCK_SH);
  if (made->FUseLock < 0) Fail(QStringLiteral("Cannot lock %1.use").arg(made->FFolder));
  if (!shared.isEmpty()) QDir().mkpath(shared);
  made->Start(shared.isEmpty());
  return made;
}

int TPgTestServer::Run(const QString& program, const QString& args) const {
  QString command = Quote(FBinDir + u'/' + program) + u' ' + args;
  if (!FRunAs.isEmpty()) command = QStringLiteral("runuser -u %1 -- %2").arg(FRunAs, command);
  return std::system(command.toUtf8().constData());
}

void TPgTestServer::Watch() const {
  // The server stops itself once unused, whatever becomes of this run.
  const QString watch = QStringLiteral("setsid sh %1 %2 %3 %4 </dev/null >/dev/null 2>&1 &")
                            .arg(Quote(Script(QStringLiteral("pgserver_watchdog.sh"))), Quote(FFolder), Quote(FBinDir),
                                 FOwn ? QStringLiteral("remove") : QStringLiteral("keep"));
  std::system(watch.toUtf8().constData());
}

void TPgTestServer::Restart() {
  if (!FOwn) Fail(QStringLiteral("The shared test server serves other tests: only a server of the program's own restarts."));
  if (Run(QStringLiteral("pg_ctl"), QStringLiteral("-D %1 -l %2/server.log -m fast -w -t 60 restart >/dev/null 2>&1")
                                        .arg(Quote(FFolder + QStringLiteral("/data")), Quote(FFolder))) != 0)
    Fail(QStringLiteral("The test server did not restart; see %1/server.log").arg(FFolder));
  // The watchdog watches the server it was started for: this one gets its own.
  Watch();
}

void TPgTestServer::Start(bool own) {
  FOwn = own;
  // The server refuses to run as root: then the folder and the server belong to another user.
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("postgres");
    if (!pw) pw = getpwnam("nobody");
    if (!pw) Fail(QStringLiteral("No user other than root to run the server."));
    FRunAs = QString::fromUtf8(pw->pw_name);
    if (chown(FFolder.toUtf8().constData(), pw->pw_uid, pw->pw_gid) != 0) Fail(QStringLiteral("Cannot hand the folder over."));
  }
  auto run = [this](const QString& program, const QString& args) { return Run(program, args); };
  // One program makes and starts the shared server; the others wait for it.
  const QString lockPath = FFolder + QStringLiteral(".lock");
  const int lock = LockFile(lockPath, LOCK_EX);
  if (lock < 0) Fail(QStringLiteral("Cannot lock %1").arg(lockPath));
  const QString data = FFolder + QStringLiteral("/data");
  const QString socketHost = FFolder;
  try {
    if (!QFileInfo::exists(data + QStringLiteral("/PG_VERSION"))) {
      if (run(QStringLiteral("initdb"), QStringLiteral("-D %1 -U %2 -A trust -E UTF8 --locale=C.UTF-8 --no-sync >%3/initdb.log 2>&1")
                                            .arg(Quote(data), SuperUser(), Quote(FFolder))) != 0)
        Fail(QStringLiteral("initdb failed; see %1/initdb.log").arg(FFolder));
      // The members of tvpassword sign in with their passwords; everyone
      // else is trusted on the socket.
      QFile hba(data + QStringLiteral("/pg_hba.conf"));
      if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail(QStringLiteral("Cannot write pg_hba.conf"));
      hba.write("local all +tvpassword scram-sha-256\nlocal all all trust\n");
    }
    if (PQping(QStringLiteral("host=%1 port=5432 dbname=postgres user=%2").arg(socketHost, SuperUser()).toUtf8().constData()) !=
        PQPING_OK) {
      // Room for the programs of parallel tests (one test starts six programs on twelve stores).
      const QString options = QStringLiteral("-k %1 -c listen_addresses= -c max_connections=400 -F -p 5432").arg(socketHost);
      if (run(QStringLiteral("pg_ctl"), QStringLiteral("-D %1 -l %2/server.log -w -t 60 -o %3 start >/dev/null 2>&1")
                                            .arg(Quote(data), Quote(FFolder), Quote(options))) != 0)
        Fail(QStringLiteral("The test server did not start; see %1/server.log").arg(FFolder));
      Watch();
    }
    auto conn = Connect(socketHost, QStringLiteral("postgres"));
    if (PQstatus(conn.get()) != CONNECTION_OK)
      Fail(QStringLiteral("Cannot reach the test server: %1").arg(QString::fromUtf8(PQerrorMessage(conn.get()))));
    PGresult* r = PQexec(conn.get(), "SELECT 1 FROM pg_database WHERE datname = 'tvtest'");
    const bool exists = PQntuples(r) > 0;
    PQclear(r);
    if (!exists) ExecOn(conn.get(), QStringLiteral("CREATE DATABASE tvtest"));
  } catch (...) {
    flock(lock, LOCK_UN);
    ::close(lock);
    throw;
  }
  flock(lock, LOCK_UN);
  ::close(lock);
}

QString TPgTestServer::Script(const QString& name) { return QStringLiteral(TV_SOURCE_DIR "/tests/common/") + name; }

TPgTestServer::~TPgTestServer() {
  if (!FOwn) {
    if (FUseLock >= 0) ::close(FUseLock);
    return;
  }
  QString command = Quote(FBinDir + QStringLiteral("/pg_ctl")) +
                    QStringLiteral(" -D %1 -m immediate -w stop >/dev/null 2>&1").arg(Quote(FFolder + QStringLiteral("/data")));
  if (!FRunAs.isEmpty()) command = QStringLiteral("runuser -u %1 -- %2").arg(FRunAs, command);
  std::system(command.toUtf8().constData());
  QDir(FFolder).removeRecursively();
  QFile::remove(FFolder + QStringLiteral(".lock"));
  QFile::remove(FFolder + QStringLiteral(".use"));
  if (FUseLock >= 0) ::close(FUseLock);
}

void TPgTestServer::Exec(const QString& sql) {
  auto conn = Connect(FFolder, Database());
  if (PQstatus(conn.get()) != CONNECTION_OK)
    Fail(QStringLiteral("Cannot reach the test server: %1").arg(QString::fromUtf8(PQerrorMessage(conn.get()))));
  ExecOn(conn.get(), sql);
}

bool TPgTestServer::WaitFor(const QString& sql) {
  auto conn = Connect(FFolder, Database());
  if (PQstatus(conn.get()) != CONNECTION_OK) return false;
  const QByteArray text = sql.toUtf8();
  // A minute at most: a test that never sees its event fails, never hangs.
  for (int i = 0; i < 6000; ++i) {
    PGresult* r = PQexec(conn.get(), text.constData());
    const bool holds = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && *PQgetvalue(r, 0, 0) == 't';
    PQclear(r);
    if (holds) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

QStringList TPgTestServer::NewSchema() {
  static std::atomic<int> counter{0};
  const QString schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
  Exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1").arg(schema));
  return {QStringLiteral("HOST=") + FFolder, QStringLiteral("PORT=5432"), QStringLiteral("DATABASE=") + Database(),
          QStringLiteral("USER=") + SuperUser(), QStringLiteral("SCHEMA=") + schema};
}

QStringList TPgTestServer::NewPasswordUser(const QStringList& params, const QString& password) {
  static std::atomic<int> counter{0};
  const QString role = QStringLiteral("tvpw_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
  QString schema;
  for (const QString& p : params)
    if (p.startsWith(QLatin1String("SCHEMA="))) schema = p.mid(7);
  QString literal = password;
  literal.replace(u'\'', QStringLiteral("''"));
  // The group may be made by two test programs at once: the loser finds it made.
  Exec(QStringLiteral("DO $$ BEGIN CREATE ROLE tvpassword NOLOGIN; EXCEPTION WHEN duplicate_object OR unique_violation "
                      "THEN NULL; END $$"));
  Exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE tvpassword; GRANT ALL ON SCHEMA %3 TO %1; "
                      "GRANT ALL ON ALL TABLES IN SCHEMA %3 TO %1")
           .arg(role, literal, schema));
  QStringList out;
  for (const QString& p : params) out << (p.startsWith(QLatin1String("USER=")) ? QStringLiteral("USER=") + role : p);
  return out;
}

void TPgTestServer::DropUser(const QString& role) {
  Exec(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
}

void TPgTestServer::DropSchema(const QStringList& params) {
  for (const QString& p : params)
    if (p.startsWith(QLatin1String("SCHEMA="))) Exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(p.mid(7)));
}

}  // namespace testsupport
