// TTable on real SQLite files and on the test server: definitions, values,
// order, events.

#include <QFileInfo>

#include <algorithm>

#include "platform/db/values.h"
#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

// A fixture table of seven fields, with a primary index on PreId and a case-insensitive index on
// PreDescr.
class TableTest : public testsupport::TOnBothEngines<DbTest> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    // The fourth member marks a field as required: PreId and PreDescr are required, and the others
    // are not.
    MakeTable(FDb.get(), QStringLiteral("FWorks.DB"),
              {{"PreId", ftInteger, 0, true},
               {"PreDescr", ftString, 10, true},
               {"PreDate", ftDate},
               {"Amount", ftFloat},
               {"Done", ftBoolean},
               {"Notes", ftMemo},
               {"Image", ftGraphic}},
              {{"", "PreId", ixPrimary | ixUnique}, {"IPreDescr", "PreDescr", ixCaseInsensitive}});
  }
};
TV_ON_BOTH_ENGINES(TableTest);

TEST_P(TableTest, DefinitionsSurviveTheFile) {
  // A lower-case name with no extension still finds FWorks.DB.
  TTable* t = Table(QStringLiteral("fworks"), false);
  // Update reads the definitions back from the stored table.
  t->FieldDefs().Update();
  ASSERT_EQ(t->FieldDefs().Count(), 7);
  EXPECT_EQ(t->FieldDefs().Items(1).Name, QStringLiteral("PreDescr"));
  EXPECT_EQ(t->FieldDefs().Items(1).DataType, ftString);
  EXPECT_EQ(t->FieldDefs().Items(1).Size, 10);
  EXPECT_TRUE(t->FieldDefs().Items(1).Required);
  EXPECT_FALSE(t->FieldDefs().Items(2).Required);
  const TFieldType types[] = {ftInteger, ftString, ftDate, ftFloat, ftBoolean, ftMemo, ftGraphic};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t->FieldDefs().Items(i).DataType, types[i]) << i;
  t->IndexDefs().Update();
  ASSERT_EQ(t->IndexDefs().Count(), 2);
  // The primary index has an empty name.
  EXPECT_EQ(t->IndexDefs().Items(0).Name, QString());
  EXPECT_EQ(t->IndexDefs().Items(0).Fields, QStringLiteral("PreId"));
  EXPECT_EQ(t->IndexDefs().Items(0).Options, TIndexOptions(ixPrimary | ixUnique));
  EXPECT_EQ(t->IndexDefs().Items(1).Name, QStringLiteral("IPreDescr"));
  EXPECT_EQ(t->IndexDefs().Items(1).Options, TIndexOptions(ixCaseInsensitive));
  if (!OnServer()) {
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("FWorks.DB"))));
  }
}

TEST_P(TableTest, ValuesRoundTripThroughTheFile) {
  TTable* t = Table(QStringLiteral("FWORKS.db"));
  t->Append();
  t->FieldByName(QStringLiteral("PreId"))->SetAsInteger(7);
  // PreDescr holds 10 characters, so this 17-character text is stored as "Γέφυρα Άρτ".
  t->FieldByName(QStringLiteral("PreDescr"))->SetAsString(QStringLiteral("Γέφυρα Άρτας πάνω"));
  // The date is given as day/month/year, so 05/01/2024 reads back as 5 January 2024.
  t->FieldByName(QStringLiteral("PreDate"))->SetAsString(QStringLiteral("05/01/2024"));
  // 0.1 + 0.2 is not exactly 0.3; comparing against the same expression checks that the double
  // comes back exactly.
  t->FieldByName(QStringLiteral("Amount"))->SetAsFloat(0.1 + 0.2);
  t->FieldByName(QStringLiteral("Done"))->SetAsBoolean(true);
  t->FieldByName(QStringLiteral("Notes"))->SetAsString(QStringLiteral("γραμμή 1\r\nγραμμή 2"));
  // The length 5 is passed explicitly so that the zero byte and the bytes after it are kept.
  t->FieldByName(QStringLiteral("Image"))->SetAsBytes(QByteArray("BM\x00\x01\x02", 5));
  t->Post();

  TTable* u = Table(QStringLiteral("fworks"));
  ASSERT_EQ(u->RecordCount(), 1);
  EXPECT_EQ(u->FieldByName(QStringLiteral("PreDescr"))->AsString(), QStringLiteral("Γέφυρα Άρτ"));  // cut to 10
  EXPECT_EQ(u->FieldByName(QStringLiteral("PreDate"))->Value().toDate(), QDate(2024, 1, 5));
  EXPECT_EQ(u->FieldByName(QStringLiteral("PreDate"))->AsString(), QStringLiteral("05/01/2024"));
  EXPECT_EQ(u->FieldByName(QStringLiteral("Amount"))->AsFloat(), 0.1 + 0.2);
  EXPECT_TRUE(u->FieldByName(QStringLiteral("Done"))->AsBoolean());
  EXPECT_EQ(u->FieldByName(QStringLiteral("Notes"))->AsString(), QStringLiteral("γραμμή 1\r\nγραμμή 2"));
  EXPECT_EQ(u->FieldByName(QStringLiteral("Image"))->AsBytes(), QByteArray("BM\x00\x01\x02", 5));
  // A memo's display text is the fixed "(MEMO)", not its content.
  EXPECT_EQ(u->FieldByName(QStringLiteral("Notes"))->DisplayText(), QStringLiteral("(MEMO)"));
}

