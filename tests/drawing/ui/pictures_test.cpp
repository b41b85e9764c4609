// The drawing windows as the program shows them on a 1366 x 768 screen:
// each lies on the screen and shows its texts whole (see
// testsupport::FitFaults). Their pictures go into $TV_SHELL_PICTURES when set.

#include <gtest/gtest.h>

#include "drawing/ui/frmdesigner.h"
#include "drawing/ui/frmdrawinggroup.h"
#include "drawing/ui/frmparams.h"
#include "drawing/ui/frmrodrawing.h"
#include "drawing/ui/frmsaveasdrawing.h"
#include "drawing/ui/frmselectdrawing.h"
#include "tests/common/uitestsupport.h"
#include "tests/drawing/ui/designerfixture.h"

using namespace programtest;
using testsupport::ExpectWindowFits;
using testsupport::WhenModalShows;

namespace {

// DesignerTest supplies the designer window that Open returns; this fixture adds nothing of its
// own.
class DrawingPictures : public DesignerTest {};

}  // namespace

TEST_F(DrawingPictures, TheDesignerAndItsDialogs) {
  AddDrawing(12, QString(), {{"line", "a"}, {"line", "b"}});
  TFrmDBDesigner* d = Open();
  d->Show();
  ExpectWindowFits(d, QStringLiteral("designer"));
  bool shown = false;
  // Each dialog is checked from inside its modal handler and then closed so that the call that
  // opened it returns. The shown flag proves the dialog really appeared.
  WhenModalShows<TFrmParams>([&](TFrmParams* f) {
    shown = true;
    ExpectWindowFits(f, QStringLiteral("params"));
    f->Close();
  });
  d->actDrawingParams->Execute();
  EXPECT_TRUE(shown);
  // The flag is cleared again so that each dialog's check stands on its own.
  shown = false;
  WhenModalShows<TFrmRODrawing>([&](TFrmRODrawing* f) {
    shown = true;
    ExpectWindowFits(f, QStringLiteral("rodrawing"));
    f->Close();
  });
  ShowRODrawing(d);
  EXPECT_TRUE(shown);
  shown = false;
  WhenModalShows<TFrmSaveAsDrawing>([&](TFrmSaveAsDrawing* f) {
    shown = true;
    ExpectWindowFits(f, QStringLiteral("saveas"));
    f->Close();
  });
  int number = 0;
  ShowSaveAsDrawing(d, number);
  EXPECT_TRUE(shown);
}

TEST_F(DrawingPictures, ThePickerAndTheGroups) {
  for (int id : {3, 5, 7, 9, 11, 13, 15}) AddDrawing(id, QString(), {{"line", "a"}, {"line", "b"}});
  {
    // The picker lives only in this block, so it is freed before the groups window opens.
    TFormPtr<TFrmSelectDrawing> picker(CreateForm<TFrmSelectDrawing>(nullptr, 3, nullptr));
    picker->Show();
    ExpectWindowFits(picker.get(), QStringLiteral("selectdrawing"));
  }
  ShowDrawingGroups();
  ASSERT_TRUE(DrawingGroupsWindow());
  ExpectWindowFits(DrawingGroupsWindow(), QStringLiteral("drawinggroup"));
  // The groups window is freed by hand once it has been checked.
  DrawingGroupsWindow()->Free();
}
