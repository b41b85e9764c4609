// The drawing surface: children and their order, bounds, chaining after
// moves and sizes, selection, keys and the deferred deletion.

#include <gtest/gtest.h>

#include "tests/drawing/ui/viewfixture.h"
#include "platform/vcl/application.h"

using namespace drawingtest;

namespace {

// A point of the segment that no label covers, so a press there reaches it.
QPoint PointOn(TCustomDrawingSurface& s, TLightControl* c) {
  const TRect r = c->BoundsRect();
  // Rows are scanned from the top and columns from the right, and the first point whose hit test
  // returns the control itself wins, so spots covered by a label are skipped.
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Right - 1; x >= r.Left; --x)
      if (s.ControlAtHostPos({x, y}) == c) return {x, y};
  ADD_FAILURE() << "no free point on the control";
  return {};
}

// line a: (100,100) -> (200,100); line b: -> (300,100); line c: down 60.
struct TChain {
  TDrawingSurface s;
  TLineDraw* a;
  TLineDraw* b;
  TLineDraw* c;
  QStringList events;

  TChain() {
    s.resize(600, 400);
    // Top 94 with height 13 puts the line on y 100. The last argument true chains a segment to the
    // one before, so only the lengths given for b and c count: b runs 200 to 300 and c runs from
    // (300,100) down to (300,160).
    a = AddLine(s, ldHorizontal, {100, 94, 100, 13});
    b = AddLine(s, ldHorizontal, {0, 0, 100, 13}, true);
    c = AddLine(s, ldVertical, {0, 0, 13, 60}, true);
    // Every deletion is recorded so tests can check that the after-delete event came exactly once
    // or not at all.
    s.OnAfterDeleteObject = [this](QObject* sender) {
      EXPECT_EQ(sender, &s);
      events << QStringLiteral("after delete");
    };
  }
  // A press and release on a free point of the control selects it.
  void Select(TLightControl* control) {
    const QPoint at = PointOn(s, control);
    SendMouse(s, QEvent::MouseButtonPress, at);
    SendMouse(s, QEvent::MouseButtonRelease, at);
  }
};

TEST(SurfaceChildren, SegmentsAndLabelsAlternate) {
  TChain t;
  // Each segment is followed by its label, so three segments make 6 children, with c at 4 and its
  // label at 5. Next and Prev skip labels: after a's label comes b, before b's label comes b
  // itself. A control that is not a child gives nullptr and -1.
  EXPECT_EQ(t.s.ControlCount(), 6);
  EXPECT_EQ(t.s.IndexOfChild(t.c), 4);
  EXPECT_EQ(t.s.IndexOfChild(t.c->Label()), 5);
  EXPECT_EQ(t.s.FirstDrawingObject(), t.a);
  EXPECT_EQ(t.s.NextDrawingObject(t.a), t.b);
  EXPECT_EQ(t.s.NextDrawingObject(t.a->Label()), t.b);
  EXPECT_EQ(t.s.PrevDrawingObject(t.b->Label()), t.b);
  EXPECT_EQ(t.s.PrevDrawingObject(t.a), nullptr);
  EXPECT_EQ(t.s.NextDrawingObject(t.c), nullptr);
  TLineDraw stray(nullptr);
  EXPECT_EQ(t.s.NextDrawingObject(&stray), nullptr);
  EXPECT_EQ(t.s.IndexOfChild(&stray), -1);
  EXPECT_EQ(t.b->GetStartPoint(), QPoint(200, 100));
  EXPECT_EQ(t.c->GetStartPoint(), QPoint(300, 100));
  EXPECT_EQ(t.c->GetEndPoint(), QPoint(300, 160));
}

TEST(SurfaceChildren, DrawingBoundsTakeSegmentsAndShownLabels) {
  TDrawingSurface s;
  // An empty surface has the default TRect as its bounds.
  EXPECT_EQ(s.GetDrawingBounds(), TRect());
  EXPECT_TRUE(s.IsDrawingEmpty());
  TLineDraw* l = AddLine(s, ldHorizontal, {100, 100, 50, 13});
  l->SetLabelLeft(300);
  l->SetLabelTop(20);
  const TRect label = l->Label()->BoundsRect();
  // The bounds join the segment (100,100)-(150,113) with the label at (300,20): left 100, top 20,
  // right 300 plus the label's width, bottom 113.
  EXPECT_EQ(s.GetDrawingBounds(), (TRect{100, 20, 300 + label.Width(), 113}));
  l->SetLabelVisible(false);
  // A hidden label no longer counts, leaving just the segment.
  EXPECT_EQ(s.GetDrawingBounds(), (TRect{100, 100, 150, 113}));
  l->SetLabelCaption(QStringLiteral("x"));
  // Top is 20 again, so the label counts once more after its caption is set.
  EXPECT_EQ(s.GetDrawingBounds().Left, 100);
  EXPECT_EQ(s.GetDrawingBounds().Top, 20);
  s.SetFormula(QStringLiteral("a*2"));
  // ClearDrawing removes every child and the formula with them.
  s.ClearDrawing();
  EXPECT_TRUE(s.IsDrawingEmpty());
  EXPECT_EQ(s.ControlCount(), 0);
  EXPECT_TRUE(s.Formula().isEmpty());
}

