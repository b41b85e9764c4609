// Printed pages read as the steel fixer reads them: a sheet with large
// counts, received as an exchange file, printed as the analytic table on an
// upright page with six diameter columns and as the summary table per type
// with a length typed in millimetres by mistake; and a summary sheet of
// three members printed single-spaced. What is checked is what is drawn:
// each figure whole inside its box (a figure too wide even at the smallest
// size prints as asterisks, never as a part of itself), read back from the
// exported PDF, and the pages looked at.

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <QToolButton>

#include "base/controls/uedbgrid.h"
#include "platform/report/textmetrics.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/stdctrls.h"
#include "reports/ui/frmprintparams.h"
#include "shell/frmmain.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmqsgroup.h"
#include "takeoff/ui/frmselectqs.h"
#include "tests/common/testsupport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"
#include "tests/road/worksteps.h"

namespace {

const QString kOffices = QStringLiteral("Κτίριο γραφείων");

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

// The preview's pages exported as a PDF through its export button, then
// rendered to PNG beside it (TV_SHOTS) for looking at.
void ExportPdf(TFrmReportPreview* Preview, const QString& File) {
  hands::WithModal<QFileDialog>(
      [&] {
        hands::ChooseInNextMenu(QStringLiteral("PDF"));
        hands::Click(Preview->findChild<QToolButton*>(QStringLiteral("tlbtnExport")));
      },
      [&](QFileDialog* save) { hands::AcceptFileDialog(save, File); });
  ASSERT_TRUE(QFile::exists(File)) << File.toStdString();
  if (const QString shots = qEnvironmentVariable("TV_SHOTS"); !shots.isEmpty())
    RunTool("pdftoppm", {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), File,
                         QDir(shots).filePath(QStringLiteral("road-printed-") + QFileInfo(File).baseName())});
}

// The preview's pages kept in `Pages`, exported as `File`, the preview closed.
void TakePreview(TFrmReportPreview* Preview, TReportDocumentPtr& Pages, const QString& File) {
  Pages = Preview->Document();
  ExportPdf(Preview, File);
  hands::Press(Preview->tlbPreview, Preview->actClose);
}

