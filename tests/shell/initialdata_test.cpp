// A new data folder (or server schema): every file of the catalogue and the
// initial data.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <cmath>

#include "drawing/drawingsurfacecontroller.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "shell/data/initialdata.h"
#include "takeoff/enhparser.h"
#include "tests/common/testsupport.h"
#include "tests/shell/shelltest.h"

namespace {

class NewFolderTest : public testsupport::TOnBothEngines<datatest::AppTest> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (IsSkipped()) return;
    Start();
  }
  TDatabase& Db() { return *Module->dbMain; }
  int Count(const QString& sql) {
    TQuery q;
    q.SetDatabase(&Db());
    q.SetSQLText(sql);
    q.Open();
    return q.Fields(0)->AsInteger();
  }
};
TV_ON_BOTH_ENGINES(NewFolderTest);

double Rounded3(double x) { return std::round(x * 1000.0) / 1000.0; }

}  // namespace

TEST_P(NewFolderTest, AFolderWithoutDataFilesGetsEveryFileAndTheInitialData) {
  PrepareDataFolder(Db());
  for (int i = 0; i < kDataFileCount; ++i) {
    const TDataFile f = TDataFile(i);
    SCOPED_TRACE(DataFileDef(f).Info.FileName.toStdString());
    EXPECT_EQ(shelltest::FieldShape(Db(), DataFileDef(f).Info.FileName), shelltest::DefinedFieldShape(f));
    EXPECT_EQ(shelltest::IndexShape(Db(), DataFileDef(f).Info.FileName), shelltest::DefinedIndexShape(f));
  }
  EXPECT_EQ(Count(QStringLiteral("select count(*) from FUSERS")), 0);
  EXPECT_EQ(Count(QStringLiteral("select count(*) from FDRTYPE")), 3);
  EXPECT_EQ(Count(QStringLiteral("select count(*) from FDRTYPEDET")), int(InitialSteelTable().size()));
  EXPECT_EQ(Count(QStringLiteral("select count(*) from FDRAWING")), int(InitialDrawings().size()));
  EXPECT_EQ(Count(QStringLiteral("select AUTOINC from FAUTOINC where TABLENAME = 'FDRTYPE'")), 3);
  EXPECT_EQ(Count(QStringLiteral("select AUTOINC from FAUTOINC where TABLENAME = 'FDrawing'")),
            InitialDrawings().last().Id);
  // Types are numbered on from the data: the next type is 4.
  EXPECT_EQ(Module->dbMain->AutoIncrementProvider()->NextValue(QStringLiteral("FDrType.db")), 4);
}

TEST_P(NewFolderTest, SteelWeightsFollowTheRule) {
  const QList<TSteelThickness> steel = InitialSteelTable();
  ASSERT_FALSE(steel.isEmpty());
  QSet<int> b500c;
  for (const TSteelThickness& t : steel) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(t.Abbreviation).arg(t.Thickness).toStdString());
    EXPECT_DOUBLE_EQ(t.Weight, Rounded3(0.00617 * t.Thickness * t.Thickness));
    EXPECT_GE(t.Thickness, 6);
    EXPECT_LE(t.Thickness, 40);
    EXPECT_EQ(t.Title, QStringLiteral("Φ%1").arg(t.Thickness));
    EXPECT_LE(t.Abbreviation.size(), 12);
    EXPECT_LE(t.Description.size(), 40);
    if (t.Abbreviation == u"B500C") b500c << t.Thickness;
  }
  EXPECT_EQ(b500c, (QSet<int>{6, 8, 10, 12, 14, 16, 18, 20, 22, 25, 28, 32, 36, 40}));
  // Stored as given: Φ16 weighs 1,580 kg/m.
  PrepareDataFolder(Db());
  TQuery q;
  q.SetDatabase(&Db());
  q.SetSQLText(QStringLiteral("select d.Weight from FDRTYPEDET d join FDRTYPE t on t.Code = d.Code "
                              "where t.Abbreviation = 'B500C' and d.Thickness = 16"));
  q.Open();
  EXPECT_DOUBLE_EQ(q.Fields(0)->AsFloat(), 1.58);
}

