#include "platform/db/pgdriver.h"

#include <libpq-fe.h>

#include <QFileInfo>
#include <QHash>
#include <QHostInfo>
#include <QSet>
#include <vector>

#include "platform/db/fielddefs.h"
#include "platform/db/sqlitestore.h"
#include "platform/db/sqltext.h"
#include "platform/db/values.h"

namespace tvdb {

namespace {

TPasswordPrompt& PasswordPrompt() {
  static TPasswordPrompt prompt;
  return prompt;
}

struct TResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using TPgResult = std::unique_ptr<PGresult, TResultFree>;

const QString kRowId = QStringLiteral("tv_rowid");
const QString kCollation = QStringLiteral("tvnocase");

// Type oids of the built-in types the driver reads and binds.
enum : Oid { kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kOidOid = 26,
             kFloat4Oid = 700, kFloat8Oid = 701, kNumericOid = 1700 };

QString ParamValue(const QStringList& params, const QString& key) {
  for (const QString& p : params) {
    const int eq = p.indexOf(u'=');
    if (eq > 0 && p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return p.mid(eq + 1).trimmed();
  }
  return {};
}

bool IsTextType(TFieldType type) { return type == ftString || type == ftMemo; }

// The server's column type of a field type: the stored forms of the
// embedded store (booleans 0/1, dates and times as ISO text).
QString ServerType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftBoolean: return QStringLiteral("integer");
    case ftLargeint: return QStringLiteral("bigint");
    case ftFloat:
    case ftCurrency: return QStringLiteral("double precision");
    case ftBlob:
    case ftGraphic: return QStringLiteral("bytea");
    default: return QStringLiteral("text COLLATE \"C\"");
  }
}

QString Literal(const QString& text) {
  QString s = text;
  s.replace(u'\'', QStringLiteral("''"));
  return u'\'' + s + u'\'';
}

QString Ident(const QString& name) { return QuoteIdent(name.toLower()); }

// A parameter's text (or bytes) as libpq takes it.
struct TParamValue {
  QByteArray Data;
  bool Null = true;
  bool Binary = false;
  Oid Type = 0;
};

TParamValue EncodeParam(const QVariant& v) {
  TParamValue p;
  if (v.isNull()) return p;
  p.Null = false;
  switch (v.typeId()) {
    case QMetaType::Bool: p.Data = v.toBool() ? "1" : "0"; p.Type = kInt4Oid; break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: p.Data = QByteArray::number(v.toLongLong()); p.Type = kInt8Oid; break;
    case QMetaType::Double:
    case QMetaType::Float: p.Data = QByteArray::number(v.toDouble(), 'g', 17); p.Type = kFloat8Oid; break;
    case QMetaType::QByteArray: p.Data = v.toByteArray(); p.Binary = true; p.Type = kByteaOid; break;
    case QMetaType::QDate: p.Data = DateToStore(v.toDate()).toUtf8(); break;
    case QMetaType::QTime: p.Data = TimeToStore(v.toTime()).toUtf8(); break;
    case QMetaType::QDateTime: p.Data = DateTimeToStore(v.toDateTime()).toUtf8(); break;
    default: p.Data = v.toString().toUtf8(); break;
  }
  return p;
}

// What a statement of the local dialect becomes on the server: identifiers
// in lower case (the engine's names match without regard to case), '?' and
// ':Name' numbered $1, $2 ..., ifnull as coalesce.
struct TTranslated {
  QByteArray Sql;
  QStringList ParamNames;  // per $n; empty for '?'
};

TTranslated Translate(const QString& sql, const QString& schema) {
  QString text = sql;
  text.replace(QStringLiteral("{S}"), QuoteIdent(schema));
  TTranslated out;
  QString result;
  QHash<QString, int> named;
  for (const TSqlToken& t : TokenizeSql(text)) {
    switch (t.kind) {
      case TSqlToken::Quoted: result += Ident(t.value); break;
      case TSqlToken::Word:
        result += t.value.compare(QLatin1String("ifnull"), Qt::CaseInsensitive) == 0 ? QStringLiteral("coalesce") : t.text;
        break;
      case TSqlToken::Param: {
        if (!t.text.startsWith(u':')) {
          result += t.text;
          break;
        }
        const QString key = t.value.toUpper();
        int n = named.value(key, 0);
        if (!n) {
          out.ParamNames << t.value;
          n = int(out.ParamNames.size());
          named.insert(key, n);
        }
        result += u'$' + QString::number(n);
        break;
      }
      case TSqlToken::Symbol:
        if (t.text == u"?") {
          out.ParamNames << QString();
          result += u'$' + QString::number(out.ParamNames.size());
        } else {
          result += t.text;
        }
        break;
      default: result += t.text; break;
    }
  }
  out.Sql = result.toUtf8();
  return out;
}

[[noreturn]] void RaisePg(PGconn* conn, const PGresult* res, const QString& path) {
  const QByteArray state = res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray();
  const QString detail =
      QString::fromUtf8(res && *PQresultErrorMessage(res) ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed();
  int code = DbiErr::General;
  QString message;
  if (state == "23505") {
    code = DbiErr::KeyViol;
    message = QStringLiteral("Key violation.");
  } else if (state == "23502") {
    code = DbiErr::RequiredValue;
    message = QStringLiteral("Field value required.");
  } else if (state == "55P03" || state == "40P01" || state == "40001") {
    code = DbiErr::TableBusy;
    message = QStringLiteral("Table is busy.");
  } else if (state == "42P01") {
    code = DbiErr::NoSuchTable;
    message = QStringLiteral("Table does not exist.");
  } else if (state == "42P07") {
    code = DbiErr::TableExists;
    message = QStringLiteral("Table already exists.");
  } else if (state.startsWith("42")) {
    code = DbiErr::InvalidQuery;
    message = detail;
  } else {
    message = detail;
  }
  if (!path.isEmpty()) message += QStringLiteral("\nTable: ") + path;
  QList<TDBError> errors{TDBError{code, message}};
  if (detail != message && !detail.isEmpty()) errors << TDBError{DbiErr::General, detail};
  throw EDBEngineError(errors);
}

class TPgDriver;

class TPgLocks final : public TRecordLocks {
 public:
  explicit TPgLocks(TPgDriver& driver) : FDriver(driver) {}
  void Start(const QString& userName);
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
  };
  // Whether another live server session holds a lock of the table
  // (`sub` 1: its use, 2: its records), exclusive only when asked.
  bool OtherHolder(const QString& file, int sub, bool exclusiveOnly, TLockHolder* holder);
  QString FSessionId;
  TPgDriver& FDriver;
  QHash<TRecordKey, qint64> FRecords;  // held record -> cursor
  QHash<qint64, TUse> FUses;           // cursor -> its table use
};

class TPgDriver final : public TDriver {
 public:
  TPgDriver(const QStringList& params, const QString& userName);
  ~TPgDriver() override;

