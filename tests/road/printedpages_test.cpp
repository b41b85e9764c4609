// Printed pages read as the steel fixer reads them: a sheet with large
// counts, received as an exchange file, printed as the analytic table with
// six diameter columns and as the summary table per type with a length
// typed in millimetres by mistake, on upright A4, upright A3 and landscape
// A4; a sheet of two steel types of ten diameters each printed as the
// analytic table on upright and landscape A4 and A3, in passes where the
// page cannot hold its columns, and as the summary table per type; a
// summary sheet of three members printed single-spaced; a summary sheet with
// seven diameters and a subtracted member printed in strips; the labels of a
// sheet on a small paper of the user's; and a colour chosen for each font of
// the tables' and the labels' dialogs. What is checked is what is drawn:
// each figure whole inside its box, readable and clear of the rules, each
// strip ending between columns, each text in its colour, read back from the
// glyphs and pixels of the exported PDF, and the pages looked at.

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QFileDialog>
#include <QListWidget>
#include <QMap>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <array>
#include <QToolButton>

#include "base/controls/uedbgrid.h"
#include "base/controls/uedit.h"
#include "platform/report/textmetrics.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/stdctrls.h"
#include "reports/labeloptions.h"
#include "reports/printfile.h"
#include "reports/ui/frmlabelsprintparams.h"
#include "reports/ui/frmprintparams.h"
#include "reports/ui/printdialogparts.h"
#include "shell/frmmain.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmprintsetup.h"
#include "takeoff/ui/frmqsgroup.h"
#include "takeoff/ui/frmselectqs.h"
#include "tests/common/testsupport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"
#include "tests/road/worksteps.h"

namespace {

const QString kOffices = QStringLiteral("Κτίριο γραφείων");

// The works window on the offices' work, with the sheets received as
// exchange files from tests/data/road: file name and code; and the work's
// texts: code and text.
TFrmErga* OfficesWithSheets(TFrmMain* Main, const QList<std::pair<QString, QString>>& Sheets,
                            const QList<std::pair<QString, QString>>& Texts = {}) {
  worksteps::MakeWorks(Main, {kOffices});
  for (const auto& [code, text] : Texts) worksteps::AddWorkText(Main, kOffices, code, text);
  TFrmErga* works = worksteps::OpenWorksWindow(Main);
  EXPECT_TRUE(works);
  if (!works) return nullptr;
  worksteps::ShowSheetsOf(works, kOffices);
  for (const auto& [file, code] : Sheets)
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/") + file), code);
  return works;
}

// A figure as the tables print it (or the asterisks that stand for one).
bool IsFigure(const QString& Text) {
  static const QRegularExpression figure(QStringLiteral("^(-?[0-9.]+(,[0-9]+)?|\\*+)$"));
  return figure.match(Text).hasMatch();
}

// The figures of a page that are not drawn whole inside their boxes.
QStringList CutFigures(const TReportDocument& Doc) {
  QStringList cut;
  for (size_t p = 0; p < Doc.Pages.size(); ++p)
    for (const TPageItem& it : Doc.Pages[p].Items) {
      if (it.Kind != TItemKind::Text || !IsFigure(it.Text)) continue;
      const double drawn = TextWidth(Doc.Fonts().at(size_t(it.Index)), it.Text);
      if (drawn > it.Box.width() + 0.01)
        cut << QStringLiteral("%1 (%2 drawn in %3, page %4)").arg(it.Text).arg(drawn).arg(it.Box.width()).arg(p + 1);
    }
  return cut;
}

// The figures of the pages as drawn, in order.
QStringList Figures(const TReportDocument& Doc) {
  QStringList figures;
  for (const TReportPage& page : Doc.Pages)
    for (const TPageItem& it : page.Items)
      if (it.Kind == TItemKind::Text && IsFigure(it.Text)) figures << it.Text;
  return figures;
}

QString RunTool(const char* Tool, const QStringList& Args) {
  QProcess p;
  p.start(QLatin1String(Tool), Args);
  EXPECT_TRUE(p.waitForFinished(60000)) << Tool;
  EXPECT_EQ(p.exitCode(), 0) << Tool << " " << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const QString& File) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunTool("pdfinfo", {File}));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A word of a PDF page as pdftotext reads its glyphs: its box in points
// from the page's top-left corner.
struct TPdfWord {
  int Page;
  QRectF Box;
  QString Text;
};
struct TPdfPages {
  QList<QSizeF> Sizes;
  QList<TPdfWord> Words;
};

TPdfPages PdfWords(const QString& File) {
  const QString html = RunTool("pdftotext", {QStringLiteral("-bbox"), File, QStringLiteral("-")});
  static const QRegularExpression tag(QStringLiteral(
      "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|"
      "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
  TPdfPages pdf;
  for (auto it = tag.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedLength(1) > 0) {
      pdf.Sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
      continue;
    }
    QString text = m.captured(7);
    text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
    pdf.Words << TPdfWord{int(pdf.Sizes.size()) - 1,
                          QRectF(QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()),
                                 QPointF(m.captured(5).toDouble(), m.captured(6).toDouble())),
                          text};
  }
  return pdf;
}

// Points of a PDF page per report pixel.
constexpr double kPointsPerPixel = 72.0 / 96.0;
// How far a figure's glyphs keep from a rule, at the least: a pixel.
constexpr double kRuleGap = kPointsPerPixel;

// The figures and thickness titles of a PDF, and the words of `Captions`,
// whose glyphs stand under a vertical rule of their page, or touch it.
QStringList FiguresAtRules(const TPdfPages& Pdf, const TReportDocument& Doc, const QStringList& Captions = {}) {
  static const QRegularExpression title(QStringLiteral("^Φ\\d+$"));
  QStringList hit;
  for (const TPdfWord& w : Pdf.Words) {
    if (!IsFigure(w.Text) && !title.match(w.Text).hasMatch() && !Captions.contains(w.Text)) continue;
    for (const TPageItem& it : Doc.Pages.at(size_t(w.Page)).Items) {
      if (it.Kind != TItemKind::Line || qAbs(it.Box.left() - it.Box.right()) > 0.01) continue;
      const double k = kPointsPerPixel * Doc.ContentScale, half = it.PenWidth / 2 * k, x = it.Box.left() * k;
      const double top = qMin(it.Box.top(), it.Box.bottom()) * k - half;
      const double bottom = qMax(it.Box.top(), it.Box.bottom()) * k + half;
      if (w.Box.bottom() <= top || w.Box.top() >= bottom) continue;
      if (w.Box.right() + kRuleGap > x - half && w.Box.left() - kRuleGap < x + half)
        hit << QStringLiteral("%1 (%2-%3 pt, rule at %4 pt, page %5)")
                   .arg(w.Text)
                   .arg(w.Box.left())
                   .arg(w.Box.right())
                   .arg(x)
                   .arg(w.Page + 1);
    }
  }
  return hit;
}

// The figures of the pages drawn below a readable size (6 pt).
QStringList SmallFigures(const TReportDocument& Doc) {
  QStringList small;
  for (const TReportPage& page : Doc.Pages)
    for (const TPageItem& it : page.Items)
      if (it.Kind == TItemKind::Text && IsFigure(it.Text) && Doc.Fonts().at(size_t(it.Index)).Size < 6 - 0.01)
        small << QStringLiteral("%1 (%2 pt)").arg(it.Text).arg(Doc.Fonts().at(size_t(it.Index)).Size);
  return small;
}

// The font a figure is drawn in (the first time it is).
TPageFont FigureFont(const TReportDocument& Doc, const QString& Figure) {
  for (const TReportPage& page : Doc.Pages)
    for (const TPageItem& it : page.Items)
      if (it.Kind == TItemKind::Text && it.Text == Figure) return Doc.Fonts().at(size_t(it.Index));
  return {};
}