// Every library drawing reads back, with segments a, b, c ... and a formula
// over exactly them that the formula language computes; its thumbnail is a
// bitmap of the drawing's bounds.
TEST_P(NewFolderTest, LibraryDrawingsAreWholeAndTheirFormulasCompute) {
  PrepareDataFolder(Db());
  TTable t;
  AssignDataFileDefs(t, Db(), dfDrawing);
  t.Open();
  ASSERT_GE(t.RecordCount(), 8);
  for (t.First(); !t.Eof(); t.Next()) {
    SCOPED_TRACE(t.FieldByName(QStringLiteral("Description"))->AsString().toStdString());
    TDrawingSurface surface;
    TSimpleDrawingSurfaceController controller(&surface);
    controller.LoadFromStream(t.FieldByName(QStringLiteral("Data"))->AsString());
    EXPECT_EQ(controller.Params()->DrawingName().left(20), t.FieldByName(QStringLiteral("Description"))->AsString());
    const QList<TCustomDrawingObject*> segments = surface.DrawingObjects();
    ASSERT_FALSE(segments.isEmpty());
    TEnhParser parser;
    parser.SetPointNumberformat(true);
    QStringList letters;
    for (int k = 0; k < segments.size(); ++k) {
      EXPECT_EQ(segments[k]->LabelName(), LabelNameOfIndex(k));
      EXPECT_EQ(surface.IndexOfChild(segments[k]), 2 * k);
      letters << segments[k]->LabelName();
      parser.SetVariable(segments[k]->LabelName(), 1.25);
    }
    ASSERT_FALSE(surface.Formula().isEmpty());
    parser.SetExpression(TCustomParser::RemoveBlanks(surface.Formula()));
    // Each segment counts once: the bar is as long as its segments together.
    EXPECT_DOUBLE_EQ(parser.Value(), 1.25 * segments.size());
    // Chained: each segment starts where the one before it ends.
    for (int k = 1; k < segments.size(); ++k) {
      EXPECT_TRUE(segments[k]->ShiftToSibling());
      EXPECT_EQ(segments[k]->GetStartPoint(), segments[k - 1]->GetEndPoint());
    }
    const QImage thumb = QImage::fromData(t.FieldByName(QStringLiteral("Image"))->AsBytes(), "BMP");
    ASSERT_FALSE(thumb.isNull());
    const TRect r = surface.GetDrawingBounds();
    EXPECT_EQ(thumb.width(), r.Right - std::max(r.Left, 0) + 9);
    EXPECT_EQ(thumb.height(), r.Bottom - std::max(r.Top, 0) + 9);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Image"))->AsBytes().left(2), QByteArray("BM"));
  }
}

TEST_P(NewFolderTest, AFolderWithDataFilesOnlyGetsItsUsersFile) {
  CreateDataFile(Db(), dfQsErg);
  PrepareDataFolder(Db());
  EXPECT_TRUE(Db().TableExists(QStringLiteral("FUSERS.DB")));
  EXPECT_FALSE(Db().TableExists(QStringLiteral("FDRTYPE.DB")));
  EXPECT_FALSE(Db().TableExists(QStringLiteral("FDRAWING.DB")));
  // A types file made later (by the start-up check) comes filled.
  EXPECT_TRUE(CreateDataFileWithData(Db(), dfDrType));
  EXPECT_EQ(Count(QStringLiteral("select count(*) from FDRTYPE")), 3);
  EXPECT_FALSE(CreateDataFileWithData(Db(), dfDrType));
  EXPECT_EQ(Count(QStringLiteral("select count(*) from FDRTYPE")), 3);
}

namespace {

// A database of its own on the store of that locator (teststore.h).
std::unique_ptr<TDatabase> OpenStore(const QString& store) {
  auto db = std::make_unique<TDatabase>();
  testsupport::TTestStore::Connect(*db, store);
  return db;
}

}  // namespace

TV_TEST_CHILD(prepare_folder) {
  auto db = OpenStore(args.value(0));
  PrepareDataFolder(*db);
  return 0;
}

// Programs starting together on one new folder fill it once.
TEST_P(NewFolderTest, ProgramsStartingTogetherFillItOnce) {
  QTemporaryDir dir;
  testsupport::TTestStore store;
  ASSERT_TRUE(store.Make(Engine(), dir.path(), nullptr));
  std::vector<std::unique_ptr<QProcess>> children;
  for (int i = 0; i < 4; ++i) {
    auto p = std::make_unique<QProcess>();
    p->start(testsupport::ProgramPath(), testsupport::ChildArguments(QStringLiteral("prepare_folder"), {store.Locator()}));
    children.push_back(std::move(p));
  }
  for (auto& p : children) {
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  auto db = OpenStore(store.Locator());
  TQuery q;
  q.SetDatabase(db.get());
  for (const auto& [sql, n] : {std::pair{QStringLiteral("select count(*) from FDRTYPE"), 3},
                               std::pair{QStringLiteral("select count(*) from FDRTYPEDET"), int(InitialSteelTable().size())},
                               std::pair{QStringLiteral("select count(*) from FDRAWING"), int(InitialDrawings().size())}}) {
    q.SetSQLText(sql);
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsInteger(), n) << sql.toStdString();
    q.Close();
  }
}

