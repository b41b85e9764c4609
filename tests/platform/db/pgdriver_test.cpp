// The office server's driver on a throwaway PostgreSQL server: the field
// and index definitions as the embedded store keeps them, values of every
// type, the Greek case- and accent-insensitive collation, queries written
// in the local dialect, schema changes, record locks between two programs'
// connections (two programs: the storage suite's lock tests on both
// engines), the password from the libpq password file or the prompt, and
// the alias's TLS settings as libpq takes them, and each usual start
// failure told in Greek.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "platform/db/driver.h"
#include "platform/db/pgdriver.h"
#include "tests/common/pgtestserver.h"
#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;
using testsupport::TServerPort;

namespace {

class PgDriverTest : public ::testing::Test {
 protected:
  // Skips the test with the server's own reason when no throwaway server can be had, so FServer
  // stays null and TearDown drops nothing. Each test then gets a schema of its own, so tables made
  // by one test are never seen by another, and FDb is opened on it as the default user.
  void SetUp() override {
    QString why;
    FServer = testsupport::TPgTestServer::Get(&why);
    if (!FServer) GTEST_SKIP() << why.toStdString();
    FParams = FServer->NewSchema();
    FDb = Connect();
  }
  // Order matters: the tables hold FDb as their database, so they go first, then the connection,
  // and only then is the schema dropped under nothing still open on it.
  void TearDown() override {
    FTables.clear();
    FDb.reset();
    if (FServer) FServer->DropSchema(FParams);
  }
  // A database object on the test's schema, as a program of its own would have it.
  std::unique_ptr<TDatabase> Connect(const QString& user = QStringLiteral("Νίκος")) {
    auto db = std::make_unique<TDatabase>();
    db->SetDatabaseName(UniqueName("pg"));
    db->SetDriverName(QStringLiteral("POSTGRES"));
    db->SetParams(FParams);
    Session().SetUserName(user);
    db->Open();
    return db;
  }
  // FTables owns every table made here until FTables.clear() or TearDown; a pointer returned
  // earlier must not be used after such a clear. With open false only the definitions can be read,
  // as the schema tests do.
  TTable* Table(TDatabase* db, const QString& name, bool open = true) {
    auto t = std::make_unique<TTable>();
    t->SetDatabase(db);
    t->SetTableName(name);
    if (open) t->Open();
    FTables.push_back(std::move(t));
    return FTables.back().get();
  }
  // Most tests start from this table: an integer primary key and a case-insensitive index on
  // Description, on which the Greek collation is tested.
  void MakeGroups() {
    MakeTable(FDb.get(), QStringLiteral("FDrGroup.db"),
              {{"GrId", ftInteger, 0, true}, {"Description", ftString, 60}, {"Flags", ftSmallint}},
              {{"", "GrId", ixPrimary}, {"IDescr", "Description", ixCaseInsensitive}});
  }