// Every figure of a table's pages, as laid out and as the PDF draws it
// (`Words`), whole inside its box, at 6 pt or more, never asterisks, and
// clear of the rules, as are the words of `Captions`.
void ExpectFiguresWhole(const TReportDocument& Doc, const TPdfPages& Words, const QStringList& Captions = {}) {
  EXPECT_EQ(CutFigures(Doc), QStringList()) << "figures cut at their boxes";
  EXPECT_EQ(SmallFigures(Doc), QStringList()) << "figures below a readable size";
  const QStringList drawn = Figures(Doc);
  EXPECT_FALSE(drawn.join(QString()).contains(u'*')) << drawn.join(u' ').toStdString();
  EXPECT_EQ(FiguresAtRules(Words, Doc, Captions), QStringList()) << "figures or captions under or against their rules";
}

// The preview's pages exported as a PDF through its export button, then
// rendered to PNG beside it (TV_SHOTS) for looking at, with a copy of the
// PDF for a closer look.
void ExportPdf(TFrmReportPreview* Preview, const QString& File) {
  hands::WithModal<QFileDialog>(
      [&] {
        hands::ChooseInNextMenu(QStringLiteral("PDF"));
        hands::Click(Preview->findChild<QToolButton*>(QStringLiteral("tlbtnExport")));
      },
      [&](QFileDialog* save) { hands::AcceptFileDialog(save, File); });
  ASSERT_TRUE(QFile::exists(File)) << File.toStdString();
  if (const QString shots = qEnvironmentVariable("TV_SHOTS"); !shots.isEmpty()) {
    const QString name = QDir(shots).filePath(QStringLiteral("road-printed-") + QFileInfo(File).baseName());
    RunTool("pdftoppm", {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), File, name});
    QFile::remove(name + QStringLiteral(".pdf"));
    QFile::copy(File, name + QStringLiteral(".pdf"));
  }
}

// The preview's pages kept in `Pages`, exported as `File`, the preview closed.
void TakePreview(TFrmReportPreview* Preview, TReportDocumentPtr& Pages, const QString& File) {
  Pages = Preview->Document();
  ExportPdf(Preview, File);
  hands::Press(Preview->tlbPreview, Preview->actClose);
}

