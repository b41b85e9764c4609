// A table of more rows than it reads when it opens, on both engines: the
// count and the positions of its view, the search and the changes on rows it
// has not read yet, and what another program did to the table before the
// view got there.

#include <QSet>

#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

constexpr int kRows = 300;  // several screens past what opening reads

class LazyViewTest : public testsupport::TOnBothEngines<DbTest> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    // Builds FBig with a primary index on Id and a case-insensitive index IName on Name. SetUp
    // returns before this when the engine is skipped, so every test body relies on the table
    // existing only when it runs.
    MakeTable(FDb.get(), QStringLiteral("FBig.DB"),
              {{"Id", ftInteger}, {"Name", ftString, 20}, {"Note", ftMemo}, {"Grp", ftInteger}},
              {{"", "Id", ixPrimary}, {"IName", "Name", ixCaseInsensitive}});
    TTable* t = Table(QStringLiteral("FBig"));
    QList<QVariantList> rows;
    // Row i gets Id i, Name(i), a two-line Note and Grp i % 4. For example, row 7 is {7, "n-0007",
    // …, 3}. With 300 rows each Grp value holds 75 rows, which the filter check at the end of the
    // search test relies on.
    for (int i = 1; i <= kRows; ++i) rows << QVariantList{i, Name(i), Note(i), i % 4};
    // All 300 appends go through one transaction, committed before any test opens the table.
    FDb->StartTransaction();
    AppendRows(t, rows);
    FDb->Commit();
    // Dropping the tables opened so far lets each test's first Table call work on a view of its
    // own.
    FTables.clear();
  }
  // Zero-padding to four digits makes the text order of IName match the numeric order of Id.
  // Name(250) is "n-0250", so Last on IName lands on Id 300.
  static QString Name(int i) { return QStringLiteral("n-%1").arg(i, 4, 10, QLatin1Char('0')); }
  // A memo with CRLF and non-ASCII text shows whether a row read later comes back whole, not just
  // its first line.
  static QString Note(int i) { return QStringLiteral("σημείωση %1\r\nγραμμή 2").arg(i); }
  // Another program: a connection of its own to the same store.
  std::unique_ptr<TDatabase> Other() const { return OpenOther(); }
  // Runs one statement through a new TQuery on the given connection. The tests use it to change
  // FBig through the other connection without touching the view under test.
  static void Exec(TDatabase* db, const QString& sql) {
    TQuery q;
    q.SetDatabase(db);
    q.SetSQLText(sql);
    q.ExecSQL();
  }
  static int Id(TDataSet* t) { return t->FieldByName(QStringLiteral("Id"))->AsInteger(); }
};
// Every TEST_P below runs once per engine.
TV_ON_BOTH_ENGINES(LazyViewTest);

TEST_P(LazyViewTest, CountsAndPositionsAreRightBeforeTheRowsAreRead) {
  TTable* t = Table(QStringLiteral("FBig"));
  EXPECT_EQ(t->RecordCount(), kRows);
  // RowValue takes a zero-based row index, so index 249 is record 250. The next check shows it
  // does not move the cursor.
  EXPECT_EQ(t->RowValue(249, t->FieldByName(QStringLiteral("Name"))).toString(), Name(250));
  EXPECT_EQ(t->RecNo(), 1) << "a row read by number leaves the cursor";
  // From record 1, moving by 150 lands on record 151, which in Id order holds Id 151.
  t->MoveBy(150);
  EXPECT_EQ(t->RecNo(), 151);
  EXPECT_EQ(Id(t), 151);
  EXPECT_EQ(t->FieldByName(QStringLiteral("Note"))->AsString(), Note(151));
  // The test expects Eof to be true right after Last, as well as RecNo to be 300.
  t->Last();
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->RecNo(), kRows);
  EXPECT_EQ(Id(t), kRows);
  t->Prior();
  EXPECT_EQ(Id(t), kRows - 1);
  t->SetRecNo(77);
  EXPECT_EQ(Id(t), 77);
  // The bookmark taken at record 77 must bring the cursor back there after First has moved it
  // away.
  const TBookmark mark = t->GetBookmark();
  t->First();
  t->GotoBookmark(mark);
  EXPECT_EQ(t->RecNo(), 77);
  // Every record once, in order, each with its own values.
  int n = 0;
  // ASSERT stops at the first wrong row, so one bad row does not flood the output with 300
  // failures.
  for (t->First(); !t->Eof(); t->Next()) {
    ++n;
    ASSERT_EQ(Id(t), n);
    ASSERT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), Name(n));
    ASSERT_EQ(t->FieldByName(QStringLiteral("Note"))->AsString(), Note(n));
  }
  EXPECT_EQ(n, kRows);
}

