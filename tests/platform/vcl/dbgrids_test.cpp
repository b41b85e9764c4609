// The data grid of the window layer on a real table: rows read by number,
// the cursor in step both ways, editing through the in-place editor, the
// keys of the class library's grid, lookup and pick-list cells, and the
// events.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "platform/vcl/application.h"
#include "platform/vcl/dbgrids.h"
#include "platform/vcl/forms.h"
#include "tests/common/uitestsupport.h"
#include "tests/platform/db/dbtestsupport.h"

namespace {

class GridTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    dbtest::MakeTable(FDb.get(), "Rows",
                      {{"Id", ftInteger}, {"Name", ftString, 20}, {"Amount", ftFloat}, {"Kind", ftInteger},
                       {"Day", ftDate}},
                      {{"", "Id", ixPrimary}});
    dbtest::MakeTable(FDb.get(), "Kinds", {{"Code", ftInteger}, {"Title", ftString, 20}}, {{"", "Code", ixPrimary}});
    Kinds = Table("Kinds");
    dbtest::AppendRows(Kinds, {{1, "Ράβδος"}, {2, "Συνδετήρας"}, {3, "Πλέγμα"}});
    T = Table("Rows", false);
    // Persistent fields from the file, and a lookup field: the kind's title.
    T->FieldDefs().Update();
    for (int i = 0; i < T->FieldDefs().Count(); ++i) T->FieldDefs().Items(i).CreateField(T)->SetDataSet(T);
    auto* lookup = CreateFieldOfType(ftString, T);
    lookup->SetFieldName(QStringLiteral("luKind"));
    lookup->SetFieldKind(fkLookup);
    lookup->SetSize(20);
    lookup->SetLookupDataSet(Kinds);
    lookup->SetKeyFields(QStringLiteral("Kind"));
    lookup->SetLookupKeyFields(QStringLiteral("Code"));
    lookup->SetLookupResultField(QStringLiteral("Title"));
    lookup->SetDataSet(T);
    T->Open();
    QList<QVariantList> rows;
    for (int i = 1; i <= 200; ++i)
      rows << QVariantList{i, QStringLiteral("Γραμμή %1").arg(i), i * 1.5, 1 + i % 3, QDate(2024, 1, 1).addDays(i)};
    FDb->StartTransaction();  // one write to the disk, not one per row
    dbtest::AppendRows(T, rows);
    FDb->Commit();
    T->First();
    Form.reset(CreateForm<TForm>(nullptr));
    Source = new TDataSource(Form.get());
    Source->SetDataSet(T);
    auto* layout = new QVBoxLayout(Form.get());
    Grid = new TDBGrid(Form.get());
    layout->addWidget(Grid);
    Other = new QLineEdit(Form.get());
    layout->addWidget(Other);
    Form->resize(520, 360);
  }
  void TearDown() override {
    Form.reset();
    DbTest::TearDown();
  }
  void AddColumns() {
    for (const char* name : {"Id", "Name", "Amount", "luKind", "Day"}) Grid->Columns().Add()->SetFieldName(name);
  }
  void Show() {
    Grid->SetDataSource(Source);
    Form->Show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Grid->setFocus();
  }
  // Clicks a cell (raw coordinates) through the widget that shows it.
  void ClickCell(int rawCol, int rawRow, Qt::KeyboardModifiers mods = {}) {
    const QRect r = Grid->CellRect(rawCol, rawRow);
    ASSERT_TRUE(r.isValid()) << rawCol << "," << rawRow;
    QWidget* w = Grid->childAt(r.center());
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, mods, w->mapFrom(Grid, r.center()));
  }
  void Key(int key, Qt::KeyboardModifiers mods = {}) {
    // The offscreen platform gives the window no activation back after a
    // message dialog closes.
    if (!QApplication::activeWindow()) QApplication::setActiveWindow(Form.get());
    QWidget* target = QApplication::focusWidget();
    ASSERT_TRUE(target);
    QTest::keyClick(target, Qt::Key(key), mods);
  }
  // A key as the keyboard gives it: through the window system to the
  // window, which hands it to its focused control, or to an open list.
  void WindowKey(int key, Qt::KeyboardModifiers mods = {}) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClick(focused->window()->windowHandle(), Qt::Key(key), mods);
  }
  // The keys are with the grid (or its editor).
  bool KeysWithGrid() const {
    QWidget* f = QApplication::focusWidget();
    return f == Grid || f == Grid->InplaceEditor();
  }
  QString Cell(int row, int col) { return Grid->GridModel()->index(row, col).data().toString(); }

  TTable* T = nullptr;
  TTable* Kinds = nullptr;
  TFormPtr<TForm> Form;
  TDataSource* Source = nullptr;
  TDBGrid* Grid = nullptr;
  QLineEdit* Other = nullptr;
};

