// Segment geometry: bounds, start and end points of every kind, direction
// and flag, the label angle and placement, and segment names.

#include <gtest/gtest.h>

#include <cmath>

#include "base/kernel/kernel.h"
#include "drawingfixture.h"

using namespace drawingtest;

namespace {

// Names count in bijective base 26 with no zero digit. The 26 one-letter names take 0 to 25 and
// the 676 two-letter names take 26 to 701. So 701 = 26 + 676 − 1 is "zz" and 702 starts three
// letters.
TEST(SegmentNames, BijectiveBase26) {
  const struct {
    int index;
    const char* name;
  } cases[] = {{0, "a"}, {1, "b"}, {25, "z"}, {26, "aa"}, {27, "ab"}, {51, "az"}, {52, "ba"}, {701, "zz"}, {702, "aaa"}};
  for (const auto& c : cases) EXPECT_EQ(LabelNameOfIndex(c.index), QString::fromLatin1(c.name)) << c.index;
}

// With bounds (10, 20, 31, 41) the right edge is 41 and the bottom is 61. A diagonal runs
// bottom-left to top-right, and a back diagonal runs top-left to bottom-right. The horizontal line
// sits on row 20 + 41/2 = 40 and the vertical line on column 10 + 31/2 = 25. Draw-back swaps which
// end is the start.
TEST(LineDraw, StartAndEndByDirectionAndDrawBack) {
  const struct {
    TLineDirection dir;
    QPoint start, end;
  } cases[] = {
      {ldDiagonal, {10, 61}, {41, 20}},
      {ldBDiagonal, {10, 20}, {41, 61}},
      {ldHorizontal, {10, 40}, {41, 40}},
      {ldVertical, {25, 20}, {25, 61}},
  };
  TDrawingSurface s;
  for (const auto& c : cases)
    for (bool back : {false, true}) {
      // Each pass adds a fresh line and deletes it at the end of the pass, so no earlier line is
      // left on the surface as a sibling.
      auto* l = AddLine(s, c.dir, {10, 20, 31, 41});
      l->SetDrawBack(back);
      EXPECT_EQ(l->GetStartPoint(), back ? c.end : c.start) << c.dir << back;
      EXPECT_EQ(l->GetEndPoint(), back ? c.start : c.end) << c.dir << back;
      // Setting a point moves the line without resizing it.
      l->SetStartPoint({100, 200});
      EXPECT_EQ(l->GetStartPoint(), QPoint(100, 200));
      EXPECT_EQ(l->Width(), 31);
      EXPECT_EQ(l->Height(), 41);
      // Setting the end point likewise moves the whole line so that its end lands on the point.
      l->SetEndPoint({7, 9});
      EXPECT_EQ(l->GetEndPoint(), QPoint(7, 9));
      delete l;
    }
}

// Horizontal and vertical lines are drawn on a middle row or column, so their thin side is made
// odd: 12 becomes 13, 14 becomes 15 and a width of 10 becomes 11. Diagonals keep even sizes as
// given.
TEST(LineDraw, MiddleRowAndColumnHaveOddSizes) {
  TDrawingSurface s;
  auto* h = AddLine(s, ldHorizontal, {0, 0, 40, 12});
  EXPECT_EQ(h->Height(), 13);
  h->SetBounds(0, 0, 40, 14);
  EXPECT_EQ(h->Height(), 15);
  auto* v = AddLine(s, ldVertical, {0, 0, 10, 40});
  EXPECT_EQ(v->Width(), 11);
  auto* d = AddLine(s, ldDiagonal, {0, 0, 10, 12});
  EXPECT_EQ(d->Width(), 10);
  EXPECT_EQ(d->Height(), 12);
}

// The label angle follows the slope height/width in whole degrees, with the fraction dropped. A
// 100×50 diagonal gives atan(0.5) = 26.57, so 26, and a 30×100 back diagonal gives −73. Back
// diagonals are negative, and draw-back leaves the angle as it is.
TEST(LineDraw, LabelRunsAlongTheLine) {
  const struct {
    TLineDirection dir;
    QSize size;
    bool back;
    int angle;
  } cases[] = {
      {ldDiagonal, {50, 50}, false, 45}, {ldDiagonal, {50, 50}, true, 45},  {ldBDiagonal, {50, 50}, false, -45},
      {ldHorizontal, {50, 13}, false, 0}, {ldVertical, {13, 50}, false, 90}, {ldDiagonal, {100, 50}, false, 26},
      {ldBDiagonal, {30, 100}, true, -73},
  };
  TDrawingSurface s;
  for (const auto& c : cases) {
    auto* l = AddLine(s, c.dir, {0, 0, c.size.width(), c.size.height()});
    l->SetDrawBack(c.back);
    EXPECT_EQ(l->Label()->Angle(), c.angle) << c.dir;
    delete l;
  }
  auto* l = AddLine(s, ldHorizontal, {0, 0, 50, 13});
  l->SetLineDirection(ldVertical);  // a new direction turns the label
  EXPECT_EQ(l->Label()->Angle(), 90);
}

// Angle 0 points right and a positive angle turns upward. The box is the line's horizontal and
// vertical extent, never under 13 on a side. For 30° and length 70 that is 70·cos 30 ≈ 61 by
// 70·sin 30 = 35, from (0, 35) to (61, 0). GetAngleDegrees is the angle plus 90, brought into 0 to
// 360.
TEST(AngleLineDraw, SizeAndPointsByAngle) {
  const struct {
    double angle;
    double length;
    QSize size;
    QPoint start, end;  // relative to the top-left corner
    double degrees;
  } cases[] = {
      {0, 70, {70, 13}, {0, 0}, {70, 0}, 90},
      {90, 70, {13, 70}, {0, 70}, {0, 0}, 180},
      {180, 70, {70, 13}, {69, -1}, {0, 0}, 270},
      {-90, 70, {13, 70}, {0, 0}, {0, 69}, 0},
      {270, 70, {13, 70}, {-1, 0}, {0, 69}, 360},
      {45, 70, {49, 49}, {0, 49}, {49, 0}, 135},
      {30, 70, {61, 35}, {0, 35}, {61, 0}, 120},
      {-30, 70, {61, 35}, {0, 0}, {61, 35}, 60},
      {150, 70, {61, 35}, {60, 34}, {0, 0}, 240},
      {-150, 70, {61, 35}, {60, 0}, {0, 34}, 300},
      {-450, 70, {13, 70}, {0, 0}, {0, 69}, 0},
      // Whole turns far out come back as near ones: 359910 and 719910 as 270.
      {359910, 70, {13, 70}, {-1, 0}, {0, 69}, 360},
      {719910, 70, {13, 70}, {-1, 0}, {0, 69}, 360},
      {-359910, 70, {13, 70}, {0, 70}, {0, 0}, 180},
      {0, 5, {13, 13}, {0, 0}, {5, 0}, 90},
  };
  TDrawingSurface s;
  for (const auto& c : cases) {
    // Every case starts at top-left (100, 200), and the expected start and end points are offsets
    // from that corner.
    auto* l = AddAngleLine(s, c.angle, c.length, {100, 200});
    const QPoint tl(100, 200);
    EXPECT_EQ(QSize(l->Width(), l->Height()), c.size) << c.angle;
    EXPECT_EQ(l->GetStartPoint(), tl + c.start) << c.angle;
    EXPECT_EQ(l->GetEndPoint(), tl + c.end) << c.angle;
    EXPECT_DOUBLE_EQ(l->GetAngleDegrees(), c.degrees) << c.angle;
    EXPECT_DOUBLE_EQ(l->GetAngleRadians(), c.degrees * M_PI / 180) << c.angle;
    // Any size asked for is replaced by the line's own.
    l->SetBounds(100, 200, 500, 500);
    EXPECT_EQ(QSize(l->Width(), l->Height()), c.size) << c.angle;
    // Setting the end point moves the line so that it ends there, without changing its angle or
    // size.
    l->SetEndPoint({300, 300});
    EXPECT_EQ(l->GetEndPoint(), QPoint(300, 300)) << c.angle;
    l->SetStartPoint({300, 300});
    // Straight down from 0 degrees puts its left edge one pixel right of the point.
    EXPECT_EQ(l->GetStartPoint(), QPoint(c.degrees == 0 ? 301 : 300, 300)) << c.angle;
    delete l;
  }
}

// Changing units converts the stored angle value, 45 degrees to π/4, while the line's points and
// its angle in degrees stay as they were.
TEST(AngleLineDraw, UnitsConvertTheAngleAndKeepTheDrawing) {
  TDrawingSurface s;
  auto* l = AddAngleLine(s, 45, 70, {10, 10});
  const QPoint start = l->GetStartPoint(), end = l->GetEndPoint();
  l->SetAngleUnits(auRadians);
  EXPECT_DOUBLE_EQ(l->Angle(), M_PI / 4);
  EXPECT_EQ(l->GetStartPoint(), start);
  EXPECT_EQ(l->GetEndPoint(), end);
  EXPECT_DOUBLE_EQ(l->GetAngleDegrees(), 135);
  l->SetAngleUnits(auDegrees);
  EXPECT_DOUBLE_EQ(l->Angle(), 45);

  auto* flat = AddAngleLine(s, 0, 70, {10, 100});
  flat->SetAngleUnits(auRadians);  // 0 is 0 in both units, but the direction is laid out again
  EXPECT_DOUBLE_EQ(flat->GetAngleRadians(), M_PI / 2);
  EXPECT_EQ(QSize(flat->Width(), flat->Height()), QSize(70, 13));
  l->SetDrawBack(true);  // angle lines have no direction flag
  EXPECT_FALSE(l->DrawBack());
}

TEST(TangentArc, FollowsThePreviousStraightSegment) {
  // A horizontal line from (100, 100) to (200, 100), then an arc of radius 30.
  const struct {
    double central;
    bool back;
    QRect bounds;
    QPoint end;
  } cases[] = {
      {90, false, {170, 40, 60, 60}, {230, 70}},    // centre above, turning up
      {-90, false, {170, 100, 60, 60}, {230, 130}},  // centre below, turning down
      {90, true, {170, 40, 60, 60}, {170, 70}},     // the same circle, backwards
      {-90, true, {170, 100, 60, 60}, {170, 130}},
      {180, false, {170, 40, 60, 60}, {200, 40}},
      {0, false, {170, 40, 60, 60}, {200, 100}},
  };
  // Each case gets its own surface so that the arc's previous sibling is always this one line.
  for (const auto& c : cases) {
    TDrawingSurface s;
    // Bounds (100, 94, 100, 13) put the line on row 94 + 6 = 100, from (100, 100) to (200, 100).
    // The arc added at (0, 0) is chained, so it is moved to start at (200, 100).
    AddLine(s, ldHorizontal, {100, 94, 100, 13});
    TTangentArc* a = AddArc(s, 30, c.central, {0, 0}, true, c.back);
    double A = 0;
    ASSERT_TRUE(a->GetTangent(A));
    // A tangent of π/2 means heading right, in the measure where sine gives x and cosine gives y.
    EXPECT_DOUBLE_EQ(A, M_PI / 2);
    // The box is the full circle's 60×60 square. A positive sweep puts the centre 30 above the
    // start, at (200, 70), and a negative sweep puts it below, at (200, 130).
    EXPECT_EQ(a->BoundsRect().ToQRect(), c.bounds) << c.central << c.back;
    EXPECT_EQ(a->GetStartPoint(), QPoint(200, 100)) << c.central << c.back;
    EXPECT_EQ(a->GetEndPoint(), c.end) << c.central << c.back;
    // With a tangent, setting the end point moves the arc so that it ends at the point.
    a->SetEndPoint({0, 0});
    EXPECT_EQ(a->GetEndPoint(), QPoint(0, 0)) << c.central << c.back;
  }
}

// The end point is the rounded point on the circle, T(C + R·(u, v)) with
// T rounding halves away from zero: rounding the offset alone first gives a
// pixel less where the offset is a negative half (radius 5 at 30 degrees).
TEST(TangentArc, EndPointRoundsThePointOnTheCircle) {
  auto T = [](double v) { return int(std::trunc(RoundValue(0, true, v))); };
  const struct {
    TLineDirection dir;
    double central;
    bool back;
  } cases[] = {
      {ldHorizontal, -60, false}, {ldHorizontal, 60, false}, {ldHorizontal, 120, true},
      {ldHorizontal, -120, true}, {ldVertical, 60, false},   {ldVertical, -60, false},
      {ldVertical, 120, true},    {ldVertical, -150, true},  {ldHorizontal, 210, false},
  };
  for (const auto& c : cases) {
    TDrawingSurface s;
    // A 13-wide line from x = 100 on row 100 gives a short tangent; the vertical cases use column
    // 106 instead.
    AddLine(s, c.dir, {100, 94, 13, 13});
    TTangentArc* a = AddArc(s, 5, c.central, {0, 0}, true, c.back);
    double A = 0;
    ASSERT_TRUE(a->GetTangent(A));
    const double R = 5, phi = std::fabs(c.central) * M_PI / 180;
    // The arc's bounds are its circle's square, so the centre is the top-left corner plus the
    // radius.
    const double cx = a->Left() + R, cy = a->Top() + R;
    double u, v;
    // These four branches give the unit offset from the centre to the end. Forward and backward
    // arcs and the sign of the sweep each place the end on a different side of the circle.
    if (!c.back && c.central >= 0)
      u = std::sin(phi + A - M_PI / 2), v = std::cos(phi + A - M_PI / 2);
    else if (!c.back)
      u = std::cos(phi - A), v = std::sin(phi - A);
    else if (c.central >= 0)
      u = -std::sin(M_PI / 2 - phi + A), v = -std::cos(M_PI / 2 - phi + A);
    else
      u = -std::sin(phi + A - M_PI / 2), v = -std::cos(phi + A - M_PI / 2);
    const QPoint end(T(cx + R * u), T(cy + R * v));
    EXPECT_EQ(a->GetEndPoint(), end) << c.dir << " " << c.central << " " << c.back;
    a->SetEndPoint({300, 200});
    EXPECT_EQ(a->GetEndPoint(), QPoint(300, 200)) << c.dir << " " << c.central << " " << c.back;
  }
  // By hand: after a line ending at (200, 100) going right, a clockwise
  // 60-degree arc of radius 5 has its centre at (200, 105) and ends at
  // (T(200 + 4.33), T(105 - 2.5)) = (204, 103).
  TDrawingSurface s;
  AddLine(s, ldHorizontal, {100, 94, 100, 13});
  TTangentArc* a = AddArc(s, 5, -60, {0, 0});
  // TRect holds left, top, right, bottom: the centre (200, 105) minus and plus the radius 5.
  EXPECT_EQ(a->BoundsRect(), (TRect{195, 100, 205, 110}));
  EXPECT_EQ(a->GetEndPoint(), QPoint(204, 103));
}

TEST(TangentArc, DirectionOfTheTangent) {
  const struct {
    TLineDirection dir;
    bool back;
    double A;
  } cases[] = {
      {ldVertical, false, 0},            // down
      {ldVertical, true, M_PI},          // up
      {ldHorizontal, false, M_PI / 2},   // right
      {ldHorizontal, true, 3 * M_PI / 2},  // left
      {ldDiagonal, false, 3 * M_PI / 4},   // right and up
      {ldBDiagonal, false, M_PI / 4},      // right and down
      {ldDiagonal, true, 7 * M_PI / 4},    // left and down
      {ldBDiagonal, true, 5 * M_PI / 4},   // left and up
  };
  for (const auto& c : cases) {
    TDrawingSurface s;
    TLineDraw* l = AddLine(s, c.dir, {0, 0, 51, 51});
    l->SetDrawBack(c.back);
    TTangentArc* a = AddArc(s, 20, 45, {0, 0});
    double A = -1;
    ASSERT_TRUE(a->GetTangent(A));
    EXPECT_NEAR(A, c.A, 1e-12) << c.dir << c.back;
    const QPoint d = l->GetEndPoint() - l->GetStartPoint();
    EXPECT_NEAR(std::sin(A) * std::hypot(d.x(), d.y()), d.x(), 1e-9);
    EXPECT_NEAR(std::cos(A) * std::hypot(d.x(), d.y()), d.y(), 1e-9);
    EXPECT_EQ(a->GetStartPoint(), l->GetEndPoint());
  }
}

// With no straight segment before it, an arc runs from the top-left to the bottom-right of its 2r
// square. Radius 25 at (10, 20) ends at (60, 70).
TEST(TangentArc, WithoutTangentRunsCornerToCorner) {
  TDrawingSurface s;
  TTangentArc* first = AddArc(s, 25, 90, {10, 20});
  TTangentArc* second = AddArc(s, 15, 90, {0, 0});
  double A = 0;
  EXPECT_FALSE(first->GetTangent(A));
  EXPECT_FALSE(second->GetTangent(A));  // an arc after an arc
  EXPECT_EQ(first->BoundsRect(), (TRect{10, 20, 60, 70}));
  EXPECT_EQ(first->GetStartPoint(), QPoint(10, 20));
  EXPECT_EQ(first->GetEndPoint(), QPoint(60, 70));
  EXPECT_EQ(second->GetStartPoint(), QPoint(60, 70));  // chained: starts where the first ends
  EXPECT_EQ(second->BoundsRect(), (TRect{60, 70, 90, 100}));
  second->SetEndPoint({0, 0});  // no tangent: nothing moves
  EXPECT_EQ(second->GetEndPoint(), QPoint(90, 100));
  // A new radius resizes the box to 2r = 20 and keeps its top-left where it was.
  second->SetRadius(10);
  EXPECT_EQ(second->BoundsRect(), (TRect{60, 70, 80, 90}));
}

// Each kind places its label by its own rule. The expected values use integer division, so 62/3 =
// 20 and 61/3 = 20. The horizontal label is set right-aligned to a third of the way along, and the
// vertical label is centred on a third of the way down.
TEST(Segments, LabelsArePlacedByKind) {
  TDrawingSurface s;
  TLineDraw* d = AddLine(s, ldDiagonal, {100, 50, 60, 40});
  TLineDraw* b = AddLine(s, ldBDiagonal, {100, 50, 60, 40});
  TLineDraw* h = AddLine(s, ldHorizontal, {100, 50, 61, 13});
  TLineDraw* v = AddLine(s, ldVertical, {100, 50, 13, 61});
  TAngleLineDraw* a = AddAngleLine(s, 30, 70, {100, 50});
  TTangentArc* t = AddArc(s, 30, 90, {100, 50}, false);
  struct {
    TCustomDrawingObject* o;
    QPoint expected;
  } cases[] = {
      {d, {102, 54}},
      {b, {100 + (61 / 3) * 2, 54}},
      {h, {100 + 62 / 3 - h->Label()->Width(), 50}},
      {v, {102, 50 + 62 / 3 - v->Label()->Height() / 2}},
      {a, {102, 54}},
      {t, {110, 30}},
  };
  for (const auto& c : cases) {
    // The stored label place is zeroed first, so the checks show what PlaceLabel computes rather
    // than a place left over.
    c.o->SetLabelLeft(0);
    c.o->SetLabelTop(0);
    c.o->PlaceLabel();
    EXPECT_EQ(QPoint(c.o->Label()->Left(), c.o->Label()->Top()), c.expected) << c.o->GetKindText().toStdString();
    // PlaceLabel moves the label and also records the place in the segment's own LabelLeft and
    // LabelTop.
    EXPECT_EQ(QPoint(c.o->LabelLeft(), c.o->LabelTop()), c.expected);
  }
}

// The kind text names the direction and adds a suffix when draw-back is set. The suffix stays when
// the direction changes later.
TEST(Segments, KindTexts) {
  TDrawingSurface s;
  TLineDraw* l = AddLine(s, ldBDiagonal, {0, 0, 20, 20});
  EXPECT_EQ(l->GetKindText(), QStringLiteral("Πίσω διαγώνιος γραμμή"));
  l->SetDrawBack(true);
  EXPECT_EQ(l->GetKindText(), QStringLiteral("Πίσω διαγώνιος γραμμή με αντίθετη φορά"));
  l->SetLineDirection(ldVertical);
  EXPECT_EQ(l->GetKindText(), QStringLiteral("Κατακόρυφη γραμμή με αντίθετη φορά"));
  EXPECT_EQ(AddAngleLine(s, 0, 10, {})->GetKindText(), QStringLiteral("Γραμμή με γωνία"));
  EXPECT_EQ(AddArc(s, 10, 0, {})->GetKindText(), QStringLiteral("Εφαπτομενικό τόξο"));
}

}  // namespace
