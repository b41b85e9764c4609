// Indexes, ranges, keys, master-detail, lookup and calculated fields,
// Locate/Lookup, filters and bookmarks on tables.

#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

// Each TEST_P below runs once per engine, through the TV_ON_BOTH_ENGINES instantiation.
class NavigationTest : public testsupport::TOnBothEngines<DbTest> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the fixture skips this engine, the tables are not built.
    if (IsSkipped()) return;
    // Sheets and their rows, keyed like the take-off tables.
    MakeTable(FDb.get(), QStringLiteral("FSheets.DB"),
              {{"QsId", ftInteger, 0, true}, {"Kind", ftSmallint}, {"Code", ftString, 20}},
              {{"", "QsId", ixPrimary | ixUnique}, {"IKindCode", "Kind;Code", ixCaseInsensitive}});
    MakeTable(FDb.get(), QStringLiteral("FRows.DB"),
              {{"QsId", ftInteger}, {"AnalId", ftInteger}, {"Id", ftInteger}, {"Type", ftSmallint}, {"Length", ftFloat}},
              {{"", "QsId;AnalId", ixPrimary | ixUnique}, {"IId", "QsId;Id", ixCaseInsensitive}});
    MakeTable(FDb.get(), QStringLiteral("FTypes.DB"), {{"Code", ftInteger}, {"Abbreviation", ftString, 12}},
              {{"", "Code", ixPrimary | ixUnique}});
    // Kind and Code are chosen to sort differently under each index: under IKindCode, kind 0 gives
    // α-1, Β-2, γ-4 and kind 1 gives Α-3.
    AppendRows(Table(QStringLiteral("FSheets")), {{1, 0, QStringLiteral("Β-2")},
                                                  {2, 0, QStringLiteral("α-1")},
                                                  {3, 1, QStringLiteral("Α-3")},
                                                  {4, 0, QStringLiteral("γ-4")}});
    AppendRows(Table(QStringLiteral("FRows")), {{1, 10, 2, 1, 1.5},
                                                {1, 11, 1, 2, 2.5},
                                                {2, 12, 1, 1, 4.0},
                                                {1, 13, 3, 9, 3.0},
                                                {4, 14, 1, 2, 1.0}});
    AppendRows(Table(QStringLiteral("FTypes")), {{1, QStringLiteral("S500")}, {2, QStringLiteral("S220")}});
  }
  // Walks every record visible in the current order, range and filter, then returns to the
  // starting record through a bookmark when there was one. This lets a test read a column without
  // losing its place.
  static QList<int> Column(TDataSet* ds, const char* field) {
    QList<int> out;
    const TBookmark bm = ds->GetBookmark();
    for (ds->First(); !ds->Eof(); ds->Next()) out << ds->FieldByName(QString::fromLatin1(field))->AsInteger();
    if (bm.IsValid()) ds->GotoBookmark(bm);
    return out;
  }
};
TV_ON_BOTH_ENGINES(NavigationTest);

TEST_P(NavigationTest, IndexSwitchKeepsTheCurrentRecord) {
  TTable* t = Table(QStringLiteral("FSheets"));
  EXPECT_EQ(Column(t, "QsId"), (QList<int>{1, 2, 3, 4}));
  ASSERT_TRUE(t->Locate(QStringLiteral("QsId"), 4));
  t->SetIndexName(QStringLiteral("IKindCode"));
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 4) << "same record after the switch";
  // Kind, then Code without regard to case and accents: α-1, Β-2, γ-4 | Α-3.
  EXPECT_EQ(Column(t, "QsId"), (QList<int>{2, 1, 4, 3}));
  // Without the case-insensitive option, Code sorts by code point: the capitals Α and Β come
  // before the small α and γ, giving QsIds 3, 1, 2, 4.
  t->SetIndexFieldNames(QStringLiteral("Code"));
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 4);
  EXPECT_EQ(Column(t, "QsId"), (QList<int>{3, 1, 2, 4})) << "plain code point order: Α Β α γ";
  // An empty field list returns to the primary index, QsId order.
  t->SetIndexFieldNames(QString());
  EXPECT_EQ(Column(t, "QsId"), (QList<int>{1, 2, 3, 4}));
  EXPECT_THROW(t->SetIndexName(QStringLiteral("NoSuchIndex")), EDatabaseError);
}

