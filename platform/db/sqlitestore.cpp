/*
 * Runs the data files of a folder through SQLite. One connection attaches each file it needs under
 * a schema name of its own and drops the least recently used file when SQLite's attach limit is
 * reached. Statement texts name a file's schema as {S}; each attached file caches its prepared
 * statements under that text. New files are built under a temporary name and only then given their
 * real name, so a half-built file never appears under it. Every SQLite failure becomes an
 * EDBEngineError, and super-journals left by programs that died are cleared from the lock
 * subfolder.
 */
#include "platform/db/sqlitestore.h"
#include "platform/db/dbtexts.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cctype>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "platform/db/collation.h"
#include "platform/db/values.h"

namespace tvdb {

namespace {

// The key under which attached files are found: the absolute path, so a relative spelling of a
// path matches the same entry.
QString KeyOf(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// What tells a file from another that took its name (device and inode);
// empty when there is no file or the system does not say.
QByteArray FileIdentity(const QString& path) {
#ifdef Q_OS_UNIX
  // The identity text joins device and inode, e.g. "2049:131075"; a different identity under the
  // same name means the file was replaced.
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
#else
  Q_UNUSED(path);
  return {};  // an open file cannot be deleted or renamed there
#endif
}

// SQLite passes byte lengths rather than terminated strings, so the lengths go on with the
// pointers.
int NoCaseCollation(void*, int lenA, const void* a, int lenB, const void* b) {
  return CompareUtf8NoCase(static_cast<const char*>(a), lenA, static_cast<const char*>(b), lenB);
}

// NULL in gives NULL out. The argument count is not checked because both functions are registered
// with exactly one argument.
void TextFunction(sqlite3_context* ctx, int, sqlite3_value** argv, bool upper) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  // The text pointer is fetched before the byte count, so the count is that of the UTF-8 form.
  const QString s = QString::fromUtf8(p, sqlite3_value_bytes(argv[0]));
  const QByteArray out = (upper ? UpperText(s) : LowerText(s)).toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since `out` is destroyed when the function
  // returns.
  sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// The text with {S} replaced by the schema where it stands outside quotes:
// a table or field name may itself hold "{S}".
QString PlaceSchema(const QString& sql, const QString& schema) {
  // Example with schema "f3": `SELECT "a{S}" FROM {S}.t` becomes `SELECT "a{S}" FROM "f3".t`.
  QString out;
  out.reserve(sql.size() + 16);
  QChar quote;
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql[i];
    if (quote.isNull()) {
      if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'{' && QStringView(sql).mid(i, 3) == u"{S}") {
        out += schema;
        // Together with the loop's ++i this skips all three characters of "{S}".
        i += 2;
        continue;
      }
    } else if (c == quote) {
      quote = QChar();  // a doubled quote closes and opens again
    }
    out += c;
  }
  return out;
}

void UpperFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) { TextFunction(ctx, argc, argv, true); }
void LowerFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) { TextFunction(ctx, argc, argv, false); }

}  // namespace

// Replaces SQLite's built-in upper and lower on this connection with the Unicode-aware text
// functions. SQLITE_DETERMINISTIC allows them in index expressions. A column or index declared
// with the collation can only be used by a connection that has it registered.
void RegisterFunctions(sqlite3* db) {
  sqlite3_create_collation_v2(db, kNoCaseCollation, SQLITE_UTF8, nullptr, &NoCaseCollation, nullptr);
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function_v2(db, "upper", 1, flags, nullptr, &UpperFunction, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, &LowerFunction, nullptr, nullptr, nullptr);
}

