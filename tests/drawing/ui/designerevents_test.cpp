// The designer used through the window system's own events: the mouse on
// the palette, the surface, the object tree and the inspector, keys typed
// into the inspector's editors, the window's close box.

// Mouse events go through the window, as a real click does (the widget under
// the pointer gets them, the buttons held are known to the application).
#define QTEST_QPA_MOUSE_HANDLING

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QListWidget>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "drawing/ui/drawinginspector.h"
#include "drawing/ui/drawingsurfaceview.h"
#include "drawing/ui/frmsaveasdrawing.h"
#include "base/controls/uedit.h"
#include "platform/vcl/comctrls.h"
#include "tests/common/uitestsupport.h"
#include "tests/drawing/ui/designerfixture.h"

using namespace programtest;
using testsupport::AnswerNextMessage;
using testsupport::SavePicture;
using testsupport::WhenModalShows;

namespace {

// Used as row indexes into lvPalette, so the order must be the order in which the palette lists
// its items.
enum PaletteItem { Diagonal, BackDiagonal, Horizontal, Vertical, AngleLine, Arc };

// Keeps what a drag that a widget starts carries: the offscreen platform
// ends every drag at once, so the test carries it to where it is dropped.
class DragCatcher : public QObject {
 public:
  explicit DragCatcher(QObject* source) { source->installEventFilter(this); }
  // Set when a QDrag that carries data is seen being deleted; it stays false when the press
  // started no drag.
  bool Started = false;
  // Every format is copied, since the drag's own QMimeData goes away with the drag.
  QMimeData Data;
  Qt::DropActions Actions;