TEST_P(LazyViewTest, ViewsOfAboutTheRowsReadAtOpeningCountRight) {
  // The range sizes sit on either side of 64, plus the empty, single-row and 130-row cases.
  for (const int rows : {0, 1, 63, 64, 65, 66, 67, 130}) {
    // Clearing before each size makes every size start from a newly opened view.
    FTables.clear();
    TTable* t = Table(QStringLiteral("FBig"));
    // The range is inclusive on Id. Bounds 1 to rows keep Ids 1..rows; with rows 0 the upper bound
    // is below the lower, so the view is empty.
    t->SetRange({1}, {rows});
    EXPECT_EQ(t->RecordCount(), rows) << rows;
    // After reopening, the count is asked only after Last, whereas the first pass asked it before
    // moving. Both orders must give the same count.
    t->Close();
    t->Open();
    t->SetRange({1}, {rows});
    t->Last();
    EXPECT_EQ(t->RecNo(), rows) << rows;
    EXPECT_EQ(t->RecordCount(), rows) << rows;
    // An empty view has no current record whose Id could be read.
    if (rows) {
      EXPECT_EQ(Id(t), rows) << rows;
    }
    EXPECT_EQ(t->IsEmpty(), rows == 0) << rows;
  }
}

TEST_P(LazyViewTest, SearchesAndRangesReachRowsNotReadYet) {
  struct Case {
    const char* what;
    std::function<bool(TTable*)> search;
    // The search's return value is checked against id != 0, so one field covers both the hit and
    // the miss.
    int id;  // 0: not found
  };
  // Every target Id lies past the first rows. kRows + 5 lies past the last Id, and 297 % 4 is 1,
  // so the two-field Locate matches Grp 1 and Name together.
  const Case cases[] = {
      {"FindKey", [](TTable* t) { return t->FindKey({260}); }, 260},
      {"FindKey missing", [](TTable* t) { return t->FindKey({kRows + 5}); }, 0},
      {"Locate on the order", [](TTable* t) { return t->Locate(QStringLiteral("Id"), 199); }, 199},
      {"Locate on another field", [](TTable* t) { return t->Locate(QStringLiteral("Name"), Name(288)); }, 288},
      {"Locate without case",
       [](TTable* t) { return t->Locate(QStringLiteral("Name"), Name(140).toUpper(), loCaseInsensitive); }, 140},
      {"Locate two fields",
       [](TTable* t) { return t->Locate(QStringLiteral("Grp;Name"), QVariantList{297 % 4, Name(297)}); }, 297},
  };
  for (const Case& c : cases) {
    FTables.clear();
    TTable* t = Table(QStringLiteral("FBig"));
    EXPECT_EQ(c.search(t), c.id != 0) << c.what;
    if (c.id) {
      EXPECT_EQ(Id(t), c.id) << c.what;
      // In Id order, Id i sits at position i, so RecNo must equal the found Id.
      EXPECT_EQ(t->RecNo(), c.id) << c.what;
    }
    // A search, found or not, must leave the count at all 300 rows.
    EXPECT_EQ(t->RecordCount(), kRows) << c.what;
  }
  FTables.clear();
  TTable* t = Table(QStringLiteral("FBig"));
  // Lookup returns a field of the matching row without moving the cursor, so RecNo stays at 1.
  EXPECT_EQ(t->Lookup(QStringLiteral("Id"), 222, QStringLiteral("Name")).toString(), Name(222));
  EXPECT_EQ(t->RecNo(), 1);
  // Ids 100 to 230 inclusive give 230 − 100 + 1 = 131 records.
  t->SetRange({100}, {230});
  EXPECT_EQ(t->RecordCount(), 131);
  t->Last();
  EXPECT_EQ(Id(t), 230);
  t->CancelRange();
  EXPECT_EQ(t->RecordCount(), kRows);
  t->SetIndexName(QStringLiteral("IName"));
  t->Last();
  EXPECT_EQ(Id(t), kRows);
  // Grp = 1 keeps Ids 1, 5, …, 297, which is 75 = kRows / 4 rows. Because Name order matches Id
  // order, the last of them is 297.
  t->SetFilter(QStringLiteral("Grp = 1"));
  t->SetFiltered(true);
  EXPECT_EQ(t->RecordCount(), kRows / 4);
  t->Last();
  EXPECT_EQ(Id(t), 297);
}