// A reinforcement table from the editor's print menu, on the page chosen in
// its dialog (orientation `Upright` clicked, `Paper` picked with the arrow
// keys, the width of the totals columns typed when `Width` is given): the
// preview's pages, exported as `File`; the text of the PDF.
QString PrintTable(TFrmAnal* Editor, const QString& MenuItem, bool Upright, const QString& Paper, const QString& File,
                   TReportDocumentPtr& Pages, int Width = -1) {
  hands::WithModal<TFrmPrintparams>(
      [&] {
        hands::ChooseInNextMenu(MenuItem);
        hands::Click(Editor->tlbtnPrint);
      },
      [&](TFrmPrintparams* d) {
        hands::Click(d->rgrpOrientation->Buttons()->button(Upright ? 0 : 1));
        EXPECT_EQ(d->rgrpOrientation->ItemIndex(), Upright ? 0 : 1) << "the click did not choose the orientation";
        hands::Focus(d->cmbPaper);
        for (int i = 0; i < d->cmbPaper->count() && d->cmbPaper->currentText() != Paper; ++i)
          hands::Key(d->cmbPaper->findText(Paper) > d->cmbPaper->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(d->cmbPaper->currentText(), Paper);
        if (Width >= 0) {
          hands::Focus(d->edtColWidth);
          hands::Key(Qt::Key_A, Qt::ControlModifier);
          hands::Type(QString::number(Width));
          EXPECT_EQ(d->edtColWidth->value(), Width);
        }
        hands::WithModal<TFrmReportPreview>([&] { hands::Click(d->Button1); },
                                            [&](TFrmReportPreview* p) { TakePreview(p, Pages, File); });
        hands::Click(d->Button2);
      });
  return QFile::exists(File) ? RunTool("pdftotext", {QStringLiteral("-layout"), File, QStringLiteral("-")}) : QString();
}

// The pages a table is printed on, as chosen in its dialog, and the
// orientation it prints in.
struct TTablePage {
  bool Upright;
  const char* Paper;
  TQROrientation Printed;
};

TV_TEST_CHILD(road_printed_tables) {
  const QString folder = args.value(1);
  return road::Walk(args, [&](TFrmMain* main) {
    TFrmErga* works = OfficesWithSheets(main, {{QStringLiteral("slab.xml"), QStringLiteral("Κ1")}});
    ASSERT_TRUE(works);
    worksteps::InSheetEditor(works, QStringLiteral("Κ1"), [&](TFrmAnal* editor) {
      // The analytic table's six diameter columns keep their width where the
      // page holds them; on an upright A4 page, narrowed to fit, its figures
      // would print below 6 pt, so that page turns landscape. Every figure,
      // the totals above 10.000,00 included, reads whole, clear of the rules,
      // the type's total in the table's own size.
      const QStringList totals = {QStringLiteral("10.620,00"), QStringLiteral("7.073,17"),  QStringLiteral("12.080,00"),
                                  QStringLiteral("14.400,00"), QStringLiteral("10.727,04"), QStringLiteral("35.539,20"),
                                  QStringLiteral("67.346,37")};
      const TTablePage pages[] = {{true, "A4", TQROrientation::poLandscape},
                                  {true, "A3", TQROrientation::poPortrait},
                                  {false, "A4", TQROrientation::poLandscape}};
      for (const TTablePage& page : pages) {
        const QString name = QStringLiteral("%1-%2").arg(page.Upright ? QStringLiteral("upright") : QStringLiteral("landscape"),
                                                         QLatin1String(page.Paper));
        SCOPED_TRACE(name.toStdString());
        TReportDocumentPtr analytic;
        const QString pdf = QDir(folder).filePath(QStringLiteral("analytic-") + name + QStringLiteral(".pdf"));
        const QString text = PrintTable(editor, QStringLiteral("Εκτύπωση αναλυτικού πίνακα οπλισμού"), page.Upright,
                                        QLatin1String(page.Paper), pdf, analytic);
        ASSERT_TRUE(analytic);
        EXPECT_EQ(analytic->Setup.Orientation(), page.Printed);
        const QStringList drawn = Figures(*analytic);
        for (const QString& figure : totals + QStringList{QStringLiteral("4.920,00"), QStringLiteral("9.600,00"),
                                                          QStringLiteral("2.393,17"), QStringLiteral("0,395"),
                                                          QStringLiteral("2,468"), QStringLiteral("1200")}) {
          EXPECT_TRUE(drawn.contains(figure)) << figure.toStdString();
          EXPECT_TRUE(text.contains(figure)) << figure.toStdString();
        }
        const TPageFont total = FigureFont(*analytic, totals.last());
        EXPECT_EQ(total.Size, 8) << "the type's total shrinks only for its own box";
        EXPECT_TRUE(total.Bold);
        const TPdfPages words = PdfWords(pdf);
        ExpectFiguresWhole(*analytic, words);
        for (const QString& figure : totals)
          EXPECT_TRUE(std::any_of(words.Words.begin(), words.Words.end(), [&](const TPdfWord& w) { return w.Text == figure; }))
              << figure.toStdString() << " not drawn whole";

        // The summary table per type: the length typed in millimetres whole
        // in its 37-pixel column, the weights clear of their rules.
        TReportDocumentPtr synoptic;
        const QString synopticPdf = QDir(folder).filePath(QStringLiteral("synoptic-") + name + QStringLiteral(".pdf"));
        const QString synopticText = PrintTable(editor, QStringLiteral("Εκτύπωση συνοπτικού πίνακα οπλισμού"),
                                                page.Upright, QLatin1String(page.Paper), synopticPdf, synoptic);
        ASSERT_TRUE(synoptic);
        EXPECT_TRUE(Figures(*synoptic).contains(QStringLiteral("2.393,17")));
        EXPECT_TRUE(synopticText.contains(QStringLiteral("2.393,17")));
        ExpectFiguresWhole(*synoptic, PdfWords(synopticPdf));
      }
      hands::Click(editor->tlbtnClose);
    });
    works->close();
  });
}

// The pages that open a pass of a table: those without the brought-forward line.
QList<int> PassStarts(const TReportDocument& Doc) {
  QList<int> starts;
  for (size_t p = 0; p < Doc.Pages.size(); ++p)
    if (!std::any_of(Doc.Pages[p].Items.begin(), Doc.Pages[p].Items.end(), [](const TPageItem& it) {
          return it.Kind == TItemKind::Text && it.Text == QStringLiteral("Από μεταφορά");
        }))
      starts << int(p);
  return starts;
}

// The row descriptions of a page (its texts left of the shapes' column)
// with their tops.
QList<std::pair<QString, double>> RowLines(const TReportDocument& Doc, int Page) {
  QList<std::pair<QString, double>> lines;
  const double left = Doc.Setup.BodyPixels().left();
  for (const TPageItem& it : Doc.Pages.at(size_t(Page)).Items)
    if (it.Kind == TItemKind::Text && it.Box.left() > left + 27 && it.Box.right() < left + 175 &&
        !IsFigure(it.Text))
      lines << std::pair{it.Text, it.Box.top()};
  return lines;
}

// The words of the pages of a PDF from `First` to `Last`.
QStringList WordsOn(const TPdfPages& Pdf, int First, int Last) {
  QStringList words;
  for (const TPdfWord& w : Pdf.Words)
    if (w.Page >= First && w.Page <= Last) words << w.Text;
  return words;
}

// The analytic table of a sheet of two steel types of ten diameters each,
// with counts in the hundreds: on any paper every figure prints whole at
// 6 pt or more. What one page cannot hold goes on in passes, as a
// spreadsheet prints its pages across: each pass repeats the row columns
// and the headings, line for line as the first, and has the sums of its own
// columns and the totals of the types that end in it.
struct TWidePage {
  bool Upright;
  const char* Paper;
  int Passes;
};

TV_TEST_CHILD(road_printed_wide_table) {
  const QString folder = args.value(1);
  return road::Walk(args, [&](TFrmMain* main) {
    TFrmErga* works = OfficesWithSheets(main, {{QStringLiteral("tower.xml"), QStringLiteral("Π2")}});
    ASSERT_TRUE(works);
    worksteps::InSheetEditor(works, QStringLiteral("Π2"), [&](TFrmAnal* editor) {
      const QStringList b500c = {QStringLiteral("Φ8"),  QStringLiteral("Φ10"), QStringLiteral("Φ12"), QStringLiteral("Φ14"),
                                 QStringLiteral("Φ16"), QStringLiteral("Φ18"), QStringLiteral("Φ20"), QStringLiteral("Φ22"),
                                 QStringLiteral("Φ25"), QStringLiteral("Φ32")};
      const QStringList b500a = {QStringLiteral("Φ6"),  QStringLiteral("Φ8"),  QStringLiteral("Φ10"), QStringLiteral("Φ12"),
                                 QStringLiteral("Φ14"), QStringLiteral("Φ16"), QStringLiteral("Φ18"), QStringLiteral("Φ20"),
                                 QStringLiteral("Φ22"), QStringLiteral("Φ25")};
      // Each type's first and last column (total length, weight per metre,
      // weight) and the type's total.
      const QStringList b500cFigures = {QStringLiteral("7.248,00"),  QStringLiteral("0,395"), QStringLiteral("2.862,96"),
                                        QStringLiteral("17.715,00"), QStringLiteral("6,318"), QStringLiteral("111.923,37"),
                                        QStringLiteral("40.068,00"), QStringLiteral("154.502,21"), QStringLiteral("521.318,30")};
      const QStringList b500aFigures = {QStringLiteral("2.755,50"),  QStringLiteral("0,222"), QStringLiteral("611,72"),
                                        QStringLiteral("13.183,50"), QStringLiteral("3,856"), QStringLiteral("50.835,58"),
                                        QStringLiteral("162.181,52")};
      const TWidePage pages[] = {{true, "A4", 2}, {false, "A4", 2}, {true, "A3", 1}, {false, "A3", 1}};
      for (const TWidePage& page : pages) {
        const QString name = QStringLiteral("wide-%1-%2").arg(page.Upright ? QStringLiteral("upright") : QStringLiteral("landscape"),
                                                              QLatin1String(page.Paper));
        SCOPED_TRACE(name.toStdString());
        TReportDocumentPtr doc;
        const QString pdf = QDir(folder).filePath(name + QStringLiteral(".pdf"));
        PrintTable(editor, QStringLiteral("Εκτύπωση αναλυτικού πίνακα οπλισμού"), page.Upright, QLatin1String(page.Paper),
                   pdf, doc);
        ASSERT_TRUE(doc);
        // An upright page turns: the other way would need more passes.
        EXPECT_EQ(doc->Setup.Orientation(), TQROrientation::poLandscape);
        const TPdfPages words = PdfWords(pdf);
        ASSERT_EQ(words.Sizes.size(), qsizetype(doc->Pages.size()));
        ExpectFiguresWhole(*doc, words);

        const QList<int> starts = PassStarts(*doc);
        ASSERT_EQ(starts.size(), page.Passes);
        const int perPass = int(doc->Pages.size()) / page.Passes;
        EXPECT_EQ(perPass * page.Passes, int(doc->Pages.size()));
        EXPECT_GE(perPass, 2) << "the passes should carry their sums from page to page";
        for (int k = 0; k < page.Passes; ++k) {
          SCOPED_TRACE("pass " + std::to_string(k + 1));
          EXPECT_EQ(starts[k], k * perPass);
          // Line for line as the first pass, so that the pages lie side by side.
          for (int p = 0; p < perPass; ++p)
            EXPECT_EQ(RowLines(*doc, k * perPass + p), RowLines(*doc, p)) << "page " << p + 1;
        }
        // The columns and their figures, whole words of the PDF, on the pass
        // of their type: one type a pass on A4, both on one on A3.
        const auto onPass = [&](int k) { return WordsOn(words, starts[k], starts[k] + perPass - 1); };
        const QStringList first = onPass(0), last = onPass(page.Passes - 1);
        for (const QString& title : b500c) EXPECT_TRUE(first.contains(title)) << title.toStdString();
        for (const QString& title : b500a) EXPECT_TRUE(last.contains(title)) << title.toStdString();
        for (const QString& figure : b500cFigures) EXPECT_TRUE(first.contains(figure)) << figure.toStdString();
        for (const QString& figure : b500aFigures) EXPECT_TRUE(last.contains(figure)) << figure.toStdString();
        if (page.Passes == 2) {
          for (const char* figure : {"611,72", "50.835,58", "162.181,52"})
            EXPECT_FALSE(first.contains(QLatin1String(figure))) << figure;
          for (const char* figure : {"2.862,96", "111.923,37", "521.318,30"})
            EXPECT_FALSE(last.contains(QLatin1String(figure))) << figure;
        }
        // The pages are numbered on across the passes.
        const QString text = RunTool("pdftotext", {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Σελίδα %1").arg(doc->Pages.size()))) << text.toStdString();
      }
      // The summary table per type of the two types: its caption over the
      // type columns clear of the rule between them, as the figures are.
      TReportDocumentPtr synoptic;
      const QString synopticPdf = QDir(folder).filePath(QStringLiteral("wide-synoptic.pdf"));
      PrintTable(editor, QStringLiteral("Εκτύπωση συνοπτικού πίνακα οπλισμού"), true, QStringLiteral("A4"), synopticPdf,
                 synoptic);
      ASSERT_TRUE(synoptic);
      const TPdfPages synopticWords = PdfWords(synopticPdf);
      const QStringList captions = {QStringLiteral("Συν.Βάρος"), QStringLiteral("B500C"), QStringLiteral("B500A")};
      for (const QString& caption : captions)
        EXPECT_TRUE(std::any_of(synopticWords.Words.begin(), synopticWords.Words.end(),
                                [&](const TPdfWord& w) { return w.Text == caption; }))
            << caption.toStdString();
      ExpectFiguresWhole(*synoptic, synopticWords, captions);
      hands::Click(editor->tlbtnClose);
    });
    works->close();
  });
}

// The texts of a table's pages cut at their boxes (a figure is never cut;
// a caption is drawn smaller where it must be).
QStringList CutTexts(const TReportDocument& Doc) {
  QStringList cut;
  for (size_t p = 0; p < Doc.Pages.size(); ++p)
    for (const TPageItem& it : Doc.Pages[p].Items)
      if (it.Kind == TItemKind::Text && it.Clip &&
          TextWidth(Doc.Fonts().at(size_t(it.Index)), it.Text) > it.Box.width() + 0.01)
        cut << QStringLiteral("%1 (page %2)").arg(it.Text).arg(p + 1);
  return cut;
}

// The pages of a PDF (from 0) on which the words of `Line` follow each
// other on one line.
QList<int> PagesOfLine(const TPdfPages& Pdf, const QString& Line) {
  const QStringList words = Line.split(u' ');
  QList<int> pages;
  for (qsizetype i = 0; i + words.size() <= Pdf.Words.size(); ++i) {
    bool match = true;
    for (qsizetype k = 0; k < words.size() && match; ++k) {
      const TPdfWord& w = Pdf.Words[i + k];
      match = w.Text == words[k] && w.Page == Pdf.Words[i].Page && qAbs(w.Box.top() - Pdf.Words[i].Box.top()) < 1;
    }
    if (match && !pages.contains(Pdf.Words[i].Page)) pages << Pdf.Words[i].Page;
  }
  return pages;
}

// The pages of a PDF (from 1) that do not show "Σελίδα" and their number on one line.
QList<int> PagesWithoutNumber(const TPdfPages& Pdf) {
  QList<int> missing;
  for (int p = 0; p < Pdf.Sizes.size(); ++p)
    if (!PagesOfLine(Pdf, QStringLiteral("Σελίδα %1").arg(p + 1)).contains(p)) missing << p + 1;
  return missing;
}

// The words of the print title `Title` on a table's pages whose glyphs
// come nearer the table's top line below them than a report pixel: by
// their boxes in the PDF, and by the ink of the page drawn at 300 dpi in
// the strip above that line.
QStringList TitleAtTable(const QString& Pdf, const TPdfPages& Words, const TReportDocument& Doc,
                         const QStringList& Title) {
  QStringList near;
  constexpr double kDpi = 300, k = kDpi / 72;
  QTemporaryDir dir;
  QMap<int, QImage> drawn;
  for (const TPdfWord& w : Words.Words) {
    if (!Title.contains(w.Text)) continue;
    // The first horizontal line of the page below the word's top, across it.
    double line = 1e9, pen = 0;
    for (const TPageItem& it : Doc.Pages.at(size_t(w.Page)).Items) {
      if (it.Kind != TItemKind::Line || qAbs(it.Box.top() - it.Box.bottom()) > 0.01) continue;
      const double s = kPointsPerPixel * Doc.ContentScale, y = it.Box.top() * s;
      if (y > w.Box.top() && y < line && qMin(it.Box.left(), it.Box.right()) * s < w.Box.left() &&
          qMax(it.Box.left(), it.Box.right()) * s > w.Box.right()) {
        line = y;
        pen = it.PenWidth * s;
      }
    }
    if (line > 1e8) {
      near << w.Text + QStringLiteral(" (no line below it)");
      continue;
    }
    const double lineTop = line - pen / 2;
    // The rules that stand on that line reach above it with their caps.
    QList<std::pair<double, double>> rules;
    for (const TPageItem& it : Doc.Pages.at(size_t(w.Page)).Items) {
      const double s = kPointsPerPixel * Doc.ContentScale, half = it.PenWidth * s / 2 + kRuleGap;
      if (it.Kind == TItemKind::Line && qAbs(it.Box.left() - it.Box.right()) < 0.01 &&
          qAbs(qMin(it.Box.top(), it.Box.bottom()) * s - line) < 2 * kRuleGap)
        rules << std::pair{it.Box.left() * s - half, it.Box.left() * s + half};
    }
    const auto onRule = [&](double x) {
      return std::any_of(rules.begin(), rules.end(), [&](const auto& r) { return x >= r.first && x <= r.second; });
    };
    if (w.Box.bottom() + kRuleGap > lineTop)
      near << QStringLiteral("%1 (box to %2 pt, line from %3 pt, page %4)")
                  .arg(w.Text)
                  .arg(w.Box.bottom())
                  .arg(lineTop)
                  .arg(w.Page + 1);
    if (!drawn.contains(w.Page)) {
      const QString page = QString::number(w.Page + 1);
      RunTool("pdftoppm", {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"),
                           page, QStringLiteral("-l"), page, QStringLiteral("-singlefile"), Pdf, dir.filePath(page)});
      drawn[w.Page] = QImage(dir.filePath(page + QStringLiteral(".png")));
    }
    // The strip a report pixel high above the line, less the line's own
    // smoothed edge, holds no ink of the word.
    const QImage& image = drawn[w.Page];
    const int from = int(std::floor((lineTop - kRuleGap) * k)), to = int(std::floor(lineTop * k)) - 2;
    for (int y = from; y <= to; ++y)
      for (int x = int(w.Box.left() * k); x <= int(w.Box.right() * k); ++x) {
        if (onRule(x / k)) continue;
        const QColor c = image.pixelColor(x, y);
        if (c.red() + c.green() + c.blue() < 3 * 160) {
          near << QStringLiteral("%1 (ink at %2 pt, line from %3 pt, page %4)")
                      .arg(w.Text)
                      .arg(y / k)
                      .arg(lineTop)
                      .arg(w.Page + 1);
          y = to + 1;
          break;
        }
      }
  }
  return near;
}

// A schedule printed as one of its tables on the page chosen in the
// dialog, with the width of the totals columns ("Πλάτος αθροιστών") typed.
struct TPageCase {
  const char* Sheet;
  bool Analytic;
  bool Upright;
  const char* Paper;
  int Width;
  TQROrientation Printed;
  // The whole table, its closing totals with it, fits on its first page.
  bool OnePage;
};

// Two schedules: 18 rows of one steel type (Κ2) and 60 rows of two (Κ3),
// printed as either table on upright and landscape A4 and A3 with totals
// columns of 1, 3 and 5 mm. Read from the PDF's words and pixels: every
// figure whole, at 6 pt or more, never asterisks and clear of the rules,
// the captions over the value columns whole and clear of the rules too;
// the closing totals on the page of the last row, every page numbered;
// the print title clear of the table's top line; and each page in the
// orientation chosen (or turned, where the table needs it).
TV_TEST_CHILD(road_printed_table_pages) {
  const QString folder = args.value(1);
  return road::Walk(args, [&](TFrmMain* main) {
    TFrmErga* works = OfficesWithSheets(main,
                                        {{QStringLiteral("stairs.xml"), QStringLiteral("Κ2")},
                                         {QStringLiteral("block.xml"), QStringLiteral("Κ3")}},
                                        {{QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), QStringLiteral("Συντάχθηκε\nΟ Μηχανικός\n\nΘεωρήθηκε")}});
    ASSERT_TRUE(works);
    // Each schedule: its print title, its steel types, its last row, and
    // the totals each table closes with.
    struct TSchedule {
      QStringList Title;
      QStringList Types;
      QString LastRow;
      QStringList SummaryTotals, AnalyticTotals;
    };
    const QMap<QString, TSchedule> schedules = {
        {QStringLiteral("Κ2"),
         {{QStringLiteral("Οπλισμός"), QStringLiteral("κλιμακοστασίου")},
          {QStringLiteral("B500C")},
          QStringLiteral("Ενισχύσεις ανοιγμάτων"),
          {QStringLiteral("65.795,03")},
          {QStringLiteral("65.795,05")}}},
        {QStringLiteral("Κ3"),
         {{QStringLiteral("Οπλισμός"), QStringLiteral("συγκροτήματος")},
          {QStringLiteral("B500C"), QStringLiteral("B500A")},
          QStringLiteral("Δώμα: Τοιχία, συνδετήρες"),
          {QStringLiteral("1.540.439,94"), QStringLiteral("74.705,57")},
          {QStringLiteral("1.540.439,92"), QStringLiteral("74.705,57")}}}};
    using O = TQROrientation;
    const TPageCase cases[] = {
        {"Κ2", false, true, "A4", 50, O::poPortrait, true},    {"Κ2", false, false, "A4", 10, O::poLandscape, false},
        {"Κ2", false, true, "A3", 30, O::poPortrait, true},    {"Κ2", false, false, "A3", 50, O::poLandscape, true},
        {"Κ2", true, true, "A4", 30, O::poLandscape, false},   {"Κ2", true, false, "A4", 50, O::poLandscape, true},
        {"Κ2", true, true, "A3", 10, O::poPortrait, true},     {"Κ2", true, false, "A3", 30, O::poLandscape, true},
        {"Κ3", false, true, "A4", 30, O::poLandscape, false},  {"Κ3", false, false, "A4", 50, O::poLandscape, false},
        {"Κ3", false, true, "A3", 10, O::poLandscape, false},  {"Κ3", false, false, "A3", 30, O::poLandscape, false},
        {"Κ3", true, true, "A4", 10, O::poLandscape, false},   {"Κ3", true, false, "A4", 30, O::poLandscape, false},
        {"Κ3", true, true, "A3", 50, O::poPortrait, false},    {"Κ3", true, false, "A3", 10, O::poLandscape, false}};
    for (const QString& sheet : {QStringLiteral("Κ2"), QStringLiteral("Κ3")}) {
      const TSchedule& schedule = schedules[sheet];
      worksteps::InSheetEditor(works, sheet, [&](TFrmAnal* editor) {
        for (const TPageCase& c : cases) {
          if (QString::fromUtf8(c.Sheet) != sheet) continue;
          const QString name = QStringLiteral("pages-%1-%2-%3-%4-%5")
                                   .arg(sheet == QStringLiteral("Κ2") ? QStringLiteral("18") : QStringLiteral("60"),
                                        c.Analytic ? QStringLiteral("analytic") : QStringLiteral("synoptic"),
                                        c.Upright ? QStringLiteral("upright") : QStringLiteral("landscape"),
                                        QLatin1String(c.Paper))
                                   .arg(c.Width);
          SCOPED_TRACE(name.toStdString());
          TReportDocumentPtr doc;
          const QString pdf = QDir(folder).filePath(name + QStringLiteral(".pdf"));
          PrintTable(editor,
                     c.Analytic ? QStringLiteral("Εκτύπωση αναλυτικού πίνακα οπλισμού")
                                : QStringLiteral("Εκτύπωση συνοπτικού πίνακα οπλισμού"),
                     c.Upright, QLatin1String(c.Paper), pdf, doc, c.Width);
          ASSERT_TRUE(doc);
          const TPdfPages words = PdfWords(pdf);
          ASSERT_EQ(words.Sizes.size(), qsizetype(doc->Pages.size()));
          // The orientation of every page of the PDF.
          EXPECT_EQ(doc->Setup.Orientation(), c.Printed);
          for (const QSizeF& size : words.Sizes)
            EXPECT_EQ(size.width() > size.height(), c.Printed == O::poLandscape)
                << size.width() << " x " << size.height();

          // Figures and captions whole, readable, clear of the rules.
          const QStringList captions =
              (c.Analytic ? QStringList() : QStringList{QStringLiteral("Συν.Βάρος")}) + schedule.Types;
          ExpectFiguresWhole(*doc, words, captions);
          EXPECT_EQ(CutTexts(*doc), QStringList()) << "texts cut at their boxes";
          QStringList all;
          for (const TPdfWord& w : words.Words) all << w.Text;
          for (const QString& caption : captions)
            EXPECT_TRUE(all.contains(caption)) << caption.toStdString() << " not drawn whole";
          for (const QString& total : c.Analytic ? schedule.AnalyticTotals : schedule.SummaryTotals)
            EXPECT_TRUE(all.contains(total)) << total.toStdString() << " not drawn whole";

          // The closing totals with the last row; every page numbered.
          const QList<int> closing = PagesOfLine(
              words, c.Analytic ? QStringLiteral("Συνολικό βάρος ανά τύπο") : QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ"));
          EXPECT_FALSE(closing.isEmpty()) << "no closing totals";
          const QList<int> lastRow = PagesOfLine(words, schedule.LastRow);
          for (int page : closing)
            EXPECT_TRUE(lastRow.contains(page)) << "the closing totals without the last row, page " << page + 1;
          if (c.OnePage) {
            EXPECT_EQ(closing, QList<int>{0}) << "the table fits one page";
          }
          EXPECT_EQ(PagesWithoutNumber(words), QList<int>()) << "pages without their number";

          // The print title clear of the table's top line.
          EXPECT_EQ(TitleAtTable(pdf, words, *doc, schedule.Title), QStringList());
        }
        hands::Click(editor->tlbtnClose);
      });
    }
    works->close();
  });
}

// In the colour dialog of a font's colour button: the colour typed as its
// HTML name, then OK.
void ChooseFontColour(TFontButton* Font, const QString& Html) {
  hands::WithModal<QColorDialog>([&] { hands::Click(Font->ColorButton()); },
                                 [&](QColorDialog* d) {
                                   QLineEdit* html = nullptr;
                                   for (QLineEdit* e : d->findChildren<QLineEdit*>())
                                     if (e->text().startsWith(u'#')) html = e;
                                   ASSERT_TRUE(html) << "the colour dialog shows no HTML name";
                                   hands::Focus(html);
                                   hands::Key(Qt::Key_A, Qt::ControlModifier);
                                   hands::Type(Html);
                                   if (const QString shots = qEnvironmentVariable("TV_SHOTS"); !shots.isEmpty())
                                     d->grab().save(QDir(shots).filePath(QStringLiteral("road-colour-dialog.png")));
                                   auto* buttons = d->findChild<QDialogButtonBox*>();
                                   ASSERT_TRUE(buttons);
                                   hands::Click(buttons->button(QDialogButtonBox::Ok));
                                 });
  EXPECT_EQ(Font->ReportFont().TextColor(), QColor(Html));
}

// The colour a word of a PDF page is drawn in: its most inked pixel, the
// page drawn at 200 dpi (a stroke of the glyphs covers whole pixels there).
QColor WordColour(const QString& Pdf, const TPdfPages& Words, const QString& Word) {
  const auto w = std::find_if(Words.Words.begin(), Words.Words.end(), [&](const TPdfWord& x) { return x.Text == Word; });
  if (w == Words.Words.end()) {
    ADD_FAILURE() << Word.toStdString() << " not printed";
    return {};
  }
  QTemporaryDir dir;
  const QString page = QString::number(w->Page + 1);
  RunTool("pdftoppm", {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-f"), page,
                       QStringLiteral("-l"), page, QStringLiteral("-singlefile"), Pdf, dir.filePath(QStringLiteral("p"))});
  const QImage image(dir.filePath(QStringLiteral("p.png")));
  // The middle of the word's line, where its letters' strokes run, clear of
  // the frames and rules that may touch its box.
  const double k = 200.0 / 72;
  const QRectF line(w->Box.topLeft() * k, w->Box.bottomRight() * k);
  const QRect box = line.adjusted(3, line.height() * 0.35, -3, -line.height() * 0.35).toAlignedRect() & image.rect();
  QColor inked(Qt::white);
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() < inked.red() + inked.green() + inked.blue()) inked = c;
    }
  return inked;
}

bool NearColour(const QColor& A, const QColor& B) {
  return qAbs(A.red() - B.red()) <= 24 && qAbs(A.green() - B.green()) <= 24 && qAbs(A.blue() - B.blue()) <= 24;
}

// A colour chosen for each font of the tables' and the labels' dialogs, in
// the colour dialog beside its font button: stored in its key of the work's
// options and printed in that colour, read from the PDF's pixels.
TV_TEST_CHILD(road_printed_font_colours) {
  const QString folder = args.value(1);
  return road::Walk(args, [&](TFrmMain* main) {
    TFrmErga* works = OfficesWithSheets(main, {{QStringLiteral("tower.xml"), QStringLiteral("Π2")}},
                                        {{QStringLiteral("ΚΥΡΙΟΣ"), QStringLiteral("Δημόσιο")},
                                         {QStringLiteral("ΕΡΓΟ"), QStringLiteral("Πολυκατοικία")},
                                         {QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), QStringLiteral("Συντάχθηκε")}});
    ASSERT_TRUE(works);
    // The word each font prints, its key and the colour chosen for it.
    struct TColoured {
      const char* Word;
      const char* Key;
      const char* Html;
      int Stored;
    };
    const TColoured table[] = {{"Δημόσιο", "KyrFontColor", "#c00000", 0x0000C0},
                               {"Πολυκατοικία", "ErgFontColor", "#008000", 0x008000},
                               {"ανωδομής", "TitleFontColor", "#0000c0", 0xC00000},
                               {"Συντάχθηκε", "YpFontColor", "#806000", 0x006080}};
    const TColoured labels[] = {{"Δημόσιο", "KyrFontColor", "#a000a0", 0xA000A0},
                                {"Πολυκατοικία", "ErgFontColor", "#008080", 0x808000},
                                {"ανωδομής", "TitleFontColor", "#c06000", 0x0060C0},
                                {"Κλίμακα", "YpFontColor", "#0060c0", 0xC06000}};
    const QString tablePdf = QDir(folder).filePath(QStringLiteral("colours-table.pdf"));
    const QString labelsPdf = QDir(folder).filePath(QStringLiteral("colours-labels.pdf"));
    TReportDocumentPtr tablePages, labelPages;
    worksteps::InSheetEditor(works, QStringLiteral("Π2"), [&](TFrmAnal* editor) {
      hands::WithModal<TFrmPrintparams>(
          [&] {
            hands::ChooseInNextMenu(QStringLiteral("Εκτύπωση αναλυτικού πίνακα οπλισμού"));
            hands::Click(editor->tlbtnPrint);
          },
          [&](TFrmPrintparams* d) {
            const std::array<TFontButton*, 4> fonts = {d->FontSB0, d->FontSB1, d->FontSB6, d->FontSB2};
            for (size_t i = 0; i < fonts.size(); ++i) ChooseFontColour(fonts[i], QLatin1String(table[i].Html));
            hands::WithModal<TFrmReportPreview>([&] { hands::Click(d->Button1); },
                                                [&](TFrmReportPreview* p) { TakePreview(p, tablePages, tablePdf); });
            hands::Click(d->Button2);
          });
      hands::WithModal<TFrmLabelsPrintparams>([&] { editor->ActPrintLabels->trigger(); },
                                              [&](TFrmLabelsPrintparams* d) {
                                                const std::array<TFontButton*, 4> fonts = {d->FontSB0, d->FontSB1,
                                                                                           d->FontSB6, d->FontSB2};
                                                for (size_t i = 0; i < fonts.size(); ++i)
                                                  ChooseFontColour(fonts[i], QLatin1String(labels[i].Html));
                                                hands::WithModal<TFrmReportPreview>(
                                                    [&] { hands::Click(d->Button1); },
                                                    [&](TFrmReportPreview* p) { TakePreview(p, labelPages, labelsPdf); });
                                                hands::Click(d->Button2);
                                              });
      hands::Click(editor->tlbtnClose);
    });
    works->close();
    ASSERT_TRUE(tablePages && labelPages);
    // Stored in the options of the work, each in its key.
    QString stored;
    for (const QString& t : worksteps::WorkTexts(worksteps::WorkKey(kOffices))) stored += t + u'\n';
    stored.remove(u'\r');
    const auto optionLines = [&](const QString& code) {
      const qsizetype from = stored.indexOf(code + u'=');
      return from < 0 ? QStringList() : stored.mid(from).split(u'\n');
    };
    for (const auto& [options, printed, pdf] : {std::tuple{optionLines(kTableOptionsCode), &table, tablePdf},
                                                std::tuple{optionLines(kLabelsOptionsCode), &labels, labelsPdf}}) {
      SCOPED_TRACE(pdf.toStdString());
      const TPdfPages words = PdfWords(pdf);
      for (const TColoured& c : *printed) {
        SCOPED_TRACE(c.Key);
        EXPECT_TRUE(options.contains(QStringLiteral("[%1]%2").arg(QLatin1String(c.Key)).arg(c.Stored)))
            << options.join(u'|').toStdString();
        const QColor drawn = WordColour(pdf, words, QString::fromUtf8(c.Word));
        EXPECT_TRUE(NearColour(drawn, QColor(QLatin1String(c.Html)))) << drawn.name().toStdString();
      }
    }
  });
}

