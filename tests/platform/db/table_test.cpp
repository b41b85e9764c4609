// TTable on real SQLite files: definitions, values, order, events.

#include <QFileInfo>

#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

class TableTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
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

TEST_F(TableTest, DefinitionsSurviveTheFile) {
  TTable* t = Table(QStringLiteral("fworks"), false);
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
  EXPECT_EQ(t->IndexDefs().Items(0).Name, QString());
  EXPECT_EQ(t->IndexDefs().Items(0).Fields, QStringLiteral("PreId"));
  EXPECT_EQ(t->IndexDefs().Items(0).Options, TIndexOptions(ixPrimary | ixUnique));
  EXPECT_EQ(t->IndexDefs().Items(1).Name, QStringLiteral("IPreDescr"));
  EXPECT_EQ(t->IndexDefs().Items(1).Options, TIndexOptions(ixCaseInsensitive));
  EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("FWorks.DB"))));
}

TEST_F(TableTest, ValuesRoundTripThroughTheFile) {
  TTable* t = Table(QStringLiteral("FWORKS.db"));
  t->Append();
  t->FieldByName(QStringLiteral("PreId"))->SetAsInteger(7);
  t->FieldByName(QStringLiteral("PreDescr"))->SetAsString(QStringLiteral("Γέφυρα Άρτας πάνω"));
  t->FieldByName(QStringLiteral("PreDate"))->SetAsString(QStringLiteral("05/01/2024"));
  t->FieldByName(QStringLiteral("Amount"))->SetAsFloat(0.1 + 0.2);
  t->FieldByName(QStringLiteral("Done"))->SetAsBoolean(true);
  t->FieldByName(QStringLiteral("Notes"))->SetAsString(QStringLiteral("γραμμή 1\r\nγραμμή 2"));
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
  EXPECT_EQ(u->FieldByName(QStringLiteral("Notes"))->DisplayText(), QStringLiteral("(MEMO)"));
}

TEST_F(TableTest, EmptyStringIsStoredAsNull) {
  TTable* t = Table(QStringLiteral("FWorks"));
  t->Append();
  t->FieldByName(QStringLiteral("PreId"))->SetAsInteger(1);
  t->FieldByName(QStringLiteral("PreDescr"))->SetAsString(QStringLiteral("x"));
  t->FieldByName(QStringLiteral("Notes"))->SetAsString(QString());
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Notes"))->IsNull());
  t->FieldByName(QStringLiteral("PreDescr"))->SetAsString(QString());
  EXPECT_TRUE(t->FieldByName(QStringLiteral("PreDescr"))->IsNull());
  try {
    t->Post();
    FAIL() << "a required field was left empty";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Field 'PreDescr' must have a value"));
  }
  EXPECT_EQ(t->State(), dsInsert);
}

TEST_F(TableTest, PrimaryOrderAndKeyViolation) {
  TTable* t = Table(QStringLiteral("FWorks"));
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
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Key violation.")));
  }
  EXPECT_EQ(t->State(), dsInsert);
  t->Cancel();
  EXPECT_EQ(t->RecordCount(), 3);
}

}  // namespace

namespace {

TEST_F(TableTest, ReadOnlyTablesRefuseChanges) {
  AppendRows(Table(QStringLiteral("FWorks")), {{1, QStringLiteral("a")}});
  TTable* t = Table(QStringLiteral("FWorks"), false);
  t->SetReadOnly(true);
  t->Open();
  EXPECT_FALSE(t->CanModify());
  for (auto op : {&TDataSet::Edit, &TDataSet::Append, &TDataSet::Delete}) {
    try {
      (t->*op)();
      FAIL() << "a read-only table changed";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Cannot modify a read-only dataset"));
    }
    EXPECT_EQ(t->State(), dsBrowse);
  }
  EXPECT_THROW(t->SetReadOnly(false), EDatabaseError) << "not while open";
}

}  // namespace
