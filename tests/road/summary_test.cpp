// A summary sheet from its making to its printed figures: a work with two
// detailed sheets (received as exchange files), a summary sheet made in the
// sheets grid, one sheet added and the other subtracted in its window, the
// totals calculated, its print values set from its own window (the works
// window keeps offering them), and its print previewed, exported as PDF and
// read back.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include "base/controls/uedbgrid.h"
#include "base/controls/uedit.h"
#include "base/controls/uepc.h"
#include "base/controls/umsgrid.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "shell/frmmain.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmprintsetup.h"
#include "takeoff/ui/frmqsgroup.h"
#include "takeoff/ui/frmselectqs.h"
#include "takeoff/ui/takeoffwidgets.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"
#include "tests/road/worksteps.h"

namespace {

// The one work the test creates; its sheets are the detailed and summary sheets below.
const QString kBridge = QStringLiteral("Γέφυρα Αχελώου");

// The rows a grid shows, each as its cells joined by "|".
QStringList RowsShown(TDBGrid* Grid) {
  QStringList rows;
  // One string per data row of the grid's model, so comparing two lists also checks row order and
  // row count.
  for (int r = 0; r < Grid->GridModel()->rowCount(); ++r) rows << hands::RowText(Grid, r);
  return rows;
}

// The text of a PDF as pdftotext lays it out.
QString PdfText(const QString& File) {
  QProcess p;
  // With "-" as the output file, pdftotext writes the text to standard output, which is read back
  // below.
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File, QStringLiteral("-")});
  // A minute at most; if pdftotext cannot be started or does not finish, this expectation fails
  // and the text comes back empty, so the later checks on figures fail too.
  EXPECT_TRUE(p.waitForFinished(60000));
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The test body that Run starts by name at the end of the file; args.value(1) is the directory the
// PDF is written into.
TV_TEST_CHILD(road_summary) {
  const QString pdf = QDir(args.value(1)).filePath(QStringLiteral("Σύνολο.pdf"));
  return road::Walk(args, [&](TFrmMain* main) {
    // Creates the work in the local works window and closes that window before the works window
    // opens.
    worksteps::MakeWorks(main, {kBridge});
    TFrmErga* works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    worksteps::ShowSheetsOf(works, kBridge);
    // Each import answers Yes to the question about the file coming from another work, and leaves
    // the new sheet as the current row of the sheets grid.
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/piles.xml")), QStringLiteral("Π1"));
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/beams.xml")), QStringLiteral("Δ1"));
    // The stored key of the work, needed to find the summary sheet's stored row by its code.
    const int bridge = worksteps::WorkKey(kBridge);

    // A new sheet typed into the sheets grid, its "Αναλυτική Επιμέτρηση" unchecked.
    TEnhDBGrid* sheets = works->dgrErgQs;
    // Typed as code, description, then one Space on the check cell, which leaves the sheet stored
    // with IsAnal False.
    worksteps::MakeSummarySheet(works, QStringLiteral("Σ1"), QStringLiteral("Σύνολο γέφυρας"));
    const int summary = worksteps::SheetKey(bridge, QStringLiteral("Σ1"));
    // Right after posting, the summary sheet's row has its description and the unchecked flag, and
    // no print values yet (an empty PrnParams field).
    EXPECT_EQ(hands::Stored(QStringLiteral("FDrQuSu"), QStringLiteral("QsId"), summary,
                            {QStringLiteral("Descr"), QStringLiteral("IsAnal"), QStringLiteral("PrnParams")}),
              QStringList{QStringLiteral("Σύνολο γέφυρας|False|")});
    // The grid orders sheets by code (Δ1, Π1, Σ1), not by when they were added, even though Π1 was
    // imported first.
    EXPECT_EQ(hands::ColumnTexts(sheets, 0), (QStringList{QStringLiteral("Δ1"), QStringLiteral("Π1"), QStringLiteral("Σ1")}));
    // Copy and export are for detailed sheets only.
    works->aclFormActions->UpdateActions();
    // Σ1 is the current sheet after posting, so export is disabled while print values stay
    // enabled.
    EXPECT_FALSE(works->actExport->Enabled());
    EXPECT_TRUE(works->actPrintParams->Enabled());

    // Filled inside the sheet window's steps and checked only after that window has closed.
    QString memo;
    QStringList totalsShown;
    worksteps::OpenSheet(works, QStringLiteral("Σ1"), [&](QWidget* window) {
      auto* group = qobject_cast<TFrmQsGroup*>(window);
      ASSERT_TRUE(group) << "the summary sheet opened another window";
      EXPECT_EQ(group->windowTitle(), QStringLiteral("Στοιχεία Συγκεντρωτικής Επιμέτρησης (Σύνολο γέφυρας)"));
      // Without members the selection comes up at once.
      hands::WithModal<TFrmSelectQS>([] {}, [](TFrmSelectQS* d) {
        // Both detailed sheets are offered, in code order, and Π1 becomes the first member.
        worksteps::PickSheet(d, {QStringLiteral("Δ1"), QStringLiteral("Π1")}, QStringLiteral("Π1"));
      });
      // Another one through the navigator's insert.
      hands::WithModal<TFrmSelectQS>([&] { hands::Press(group->dnavData, TNavigateBtn::nbInsert); },
                                     [](TFrmSelectQS* d) { worksteps::PickSheet(d, {QStringLiteral("Δ1")}, QStringLiteral("Δ1")); });
      TEnhDBGrid* members = group->dgrQsGroup;
      // The second member is subtracted: its sign picked from the cell's list.
      worksteps::SubtractMember(group, 1);
      EXPECT_EQ(RowsShown(members), (QStringList{QStringLiteral("Π1 - Πάσσαλοι βάθρου Β1|Πρόσθεση (+)|Γιώργος Παπαδόπουλος"),
                                                 QStringLiteral("Δ1 - Δοκοί καταστρώματος|Αφαίρεση (-)|Γιώργος Παπαδόπουλος")}));

      // The totals.
      hands::ClickTab(group->pcAnalLine, group->tsGroupCalc);
      // The totals page must be showing before the calculation is pressed, or the totals grid read
      // below would not be the one on screen.
      ASSERT_EQ(group->pcAnalLine->ActivePage(), group->tsGroupCalc);
      group->aclFormActions->UpdateActions();
      EXPECT_FALSE(group->actPrint->isVisible()) << "nothing to print before a calculation";
      testsupport::SavePicture(group, QStringLiteral("road-summary-members"));
      // Pictures are saved before and after the calculation so the members page and the totals
      // page can be compared.
      hands::Press(group->tlbStd, group->actCalc);
      testsupport::SavePicture(group, QStringLiteral("road-summary-totals"));
      // Kept for checking after the window closes; each row is material, diameter, length and
      // weight.
      totalsShown = RowsShown(group->EnhDBGrid1);
      group->aclFormActions->UpdateActions();
      // After a calculation the print action is offered.
      EXPECT_TRUE(group->actPrint->isVisible());

      // Its print values, from its own toolbar.
      ASSERT_TRUE(group->actPrintParams);
      hands::WithModal<TFrmPrintSetup>([&] { hands::Press(group->tlbStd, group->actPrintParams); },
                                       [](TFrmPrintSetup* d) {
                                         EXPECT_EQ(d->windowTitle(), QStringLiteral("Παράμετροι εκτύπωσης συγκεντρωτικής επιμέτρησης"));
                                         // The setup starts with the second orientation selected;
                                         // the first is picked instead.
                                         EXPECT_EQ(d->rgrpOrientation->ItemIndex(), 1);
                                         hands::Click(d->rgrpOrientation->Buttons()->button(0));
                                         hands::Focus(d->edtGrpDescrWidth);
                                         // Ctrl+A selects the width already in the field, so
                                         // typing 24 replaces it instead of being appended.
                                         hands::Key(Qt::Key_A, Qt::ControlModifier);
                                         hands::Type(QStringLiteral("24"));
                                         hands::Click(d->btnOk);
                                       });

      // The length print: prepared as text, then printed from it.
      hands::ChooseInNextMenu(QStringLiteral("Αναλυτική εκτύπωση"));
      hands::Press(group->tlbStd, group->actPrint);
      // The length print first fills the text page; the test waits until that page is showing
      // before reading the text.
      ASSERT_TRUE(road::WaitUntil([&] { return group->pcAnalLine->ActivePage() == group->PreviewTab; }));
      memo = group->PMemo->toPlainText();
      testsupport::SavePicture(group, QStringLiteral("road-summary-print-text"));
      // Button1 prints from the prepared text into a modal report preview.
      hands::WithModal<TFrmReportPreview>([&] { hands::Click(group->Button1); },
                                          [&](TFrmReportPreview* preview) {
                                            hands::WithModal<QFileDialog>(
                                                [&] {
                                                  // The export button pops up a format menu; choosing
                                                  // PDF opens a save dialog, which is given the path
                                                  // in the test's directory.
                                                  hands::ChooseInNextMenu(QStringLiteral("PDF"));
                                                  hands::Click(preview->findChild<QToolButton*>(QStringLiteral("tlbtnExport")));
                                                },
                                                [&](QFileDialog* save) { hands::AcceptFileDialog(save, pdf); });
                                            // Closing the preview returns to the sheet window,
                                            // which is then closed with its own close button.
                                            hands::Press(preview->tlbPreview, preview->actClose);
                                          });
      hands::Click(group->tlbtnClose);
    });

    // The Φ16 line is negative because the subtracted sheet Δ1 weighs more on that diameter than
    // Π1 does.
    EXPECT_EQ(totalsShown, (QStringList{QStringLiteral("Χάλυβας οπλισμού B500C|Φ10|37,60|23,20"),
                                        QStringLiteral("Χάλυβας οπλισμού B500C|Φ12|100,00|88,80"),
                                        QStringLiteral("Χάλυβας οπλισμού B500C|Φ16|-12,00|-18,96")}));
    // The calculation stores its totals in their own table, keyed by the sheet; stored numbers
    // lose trailing zeros (37,6 and 100 for the grid's 37,60 and 100,00).
    EXPECT_EQ(hands::Stored(QStringLiteral("FDrQuSuGrpCalc"), QStringLiteral("QsId"), summary,
                            {QStringLiteral("Type"), QStringLiteral("Thickness"), QStringLiteral("Length"),
                             QStringLiteral("Weight")}),
              (QStringList{QStringLiteral("1|10|37,6|23,2"), QStringLiteral("1|12|100|88,8"),
                           QStringLiteral("1|16|-12|-18,96")}));
    // After OK in the print setup, the summary sheet's row holds its print values as one
    // semicolon-separated string, the typed 24 among them.
    EXPECT_EQ(hands::Stored(QStringLiteral("FDrQuSu"), QStringLiteral("QsId"), summary, {QStringLiteral("PrnParams")}),
              QStringList{QStringLiteral("0;10;10;4;24;15;10;10;0;0")});
    // The prepared text names the members, here the first member's description.
    EXPECT_TRUE(memo.contains(QStringLiteral("Πάσσαλοι βάθρου Β1"))) << memo.toStdString();

    // The works window keeps offering its print values in its menu.
    works->aclFormActions->UpdateActions();
    EXPECT_TRUE(works->actPrintParams->isVisible());
    EXPECT_TRUE(works->actPrintParams->Enabled());
    // The sheets menu is looked up by its title among the menu bar's top-level entries.
    QMenu* sheetsMenu = nullptr;
    for (QAction* m : works->MainMenu1->actions())
      if (m->menu() && m->text() == QStringLiteral("Επιμετρήσεις")) sheetsMenu = m->menu();
    ASSERT_TRUE(sheetsMenu);
    EXPECT_TRUE(sheetsMenu->actions().contains(works->actPrintParams));
    // Chosen there, it shows the values the summary sheet keeps.
    hands::ClickDataCell(sheets, worksteps::SheetRow(works, QStringLiteral("Σ1")), 1);
    hands::WithModal<TFrmPrintSetup>(
        [&] {
          hands::ChooseInNextMenu(QStringLiteral("Παράμετροι εκτύπωσης"));
          // The click lands on the centre of the menu's title in the menu bar; the queued choice
          // then picks the print values entry.
          QTest::mouseClick(works->MainMenu1, Qt::LeftButton, {},
                            works->MainMenu1->actionGeometry(sheetsMenu->menuAction()).center());
        },
        [](TFrmPrintSetup* d) {
          // The orientation and width saved from the sheet window come back here; Cancel leaves
          // them as stored.
          EXPECT_EQ(d->rgrpOrientation->ItemIndex(), 0);
          EXPECT_EQ(d->edtGrpDescrWidth->text(), QStringLiteral("24"));
          hands::Click(d->btnCancel);
        });

    // The figures of the PDF.
    ASSERT_TRUE(QFile::exists(pdf)) << "no PDF";
    const QString text = PdfText(pdf);
    // The print carries weights to three decimals where the grid shows two (23,199 for 23,20), and
    // 93,04 matches their sum: 23,199 + 88,800 − 18,960 = 93,039.
    for (const char* figure : {"Πάσσαλοι βάθρου Β1", "Δοκοί καταστρώματος", "37,60", "120,00", "-20,00", "100,00", "-12,00",
                               "23,199", "88,800", "-18,960", "93,04"})
      EXPECT_TRUE(text.contains(QString::fromUtf8(figure))) << figure << " not in\n" << text.toStdString();
    // The works window is closed before the walk ends.
    works->close();
  });
}

// The fixture from the road tests; this test adds nothing to it.
class Summary : public road::RoadTest {};

// Runs the body registered above under the name road_summary.
TEST_F(Summary, ASummarySheetIsMadeCalculatedAndPrintedToPdf) { Run(QStringLiteral("road_summary")); }

}  // namespace
