// The take-off's hot paths on a real data folder: recalculating a sheet of
// 10,000 rows (three-segment drawings with a length formula) beside plain
// sqlite3 updating the same rows in one transaction, and copying and
// pasting 1,000 rows. The goals are printed at the end: the recalculation
// within 3x of the plain updates and under a second, the paste under half a
// second; each best time elapsed and in CPU time (the machine is shared:
// elapsed time also counts the others' load and the waits for the disk).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/common/benchprogram.h"
#include "bench/common/cputime.h"
#include "bench/common/ushapedrawing.h"
#include "platform/core/settingsstore.h"
#include "platform/db/clientdataset.h"
#include "platform/db/sqlitestore.h"
#include "takeoff/analclipboard.h"
#include "takeoff/dmanal.h"
#include "takeoff/rowvariables.h"

namespace {

constexpr int kSheetRows = 10000;
constexpr int kClipRows = 1000;
constexpr int kSheet = 1;
constexpr int kTarget = 2;

// The program on a fresh data folder with a sheet of 10,000 rows whose
// figures are still to be calculated, and a second sheet of 50 rows.
struct Program : TBenchProgram {
  QString rowsFile;

  Program() {
    TEnhDatabase* db = DmDbMain->dbMain;
    Add(QStringLiteral("FDrType"), {{"Code", 1}, {"Abbreviation", QStringLiteral("B500C")}});
    for (const auto& [th, w] : {std::pair{8, 0.395}, {10, 0.617}, {12, 0.888}})
      Add(QStringLiteral("FDrTypeDet"), {{"Code", 1}, {"Thickness", th}, {"Weight", w}});
    Add(QStringLiteral("FDrawing"), {{"ID", 5}, {"Data", kBenchUDrawing}});
    Add(QStringLiteral("FAUTOINC"), {{"TABLENAME", QStringLiteral("FDRQUSUANA")}, {"AUTOINC", kSheetRows + 100}});
    auto rows = db->NewTable(QStringLiteral("FDrQuSuAna"), true);
    rowsFile = rows->FileName();
    db->StartTransaction();
    auto addRow = [&](int qs, int i) {
      rows->Append();
      rows->FieldByName("QsId")->SetAsInteger(qs);
      rows->FieldByName("AnalId")->SetAsInteger(i);
      rows->FieldByName("Id")->SetAsInteger(i);
      rows->FieldByName("DrawingId")->SetAsInteger(5);
      rows->FieldByName("Description")->SetAsString(QStringLiteral("Συνδετήρας δοκού Δ%1").arg(i));
      rows->FieldByName("Type")->SetAsInteger(1);
      rows->FieldByName("Thickness")->SetAsInteger(8 + 2 * (i % 3));
      rows->FieldByName("Variables")->SetAsString(UStream(0.25 + (i % 7) * 0.05, 1.5 + (i % 11) * 0.1));
      rows->FieldByName("Count")->SetAsInteger(1 + i % 20);
      rows->FieldByName("UserValues")->SetAsInteger(0);
      rows->Post();
    };
    for (int i = 1; i <= kSheetRows; ++i) addRow(kSheet, i);
    for (int i = 1; i <= 50; ++i) addRow(kTarget, i);
    db->Commit();
  }
};

Program& TheProgram() {
  static Program program;
  return program;
}

// A connection of its own to the rows file, as a plain program has it.
sqlite3* OpenRows(const Program& p) {
  sqlite3* db = nullptr;
  sqlite3_open(p.rowsFile.toUtf8().constData(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db, 3000);
  tvdb::RegisterFunctions(db);
  return db;
}

// Every row of the big sheet waits for its figures again.
void MakeStale(const Program& p) {
  sqlite3* db = OpenRows(p);
  const QByteArray sql = QStringLiteral("UPDATE \"%1\" SET Length = NULL, TotalLength = NULL, TotalWeight = NULL "
                                        "WHERE QsId = %2")
                             .arg(TableNameOfFile(p.rowsFile))
                             .arg(kSheet)
                             .toUtf8();
  sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Stale: every row is written; calculated: the common case of a sheet whose
// rows the editor kept up to date, where nothing needs writing.
void RecalcModule(benchmark::State& state, bool stale) {
  Program& p = TheProgram();
  for (auto _ : state) {
    if (stale) {
      state.PauseTiming();
      MakeStale(p);
      state.ResumeTiming();
    }
    QString totals;
    TDmAnal::RecalcSheets(kSheet, totals);
    if (totals.isEmpty()) state.SkipWithError("no totals");
  }
  state.SetItemsProcessed(state.iterations() * kSheetRows);
}

void RecalcPlain(benchmark::State& state) {
  Program& p = TheProgram();
  sqlite3* db = OpenRows(p);
  const QByteArray sql = QStringLiteral("UPDATE \"%1\" SET Length = ?, TotalLength = ?, TotalWeight = ? "
                                        "WHERE QsId = ? AND AnalId = ?")
                             .arg(TableNameOfFile(p.rowsFile))
                             .toUtf8();
  sqlite3_stmt* upd = nullptr;
  sqlite3_prepare_v2(db, sql.constData(), -1, &upd, nullptr);
  for (auto _ : state) {
    // From the same stale rows as the module: their figures grow from NULL.
    state.PauseTiming();
    MakeStale(p);
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 1; i <= kSheetRows; ++i) {
      const double length = 2.0 + (i % 13) * 0.01;
      sqlite3_bind_double(upd, 1, length);
      sqlite3_bind_double(upd, 2, length * (1 + i % 20));
      sqlite3_bind_double(upd, 3, length * (1 + i % 20) * 0.617);
      sqlite3_bind_int(upd, 4, kSheet);
      sqlite3_bind_int(upd, 5, i);
      if (sqlite3_step(upd) != SQLITE_DONE) state.SkipWithError("update failed");
      sqlite3_reset(upd);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(upd);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kSheetRows);
}

// Copies 1,000 rows of the big sheet and pastes them before row 3 of the
// small one; the pasted rows are deleted again outside the timing.
void CopyPaste(benchmark::State& state) {
  TheProgram();
  QStringList ids;
  for (int i = 0; i < kClipRows; ++i) ids << QString::number(1 + (i * 7) % kSheetRows);
  double copyMs = 0, pasteMs = 0, copyCpuMs = 0, pasteCpuMs = 0;
  for (auto _ : state) {
    auto* source = CreateComponent<TDmAnal>(nullptr, kSheet);
    auto* target = CreateComponent<TDmAnal>(nullptr, kTarget);
    target->fDrQuSuAna->Locate(QStringLiteral("Id"), 3);
    QElapsedTimer timer;
    timer.start();
    double cpu = ThreadCpuSeconds();
    source->Clipboard()->Copy(ids);
    copyMs += double(timer.nsecsElapsed()) / 1e6;
    copyCpuMs += (ThreadCpuSeconds() - cpu) * 1e3;
    timer.start();
    cpu = ThreadCpuSeconds();
    QList<int> added;
    target->Clipboard()->Paste(added);
    pasteMs += double(timer.nsecsElapsed()) / 1e6;
    pasteCpuMs += (ThreadCpuSeconds() - cpu) * 1e3;
    state.PauseTiming();
    if (added.size() != kClipRows) state.SkipWithError("not all rows pasted");
    QStringList pasted;
    for (int id : added) pasted << QString::number(id);
    target->Clipboard()->Delete(pasted);
    source->Free();
    target->Free();
    state.ResumeTiming();
  }
  state.counters["copy_ms"] = copyMs / double(state.iterations());
  state.counters["paste_ms"] = pasteMs / double(state.iterations());
  state.counters["copy_cpu_ms"] = copyCpuMs / double(state.iterations());
  state.counters["paste_cpu_ms"] = pasteCpuMs / double(state.iterations());
}

BENCHMARK_CAPTURE(RecalcModule, stale, true)->Name("recalc_10000/TDmAnal")->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RecalcModule, calculated, false)->Name("recalc_10000_calculated/TDmAnal")->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecalcPlain)->Name("recalc_10000/sqlite3")->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyPaste)->Name("copy_paste_1000")->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the best time of each benchmark over its repetitions (the machine's
// other load only ever adds time), elapsed and CPU.
class BestReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Best;
  std::map<std::string, double> BestCpu;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.iterations <= 0 || r.run_type != Run::RT_Iteration) continue;
      const std::string full = r.benchmark_name();
      auto keep = [](std::map<std::string, double>& best, const std::string& name, double ms) {
        auto [it, fresh] = best.emplace(name, ms);
        if (!fresh && ms < it->second) it->second = ms;
      };
      if (r.counters.count("paste_ms")) {
        keep(Best, "copy_1000", r.counters.at("copy_ms").value);
        keep(Best, "paste_1000", r.counters.at("paste_ms").value);
        keep(BestCpu, "copy_1000", r.counters.at("copy_cpu_ms").value);
        keep(BestCpu, "paste_1000", r.counters.at("paste_cpu_ms").value);
      } else {
        const std::string name = full.substr(0, full.find("/iterations"));
        keep(Best, name, r.real_accumulated_time * 1e3 / double(r.iterations));
        keep(BestCpu, name, r.cpu_accumulated_time * 1e3 / double(r.iterations));
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  BestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto best = [&](const std::map<std::string, double>& times, const char* name) {
    const auto it = times.find(name);
    return it == times.end() ? -1.0 : it->second;
  };
  std::printf("\nBest times and goals:\n");
  for (const auto& [times, kind] : {std::pair{&reporter.Best, "elapsed"}, {&reporter.BestCpu, "CPU"}}) {
    const double ours = best(*times, "recalc_10000/TDmAnal"), plain = best(*times, "recalc_10000/sqlite3");
    std::printf(" %s:\n", kind);
    if (ours > 0 && plain > 0) {
      std::printf("  recalculate 10,000 rows  %8.1f ms  (goal under 1000 ms) %s\n", ours, ours < 1000 ? "ok" : "OVER");
      std::printf("  against plain sqlite3    %8.2fx    (%.1f ms; goal 3x) %s\n", ours / plain, plain,
                  ours / plain <= 3 ? "ok" : "OVER");
    }
    if (best(*times, "recalc_10000_calculated/TDmAnal") > 0)
      std::printf("  again, nothing to write  %8.1f ms\n", best(*times, "recalc_10000_calculated/TDmAnal"));
    if (best(*times, "paste_1000") > 0) {
      std::printf("  copy 1,000 rows          %8.1f ms\n", best(*times, "copy_1000"));
      std::printf("  paste 1,000 rows         %8.1f ms  (goal under 500 ms) %s\n", best(*times, "paste_1000"),
                  best(*times, "paste_1000") < 500 ? "ok" : "OVER");
    }
  }
  benchmark::Shutdown();
  return 0;
}
