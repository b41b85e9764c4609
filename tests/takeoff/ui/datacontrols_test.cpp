// The data-aware edits and grids as the user meets them in the works window
// and in the sheet editor it opens: entering an edit by Tab selects its
// text and typing replaces it, the keypad's decimal key, a refused value
// named as the panel names it, check cells that never take a text editor,
// and the wheel over a grid.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "base/controls/uedbgrid.h"
#include "base/controls/uedbmemo.h"
#include "base/controls/uepc.h"
#include "base/controls/umsgrid.h"
#include "base/data/uglo.h"
#include "takeoff/dmerga.h"
#include "takeoff/dmqusu.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmuservalues.h"
#include "tests/takeoff/ui/editortest.h"
#include "tests/takeoff/ui/takeoffuitest.h"

using namespace editortest;
using testsupport::WhenModalShows;

namespace {

const QVariant kNull;

// The key of the focused widget, as the keyboard gives it.
void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_TRUE(target);
  QTest::keyClick(target, Qt::Key(key), mods);
}

// Makes a window just shown the active one, as the desktop does.
void Activate(QWidget* window) {
  QApplication::setActiveWindow(window);
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// One step of the wheel (down: towards the user) over a grid's rows.
void Wheel(TDBGrid* grid, bool down) {
  const QPoint at(grid->viewport()->width() / 2, grid->viewport()->height() - 4);
  QWheelEvent e(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid->viewport(), &e);
}

// The current cell of a grid is on the screen, and its editor over it
// when it is open.
void ExpectCurrentCellShown(TDBGrid* grid) {
  const QRect cell = grid->CellRect(grid->Col(), grid->Row());
  EXPECT_TRUE(cell.isValid()) << "the current row left the view";
  if (!grid->EditorMode()) return;
  ASSERT_TRUE(grid->InplaceEditor()->isVisible());
  EXPECT_TRUE(cell.contains(grid->InplaceEditor()->geometry().translated(grid->viewport()->pos()).center()));
}

// ---- the sheet editor, opened from the works window ----

class EditorFromWorksTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    Globals->SetUserId(2);
    AddRecord(QStringLiteral("FQsErg"), {{"PreId", 1}, {"PreDescr", QStringLiteral("Β Γέφυρα")}});
    SheetWindows().AnalEditor = ShowAnalEditor;
  }
  void TearDown() override {
    if (TFrmErga* w = ErgaWindow()) delete w;
    SheetWindows() = {};
    EditorTest::TearDown();
  }
  // Opens the sheet from the works window, runs `act` in its editor (which
  // leaves nothing unstored) and closes the editor again.
  void InEditor(const std::function<void(TFrmAnal*)>& act) {
    ShowErgaWindow();
    TFrmErga* w = ErgaWindow();
    ASSERT_TRUE(w->DmErga()->FData->Locate(QStringLiteral("PreId"), 1));
    w->pcErgaNewTabSheet(w->pcErga, w->tsQuSu);
    w->pcErga->SetActivePage(w->tsQuSu);
    ASSERT_TRUE(w->DmQuSU()->fDrQuSu->Locate(QStringLiteral("QsId"), kSheet));
    bool ran = false;
    WhenModalShows<TFrmAnal>([&](TFrmAnal* f) {
      Editor = f;
      Activate(f);
      act(f);
      Editor = nullptr;
      ran = true;
      f->Close();
    });
    w->actAnal->Execute();
    EXPECT_TRUE(ran);
  }
  // Three straight segments of length 2 (a+b+c).
  void AddRowOfTwos(int analId, int id) {
    const QString stream = StreamOf({{0, "a", "TLineDraw"}, {2, "b", "TLineDraw"}, {4, "c", "TLineDraw"}},
                                    {{kNull, kNull, 2.0}, {kNull, kNull, 2.0}, {kNull, kNull, 2.0}}, "a+b+c");
    AddRow(analId, id,
           {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}, {"Variables", stream}, {"Length", 6.0},
            {"Count", 1}, {"TotalLength", 6.0}, {"TotalWeight", 3.7}});
  }
  static double Segment(const QVariant& variables, int segment) {
    return ReadRowVariables(variables.toString()).Segments.value(segment).Values[2].toDouble();
  }
};