// The tops of the lines of a summary print's grid on its first page: from
// its first rule to its last.
QList<double> GridLineTops(const TReportDocument& Doc) {
  QList<double> tops;
  for (const TPageItem& it : Doc.Pages.at(0).Items)
    if (it.Kind == TItemKind::Text) tops << it.Box.top();
  double first = 1e9, last = -1e9;
  for (const TPageItem& it : Doc.Pages.at(0).Items)
    if (it.Kind == TItemKind::Text && it.Text.startsWith(QStringLiteral("---"))) {
      first = std::min(first, it.Box.top());
      last = std::max(last, it.Box.top());
    }
  tops.removeIf([&](double top) { return top < first || top > last; });
  std::sort(tops.begin(), tops.end());
  return tops;
}

TV_TEST_CHILD(road_printed_summary) {
  const QString pdf = QDir(args.value(1)).filePath(QStringLiteral("summary.pdf"));
  return road::Walk(args, [&](TFrmMain* main) {
    TFrmErga* works = OfficesWithSheets(main, {{QStringLiteral("slab.xml"), QStringLiteral("Κ1")},
                                               {QStringLiteral("piles.xml"), QStringLiteral("Π1")},
                                               {QStringLiteral("beams.xml"), QStringLiteral("Δ1")}});
    ASSERT_TRUE(works);
    worksteps::MakeSummarySheet(works, QStringLiteral("Σ1"), QStringLiteral("Σύνολο κτιρίου"));
    TReportDocumentPtr pages;
    worksteps::OpenSheet(works, QStringLiteral("Σ1"), [&](QWidget* window) {
      auto* group = qobject_cast<TFrmQsGroup*>(window);
      ASSERT_TRUE(group) << "the summary sheet opened another window";
      hands::WithModal<TFrmSelectQS>([] {}, [](TFrmSelectQS* d) {
        worksteps::PickSheet(d, {QStringLiteral("Δ1"), QStringLiteral("Κ1"), QStringLiteral("Π1")}, QStringLiteral("Κ1"));
      });
      for (const QStringList& offered : {QStringList{QStringLiteral("Δ1"), QStringLiteral("Π1")}, QStringList{QStringLiteral("Δ1")}})
        hands::WithModal<TFrmSelectQS>([&] { hands::Press(group->dnavData, TNavigateBtn::nbInsert); },
                                       [&](TFrmSelectQS* d) { worksteps::PickSheet(d, offered, offered.last()); });
      EXPECT_EQ(group->dgrQsGroup->GridModel()->rowCount(), 3);
      hands::ClickTab(group->pcAnalLine, group->tsGroupCalc);
      hands::Press(group->tlbStd, group->actCalc);
      // The length print with the sheet's print values as they come (landscape A4).
      hands::ChooseInNextMenu(QStringLiteral("Αναλυτική εκτύπωση"));
      hands::Press(group->tlbStd, group->actPrint);
      ASSERT_TRUE(road::WaitUntil([&] { return group->pcAnalLine->ActivePage() == group->PreviewTab; }));
      hands::WithModal<TFrmReportPreview>([&] { hands::Click(group->Button1); },
                                          [&](TFrmReportPreview* preview) { TakePreview(preview, pages, pdf); });
      hands::Click(group->tlbtnClose);
    });
    works->close();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->Pages.size(), 1u) << "three members fit one page";
    EXPECT_EQ(PdfPages(pdf), 1);
    // The grid's lines stand one under the other at the detail band's pitch
    // (the height of a line of the grid's font), so that its "|" rules run
    // unbroken.
    TPageFont grid;
    grid.Family = QStringLiteral("Courier New");
    grid.Size = 10;
    const QList<double> tops = GridLineTops(*pages);
    ASSERT_EQ(tops.size(), 16) << "the grid of three members";
    for (qsizetype i = 1; i < tops.size(); ++i) EXPECT_NEAR(tops[i] - tops[i - 1], LineHeight(grid), 0.01) << "line " << i;
    const QString text = RunTool("pdftotext", {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const char* member : {"Πλάκες και πέδιλα", "Πάσσαλοι βάθρου Β1", "Δοκοί καταστρώματος"})
      EXPECT_TRUE(text.contains(QString::fromUtf8(member))) << member;
  });
}