TEST_F(GridTest, ReadsRowsByNumberWithoutMovingTheCursor) {
  AddColumns();
  Show();
  EXPECT_EQ(Grid->GridModel()->rowCount(), 200);
  EXPECT_EQ(Cell(149, 1), QStringLiteral("Γραμμή 150"));
  EXPECT_EQ(Cell(149, 3), QStringLiteral("Ράβδος"));  // lookup fields too
  EXPECT_EQ(T->RecNo(), 1);
  testsupport::SavePicture(Form.get(), QStringLiteral("grid_plain"));
}

TEST_F(GridTest, ATableOpenedOnItsFirstRowsShowsTheOthersAsTheGridScrolls) {
  AddColumns();
  T->Close();
  T->Open();
  Show();
  EXPECT_EQ(Grid->GridModel()->rowCount(), 200);
  Grid->verticalScrollBar()->setValue(Grid->verticalScrollBar()->maximum());
  Grid->grab();
  EXPECT_EQ(Cell(199, 1), QStringLiteral("Γραμμή 200"));
  EXPECT_EQ(Cell(199, 3), QStringLiteral("Πλέγμα"));
  EXPECT_EQ(Cell(120, 0), QStringLiteral("121"));
  EXPECT_EQ(T->RecNo(), 1) << "scrolling the grid leaves the cursor";
  T->Last();
  EXPECT_EQ(Grid->Row(), 200);
  EXPECT_EQ(Grid->GridModel()->rowCount(), 200);
}

TEST_F(GridTest, WithoutColumnsEveryVisibleFieldShows) {
  T->FieldByName("Amount")->SetVisible(false);
  Show();
  QStringList names;
  for (int i = 0; i < Grid->Columns().Count(); ++i) names << Grid->Columns().Items(i)->FieldName();
  EXPECT_EQ(names, QStringList({"Id", "Name", "Kind", "Day", "luKind"}));
  EXPECT_TRUE(Grid->Columns().Default());
}

TEST_F(GridTest, TheCurrentRowFollowsTheCursorBothWays) {
  AddColumns();
  Show();
  T->MoveBy(120);
  EXPECT_EQ(Grid->Row(), 121);  // title row first
  EXPECT_TRUE(Grid->CellRect(2, 121).isValid());  // scrolled into view
  ClickCell(2, Grid->TopRow() + 1 + 3);
  EXPECT_EQ(T->RecNo(), Grid->TopRow() + 4);
  EXPECT_EQ(Grid->SelectedIndex(), 1);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(T->RecNo(), Grid->TopRow() + 6);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(T->RecNo(), 200);
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(T->RecNo(), 1);
  Key(Qt::Key_Right);
  EXPECT_EQ(Grid->SelectedIndex(), 2);
  EXPECT_EQ(Grid->SelectedField()->FieldName(), QStringLiteral("Amount"));
}