TEST(SurfaceEditing, MovingASegmentDragsItsChain) {
  TChain t;
  const QPoint from = PointOn(t.s, t.b);
  // Dragging b by (10,20) moves the whole chain with it: a, b and c all shift by the same offset.
  Drag(t.s, from, from + QPoint(10, 20));
  EXPECT_EQ(t.s.Sizer()->Control(), t.b);
  EXPECT_EQ(t.a->GetStartPoint(), QPoint(110, 120));
  EXPECT_EQ(t.b->GetStartPoint(), QPoint(210, 120));
  EXPECT_EQ(t.c->GetStartPoint(), QPoint(310, 120));
  EXPECT_EQ(t.c->GetEndPoint(), QPoint(310, 180));
  EXPECT_FALSE(t.s.Sizing());
}

TEST(SurfaceEditing, LengtheningASegmentShiftsItsFollowers) {
  TChain t;
  t.Select(t.b);
  const int labelLeft = t.b->LabelLeft();
  QStringList events;
  t.s.OnSizerStartSize = [&](QObject* sender) {
    EXPECT_EQ(sender, t.s.Sizer());
    EXPECT_TRUE(t.s.Sizing());
    events << QStringLiteral("start");
  };
  t.s.OnSizerEndSize = [&](QObject*) { events << QStringLiteral("end"); };
  // The point at the right end of b, halfway down, is expected to be handle 3.
  const QPoint handle(t.b->Left() + t.b->Width(), t.b->Top() + t.b->Height() / 2);
  ASSERT_EQ(t.s.Sizer()->HandleAt(handle), 3);
  // Dragging that handle 20 to the right makes b 120 wide. c's start follows b's new end at 320, a
  // stays put, and b's label moves by half the change.
  Drag(t.s, handle, handle + QPoint(20, 0));
  EXPECT_EQ(events, QStringList({"start", "end"}));
  EXPECT_EQ(t.b->Width(), 120);
  EXPECT_EQ(t.b->GetEndPoint(), QPoint(320, 100));
  EXPECT_EQ(t.c->GetStartPoint(), QPoint(320, 100));
  EXPECT_EQ(t.a->GetEndPoint(), QPoint(200, 100));
  EXPECT_EQ(t.b->LabelLeft(), labelLeft + 10);  // half the change
}

TEST(SurfaceEditing, ChangesByCodeSettleTheChainAroundTheSelection) {
  TChain t;
  t.Select(t.c);
  // With c selected, a is made 150 long and 5 lower. The chain settles back onto c, so a's end
  // returns to (200,100) and its start becomes 50.
  t.a->SetBounds(t.a->Left(), t.a->Top() + 5, 150, t.a->Height());  // longer and lower
  // The selection stays and pulls its chain back to it: a keeps its new length.
  EXPECT_EQ(t.a->Width(), 150);
  EXPECT_EQ(t.a->GetStartPoint(), QPoint(50, 100));
  EXPECT_EQ(t.a->GetEndPoint(), QPoint(200, 100));
  EXPECT_EQ(t.c->GetStartPoint(), QPoint(300, 100));

  TChain u;
  u.b->SetShiftToSibling(false);
  // With b's shift off and nothing selected, moving b leaves c where it was.
  u.b->SetBounds(400, 300, 100, 13);  // nothing selected: no chaining
  EXPECT_EQ(u.c->GetStartPoint(), QPoint(300, 100));
  u.Select(u.b);
  u.b->SetShiftToSibling(true);  // snaps back to a, and c follows
  EXPECT_EQ(u.b->GetStartPoint(), QPoint(200, 100));
  EXPECT_EQ(u.c->GetStartPoint(), QPoint(300, 100));
  // Drawing back turns b around: it runs from a's end at 200 back to 100, and c now starts at 100.
  u.b->SetDrawBack(true);  // now runs right to left from a's end
  EXPECT_EQ(u.b->GetStartPoint(), QPoint(200, 100));
  EXPECT_EQ(u.b->GetEndPoint(), QPoint(100, 100));
  EXPECT_EQ(u.c->GetStartPoint(), QPoint(100, 100));
}

