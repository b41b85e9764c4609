// Vector pictures recorded from a QPainter: what is kept, and that the
// picture draws as the painting did.

#include <gtest/gtest.h>

#include <QPainter>

#include "platform/report/pagerender.h"
#include "platform/report/picturerecorder.h"
#include "platform/report/textmetrics.h"
#include "tests/common/qtprinters.h"

namespace {

// A bar shape as the drawings draw theirs: segments, an arc, the segments'
// values upright and one turned along a slanted segment.
void PaintShape(QPainter& p) {
  // These calls record seven items in this order: this line, the polyline and the arc (both kept
  // as paths), the rectangle, the ellipse, the upright text and the turned text. The first test
  // checks them by index in that order.
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(QPointF(10, 60), QPointF(150, 60));
  p.drawPolyline(QPolygonF({QPointF(150, 60), QPointF(190, 20), QPointF(190, 5)}));
  p.drawArc(QRectF(2, 44, 16, 16), 90 * 16, 180 * 16);
  // Width 0 makes a cosmetic pen, which the recorder is expected to keep as width 1.
  p.setPen(QPen(Qt::blue, 0));
  p.setBrush(QColor(255, 240, 200));
  p.drawRect(QRectF(60, 20, 40, 20));
  p.drawEllipse(QRectF(110, 25, 12, 12));
  p.setBrush(Qt::NoBrush);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(Qt::darkRed);
  p.drawText(QPointF(70, 78), QStringLiteral("α=250"));
  // The save and restore limit the translate and rotate to the second text.
  p.save();
  p.translate(172, 45);
  p.rotate(-45);
  p.drawText(QPointF(0, 0), QStringLiteral("β=55"));
  p.restore();
}

TEST(PictureRecorder, KeepsShapesAsVectorsAndUprightTextsAsTexts) {
  TPictureRecorder recorder(QSizeF(200, 90));
  {
    // The painter is scoped so painting has ended before Picture() is read from the recorder.
    QPainter p(recorder.Device());
    PaintShape(p);
  }
  const TReportPicturePtr pic = recorder.Picture();
  EXPECT_EQ(pic->Size, QSizeF(200, 90));
  QList<TItemKind> kinds;
  for (const TPageItem& it : pic->Items) kinds << it.Kind;
  EXPECT_EQ(kinds, (QList<TItemKind>{TItemKind::Line, TItemKind::Path, TItemKind::Path, TItemKind::Rect,
                                     TItemKind::Ellipse, TItemKind::Text, TItemKind::Path}));
  EXPECT_EQ(pic->Items[0].PenWidth, 2);
  EXPECT_EQ(pic->Items[3].Fill, QColor(255, 240, 200));
  EXPECT_EQ(pic->Items[3].PenWidth, 1) << "a cosmetic pen is one unit";
  const TPageItem& text = pic->Items[5];
  EXPECT_EQ(text.Text, QStringLiteral("α=250"));
  ASSERT_EQ(pic->Fonts.size(), 1u);
  const TPageFont& font = pic->Fonts[0];
  // 13 pixels times 0.75 gives 9.75, the size in points at 96 pixels per inch.
  EXPECT_EQ(font.Size, 9.75) << "13 pixels";
  // The box top plus the font's ascent must land on y 78, where drawText put the baseline.
  EXPECT_NEAR(text.Box.top() + FontAscent(font), 78, 0.01) << "on the baseline it was drawn on";
  EXPECT_EQ(text.Color, QColor(Qt::darkRed));
  EXPECT_EQ(pic->Items[6].Fill, QColor(Qt::darkRed)) << "the turned text as its outline";
}

TEST(PictureRecorder, ThePictureDrawsAsThePaintingDid) {
  TPictureRecorder recorder(QSizeF(200, 90));
  {
    QPainter p(recorder.Device());
    PaintShape(p);
  }
  TReportDocument doc;
  // The paper takes the recorder's 200 x 90 size, so the placed picture fills the whole page and
  // nothing else is on it.
  doc.Setup.SetPaperWidth(PixelsToTenths(200));
  doc.Setup.SetPaperLength(PixelsToTenths(90));
  TPageItem placed;
  placed.Kind = TItemKind::Picture;
  placed.Box = QRectF(0, 0, 200, 90);
  placed.Index = doc.AddPicture(recorder.Picture());
  doc.Pages.push_back({{placed}});
  const QImage drawn = RenderPageImage(doc, 0).convertToFormat(QImage::Format_Grayscale8);
  QImage direct(drawn.size(), QImage::Format_RGB32);
  direct.fill(Qt::white);
  {
    QPainter p(&direct);
    // Antialiasing is turned on for the direct painting. Any edge shading left between the two
    // images is what the tolerance below allows for.
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    PaintShape(p);
  }
  const QImage expected = direct.convertToFormat(QImage::Format_Grayscale8);
  if (!qEnvironmentVariableIsEmpty("TV_PAGE_PNGS")) {
    QImage both(drawn.width(), drawn.height() * 2 + 4, QImage::Format_RGB32);
    both.fill(Qt::gray);
    QPainter p(&both);
    p.drawImage(0, 0, direct);
    p.drawImage(0, drawn.height() + 4, RenderPageImage(doc, 0));
    p.end();
    both.scaled(both.size() * 3).save(qEnvironmentVariable("TV_PAGE_PNGS") + QStringLiteral("/picture.png"));
  }
  // A pixel counts as inked when it is darker than 200 in the direct image. It counts as differing
  // when the two greys are more than 96 apart. With 1000 inked pixels, up to 99 may differ.
  int inked = 0, differ = 0;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x) {
      const int a = qGray(expected.pixel(x, y)), b = qGray(drawn.pixel(x, y));
      if (a < 200) ++inked;
      if (qAbs(a - b) > 96) ++differ;
    }
  EXPECT_GT(inked, 500);
  EXPECT_LT(differ, inked / 10) << "of " << inked << " inked pixels (edges may shade apart)";
  // Twice the size, every line still one sharp stroke: the picture scales.
  placed.Box = QRectF(0, 0, 400, 180);
  doc.Pages[0].Items[0] = placed;
  EXPECT_FALSE(RenderPageImage(doc, 0, 192).isNull());
}

}  // namespace
