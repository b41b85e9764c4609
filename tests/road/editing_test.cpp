// The sheet editor keeps exactly what the user types, and its picker stays
// out of the way: a key typed into a cell or a panel's edit just entered
// replaces the value shown there, whatever came before (a cancel, a post, a
// refused value, which stays selected); a number's edit refuses a letter at
// the key; a new row keeps the keys while the picker comes up for it, and
// what is typed into it stays or is refused with the reason, never dropped
// in silence; closing the editor over a value typed and not left asks
// whether to discard it; once the user has maximized the editor, the picker
// beside the next one leaves its toolbar, titles and current row in sight
// and stays above it as a palette of it.

#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "base/controls/umsgrid.h"
#include "base/kernel/messages.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dbctrls.h"
#include "shell/frmmain.h"
#include "takeoff/dmanal.h"
#include "takeoff/ui/fravariable.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"
#include "tests/road/worksteps.h"

namespace {

const QString kWork = QStringLiteral("Οικία Νικολάου");
const QString kSheet = QStringLiteral("Κ1");

using hands::ColumnOf;

// The counts of the sheet's rows as stored, in row order.
QStringList StoredCounts(int Sheet) {
  QStringList rows = hands::Stored(QStringLiteral("FDrQuSuAna"), QStringLiteral("QsId"), Sheet,
                                   {QStringLiteral("Id"), QStringLiteral("Count")});
  std::sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
    return a.section(u'|', 0, 0).toInt() < b.section(u'|', 0, 0).toInt();
  });
  for (QString& r : rows) r = r.section(u'|', 1);
  return rows;
}

class TEditingRoad {
 public:
  TEditingRoad(TFrmAnal* Editor, int Sheet) : Editor(Editor), Grid(Editor->dgrAnal), Sheet(Sheet) {}

  void ClickCount(int Row) { hands::ClickDataCell(Grid, Row, ColumnOf(Grid, QStringLiteral("Count"))); }
  QString Count(int Row) const { return hands::CellText(Grid, Row, ColumnOf(Grid, QStringLiteral("Count"))); }
  QString Cell(int Row, const char* Field) const {
    return hands::CellText(Grid, Row, ColumnOf(Grid, QLatin1String(Field)));
  }
  QString Typed() const { return Grid->InplaceEditor()->isVisible() ? Grid->InplaceEditor()->text() : QString(); }

  void BackToEditor() { worksteps::BackToEditor(Editor); }

  // Typed over a value in a cell entered after a cancel, a post, an arrow
  // key or a refused value: the key replaces the value each time.
  void TypingOverCells() {
    BackToEditor();
    const QStringList before = StoredCounts(Sheet);
    ASSERT_EQ(before.size(), 9);
    EXPECT_EQ(Count(1), QStringLiteral("400"));

    ClickCount(0);
    hands::Type(QStringLiteral("7"));
    EXPECT_EQ(Typed(), QStringLiteral("7"));
    hands::Press(Editor->DBNavigator1, TNavigateBtn::nbCancel);
    EXPECT_EQ(Count(0), QStringLiteral("400"));
    ClickCount(1);
    hands::Type(QStringLiteral("5"));
    EXPECT_EQ(Typed(), QStringLiteral("5")) << "typed after a cancel";
    hands::Press(Editor->DBNavigator1, TNavigateBtn::nbPost);
    EXPECT_EQ(Count(1), QStringLiteral("5"));

    ClickCount(2);
    hands::Type(QStringLiteral("6"));
    EXPECT_EQ(Typed(), QStringLiteral("6")) << "typed after a post";
    hands::Press(Editor->DBNavigator1, TNavigateBtn::nbPost);
    hands::Key(Qt::Key_Down);
    hands::Type(QStringLiteral("3"));
    EXPECT_EQ(Typed(), QStringLiteral("3")) << "typed after the Down key";
    hands::Key(Qt::Key_Up);  // the row goes in as the cell is left
    EXPECT_EQ(Count(3), QStringLiteral("3"));

    // A count that is no number is refused and stays, selected: the next
    // key replaces it. The user gives up on it and goes on to another row.
    ClickCount(4);
    hands::Type(QStringLiteral("7x"));
    EXPECT_EQ(hands::ErrorsShown([] { hands::Key(Qt::Key_Tab); }).size(), 1) << "the refused count";
    BackToEditor();
    EXPECT_EQ(Typed(), QStringLiteral("7x"));
    hands::Type(QStringLiteral("6"));
    EXPECT_EQ(Typed(), QStringLiteral("6")) << "typed after a refused value";
    hands::Key(Qt::Key_Escape);
    ClickCount(5);
    hands::Type(QStringLiteral("2"));
    EXPECT_EQ(Typed(), QStringLiteral("2")) << "typed after a refused value";
    hands::Press(Editor->DBNavigator1, TNavigateBtn::nbPost);

    QStringList after = before;
    after[1] = QStringLiteral("5");
    after[2] = QStringLiteral("6");
    after[3] = QStringLiteral("3");
    after[5] = QStringLiteral("2");
    EXPECT_EQ(StoredCounts(Sheet), after);
  }