 protected:
  // Always returns false, so every watched object still gets each of its events.
  bool eventFilter(QObject* watched, QEvent* e) override {
    // A child is announced before it is made: what it is shows later.
    if (e->type() == QEvent::ChildAdded) static_cast<QChildEvent*>(e)->child()->installEventFilter(this);
    // The drag is caught as it is about to be deleted, after it has ended; its data and actions
    // are still readable then.
    if (e->type() == QEvent::DeferredDelete)
      if (auto* drag = qobject_cast<QDrag*>(watched); drag && drag->mimeData()) {
        Started = true;
        for (const QString& f : drag->mimeData()->formats()) Data.setData(f, drag->mimeData()->data(f));
        Actions = drag->supportedActions();
      }
    return false;
  }
};

class DesignerEvents : public DesignerTest {
 protected:
  // Waits for exposure so events sent to the window reach its widgets, and makes the designer
  // active so the focus and keys go there.
  TFrmDBDesigner* Show() {
    TFrmDBDesigner* d = Open();
    d->Show();
    QApplication::setActiveWindow(d);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
    return d;
  }
  // QTest mouse calls on this QWindow go through the window system path chosen by
  // QTEST_QPA_MOUSE_HANDLING.
  QWindow* Window() const { return Designer->windowHandle(); }
  // A point of a widget in the window's coordinates.
  QPoint At(QWidget* w, QPoint p) const { return w->mapTo(Designer.get(), p); }
  // The centre of the item's rectangle in viewport coordinates, mapped into the window's
  // coordinates.
  QPoint PaletteItemAt(PaletteItem item) const {
    QListWidget* p = Designer->lvPalette;
    return At(p->viewport(), p->visualItemRect(p->item(item)).center());
  }
  void Click(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(Window(), Qt::LeftButton, mods, At(w, p));
  }
  void DoubleClick(QWidget* w, QPoint p) { QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(w, p)); }
  // Presses on a palette item and carries the drag it starts to `to` on the
  // surface (surface coordinates) where it is dropped.
  bool DragFromPalette(PaletteItem item, QPoint to) {
    // The catcher watches the palette and its children for this call only.
    DragCatcher catcher(Designer->lvPalette);
    QTest::mousePress(Window(), Qt::LeftButton, {}, PaletteItemAt(item));
    // The first pass lets the press start the drag; sending the pending DeferredDelete then
    // deletes the finished QDrag at once, so the catcher has seen it before Started is read.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No drag started: the button is released so that no later press finds it still held, and the
    // drop is reported as not done.
    if (!catcher.Started) {
      QTest::mouseRelease(Window(), Qt::LeftButton, {}, PaletteItemAt(item));
      return false;
    }
    QMimeData& mime = catcher.Data;
    const Qt::DropActions actions = catcher.Actions;
    // The drop point is mapped into the window, and the events are sent to the window, which hands
    // them to the widget under that point, as a real drop would.
    const QPointF over = At(Designer->DrawingSurfaceView, to);
    QDragEnterEvent enter(over.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Window(), &enter);
    QDragMoveEvent move(over.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Window(), &move);
    bool dropped = false;
    // The drop is sent only if the move was accepted, since a drag over a widget that refuses it
    // ends without a drop.
    if (move.isAccepted()) {
      QDropEvent drop(over, actions, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(Window(), &drop);
      dropped = drop.isAccepted();
    }
    // The button goes up where the drag ended; the drag took the release.
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, PaletteItemAt(item));
    QCoreApplication::processEvents();
    return dropped;
  }
  QPoint ScrollOffset() const {
    return QPoint(Designer->ScrollBox1->horizontalScrollBar()->value(),
                  Designer->ScrollBox1->verticalScrollBar()->value());
  }
  int Segments() const { return int(Designer->DrawingSurface->DrawingObjects().size()); }
  // Segment k in the surface's own order, the order the tree and the arrow keys are expected to
  // follow.
  TCustomDrawingObject* Segment(int k) const { return Designer->DrawingSurface->DrawingObjects().value(k); }
  // The inspector's value cell of a property.
  QModelIndex ValueCell(const char* property) {
    TInspectorItem* row = Designer->DrawingInspector->FindProperty(QString::fromLatin1(property));
    EXPECT_NE(row, nullptr) << property;
    // Column 1 is the value column of the property's row.
    return Designer->DrawingInspector->Model()->IndexOf(row, 1);
  }
  // Clicks a value cell in the inspector and types `text` (replacing what is there).
  void TypeInto(const char* property, const QString& text) {
    TDrawingInspector* ins = Designer->DrawingInspector;
    // A question or a dialog may have had the activation meanwhile.
    QApplication::setActiveWindow(Designer.get());
    const QModelIndex cell = ValueCell(property);
    // Scrolled first, so that the cell is on screen and its visual rectangle can be clicked.
    ins->scrollTo(cell);
    Click(ins->viewport(), ins->visualRect(cell).center());
    QWidget* editor = QApplication::focusWidget();
    // A click on a value cell of a typed property is expected to open a line edit with the focus.
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor)) << property;
    // Ctrl+A then Backspace empties the editor, so the typed text replaces the old value; an empty
    // text leaves the editor empty.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    testsupport::TypeText(editor, text);
  }
};

TEST_F(DesignerEvents, DraggedPaletteItemsGoWhereTheyAreDropped) {
  Show();
  // The drop point sets where the first segment lies: its left and top equal the point in surface
  // coordinates.
  ASSERT_TRUE(DragFromPalette(Horizontal, QPoint(300, 200)));
  ASSERT_EQ(Segments(), 1);
  EXPECT_EQ(Segment(0)->Left(), 300);
  EXPECT_EQ(Segment(0)->Top(), 200);
  ASSERT_TRUE(DragFromPalette(Vertical, QPoint(450, 400)));
  ASSERT_EQ(Segments(), 2);
  // The second segment is dropped elsewhere but is expected to start where the first one ends, so
  // the drop point does not decide where a later segment starts.
  EXPECT_EQ(Segment(1)->GetStartPoint(), Segment(0)->GetEndPoint());
  EXPECT_EQ(Designer->ObjTree->topLevelItemCount(), 2);
}