TEST_P(NavigationTest, RangesOnLeadingKeyFields) {
  TTable* t = Table(QStringLiteral("FRows"));
  t->SetIndexName(QStringLiteral("IId"));
  // IId orders by QsId and then Id. For QsId 1, the Ids 1, 2, 3 belong to AnalId 11, 10, 13.
  t->SetRange({1}, {1});
  EXPECT_EQ(Column(t, "AnalId"), (QList<int>{11, 10, 13})) << "sheet 1 in Id order";
  // Bounds on both key fields: (1,2)=10, (1,3)=13, (2,1)=12. The row (1,1)=11 lies below the lower
  // bound.
  t->SetRange({1, 2}, {2, 1});
  EXPECT_EQ(Column(t, "AnalId"), (QList<int>{10, 13, 12})) << "from (1,2) to (2,1)";
  t->SetRange({2}, {4});
  EXPECT_EQ(Column(t, "AnalId"), (QList<int>{12, 14}));
  // A record posted into the range takes its place; one posted outside leaves the view.
  t->SetRange({1}, {1});
  // Id 0 sorts before Id 1 inside QsId 1, so the new record becomes the first one and RecNo is 1.
  t->Append();
  t->FieldByName(QStringLiteral("QsId"))->SetAsInteger(1);
  t->FieldByName(QStringLiteral("AnalId"))->SetAsInteger(20);
  t->FieldByName(QStringLiteral("Id"))->SetAsInteger(0);
  t->Post();
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_EQ(Column(t, "AnalId"), (QList<int>{20, 11, 10, 13}));
  t->Edit();
  // QsId 3 lies outside the range [1,1], so after Post the record leaves the view.
  t->FieldByName(QStringLiteral("QsId"))->SetAsInteger(3);
  t->Post();
  EXPECT_EQ(Column(t, "AnalId"), (QList<int>{11, 10, 13}));
  t->CancelRange();
  // The five seeded rows plus AnalId 20, which is still in the table under QsId 3.
  EXPECT_EQ(t->RecordCount(), 6);
  // The null key of an empty master: only the records with a null key.
  t->SetRange({QVariant()}, {QVariant()});
  EXPECT_EQ(t->RecordCount(), 0);
}

TEST_P(NavigationTest, FindKeyFindNearestAndSetKey) {
  TTable* t = Table(QStringLiteral("FSheets"));
  t->SetIndexName(QStringLiteral("IKindCode"));
  // "ΓΑ-4" differs from "γ-4" by more than case, so the search fails.
  EXPECT_TRUE(t->FindKey({0, QStringLiteral("ΓΑ-4")}) == false);
  EXPECT_TRUE(t->FindKey({0, QStringLiteral("Γ-4")})) << "case and accents do not matter on this index";
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 4);
  // A key shorter than the index matches on its leading field only, and kind 1 holds just QsId 3.
  EXPECT_TRUE(t->FindKey({1}));
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 3);
  // Within kind 0 the order is α-1, Β-2, γ-4. The first key not below "β", with case ignored, is
  // Β-2, which is QsId 1.
  t->FindNearest({0, QStringLiteral("β")});
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 1);
  t->FindNearest({9});
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 3) << "past the end: the last record";
  // In dsSetKey, field writes fill the search key rather than the record. GotoKey searches with
  // that key and goes back to browse.
  t->SetKey();
  EXPECT_EQ(t->State(), dsSetKey);
  t->FieldByName(QStringLiteral("Kind"))->SetAsInteger(0);
  t->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("α-1"));
  EXPECT_TRUE(t->GotoKey());
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 2);
  t->SetIndexName(QString());
  EXPECT_TRUE(t->FindKey({3}));
  EXPECT_FALSE(t->FindKey({30}));
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 3) << "a failed search does not move";
}