namespace {

// The points of each segment's line, by the segment's order, and all of
// them as a picture of the surface.
struct TSegmentLines {
  explicit TSegmentLines(const TDrawingSurface& Surface) : All(Surface.size(), QImage::Format_RGB32) {
    All.fill(Qt::white);
    for (TCustomDrawingObject* o : Surface.DrawingObjects()) {
      QImage own(Surface.size(), QImage::Format_RGB32);
      own.fill(Qt::white);
      QPainter p(&own);
      o->PaintTo(p);
      p.end();
      Points.emplace_back();
      for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
          if (qGray(own.pixel(x, y)) < 128) {
            Points.back().push_back(QPoint(x, y));
            All.setPixel(x, y, qRgb(0, 0, 0));
          }
    }
  }
  // The points of a line inside a box.
  int In(const QRect& Box) const {
    int n = 0;
    const QRect inside = Box.intersected(All.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (qGray(All.pixel(x, y)) < 128) ++n;
    return n;
  }
  // The segments whose lines come nearest to a point.
  std::vector<size_t> Nearest(QPoint c) const {
    std::vector<size_t> nearest;
    double best = 1e18;
    for (size_t k = 0; k < Points.size(); ++k) {
      double d = 1e18;
      for (const QPoint& q : Points[k]) d = std::min(d, double(QPoint::dotProduct(q - c, q - c)));
      if (d < best) nearest.clear(), best = d;
      if (d == best) nearest.push_back(k);
    }
    return nearest;
  }
  QImage All;
  std::vector<std::vector<QPoint>> Points;
};

}  // namespace

// Each library drawing's labels stand beside their lines: no label's box
// crosses a line of the shape, nor another label, with the letters the
// designer shows or with values as the reports write them (a label keeps
// its centre as its text grows); and each stands nearer its own segment
// than any other.
TEST(LibraryDrawings, EveryLabelStandsBesideItsLineClearOfTheShape) {
  const QList<TLibraryDrawing> library = InitialDrawings();
  ASSERT_GE(library.size(), 8);
  for (const TLibraryDrawing& d : library) {
    for (const QString& value : {QString(), QStringLiteral("3,056"), QStringLiteral("12,345")}) {
      SCOPED_TRACE(QStringLiteral("drawing %1, %2").arg(d.Id).arg(value.isEmpty() ? QStringLiteral("letters") : value).toStdString());
      TDrawingSurface surface;
      surface.resize(1000, 700);
      TSimpleDrawingSurfaceController controller(&surface);
      controller.LoadFromStream(d.Document);
      surface.SetShowNames(value.isEmpty());
      const QList<TCustomDrawingObject*> segments = surface.DrawingObjects();
      for (TCustomDrawingObject* o : segments) o->SetObjectValue(value);
      const TSegmentLines lines(surface);
      for (int k = 0; k < segments.size(); ++k) {
        const TAngleStaticText* label = segments[k]->Label();
        ASSERT_TRUE(label);
        const std::string name = segments[k]->LabelName().toStdString();
        EXPECT_EQ(label->Caption(), value.isEmpty() ? segments[k]->LabelName() : value);
        const QRect box(label->Left(), label->Top(), label->Width(), label->Height());
        EXPECT_EQ(lines.In(box), 0) << name << " at " << box.left() << "," << box.top() << " " << box.width() << "x"
                                    << box.height();
        for (TCustomDrawingObject* other : segments)
          if (other != segments[k]) {
            const QRect otherBox(other->Label()->Left(), other->Label()->Top(), other->Label()->Width(),
                                 other->Label()->Height());
            EXPECT_FALSE(box.intersects(otherBox)) << name << " over " << other->LabelName().toStdString();
          }
        const QPoint middle(label->Left() + label->Width() / 2, label->Top() + label->Height() / 2);
        EXPECT_EQ(lines.Nearest(middle), std::vector<size_t>{size_t(k)}) << "the line nearest to the label of " << name;
      }
    }
  }
}
