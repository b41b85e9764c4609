// The data grid on a table of 100,000 rows beside Qt's own QSqlQueryModel
// with a QTableView on the same SQLite file, in the same run: the first
// screen painted after opening, scrolling to the last row and back, and
// paging down. The ratios are printed at the end (goal: within 1.5x), of
// the elapsed times and of the CPU times (the machine is shared: elapsed
// time also counts the others' load), and the memory the grid itself takes
// on 100,000 rows against 1,000.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "base/controls/uedbgrid.h"
#include "platform/db/db.h"

namespace {

constexpr int kRows = 100000;

// Paints a widget whole (title row, indicator, cells) into one image: an
// offscreen window that was never exposed ignores repaint().
void Paint(QWidget* w) {
  static QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
  w->render(&image);
}
constexpr int kPages = 200;

// A data folder with the table Bench of kRows rows, written by plain sqlite3.
struct Folder {
  QTemporaryDir dir;
  std::unique_ptr<TDatabase> db;
  QString file;
  explicit Folder(int rows) {
    static int n = 0;
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("gridbench%1").arg(++n));
    db->SetDriverName(QStringLiteral("STANDARD"));
    db->SetParams({QStringLiteral("PATH=") + dir.path()});
    db->Open();
    TTable t;
    t.SetDatabase(db.get());
    t.SetTableName(QStringLiteral("Bench.DB"));
    t.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Description"), ftString, 60);
    t.FieldDefs().Add(QStringLiteral("Type"), ftSmallint);
    t.FieldDefs().Add(QStringLiteral("Length"), ftFloat);
    t.FieldDefs().Add(QStringLiteral("Count"), ftInteger);
    t.IndexDefs().Add(QString(), QStringLiteral("Id"), ixPrimary | ixUnique);
    t.CreateTable();
    file = t.FileName();
    sqlite3* h = nullptr;
    sqlite3_open(file.toUtf8().constData(), &h);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO Bench (Id, Description, Type, Length, Count) VALUES (?, ?, ?, ?, ?)", -1, &ins,
                       nullptr);
    for (int i = 0; i < rows; ++i) {
      const QByteArray d = QStringLiteral("Ράβδος οπλισμού %1").arg(i).toUtf8();
      sqlite3_bind_int(ins, 1, i + 1);
      sqlite3_bind_text(ins, 2, d.constData(), int(d.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 3, 1 + i % 3);
      sqlite3_bind_double(ins, 4, 1.25 + i % 7);
      sqlite3_bind_int(ins, 5, i % 20);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
  }
};

Folder& Data() {
  static Folder f(kRows);
  return f;
}

// The system's grid on the table.
struct OurGrid {
  std::unique_ptr<TTable> table;
  std::unique_ptr<TDataSource> source;
  std::unique_ptr<TEnhDBGrid> grid;
  explicit OurGrid(Folder& f) {
    table = std::make_unique<TTable>();
    table->SetDatabase(f.db.get());
    table->SetTableName(QStringLiteral("Bench"));
    table->Open();
    source = std::make_unique<TDataSource>();
    source->SetDataSet(table.get());
    grid = std::make_unique<TEnhDBGrid>();
    grid->resize(800, 600);
    grid->SetDataSource(source.get());
    grid->show();
    Paint(grid.get());
  }
  ~OurGrid() {
    grid.reset();
    source.reset();
    table.reset();
  }
};

// Qt's own: a query model and a table view.
struct QtGrid {
  QSqlDatabase db;
  std::unique_ptr<QSqlQueryModel> model;
  std::unique_ptr<QTableView> view;
  explicit QtGrid(Folder& f) {
    static int n = 0;
    const QString name = QStringLiteral("qtbench%1").arg(++n);
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(f.file);
    db.open();
    model = std::make_unique<QSqlQueryModel>();
    model->setQuery(QStringLiteral("SELECT Id, Description, Type, Length, Count FROM Bench ORDER BY Id"), db);
    view = std::make_unique<QTableView>();
    view->resize(800, 600);
    view->setModel(model.get());
    view->show();
    Paint(view.get());
  }
  ~QtGrid() {
    view.reset();
    model.reset();
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
  }
};

void OpenOurs(benchmark::State& state) {
  Folder& f = Data();
  for (auto _ : state) OurGrid g(f);
}

// The grid alone on a table opened beforehand: what the grid adds to the
// dataset's own opening (which reads its first rows and how many there are).
void GridOnlyOurs(benchmark::State& state) {
  OurGrid g(Data());
  for (auto _ : state) {
    TEnhDBGrid grid;
    grid.resize(800, 600);
    grid.SetDataSource(g.source.get());
    grid.show();
    Paint(&grid);
  }
}

void OpenQt(benchmark::State& state) {
  Folder& f = Data();
  for (auto _ : state) QtGrid g(f);
}

void ScrollOurs(benchmark::State& state) {
  OurGrid g(Data());
  for (auto _ : state) {
    g.table->Last();
    Paint(g.grid.get());
    g.table->First();
    Paint(g.grid.get());
  }
}

void ScrollQt(benchmark::State& state) {
  std::unique_ptr<QtGrid> g;
  for (auto _ : state) {
    state.PauseTiming();
    g.reset();
    g = std::make_unique<QtGrid>(Data());
    state.ResumeTiming();
    // Reaching the last row makes the query model fetch every row.
    while (g->model->canFetchMore()) g->model->fetchMore();
    g->view->scrollToBottom();
    Paint(g->view.get());
    g->view->scrollToTop();
    Paint(g->view.get());
  }
}

void PageOurs(benchmark::State& state) {
  OurGrid g(Data());
  g.grid->setFocus();
  for (auto _ : state) {
    g.table->First();
    for (int i = 0; i < kPages; ++i) {
      g.table->MoveBy(g.grid->VisibleRowCount());
      Paint(g.grid.get());
    }
  }
}

void PageQt(benchmark::State& state) {
  QtGrid g(Data());
  while (g.model->canFetchMore()) g.model->fetchMore();
  for (auto _ : state) {
    g.view->scrollToTop();
    for (int i = 0; i < kPages; ++i) {
      g.view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
      Paint(g.view.get());
    }
  }
}

BENCHMARK(OpenOurs)->Name("first_screen/TEnhDBGrid")->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GridOnlyOurs)->Name("first_screen_open_table/TEnhDBGrid")->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenQt)->Name("first_screen/QSqlQueryModel")->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScrollOurs)->Name("scroll_last_and_back/TEnhDBGrid")->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScrollQt)->Name("scroll_last_and_back/QSqlQueryModel")->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PageOurs)->Name("page_down_200/TEnhDBGrid")->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PageQt)->Name("page_down_200/QSqlQueryModel")->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The best time per iteration of each benchmark over its repetitions,
// elapsed and CPU.
class BestReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Times;
  std::map<std::string, double> CpuTimes;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.iterations <= 0 || r.run_type != Run::RT_Iteration) continue;
      const std::string full = r.benchmark_name();
      const size_t second = full.find('/', full.find('/') + 1);
      const std::string name = full.substr(0, second);
      auto keep = [&](std::map<std::string, double>& best, double t) {
        auto [it, fresh] = best.emplace(name, t);
        if (!fresh && t < it->second) it->second = t;
      };
      keep(Times, r.real_accumulated_time / double(r.iterations));
      keep(CpuTimes, r.cpu_accumulated_time / double(r.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Resident memory of the process, in kilobytes.
long ResidentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// What one more grid costs on an open table of `rows` rows.
long GridMemoryKb(int rows) {
  Folder f(rows);
  OurGrid first(f);
  // The table reads the order of its rows past the first screen when the
  // view first goes there: that is the table's, done before measuring.
  first.table->Last();
  first.table->First();
  const long before = ResidentKb();
  auto second = std::make_unique<TEnhDBGrid>();
  second->resize(800, 600);
  second->SetDataSource(first.source.get());
  second->show();
  Paint(second.get());
  first.table->Last();
  Paint(second.get());
  const long after = ResidentKb();
  second.reset();
  return after - before;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qputenv("TAVRIMEKO_CONFIG_HOME", QDir::tempPath().toUtf8() + "/tv-grid-bench-config");
  benchmark::Initialize(&argc, argv);
  BestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nTEnhDBGrid against QSqlQueryModel + QTableView (ratio of the best times, goal 1.5x):\n");
  auto compare = [&](const std::map<std::string, double>& times, const char* kind) {
    for (const char* name : {"first_screen", "scroll_last_and_back", "page_down_200"}) {
      const auto o = times.find(std::string(name) + "/TEnhDBGrid");
      const auto q = times.find(std::string(name) + "/QSqlQueryModel");
      if (o == times.end() || q == times.end() || q->second <= 0) continue;
      const double ratio = o->second / q->second;
      std::printf("  %-22s %-7s %8.2f ms against %8.2f ms: %6.2fx %s\n", name, kind, o->second * 1e3, q->second * 1e3,
                  ratio, ratio <= 1.5 ? "ok" : "OVER");
    }
    const auto alone = times.find("first_screen_open_table/TEnhDBGrid");
    const auto qt = times.find("first_screen/QSqlQueryModel");
    if (alone != times.end() && qt != times.end() && qt->second > 0)
      std::printf("  %-22s %-7s %8.2f ms against %8.2f ms: %6.2fx (the grid on a table opened before)\n",
                  "first_screen_grid", kind, alone->second * 1e3, qt->second * 1e3, alone->second / qt->second);
  };
  compare(reporter.Times, "elapsed");
  compare(reporter.CpuTimes, "CPU");
  const long small = GridMemoryKb(1000), large = GridMemoryKb(kRows);
  std::printf("\nMemory of one more grid on an open table: %ld kB on 1,000 rows, %ld kB on %d rows\n", small, large,
              kRows);
  benchmark::Shutdown();
  return 0;
}
