// TQuery: the local SQL dialect with bound parameters, and the statements on
// the shape of the files.

#include <QFileInfo>

#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

// Each test runs once per engine, as TV_ON_BOTH_ENGINES below registers it, against two fresh
// tables: FDrQuSu with three rows and FDrQuSuAna with five rows keyed on QsId and AnalId.
class QueryTest : public testsupport::TOnBothEngines<DbTest> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base setup has skipped this engine, no tables are built.
    if (IsSkipped()) return;
    MakeTable(FDb.get(), QStringLiteral("FDrQuSu.DB"),
              {{"QsId", ftInteger}, {"ErgaKind", ftSmallint}, {"PreId", ftInteger}, {"Code", ftString, 20}},
              {{"", "QsId", ixPrimary}});
    MakeTable(FDb.get(), QStringLiteral("FDrQuSuAna.DB"),
              {{"QsId", ftInteger}, {"AnalId", ftInteger}, {"Type", ftSmallint}, {"TotalWeight", ftFloat}},
              {{"", "QsId;AnalId", ixPrimary}, {"IType", "QsId;Type", ixCaseInsensitive}});
    // QsId 1 and 2 both have ErgaKind 0 and PreId 5, so the first test counts 2. The codes hold
    // Greek letters and an apostrophe for the case and binding tests.
    AppendRows(Table(QStringLiteral("FDrQuSu")), {{1, 0, 5, QStringLiteral("Α1")}, {2, 0, 5, QStringLiteral("β2")},
                                                   {3, 1, 5, QStringLiteral("O'Brien")}});
    // QsId 1 has three analyses of types 1, 1 and 2, weighing 10.5+2.25+1.0=13.75. QsId 3's single
    // analysis has a null Type, which the distinct test reads back.
    AppendRows(Table(QStringLiteral("FDrQuSuAna")),
               {{1, 1, 1, 10.5}, {1, 2, 1, 2.25}, {1, 3, 2, 1.0}, {2, 4, 1, 7.0}, {3, 5, QVariant(), 3.0}});
    // Empties FTables after the fill, so each test starts from an empty FTables.
    FTables.clear();
  }
  // Returns an unopened query on the fixture database, owned by the caller, who sets its
  // parameters before Open or ExecSQL.
  std::unique_ptr<TQuery> Query(const QString& sql) {
    auto q = std::make_unique<TQuery>();
    q->SetDatabase(FDb.get());
    q->SetSQLText(sql);
    return q;
  }
};
TV_ON_BOTH_ENGINES(QueryTest);

TEST_P(QueryTest, TablesByFileOrTableNameInAnyCase) {
  // The bare name, any letter case, the file name with its extension and the quoted file name must
  // all reach the same table.
  for (const char* from : {"FDrQuSu", "fdrqusu", "FDRQUSU.DB", "\"FDrQuSu.DB\"", "\"fdrqusu.db\""}) {
    auto q = Query(QStringLiteral("select count(*) from %1 where ErgaKind=:Kind and PreId=:PreId").arg(QLatin1String(from)));
    q->ParamByName(QStringLiteral("Kind")).SetAsInteger(0);
    q->ParamByName(QStringLiteral("PreId")).SetAsInteger(5);
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 2) << from;
    // count(*) comes back as an integer field, not a float or string.
    EXPECT_EQ(q->Fields(0)->DataType(), ftInteger) << from;
  }
}