TEST_P(LazyViewTest, ChangesToRowsNotReadYetLandWhereTheyBelong) {
  TTable* t = Table(QStringLiteral("FBig"));
  // Id 250 lies past the first rows, so this edits a row the view has not read yet.
  ASSERT_TRUE(t->Locate(QStringLiteral("Id"), 250));
  t->Edit();
  t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("edited"));
  t->Post();
  EXPECT_EQ(t->RecNo(), 250);
  t->Append();
  // Id 150 already exists, so Post must fail. Cancel then drops the rejected append before the
  // next one.
  t->FieldByName(QStringLiteral("Id"))->SetAsInteger(150);
  EXPECT_THROW(t->Post(), EDBEngineError) << "a key another record has";
  t->Cancel();
  t->Append();
  // Only Id and Note are set. Name stays empty for the new row.
  t->FieldByName(QStringLiteral("Id"))->SetAsInteger(kRows + 1);
  t->FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("new"));
  t->Post();
  EXPECT_EQ(t->RecordCount(), kRows + 1);
  // Id 301 sorts after all others in Id order, so the appended record sits at position 301.
  EXPECT_EQ(t->RecNo(), kRows + 1);
  ASSERT_TRUE(t->FindKey({120}));
  // Deleting Id 120 brings the count back to 300 and leaves the cursor on the next record, Id 121.
  t->Delete();
  EXPECT_EQ(t->RecordCount(), kRows);
  EXPECT_EQ(Id(t), 121);

  // A newly opened view checks that every change reached the store: 300 − 1 + 1 records, no 120,
  // Id 301 last, and the edited name and note.
  FTables.clear();
  TTable* again = Table(QStringLiteral("FBig"));
  QList<int> ids;
  for (again->First(); !again->Eof(); again->Next()) ids << Id(again);
  EXPECT_EQ(ids.size(), kRows);
  EXPECT_FALSE(ids.contains(120));
  EXPECT_EQ(ids.last(), kRows + 1);
  ASSERT_TRUE(again->FindKey({250}));
  EXPECT_EQ(again->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("edited"));
  ASSERT_TRUE(again->FindKey({kRows + 1}));
  EXPECT_EQ(again->FieldByName(QStringLiteral("Note"))->AsString(), QStringLiteral("new"));
}