  PGconn* Conn() const { return FConn; }
  const QString& Schema() const { return FSchema; }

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
  // A write inside a transaction runs under a savepoint, so that its
  // failure leaves the transaction as it was (as on the embedded store).
  bool WriteNeedsSavepoint() const { return InTransaction(); }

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
  QString Collate(bool caseInsensitive, TFieldType type) const override {
    return caseInsensitive && IsTextType(type) ? QStringLiteral(" COLLATE ") + Ident(kCollation) : QString();
  }
  QString InsertReturning(const TTableShape& shape) const override { return QStringLiteral(" RETURNING ") + shape.RowId; }
  QString QueryTableRef(const QString& path, QString* inner) override {
    *inner = RelName(path);
    return QuoteIdent(FSchema) + u'.' + QuoteIdent(*inner);
  }
  std::unique_ptr<TDriverStatement> PrepareQuery(const QString& sql) override;

  bool InTransaction() const override { return PQtransactionStatus(FConn) != PQTRANS_IDLE; }
  void Begin() override { Run(QByteArrayLiteral("BEGIN")); }
  void Commit() override { Run(QByteArrayLiteral("COMMIT")); }
  void Rollback() override { Run(QByteArrayLiteral("ROLLBACK")); }
  void SetWriteWait(int ms) override;

  TRecordLocks& Locks() override { return FLocks; }
  bool PrepareNumbering() override;

 private:
  void Connect(const QStringList& params);
  // The collation and the sessions table, made when missing.
  void EnsureServerObjects();
  // The index definition of an index's comment: name, fields and options.
  static QString IndexComment(const QString& name, const QString& fields, TIndexOptions options);
  void CreateIndex(const QString& rel, const TFieldDefs& fields, const QString& name, const QString& fieldNames,
                   TIndexOptions options);
  void Forget(const QString& path);