TEST_F(GridTest, TypingEditsTheCellAndLeavingItWritesIt) {
  AddColumns();
  Show();
  Key(Qt::Key_Right);
  testsupport::TypeText(Grid, QStringLiteral("Νέο όνομα"));
  ASSERT_TRUE(Grid->EditorMode());
  EXPECT_EQ(T->State(), dsEdit);
  EXPECT_EQ(Grid->InplaceEditor()->text(), QStringLiteral("Νέο όνομα"));
  EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("Γραμμή 1"));  // pending
  Key(Qt::Key_Tab);  // leaving the cell writes it
  EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("Νέο όνομα"));
  testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("12,25"));
  Key(Qt::Key_Down);  // leaving the row posts
  EXPECT_EQ(T->State(), dsBrowse);
  T->First();
  EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("Νέο όνομα"));
  EXPECT_DOUBLE_EQ(T->FieldByName("Amount")->AsFloat(), 12.25);
}

TEST_F(GridTest, TheKeypadsDecimalKeyTypesTheDecimalSeparatorInNumericCells) {
  AddColumns();
  Show();
  Grid->SetSelectedIndex(2);  // Amount
  for (int k : {Qt::Key_2, Qt::Key_Period, Qt::Key_5}) Key(k, Qt::KeypadModifier);
  EXPECT_EQ(Grid->InplaceEditor()->text(), QStringLiteral("2,5"));
  Key(Qt::Key_Down);
  T->First();
  EXPECT_EQ(T->FieldByName("Amount")->AsFloat(), 2.5);
  // A text cell takes the key's own character.
  Grid->SetSelectedIndex(1);
  Key(Qt::Key_Period, Qt::KeypadModifier);
  EXPECT_EQ(Grid->InplaceEditor()->text(), QStringLiteral("."));
}

TEST_F(GridTest, PostingCollectsThePendingText) {
  AddColumns();
  Show();
  Key(Qt::Key_Right);
  testsupport::TypeText(Grid, QStringLiteral("Από τον πλοηγό"));
  T->Post();
  EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("Από τον πλοηγό"));
}

TEST_F(GridTest, EscRestoresTheTextThenCancelsTheRecord) {
  AddColumns();
  Show();
  Key(Qt::Key_Right);
  testsupport::TypeText(Grid, QStringLiteral("λάθος"));
  Key(Qt::Key_Escape);
  EXPECT_EQ(Grid->EditText(), QStringLiteral("Γραμμή 1"));
  EXPECT_EQ(T->State(), dsEdit);
  Key(Qt::Key_Escape);
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("Γραμμή 1"));
}

TEST_F(GridTest, DownOnTheLastRecordAppendsAndUpTakesItBack) {
  AddColumns();
  Show();
  T->Last();
  Key(Qt::Key_Down);
  EXPECT_EQ(T->State(), dsInsert);
  EXPECT_EQ(Grid->GridModel()->rowCount(), 201);
  EXPECT_EQ(Grid->Row(), 201);
  Key(Qt::Key_Down);  // nothing typed: stays
  EXPECT_EQ(T->State(), dsInsert);
  Key(Qt::Key_Up);
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(Grid->GridModel()->rowCount(), 200);
  EXPECT_EQ(T->RecNo(), 200);
}

TEST_F(GridTest, InsertAndCtrlDeleteWithTheQuestion) {
  AddColumns();
  Show();
  T->MoveBy(4);
  Key(Qt::Key_Insert);
  EXPECT_EQ(T->State(), dsInsert);
  testsupport::TypeText(Grid, QStringLiteral("999"));
  Key(Qt::Key_Escape);
  Key(Qt::Key_Escape);
  EXPECT_EQ(T->State(), dsBrowse);
  QString asked;
  testsupport::AnswerNextMessage(mrCancel, &asked);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(asked, QStringLiteral("Διαγραφή εγγραφής?"));
  EXPECT_EQ(T->RecordCount(), 200);
  testsupport::AnswerNextMessage(mrOk);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(T->RecordCount(), 199);
  EXPECT_EQ(Grid->GridModel()->rowCount(), 199);
}