TEST_P(LazyViewTest, RowsReadAfterAnotherProgramPostedShowWhatItPosted) {
  TTable* t = Table(QStringLiteral("FBig"));
  auto other = Other();
  // The other connection changes row 10, which the view may already hold, and row 200, which it
  // has not reached.
  Exec(other.get(), QStringLiteral("UPDATE FBig SET Name = 'theirs', Note = 'their note' WHERE Id IN (10, 200)"));
  ASSERT_TRUE(t->FindKey({200}));
  EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("theirs"));
  EXPECT_EQ(t->FieldByName(QStringLiteral("Note"))->AsString(), QStringLiteral("their note"));
  // A row read when the table opened is read anew for an edit: what this
  // program writes goes on top of what the other one posted.
  ASSERT_TRUE(t->FindKey({10}));
  t->Edit();
  EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("theirs"));
  // The appended '*' goes onto the value seen after Edit. The expected result "theirs*" is only
  // possible if Edit saw the other program's value.
  t->FieldByName(QStringLiteral("Name"))->SetAsString(t->FieldByName(QStringLiteral("Name"))->AsString() + u'*');
  t->Post();
  TTable* fresh = Table(QStringLiteral("FBig"));
  ASSERT_TRUE(fresh->FindKey({10}));
  EXPECT_EQ(fresh->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("theirs*"));
  EXPECT_EQ(fresh->FieldByName(QStringLiteral("Note"))->AsString(), QStringLiteral("their note"));
}

TEST_P(LazyViewTest, RowsRenumberedBeforeTheViewGetsThereShowOnceEach) {
  TTable* t = Table(QStringLiteral("FBig"));
  auto other = Other();
  // The first rows move behind the others and the last ones before them.
  Exec(other.get(), QStringLiteral("UPDATE FBig SET Id = Id + 1000 WHERE Id <= 40"));
  // The first UPDATE moved Ids 1..40 to 1001..1040. The Id < 1000 bound keeps those from being
  // moved back, so only 261..300 become −739..−700. For example, Id 5 becomes 1005 and Id 270
  // becomes −730.
  Exec(other.get(), QStringLiteral("UPDATE FBig SET Id = Id - 1000 WHERE Id > 260 AND Id < 1000"));
  // Names are collected instead of Ids because the Ids changed. A set as large as the count shows
  // no record came twice.
  QSet<QString> names;
  int n = 0;
  for (t->First(); !t->Eof(); t->Next()) {
    ++n;
    names.insert(t->FieldByName(QStringLiteral("Name"))->AsString());
  }
  EXPECT_EQ(n, kRows);
  EXPECT_EQ(names.size(), kRows) << "no record twice, none left out";
}

TEST_P(LazyViewTest, RowsGoneOrAddedBeforeTheViewGetsThereKeepTheCountWhole) {
  TTable* t = Table(QStringLiteral("FBig"));
  ASSERT_EQ(t->RecordCount(), kRows);
  auto other = Other();
  // This removes Ids 281..300, 20 rows the view had already counted, and adds one row with Id 500.
  Exec(other.get(), QStringLiteral("DELETE FROM FBig WHERE Id > 280"));
  Exec(other.get(), QStringLiteral("INSERT INTO FBig (Id, Name) VALUES (500, 'added')"));
  QList<int> ids;
  for (t->First(); !t->Eof(); t->Next()) ids << Id(t);
  // The view never has fewer records than it told: the places of those
  // gone since are empty and behave as deleted records.
  EXPECT_EQ(t->RecordCount(), kRows);
  ASSERT_EQ(ids.size(), kRows);
  // The first 280 places keep Ids 1..280, and the added row fills place 281. The remaining 19
  // places hold no row.
  for (int i = 0; i < 280; ++i) ASSERT_EQ(ids[i], i + 1);
  EXPECT_EQ(ids[280], 500);
  // After the loop, the cursor rests on the last place, which is one of the empty ones.
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Name"))->IsNull());
  // An edit on an empty place fails as a deleted record and leaves the table browsing.
  EXPECT_EQ(EngineCode([&] { t->Edit(); }), DbiErr::RecDeleted);
  EXPECT_EQ(t->State(), dsBrowse);
  t->Refresh();
  // Refresh counts the table as it is now: 280 kept rows plus the added one.
  EXPECT_EQ(t->RecordCount(), 281);
}

}  // namespace
