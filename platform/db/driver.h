#pragma once
// The driver boundary. A database object reaches its engine only through one
// TDriver, chosen by the alias's driver: STANDARD (the embedded SQLite store,
// sqlitedriver.h) or POSTGRES (an office server, pgdriver.h). What differs
// between engines sits behind it: how tables are named and found, declared
// types, index creation and introspection, schema changes, pack and
// regenerate, the case-insensitive collation, statements and transactions,
// record locks and the numbering function.
//
// The datasets write the SQL they share in one dialect: a table is
// {S}."Name" ({S} the schema the driver gives the table), TTable binds '?'
// and TQuery ':Name', and a case-insensitive comparison or order carries the
// driver's Collate(true).
//
// A table is known by its path: the data file's full path on the embedded
// store, a path-like name ending in the file's name on a server, so that
// messages and QFileInfo(path).fileName() read alike on both.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "platform/db/dbtypes.h"

class TFieldDefs;
class TIndexDefs;

namespace tvdb {

// Who holds a lock or a table (for the lock error and the busy error).
struct TLockHolder {
  QString SessionId;
  qint64 CursorId = 0;
  QString UserName;
  QString Host;
  // The holder is this program's own former connection to the server,
  // which the server has not ended yet.
  bool FormerSession = false;
};

// Record locks and table uses that every program on the database honours.
// A lock is held by a cursor of a session; a session that died loses its
// locks at once or when met.
class TRecordLocks {
 public:
  virtual ~TRecordLocks() = default;
  virtual const QString& SessionId() const = 0;
  virtual void SetUserName(const QString& name) = 0;
  // Whether the session of that id still runs (this one always does).
  virtual bool SessionAlive(const QString& sessionId) = 0;

  // Takes the lock of a record for a cursor (again when it holds it). False
  // when a live holder has it; `holder` then names it.
  virtual bool TryLockRecord(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) = 0;
  // Takes the locks of several records for a cursor at once (in one write
  // where the engine allows it); `taken` gets those taken, in order. The
  // ones a live holder has are left to it.
  virtual void TryLockRecords(const QString& file, const QList<qint64>& recordIds, qint64 cursor, QList<qint64>& taken) {
    for (qint64 id : recordIds)
      if (TryLockRecord(file, id, cursor, nullptr)) taken << id;
  }
  virtual void UnlockRecord(const QString& file, qint64 recordId, qint64 cursor) = 0;
  virtual void UnlockCursor(qint64 cursor) = 0;

  // Registers a cursor's use of a table. False when a live use excludes it.
  virtual bool TryUseTable(const QString& file, qint64 cursor, bool exclusive, TLockHolder* holder) = 0;
  virtual void ReleaseTable(const QString& file, qint64 cursor) = 0;
  // Whether a live cursor other than `exceptCursor` (of any session, or of
  // other sessions only when `otherSessionsOnly`) uses the table.
  virtual bool TableInUse(const QString& file, qint64 exceptCursor, bool otherSessionsOnly, TLockHolder* holder) = 0;
  // Whether another live session has the table open exclusively.
  virtual bool ExclusiveUseByOthers(const QString& file, TLockHolder* holder) = 0;
  // Whether another live session holds a lock on a record of the table.
  virtual bool RecordsLockedByOthers(const QString& file, TLockHolder* holder) = 0;
  // Forgets every lock and use of a table (after it was deleted or renamed).
  virtual void ForgetFile(const QString& file) = 0;

  // Makes the releases made while the returned object lives one write.
  virtual std::shared_ptr<void> Batch() { return {}; }

  // Whether the lock a cursor holds on a record (`recordId`, 0 for none) or
  // its use of the table did not come back when a lost connection was made
  // again: another session took it meanwhile (`holder` names it when
  // known), or the former session still held it when the bound ran out. The
  // connection is made again first when it was lost. The cursor must not
  // write as if it held it.
  virtual bool LockLost(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) { return false; }
};

// A statement of a driver: values bound to its parameters (counted from 1),
// the columns of the current row read typed, and what a write did. Errors
// are the engine's errors, naming the table the statement works on.
class TDriverStatement {
 public:
  virtual ~TDriverStatement() = default;
  virtual void Bind(int index, const QVariant& value) = 0;
  virtual int ParamCount() const = 0;
  // The name of parameter `index` without its leading ':' (empty for '?').
  virtual QString ParamName(int index) const = 0;
  // Steps once: true for a row, false when done.
  virtual bool Step() = 0;
  void Exec() {
    while (Step()) {
    }
  }
  virtual int ColumnCount() const = 0;
  virtual QString ColumnName(int col) const = 0;
  // The declared field type of a result column read straight from a table
  // column; false for an expression.
  virtual bool ColumnFieldType(int col, TFieldType& type, int& size) const = 0;
  virtual qint64 Int64(int col) const = 0;
  // The value as one of the field type; raises, naming the table and the
  // column, when the stored value does not fit the type.
  virtual QVariant Value(int col, TFieldType type) const = 0;
  void Read(int col, TFieldType type, QVariant& value) const { value = Value(col, type); }
  // The values of the columns `columns[i]` (-1: none, a null) as values of
  // `types[i]`, made in place at values + made one after another and
  // counted in `made`, as a record's are read; raises as Value does.
  virtual void MakeValues(const int* columns, const TFieldType* types, size_t count, QVariant* values,
                          size_t& made) const;
  // The value in its own kind (qint64, double, QString, QByteArray; null).
  virtual QVariant Native(int col) const = 0;
  // Rows the last write changed, and the row id an INSERT made.
  virtual int Changes() const = 0;
  virtual qint64 InsertedId() const = 0;
};

// A table's file name from a table name as a program writes it: ".DB"
// added when it has no extension; raises on a name that is no file name.
QString TableFileName(const QString& tableName);

// How a table is reached inside its store.
struct TTableShape {
  QString Inner;  // the table's own name
  QString RowId;  // the column that tells its records apart
  // The column that gives a row's version, which every write of the row
  // changes; empty on an engine that keeps none.
  QString RowVersion;
};

class TDriver {
 public:
  virtual ~TDriver() = default;
  // STANDARD or POSTGRES.
  virtual QString Name() const = 0;