  // The same in the length edit of the row's panel: clicked into, the
  // value is replaced; after a cancel, the value shown anew is too.
  void TypingOverAPanel() {
    ClickCount(6);
    ASSERT_EQ(Editor->Frames().size(), 1);
    TDBEdit* length = Editor->Frames()[0]->LengthEdit();
    ASSERT_TRUE(length);
    const QString shown = length->text();
    EXPECT_FALSE(shown.isEmpty());
    hands::Click(length);
    ASSERT_EQ(QApplication::focusWidget(), length);
    hands::Type(QStringLiteral("9"));
    EXPECT_EQ(length->text(), QStringLiteral("9")) << "clicked into";
    hands::Press(Editor->DBNavigator1, TNavigateBtn::nbCancel);
    EXPECT_EQ(length->text(), shown);
    hands::Type(QStringLiteral("8"));
    EXPECT_EQ(length->text(), QStringLiteral("8")) << "typed after a cancel";
    hands::Press(Editor->DBNavigator1, TNavigateBtn::nbCancel);
    // A letter is refused at the key; a value refused on leaving comes
    // back selected, so that the next key replaces it.
    ASSERT_EQ(QApplication::focusWidget(), length);
    hands::Type(QStringLiteral("11,70x"));
    EXPECT_EQ(length->text(), QStringLiteral("11,70")) << "a letter in a length";
    hands::Type(QStringLiteral(",5"));
    EXPECT_EQ(hands::ErrorsShown([] { hands::Key(Qt::Key_Tab); }).size(), 1) << "the refused length";
    BackToEditor();
    ASSERT_TRUE(road::WaitUntil([length] { return QApplication::focusWidget() == length; }));
    EXPECT_EQ(length->selectedText(), QStringLiteral("11,70,5"));
    hands::Type(QStringLiteral("9"));
    EXPECT_EQ(length->text(), QStringLiteral("9")) << "typed after a refused value";
    hands::Press(Editor->DBNavigator1, TNavigateBtn::nbCancel);
  }