  // Points to the shared server from TPgTestServer::Get; the fixture never deletes it.
  testsupport::TPgTestServer* FServer = nullptr;
  QStringList FParams;
  std::unique_ptr<TDatabase> FDb;
  // Tables made through Table(), kept here so they live as long as the test needs them.
  std::vector<std::unique_ptr<TTable>> FTables;
};

TEST_F(PgDriverTest, DefinitionsAreKeptAsTheEmbeddedStoreKeepsThem) {
  // The name is stored in mixed case with its extension, so the lookups below can check that case
  // and the extension do not matter.
  MakeTable(FDb.get(), QStringLiteral("FDrQuSu.DB"),
            {{"QsId", ftInteger, 0, true},
             {"Code", ftString, 20},
             {"Kind", ftWord},
             {"Auto", ftAutoInc},
             {"Big", ftLargeint},
             {"Weight", ftFloat},
             {"Price", ftCurrency},
             {"IsAnal", ftBoolean},
             {"DateProcessed", ftDate},
             {"At", ftTime},
             {"Stamp", ftDateTime},
             {"Notes", ftMemo},
             {"Data", ftBlob},
             {"Image", ftGraphic}},
            {{"", "QsId", ixPrimary}, {"ICode", "Code;QsId", ixUnique | ixCaseInsensitive}, {"IDesc", "Big", ixDescending}});
  QStringList names;
  FDb->GetTableNames(names);
  // The table list gives back the name exactly as it was created, extension and case included.
  EXPECT_EQ(names, QStringList{"FDrQuSu.DB"});
  EXPECT_TRUE(FDb->TableExists(QStringLiteral("fdrqusu")));
  EXPECT_EQ(QFileInfo(FDb->TableFilePath(QStringLiteral("FDRQUSU"))).fileName(), QStringLiteral("FDrQuSu.DB"));
  // Opened in another case and with a lowercase extension, and left closed, so only the
  // definitions are read.
  TTable* t = Table(FDb.get(), QStringLiteral("fdrqusu.db"), false);
  t->FieldDefs().Update();
  const QList<TFieldDef>& f = t->FieldDefs().List();
  ASSERT_EQ(f.size(), 14);
  EXPECT_EQ(f[0].Name, QStringLiteral("QsId"));
  EXPECT_TRUE(f[0].Required);
  EXPECT_FALSE(f[1].Required);
  const TFieldType types[] = {ftInteger, ftString, ftWord, ftAutoInc, ftLargeint, ftFloat, ftCurrency,
                              ftBoolean, ftDate, ftTime, ftDateTime, ftMemo, ftBlob, ftGraphic};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(f[i].DataType, types[i]) << f[i].Name.toStdString();
  EXPECT_EQ(f[1].Size, 20);
  t->IndexDefs().Update();
  ASSERT_EQ(t->IndexDefs().Count(), 3);
  // The primary index keeps the empty name of the embedded store and comes back with ixUnique
  // added to ixPrimary.
  EXPECT_EQ(t->IndexDefs().Items(0).Name, QString());
  EXPECT_EQ(t->IndexDefs().Items(0).Options, TIndexOptions(ixPrimary | ixUnique));
  EXPECT_EQ(t->IndexDefs().Find(QStringLiteral("ICode")).Fields, QStringLiteral("Code;QsId"));
  EXPECT_EQ(t->IndexDefs().Find(QStringLiteral("ICode")).Options, TIndexOptions(ixUnique | ixCaseInsensitive));
  EXPECT_EQ(t->IndexDefs().Find(QStringLiteral("IDesc")).Options, TIndexOptions(ixDescending));
  // Creating a table under the same name in another case and without the extension counts as the
  // same table and fails with TableExists.
  EXPECT_EQ(EngineCode([&] { MakeTable(FDb.get(), QStringLiteral("FDRQUSU"), {{"X", ftInteger}}); }), DbiErr::TableExists);
}

TEST_F(PgDriverTest, ValuesOfEveryTypeComeBackAsPosted) {
  MakeTable(FDb.get(), QStringLiteral("FValues.DB"),
            {{"Id", ftInteger}, {"Name", ftString, 40}, {"Small", ftSmallint}, {"Big", ftLargeint}, {"Weight", ftFloat},
             {"Flag", ftBoolean}, {"Day", ftDate}, {"At", ftTime}, {"Stamp", ftDateTime}, {"Notes", ftMemo}, {"Data", ftBlob}},
            {{"", "Id", ixPrimary}});
  // Seven bytes with a NUL, a high byte, a backslash and both quotes, each of which breaks a blob
  // that is sent or read back as escaped text.
  const QByteArray bytes("\x00\x01\xFF\\x'\"", 7);
  // The 250 milliseconds check that the fractional part of a timestamp survives the round trip.
  const QDateTime stamp(QDate(2024, 12, 15), QTime(13, 45, 7, 250));
  // The second row leaves every field null except Id and Flag, so nulls of each type are read back
  // as well.
  AppendRows(Table(FDb.get(), QStringLiteral("FValues")),
             {{1, QStringLiteral("Άρτα 'Ηπείρου' \"x\""), 7, Q_INT64_C(1) << 40, 0.1 + 0.2, true, QDate(2024, 2, 29),
               QTime(23, 59, 58), stamp, QStringLiteral("γραμμή 1\r\nγραμμή 2"), bytes},
              {2, QVariant(), QVariant(), QVariant(), QVariant(), false, QVariant(), QVariant(), QVariant(), QVariant(),
               QVariant()}});
  // Closing every table makes the checks below read from a fresh open and not from what the
  // dataset still holds.
  FTables.clear();
  TTable* t = Table(FDb.get(), QStringLiteral("FValues"));
  ASSERT_EQ(t->RecordCount(), 2);
  t->First();
  EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Άρτα 'Ηπείρου' \"x\""));
  EXPECT_EQ(t->FieldByName(QStringLiteral("Small"))->AsInteger(), 7);
  EXPECT_EQ(t->FieldByName(QStringLiteral("Big"))->Value().toLongLong(), Q_INT64_C(1) << 40);
  // Exact equality: 0.1 + 0.2 is not 0.3 in binary, so any rounding on the way to the server and
  // back would show here.
  EXPECT_EQ(t->FieldByName(QStringLiteral("Weight"))->AsFloat(), 0.1 + 0.2);
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Flag"))->AsBoolean());
  EXPECT_EQ(t->FieldByName(QStringLiteral("Day"))->AsDateTime().date(), QDate(2024, 2, 29));
  EXPECT_EQ(t->FieldByName(QStringLiteral("At"))->AsDateTime().time(), QTime(23, 59, 58));
  EXPECT_EQ(t->FieldByName(QStringLiteral("Stamp"))->AsDateTime(), stamp);
  EXPECT_EQ(t->FieldByName(QStringLiteral("Notes"))->AsString(), QStringLiteral("γραμμή 1\r\nγραμμή 2"));
  EXPECT_EQ(t->FieldByName(QStringLiteral("Data"))->AsBytes(), bytes);
  t->Next();
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Name"))->IsNull());
  EXPECT_FALSE(t->FieldByName(QStringLiteral("Flag"))->AsBoolean());
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Data"))->IsNull());
  // Edit, then delete; the view follows.
  t->Edit();
  t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Νέο"));
  t->Post();
  t->Refresh();
  // The edited row is found by its new value only after Post and Refresh, which shows the change
  // was stored.
  EXPECT_TRUE(t->Locate(QStringLiteral("Name"), QStringLiteral("Νέο"), {}));
  t->Delete();
  EXPECT_EQ(t->RecordCount(), 1);
  // Id 1 is still taken by the first row, so the append fails with KeyViol and leaves its unposted
  // row behind; Cancel discards it.
  EXPECT_EQ(EngineCode([&] { AppendRows(t, {{1, QStringLiteral("dup")}}); }), DbiErr::KeyViol);
  t->Cancel();
}

TEST_F(PgDriverTest, GreekCaseAndAccentsDoNotCountInCaseInsensitiveIndexes) {
  MakeGroups();
  TTable* t = Table(FDb.get(), QStringLiteral("FDrGroup"));
  // Accents and case are mixed on purpose: ΆΡΤΑ is all upper case with an accent, βόλος and
  // ζάκυνθος are lower case.
  AppendRows(t, {{1, QStringLiteral("ΆΡΤΑ")}, {2, QStringLiteral("βόλος")}, {3, QStringLiteral("Αθήνα")}, {4, QStringLiteral("ζάκυνθος")}});
  t->SetIndexName(QStringLiteral("IDescr"));
  QStringList order;
  for (t->First(); !t->Eof(); t->Next()) order << t->FieldByName(QStringLiteral("Description"))->AsString();
  // Once accents and case are dropped, Αθήνα (α-θ) comes before ΆΡΤΑ (α-ρ), followed by β and then
  // ζ. In code-point order ΆΡΤΑ would come first, and the lowercase words would come after every
  // capital.
  EXPECT_EQ(order, (QStringList{"Αθήνα", "ΆΡΤΑ", "βόλος", "ζάκυνθος"}));
  // The key is written without its accent and in lower case, yet it finds ΆΡΤΑ, row 1.
  EXPECT_TRUE(t->FindKey({QStringLiteral("αρτα")}));
  EXPECT_EQ(t->FieldByName(QStringLiteral("GrId"))->AsInteger(), 1);
  // The range runs from ΒΟΛΟΣ to ΖΑΚΥΝΘΟΣ with both ends counted, so under the collation it holds
  // βόλος and ζάκυνθος: two rows.
  t->SetRange({QStringLiteral("ΒΟΛΟΣ")}, {QStringLiteral("ΖΑΚΥΝΘΟΣ")});
  EXPECT_EQ(t->RecordCount(), 2);
  t->CancelRange();
  // The binary order of the primary index's text: code points, as on the embedded store.
  TQuery q;
  q.SetDatabase(FDb.get());
  // TVNOCASE is the collation the local dialect names; with it, αθηνα equals Αθήνα and finds row
  // 3.
  q.SetSQLText(QStringLiteral("select GrId from FDrGroup where Description = :D collate TVNOCASE"));
  q.ParamByName(QStringLiteral("D")).SetAsString(QStringLiteral("αθηνα"));
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName(QStringLiteral("GrId"))->AsInteger(), 3);
  q.Close();
  q.SetSQLText(QStringLiteral("select GrId from FDrGroup where Description = :D"));
  q.ParamByName(QStringLiteral("D")).SetAsString(QStringLiteral("αθηνα"));
  q.Open();
  EXPECT_TRUE(q.Eof()) << "without the collation text compares exactly";
}