  // ---- tables ----
  // The path of a table by its name (matched without regard to case, ".DB"
  // added when it has no extension); raises on a name that is no table name.
  virtual QString TablePath(const QString& tableName) = 0;
  virtual bool TableExists(const QString& path) = 0;
  virtual void GetTableNames(QStringList& names, bool withExtensions) = 0;

  // ---- definitions and schema ----
  virtual TTableShape ReadDefinitions(const QString& path, TFieldDefs& fields, TIndexDefs& indexes) = 0;
  // Makes the table whole or not at all; raises TableExists when it is there.
  virtual void CreateTable(const QString& path, const TFieldDefs& fields, const TIndexDefs& indexes) = 0;
  virtual void DeleteTable(const QString& path) = 0;
  virtual void RenameTable(const QString& path, const QString& target) = 0;
  virtual void AddColumn(const QString& path, const TTableShape& shape, const QString& name, TFieldType type, int size) = 0;
  virtual void AddIndex(const QString& path, const TTableShape& shape, const QString& name, const QString& fields,
                        TIndexOptions options) = 0;
  virtual void DeleteIndex(const QString& path, const TTableShape& shape, const QString& name) = 0;
  // Rebuilds the table's storage, and its indexes.
  virtual void Pack(const QString& path, const TTableShape& shape) = 0;
  virtual void RegenerateIndexes(const QString& path, const TTableShape& shape) = 0;

  // ---- statements ----
  // A statement on a table ({S} its schema, '?' parameters), kept prepared.
  virtual std::unique_ptr<TDriverStatement> Prepare(const QString& path, const QString& sql) = 0;
  // The suffix of a column of that type in a comparison or order: the
  // Greek-aware case-insensitive collation, or nothing for the binary one.
  virtual QString Collate(bool caseInsensitive, TFieldType type) const = 0;
  // What an INSERT on the table ends with so that InsertedId answers (and,
  // with a row version, the new row's version follows in column 1).
  virtual QString InsertReturning(const TTableShape& shape) const = 0;
  // The SQL name under which a query reaches a table (its data file made
  // reachable); `inner` gets the table's own name.
  virtual QString QueryTableRef(const QString& path, QString* inner) = 0;
  // A statement of a query, ':Name' parameters, for a single use.
  virtual std::unique_ptr<TDriverStatement> PrepareQuery(const QString& sql) = 0;

  // ---- transactions ----
  virtual bool InTransaction() const = 0;
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // How long a write waits for what another program's transaction holds.
  virtual void SetWriteWait(int ms) = 0;

  virtual TRecordLocks& Locks() = 0;

  // The generation of the connection: raised each time a lost connection is
  // made again, after which the locks held before were not held for a
  // while. 0 on an engine whose locks never lapse.
  virtual quint32 Epoch() const { return 0; }
  // Makes a lost connection again now (raises when the server is still away).
  virtual void MakeSureConnected() {}

  // The server function spAutoInc(TableName, Command) that numbers the
  // records of a table on the counters of FAUTOINC in one statement, made
  // when missing; false when the engine has no server functions.
  virtual bool PrepareNumbering() { return false; }
};

// Joins the driver's running transaction or begins one; Commit commits what
// it began, leaving without Commit rolls it back. The destructor never raises.
class TDriverTransaction {
 public:
  explicit TDriverTransaction(TDriver& driver) : FDriver(driver) {
    if (!driver.InTransaction()) {
      driver.Begin();
      FBegan = true;
    }
  }
  ~TDriverTransaction();
  TDriverTransaction(const TDriverTransaction&) = delete;
  TDriverTransaction& operator=(const TDriverTransaction&) = delete;
  void Commit();

 private:
  TDriver& FDriver;
  bool FBegan = false;
};

}  // namespace tvdb