TEST_P(NavigationTest, MasterDetailFollowsTheMaster) {
  TTable* master = Table(QStringLiteral("FSheets"));
  TDataSource src;
  src.SetDataSet(master);
  // Passing false leaves the detail closed, so its index and master link are set before it opens.
  TTable* detail = Table(QStringLiteral("FRows"), false);
  detail->SetIndexName(QStringLiteral("IId"));
  detail->SetMasterSource(&src);
  detail->SetMasterFields(QStringLiteral("QsId"));
  detail->Open();
  // The master sits on QsId 1, so the detail shows its rows in IId order: 11, 10, 13.
  EXPECT_EQ(Column(detail, "AnalId"), (QList<int>{11, 10, 13}));
  master->Next();
  EXPECT_EQ(Column(detail, "AnalId"), (QList<int>{12}));
  master->Next();
  EXPECT_TRUE(detail->IsEmpty());
  // A new detail record takes the master's key.
  detail->Append();
  EXPECT_EQ(detail->FieldByName(QStringLiteral("QsId"))->AsInteger(), 3);
  detail->FieldByName(QStringLiteral("AnalId"))->SetAsInteger(30);
  // Moving the master posts the pending detail record first.
  master->Next();
  EXPECT_EQ(Column(detail, "AnalId"), (QList<int>{14}));
  master->Prior();
  EXPECT_EQ(Column(detail, "AnalId"), (QList<int>{30}));
  // Closing the master shows every detail record.
  master->Close();
  // All six rows: the five seeded ones plus AnalId 30, which was posted under QsId 3.
  EXPECT_EQ(detail->RecordCount(), 6);
}

TEST_P(NavigationTest, LookupAndCalculatedFields) {
  TTable* types = Table(QStringLiteral("FTypes"));
  TTable rows;
  rows.SetDatabase(FDb.get());
  rows.SetTableName(QStringLiteral("FRows"));
  // Only these four columns become persistent fields. Id is left out, so FindField returns nullptr
  // for it.
  for (const char* n : {"QsId", "AnalId", "Type", "Length"}) {
    TField* f = n == std::string("Length") ? static_cast<TField*>(new TFloatField(&rows)) : new TIntegerField(&rows);
    f->SetFieldName(QString::fromLatin1(n));
    f->SetDataSet(&rows);
  }
  auto* abbr = new TStringField(&rows);
  abbr->SetFieldName(QStringLiteral("luType"));
  abbr->SetFieldKind(fkLookup);
  abbr->SetSize(12);
  // Each row's Type is looked up as FTypes.Code, and the result is Abbreviation. Type 9 has no
  // entry.
  abbr->SetLookupDataSet(types);
  abbr->SetKeyFields(QStringLiteral("Type"));
  abbr->SetLookupKeyFields(QStringLiteral("Code"));
  abbr->SetLookupResultField(QStringLiteral("Abbreviation"));
  abbr->SetDataSet(&rows);
  auto* twice = new TFloatField(&rows);
  twice->SetFieldName(QStringLiteral("calcTwice"));
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(&rows);
  int calcs = 0;
  rows.OnCalcFields = [&](TDataSet* ds) {
    ++calcs;
    ds->FieldByName(QStringLiteral("calcTwice"))->SetAsFloat(ds->FieldByName(QStringLiteral("Length"))->AsFloat() * 2);
  };
  rows.Open();
  EXPECT_EQ(rows.FieldCount(), 6) << "persistent fields only";
  EXPECT_EQ(rows.FindField(QStringLiteral("Id")), nullptr);
  // The first row in primary order (QsId;AnalId) is (1,10), with Type 1 and Length 1.5, which
  // gives S500 and 3.0.
  EXPECT_EQ(abbr->AsString(), QStringLiteral("S500"));
  EXPECT_EQ(twice->AsFloat(), 3.0);
  rows.Next();
  EXPECT_EQ(abbr->AsString(), QStringLiteral("S220"));
  // RowDisplayText counts rows from 0 in primary order: row 2 is (1,13) with Type 9, and row 3 is
  // (2,12) with Type 1.
  EXPECT_EQ(rows.RowDisplayText(2, abbr), QString()) << "type 9 has no record";
  EXPECT_EQ(rows.RowDisplayText(3, abbr), QStringLiteral("S500"));
  EXPECT_EQ(rows.RowValue(0, twice).toDouble(), 3.0);
  EXPECT_EQ(rows.RecNo(), 2) << "reading rows did not move the cursor";
  rows.Edit();
  // The new Type and Length show in the lookup and calculated fields before Post.
  rows.FieldByName(QStringLiteral("Type"))->SetAsInteger(1);
  rows.FieldByName(QStringLiteral("Length"))->SetAsFloat(10);
  EXPECT_EQ(abbr->AsString(), QStringLiteral("S500")) << "recalculated on each change while editing";
  EXPECT_EQ(twice->AsFloat(), 20.0);
  rows.Post();
  EXPECT_GT(calcs, 0);
  EXPECT_EQ(types->RecNo(), 1) << "lookups do not move the lookup dataset";
  rows.Close();
}

