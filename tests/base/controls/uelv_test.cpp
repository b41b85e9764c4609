// The list view's background picture and its column veto; the speed
// button's layout, images and action.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "base/controls/uelv.h"
#include "base/controls/uespdbtn.h"
#include "platform/vcl/actions.h"
#include "tests/common/uitestsupport.h"

namespace {

// A move with the left button held (QTest's moves carry no buttons).
void DragTo(QWidget* w, const QPoint& p) {
  // The event's own button is Qt::NoButton, because a move changes no button; Qt::LeftButton is
  // passed as the buttons held.
  QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  // Sent straight to the widget, so the move is handled before the release that follows.
  QApplication::sendEvent(w, &move);
}

TEST(ListView, TheDividerOfAVetoedColumnDoesNotMove) {
  TEnhListView lv;
  lv.setHeaderLabels({QStringLiteral("Κατάλογος εργασιών Tavrimeko32")});
  lv.setColumnWidth(0, 200);
  lv.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Επιμετρήσεις")}));
  lv.resize(300, 200);
  lv.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
  QList<TSectionTrackState> states;
  // This handler vetoes every track; it also checks that only column 0 is reported.
  lv.OnTrack = [&](QObject*, int column, TSectionTrackState state, bool& allow) {
    EXPECT_EQ(column, 0);
    states << state;
    allow = false;
  };
  QWidget* header = lv.header()->viewport();
  const QPoint divider(198, header->height() / 2);  // just inside the section, where Qt grips
  QTest::mousePress(header, Qt::LeftButton, {}, divider);
  DragTo(header, divider + QPoint(60, 0));
  QTest::mouseRelease(header, Qt::LeftButton, {}, divider + QPoint(60, 0));
  // The vetoed drag leaves the width at 200, and only the start of the track is reported, with no
  // end.
  EXPECT_EQ(lv.columnWidth(0), 200);
  EXPECT_EQ(states, QList<TSectionTrackState>({TSectionTrackState::tsTrackBegin}));
  // Allowed, the divider moves and the end is reported.
  states.clear();
  // This handler leaves allow untouched, and with that the drag goes ahead.
  lv.OnTrack = [&](QObject*, int, TSectionTrackState state, bool&) { states << state; };
  QTest::mousePress(header, Qt::LeftButton, {}, divider);
  DragTo(header, divider + QPoint(40, 0));
  QTest::mouseRelease(header, Qt::LeftButton, {}, divider + QPoint(40, 0));
  EXPECT_GT(lv.columnWidth(0), 200);
  EXPECT_EQ(states.first(), TSectionTrackState::tsTrackBegin);
  EXPECT_EQ(states.last(), TSectionTrackState::tsTrackEnd);
}

TEST(ListView, TheBackgroundPictureStandsCentredWithoutItsTransparentColour) {
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::magenta);  // the bottom-left pixel's colour: transparent
  // A dark blue 20 by 10 rectangle at (10, 5), surrounded by a magenta border.
  QPainter(&picture).fillRect(10, 5, 20, 10, Qt::darkBlue);
  TEnhListView lv;
  lv.resize(200, 100);
  lv.SetBkgndImage(picture);
  // Centred: ((200 - 40) / 2, (100 - 20) / 2) = (80, 40).
  EXPECT_EQ(lv.BackgroundPos(), QPoint(80, 40));
  const QImage image = lv.BackgroundImage().toImage();
  // The magenta corner becomes fully transparent, while the blue inside keeps its colour.
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(image.pixel(15, 10), QColor(Qt::darkBlue).rgb());
  lv.resize(300, 100);
  // Widening to 300 gives (300 - 40) / 2 = 130; the height is unchanged, so y stays at 40.
  EXPECT_EQ(lv.BackgroundPos(), QPoint(130, 40));  // stays centred
  lv.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
  const QImage shown = lv.grab().toImage();
  const QPoint inner = lv.BackgroundPos() + QPoint(15, 10);
  EXPECT_EQ(shown.pixel(inner), QColor(Qt::darkBlue).rgb());
  // (2, 2) falls in the magenta border, which the grab must not show as magenta.
  EXPECT_NE(shown.pixel(lv.BackgroundPos() + QPoint(2, 2)), QColor(Qt::magenta).rgb());
}

