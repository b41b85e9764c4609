/*
 * Keeps a shared SQLite registry of sessions, record locks and table uses that every program on a
 * data folder opens. Programs on one or many machines use it to see who holds what. The
 * constructor opens or creates the file, writes this session's row and starts a thread that renews
 * the row's heartbeat over its own connection. Most lock attempts run in an immediate transaction:
 * they read the current holder, ask IsAlive whether that session still runs, and delete every row
 * of a dead session before taking its place. Statements are prepared once per SQL text address and
 * kept until the destructor finalizes them.
 */
#include "platform/db/locks.h"
#include "platform/db/dbtexts.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>

#include "platform/db/dbtypes.h"
#include "platform/db/sqlitestore.h"

#ifdef Q_OS_UNIX
#include <signal.h>
#include <cerrno>
#endif

namespace tvdb {

QString HostName() { return QSysInfo::machineHostName(); }

QString BootId() { return QString::fromLatin1(QSysInfo::bootUniqueId()); }

qint64 ProcessId() { return QCoreApplication::applicationPid(); }

namespace {

// The fields of /proc/<pid>/stat after the command name: the state first;
// empty when there is no such process.
QList<QByteArray> ProcessStat(qint64 pid) {
  // The command name sits in parentheses and may itself hold spaces or ')', so the last ')' is
  // searched for. For "123 (a b) S 1 ..." the ')' is at index 8, mid(10) yields "S 1 ...", and
  // parts[0] is the state.
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray line = f.readAll();
  const int close = line.lastIndexOf(')');
  if (close < 0) return {};
  return line.mid(close + 2).split(' ');
}

}  // namespace

QString ProcessStartToken(qint64 pid) {
  // Linux: the start time in clock ticks after boot (field 22 of /proc/<pid>/stat),
  // so that a reused process id is not taken for the holder.
  const QList<QByteArray> parts = ProcessStat(pid);
  // parts[0] is field 3 of the stat line, so field 22 is parts[19]. The token is empty when the
  // process or /proc is missing.
  return parts.size() > 19 ? QString::fromLatin1(parts[19]) : QString();
}

namespace {

qint64 Now() { return QDateTime::currentSecsSinceEpoch(); }

enum class ProcessState { Alive, Gone, Unknown };

ProcessState CheckProcess(qint64 pid, const QString& startToken) {
  // The presence of /proc/self/stat selects the procfs check. An unreadable or short stat for pid
  // then means the process is gone.
  if (QFileInfo::exists(QStringLiteral("/proc/self/stat"))) {
    const QList<QByteArray> parts = ProcessStat(pid);
    if (parts.size() <= 19) return ProcessState::Gone;
    // A killed process that its parent has not waited for yet (a zombie)
    // runs no more: its locks are free.
    if (parts[0] == "Z" || parts[0] == "X" || parts[0] == "x") return ProcessState::Gone;
    const QString token = QString::fromLatin1(parts[19]);
    // An empty recorded token, written where procfs was missing, accepts any process that has this
    // pid.
    return (startToken.isEmpty() || token == startToken) ? ProcessState::Alive : ProcessState::Gone;
  }
#ifdef Q_OS_UNIX
  // Signal 0 delivers nothing and only checks the pid. EPERM means the process exists but belongs
  // to another user.
  if (::kill(pid_t(pid), 0) == 0 || errno == EPERM) return ProcessState::Alive;
  return ProcessState::Gone;
#else
  // Unknown makes IsAlive fall back to the heartbeat.
  return ProcessState::Unknown;
#endif
}

}  // namespace

TLockRegistry::TLockRegistry(const QString& netFolder, const QString& userName)
    : FPath(QDir(netFolder).filePath(QStringLiteral("TVLOCKS.DB"))),
      FSessionId(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      FUserName(userName) {
  Open();
  // Started after Open, so the session row exists before the first beat.
  FHeartbeat = std::thread([this] { HeartbeatLoop(); });
}

TLockRegistry::~TLockRegistry() {
  {
    // FStop is set under FMutex so the loop's wait predicate cannot miss it. Join waits for any
    // beat in progress to finish.
    std::lock_guard<std::mutex> guard(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  if (FHeartbeat.joinable()) FHeartbeat.join();
  if (FDb) {
    try {
      Reclaim(FSessionId);
    } catch (const Exception&) {
      // Left for the others to reclaim.
    }
  }
  // Runs before the members are destroyed, so every cached statement is finalized before FDb
  // closes the connection.
  for (sqlite3_stmt* s : std::as_const(FStatements)) sqlite3_finalize(s);
}

TLockRegistry::TBatch::~TBatch() {
  try {
    FTxn.Commit();
  } catch (const Exception&) {
    // Rolled back: the locks it released stay until the session is reclaimed.
  }
}

// Only the upper-cased file name is kept. "data/cust.dat" and "other/CUST.DAT" both become
// "CUST.DAT" and share their locks.
QString TLockRegistry::FileKey(const QString& file) { return QFileInfo(file).fileName().toUpper(); }

TStatement TLockRegistry::Prepare(const char* sql) {
  // The cache is keyed by pointer, so only texts with a fixed address, such as literals, reuse a
  // statement. operator[] inserts an empty entry, which a failed prepare removes again.
  sqlite3_stmt*& stmt = FStatements[sql];
  if (!stmt && sqlite3_prepare_v3(FDb.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    stmt = nullptr;
    FStatements.remove(sql);
    // Preparing again without caching makes TStatement raise the engine's own error for the text.
    return TStatement::PrepareOnce(FDb.get(), QString::fromLatin1(sql), FPath);  // raises the engine's error
  }
  return TStatement(FDb.get(), stmt, FPath);
}

void TLockRegistry::Exec(const char* sql) { ExecSql(FDb.get(), QString::fromLatin1(sql), FPath); }

void TLockRegistry::Open() {
  QDir().mkpath(QFileInfo(FPath).absolutePath());
  try {
    FDb = OpenSqliteFile(FPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, kBusyTimeoutMs);
  } catch (const EDBEngineError&) {
    // Any engine error on open is reported as the lock file not being found, naming its path.
    throw EDBEngineError(DbiErr::FileNotFound, dbtext::CannotOpenLocks(FPath));
  }
  // The registry needs SQLite's file locking, not durability: after a power
  // failure every session in it is dead anyway (the boot id changes). Its
  // journal stays a file (a program killed in a write is rolled back), kept
  // between writes rather than made and removed for each.
  Exec("PRAGMA journal_mode=PERSIST; PRAGMA synchronous=OFF;");
  // The RecordLocks key allows at most one holder per record of a file. The TableUses key allows
  // one row per cursor of a session per file.
  Exec("CREATE TABLE IF NOT EXISTS Sessions(Id TEXT PRIMARY KEY, Host TEXT, BootId TEXT, Pid INTEGER, "
       "Started TEXT, UserName TEXT, Heartbeat INTEGER);"
       "CREATE TABLE IF NOT EXISTS RecordLocks(FileName TEXT, RecordId INTEGER, SessionId TEXT, CursorId INTEGER, "
       "PRIMARY KEY(FileName, RecordId));"
       "CREATE TABLE IF NOT EXISTS TableUses(FileName TEXT, SessionId TEXT, CursorId INTEGER, Exclusive INTEGER, "
       "PRIMARY KEY(FileName, SessionId, CursorId));");
  RegisterSession(true);
}

void TLockRegistry::RegisterSession(bool replace) {
  const qint64 pid = ProcessId();
  // The start token is read once and reused for every later rewrite of the row.
  if (FStartToken.isEmpty()) FStartToken = ProcessStartToken(pid);
  // With replace false, INSERT OR IGNORE writes the row only when another program has reclaimed
  // it. An existing row keeps its heartbeat.
  auto s = Prepare(replace ? "INSERT OR REPLACE INTO Sessions(Id, Host, BootId, Pid, Started, UserName, Heartbeat) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"
                           : "INSERT OR IGNORE INTO Sessions(Id, Host, BootId, Pid, Started, UserName, Heartbeat) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)");
  s.Bind(1, FSessionId).Bind(2, HostName()).Bind(3, BootId()).Bind(4, pid).Bind(5, FStartToken);
  s.Bind(6, FUserName).Bind(7, Now());
  s.Step();
}

void TLockRegistry::SetUserName(const QString& name) {
  FUserName = name;
  // If the row is missing, nothing is updated here. The next RegisterSession(false) writes the
  // name from FUserName.
  auto s = Prepare("UPDATE Sessions SET UserName = ? WHERE Id = ?");
  s.Bind(1, name).Bind(2, FSessionId).Step();
}

void TLockRegistry::HeartbeatLoop() {
  TSqliteHandle db;
  try {
    // Opened without CREATE. If the open fails, the thread ends and the heartbeat stays at its
    // registered value.
    db = OpenSqliteFile(FPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, kBusyTimeoutMs);
  } catch (const Exception&) {
    return;
  }
  // The mutex is held except while waiting, so the destructor's stop waits for a running UPDATE to
  // end.
  std::unique_lock<std::mutex> lock(FMutex);
  while (!FStop) {
    FWake.wait_for(lock, std::chrono::seconds(kHeartbeatSeconds), [this] { return FStop; });
    if (FStop) break;
    try {
      TStatement::PrepareOnce(db.get(), QStringLiteral("UPDATE Sessions SET Heartbeat = ? WHERE Id = ?"))
          .Bind(1, Now())
          .Bind(2, FSessionId)
          .Exec();
    } catch (const Exception&) {
      // A busy registry only delays the beat.
    }
  }
}

bool TLockRegistry::IsAlive(const QString& sessionId, TLockHolder* holder) {
  // The own session counts as alive without a query.
  if (sessionId == FSessionId) {
    if (holder) {
      holder->SessionId = sessionId;
      holder->UserName = FUserName;
      holder->Host = HostName();
    }
    return true;
  }
  auto s = Prepare("SELECT Host, BootId, Pid, Started, UserName, Heartbeat FROM Sessions WHERE Id = ?");
  s.Bind(1, sessionId);
  // A session without a row is dead.
  if (!s.Step()) return false;
  const QString host = s.Text(0), boot = s.Text(1), started = s.Text(3);
  const qint64 pid = s.Int64(2), beat = s.Int64(5);
  if (holder) {
    holder->SessionId = sessionId;
    holder->UserName = s.Text(4);
    holder->Host = host;
  }
  // On this machine (same name and same boot) the process tells. A session
  // of another boot is either of this machine before it restarted or of
  // another machine with the same name: its heartbeat tells.
  const bool sameBoot = boot.isEmpty() || BootId().isEmpty() || boot == BootId();
  // For example, a pid on this host whose stat state is "Z" gives Gone, and the session is dead at
  // once without waiting for its heartbeat to age.
  if (host == HostName() && sameBoot) {
    const ProcessState st = CheckProcess(pid, started);
    if (st == ProcessState::Alive) return true;
    if (st == ProcessState::Gone) return false;
  }
  // With beats every 20 seconds, a session is dead after 120 seconds without one. For example, a
  // beat 130 seconds old means false.
  return Now() - beat <= kStaleSeconds;
}

void TLockRegistry::Reclaim(const QString& sessionId) {
  // Callers inside a transaction make these three deletes one atomic step.
  Prepare("DELETE FROM RecordLocks WHERE SessionId = ?").Bind(1, sessionId).Step();
  Prepare("DELETE FROM TableUses WHERE SessionId = ?").Bind(1, sessionId).Step();
  Prepare("DELETE FROM Sessions WHERE Id = ?").Bind(1, sessionId).Step();
}

bool TLockRegistry::TryLockRecord(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) {
  const QString key = FileKey(file);
  // An immediate transaction takes the write lock first, so no other program can slip in between
  // the check and the insert.
  TTransaction txn(FDb.get(), TTransaction::Immediate);
  auto find = Prepare("SELECT SessionId, CursorId FROM RecordLocks WHERE FileName = ? AND RecordId = ?");
  find.Bind(1, key).Bind(2, recordId);
  if (find.Step()) {
    const QString owner = find.Text(0);
    const qint64 ownerCursor = find.Int64(1);
    // Only the same session with the same cursor takes the lock again. A different cursor of this
    // session meets IsAlive's own-session rule and is refused, with this session named as the
    // holder.
    if (owner == FSessionId && ownerCursor == cursor) {
      txn.Commit();
      return true;
    }
    if (IsAlive(owner, holder)) {
      if (holder) holder->CursorId = ownerCursor;
      txn.Commit();
      return false;
    }
    // Reclaim also deletes this record's row, and INSERT OR REPLACE covers the case where it
    // remains.
    Reclaim(owner);
  }
  // Another program may have taken this one for dead and cleared its row:
  // without it, the lock would count for nothing.
  RegisterSession(false);
  auto ins = Prepare("INSERT OR REPLACE INTO RecordLocks(FileName, RecordId, SessionId, CursorId) VALUES (?, ?, ?, ?)");
  ins.Bind(1, key).Bind(2, recordId).Bind(3, FSessionId).Bind(4, cursor).Step();
  txn.Commit();
  return true;
}

void TLockRegistry::TryLockRecords(const QString& file, const QList<qint64>& recordIds, qint64 cursor,
                                   QList<qint64>& taken) {
  // An empty list returns without opening a transaction.
  if (recordIds.isEmpty()) return;
  const QString key = FileKey(file);
  TTransaction txn(FDb.get(), TTransaction::Immediate);
  // As for one lock: a row another program cleared meanwhile is written again.
  RegisterSession(false);
  // IsAlive runs at most once per holder per call.
  QHash<QString, bool> alive;  // the other holders met, whether they still run
  auto insert = [&](qint64 id, bool replace) {
    auto s = Prepare(replace ? "INSERT OR REPLACE INTO RecordLocks(FileName, RecordId, SessionId, CursorId) VALUES (?, ?, ?, ?)"
                             : "INSERT OR IGNORE INTO RecordLocks(FileName, RecordId, SessionId, CursorId) VALUES (?, ?, ?, ?)");
    s.Bind(1, key).Bind(2, id).Bind(3, FSessionId).Bind(4, cursor).Step();
    return s.Changes() > 0;
  };
  for (qint64 id : recordIds) {
    // Mostly nobody holds the record: its lock is written at once.
    if (insert(id, false)) {
      taken << id;
      continue;
    }
    QString owner;
    qint64 ownerCursor = 0;
    {
      auto find = Prepare("SELECT SessionId, CursorId FROM RecordLocks WHERE FileName = ? AND RecordId = ?");
      find.Bind(1, key).Bind(2, id);
      if (find.Step()) {
        owner = find.Text(0);
        ownerCursor = find.Int64(1);
      }
    }
    if (owner == FSessionId && ownerCursor == cursor) {
      taken << id;
      continue;
    }
    if (!owner.isEmpty()) {
      auto it = alive.constFind(owner);
      if (it == alive.constEnd()) it = alive.insert(owner, IsAlive(owner, nullptr));
      if (*it) continue;
      // Deletes every row of that owner, so its later records in the list insert directly.
      Reclaim(owner);
    }
    insert(id, true);
    taken << id;
  }
  txn.Commit();
}

void TLockRegistry::UnlockRecord(const QString& file, qint64 recordId, qint64 cursor) {
  // Deletes nothing unless this session and cursor hold the lock.
  auto s = Prepare("DELETE FROM RecordLocks WHERE FileName = ? AND RecordId = ? AND SessionId = ? AND CursorId = ?");
  s.Bind(1, FileKey(file)).Bind(2, recordId).Bind(3, FSessionId).Bind(4, cursor).Step();
}

void TLockRegistry::UnlockCursor(qint64 cursor) {
  auto s = Prepare("DELETE FROM RecordLocks WHERE SessionId = ? AND CursorId = ?");
  s.Bind(1, FSessionId).Bind(2, cursor).Step();
}

bool TLockRegistry::TableInUse(const QString& file, qint64 exceptCursor, bool otherSessionsOnly, TLockHolder* holder) {
  auto s = Prepare("SELECT SessionId, CursorId FROM TableUses WHERE FileName = ?");
  s.Bind(1, FileKey(file));
  QList<QPair<QString, qint64>> uses;
  while (s.Step()) uses.append({s.Text(0), s.Int64(1)});
  for (const auto& u : uses) {
    // With otherSessionsOnly, every row of this session is skipped. Otherwise only the row of
    // exceptCursor is skipped.
    if (u.first == FSessionId && (otherSessionsOnly || u.second == exceptCursor)) continue;
    if (IsAlive(u.first, holder)) {
      if (holder) holder->CursorId = u.second;
      return true;
    }
    Reclaim(u.first);
  }
  return false;
}

bool TLockRegistry::TryUseTable(const QString& file, qint64 cursor, bool exclusive, TLockHolder* holder) {
  const QString key = FileKey(file);
  TTransaction txn(FDb.get(), TTransaction::Immediate);
  auto s = Prepare("SELECT SessionId, CursorId, Exclusive FROM TableUses WHERE FileName = ?");
  s.Bind(1, key);
  struct Use {
    QString session;
    qint64 cursor;
    bool exclusive;
  };
  QList<Use> uses;
  while (s.Step()) uses.append(Use{s.Text(0), s.Int64(1), s.Int64(2) != 0});
  for (const Use& u : uses) {
    if (u.session == FSessionId && u.cursor == cursor) continue;
    // Two shared uses never conflict. Any use that is exclusive, on either side, conflicts,
    // including one by another cursor of this session.
    if (!exclusive && !u.exclusive) continue;
    if (IsAlive(u.session, holder)) {
      if (holder) holder->CursorId = u.cursor;
      txn.Commit();
      return false;
    }
    Reclaim(u.session);
  }
  RegisterSession(false);
  auto ins = Prepare("INSERT OR REPLACE INTO TableUses(FileName, SessionId, CursorId, Exclusive) VALUES (?, ?, ?, ?)");
  ins.Bind(1, key).Bind(2, FSessionId).Bind(3, cursor).Bind(4, exclusive ? 1 : 0).Step();
  txn.Commit();
  return true;
}

void TLockRegistry::ReleaseTable(const QString& file, qint64 cursor) {
  auto s = Prepare("DELETE FROM TableUses WHERE FileName = ? AND SessionId = ? AND CursorId = ?");
  s.Bind(1, FileKey(file)).Bind(2, FSessionId).Bind(3, cursor).Step();
}

bool TLockRegistry::LiveOtherHolder(const char* sql, const QString& file, TLockHolder* holder) {
  // The SQL takes the file key and this session id as parameters 1 and 2, and returns session ids
  // in column 0.
  auto s = Prepare(sql);
  s.Bind(1, FileKey(file)).Bind(2, FSessionId);
  QStringList sessions;
  while (s.Step()) sessions << s.Text(0);
  for (const QString& id : sessions) {
    // The search stops at the first live session. Only the dead sessions met before it are
    // reclaimed.
    if (IsAlive(id, holder)) return true;
    Reclaim(id);
  }
  return false;
}

bool TLockRegistry::ExclusiveUseByOthers(const QString& file, TLockHolder* holder) {
  return LiveOtherHolder("SELECT DISTINCT SessionId FROM TableUses WHERE FileName = ? AND SessionId <> ? AND Exclusive <> 0",
                         file, holder);
}

bool TLockRegistry::RecordsLockedByOthers(const QString& file, TLockHolder* holder) {
  return LiveOtherHolder("SELECT DISTINCT SessionId FROM RecordLocks WHERE FileName = ? AND SessionId <> ?", file, holder);
}

void TLockRegistry::ForgetFile(const QString& file) {
  const QString key = FileKey(file);
  // Removes the rows of every session, not only this one.
  Prepare("DELETE FROM RecordLocks WHERE FileName = ?").Bind(1, key).Step();
  Prepare("DELETE FROM TableUses WHERE FileName = ?").Bind(1, key).Step();
}

}  // namespace tvdb