TEST_P(TableTest, EmptyStringIsStoredAsNull) {
  TTable* t = Table(QStringLiteral("FWorks"));
  t->Append();
  t->FieldByName(QStringLiteral("PreId"))->SetAsInteger(1);
  t->FieldByName(QStringLiteral("PreDescr"))->SetAsString(QStringLiteral("x"));
  t->FieldByName(QStringLiteral("Notes"))->SetAsString(QString());
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Notes"))->IsNull());
  t->FieldByName(QStringLiteral("PreDescr"))->SetAsString(QString());
  // An empty string makes the field null, even on a required field; the refusal comes only at
  // Post.
  EXPECT_TRUE(t->FieldByName(QStringLiteral("PreDescr"))->IsNull());
  try {
    t->Post();
    FAIL() << "a required field was left empty";
  } catch (const EDatabaseError& e) {
    // The message names the required field that was left empty.
    EXPECT_EQ(e.Message(), QStringLiteral("Το πεδίο \"PreDescr\" πρέπει να έχει τιμή"));
  }
  // A refused Post leaves the record in insert state, so it can still be corrected.
  EXPECT_EQ(t->State(), dsInsert);
}

TEST_P(TableTest, PrimaryOrderAndKeyViolation) {
  TTable* t = Table(QStringLiteral("FWorks"));
  // The rows are appended out of order; the primary index reads them back as 1, 2, 3.
  AppendRows(t, {{3, QStringLiteral("c")}, {1, QStringLiteral("a")}, {2, QStringLiteral("b")}});
  QList<int> ids;
  for (t->First(); !t->Eof(); t->Next()) ids << t->FieldByName(QStringLiteral("PreId"))->AsInteger();
  EXPECT_EQ(ids, (QList<int>{1, 2, 3}));
  t->Append();
  t->FieldByName(QStringLiteral("PreId"))->SetAsInteger(2);
  t->FieldByName(QStringLiteral("PreDescr"))->SetAsString(QStringLiteral("dup"));
  try {
    t->Post();
    FAIL() << "duplicate key posted";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::KeyViol);
    // Only the start of the message is fixed; more text may follow it.
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Υπάρχει ήδη εγγραφή με τα ίδια στοιχεία κλειδιού.")));
  }
  EXPECT_EQ(t->State(), dsInsert);
  t->Cancel();
  // Cancel drops the pending duplicate, leaving three rows.
  EXPECT_EQ(t->RecordCount(), 3);
}

}  // namespace

namespace {

// A view to be read anew after a refused write, as the server's row
// version check asks, whose next read can be made to fail as it does when
// the connection is lost again.
class TRefusedTable : public TTable {
 public:
  using TDataSet::ReloadAfterRefusal;
  // When set, InternalLoad throws before reading, as a lost connection would.
  bool FailReads = false;
  // When set, InternalDelete asks for a reload and then throws the refusal.
  bool FailDeletes = false;

 protected:
  void InternalLoad(std::vector<TRecordPtr>& rows) override {
    if (FailReads) DatabaseError(QStringLiteral("Η σύνδεση με τον διακομιστή χάθηκε."));
    TTable::InternalLoad(rows);
  }
  void InternalDelete(TRecordData& rec) override {
    if (!FailDeletes) return TTable::InternalDelete(rec);
    // The reload is requested before raising, so a later failure of that read must not replace
    // this refusal.
    ReloadAfterRefusal();
    DatabaseError(QStringLiteral("Η εγγραφή άλλαξε στο μεταξύ."));
  }
};

// Where that read fails too, the cancel still ends the edit and tells the
// window, then says why the view was not read; a refused delete says its
// own refusal.
TEST_P(TableTest, ACancelWhoseViewCannotBeReadAgainStillEndsAndSaysWhy) {
  // Two rows, "a" and "b"; t opens on the first.
  AppendRows(Table(QStringLiteral("FWorks")), {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}});
  TRefusedTable t;
  t.SetDatabase(FDb.get());
  t.SetTableName(QStringLiteral("FWorks"));
  t.Open();
  bool afterCancel = false;
  t.AfterCancel = [&afterCancel](TDataSet*) { afterCancel = true; };
  t.Edit();
  t.FieldByName(QStringLiteral("PreDescr"))->SetAsString(QStringLiteral("γ"));
  // Marks the view to be read again, as a refused write would; with reads failing, the reload
  // inside Cancel throws.
  t.ReloadAfterRefusal();
  t.FailReads = true;
  EXPECT_THROW(t.Cancel(), EDatabaseError);
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_TRUE(afterCancel);
  // Even so, the state is back to dsBrowse, AfterCancel ran, and the field shows the stored "a"
  // rather than "γ".
  EXPECT_EQ(t.FieldByName(QStringLiteral("PreDescr"))->AsString(), QStringLiteral("a")) << "not the cancelled value";
  t.FailDeletes = true;
  try {
    t.Delete();
    ADD_FAILURE() << "deleted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Η εγγραφή άλλαξε στο μεταξύ.")) << "the refusal, not the failed read";
  }
  // The refused delete removed nothing.
  EXPECT_EQ(t.RecordCount(), 2);
}

