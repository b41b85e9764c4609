/*
 * Drives a PostgreSQL server through libpq for the dataset layer. SQL from the datasets is
 * translated, prepared once per connection, cached by its text, and run through TPgStatement,
 * which executes on first use and reads values from the server's text results. TPgDriver keeps
 * per-connection caches: prepared names by translated text, translated statements by source text,
 * and column metadata by table oid. Forget clears these caches whenever a table's shape changes.
 * Inside a transaction, a write is wrapped in a savepoint sent as one pipeline, so its failure
 * does not spoil the transaction. Definitions live in catalogue comments: a table's holds its file
 * name, a column's its name and declared type joined by a tab, and an index's its name, fields and
 * options.
 */
#include "platform/db/pgdriver.h"
#include "platform/db/dbtexts.h"

#include <QVarLengthArray>
#include <limits>

#include "platform/db/fielddefs.h"
#include "platform/db/pgdriver_p.h"
#include "platform/db/values.h"

namespace tvdb {

namespace pg {

namespace {

// The hidden identity column every created table starts with; it is the server's primary key, and
// ReadDefinitions skips it.
const QString kRowId = QStringLiteral("tv_rowid");
// A row's version: the transaction that wrote it last, changed by every
// update of the row (an update writes a new row version).
const QString kRowVersion = QStringLiteral("xmin");
// How a record's insert ends: its row id, then its version.
const QString kInsertReturning = QStringLiteral(" RETURNING ") + kRowId + QStringLiteral(", ") + kRowVersion;
// The name the datasets write for the case-insensitive collation (see Translate).
const QString kCollation = QStringLiteral("tvnocase");

// Only these two field types take the case-insensitive collation and folded index keys.
bool IsTextType(TFieldType type) { return type == ftString || type == ftMemo; }

// Throws the server's failure as EDBEngineError. The SQLSTATE picks the engine's code and message,
// which is then tied to the path; the server's own text follows as a second General error when it
// is non-empty and differs. With no result, the state is empty, the connection's last message is
// the detail, and the code is General.
[[noreturn]] void RaisePg(PGconn* conn, const PGresult* res, const QString& path) {
  const QByteArray state = res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray();
  // Prefers the result's message; an empty one falls back to the connection's last error.
  const QString detail =
      QString::fromUtf8(res && *PQresultErrorMessage(res) ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed();
  int code = DbiErr::General;
  QString message;
  // 23505 is PostgreSQL's unique violation, and 23502 below is its not-null violation.
  if (state == "23505") {
    code = DbiErr::KeyViol;
    message = dbtext::KeyViolation();
  } else if (state == "23502") {
    code = DbiErr::RequiredValue;
    message = dbtext::ValueRequired();
  } else if (state == "55P03" || state == "40P01" || state == "40001") {
    code = DbiErr::TableBusy;
    message = dbtext::TableBusy();
  } else if (state == "42P01") {
    code = DbiErr::NoSuchTable;
    message = dbtext::TableMissing();
  } else if (state == "42P07") {
    code = DbiErr::TableExists;
    message = dbtext::TableExists();
  } else if (state == "42501") {
    code = DbiErr::InsufficientRights;
    message = QStringLiteral("Ο χρήστης του διακομιστή δεν έχει το δικαίωμα για αυτή την εργασία.\n") + detail;
  } else if (state.startsWith("42")) {
    code = DbiErr::InvalidQuery;
    message = dbtext::EngineFailed();
  } else {
    message = dbtext::EngineFailed();
  }
  message = dbtext::OnTable(message, path);
  QList<TDBError> errors{TDBError{code, message}};
  if (detail != message && !detail.isEmpty()) errors << TDBError{DbiErr::General, detail};
  throw EDBEngineError(errors);
}

// ---- statements ----

class TPgStatement final : public TDriverStatement {
 public:
  // A kept statement (`prepared` its server name) or one for a single use.
  TPgStatement(TPgDriver& driver, TTranslated sql, QByteArray prepared, QString path)
      : FDriver(driver), FSql(std::move(sql)), FPrepared(std::move(prepared)), FPath(std::move(path)) {
    // One slot per named parameter; Bind fills them by 1-based index, and unbound slots keep the
    // value they were built with.
    FParams.resize(size_t(FSql.ParamNames.size()));
  }
  // 1-based, as ParamName; 0 or past the count throws InvalidParam. Binding after the first
  // Execute does not change the result already held, since Execute runs once.
  void Bind(int index, const QVariant& value) override {
    if (index < 1 || index > int(FParams.size()))
      throw EDBEngineError(DbiErr::InvalidParam, dbtext::NoParameter());
    FParams[size_t(index - 1)] = EncodeParam(value);
  }
  int ParamCount() const override { return int(FParams.size()); }
  QString ParamName(int index) const override { return FSql.ParamNames.value(index - 1); }
  // Executes on the first call, then moves FRow on from -1. The first Step lands on row 0, and
  // Step returns false once past the last row, at once for an empty result.
  bool Step() override {
    Execute();
    return ++FRow < FRows;
  }
  // Column queries force execution too, so metadata always comes from the real result.
  int ColumnCount() const override {
    Execute();
    return PQnfields(FResult.get());
  }
  // The name the column's catalogue comment declares when the result column maps to one, else the
  // server's own label.
  QString ColumnName(int col) const override {
    Execute();
    QString name;
    TFieldType type;
    int size;
    if (TableColumn(col, name, type, size)) return name;
    return QString::fromUtf8(PQfname(FResult.get(), col));
  }
  // True only when the column comes straight from a table column with a parsable declared type;
  // type and size are then that declaration.
  bool ColumnFieldType(int col, TFieldType& type, int& size) const override {
    Execute();
    QString name;
    return TableColumn(col, name, type, size);
  }
  // A null reads as 0, since libpq gives its text as empty.
  qint64 Int64(int col) const override { return Text(col).toLongLong(); }
  // Needs a Step that returned true, as FRow indexes the current row and no execution happens
  // here.
  QVariant Value(int col, TFieldType type) const override {
    PGresult* r = FResult.get();
    if (PQgetisnull(r, FRow, col)) return {};
    // The common kinds straight from the text the server sent; the rest as
    // NativeToValue converts a stored value.
    const Oid kind = PQftype(r, col);
    const bool integral = kind == kInt2Oid || kind == kInt4Oid || kind == kInt8Oid;
    switch (type) {
      case ftString:
      case ftMemo:
        // Only a server text column is read directly; a column of any other server type goes
        // through NativeToValue. Empty text reads as null, so an empty string and null come back
        // alike.
        if (kind != kTextOid) break;
        if (PQgetlength(r, FRow, col) == 0) return {};
        return QString::fromUtf8(PQgetvalue(r, FRow, col), PQgetlength(r, FRow, col));
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftAutoInc:
      case ftLargeint: {
        if (!integral) break;
        const qint64 i = Text(col).toLongLong();
        // Range check by target type: 70000 into ftSmallint or ftWord raises, while 70000 into
        // ftInteger fits; ftLargeint takes any qint64.
        const bool fits = type == ftLargeint || (type == ftSmallint && i >= -32768 && i <= 32767) ||
                          (type == ftWord && i >= 0 && i <= 65535) ||
                          ((type == ftInteger || type == ftAutoInc) && i >= std::numeric_limits<int>::min() &&
                           i <= std::numeric_limits<int>::max());
        if (!fits) RaiseValueDoesNotFit(FPath, ColumnName(col));
        return type == ftLargeint ? QVariant(i) : QVariant(int(i));
      }
      case ftFloat:
      case ftCurrency:
        // Only float8 is read directly; float4 and numeric take the Native path, which also yields
        // a double.
        if (kind == kFloat8Oid) return Text(col).toDouble();
        break;
      case ftBoolean:
        // An integer column counts as true when non-zero; a server boolean goes through Native,
        // which gives 1 or 0.
        if (integral) return Text(col).toLongLong() != 0;
        break;
      default: break;
    }
    bool fits = true;
    QVariant v = NativeToValue(Native(col), type, fits);
    if (!fits) RaiseValueDoesNotFit(FPath, ColumnName(col));
    return v;
  }
  // Maps the server type oid to the engine's native kinds: integers and oids as qint64, floating
  // and numeric as double, bool as 0 or 1, bytea as unescaped bytes, and anything else as UTF-8
  // text.
  QVariant Native(int col) const override {
    PGresult* r = FResult.get();
    if (PQgetisnull(r, FRow, col)) return {};
    const char* text = PQgetvalue(r, FRow, col);
    switch (PQftype(r, col)) {
      // Text-format booleans arrive as 't' or 'f'.
      case kBoolOid: return QVariant(qint64(*text == 't' ? 1 : 0));
      case kInt2Oid:
      case kInt4Oid:
      case kInt8Oid:
      case kOidOid: return QVariant(Text(col).toLongLong());
      case kFloat4Oid:
      case kFloat8Oid:
      case kNumericOid: return QVariant(Text(col).toDouble());
      case kByteaOid: {
        size_t length = 0;
        // libpq allocates the unescaped copy; it is copied into the QByteArray and then released
        // with PQfreemem.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return QVariant(out);
      }
      default: return QVariant(QString::fromUtf8(text, PQgetlength(r, FRow, col)));
    }
  }
  // The row count from the command tag; commands whose tag carries no count give an empty string,
  // and so 0.
  int Changes() const override { return QByteArray(PQcmdTuples(FResult.get())).toInt(); }
  // The text of a column of the current row, as the server sent it.
  QByteArrayView Text(int col) const {
    return QByteArrayView(PQgetvalue(FResult.get(), FRow, col), PQgetlength(FResult.get(), FRow, col));
  }
  // Reads the held result without executing, so it needs a prior Step. For a dataset insert,
  // column 0 is tv_rowid, as kInsertReturning lists it first; with no result or no row it gives 0.
  qint64 InsertedId() const override {
    PGresult* r = FResult.get();
    return r && PQntuples(r) > 0 && PQnfields(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : 0;
  }

 private:
  // Maps a result column to its table column through the table oid and attribute number libpq
  // reports; computed columns have neither. The label must also equal the declared name
  // lower-cased, so an aliased column keeps its label and gets no declared type.
  bool TableColumn(int col, QString& name, TFieldType& type, int& size) const {
    const Oid table = PQftable(FResult.get(), col);
    const int number = PQftablecol(FResult.get(), col);
    if (table == InvalidOid || number <= 0) return false;
    if (!FDriver.ColumnInfo(table, number, name, type, size)) return false;
    return QString::fromUtf8(PQfname(FResult.get(), col)) == name.toLower();
  }
  // Runs at most once per object: the first call stores the result, and later calls return at
  // once. The arrays point into FParams, which outlives the call.
  void Execute() const {
    if (FResult) return;
    // On the stack for a record's fields: a statement runs per record.
    const qsizetype n = qsizetype(FParams.size());
    QVarLengthArray<const char*, 32> values(n);
    QVarLengthArray<int, 32> lengths(n), formats(n);
    QVarLengthArray<Oid, 32> types(n);
    for (qsizetype i = 0; i < n; ++i) {
      const TParamValue& p = FParams[size_t(i)];
      values[i] = p.Null ? nullptr : p.Data.constData();
      lengths[i] = int(p.Data.size());
      formats[i] = p.Binary ? 1 : 0;
      types[i] = p.Type;
    }
    // Key-checked inserts go without the savepoint (guarded false). A duplicate key then brings no
    // server error, only zero returned rows, which the next line turns into KeyViol.
    TPgResult result = FDriver.Execute(FPrepared, FSql.Sql, int(values.size()), types.data(), values.data(),
                                       lengths.data(), formats.data(), FPath, !FSql.KeyCheckedInsert);
    if (FSql.KeyCheckedInsert && PQntuples(result.get()) == 0)
      throw EDBEngineError(DbiErr::KeyViol, dbtext::OnTable(dbtext::KeyViolation(), FPath));
    FRows = PQntuples(result.get());
    FResult = std::move(result);
  }

  // A reference: a statement must not outlive its driver.
  TPgDriver& FDriver;
  TTranslated FSql;
  // The server name of the kept statement; empty sends the text as a one-off query.
  QByteArray FPrepared;
  QString FPath;
  std::vector<TParamValue> FParams;
  // Mutable because the const column accessors execute on demand.
  mutable TPgResult FResult;
  mutable int FRows = 0;
  int FRow = -1;
};

}  // namespace

// Creates in the driver's schema the collation and the three SQL functions that translated SQL and
// folded indexes call, plus the tv_sessions table, each only when a catalogue check finds it
// absent.
void TPgDriver::EnsureServerObjects() {
  // Made once per schema by whoever meets them missing; two programs
  // starting together may race, and the loser finds them made.
  const QString schema = QuoteIdent(FSchema);
  // make runs only when check returns no rows. If make throws, the check runs again, and the error
  // is rethrown only when the object is still missing.
  auto ensure = [&](const QString& check, const std::function<void()>& make) {
    if (PQntuples(Run(check, {FSchema}).get()) > 0) return;
    try {
      make();
    } catch (const EDBEngineError&) {
      if (PQntuples(Run(check, {FSchema}).get()) == 0) throw;
    }
  };
  // The name is spliced into the SQL text as a literal, so only the fixed names below are passed.
  auto function = [&](const char* name) {
    return QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                          "WHERE n.nspname = $1 AND p.proname = '%1'").arg(QLatin1String(name));
  };
  // Letter case per code point, as the embedded store changes it: the C
  // locale's Unicode tables, or ICU's root where the server lacks that locale.
  ensure(QStringLiteral("SELECT 1 FROM pg_collation c JOIN pg_namespace n ON n.oid = c.collnamespace "
                        "WHERE n.nspname = $1 AND c.collname = 'tvupper'"),
         [&] {
           try {
             Run(QStringLiteral("CREATE COLLATION %1.tvupper (provider = libc, locale = 'C.UTF-8')").arg(schema));
           } catch (const EDBEngineError&) {
             Run(QStringLiteral("CREATE COLLATION %1.tvupper (provider = icu, locale = 'und')").arg(schema));
           }
         });
  // The case-insensitive comparison of the embedded store (collation.h):
  // the text without accents and other combining marks, in capitals,
  // compared by code point. Indexes are made on it, so it is immutable.
  ensure(function("tvfold"), [&] {
    // Needs the tvupper collation made just above, so the order of these ensures matters. NFD
    // splits an accented letter into base and mark, and the class removes the marks; for example
    // 'é' becomes 'e' plus U+0301, then 'E'. STRICT makes a null input give null.
    Run(QStringLiteral("CREATE FUNCTION %1.tvfold(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                       "RETURN upper(regexp_replace(normalize(t, NFD), "
                       "'[\\u0300-\\u036F\\u0483-\\u0489\\u1AB0-\\u1AFF\\u1DC0-\\u1DFF\\u20D0-\\u20FF\\uFE20-\\uFE2F]', "
                       "'', 'g') COLLATE %1.tvupper)")
            .arg(schema));
  });
  // tvupper and tvlower apply the same collation as tvfold but keep combining marks.
  ensure(function("tvupper"), [&] {
    Run(QStringLiteral("CREATE FUNCTION %1.tvupper(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                       "RETURN upper(t COLLATE %1.tvupper)")
            .arg(schema));
  });
  ensure(function("tvlower"), [&] {
    Run(QStringLiteral("CREATE FUNCTION %1.tvlower(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                       "RETURN lower(t COLLATE %1.tvupper)")
            .arg(schema));
  });
  // One row per server process id, which is its primary key.
  ensure(QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                        "WHERE n.nspname = $1 AND c.relname = 'tv_sessions'"),
         [&] { Run(QStringLiteral("CREATE TABLE %1.tv_sessions (pid integer PRIMARY KEY, username text, host text)").arg(schema)); });
}

// Runs one statement outside any savepoint and throws on anything but a row set or command
// success. Parameter types are left for the server to infer (null types), while Execute passes
// each parameter's type. A missing result counts as fatal, and RaisePg then reports the
// connection's message.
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
  TPgResult r = Exchange([&] {
    return PQsendQueryParams(FConn, sql.constData(), int(values.size()), nullptr, values.data(), lengths.data(),
                             formats.data(), 0);
  });
  const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) RaisePg(FConn, r.get(), path);
  return r;
}

// Runs a TPgStatement's statement, by name when kept prepared, else as a one-off text query.
// Outside a transaction, or when unguarded, this is a single exchange. Inside one, the statement
// goes between SAVEPOINT and RELEASE in a single pipeline, so its failure can be rolled back to
// the savepoint.
TPgResult TPgDriver::Execute(const QByteArray& prepared, const QByteArray& sql, int count, const Oid* types,
                             const char* const* values, const int* lengths, const int* formats, const QString& path,
                             bool guarded) {
  EnsureConnected();
  // A statement kept prepared on a connection that was made again since is
  // prepared anew on this one.
  QByteArray name = prepared;
  // A name FPrepared no longer holds for this text is stale, so PreparedName prepares the text
  // anew and gives the new name.
  if (!name.isEmpty() && FPrepared.value(sql) != name) name = PreparedName(sql, count, path);
  auto send = [&]() {
    return name.isEmpty() ? PQsendQueryParams(FConn, sql.constData(), count, types, values, lengths, formats, 0)
                          : PQsendQueryPrepared(FConn, name.constData(), count, values, lengths, formats, 0);
  };
  auto failed = [](const PGresult* r) {
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK;
  };
  if (!InTransaction() || !guarded) {
    TPgResult r = Exchange(send);
    if (failed(r.get())) RaisePg(FConn, r.get(), path);
    return r;
  }
  // The savepoint's two statements are prepared once, as the server parses
  // nothing again for them.
  const QByteArray savepoint = PreparedName(QByteArrayLiteral("SAVEPOINT tv_write"), 0, path);
  const QByteArray release = PreparedName(QByteArrayLiteral("RELEASE SAVEPOINT tv_write"), 0, path);
  EnsureConnected();
  // Pipeline mode sends the three statements and the sync without waiting for each answer; with no
  // result, RaisePg reports the connection's message.
  if (PQenterPipelineMode(FConn) != 1) RaisePg(FConn, nullptr, path);
  auto sendPrepared = [&](const QByteArray& name) {
    return PQsendQueryPrepared(FConn, name.constData(), 0, nullptr, nullptr, nullptr, 0);
  };
  // The && chain stops at the first failed send, and any failed send or sync goes to RaiseLost.
  bool sent = sendPrepared(savepoint) == 1 && send() == 1 && sendPrepared(release) == 1;
  sent = sent && PQpipelineSync(FConn) == 1;
  if (!sent) RaiseLost(true);
  // Each step's results end with a null; the sync's result ends the round,
  // and with it the pipeline, before any other statement is sent.
  TPgResult results[3];
  // step counts the nulls that end the savepoint's, the statement's and the release's results;
  // only the first result of each is kept. Normally: result, null, result, null, result, null,
  // then the sync result. after bounds how many non-sync results are taken before giving up.
  int step = 0, after = 0;
  TAnswer answer;
  answer.InTransaction = true;
  answer.Deadline = QDeadlineTimer(FTimeoutMs);
  answer.Take = [&](PGresult* r) {
    if (step < 3) {
      if (!r) ++step;
      else if (!results[step]) results[step].reset(r);
      else PQclear(r);
      return false;
    }
    // A null after the three steps on a broken connection means the sync will never come.
    if (!r && PQstatus(FConn) != CONNECTION_OK) RaiseLost(true);
    const bool sync = r && PQresultStatus(r) == PGRES_PIPELINE_SYNC;
    PQclear(r);
    if (!sync && ++after < 8) return false;
    PQexitPipelineMode(FConn);
    return true;
  };
  Collect(answer);
  // Only when the savepoint itself took: the failed statement has left the transaction in an error
  // state, and rolling back to tv_write clears it while keeping earlier writes. An error of that
  // rollback is dropped, so the statement's own error is the one raised.
  if (failed(results[1].get()) && !failed(results[0].get())) {
    try {
      Run(QByteArrayLiteral("ROLLBACK TO SAVEPOINT tv_write"));
    } catch (const Exception&) {
    }
  }
  AfterAnswer();
  // Raised in pipeline order. After a failed statement, the server aborts the release too, so
  // results[1] is reported before results[2].
  if (failed(results[0].get())) RaisePg(FConn, results[0].get(), path);
  if (failed(results[1].get())) RaisePg(FConn, results[1].get(), path);
  if (failed(results[2].get())) RaisePg(FConn, results[2].get(), path);
  return std::move(results[1]);
}

void TPgDriver::Commit() {
  // A transaction cut off with a lost connection cannot commit: the flag is cleared and the loss
  // raised.
  if (FTxnLost) {
    FTxnLost = false;
    RaiseLost(true);
  }
  // The server ends a transaction that met an error with a rollback, and
  // says so only in the answer's tag: that is a failed commit.
  TPgResult r = Run(QByteArrayLiteral("COMMIT"));
  // In that case the server's tag reads ROLLBACK instead of COMMIT.
  if (qstrcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
    throw EDBEngineError(DbiErr::General,
                         dbtext::TransactionFailed());
}

void TPgDriver::Rollback() {
  // A transaction the lost connection cut off went with it.
  if (FTxnLost) {
    FTxnLost = false;
    return;
  }
  // With no live connection there is nothing left to roll back on the server.
  if (Alive()) Run(QByteArrayLiteral("ROLLBACK"));
}

void TPgDriver::SetWriteWait(int ms) {
  FWriteWaitMs = ms;
  // lock_timeout never goes below kBusyTimeoutMs; asking 0 sets kBusyTimeoutMs, while FWriteWaitMs
  // keeps the asked value.
  Run(QStringLiteral("SET lock_timeout = %1").arg(std::max(ms, kBusyTimeoutMs)));
}

// Returns the name cached for this text, else prepares it under a fresh name tvN and records it.
// The server infers the parameter types from the count and text. On failure nothing is recorded,
// but the counter has still moved on.
QByteArray TPgDriver::PreparedName(const QByteArray& sql, int params, const QString& path) {
  auto it = FPrepared.constFind(sql);
  if (it != FPrepared.constEnd()) return *it;
  // Never a name used before on this connection: a statement let go of while
  // the server could not hear it keeps its name there.
  const QByteArray name = "tv" + QByteArray::number(++FPreparedCount);
  TPgResult r = Exchange([&] { return PQsendPrepare(FConn, name.constData(), sql.constData(), params, nullptr); });
  if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) RaisePg(FConn, r.get(), path);
  FPrepared.insert(sql, name);
  return name;
}

std::unique_ptr<TDriverStatement> TPgDriver::Prepare(const QString& path, const QString& sql) {
  // A dataset prepares the same few texts for every record it reads or
  // writes: each is translated and prepared on the server once.
  auto it = FStatements.constFind(sql);
  if (it == FStatements.constEnd()) {
    TTranslated t = Translate(sql, FSchema);
    // A dataset's insert of one record (it ends as InsertReturning makes it).
    const QByteArray returning = kInsertReturning.toUtf8();
    // Detects the dataset's single-record insert: INSERT with VALUES or DEFAULT VALUES, ending in
    // the returning clause, with no ON CONFLICT yet. The clause goes just before RETURNING, so
    // '... VALUES ($1) RETURNING tv_rowid, xmin' becomes '... VALUES ($1) ON CONFLICT DO NOTHING
    // RETURNING tv_rowid, xmin'.
    if (t.Sql.startsWith("INSERT INTO ") && t.Sql.endsWith(returning) &&
        (t.Sql.contains(" VALUES (") || t.Sql.contains(" DEFAULT VALUES ")) && !t.Sql.contains(" ON CONFLICT ")) {
      t.Sql.insert(t.Sql.size() - returning.size(), " ON CONFLICT DO NOTHING");
      t.KeyCheckedInsert = true;
    }
    QByteArray name = PreparedName(t.Sql, int(t.ParamNames.size()), path);
    it = FStatements.insert(sql, std::pair{std::move(t), std::move(name)});
  }
  // Each call gets its own statement object sharing the cached translation and name, so bindings
  // and results stay per call.
  return std::make_unique<TPgStatement>(*this, it->first, it->second, path);
}

std::unique_ptr<TDriverStatement> TPgDriver::PrepareQuery(const QString& sql) {
  // Translated on every call and sent unnamed, with no path for its errors and no insert rewrite.
  return std::make_unique<TPgStatement>(*this, Translate(sql, FSchema), QByteArray(), QString());
}

QString TPgDriver::Collate(bool caseInsensitive, TFieldType type) const {
  // Gives ' COLLATE ' plus the quoted tvnocase for case-insensitive text fields, and an empty
  // string otherwise.
  return caseInsensitive && IsTextType(type) ? QStringLiteral(" COLLATE ") + Ident(kCollation) : QString();
}

// Every table's insert returns the same two columns, whatever its shape.
QString TPgDriver::InsertReturning(const TTableShape&) const { return kInsertReturning; }

// Command 1 gives the next number of a table (-1 when it has no counter),
// command 0 makes its counter; the row lock of the UPDATE serializes the
// programs numbering one table. The counter's key is the table's name
// without extension, as FAUTOINC keeps it on the embedded store, so that
// "FDrQuSuAna.DB" and "FDrQuSuAna" draw from one counter.
bool TPgDriver::PrepareNumbering() {
  // Cached on the driver after the first success, so the catalogue is checked once.
  if (FNumbering) return true;
  const QString schema = QuoteIdent(FSchema);
  TPgResult r = Run(QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                   "WHERE n.nspname = $1 AND p.proname = 'spautoinc'"),
                    {FSchema});
  if (PQntuples(r.get()) == 0) {
    try {
      // The function upper-cases the name and cuts it at the first dot, so 'FDrQuSuAna.DB' becomes
      // 'FDRQUSUANA'. Command 0 inserts a row at 0 unless one exists. Any other command increments
      // the counter and returns it; greatest(..., 1) restarts a null or negative counter at 1.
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
  // The relation is found by the lower-cased base name. The stored file name replaces the built
  // one only when the two match ignoring case, so the stored letter case wins: 'orders.db' may
  // come back as 'Orders.DB'.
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

// Not kept: another program may drop the table, or make it anew.
Oid TPgDriver::TableOid(const QString& path) {
  // relkind 'r' limits the search to ordinary tables; 0 means no such table.
  TPgResult r = Run(QStringLiteral("SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind = 'r'"),
                    {FSchema, RelName(path)});
  if (PQntuples(r.get()) == 0) return 0;
  return Oid(QByteArray(PQgetvalue(r.get(), 0, 0)).toULongLong());
}

// Clears every table's caches, whatever path is given: all column metadata, and all prepared
// statements, which are also deallocated on a live server.
void TPgDriver::Forget(const QString& path) {
  Q_UNUSED(path);
  FColumns.clear();
  // Kept statements may name the table's old shape.
  if (!FPrepared.isEmpty() && Alive()) {
    try {
      Run(QByteArrayLiteral("DEALLOCATE ALL"));
    } catch (const Exception&) {
      // A connection made again has none of them.
    }
  }
  // Both maps are cleared together, so Prepare never hands out a name the server has dropped;
  // older statement objects re-prepare through Execute's stale-name check.
  FPrepared.clear();
  FStatements.clear();
}

void TPgDriver::GetTableNames(QStringList& names, bool withExtensions) {
  names.clear();
  // Sorted by the stored file name ignoring case.
  TPgResult r = Run(QStringLiteral("SELECT obj_description(c.oid, 'pg_class') AS f FROM pg_class c JOIN pg_namespace n "
                                   "ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relkind = 'r' ORDER BY lower(obj_description(c.oid, 'pg_class'))"),
                    {FSchema});
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    if (PQgetisnull(r.get(), i, 0)) continue;  // not a data file of the system
    const QString file = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
    names << (withExtensions ? file : QFileInfo(file).completeBaseName());
  }
}

// Loads all of a table's columns once into FColumns, keyed by attribute number. A column whose
// comment is not a name and a parsable type joined by one tab is left out; a null comment reads as
// empty text, so tv_rowid is always left out.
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
  // Read back by ReadDefinitions, which needs exactly three tab-separated parts; primary indexes
  // store an empty name.
  return QStringLiteral("%1\t%2\t%3").arg(name, fields).arg(int(options));
}

// Rebuilds field and index definitions from catalogue comments, after dropping the table's column
// cache so ColumnInfo rereads it. A column without a usable comment is kept as a memo under its
// server name, and Required mirrors NOT NULL.
TTableShape TPgDriver::ReadDefinitions(const QString& path, TFieldDefs& fields, TIndexDefs& indexes) {
  const Oid oid = TableOid(path);
  if (!oid) throw EDBEngineError(DbiErr::NoSuchTable, dbtext::OnTable(dbtext::TableMissing(), path));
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
    // The primary index always comes first; the others keep oid order.
    if (d.Options & ixPrimary) defs.prepend(d);
    else defs.append(d);
  }
  for (const TIndexDef& d : defs) indexes.Add(d.Name, d.Fields, d.Options);
  // The shape: the relation name, the row-id column and the row-version column.
  return {RelName(path), kRowId, kRowVersion};
}

void TPgDriver::CreateIndex(const QString& rel, const TFieldDefs& fields, const QString& name, const QString& fieldNames,
                            TIndexOptions options) {
  // An empty name, or PRIMARY in any letter case, makes the primary index, which is always unique
  // too.
  const bool primary = (options & ixPrimary) || name.isEmpty() || name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
  if (primary) options |= ixPrimary | ixUnique;
  QStringList cols;
  for (const QString& f : SplitFieldNames(fieldNames)) {
    const int at = fields.IndexOf(f);
    if (at < 0) throw EDBEngineError(DbiErr::InvalidParam, dbtext::FieldNotFound());
    // In the order the statements ask for: folded text when case does not
    // count, nulls before every value.
    const bool folded = (options & ixCaseInsensitive) && IsTextType(fields.Items(at).DataType);
    // A folded key matches what tvfold gives in the translated comparisons; for example, ascending
    // gives '(tvfold("Name")) NULLS FIRST'.
    cols << (folded ? QStringLiteral("(tvfold(%1))").arg(Ident(f)) : Ident(f)) +
                ((options & ixDescending) ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
  }
  if (cols.isEmpty()) throw EDBEngineError(DbiErr::InvalidParam, dbtext::NoIndexFields());
  // The server name is the relation plus '__' and 'primary' or the lower-cased name, so 'orders'
  // with 'ByDate' gives 'orders__bydate'.
  const QString index = rel + QStringLiteral("__") + (primary ? QStringLiteral("primary") : name.toLower());
  Run(QStringLiteral("CREATE %1INDEX %2 ON %3.%4 (%5)")
          .arg((options & ixUnique) ? QStringLiteral("UNIQUE ") : QString(), QuoteIdent(index), QuoteIdent(FSchema),
               QuoteIdent(rel), cols.join(QStringLiteral(", "))));
  Run(QStringLiteral("COMMENT ON INDEX %1.%2 IS %3")
          .arg(QuoteIdent(FSchema), QuoteIdent(index), Literal(IndexComment(primary ? QString() : name, fieldNames, options))));
}

// Builds the relation in one transaction: the row-id identity key first, one column per field,
// then comments for the file name and each field's declared type, then the indexes. Forget runs
// only on success.
void TPgDriver::CreateTable(const QString& path, const TFieldDefs& fields, const TIndexDefs& indexes) {
  const QString rel = RelName(path);
  const QString table = QuoteIdent(FSchema) + u'.' + QuoteIdent(rel);
  QStringList cols{QStringLiteral("tv_rowid bigint GENERATED BY DEFAULT AS IDENTITY CONSTRAINT %1 PRIMARY KEY")
                       .arg(QuoteIdent(rel + QStringLiteral("__tvrowid")))};
  for (const TFieldDef& d : fields.List())
    cols << Ident(d.Name) + u' ' + ServerType(d.DataType) + (d.Required ? QStringLiteral(" NOT NULL") : QString());
  try {
    TDriverTransaction txn(*this);
    Run(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, cols.join(QStringLiteral(", "))), {}, path);
    Run(QStringLiteral("COMMENT ON TABLE %1 IS %2").arg(table, Literal(QFileInfo(path).fileName())));
    for (const TFieldDef& d : fields.List())
      Run(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
              .arg(table, Ident(d.Name), Literal(d.Name + u'\t' + DeclaredType(d.DataType, d.Size))));
    for (const TIndexDef& ix : indexes.List()) CreateIndex(rel, fields, ix.Name, ix.Fields, ix.Options);
    txn.Commit();
  } catch (const EDBEngineError& e) {
    // Another program that made the table at the same moment makes the
    // server report a key of its catalogue: the table exists.
    if (e.ErrorCode() != DbiErr::TableExists && !InTransaction() && TableOid(path) != 0)
      throw EDBEngineError(DbiErr::TableExists, dbtext::OnTable(dbtext::TableExists(), path));
    throw;
  }
  Forget(path);
}

void TPgDriver::DeleteTable(const QString& path) {
  Run(QStringLiteral("DROP TABLE %1.%2").arg(QuoteIdent(FSchema), QuoteIdent(RelName(path))), {}, path);
  Forget(path);
}

void TPgDriver::RenameTable(const QString& path, const QString& target) {
  const QString from = RelName(path), to = RelName(target);
  // Refused only when the two map to different relations; when both map to one relation name, only
  // the table comment is rewritten.
  if (from != to && TableOid(target))
    throw EDBEngineError(DbiErr::TableExists, dbtext::OnTable(dbtext::TableExists(), target));
  // Read before the rename; the oid stays the same afterwards, so the index query can still find
  // the table.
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
      // Only indexes prefixed with the old name are renamed, so 'orders__bydate' becomes
      // 'archive__bydate'.
      if (!index.startsWith(from + QStringLiteral("__"))) continue;
      Run(QStringLiteral("ALTER INDEX %1.%2 RENAME TO %3")
              .arg(QuoteIdent(FSchema), QuoteIdent(index), QuoteIdent(to + index.mid(from.size()))));
    }
  }
  Run(QStringLiteral("COMMENT ON TABLE %1.%2 IS %3").arg(QuoteIdent(FSchema), QuoteIdent(to), Literal(QFileInfo(target).fileName())));
  txn.Commit();
  // Both names are forgotten, as either may be cached.
  Forget(path);
  Forget(target);
}

void TPgDriver::AddColumn(const QString& path, const TTableShape& shape, const QString& name, TFieldType type, int size) {
  const QString table = QuoteIdent(FSchema) + u'.' + QuoteIdent(shape.Inner);
  TDriverTransaction txn(*this);
  // A new column is always nullable, whatever the field's required flag.
  Run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, Ident(name), ServerType(type)), {}, path);
  Run(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3").arg(table, Ident(name), Literal(name + u'\t' + DeclaredType(type, size))));
  txn.Commit();
  Forget(path);
}

void TPgDriver::AddIndex(const QString& path, const TTableShape& shape, const QString& name, const QString& fields,
                         TIndexOptions options) {
  TFieldDefs defs(nullptr);
  TIndexDefs indexes(nullptr);
  // Field types are read fresh from the server, so the index columns resolve against the current
  // columns.
  ReadDefinitions(path, defs, indexes);
  TDriverTransaction txn(*this);
  CreateIndex(shape.Inner, defs, name, fields, options);
  txn.Commit();
}

void TPgDriver::DeleteIndex(const QString& path, const TTableShape& shape, const QString& name) {
  // Mirrors CreateIndex's naming: an empty name, or 'PRIMARY' lower-cased, gives the same
  // 'primary' suffix.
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

}  // namespace pg

// Builds the PostgreSQL driver behind the generic TDriver interface, passing params and userName
// to its constructor.
std::unique_ptr<TDriver> CreatePgDriver(const QStringList& params, const QString& userName) {
  return std::make_unique<pg::TPgDriver>(params, userName);
}

}  // namespace tvdb
