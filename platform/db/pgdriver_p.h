#pragma once
// What the units of the POSTGRES driver (pgdriver.h) share: the driver and
// its locks. pgconnection.cpp makes the connection, waits for the server's
// answers and tells their failures; pgdriver.cpp runs the statements and
// keeps the tables' definitions; pglocks.cpp holds the record locks and
// table uses; pgsql.cpp writes the server's SQL.

#include <libpq-fe.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/db/driver.h"
#include "platform/db/pgsql.h"
#include "platform/db/sqlitestore.h"

namespace tvdb::pg {

struct TResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using TPgResult = std::unique_ptr<PGresult, TResultFree>;

// The bound of a wait for the server when the alias sets none.
inline constexpr int kDefaultTimeoutSeconds = 15;

// Where a connection goes, for the messages of its failure.
struct TConnTarget {
  QString Server;  // host:port/database
  QString Host, Database, User;
};

class TPgDriver;

// The record locks and table uses: session advisory locks on the server,
// taken again when the connection is made again, and the table tv_sessions
// that names who holds them.
class TPgLocks final : public TRecordLocks {
 public:
  explicit TPgLocks(TPgDriver& driver) : FDriver(driver) {}
  // Registers the session (its user for the lock messages), after the rows
  // of sessions the server no longer runs are dropped.
  void Start(const QString& userName);
  // On a connection made again: the session anew, and the locks it held
  // taken again (those another program took meanwhile are its own now).
  void Restart();
  // The session's row goes at its normal end.
  void End();
  const QString& SessionId() const override { return FSessionId; }
  void SetUserName(const QString& name) override;
  bool SessionAlive(const QString& sessionId) override;
  bool TryLockRecord(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) override;
  void UnlockRecord(const QString& file, qint64 recordId, qint64 cursor) override;
  void UnlockCursor(qint64 cursor) override;
  bool TryUseTable(const QString& file, qint64 cursor, bool exclusive, TLockHolder* holder) override;
  void ReleaseTable(const QString& file, qint64 cursor) override;
  bool TableInUse(const QString& file, qint64 exceptCursor, bool otherSessionsOnly, TLockHolder* holder) override;
  bool ExclusiveUseByOthers(const QString& file, TLockHolder* holder) override;
  bool RecordsLockedByOthers(const QString& file, TLockHolder* holder) override;
  void ForgetFile(const QString& file) override;
  bool LockLost(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) override;

 private:
  struct TRecordKey {
    QString File;
    qint64 Id;
    bool operator==(const TRecordKey& o) const { return Id == o.Id && File == o.File; }
  };
  friend size_t qHash(const TRecordKey& k, size_t seed) { return qHashMulti(seed, k.File, k.Id); }
  struct TUse {
    QString File;
    bool Exclusive;
    Oid Table;
  };
  // Takes an advisory lock (`lock` its call on the table's oid c.oid and
  // `params` as $3 ...) on the table as it is now; the table's oid (0 when it
  // is not there: no lock then), `taken` whether the lock was had.
  Oid TryLock(const QString& file, const QString& lock, const QVariantList& params, bool* taken);
  // Whether another live server session holds a lock of the table
  // (`sub` 1: its use, 2: its records), exclusive only when asked.
  bool OtherHolder(const QString& file, int sub, bool exclusiveOnly, TLockHolder* holder);
  // The server session other than this one that holds an advisory lock of
  // this database matching `where` (on `params`): its pid, 0 for none;
  // `holder` names it.
  qint64 HolderOf(const QString& where, const QVariantList& params, TLockHolder* holder);
  // Takes a held lock again on a new connection (`lock` its call on $1 and
  // $2). One that the former session still holds is waited for until
  // `deadline`; false when it did not come back, `holder` then naming the
  // session that has it (FormerSession when the former one still does).
  bool TakeBack(const QString& lock, const QVariantList& params, const QString& holderQuery,
                const QVariantList& holderParams, qint64 formerPid, QDeadlineTimer deadline, TLockHolder* holder);
  QString FSessionId;
  QString FStarted;  // when the server session began, as the server tells it
  QString FUserName;
  TPgDriver& FDriver;
  // The table's oid as it was when its lock was taken: a table that
  // another program dropped and made anew meanwhile has another.
  struct THeld {
    qint64 Cursor;
    Oid Table;
  };
  QHash<TRecordKey, THeld> FRecords;  // held record -> cursor
  QHash<qint64, TUse> FUses;          // cursor -> its table use
  // What a reconnect could not take back, until the cursor lets it go.
  struct TLost {
    qint64 Cursor;
    TLockHolder Holder;
    Oid Table;
  };
  QHash<TRecordKey, TLost> FLostRecords;
  struct TLostUse {
    TUse Use;
    TLockHolder Holder;  // who has the table's use
  };
  QHash<qint64, TLostUse> FLostUses;  // cursor -> its lost use
  // The lock calls and the holder queries of a record's lock and a table's use.
  static QString RecordLock() { return QStringLiteral("pg_try_advisory_lock($1::int, $2::int)"); }
  static QString RecordHolder() {
    return QStringLiteral("l.classid = $1::oid AND l.objid = $2::oid AND l.objsubid = 2");
  }
  static QString UseLock(bool exclusive) {
    return exclusive ? QStringLiteral("pg_try_advisory_lock($1::bigint)")
                     : QStringLiteral("pg_try_advisory_lock_shared($1::bigint)");
  }
  static QString UseHolder() { return QStringLiteral("l.objid = $1::oid AND l.objsubid = 1"); }
  // Tries once more a lock the former session still held: true when it is
  // this session's again.
  bool TakeBackFromFormer(const TRecordKey* record, qint64 cursor, TLockHolder& holder);
  // Sends an unlock (`sql` on `params`) on a connection that still stands;
  // while a statement waits for its answer (a cursor freed during that
  // wait), once the answer is in.
  void SendUnlock(const QString& sql, const QVariantList& params);
  QList<std::pair<QString, QVariantList>> FDeferred;