TEST_F(DesignerEvents, ADropOnAScrolledSurfaceLandsUnderThePointer) {
  Show();
  Designer->ScrollBox1->horizontalScrollBar()->setValue(200);
  Designer->ScrollBox1->verticalScrollBar()->setValue(150);
  // The offset is read back rather than assumed, since a scroll bar may clamp the value; the
  // ASSERT makes sure the surface did scroll.
  const QPoint offset = ScrollOffset();
  ASSERT_NE(offset, QPoint());
  // The drop lands at offset plus (100, 80) in surface coordinates, i.e. (100, 80) on screen from
  // the visible corner, so with offset (200, 150) the segment is expected at (300, 230).
  ASSERT_TRUE(DragFromPalette(Diagonal, offset + QPoint(100, 80)));
  ASSERT_EQ(Segments(), 1);
  EXPECT_EQ(Segment(0)->Left(), offset.x() + 100);
  EXPECT_EQ(Segment(0)->Top(), offset.y() + 80);
}

TEST_F(DesignerEvents, DoubleClickOnThePaletteInsertsAtTheCorner) {
  Show();
  DoubleClick(Designer->lvPalette->viewport(),
              Designer->lvPalette->visualItemRect(Designer->lvPalette->item(Horizontal)).center());
  ASSERT_EQ(Segments(), 1);
  EXPECT_EQ(Segment(0)->Left(), 0);
  EXPECT_EQ(Segment(0)->Top(), 0);
  // An empty error list shows that no exception reached the application's handler.
  EXPECT_TRUE(TakeErrors().isEmpty());
}

TEST_F(DesignerEvents, ClickingASegmentOrItsTreeNodeSelectsIt) {
  Show();
  ASSERT_TRUE(DragFromPalette(Horizontal, QPoint(100, 100)));
  ASSERT_TRUE(DragFromPalette(Vertical, QPoint(0, 0)));
  TCustomDrawingObject* first = Segment(0);
  // A point 5 pixels inside the segment's left end, at half its height, hits the line itself.
  Click(Designer->DrawingSurfaceView, QPoint(first->Left() + 5, first->Top() + first->Height() / 2));
  EXPECT_EQ(Designer->DrawingSurface->Sizer()->Control(), first);
  EXPECT_EQ(Designer->ObjTree->currentItem(), Designer->ObjTree->topLevelItem(0));
  // The inspector's first root child holds the categories; its second child is captioned with the
  // kind of the selected segment.
  EXPECT_EQ(Designer->DrawingInspector->Model()->Root()->Children[0]->Children[1]->Caption,
            QStringLiteral("Οριζόντια γραμμή"));
  QTreeWidgetItem* second = Designer->ObjTree->topLevelItem(1);
  Click(Designer->ObjTree->viewport(), Designer->ObjTree->visualItemRect(second).center());
  EXPECT_EQ(Designer->DrawingSurface->Sizer()->Control(), Segment(1));
  EXPECT_EQ(Designer->DrawingInspector->Model()->Root()->Children[0]->Children[1]->Caption,
            QStringLiteral("Κατακόρυφη γραμμή"));
}

