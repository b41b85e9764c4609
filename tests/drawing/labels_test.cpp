// Label texts, label layout and label following.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "drawingfixture.h"

using namespace drawingtest;

namespace {

// Each case builds a fresh surface, so the line under test is always the second one and is named
// "b". In the cases shown, @μ takes the object value, @π the width text and @υ the height text. A
// caption with a field is filled in and gets no value appended. A caption without one is followed
// by a blank and the value. A hidden label drops the value. With names shown, the name replaces
// the value and fields stay raw. "@φ" is filled only on angle lines, so on a plain line it counts
// as no field.
TEST(LabelText, FollowsTheTextRules) {
  const struct {
    const char* caption;
    bool visible;
    bool names;
    const char* text;
  } cases[] = {
      {"", true, false, "12,5"},             // the value
      {"", true, true, "b"},                 // the name in the designer
      {"", false, false, " "},
      {"", false, true, " "},
      {"L=@μ", true, false, "L=12,5"},       // a field: the caption filled in
      {"L=@μ", true, true, "L=@μ"},          // the raw caption in the designer
      {"Φ", true, false, "Φ 12,5"},          // no field: caption, blank, value
      {"Φ", true, true, "Φ b"},
      {"Φ", false, false, "Φ"},
      {"@π x @υ (@μ)", true, false, "30 x 40 (12,5)"},
      {"@π x @υ", false, false, "30 x 40"},
      {"@φ°", true, false, "@φ° 12,5"},      // the angle field only for angle lines
  };
  for (const auto& c : cases) {
    TDrawingSurface s;
    s.SetShowNames(c.names);
    // This line exists only to take the name "a", which makes the tested line "b", as the asserts
    // below check.
    TLineDraw* first = AddLine(s, ldHorizontal, {0, 0, 50, 13});
    TLineDraw* l = AddLine(s, ldHorizontal, {0, 0, 50, 13});
    ASSERT_EQ(first->LabelName(), QStringLiteral("a"));
    ASSERT_EQ(l->LabelName(), QStringLiteral("b"));
    l->SetWidthText(QStringLiteral("30"));
    l->SetHeightText(QStringLiteral("40"));
    l->SetObjectValue(QStringLiteral("12,5"));
    l->SetLabelCaption(QString::fromUtf8(c.caption));
    l->SetLabelVisible(c.visible);
    // The streamed fields identify the failing case. The next check requires the label's caption
    // to match what BuildLabelText returns.
    EXPECT_EQ(l->BuildLabelText(), QString::fromUtf8(c.text)) << c.caption << c.visible << c.names;
    EXPECT_EQ(l->Label()->Caption(), QString::fromUtf8(c.text));
  }
}

// On an angle line, @φ takes the angle, written with a decimal comma (22.5 becomes "22,5"). The
// label is rebuilt on a caption change or a changed object value, but not on a width-text change.
TEST(LabelText, AngleFieldAndValueChanges) {
  TDrawingSurface s;
  TAngleLineDraw* a = AddAngleLine(s, 22.5, 70, {0, 0});
  // This caption holds two fields, so the value appears only through @μ and is not appended after
  // a blank.
  a->SetLabelCaption(QString::fromUtf8("@φ° @μ"));
  a->SetObjectValue(QStringLiteral("1,20"));
  EXPECT_EQ(a->Label()->Caption(), QString::fromUtf8("22,5° 1,20"));

  // An unchanged value leaves the label alone, even with new width text.
  a->SetLabelCaption(QStringLiteral("@π"));
  // Setting the caption "@π" already rebuilt the label while the width text was still empty, so
  // the name shows. Setting the width text alone does not rebuild it.
  a->SetWidthText(QStringLiteral("7"));
  EXPECT_EQ(a->Label()->Caption(), QStringLiteral("a"));  // empty: the name shows
  a->SetObjectValue(QStringLiteral("1,20"));
  EXPECT_EQ(a->Label()->Caption(), QStringLiteral("a"));
  // Only a value that differs from the stored one rebuilds the label. "@π" now fills with "7", and
  // because the caption has a field, the value "1,30" is not appended.
  a->SetObjectValue(QStringLiteral("1,30"));
  EXPECT_EQ(a->Label()->Caption(), QStringLiteral("7"));
}

// A line with no caption and no value builds an empty text, and its label then falls back to
// showing its name. Renaming updates the label's name and its shown caption together.
TEST(LabelText, EmptyTextShowsTheNameAndNoSurfaceGivesNothing) {
  TDrawingSurface s;
  TLineDraw* l = AddLine(s, ldHorizontal, {0, 0, 50, 13});
  EXPECT_EQ(l->BuildLabelText(), QString());
  EXPECT_EQ(l->Label()->Caption(), QStringLiteral("a"));
  l->SetLabelName(QStringLiteral("k"));
  EXPECT_EQ(l->Label()->Name(), QStringLiteral("k"));
  EXPECT_EQ(l->Label()->Caption(), QStringLiteral("k"));

  // A line with no surface builds an empty text even though it has a value.
  TLineDraw loose(nullptr);
  loose.SetObjectValue(QStringLiteral("5"));
  EXPECT_EQ(loose.BuildLabelText(), QString());
}

// New lines take the lowest free name. With "a" and "c" taken, the next one gets "b" and the one
// after gets "d". Both "C" and a name with a blank are refused with EComponentError, and a refused
// rename leaves the old name in place.
TEST(LabelNames, NextNameSkipsTakenOnesAndDuplicatesFail) {
  TDrawingSurface s;
  TLineDraw* a = AddLine(s, ldHorizontal, {0, 0, 50, 13});
  TLineDraw* b = AddLine(s, ldHorizontal, {0, 0, 50, 13});
  b->SetLabelName(QStringLiteral("c"));
  EXPECT_EQ(AddLine(s, ldHorizontal, {0, 0, 50, 13})->LabelName(), QStringLiteral("b"));
  EXPECT_EQ(AddLine(s, ldHorizontal, {0, 0, 50, 13})->LabelName(), QStringLiteral("d"));
  EXPECT_THROW(a->SetLabelName(QStringLiteral("C")), EComponentError);
  EXPECT_THROW(a->SetLabelName(QStringLiteral("x y")), EComponentError);
  EXPECT_EQ(a->LabelName(), QStringLiteral("a"));
  delete b;  // its label goes with it, and its name is free again
  // After b is deleted, the taken names are a, b and d, so "c" is the lowest free one.
  EXPECT_EQ(AddLine(s, ldHorizontal, {0, 0, 50, 13})->LabelName(), QStringLiteral("c"));
}

// Deleting the label on its own clears the line's pointer to it. The surface then holds only the
// line, so it counts one control.
TEST(LabelNames, ALabelFreedElsewhereIsForgotten) {
  TDrawingSurface s;
  TLineDraw* l = AddLine(s, ldHorizontal, {0, 0, 50, 13});
  const int left = l->LabelLeft();
  delete l->Label();
  EXPECT_EQ(l->Label(), nullptr);
  EXPECT_EQ(s.ControlCount(), 1);
  l->SetLabelName(QStringLiteral("q"));  // the label setters do nothing now
  l->SetLabelLeft(40);
  l->SetObjectValue(QStringLiteral("3"));
  // The label getters still report the values held before the label was freed.
  EXPECT_EQ(l->LabelName(), QStringLiteral("a"));
  EXPECT_EQ(l->LabelLeft(), left);
  l->SetBounds(10, 10, 50, 13);
  // With no label, the drawing bounds are just the line: left/top 10 plus 50×13 gives right 60 and
  // bottom 23.
  EXPECT_EQ(s.GetDrawingBounds(), (TRect{10, 10, 60, 23}));
}

// A label with auto size fits its text plus a 2-pixel margin on each side, and keeps the centre of
// its previous bounds. Bounds 100,100,40,20 centre on (120,110), so Left = 120 − (tw+4)/2. The
// turn cases also show that −270 and 450 lay out exactly like 90.
TEST(LabelLayout, TurnedTextTakesItsSizeAroundTheCentre) {
  TAngleStaticText label(nullptr);
  const QFont font = label.Font();
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
  const QFontMetrics fm(font);
  label.SetBounds(100, 100, 40, 20);
  label.SetCaption(QStringLiteral("abc"));
  const int tw = fm.horizontalAdvance(QStringLiteral("abc"));
  const int th = fm.height();
  EXPECT_EQ(label.Width(), tw + 4);
  EXPECT_EQ(label.Height(), th + 4);
  EXPECT_EQ(label.Left(), 120 - (tw + 4) / 2);
  EXPECT_EQ(label.Top(), 110 - (th + 4) / 2);
  // Unturned text starts at the margin (2,2). At 90° the width and height swap and the origin
  // moves to the bottom, as text runs upwards from there.
  EXPECT_EQ(label.TextOrigin(), QPoint(2, 2));
  const struct {
    int angle;
    QSize size;
    QPoint origin;
  } cases[] = {
      {90, {th + 4, tw + 4}, {2, 2 + tw}},
      {-270, {th + 4, tw + 4}, {2, 2 + tw}},
      {180, {tw + 4, th + 4}, {2 + tw, 2 + th}},
      {270, {th + 4, tw + 4}, {2 + th, 2}},
      {450, {th + 4, tw + 4}, {2, 2 + tw}},
  };
  for (const auto& c : cases) {
    label.SetAngle(c.angle);
    EXPECT_EQ(QSize(label.Width(), label.Height()), c.size) << c.angle;
    EXPECT_EQ(label.TextOrigin(), c.origin) << c.angle;
  }
  label.SetAngle(0);
  // With auto size off, the bounds stay as set and the text is centred in them. A spare (40,20)
  // gives the origin (40/2, 20/2) = (20,10).
  label.SetAutoSize(false);
  label.SetBounds(0, 0, tw + 40, th + 20);
  EXPECT_EQ(label.TextOrigin(), QPoint(20, 10));  // centred
}

// The label keeps its offset from the line. Placed at 135,60 against the line's 100,60, the offset
// is (35,0). Moving the line by (10,20) therefore puts the label at 145,80.
TEST(LabelFollowing, MovesWithTheSegmentUnlessMarked) {
  TDrawingSurface s;
  TLineDraw* l = AddLine(s, ldHorizontal, {100, 60, 121, 13});
  l->SetLabelLeft(135);
  l->SetLabelTop(60);
  l->SetBounds(110, 80, 121, 13);
  EXPECT_EQ(QPoint(l->LabelLeft(), l->LabelTop()), QPoint(145, 80));
  EXPECT_EQ(QPoint(l->Label()->Left(), l->Label()->Top()), QPoint(145, 80));
  // A left of −1 marks the label as not following: it stays where it is when the line moves, and
  // LabelLeft keeps reporting −1 instead of the label's position.
  l->SetLabelLeft(-1);
  l->SetBounds(0, 0, 121, 13);
  EXPECT_EQ(QPoint(l->Label()->Left(), l->Label()->Top()), QPoint(145, 80));
  EXPECT_EQ(l->LabelLeft(), -1);
}

}  // namespace
