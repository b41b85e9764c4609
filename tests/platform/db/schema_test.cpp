// Schema operations, exclusive use, transactions over several files, the
// engine's own autoincrement and the stored values of the current record.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

// A fixture that runs once for each engine; every test starts with FGroup holding the rows with
// GrId 1 and 2, keyed on GrId by an unnamed primary index.
class SchemaTest : public testsupport::TOnBothEngines<DbTest> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skipped engine has no database, so setup stops before building anything on FDb.
    if (IsSkipped()) return;
    MakeTable(FDb.get(), QStringLiteral("FGroup.db"), {{"GrId", ftInteger}, {"Description", ftString, 60}},
              {{"", "GrId", ixPrimary}});
    AppendRows(Table(QStringLiteral("FGroup")), {{1, QStringLiteral("Πλάκες")}, {2, QStringLiteral("Δοκοί")}});
    // This is done after AppendRows, so whatever FTables gathered while filling the table is
    // emptied before the test body runs.
    FTables.clear();
  }
  // A second program's view of the folder: its own database object and connection.
  std::unique_ptr<TDatabase> OtherDatabase() { return OpenOther(); }
  // A table of that other program.
  static std::unique_ptr<TTable> RemoteTable(TDatabase* db, const char* name, bool open = true) {
    auto t = std::make_unique<TTable>();
    t->SetDatabase(db);
    t->SetTableName(QString::fromLatin1(name));
    // Tests that expect the open to fail pass false and call Open themselves inside EngineCode.
    if (open) t->Open();
    return t;
  }
};
// Instantiates each TEST_P below for both engines.
TV_ON_BOTH_ENGINES(SchemaTest);

TEST_P(SchemaTest, ColumnsAndIndexesChangeOnAClosedTable) {
  TTable* t = Table(QStringLiteral("FGroup"), false);
  t->AddColumn(QStringLiteral("Flags"), ftSmallint);
  t->AddIndex(QStringLiteral("IDescr"), QStringLiteral("Description"), ixCaseInsensitive);
  t->AddIndex(QStringLiteral("IFlagsDesc"), QStringLiteral("Flags;GrId"), ixDescending | ixUnique);
  t->IndexDefs().Update();
  // The count is three: the unnamed primary index on GrId plus the two just added.
  ASSERT_EQ(t->IndexDefs().Count(), 3);
  EXPECT_EQ(t->IndexDefs().Find(QStringLiteral("IFlagsDesc")).Options, TIndexOptions(ixDescending | ixUnique));
  t->Open();
  EXPECT_EQ(t->FieldByName(QStringLiteral("Flags"))->DataType(), ftSmallint);
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Flags"))->IsNull());
  t->SetIndexName(QStringLiteral("IDescr"));
  t->First();
  // The first row in IDescr order is "Δοκοί", because Δ (U+0394) comes before Π (U+03A0).
  EXPECT_EQ(t->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("Δοκοί"));
  // This is the only index change tried while the table is open; it is refused because the table
  // is shared.
  EXPECT_EQ(EngineCode([&] { t->DeleteIndex(QStringLiteral("IDescr")); }), DbiErr::NeedExclAccess)
      << "an open shared table keeps its indexes";
  t->Close();
  t->DeleteIndex(QStringLiteral("IFlagsDesc"));
  t->DeleteIndex(QStringLiteral("IDescr"));
  // An empty name stands for the primary index, so after the two named deletes the count drops to
  // 0.
  t->DeleteIndex(QString());  // the primary index
  t->IndexDefs().Update();
  EXPECT_EQ(t->IndexDefs().Count(), 0);
  // Deleting an index that is already gone reports NoSuchIndex instead of passing silently.
  EXPECT_EQ(EngineCode([&] { t->DeleteIndex(QStringLiteral("IDescr")); }), DbiErr::NoSuchIndex);
}