// A reinforcement table from the editor's print menu, on the page chosen in
// its dialog (orientation `Upright`, `Paper` picked with the arrow keys):
// the preview's pages, exported as `File`; the text of the PDF.
QString PrintTable(TFrmAnal* Editor, const QString& MenuItem, bool Upright, const QString& Paper, const QString& File,
                   TReportDocumentPtr& Pages) {
  hands::WithModal<TFrmPrintparams>(
      [&] {
        hands::ChooseInNextMenu(MenuItem);
        hands::Click(Editor->tlbtnPrint);
      },
      [&](TFrmPrintparams* d) {
        hands::Click(d->rgrpOrientation->Buttons()->button(Upright ? 0 : 1));
        hands::Focus(d->cmbPaper);
        for (int i = 0; i < d->cmbPaper->count() && d->cmbPaper->currentText() != Paper; ++i)
          hands::Key(d->cmbPaper->findText(Paper) > d->cmbPaper->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(d->cmbPaper->currentText(), Paper);
        hands::WithModal<TFrmReportPreview>([&] { hands::Click(d->Button1); },
                                            [&](TFrmReportPreview* p) { TakePreview(p, Pages, File); });
        hands::Click(d->Button2);
      });
  return QFile::exists(File) ? RunTool("pdftotext", {QStringLiteral("-layout"), File, QStringLiteral("-")}) : QString();
}

TV_TEST_CHILD(road_printed_tables) {
  const QString folder = args.value(1);
  return road::Walk(args, [&](TFrmMain* main) {
    worksteps::MakeWorks(main, {kOffices});
    TFrmErga* works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    worksteps::ShowSheetsOf(works, kOffices);
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/slab.xml")), QStringLiteral("Κ1"));
    worksteps::InSheetEditor(works, QStringLiteral("Κ1"), [&](TFrmAnal* editor) {
      // The analytic table on an upright A3 page: the six diameter columns
      // keep their width, and every figure, the totals above 10.000,00
      // included, reads whole.
      const QStringList totals = {QStringLiteral("10.620,00"), QStringLiteral("7.073,17"),  QStringLiteral("12.080,00"),
                                  QStringLiteral("14.400,00"), QStringLiteral("10.727,04"), QStringLiteral("35.539,20"),
                                  QStringLiteral("67.346,37")};
      TReportDocumentPtr analytic;
      QString text = PrintTable(editor, QStringLiteral("Εκτύπωση αναλυτικού πίνακα οπλισμού"), true, QStringLiteral("A3"),
                                QDir(folder).filePath(QStringLiteral("analytic-a3.pdf")), analytic);
      ASSERT_TRUE(analytic);
      EXPECT_EQ(analytic->Setup.Orientation(), TQROrientation::poPortrait);
      EXPECT_EQ(CutFigures(*analytic), QStringList()) << "figures cut at their boxes";
      QStringList drawn = Figures(*analytic);
      for (const QString& figure : totals + QStringList{QStringLiteral("4.920,00"), QStringLiteral("9.600,00"),
                                                        QStringLiteral("2.393,17")}) {
        EXPECT_TRUE(drawn.contains(figure)) << figure.toStdString();
        EXPECT_TRUE(text.contains(figure)) << figure.toStdString();
      }
      EXPECT_FALSE(drawn.join(QString()).contains(u'*')) << drawn.join(u' ').toStdString();

      // On an upright A4 page the six columns share the little room right of
      // the pieces: a figure that fits only below 5 pt prints as asterisks
      // filling its cell, never as a part of itself; the rest read whole.
      text = PrintTable(editor, QStringLiteral("Εκτύπωση αναλυτικού πίνακα οπλισμού"), true, QStringLiteral("A4"),
                        QDir(folder).filePath(QStringLiteral("analytic-a4.pdf")), analytic);
      ASSERT_TRUE(analytic);
      EXPECT_EQ(CutFigures(*analytic), QStringList()) << "figures cut at their boxes";
      drawn = Figures(*analytic);
      for (const QString& f : drawn) EXPECT_FALSE(f.startsWith(u'.') || f.startsWith(u',')) << f.toStdString();
      for (const char* figure : {"0,395", "2,468", "1200", "2.393,17", "67.346,37"}) {
        EXPECT_TRUE(drawn.contains(QString::fromLatin1(figure))) << figure;
        EXPECT_TRUE(text.contains(QString::fromLatin1(figure))) << figure;
      }
      for (const QString& figure : totals.mid(0, 6)) EXPECT_FALSE(text.contains(figure)) << figure.toStdString();

      // The summary table per type: the length typed in millimetres whole
      // in its 37-pixel column.
      TReportDocumentPtr synoptic;
      const QString synopticText = PrintTable(editor, QStringLiteral("Εκτύπωση συνοπτικού πίνακα οπλισμού"), true,
                                              QStringLiteral("A4"), QDir(folder).filePath(QStringLiteral("synoptic.pdf")),
                                              synoptic);
      ASSERT_TRUE(synoptic);
      EXPECT_EQ(CutFigures(*synoptic), QStringList()) << "figures cut at their boxes";
      EXPECT_TRUE(Figures(*synoptic).contains(QStringLiteral("2.393,17")));
      EXPECT_TRUE(synopticText.contains(QStringLiteral("2.393,17")));
      hands::Click(editor->tlbtnClose);
    });
    works->close();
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
    worksteps::MakeWorks(main, {kOffices});
    TFrmErga* works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    worksteps::ShowSheetsOf(works, kOffices);
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/slab.xml")), QStringLiteral("Κ1"));
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/piles.xml")), QStringLiteral("Π1"));
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/beams.xml")), QStringLiteral("Δ1"));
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

class PrintedPages : public road::RoadTest {};

TEST_F(PrintedPages, AThreeMemberSummaryPrintsSingleSpacedOnOnePage) { Run(QStringLiteral("road_printed_summary")); }

TEST_F(PrintedPages, UprightTablesPrintEveryFigureWholeOrAsAsterisksNeverCut) {
  Run(QStringLiteral("road_printed_tables"));
}

}  // namespace