// The figures of text lines: the runs between blanks and column rules that
// hold a digit, each with how often it occurs.
QMap<QString, int> FigureRuns(const QStringList& Texts) {
  static const QRegularExpression between(QStringLiteral("[\\s|]+"));
  QMap<QString, int> runs;
  for (const QString& t : Texts)
    for (const QString& run : t.split(between, Qt::SkipEmptyParts))
      if (std::any_of(run.begin(), run.end(), [](QChar c) { return c.isDigit(); })) ++runs[run];
  return runs;
}

// The words of a PDF, without the page labels ("1 - Σελίδα 2") under the strips.
QStringList WordsWithoutPageLabels(const TPdfPages& Pdf) {
  QStringList words;
  for (const TPdfWord& w : Pdf.Words) {
    const bool label = std::any_of(Pdf.Words.begin(), Pdf.Words.end(), [&](const TPdfWord& l) {
      return l.Page == w.Page && l.Text == QStringLiteral("Σελίδα") && qAbs(l.Box.top() - w.Box.top()) < 1;
    });
    if (!label) words << w.Text;
  }
  return words;
}

// A summary print's page as its print values choose it, and the width of
// its numeric columns.
struct TStripPage {
  bool Upright;
  bool A3;
  int Width;
};

TV_TEST_CHILD(road_printed_strips) {
  const QString folder = args.value(1);
  return road::Walk(args, [&](TFrmMain* main) {
    TFrmErga* works = OfficesWithSheets(
        main, {{QStringLiteral("slab.xml"), QStringLiteral("Κ1")}, {QStringLiteral("walls.xml"), QStringLiteral("Τ1")}});
    ASSERT_TRUE(works);
    worksteps::MakeSummarySheet(works, QStringLiteral("Σ1"), QStringLiteral("Σύνολο κτιρίου"));
    worksteps::OpenSheet(works, QStringLiteral("Σ1"), [&](QWidget* window) {
      auto* group = qobject_cast<TFrmQsGroup*>(window);
      ASSERT_TRUE(group) << "the summary sheet opened another window";
      hands::WithModal<TFrmSelectQS>([] {}, [](TFrmSelectQS* d) {
        worksteps::PickSheet(d, {QStringLiteral("Κ1"), QStringLiteral("Τ1")}, QStringLiteral("Κ1"));
      });
      hands::WithModal<TFrmSelectQS>([&] { hands::Press(group->dnavData, TNavigateBtn::nbInsert); },
                                     [](TFrmSelectQS* d) { worksteps::PickSheet(d, {QStringLiteral("Τ1")}, QStringLiteral("Τ1")); });
      // The walls are subtracted: seven diameter columns, negative figures.
      worksteps::SubtractMember(group, 1);
      hands::ClickTab(group->pcAnalLine, group->tsGroupCalc);
      hands::Press(group->tlbStd, group->actCalc);

      // Every numeric width from 10 to 15 characters on an upright A4 page,
      // two on an upright A3 and on a landscape A4 page: each prints in
      // strips, and every figure of the print, the minus of a subtracted
      // member's figures with it, is drawn whole on one strip.
      const TStripPage cases[] = {{true, false, 10}, {true, false, 11}, {true, false, 12},  {true, false, 13},
                                  {true, false, 14}, {true, false, 15}, {true, true, 14},   {true, true, 15},
                                  {false, false, 14}, {false, false, 15}};
      for (const TStripPage& c : cases) {
        const QString name = QStringLiteral("strips-%1-%2-%3")
                                 .arg(c.Upright ? QStringLiteral("upright") : QStringLiteral("landscape"),
                                      c.A3 ? QStringLiteral("A3") : QStringLiteral("A4"))
                                 .arg(c.Width);
        SCOPED_TRACE(name.toStdString());
        hands::ClickTab(group->pcAnalLine, group->tsGroupCalc);
        hands::WithModal<TFrmPrintSetup>([&] { hands::Press(group->tlbStd, group->actPrintParams); },
                                         [&](TFrmPrintSetup* d) {
                                           hands::Click(d->rgrpOrientation->Buttons()->button(c.Upright ? 0 : 1));
                                           hands::Click(d->rgrpPageSize->Buttons()->button(c.A3 ? 1 : 0));
                                           hands::Focus(d->edtGrpQuantWidth);
                                           hands::Key(Qt::Key_A, Qt::ControlModifier);
                                           hands::Type(QString::number(c.Width));
                                           hands::Click(d->btnOk);
                                         });
        hands::ChooseInNextMenu(QStringLiteral("Αναλυτική εκτύπωση"));
        hands::Press(group->tlbStd, group->actPrint);
        ASSERT_TRUE(road::WaitUntil([&] { return group->pcAnalLine->ActivePage() == group->PreviewTab; }));
        QStringList lines;
        for (QString line : group->PMemo->toPlainText().split(u'\n')) {
          line.remove(u'\r');
          if (ClassifyPrintLine(line) == TPrintLineKind::Text) lines << line;
        }
        const QString pdf = QDir(folder).filePath(name + QStringLiteral(".pdf"));
        TReportDocumentPtr pages;
        hands::WithModal<TFrmReportPreview>([&] { hands::Click(group->Button1); },
                                            [&](TFrmReportPreview* preview) { TakePreview(preview, pages, pdf); });
        ASSERT_TRUE(pages);
        const QMap<QString, int> figures = FigureRuns(lines);
        ASSERT_TRUE(std::any_of(figures.keyBegin(), figures.keyEnd(), [](const QString& f) { return f.startsWith(u'-'); }))
            << "no subtracted figure";
        const TPdfPages words = PdfWords(pdf);
        EXPECT_GE(words.Sizes.size(), 2) << "the print should need strips";
        EXPECT_EQ(FigureRuns(WordsWithoutPageLabels(words)), figures) << "figures split between strips";
        for (const TPdfWord& w : words.Words)
          EXPECT_LE(w.Box.right(), words.Sizes.value(w.Page).width()) << w.Text.toStdString() << " off the paper";
      }
      hands::Click(group->tlbtnClose);
    });
    works->close();
  });
}