// Never returns normally. The extended code is masked to its primary code, e.g.
// SQLITE_CONSTRAINT_UNIQUE (2067) & 0xFF = 19, SQLITE_CONSTRAINT, which gives KeyViol. Without a
// handle, the text comes from sqlite3_errstr(rc).
void RaiseSqlite(sqlite3* db, int rc, const QString& path) {
  const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
  const int ext = db ? sqlite3_extended_errcode(db) : rc;
  int code = DbiErr::General;
  QString message;
  switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
      if (ext == SQLITE_CONSTRAINT_NOTNULL) {
        code = DbiErr::RequiredValue;
        message = dbtext::ValueRequired();
      } else {
        code = DbiErr::KeyViol;
        message = dbtext::KeyViolation();
      }
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      code = DbiErr::TableBusy;
      message = dbtext::TableBusy();
      break;
    case SQLITE_READONLY:
      code = DbiErr::ReadOnly;
      message = dbtext::TableReadOnly();
      break;
    case SQLITE_CANTOPEN:
      code = DbiErr::FileNotFound;
      message = dbtext::FileCannotOpen();
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      code = DbiErr::CorruptFile;
      message = dbtext::FileDamaged();
      break;
    // These three cases keep DbiErr::General and differ only in their message.
    case SQLITE_FULL:
      message = dbtext::DiskFull();
      break;
    case SQLITE_IOERR:
      message = dbtext::DiskError();
      break;
    case SQLITE_TOOBIG:
      message = dbtext::ValueTooLarge();
      break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      code = DbiErr::InsufficientRights;
      message = dbtext::NoRights();
      break;
    case SQLITE_ERROR:
      code = DbiErr::InvalidQuery;
      message = dbtext::EngineFailed();
      break;
    default:
      message = dbtext::EngineFailed();
      break;
  }
  // The engine's own words stay behind the message, for whoever reads the errors.
  message = dbtext::OnTable(message, path);
  QList<TDBError> errors{TDBError{code, message}};
  // The second entry carries SQLite's raw code and text, added only when that text is non-empty
  // and differs from the message.
  if (detail != message && !detail.isEmpty()) errors << TDBError{rc, detail};
  throw EDBEngineError(errors);
}

// Embedded quotes are doubled, e.g. my"t becomes "my""t".
QString QuoteIdent(const QString& name) {
  QString s = name;
  s.replace(u'"', QStringLiteral("\"\""));
  return u'"' + s + u'"';
}

// Each name written here is one ParseDeclaredType reads back as the same type. A string without a
// positive size gets 20, and any other type throws.
QString DeclaredType(TFieldType type, int size) {
  switch (type) {
    case ftString: return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 20);
    case ftSmallint: return QStringLiteral("SMALLINT");
    case ftInteger: return QStringLiteral("INTEGER");
    case ftWord: return QStringLiteral("WORD");
    case ftAutoInc: return QStringLiteral("AUTOINC");
    case ftLargeint: return QStringLiteral("BIGINT");
    case ftBoolean: return QStringLiteral("BOOLEAN");
    case ftFloat: return QStringLiteral("FLOAT");
    case ftCurrency: return QStringLiteral("MONEY");
    case ftDate: return QStringLiteral("DATE");
    case ftTime: return QStringLiteral("TIME");
    case ftDateTime: return QStringLiteral("TIMESTAMP");
    case ftMemo: return QStringLiteral("TEXT");
    case ftBlob: return QStringLiteral("BLOB");
    case ftGraphic: return QStringLiteral("GRAPHIC BLOB");
    case ftUnknown: break;
  }
  throw EDBEngineError(DbiErr::InvalidParam, dbtext::BadColumnType());
}