TEST_F(GridTest, ReadOnlyGridsAndColumnsRefuseTyping) {
  AddColumns();
  Grid->Columns().Items(1)->SetReadOnly(true);
  Show();
  Key(Qt::Key_Right);
  testsupport::TypeText(Grid, QStringLiteral("x"));
  EXPECT_EQ(T->State(), dsBrowse);
  Grid->SetReadOnly(true);
  Key(Qt::Key_Right);
  testsupport::TypeText(Grid, QStringLiteral("1"));
  Key(Qt::Key_Insert);
  EXPECT_EQ(T->State(), dsBrowse);
}

TEST_F(GridTest, ALookupCellTakesAValueOfItsListIntoTheKeyField) {
  AddColumns();
  Grid->Columns().Items(3)->SetDropDownRows(5);
  Show();
  Grid->SetSelectedIndex(3);
  testsupport::TypeText(Grid, QStringLiteral("Πλέγμα"));
  // Left moves the caret in the cell's text; Enter takes the value.
  Key(Qt::Key_Left);
  EXPECT_EQ(T->FieldByName("Kind")->AsInteger(), 2);
  Key(Qt::Key_Return);
  EXPECT_EQ(T->FieldByName("Kind")->AsInteger(), 3);
  EXPECT_EQ(T->FieldByName("luKind")->AsString(), QStringLiteral("Πλέγμα"));
  // A value that is not in the list is refused with a message.
  QString error;
  Application->OnException = [&error](const std::exception& e) { error = QString::fromUtf8(e.what()); };
  Grid->SetSelectedIndex(3);
  testsupport::TypeText(Grid, QStringLiteral("Άγνωστο"));
  Key(Qt::Key_Return);
  Application->OnException = testsupport::FailOnException;
  EXPECT_TRUE(error.contains(QStringLiteral("Άγνωστο"))) << error.toStdString();
  EXPECT_EQ(T->FieldByName("Kind")->AsInteger(), 3);
  // The drop-down button lists the lookup values.
  Grid->SetSelectedIndex(3);
  Key(Qt::Key_F2);
  Key(Qt::Key_Down, Qt::AltModifier);
  auto* list = qobject_cast<QListWidget*>(Grid->InplaceEditor()->List());
  ASSERT_TRUE(list && list->isVisible());
  EXPECT_EQ(list->count(), 3);
  list->setCurrentRow(1);
  Key(Qt::Key_Return);
  EXPECT_EQ(T->FieldByName("Kind")->AsInteger(), 2);
  EXPECT_EQ(Grid->InplaceEditor()->text(), QStringLiteral("Συνδετήρας"));
  // A key set by the program replaces what is typed in its lookup cell.
  testsupport::TypeText(Grid->InplaceEditor(), QStringLiteral("Ράβ"));
  T->FieldByName("Kind")->SetAsInteger(3);
  EXPECT_EQ(Grid->InplaceEditor()->text(), QStringLiteral("Πλέγμα"));
  Key(Qt::Key_Left);
  EXPECT_EQ(T->FieldByName("Kind")->AsInteger(), 3);
}

TEST_F(GridTest, PickListsAndEllipsisButtons) {
  AddColumns();
  Grid->Columns().Items(1)->SetPickList({QStringLiteral("Α"), QStringLiteral("Β")});
  Grid->Columns().Items(2)->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
  int clicks = 0;
  Grid->OnEditButtonClick = [&](QObject*) { ++clicks; };
  Show();
  Grid->SetSelectedIndex(1);
  Key(Qt::Key_F2);
  ASSERT_TRUE(Grid->InplaceEditor()->Button()->isVisible());
  QTest::mouseClick(Grid->InplaceEditor()->Button(), Qt::LeftButton);
  auto* list = qobject_cast<QListWidget*>(Grid->InplaceEditor()->List());
  ASSERT_TRUE(list && list->isVisible());
  testsupport::SavePicture(list, QStringLiteral("grid_picklist"));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  EXPECT_EQ(Grid->EditText(), QStringLiteral("Β"));
  Key(Qt::Key_Tab);
  EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("Β"));
  Key(Qt::Key_F2);
  QTest::mouseClick(Grid->InplaceEditor()->Button(), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  testsupport::SavePicture(Form.get(), QStringLiteral("grid_ellipsis"));
}