TEST_F(EditorFromWorksTest, TypingIntoASegmentReplacesTheSelectedValue) {
  AddRowOfTwos(11, 1);
  AddRowOfTwos(12, 2);
  InEditor([&](TFrmAnal* f) {
    // Row 1: a click into the length, Ctrl+A and 7, as the first key of the row.
    TFraVariable* a = f->Frames()[0];
    EXPECT_EQ(a->DBEdit3->text(), QStringLiteral("2,00"));
    QTest::mouseClick(a->DBEdit3, Qt::LeftButton);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(a->DBEdit3->selectedText(), a->DBEdit3->text());
    Key(Qt::Key_7);
    EXPECT_EQ(a->DBEdit3->text(), QStringLiteral("7"));
    EXPECT_EQ(a->DBEdit3->cursorPosition(), 1);
    Key(Qt::Key_Tab);
    EXPECT_EQ(a->DBEdit3->text(), QStringLiteral("7,00"));
    // Row 2: Tab from the height into the length selects it; 5 replaces it.
    GotoRow(12);
    TFraVariable* c = f->Frames()[2];
    QTest::mouseClick(c->DBEdit2, Qt::LeftButton);
    Key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), c->DBEdit3);
    EXPECT_EQ(c->DBEdit3->selectedText(), QStringLiteral("2,00"));
    Key(Qt::Key_5);
    EXPECT_EQ(c->DBEdit3->text(), QStringLiteral("5"));
    LeaveToGrid();
    EXPECT_EQ(c->DBEdit3->text(), QStringLiteral("5,00"));
    testsupport::Look(f, QStringLiteral("datacontrols_segments"));
    GotoRow(11);
  });
  EXPECT_EQ(Stored(11, "Length"), 11.0);  // 7 + 2 + 2
  EXPECT_EQ(Segment(Stored(11, "Variables"), 0), 7.0);
  EXPECT_EQ(Stored(12, "Length"), 9.0);  // 2 + 2 + 5
  EXPECT_EQ(Segment(Stored(12, "Variables"), 2), 5.0);
}

TEST_F(EditorFromWorksTest, TheKeypadsDecimalKeyTypesTheDecimalCommaAndARefusedValueIsNamedAsShown) {
  AddRowOfTwos(11, 1);
  AddRowOfTwos(12, 2);
  QStringList errors;
  InEditor([&](TFrmAnal* f) {
    TFraVariable* a = f->Frames()[0];
    QTest::mouseClick(a->DBEdit3, Qt::LeftButton);
    Key(Qt::Key_A, Qt::ControlModifier);
    for (int k : {Qt::Key_0, Qt::Key_Period, Qt::Key_1, Qt::Key_0}) Key(k, Qt::KeypadModifier);
    EXPECT_EQ(a->DBEdit3->text(), QStringLiteral("0,10"));
    LeaveToGrid();
    EXPECT_EQ(a->DBEdit3->text(), QStringLiteral("0,10"));
    // A point from the letters' keys is no decimal: refused, in the panel's words.
    TFraVariable* b = f->Frames()[1];
    errors = ErrorsOf([&] {
      QTest::mouseClick(b->DBEdit3, Qt::LeftButton);
      Key(Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(b->DBEdit3, QStringLiteral("0.10"));
      LeaveToGrid();
    });
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), b->DBEdit3) << "the refused value keeps the focus";
    Key(Qt::Key_Escape);
    LeaveToGrid();
    GotoRow(12);
  });
  EXPECT_EQ(errors, QStringList{QStringLiteral("Το '0.10' δεν είναι έγκυρος αριθμός για το πεδίο 'Μήκος τμήματος b'")});
  EXPECT_EQ(Segment(Stored(11, "Variables"), 0), 0.1);
  EXPECT_EQ(Segment(Stored(11, "Variables"), 1), 2.0);
}

