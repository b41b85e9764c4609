// A drawing without fonts or windows: a stored drawing is read, its segments
// found by their letters and given their values, its formula read, and its
// lines painted, all under a plain QCoreApplication.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "drawing/drawingsurfacecontroller.h"
#include "platform/classes/fontsubst.h"
#include "tests/common/testsupport.h"

namespace {

// Reads the stored drawing from test data. A failed open is recorded as a test failure without
// stopping the test.
QByteArray Golden() {
  QFile f(testsupport::DataPath(QStringLiteral("drawing/golden.xml")));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

TEST(HeadlessDrawing, ReadsAndTakesValuesWithoutFonts) {
  // Checks that the run really has no fonts, so that what follows is proved without them.
  ASSERT_FALSE(FontsAvailable());
  TDrawingSurface s;
  TSimpleDrawingSurfaceController c(&s);
  s.ClearDrawing();
  c.LoadFromStream(Golden());
  // Loading a document does not count as a change to the drawing.
  EXPECT_FALSE(c.IsModified());
  EXPECT_EQ(s.Formula(), QStringLiteral("a+b+(c<50)*c"));

  const auto objects = s.DrawingObjects();
  ASSERT_EQ(objects.size(), 3);
  const struct {
    const char* letter;
    const char* kind;
    int number;
  } expected[] = {{"a", "TLineDraw", 0}, {"b", "TAngleLineDraw", 2}, {"c", "TTangentArc", 4}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(objects[i]->LabelName(), QLatin1String(expected[i].letter));
    EXPECT_STREQ(objects[i]->metaObject()->className(), expected[i].kind);
    // The segments sit at child positions 0, 2 and 4 of the surface, so other children lie between
    // them.
    EXPECT_EQ(s.IndexOfChild(objects[i]), expected[i].number);
    // Lookup by letter ignores case: the upper-case letter finds the same segment.
    EXPECT_EQ(s.FindDrawingObject(QString::fromLatin1(expected[i].letter).toUpper()), objects[i]);
  }
  EXPECT_EQ(s.FindDrawingObject(QStringLiteral("d")), nullptr);
  auto* angle = qobject_cast<TAngleLineDraw*>(objects[1]);
  ASSERT_NE(angle, nullptr);
  EXPECT_DOUBLE_EQ(angle->GetAngleRadians(), 112.5 * M_PI / 180);

  TCustomDrawingObject* a = s.FindDrawingObject(QStringLiteral("a"));
  a->SetWidthText(QStringLiteral("30"));
  // The value is given with a comma as the decimal mark, and the caption shows it back exactly as
  // given.
  a->SetObjectValue(QStringLiteral("12,5"));
  EXPECT_EQ(a->ValueText(), QStringLiteral("12,5"));
  EXPECT_EQ(a->Label()->Caption(), QString::fromUtf8("L'1 Ά=12,5"));
}

TEST(HeadlessDrawing, PaintsItsLinesWithoutFonts) {
  TDrawingSurface s;
  TSimpleDrawingSurfaceController c(&s);
  c.LoadFromStream(Golden());
  const TRect r = s.GetDrawingBounds();
  ASSERT_FALSE(r.IsEmpty());
  // The image is 5 pixels larger than the drawing, and the shift below puts the drawing's top-left
  // at (2, 2), leaving a margin on every side.
  QImage image(r.Width() + 5, r.Height() + 5, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.translate(2 - r.Left, 2 - r.Top);
  s.PaintTo(painter);
  painter.end();
  // The first segment, a horizontal line through the middle row of its bounds.
  const TCustomDrawingObject* first = s.FirstDrawingObject();
  const QPoint mid = (first->GetStartPoint() + first->GetEndPoint()) / 2 + QPoint(2 - r.Left, 2 - r.Top);
  // A pixel darker than mid grey at the line's midpoint shows the line was painted without any
  // font.
  EXPECT_LT(qGray(image.pixel(mid)), 128);
}

}  // namespace
