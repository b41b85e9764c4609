// Reading and writing a 1 MB rich text beside Qt's own HTML reader given the
// same document as HTML, in the same run; the ratio is printed at the end
// (goal: the RTF reader within 2x of setHtml). And a text naming 100,000
// different code pages beside one naming the same code page as often (goal:
// about the same time, and no memory kept after it).

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <map>
#include <string>

#include "bench/common/ratioreporter.h"
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"

namespace {

// A text of about `bytes` of RTF: Greek paragraphs with bold, italic and
// coloured words, centred titles and indented lines with tabs.
QTextDocument* MakeDocument(qsizetype bytes) {
  auto* doc = new QTextDocument;
  QTextCursor c(doc);
  const QStringList words = QString::fromUtf8(
      "Κύριος του έργου Δήμος Αθηναίων οπλισμός πλάκας δοκός υποστύλωμα θεμελίωση "
      "Β500C διάμετρος μήκος βάρος επιμέτρηση σελίδα υπογραφή μηχανικός 12 8,50 100")
                                .split(u' ');
  QTextCharFormat plain;
  plain.setFontFamilies({QStringLiteral("Courier New")});
  plain.setFontPointSize(10);
  QTextCharFormat bold = plain;
  bold.setFontWeight(QFont::Bold);
  QTextCharFormat red = plain;
  red.setForeground(QColor(200, 0, 0));
  red.setFontItalic(true);
  int n = 0;
  for (int para = 0; WriteRtf(doc).size() < bytes;) {
    for (int chunk = 0; chunk < 50; ++chunk, ++para) {
      QTextBlockFormat f;
      if (para % 7 == 0) f.setAlignment(Qt::AlignHCenter);
      if (para % 5 == 1) {
        f.setLeftMargin(24);
        f.setTabPositions({QTextOption::Tab(96, QTextOption::LeftTab)});
      }
      if (para) c.insertBlock(f);
      else c.setBlockFormat(f);
      for (int w = 0; w < 30; ++w, ++n) {
        const QTextCharFormat& fmt = n % 11 == 0 ? bold : n % 17 == 0 ? red : plain;
        c.insertText(words[n % words.size()] + (w % 9 == 8 ? QStringLiteral("\t") : QStringLiteral(" ")), fmt);
      }
    }
  }
  return doc;
}

struct TTexts {
  QString Rtf;
  QString Html;
  TTexts() {
    QTextDocument* doc = MakeDocument(1024 * 1024);
    Rtf = WriteRtf(doc);
    Html = doc->toHtml();
    delete doc;
  }
};

const TTexts& Texts() {
  static const TTexts texts;
  return texts;
}

void BM_ReadRtf(benchmark::State& state) {
  const QString& rtf = Texts().Rtf;
  for (auto _ : state) {
    QTextDocument doc;
    ReadRtf(rtf, &doc);
    benchmark::DoNotOptimize(doc.characterCount());
  }
  state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void BM_SetHtml(benchmark::State& state) {
  const QString& html = Texts().Html;
  for (auto _ : state) {
    QTextDocument doc;
    doc.setHtml(html);
    benchmark::DoNotOptimize(doc.characterCount());
  }
  state.SetBytesProcessed(state.iterations() * html.size());
}
BENCHMARK(BM_SetHtml)->Unit(benchmark::kMillisecond);

void BM_WriteRtf(benchmark::State& state) {
  QTextDocument doc;
  ReadRtf(Texts().Rtf, &doc);
  for (auto _ : state) benchmark::DoNotOptimize(WriteRtf(&doc).size());
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

void BM_ToHtml(benchmark::State& state) {
  QTextDocument doc;
  ReadRtf(Texts().Rtf, &doc);
  for (auto _ : state) benchmark::DoNotOptimize(doc.toHtml().size());
}
BENCHMARK(BM_ToHtml)->Unit(benchmark::kMillisecond);

// 100,000 times a code page and a byte in it: each time another code page,
// or always the same one.
QString CodePagesText(bool different) {
  QString rtf = QStringLiteral("{\\rtf1\\ansi ");
  for (int i = 0; i < 100000; ++i)
    rtf += QStringLiteral("\\ansicpg%1 \\'e9").arg(different ? 100000 + i : 1253);
  return rtf + u'}';
}

// Resident memory of the program, MB.
double ResidentMB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

void BM_ReadRtfManyCodePages(benchmark::State& state) {
  static const QString rtf = CodePagesText(true);
  const double before = ResidentMB();
  for (auto _ : state) {
    QTextDocument doc;
    ReadRtf(rtf, &doc);
    benchmark::DoNotOptimize(doc.characterCount());
  }
  state.SetBytesProcessed(state.iterations() * rtf.size());
  // What the reader keeps once its documents are gone.
  state.counters["kept_MB"] = ResidentMB() - before;
}
BENCHMARK(BM_ReadRtfManyCodePages)->Unit(benchmark::kMillisecond);

void BM_ReadRtfOneCodePage(benchmark::State& state) {
  static const QString rtf = CodePagesText(false);
  for (auto _ : state) {
    QTextDocument doc;
    ReadRtf(rtf, &doc);
    benchmark::DoNotOptimize(doc.characterCount());
  }
  state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ReadRtfOneCodePage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* qts) {
    const auto a = reporter.Times.find(ours), b = reporter.Times.find(qts);
    if (a != reporter.Times.end() && b != reporter.Times.end() && b->second > 0)
      std::printf("  %-12s x%.2f of %s\n", ours, a->second / b->second, qts);
  };
  std::printf("\nRTF of %lld KB against the same text as HTML (%lld KB):\n",
              static_cast<long long>(Texts().Rtf.size() / 1024), static_cast<long long>(Texts().Html.size() / 1024));
  ratio("BM_ReadRtf", "BM_SetHtml");
  ratio("BM_WriteRtf", "BM_ToHtml");
  std::printf("\nA text of %lld KB naming 100,000 code pages against one naming one code page as often:\n",
              static_cast<long long>(CodePagesText(true).size() / 1024));
  ratio("BM_ReadRtfManyCodePages", "BM_ReadRtfOneCodePage");
  benchmark::Shutdown();
  return 0;
}