bool ParseDeclaredType(const QString& decl, TFieldType& type, int& size) {
  // The name may hold letters, underscores and spaces, followed by an optional "(n)" or "(n, m)".
  // The lazy match leaves trailing spaces out of the name. Example: "blob(0, 5)" gives name BLOB,
  // n1 0, n2 5, and so ftGraphic.
  static const QRegularExpression re(QStringLiteral(R"(^\s*([A-Za-z_ ]+?)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"));
  const auto m = re.match(decl);
  size = 0;
  // On false, `type` is left unchanged; `size` is 0 for every result except strings.
  if (!m.hasMatch()) return false;
  const QString name = m.captured(1).simplified().toUpper();
  const int n1 = m.captured(2).toInt();
  const int n2 = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();
  if (name == u"VARCHAR" || name == u"CHAR" || name == u"CHARACTER" || name == u"ALPHA" ||
      name == u"CHARACTER VARYING" || name == u"NVARCHAR" || name == u"NCHAR") {
    type = ftString;
    // A string declared without a length, e.g. "CHAR", gets size 1.
    size = n1 > 0 ? n1 : 1;
    return true;
  }
  if (name == u"INTEGER" || name == u"INT" || name == u"LONGINT" || name == u"LONG") { type = ftInteger; return true; }
  if (name == u"SMALLINT" || name == u"SHORT") { type = ftSmallint; return true; }
  if (name == u"WORD") { type = ftWord; return true; }
  if (name == u"AUTOINC") { type = ftAutoInc; return true; }
  if (name == u"BIGINT" || name == u"LARGEINT") { type = ftLargeint; return true; }
  if (name == u"BOOLEAN" || name == u"LOGICAL" || name == u"BOOL") { type = ftBoolean; return true; }
  if (name == u"FLOAT" || name == u"DOUBLE" || name == u"DOUBLE PRECISION" || name == u"REAL" ||
      name == u"NUMBER" || name == u"NUMERIC" || name == u"DECIMAL") {
    type = ftFloat;
    return true;
  }
  if (name == u"MONEY" || name == u"CURRENCY") { type = ftCurrency; return true; }
  if (name == u"DATE") { type = ftDate; return true; }
  if (name == u"TIME") { type = ftTime; return true; }
  if (name == u"TIMESTAMP" || name == u"DATETIME") { type = ftDateTime; return true; }
  if (name == u"TEXT" || name == u"MEMO" || name == u"CLOB") { type = ftMemo; return true; }
  if (name == u"GRAPHIC BLOB" || name == u"GRAPHIC") { type = ftGraphic; return true; }
  if (name == u"BLOB" || name == u"BINARY") {
    // Local SQL: BLOB(size, subtype) with 1 memo, 2 binary, 5 graphic.
    type = n2 == 1 ? ftMemo : (n2 == 5 ? ftGraphic : ftBlob);
    return true;
  }
  return false;
}

QString InnerTableName(TConnection& conn, const QString& path) {
  // Lists the file's own tables, leaving out SQLite's internal ones and tvsecurity. The escape is
  // needed because `_` is a LIKE wildcard.
  auto st = conn.Prepare(path, QStringLiteral("SELECT name FROM {S}.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> 'tvsecurity'"));
  QStringList tables;
  while (st.Step()) tables << st.Text(0);
  // A table named like the file (case aside) wins, e.g. "Orders.db" holding orders and tvsecurity
  // gives "orders"; failing that, a file with a single table gives that table.
  const QString stem = QFileInfo(path).completeBaseName();
  for (const QString& t : tables)
    if (t.compare(stem, Qt::CaseInsensitive) == 0) return t;
  if (tables.size() == 1) return tables.first();
  throw EDBEngineError(DbiErr::NoSuchTable, dbtext::OnTable(dbtext::TableMissing(), path));
}

// ---- files of their own ----

void TSqliteCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

TSqliteHandle OpenSqliteFile(const QString& path, int flags, int busyTimeoutMs) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
  // The handle is wrapped before rc is checked, because sqlite3_open_v2 can return a handle even
  // on failure, and that handle must be closed.
  TSqliteHandle db(raw);
  if (rc != SQLITE_OK) {
    const QString detail = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw EDBEngineError({TDBError{DbiErr::FileNotFound, dbtext::OnTable(dbtext::FileCannotOpen(), path)},
                          TDBError{rc, detail}});
  }
  // Return codes then carry extended bits, which is why RaiseSqlite masks them with 0xFF.
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, busyTimeoutMs);
  RegisterFunctions(raw);
  return db;
}