TEST_F(GridTest, DrawingHandlersReadTheRowBeingDrawn) {
  AddColumns();
  QSet<int> seen;
  Grid->OnDrawColumnCell = [&](QObject*, TGridCanvas& canvas, const QRect& rect, int col, TColumn* column,
                               TGridDrawState state) {
    const int id = T->FieldByName("Id")->AsInteger();
    seen.insert(id);
    if (column->FieldName() == QLatin1String("Amount") && id % 2 == 0) {
      canvas.Brush = Qt::red;
      Grid->DefaultDrawColumnCell(canvas, rect, col, column, state);
    }
  };
  Show();
  Grid->grab();
  EXPECT_TRUE(seen.contains(1));
  EXPECT_TRUE(seen.contains(5));
  EXPECT_EQ(T->RecNo(), 1);
  const QImage image = Grid->grab().toImage();
  const QRect even = Grid->CellRect(3, 2);  // record 2's amount
  EXPECT_EQ(QColor(image.pixel(even.left() + 3, even.center().y())), QColor(Qt::red));
  testsupport::SavePicture(Grid, QStringLiteral("grid_drawn"));
}

TEST_F(GridTest, ClicksReachTheirEvents) {
  AddColumns();
  QStringList trace;
  Grid->OnTitleClick = [&](TColumn* c) { trace << QStringLiteral("title ") + c->FieldName(); };
  Grid->OnCellClick = [&](TColumn* c) { trace << QStringLiteral("cell ") + c->FieldName(); };
  Grid->OnDblClick = [&](QObject*) { trace << QStringLiteral("double"); };
  Grid->OnColEnter = [&](QObject*) { trace << QStringLiteral("col ") + Grid->SelectedField()->FieldName(); };
  Show();
  ClickCell(2, 0);
  ClickCell(3, 2);
  const QRect r = Grid->CellRect(3, 2);
  QWidget* w = Grid->childAt(r.center());
  QTest::mouseDClick(w, Qt::LeftButton, {}, w->mapFrom(Grid, r.center()));
  EXPECT_EQ(trace, QStringList({"title Name", "col Amount", "cell Amount", "double"}));
  EXPECT_EQ(T->RecNo(), 2);
  const TGridCoord c = Grid->MouseCoord(r.center().x(), r.center().y());
  EXPECT_EQ(c.X, 3);
  EXPECT_EQ(c.Y, 2);
  const QRect ind = Grid->CellRect(0, 3);
  EXPECT_EQ(Grid->MouseCoord(ind.center().x(), ind.center().y()).X, 0);
}

TEST_F(GridTest, RowSelectionShowsNoEditor) {
  AddColumns();
  Grid->SetOptions(Grid->Options() | dgRowSelect);
  Show();
  testsupport::TypeText(Grid, QStringLiteral("x"));
  Key(Qt::Key_F2);
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(T->State(), dsBrowse);
  Key(Qt::Key_Down);
  EXPECT_EQ(T->RecNo(), 2);
  testsupport::SavePicture(Form.get(), QStringLiteral("grid_rowselect"));
}

TEST_F(GridTest, LeavingTheGridWritesThePendingText) {
  AddColumns();
  Show();
  Key(Qt::Key_Right);
  testsupport::TypeText(Grid, QStringLiteral("έξοδος"));
  Other->setFocus();
  EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("έξοδος"));
  // An empty new record is dropped when the grid is left.
  Grid->setFocus();
  Key(Qt::Key_Insert);
  Other->setFocus();
  EXPECT_EQ(T->State(), dsBrowse);
}

}  // namespace

