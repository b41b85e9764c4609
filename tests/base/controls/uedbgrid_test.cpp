// The enhanced grids on real tables: check cells, Enter and the wheel,
// automatic widths, frozen columns, multi-line titles, the date calendar;
// the multi-select grid and the grouped grid.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "base/controls/uedbgrid.h"
#include "base/controls/ugroupgrid.h"
#include "base/controls/umsgrid.h"
#include "base/data/datafiles.h"
#include "base/kernel/messages.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "tests/base/data/datatest.h"
#include "tests/common/uitestsupport.h"

namespace {

// Builds a "Checks" table of 40 records, and a form holding a data source, a vertical layout and a
// line edit that can take the focus away from a grid.
class EnhGridTest : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    datatest::MakeTable(Db.get(), "Checks",
                        {{"Id", ftInteger, 0}, {"Flag", ftBoolean, 0}, {"Mark", ftString, 1}, {"Count", ftInteger, 0},
                         {"Day", ftDate, 0}, {"Name", ftString, 20}});
    T = Table("Checks");
    Db->StartTransaction();  // one write to the disk, not one per row
    // Values go to fields by position (Id, Flag, Mark, Count); a QVariant() leaves that field
    // null.
    const QList<QVariantList> rows = {{1, false, "F", 0}, {2, QVariant(), "x", 5}, {3, true, QVariant(), QVariant()}};
    for (const QVariantList& r : rows) {
      T->Append();
      for (int i = 0; i < r.size(); ++i) T->Fields(i)->SetValue(r[i]);
      // Only the first three records get a name; records 4 to 40 hold just an Id and keep an empty
      // Name, which later tests rely on.
      T->FieldByName("Name")->SetAsString(QStringLiteral("Όνομα %1").arg(r[0].toInt()));
      T->Post();
    }
    for (int i = 4; i <= 40; ++i) {
      T->Append();
      T->FieldByName("Id")->SetAsInteger(i);
      T->Post();
    }
    Db->Commit();
    // The tag marks Mark and Count as check fields, so the grid toggles them as it does the
    // Boolean Flag.
    T->FieldByName("Mark")->SetTag(kCheckFieldTag);
    T->FieldByName("Count")->SetTag(kCheckFieldTag);
    T->First();
    Form.reset(CreateForm<TForm>(nullptr));
    Source = new TDataSource(Form.get());
    Layout = new QVBoxLayout(Form.get());
    Other = new QLineEdit(Form.get());
    Form->resize(560, 380);
  }
  void TearDown() override {
    // FailOnException is put in place as the exception handler before the form and table are
    // destroyed.
    Application->OnException = testsupport::FailOnException;
    // The form, with its grids and data source, goes before the table they read from.
    Form.reset();
    T.reset();
    DataTest::TearDown();
  }
  // A grid on the table with these columns, shown; `setUp` runs before it shows.
  template <typename G>
  G* MakeGrid(const QStringList& fields, const std::function<void(G*)>& setUp = {}) {
    // The caller's setUp runs before any columns, data source or showing.
    auto* g = new G(Form.get());
    if (setUp) setUp(g);
    Layout->addWidget(g);
    Layout->addWidget(Other);
    for (const QString& f : fields) g->Columns().Add()->SetFieldName(f);
    g->SetDataSource(Source);
    Source->SetDataSet(T.get());
    Form->Show();
    // The window is activated and waited for, so key clicks reach the focused grid.
    QApplication::setActiveWindow(Form.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    g->setFocus();
    return g;
  }
  void ClickCell(TDBGrid* g, int rawCol, int rawRow, Qt::KeyboardModifiers mods = {}, bool twice = false) {
    // Raw coordinates count the indicator column and the title row as 0, so (1, 1) is the first
    // column of the first record.
    const QRect r = g->CellRect(rawCol, rawRow);
    ASSERT_TRUE(r.isValid()) << rawCol << "," << rawRow;
    // The click goes to the child under the point, such as the viewport or a header, with the
    // point mapped into that child, as a real click would.
    QWidget* w = g->childAt(r.center());
    ASSERT_TRUE(w);
    if (twice)
      QTest::mouseDClick(w, Qt::LeftButton, mods, w->mapFrom(g, r.center()));
    else
      QTest::mouseClick(w, Qt::LeftButton, mods, w->mapFrom(g, r.center()));
  }
  std::unique_ptr<TEnhTable> T;
  TFormPtr<TForm> Form;
  TDataSource* Source = nullptr;
  QVBoxLayout* Layout = nullptr;
  QLineEdit* Other = nullptr;
};

