// A sheet goes from one work to another through an exchange file: two own
// works, the first one's sheet received from another office and imported,
// its tables printed once (so the work keeps its table options as its text
// "ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ"), exported from the works window, and imported into
// the second work, which has printed tables of its own: the sheet and its
// rows come over as they were, the second work keeps its own texts and
// gains only the ones it lacked.

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include "base/controls/uedbgrid.h"
#include "base/controls/umsgrid.h"
#include "base/kernel/messages.h"
#include "platform/core/format.h"
#include "platform/vcl/stdctrls.h"
#include "reports/ui/frmprintparams.h"
#include "shell/frmmain.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmpasteqs.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"
#include "tests/road/worksteps.h"

namespace {

const QString kBridge = QStringLiteral("Γέφυρα Αχελώου");
const QString kSchool = QStringLiteral("Σχολείο Αγρινίου");

// The rows of a sheet as the editor's grid shows them.
QStringList RowsShown(TFrmAnal* Editor) {
  QStringList rows;
  for (int r = 0; r < Editor->dgrAnal->GridModel()->rowCount(); ++r) rows << hands::RowText(Editor->dgrAnal, r);
  return rows;
}

// The rows of a sheet as stored.
QStringList RowsStored(int Sheet) {
  return hands::Stored(QStringLiteral("FDrQuSuAna"), QStringLiteral("QsId"), Sheet,
                       {QStringLiteral("Id"), QStringLiteral("DrawingId"), QStringLiteral("Description"),
                        QStringLiteral("Type"), QStringLiteral("Thickness"), QStringLiteral("Length"),
                        QStringLiteral("Count"), QStringLiteral("Identicals"), QStringLiteral("TotalLength"),
                        QStringLiteral("TotalWeight"), QStringLiteral("Variables")});
}

TV_TEST_CHILD(road_exchange) {
  const QString received = testsupport::DataPath(QStringLiteral("road/piles.xml"));
  const QString ownSheet = testsupport::DataPath(QStringLiteral("road/beams.xml"));
  const QString exported = QDir(args.value(1)).filePath(QStringLiteral("Πάσσαλοι βάθρου Β1.xml"));
  return road::Walk(args, [&](TFrmMain* main) {
    worksteps::MakeWorks(main, {kSchool, kBridge});
    worksteps::AddWorkText(main, kBridge, QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), QStringLiteral("Ο Μηχανικός"));
    const int bridge = worksteps::WorkKey(kBridge), school = worksteps::WorkKey(kSchool);

    TFrmErga* works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    EXPECT_EQ(hands::ColumnTexts(works->dgrErga, 0), (QStringList{kBridge, kSchool}));

    // The bridge's sheet, received from another office.
    worksteps::ShowSheetsOf(works, kBridge);
    EXPECT_EQ(works->dgrErgQs->GridModel()->rowCount(), 0);
    QStringList asked = worksteps::ImportSheet(works, received, QStringLiteral("Π1"));
    EXPECT_EQ(asked, QStringList{Format(LoadStr(65143), {QStringLiteral("Γέφυρα Αχελώου (μελέτη)")})});
    const int piles = worksteps::SheetKey(bridge, QStringLiteral("Π1"));
    const QStringList pilesRows = RowsStored(piles);
    ASSERT_EQ(pilesRows.size(), 3);
    QStringList pilesShown;
    worksteps::InSheetEditor(works, QStringLiteral("Π1"), [&](TFrmAnal* editor) {
      pilesShown = RowsShown(editor);
      // The bridge's table options: the date and time in the footer.
      worksteps::PrintSummaryTableOnce(editor, [](QWidget* dialog) {
        auto* d = static_cast<TFrmPrintparams*>(dialog);
        EXPECT_EQ(d->EnhPageCtrl1->ActivePageIndex(), 0);
        hands::Click(d->ChkPrintDateTime);
        EXPECT_TRUE(d->ChkPrintDateTime->isChecked());
      });
      hands::Click(editor->tlbtnClose);
    });
    ASSERT_EQ(pilesShown.size(), 3);
    EXPECT_EQ(pilesShown.value(1).section(u'|', 0, 2), QStringLiteral("2|1|Κύριος οπλισμός"));
    const QStringList bridgeTexts = worksteps::WorkTexts(bridge);
    const QString bridgeOptions = bridgeTexts.filter(QStringLiteral("ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ=")).value(0);
    EXPECT_FALSE(bridgeOptions.isEmpty()) << "printing the tables keeps their options in the work";

    // Exported as the file the save dialog proposes.
    hands::ClickDataCell(works->dgrErgQs, worksteps::SheetRow(works, QStringLiteral("Π1")), 1);
    hands::WithModal<QFileDialog>([&] { hands::Press(works->tlbStd, works->actExport); },
                                  [&](QFileDialog* save) {
                                    EXPECT_EQ(save->windowTitle(), LoadStr(65140));
                                    auto* name = save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                                    ASSERT_TRUE(name);
                                    EXPECT_EQ(name->text(), QStringLiteral("Πάσσαλοι βάθρου Β1"));
                                    EXPECT_EQ(QDir(save->directory()).canonicalPath(), QDir(args.value(1)).canonicalPath());
                                    hands::AcceptFileDialog(save);
                                  });
    ASSERT_TRUE(QFile::exists(exported)) << "no exported file";

    // The school's own sheet, its tables printed once with their defaults.
    worksteps::ShowSheetsOf(works, kSchool);
    worksteps::ImportSheet(works, ownSheet, QStringLiteral("Δ1"));
    worksteps::InSheetEditor(works, QStringLiteral("Δ1"), [](TFrmAnal* editor) {
      worksteps::PrintSummaryTableOnce(editor);
      hands::Click(editor->tlbtnClose);
    });
    const QStringList schoolTexts = worksteps::WorkTexts(school);
    const QString schoolOptions = schoolTexts.filter(QStringLiteral("ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ=")).value(0);
    ASSERT_FALSE(schoolOptions.isEmpty());
    EXPECT_NE(schoolOptions, bridgeOptions);

    // The bridge's sheet into the school.
    // Picked where the export saved it; the code of the school's own sheet is taken.
    asked = worksteps::ImportSheet(works, exported, QStringLiteral("Π2"), true, QStringLiteral("Δ1"));
    EXPECT_EQ(asked, QStringList{Format(LoadStr(65143), {kBridge})});
    EXPECT_EQ(hands::ColumnTexts(works->dgrErgQs, 0), (QStringList{QStringLiteral("Δ1"), QStringLiteral("Π2")}));
    const int row = worksteps::SheetRow(works, QStringLiteral("Π2"));
    hands::ClickDataCell(works->dgrErgQs, row, 1);
    EXPECT_EQ(hands::CellText(works->dgrErgQs, row, 1), QStringLiteral("Πάσσαλοι βάθρου Β1"));
    EXPECT_EQ(hands::CellText(works->dgrErgQs, row, 3), QStringLiteral("Γιώργος Παπαδόπουλος"));
    testsupport::SavePicture(works, QStringLiteral("road-exchange-works"));
    const int copy = worksteps::SheetKey(school, QStringLiteral("Π2"));
    EXPECT_NE(copy, piles);
    EXPECT_EQ(RowsStored(copy), pilesRows) << "the rows as the bridge's sheet has them";
    QStringList copyShown;
    worksteps::InSheetEditor(works, QStringLiteral("Π2"), [&](TFrmAnal* editor) {
      copyShown = RowsShown(editor);
      testsupport::SavePicture(editor, QStringLiteral("road-exchange-imported-sheet"));
      hands::Click(editor->tlbtnClose);
    });
    EXPECT_EQ(copyShown, pilesShown);
    // The school keeps its own texts and gains the signatures it lacked.
    QStringList expected = schoolTexts;
    expected << QStringLiteral("ΥΠΟΓΡΑΦΕΣ=Ο Μηχανικός");
    expected.sort();
    EXPECT_EQ(worksteps::WorkTexts(school), expected);
    EXPECT_EQ(worksteps::WorkTexts(bridge), bridgeTexts) << "the bridge is left as it was";

    // The school's copy copied back into the bridge through the sheet clipboard.
    hands::ClickDataCell(works->dgrErgQs, worksteps::SheetRow(works, QStringLiteral("Π2")), 1);
    hands::Press(works->tlbStd, works->actCopyQs);
    worksteps::ShowSheetsOf(works, kBridge);
    hands::WithModal<TFrmPasteQs>([&] { hands::Press(works->tlbStd, works->actPasteQs); }, [](TFrmPasteQs* d) {
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Επικόλληση επιμέτρησης"));
      EXPECT_EQ(d->edtCode->text(), QString());
      EXPECT_EQ(d->edtDescr->text(), QStringLiteral("Πάσσαλοι βάθρου Β1"));
      d->aclPaste->UpdateActions();
      EXPECT_FALSE(d->btnOK->isEnabled()) << "OK before a code";
      hands::Focus(d->edtCode);
      hands::Type(QStringLiteral("Π3"));
      hands::Focus(d->edtDescr);
      d->edtDescr->selectAll();
      hands::Type(QStringLiteral("Πάσσαλοι βάθρου Β2"));
      d->aclPaste->UpdateActions();
      hands::Click(d->btnOK);
    });
    EXPECT_EQ(hands::ColumnTexts(works->dgrErgQs, 0), (QStringList{QStringLiteral("Π1"), QStringLiteral("Π3")}));
    EXPECT_EQ(hands::CellText(works->dgrErgQs, hands::CurrentRow(works->dgrErgQs), 1), QStringLiteral("Πάσσαλοι βάθρου Β2"));
    EXPECT_EQ(RowsStored(worksteps::SheetKey(bridge, QStringLiteral("Π3"))), pilesRows);
    EXPECT_EQ(worksteps::WorkTexts(bridge), bridgeTexts) << "a paste brings no texts";
    works->close();
  });
}