namespace {

TEST_F(GridTest, AFocusMoveOutOfTheEditorIsNoTabKey) {
  AddColumns();
  Show();
  T->Last();
  Key(Qt::Key_End);
  Key(Qt::Key_F2);
  ASSERT_TRUE(Grid->EditorMode());
  ASSERT_EQ(QApplication::focusWidget(), Grid->InplaceEditor());
  // The editor hiding with the focus leaves the keys with the grid; nothing
  // is appended.
  Grid->InplaceEditor()->hide();
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(T->RecordCount(), 200);
  EXPECT_EQ(QApplication::focusWidget(), Grid);
}

// Tab and Shift+Tab move along the row whether a cell editor is open or
// not, in a row just appended or inserted: the keys never leave the grid,
// and what is typed next goes into the row.
TEST_F(GridTest, TabMovesAlongTheRowAndKeepsTheKeysInTheGrid) {
  AddColumns();
  Show();
  const struct {
    const char* How;
    int Key;
    int Row;  // model row of the new record
  } cases[] = {{"Down after the last", Qt::Key_Down, 200}, {"Insert", Qt::Key_Insert, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.How);
    if (c.Key == Qt::Key_Down)
      T->Last();
    else
      T->MoveBy(5 - (T->RecNo() - 1));
    Grid->SetSelectedIndex(0);
    WindowKey(c.Key);
    ASSERT_EQ(T->State(), dsInsert);
    ASSERT_EQ(Grid->Row() - 1, c.Row);
    ASSERT_FALSE(Grid->EditorMode());
    WindowKey(Qt::Key_Tab);
    EXPECT_TRUE(KeysWithGrid()) << "Tab left the grid";
    EXPECT_EQ(Grid->SelectedIndex(), 1);
    WindowKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(KeysWithGrid()) << "Shift+Tab left the grid";
    EXPECT_EQ(Grid->SelectedIndex(), 0);
    EXPECT_EQ(T->State(), dsInsert) << "the new row was left";
    testsupport::TypeText(Grid, QString::number(300 + c.Row));
    WindowKey(Qt::Key_Tab);
    testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("Νέα"));
    WindowKey(Qt::Key_Tab);
    EXPECT_EQ(Grid->SelectedIndex(), 2);
    EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("Νέα"));
    EXPECT_TRUE(Other->text().isEmpty());
    WindowKey(Qt::Key_Escape);
    WindowKey(Qt::Key_Escape);
    EXPECT_EQ(T->State(), dsBrowse);
  }
  EXPECT_EQ(T->RecordCount(), 200);

  // Past the last cell of a row typed into: the row goes in, a new one
  // follows and takes the keys from its first cell.
  T->Last();
  Grid->SetSelectedIndex(0);
  WindowKey(Qt::Key_Down);
  testsupport::TypeText(Grid, QStringLiteral("201"));
  for (int i = 0; i < 4; ++i) WindowKey(Qt::Key_Tab);
  EXPECT_EQ(Grid->SelectedIndex(), 4);
  WindowKey(Qt::Key_Tab);
  EXPECT_EQ(T->RecordCount(), 201);
  EXPECT_EQ(T->State(), dsInsert);
  EXPECT_EQ(Grid->SelectedIndex(), 0);
  EXPECT_TRUE(KeysWithGrid());
  // Back before its first cell: the new row, nothing typed, is given up
  // and the last cell of the row above takes the keys.
  WindowKey(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(T->RecordCount(), 201);
  EXPECT_EQ(T->FieldByName("Id")->AsInteger(), 201);
  EXPECT_EQ(Grid->SelectedIndex(), 4);
  EXPECT_TRUE(KeysWithGrid());
  // Before the very first cell the keys stay where they are.
  T->First();
  Grid->SetSelectedIndex(0);
  WindowKey(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(T->RecNo(), 1);
  EXPECT_EQ(Grid->SelectedIndex(), 0);
  EXPECT_TRUE(KeysWithGrid());

  // A grid that selects whole rows has no cells to tab to: Tab moves on.
  Grid->SetOptions(Grid->Options() | dgRowSelect);
  WindowKey(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Other);
}

// A drop-down cell's list by keys alone, as the keyboard gives them to the
// open list: Alt+Down opens it (also on a cell with no editor, never
// moving the row), Down moves the highlight, Enter takes it, Esc closes the
// list without a change, Alt+Up closes it taking the highlight.
TEST_F(GridTest, ADropDownListTakesItsKeys) {
  AddColumns();
  Grid->Columns().Items(1)->SetPickList({QStringLiteral("Α"), QStringLiteral("Β"), QStringLiteral("Γ")});
  Show();
  Grid->SetSelectedIndex(3);  // the kind: Συνδετήρας (2)
  ASSERT_EQ(T->FieldByName("Kind")->AsInteger(), 2);
  ASSERT_FALSE(Grid->EditorMode());
  const auto list = [this] { return Grid->InplaceEditor()->List(); };
  WindowKey(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(list() && list()->isVisible()) << "Alt+Down opened no list";
  EXPECT_EQ(T->RecNo(), 1) << "Alt+Down moved the row";
  EXPECT_EQ(list()->currentItem()->text(), QStringLiteral("Συνδετήρας"));
  WindowKey(Qt::Key_Down);
  EXPECT_EQ(list()->currentItem()->text(), QStringLiteral("Πλέγμα"));
  EXPECT_EQ(T->FieldByName("Kind")->AsInteger(), 2) << "the highlight is no choice";
  WindowKey(Qt::Key_Escape);
  EXPECT_FALSE(list()->isVisible()) << "Esc left the list open";
  EXPECT_EQ(T->FieldByName("Kind")->AsInteger(), 2);
  EXPECT_EQ(Grid->InplaceEditor()->text(), QStringLiteral("Συνδετήρας"));
  EXPECT_TRUE(KeysWithGrid());

  WindowKey(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(list()->isVisible());
  WindowKey(Qt::Key_Down);
  testsupport::SavePicture(list(), QStringLiteral("grid_lookup_list"));
  WindowKey(Qt::Key_Return);
  EXPECT_FALSE(list()->isVisible()) << "Enter left the list open";
  EXPECT_EQ(T->FieldByName("Kind")->AsInteger(), 3);
  EXPECT_EQ(Grid->InplaceEditor()->text(), QStringLiteral("Πλέγμα"));
  EXPECT_EQ(T->RecNo(), 1) << "Enter in the list moved the row";

  WindowKey(Qt::Key_Down, Qt::AltModifier);
  WindowKey(Qt::Key_Up);
  WindowKey(Qt::Key_Up);
  WindowKey(Qt::Key_Up, Qt::AltModifier);
  EXPECT_FALSE(list()->isVisible());
  EXPECT_EQ(T->FieldByName("Kind")->AsInteger(), 1);

  // A pick list the same way; Tab in the open list leaves the cell unchanged.
  WindowKey(Qt::Key_Backtab, Qt::ShiftModifier);
  WindowKey(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(Grid->SelectedIndex(), 1);
  WindowKey(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(list()->isVisible());
  WindowKey(Qt::Key_Down);
  WindowKey(Qt::Key_Return);
  EXPECT_EQ(Grid->InplaceEditor()->text(), QStringLiteral("Α"));
  WindowKey(Qt::Key_Down, Qt::AltModifier);
  WindowKey(Qt::Key_Down);
  WindowKey(Qt::Key_Tab);
  EXPECT_FALSE(list()->isVisible());
  EXPECT_EQ(Grid->SelectedIndex(), 2);
  EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("Α"));
  WindowKey(Qt::Key_Escape);
  WindowKey(Qt::Key_Escape);

  // Alt+Down where no list drops down does nothing, not even at the last row.
  T->Last();
  Grid->SetSelectedIndex(2);
  WindowKey(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(T->RecordCount(), 200);
  EXPECT_EQ(T->RecNo(), 200);
}

}  // namespace