TEST_F(EnhGridTest, CheckCellsToggleByTheirFieldsType) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Flag", "Mark", "Count"});
  // Per record and column: the values after each space.
  const struct {
    int rec;
    const char* field;
    QVariantList values;
  } cases[] = {
      {1, "Flag", {true, false}},        // Boolean
      {2, "Flag", {true, false}},        // null becomes True
      {1, "Mark", {"T", "F"}},           // "F" -> "T" -> "F"
      {2, "Mark", {"F", "T"}},           // any other text becomes "F"
      {3, "Mark", {"T", "F"}},           // null becomes "T"
      {1, "Count", {1, 0}},              // 0 -> 1 -> 0
      {2, "Count", {0, 1}},              // 5 -> 0
      {3, "Count", {1, 0}},              // null -> 1
  };
  const auto columnOf = [g](const char* name) {
    return g->ColumnByFieldName(QString::fromLatin1(name))->Index();
  };
  for (const auto& c : cases) {
    T->SetRecNo(c.rec);
    g->SetSelectedIndex(columnOf(c.field));
    for (const QVariant& expected : c.values) {
      QTest::keyClick(g, Qt::Key_Space);
      EXPECT_EQ(T->FieldByName(c.field)->Value().toString(), expected.toString()) << c.rec << " " << c.field;
      // A check cell toggles in place and opens no editor.
      EXPECT_FALSE(g->EditorMode());
    }
    // Posts the toggled values before the next record is selected.
    T->Post();
  }
  testsupport::SavePicture(g, QStringLiteral("grid_checks"));
}

TEST_F(EnhGridTest, ADoubleClickTogglesOnceAndTypingOpensNoEditor) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Flag"});
  // Raw column 2 is Flag and raw row 1 is record 1; this first click only makes the cell current.
  ClickCell(g, 2, 1);
  // The double click then turns false into true once, not once per click.
  ClickCell(g, 2, 1, {}, true);
  EXPECT_TRUE(T->FieldByName("Flag")->AsBoolean());
  testsupport::TypeText(g, QStringLiteral("a"));
  EXPECT_FALSE(g->EditorMode());
  EXPECT_TRUE(T->FieldByName("Flag")->AsBoolean());
}

TEST_F(EnhGridTest, NothingTogglesInReadOnlyOrRowSelectGrids) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Flag"});
  g->SetSelectedIndex(1);
  // Each try uses both Space and a double click; the flag must stay false and the table must not
  // enter edit mode.
  const auto tryToggle = [&] {
    QTest::keyClick(g, Qt::Key_Space);
    ClickCell(g, 2, 1, {}, true);
    EXPECT_FALSE(T->FieldByName("Flag")->AsBoolean());
    EXPECT_EQ(T->State(), dsBrowse);
  };
  g->SetReadOnly(true);
  tryToggle();
  g->SetReadOnly(false);
  g->Columns().Items(1)->SetReadOnly(true);
  tryToggle();
  g->Columns().Items(1)->SetReadOnly(false);
  // Row select blocks toggling just as read-only does.
  g->SetOptions(g->Options() | dgRowSelect);
  tryToggle();
}

