// The summary reinforcement table of a 1,000-row sheet laid out on a real
// data folder: with a bar shape drawn on every row, and the same rows
// without shapes (their drawing missing), which is the engine's own figure
// for the rows. The time to the first page is taken when the second begins
// (the shapes of all rows are drawn before the layout starts); the preview
// itself shows once all pages are laid out. Goals, printed at the end:
// under 300 ms to the first page, under 3 s to all.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

#include "bench/common/benchprogram.h"
#include "bench/common/ushapedrawing.h"
#include "bench/common/ratioreporter.h"
#include "reports/printanal.h"

namespace {

constexpr int kRows = 1000;
constexpr int kWithShapes = 1;
constexpr int kWithoutShapes = 2;

// A data folder with two sheets of the same 1,000 rows of three types; the
// second sheet's rows name a drawing that is not stored.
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
    for (int qs : {kWithShapes, kWithoutShapes})
      Add(QStringLiteral("FDrQuSu"), {{"QsId", qs}, {"PreId", 1}, {"Code", QString::number(qs)}, {"IsAnal", true}});
    auto rows = db->NewTable(QStringLiteral("FDrQuSuAna"), true);
    db->StartTransaction();
    for (int qs : {kWithShapes, kWithoutShapes})
      for (int i = 1; i <= kRows; ++i) {
        rows->Append();
        rows->FieldByName("QsId")->SetAsInteger(qs);
        rows->FieldByName("AnalId")->SetAsInteger(qs * 10000 + i);
        rows->FieldByName("Id")->SetAsInteger(i);
        rows->FieldByName("DrawingId")->SetAsInteger(qs == kWithShapes ? 5 : 6);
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

double FirstPageMs = 0;

// Also notes when the first page is laid out (the second begins).
void Table(benchmark::State& state, int qs) {
  Program& p = TheProgram();
  int pages = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    TFrmPrintAnal form(nullptr, p.Sheet(qs), TTablePrintOptions());
    auto header = form.ColumnHeaderBand1->BeforePrint;
    form.ColumnHeaderBand1->BeforePrint = [&](QObject* sender, bool& print) {
      if (form.PrintAnal->PageNumber() == 2 && qs == kWithShapes) FirstPageMs = clock.nsecsElapsed() / 1e6;
      header(sender, print);
    };
    pages = int(form.Prepare()->Pages.size());
  }
  state.counters["pages"] = pages;
}

void BM_WithShapes(benchmark::State& state) { Table(state, kWithShapes); }
void BM_WithoutShapes(benchmark::State& state) { Table(state, kWithoutShapes); }

}  // namespace

BENCHMARK(BM_WithShapes)->Name("synoptic_1000/shapes")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WithoutShapes)->Name("synoptic_1000/engine")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Runs are reported under their name and their fixed iteration count.
  const double shapes = reporter.Times["synoptic_1000/shapes/iterations:3"],
               engine = reporter.Times["synoptic_1000/engine/iterations:3"];
  if (shapes > 0 && engine > 0) {
    std::printf("\n1,000-row summary table (the preview shows once all pages are laid out):\n");
    std::printf("  first page laid out  %8.1f ms  (goal 300 ms) %s\n", FirstPageMs, FirstPageMs < 300 ? "ok" : "OVER");
    std::printf("  all pages            %8.1f ms  (goal 3000 ms) %s\n", shapes, shapes < 3000 ? "ok" : "OVER");
    std::printf("  all pages, no shapes %8.1f ms  (the engine with the same rows)\n", engine);
  }
  benchmark::Shutdown();
  return 0;
}