  PGconn* FConn = nullptr;
  bool FNumbering = false;  // spAutoInc is there
  QString FSchema;
  QString FPrefix;  // of the table paths: pg://host:port/database/
  QHash<QByteArray, QByteArray> FPrepared;
  QHash<QString, Oid> FOids;
  struct TColumn {
    QString Name;
    TFieldType Type;
    int Size;
  };
  QHash<Oid, QHash<int, TColumn>> FColumns;
  TPgLocks FLocks{*this};
};

// ---- statements ----

class TPgStatement final : public TDriverStatement {
 public:
  // A kept statement (`prepared` its server name) or one for a single use.
  TPgStatement(TPgDriver& driver, TTranslated sql, QByteArray prepared, QString path)
      : FDriver(driver), FSql(std::move(sql)), FPrepared(std::move(prepared)), FPath(std::move(path)) {
    FParams.resize(size_t(FSql.ParamNames.size()));
  }
  void Bind(int index, const QVariant& value) override {
    if (index < 1 || index > int(FParams.size()))
      throw EDBEngineError(DbiErr::InvalidParam, QStringLiteral("No parameter %1.").arg(index));
    FParams[size_t(index - 1)] = EncodeParam(value);
  }
  int ParamCount() const override { return int(FParams.size()); }
  QString ParamName(int index) const override { return FSql.ParamNames.value(index - 1); }
  bool Step() override {
    Execute();
    return ++FRow < FRows;
  }
  int ColumnCount() const override {
    Execute();
    return PQnfields(FResult.get());
  }
  QString ColumnName(int col) const override {
    Execute();
    QString name;
    TFieldType type;
    int size;
    if (TableColumn(col, name, type, size)) return name;
    return QString::fromUtf8(PQfname(FResult.get(), col));
  }
  bool ColumnFieldType(int col, TFieldType& type, int& size) const override {
    Execute();
    QString name;
    return TableColumn(col, name, type, size);
  }
  qint64 Int64(int col) const override { return QByteArray(PQgetvalue(FResult.get(), FRow, col)).toLongLong(); }
  QVariant Value(int col, TFieldType type) const override {
    bool fits = true;
    QVariant v = NativeToValue(Native(col), type, fits);
    if (!fits) RaiseValueDoesNotFit(FPath, ColumnName(col));
    return v;
  }
  QVariant Native(int col) const override {
    PGresult* r = FResult.get();
    if (PQgetisnull(r, FRow, col)) return {};
    const char* text = PQgetvalue(r, FRow, col);
    switch (PQftype(r, col)) {
      case kBoolOid: return QVariant(qint64(*text == 't' ? 1 : 0));
      case kInt2Oid:
      case kInt4Oid:
      case kInt8Oid:
      case kOidOid: return QVariant(QByteArray(text).toLongLong());
      case kFloat4Oid:
      case kFloat8Oid:
      case kNumericOid: return QVariant(QByteArray(text).toDouble());
      case kByteaOid: {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return QVariant(out);
      }
      default: return QVariant(QString::fromUtf8(text, PQgetlength(r, FRow, col)));
    }
  }
  int Changes() const override { return QByteArray(PQcmdTuples(FResult.get())).toInt(); }
  qint64 InsertedId() const override {
    PGresult* r = FResult.get();
    return r && PQntuples(r) > 0 && PQnfields(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : 0;
  }

 private:
  bool TableColumn(int col, QString& name, TFieldType& type, int& size) const {
    const Oid table = PQftable(FResult.get(), col);
    const int number = PQftablecol(FResult.get(), col);
    if (table == InvalidOid || number <= 0) return false;
    if (!FDriver.ColumnInfo(table, number, name, type, size)) return false;
    return QString::fromUtf8(PQfname(FResult.get(), col)) == name.toLower();
  }
  void Execute() const {
    if (FResult) return;
    std::vector<const char*> values(FParams.size());
    std::vector<int> lengths(FParams.size()), formats(FParams.size());
    std::vector<Oid> types(FParams.size());
    for (size_t i = 0; i < FParams.size(); ++i) {
      const TParamValue& p = FParams[i];
      values[i] = p.Null ? nullptr : p.Data.constData();
      lengths[i] = int(p.Data.size());
      formats[i] = p.Binary ? 1 : 0;
      types[i] = p.Type;
    }
    PGconn* conn = FDriver.Conn();
    const bool savepoint = FDriver.WriteNeedsSavepoint() && IsWrite();
    if (savepoint) FDriver.Run(QByteArrayLiteral("SAVEPOINT tv_write"));
    PGresult* r;
    if (!FPrepared.isEmpty())
      r = PQexecPrepared(conn, FPrepared.constData(), int(values.size()), values.data(), lengths.data(), formats.data(), 0);
    else
      r = PQexecParams(conn, FSql.Sql.constData(), int(values.size()), types.data(), values.data(), lengths.data(),
                       formats.data(), 0);
    TPgResult result(r);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      if (savepoint) {
        try {
          FDriver.Run(QByteArrayLiteral("ROLLBACK TO SAVEPOINT tv_write"));
        } catch (const Exception&) {
        }
      }
      RaisePg(conn, r, FPath);
    }
    if (savepoint) FDriver.Run(QByteArrayLiteral("RELEASE SAVEPOINT tv_write"));
    FRows = PQntuples(r);
    FResult = std::move(result);
  }
  bool IsWrite() const {
    const QByteArray head = FSql.Sql.left(8).trimmed().toUpper();
    return head.startsWith("INSERT") || head.startsWith("UPDATE") || head.startsWith("DELETE");
  }

