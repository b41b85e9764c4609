// The storage work of a measurement sheet's rows on both engines in one
// run: posting one by one, posting in one transaction and reading 100,000
// rows through TTable, each beside the same work done with the engine's
// plain library (sqlite3 on a data folder, libpq on a throwaway server that
// this program starts on a socket in a temporary folder and stops at its
// end). The ratios are printed at the end; goals: posts within 1.5x and
// reads within 1.5x of sqlite3, posts within 1.5x and reads within 3x of
// libpq.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "platform/db/db.h"
#include "platform/db/sqlitestore.h"
#include "tests/common/pgtestserver.h"

namespace {

// Each benchmark pairs a Store written or read through TTable with a Plain connection that does
// the same work on the same engine, using the same row numbers i. Post alternates blocks of rows
// between the two sides. Read fills one store with the plain library and then times ReadTable and
// Plain::ReadAll on it. Both sides report their milliseconds as the counters TTable_ms and
// plain_ms, which EngineReporter collects by benchmark name and main divides against its goals
// table. All POSTGRES cases share Server(), and Skip turns them into errors when it is null.
constexpr int kOneByOneRows = 2000;
constexpr int kTransactionRows = 10000;
constexpr int kReadRows = 100000;
// Rows per turn in Post, which runs rows / kBlock blocks: 2000 rows make 4 blocks and 10000 make
// 20. A count that is not a multiple of 500 would drop its remainder.
constexpr int kBlock = 500;

// This is the libpq form of the insert, with $n placeholders and the lower-case table name;
// PlainPq prepares it once under the name "ins".
const char* const kInsert =
    "INSERT INTO frows (QsId, AnalId, Id, Description, Type, Length, Count, TotalWeight) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)";

// The text is Greek, so both engines store and return non-ASCII characters, and the same i gives
// the same text on every side.
QString Description(int i) { return QStringLiteral("Σίδερο πλάκας %1").arg(i); }

// The server, started on first use; null when its programs are missing.
testsupport::TPgTestServer* Server() {
  // Get fills this when no server can be started. The lambda below runs only on the first call,
  // but the message is printed again on every call that finds no server.
  static QString why;
  static testsupport::TPgTestServer* server = [] {
    qunsetenv("TV_PG_TEST_DIR");  // a server of this program's own
    return testsupport::TPgTestServer::Get(&why);
  }();
  if (!server) std::fprintf(stderr, "%s\n", qPrintable(why));
  return server;
}

// A fresh store of one engine with the rows table of a measurement sheet.
struct Store {
  // For STANDARD this is the data folder that holds the table's file; it is removed when the Store
  // is destroyed.
  QTemporaryDir dir;
  std::unique_ptr<TDatabase> db;
  QStringList params;
  bool server;
  explicit Store(bool onServer) : server(onServer) {
    // The counter gives each Store a distinct database name (bench1, bench2, ...), since Post
    // builds two stores per iteration.
    static int n = 0;
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("bench%1").arg(++n));
    if (server) {
      // Server() is dereferenced here, so a server Store is only built after Skip has found a
      // running server. The same params later reach PlainPq.
      params = Server()->NewSchema();
      db->SetDriverName(QStringLiteral("POSTGRES"));
    } else {
      params = {QStringLiteral("PATH=") + dir.path()};
      db->SetDriverName(QStringLiteral("STANDARD"));
    }
    db->SetParams(params);
    db->Open();
    TTable t;
    t.SetDatabase(db.get());
    // This name, with its .DB ending, is the one File() joins to the folder for PlainSqlite; later
    // opens use plain "FRows".
    t.SetTableName(QStringLiteral("FRows.DB"));
    t.FieldDefs().Add(QStringLiteral("QsId"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("AnalId"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Description"), ftString, 80);
    t.FieldDefs().Add(QStringLiteral("Type"), ftSmallint);
    t.FieldDefs().Add(QStringLiteral("Length"), ftFloat);
    t.FieldDefs().Add(QStringLiteral("Count"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("TotalWeight"), ftFloat);
    // Row i gets QsId 1+i/100 and AnalId i+1, so every i has its own key. Both ReadAll queries
    // sort by these two columns to follow this order.
    t.IndexDefs().Add(QString(), QStringLiteral("QsId;AnalId"), ixPrimary | ixUnique);
    t.IndexDefs().Add(QStringLiteral("IId"), QStringLiteral("QsId;Id"), ixCaseInsensitive);
    t.CreateTable();
  }
  // The connection is closed before its schema is dropped.
  ~Store() {
    db.reset();
    if (server) Server()->DropSchema(params);
  }
  // The path only points at a real file for STANDARD stores.
  QString File() const { return QDir(dir.path()).filePath(QStringLiteral("FRows.DB")); }
};

// ---- the engines' plain libraries ----

// One plain connection and its insert statement.
class Plain {
 public:
  virtual ~Plain() = default;
  virtual void Exec(const char* sql) = 0;
  // Returns false when the engine reports the insert as failed. The column values come from i by
  // the same formulas PostRow uses.
  virtual bool Insert(int i) = 0;
  // Reads every row in the primary order; the number of rows.
  virtual int ReadAll() = 0;
};

class PlainSqlite final : public Plain {
 public:
  explicit PlainSqlite(const QString& file) {
    // With journal_mode DELETE and synchronous FULL, each one-by-one insert commits as its own
    // journaled, fully synced transaction. The busy timeout waits up to 3000 ms on a lock held by
    // another connection to the same file, such as the TDatabase that stays open in Read.
    sqlite3_open(file.toUtf8().constData(), &FDb);
    sqlite3_exec(FDb, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(FDb, 3000);
    tvdb::RegisterFunctions(FDb);
    sqlite3_prepare_v2(FDb,
                       "INSERT INTO FRows (QsId, AnalId, Id, Description, Type, Length, Count, TotalWeight) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &FIns, nullptr);
  }
  ~PlainSqlite() override {
    sqlite3_finalize(FIns);
    sqlite3_close(FDb);
  }
  void Exec(const char* sql) override { sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr); }
  bool Insert(int i) override {
    const QString d = Description(i);
    // For example, i = 250 binds QsId 3, AnalId 251, Id 51, Type 2, Length 6.25, Count 10 and
    // TotalWeight 154.25.
    sqlite3_bind_int(FIns, 1, 1 + i / 100);
    sqlite3_bind_int(FIns, 2, i + 1);
    sqlite3_bind_int(FIns, 3, i % 100 + 1);
    // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes sqlite copy the text,
    // since d dies when the call returns.
    sqlite3_bind_text16(FIns, 4, d.utf16(), int(d.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_int(FIns, 5, 1 + i % 3);
    sqlite3_bind_double(FIns, 6, 1.25 + i % 7);
    sqlite3_bind_int(FIns, 7, i % 20);
    sqlite3_bind_double(FIns, 8, 0.617 * i);
    const bool ok = sqlite3_step(FIns) == SQLITE_DONE;
    // The reset lets the next call step the same statement again; every binding is overwritten
    // before that step.
    sqlite3_reset(FIns);
    return ok;
  }
  int ReadAll() override {
    sqlite3_stmt* sel = nullptr;
    // rowid is the last sort key, which breaks ties within equal keys.
    sqlite3_prepare_v2(FDb,
                       "SELECT rowid, QsId, AnalId, Id, Description, Type, Length, Count, TotalWeight FROM FRows "
                       "ORDER BY QsId, AnalId, rowid",
                       -1, &sel, nullptr);
    qint64 ints = 0, chars = 0;
    double sum = 0;
    int rows = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
      // Columns 1, 3, 4, 6 and 8 are the QsId, Id, Description, Length and TotalWeight that
      // ReadTable reads; rowid sits at 0.
      ints += sqlite3_column_int(sel, 1) + sqlite3_column_int(sel, 3);
      // The text is decoded into a QString, the same conversion ReadTable pays through AsString.
      chars += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(sel, 4)), sqlite3_column_bytes(sel, 4)).size();
      sum += sqlite3_column_double(sel, 6) + sqlite3_column_double(sel, 8);
      ++rows;
    }
    sqlite3_finalize(sel);
    // These calls keep the sums from being optimized away, so every column read is really done.
    benchmark::DoNotOptimize(ints);
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(sum);
    return rows;
  }

 private:
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FIns = nullptr;
};

class PlainPq final : public Plain {
 public:
  explicit PlainPq(const QStringList& params) {
    QList<QByteArray> keys, values;
    for (const QString& p : params) {
      // Each param is key=value: the key is lower-cased, and the value is everything after the
      // first '='. The schema entry is held back for search_path, "database" becomes libpq's
      // dbname, and other keys pass through unchanged.
      const QString key = p.section(u'=', 0, 0).toLower();
      const QString value = p.section(u'=', 1);
      if (key == u"schema") {
        FSchema = value;
        continue;
      }
      keys << (key == u"database" ? QByteArray("dbname") : key.toUtf8());
      values << value.toUtf8();
    }
    // The pointers lead into keys and values, which live through the connect call; libpq needs
    // both arrays ended by a null.
    std::vector<const char*> k, v;
    for (int i = 0; i < keys.size(); ++i) {
      k.push_back(keys[i].constData());
      v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    FConn = PQconnectdbParams(k.data(), v.data(), 0);
    // The search path makes the unqualified frows in kInsert and ReadAll resolve inside this
    // store's schema.
    Exec(QStringLiteral("SET search_path TO %1").arg(FSchema).toUtf8().constData());
    PQclear(PQprepare(FConn, "ins", kInsert, 8, nullptr));
  }
  ~PlainPq() override { PQfinish(FConn); }
  void Exec(const char* sql) override { PQclear(PQexec(FConn, sql)); }
  bool Insert(int i) override {
    // Doubles are written with 17 significant digits so the text converts back to the same double
    // that sqlite3 binds.
    const QByteArray v[8] = {QByteArray::number(1 + i / 100),  QByteArray::number(i + 1),
                             QByteArray::number(i % 100 + 1),  Description(i).toUtf8(),
                             QByteArray::number(1 + i % 3),    QByteArray::number(1.25 + i % 7, 'g', 17),
                             QByteArray::number(i % 20),       QByteArray::number(0.617 * i, 'g', 17)};
    const char* values[8];
    for (int k = 0; k < 8; ++k) values[k] = v[k].constData();
    PGresult* r = PQexecPrepared(FConn, "ins", 8, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
  }
  int ReadAll() override {
    // NULLS FIRST gives the sqlite3 order, where nulls sort first; tv_rowid takes the place of
    // sqlite's rowid as the last key.
    PGresult* r = PQexec(FConn,
                         "SELECT tv_rowid, QsId, AnalId, Id, Description, Type, Length, Count, TotalWeight FROM frows "
                         "ORDER BY QsId NULLS FIRST, AnalId NULLS FIRST, tv_rowid");
    // PQexec has already fetched the whole result, so the timed read includes its transfer before
    // this loop starts.
    const int rows = PQntuples(r);
    qint64 ints = 0, chars = 0;
    double sum = 0;
    for (int i = 0; i < rows; ++i) {
      // Results arrive as text and are parsed back into numbers, matching the conversions TTable's
      // As* calls do.
      ints += QByteArray(PQgetvalue(r, i, 1)).toInt() + QByteArray(PQgetvalue(r, i, 3)).toInt();
      chars += QString::fromUtf8(PQgetvalue(r, i, 4), PQgetlength(r, i, 4)).size();
      sum += QByteArray(PQgetvalue(r, i, 6)).toDouble() + QByteArray(PQgetvalue(r, i, 8)).toDouble();
    }
    PQclear(r);
    benchmark::DoNotOptimize(ints);
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(sum);
    return rows;
  }

 private:
  PGconn* FConn = nullptr;
  QString FSchema;
};

std::unique_ptr<Plain> OpenPlain(Store& s) {
  if (s.server) return std::make_unique<PlainPq>(s.params);
  return std::make_unique<PlainSqlite>(s.File());
}

// ---- through TTable ----

void PostRow(TTable& t, int i) {
  // The field indexes follow the FieldDefs order in Store, from 0 for QsId to 7 for TotalWeight.
  t.Append();
  t.Fields(0)->SetAsInteger(1 + i / 100);
  t.Fields(1)->SetAsInteger(i + 1);
  t.Fields(2)->SetAsInteger(i % 100 + 1);
  t.Fields(3)->SetAsString(Description(i));
  t.Fields(4)->SetAsInteger(1 + i % 3);
  t.Fields(5)->SetAsFloat(1.25 + i % 7);
  t.Fields(6)->SetAsInteger(i % 20);
  t.Fields(7)->SetAsFloat(0.617 * i);
  t.Post();
}

// A new TTable is opened on each call, so every timed round also pays for the open.
int ReadTable(Store& s) {
  TTable t;
  t.SetDatabase(s.db.get());
  t.SetTableName(QStringLiteral("FRows"));
  t.Open();
  // The fields are looked up once, outside the row loop.
  TField* qs = t.FieldByName(QStringLiteral("QsId"));
  TField* id = t.FieldByName(QStringLiteral("Id"));
  TField* descr = t.FieldByName(QStringLiteral("Description"));
  TField* length = t.FieldByName(QStringLiteral("Length"));
  TField* weight = t.FieldByName(QStringLiteral("TotalWeight"));
  qint64 ints = 0, chars = 0;
  double sum = 0;
  int rows = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    ints += qs->AsInteger() + id->AsInteger();
    chars += descr->AsString().size();
    sum += length->AsFloat() + weight->AsFloat();
    ++rows;
  }
  benchmark::DoNotOptimize(ints);
  benchmark::DoNotOptimize(chars);
  benchmark::DoNotOptimize(sum);
  return rows;
}

// STANDARD cases always return false. A POSTGRES case without a server has every iteration marked
// as an error and returns true.
bool Skip(benchmark::State& state, bool server) {
  if (!server || Server()) return false;
  for (auto _ : state) state.SkipWithError("no PostgreSQL server programs");
  return true;
}

// The two take turns in blocks of rows, so that the machine's other load
// falls on both alike; each keeps its own time.
void Post(benchmark::State& state, bool server, bool oneTransaction) {
  if (Skip(state, server)) return;
  const int rows = oneTransaction ? kTransactionRows : kOneByOneRows;
  for (auto _ : state) {
    // Each side gets its own empty table, so the same i values never collide on the primary key.
    Store ours(server), theirs(server);
    TTable t;
    t.SetDatabase(ours.db.get());
    t.SetTableName(QStringLiteral("FRows"));
    t.Open();
    // On STANDARD, the TDatabase of theirs is closed so sqlite3 works on the file alone; on
    // POSTGRES it stays open on its own schema.
    if (!server) theirs.db->Close();
    std::unique_ptr<Plain> plain = OpenPlain(theirs);
    double tableMs = 0, plainMs = 0;
    QElapsedTimer timer;
    for (int block = 0; block < rows / kBlock; ++block) {
      timer.start();
      // The transaction covers one block, so 10000 rows make 20 commits on each side.
      if (oneTransaction) ours.db->StartTransaction();
      for (int i = block * kBlock; i < (block + 1) * kBlock; ++i) PostRow(t, i);
      if (oneTransaction) ours.db->Commit();
      tableMs += double(timer.nsecsElapsed()) / 1e6;
      timer.start();
      if (oneTransaction) plain->Exec("BEGIN");
      for (int i = block * kBlock; i < (block + 1) * kBlock; ++i)
        if (!plain->Insert(i)) state.SkipWithError("insert failed");
      if (oneTransaction) plain->Exec("COMMIT");
      plainMs += double(timer.nsecsElapsed()) / 1e6;
    }
    // The counters carry only the two timed parts; the benchmark's own time also covers building
    // the stores.
    state.counters["TTable_ms"] = tableMs;
    state.counters["plain_ms"] = plainMs;
  }
}

// Processor time of this thread and of the server's process together would
// be fairer for the server; wall time is what a user waits, so it is used,
// each read keeping its best of several rounds.
void Read(benchmark::State& state, bool server) {
  if (Skip(state, server)) return;
  constexpr int kRounds = 5;
  Store s(server);
  {
    // The fill runs in its own scope, so its connection is gone before the reads, which use a
    // fresh one.
    std::unique_ptr<Plain> plain = OpenPlain(s);
    plain->Exec("BEGIN");
    for (int i = 0; i < kReadRows; ++i) plain->Insert(i);
    plain->Exec("COMMIT");
    // VACUUM ANALYZE refreshes the server's statistics for the new rows; it is run only on the
    // server.
    if (server) plain->Exec("VACUUM ANALYZE frows");
  }
  std::unique_ptr<Plain> plain = OpenPlain(s);
  for (auto _ : state) {
    // Starting at 1e300 means the first round's time always becomes the minimum.
    double tableMs = 1e300, plainMs = 1e300;
    QElapsedTimer timer;
    for (int round = 0; round < kRounds; ++round) {
      timer.start();
      if (ReadTable(s) != kReadRows) state.SkipWithError("wrong row count");
      tableMs = std::min(tableMs, double(timer.nsecsElapsed()) / 1e6);
      timer.start();
      if (plain->ReadAll() != kReadRows) state.SkipWithError("wrong row count");
      plainMs = std::min(plainMs, double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["TTable_ms"] = tableMs;
    state.counters["plain_ms"] = plainMs;
  }
}

// With Iterations(1), each state loop runs once, so each case builds its stores only once.
BENCHMARK_CAPTURE(Post, standard_one_by_one, false, false)->Name("STANDARD/post_2000_one_by_one")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Post, standard_transaction, false, true)->Name("STANDARD/post_10000_one_transaction")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Read, standard, false)->Name("STANDARD/read_100000")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Post, postgres_one_by_one, true, false)->Name("POSTGRES/post_2000_one_by_one")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Post, postgres_transaction, true, true)->Name("POSTGRES/post_10000_one_transaction")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Read, postgres, true)->Name("POSTGRES/read_100000")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

class EngineReporter : public benchmark::ConsoleReporter {
 public:
  // Keys are benchmark names with the "/iterations:..." suffix cut off, so they match the names in
  // the goals table in main.
  std::map<std::string, std::pair<double, double>> Times;  // name -> TTable, plain
  void ReportRuns(const std::vector<Run>& runs) override {
    // Only iteration runs without an error that carry the counters are kept; a skipped POSTGRES
    // run is left out and main prints "not run" for it.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.counters.count("TTable_ms"))
        Times[r.benchmark_name().substr(0, r.benchmark_name().find("/iterations"))] = {
            r.counters.at("TTable_ms").value, r.counters.at("plain_ms").value};
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The configuration-home variable is pointed at a folder under the temp path before any store is
  // made.
  qputenv("TAVRIMEKO_CONFIG_HOME", QDir::tempPath().toUtf8() + "/tv-engines-bench-config");
  benchmark::Initialize(&argc, argv);
  EngineReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nTTable against the engine's plain library (sqlite3, libpq; ratio, goal):\n");
  const std::pair<const char*, double> goals[] = {{"STANDARD/post_2000_one_by_one", 1.5},
                                                  {"STANDARD/post_10000_one_transaction", 1.5},
                                                  {"STANDARD/read_100000", 1.5},
                                                  {"POSTGRES/post_2000_one_by_one", 1.5},
                                                  {"POSTGRES/post_10000_one_transaction", 1.5},
                                                  {"POSTGRES/read_100000", 3.0}};
  for (const auto& [name, goal] : goals) {
    const auto it = reporter.Times.find(name);
    // A missing or zero plain time prints "not run" instead of dividing by zero.
    if (it == reporter.Times.end() || it->second.second <= 0) {
      std::printf("  %-38s not run\n", name);
      continue;
    }
    // For example, 300 ms through TTable against 200 ms plain gives 1.50x, which counts as ok
    // against a goal of 1.5 because the test is <=.
    const double ratio = it->second.first / it->second.second;
    std::printf("  %-38s %8.1f ms %8.1f ms %6.2fx  (goal %.1fx) %s\n", name, it->second.first, it->second.second, ratio,
                goal, ratio <= goal ? "ok" : "OVER");
  }
  benchmark::Shutdown();
  return 0;
}
