// A drawing painted offscreen: line ends, the arc, labels and the selection.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "drawingfixture.h"

using namespace drawingtest;

namespace {

QImage Render(TDrawingSurface& s) {
  QImage img(s.size(), QImage::Format_RGB32);
  QPainter p(&img);
  s.PaintTo(p);
  return img;
}

bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

// The smallest rectangle holding every dark pixel of `area`.
QRect DarkBox(const QImage& img, const QRect& area) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Dark(img, x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

// Dark within two pixels of p (an arc is rasterised a little differently
// from the old canvas).
bool DarkNear(const QImage& img, QPoint p) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (Dark(img, p.x() + dx, p.y() + dy)) return true;
  return false;
}

TEST(DrawingImage, LinesEndWhereTheirPointsAre) {
  TDrawingSurface s;
  s.resize(300, 200);
  TLineDraw* h = AddLine(s, ldHorizontal, {20, 44, 101, 13});
  TLineDraw* v = AddLine(s, ldVertical, {0, 0, 13, 61}, true);
  h->SetLabelVisible(false);
  v->SetLabelVisible(false);
  h->SetLabelLeft(250);
  v->SetLabelLeft(250);
  const QImage img = Render(s);
  EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));
  // The horizontal line on its middle row from its left to its right edge.
  EXPECT_EQ(h->GetStartPoint(), QPoint(20, 50));
  for (int x : {20, 70, 120}) EXPECT_TRUE(Dark(img, x, 50)) << x;
  EXPECT_FALSE(Dark(img, 19, 50));
  EXPECT_FALSE(Dark(img, 70, 49));
  EXPECT_FALSE(Dark(img, 70, 51));
  // The vertical line starts where the horizontal one ends and runs down its middle column.
  EXPECT_EQ(v->GetStartPoint(), QPoint(121, 50));
  EXPECT_EQ(v->Left(), 115);
  for (int y : {50, 80, 110}) EXPECT_TRUE(Dark(img, 121, y)) << y;
  EXPECT_FALSE(Dark(img, 120, 80));
  EXPECT_FALSE(Dark(img, 122, 80));
  EXPECT_FALSE(Dark(img, 121, 111));
}

TEST(DrawingImage, ArcRunsFromTheLineWithItsCentreMarked) {
  TDrawingSurface s;
  s.resize(300, 200);
  TLineDraw* h = AddLine(s, ldHorizontal, {20, 94, 101, 13});
  TTangentArc* a = AddArc(s, 30, 90, {0, 0});
  h->SetLabelVisible(false);
  a->SetLabelVisible(false);
  const QImage img = Render(s);
  EXPECT_EQ(a->GetStartPoint(), QPoint(121, 100));
  EXPECT_EQ(a->GetEndPoint(), QPoint(151, 70));
  // On the arc, a little after the start and a little before the end.
  EXPECT_TRUE(DarkNear(img, {121 + 8, 100 - 1}));
  EXPECT_TRUE(DarkNear(img, {151 - 1, 70 + 8}));
  // The quarter on the other side of the centre is not drawn.
  EXPECT_FALSE(DarkNear(img, {121 - 21, 70 - 21}));
  // The centre dot, at the line's end plus the radius upwards.
  EXPECT_TRUE(Dark(img, 121, 70));
  EXPECT_FALSE(Dark(img, 125, 74));
}

TEST(DrawingImage, LabelsStandWhereTheyArePut) {
  TDrawingSurface s;
  s.resize(300, 200);
  TLineDraw* h = AddLine(s, ldHorizontal, {20, 44, 101, 13});
  TLineDraw* v = AddLine(s, ldVertical, {200, 20, 13, 121});
  h->SetObjectValue(QStringLiteral("88"));
  h->SetLabelLeft(40);
  h->SetLabelTop(120);
  v->SetObjectValue(QStringLiteral("1234"));
  v->SetLabelLeft(240);
  v->SetLabelTop(30);
  const QImage img = Render(s);

  const QRect flat = h->Label()->BoundsRect().ToQRect();
  EXPECT_EQ(flat.topLeft(), QPoint(40, 120));
  const QRect text = DarkBox(img, flat.adjusted(-10, -10, 10, 10));
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(flat.contains(text));
  EXPECT_GE(text.left(), 42);   // the text starts 2 pixels in
  EXPECT_LE(text.left(), 44);
  EXPECT_GT(text.width(), 10);  // two digits of a 16-pixel font
  EXPECT_GT(text.height(), 9);

  // A vertical line's label is turned to run up along it.
  ASSERT_EQ(v->Label()->Angle(), 90);
  const QRect upright = v->Label()->BoundsRect().ToQRect();
  const QRect turned = DarkBox(img, upright.adjusted(-10, -10, 10, 10));
  ASSERT_FALSE(turned.isEmpty());
  EXPECT_TRUE(upright.contains(turned));
  EXPECT_GT(turned.height(), 2 * turned.width());
}

TEST(DrawingImage, SelectionIsRedAndTwoPixelsWide) {
  TDrawingSurface s;
  s.resize(300, 200);
  TLineDraw* h = AddLine(s, ldHorizontal, {20, 44, 101, 13});
  h->SetLabelVisible(false);
  s.SelectControl(h, true, true);
  const QImage img = Render(s);
  EXPECT_EQ(img.pixelColor(70, 50), QColor(Qt::red));
  int red = 0;
  for (int y = 44; y < 57; ++y) red += img.pixelColor(70, y) == QColor(Qt::red);
  EXPECT_EQ(red, 2);
  // The painting for images shows no handles (the window does).
  EXPECT_FALSE(Dark(img, h->Left() + h->Width() + 2, 50));
}

}  // namespace