  TPgDriver& FDriver;
  TTranslated FSql;
  QByteArray FPrepared;
  QString FPath;
  std::vector<TParamValue> FParams;
  mutable TPgResult FResult;
  mutable int FRows = 0;
  int FRow = -1;
};

// ---- the driver ----

TPgDriver::TPgDriver(const QStringList& params, const QString& userName) {
  Connect(params);
  try {
    EnsureServerObjects();
    FLocks.Start(userName);
  } catch (...) {
    PQfinish(FConn);
    FConn = nullptr;
    throw;
  }
}

TPgDriver::~TPgDriver() {
  if (FConn) PQfinish(FConn);
}

void TPgDriver::Connect(const QStringList& params) {
  const QString host = ParamValue(params, QStringLiteral("HOST"));
  const QString port = ParamValue(params, QStringLiteral("PORT"));
  QString database = ParamValue(params, QStringLiteral("DATABASE"));
  if (database.isEmpty()) database = ParamValue(params, QStringLiteral("DATABASE NAME"));
  const QString user = ParamValue(params, QStringLiteral("USER"));
  FSchema = ParamValue(params, QStringLiteral("SCHEMA")).toLower();
  if (FSchema.isEmpty()) FSchema = QStringLiteral("public");
  QList<QByteArray> keys, values;
  auto add = [&](const char* key, const QString& value) {
    if (value.isEmpty()) return;
    keys << key;
    values << value.toUtf8();
  };
  add("host", host);
  add("port", port);
  add("dbname", database);
  add("user", user);
  add("application_name", QStringLiteral("Tavrimeko32"));
  add("client_encoding", QStringLiteral("UTF8"));
  auto connect = [&](const QString& password) {
    QList<QByteArray> k = keys, v = values;
    if (!password.isEmpty()) {
      k << "password";
      v << password.toUtf8();
    }
    std::vector<const char*> kp, vp;
    for (int i = 0; i < k.size(); ++i) {
      kp.push_back(k[i].constData());
      vp.push_back(v[i].constData());
    }
    kp.push_back(nullptr);
    vp.push_back(nullptr);
    return PQconnectdbParams(kp.data(), vp.data(), 0);
  };
  const QString server = QStringLiteral("%1:%2/%3").arg(host, port.isEmpty() ? QStringLiteral("5432") : port, database);
  FConn = connect({});
  if (PQstatus(FConn) != CONNECTION_OK && PQconnectionNeedsPassword(FConn) && PasswordPrompt()) {
    QString password;
    if (PasswordPrompt()(server, user, password)) {
      PQfinish(FConn);
      FConn = connect(password);
    }
    password.fill(QChar(0));
  }
  if (PQstatus(FConn) != CONNECTION_OK) {
    const QString detail = QString::fromUtf8(PQerrorMessage(FConn)).trimmed();
    PQfinish(FConn);
    FConn = nullptr;
    throw EDBEngineError(DbiErr::General, QStringLiteral("Cannot connect to the server %1.\n%2").arg(server, detail));
  }
  FPrefix = QStringLiteral("pg://%1/").arg(server);
  // The server's notices (a table that is not there to drop ...) are no errors.
  PQsetNoticeProcessor(FConn, [](void*, const char*) {}, nullptr);
  Run(QStringLiteral("SET search_path TO %1").arg(QuoteIdent(FSchema)));
}

void TPgDriver::EnsureServerObjects() {
  // Made once per server by whoever meets them missing; two programs
  // starting together may race, and the loser finds them made.
  auto ensure = [&](const QString& check, const QString& make) {
    if (PQntuples(Run(check, {FSchema}).get()) > 0) return;
    try {
      Run(make);
    } catch (const EDBEngineError&) {
      if (PQntuples(Run(check, {FSchema}).get()) == 0) throw;
    }
  };
  ensure(QStringLiteral("SELECT 1 FROM pg_collation c JOIN pg_namespace n ON n.oid = c.collnamespace "
                        "WHERE n.nspname = $1 AND c.collname = 'tvnocase'"),
         QStringLiteral("CREATE COLLATION %1.tvnocase (provider = icu, locale = 'el-u-ks-level1', deterministic = false)")
             .arg(QuoteIdent(FSchema)));
  ensure(QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                        "WHERE n.nspname = $1 AND c.relname = 'tv_sessions'"),
         QStringLiteral("CREATE TABLE %1.tv_sessions (pid integer PRIMARY KEY, username text, host text)")
             .arg(QuoteIdent(FSchema)));
}

TPgResult TPgDriver::Run(const QByteArray& sql, const QVariantList& params, const QString& path) {
  std::vector<TParamValue> encoded;
  for (const QVariant& v : params) encoded.push_back(EncodeParam(v));
  std::vector<const char*> values(encoded.size());
  std::vector<int> lengths(encoded.size()), formats(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    values[i] = encoded[i].Null ? nullptr : encoded[i].Data.constData();
    lengths[i] = int(encoded[i].Data.size());
    formats[i] = encoded[i].Binary ? 1 : 0;
  }
  TPgResult r(PQexecParams(FConn, sql.constData(), int(values.size()), nullptr, values.data(), lengths.data(),
                           formats.data(), 0));
  const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) RaisePg(FConn, r.get(), path);
  return r;
}

void TPgDriver::SetWriteWait(int ms) {
  Run(QStringLiteral("SET lock_timeout = %1").arg(std::max(ms, kBusyTimeoutMs)));
}

QByteArray TPgDriver::PreparedName(const QByteArray& sql, int params, const QString& path) {
  auto it = FPrepared.constFind(sql);
  if (it != FPrepared.constEnd()) return *it;
  const QByteArray name = "tv" + QByteArray::number(FPrepared.size() + 1);
  TPgResult r(PQprepare(FConn, name.constData(), sql.constData(), params, nullptr));
  if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) RaisePg(FConn, r.get(), path);
  FPrepared.insert(sql, name);
  return name;
}

std::unique_ptr<TDriverStatement> TPgDriver::Prepare(const QString& path, const QString& sql) {
  TTranslated t = Translate(sql, FSchema);
  QByteArray name = PreparedName(t.Sql, int(t.ParamNames.size()), path);
  return std::make_unique<TPgStatement>(*this, std::move(t), std::move(name), path);
}

std::unique_ptr<TDriverStatement> TPgDriver::PrepareQuery(const QString& sql) {
  return std::make_unique<TPgStatement>(*this, Translate(sql, FSchema), QByteArray(), QString());
}

