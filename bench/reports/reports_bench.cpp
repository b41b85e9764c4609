// The summary reinforcement table laid out on a real data folder, as its
// preview does: the first page, which the preview shows at once, and then
// the rest, which it lays out while the first is on the screen. Sheets of
// 1,000 and 10,000 rows with a bar shape drawn on every row, and the 1,000
// rows without shapes (their drawing missing), which is the engine's own
// figure for the rows. The time to the first page runs from the making of
// the table (the rows opened and walked) until its first page is whole; it
// should not grow with the sheet. Goals, printed at the end: under 300 ms to
// the first page for both sheets, under 3 s to all pages of 1,000 rows.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <limits>
#include <map>

#include "bench/common/benchprogram.h"
#include "bench/common/ushapedrawing.h"
#include "bench/common/ratioreporter.h"
#include "reports/printanal.h"

namespace {

constexpr int kWithShapes = 1;
constexpr int kWithoutShapes = 2;
constexpr int kLongSheet = 3;

int RowsOf(int qs) { return qs == kLongSheet ? 10000 : 1000; }

// A data folder with three sheets of rows of three types: 1,000 rows, the
// same 1,000 naming a drawing that is not stored, and 10,000 rows.
struct Program : TBenchProgram {
  std::unique_ptr<TEnhTable> sheets;

  Program() {
    TEnhDatabase* db = DmDbMain->dbMain;
    for (int type : {1, 2, 3}) {
      Add(QStringLiteral("FDrType"), {{"Code", type}, {"Abbreviation", QStringLiteral("B500C-%1").arg(type)}});
      for (const auto& [th, w] : {std::pair{8, 0.395}, {10, 0.617}, {12, 0.888}})
        Add(QStringLiteral("FDrTypeDet"), {{"Code", type}, {"Thickness", th}, {"Weight", w}});
    }
    Add(QStringLiteral("FDrawing"), {{"ID", 5}, {"Data", kBenchUDrawing}});
    for (int qs : {kWithShapes, kWithoutShapes, kLongSheet})
      Add(QStringLiteral("FDrQuSu"), {{"QsId", qs}, {"PreId", 1}, {"Code", QString::number(qs)}, {"IsAnal", true}});
    auto rows = db->NewTable(QStringLiteral("FDrQuSuAna"), true);
    db->StartTransaction();
    for (int qs : {kWithShapes, kWithoutShapes, kLongSheet})
      for (int i = 1; i <= RowsOf(qs); ++i) {
        rows->Append();
        rows->FieldByName("QsId")->SetAsInteger(qs);
        rows->FieldByName("AnalId")->SetAsInteger(qs * 100000 + i);
        rows->FieldByName("Id")->SetAsInteger(i);
        rows->FieldByName("DrawingId")->SetAsInteger(qs == kWithoutShapes ? 6 : 5);
        rows->FieldByName("Description")->SetAsString(QStringLiteral("Συνδετήρας δοκού Δ%1").arg(i));
        rows->FieldByName("Type")->SetAsInteger(1 + i % 3);
        rows->FieldByName("Thickness")->SetAsInteger(8 + 2 * (i % 3));
        rows->FieldByName("Variables")->SetAsString(UStream(0.25 + (i % 7) * 0.05, 1.5 + (i % 11) * 0.1));
        rows->FieldByName("Count")->SetAsInteger(1 + i % 20);
        rows->FieldByName("Length")->SetAsFloat(2);
        rows->FieldByName("TotalLength")->SetAsFloat(2 * (1 + i % 20));
        rows->FieldByName("TotalWeight")->SetAsFloat(1.23 * (1 + i % 20));
        rows->Post();
      }
    db->Commit();
    sheets = db->NewTable(QStringLiteral("FDrQuSu"), true);
  }
  TDataSet* Sheet(int qs) {
    sheets->Locate(QStringLiteral("QsId"), qs);
    return sheets.get();
  }
};

Program& TheProgram() {
  static Program program;
  return program;
}

// The best time to the first page of each sheet, ms.
std::map<int, double> FirstPageMs;

// The table as its preview lays it out: made and walked, the first page,
// then the rest.
void Table(benchmark::State& state, int qs) {
  Program& p = TheProgram();
  int pages = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    TFrmPrintAnal form(nullptr, p.Sheet(qs), TTablePrintOptions());
    form.FormShow();
    form.PrintAnal->BeginPrepare();
    form.PrintAnal->PrepareUntil(1);
    const double first = clock.nsecsElapsed() / 1e6;
    if (!FirstPageMs.count(qs) || first < FirstPageMs[qs]) FirstPageMs[qs] = first;
    form.PrintAnal->PrepareUntil(std::numeric_limits<int>::max());
    pages = form.PrintAnal->PageCount();
  }
  state.counters["pages"] = pages;
}

void BM_WithShapes(benchmark::State& state) { Table(state, kWithShapes); }
void BM_WithoutShapes(benchmark::State& state) { Table(state, kWithoutShapes); }
void BM_LongSheet(benchmark::State& state) { Table(state, kLongSheet); }

}  // namespace

BENCHMARK(BM_WithShapes)->Name("synoptic_1000/shapes")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WithoutShapes)->Name("synoptic_1000/engine")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongSheet)->Name("synoptic_10000/shapes")->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Runs are reported under their name and their fixed iteration count.
  const double shapes = reporter.Times["synoptic_1000/shapes/iterations:3"],
               engine = reporter.Times["synoptic_1000/engine/iterations:3"],
               longSheet = reporter.Times["synoptic_10000/shapes/iterations:2"];
  std::printf("\nSummary table (the preview shows the first page; the rest is laid out behind it):\n");
  for (const auto& [qs, rows, name] : {std::tuple{kWithShapes, 1000, "1,000"}, {kLongSheet, 10000, "10,000"}}) {
    if (!FirstPageMs.count(qs)) continue;
    const double ms = FirstPageMs[qs];
    std::printf("first page laid out, %6s rows  %8.1f ms  (goal 300 ms) %s\n", name, ms, ms < 300 ? "ok" : "OVER");
  }
  if (shapes > 0) std::printf("  all pages,  1,000 rows  %8.1f ms  (goal 3000 ms) %s\n", shapes, shapes < 3000 ? "ok" : "OVER");
  if (longSheet > 0) std::printf("  all pages, 10,000 rows  %8.1f ms\n", longSheet);
  if (engine > 0) std::printf("  all pages,  1,000 rows without shapes  %8.1f ms  (the engine with the same rows)\n", engine);
  benchmark::Shutdown();
  return 0;
}