TEST_P(NavigationTest, LocateAndLookupOptions) {
  TTable* t = Table(QStringLiteral("FSheets"));
  EXPECT_FALSE(t->Locate(QStringLiteral("Code"), QStringLiteral("β-2")));
  // With loCaseInsensitive, "β-2" finds "Β-2", which is QsId 1.
  EXPECT_TRUE(t->Locate(QStringLiteral("Code"), QStringLiteral("β-2"), loCaseInsensitive));
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 1);
  EXPECT_TRUE(t->Locate(QStringLiteral("Code"), QStringLiteral("γ"), loPartialKey));
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 4);
  // With these options, "ά" matches the start of "α-1", so the accent is also disregarded.
  EXPECT_TRUE(t->Locate(QStringLiteral("Code"), QStringLiteral("ά"), loPartialKey | loCaseInsensitive));
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 2);
  EXPECT_TRUE(t->Locate(QStringLiteral("Kind;Code"), QVariantList{1, QStringLiteral("Α-3")}));
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 3);
  EXPECT_TRUE(t->Locate(QStringLiteral("QsId"), QStringLiteral("2"))) << "the value takes the field's type";
  EXPECT_EQ(t->Lookup(QStringLiteral("QsId"), 4, QStringLiteral("Code")).toString(), QStringLiteral("γ-4"));
  EXPECT_EQ(t->Lookup(QStringLiteral("QsId"), 4, QStringLiteral("Kind;Code")).toList(),
            (QVariantList{0, QStringLiteral("γ-4")}));
  // A missing key yields a null variant and raises nothing.
  EXPECT_TRUE(t->Lookup(QStringLiteral("QsId"), 99, QStringLiteral("Code")).isNull());
  EXPECT_EQ(t->FieldByName(QStringLiteral("QsId"))->AsInteger(), 2) << "Lookup does not move";
  // "x" cannot become the integer type of QsId, so Locate raises EConvertError.
  EXPECT_THROW(t->Locate(QStringLiteral("QsId"), QStringLiteral("x")), EConvertError);
}