// The texts of a page in the order they print.
QStringList PageTexts(const TReportPage& Page) {
  QStringList texts;
  for (const TPageItem& it : Page.Items)
    if (it.Kind == TItemKind::Text) texts << it.Text;
  return texts;
}

TV_TEST_CHILD(road_printed_labels) {
  const QString pdf = QDir(args.value(1)).filePath(QStringLiteral("labels.pdf"));
  return road::Walk(args, [&](TFrmMain* main) {
    TFrmErga* works = OfficesWithSheets(main, {{QStringLiteral("slab.xml"), QStringLiteral("Κ1")}});
    ASSERT_TRUE(works);
    TReportDocumentPtr labels;
    worksteps::InSheetEditor(works, QStringLiteral("Κ1"), [&](TFrmAnal* editor) {
      // The editor keeps its labels' menu item hidden: its action opens the dialog.
      hands::WithModal<TFrmLabelsPrintparams>([&] { editor->ActPrintLabels->trigger(); },
                                              [&](TFrmLabelsPrintparams* d) {
                                                hands::Focus(d->cmbPaper);
                                                for (int i = 0; i < d->cmbPaper->count() && d->cmbPaper->currentText() != kUserPaper; ++i)
                                                  hands::Key(Qt::Key_Down);
                                                ASSERT_EQ(d->cmbPaper->currentText(), kUserPaper);
                                                for (auto [edit, value] : {std::pair{d->PaperW, 650}, std::pair{d->PaperL, 1050}}) {
                                                  hands::Focus(edit);
                                                  hands::Key(Qt::Key_A, Qt::ControlModifier);
                                                  hands::Type(QString::number(value));
                                                }
                                                hands::WithModal<TFrmReportPreview>(
                                                    [&] { hands::Click(d->Button1); },
                                                    [&](TFrmReportPreview* p) { TakePreview(p, labels, pdf); });
                                                hands::Click(d->Button2);
                                              });
      hands::Click(editor->tlbtnClose);
    });
    works->close();
    ASSERT_TRUE(labels);
    // A label of 65 x 105 mm: the descriptions break between words only,
    // a word too long for the line drawn smaller, nothing cut.
    EXPECT_NEAR(labels->Setup.SheetPixels().width(), 65 / 25.4 * 96, 1);
    const QStringList descriptions = {
        QStringLiteral("Πλάκα κάτω οπλισμός Χ"), QStringLiteral("Πλάκα κάτω οπλισμός Υ"), QStringLiteral("Πλάκα άνω οπλισμός Χ"),
        QStringLiteral("Πλάκα άνω οπλισμός Υ"),  QStringLiteral("Δοκοί κάτω"),             QStringLiteral("Πέδιλα"),
        QStringLiteral("Πλάκα πρόβολος"),        QStringLiteral("Διανομή"),                QStringLiteral("Αναμονή (μήκος σε mm)")};
    ASSERT_EQ(labels->Pages.size(), size_t(descriptions.size()));
    const TPdfPages words = PdfWords(pdf);
    ASSERT_EQ(words.Sizes.size(), descriptions.size());
    bool shrunk = false;
    for (size_t p = 0; p < labels->Pages.size(); ++p) {
      const QString descr = descriptions.at(qsizetype(p));
      SCOPED_TRACE(descr.toStdString());
      // The description's lines: texts next to each other that join, a blank
      // between each, into the description.
      const QStringList texts = PageTexts(labels->Pages[p]);
      qsizetype first = -1, count = 0;
      for (qsizetype i = 0; i < texts.size() && first < 0; ++i)
        for (qsizetype n = 1; i + n <= texts.size(); ++n)
          if (texts.mid(i, n).join(u' ') == descr) {
            first = i;
            count = n;
            break;
          }
      ASSERT_GE(first, 0) << "not whole words: " << texts.join(u'|').toStdString();
      qsizetype k = 0;
      for (const TPageItem& it : labels->Pages[p].Items) {
        if (it.Kind != TItemKind::Text) continue;
        if (k >= first && k < first + count) {
          const TPageFont& font = labels->Fonts().at(size_t(it.Index));
          EXPECT_LE(TextWidth(font, it.Text), it.Box.width() + 0.01) << it.Text.toStdString() << " cut";
          EXPECT_GE(font.Size, kMinFigureSize - 0.01);
          shrunk = shrunk || font.Size < 9;
        }
        ++k;
      }
      // Drawn: every word of it whole on its page, inside the paper.
      for (const QString& word : descr.split(u' '))
        EXPECT_TRUE(std::any_of(words.Words.begin(), words.Words.end(), [&](const TPdfWord& w) {
          return w.Page == int(p) && w.Text == word && w.Box.right() <= words.Sizes.value(w.Page).width();
        })) << word.toStdString() << " not drawn whole";
    }
    EXPECT_TRUE(shrunk) << "no word needed to shrink: the label is not narrow enough to tell";
  });
}

class PrintedPages : public road::RoadTest {};

TEST_F(PrintedPages, AThreeMemberSummaryPrintsSingleSpacedOnOnePage) { Run(QStringLiteral("road_printed_summary")); }

TEST_F(PrintedPages, SummaryStripsEndBetweenColumnsSoEveryFigurePrintsWhole) {
  Run(QStringLiteral("road_printed_strips"));
}

TEST_F(PrintedPages, LabelDescriptionsBreakBetweenWords) { Run(QStringLiteral("road_printed_labels")); }

TEST_F(PrintedPages, TablesPrintEveryFigureWholeReadableAndClearOfTheRules) {
  Run(QStringLiteral("road_printed_tables"));
}

TEST_F(PrintedPages, AColourChosenForAFontIsStoredAndPrinted) { Run(QStringLiteral("road_printed_font_colours")); }

TEST_F(PrintedPages, AWideAnalyticTableGoesOnInPassesWithEveryFigureWhole) {
  Run(QStringLiteral("road_printed_wide_table"));
}

TEST_F(PrintedPages, TablesKeepFiguresWholeTheirClosingWithTheLastRowAndEveryPageNumbered) {
  Run(QStringLiteral("road_printed_table_pages"));
}

}  // namespace
