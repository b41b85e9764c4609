// A new data folder (or server schema): every file of the catalogue and the
// initial data.

#include <gtest/gtest.h>

#include <QImage>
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
