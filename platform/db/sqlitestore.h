#pragma once
// The session connection to SQLite. One connection per database object:
// its main file is an empty file in the data folder's NET subfolder (so that
// a transaction over several data files gets its super-journal there, where
// every program sees it), and each data file is attached on demand under a
// schema name of its own (f1, f2 ...). SQLite allows ten attached files; the
// least recently used one that no transaction holds is detached to make
// room. Every attached file runs in journal mode DELETE with synchronous
// FULL, and every connection has the case-insensitive collation and the
// Unicode UPPER and LOWER.
//
// The rest of the storage layer reaches SQLite only through what this
// header declares: TStatement for statements (typed column reads, bound
// values), TTransaction for every transaction it opens itself, and
// OpenSqliteFile for files outside the session connection (the lock
// registry, a data file being made).

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/dbtypes.h"
#include "platform/db/values.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tvdb {

// Busy wait of every connection: short, but long enough that concurrent
// writes to one file queue instead of failing.
inline constexpr int kBusyTimeoutMs = 3000;

// Raises the engine error for an SQLite result code; `path` names the file.
[[noreturn]] void RaiseSqlite(sqlite3* db, int rc, const QString& path = {});

// Registers the collation and the text functions on a connection.
void RegisterFunctions(sqlite3* db);

// Quotes an identifier for SQL ("name" with inner quotes doubled).
QString QuoteIdent(const QString& name);

// Declared column types: the field type with its size, kept by SQLite as the
// column's declared type (VARCHAR(40), INTEGER, SMALLINT, WORD, AUTOINC,
// FLOAT, MONEY, BOOLEAN, DATE, TIME, TIMESTAMP, TEXT (memo), BLOB,
// GRAPHIC BLOB, BIGINT). Reading also accepts the local SQL spellings
// (CHAR(n), INT, BLOB(n,1) ...).
QString DeclaredType(TFieldType type, int size);
bool ParseDeclaredType(const QString& decl, TFieldType& type, int& size);

// A connection of its own to one file, outside any session connection.
struct TSqliteCloser {
  void operator()(sqlite3* db) const;
};
using TSqliteHandle = std::unique_ptr<sqlite3, TSqliteCloser>;
// Opens `path` with the SQLite open flags and busy wait given, the
// functions registered; raises FileNotFound naming `path`.
TSqliteHandle OpenSqliteFile(const QString& path, int flags, int busyTimeoutMs);
// Runs statements without a result; errors name `path`.
void ExecSql(sqlite3* db, const QString& sql, const QString& path = {});

// A transaction scope: begins a transaction (BEGIN, or BEGIN IMMEDIATE to
// take the write lock at once) unless the connection runs one already,
// which it then joins; Commit commits what it began; leaving the scope
// without Commit rolls back what it began. The destructor never raises.
class TConnection;
class TTransaction {
 public:
  enum TKind { Deferred, Immediate };
  explicit TTransaction(sqlite3* db, TKind kind = Deferred, QString path = {});
  explicit TTransaction(TConnection& connection, TKind kind = Deferred);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  void Commit();
  // True when this scope began the transaction (false when it joined one).
  bool Began() const { return FBegan; }

 private:
  sqlite3* FDb;
  QString FPath;
  bool FBegan = false;
};

// Makes a new data file at `path` from `statements` (its schema written
// {S}): built aside under a name of its own (`tag`, this session's id, tells
// whose) and put in place whole, so that no program sees it half made.
// Raises TableExists when a file has that name already, another program's
// made meanwhile included.
void CreateDataFile(const QString& path, const QStringList& statements, const QString& tag);
// The session whose CreateDataFile left `file` behind, when it is such a
// file (the program died while making it); empty otherwise.
QString SessionOfUnfinishedFile(const QString& file);

// Removes the super-journals that transactions over several files left in
// `netFolder` when their program died during the commit, unless a live
// program's commit still uses them. The journals of the files they name are
// rolled back first (as SQLite does when it opens such a file), so that a
// half-committed transaction stays undone.
void ClearStaleSuperJournals(const QString& netFolder);

// The name of the table inside an attached data file: the one named like the
// file (without regard to case), else the only table; raises NoSuchTable.
QString InnerTableName(TConnection& conn, const QString& path);