TEST_P(TableTest, ReadOnlyTablesRefuseChanges) {
  AppendRows(Table(QStringLiteral("FWorks")), {{1, QStringLiteral("a")}});
  TTable* t = Table(QStringLiteral("FWorks"), false);
  t->SetReadOnly(true);
  t->Open();
  EXPECT_FALSE(t->CanModify());
  // Edit, Append and Delete, each called through a member pointer, are refused with the same
  // message and leave dsBrowse.
  for (auto op : {&TDataSet::Edit, &TDataSet::Append, &TDataSet::Delete}) {
    try {
      (t->*op)();
      FAIL() << "a read-only table changed";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Τα δεδομένα είναι μόνο για ανάγνωση και δεν μπορούν να αλλάξουν"));
    }
    EXPECT_EQ(t->State(), dsBrowse);
  }
  // The read-only setting cannot change while the table is open.
  EXPECT_THROW(t->SetReadOnly(false), EDatabaseError) << "not while open";
}

}  // namespace

namespace {

// An index orders as the datasets compare in memory, where they search the
// rows it gave: nulls first, then texts by code point, letter case and
// accents not counting in a case-insensitive index. Greek and Latin,
// punctuation, digits and blanks mixed, as sheet codes are written.
TEST_P(TableTest, AnIndexOrdersAsTheDatasetsCompare) {
  // Both ICode and IExact key on Code and then Id; Id breaks ties between equal codes, so each
  // order is fully fixed.
  MakeTable(FDb.get(), QStringLiteral("FCodes.DB"), {{"Id", ftInteger, 0, true}, {"Code", ftString, 20}},
            {{"", "Id", ixPrimary}, {"ICode", "Code;Id", ixCaseInsensitive}, {"IExact", "Code;Id", 0}});
  const QVariantList codes{QStringLiteral("Β-2"), QStringLiteral("b_1"), QStringLiteral("A-1"), QStringLiteral("a.1"),
                           QStringLiteral("Α1"),  QStringLiteral("α-1"), QStringLiteral("1A"),  QStringLiteral(" A"),
                           QStringLiteral("_A"),  QStringLiteral("[A"),  QStringLiteral("ζ"),   QStringLiteral("Ω"),
                           QStringLiteral("άρτα"), QStringLiteral("ΑΡΤΑ"), QStringLiteral("Z"), QVariant(),
                           QStringLiteral("ά"),   QStringLiteral("a"),   QStringLiteral("A"),   QVariant(),
                           QStringLiteral("ΐ"),   QStringLiteral("Ϊ"),   QStringLiteral("é"),   QStringLiteral("E")};
  TTable* t = Table(QStringLiteral("FCodes"));
  QList<QVariantList> rows;
  // Each row's Id is its position in codes plus one; the two null codes get Ids 16 and 20.
  for (int i = 0; i < codes.size(); ++i) rows << QVariantList{i + 1, codes[i]};
  AppendRows(t, rows);
  for (const bool caseInsensitive : {true, false}) {
    SCOPED_TRACE(caseInsensitive ? "case-insensitive" : "binary");
    QList<int> expected;
    for (int i = 1; i <= codes.size(); ++i) expected << i;
    // The expected order stable-sorts the Ids with the same CompareVariants the datasets use.
    // Equal codes keep ascending Id, matching the Id second key.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
      return tvdb::CompareVariants(codes[a - 1], codes[b - 1], caseInsensitive) < 0;
    });
    t->SetIndexName(caseInsensitive ? QStringLiteral("ICode") : QStringLiteral("IExact"));
    QList<int> order;
    for (t->First(); !t->Eof(); t->Next()) order << t->FieldByName(QStringLiteral("Id"))->AsInteger();
    EXPECT_EQ(order, expected);
    for (int i = 0; i < codes.size(); ++i) {
      // FindKey on code and Id finds every row, nulls included.
      EXPECT_TRUE(t->FindKey({codes[i], i + 1})) << i;
      EXPECT_EQ(t->FieldByName(QStringLiteral("Id"))->AsInteger(), i + 1);
    }
    // A range of one code holds its every spelling (one, in binary order).
    t->SetRange({QStringLiteral("αρτα")}, {QStringLiteral("αρτα")});
    // In the case-insensitive index, "αρτα" matches "άρτα" and "ΑΡΤΑ"; in binary order no row is
    // spelled exactly so.
    EXPECT_EQ(t->RecordCount(), caseInsensitive ? 2 : 0);
    t->CancelRange();
  }
}

}  // namespace
