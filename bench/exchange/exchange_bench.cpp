// The exchange of a sheet of 10,000 rows on a real data folder: its export
// to a file, its import as a new sheet, and beside them QXmlStreamReader
// reading the same file without storing anything. The goals are printed at
// the end: the export under a second, the import under two seconds and
// within 5x of the plain reading.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QXmlStreamReader>
#include <cstdio>

#include "bench/common/benchprogram.h"
#include "bench/common/ratioreporter.h"
#include "platform/db/clientdataset.h"
#include "takeoff/dmxmlstreamer.h"
#include "takeoff/rowvariables.h"

namespace {

constexpr int kSheetRows = 10000;
constexpr int kWork = 1;
constexpr int kSheet = 1;

const QString kDrawing = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<DrawingSurfaceDocument Version=\"0.01\">\r\n"
    " <Params DrawingName=\"L\" Description=\"\" CreationDate=\"5/3/2007 14:7:9\" />\r\n"
    " <DrawingSurfaceDesignTime>\r\nobject DrawingSurface: TDrawingSurface\r\n  Formula = 'a+b'\r\n"
    "  object TLineDraw\r\n    Left = 20\r\n    Top = 10\r\n    Width = 13\r\n    Height = 100\r\n"
    "    LineDirection = ldVertical\r\n    LabelName = 'a'\r\n  end\r\n"
    "  object TLineDraw\r\n    Left = 20\r\n    Top = 104\r\n    Width = 200\r\n    Height = 13\r\n"
    "    LineDirection = ldHorizontal\r\n    ShiftToSibling = True\r\n    LabelName = 'b'\r\n  end\r\nend\r\n"
    " </DrawingSurfaceDesignTime>\r\n</DrawingSurfaceDocument>\r\n");

QString LStream(double leg, double base) {
  TClientDataSet vars;
  PrepareRowVariables(&vars,
                      {{0, QStringLiteral("a"), QStringLiteral("TLineDraw")},
                       {2, QStringLiteral("b"), QStringLiteral("TLineDraw")}},
                      QStringLiteral("a+b"), QString());
  vars.Edit();
  for (const auto& [child, value] : {std::pair{0, leg}, {2, base}}) {
    vars.FieldByName(SegmentValueFieldName(child, 2))->SetAsFloat(value);
    vars.FieldByName(SegmentValueFieldName(child, 3))->SetAsFloat(value);
  }
  return SaveRowVariables(&vars);
}

// The program on a fresh data folder: an own work with a sheet of 10,000
// rows of one drawing, and the sheet's file written once.
struct ExchangeProgram : TBenchProgram {
  QString file;

  ExchangeProgram() {
    Globals->SetUserId(1);
    Globals->CurrentPreId = kWork;
    Add(QStringLiteral("FQsErg"), {{"PreId", kWork}, {"PreDescr", QStringLiteral("Γέφυρα")}});
    Add(QStringLiteral("FDrType"), {{"Code", 1}, {"Abbreviation", QStringLiteral("B500C")}});
    for (const auto& [th, w] : {std::pair{8, 0.395}, {10, 0.617}, {12, 0.888}})
      Add(QStringLiteral("FDrTypeDet"), {{"Code", 1}, {"Thickness", th}, {"Weight", w}});
    Add(QStringLiteral("FDrawing"), {{"ID", 5}, {"Data", kDrawing}});
    Add(QStringLiteral("FDrQuSu"), {{"QsId", kSheet}, {"ErgaKind", 0}, {"PreId", kWork}, {"Code", QStringLiteral("Θ1")},
                                    {"IsAnal", true}});
    Add(QStringLiteral("FAUTOINC"), {{"TABLENAME", QStringLiteral("FDRQUSU")}, {"AUTOINC", kSheet}});
    Add(QStringLiteral("FAUTOINC"), {{"TABLENAME", QStringLiteral("FDRQUSUANA")}, {"AUTOINC", kSheetRows}});
    TEnhDatabase* db = DmDbMain->dbMain;
    auto rows = db->NewTable(QStringLiteral("FDrQuSuAna"), true);
    // Eleven bars of different lengths, over and over.
    QStringList streams;
    for (int i = 0; i < 11; ++i) streams << LStream(0.25 + i * 0.05, 1.5 + i * 0.1);
    db->StartTransaction();
    for (int i = 1; i <= kSheetRows; ++i) {
      const double length = 2.0 + (i % 13) * 0.01;
      rows->Append();
      for (const auto& [f, v] : {std::pair<const char*, QVariant>{"QsId", kSheet}, {"AnalId", i}, {"Id", i},
                                 {"DrawingId", 5}, {"Description", QStringLiteral("Συνδετήρας δοκού Δ%1").arg(i)},
                                 {"Type", 1}, {"Thickness", 8 + 2 * (i % 3)}, {"Variables", streams[i % 11]},
                                 {"Length", length}, {"Count", 1 + i % 20}, {"TotalLength", length * (1 + i % 20)},
                                 {"UserValues", 0}})
        rows->FieldByName(QLatin1String(f))->SetValue(v);
      rows->Post();
    }
    db->Commit();
    file = Program.filePath(QStringLiteral("sheet.xml"));
    CreateComponent<TDmXmlStreamer>(nullptr)->ExportQs(kSheet, file);
  }
  ~ExchangeProgram() {
    FreeGlobals();
    DmDbMain->Free();
    SetProgramDataFolder(QString());
  }
};