TEST(SurfaceSelection, PensMarkTheSelectionAndKeysMoveIt) {
  TChain t;
  QStringList events;
  // The sizer's set event fires once when the selection is made.
  t.s.OnSizerSetControl = [&](QObject* sender) {
    EXPECT_EQ(sender, t.s.Sizer());
    events << QStringLiteral("set");
  };
  t.Select(t.b);
  EXPECT_EQ(events, QStringList({"set"}));
  // The selected segment is drawn 2 wide in red, the others 1 wide in black.
  EXPECT_EQ(t.b->PenWidth(), 2);
  EXPECT_EQ(t.b->PenColor(), clRed);
  EXPECT_EQ(t.a->PenWidth(), 1);
  EXPECT_EQ(t.a->PenColor(), clBlack);
  // b's label moves to the last place, which takes c from index 4 to 3.
  EXPECT_EQ(t.s.IndexOfChild(t.b->Label()), 5);  // brought to the front
  EXPECT_EQ(t.s.IndexOfChild(t.c), 3);
  EXPECT_TRUE(t.b->Focused());

  // Right moves the selection and the focus on to the next segment.
  SendKey(t.s, Qt::Key_Right);
  EXPECT_EQ(t.s.Sizer()->Control(), t.c);
  EXPECT_TRUE(t.c->Focused());
  SendKey(t.s, Qt::Key_Down);  // the last: nothing happens
  EXPECT_EQ(t.s.Sizer()->Control(), t.c);
  // Up and Left each step back, so two steps from c end on a.
  SendKey(t.s, Qt::Key_Up);
  SendKey(t.s, Qt::Key_Left);
  EXPECT_EQ(t.s.Sizer()->Control(), t.a);
  EXPECT_EQ(t.b->PenWidth(), 1);
  // Escape hands the sizer to the surface itself, clears the focus and leaves every pen at width
  // 1.
  SendKey(t.s, Qt::Key_Escape);
  EXPECT_EQ(t.s.Sizer()->Control(), &t.s);
  EXPECT_EQ(t.s.FocusedControl(), nullptr);
  EXPECT_EQ(t.a->PenWidth(), 1);
}

TEST(SurfaceSelection, DraggedLabelKeepsItsPlace) {
  TChain t;
  TAngleStaticText* label = t.b->Label();
  const QPoint from = PointOn(t.s, label);
  // Dragging the label selects it and moves only the label. The stored LabelLeft and LabelTop
  // follow its new place and AutoSize stays on.
  Drag(t.s, from, from + QPoint(30, -40));
  EXPECT_EQ(t.s.Sizer()->Control(), label);
  EXPECT_EQ(QPoint(t.b->LabelLeft(), t.b->LabelTop()), QPoint(label->Left(), label->Top()));
  EXPECT_TRUE(label->AutoSize());
  // The segment itself did not move.
  EXPECT_EQ(t.b->GetStartPoint(), QPoint(200, 100));
}

TEST(SurfaceDeletion, TheOnlySegmentLeavesAnEmptyDrawing) {
  TDrawingSurface s;
  TLineDraw* l = AddLine(s, ldHorizontal, {10, 10, 100, 13});
  int after = 0;
  s.OnAfterDeleteObject = [&](QObject*) { ++after; };
  SendMouse(s, QEvent::MouseButtonPress, PointOn(s, l));
  SendMouse(s, QEvent::MouseButtonRelease, PointOn(s, l));
  SendKey(s, Qt::Key_Delete);
  EXPECT_EQ(s.Sizer()->Control(), &s);
  // Deletion is deferred: the segment is still a child right after the key, and only processing
  // the queued events frees it and fires the after-delete event once.
  EXPECT_EQ(s.IndexOfChild(l), 0);  // freed only once the key handler returned
  QCoreApplication::processEvents();
  EXPECT_TRUE(s.IsDrawingEmpty());
  EXPECT_EQ(s.ControlCount(), 0);
  EXPECT_EQ(after, 1);
}

