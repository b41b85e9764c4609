// A 2,000-row bar list with a bar shape picture on every row, laid out by the
// report engine and printed to PDF, beside the same rows drawn straight onto
// a QPdfWriter with QPainter in the same run; the ratio is printed at the end
// (goal: the engine within 1.5x of the direct drawing). The counters show
// what the laid-out pages hold: the pictures are kept once, whatever the
// number of rows and pages.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/report/exports.h"
#include "platform/report/pagerender.h"
#include "platform/report/quickrep.h"
#include "platform/report/textmetrics.h"

namespace {

constexpr int Rows = 2000;
constexpr int Shapes = 20;
constexpr double RowHeight = 44;

struct TRow {
  QString Id, Descr, Length, Weight;
  int Shape;
};

const std::vector<TRow>& Data() {
  static const std::vector<TRow> rows = [] {
    std::vector<TRow> r;
    for (int i = 1; i <= Rows; ++i)
      r.push_back({QString::number(i), QStringLiteral("Ράβδος πλάκας Π%1 με άγκιστρα").arg(i),
                   QStringLiteral("%1,%2").arg(i / 4).arg(i % 4 * 25, 2, 10, QLatin1Char('0')),
                   QStringLiteral("%1,%2").arg(i % 37).arg(i % 100, 2, 10, QLatin1Char('0')), i % Shapes});
    return r;
  }();
  return rows;
}

// The bar shapes: a few distinct pictures, as a sheet uses a few drawings.
const std::vector<QImage>& Pictures() {
  static const std::vector<QImage> pictures = [] {
    std::vector<QImage> list;
    for (int s = 0; s < Shapes; ++s) {
      QImage img(322, 80, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      p.setPen(QPen(Qt::black, 3));
      p.drawPolyline(QPolygon({QPoint(10, 10), QPoint(10, 70), QPoint(300 - s * 5, 70), QPoint(310 - s * 5, 10 + s)}));
      p.drawText(150, 60, QString::number(250 + s * 10));
      list.push_back(img);
    }
    return list;
  }();
  return pictures;
}

struct TColumn {
  double Left, Width;
  Qt::Alignment Align;
};
const TColumn Columns[] = {
    {0, 30, Qt::AlignRight}, {34, 240, Qt::AlignLeft}, {440, 80, Qt::AlignRight}, {524, 100, Qt::AlignRight}};
constexpr QRectF ShapeBox(280, 2, 155, 40);

QString TempPdf() {
  static QTemporaryDir dir;
  return dir.filePath(QStringLiteral("bench.pdf"));
}

struct TEngineFigures {
  size_t Items = 0, Images = 0, Pages = 0;
  double Bytes = 0;  // what the laid-out pages hold
};

// The report: a framed column header, a detail per row with four texts and
// the row's picture, the page number in the footer.
struct TBenchReport {
  TBenchReport() {
    Rep.SetReportTitle(QStringLiteral("Πίνακας"));
    TQRBand* header = Rep.AddBand(rbColumnHeader);
    header->Frame().SetAll(true);
    for (const char* caption : {"Α/Α", "Περιγραφή", "Μήκος", "Βάρος"}) {
      auto* l = header->Add<TQRLabel>();
      l->SetCaption(QString::fromUtf8(caption));
      l->SetTransparent(true);
    }
    TQRBand* detail = Rep.AddBand(rbDetail);
    detail->SetHeight(RowHeight);
    detail->Frame().DrawLeft = detail->Frame().DrawRight = detail->Frame().DrawBottom = true;
    for (const TColumn& c : Columns) {
      auto* l = detail->Add<TQRLabel>();
      l->SetBounds(c.Left, 2, c.Width, 16);
      l->SetAutoSize(false);
      l->SetTransparent(true);
      l->SetAlignment(c.Align == Qt::AlignRight ? taRightJustify : taLeftJustify);
      Cells.push_back(l);
    }
    Image = detail->Add<TQRImage>();
    Image->SetBounds(ShapeBox.x(), ShapeBox.y(), ShapeBox.width(), ShapeBox.height());
    Image->SetStretch(true);
    TQRBand* footer = Rep.AddBand(rbPageFooter);
    auto* page = footer->Add<TQRSysData>();
    page->SetText(QStringLiteral("Σελίδα "));
    page->SetTransparent(true);
    Rep.OnNeedData = [this](QObject*, bool& more) { more = ++Row < Rows; };
    detail->BeforePrint = [this](QObject*, bool&) {
      const TRow& r = Data()[size_t(Row)];
      Cells[0]->SetCaption(r.Id);
      Cells[1]->SetCaption(r.Descr);
      Cells[2]->SetCaption(r.Length);
      Cells[3]->SetCaption(r.Weight);
      Image->SetPicture(Pictures()[size_t(r.Shape)]);
    };
  }
  TQuickRep Rep;
  int Row = -1;
  std::vector<TQRLabel*> Cells;
  TQRImage* Image;
};

TEngineFigures EngineToPdf() {
  TEngineFigures figures;
  TBenchReport bench;
  TQuickRep& rep = bench.Rep;
  rep.Prepare();
  ExportPdf(*rep.Document(), TempPdf());
  const TReportDocument& doc = *rep.Document();
  figures.Pages = doc.Pages.size();
  figures.Images = doc.Images().size();
  for (const TReportPage& p : doc.Pages) {
    figures.Items += p.Items.size();
    for (const TPageItem& it : p.Items) figures.Bytes += double(sizeof(TPageItem) + it.Text.size() * 2);
  }
  for (const QImage& img : doc.Images()) figures.Bytes += double(img.sizeInBytes());
  return figures;
}

int DirectToPdf() {
  const TPageFont font;
  constexpr int dpi = 1200;
  QPdfWriter pdf(TempPdf());
  pdf.setResolution(dpi);
  pdf.setPageLayout(ReportPageLayout(TQRPage()));
  QPainter p(&pdf);
  ScaleToDevice(p, dpi);
  p.setFont(QtFontOf(font));
  const QRectF body = TQRPage().BodyPixels();
  int pageNo = 1;
  auto header = [&](double& y) {
    p.drawRect(QRectF(body.left(), y, body.width(), 20));
    for (const char* caption : {"Α/Α", "Περιγραφή", "Μήκος", "Βάρος"})
      p.drawText(QRectF(body.left(), y + 2, 65, 16), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(caption));
    y += 20;
  };
  double y = body.top();
  header(y);
  for (const TRow& r : Data()) {
    if (y + RowHeight > body.bottom() - 20) {
      p.drawText(QRectF(body.left(), body.bottom() - 20, 100, 16), Qt::AlignLeft | Qt::AlignTop,
                 QStringLiteral("Σελίδα %1").arg(pageNo++));
      pdf.newPage();
      y = body.top();
      header(y);
    }
    const QString texts[] = {r.Id, r.Descr, r.Length, r.Weight};
    for (int c = 0; c < 4; ++c)
      p.drawText(QRectF(body.left() + Columns[c].Left, y + 2, Columns[c].Width, 16), Columns[c].Align | Qt::AlignTop,
                 texts[c]);
    p.drawImage(ShapeBox.translated(body.left(), y), Pictures()[size_t(r.Shape)]);
    p.drawLine(QPointF(body.left(), y), QPointF(body.left(), y + RowHeight));
    p.drawLine(QPointF(body.right(), y), QPointF(body.right(), y + RowHeight));
    p.drawLine(QPointF(body.left(), y + RowHeight), QPointF(body.right(), y + RowHeight));
    y += RowHeight;
  }
  p.drawText(QRectF(body.left(), body.bottom() - 20, 100, 16), Qt::AlignLeft | Qt::AlignTop,
             QStringLiteral("Σελίδα %1").arg(pageNo));
  return pageNo;
}

void BM_EngineToPdf(benchmark::State& state) {
  TEngineFigures figures;
  for (auto _ : state) figures = EngineToPdf();
  state.counters["pages"] = double(figures.Pages);
  state.counters["items"] = double(figures.Items);
  state.counters["images_kept"] = double(figures.Images);
  state.counters["pages_MB"] = figures.Bytes / 1e6;
}

void BM_DirectToPdf(benchmark::State& state) {
  int pages = 0;
  for (auto _ : state) pages = DirectToPdf();
  state.counters["pages"] = pages;
}

// Processor time of this thread, seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The ratio from runs of the two taken in turn, so that a load that comes
// and goes on the machine falls on both alike: the median of the pairs.
double InterleavedRatio(int pairs) {
  std::vector<double> ratios;
  for (int i = 0; i < pairs; ++i) {
    double t = ThreadSeconds();
    EngineToPdf();
    const double engine = ThreadSeconds() - t;
    t = ThreadSeconds();
    DirectToPdf();
    ratios.push_back(engine / (ThreadSeconds() - t));
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

// The engine's own steps: laying out only, and drawing the laid-out pages.
void BM_EngineLayoutOnly(benchmark::State& state) {
  for (auto _ : state) {
    TBenchReport bench;
    bench.Rep.Prepare();
    benchmark::DoNotOptimize(bench.Rep.Document().get());
  }
}

BENCHMARK(BM_EngineToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DirectToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineLayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // One run of one side, for counting instructions under valgrind:
  //   TV_BENCH_ONCE=engine valgrind --tool=callgrind build/bench/report/report_bench
  const QByteArray once = qgetenv("TV_BENCH_ONCE");
  if (!once.isEmpty()) {
    DirectToPdf();  // warms fonts and pictures up for either side
    if (once == "engine") EngineToPdf();
    if (once == "direct") DirectToPdf();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf(
      "\n%d rows with a picture each, to PDF (processor time, runs "
      "taken in turn): the engine x%.2f of "
      "drawing straight with QPainter\n",
      Rows, InterleavedRatio(7));
  benchmark::Shutdown();
  return 0;
}