TEST_F(EnhGridTest, EnterAndOneWheelStepMoveOneRecord) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Name"});
  g->SetSelectedIndex(1);
  // Return in a plain cell moves to the next record instead of opening the editor.
  QTest::keyClick(g, Qt::Key_Return);
  EXPECT_EQ(T->RecNo(), 2);
  EXPECT_FALSE(g->EditorMode());
  const QPoint at = g->viewport()->rect().center();
  // One wheel notch is 120 units; a negative vertical delta moves down by one record.
  QWheelEvent down(at, g->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(g->viewport(), &down);
  EXPECT_EQ(T->RecNo(), 3);
  QWheelEvent up(at, g->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(g->viewport(), &up);
  EXPECT_EQ(T->RecNo(), 2);
  // Without the focus the wheel moves no record.
  Other->setFocus();
  QApplication::sendEvent(g->viewport(), &down);
  EXPECT_EQ(T->RecNo(), 2);
}

TEST_F(EnhGridTest, ColumnsFillTheWidthExactlyAfterResizes) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Name", "Day", "Count"});
  g->SetFixedCols(1);
  g->Columns().Items(0)->SetWidth(40);
  g->SetAdjustColumnWidth(true);
  const auto filled = [g] {
    int total = 0;
    for (int i = 0; i < g->Columns().Count(); ++i) total += g->Columns().Items(i)->Width();
    return total;
  };
  const auto available = [g] {
    // The room for columns: the width less both frame sides, the indicator and a vertical scroll
    // bar.
    return g->width() - 2 * g->frameWidth() - g->IndicatorWidth() -
           g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g);
  };
  // The grid grows and shrinks in turn; after each resize the column widths must add up to that
  // room to the pixel.
  for (const int w : {700, 430, 523, 260, 611, 330}) {
    g->resize(w, 300);
    EXPECT_EQ(filled(), available()) << w;
    EXPECT_EQ(g->Columns().Items(0)->Width(), 40) << w;  // the frozen column keeps its width
  }
  // Too narrow: no column below 10 pixels.
  g->resize(60, 300);
  for (int i = 1; i < g->Columns().Count(); ++i) EXPECT_GE(g->Columns().Items(i)->Width(), 10);
  // With every column frozen the widths stay.
  g->SetFixedCols(3);
  // One column, and that one frozen, leaves nothing to stretch, so its width of 50 stays.
  auto* single = MakeGrid<TEnhDBGrid>({"Id"});
  single->SetFixedCols(1);
  single->Columns().Items(0)->SetWidth(50);
  single->SetAdjustColumnWidth(true);
  single->resize(400, 200);
  EXPECT_EQ(single->Columns().Items(0)->Width(), 50);
}

TEST_F(EnhGridTest, FrozenColumnsKeepTheFocusOut) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Name"});
  // Freezing the first column moves the selection to index 1, the first free column.
  g->SetFixedCols(1);
  EXPECT_EQ(g->FixedCols(), 1);
  EXPECT_EQ(g->SelectedIndex(), 1);
  // Home, Left and Ctrl+Left all stop at index 1.
  QTest::keyClick(g, Qt::Key_Home);
  EXPECT_EQ(g->SelectedIndex(), 1);
  QTest::keyClick(g, Qt::Key_Left);
  EXPECT_EQ(g->SelectedIndex(), 1);
  QTest::keyClick(g, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(g->SelectedIndex(), 1);
  // A click on a frozen cell selects its row and leaves the column.
  ClickCell(g, 1, 3);
  EXPECT_EQ(T->RecNo(), 3);
  EXPECT_EQ(g->SelectedIndex(), 1);
  testsupport::SavePicture(g, QStringLiteral("grid_frozen"));
  // More frozen columns than there can be: bounded, and the stored value follows.
  auto* three = MakeGrid<TEnhDBGrid>({"Id", "Name", "Day"});
  // With three columns at most two can be frozen, and FixedCols reads back the bounded value.
  three->SetFixedCols(5);
  EXPECT_EQ(three->FixedCols(), 2);
}

TEST_F(EnhGridTest, TitlesBreakAtTildes) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Name"});
  // The tilde marks where the title breaks once more than one title line is shown.
  g->Columns().Items(1)->Title().SetCaption(QStringLiteral("Συνολικό~μήκος"));
  const int one = g->TitleHeight();
  g->SetTitleLines(2);
  const int lineHeight = QFontMetrics(g->TitleFont()).boundingRect(QStringLiteral("Wg")).height();
  // One line is the height of "Wg" plus 4 pixels; a second line adds one line height, not another
  // margin.
  EXPECT_EQ(one, lineHeight + 4);
  EXPECT_EQ(g->TitleHeight(), 2 * lineHeight + 4);
  EXPECT_EQ(g->horizontalHeader()->height(), g->TitleHeight());
  testsupport::SavePicture(g, QStringLiteral("grid_titles"));
  // Field names match regardless of case, and an unknown name gives nullptr.
  EXPECT_EQ(g->ColumnByFieldName(QStringLiteral("NAME")), g->Columns().Items(1));
  EXPECT_EQ(g->ColumnByFieldName(QStringLiteral("Άλλο")), nullptr);
}