// The text may hold several statements; execution stops and throws at the first failure.
void ExecSql(sqlite3* db, const QString& sql, const QString& path) {
  const QByteArray utf8 = sql.toUtf8();
  const int rc = sqlite3_exec(db, utf8.constData(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) RaiseSqlite(db, rc, path);
}

TTransaction::TTransaction(sqlite3* db, TKind kind, QString path) : FDb(db), FPath(std::move(path)) {
  // When a transaction is already open, FBegan stays false, so neither Commit nor the destructor
  // ends the outer transaction.
  if (sqlite3_get_autocommit(FDb) == 0) return;  // joins the running transaction
  ExecSql(FDb, kind == Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), FPath);
  FBegan = true;
}

TTransaction::TTransaction(TConnection& connection, TKind kind) : TTransaction(connection.Handle(), kind) {}

TTransaction::~TTransaction() {
  // Rolls back only a transaction this object began that is still open, e.g. when an exception
  // left before Commit.
  if (FBegan && sqlite3_get_autocommit(FDb) == 0) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TTransaction::Commit() {
  // A joined transaction is committed by whoever began it.
  if (!FBegan) return;
  ExecSql(FDb, QStringLiteral("COMMIT"), FPath);
  FBegan = false;
}

namespace {

// Marks files still being built; SessionOfUnfinishedFile recognises them by it.
const QLatin1String kUnfinishedSuffix(".tvnew");

[[noreturn]] void RaiseTableExists(const QString& path) {
  throw EDBEngineError(DbiErr::TableExists, dbtext::OnTable(dbtext::TableExists(), path));
}

// Gives the finished file `from` the name `to` unless a file has it; false then.
bool PutInPlace(const QString& from, const QString& to) {
#ifdef Q_OS_UNIX
  // A hard link never replaces: of programs making one file at once, one wins.
  const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
  if (::link(source.constData(), target.constData()) == 0) {
    ::unlink(source.constData());
    return true;
  }
  // EEXIST: another program's file already holds the name.
  if (errno == EEXIST) return false;
  // A file system without hard links: the rename below refuses an existing name.
#endif
  return !QFileInfo::exists(to) && QFile::rename(from, to);
}

}  // namespace

// The file is built as "<path>.<tag>.tvnew", e.g. "orders.db.{…}.tvnew", committed, and only then
// moved to `path`. A failure at any step removes the temporary file and its journal.
void CreateDataFile(const QString& path, const QStringList& statements, const QString& tag) {
  if (QFileInfo::exists(path)) RaiseTableExists(path);
  const QString temp = path + u'.' + tag + kUnfinishedSuffix;
  auto discard = [&temp] {
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
  };
  // Removes leftovers of an earlier failed attempt that used the same tag.
  discard();
  try {
    TSqliteHandle db = OpenSqliteFile(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kBusyTimeoutMs);
    ExecSql(db.get(), QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"), path);
    TTransaction txn(db.get(), TTransaction::Deferred, path);
    // These statements write {S} for the schema, which in a file of its own is "main".
    for (const QString& sql : statements) ExecSql(db.get(), PlaceSchema(sql, QStringLiteral("main")), path);
    txn.Commit();
  } catch (...) {
    discard();
    throw;
  }
  if (!PutInPlace(temp, path)) {
    discard();
    // Losing the race to another program reports the same error as finding the file at the start.
    RaiseTableExists(path);
  }
}

// Example: "orders.db.{…}.tvnew" has the stem "orders.db.{…}"; the part after its last dot is
// returned only when it parses as a UUID, otherwise the result is empty.
QString SessionOfUnfinishedFile(const QString& file) {
  const QString name = QFileInfo(file).fileName();
  if (!name.endsWith(kUnfinishedSuffix)) return {};
  const QString stem = name.chopped(kUnfinishedSuffix.size());
  const QString session = stem.mid(stem.lastIndexOf(u'.') + 1);
  return QUuid::fromString(session).isNull() ? QString() : session;
}

namespace {

// A super-journal that no live commit uses: its journals rolled back, it goes.
void ClearIfStale(const QString& super) {
  QFile f(super);
  // A file that cannot be read, or one larger than 1 MB, is left alone.
  if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024) return;
  const QByteArray list = f.readAll();
  const QDateTime written = QFileInfo(super).lastModified();
  f.close();
  // The journals of the files in the transaction, each name ending in NUL.
  QStringList files;
  for (const QByteArray& name : list.split('\0')) {
    if (name.isEmpty()) continue;
    const QString journal = QFile::decodeName(name);
    if (!journal.endsWith(QLatin1String("-journal"))) return;  // not a list SQLite wrote
    // chopped(8) removes "-journal" and leaves the data file's name.
    files << journal.chopped(8);
  }
  // An empty one is what a commit writes its list into a moment later.
  if (files.isEmpty() && written.secsTo(QDateTime::currentDateTime()) < 60) return;
  // A live commit holds the write lock of every file of its list; taking
  // them all shows that none runs. Taking a file's lock first rolls back
  // the journal a killed commit left in it (and SQLite then removes the
  // super-journal itself once no journal names it).
  std::vector<TSqliteHandle> held;
  for (const QString& file : files) {
    if (!QFileInfo::exists(file)) continue;
    // A timeout of 0 makes a lock held by another program fail at once instead of waiting.
    TSqliteHandle db = OpenSqliteFile(file, SQLITE_OPEN_READWRITE, 0);
    // On any refusal the super-journal stays. The handles taken so far close on return, and
    // closing ends their transactions.
    if (sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    held.push_back(std::move(db));
  }
  // It is removed while every listed file is still locked, so no commit can be using it.
  QFile::remove(super);
  for (const TSqliteHandle& db : held) sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

void ClearStaleSuperJournals(const QString& netFolder) {
  const QDir dir(netFolder);
  // The pattern matches SQLite's super-journal names (database name, "-mj", random suffix); hidden
  // files are included.
  for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*-mj*")}, QDir::Files | QDir::Hidden)) {
    try {
      ClearIfStale(fi.absoluteFilePath());
    } catch (const Exception&) {
      // A file that cannot be opened now is looked at by the next session.
    }
  }
}

// ---- statements ----

TStatement TStatement::PrepareOnce(sqlite3* db, const QString& sql, const QString& path) {
  // Prepares and owns a single statement that is not cached.
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, &tail);
  if (rc != SQLITE_OK) RaiseSqlite(db, rc, path);
  // A null statement without an error means the text held no statement, e.g. only a comment.
  if (!stmt) throw EDBEngineError(DbiErr::InvalidQuery, dbtext::BadStatement());
  // Wrapped before the tail is checked, so the statement is finalized if that check throws.
  TStatement st(db, stmt, path, true);
  // After the first statement only semicolons and whitespace may follow, so "SELECT 1; DELETE …"
  // is refused.
  for (const char* p = tail; p && p < utf8.constData() + utf8.size(); ++p)
    if (*p != ';' && !std::isspace(static_cast<unsigned char>(*p)))
      throw EDBEngineError(DbiErr::InvalidQuery, dbtext::OneStatement());
  return st;
}

TStatement::~TStatement() {
  if (!FStmt) return;
  // Every user binds all parameters anew, so the old bindings need no clearing.
  if (FOwned) sqlite3_finalize(FStmt);
  else sqlite3_reset(FStmt);
}

TStatement& TStatement::Bind(int index, const QVariant& value) {
  const int rc = BindVariant(FStmt, index, value);
  if (rc != SQLITE_OK) RaiseSqlite(FDb, rc, FPath);
  return *this;
}

TStatement& TStatement::Bind(int index, qint64 value) {
  const int rc = sqlite3_bind_int64(FStmt, index, value);
  if (rc != SQLITE_OK) RaiseSqlite(FDb, rc, FPath);
  return *this;
}

TStatement& TStatement::Bind(int index, const QString& value) {
  // UTF-16 length in bytes is two per QChar; SQLite copies the text.
  const int rc = sqlite3_bind_text16(FStmt, index, value.utf16(), int(value.size() * 2), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) RaiseSqlite(FDb, rc, FPath);
  return *this;
}

int TStatement::ParamCount() const { return sqlite3_bind_parameter_count(FStmt); }

QString TStatement::ParamName(int index) const {
  const char* raw = sqlite3_bind_parameter_name(FStmt, index);
  // The + 1 skips the prefix character (':', '@', '$' or '?'). Anonymous "?" parameters have no
  // name and give an empty result.
  return raw ? QString::fromUtf8(raw + 1) : QString();
}

bool TStatement::Step() {
  const int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The reset comes before raising, so a cached statement is not left mid-run for its next user.
  sqlite3_reset(FStmt);
  RaiseSqlite(FDb, rc, FPath);
}

// Unlike the destructor, also clears the bindings.
void TStatement::Reset() {
  sqlite3_reset(FStmt);
  sqlite3_clear_bindings(FStmt);
}

int TStatement::ColumnCount() const { return sqlite3_column_count(FStmt); }

QString TStatement::ColumnName(int col) const { return QString::fromUtf8(sqlite3_column_name(FStmt, col)); }

QString TStatement::ColumnDeclType(int col) const { return QString::fromUtf8(sqlite3_column_decltype(FStmt, col)); }

bool TStatement::IsNull(int col) const { return sqlite3_column_type(FStmt, col) == SQLITE_NULL; }

int TStatement::Int(int col) const { return sqlite3_column_int(FStmt, col); }

qint64 TStatement::Int64(int col) const { return sqlite3_column_int64(FStmt, col); }

QString TStatement::Text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, col));
  // A NULL column gives a null QString, which stays apart from an empty one.
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(FStmt, col)) : QString();
}