TEST(SurfaceDeletion, FirstSegmentSelectsTheSecondWhichStays) {
  TChain t;
  t.Select(t.a);
  SendKey(t.s, Qt::Key_Delete);
  // Deleting the first segment selects the second, which keeps its place at (200,100) instead of
  // moving back to 100.
  EXPECT_EQ(t.s.Sizer()->Control(), t.b);
  QCoreApplication::processEvents();
  EXPECT_EQ(t.events, QStringList({"after delete"}));
  EXPECT_EQ(t.s.IndexOfChild(t.b), 0);
  EXPECT_EQ(t.b->GetStartPoint(), QPoint(200, 100));
  EXPECT_EQ(t.c->GetStartPoint(), QPoint(300, 100));
}

TEST(SurfaceDeletion, MiddleSegmentClosesTheGap) {
  TChain t;
  t.Select(t.b);
  SendKey(t.s, Qt::Key_Delete);
  // Deleting b selects c and joins it to a's end, so c moves back by b's length to start at 200.
  EXPECT_EQ(t.s.Sizer()->Control(), t.c);
  QCoreApplication::processEvents();
  EXPECT_EQ(t.s.ControlCount(), 4);
  EXPECT_EQ(t.c->GetStartPoint(), QPoint(200, 100));
  EXPECT_EQ(t.c->GetEndPoint(), QPoint(200, 160));
}

TEST(SurfaceDeletion, LastSegmentSelectsThePrevious) {
  TChain t;
  t.Select(t.c);
  SendKey(t.s, Qt::Key_Delete);
  // Deleting the last segment selects the one before it.
  EXPECT_EQ(t.s.Sizer()->Control(), t.b);
  QCoreApplication::processEvents();
  EXPECT_EQ(t.s.ControlCount(), 4);
  EXPECT_EQ(t.b->GetStartPoint(), QPoint(200, 100));
}

TEST(SurfaceDeletion, RefusedByTheHandlerChangesNothing) {
  TChain t;
  QStringList shown;
  // The exception thrown by OnBeforeDeleteObject reaches Application->OnException, which records
  // its text; the hook is reset afterwards.
  Application->OnException = [&](const std::exception& e) { shown << QString::fromUtf8(e.what()); };
  t.s.OnBeforeDeleteObject = [&](QObject* sender, TCustomDrawingObject* victim) {
    EXPECT_EQ(sender, t.b);
    EXPECT_EQ(victim, t.b);
    throw Exception(QStringLiteral("read only"));
  };
  t.s.SetReadOnly(true);
  const QPoint from = PointOn(t.s, t.b);
  // Read-only turns the sizer off, so the drag selects b but moves nothing.
  Drag(t.s, from, from + QPoint(10, 10));  // the sizer is off: nothing moves
  EXPECT_EQ(t.s.Sizer()->Control(), t.b);
  EXPECT_EQ(t.b->GetStartPoint(), QPoint(200, 100));
  SendKey(t.s, Qt::Key_Delete);
  QCoreApplication::processEvents();
  Application->OnException = nullptr;
  EXPECT_EQ(shown, QStringList({"read only"}));
  EXPECT_EQ(t.s.Sizer()->Control(), t.b);
  EXPECT_EQ(t.s.ControlCount(), 6);
  EXPECT_TRUE(t.events.isEmpty());
}

TEST(SurfaceDeletion, AMessageForASegmentAlreadyGoneDoesNothing) {
  TChain t;
  t.Select(t.c);
  SendKey(t.s, Qt::Key_Delete);
  // The drawing is cleared while the delete message is still queued, so the message finds nothing
  // to free.
  t.s.ClearDrawing();  // the segment goes before the message arrives
  QCoreApplication::processEvents();
  EXPECT_TRUE(t.events.isEmpty());
  EXPECT_TRUE(t.s.IsDrawingEmpty());
}

// The message names the segment by its address: a segment made after the
// one deleted went, perhaps at the same address, must not be freed by it.
TEST(SurfaceDeletion, AMessageNeverFreesASegmentMadeAfterIt) {
  TChain t;
  t.Select(t.c);
  SendKey(t.s, Qt::Key_Delete);
  // The old address is kept to report whether a new line took it; the flag appears only in the
  // failure message.
  const quintptr gone = reinterpret_cast<quintptr>(t.c);
  t.s.ClearDrawing();
  bool reused = false;
  QList<TLineDraw*> lines;
  for (int i = 0; i < 3; ++i) {
    lines << AddLine(t.s, ldHorizontal, {10, 10 + 20 * i, 50, 13});
    reused = reused || reinterpret_cast<quintptr>(lines.back()) == gone;
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(t.events.isEmpty()) << "address reused: " << reused;
  EXPECT_EQ(t.s.DrawingObjects(), QList<TCustomDrawingObject*>(lines.begin(), lines.end()));
}

}  // namespace
