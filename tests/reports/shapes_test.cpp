// The bar shapes of the two reinforcement tables on a sheet that uses every
// shape of the program's library, with values on every segment: on the laid
// out pages each row's picture stands inside its cell, clear of the table's
// lines, at the shape's own proportions, whatever the height option.

#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "drawing/drawingsurfacecontroller.h"
#include "drawing/udrawing.h"
#include "platform/core/codepages.h"
#include "platform/db/clientdataset.h"
#include "platform/report/exports.h"
#include "reports/printanal.h"
#include "reports/printanal2.h"
#include "resources/initialdata.h"
#include "takeoff/rowvariables.h"
#include "tests/reports/reportstest.h"

using namespace reportstest;

namespace {

class ShapesTest : public ReportsTest {
 protected:
  // Two rows (diameters 8 and 10) for each drawing of the library, stored as
  // drawings 101, 102 ...; returns the number of rows.
  int AddLibrarySheet() {
    // Ids start at 1 and AnalIds at 900, the range that the frame check at the end of the test
    // walks.
    int id = 1, analId = 900;
    for (const QString& path : InitialDrawingFiles()) {
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      // The file bytes are decoded from code page 1253 before being stored and parsed.
      const QString document = FromCodePage1253(file.readAll());
      // The drawing number is 100 plus the numeric base name, so a file named 7 becomes drawing
      // 107; a non-numeric name gives toInt's 0, which makes 100.
      const int number = 100 + QFileInfo(path).baseName().toInt();
      AddRecord(QStringLiteral("FDrawing"), {{"ID", number}, {"Data", document}});
      TDrawingSurface surface;
      TSimpleDrawingSurfaceController controller(&surface);
      // The surface is loaded only to list its objects and read its formula for
      // PrepareRowVariables.
      controller.LoadFromStream(document);
      QList<TSegmentInfo> segments;
      // Each object becomes a segment described by its child index, its label name and its class
      // name.
      for (TCustomDrawingObject* o : surface.DrawingObjects())
        segments.append({surface.IndexOfChild(o), o->LabelName(), QString::fromLatin1(o->metaObject()->className())});
      TClientDataSet vars;
      PrepareRowVariables(&vars, segments, surface.Formula(), QString());
      vars.Edit();
      // Values start at 125.5 and grow by 37.25 per segment, with field 2 holding half; so the
      // second segment gets 162.75 in fields 1 and 3 and 81.375 in field 2.
      double value = 125.5;
      for (const TSegmentInfo& s : segments) {
        vars.FieldByName(SegmentValueFieldName(s.ChildIndex, 1))->SetValue(value);
        vars.FieldByName(SegmentValueFieldName(s.ChildIndex, 2))->SetValue(value / 2);
        vars.FieldByName(SegmentValueFieldName(s.ChildIndex, 3))->SetValue(value);
        value += 37.25;
      }
      const QString stream = SaveRowVariables(&vars);
      // One stream serves two rows of type 3 and count 2 that differ only in diameter.
      for (int thickness : {8, 10})
        AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", kSheet},
                                                 {"AnalId", analId++},
                                                 {"Id", id++},
                                                 {"DrawingId", number},
                                                 {"Type", 3},
                                                 {"Thickness", thickness},
                                                 {"Variables", stream},
                                                 {"Count", 2},
                                                 {"Description", QStringLiteral("Σχήμα %1").arg(number)}});
    }
    Recalculate();
    // id ends one past the last row's Id, so id - 1 is the number of rows added.
    return id - 1;
  }
  TTablePrintOptions Options() {
    TTablePrintOptions o;
    // The options hold pointers into Texts, so the options must not outlive this fixture.
    o.reKyrios = &Texts[0];
    o.reErgo = &Texts[1];
    o.reYpogr = &Texts[2];
    return o;
  }
  QTextDocument Texts[3];
};

struct Rule {
  // Pen is the line's width, which the cell checks use to keep half a pen clear of the line.
  double At, From, To, Pen;  // a line across (At = y) or down (At = x)
};