TEST_P(SchemaTest, ExclusiveUseExcludesOtherCursors) {
  TTable* maint = Table(QStringLiteral("FGroup"), false);
  maint->SetExclusive(true);
  maint->Open();
  // The same table under another case and extension; it is refused as busy, so both names reach
  // one table.
  TTable* other = Table(QStringLiteral("FGROUP.DB"), false);
  EXPECT_EQ(EngineCode([&] { other->Open(); }), DbiErr::TableBusy);
  auto db2 = OtherDatabase();
  auto remote = RemoteTable(db2.get(), "fgroup", false);
  EXPECT_EQ(EngineCode([&] { remote->Open(); }), DbiErr::TableBusy) << "another program is kept out too";
  // RegenerateIndexes and Pack both run here because maint holds the table exclusively.
  maint->RegenerateIndexes();
  maint->Pack();
  // Nothing was deleted, so Pack keeps both rows.
  EXPECT_EQ(maint->RecordCount(), 2);
  maint->Close();
  // Once the exclusive cursor closes, both the local and the remote cursor can open.
  other->Open();
  remote->Open();
  maint->SetExclusive(true);
  // An exclusive open is refused while other and remote still hold the table.
  EXPECT_EQ(EngineCode([&] { maint->Open(); }), DbiErr::TableBusy) << "exclusive needs the table free";
  EXPECT_EQ(EngineCode([&] { other->Pack(); }), DbiErr::NeedExclAccess);
  EXPECT_EQ(EngineCode([&] { other->RegenerateIndexes(); }), DbiErr::NeedExclAccess);
}

// The connection holds ten files at once: nine FMore tables and FGroup.
TEST_P(SchemaTest, APackWorksWhateverTheConnectionHoldsOpen) {
  // Ten files in use: as many as the connection holds at once.
  for (int i = 0; i < 9; ++i) {
    const QString name = QStringLiteral("FMore%1.db").arg(i);
    MakeTable(FDb.get(), name, {{"Id", ftInteger}}, {{"", "Id", ixPrimary}});
    // First forces each table open, so all nine stay in use while FGroup is packed.
    Table(name)->First();
  }
  TTable* group = Table(QStringLiteral("FGroup"), false);
  group->SetExclusive(true);
  group->Open();
  group->Last();
  group->Delete();
  group->Pack();
  // Deleting the last of the two rows and packing leaves 1.
  EXPECT_EQ(group->RecordCount(), 1);
  group->Close();
  // The other files stay usable.
  EXPECT_EQ(Table(QStringLiteral("FMore0.db"))->RecordCount(), 0);
}

TEST_P(SchemaTest, RenameDeleteAndCreate) {
  TTable* t = Table(QStringLiteral("FGroup"), false);
  // The table is closed here; the new name's case differs from the lookups that follow, and they
  // still find it.
  t->RenameTable(QStringLiteral("_FGROUP_"));
  EXPECT_FALSE(FDb->TableExists(QStringLiteral("FGroup.db")));
  EXPECT_TRUE(FDb->TableExists(QStringLiteral("_FGROUP_.DB")));
  // A server has no files in the folder, so only the local engine checks the disk.
  if (!OnServer()) {
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("FGroup.db"))));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("_FGROUP_.DB"))));
  }
  t->Open();
  EXPECT_EQ(t->RecordCount(), 2);
  TTable* open = t;
  TTable* other = Table(QStringLiteral("FOther"), false);
  other->FieldDefs().Add(QStringLiteral("A"), ftInteger);
  other->CreateTable();
  EXPECT_EQ(EngineCode([&] { other->CreateTable(); }), DbiErr::TableExists) << "an existing file is not overwritten";
  // "_fgroup_" differs from the existing "_FGROUP_" only in case, so the rename is refused like an
  // overwrite.
  EXPECT_EQ(EngineCode([&] { other->RenameTable(QStringLiteral("_fgroup_")); }), DbiErr::TableExists);
  TTable* del = Table(QStringLiteral("_FGROUP_"), false);
  // t still has the renamed table open, so deleting it through another object is refused.
  EXPECT_EQ(EngineCode([&] { del->DeleteTable(); }), DbiErr::TableBusy) << "open elsewhere";
  open->Close();
  del->DeleteTable();
  EXPECT_FALSE(del->Exists());
  EXPECT_EQ(EngineCode([&] { del->Open(); }), DbiErr::NoSuchTable);
  // A name that leads out of the folder is refused as InvalidParam.
  EXPECT_EQ(EngineCode([&] { Table(QStringLiteral("../FOther"), false)->Open(); }), DbiErr::InvalidParam);
  QStringList names;
  FDb->GetTableNames(names, false);
  // Only FOther remains: FGroup was renamed and then deleted. Names are listed without extensions.
  EXPECT_EQ(names, QStringList{QStringLiteral("FOther")});
}

