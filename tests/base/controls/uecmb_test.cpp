// The colour combo box: the colour table, the custom entry and the outlines.

#include <gtest/gtest.h>

#include <QColorDialog>

#include "base/controls/uecmb.h"
#include "tests/common/uitestsupport.h"

namespace {

TEST(ColorComboBox, TableColoursSelectTheirEntry) {
  TEnhColorComboBox box;
  // Without the custom entry the table holds 17 colours; clNavy sits at index 4, and clInfoBk is
  // the last, at 16.
  EXPECT_EQ(box.count(), 17);
  box.SetColor(clNavy);
  EXPECT_EQ(box.currentIndex(), 4);
  EXPECT_EQ(box.Color(), clNavy);
  box.SetColor(clInfoBk);
  EXPECT_EQ(box.currentIndex(), 16);
}

TEST(ColorComboBox, OtherColoursGoToTheCustomEntry) {
  TEnhColorComboBox box;
  // Turning on the custom entry appends an 18th item, index 17, which takes any colour outside the
  // table.
  box.SetDefineCustomColor(true);
  EXPECT_EQ(box.count(), 18);
  const TColor odd = 0x123456;
  box.SetColor(odd);
  EXPECT_EQ(box.currentIndex(), 17);
  EXPECT_EQ(box.Color(), odd);
  box.SetDefineCustomColor(false);  // the rebuild keeps what it can
  EXPECT_EQ(box.count(), 17);
}

TEST(ColorComboBox, LightColoursGetABlackOutline) {
  // Light colours get a black outline so their swatch stays visible against the list.
  for (TColor c : {clYellow, clWhite, clSilver, clLime, clAqua})
    EXPECT_EQ(TEnhColorComboBox::OutlineColor(c, false), QColor(Qt::black)) << c;
  // With the flag set, navy gets white; without it, the outline is the colour itself.
  EXPECT_EQ(TEnhColorComboBox::OutlineColor(clNavy, true), QColor(Qt::white));
  EXPECT_EQ(TEnhColorComboBox::OutlineColor(clNavy, false), ColorToQColor(clNavy));
}

TEST(ColorComboBox, CustomEntryOpensTheColourDialog) {
  TEnhColorComboBox box;
  box.SetDefineCustomColor(true);
  box.SetColor(0x102030);
  int changes = 0;
  box.OnChange = [&changes](QObject*) { ++changes; };
  // WhenModalShows answers the next QColorDialog shown modally; rejecting it is Cancel.
  testsupport::WhenModalShows<QColorDialog>([](QColorDialog* dlg) { dlg->reject(); });
  // Emitting activated for the custom index opens the dialog, as a user's choice would.
  Q_EMIT box.activated(17);
  EXPECT_EQ(box.Color(), 0x102030);  // Cancel keeps the previous colour
  testsupport::WhenModalShows<QColorDialog>([](QColorDialog* dlg) {
    dlg->setCurrentColor(QColor(0x40, 0x50, 0x60));
    dlg->accept();
  });
  Q_EMIT box.activated(17);
  // TColor holds red in its low byte, so red 0x40, green 0x50 and blue 0x60 read back as 0x605040.
  EXPECT_EQ(box.Color(), 0x605040);
  // Each activation calls OnChange once, the cancelled one too.
  EXPECT_EQ(changes, 2);
}

}  // namespace