QVariant TStatement::Native(int col) const { return ColumnNative(FStmt, col); }

void TStatement::RaiseDoesNotFit(int col) const { RaiseValueDoesNotFit(FPath, ColumnName(col)); }

// Counts the connection's most recent change, which need not come from this statement.
int TStatement::Changes() const { return sqlite3_changes(FDb); }

qint64 TStatement::LastInsertRowId() const { return sqlite3_last_insert_rowid(FDb); }

// ---- connection ----

TConnection::TConnection(const QString& mainFile) {
  try {
    FDb = OpenSqliteFile(QFileInfo(mainFile).absoluteFilePath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                         kBusyTimeoutMs);
  } catch (const EDBEngineError& e) {
    // The error names mainFile as it was given and keeps the engine's own detail, which is the
    // last entry.
    QList<TDBError> errors{TDBError{DbiErr::FileNotFound, dbtext::OnTable(dbtext::FileCannotOpen(), mainFile)}};
    if (e.ErrorCount() > 1) errors << e.Errors(e.ErrorCount() - 1);
    throw EDBEngineError(errors);
  }
  // A limit of -1 reads the current value without changing it.
  FMaxAttached = sqlite3_limit(FDb.get(), SQLITE_LIMIT_ATTACHED, -1);
}

TConnection::~TConnection() {
  // The cached statements are finalized in the body, before the handle member closes the
  // connection.
  for (auto& f : FFiles)
    for (sqlite3_stmt* s : std::as_const(f->Statements)) sqlite3_finalize(s);
  for (sqlite3_stmt* s : std::as_const(FRawStatements)) sqlite3_finalize(s);
}