TEST_P(QueryTest, JoinsAggregatesAndDistinct) {
  // Grouping gives one row per QsId: QsId 1 sums to 13.75 with max AnalId 3, and QsId 2 and 3 give
  // one analysis each.
  auto q = Query(QStringLiteral(
      "select s.Code, sum(a.TotalWeight) as W, max(a.AnalId) from FDrQuSu s join \"FDrQuSuAna.DB\" a on a.QsId = s.QsId\n"
      "group by s.QsId, s.Code order by s.QsId"));
  q->Open();
  ASSERT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(q->Fields(0)->FieldName(), QStringLiteral("Code"));
  EXPECT_EQ(q->Fields(0)->DataType(), ftString);
  // A plain column of the result keeps the size of its source field.
  EXPECT_EQ(q->Fields(0)->Size(), 20);
  EXPECT_EQ(q->FieldByName(QStringLiteral("W"))->DataType(), ftFloat);
  EXPECT_EQ(q->FieldByName(QStringLiteral("W"))->AsFloat(), 13.75);
  EXPECT_EQ(q->Fields(2)->AsInteger(), 3);
  // The result of a join with aggregates can't be written back, so Edit throws.
  EXPECT_FALSE(q->CanModify());
  EXPECT_THROW(q->Edit(), EDatabaseError);

  auto d = Query(QStringLiteral("Select distinct Type from FDrQuSuAna where QsId=:QsId order by Type"));
  d->ParamByName(QStringLiteral("QsId")).SetAsInteger(1);
  d->Open();
  // Types 1, 1 and 2 of QsId 1 collapse to two rows.
  EXPECT_EQ(d->RecordCount(), 2);
  EXPECT_EQ(d->FieldByName(QStringLiteral("Type"))->DataType(), ftSmallint);
  d->Close();
  d->ParamByName(QStringLiteral("QsId")).SetAsInteger(3);
  d->Open();
  EXPECT_EQ(d->RecordCount(), 1);
  // QsId 3's only Type is null, so the one distinct row holds a null.
  EXPECT_TRUE(d->Fields(0)->IsNull());

  // An aggregate over no rows still gives one row, with a null value.
  auto m = Query(QStringLiteral("select max(QsId) from FDRQUSU.DB where Code = 'none'"));
  m->Open();
  EXPECT_TRUE(m->Fields(0)->IsNull());
  // Reading that null as an integer gives 0.
  EXPECT_EQ(m->Fields(0)->AsInteger(), 0);
}

TEST_P(QueryTest, ValuesAreBoundNeverSpliced) {
  auto q = Query(QStringLiteral("Select QsId from FDRQUSU where ErgaKind=:K and PreId=:P and Code=:Code"));
  q->ParamByName(QStringLiteral("K")).SetAsInteger(1);
  q->ParamByName(QStringLiteral("P")).SetAsInteger(5);
  q->ParamByName(QStringLiteral("Code")).SetAsString(QStringLiteral("O'Brien"));
  q->Open();
  EXPECT_EQ(q->RecordCount(), 1);
  q->Close();
  // The quote-laden text is compared as one literal code and matches nothing, so the query comes
  // back empty.
  q->ParamByName(QStringLiteral("Code")).SetAsString(QStringLiteral("x' or '1'='1"));
  q->Open();
  EXPECT_TRUE(q->IsEmpty());
  q->Close();
  auto missing = Query(QStringLiteral("delete from FDrQuSu where QsId=:Id"));
  EXPECT_THROW(missing->ExecSQL(), EDatabaseError) << "a parameter never set is an error, not a null";
  EXPECT_THROW(Query(QStringLiteral("delete from FDrQuSu; delete from FDrQuSuAna"))->ExecSQL(), EDBEngineError);
  EXPECT_THROW(Query(QStringLiteral("attach database '/tmp/x.db' as x"))->ExecSQL(), EDBEngineError);
  EXPECT_THROW(Query(QStringLiteral("pragma writable_schema=1"))->ExecSQL(), EDBEngineError);
  auto notRows = Query(QStringLiteral("delete from FDrQuSu where QsId = 9"));
  // Open expects a statement that returns rows, so a delete throws there.
  EXPECT_THROW(notRows->Open(), EDatabaseError);
}

TEST_P(QueryTest, DeleteReportsRowsAndCaseInsensitiveSql) {
  // upper and lower handle Greek: "β2" becomes "Β2" and "ΆΡΤΑ" becomes "άρτα", accents kept.
  auto upper = Query(QStringLiteral("select upper(Code) as U, lower('ΆΡΤΑ') as L from FDrQuSu where QsId = 2"));
  upper->Open();
  EXPECT_EQ(upper->FieldByName(QStringLiteral("U"))->AsString(), QStringLiteral("Β2"));
  EXPECT_EQ(upper->FieldByName(QStringLiteral("L"))->AsString(), QStringLiteral("άρτα"));
  // The TVNOCASE collation lets "α1" match the stored "Α1".
  auto ci = Query(QStringLiteral("select QsId from FDrQuSu where Code = :c collate TVNOCASE"));
  ci->ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("α1"));
  ci->Open();
  EXPECT_EQ(ci->RecordCount(), 1);
  auto del = Query(QStringLiteral("Delete from fdrqusuana where QsId=:QsId"));
  del->ParamByName(QStringLiteral("QsId")).SetAsInteger(1);
  del->ExecSQL();
  // QsId 1 had three analysis rows, which leaves two of the five.
  EXPECT_EQ(del->RowsAffected(), 3);
  EXPECT_EQ(Table(QStringLiteral("FDrQuSuAna"))->RecordCount(), 2);
}

