// Posting and reading through TTable beside the same work done with plain
// sqlite3 calls on the same kind of file, in the same run; the ratios are
// printed at the end (goals: reading within 1.5x, posting within 1.5x).

#include <benchmark/benchmark.h>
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

namespace {

// Rows written by each posting run; ReadFolder fills ten times as many for the reads.
constexpr int kPostRows = 10000;
constexpr int kReadRows = 100000;

// A fresh data folder with the rows table of a measurement sheet.
struct Folder {
  QTemporaryDir dir;
  std::unique_ptr<TDatabase> db;
  QString file;
  Folder() {
    // The counter gives each Folder's database a distinct name, since a benchmark holds two
    // folders at once and makes new ones each iteration.
    static int n = 0;
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("bench%1").arg(++n));
    db->SetDriverName(QStringLiteral("STANDARD"));
    // Members are destroyed in reverse order, so db closes before dir removes the temporary
    // folder.
    db->SetParams({QStringLiteral("PATH=") + dir.path()});
    db->Open();
    TTable t;
    t.SetDatabase(db.get());
    t.SetTableName(QStringLiteral("FRows.DB"));
    t.FieldDefs().Add(QStringLiteral("QsId"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("AnalId"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Description"), ftString, 80);
    t.FieldDefs().Add(QStringLiteral("Type"), ftSmallint);
    t.FieldDefs().Add(QStringLiteral("Length"), ftFloat);
    t.FieldDefs().Add(QStringLiteral("Count"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("TotalWeight"), ftFloat);
    // The primary index needs a distinct AnalId within each QsId; every writer here gives each row
    // its own AnalId.
    t.IndexDefs().Add(QString(), QStringLiteral("QsId;AnalId"), ixPrimary | ixUnique);
    t.IndexDefs().Add(QStringLiteral("IId"), QStringLiteral("QsId;Id"), ixCaseInsensitive);
    t.CreateTable();
    // With this path, plain sqlite3 connections open the same file.
    file = t.FileName();
  }
};

// The Greek text makes every row carry non-ASCII characters through the text conversions.
QString Description(int i) { return QStringLiteral("Σίδερο πλάκας %1").arg(i); }

sqlite3* OpenPlain(const QString& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.toUtf8().constData(), &db);
  // DELETE journaling and FULL sync fix how much disk work each commit does on the plain side.
  sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  // A locked file is retried for up to 3 seconds instead of failing at once.
  sqlite3_busy_timeout(db, 3000);
  // tvdb's functions are registered before any statement runs on the table.
  tvdb::RegisterFunctions(db);
  return db;
}

// Row i of the posting benchmarks through the plain statement.
bool PlainInsert(sqlite3_stmt* ins, int i) {
  const QString d = Description(i);
  // These are the same values as PostTable's row i. E.g. i = 250 gives QsId 3, AnalId 251, Id 51,
  // Type 2, Length 1.25+5 = 6.25 and Count 10.
  sqlite3_bind_int(ins, 1, 1 + i / 100);
  sqlite3_bind_int(ins, 2, i + 1);
  sqlite3_bind_int(ins, 3, i % 100 + 1);
  // The UTF-16 length is given in bytes; SQLITE_TRANSIENT makes sqlite copy the text, because d
  // ends at return.
  sqlite3_bind_text16(ins, 4, d.utf16(), int(d.size() * 2), SQLITE_TRANSIENT);
  sqlite3_bind_int(ins, 5, 1 + i % 3);
  sqlite3_bind_double(ins, 6, 1.25 + i % 7);
  sqlite3_bind_int(ins, 7, i % 20);
  sqlite3_bind_double(ins, 8, 0.617 * i);
  const bool ok = sqlite3_step(ins) == SQLITE_DONE;
  // Reset readies the statement for the next row; the step's result is already kept in ok.
  sqlite3_reset(ins);
  return ok;
}

void PostTable(benchmark::State& state, bool oneTransaction) {
  std::unique_ptr<Folder> f;
  std::unique_ptr<TTable> t;
  for (auto _ : state) {
    // The fresh folder and open table are set up untimed, so every iteration posts into an empty
    // table.
    state.PauseTiming();
    // The table goes before the folder whose database it uses.
    t.reset();
    f = std::make_unique<Folder>();
    t = std::make_unique<TTable>();
    t->SetDatabase(f->db.get());
    t->SetTableName(QStringLiteral("FRows"));
    t->Open();
    TField* qs = t->FieldByName(QStringLiteral("QsId"));
    TField* anal = t->FieldByName(QStringLiteral("AnalId"));
    TField* id = t->FieldByName(QStringLiteral("Id"));
    TField* descr = t->FieldByName(QStringLiteral("Description"));
    TField* type = t->FieldByName(QStringLiteral("Type"));
    TField* length = t->FieldByName(QStringLiteral("Length"));
    TField* count = t->FieldByName(QStringLiteral("Count"));
    TField* weight = t->FieldByName(QStringLiteral("TotalWeight"));
    state.ResumeTiming();
    // With oneTransaction the commit is timed too; without it each Post stands alone.
    if (oneTransaction) f->db->StartTransaction();
    for (int i = 0; i < kPostRows; ++i) {
      t->Append();
      qs->SetAsInteger(1 + i / 100);
      anal->SetAsInteger(i + 1);
      id->SetAsInteger(i % 100 + 1);
      descr->SetAsString(Description(i));
      type->SetAsInteger(1 + i % 3);
      length->SetAsFloat(1.25 + i % 7);
      count->SetAsInteger(i % 20);
      weight->SetAsFloat(0.617 * i);
      t->Post();
    }
    if (oneTransaction) f->db->Commit();
  }
  // The same order at the end: the table, then the folder.
  t.reset();
  f.reset();
  // Makes the report show rows per second.
  state.SetItemsProcessed(state.iterations() * kPostRows);
}

void PostPlain(benchmark::State& state, bool oneTransaction) {
  std::unique_ptr<Folder> f;
  sqlite3* db = nullptr;
  sqlite3_stmt* ins = nullptr;
  // sqlite3_finalize and sqlite3_close do nothing on null, so cleanup can also run before the
  // first iteration.
  auto cleanup = [&] {
    sqlite3_finalize(ins);
    sqlite3_close(db);
    ins = nullptr;
    db = nullptr;
    f.reset();
  };
  for (auto _ : state) {
    state.PauseTiming();
    cleanup();
    f = std::make_unique<Folder>();
    // The TDatabase is closed before the plain connection opens the file.
    f->db->Close();
    db = OpenPlain(f->file);
    sqlite3_prepare_v2(db,
                       "INSERT INTO FRows (QsId, AnalId, Id, Description, Type, Length, Count, TotalWeight) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &ins, nullptr);
    state.ResumeTiming();
    if (oneTransaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kPostRows; ++i) {
      if (!PlainInsert(ins, i)) state.SkipWithError("insert failed");
    }
    if (oneTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  cleanup();
  state.SetItemsProcessed(state.iterations() * kPostRows);
}

// The folder with 100,000 rows, made once.
Folder& ReadFolder() {
  // The static local is built on the first call only, so every read run shares one filled file.
  static std::unique_ptr<Folder> folder = [] {
    auto f = std::make_unique<Folder>();
    sqlite3* db = OpenPlain(f->file);
    // The whole fill runs in one transaction.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO FRows VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < kReadRows; ++i) {
      const QByteArray d = Description(i).toUtf8();
      sqlite3_bind_int(ins, 1, 1 + i / 100);
      // AnalId counts down (i = 0 gives 100000), so within each QsId the rows are stored in the
      // reverse of their key order.
      sqlite3_bind_int(ins, 2, kReadRows - i);
      sqlite3_bind_int(ins, 3, i % 100 + 1);
      // Here the text is bound as UTF-8 with its byte length.
      sqlite3_bind_text(ins, 4, d.constData(), int(d.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 5, 1 + i % 3);
      sqlite3_bind_double(ins, 6, 1.25 + i % 7);
      sqlite3_bind_int(ins, 7, i % 20);
      sqlite3_bind_double(ins, 8, 0.617 * i);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return f;
  }();
  return *folder;
}

// One read of the 100,000 rows through TTable: open, every row's fields
// the way a grid or a report reads them, close. The number of rows read.
int ReadTableOnce(Folder& f) {
  TTable t;
  t.SetDatabase(f.db.get());
  t.SetTableName(QStringLiteral("FRows"));
  t.Open();
  TField* qs = t.FieldByName(QStringLiteral("QsId"));
  TField* id = t.FieldByName(QStringLiteral("Id"));
  TField* descr = t.FieldByName(QStringLiteral("Description"));
  TField* length = t.FieldByName(QStringLiteral("Length"));
  TField* weight = t.FieldByName(QStringLiteral("TotalWeight"));
  qint64 ints = 0, chars = 0;
  double sum = 0;
  int rows = 0;
  // Fields are looked up once above, and each row is read through the same pointers.
  for (t.First(); !t.Eof(); t.Next()) {
    ints += qs->AsInteger() + id->AsInteger();
    chars += descr->AsString().size();
    sum += length->AsFloat() + weight->AsFloat();
    ++rows;
  }
  // Passing the sums to DoNotOptimize keeps the compiler from dropping the reads.
  benchmark::DoNotOptimize(ints);
  benchmark::DoNotOptimize(chars);
  benchmark::DoNotOptimize(sum);
  return rows;
}

// The same read with plain sqlite3 calls on a connection of its own.
int ReadPlainOnce(Folder& f) {
  // The plain read opens and closes its own connection each time; the TTable read reuses the
  // folder's open database.
  sqlite3* db = OpenPlain(f.file);
  sqlite3_stmt* sel = nullptr;
  // Rows are sorted by the primary-key fields. Columns 1, 3, 4, 6 and 8 are QsId, Id, Description,
  // Length and TotalWeight, the same fields the TTable read takes.
  sqlite3_prepare_v2(db, "SELECT rowid, QsId, AnalId, Id, Description, Type, Length, Count, TotalWeight FROM FRows ORDER BY QsId, AnalId, rowid",
                     -1, &sel, nullptr);
  qint64 ints = 0, chars = 0;
  double sum = 0;
  int rows = 0;
  while (sqlite3_step(sel) == SQLITE_ROW) {
    ints += sqlite3_column_int(sel, 1) + sqlite3_column_int(sel, 3);
    // The byte count from sqlite3_column_bytes bounds the UTF-8 conversion.
    const QString d = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(sel, 4)), sqlite3_column_bytes(sel, 4));
    chars += d.size();
    sum += sqlite3_column_double(sel, 6) + sqlite3_column_double(sel, 8);
    ++rows;
  }
  sqlite3_finalize(sel);
  sqlite3_close(db);
  benchmark::DoNotOptimize(ints);
  benchmark::DoNotOptimize(chars);
  benchmark::DoNotOptimize(sum);
  return rows;
}

// Processor time of this thread (ms): a read of a file in the page cache
// waits for nothing else, and the machine's other load does not count in it.
double ThreadMs() {
  // Only this thread's processor time is counted. E.g. 1 s and 500000 ns give 1000.5 ms.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The two reads take turns, so that what the machine's other load still
// does to them (caches) falls on both alike; each keeps its best time.
void ReadAlternating(benchmark::State& state) {
  constexpr int kRounds = 9;
  Folder& f = ReadFolder();
  for (auto _ : state) {
    // Starting at 1e300 lets the first round set the minimum.
    double tableMs = 1e300, plainMs = 1e300;
    for (int round = 0; round < kRounds; ++round) {
      double start = ThreadMs();
      // A wrong row count marks the run as failed, but the rounds go on.
      if (ReadTableOnce(f) != kReadRows) state.SkipWithError("wrong row count");
      tableMs = std::min(tableMs, ThreadMs() - start);
      start = ThreadMs();
      if (ReadPlainOnce(f) != kReadRows) state.SkipWithError("wrong row count");
      plainMs = std::min(plainMs, ThreadMs() - start);
    }
    // The best times are reported as counters, which RatioReporter reads by these names.
    state.counters["TTable_ms"] = tableMs;
    state.counters["sqlite3_ms"] = plainMs;
  }
}

// One by one, each post waits for the disk twice; the disk's other load
// swings a lot over a minute, so the two run in alternating blocks of 1,000
// rows and each keeps its own time.
void PostOneByOne(benchmark::State& state) {
  constexpr int kBlock = 1000;
  for (auto _ : state) {
    // Declared before t, so the table is destroyed before its database.
    Folder ours;
    TTable t;
    t.SetDatabase(ours.db.get());
    t.SetTableName(QStringLiteral("FRows"));
    t.Open();
    Folder theirs;
    // Closed so that the plain connection opens the file on its own.
    theirs.db->Close();
    sqlite3* db = OpenPlain(theirs.file);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO FRows (QsId, AnalId, Id, Description, Type, Length, Count, TotalWeight) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &ins, nullptr);
    double tableMs = 0, plainMs = 0;
    // Wall-clock time, not thread time, because the wait for the disk is part of what is measured
    // here.
    QElapsedTimer timer;
    for (int block = 0; block < kPostRows / kBlock; ++block) {
      timer.start();
      for (int i = block * kBlock; i < (block + 1) * kBlock; ++i) {
        t.Append();
        // Fields are taken by position in the order of Folder's FieldDefs: 0 is QsId, through 7,
        // TotalWeight.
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
      // Nanoseconds divided by 1e6 give ms; the ten blocks' times are summed for each side.
      tableMs += double(timer.nsecsElapsed()) / 1e6;
      timer.start();
      for (int i = block * kBlock; i < (block + 1) * kBlock; ++i) {
        if (!PlainInsert(ins, i)) state.SkipWithError("insert failed");
      }
      plainMs += double(timer.nsecsElapsed()) / 1e6;
    }
    sqlite3_finalize(ins);
    sqlite3_close(db);
    state.counters["TTable_ms"] = tableMs;
    state.counters["sqlite3_ms"] = plainMs;
  }
}

// Iterations(1): the reported figures are the counters, not the iteration time.
BENCHMARK(PostOneByOne)->Name("post_10000_one_by_one")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Five repetitions of three iterations each; RatioReporter keeps the best per-iteration time of
// the five.
BENCHMARK_CAPTURE(PostTable, one_transaction, true)->Name("post_10000_one_transaction/TTable")->Iterations(3)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PostPlain, one_transaction, true)->Name("post_10000_one_transaction/sqlite3")->Iterations(3)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadAlternating)->Name("read_100000")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the best time per iteration of each benchmark over its repetitions
// (the machine's other load only ever adds time), to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0 && r.run_type == Run::RT_Iteration && r.counters.count("TTable_ms")) {
        // A counter run is keyed by the text before the first '/', and its two counters fill both
        // entries of the pair at once.
        const std::string name = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
        Times[name + "/TTable"] = r.counters.at("TTable_ms").value;
        Times[name + "/sqlite3"] = r.counters.at("sqlite3_ms").value;
      } else if (r.iterations > 0 && r.run_type == Run::RT_Iteration) {
        // "read_100000/TTable/real_time" -> "read_100000/TTable"
        const std::string full = r.benchmark_name();
        // The key runs up to the second '/'. E.g. "post_10000_one_transaction/TTable/..." gives
        // "post_10000_one_transaction/TTable".
        const size_t second = full.find('/', full.find('/') + 1);
        // Seconds per iteration, e.g. 3 iterations over 1.2 s give 0.4 s. Both entries of a pair
        // come from the same branch, so they share a unit.
        const double t = r.real_accumulated_time / double(r.iterations);
        auto [it, fresh] = Times.emplace(full.substr(0, second), t);
        // A repetition replaces the kept time only when it is faster.
        if (!fresh && t < it->second) it->second = t;
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The run's settings go to a folder under the temp directory.
  qputenv("TAVRIMEKO_CONFIG_HOME", QDir::tempPath().toUtf8() + "/tv-db-bench-config");
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nTTable against plain sqlite3 (ratio of the best times, goal):\n");
  for (const auto& [name, goal] : {std::pair<std::string, double>{"post_10000_one_by_one", 1.5},
                                   {"post_10000_one_transaction", 1.5},
                                   {"read_100000", 1.5}}) {
    const auto t = reporter.Times.find(name + "/TTable");
    const auto p = reporter.Times.find(name + "/sqlite3");
    // A pair is left out when one side is missing, as for a skipped or filtered benchmark, or when
    // the plain time is not positive.
    if (t == reporter.Times.end() || p == reporter.Times.end() || p->second <= 0) continue;
    const double ratio = t->second / p->second;
    // E.g. 130 ms against 100 ms prints 1.30x, which is ok against a goal of 1.5x.
    std::printf("  %-28s %6.2fx  (goal %.1fx) %s\n", name.c_str(), ratio, goal, ratio <= goal ? "ok" : "OVER");
  }
  benchmark::Shutdown();
  return 0;
}