TEST_F(DesignerEvents, ValuesTypedInTheInspectorReachTheSegment) {
  Show();
  ASSERT_TRUE(DragFromPalette(Horizontal, QPoint(100, 100)));
  ASSERT_TRUE(DragFromPalette(Vertical, QPoint(0, 0)));
  Click(Designer->ObjTree->viewport(), Designer->ObjTree->visualItemRect(Designer->ObjTree->topLevelItem(0)).center());
  TCustomDrawingObject* first = Segment(0);
  TypeInto("Left", QStringLiteral("40"));
  // Return commits the value, which is expected to move the segment and keep the next one chained
  // to its end.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(first->Left(), 40);
  EXPECT_EQ(Segment(1)->GetStartPoint(), first->GetEndPoint());
  TypeInto("Width", QStringLiteral("151"));
  // Tab commits too, by leaving the editor.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(first->Width(), 151);
  TypeInto("Formula", QStringLiteral("a+b"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCoreApplication::processEvents();
  // Formula is a property of the surface, not of a segment, and is expected to reach it the same
  // way.
  EXPECT_EQ(Designer->DrawingSurface->Formula(), QStringLiteral("a+b"));
  EXPECT_TRUE(TakeErrors().isEmpty());
}

TEST_F(DesignerEvents, AfterASegmentIsDraggedTheInspectorKeepsItsRowAndTheKeysStayWithTheSurface) {
  Show();
  ASSERT_TRUE(DragFromPalette(Horizontal, QPoint(100, 100)));
  ASSERT_TRUE(DragFromPalette(Vertical, QPoint(0, 0)));
  QWidget* view = Designer->DrawingSurfaceView;
  TDrawingInspector* ins = Designer->DrawingInspector;
  TCustomDrawingObject* a = Segment(0);
  Click(Designer->ObjTree->viewport(), Designer->ObjTree->visualItemRect(Designer->ObjTree->topLevelItem(0)).center());
  TypeInto("Left", QStringLiteral("110"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCoreApplication::processEvents();
  // The inspector row of Left, remembered to check that dragging the segment does not move the
  // selection to another row.
  const int row = ins->SelectedRow();

  // Left was typed as 110 and Top came from the drop at 100, so a drag by (20, 10) is expected to
  // end at (130, 110).
  const QPoint grab(a->Left() + 5, a->Top() + a->Height() / 2);
  QTest::mousePress(Window(), Qt::LeftButton, {}, At(view, grab));
  QTest::mouseMove(Window(), At(view, grab + QPoint(10, 5)));
  QTest::mouseMove(Window(), At(view, grab + QPoint(20, 10)));
  QTest::mouseRelease(Window(), Qt::LeftButton, {}, At(view, grab + QPoint(20, 10)));
  EXPECT_EQ(a->Left(), 130);
  EXPECT_EQ(a->Top(), 110);
  EXPECT_EQ(Segment(1)->GetStartPoint(), a->GetEndPoint());
  EXPECT_EQ(ins->SelectedRow(), row);
  // The inspector's displayed value follows the drag.
  EXPECT_EQ(TInspectorModel::DisplayText(ins->FindProperty(QStringLiteral("Left"))), QStringLiteral("130"));
  EXPECT_EQ(QApplication::focusWidget(), view);

  // With the focus on the surface, Right is expected to select the next segment, and Delete then
  // removes it and returns the selection to the first.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(Designer->DrawingSurface->Sizer()->Control(), Segment(1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  QCoreApplication::processEvents();
  EXPECT_EQ(Segments(), 1);
  EXPECT_EQ(Designer->ObjTree->topLevelItemCount(), 1);
  EXPECT_EQ(Designer->DrawingSurface->Sizer()->Control(), a);
}

TEST_F(DesignerEvents, ADirectionOrUnitChosenInTheListShowsAtOnce) {
  Show();
  ASSERT_TRUE(DragFromPalette(Horizontal, QPoint(100, 100)));
  ASSERT_TRUE(DragFromPalette(AngleLine, QPoint(0, 0)));
  TDrawingInspector* ins = Designer->DrawingInspector;
  auto* angle = qobject_cast<TAngleLineDraw*>(Segment(1));
  Click(ins->viewport(), ins->visualRect(ValueCell("AngleUnits")).center());
  ASSERT_TRUE(qobject_cast<QComboBox*>(QApplication::focusWidget()));
  // Down picks the next unit in the list, expected to be radians; the angle is then expected as
  // π/4, so its value is converted to the new unit, not kept as the same number.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(angle->AngleUnits(), auRadians);
  EXPECT_NEAR(angle->Angle(), M_PI / 4, 1e-12);

  Click(Designer->ObjTree->viewport(), Designer->ObjTree->visualItemRect(Designer->ObjTree->topLevelItem(0)).center());
  Click(ins->viewport(), ins->visualRect(ValueCell("LineDirection")).center());
  ASSERT_TRUE(qobject_cast<QComboBox*>(QApplication::focusWidget()));
  // Down on the direction makes the horizontal line vertical; the tree's text and the chain to the
  // next segment are expected to follow at once.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(qobject_cast<TLineDraw*>(Segment(0))->LineDirection(), ldVertical);
  EXPECT_EQ(Designer->ObjTree->topLevelItem(0)->text(0), QStringLiteral("Κατακόρυφη γραμμή"));
  EXPECT_EQ(Segment(1)->GetStartPoint(), Segment(0)->GetEndPoint());
  EXPECT_TRUE(TakeErrors().isEmpty());
}

TEST_F(DesignerEvents, TheLongestKindShowsWholeInTheTreeAndTheInspector) {
  Show();
  ASSERT_TRUE(DragFromPalette(BackDiagonal, QPoint(100, 100)));
  TDrawingInspector* ins = Designer->DrawingInspector;
  TCustomDrawingObject* a = Segment(0);
  // A click just inside the value cell's top-left corner toggles DrawBack, giving the segment its
  // longest kind text.
  Click(ins->viewport(), ins->visualRect(ValueCell("DrawBack")).topLeft() + QPoint(10, 4));
  ASSERT_TRUE(a->DrawBack());
  SavePicture(Designer.get(), QStringLiteral("designer-long-texts"));
  const QString kind = QStringLiteral("Πίσω διαγώνιος γραμμή με αντίθετη φορά");
  ASSERT_EQ(a->GetKindText(), kind);
  QTreeWidgetItem* node = Designer->ObjTree->topLevelItem(0);
  // The tree's item must be at least as wide as the text in the tree's font, so the kind is not
  // cut.
  EXPECT_GE(Designer->ObjTree->visualItemRect(node).width(), QFontMetrics(Designer->ObjTree->font()).horizontalAdvance(kind));
  TInspectorItem* category = ins->Model()->Root()->Children[0]->Children[1].get();
  ASSERT_EQ(category->Caption, kind);
  // The category row is measured with a bold font, as it is expected to be drawn.
  QFont bold = ins->font();
  bold.setBold(true);
  EXPECT_GE(ins->visualRect(ins->Model()->IndexOf(category)).width(), QFontMetrics(bold).horizontalAdvance(kind));
  // The value column must be wider than the direction's text, so it is not cut either.
  EXPECT_GT(ins->visualRect(ValueCell("LineDirection")).width(),
            QFontMetrics(ins->font()).horizontalAdvance(QStringLiteral("Πίσω διαγώνιος γραμμή")));
}

// The toolbar button bound to the action, or null when no button is.
QToolButton* ToolButton(TFrmBasicDesigner* d, TAction* action) {
  for (QToolButton* b : d->tlbStd->findChildren<QToolButton*>())
    if (b->defaultAction() == action) return b;
  return nullptr;
}

// A stored drawing with a value typed into the inspector and not yet left:
// commands that take no focus work on the drawing with that value.
class PendingInspectorValue : public DesignerEvents {
 protected:
  void SetUp() override {
    DesignerEvents::SetUp();
    Show();
    ASSERT_TRUE(DragFromPalette(Horizontal, QPoint(100, 100)));
    // Saved through save-as as drawing 5, so each later Save writes drawing 5 and the test starts
    // from an unmodified drawing.
    WhenModalShows<TFrmSaveAsDrawing>([](TFrmSaveAsDrawing* f) {
      f->edtId->SetValue(5);
      f->actOK->Execute();
    });
    Designer->actSaveAsDrawing->trigger();
    // The save-as dialog took the activation; it is given back to the designer before typing.
    QApplication::setActiveWindow(Designer.get());
    ASSERT_FALSE(Designer->Controller()->IsModified());
  }
  // The stored data of drawing 5, or an empty string when there is no such row.
  QString Stored() {
    auto t = Table(QStringLiteral("FDrawing"));
    return t->FindKey({5}) ? t->FieldByName(QStringLiteral("Data"))->AsString() : QString();
  }
};

TEST_F(PendingInspectorValue, GoesIntoTheDrawingBeforeSaveCloseAndNew) {
  // Save from the toolbar: the button takes no focus, the editor stays open.
  TypeInto("Top", QStringLiteral("60"));
  QToolButton* save = ToolButton(Designer.get(), Designer->actSaveDrawing);
  ASSERT_TRUE(save);
  Click(save, save->rect().center());
  EXPECT_EQ(Segment(0)->Top(), 60);
  // The value still open in the editor went into the segment before the drawing was saved.
  EXPECT_TRUE(Stored().contains(QStringLiteral("Top = 60")));
  EXPECT_FALSE(Designer->Controller()->IsModified());

  // The close box and Ctrl+N ask before the typed value goes.
  TypeInto("Top", QStringLiteral("70"));
  QString asked;
  AnswerNextMessage(mrCancel, &asked);
  // The question answered Cancel keeps the window, yet the typed 70 has already gone into the
  // segment.
  Designer->close();
  EXPECT_EQ(asked, QStringLiteral("Αποθήκευση αλλαγών στο σχέδιο \"Ατιτλο\";"));
  EXPECT_TRUE(Designer->isVisible());
  EXPECT_EQ(Segment(0)->Top(), 70);

  TypeInto("Width", QStringLiteral("81"));
  asked.clear();
  AnswerNextMessage(mrYes, &asked);
  // Answered Yes, Ctrl+N saves with the typed width before it empties the surface.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_FALSE(asked.isEmpty());
  EXPECT_EQ(Segments(), 0);
  EXPECT_TRUE(Stored().contains(QStringLiteral("Width = 81")));
  EXPECT_TRUE(TakeErrors().isEmpty());
}

TEST_F(PendingInspectorValue, ARefusedOneStopsTheCommandAndStaysInTheEditor) {
  // The formula check is replaced so that any formula containing x is refused; TearDown clears it
  // again.
  DrawingFormulaCheck() = [](const QString& formula, const QStringList&) {
    if (formula.contains(QLatin1Char('x'))) throw Exception(QStringLiteral("Άγνωστη μεταβλητή x"));
  };
  TypeInto("Formula", QStringLiteral("a+x"));
  QWidget* editor = QApplication::focusWidget();
  QToolButton* save = ToolButton(Designer.get(), Designer->actSaveDrawing);
  Click(save, save->rect().center());
  // The refused value stops the save: the error reaches the handler, nothing is stored, and the
  // focus and the text stay in the editor.
  EXPECT_EQ(TakeErrors(), QStringList{QStringLiteral("Άγνωστη μεταβλητή x")});
  EXPECT_FALSE(Stored().contains(QStringLiteral("Formula")));
  EXPECT_EQ(QApplication::focusWidget(), editor);
  EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), QStringLiteral("a+x"));
  // Corrected, it is stored.
  QTest::keyClick(editor, Qt::Key_Backspace);
  QTest::keyClick(editor, Qt::Key_A);
  Click(save, save->rect().center());
  EXPECT_TRUE(TakeErrors().isEmpty());
  EXPECT_TRUE(Stored().contains(QStringLiteral("Formula = 'a+a'")));
}


TEST_F(PendingInspectorValue, ANumberLeftEmptyIsRefusedInTheWordsOfTheConversion) {
  TCustomDrawingObject* a = Segment(0);
  const int width = a->Width();
  TypeInto("Width", QString());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCoreApplication::processEvents();
  // An empty number is refused with the conversion's own message, and the width keeps its old
  // value.
  EXPECT_EQ(TakeErrors(), QStringList{QStringLiteral("Το '' δεν είναι έγκυρος ακέραιος αριθμός")});
  EXPECT_EQ(a->Width(), width);

  // Left in the editor, it stops Save until it is a number.
  TypeInto("Top", QStringLiteral("-"));
  QToolButton* save = ToolButton(Designer.get(), Designer->actSaveDrawing);
  Click(save, save->rect().center());
  // A lone minus sign is not a number either, so Save stops, the top stays at 100 from the drop,
  // and the drawing stays unmodified.
  EXPECT_EQ(TakeErrors(), QStringList{QStringLiteral("Το '-' δεν είναι έγκυρος ακέραιος αριθμός")});
  EXPECT_EQ(a->Top(), 100);
  EXPECT_FALSE(Designer->Controller()->IsModified());
  // The 8 is added after the minus sign still in the editor, giving -8, which Save accepts.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_8);
  Click(save, save->rect().center());
  EXPECT_TRUE(TakeErrors().isEmpty());
  EXPECT_EQ(a->Top(), -8);
  EXPECT_TRUE(Stored().contains(QStringLiteral("Top = -8")));
}

}  // namespace