TEST_P(QueryTest, StatementsOnTheShapeOfTheFiles) {
  // DDL on a quoted file name creates the table, and char(60) reads back as a string field of size
  // 60.
  Query(QStringLiteral("create table \"FDrGroup.db\" (GrId integer, Description char(60), PRIMARY KEY (GrId))"))->ExecSQL();
  Query(QStringLiteral("CREATE INDEX IDescr ON \"FDrGroup.db\" (Description)"))->ExecSQL();
  TTable* g = Table(QStringLiteral("FDrGroup"), false);
  g->FieldDefs().Update();
  EXPECT_EQ(g->FieldDefs().Find(QStringLiteral("Description")).DataType, ftString);
  EXPECT_EQ(g->FieldDefs().Find(QStringLiteral("Description")).Size, 60);
  // The primary key counts as an index, so it comes first and IDescr second.
  EXPECT_EQ(g->IndexDefs().Count(), 2);
  EXPECT_EQ(g->IndexDefs().Items(0).Options, TIndexOptions(ixPrimary | ixUnique));
  EXPECT_EQ(g->IndexDefs().Items(1).Name, QStringLiteral("IDescr"));

  Query(QStringLiteral("ALTER TABLE \"FDrQuSu.DB\" ADD IsAnal BOOLEAN, ADD RecalcNeeded BOOLEAN"))->ExecSQL();
  TTable* s = Table(QStringLiteral("FDrQuSu"));
  EXPECT_EQ(s->FieldByName(QStringLiteral("IsAnal"))->DataType(), ftBoolean);
  EXPECT_EQ(s->FieldByName(QStringLiteral("RecalcNeeded"))->DataType(), ftBoolean);
  s->Close();

  // Indexes are named as table.index, and the primary key drops under the name PRIMARY, which
  // leaves none.
  for (const char* drop : {"Drop Index \"FDRQUSUANA.DB\".IType", "Drop Index \"FDRQUSUANA.DB\".PRIMARY"})
    Query(QString::fromLatin1(drop))->ExecSQL();
  TTable* a = Table(QStringLiteral("FDrQuSuAna"), false);
  a->IndexDefs().Update();
  EXPECT_EQ(a->IndexDefs().Count(), 0);
  Query(QStringLiteral("create unique index IKey on FDRQUSUANA.DB (QsId, AnalId)"))->ExecSQL();
  a->IndexDefs().Update();
  // A unique index made by SQL carries only ixUnique, not ixPrimary.
  EXPECT_EQ(a->IndexDefs().Find(QStringLiteral("IKey")).Options, TIndexOptions(ixUnique));

  EXPECT_THROW(Query(QStringLiteral("create table FDrQuSu (A integer)"))->ExecSQL(), EDBEngineError)
      << "an existing file is never replaced";
  EXPECT_THROW(Query(QStringLiteral("create table X (A nonsense)"))->ExecSQL(), EDBEngineError);
  Query(QStringLiteral("drop table FDrGroup"))->ExecSQL();
  EXPECT_FALSE(FDb->TableExists(QStringLiteral("FDrGroup.db")));
  // Only the file engine leaves a file on disk to check.
  if (!OnServer()) {
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("FDrGroup.db"))));
  }
}

// A second connection that holds a record in edit blocks this connection's delete with RecLocked
// until Cancel releases it. An exclusive open then shuts out even a read.
TEST_P(QueryTest, OtherProgramsLocksAndExclusiveUse) {
  auto db2 = OpenOther();
  TTable remote;
  remote.SetDatabase(db2.get());
  remote.SetTableName(QStringLiteral("FDrQuSuAna"));
  remote.Open();
  remote.Edit();
  auto del = Query(QStringLiteral("delete from FDrQuSuAna where QsId = 3"));
  try {
    del->ExecSQL();
    FAIL() << "wrote past another program's record lock";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::RecLocked);
  }
  remote.Cancel();
  del->ExecSQL();
  EXPECT_EQ(del->RowsAffected(), 1);
  remote.Close();
  remote.SetExclusive(true);
  remote.Open();
  auto sel = Query(QStringLiteral("select * from FDrQuSuAna"));
  EXPECT_THROW(sel->Open(), EDBEngineError);
}

}  // namespace