TEST_P(SchemaTest, TransactionOverTwoFilesIsAtomic) {
  MakeTable(FDb.get(), QStringLiteral("FRel.db"), {{"RelId", ftInteger}, {"GrId", ftInteger}}, {{"", "RelId", ixPrimary}});
  TTable* groups = Table(QStringLiteral("FGroup"));
  TTable* rels = Table(QStringLiteral("FRel"));
  auto db2 = OtherDatabase();
  // watch sits on a second database, so it sees only committed work, and only after a Refresh.
  auto watch = RemoteTable(db2.get(), "FRel");

  FDb->StartTransaction();
  AppendRows(groups, {{3, QStringLiteral("Πέδιλα")}});
  AppendRows(rels, {{1, 3}});
  groups->First();
  groups->Delete();
  EXPECT_EQ(rels->RecordCount(), 1);
  // Rollback undoes the inserts in both files and the delete in FGroup.
  FDb->Rollback();
  EXPECT_EQ(groups->RecordCount(), 2) << "the views were refreshed";
  // rels goes from 1 back to 0, so the second file was rolled back with the first.
  EXPECT_EQ(rels->RecordCount(), 0);
  watch->Refresh();
  EXPECT_EQ(watch->RecordCount(), 0);

  FDb->StartTransaction();
  AppendRows(groups, {{3, QStringLiteral("Πέδιλα")}});
  AppendRows(rels, {{1, 3}});
  // A nested StartTransaction throws, and the open transaction can still be committed.
  EXPECT_THROW(FDb->StartTransaction(), EDBEngineError);
  FDb->Commit();
  watch->Refresh();
  EXPECT_EQ(watch->RecordCount(), 1);
  // The other connection now sees 3 rows: the two from setup plus the one appended here.
  EXPECT_EQ(RemoteTable(db2.get(), "FGroup")->RecordCount(), 3);
}

TEST_P(SchemaTest, LocksTakenInATransactionLastUntilItEnds) {
  TTable* groups = Table(QStringLiteral("FGroup"));
  auto db2 = OtherDatabase();
  auto remote = RemoteTable(db2.get(), "FGroup");
  FDb->StartTransaction();
  groups->Edit();
  groups->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("changed"));
  // The record lock taken by this Post is held until Commit.
  groups->Post();
  try {
    remote->Edit();
    FAIL() << "the record was free before the commit";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::RecLocked);
    // The error carries RecLocked, and its message names the locked file.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("FGroup.db"))) << e.Message().toStdString();
  }
  // A refused Edit leaves the remote cursor browsing.
  EXPECT_EQ(remote->State(), dsBrowse);
  FDb->Commit();
  // Edit succeeds after Commit without a Refresh, because it reads the row again.
  remote->Edit();
  EXPECT_EQ(remote->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("changed"))
      << "Edit reads the record anew";
  remote->Cancel();
}