TConnection::TFile* TConnection::Find(const QString& path) const {
  // Callers pass the absolute path they were given: try it as it is first.
  for (const auto& f : FFiles)
    if (f->Path == path) return f.get();
  // KeyOf is computed only when the exact text misses; when it equals the path, a second scan
  // would find nothing.
  const QString key = KeyOf(path);
  if (key == path) return nullptr;
  for (const auto& f : FFiles)
    if (f->Path == key) return f.get();
  return nullptr;
}

// The timeout is never set below kBusyTimeoutMs.
void TConnection::SetBusyTimeout(int ms) { sqlite3_busy_timeout(FDb.get(), std::max(ms, kBusyTimeoutMs)); }

bool TConnection::IsAttached(const QString& path) const { return Find(path) != nullptr; }

void TConnection::DetachFile(TFile& f) {
  // The cached statements name this schema, so they are finalized before it is detached. If DETACH
  // throws, the entry stays with an empty cache.
  for (sqlite3_stmt* s : std::as_const(f.Statements)) sqlite3_finalize(s);
  f.Statements.clear();
  ExecSql(FDb.get(), QStringLiteral("DETACH DATABASE %1").arg(QuoteIdent(f.Schema)), f.Path);
  for (auto it = FFiles.begin(); it != FFiles.end(); ++it)
    if (it->get() == &f) {
      // Erasing destroys the TFile, so `f` dangles after this call.
      FFiles.erase(it);
      break;
    }
}