 public:
  // Sends the unlocks kept until the answer.
  void SendDeferred();
};

class TPgDriver final : public TDriver {
 public:
  TPgDriver(const QStringList& params, const QString& userName);
  ~TPgDriver() override;

  PGconn* Conn() const { return FConn; }
  // Whether the connection still stands, as the socket tells now, without
  // making it again: a lock on one that is gone went with it.
  bool StillConnected() { return !FAnswer && !FConnecting && CheckAlive(); }
  // Whether the connection stands (as far as the program knows).
  bool Alive() const { return FConn && PQstatus(FConn) == CONNECTION_OK; }
  // Whether a statement waits for its answer, or the connection is made again.
  bool Busy() const { return FAnswer || FConnecting; }
  const QString& Schema() const { return FSchema; }
  int TimeoutMs() const { return FTimeoutMs; }

  // Runs one statement with parameters (server SQL); raises on failure.
  TPgResult Run(const QByteArray& sql, const QVariantList& params = {}, const QString& path = {});
  TPgResult Run(const QString& sql, const QVariantList& params = {}, const QString& path = {}) {
    return Run(sql.toUtf8(), params, path);
  }
  // The oid of a table (0 when missing).
  Oid TableOid(const QString& path);
  static QString RelName(const QString& path) { return QFileInfo(path).completeBaseName().toLower(); }
  // The server name of a prepared statement of that text.
  QByteArray PreparedName(const QByteArray& sql, int params, const QString& path);
  // Field name and declared type of a table's column (by oid and number).
  bool ColumnInfo(Oid table, int column, QString& name, TFieldType& type, int& size);
  // Runs a statement (the prepared one of that name, else `sql`); raises on
  // failure. Inside a transaction it runs under a savepoint sent with it in
  // one round trip, so that its failure leaves the transaction as it was,
  // as on the embedded store.
  TPgResult Execute(const QByteArray& prepared, const QByteArray& sql, int count, const Oid* types,
                    const char* const* values, const int* lengths, const int* formats, const QString& path,
                    bool guarded = true);

  QString Name() const override { return QStringLiteral("POSTGRES"); }
  QString TablePath(const QString& tableName) override;
  bool TableExists(const QString& path) override { return TableOid(path) != 0; }
  void GetTableNames(QStringList& names, bool withExtensions) override;

  TTableShape ReadDefinitions(const QString& path, TFieldDefs& fields, TIndexDefs& indexes) override;
  void CreateTable(const QString& path, const TFieldDefs& fields, const TIndexDefs& indexes) override;
  void DeleteTable(const QString& path) override;
  void RenameTable(const QString& path, const QString& target) override;
  void AddColumn(const QString& path, const TTableShape& shape, const QString& name, TFieldType type, int size) override;
  void AddIndex(const QString& path, const TTableShape& shape, const QString& name, const QString& fields,
                TIndexOptions options) override;
  void DeleteIndex(const QString& path, const TTableShape& shape, const QString& name) override;
  void Pack(const QString& path, const TTableShape& shape) override;
  void RegenerateIndexes(const QString& path, const TTableShape& shape) override;