TEST_F(PgDriverTest, QueriesInTheLocalDialect) {
  MakeGroups();
  AppendRows(Table(FDb.get(), QStringLiteral("FDrGroup")),
             {{1, QStringLiteral("Πλάκες"), 2}, {2, QVariant(), 2}, {3, QStringLiteral("Δοκοί"), 5}});
  TQuery q;
  q.SetDatabase(FDb.get());
  // The table is named in quotes with its .db extension, as the embedded store's SQL writes it.
  // Rows 1 and 2 have Flags 2, so the count is 2.
  q.SetSQLText(QStringLiteral("Select count(*) from \"FDrGroup.db\" where Flags=:Flags"));
  q.ParamByName(QStringLiteral("Flags")).SetAsInteger(2);
  q.Open();
  EXPECT_EQ(q.Fields(0)->AsInteger(), 2);
  q.Close();
  // An integer joined with || to text, ifnull, and the table name in upper case, all in the local
  // dialect; a null Description becomes the empty string.
  q.SetSQLText(QStringLiteral("select GrId || ' - ' || ifnull(Description, '') as QS, Flags from FDRGROUP order by GrId"));
  q.Open();
  EXPECT_EQ(q.FieldByName(QStringLiteral("QS"))->AsString(), QStringLiteral("1 - Πλάκες"));
  EXPECT_EQ(q.FieldByName(QStringLiteral("Flags"))->DataType(), ftSmallint) << "a table column keeps its declared type";
  EXPECT_EQ(q.Fields(1)->FieldName(), QStringLiteral("Flags"));
  q.Next();
  // Row 2 has a null Description, so ifnull gives "" and the text ends after the separator.
  EXPECT_EQ(q.FieldByName(QStringLiteral("QS"))->AsString(), QStringLiteral("2 - "));
  q.Close();
  q.SetSQLText(QStringLiteral("update FDrGroup set Flags = :F where GrId >= :Id"));
  q.ParamByName(QStringLiteral("F")).SetAsInteger(9);
  q.ParamByName(QStringLiteral("Id")).SetAsInteger(2);
  q.ExecSQL();
  // GrId >= 2 matches rows 2 and 3.
  EXPECT_EQ(q.RowsAffected(), 2);
  // The statements of the start-up check, on a table nobody has open.
  FTables.clear();
  q.SetSQLText(QStringLiteral("ALTER TABLE FDrGroup ADD Extra VARCHAR(10), ADD Counted INTEGER"));
  q.ExecSQL();
  q.SetSQLText(QStringLiteral("CREATE UNIQUE INDEX IExtra ON FDrGroup (Extra, GrId)"));
  q.ExecSQL();
  TTable* t = Table(FDb.get(), QStringLiteral("FDrGroup"), false);
  t->FieldDefs().Update();
  // The VARCHAR(10) column added through SQL reads back as a string field of size 10.
  EXPECT_EQ(t->FieldDefs().Find(QStringLiteral("Extra")).Size, 10);
  t->IndexDefs().Update();
  EXPECT_EQ(t->IndexDefs().Find(QStringLiteral("IExtra")).Options, TIndexOptions(ixUnique));
  // DROP INDEX names the index through its table, in the local dialect's form, not by the index
  // name alone.
  q.SetSQLText(QStringLiteral("DROP INDEX FDrGroup.IExtra"));
  q.ExecSQL();
  t->IndexDefs().Update();
  EXPECT_EQ(t->IndexDefs().IndexOf(QStringLiteral("IExtra")), -1);
}

// What the datasets and data modules write means on the server what it
// means on the embedded store.
TEST_F(PgDriverTest, TheLocalDialectMeansWhatItMeansOnTheEmbeddedStore) {
  // Flags: row 1 null, row 2 is 1, row 3 is 0, row 4 null. Description: row 2 null; Πλάκα, δοκός
  // and Άρτα start with a capital, a lowercase letter and an accented capital, so the binary,
  // collated and case orders all differ.
  MakeGroups();
  AppendRows(Table(FDb.get(), QStringLiteral("FDrGroup")), {{1, QStringLiteral("Πλάκα")},
                                                            {2, QVariant(), 1},
                                                            {3, QStringLiteral("δοκός"), 0},
                                                            {4, QStringLiteral("Άρτα")}});
  // A fresh query for each statement; it returns the first column of every row as text, with "-"
  // for null so nulls can be checked by position.
  auto column = [&](const QString& sql, const QVariantMap& params = {}) {
    TQuery q;
    q.SetDatabase(FDb.get());
    q.SetSQLText(sql);
    for (auto it = params.begin(); it != params.end(); ++it) q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) out << (q.Fields(0)->IsNull() ? QStringLiteral("-") : q.Fields(0)->AsString());
    return out;
  };
  // Each statement with the column it must give, row by row, in order.
  const struct {
    const char* sql;
    QStringList expected;
  } cases[] = {
      // Nulls before every value, after them when descending.
      {"select GrId from FDrGroup order by Flags, GrId", {"1", "4", "3", "2"}},
      {"select GrId from FDrGroup order by Description desc", {"3", "1", "4", "2"}},
      {"select GrId from FDrGroup order by Description collate TVNOCASE, GrId", {"2", "4", "3", "1"}},
      // Booleans are the stored 0 and 1.
      {"select GrId from FDrGroup where Flags = true", {"2"}},
      {"select GrId from FDrGroup where Flags = false", {"3"}},
      // Letter case over Greek.
      {"select upper(Description) from FDrGroup where GrId = 3", {"ΔΟΚΌΣ"}},
      {"select lower(Description) from FDrGroup where GrId = 1", {"πλάκα"}},
      {"select GrId from FDrGroup where Description collate TVNOCASE >= 'Δ' order by GrId", {"1", "3"}},
  };
  // The SQL is printed with each failed case so the statement can be told apart.
  for (const auto& c : cases) EXPECT_EQ(column(QString::fromUtf8(c.sql)), c.expected) << c.sql;
  // The collation on the parameter's side, as the users' lookup writes it.
  EXPECT_EQ(column(QStringLiteral("select GrId from FDrGroup where Description = :D collate TVNOCASE"),
                   {{QStringLiteral("D"), QStringLiteral("ΑΡΤΑ")}}),
            QStringList{"4"});
  // upper on both sides with the collation in between, as the lookup writes it; πλακα without its
  // accent finds Πλάκα, row 1.
  EXPECT_EQ(column(QStringLiteral("select GrId from FDrGroup where upper(Description) collate TVNOCASE = upper(:D)"),
                   {{QStringLiteral("D"), QStringLiteral("πλακα")}}),
            QStringList{"1"});
}