// Command 1 gives the next number of a table (-1 when it has no counter),
// command 0 makes its counter; the row lock of the UPDATE serializes the
// programs numbering one table. The counter's key is the table's name
// without extension, as FAUTOINC keeps it on the embedded store, so that
// "FDrQuSuAna.DB" and "FDrQuSuAna" draw from one counter.
bool TPgDriver::PrepareNumbering() {
  if (FNumbering) return true;
  const QString schema = QuoteIdent(FSchema);
  TPgResult r = Run(QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                   "WHERE n.nspname = $1 AND p.proname = 'spautoinc'"),
                    {FSchema});
  if (PQntuples(r.get()) == 0) {
    try {
      Run(QStringLiteral(
              "CREATE FUNCTION %1.spautoinc(p_table text, p_command integer) RETURNS integer "
              "LANGUAGE plpgsql SET search_path = %1 AS $f$\n"
              "DECLARE v integer;\n"
              "BEGIN\n"
              "  p_table := split_part(upper(p_table), '.', 1);\n"
              "  IF p_command = 0 THEN\n"
              "    INSERT INTO fautoinc (tablename, autoinc) VALUES (p_table, 0) ON CONFLICT DO NOTHING;\n"
              "    RETURN 0;\n"
              "  END IF;\n"
              "  UPDATE fautoinc SET autoinc = greatest(coalesce(autoinc, 0) + 1, 1) WHERE tablename = p_table\n"
              "    RETURNING autoinc INTO v;\n"
              "  RETURN coalesce(v, -1);\n"
              "END $f$")
              .arg(schema));
    } catch (const EDBEngineError&) {
      // Another program made it meanwhile.
      if (PQntuples(Run(QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                       "WHERE n.nspname = $1 AND p.proname = 'spautoinc'"),
                        {FSchema}).get()) == 0)
        throw;
    }
  }
  FNumbering = true;
  return true;
}

// ---- tables ----

QString TPgDriver::TablePath(const QString& tableName) {
  QString name = TableFileName(tableName);
  // The file name the table was made with, when it exists.
  TPgResult r = Run(QStringLiteral("SELECT obj_description(c.oid, 'pg_class') FROM pg_class c JOIN pg_namespace n "
                                   "ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind = 'r'"),
                    {FSchema, QFileInfo(name).completeBaseName().toLower()});
  if (PQntuples(r.get()) > 0 && !PQgetisnull(r.get(), 0, 0)) {
    const QString stored = QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
    if (stored.compare(name, Qt::CaseInsensitive) == 0) name = stored;
  }
  return FPrefix + name;
}

Oid TPgDriver::TableOid(const QString& path) {
  const QString rel = RelName(path);
  auto it = FOids.constFind(rel);
  if (it != FOids.constEnd()) return *it;
  TPgResult r = Run(QStringLiteral("SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind = 'r'"),
                    {FSchema, rel});
  if (PQntuples(r.get()) == 0) return 0;  // not kept: another program may make it
  const Oid oid = Oid(QByteArray(PQgetvalue(r.get(), 0, 0)).toULongLong());
  FOids.insert(rel, oid);
  return oid;
}

void TPgDriver::Forget(const QString& path) {
  const Oid oid = FOids.take(RelName(path));
  FColumns.remove(oid);
  // Kept statements may name the table's old shape.
  for (auto it = FPrepared.constBegin(); it != FPrepared.constEnd(); ++it)
    PQclear(PQexec(FConn, QByteArray("DEALLOCATE " + it.value()).constData()));
  FPrepared.clear();
}

void TPgDriver::GetTableNames(QStringList& names, bool withExtensions) {
  names.clear();
  TPgResult r = Run(QStringLiteral("SELECT obj_description(c.oid, 'pg_class') AS f FROM pg_class c JOIN pg_namespace n "
                                   "ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relkind = 'r' ORDER BY lower(obj_description(c.oid, 'pg_class'))"),
                    {FSchema});
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    if (PQgetisnull(r.get(), i, 0)) continue;  // not a data file of the system
    const QString file = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
    names << (withExtensions ? file : QFileInfo(file).completeBaseName());
  }
}

bool TPgDriver::ColumnInfo(Oid table, int column, QString& name, TFieldType& type, int& size) {
  auto it = FColumns.find(table);
  if (it == FColumns.end()) {
    QHash<int, TColumn> columns;
    TPgResult r = Run(QStringLiteral("SELECT attnum, col_description(attrelid, attnum) FROM pg_attribute "
                                     "WHERE attrelid = $1::oid AND attnum > 0 AND NOT attisdropped"),
                      {qint64(table)});
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      const QStringList parts = QString::fromUtf8(PQgetvalue(r.get(), i, 1)).split(u'\t');
      TColumn c;
      if (parts.size() != 2 || !ParseDeclaredType(parts[1], c.Type, c.Size)) continue;
      c.Name = parts[0];
      columns.insert(QByteArray(PQgetvalue(r.get(), i, 0)).toInt(), c);
    }
    it = FColumns.insert(table, columns);
  }
  auto c = it->constFind(column);
  if (c == it->constEnd()) return false;
  name = c->Name;
  type = c->Type;
  size = c->Size;
  return true;
}

// ---- definitions and schema ----

QString TPgDriver::IndexComment(const QString& name, const QString& fields, TIndexOptions options) {
  return QStringLiteral("%1\t%2\t%3").arg(name, fields).arg(int(options));
}