TEST_F(EnhGridTest, DateCellsDropTheCalendar) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Day"});
  g->Columns().Items(1)->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
  int handlerRuns = 0;
  g->OnEditButtonClick = [&](QObject*) { ++handlerRuns; };
  g->SetSelectedIndex(1);
  // F2 opens the cell editor, whose button drops the calendar.
  QTest::keyClick(g, Qt::Key_F2);
  QTest::mouseClick(g->InplaceEditor()->Button(), Qt::LeftButton);
  ASSERT_TRUE(g->Calendar() && g->Calendar()->Dropped());
  EXPECT_EQ(handlerRuns, 0);  // date cells drop the calendar instead
  testsupport::SavePicture(g->Calendar(), QStringLiteral("grid_calendar"));
  g->Calendar()->setSelectedDate(QDate(2024, 3, 5));
  // Return picks the calendar's selected date, writes it to the field and closes the calendar.
  QTest::keyClick(g->InplaceEditor(), Qt::Key_Return);  // the editor's keys go to the calendar
  EXPECT_FALSE(g->Calendar()->Dropped());
  EXPECT_EQ(T->FieldByName("Day")->AsDateTime().date(), QDate(2024, 3, 5));
  // The written date survives the Post.
  T->Post();
  EXPECT_EQ(T->FieldByName("Day")->AsDateTime().date(), QDate(2024, 3, 5));
}

TEST_F(EnhGridTest, MouseEventsAndTheLastPressedCell) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Name"});
  QStringList trace;
  g->OnGridMouseDown = [&](QObject*, Qt::MouseButton, TShiftState, int, int) { trace << "down"; };
  g->OnGridMouseUp = [&](QObject*, Qt::MouseButton, TShiftState, int, int) { trace << "up"; };
  // Even a click on the indicator's title cell raises both events, down and then up.
  ClickCell(g, 0, 0);  // the indicator's title cell
  EXPECT_EQ(trace, QStringList({"down", "up"}));
  // LastMouseCell holds the raw column and row of the last press.
  EXPECT_EQ(g->LastMouseCell(), (TGridCoord{0, 0}));
  ClickCell(g, 2, 3);
  EXPECT_EQ(g->LastMouseCell(), (TGridCoord{2, 3}));
}

TEST_F(EnhGridTest, MovesOverTheGridFireWithoutAButton) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Name"});
  QList<QPoint> moves;
  // X and Y are in the grid's own coordinates, whichever child got the move.
  g->OnGridMouseMove = [&](QObject* sender, TShiftState, int X, int Y) {
    EXPECT_EQ(sender, g);
    moves << QPoint(X, Y);
  };
  // Over a cell, a title and the indicator, no button held.
  for (const QRect r : {g->CellRect(2, 3), g->CellRect(1, 0), g->CellRect(0, 2)}) {
    ASSERT_TRUE(r.isValid());
    QWidget* part = g->childAt(r.center());
    ASSERT_TRUE(part);
    moves.clear();
    // A move with no button held, mapped into the child under the point.
    QTest::mouseMove(part, part->mapFrom(g, r.center()));
    ASSERT_FALSE(moves.isEmpty()) << r.x() << "," << r.y();
    // The last move reported is the cell centre mapped back to the grid.
    EXPECT_EQ(moves.last(), r.center());
  }
}

TEST_F(EnhGridTest, TheCalendarOfADateCellClosesOnAClickElsewhereInTheWindow) {
  auto* label = new QLabel(QStringLiteral("Ημερομηνία"), Form.get());
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Day"});
  // The label comes after the grid and is followed by 30 pixels of spacing, leaving bare
  // background at the bottom of the form.
  Layout->addWidget(label);
  Layout->addSpacing(30);
  QApplication::processEvents();
  g->Columns().Items(1)->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
  g->SetSelectedIndex(1);
  const QPoint background(Form->width() / 2, Form->height() - 8);
  // The chosen point must hit no child, so that the click reaches the form itself.
  ASSERT_EQ(Form->childAt(background), nullptr);
  for (QWidget* where : {static_cast<QWidget*>(label), static_cast<QWidget*>(Form.get())}) {
    SCOPED_TRACE(where == label ? "label" : "background");
    // Focus goes back to the grid on each pass, since the previous click may have moved it.
    g->setFocus();
    QTest::keyClick(g, Qt::Key_F2);
    QTest::mouseClick(g->InplaceEditor()->Button(), Qt::LeftButton);
    ASSERT_TRUE(g->Calendar() && g->Calendar()->Dropped());
    QTest::mouseClick(where, Qt::LeftButton, {}, where == label ? label->rect().center() : background);
    EXPECT_FALSE(g->Calendar()->Dropped());
    EXPECT_FALSE(g->Calendar()->isVisible());
    // Closing by a click elsewhere picks nothing, so Day stays null.
    EXPECT_TRUE(T->FieldByName("Day")->IsNull());
  }
}