// One SQLite statement: values bound to its parameters, the columns of the
// current row read typed, and what a write did. A statement of a
// connection's cache is reset when the object goes; one prepared for a
// single use is finalized. Errors are the engine's errors, naming the file
// the statement works on.
class TStatement {
 public:
  // A statement of a cache (reset when it goes).
  TStatement(sqlite3* db, sqlite3_stmt* stmt, QString path) : FDb(db), FStmt(stmt), FPath(std::move(path)) {}
  // Prepares `sql`, one statement, for a single use (finalized when it goes).
  static TStatement PrepareOnce(sqlite3* db, const QString& sql, const QString& path = {});
  ~TStatement();
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  TStatement(TStatement&& o) noexcept
      : FDb(o.FDb), FStmt(o.FStmt), FPath(std::move(o.FPath)), FOwned(o.FOwned) {
    o.FStmt = nullptr;
  }

  // Parameters count from 1.
  TStatement& Bind(int index, const QVariant& value);
  TStatement& Bind(int index, qint64 value);
  TStatement& Bind(int index, const QString& value);
  int ParamCount() const;
  // The name of parameter `index` without its leading ':' (empty for '?').
  QString ParamName(int index) const;

  // Steps once: true for a row, false when done; raises on errors.
  bool Step();
  void Exec() { while (Step()) {} }
  void Reset();

  // The columns of the current row.
  int ColumnCount() const;
  QString ColumnName(int col) const;
  // The declared type of the column the result column comes from (empty for an expression).
  QString ColumnDeclType(int col) const;
  bool IsNull(int col) const;
  int Int(int col) const;
  qint64 Int64(int col) const;
  QString Text(int col) const;  // empty for null
  // The value in its own storage class (qint64, double, QString, QByteArray; null).
  QVariant Native(int col) const;
  // The value as one of the field type, into `value`; raises, naming the
  // file and the column, when the stored value does not fit the type.
  QVariant Value(int col, TFieldType type) const {
    bool fits;
    QVariant v = ColumnValue(FStmt, col, type, fits);
    if (!fits) RaiseDoesNotFit(col);
    return v;
  }
  void Read(int col, TFieldType type, QVariant& value) const { value = Value(col, type); }
  // The values of several columns made in place (see TDriverStatement).
  void MakeValues(const int* columns, const TFieldType* types, size_t count, QVariant* values, size_t& made) const {
    int unfit = -1;
    ColumnValues(FStmt, columns, types, count, values, made, &unfit);
    if (unfit >= 0) RaiseDoesNotFit(unfit);
  }

  // What the last write of the connection did.
  int Changes() const;
  qint64 LastInsertRowId() const;

 private:
  TStatement(sqlite3* db, sqlite3_stmt* stmt, QString path, bool owned)
      : FDb(db), FStmt(stmt), FPath(std::move(path)), FOwned(owned) {}
  [[noreturn]] void RaiseDoesNotFit(int col) const;
  sqlite3* FDb;
  sqlite3_stmt* FStmt;
  QString FPath;
  bool FOwned = false;
};

class TConnection {
 public:
  explicit TConnection(const QString& mainFile);
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  sqlite3* Handle() const { return FDb.get(); }
  // How long a statement waits for a file another program holds (never below kBusyTimeoutMs).
  void SetBusyTimeout(int ms);

  // Attaches a data file and returns its schema name; a file attached
  // before is attached anew when another file has taken its name since.
  QString Attach(const QString& path);
  bool IsAttached(const QString& path) const;
  // Detaches the file when it is attached; raises when a transaction holds it.
  void Detach(const QString& path);
  // Rebuilds a data file (VACUUM). SQLite attaches a scratch file of its own
  // for it, which counts against the ten: another file makes room first.
  void Vacuum(const QString& path);

  // A cached statement on a data file: `sql` names the file's schema as {S}.
  TStatement Prepare(const QString& path, const QString& sql);
  // A cached statement on the connection itself (the schemas already in the text).
  TStatement PrepareRaw(const QString& sql);
  // A statement for a single use (see TStatement::PrepareOnce).
  TStatement PrepareOnce(const QString& sql) { return TStatement::PrepareOnce(FDb.get(), sql); }
  // Runs statements without a result.
  void Exec(const QString& sql, const QString& path = {});

  bool InTransaction() const;
  void Begin();
  void Commit();
  void Rollback();

 private:
  struct TFile {
    QString Path;
    QString Schema;
    quint64 LastUse = 0;
    QByteArray Identity;  // of the file when it was attached
    QHash<QString, sqlite3_stmt*> Statements;
  };
  TFile* Find(const QString& path) const;
  // Detaches the least recently used file that no transaction holds, other than `keep`.
  void Evict(const TFile* keep = nullptr);
  void DetachFile(TFile& f);

  TSqliteHandle FDb;
  std::vector<std::unique_ptr<TFile>> FFiles;
  QHash<QString, sqlite3_stmt*> FRawStatements;
  quint64 FUseCounter = 0;
  int FSchemaCounter = 0;
  int FMaxAttached = 10;
};

}  // namespace tvdb