  // A row appended after the last, the first of the program's run: the
  // picker comes up for it and the keys stay with the row's thickness.
  // Given up, it leaves nothing in the next new row. What is typed stays
  // while the row is typed: a thickness before its type, one the type
  // lacks; the row is refused with the reason as it is stored so, and kept
  // as typed: without its drawing it would lose its thickness, with it the
  // type must have the thickness. A new row takes the type posted last,
  // and a thickness that type lacks, typed before the type is changed,
  // stays too.
  void ANewRowKeepsWhatIsTyped() {
    BackToEditor();
    TDataSet* rows = Editor->DmAnal()->fDrQuSuAna;
    TField* thickness = Editor->DmAnal()->fDrQuSuAnaThickness;
    const int row = Grid->GridModel()->rowCount();
    ClickCount(row - 1);
    hands::Key(Qt::Key_Down);
    ASSERT_EQ(rows->State(), dsInsert) << "no new row";
    QApplication::processEvents();
    EXPECT_TRUE(DrawingPicker() && DrawingPicker()->isVisible()) << "the picker for the new row";
    EXPECT_FALSE(DrawingPicker() && DrawingPicker()->isActiveWindow()) << "the picker took the keys";
    EXPECT_EQ(QApplication::activeWindow(), Editor);
    ASSERT_EQ(Grid->SelectedField(), thickness);
    hands::Type(QStringLiteral("8"));
    hands::Key(Qt::Key_Tab);
    EXPECT_EQ(Cell(row, "Thickness"), QStringLiteral("8"));
    hands::Key(Qt::Key_Escape);
    ASSERT_EQ(rows->State(), dsBrowse) << "the row was not given up";
    ClickCount(row - 1);
    hands::Key(Qt::Key_Down);
    ASSERT_EQ(rows->State(), dsInsert) << "no new row";
    EXPECT_EQ(Cell(row, "Thickness"), QString()) << "after a row given up";

    ASSERT_EQ(Grid->SelectedField(), thickness);
    hands::Type(QStringLiteral("8"));
    hands::Key(Qt::Key_Tab);
    EXPECT_EQ(Cell(row, "luTypeAbbreviation"), QString());
    EXPECT_EQ(Cell(row, "Thickness"), QStringLiteral("8")) << "typed before the type";
    hands::ClickDataCell(Grid, row, ColumnOf(Grid, QStringLiteral("luTypeAbbreviation")));
    hands::Type(QStringLiteral("B500A"));
    hands::Key(Qt::Key_Tab);
    EXPECT_EQ(Cell(row, "luTypeAbbreviation"), QStringLiteral("B500A"));
    EXPECT_EQ(Cell(row, "Thickness"), QStringLiteral("8")) << "once the type is chosen";
    EXPECT_EQ(Cell(row, "calcTypeDetTitle"), QStringLiteral("Φ8"));
    ASSERT_EQ(Grid->SelectedField(), thickness);
    hands::Type(QStringLiteral("32"));
    EXPECT_EQ(hands::ErrorsShown([] { hands::Key(Qt::Key_Tab); }), QStringList()) << "refused while typed";
    EXPECT_EQ(Cell(row, "Thickness"), QStringLiteral("32")) << "a thickness the type lacks";
    EXPECT_EQ(Cell(row, "calcTypeDetTitle"), QString());

    const QStringList before = StoredCounts(Sheet);
    EXPECT_EQ(hands::ErrorsShown([] { hands::Key(Qt::Key_Down); }),
              QStringList{QStringLiteral("Γραμμή χωρίς Σχέδιο δεν έχει Πάχος: δώστε το Σχέδιο της γραμμής ή σβήστε το Πάχος.")});
    BackToEditor();
    EXPECT_EQ(rows->State(), dsInsert) << "the row was given up";
    EXPECT_EQ(Cell(row, "Thickness"), QStringLiteral("32"));
    hands::ClickDataCell(Grid, row, ColumnOf(Grid, QStringLiteral("DrawingId")));
    hands::Type(QStringLiteral("1"));
    hands::Key(Qt::Key_Tab);
    EXPECT_EQ(hands::ErrorsShown([this] { hands::Press(Editor->DBNavigator1, TNavigateBtn::nbPost); }),
              QStringList{QStringLiteral("Ο Τύπος B500A δεν έχει Πάχος 32.")});
    BackToEditor();
    EXPECT_EQ(rows->State(), dsInsert) << "the row was given up";
    EXPECT_EQ(Cell(row, "luTypeAbbreviation"), QStringLiteral("B500A"));
    EXPECT_EQ(Cell(row, "Thickness"), QStringLiteral("32"));
    EXPECT_EQ(Grid->SelectedField(), thickness) << "the keys go to the thickness refused";
    EXPECT_EQ(StoredCounts(Sheet), before);
    // The thickness mended, the row is stored whole.
    hands::Type(QStringLiteral("10"));
    EXPECT_EQ(Typed(), QStringLiteral("10")) << "typed after the refused thickness";
    hands::Key(Qt::Key_Tab);
    hands::Press(Editor->DBNavigator1, TNavigateBtn::nbPost);
    const QString b500a = hands::Stored(QStringLiteral("FDrType"), QStringLiteral("Abbreviation"),
                                        QStringLiteral("B500A"), {QStringLiteral("Code")})
                              .value(0);
    const QStringList stored = hands::Stored(QStringLiteral("FDrQuSuAna"), QStringLiteral("QsId"), Sheet,
                                             {QStringLiteral("Id"), QStringLiteral("DrawingId"), QStringLiteral("Type"),
                                              QStringLiteral("Thickness")});
    EXPECT_TRUE(stored.contains(QStringLiteral("%1|1|%2|10").arg(row + 1).arg(b500a)))
        << stored.join(u' ').toStdString();

    // The next new row takes B500A; the user types 32 meaning to change the
    // type next, and does.
    ClickCount(row);
    hands::Key(Qt::Key_Down);
    ASSERT_EQ(rows->State(), dsInsert) << "no new row";
    EXPECT_EQ(Cell(row + 1, "luTypeAbbreviation"), QStringLiteral("B500A"));
    EXPECT_EQ(Cell(row + 1, "Thickness"), QStringLiteral("10"));
    ASSERT_EQ(Grid->SelectedField(), thickness);
    hands::Type(QStringLiteral("32"));
    EXPECT_EQ(hands::ErrorsShown([] { hands::Key(Qt::Key_Tab); }), QStringList()) << "refused at once";
    EXPECT_EQ(Cell(row + 1, "Thickness"), QStringLiteral("32"));
    hands::ClickDataCell(Grid, row + 1, ColumnOf(Grid, QStringLiteral("luTypeAbbreviation")));
    hands::Type(QStringLiteral("B500C"));
    hands::Key(Qt::Key_Tab);
    EXPECT_EQ(Cell(row + 1, "Thickness"), QStringLiteral("32"));
    EXPECT_EQ(Cell(row + 1, "calcTypeDetTitle"), QStringLiteral("Φ32"));
    hands::Key(Qt::Key_Escape);
    if (rows->State() != dsBrowse) hands::Key(Qt::Key_Escape);
    ASSERT_EQ(rows->State(), dsBrowse);

    // The sheet as it was, for the steps after.
    ClickCount(row);
    hands::Answers yes({mrYes});
    Application->UpdateActions();
    hands::Press(Editor->tlbStd, Editor->actDelete);
    EXPECT_EQ(StoredCounts(Sheet), before);
  }

