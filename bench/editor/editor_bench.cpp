// The sheet editor on a real data folder: opening it on a sheet of 5,000
// rows, moving from the first row to the last one row at a time (the rows
// alternate between two drawings, so each move loads the drawing and
// builds the panels anew), beside the bare moves of the same rows table in
// the same run; and typing a value into a panel of a 12-segment drawing.
// Goals printed at the end: a row change under 30 ms, opening under 300 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "bench/common/benchprogram.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dbctrls.h"
#include "platform/db/clientdataset.h"
#include "takeoff/dmanal.h"
#include "takeoff/rowvariables.h"
#include "takeoff/ui/fravariable.h"
#include "takeoff/ui/frmanal.h"

namespace {

constexpr int kRows = 5000;
constexpr int kSheet = 1;

// A drawing of `n` horizontal segments a, b, c ... with the formula of their sum.
QString Drawing(int n) {
  QString body, formula;
  for (int i = 0; i < n; ++i) {
    const QString letter = QChar(u'a' + i);
    formula += (i ? QStringLiteral("+") : QString()) + letter;
    body += QStringLiteral("  object TLineDraw\r\n    Left = %1\r\n    Top = 60\r\n    Width = 40\r\n    Height = 13\r\n"
                           "    LineDirection = ldHorizontal\r\n    LabelName = '%2'\r\n  end\r\n")
                .arg(20 + 40 * i)
                .arg(letter);
  }
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<DrawingSurfaceDocument Version=\"0.01\">\r\n"
             " <Params DrawingName=\"B\" Description=\"\" CreationDate=\"5/3/2007 14:7:9\" />\r\n"
             " <DrawingSurfaceDesignTime>\r\nobject DrawingSurface: TDrawingSurface\r\n  Formula = '%1'\r\n")
             .arg(formula) +
         body + QStringLiteral("end\r\n </DrawingSurfaceDesignTime>\r\n</DrawingSurfaceDocument>\r\n");
}

struct Program : TBenchProgram {
  std::unique_ptr<TEnhTable> sheet;

  Program() {
    TEnhDatabase* db = DmDbMain->dbMain;
    auto add = &TBenchProgram::Add;
    add("FDrType", {{"Code", 1}, {"Abbreviation", QStringLiteral("B500C")}});
    add("FDrTypeDet", {{"Code", 1}, {"Thickness", 10}, {"Weight", 0.617}});
    add("FDrawing", {{"ID", 3}, {"Data", Drawing(3)}});
    add("FDrawing", {{"ID", 4}, {"Data", Drawing(4)}});
    add("FDrawing", {{"ID", 12}, {"Data", Drawing(12)}});
    add("FDrQuSu", {{"QsId", kSheet}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", QStringLiteral("Α")},
                    {"Descr", QStringLiteral("Φύλλο")}, {"IsAnal", true}});
    // Each row's stream as the editor stores it: a value for every segment.
    QString streams[2];
    for (int k = 0; k < 2; ++k) {
      TClientDataSet vars;
      QList<TSegmentInfo> segments;
      for (int i = 0; i < 3 + k; ++i)
        segments.append({2 * i, QString(QChar(u'a' + i)), QStringLiteral("TLineDraw")});
      const QString formula = k ? QStringLiteral("a+b+c+d") : QStringLiteral("a+b+c");
      PrepareRowVariables(&vars, segments, formula, QString());
      vars.Edit();
      for (const TSegmentInfo& seg : segments) vars.FieldByName(SegmentValueFieldName(seg.ChildIndex, 3))->SetAsFloat(1.5);
      streams[k] = SaveRowVariables(&vars);
    }
    auto rows = db->NewTable(QStringLiteral("FDrQuSuAna"), true);
    rows->Database()->StartTransaction();
    for (int i = 1; i <= kRows; ++i) {
      rows->Append();
      rows->FieldByName("QsId")->SetAsInteger(kSheet);
      rows->FieldByName("AnalId")->SetAsInteger(i);
      rows->FieldByName("Id")->SetAsInteger(i);
      rows->FieldByName("DrawingId")->SetAsInteger(i % 2 ? 3 : 4);
      rows->FieldByName("Variables")->SetAsString(streams[i % 2 ? 0 : 1]);
      rows->FieldByName("Type")->SetAsInteger(1);
      rows->FieldByName("Thickness")->SetAsInteger(10);
      rows->Post();
    }
    rows->Database()->Commit();
    sheet = db->NewTable(QStringLiteral("FDrQuSu"), true);
  }
};

Program& Data() {
  static Program p;
  return p;
}

void Open(benchmark::State& state) {
  Program& p = Data();
  for (auto _ : state) {
    TFrmAnal* editor = CreateForm<TFrmAnal>(nullptr, p.sheet.get());
    state.PauseTiming();
    editor->Free();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}

void WalkEditor(benchmark::State& state) {
  Program& p = Data();
  TFrmAnal* editor = CreateForm<TFrmAnal>(nullptr, p.sheet.get());
  editor->Show();
  TDataSet* rows = editor->DmAnal()->fDrQuSuAna;
  for (auto _ : state) {
    rows->First();
    for (int i = 1; i < kRows; ++i) {
      rows->Next();
      // What the program does before the next key: paint, free the old panels.
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  state.counters["ms_per_row"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
  editor->Free();
}

void WalkTable(benchmark::State& state) {
  Program& p = Data();
  auto rows = DmDbMain->NewTable(QStringLiteral("FDrQuSuAna"), false);
  rows->SetIndexName(QStringLiteral("IId"));
  rows->SetRange({kSheet}, {kSheet});
  rows->Open();
  (void)p;
  for (auto _ : state) {
    for (rows->First(); !rows->Eof(); rows->Next()) {
    }
  }
  state.counters["ms_per_row"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
}

void TypeIntoTwelveSegments(benchmark::State& state) {
  Program& p = Data();
  auto rows = DmDbMain->NewTable(QStringLiteral("FDrQuSuAna"), true);
  rows->Locate(QStringLiteral("AnalId"), 1);
  rows->Edit();
  rows->FieldByName("DrawingId")->SetAsInteger(12);
  rows->Post();
  TFrmAnal* editor = CreateForm<TFrmAnal>(nullptr, p.sheet.get());
  editor->Show();
  TFraVariable* panel = editor->Frames().value(6);
  if (!panel) {
    state.SkipWithError("no panels");
    editor->Free();
    return;
  }
  double value = 10;
  for (auto _ : state) {
    panel->DBEdit1->DataLink().Edit();
    panel->DBEdit1->setText(QString::number(value));
    panel->DBEdit1->DataLink().SetModified();
    panel->DBEdit1->UpdateRecord();
    editor->StoreVariables();
    value += 1;
  }
  editor->Free();
}

}  // namespace

BENCHMARK(Open)->Name("open_5000/TFrmAnal")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(WalkEditor)->Name("walk_5000/TFrmAnal")->Iterations(1)->Repetitions(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WalkTable)->Name("walk_5000/table")->Iterations(1)->Repetitions(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TypeIntoTwelveSegments)->Name("type_12_segments/TFrmAnal")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TQtApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nGoals: a row change under 30 ms (walk_5000/TFrmAnal ms_per_row), opening under 300 ms; "
              "walk_5000/table is the bare moves of the same rows.\n");
  benchmark::Shutdown();
  return 0;
}
