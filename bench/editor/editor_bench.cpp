// The sheet editor on a real data folder: opening it on a sheet of 5,000
// rows, moving from the first row to the last one row at a time (the rows
// alternate between two drawings, so each move loads the drawing and
// builds the panels anew), beside the bare moves of the same rows table in
// the same run; typing a value into a panel of a 12-segment drawing; and
// the whole road of a double click on a sheet in the works window: the
// sheet's lock, the editor on a sheet of 500 rows and the drawing picker
// beside it with the thumbnails of the initial library, both painted.
// Goals printed at the end: a row change under 30 ms, opening under 300 ms,
// a sheet opened with its picker under 300 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/controls/uepc.h"
#include "bench/common/benchprogram.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dbctrls.h"
#include "platform/db/clientdataset.h"
#include "shell/data/initialdata.h"
#include "takeoff/dmanal.h"
#include "takeoff/dmqusu.h"
#include "takeoff/rowvariables.h"
#include "takeoff/ui/fravariable.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"

namespace {

constexpr int kRows = 5000;
constexpr int kSheet = 1;
// The sheet the works window opens, and its rows.
constexpr int kWorksSheet = 2;
constexpr int kWorksRows = 500;
// The bench's own drawings, numbered after the initial library's.
constexpr int kDrawing3 = 103, kDrawing4 = 104, kDrawing12 = 112;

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
    FillLibraryDrawings(*db);
    add("FDrType", {{"Code", 1}, {"Abbreviation", QStringLiteral("B500C")}});
    add("FDrTypeDet", {{"Code", 1}, {"Thickness", 10}, {"Weight", 0.617}});
    add("FDrawing", {{"ID", kDrawing3}, {"Data", Drawing(3)}});
    add("FDrawing", {{"ID", kDrawing4}, {"Data", Drawing(4)}});
    add("FDrawing", {{"ID", kDrawing12}, {"Data", Drawing(12)}});
    add("FQsErg", {{"PreId", 1}, {"PreDescr", QStringLiteral("Γέφυρα")}});
    add("FDrQuSu", {{"QsId", kSheet}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", QStringLiteral("Α")},
                    {"Descr", QStringLiteral("Φύλλο")}, {"IsAnal", true}});
    add("FDrQuSu", {{"QsId", kWorksSheet}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", QStringLiteral("Β")},
                    {"Descr", QStringLiteral("Θεμέλια")}, {"IsAnal", true}});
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
    for (int i = 1; i <= kRows + kWorksRows; ++i) {
      const bool works = i > kRows;
      rows->Append();
      rows->FieldByName("QsId")->SetAsInteger(works ? kWorksSheet : kSheet);
      rows->FieldByName("AnalId")->SetAsInteger(i);
      rows->FieldByName("Id")->SetAsInteger(works ? i - kRows : i);
      rows->FieldByName("DrawingId")->SetAsInteger(i % 2 ? kDrawing3 : kDrawing4);
      if (works) rows->FieldByName("FormulaCount")->SetAsString(QStringLiteral("(1100-50)/150+%1").arg(i % 7));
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
  rows->FieldByName("DrawingId")->SetAsInteger(kDrawing12);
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

// The milliseconds of each opening from the works window.
std::vector<double>& SheetOpenings() {
  static std::vector<double> times;
  return times;
}

void OpenFromWorks(benchmark::State& state) {
  Data();
  if (Globals->UserId() == 0) Globals->SetUserId(1);
  SheetWindows().AnalEditor = ShowAnalEditor;
  ShowErgaWindow();
  TFrmErga* works = ErgaWindow();
  works->pcErgaNewTabSheet(works->pcErga, works->tsQuSu);
  works->pcErga->SetActivePage(works->tsQuSu);
  QCoreApplication::processEvents();
  if (!works->DmQuSU()->fDrQuSu->Locate(QStringLiteral("QsId"), kWorksSheet)) {
    state.SkipWithError("no sheet");
    return;
  }
  for (auto _ : state) {
    QElapsedTimer clock;
    double ms = -1;
    // Inside the editor's modal loop: once the editor and the picker are
    // up, both painted, the time is taken and the editor closed.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* editor = qobject_cast<TFrmAnal*>(QApplication::activeModalWidget());
      TFrmSelectDrawing* picker = DrawingPicker();
      if (!editor || !editor->isVisible() || !picker || !picker->isVisible()) return;
      editor->repaint();
      picker->repaint();
      ms = double(clock.nsecsElapsed()) / 1e6;
      poll.stop();
      editor->Close();
    });
    poll.start();
    clock.start();
    works->OpenQs();
    state.SetIterationTime(ms / 1000);
    SheetOpenings().push_back(ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace

BENCHMARK(OpenFromWorks)->Name("open_from_works_500/TFrmAnal")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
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
  if (std::vector<double> times = SheetOpenings(); !times.empty()) {
    std::sort(times.begin(), times.end());
    std::printf("sheet opened with its picker: %.0f ms (goal 300 ms; the median of %d, first %.0f ms)\n",
                times[times.size() / 2], int(times.size()), SheetOpenings().front());
  }
  benchmark::Shutdown();
  return 0;
}