TEST_F(EditorFromWorksTest, TabIntoAUserTotalSelectsItAndTypingReplacesIt) {
  AddRowOfTwos(11, 1);
  InEditor([&](TFrmAnal* f) {
    WhenModalShows<TFrmUserValues>([](TFrmUserValues* u) {
      Activate(u);
      QTest::mouseClick(u->chkTotalLength, Qt::LeftButton);
      ASSERT_TRUE(u->edtTotalLength->isEnabled());
      Key(Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), u->edtTotalLength);
      EXPECT_EQ(u->edtTotalLength->selectedText(), QStringLiteral("6,00"));
      testsupport::TypeText(u->edtTotalLength, QStringLiteral("125,5"));
      EXPECT_EQ(u->edtTotalLength->text(), QStringLiteral("125,5"));
      u->Button1->click();
    });
    f->actUserValues->Execute();
    if (f->DmAnal()->fDrQuSuAna->State() != dsBrowse) f->DmAnal()->fDrQuSuAna->Post();
  });
  EXPECT_EQ(Stored(11, "TotalLength"), 125.5);
  EXPECT_EQ(Stored(11, "UserValues"), 1);
}

// ---- the sheets grid of the works window ----

class WorksGridTest : public TakeoffUiTest {
 protected:
  void SetUp() override {
    TakeoffUiTest::SetUp();
    Globals->SetUserId(2);
    AddRecord("FQsErg", {{"PreId", 1}, {"PreDescr", "Β Γέφυρα"}});
    AddRecord("FDrQuSu", {{"QsId", 10}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", "Θ1"}, {"Descr", "Θεμέλια"},
                          {"IsAnal", true}});
    AddRecord("FDrQuSu", {{"QsId", 11}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", "Σ1"}, {"Descr", "Σύνολο"},
                          {"IsAnal", false}});
    AddRecord("FAUTOINC", {{"TABLENAME", "FDRQUSU"}, {"AUTOINC", 100}});
  }
  void TearDown() override {
    if (TFrmErga* w = ErgaWindow()) delete w;
    TakeoffUiTest::TearDown();
  }
  // The works window on the sheets of work 1, its sheets grid focused.
  TFrmErga* OpenSheets() {
    ShowErgaWindow();
    TFrmErga* w = ErgaWindow();
    Activate(w);
    w->DmErga()->FData->Locate("PreId", 1);
    w->pcErgaNewTabSheet(w->pcErga, w->tsQuSu);
    w->pcErga->SetActivePage(w->tsQuSu);
    QApplication::processEvents();
    w->dgrErgQs->setFocus(Qt::MouseFocusReason);
    return w;
  }
  QVariant SheetField(const QString& code, const QString& field) {
    auto t = Table("FDrQuSu");
    return t->Locate("Code", code) ? t->FieldByName(field)->Value() : QVariant(QStringLiteral("<none>"));
  }
  static void ClickCell(TDBGrid* g, int rawCol, int rawRow, bool twice = false) {
    const QRect r = g->CellRect(rawCol, rawRow);
    ASSERT_TRUE(r.isValid());
    QWidget* at = g->childAt(r.center());
    ASSERT_TRUE(at);
    if (twice)
      QTest::mouseDClick(at, Qt::LeftButton, {}, at->mapFrom(g, r.center()));
    else
      QTest::mouseClick(at, Qt::LeftButton, {}, at->mapFrom(g, r.center()));
  }
};

