// The start of the main program up to its main window on the screen: the
// main data module, Globals, the data files a start needs, the login's
// check of the codes, the start-up check of the data files and the main
// window shown; on a new data folder (which the start fills with its
// initial data and its first supervisor) and on a folder holding 100 works
// and 10,000 rows. Beside them the parts that weigh most, measured alone.
// Goal: a start under one second.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "../common/ratioreporter.h"
#include "base/data/ddb.h"
#include "base/data/uglo.h"
#include "platform/core/secrets.h"
#include "platform/core/settingsstore.h"
#include "platform/db/query.h"
#include "platform/vcl/application.h"
#include "shell/data/dmusers.h"
#include "shell/data/filecheck.h"
#include "shell/data/initialdata.h"
#include "takeoff/transactionscope.h"
#include "shell/frmmain.h"

namespace {

const QString kUser = QStringLiteral("ADMIN");
const QString kCode = QStringLiteral("Κλειδί7");

// Everything from the main data module to the shown main window.
void StartToMainWindow(bool NewFolder) {
  CreateComponent<TDmDbMain>(static_cast<TApplication*>(Application));
  CreateGlobals();
  TEnhDatabase& db = *DmDbMain->dbMain;
  PrepareDataFolder(db);
  if (NewFolder) AddFirstSupervisor(&db, kUser, QString(), kCode);
  TLoginUser user;
  if (!CheckUserCodes(&db, kUser, kCode, user)) throw Exception(QStringLiteral("login failed"));
  TDataFileCheck check(db, user.Supervisor);
  check.OnConfirm = [](int) { return 2; };
  if (check.Run() != 1) throw Exception(QStringLiteral("check stopped"));
  Globals->SetUserId(user.UsrId);
  Globals->IsSupervisor = user.Supervisor;
  auto* main = CreateForm<TFrmMain>(static_cast<TApplication*>(Application));
  main->InitMainWindow();
  main->Show();
  QApplication::processEvents();
  main->Free();  // frees Globals
}

void EndStart() {
  if (DmDbMain) DmDbMain->Free();
}

void UseFolder(const QString& Folder) { Session().AddStandardAlias(TSession::DefaultAliasName(), Folder); }

void BM_StartOnNewFolder(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<QTemporaryDir>();
    UseFolder(dir->path());
    state.ResumeTiming();
    StartToMainWindow(true);
    state.PauseTiming();
    EndStart();
    dir.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartOnNewFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

// 100 works with 5 sheets each and 20 rows a sheet.
QTemporaryDir& FullFolder() {
  static QTemporaryDir dir;
  static bool made = false;
  if (made) return dir;
  made = true;
  CreateNewDataFolder(dir.path());
  auto db = OpenFolderDatabase(dir.path());
  AddFirstSupervisor(db.get(), kUser, QString(), kCode);
  TTransactionScope transaction(db.get());
  TQuery works, sheets, rows;
  for (TQuery* q : {&works, &sheets, &rows}) q->SetDatabase(db.get());
  works.SetSQLText(QStringLiteral("insert into FQSERG (PreId, PreDescr) values (:Id, :Descr)"));
  sheets.SetSQLText(QStringLiteral("insert into FDRQUSU (QsId, ErgaKind, PreId, Code, IsAnal, RecalcNeeded) "
                                   "values (:QsId, 0, :PreId, :Code, 1, 0)"));
  rows.SetSQLText(QStringLiteral("insert into FDRQUSUANA (QsId, AnalId, Id, DrawingId, Type, Thickness, Length, "
                                 "Count, TotalLength, TotalWeight, UserValues) "
                                 "values (:QsId, :AnalId, :Id, 3, 1, 12, 4.05, 10, 40.5, 35.96, 0)"));
  int sheet = 0, row = 0;
  for (int w = 1; w <= 100; ++w) {
    works.ParamByName(QStringLiteral("Id")).SetAsInteger(w);
    works.ParamByName(QStringLiteral("Descr")).SetAsString(QStringLiteral("Έργο %1").arg(w));
    works.ExecSQL();
    for (int s = 1; s <= 5; ++s) {
      sheets.ParamByName(QStringLiteral("QsId")).SetAsInteger(++sheet);
      sheets.ParamByName(QStringLiteral("PreId")).SetAsInteger(w);
      sheets.ParamByName(QStringLiteral("Code")).SetAsString(QStringLiteral("Α-%1").arg(s));
      sheets.ExecSQL();
      for (int r = 1; r <= 20; ++r) {
        rows.ParamByName(QStringLiteral("QsId")).SetAsInteger(sheet);
        rows.ParamByName(QStringLiteral("AnalId")).SetAsInteger(++row);
        rows.ParamByName(QStringLiteral("Id")).SetAsInteger(r);
        rows.ExecSQL();
      }
    }
  }
  transaction.Commit();
  return dir;
}

void BM_StartOnFullFolder(benchmark::State& state) {
  UseFolder(FullFolder().path());
  for (auto _ : state) {
    StartToMainWindow(false);
    state.PauseTiming();
    EndStart();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartOnFullFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

// The parts alone: one security code's check, and a plain Qt window with a
// list shown.
void BM_OneSecurityCodeCheck(benchmark::State& state) {
  const QString stored = HashSecret(kCode);
  for (auto _ : state) benchmark::DoNotOptimize(VerifySecret(kCode, stored));
}
BENCHMARK(BM_OneSecurityCodeCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainQtWindow(benchmark::State& state) {
  for (auto _ : state) {
    QWidget w;
    w.resize(517, 564);
    w.show();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_PlainQtWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TQtApplication app(argc, argv);
  QTemporaryDir config, program;
  qputenv("TAVRIMEKO_CONFIG_HOME", config.path().toUtf8());
  ResetSettingsStore();
  SetProgramDataFolder(program.path());
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nStart to the main window (goal: under 1000 ms):\n");
  for (const char* name : {"BM_StartOnNewFolder/iterations:5", "BM_StartOnFullFolder/iterations:5"}) {
    const auto t = reporter.Times.find(name);
    if (t == reporter.Times.end()) continue;
    std::printf("  %-36s %7.0f ms %s\n", name, t->second, t->second < 1000 ? "ok" : "OVER THE GOAL");
  }
  const auto code = reporter.Times.find("BM_OneSecurityCodeCheck/iterations:5");
  if (code != reporter.Times.end()) std::printf("  of which one security code's check %.0f ms\n", code->second);
  benchmark::Shutdown();
  return 0;
}