TTableShape TPgDriver::ReadDefinitions(const QString& path, TFieldDefs& fields, TIndexDefs& indexes) {
  const Oid oid = TableOid(path);
  if (!oid) throw EDBEngineError(DbiErr::NoSuchTable, QStringLiteral("Table does not exist.\nTable: %1").arg(path));
  FColumns.remove(oid);
  fields.Clear();
  TPgResult r = Run(QStringLiteral("SELECT attname, col_description(attrelid, attnum), attnotnull FROM pg_attribute "
                                   "WHERE attrelid = $1::oid AND attnum > 0 AND NOT attisdropped ORDER BY attnum"),
                    {qint64(oid)}, path);
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    const QString column = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
    if (column == kRowId) continue;
    const QStringList parts = QString::fromUtf8(PQgetvalue(r.get(), i, 1)).split(u'\t');
    TFieldType type = ftMemo;
    int size = 0;
    QString name = column;
    if (parts.size() == 2 && ParseDeclaredType(parts[1], type, size)) name = parts[0];
    fields.Add(name, type, size, *PQgetvalue(r.get(), i, 2) == 't');
  }
  indexes.Clear();
  TPgResult ix = Run(QStringLiteral("SELECT obj_description(indexrelid, 'pg_class') FROM pg_index "
                                    "WHERE indrelid = $1::oid ORDER BY indexrelid"),
                     {qint64(oid)}, path);
  QList<TIndexDef> defs;
  for (int i = 0; i < PQntuples(ix.get()); ++i) {
    const QStringList parts = QString::fromUtf8(PQgetvalue(ix.get(), i, 0)).split(u'\t');
    if (parts.size() != 3) continue;  // the row id's own index, or one the system did not make
    TIndexDef d;
    d.Name = parts[0];
    d.Fields = parts[1];
    d.Options = TIndexOptions(parts[2].toInt());
    if (d.Options & ixPrimary) defs.prepend(d);
    else defs.append(d);
  }
  for (const TIndexDef& d : defs) indexes.Add(d.Name, d.Fields, d.Options);
  return {RelName(path), kRowId};
}

void TPgDriver::CreateIndex(const QString& rel, const TFieldDefs& fields, const QString& name, const QString& fieldNames,
                            TIndexOptions options) {
  const bool primary = (options & ixPrimary) || name.isEmpty() || name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
  if (primary) options |= ixPrimary | ixUnique;
  QStringList cols;
  for (const QString& f : SplitFieldNames(fieldNames)) {
    const int at = fields.IndexOf(f);
    if (at < 0) throw EDBEngineError(DbiErr::InvalidParam, QStringLiteral("Field '%1' not found").arg(f));
    cols << Ident(f) + Collate(options & ixCaseInsensitive, fields.Items(at).DataType) +
                ((options & ixDescending) ? QStringLiteral(" DESC") : QString());
  }
  if (cols.isEmpty()) throw EDBEngineError(DbiErr::InvalidParam, QStringLiteral("An index needs at least one field."));
  const QString index = rel + QStringLiteral("__") + (primary ? QStringLiteral("primary") : name.toLower());
  Run(QStringLiteral("CREATE %1INDEX %2 ON %3.%4 (%5)")
          .arg((options & ixUnique) ? QStringLiteral("UNIQUE ") : QString(), QuoteIdent(index), QuoteIdent(FSchema),
               QuoteIdent(rel), cols.join(QStringLiteral(", "))));
  Run(QStringLiteral("COMMENT ON INDEX %1.%2 IS %3")
          .arg(QuoteIdent(FSchema), QuoteIdent(index), Literal(IndexComment(primary ? QString() : name, fieldNames, options))));
}

void TPgDriver::CreateTable(const QString& path, const TFieldDefs& fields, const TIndexDefs& indexes) {
  const QString rel = RelName(path);
  const QString table = QuoteIdent(FSchema) + u'.' + QuoteIdent(rel);
  QStringList cols{QStringLiteral("tv_rowid bigint GENERATED BY DEFAULT AS IDENTITY CONSTRAINT %1 PRIMARY KEY")
                       .arg(QuoteIdent(rel + QStringLiteral("__tvrowid")))};
  for (const TFieldDef& d : fields.List())
    cols << Ident(d.Name) + u' ' + ServerType(d.DataType) + (d.Required ? QStringLiteral(" NOT NULL") : QString());
  TDriverTransaction txn(*this);
  Run(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, cols.join(QStringLiteral(", "))), {}, path);
  Run(QStringLiteral("COMMENT ON TABLE %1 IS %2").arg(table, Literal(QFileInfo(path).fileName())));
  for (const TFieldDef& d : fields.List())
    Run(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
            .arg(table, Ident(d.Name), Literal(d.Name + u'\t' + DeclaredType(d.DataType, d.Size))));
  for (const TIndexDef& ix : indexes.List()) CreateIndex(rel, fields, ix.Name, ix.Fields, ix.Options);
  txn.Commit();
  Forget(path);
}

void TPgDriver::DeleteTable(const QString& path) {
  Run(QStringLiteral("DROP TABLE %1.%2").arg(QuoteIdent(FSchema), QuoteIdent(RelName(path))), {}, path);
  Forget(path);
}

