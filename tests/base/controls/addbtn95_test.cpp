// The check box with chosen box side, alignment and wrapping, rendered.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "base/controls/addbtn95.h"

namespace {

// Rows of the image that hold dark pixels, as ranges of consecutive rows.
int InkLines(const QImage& img, const QRect& area) {
  // Counts how often a blank row is followed by an inked one. A row counts as inked when any pixel
  // in the area has a gray value below 100. For example, three text lines separated by blank rows
  // give 3.
  int lines = 0;
  bool inLine = false;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    bool ink = false;
    for (int x = area.left(); x <= area.right() && !ink; ++x) ink = qGray(img.pixel(x, y)) < 100;
    if (ink && !inLine) ++lines;
    inLine = ink;
  }
  return lines;
}

TEST(CheckBox95, WrapsTheCaptionAndCentresTheBox) {
  TCheckBox95 box(nullptr, QStringLiteral("Εκτύπωση υπολογισμού βάρους ανά διάμετρο"));
  box.SetWordWrap(true);
  box.SetVerticalAlignment(TVAlignment::vaCenter);
  const int height = box.heightForWidth(90);
  // More than two font lines of height at 90 pixels wide means the caption wraps.
  EXPECT_GT(height, 2 * box.fontMetrics().height());
  box.resize(90, height + 10);
  // The widget is made 10 pixels taller than it needs, so a centred box must sit within one pixel
  // of half the height.
  EXPECT_NEAR(box.IndicatorRect().center().y(), box.height() / 2, 1);
  EXPECT_EQ(box.IndicatorRect().left(), 0);
  EXPECT_GE(box.TextRect().left(), box.IndicatorRect().right());
  const QImage img = box.grab().toImage();
  EXPECT_GE(InkLines(img, box.TextRect()), 3);
}

TEST(CheckBox95, BoxAtTheRightAndClicksAnywhereToggle) {
  TCheckBox95 box(nullptr, QStringLiteral("Ημερομηνία"));
  box.SetAlignmentBtn(Qt::AlignRight);
  box.resize(150, 20);
  box.show();
  EXPECT_EQ(box.IndicatorRect().right(), box.width() - 1);
  EXPECT_LE(box.TextRect().right(), box.IndicatorRect().left());
  // The box is at the right, so x = 5 falls on the caption, and the click still checks the box.
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 10));  // on the text
  EXPECT_TRUE(box.isChecked());
  box.SetLikePushButton(true);
  // In push-button style no box is drawn, and a click in the middle unchecks it again.
  EXPECT_TRUE(box.IndicatorRect().isNull());
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(75, 10));
  EXPECT_FALSE(box.isChecked());
}

}  // namespace