TEST_F(WorksGridTest, TheDetailedFlagOfANewSheetIsACheckBoxReachedByTabOrClick) {
  TFrmErga* w = OpenSheets();
  TEnhDBGrid* g = w->dgrErgQs;
  const int flagCol = g->ColumnByFieldName("IsAnal")->Index() + g->IndicatorOffset();
  // By Tab: a summary sheet is a space on the check box.
  Key(Qt::Key_Insert);
  testsupport::TypeText(g, QStringLiteral("Α0"));
  Key(Qt::Key_Tab);
  testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("Σύνολο Α"));
  Key(Qt::Key_Tab);
  EXPECT_EQ(g->SelectedField()->FieldName(), "IsAnal");
  EXPECT_FALSE(g->EditorMode());
  EXPECT_FALSE(g->InplaceEditor()->isVisible()) << "no text box on a check cell";
  EXPECT_EQ(QApplication::focusWidget(), g);
  testsupport::TypeText(g, QStringLiteral("F"));  // a letter opens nothing either
  EXPECT_FALSE(g->InplaceEditor()->isVisible());
  Key(Qt::Key_Space);
  EXPECT_FALSE(w->DmQuSU()->fDrQuSu->FieldByName("IsAnal")->AsBoolean());
  Key(Qt::Key_Down);  // posted, and in its place by code
  EXPECT_EQ(w->DmQuSU()->fDrQuSu->State(), dsBrowse);
  EXPECT_FALSE(g->InplaceEditor()->isVisible()) << "nothing of an editor left on another row";
  Look(w, QStringLiteral("datacontrols_sheets"));
  EXPECT_EQ(SheetField("Α0", "IsAnal"), false);
  EXPECT_EQ(SheetField("Α0", "Descr"), QStringLiteral("Σύνολο Α"));
  EXPECT_EQ(SheetField("Θ1", "IsAnal"), true);

  // By a click: the cell takes no editor; a double click toggles it.
  Key(Qt::Key_Insert);
  Key(Qt::Key_Home);
  testsupport::TypeText(g, QStringLiteral("Β0"));
  ASSERT_TRUE(g->EditorMode());
  ClickCell(g, flagCol, g->Row());
  EXPECT_FALSE(g->InplaceEditor()->isVisible());
  ClickCell(g, flagCol, g->Row(), true);
  EXPECT_FALSE(w->DmQuSU()->fDrQuSu->FieldByName("IsAnal")->AsBoolean());
  w->DmQuSU()->fDrQuSu->Post();
  EXPECT_FALSE(g->InplaceEditor()->isVisible());
  EXPECT_EQ(SheetField("Β0", "IsAnal"), false);
  EXPECT_EQ(SheetField("Β0", "Code"), QStringLiteral("Β0"));
}

TEST_F(WorksGridTest, TheWheelMovesOneSheetWithItsEditorAndNothingWhileAnotherControlHasTheFocus) {
  for (int i = 0; i < 40; ++i)
    AddRecord("FDrQuSu", {{"QsId", 20 + i}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", QStringLiteral("Κ%1").arg(i, 2, 10, QChar('0'))},
                          {"IsAnal", true}});
  TFrmErga* w = OpenSheets();
  TEnhDBGrid* g = w->dgrErgQs;
  TEnhTable* sheets = w->DmQuSU()->fDrQuSu;
  ASSERT_TRUE(sheets->Locate("Code", QStringLiteral("Κ05")));
  g->SetSelectedIndex(g->ColumnByFieldName("Descr")->Index());
  testsupport::TypeText(g, QStringLiteral("Πλάκα"));
  ASSERT_TRUE(g->EditorMode());
  // With the editor open: one sheet per step, the typed text posted, the
  // editor on the new current cell.
  for (int step = 0; step < 3; ++step) Wheel(g, true);
  EXPECT_EQ(sheets->FieldByName("Code")->AsString(), QStringLiteral("Κ08"));
  EXPECT_EQ(SheetField("Κ05", "Descr"), QStringLiteral("Πλάκα"));
  ExpectCurrentCellShown(g);
  Wheel(g, false);
  EXPECT_EQ(sheets->FieldByName("Code")->AsString(), QStringLiteral("Κ07"));
  ExpectCurrentCellShown(g);
  // The focus in the print title: the wheel over the grid moves nothing.
  QTest::mouseClick(w->EnhDBMemo1->viewport(), Qt::LeftButton);
  ASSERT_NE(QApplication::focusWidget(), g);
  const int top = g->verticalScrollBar()->value();
  for (int step = 0; step < 10; ++step) Wheel(g, true);
  EXPECT_EQ(sheets->FieldByName("Code")->AsString(), QStringLiteral("Κ07"));
  EXPECT_EQ(g->verticalScrollBar()->value(), top);
  ExpectCurrentCellShown(g);
}

}  // namespace