// While a date cell's calendar is dropped, a press closes it unless it is
// on the grid (whose own press closes it) or on the calendar; the cell
// editor is a control of its own, and a press on its button does not drop
// the calendar again.
TEST_F(EnhGridTest, TheCalendarStaysOpenOnlyForPressesOnTheGridOrItself) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Day"});
  g->Columns().Items(1)->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
  g->SetSelectedIndex(1);
  const struct {
    const char* Where;
    std::function<std::pair<QWidget*, QPoint>()> Press;
    bool Dropped;
  } cases[] = {
      {"the cell editor's text", [g] { return std::pair<QWidget*, QPoint>(g->InplaceEditor(), QPoint(4, 4)); }, false},
      {"the cell editor's button",
       [g] { return std::pair<QWidget*, QPoint>(g->InplaceEditor()->Button(), g->InplaceEditor()->Button()->rect().center()); },
       false},
      {"another cell", [g] { return std::pair<QWidget*, QPoint>(g->viewport(), g->CellRect(1, 3).center() - g->viewport()->pos()); },
       false},
      {"the calendar", [g] { return std::pair<QWidget*, QPoint>(g->Calendar(), QPoint(3, 3)); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    g->setFocus();
    // Each case starts from record 1 in the Day column, with a freshly dropped calendar.
    T->First();
    g->SetSelectedIndex(1);
    QTest::keyClick(g, Qt::Key_F2);
    QTest::mouseClick(g->InplaceEditor()->Button(), Qt::LeftButton);
    ASSERT_TRUE(g->Calendar() && g->Calendar()->Dropped());
    // Press gives the widget and the point in that widget's coordinates; for another cell, the
    // grid's cell rect is shifted by the viewport's offset.
    const auto [widget, at] = c.Press();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    // Lets any posted close run before the checks.
    QApplication::processEvents();
    EXPECT_EQ(g->Calendar()->Dropped(), c.Dropped);
    EXPECT_EQ(g->Calendar()->isVisible(), c.Dropped);
    EXPECT_TRUE(T->FieldByName("Day")->IsNull());
    if (widget == g->InplaceEditor()) {
      EXPECT_TRUE(g->InplaceEditor()->isVisible());
      EXPECT_EQ(Form->focusWidget(), g->InplaceEditor());  // the text goes on being edited
    }
    // Closes whatever stayed open, so the next case drops the calendar from a closed state.
    if (g->Calendar()->Dropped()) g->Calendar()->CloseUp();
  }
  // After the button closed it, the next press on the button drops it.
  QTest::mouseClick(g->InplaceEditor()->Button(), Qt::LeftButton);
  EXPECT_TRUE(g->Calendar()->Dropped());
  g->Calendar()->CloseUp();
}

TEST_F(EnhGridTest, EditingARowPostsWhatWasTypedAndEscRestores) {
  auto* g = MakeGrid<TEnhDBGrid>({"Id", "Name"});
  g->SetSelectedIndex(1);
  // Typing into the grid opens the cell editor with the typed text.
  testsupport::TypeText(g, QStringLiteral("Ράβδος Φ12"));
  // Return posts the row before the move to record 2.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // Enter: the next record
  EXPECT_EQ(T->RecNo(), 2);
  T->First();
  EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("Ράβδος Φ12"));
  testsupport::TypeText(g, QStringLiteral("κάτι άλλο"));
  // The first Escape puts the editor back to the stored text; the second cancels the row edit,
  // leaving the table in browse state.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(g->EditText(), QStringLiteral("Ράβδος Φ12"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("Ράβδος Φ12"));
}

// ---- the multi-select grid ----