// Least recently used wins, e.g. LastUse values 3, 7 and 5 evict the file with 3. Files in a
// transaction, and `keep`, are never chosen; if none is left, the call throws.
void TConnection::Evict(const TFile* keep) {
  TFile* victim = nullptr;
  for (auto& f : FFiles) {
    if (f.get() == keep) continue;
    const QByteArray schema = f->Schema.toUtf8();
    if (sqlite3_txn_state(FDb.get(), schema.constData()) != SQLITE_TXN_NONE) continue;
    if (!victim || f->LastUse < victim->LastUse) victim = f.get();
  }
  if (!victim)
    throw EDBEngineError(DbiErr::TooManyFiles,
                         dbtext::TooManyFiles());
  DetachFile(*victim);
}

QString TConnection::Attach(const QString& path) {
  if (TFile* f = Find(path)) {
    // Files stay attached after their tables close; meanwhile another program
    // may have deleted, replaced or renamed the file. One that is no longer
    // the file under its name is attached anew (unless a transaction holds it).
    const QByteArray schema = f->Schema.toUtf8();
    // Where identities are empty (non-Unix), they always match, so an attached file is always
    // reused.
    if (f->Identity == FileIdentity(f->Path) || sqlite3_txn_state(FDb.get(), schema.constData()) != SQLITE_TXN_NONE) {
      f->LastUse = ++FUseCounter;
      return f->Schema;
    }
    DetachFile(*f);
  }
  const QString abs = KeyOf(path);
  // The connection was opened with SQLITE_OPEN_CREATE, so ATTACH would create a missing file
  // instead of failing.
  if (!QFileInfo::exists(abs))
    throw EDBEngineError(DbiErr::NoSuchTable, dbtext::OnTable(dbtext::TableMissing(), abs));
  while (int(FFiles.size()) >= FMaxAttached) Evict();
  auto file = std::make_unique<TFile>();
  file->Path = abs;
  // Schema names f1, f2, … are never reused within a connection.
  file->Schema = QStringLiteral("f%1").arg(++FSchemaCounter);
  file->LastUse = ++FUseCounter;
  // The path is bound as a parameter, so it needs no quoting.
  TStatement::PrepareOnce(FDb.get(), QStringLiteral("ATTACH DATABASE ? AS %1").arg(QuoteIdent(file->Schema)), abs)
      .Bind(1, abs)
      .Exec();
  file->Identity = FileIdentity(abs);
  const QString schema = file->Schema;
  FFiles.push_back(std::move(file));
  try {
    const QString q = QuoteIdent(schema);
    // A file's pages kept in memory between statements: the rows a view or
    // a transaction goes through are read from the file once (SQLite's own
    // default of 2 MB is a few thousand rows with memos).
    Exec(QStringLiteral("PRAGMA %1.cache_size=-16384;").arg(q));
    if (!InTransaction()) {
      Exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE; PRAGMA %1.synchronous=FULL;").arg(q));
    } else {
      // Inside a transaction the settings cannot change; SQLite's defaults
      // (DELETE, FULL) must already be what the file has.
      auto value = [&](const char* pragma) {
        auto st = PrepareRaw(QStringLiteral("PRAGMA %1.%2").arg(q, QLatin1String(pragma)));
        return st.Step() ? st.Text(0) : QString();
      };
      if (value("journal_mode").compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0 || value("synchronous") != u"2")
        throw EDBEngineError(DbiErr::General,
                             dbtext::OnTable(dbtext::CannotJoinTransaction(), abs));
    }
  } catch (...) {
    DetachFile(*FFiles.back());
    throw;
  }
  return schema;
}

