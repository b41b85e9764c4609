// A schedule typed by keys alone: the keys reach the program as the
// keyboard gives them, through the window system to the window's control
// (or to an open list). In a new row of the works window's sheets, of the
// sheet editor and of a summary sheet's members, Tab and Shift+Tab move
// along the row with no cell editor open, and what is typed next goes into
// the row; a list cell (the steel type of a bar, the sign of a member) is
// chosen by keys: Alt+Down opens its list, Down moves the highlight, Enter
// takes it, Esc closes the list without a change; Esc closes the print
// parameters of the reinforcement tables.

#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>

#include "base/controls/uedbgrid.h"
#include "base/controls/uedbmemo.h"
#include "base/controls/umsgrid.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/dbctrls.h"
#include "reports/ui/frmprintparams.h"
#include "shell/frmmain.h"
#include "takeoff/dmanal.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmqsgroup.h"
#include "takeoff/ui/frmselectqs.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"
#include "tests/road/worksteps.h"

namespace {

const QString kWork = QStringLiteral("Κατοικία Βόλου");

int ColumnOf(TDBGrid* Grid, const QString& Field) {
  for (int c = 0; c < Grid->Columns().Count(); ++c)
    if (Grid->Columns()[c]->FieldName() == Field) return c;
  ADD_FAILURE() << "no column " << Field.toStdString();
  return 0;
}

QString SelectedName(TDBGrid* Grid) { return Grid->SelectedColumn() ? Grid->SelectedColumn()->FieldName() : QString(); }

// The keys are with the grid (or its cell editor), nowhere else.
void ExpectKeysWith(TDBGrid* Grid, const char* After) {
  QWidget* f = QApplication::focusWidget();
  EXPECT_TRUE(f == Grid || f == Grid->InplaceEditor())
      << "after " << After << " the keys are with " << (f ? f->metaObject()->className() : "nothing") << " "
      << (f ? f->objectName().toStdString() : std::string());
}

// Tab, then Shift+Tab, with no cell editor open: along the row and back.
void TabAndBack(TDBGrid* Grid, const QString& Next) {
  ASSERT_FALSE(Grid->EditorMode());
  const QString from = SelectedName(Grid);
  hands::Key(Qt::Key_Tab);
  ExpectKeysWith(Grid, "Tab");
  EXPECT_EQ(SelectedName(Grid), Next);
  hands::Key(Qt::Key_Backtab, Qt::ShiftModifier);
  ExpectKeysWith(Grid, "Shift+Tab");
  EXPECT_EQ(SelectedName(Grid), from);
}

// The list of the current cell, opened by Alt+Down; the highlight on the
// value shown.
QListWidget* OpenList(TDBGrid* Grid) {
  hands::Key(Qt::Key_Down, Qt::AltModifier);
  QListWidget* list = Grid->InplaceEditor()->List();
  EXPECT_TRUE(list && list->isVisible()) << "Alt+Down opened no list";
  if (list && list->isVisible() && list->currentItem()) {
    EXPECT_EQ(list->currentItem()->text(), Grid->InplaceEditor()->text());
  }
  return list && list->isVisible() ? list : nullptr;
}

// The highlight moved by the arrow keys: one item on (back at the end),
// or on to `Item`; the text highlighted.
QString HighlightBy(QListWidget* List, const QString& Item = {}) {
  for (int i = 0; i <= List->count(); ++i) {
    if (!Item.isEmpty() && List->currentItem() && List->currentItem()->text() == Item) break;
    const int before = List->currentRow();
    hands::Key(before + 1 < List->count() ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_NE(List->currentRow(), before) << "the arrow keys do not move the highlight";
    if (Item.isEmpty()) break;
  }
  return List->currentItem() ? List->currentItem()->text() : QString();
}

// A new sheet in the works window: Insert, Tab and Shift+Tab before any
// typing, then its code and description typed; nothing goes into the print
// title below the grid.
void NewSheetByKeys(TFrmErga* Works) {
  TEnhDBGrid* sheets = Works->dgrErgQs;
  hands::Focus(sheets);
  hands::Key(Qt::Key_Insert);
  ASSERT_EQ(Works->dsQuSu->DataSet()->State(), dsInsert) << "no new sheet";
  ASSERT_EQ(SelectedName(sheets), QStringLiteral("Code"));
  TabAndBack(sheets, QStringLiteral("Descr"));
  hands::Type(QStringLiteral("Κ2"));
  hands::Key(Qt::Key_Tab);
  hands::Type(QStringLiteral("Τοιχία υπογείου"));
  hands::Key(Qt::Key_Tab);
  EXPECT_EQ(SelectedName(sheets), QStringLiteral("IsAnal"));
  hands::Key(Qt::Key_Backtab, Qt::ShiftModifier);
  hands::Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(SelectedName(sheets), QStringLiteral("Code"));
  ExpectKeysWith(sheets, "Shift+Tab back to the code");
  EXPECT_TRUE(Works->EnhDBMemo1->toPlainText().isEmpty()) << "typed into the print title";
  hands::Press(Works->dnavData, TNavigateBtn::nbPost);
  const int sheet = worksteps::SheetKey(worksteps::WorkKey(kWork), QStringLiteral("Κ2"));
  EXPECT_EQ(hands::Stored(QStringLiteral("FDrQuSu"), QStringLiteral("QsId"), sheet,
                          {QStringLiteral("Descr"), QStringLiteral("PrnTitle"), QStringLiteral("IsAnal")}),
            QStringList{QStringLiteral("Τοιχία υπογείου||True")});
}

// In the sheet editor, a row appended by Down: Tab and Shift+Tab, then its
// type chosen from the type's list by keys, its thickness and drawing typed,
// and the row stored as typed.
void NewBarByKeys(TFrmAnal* Editor, int Sheet) {
  ASSERT_TRUE(road::WaitUntil([] { return DrawingPicker() && DrawingPicker()->isVisible(); })) << "no picker";
  Editor->activateWindow();
  ASSERT_TRUE(road::WaitUntil([Editor] { return QApplication::activeWindow() == Editor; }));
  TDBMSGrid* grid = Editor->dgrAnal;
  TDataSet* rows = Editor->DmAnal()->fDrQuSuAna;
  const int row = grid->GridModel()->rowCount();
  const QStringList before =
      hands::Stored(QStringLiteral("FDrQuSuAna"), QStringLiteral("QsId"), Sheet, {QStringLiteral("Id")});
  hands::ClickDataCell(grid, row - 1, ColumnOf(grid, QStringLiteral("Count")));
  hands::Key(Qt::Key_Down);
  ASSERT_EQ(rows->State(), dsInsert) << "no new row";
  QApplication::processEvents();
  ASSERT_EQ(SelectedName(grid), QStringLiteral("Thickness"));
  TabAndBack(grid, QStringLiteral("calcTypeDetTitle"));
  hands::Key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(SelectedName(grid), QStringLiteral("luTypeAbbreviation"));
  ExpectKeysWith(grid, "Shift+Tab to the type");
  EXPECT_EQ(rows->State(), dsInsert) << "the new row was left";

  // The type's list: Esc leaves the type as it was, Enter takes the highlight.
  const QString was = hands::CellText(grid, row, ColumnOf(grid, QStringLiteral("luTypeAbbreviation")));
  ASSERT_FALSE(grid->EditorMode());
  QListWidget* list = OpenList(grid);
  ASSERT_TRUE(list);
  const QString other = HighlightBy(list);
  if (!qEnvironmentVariableIsEmpty("TV_PNG_DIR"))
    Editor->screen()->grabWindow(0).save(qEnvironmentVariable("TV_PNG_DIR") + QStringLiteral("/road_keys_typelist.png"));
  ASSERT_NE(other, was);
  hands::Key(Qt::Key_Escape);
  EXPECT_FALSE(list->isVisible()) << "Esc left the list open";
  EXPECT_EQ(hands::CellText(grid, row, ColumnOf(grid, QStringLiteral("luTypeAbbreviation"))), was);
  EXPECT_EQ(grid->InplaceEditor()->text(), was);
  ExpectKeysWith(grid, "the list closed");
  ASSERT_EQ(rows->State(), dsInsert);
  list = OpenList(grid);
  ASSERT_TRUE(list);
  EXPECT_EQ(HighlightBy(list, other), other);
  hands::Key(Qt::Key_Return);
  EXPECT_FALSE(list->isVisible()) << "Enter left the list open";
  EXPECT_EQ(grid->InplaceEditor()->text(), other);
  EXPECT_EQ(hands::CellText(grid, row, ColumnOf(grid, QStringLiteral("luTypeAbbreviation"))), other);
  EXPECT_EQ(rows->State(), dsInsert) << "Enter in the list left the row";
  ExpectKeysWith(grid, "the list closed");

  // The rest by keys: thickness, back to the drawing and the description.
  hands::Key(Qt::Key_Tab);
  hands::Type(QStringLiteral("10"));
  for (int i = 0; i < 3; ++i) hands::Key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(SelectedName(grid), QStringLiteral("DrawingId"));
  hands::Type(QStringLiteral("1"));
  hands::Key(Qt::Key_Tab);
  hands::Type(QStringLiteral("Αναμονές"));
  hands::Key(Qt::Key_Tab);
  EXPECT_EQ(hands::CellText(grid, row, ColumnOf(grid, QStringLiteral("Thickness"))), QStringLiteral("10"));
  hands::Press(Editor->DBNavigator1, TNavigateBtn::nbPost);
  const QString type =
      hands::Stored(QStringLiteral("FDrType"), QStringLiteral("Abbreviation"), other, {QStringLiteral("Code")}).value(0);
  QStringList stored = hands::Stored(
      QStringLiteral("FDrQuSuAna"), QStringLiteral("QsId"), Sheet,
      {QStringLiteral("Id"), QStringLiteral("DrawingId"), QStringLiteral("Description"), QStringLiteral("Type"),
       QStringLiteral("Thickness")});
  EXPECT_EQ(stored.size(), before.size() + 1);
  EXPECT_TRUE(stored.contains(QStringLiteral("%1|1|Αναμονές|%2|10").arg(row + 1).arg(type))) << stored.join(u' ').toStdString();
}

// Esc closes the print parameters of the summary table, opened from the
// editor's print menu, with the keys in a caption or a margin.
void EscClosesThePrintParameters(TFrmAnal* Editor) {
  for (int control = 0; control < 2; ++control) {
    hands::WithModal<TFrmPrintparams>(
        [&] {
          hands::ChooseInNextMenu(QStringLiteral("Εκτύπωση συνοπτικού πίνακα οπλισμού"));
          hands::Click(Editor->tlbtnPrint);
        },
        [&](TFrmPrintparams* d) {
          if (control == 0)
            hands::Focus(d->Edits[0]);
          else
            hands::Focus(d->SpinEditTop);
          hands::Key(Qt::Key_Escape);
          EXPECT_FALSE(d->isVisible()) << "Esc left the print parameters open";
        });
  }
}

// A summary sheet's new member: Tab and Shift+Tab along its row; its sign
// chosen from the sign's list by keys (Esc first, then Enter) and stored.
void MemberSignByKeys(TFrmQsGroup* Group, int Summary) {
  TEnhDBGrid* members = Group->dgrQsGroup;
  ASSERT_EQ(members->GridModel()->rowCount(), 1);
  hands::Focus(members);
  ASSERT_EQ(SelectedName(members), QStringLiteral("luUsedQsId"));
  TabAndBack(members, QStringLiteral("Sign"));
  hands::Key(Qt::Key_Tab);
  TabAndBack(members, QStringLiteral("luUserName"));
  ASSERT_EQ(SelectedName(members), QStringLiteral("Sign"));

  const QString plus = QStringLiteral("Πρόσθεση (+)"), minus = QStringLiteral("Αφαίρεση (-)");
  EXPECT_EQ(hands::CellText(members, 0, 1), plus);
  ASSERT_FALSE(members->EditorMode());
  QListWidget* list = OpenList(members);
  ASSERT_TRUE(list);
  EXPECT_EQ(HighlightBy(list, minus), minus);
  hands::Key(Qt::Key_Escape);
  EXPECT_FALSE(list->isVisible()) << "Esc left the list open";
  EXPECT_EQ(members->InplaceEditor()->text(), plus);
  list = OpenList(members);
  ASSERT_TRUE(list);
  const int row = list->row(list->findItems(minus, Qt::MatchExactly).value(0));
  EXPECT_EQ(HighlightBy(list, minus), minus);
  hands::Key(Qt::Key_Return);
  EXPECT_FALSE(list->isVisible()) << "Enter left the list open";
  EXPECT_EQ(members->InplaceEditor()->text(), minus);
  ExpectKeysWith(members, "the list closed");
  hands::Press(Group->dnavData, TNavigateBtn::nbPost);
  EXPECT_EQ(hands::CellText(members, 0, 1), minus);
  EXPECT_EQ(hands::Stored(QStringLiteral("FDrQuSuGrp"), QStringLiteral("QsId"), Summary, {QStringLiteral("Sign")}),
            QStringList{QString::number(row)});
}

TV_TEST_CHILD(road_keys) {
  return road::Walk(args, [](TFrmMain* main) {
    worksteps::MakeWorks(main, {kWork});
    TFrmErga* works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    worksteps::ShowSheetsOf(works, kWork);
    NewSheetByKeys(works);
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/slab.xml")), QStringLiteral("Κ1"));
    const int work = worksteps::WorkKey(kWork);
    const int sheet = worksteps::SheetKey(work, QStringLiteral("Κ1"));
    worksteps::InSheetEditor(works, QStringLiteral("Κ1"), [sheet](TFrmAnal* e) {
      EscClosesThePrintParameters(e);
      NewBarByKeys(e, sheet);
      e->close();
    });
    worksteps::MakeSummarySheet(works, QStringLiteral("Σ1"), QStringLiteral("Σύνολο κατοικίας"));
    const int summary = worksteps::SheetKey(work, QStringLiteral("Σ1"));
    worksteps::OpenSheet(works, QStringLiteral("Σ1"), [summary](QWidget* window) {
      auto* group = qobject_cast<TFrmQsGroup*>(window);
      ASSERT_TRUE(group);
      hands::WithModal<TFrmSelectQS>([] {}, [](TFrmSelectQS* d) {
        worksteps::PickSheet(d, {QStringLiteral("Κ1"), QStringLiteral("Κ2")}, QStringLiteral("Κ1"));
      });
      MemberSignByKeys(group, summary);
      group->close();
    });
  });
}

class KeysRoad : public road::RoadTest {};

TEST_F(KeysRoad, ASheetTypedByKeysAloneKeepsTheKeysInItsRows) { Run(QStringLiteral("road_keys"), {}, 120000); }

}  // namespace