// The locks a transaction kept over several records are released together
// when it ends, committed or rolled back, and not one before.
TEST_P(SchemaTest, TheLocksOfATransactionAreReleasedTogetherAtItsEnd) {
  TTable* groups = Table(QStringLiteral("FGroup"));
  auto db2 = OtherDatabase();
  auto remote = RemoteTable(db2.get(), "FGroup");
  const int records = groups->RecordCount();
  ASSERT_GE(records, 2);
  // The first pass commits "kept"; the second pass rolls back "undone", which restores the
  // committed "kept". That is why both passes expect "kept".
  for (const bool commit : {true, false}) {
    FDb->StartTransaction();
    for (groups->First(); !groups->Eof(); groups->Next()) {
      groups->Edit();
      groups->FieldByName(QStringLiteral("Description"))->SetAsString(commit ? QStringLiteral("kept") : QStringLiteral("undone"));
      groups->Post();
    }
    // Every record edited in the transaction must still be locked before it ends.
    for (remote->First(); !remote->Eof(); remote->Next())
      EXPECT_THROW(remote->Edit(), EDBEngineError) << "record " << remote->RecNo() << " was free before the end";
    if (commit)
      FDb->Commit();
    else
      FDb->Rollback();
    remote->Refresh();
    int edited = 0;
    for (remote->First(); !remote->Eof(); remote->Next()) {
      remote->Edit();
      EXPECT_EQ(remote->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("kept"));
      remote->Cancel();
      ++edited;
    }
    // Each record could be edited again, so no lock outlived the transaction.
    EXPECT_EQ(edited, records);
  }
}

TEST_P(SchemaTest, EngineAutoIncrementNumbersNewRecords) {
  MakeTable(FDb.get(), QStringLiteral("FUsers.DB"), {{"UsrId", ftAutoInc}, {"UsrName", ftString, 30}},
            {{"", "UsrId", ixPrimary}});
  TTable* users = Table(QStringLiteral("FUsers"));
  // The engine numbers ftAutoInc fields on Post, so the program sees them as read-only.
  EXPECT_TRUE(users->FieldByName(QStringLiteral("UsrId"))->ReadOnly());
  users->Append();
  users->FieldByName(QStringLiteral("UsrName"))->SetAsString(QStringLiteral("a"));
  users->Post();
  users->Append();
  EXPECT_THROW(users->FieldByName(QStringLiteral("UsrId"))->SetAsInteger(5), EDatabaseError) << "read-only";
  users->FieldByName(QStringLiteral("UsrName"))->SetAsString(QStringLiteral("b"));
  users->Post();
  // The second post gets 2 and the first record keeps 1.
  EXPECT_EQ(users->FieldByName(QStringLiteral("UsrId"))->AsInteger(), 2);
  users->First();
  EXPECT_EQ(users->FieldByName(QStringLiteral("UsrId"))->AsInteger(), 1);
}

TEST_P(SchemaTest, StoredRecordIsWhatIsOnDisk) {
  TTable* t = Table(QStringLiteral("FGroup"));
  TTable* other = Table(QStringLiteral("FGroup"));
  t->Edit();
  t->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("pending"));
  // ReadStoredRecord gives the values on disk, not the pending edit.
  EXPECT_EQ(t->ReadStoredRecord(), (QVariantList{1, QStringLiteral("Πλάκες")}));
  EXPECT_EQ(t->FieldByName(QStringLiteral("Description"))->OldValue().toString(), QStringLiteral("Πλάκες"));
  // A second cursor of the same program cannot edit the record that t is editing.
  EXPECT_THROW(other->Edit(), EDBEngineError) << "another cursor of this program is refused at once";
  t->Post();
  other->Refresh();
  EXPECT_EQ(other->ReadStoredRecord(), (QVariantList{1, QStringLiteral("pending")}));
  other->Append();
  // An appended record has nothing stored yet, so the list is empty.
  EXPECT_TRUE(other->ReadStoredRecord().isEmpty());
  other->Cancel();
}

}  // namespace