TEST_F(PgDriverTest, RenamePackAndRegenerate) {
  MakeGroups();
  AppendRows(Table(FDb.get(), QStringLiteral("FDrGroup")), {{1, QStringLiteral("α")}, {2, QStringLiteral("β")}});
  // Tables are closed so the rename works on a table nobody has open.
  FTables.clear();
  TTable* t = Table(FDb.get(), QStringLiteral("FDrGroup"), false);
  t->RenameTable(QStringLiteral("_FDrGroup.DB"));
  EXPECT_FALSE(FDb->TableExists(QStringLiteral("FDrGroup")));
  MakeGroups();  // a new table of the old name has indexes of its own
  // The renamed table is opened exclusively before Pack and RegenerateIndexes, and both must keep
  // its two rows.
  t->SetExclusive(true);
  t->Open();
  EXPECT_EQ(t->RecordCount(), 2);
  t->Pack();
  t->RegenerateIndexes();
  EXPECT_EQ(t->RecordCount(), 2);
  t->Close();
  // Only the renamed table is deleted; the new FDrGroup made above must stay.
  t->DeleteTable();
  EXPECT_FALSE(FDb->TableExists(QStringLiteral("_FDrGroup")));
  EXPECT_TRUE(FDb->TableExists(QStringLiteral("FDrGroup")));
}

TEST_F(PgDriverTest, ARecordLockNamesItsHolderAndGoesWithPostOrCancel) {
  MakeGroups();
  AppendRows(Table(FDb.get(), QStringLiteral("FDrGroup")), {{1, QStringLiteral("α")}});
  // A second connection with its own user name, standing for another program.
  std::unique_ptr<TDatabase> other = Connect(QStringLiteral("Μαρία"));
  TTable* mine = Table(FDb.get(), QStringLiteral("FDrGroup"));
  TTable* theirs = Table(other.get(), QStringLiteral("FDrGroup"));
  // Their Edit takes the record lock; the next Edit on the same record from the other connection
  // must fail.
  theirs->Edit();
  try {
    mine->Edit();
    FAIL() << "the record is locked";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::RecLocked);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Μαρία"))) << e.Message().toStdString();
    // The message names both the holder and the table, with the name as it was created.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("FDrGroup.db"))) << e.Message().toStdString();
  }
  // A refused Edit leaves the dataset browsing, not half in edit state.
  EXPECT_EQ(mine->State(), dsBrowse);
  theirs->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("από αλλού"));
  theirs->Post();
  // Their Post let the lock go, so this Edit succeeds and rereads the record.
  mine->Edit();
  EXPECT_EQ(mine->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("από αλλού"))
      << "Edit reads the record anew";
  // The lock is held without an open transaction on either connection.
  EXPECT_FALSE(other->InTransaction());
  EXPECT_FALSE(FDb->InTransaction()) << "no transaction is held while a record is edited";
  // Now this side holds the lock, so their Edit is the one refused.
  EXPECT_EQ(EngineCode([&] { theirs->Edit(); }), DbiErr::RecLocked);
  // A cursor of the same program is refused at once as well.
  TTable* second = Table(FDb.get(), QStringLiteral("FDrGroup"));
  // A second cursor on the same connection is refused too, so the lock is per record and not per
  // connection.
  EXPECT_EQ(EngineCode([&] { second->Edit(); }), DbiErr::RecLocked);
  // Cancel frees the lock, after which each of the others can take it in turn.
  mine->Cancel();
  second->Edit();
  second->Cancel();
  theirs->Edit();
  theirs->Cancel();
}

TEST_F(PgDriverTest, ExclusiveUseKeepsOtherProgramsOut) {
  MakeGroups();
  std::unique_ptr<TDatabase> other = Connect(QStringLiteral("Μαρία"));
  TTable* maint = Table(other.get(), QStringLiteral("FDrGroup"), false);
  // The table is opened exclusively through the second connection, so the refusal below names
  // Μαρία.
  maint->SetExclusive(true);
  maint->Open();
  TTable* t = Table(FDb.get(), QStringLiteral("FDrGroup"), false);
  try {
    t->Open();
    FAIL() << "the table is open exclusively";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::TableBusy);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Μαρία"))) << e.Message().toStdString();
  }
  maint->Close();
  t->Open();
  // While this connection has the table open, an exclusive open from the other is refused with
  // TableBusy as well.
  EXPECT_EQ(EngineCode([&] {
              maint->Open();
            }),
            DbiErr::TableBusy);
}

TEST_F(PgDriverTest, AFailedWriteLeavesTheTransactionUsable) {
  MakeGroups();
  TTable* t = Table(FDb.get(), QStringLiteral("FDrGroup"));
  FDb->StartTransaction();
  AppendRows(t, {{1, QStringLiteral("α")}});
  // The duplicate key fails inside the open transaction. Cancel drops the failed row, and the next
  // append and the commit still work: rows 1 and 2 are stored.
  EXPECT_EQ(EngineCode([&] { AppendRows(t, {{1, QStringLiteral("β")}}); }), DbiErr::KeyViol);
  t->Cancel();
  AppendRows(t, {{2, QStringLiteral("γ")}});
  FDb->Commit();
  t->Refresh();
  EXPECT_EQ(t->RecordCount(), 2);
  FDb->StartTransaction();
  AppendRows(t, {{3, QStringLiteral("δ")}});
  // The rollback takes back row 3, and the count goes back to 2.
  FDb->Rollback();
  EXPECT_EQ(t->RecordCount(), 2);
}