  // Closed over a count typed and not left: the question; No keeps the
  // window with the count, Yes discards it.
  void ClosingOverATypedValue(bool TitleBar) {
    BackToEditor();
    const QStringList before = StoredCounts(Sheet);
    ClickCount(0);
    hands::Type(QStringLiteral("9"));
    const auto close = [this, TitleBar] {
      if (TitleBar)
        Editor->close();  // the title bar's button
      else
        hands::Press(Editor->tlbStd, Editor->actClose);
    };
    QStringList asked;
    {
      hands::Answers no({mrNo}, &asked);
      close();
      EXPECT_TRUE(road::WaitUntil([&asked] { return !asked.isEmpty(); }));
    }
    EXPECT_EQ(asked, QStringList{LoadStr(65258)});
    EXPECT_TRUE(Editor->isVisible()) << "No closed the window";
    EXPECT_EQ(Typed(), QStringLiteral("9"));
    EXPECT_EQ(Count(0), QStringLiteral("9"));
    asked.clear();
    {
      hands::Answers yes({mrYes}, &asked);
      close();
      EXPECT_TRUE(road::WaitUntil([this] { return !Editor->isVisible(); }));
    }
    EXPECT_EQ(asked, QStringList{LoadStr(65258)});
    EXPECT_EQ(StoredCounts(Sheet), before);
  }

  // Closed over a count its field refuses: the refusal is told, nothing is
  // asked, the window stays; the count mended, the question comes.
  void ClosingOverARefusedValue() {
    BackToEditor();
    ClickCount(0);
    hands::Type(QStringLiteral("y"));
    const QStringList errors = hands::ErrorsShown([this] { Editor->close(); });
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(Editor->isVisible()) << "closed over a refused value";
    BackToEditor();
    EXPECT_EQ(Typed(), QStringLiteral("y"));
    hands::Key(Qt::Key_Escape);
    hands::Key(Qt::Key_Escape);
    Editor->close();
    EXPECT_TRUE(road::WaitUntil([this] { return !Editor->isVisible(); })) << "nothing to ask, yet still open";
  }

  TFrmAnal* Editor;
  TDBMSGrid* Grid;
  int Sheet;
};

// The picker over a maximized editor: not over its window title, toolbar,
// title row or current row; within the screen.
void PickerLeavesEditorInSight(TFrmAnal* Editor, const char* When) {
  SCOPED_TRACE(When);
  TFrmSelectDrawing* picker = DrawingPicker();
  ASSERT_TRUE(picker && picker->isVisible());
  worksteps::ExpectPickerClearOfEditor(Editor);
}