TEST_F(EnhGridTest, CtrlClicksToggleShiftClicksAddRangesInOrder) {
  auto* g = MakeGrid<TDBMSGrid>({"Id", "Name"});
  // Ids key the selection, so SelectedList holds Id texts in the order they were added.
  g->SetBaseField(QStringLiteral("Id"));
  g->SetOptions(g->Options() | dgRowSelect);
  // Control-clicks add records 2, 5 and 3, and the list keeps click order rather than record
  // order.
  for (const int row : {2, 5, 3}) ClickCell(g, 1, row, Qt::ControlModifier);
  EXPECT_EQ(g->SelectedList(), QStringList({"2", "5", "3"}));
  // A control-click on a selected record removes it.
  ClickCell(g, 1, 5, Qt::ControlModifier);
  EXPECT_EQ(g->SelectedList(), QStringList({"2", "3"}));
  // Shift: the rows from the current one to the clicked one.
  ClickCell(g, 1, 7, Qt::ShiftModifier);
  // The last click left record 5 current, so records 5, 6 and 7 are appended after 2 and 3.
  EXPECT_EQ(g->SelectedList(), QStringList({"2", "3", "5", "6", "7"}));
  testsupport::SavePicture(g, QStringLiteral("grid_ms"));
  // A plain click on a selected record keeps the selection.
  ClickCell(g, 1, 6);
  EXPECT_EQ(g->SelectedList().size(), 5);
  // On an unselected one it asks; No keeps the selection while the record moves.
  QString asked;
  testsupport::AnswerNextMessage(mrNo, &asked);
  ClickCell(g, 1, 9);
  // The question shown is the resource string for that id.
  EXPECT_EQ(asked, LoadStr(65241));
  EXPECT_EQ(g->SelectedList().size(), 5);
  EXPECT_EQ(T->RecNo(), 9);
  testsupport::AnswerNextMessage(mrYes);
  // Answering Yes clears the whole selection as the record moves.
  ClickCell(g, 1, 10);
  EXPECT_TRUE(g->SelectedList().isEmpty());
}

TEST_F(EnhGridTest, SwitchingSelectionOffAsksAndEmptyKeysAreNeverSelected) {
  auto* g = MakeGrid<TDBMSGrid>({"Id", "Name"});
  g->SetBaseField(QStringLiteral("Name"));  // empty for records 4 and later
  ClickCell(g, 1, 1, Qt::ControlModifier);
  // Record 6 has an empty Name, so its control-click selects nothing.
  ClickCell(g, 1, 6, Qt::ControlModifier);
  EXPECT_EQ(g->SelectedList(), QStringList({QStringLiteral("Όνομα 1")}));
  testsupport::AnswerNextMessage(mrNo);
  // Switching selection off asks first; with No the list is kept.
  g->SetEnableMS(false);
  EXPECT_EQ(g->SelectedList().size(), 1);
  ClickCell(g, 1, 2, Qt::ControlModifier);
  EXPECT_EQ(g->SelectedList().size(), 1);  // selection is off
}

// ---- the grouped grid ----

class GroupedGridTest : public EnhGridTest {
 protected:
  // Keys shown in the grid's order, one per record.
  TDBGroupedGrid* Grid(const QStringList& keys) {
    // Keys go into Name from record 1 onward, one per record; the other records keep their names.
    for (int i = 0; i < keys.size(); ++i) {
      T->SetRecNo(i + 1);
      T->Edit();
      T->FieldByName("Name")->SetAsString(keys[i]);
      T->Post();
    }
    // OnGetRowKey is set through setUp, so it is in place before the grid first shows; it reads
    // the key from the current record.
    return MakeGrid<TDBGroupedGrid>({"Id", "Name"}, [this](TDBGroupedGrid* g) {
      g->OnGetRowKey = [this](QObject*, QString& key) { key = T->FieldByName("Name")->AsString(); };
    });
  }
};

TEST_F(GroupedGridTest, ShadesAlternateAtEachChangeOfKey) {
  TDBGroupedGrid* g = Grid({"A", "A", "B", "C", "C"});
  // Rows count from 0 among the records; shading flips at each change of key, so A and A are
  // plain, B is shaded, and C and C are plain again.
  const QList<bool> expected = {false, false, true, false, false};
  for (int row = 0; row < expected.size(); ++row) EXPECT_EQ(g->IsShadedRow(row), expected[row]) << row;
  testsupport::SavePicture(g, QStringLiteral("grid_grouped"));
}

TEST_F(GroupedGridTest, KeysAlternateInTheOrderShownNotTheOrderOfTheirTexts) {
  // As texts, "10" sorts before "2", but shading follows only the shown order: 2 is plain, 3 is
  // shaded, 10 is plain.
  TDBGroupedGrid* g = Grid({"2", "3", "10"});
  EXPECT_FALSE(g->IsShadedRow(0));
  EXPECT_TRUE(g->IsShadedRow(1));
  EXPECT_FALSE(g->IsShadedRow(2));
  // A shaded row is drawn on the shade; the current row in the selection colours.
  g->SetOptions(g->Options() | dgRowSelect);
  const QImage image = g->grab().toImage();
  const QRect shaded = g->CellRect(2, 2);
  // Sampled 3 pixels in from the cell's right edge, away from the cell text.
  EXPECT_EQ(QColor(image.pixel(shaded.right() - 3, shaded.center().y())),
            ColorToQColor(TDBGroupedGrid::ShadeColor));
}

}  // namespace
