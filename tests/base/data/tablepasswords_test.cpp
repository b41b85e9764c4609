// Table passwords on real files: who may open, change and restructure a
// protected table, and the helpers the maintenance window uses.

#include <gtest/gtest.h>

#include <QFile>

#include "base/data/tablepasswords.h"
#include "base/data/uglo.h"
#include "platform/core/settingsstore.h"
#include "tests/base/data/datatest.h"

namespace {

// The session's passwords are cleared before and after each test, so none from another test opens
// FSECRET. The table is made with two rows.
class TablePasswordsTest : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Db->Session()->RemoveAllPasswords();
    datatest::MakeTable(Db.get(), "FSECRET", {{"Id", ftInteger, 0}, {"Name", ftString, 20}});
    auto t = Table("FSECRET");
    datatest::AppendRowsForTest(t.get(), 2);
  }
  void TearDown() override {
    Db->Session()->RemoveAllPasswords();
    DataTest::TearDown();
  }
  // Adding passwords needs the table open exclusively.
  std::unique_ptr<TEnhTable> Exclusive() {
    auto t = Table("FSECRET", false);
    t->SetExclusive(true);
    t->Open();
    return t;
  }
  // Returns 0 if the table opens, or else the engine's error code. The table is freed at once.
  int OpenError(const QString& name = "FSECRET") {
    try {
      Table(name);
      return 0;
    } catch (const EDBEngineError& e) {
      return e.ErrorCode();
    }
  }
};

// Both adders refuse a shared table, leave it open and write no security into its file.
TEST_F(TablePasswordsTest, AddingNeedsTheTableOpenExclusively) {
  auto t = Table("FSECRET");  // shared
  for (int round = 0; round < 2; ++round) {
    try {
      if (round == 0)
        AddTableMasterPassword(t.get(), "Master1");
      else
        AddTableAuxPassword(t.get(), "Master1", "aux", 31);
      FAIL();
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), "Table must be opened in exclusive mode to add passwords");
    }
    EXPECT_TRUE(t->Active());
  }
  EXPECT_TRUE(tvdb::ReadSecurity(Db.get(), t->FileName()).isEmpty());
}

// Reopening after the master password keeps the table active and exclusive, so the aux passwords
// can follow without opening it again.
TEST_F(TablePasswordsTest, AProtectedTableOpensOnlyWithAPassword) {
  {
    auto t = Exclusive();
    AddTableMasterPassword(t.get(), "Master1");
    EXPECT_TRUE(t->Active());  // opened again
    EXPECT_TRUE(t->Exclusive());
    AddTableAuxPassword(t.get(), "Master1", "reader", prvReadOnly);
    AddTableAuxPassword(t.get(), "Master1", "writer", prvFull);
  }
  QFile file(Db->TableFilePath("FSECRET"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  for (const char* plain : {"Master1", "MASTER1", "reader", "READER", "writer"})
    EXPECT_FALSE(bytes.contains(plain)) << plain;  // only hashes are kept

  Db->Session()->RemoveAllPasswords();
  // Without a password both the table and an SQL query on it fail.
  EXPECT_EQ(OpenError(), DbiErr::InvalidPassword);
  auto q = Db->NewQuery();
  q->SetSQLText("SELECT * FROM FSECRET");
  EXPECT_THROW(q->Open(), EDBEngineError);

  // The read-only password lets rows be read by table and query, but refuses edits, an SQL delete
  // and adding a column.
  Db->Session()->AddPassword("Reader");  // Latin letters in any case
  auto t = Table("FSECRET");
  EXPECT_EQ(t->RecordCount(), 2);
  EXPECT_FALSE(t->CanModify());
  EXPECT_THROW(t->Edit(), EDatabaseError);
  q->Open();
  EXPECT_EQ(q->RecordCount(), 2);
  q->Close();
  q->SetSQLText("DELETE FROM FSECRET");
  EXPECT_THROW(q->ExecSQL(), EDBEngineError);
  t->Close();
  EXPECT_THROW(t->AddColumn("Extra", ftInteger), EDBEngineError);

  // Adding the full-rights password lets the reopened table be edited.
  Db->Session()->AddPassword("writer");
  t->Open();
  EXPECT_TRUE(t->CanModify());
  t->Edit();
  t->FieldByName("Name")->SetAsString("x");
  t->Post();
}

// Aux entries are numbered from 1 in the order added, with one field right per field. The master
// is not one of them, and FindPasswordEntry gives 0 when nothing matches.
TEST_F(TablePasswordsTest, AuxPasswordsAccumulateAndAreFoundWithoutLatinCase) {
  auto t = Exclusive();
  EXPECT_FALSE(TableHasPassword(t.get(), "one"));
  AddTableMasterPassword(t.get(), "M");
  AddTableAuxPassword(t.get(), "M", "one", 31);
  AddTableAuxPassword(t.get(), "M", "two", 31);
  AddTableAuxPassword(t.get(), "M", QStringLiteral("τρία"), 31);
  QList<SECDesc> list;
  ListSecurityDescriptors(t.get(), list);
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[2].Number, 3);
  EXPECT_EQ(list[2].FieldRights, (QList<int>{31, 31}));
  EXPECT_TRUE(TableHasPassword(t.get(), "ONE"));
  EXPECT_EQ(FindPasswordEntry(Db.get(), "FSECRET", "Two"), 2);
  EXPECT_EQ(FindPasswordEntry(Db.get(), "FSECRET", QStringLiteral("τρία")), 3);
  EXPECT_EQ(FindPasswordEntry(Db.get(), "FSECRET", QStringLiteral("ΤΡΙΑ")), 0);  // Greek letters must match
  EXPECT_EQ(FindPasswordEntry(Db.get(), "FSECRET", "M"), 0);  // the master is not an auxiliary entry
}

// The table password goes to machine.ini under the config folder; neither its Greek nor its Latin
// part appears there as plain text.
TEST(TablePassword, KeptScrambledInTheMachineSettings) {
  QTemporaryDir dir;
  qputenv("TAVRIMEKO_CONFIG_HOME", dir.path().toUtf8());
  ResetSettingsStore();
  EXPECT_EQ(TablePassword(), QString());
  // The Latin letters are ones that neither the hexadecimal text nor the
  // decimal seed beside it can hold.
  SetTablePassword(QStringLiteral("Μυστικό-qz"));
  EXPECT_EQ(TablePassword(), QStringLiteral("Μυστικό-qz"));
  QFile f(dir.filePath("machine.ini"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_FALSE(text.contains(QStringLiteral("Μυστικό").toUtf8()));
  EXPECT_FALSE(text.contains("qz"));
  qunsetenv("TAVRIMEKO_CONFIG_HOME");
  ResetSettingsStore();
}

}  // namespace