void TConnection::Detach(const QString& path) {
  if (TFile* f = Find(path)) DetachFile(*f);
}

void TConnection::Vacuum(const QString& path) {
  const QString schema = Attach(path);
  while (int(FFiles.size()) >= FMaxAttached) Evict(Find(path));
  // The file is looked up again for its stored absolute path, used in error messages.
  ExecSql(FDb.get(), QStringLiteral("VACUUM %1").arg(QuoteIdent(schema)), Find(path)->Path);
}

// Attaches on first use. Statements are cached per file under the text with {S}, so each file gets
// its own prepared copy with its schema substituted.
TStatement TConnection::Prepare(const QString& path, const QString& sql) {
  TFile* f = Find(path);
  if (f) {
    f->LastUse = ++FUseCounter;
  } else {
    Attach(path);
    f = Find(path);
  }
  const QString& schema = f->Schema;
  auto it = f->Statements.constFind(sql);
  // A cached statement is returned unowned, so its TStatement resets rather than finalizes it.
  if (it != f->Statements.constEnd()) return TStatement(FDb.get(), it.value(), f->Path);
  const QByteArray utf8 = PlaceSchema(sql, QuoteIdent(schema)).toUtf8();
  sqlite3_stmt* stmt = nullptr;
  // SQLITE_PREPARE_PERSISTENT tells SQLite the statement is kept for reuse.
  const int rc = sqlite3_prepare_v3(FDb.get(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) RaiseSqlite(FDb.get(), rc, f->Path);
  f->Statements.insert(sql, stmt);
  return TStatement(FDb.get(), stmt, f->Path);
}

// Has no {S} substitution and no file; statements are cached for the whole connection and
// finalized only when it is destroyed.
TStatement TConnection::PrepareRaw(const QString& sql) {
  auto it = FRawStatements.constFind(sql);
  if (it != FRawStatements.constEnd()) return TStatement(FDb.get(), it.value(), QString());
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(FDb.get(), utf8.constData(), int(utf8.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) RaiseSqlite(FDb.get(), rc);
  FRawStatements.insert(sql, stmt);
  return TStatement(FDb.get(), stmt, QString());
}

void TConnection::Exec(const QString& sql, const QString& path) { ExecSql(FDb.get(), sql, path); }

// A connection is in a transaction exactly when autocommit is off.
bool TConnection::InTransaction() const { return sqlite3_get_autocommit(FDb.get()) == 0; }

void TConnection::Begin() { Exec(QStringLiteral("BEGIN")); }

void TConnection::Commit() { Exec(QStringLiteral("COMMIT")); }

void TConnection::Rollback() {
  // Without an open transaction, nothing is done.
  if (InTransaction()) Exec(QStringLiteral("ROLLBACK"));
}

}  // namespace tvdb