void TPgDriver::RenameTable(const QString& path, const QString& target) {
  const QString from = RelName(path), to = RelName(target);
  if (from != to && TableOid(target))
    throw EDBEngineError(DbiErr::TableExists, QStringLiteral("Table already exists.\nTable: %1").arg(target));
  const Oid oid = TableOid(path);
  TDriverTransaction txn(*this);
  if (from != to) {
    Run(QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3").arg(QuoteIdent(FSchema), QuoteIdent(from), QuoteIdent(to)), {}, path);
    // The indexes carry the table's name, so that a new table of the old name can have its own.
    TPgResult r = Run(QStringLiteral("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                     "WHERE i.indrelid = $1::oid"),
                      {qint64(oid)});
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      const QString index = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
      if (!index.startsWith(from + QStringLiteral("__"))) continue;
      Run(QStringLiteral("ALTER INDEX %1.%2 RENAME TO %3")
              .arg(QuoteIdent(FSchema), QuoteIdent(index), QuoteIdent(to + index.mid(from.size()))));
    }
  }
  Run(QStringLiteral("COMMENT ON TABLE %1.%2 IS %3").arg(QuoteIdent(FSchema), QuoteIdent(to), Literal(QFileInfo(target).fileName())));
  txn.Commit();
  Forget(path);
  Forget(target);
}

void TPgDriver::AddColumn(const QString& path, const TTableShape& shape, const QString& name, TFieldType type, int size) {
  const QString table = QuoteIdent(FSchema) + u'.' + QuoteIdent(shape.Inner);
  TDriverTransaction txn(*this);
  Run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, Ident(name), ServerType(type)), {}, path);
  Run(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3").arg(table, Ident(name), Literal(name + u'\t' + DeclaredType(type, size))));
  txn.Commit();
  Forget(path);
}

void TPgDriver::AddIndex(const QString& path, const TTableShape& shape, const QString& name, const QString& fields,
                         TIndexOptions options) {
  TFieldDefs defs(nullptr);
  TIndexDefs indexes(nullptr);
  ReadDefinitions(path, defs, indexes);
  TDriverTransaction txn(*this);
  CreateIndex(shape.Inner, defs, name, fields, options);
  txn.Commit();
}

void TPgDriver::DeleteIndex(const QString& path, const TTableShape& shape, const QString& name) {
  const QString index = shape.Inner + QStringLiteral("__") + (name.isEmpty() ? QStringLiteral("primary") : name.toLower());
  Run(QStringLiteral("DROP INDEX %1.%2").arg(QuoteIdent(FSchema), QuoteIdent(index)), {}, path);
  Forget(path);
}

void TPgDriver::Pack(const QString& path, const TTableShape& shape) {
  const QString table = QuoteIdent(FSchema) + u'.' + QuoteIdent(shape.Inner);
  // VACUUM runs outside transactions only; inside one the statistics are renewed.
  Run(InTransaction() ? QStringLiteral("ANALYZE %1").arg(table) : QStringLiteral("VACUUM (ANALYZE) %1").arg(table), {}, path);
}

void TPgDriver::RegenerateIndexes(const QString& path, const TTableShape& shape) {
  Run(QStringLiteral("REINDEX TABLE %1.%2").arg(QuoteIdent(FSchema), QuoteIdent(shape.Inner)), {}, path);
}

// ---- locks ----

// Advisory lock keys: a table's use is the one-key lock of its oid
// (objsubid 1 in pg_locks), a record's the two-key lock of the table's oid
// and the record's id (objsubid 2).
qint32 Key32(qint64 v) { return qint32(quint32(quint64(v))); }

void TPgLocks::Start(const QString& userName) {
  const QString pid = QString::number(PQbackendPID(FDriver.Conn()));
  FSessionId = QStringLiteral("pg:") + pid;
  FDriver.Run(QStringLiteral("INSERT INTO tv_sessions (pid, username, host) VALUES (pg_backend_pid(), $1, $2) "
                             "ON CONFLICT (pid) DO UPDATE SET username = excluded.username, host = excluded.host"),
              {userName, QHostInfo::localHostName()});
}

void TPgLocks::SetUserName(const QString& name) {
  FDriver.Run(QStringLiteral("UPDATE tv_sessions SET username = $1 WHERE pid = pg_backend_pid()"), {name});
}