// Where a picture of a page stands against the page's lines: what is wrong
// with it, or nothing.
QStringList Misplaced(const TReportDocument& doc, const TPageItem& picture, const std::vector<Rule>& across,
                      const std::vector<Rule>& down) {
  QStringList wrong;
  const QRectF box = picture.Box;
  const QPointF c = box.center();
  // The cell: the nearest lines around the picture's middle.
  const Rule *left = nullptr, *right = nullptr, *top = nullptr, *bottom = nullptr;
  for (const Rule& r : down) {
    // Only vertical lines whose span covers the picture's centre height count, and the nearest one
    // on each side of the centre becomes the cell's left or right edge.
    if (r.From > c.y() || r.To < c.y()) continue;
    if (r.At < c.x() && (!left || r.At > left->At)) left = &r;
    if (r.At > c.x() && (!right || r.At < right->At)) right = &r;
  }
  for (const Rule& r : across) {
    if (r.From > c.x() || r.To < c.x()) continue;
    if (r.At < c.y() && (!top || r.At > top->At)) top = &r;
    if (r.At > c.y() && (!bottom || r.At < bottom->At)) bottom = &r;
  }
  // The edge checks need all four sides of the cell, so a missing side stops the check here.
  if (!left || !right || !top || !bottom) return {QStringLiteral("no cell around it")};
  constexpr double e = 0.001;
  // The picture must stay inside the inner edge of each line, that is half a pen from the line's
  // centre, with 0.001 of slack for rounding.
  if (box.left() < left->At + left->Pen / 2 - e) wrong << QStringLiteral("over the line at its left");
  if (box.right() > right->At - right->Pen / 2 + e) wrong << QStringLiteral("over the line at its right");
  if (box.top() < top->At + top->Pen / 2 - e) wrong << QStringLiteral("over the line above it");
  if (box.bottom() > bottom->At - bottom->Pen / 2 + e) wrong << QStringLiteral("over the line below it");
  // At the shape's own proportions.
  const QSizeF natural = doc.Pictures().at(size_t(picture.Index))->Size;
  // The proportions are compared by cross-multiplying, which avoids a division, and the tolerance
  // is 1% of the natural area; for example, a 60x30 box for a 100x50 shape gives 3000 - 3000 = 0.
  if (std::abs(box.width() * natural.height() - box.height() * natural.width()) > 0.01 * natural.width() * natural.height())
    wrong << QStringLiteral("%1x%2 for a shape of %3x%4").arg(box.width()).arg(box.height()).arg(natural.width()).arg(natural.height());
  return wrong;
}

}  // namespace

TEST_F(ShapesTest, EachRowsPictureStaysInsideItsCellAtItsProportions) {
  const int rows = AddLibrarySheet();
  // The library sheet has two rows per library file.
  ASSERT_EQ(rows, 2 * int(InitialDrawingFiles().size()));
  const struct {
    const char* Name;
    bool Analytic;
    bool VariableHeight;
    int DrawingHeight;
  } cases[] = {{"synoptic, proportional", false, true, 90}, {"synoptic, 90 high", false, false, 90},
               {"synoptic, 40 high", false, false, 40},     {"analytic, proportional", true, true, 90},
               {"analytic, 200 high", true, false, 200}};
  for (const auto& c : cases) {
    TTablePrintOptions o = Options();
    o.VariableHeight = c.VariableHeight;
    o.DrawingHeight = c.DrawingHeight;
    const TReportDocumentPtr doc = c.Analytic ? PrepareAnalyticTable(Sheet(), o) : PrepareSynopticTable(Sheet(), o);
    // Setting TV_SHOTS exports each case as a PDF named from the case, for example
    // shapes-synoptic-proportional.pdf.
    if (const QString dir = qEnvironmentVariable("TV_SHOTS"); !dir.isEmpty())
      ExportPdf(*doc, QStringLiteral("%1/shapes-%2.pdf").arg(dir, QString::fromLatin1(c.Name).replace(", ", "-").replace(' ', '-')));
    int pictures = 0;
    for (size_t p = 0; p < doc->Pages.size(); ++p) {
      std::vector<Rule> across, down;
      for (const TPageItem& it : doc->Pages[p].Items) {
        if (it.Kind != TItemKind::Line) continue;
        const QPointF a = it.Box.topLeft(), b = it.Box.bottomRight();
        // A line is horizontal when its corners share y and vertical when they share x; any other
        // line is ignored. From and To are ordered with min and max.
        if (a.y() == b.y()) across.push_back({a.y(), qMin(a.x(), b.x()), qMax(a.x(), b.x()), it.PenWidth});
        else if (a.x() == b.x()) down.push_back({a.x(), qMin(a.y(), b.y()), qMax(a.y(), b.y()), it.PenWidth});
      }
      for (const TPageItem& it : doc->Pages[p].Items) {
        if (it.Kind != TItemKind::Picture) continue;
        ++pictures;
        const QStringList wrong = Misplaced(*doc, it, across, down);
        EXPECT_TRUE(wrong.isEmpty()) << c.Name << ", page " << p + 1 << ", picture at " << it.Box.left() << ","
                                     << it.Box.top() << ": " << wrong.join(QStringLiteral("; ")).toStdString();
      }
    }
    // Each case must lay out exactly one picture per row.
    EXPECT_EQ(pictures, rows) << c.Name;
  }
  // Nothing of a shape reaches outside its picture's frame.
  TFrmPrintAnal form(nullptr, Sheet(), Options());
  form.Prepare();
  for (int analId = 900; analId < 900 + rows; ++analId) {
    const TRowImage* image = form.Images().Image(analId);
    ASSERT_TRUE(image) << analId;
    const QRectF frame(QPointF(), image->Picture->Size);
    for (const TPageItem& it : image->Picture->Items) {
      // Path items are measured by their path bounds and all other items by their normalized box,
      // with 0.01 of slack on each edge.
      const QRectF extent = it.Kind == TItemKind::Path ? it.Path.boundingRect() : it.Box.normalized();
      EXPECT_TRUE(extent.left() >= -0.01 && extent.top() >= -0.01 && extent.right() <= frame.right() + 0.01 &&
                  extent.bottom() <= frame.bottom() + 0.01)
          << analId << ": " << int(it.Kind) << " " << it.Text.toStdString();
    }
  }
}