// The server ends a transaction in which a statement failed outside the
// datasets' guard (here a schema change) with a rollback: the commit says
// so instead of reporting success, and nothing of the transaction stays.
TEST_F(PgDriverTest, ACommitTheServerTurnedIntoARollbackFails) {
  MakeGroups();
  // Two rows with the same Flags, so a unique index on that column cannot be built.
  MakeTable(FDb.get(), QStringLiteral("FOther.DB"), {{"Flags", ftInteger}});
  AppendRows(Table(FDb.get(), QStringLiteral("FOther")), {{5}, {5}});
  FTables.clear();
  TTable* t = Table(FDb.get(), QStringLiteral("FDrGroup"));
  FDb->StartTransaction();
  AppendRows(t, {{1, QStringLiteral("α")}, {2, QStringLiteral("β")}});
  TQuery q;
  q.SetDatabase(FDb.get());
  q.SetSQLText(QStringLiteral("CREATE UNIQUE INDEX IFlags ON FOther (Flags)"));
  // The failed CREATE INDEX runs outside the datasets' guard, so on the server the whole
  // transaction fails.
  EXPECT_NE(EngineCode([&] { q.ExecSQL(); }), 0);
  // The commit therefore throws and must not report success; afterwards no transaction is open.
  EXPECT_THROW(FDb->Commit(), EDBEngineError);
  EXPECT_FALSE(FDb->InTransaction());
  // Rows 1 and 2 went with the rollback, and the open dataset shows the stored state: no rows.
  EXPECT_EQ(t->RecordCount(), 0) << "the dataset shows what is stored";
  // This append runs outside any transaction and stays, so a freshly opened table counts 1.
  AppendRows(t, {{3, QStringLiteral("γ")}});
  EXPECT_EQ(Table(FDb.get(), QStringLiteral("FDrGroup"))->RecordCount(), 1);
}

// Another program may store through SQL what the field cannot hold.
TEST_F(PgDriverTest, AStoredIntegerThatDoesNotFitItsFieldIsAnError) {
  MakeGroups();
  // Flags is a smallint field; 7 fits.
  AppendRows(Table(FDb.get(), QStringLiteral("FDrGroup")), {{1, QStringLiteral("α"), 7}});
  FTables.clear();
  TQuery q;
  q.SetDatabase(FDb.get());
  // 70000 does not fit a smallint field's range and is stored only through SQL.
  q.SetSQLText(QStringLiteral("update FDrGroup set Flags = 70000"));
  q.ExecSQL();
  try {
    // Reading the row while the table opens raises the error.
    Table(FDb.get(), QStringLiteral("FDrGroup"));
    FAIL() << "a smallint read as 70000";
  } catch (const EDBEngineError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Μία τιμή είναι εκτός των ορίων του πεδίου της.")))
        << e.Message().toStdString();
    // Two errors: the Greek sentence, then a second one naming the field.
    ASSERT_EQ(e.ErrorCount(), 2);
    EXPECT_TRUE(e.Errors(1).Message.contains(QStringLiteral("Flags"))) << e.Errors(1).Message.toStdString();
  }
}