// A double click on the cell the grid is on (its first click opens the
// cell's editor) opens the sheet as one on any other cell does.
TV_TEST_CHILD(road_open_current_sheet) {
  return road::Walk(args, [](TFrmMain* main) {
    worksteps::MakeWorks(main, {kBridge});
    TFrmErga* works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    worksteps::ShowSheetsOf(works, kBridge);
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/piles.xml")), QStringLiteral("Π1"));
    // The user clicks the sheet's code, then double-clicks it.
    hands::ClickDataCell(works->dgrErgQs, 0, 0);
    ASSERT_EQ(works->dgrErgQs->SelectedIndex(), 0);
    worksteps::InSheetEditor(works, QStringLiteral("Π1"), [](TFrmAnal* editor) {
      EXPECT_EQ(editor->dgrAnal->GridModel()->rowCount(), 3);
      hands::Click(editor->tlbtnClose);
    });
    works->close();
  });
}

class Exchange : public road::RoadTest {};

// A double click on the current cell opens its sheet, though the first click opened the cell's editor.
TEST_F(Exchange, ASheetOpensByADoubleClickOnTheCellTheGridIsOn) {
  Run(QStringLiteral("road_open_current_sheet"));
}

TEST_F(Exchange, ASheetExportedFromOneWorkIsImportedIntoAnotherThatKeepsItsTexts) {
  Run(QStringLiteral("road_exchange"));
}

}  // namespace