TEST_P(NavigationTest, FiltersByExpressionAndHandler) {
  TTable* t = Table(QStringLiteral("FRows"));
  // Type 1 rows under QsId 1 or 2 are AnalId 10 and AnalId 12.
  t->SetFilter(QStringLiteral("Type=1 and (QsId = 1 or QsId=2)"));
  t->SetFiltered(true);
  EXPECT_EQ(Column(t, "AnalId"), (QList<int>{10, 12}));
  // The handler applies together with the expression. AnalId 10 has Length 1.5 and fails it, which
  // leaves only AnalId 12.
  t->OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName(QStringLiteral("Length"))->AsFloat() > 2; };
  t->Refresh();
  EXPECT_EQ(Column(t, "AnalId"), (QList<int>{12}));
  t->OnFilterRecord = nullptr;
  // Changing the filter while Filtered is set applies it at once. AnalId 13 has Length 3.0 but
  // Type 9, so only 11 and 12 remain.
  t->SetFilter(QStringLiteral("Length >= 2.5 and not Type = 9"));
  EXPECT_EQ(Column(t, "AnalId"), (QList<int>{11, 12}));
  t->SetFiltered(false);
  EXPECT_EQ(t->RecordCount(), 5);
  EXPECT_THROW(t->SetFilter(QStringLiteral("Type = ")), EDatabaseError);

  TTable* s = Table(QStringLiteral("FSheets"));
  s->SetFilterOptions(foCaseInsensitive);
  // The trailing "*" matches any ending, and case is ignored, so both α-1 and Α-3 pass.
  s->SetFilter(QStringLiteral("Code = 'α*'"));
  s->SetFiltered(true);
  EXPECT_EQ(Column(s, "QsId"), (QList<int>{2, 3}));
  // foNoPartialCompare takes the "*" literally, so no code matches.
  s->SetFilterOptions(foCaseInsensitive | foNoPartialCompare);
  EXPECT_TRUE(s->IsEmpty());
  s->SetFilter(QStringLiteral("Code is null or Kind <> 0"));
  EXPECT_EQ(Column(s, "QsId"), (QList<int>{3}));
}

TEST_P(NavigationTest, BookmarksRecNoAndMoveBy) {
  TTable* t = Table(QStringLiteral("FRows"));
  // Three steps from the first record land on RecNo 4.
  t->MoveBy(3);
  EXPECT_EQ(t->RecNo(), 4);
  const TBookmark bm = t->GetBookmark();
  // From RecNo 4 of 5, only one step is possible. MoveBy returns the steps actually taken and
  // leaves the cursor at Eof.
  EXPECT_EQ(t->MoveBy(10), 1);
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->MoveBy(-10), -4);
  EXPECT_TRUE(t->Bof());
  t->GotoBookmark(bm);
  EXPECT_EQ(t->RecNo(), 4);
  // Comparing a bookmark with itself gives at most 0.
  EXPECT_LT(t->CompareBookmarks(t->GetBookmark(), bm), 1);
  t->SetRecNo(2);
  // The bookmark at RecNo 4 comes after RecNo 2, so the result is positive.
  EXPECT_GT(t->CompareBookmarks(bm, t->GetBookmark()), 0);
  t->GotoBookmark(bm);
  t->Delete();
  EXPECT_FALSE(t->BookmarkValid(bm));
  EXPECT_THROW(t->GotoBookmark(bm), EDatabaseError);
}

}  // namespace

namespace {

TEST_P(NavigationTest, GotoCurrentFollowsAnotherCursor) {
  TTable* a = Table(QStringLiteral("FSheets"));
  // Opening the same table under a different spelling gives a second, independent cursor on the
  // same data.
  TTable* b = Table(QStringLiteral("FSHEETS.DB"));
  b->SetIndexName(QStringLiteral("IKindCode"));
  a->Locate(QStringLiteral("QsId"), 3);
  // b takes a's record even though the two cursors use different indexes.
  b->GotoCurrent(a);
  EXPECT_EQ(b->FieldByName(QStringLiteral("QsId"))->AsInteger(), 3);
  a->Edit();
  a->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("Ω"));
  // Append posts a's pending edit before it adds the new record.
  a->Append();
  a->FieldByName(QStringLiteral("QsId"))->SetAsInteger(9);  // the edit was posted by the move
  a->Post();
  // b finds QsId 9 although the record was posted after b last read its rows.
  b->GotoCurrent(a);
  EXPECT_EQ(b->FieldByName(QStringLiteral("QsId"))->AsInteger(), 9) << "a record b had not seen yet";
  b->Locate(QStringLiteral("QsId"), 3);
  EXPECT_EQ(b->FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("Ω"));
  TTable* other = Table(QStringLiteral("FRows"));
  // Only a cursor on the same table can be followed.
  EXPECT_THROW(b->GotoCurrent(other), EDatabaseError);
}

}  // namespace