void PickerBesideMaximizedEditor(TFrmAnal* Editor) {
  ASSERT_TRUE(road::WaitUntil([] { return DrawingPicker() && DrawingPicker()->isVisible(); })) << "no picker";
  EXPECT_TRUE(Editor->windowState() & Qt::WindowMaximized) << "the editor opens as it was left";
  TFrmSelectDrawing* picker = DrawingPicker();
  // A palette of the editor: the window system keeps it above the editor.
  EXPECT_EQ(picker->windowType(), Qt::Tool);
  ASSERT_TRUE(picker->windowHandle());
  EXPECT_EQ(picker->windowHandle()->transientParent(), Editor->windowHandle());
  QApplication::processEvents();
  testsupport::SavePicture(Editor, QStringLiteral("road_editing_maximized"));
  PickerLeavesEditorInSight(Editor, "opened");

  // Rows enough to run under the picker: the first row copied and pasted.
  Editor->activateWindow();
  ASSERT_TRUE(road::WaitUntil([Editor] { return QApplication::activeWindow() == Editor; }));
  hands::ClickDataCell(Editor->dgrAnal, 0, 1);
  hands::Press(Editor->tlbStd, Editor->actCopy);
  for (int i = 0; i < 30; ++i) {
    Application->UpdateActions();  // the editor's actions are brought up to date together
    hands::Press(Editor->tlbStd, Editor->actPaste);
  }
  EXPECT_EQ(Editor->dgrAnal->GridModel()->rowCount(), 39);
  hands::Key(Qt::Key_End, Qt::ControlModifier);
  QApplication::processEvents();
  PickerLeavesEditorInSight(Editor, "the last row");
  // A row appended at the end brings the picker up for it; the keys stay
  // with the row.
  hands::Key(Qt::Key_Down);
  ASSERT_TRUE(road::WaitUntil([Editor] { return Editor->DmAnal()->fDrQuSuAna->State() == dsInsert; })) << "no new row";
  QApplication::processEvents();
  EXPECT_TRUE(picker->isVisible()) << "the picker for the new row";
  EXPECT_EQ(QApplication::activeWindow(), Editor) << "the picker took the keys";
  hands::Type(QStringLiteral("8"));
  EXPECT_EQ(Editor->dgrAnal->InplaceEditor()->text(), QStringLiteral("8")) << "the thickness typed went elsewhere";
  PickerLeavesEditorInSight(Editor, "a new row");
  if (!qEnvironmentVariableIsEmpty("TV_PNG_DIR"))
    Editor->screen()->grabWindow(0).save(qEnvironmentVariable("TV_PNG_DIR") + QStringLiteral("/road_editing_maximized_screen.png"));
  hands::Key(Qt::Key_Escape);
  hands::Answers discard({mrYes});
  hands::Press(Editor->tlbStd, Editor->actClose);
}

TV_TEST_CHILD(road_editing) {
  return road::Walk(args, [](TFrmMain* main) {
    worksteps::MakeWorks(main, {kWork});
    TFrmErga* works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    worksteps::ShowSheetsOf(works, kWork);
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/slab.xml")), kSheet);
    const int sheet = worksteps::SheetKey(worksteps::WorkKey(kWork), kSheet);
    worksteps::InSheetEditor(works, kSheet, [sheet](TFrmAnal* e) {
      TEditingRoad road(e, sheet);
      road.ANewRowKeepsWhatIsTyped();
      road.TypingOverCells();
      road.TypingOverAPanel();
      e->close();
    });
    worksteps::InSheetEditor(works, kSheet, [sheet](TFrmAnal* e) { TEditingRoad(e, sheet).ClosingOverATypedValue(true); });
    worksteps::InSheetEditor(works, kSheet, [sheet](TFrmAnal* e) { TEditingRoad(e, sheet).ClosingOverATypedValue(false); });
    worksteps::InSheetEditor(works, kSheet, [sheet](TFrmAnal* e) { TEditingRoad(e, sheet).ClosingOverARefusedValue(); });
    // The user maximizes the editor; the next one opens so.
    worksteps::InSheetEditor(works, kSheet, [](TFrmAnal* e) {
      e->showMaximized();
      QApplication::processEvents();
      e->close();
    });
    worksteps::InSheetEditor(works, kSheet, [](TFrmAnal* e) { PickerBesideMaximizedEditor(e); });
  });
}

class EditingRoad : public road::RoadTest {};

TEST_F(EditingRoad, TheSheetEditorKeepsWhatIsTypedAndItsPickerStaysOutOfTheWay) {
  Run(QStringLiteral("road_editing"), {}, 120000);
}

}  // namespace
