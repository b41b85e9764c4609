// Merging the texts of a work for a print (three texts with ten placeholders
// in all, one of them a rich text of 50 KB) beside Qt's setHtml of that rich
// text as HTML, in the same run; the ratio is printed at the end.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>

#include "base/data/datafiles.h"
#include "base/data/ddb.h"
#include "base/data/uglo.h"
#include "bench/common/ratioreporter.h"
#include "platform/core/settingsstore.h"
#include "platform/richtext/rtfwriter.h"
#include "takeoff/dmkeimena.h"
#include "bench/common/benchprogram.h"

namespace {

// A rich text of about 50 KB with six placeholders.
QTextDocument* OwnerDocument() {
  // The caller owns the returned document; TProgram deletes it once its HTML and RTF are taken.
  auto* doc = new QTextDocument;
  QTextCursor c(doc);
  QTextCharFormat plain;
  plain.setFontFamilies({QStringLiteral("Arial")});
  plain.setFontPointSize(10);
  QTextCharFormat bold = plain;
  bold.setFontWeight(QFont::Bold);
  bold.setForeground(QColor(0, 0, 128));
  const QStringList codes = {"ΟΝΟΜΑ", "ΔΙΕΥΘΥΝΣΗ", "ΠΟΛΗ", "ΤΗΛΕΦΩΝΟ", "ΑΦΜ", "ΛΟΓΟΤΥΠΟ"};
  // The whole document is written as RTF again after each paragraph, so the loop stops at the
  // first paragraph that brings it to 50 KB or more.
  for (int para = 0; WriteRtf(doc).size() < 50 * 1024; ++para) {
    if (para) c.insertBlock();
    // A bold placeholder such as <@ΠΟΛΗ># goes at paragraphs 0, 20, 40 and so on, while para / 20
    // is below 6. So there are at most six, and the sixth only if the text is still under 50 KB at
    // paragraph 100.
    if (para % 20 == 0 && para / 20 < codes.size()) c.insertText(QStringLiteral("<@%1>#").arg(codes[para / 20]), bold);
    // Paragraphs 0, 3, 6 and so on are bold, the rest plain.
    c.insertText(QStringLiteral("Κύριος του έργου, οπλισμός πλάκας και δοκών, επιμέτρηση %1. ").arg(para).repeated(3),
                 para % 3 ? plain : bold);
  }
  return doc;
}

struct TProgram : TBenchProgram {
  QString Html;
  TProgram() {
    QTextDocument* owner = OwnerDocument();
    // The HTML comes from the same document as the stored RTF, so both benchmarks read the same
    // text.
    Html = owner->toHtml();
    auto texts = DmDbMain->NewTable(QStringLiteral("fqstext"), true);
    // Each code named by a placeholder in the owner's text has a row of its own under that code,
    // beside the three texts that are merged.
    const QList<std::pair<QString, QString>> values = {
        {"ΚΥΡΙΟΣ", WriteRtf(owner)},
        {"ΕΡΓΟ", "Ανέγερση σχολείου\r\n@ΠΟΛΗ, @DATEF"},
        {"ΥΠΟΓΡΑΦΕΣ", "Ο Μηχανικός          Ο Επιβλέπων\r\n@[ΜΗΧΑΝΙΚΟΣ] !     @[ΕΠΙΒΛΕΠΩΝ]"},
        {"DATA", "[ΜΗΧΑΝΙΚΟΣ]Γ. Παπαδόπουλος\r\n[ΕΠΙΒΛΕΠΩΝ]Α. Νικολάου"},
        {"ΟΝΟΜΑ", "Δήμος Λαρισαίων"},
        {"ΔΙΕΥΘΥΝΣΗ", "Ίωνος Δραγούμη 1\r\n41222"},
        {"ΠΟΛΗ", "Λάρισα"},
        {"ΤΗΛΕΦΩΝΟ", "2410 000000"},
        {"ΑΦΜ", "090000000"},
        {"ΛΟΓΟΤΥΠΟ", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\b\\fs28 ΔΗΜΟΣ\\par}"},
    };
    for (const auto& [code, text] : values) {
      texts->Append();
      // Every row belongs to work 1, the work that BM_MergeWorkTexts merges.
      texts->FieldByName(QStringLiteral("PreId"))->SetAsInteger(1);
      texts->FieldByName(QStringLiteral("KeimCode"))->SetAsString(code);
      texts->FieldByName(QStringLiteral("KeimText"))->SetAsString(text);
      texts->Post();
    }
    delete owner;
  }
};

// Set in main before the benchmarks run; BM_SetHtmlOfTheRichText reads its Html through it.
TProgram* Program = nullptr;

void BM_MergeWorkTexts(benchmark::State& state) {
  for (auto _ : state) {
    QTextDocument owner, work, signatures;
    // Each iteration also counts making the three empty documents that the merge fills.
    TDmKeimena::MergeRichTexts(1, QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), &owner, &work, &signatures);
    benchmark::DoNotOptimize(owner.characterCount());
  }
}
BENCHMARK(BM_MergeWorkTexts)->Unit(benchmark::kMillisecond);

void BM_SetHtmlOfTheRichText(benchmark::State& state) {
  for (auto _ : state) {
    QTextDocument doc;
    doc.setHtml(Program->Html);
    benchmark::DoNotOptimize(doc.characterCount());
  }
}
BENCHMARK(BM_SetHtmlOfTheRichText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Program = new TProgram;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto merge = reporter.Times.find("BM_MergeWorkTexts");
  const auto html = reporter.Times.find("BM_SetHtmlOfTheRichText");
  // Prints nothing unless both benchmarks ran, for example when a filter selects only one of them.
  if (merge != reporter.Times.end() && html != reporter.Times.end() && html->second > 0)
    std::printf("\nMerging the work's texts: x%.2f of setHtml of its rich text alone\n", merge->second / html->second);
  FreeGlobals();
  DmDbMain->Free();
  delete Program;
  benchmark::Shutdown();
  return 0;
}