bool TPgLocks::SessionAlive(const QString& sessionId) {
  if (sessionId == FSessionId) return true;
  if (!sessionId.startsWith(QLatin1String("pg:"))) return false;
  TPgResult r = FDriver.Run(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = $1::int"), {sessionId.mid(3).toLongLong()});
  return PQntuples(r.get()) > 0;
}

bool TPgLocks::OtherHolder(const QString& file, int sub, bool exclusiveOnly, TLockHolder* holder) {
  const Oid oid = FDriver.TableOid(file);
  if (!oid) return false;
  TPgResult r = FDriver.Run(
      QStringLiteral("SELECT l.pid, s.username, s.host FROM pg_locks l LEFT JOIN tv_sessions s ON s.pid = l.pid "
                     "WHERE l.locktype = 'advisory' AND l.database = (SELECT oid FROM pg_database WHERE datname = "
                     "current_database()) AND l.%1 = $1::oid AND l.objsubid = $2::int AND l.granted AND "
                     "l.pid <> pg_backend_pid()%2 LIMIT 1")
          .arg(sub == 1 ? QStringLiteral("objid") : QStringLiteral("classid"),
               exclusiveOnly ? QStringLiteral(" AND l.mode = 'ExclusiveLock'") : QString()),
      {qint64(oid), sub});
  if (PQntuples(r.get()) == 0) return false;
  if (holder) {
    holder->SessionId = QStringLiteral("pg:") + QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
    holder->UserName = QString::fromUtf8(PQgetvalue(r.get(), 0, 1));
    holder->Host = QString::fromUtf8(PQgetvalue(r.get(), 0, 2));
  }
  return true;
}

bool TPgLocks::TryLockRecord(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) {
  const TRecordKey key{file, recordId};
  auto it = FRecords.constFind(key);
  if (it != FRecords.constEnd()) {
    if (*it == cursor) return true;
    if (holder) {
      holder->SessionId = FSessionId;
      holder->CursorId = *it;
    }
    return false;
  }
  const Oid oid = FDriver.TableOid(file);
  TPgResult r = FDriver.Run(QStringLiteral("SELECT pg_try_advisory_lock($1::int, $2::int)"), {Key32(oid), Key32(recordId)});
  if (*PQgetvalue(r.get(), 0, 0) == 't') {
    FRecords.insert(key, cursor);
    return true;
  }
  if (holder) {
    // The holder as the server knows it; one that has just let go reads as nobody.
    TPgResult h = FDriver.Run(
        QStringLiteral("SELECT l.pid, s.username, s.host FROM pg_locks l LEFT JOIN tv_sessions s ON s.pid = l.pid "
                       "WHERE l.locktype = 'advisory' AND l.classid = $1::oid AND l.objid = $2::oid AND l.objsubid = 2 "
                       "AND l.granted AND l.pid <> pg_backend_pid() LIMIT 1"),
        {qint64(oid), qint64(quint32(Key32(recordId)))});
    if (PQntuples(h.get()) > 0) {
      holder->SessionId = QStringLiteral("pg:") + QString::fromUtf8(PQgetvalue(h.get(), 0, 0));
      holder->UserName = QString::fromUtf8(PQgetvalue(h.get(), 0, 1));
      holder->Host = QString::fromUtf8(PQgetvalue(h.get(), 0, 2));
    }
  }
  return false;
}

void TPgLocks::UnlockRecord(const QString& file, qint64 recordId, qint64 cursor) {
  const TRecordKey key{file, recordId};
  auto it = FRecords.find(key);
  if (it == FRecords.end() || *it != cursor) return;
  FRecords.erase(it);
  const Oid oid = FDriver.TableOid(file);
  if (oid) FDriver.Run(QStringLiteral("SELECT pg_advisory_unlock($1::int, $2::int)"), {Key32(oid), Key32(recordId)});
}

void TPgLocks::UnlockCursor(qint64 cursor) {
  QList<TRecordKey> keys;
  for (auto it = FRecords.constBegin(); it != FRecords.constEnd(); ++it)
    if (*it == cursor) keys << it.key();
  for (const TRecordKey& k : keys) UnlockRecord(k.File, k.Id, cursor);
}

bool TPgLocks::TryUseTable(const QString& file, qint64 cursor, bool exclusive, TLockHolder* holder) {
  for (auto it = FUses.constBegin(); it != FUses.constEnd(); ++it) {
    if (it.key() == cursor || it->File.compare(file, Qt::CaseInsensitive) != 0) continue;
    if (exclusive || it->Exclusive) {
      if (holder) {
        holder->SessionId = FSessionId;
        holder->CursorId = it.key();
      }
      return false;
    }
  }
  const Oid oid = FDriver.TableOid(file);
  if (!oid) return true;
  TPgResult r = FDriver.Run(exclusive ? QStringLiteral("SELECT pg_try_advisory_lock($1::bigint)")
                                      : QStringLiteral("SELECT pg_try_advisory_lock_shared($1::bigint)"),
                            {qint64(oid)});
  if (*PQgetvalue(r.get(), 0, 0) != 't') {
    if (holder) OtherHolder(file, 1, !exclusive, holder);
    return false;
  }
  FUses.insert(cursor, TUse{file, exclusive});
  return true;
}

void TPgLocks::ReleaseTable(const QString& file, qint64 cursor) {
  auto it = FUses.find(cursor);
  if (it == FUses.end()) return;
  const bool exclusive = it->Exclusive;
  FUses.erase(it);
  const Oid oid = FDriver.TableOid(file);
  if (!oid) return;
  FDriver.Run(exclusive ? QStringLiteral("SELECT pg_advisory_unlock($1::bigint)")
                        : QStringLiteral("SELECT pg_advisory_unlock_shared($1::bigint)"),
              {qint64(oid)});
}

bool TPgLocks::TableInUse(const QString& file, qint64 exceptCursor, bool otherSessionsOnly, TLockHolder* holder) {
  if (!otherSessionsOnly) {
    for (auto it = FUses.constBegin(); it != FUses.constEnd(); ++it) {
      if (it.key() == exceptCursor || it->File.compare(file, Qt::CaseInsensitive) != 0) continue;
      if (holder) {
        holder->SessionId = FSessionId;
        holder->CursorId = it.key();
      }
      return true;
    }
  }
  return OtherHolder(file, 1, false, holder);
}

bool TPgLocks::ExclusiveUseByOthers(const QString& file, TLockHolder* holder) { return OtherHolder(file, 1, true, holder); }

bool TPgLocks::RecordsLockedByOthers(const QString& file, TLockHolder* holder) { return OtherHolder(file, 2, false, holder); }

void TPgLocks::ForgetFile(const QString& file) {
  for (auto it = FRecords.begin(); it != FRecords.end();) {
    if (it.key().File == file) it = FRecords.erase(it);
    else ++it;
  }
  for (auto it = FUses.begin(); it != FUses.end();) {
    if (it->File == file) it = FUses.erase(it);
    else ++it;
  }
}

}  // namespace

void SetPasswordPrompt(TPasswordPrompt prompt) { PasswordPrompt() = std::move(prompt); }

std::unique_ptr<TDriver> CreatePgDriver(const QStringList& params, const QString& userName) {
  return std::make_unique<TPgDriver>(params, userName);
}

}  // namespace tvdb