ExchangeProgram& TheProgram() {
  static ExchangeProgram program;
  return program;
}

void Export(benchmark::State& state) {
  ExchangeProgram& p = TheProgram();
  auto* dm = CreateComponent<TDmXmlStreamer>(nullptr);
  const QString target = p.Program.filePath(QStringLiteral("again.xml"));
  for (auto _ : state) dm->ExportQs(kSheet, target);
  dm->Free();
}

// Each import makes a new sheet; they are left, the next one is only larger data.
void Import(benchmark::State& state) {
  ExchangeProgram& p = TheProgram();
  auto* dm = CreateComponent<TDmXmlStreamer>(nullptr);
  int n = 0;
  for (auto _ : state)
    if (dm->ImportQs(p.file, QStringLiteral("Ν%1").arg(++n)) <= 0) state.SkipWithError("nothing imported");
  dm->Free();
}

// The file read and its attributes decoded, nothing kept.
void ReadPlain(benchmark::State& state) {
  ExchangeProgram& p = TheProgram();
  for (auto _ : state) {
    QFile f(p.file);
    f.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(f.readAll());
    qsizetype chars = 0;
    while (!reader.atEnd())
      if (reader.readNext() == QXmlStreamReader::StartElement)
        for (const QXmlStreamAttribute& a : reader.attributes()) chars += a.value().size();
    if (reader.hasError() || chars == 0) state.SkipWithError("not read");
    benchmark::DoNotOptimize(chars);
  }
}

BENCHMARK(Export)->Name("export_10000")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import)->Name("import_10000")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadPlain)->Name("read_10000_QXmlStreamReader")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Milliseconds of the benchmark whose name starts so, -1 when it did not run.
  const auto ms = [&](const std::string& name) {
    for (const auto& [full, time] : reporter.Times)
      if (full.rfind(name, 0) == 0) return time;
    return -1.0;
  };
  const double exported = ms("export_10000"), imported = ms("import_10000"), plain = ms("read_10000");
  std::printf("\nGoals:\n");
  if (exported > 0)
    std::printf("  export 10,000 rows  %8.1f ms  (goal under 1000 ms) %s\n", exported, exported < 1000 ? "ok" : "OVER");
  if (imported > 0)
    std::printf("  import 10,000 rows  %8.1f ms  (goal under 2000 ms) %s\n", imported, imported < 2000 ? "ok" : "OVER");
  if (imported > 0 && plain > 0)
    std::printf("  against plain read  %8.2fx    (%.1f ms; goal 5x) %s\n", imported / plain, plain,
                imported / plain <= 5 ? "ok" : "OVER");
  benchmark::Shutdown();
  return 0;
}