TEST(SpeedButton, LayoutOfImageAndCaption) {
  const QRect client(0, 0, 60, 30);
  const QSize image(16, 16), text(20, 12);
  // Each case uses a 60 by 30 client, a 16 by 16 image and a 20 by 12 caption; a margin or spacing
  // of -1 is worked out by CalcLayout. With the glyph on the right, margin 2 and spacing 4, the
  // image goes at 60 - 2 - 16 = 42 and the caption at 42 - 4 - 20 = 18; vertical centring gives
  // the image (30 - 16) / 2 = 7 and the caption (30 - 12) / 2 = 9.
  const struct {
    TButtonLayout layout;
    int margin, spacing;
    QSize text;
    QPoint image;
    QPoint caption;
  } cases[] = {
      // Centred: margin = spacing = (60 - 36) / 3 = 8.
      {TButtonLayout::blGlyphLeft, -1, -1, text, {8, 7}, {32, 9}},
      // Margin -1 only: (60 - (16 + 4 + 20) + 1) / 2 = 10.
      {TButtonLayout::blGlyphLeft, -1, 4, text, {10, 7}, {30, 9}},
      // Spacing -1 only: ((60 - (2 + 16)) - 20) / 2 = 11.
      {TButtonLayout::blGlyphLeft, 2, -1, text, {2, 7}, {29, 9}},
      {TButtonLayout::blGlyphRight, 2, 4, text, {42, 7}, {18, 9}},
      // Top: heights, (30 - 28) / 3 = 0.
      {TButtonLayout::blGlyphTop, -1, -1, text, {22, 0}, {20, 16}},
      {TButtonLayout::blGlyphBottom, 1, 0, text, {22, 13}, {20, 1}},
      // No caption: the image alone is centred, spacing 0.
      {TButtonLayout::blGlyphLeft, -1, 4, QSize(0, 0), {22, 7}, {38, 15}},
  };
  for (const auto& c : cases) {
    const TButtonLayoutResult r =
        TEnhSpeedButton::CalcLayout(client, image, c.text, QPoint(0, 0), c.layout, c.margin, c.spacing);
    EXPECT_EQ(r.ImagePos, c.image) << int(c.layout) << " " << c.margin << " " << c.spacing;
    EXPECT_EQ(r.TextRect.topLeft(), c.caption) << int(c.layout) << " " << c.margin << " " << c.spacing;
  }
  // The push offset and the client's corner move both.
  const TButtonLayoutResult pushed =
      TEnhSpeedButton::CalcLayout(client.translated(1, 1), image, text, QPoint(1, 1), TButtonLayout::blGlyphLeft, -1, -1);
  // The first case's (8, 7), plus 1 for the moved client and 1 for the push offset, gives (10, 9).
  EXPECT_EQ(pushed.ImagePos, QPoint(10, 9));
}

TEST(SpeedButton, ImagesReplaceTheGlyphOnlyWithAnIndex) {
  TImageList images(nullptr, 16, 16);
  for (int i = 0; i < 4; ++i) {
    QPixmap pm(16, 16);
    pm.fill(QColor::fromHsv(i * 60, 255, 200));
    images.Add(pm);
  }
  TEnhSpeedButton b;
  QPixmap glyph(16, 16);
  glyph.fill(Qt::black);
  b.SetGlyph(glyph);
  b.SetImages(&images);
  EXPECT_FALSE(b.Glyph().isNull());  // ImageIndex -1 keeps the glyph
  b.SetImageIndex(3);
  // Setting an index from the images clears the glyph.
  EXPECT_TRUE(b.Glyph().isNull());
  b.SetShowCaption(false);
  b.SetCaption(QStringLiteral("Πληροφορίες"));
  b.resize(25, 25);
  const QImage shown = b.grab().toImage();
  // With no caption on a 25 by 25 button, the centre pixel comes from image 3.
  EXPECT_EQ(shown.pixel(12, 12), images.Icon(3).pixmap(16, 16).toImage().pixel(8, 8));
  b.setEnabled(false);
  testsupport::SavePicture(&b, QStringLiteral("speedbutton_disabled"));
}

TEST(SpeedButton, FollowsItsActionsCheckedStateAndImage) {
  TImageList images(nullptr, 16, 16);
  TActionList list(nullptr, &images);
  auto* a = new TAction(&list, QStringLiteral("actInfo"));
  a->SetCaption(QStringLiteral("Πληροφορίες"));
  a->SetImageIndex(2);
  TEnhSpeedButton b;
  b.SetGroupIndex(1);
  b.SetAction(a);
  // The button takes its images from the action's list, and its index from the action.
  EXPECT_EQ(b.Images(), &images);
  EXPECT_EQ(b.ImageIndex(), 2);
  EXPECT_FALSE(b.Down());
  a->SetChecked(true);
  // Checking the action puts the button down.
  EXPECT_TRUE(b.Down());
  a->SetImageIndex(3);
  EXPECT_EQ(b.ImageIndex(), 3);
  b.SetImageIndex(1);  // the button's own value stops following
  a->SetImageIndex(0);
  EXPECT_EQ(b.ImageIndex(), 1);
  // The caption still comes from the action.
  EXPECT_EQ(b.Caption(), QStringLiteral("Πληροφορίες"));
}

}  // namespace