  std::unique_ptr<TDriverStatement> Prepare(const QString& path, const QString& sql) override;
  QString Collate(bool caseInsensitive, TFieldType type) const override;
  QString InsertReturning(const TTableShape&) const override;
  QString QueryTableRef(const QString& path, QString* inner) override {
    *inner = RelName(path);
    return QuoteIdent(FSchema) + u'.' + QuoteIdent(*inner);
  }
  std::unique_ptr<TDriverStatement> PrepareQuery(const QString& sql) override;

  // A transaction that a lost connection cut off lasts until it is rolled
  // back; while a statement waits, whether it runs in one.
  bool InTransaction() const override {
    if (FTxnLost) return true;
    if (FAnswer) return FAnswer->InTransaction;
    return Alive() && PQtransactionStatus(FConn) != PQTRANS_IDLE;
  }
  void Begin() override { Run(QByteArrayLiteral("BEGIN")); }
  void Commit() override;
  void Rollback() override;
  void SetWriteWait(int ms) override;

  TRecordLocks& Locks() override { return FLocks; }
  bool PrepareNumbering() override;
  quint32 Epoch() const override { return FEpoch; }
  void MakeSureConnected() override { EnsureConnected(); }

 private:
  void Connect(const QStringList& params);
  // A connection on the kept keywords within the bound (failed ones too);
  // raises when the server does not answer.
  PGconn* OpenConnection();
  // What every connection of the session is set to.
  void SetUpConnection();
  // The connection made again after it was lost; raises when the server is
  // still away.
  void Reconnect();
  // Before a statement: refused while another waits on the connection; a
  // connection that broke while idle is made again; a statement of a
  // transaction it cut off is refused.
  void EnsureConnected();
  // Whether the connection still stands, as the socket tells now; one that
  // broke is given up.
  bool CheckAlive();
  // Sends a statement through `send` (a PQsend call) and gathers its
  // results, the first kept; raises when the connection breaks or the server
  // does not answer within the bound.
  TPgResult Exchange(const std::function<int()>& send);
  // What was sent waits for: its results, given one by one to Take (a null
  // after each statement's), which says when the last has come.
  struct TAnswer {
    std::function<bool(PGresult*)> Take;
    QDeadlineTimer Deadline;
    bool InTransaction = false;
    bool Done = false;
  };
  // Takes the answer's results as they come.
  void Collect(TAnswer& answer);
  // Once a statement's answer is in: the unlocks kept meanwhile go, and a
  // dataset freed during the wait is not gone back into.
  void AfterAnswer();
  bool FAfterAnswer = false;
  // Waits until what was sent has gone and a result can be read at once.
  void AwaitAnswer(TAnswer& answer);
  // Gives the connection up: the running statement is cancelled, the
  // connection closed; the next statement makes it again.
  void Drop(bool inTransaction);
  [[noreturn]] void RaiseNoAnswer(bool inTransaction);
  [[noreturn]] void RaiseLost(bool inTransaction);
  // The collation and the sessions table, made when missing.
  void EnsureServerObjects();
  // The index definition of an index's comment: name, fields and options.
  static QString IndexComment(const QString& name, const QString& fields, TIndexOptions options);
  void CreateIndex(const QString& rel, const TFieldDefs& fields, const QString& name, const QString& fieldNames,
                   TIndexOptions options);
  void Forget(const QString& path);

  PGconn* FConn = nullptr;
  // The connection's keywords and values (the password the prompt gave
  // included, in memory only), for making it again.
  std::vector<QByteArray> FConnKeys, FConnValues;
  QString FServer;  // host:port/database, for the messages
  TConnTarget FTarget;
  int FTimeoutMs = kDefaultTimeoutSeconds * 1000;
  int FWriteWaitMs = -1;  // lock_timeout as last set
  TAnswer* FAnswer = nullptr;  // the answer being waited for
  bool FConnecting = false;    // the lost connection is being made again
  bool FTxnLost = false;  // a lost connection cut a transaction off
  quint32 FEpoch = 1;     // raised by each connection made again
  bool FNumbering = false;  // spAutoInc is there
  QString FSchema;
  QString FPrefix;  // of the table paths: pg://host:port/database/
  QHash<QByteArray, QByteArray> FPrepared;                          // server text -> prepared name
  quint64 FPreparedCount = 0;
  QHash<QString, std::pair<TTranslated, QByteArray>> FStatements;   // local text -> both
  struct TColumn {
    QString Name;
    TFieldType Type;
    int Size;
  };
  QHash<Oid, QHash<int, TColumn>> FColumns;  // a table made anew has another oid
  TPgLocks FLocks{*this};
};

}  // namespace tvdb::pg
