#include "resources/glyphs.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <set>

namespace {

struct GlyphSet {
  const char *name;
  QPixmap (*glyph)(int);
  int (*count)();
  int expectedCount;
  int size;
};

// The counts and sizes the window layouts rely on.
const GlyphSet kSets[] = {
    {"buttons", ButtonGlyph, ButtonGlyphCount, 29, 16},
    {"palette", PaletteGlyph, PaletteGlyphCount, 6, 24},
    {"main toolbar", MainToolBarGlyph, MainToolBarGlyphCount, 3, 38},
};

// What a person would see of a glyph: its mostly opaque pixels and their colours.
struct Visible {
  int pixels = 0;
  int colours = 0;
};

Visible VisibleOf(const QImage &image) {
  Visible visible;
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) >= 128) {
        ++visible.pixels;
        colours.insert(image.pixel(x, y));
      }
  visible.colours = int(colours.size());
  return visible;
}

TEST(Glyphs, EveryGlyphLoadsAtItsSetsSizeAndShowsSomething) {
  for (const GlyphSet &set : kSets) {
    SCOPED_TRACE(set.name);
    ASSERT_EQ(set.count(), set.expectedCount);
    for (int i = 0; i < set.count(); ++i) {
      SCOPED_TRACE(i);
      const QPixmap pixmap = set.glyph(i);
      ASSERT_FALSE(pixmap.isNull());
      EXPECT_EQ(pixmap.width(), set.size);
      EXPECT_EQ(pixmap.height(), set.size);
      EXPECT_TRUE(pixmap.hasAlphaChannel()) << "glyphs are drawn on a transparent ground";
      const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
      // At least a row's worth of visible pixels, in more than one colour:
      // neither an empty nor a flat filled square.
      const Visible visible = VisibleOf(image);
      EXPECT_GE(visible.pixels, set.size);
      EXPECT_GE(visible.colours, 2);
    }
  }
}

TEST(Glyphs, NoTwoIndexesOfASetShowTheSameImage) {
  for (const GlyphSet &set : kSets) {
    SCOPED_TRACE(set.name);
    std::vector<QImage> images;
    for (int i = 0; i < set.count(); ++i)
      images.push_back(set.glyph(i).toImage().convertToFormat(QImage::Format_ARGB32));
    for (int i = 0; i < set.count(); ++i)
      for (int j = i + 1; j < set.count(); ++j)
        EXPECT_NE(images[i], images[j]) << "indexes " << i << " and " << j;
  }
}

TEST(Glyphs, IndexesOutsideASetGiveANullPixmap) {
  for (const GlyphSet &set : kSets) {
    SCOPED_TRACE(set.name);
    for (int index : {-1, set.count(), set.count() + 1, 52, 1 << 20})
      EXPECT_TRUE(set.glyph(index).isNull()) << index;
  }
}

}  // namespace
