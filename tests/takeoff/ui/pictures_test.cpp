// The take-off's windows as the program shows them on a 1366 x 768 screen:
// each lies on the screen and shows its texts and values whole (see
// testsupport::FitFaults). Their pictures go into $TV_SHELL_PICTURES when set.

#include <gtest/gtest.h>

#include <QTest>

#include "base/controls/umsgrid.h"
#include "takeoff/ui/frmcalcresult.h"
#include "takeoff/ui/frmuservalues.h"
#include "tests/takeoff/ui/editortest.h"

using namespace editortest;
using testsupport::ExpectWindowFits;
using testsupport::WhenModalShows;

namespace {

class TakeoffPictures : public EditorTest {};

}  // namespace

// A long sheet: row numbers of three digits, segment values with three
// decimals, long totals; the editor, its recalculation's result and the
// user's totals.
TEST_F(TakeoffPictures, TheSheetEditorAndItsDialogs) {
  const QList<TSegmentInfo> segments{{0, "a", "TLineDraw"}, {2, "b", "TAngleLineDraw"}};
  const QString stream = StreamOf(segments, {{1234.302, 4567.125, 9876.302}, {86.602, QVariant(), 1000.302}}, QString());
  for (int i = 1; i <= 120; ++i)
    AddRow(10 + i, i,
           {{"DrawingId", kMixed}, {"Type", 1}, {"Thickness", 10}, {"Variables", stream}, {"Count", 1250}});
  OpenEditor();
  ExpectWindowFits(Editor, QStringLiteral("anal"));
  GotoRow(130);
  ExpectWindowFits(Editor, QStringLiteral("anal-end"));
  bool shown = false;
  WhenModalShows<TFrmCalcResult>([&](TFrmCalcResult* r) {
    shown = true;
    ExpectWindowFits(r, QStringLiteral("calcresult"));
    r->Close();
  });
  Editor->actRecalc->trigger();
  EXPECT_TRUE(shown);
  // A total in the grid's editor, beside its button; a segment's value
  // being typed, with all its decimals.
  TDBGrid* grid = Editor->dgrAnal;
  grid->setFocus();
  for (const char* field : {"Count", "TotalLength", "TotalWeight"}) {
    for (int c = 0; c < grid->Columns().Count(); ++c)
      if (grid->Columns().Items(c)->FieldName() == QLatin1String(field)) grid->SetSelectedIndex(c);
    grid->SetEditorMode(true);
    ExpectWindowFits(Editor, QStringLiteral("anal-") + QLatin1String(field));
  }
  Editor->Frames()[0]->DBEdit1->setFocus();
  ExpectWindowFits(Editor, QStringLiteral("anal-segment"));
  shown = false;
  WhenModalShows<TFrmUserValues>([&](TFrmUserValues* v) {
    shown = true;
    ExpectWindowFits(v, QStringLiteral("uservalues"));
    v->Close();
  });
  Editor->actUserValues->trigger();
  EXPECT_TRUE(shown);
}
