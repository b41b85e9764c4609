// The window onto a surface: what it shows, and that it follows the surface.

#include <gtest/gtest.h>

#include <QImage>

#include "tests/drawing/ui/viewfixture.h"

using namespace drawingtest;

namespace {

// Any pixel whose gray value is below 128 counts as dark, which covers both black and the red of a
// selected pen.
bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

TEST(DrawingSurfaceView, ShowsTheDrawingWithTheHandlesOfTheSelection) {
  TDrawingSurface s;
  s.resize(300, 200);
  // Top 44 with height 13 puts the line on y 50. Left 20 with width 101 puts the right-hand handle
  // at x 121, and the handle is checked there and 2 pixels further right.
  TLineDraw* h = AddLine(s, ldHorizontal, {20, 44, 101, 13});
  h->SetLabelVisible(false);
  s.SelectControl(h, true, true);
  TDrawingSurfaceView view(&s);
  EXPECT_EQ(view.size(), QSize(300, 200));
  const QImage shown = view.grab().toImage();
  EXPECT_EQ(shown.pixelColor(70, 50), QColor(Qt::red));
  // A handle at the middle of the right edge.
  EXPECT_TRUE(Dark(shown, h->Left() + h->Width(), 50));
  EXPECT_TRUE(Dark(shown, h->Left() + h->Width() + 2, 50));
  EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::white));
}

TEST(DrawingSurfaceView, FollowsTheSurfacesSizeAndGivesItItsOwn) {
  TDrawingSurface s;
  TDrawingSurfaceView view(&s);
  // With no size of its own set, the surface starts at 105 by 105 and the view takes that size.
  EXPECT_EQ(view.size(), QSize(105, 105));
  s.resize(1280, 800);
  EXPECT_EQ(view.size(), QSize(1280, 800));
  view.show();
  // Resizing a shown view passes the new size to the surface once events are processed.
  view.resize(400, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(s.size(), QSize(400, 300));
}

TEST(DrawingSurfaceView, TakesTheFocusWhenASegmentIsFocused) {
  TDrawingSurface s;
  TLineDraw* h = AddLine(s, ldHorizontal, {20, 44, 101, 13});
  TDrawingSurfaceView& view = ViewOf(s);
  view.clearFocus();
  h->SetFocus();
  EXPECT_EQ(view.focusWidget(), &view);
  EXPECT_TRUE(h->Focused());
}

TEST(DrawingSurfaceView, ShowsNothingOnceTheSurfaceIsGone) {
  auto s = std::make_unique<TDrawingSurface>();
  TDrawingSurfaceView view(s.get());
  // The view is left holding a surface that no longer exists: its Surface() becomes nullptr, and
  // both grab and a key must do nothing.
  s.reset();
  EXPECT_EQ(view.Surface(), nullptr);
  EXPECT_NO_THROW(view.grab());
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &key);
}

}  // namespace