TEST_F(PgDriverTest, ThePasswordComesFromThePasswordFileOrThePrompt) {
  // A new role with a password. The returned parameters carry the user name but, as the last check
  // shows, no password.
  const QStringList params = FServer->NewPasswordUser(FParams, QStringLiteral("μυστικό-1"));
  QString user;
  for (const QString& p : params)
    if (p.startsWith(QLatin1String("USER="))) user = p.mid(5);
  auto open = [&] {
    TDatabase db;
    db.SetDriverName(QStringLiteral("POSTGRES"));
    db.SetParams(params);
    db.Open();
  };
  QTemporaryDir home;
  const QString passFile = home.filePath(QStringLiteral("pgpass"));
  // PGPASSFILE points at a file that does not exist yet, and no prompt is set, so the first open
  // finds no password.
  qputenv("PGPASSFILE", passFile.toUtf8());
  EXPECT_NE(EngineCode(open), 0) << "no password anywhere";
  QFile f(passFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // One pgpass line, host:port:database:user:password, with wildcards for the first three.
  f.write(QStringLiteral("*:*:*:%1:μυστικό-1\n").arg(user).toUtf8());
  f.close();
  // libpq ignores a password file that the group or others can read, so it is limited to the
  // owner.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(EngineCode(open), 0);
  // With the file gone, the password can only come from the prompt.
  QFile::remove(passFile);
  QStringList asked;
  // The prompt records the user it was asked for and supplies the password; returning true means a
  // password was given.
  tvdb::SetPasswordPrompt([&](const QString& server, const QString& user, QString& password, bool) {
    asked << user;
    password = QStringLiteral("μυστικό-1");
    return true;
  });
  EXPECT_EQ(EngineCode(open), 0);
  // The prompt was asked exactly once, for the new role.
  EXPECT_EQ(asked, QStringList{user});
  // The empty prompt and the unset variable leave the process as the other tests expect it.
  tvdb::SetPasswordPrompt({});
  qunsetenv("PGPASSFILE");
  for (const QString& p : params) EXPECT_FALSE(p.contains(QStringLiteral("μυστικό")));
  FServer->DropUser(user);
}

// A socket listening on 127.0.0.1, on a port of the system's choice.
int ListenOnLoopback(int* port) {
  // The zeroed address has port 0, so bind lets the system pick a port, and getsockname reads it
  // back. On failure the test is marked failed, but the socket is still returned and the port may
  // be 0.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(s, 4) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    ADD_FAILURE() << "no socket to listen on";
  *port = ntohs(addr.sin_port);
  return s;
}

// A server on 127.0.0.1 that answers a client's requests for TLS with
// `answer` ('N' no, 'S' yes) and notes what came before the client let go:
// "tls" for a request, "handshake" for a TLS handshake begun (and cut off),
// "startup" for a startup message in clear. It takes the connections that
// come one after the other, and stops a moment after the last.
class TTlsProbe {
 public:
  // FSocket and FPort are set before the thread starts, since Serve reads them on that thread.
  explicit TTlsProbe(char answer) {
    FSocket = ListenOnLoopback(&FPort);
    FDone = std::async(std::launch::async, [this, answer] { Serve(answer); });
  }
  // Waiting keeps the thread from outliving the object whose members it writes.
  ~TTlsProbe() { FDone.wait(); }
  int Port() const { return FPort; }
  // What the clients sent.
  QStringList Seen() {
    FDone.wait();
    return FSeen;
  }

 private:
  // recv may return fewer bytes than asked for, so it loops until n bytes are in; it returns false
  // if the peer closes or recv fails.
  static bool ReadAll(int s, char* to, size_t n) {
    while (n > 0) {
      const ssize_t got = recv(s, to, n, 0);
      if (got <= 0) return false;
      to += got;
      n -= size_t(got);
    }
    return true;
  }
  void Serve(char answer) {
    // The first connection is waited for up to 20 s, each later one only 300 ms; a timeout ends
    // the serving.
    for (int timeout = 20000;; timeout = 300) {
      pollfd waiting{FSocket, POLLIN, 0};
      if (poll(&waiting, 1, timeout) <= 0) break;
      const int client = accept(FSocket, nullptr, nullptr);
      if (client < 0) break;
      ServeOne(client, answer);
      close(client);
    }
    close(FSocket);  // a client still waiting is turned away
  }
  // Each message starts with 8 bytes, a big-endian length and then a code. Requests are answered
  // in turn on one connection until the client sends something else or starts a handshake.
  void ServeOne(int client, char answer) {
    for (;;) {
      char head[8];
      if (!ReadAll(client, head, 8)) return;
      const quint32 length = qFromBigEndian<quint32>(head), code = qFromBigEndian<quint32>(head + 4);
      // Refused with "N" and the loop goes on, since a client may ask for TLS next.
      if (length == 8 && code == 80877104) {  // encryption through GSSAPI: not here
        send(client, "N", 1, 0);
      } else if (length == 8 && code == 80877103) {
        FSeen << QStringLiteral("tls");
        send(client, &answer, 1, 0);
        // After a yes, the first bytes of the client's handshake are read and the connection is
        // dropped without answering, so no TLS session is ever made.
        if (answer == 'S') {
          char hello[512];
          if (recv(client, hello, sizeof hello, 0) > 0) FSeen << QStringLiteral("handshake");
          return;
        }
      } else {
        // Anything other than the two requests ends the connection. Only its first 8 bytes are
        // read, enough to tell a startup message apart.
        FSeen << (code == 196608 ? QStringLiteral("startup") : QStringLiteral("other"));
        return;
      }
    }
  }

  int FSocket = -1;
  int FPort = 0;
  QStringList FSeen;
  std::future<void> FDone;
};

// The message of opening an alias on 127.0.0.1:port with these TLS settings.
QString OpenOnPort(int port, const QStringList& tls) {
  TDatabase db;
  db.SetDriverName(QStringLiteral("POSTGRES"));
  // The database and user are fixed names; the probes never complete a connection, so only the
  // messages matter.
  db.SetParams(QStringList{QStringLiteral("HOST=127.0.0.1"), QStringLiteral("PORT=%1").arg(port),
                           QStringLiteral("DATABASE=tavrimeko"), QStringLiteral("USER=nikos")} +
               tls);
  try {
    db.Open();
  } catch (const EDBEngineError& e) {
    // The message, then the client library's own words behind it.
    QStringList all;
    // Every error of the exception, the Greek sentence first, joined by newlines so a test can
    // look for words from either part.
    for (int i = 0; i < e.ErrorCount(); ++i) all << e.Errors(i).Message;
    return all.join(u'\n');
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<connected>");
}

TEST(PgConnection, TheAliasTlsSettingsReachLibpqAsTheyStand) {
  // A PGSSLMODE of the machine would take the place of libpq's default and of the alias's
  // settings.
  qunsetenv("PGSSLMODE");  // no setting of the machine's own in the way
  // With GSSAPI encryption off, libpq's first request is the TLS one.
  qputenv("PGGSSENCMODE", "disable");
  {
    // Without them, libpq's default: TLS asked for, and the clear connection taken when refused.
    TTlsProbe probe('N');
    // The probe refuses TLS, takes the startup message and hangs up, so the open fails while the
    // order of what was sent is noted.
    EXPECT_NE(OpenOnPort(probe.Port(), {}), QStringLiteral("<connected>"));
    EXPECT_EQ(probe.Seen(), QStringList({QStringLiteral("tls"), QStringLiteral("startup")}));
  }
  {
    TTlsProbe probe('N');
    EXPECT_NE(OpenOnPort(probe.Port(), {QStringLiteral("SSLMODE=disable")}), QStringLiteral("<connected>"));
    EXPECT_EQ(probe.Seen(), QStringList{QStringLiteral("startup")}) << "no TLS asked for";
  }
  {
    TTlsProbe probe('N');
    // With require and TLS refused, the client sends nothing more. The message is the Greek
    // sentence for the host and port, then the reason.
    const QString message = OpenOnPort(probe.Port(), {QStringLiteral("SSLMODE=require")});
    EXPECT_TRUE(message.startsWith(QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή 127.0.0.1:"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("Ο διακομιστής δεν προσφέρει σύνδεση TLS, που τη ζητά η ρύθμιση SSLMODE.")))
        << message.toStdString();
    EXPECT_EQ(probe.Seen(), QStringList{QStringLiteral("tls")}) << "nothing sent in clear";
  }
  {
    // The CA certificate the office names, its path as it stands.
    QTemporaryDir dir;
    // The path has a space, a quote and "host=x", which would break a connection string; the file
    // does not exist, so the message names the path as given.
    const QString cert = dir.filePath(QStringLiteral("γραφείο 'ca' host=x.crt"));
    TTlsProbe probe('S');
    const QString message =
        OpenOnPort(probe.Port(), {QStringLiteral("SSLMODE=verify-full"), QStringLiteral("SSLROOTCERT=") + cert});
    EXPECT_TRUE(message.contains(cert)) << message.toStdString();
    // Only the TLS request was seen: the client stopped before its handshake once the CA file was
    // not found.
    EXPECT_EQ(probe.Seen(), QStringList{QStringLiteral("tls")});
  }
  {
    // A value is one value: what it holds is never taken for further settings.
    const QString message = OpenOnPort(1, {QStringLiteral("SSLMODE=disable host=elsewhere")});
    EXPECT_TRUE(message.contains(QStringLiteral("sslmode"))) << message.toStdString();
  }
  qunsetenv("PGGSSENCMODE");
}

// A server on 127.0.0.1 that takes TLS as a PostgreSQL server does, with a
// certificate of its own for the name `name`, signed by itself: a machine
// between the office and its server that poses as the server. CertFile
// holds that certificate, as an office's CA file would hold its CA's.
class TTlsImpostor {
 public:
  // An EC P-256 key and a self-signed certificate valid from an hour ago to a day ahead, marked as
  // a CA so it can be its own root, with the name in CN and as a DNS alternative name. The context
  // holds its own references to the certificate and key, so the local ones are freed once the
  // context has them.
  TTlsImpostor(const QString& name, const QString& folder) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* subject = X509_get_subject_name(cert);
    const QByteArray cn = name.toUtf8();
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(cert, subject);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const QByteArray alt = "DNS:" + cn;
    for (const auto& [nid, value] : {std::pair<int, const char*>{NID_basic_constraints, "critical,CA:TRUE"},
                                     std::pair<int, const char*>{NID_subject_alt_name, alt.constData()}}) {
      // The extension is built with the certificate as both subject and issuer, set in ctx above,
      // added, then freed, since X509_add_ext keeps its own copy.
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    FCertFile = QDir(folder).filePath(name + QStringLiteral(".crt"));
    FILE* out = std::fopen(FCertFile.toLocal8Bit().constData(), "w");
    PEM_write_X509(out, cert);
    std::fclose(out);
    FContext = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(FContext, cert);
    SSL_CTX_use_PrivateKey(FContext, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    FSocket = ListenOnLoopback(&FPort);
    ::pipe(FStop);
    FDone = std::async(std::launch::async, [this] { Serve(); });
  }
  // The stop byte first, then the wait for the thread, and only then are the pipe and the context
  // freed, since the thread still uses the context until it returns.
  ~TTlsImpostor() {
    ::write(FStop[1], "s", 1);
    FDone.wait();
    close(FStop[0]);
    close(FStop[1]);
    SSL_CTX_free(FContext);
  }
  int Port() const { return FPort; }
  const QString& CertFile() const { return FCertFile; }

 private:
  void Serve() {
    // A client that lets go while the server still writes (a certificate for
    // another name is refused only after the handshake) fails the write here;
    // it does not end the test program.
    sigset_t brokenPipe;
    // SIGPIPE is blocked on this thread only, so a write to a closed connection fails with an
    // error instead of ending the process.
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    for (;;) {
      pollfd waiting[2] = {{FSocket, POLLIN, 0}, {FStop[0], POLLIN, 0}};
      // Stops when poll fails or the stop pipe becomes readable, even if a client waits at the
      // same time.
      if (poll(waiting, 2, -1) <= 0 || waiting[1].revents) break;
      const int client = accept(FSocket, nullptr, nullptr);
      if (client < 0) break;
      // The request for TLS (after a refused one for GSSAPI), then the handshake.
      char head[8];
      // MSG_WAITALL gets all 8 bytes at once. Any request other than TLS is refused and the next
      // one read; the TLS request gets "S", one handshake, and ends the connection whether or not
      // the handshake succeeded.
      while (recv(client, head, 8, MSG_WAITALL) == 8) {
        if (qFromBigEndian<quint32>(head + 4) != 80877103) {
          send(client, "N", 1, 0);
          continue;
        }
        send(client, "S", 1, 0);
        SSL* ssl = SSL_new(FContext);
        SSL_set_fd(ssl, client);
        if (SSL_accept(ssl) == 1) SSL_shutdown(ssl);
        SSL_free(ssl);
        break;
      }
      close(client);
    }
    close(FSocket);
  }

  QString FCertFile;
  SSL_CTX* FContext = nullptr;
  int FSocket = -1;
  int FPort = 0;
  int FStop[2] = {-1, -1};
  std::future<void> FDone;
};

// Each usual reason why a program cannot connect at its start is told in
// Greek, the server's own words only after the sentence of another reason.
TEST_F(PgDriverTest, EachUsualStartFailureIsToldInGreek) {
  qunsetenv("PGSSLMODE");
  qputenv("PGGSSENCMODE", "disable");
  QTemporaryDir dir;
  QString host, database;
  // The host and database of the test's schema, for the messages of the cases that change one
  // setting of FParams.
  for (const QString& p : FParams) {
    if (p.startsWith(QLatin1String("HOST="))) host = p.mid(5);
    if (p.startsWith(QLatin1String("DATABASE="))) database = p.mid(9);
  }
  // Drops any setting of that key and appends the new one, so the key appears only once.
  auto replaced = [](QStringList params, const QString& key, const QString& value) {
    params.removeIf([&key](const QString& p) { return p.startsWith(key + u'='); });
    return params << key + u'=' + value;
  };
  // Nothing listens on a port that was just let go, nor in a socket folder without a server.
  TServerPort closed;
  // The port was taken and then let go, so nothing listens on it.
  const int closedPort = closed.Port();
  closed.Stop();
  TServerPort deaf;
  const QString emptyFolder = dir.filePath(QStringLiteral("no server"));
  QDir().mkpath(emptyFolder);
  // A user whose password file holds an old password.
  const QStringList passwordUser = FServer->NewPasswordUser(FParams, QStringLiteral("νέος κωδικός"));
  QString role;
  for (const QString& p : passwordUser)
    if (p.startsWith(QLatin1String("USER="))) role = p.mid(5);
  const QString passFile = dir.filePath(QStringLiteral("pgpass"));
  QFile pass(passFile);
  ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
  pass.write(QStringLiteral("*:*:*:%1:παλιός κωδικός\n").arg(role).toUtf8());
  pass.close();
  pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  qputenv("PGPASSFILE", passFile.toUtf8());
  // The office's CA, and a machine that poses as its server with a certificate of its own.
  TTlsImpostor office(QStringLiteral("office-ca"), dir.path());
  TTlsImpostor impostor(QStringLiteral("db.office.lan"), dir.path());
  // Refuses TLS; only the last case connects to it. Its thread ends 300 ms after that connection,
  // or after 20 s if none comes.
  TTlsProbe clear('N');
  const QStringList onPort{QStringLiteral("HOST=127.0.0.1"), QStringLiteral("DATABASE=tavrimeko"), QStringLiteral("USER=nikos")};
  auto port = [&onPort](int n) { return onPort + QStringList{QStringLiteral("PORT=%1").arg(n)}; };
  const QString missingCa = dir.filePath(QStringLiteral("λείπει.crt"));
  // The same reason is given for a closed port and for a socket folder without a server.
  const QString refused = QStringLiteral("Κανένας διακομιστής δεν δέχεται συνδέσεις σε αυτή τη διεύθυνση και θύρα: ο "
                                         "διακομιστής δεν λειτουργεί, ή ακούει σε άλλη θύρα ή μόνο τοπικά.");
  // The two certificate cases end with this sentence.
  const QString posing = QStringLiteral(": ο υπολογιστής που απάντησε μπορεί να μην είναι ο διακομιστής του γραφείου.");
  const struct {
    const char* Name;
    QStringList Params;
    int Code;
    QString Message;
  } cases[] = {
      {"nothing listens on the port", port(closedPort), DbiErr::General,
       QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή 127.0.0.1:%1/tavrimeko.\n").arg(closedPort) + refused},
      {"no server in the socket folder", replaced(FParams, QStringLiteral("HOST"), emptyFolder), DbiErr::General,
       QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή %1:5432/%2.\n").arg(emptyFolder, database) + refused},
      {"no such host", replaced(onPort, QStringLiteral("HOST"), QStringLiteral("tv-no-such-host.invalid")), DbiErr::General,
       QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή tv-no-such-host.invalid:5432/tavrimeko.\nΤο όνομα "
                      "tv-no-such-host.invalid δεν βρέθηκε στο δίκτυο: ελέγξτε το όνομα του διακομιστή (HOST).")},
      {"no answer", port(deaf.Port()) << QStringLiteral("TIMEOUT=2"), DbiErr::ServerNoAnswer,
       QStringLiteral("Ο διακομιστής 127.0.0.1:%1/tavrimeko δεν απαντά: δεν έγινε σύνδεση μέσα σε 2 δευτερόλεπτα.")
           .arg(deaf.Port())},
      {"no such database", replaced(FParams, QStringLiteral("DATABASE"), QStringLiteral("tvnosuchdb")), DbiErr::General,
       QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή %1:5432/tvnosuchdb.\nΗ βάση δεδομένων tvnosuchdb δεν υπάρχει "
                      "στον διακομιστή: ελέγξτε τη ρύθμιση DATABASE.")
           .arg(host)},
      {"the password refused", passwordUser, DbiErr::InvalidPassword,
       QStringLiteral("Ο διακομιστής %1:5432/%2 δεν δέχτηκε τον κωδικό πρόσβασης του χρήστη %3.").arg(host, database, role)},
      {"a certificate the office's CA did not sign",
       port(impostor.Port()) << QStringLiteral("SSLMODE=verify-full") << QStringLiteral("SSLROOTCERT=") + office.CertFile(),
       DbiErr::General,
       QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή 127.0.0.1:%1/tavrimeko.\nΤο πιστοποιητικό του διακομιστή δεν "
                      "είναι υπογεγραμμένο από την αρχή πιστοποίησης του SSLROOTCERT")
               .arg(impostor.Port()) +
           posing},
      {"a certificate for another name",
       port(impostor.Port()) << QStringLiteral("SSLMODE=verify-full") << QStringLiteral("SSLROOTCERT=") + impostor.CertFile(),
       DbiErr::General,
       QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή 127.0.0.1:%1/tavrimeko.\nΤο πιστοποιητικό του διακομιστή δεν "
                      "είναι για το όνομα 127.0.0.1 (HOST)")
               .arg(impostor.Port()) +
           posing},
      {"no CA file", port(impostor.Port()) << QStringLiteral("SSLMODE=verify-ca") << QStringLiteral("SSLROOTCERT=") + missingCa,
       DbiErr::General,
       QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή 127.0.0.1:%1/tavrimeko.\nΔεν υπάρχει το αρχείο %2 της αρχής "
                      "πιστοποίησης (SSLROOTCERT), με το οποίο ελέγχεται το πιστοποιητικό του διακομιστή.")
           .arg(impostor.Port())
           .arg(missingCa)},
      {"no TLS offered", port(clear.Port()) << QStringLiteral("SSLMODE=require"), DbiErr::General,
       QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή 127.0.0.1:%1/tavrimeko.\nΟ διακομιστής δεν προσφέρει σύνδεση "
                      "TLS, που τη ζητά η ρύθμιση SSLMODE.")
           .arg(clear.Port())},
  };
  // Each case must give exactly one error: the Greek sentence alone, with none of libpq's words
  // behind it.
  for (const auto& c : cases) {
    TDatabase db;
    db.SetDriverName(QStringLiteral("POSTGRES"));
    db.SetParams(c.Params);
    try {
      db.Open();
      ADD_FAILURE() << c.Name << ": connected";
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), c.Code) << c.Name;
      EXPECT_EQ(e.Message().toStdString(), c.Message.toStdString()) << c.Name;
      EXPECT_EQ(e.ErrorCount(), 1) << c.Name << ": nothing in the library's words";
    }
  }
  // Another reason: the Greek sentence, then the server's words as they stand.
  TDatabase db;
  db.SetDriverName(QStringLiteral("POSTGRES"));
  // An unknown role is not among the usual reasons, so the Greek sentence is followed by libpq's
  // own text. That text names the socket file in the host folder, which shows the host is a socket
  // folder.
  db.SetParams(replaced(FParams, QStringLiteral("USER"), QStringLiteral("tv_no_such_role")));
  try {
    db.Open();
    ADD_FAILURE() << "connected as nobody";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::General);
    EXPECT_EQ(e.Message().toStdString(),
              QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή %1:5432/%2.\nconnection to server on socket "
                             "\"%1/.s.PGSQL.5432\" failed: FATAL:  role \"tv_no_such_role\" does not exist")
                  .arg(host, database)
                  .toStdString());
  }
  // The variables set above are cleared and the role dropped, so later tests start without them.
  qunsetenv("PGPASSFILE");
  qunsetenv("PGGSSENCMODE");
  FServer->DropUser(role);
}

}  // namespace
