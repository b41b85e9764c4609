// Faults that lose or mix up data, leak locks or crash: stale cursors after
// another cursor reused a record's place, locks left behind by a failed
// operation, hostile names and filters, objects destroyed in any order.

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "platform/db/locks.h"
#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

class IntegrityBase : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    Session().SetLockRetry(0);
  }
  // A table of two records, keyed by Id or (keyed = false) without any index.
  TTable* Items(bool keyed) {
    const QString name = keyed ? QStringLiteral("FKeyed.DB") : QStringLiteral("FLoose.DB");
    if (!FDb->TableExists(name)) {
      if (keyed)
        MakeTable(FDb.get(), name, {{"Id", ftInteger}, {"Name", ftString, 20}, {"Notes", ftMemo}}, {{"", "Id", ixPrimary}});
      else
        MakeTable(FDb.get(), name, {{"Id", ftInteger}, {"Name", ftString, 20}, {"Notes", ftMemo}});
      AppendRows(Table(name), {{1, QStringLiteral("one"), QStringLiteral("notes of one")},
                               {2, QStringLiteral("two"), QStringLiteral("notes of two")}});
    }
    return Table(name);
  }
  static int Count(TTable* t) {
    t->Refresh();
    return t->RecordCount();
  }
  void Drop(const QString& name) {
    if (!FDb->TableExists(name)) return;
    TTable t;
    t.SetDatabase(FDb.get());
    t.SetTableName(name);
    t.DeleteTable();
  }
};

class IntegrityTest : public testsupport::TOnBothEngines<IntegrityBase> {};
TV_ON_BOTH_ENGINES(IntegrityTest);

// What only the embedded store has: its lock registry and its SQLite files.
using EmbeddedIntegrityTest = IntegrityBase;

// SQLite gives a new row the place (rowid) of a deleted last row. A cursor
// that still shows the deleted record must not reach the new one through it.
TEST_P(IntegrityTest, AStaleCursorNeverReachesARecordThatTookTheDeletedOnesPlace) {
  for (bool keyed : {true, false}) {
    SCOPED_TRACE(keyed ? "primary index" : "no index");
    FTables.clear();
    Drop(QStringLiteral("FKeyed.DB"));
    Drop(QStringLiteral("FLoose.DB"));
    TTable* stale = Items(keyed);
    stale->Last();  // Id 2, not yet its notes
    TTable* other = Items(keyed);
    other->Last();
    other->Delete();
    AppendRows(other, {{3, QStringLiteral("three"), QStringLiteral("notes of three")}});

    // The memo read late belongs to the record shown, or is nothing.
    EXPECT_EQ(stale->FieldByName(QStringLiteral("Id"))->AsInteger(), 2);
    EXPECT_NE(stale->FieldByName(QStringLiteral("Notes"))->AsString(), QStringLiteral("notes of three"));

    try {
      stale->Delete();
      ADD_FAILURE() << "the delete of a record that is gone succeeded";
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), DbiErr::RecDeleted);
    }
    EXPECT_EQ(stale->State(), dsBrowse);
    EXPECT_EQ(Count(other), 2) << "the delete removed the other record";
    EXPECT_TRUE(other->Locate(QStringLiteral("Id"), 3));

    stale->Locate(QStringLiteral("Id"), 1);
    stale->Refresh();
    stale->Last();
    other->Refresh();
    other->Last();
    other->Delete();
    AppendRows(other, {{4, QStringLiteral("four"), QString()}});
    if (keyed) {
      // The record is known by its key: editing the one that took its place fails.
      EXPECT_THROW(stale->Edit(), EDBEngineError);
      EXPECT_EQ(stale->State(), dsBrowse);
      other->Refresh();
      other->Last();
      other->Edit();  // no lock was left behind
      other->Cancel();
    }
  }
}

// A record edited and changed by another cursor is still the same record.
TEST_P(IntegrityTest, ARecordChangedByAnotherCursorCanStillBeEditedAndDeleted) {
  TTable* a = Items(true);
  TTable* b = Items(true);
  b->Edit();
  b->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("ένα"));
  b->FieldByName(QStringLiteral("Notes"))->SetAsString(QStringLiteral("νέες σημειώσεις"));
  b->Post();
  a->Edit();
  EXPECT_EQ(a->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("ένα"));
  EXPECT_EQ(a->FieldByName(QStringLiteral("Notes"))->AsString(), QStringLiteral("νέες σημειώσεις"));
  a->Cancel();
  b->Edit();
  b->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("πάλι"));
  b->Post();
  a->Delete();
  EXPECT_EQ(Count(b), 1);
}

// Edit reads the record anew: a key that another cursor changed meanwhile
// moves the record to its place in the view, so that key searches still work.
TEST_P(IntegrityTest, AnEditThatReadsAChangedKeyKeepsTheViewInOrder) {
  MakeTable(FDb.get(), QStringLiteral("FNames.DB"), {{"Id", ftInteger}, {"Name", ftString, 20}},
            {{"", "Id", ixPrimary}, {"IName", "Name", ixCaseInsensitive}});
  AppendRows(Table(QStringLiteral("FNames")), {{1, QStringLiteral("άλφα")}, {2, QStringLiteral("βήτα")}, {3, QStringLiteral("γάμμα")}});
  TTable* a = Table(QStringLiteral("FNames"));
  a->SetIndexName(QStringLiteral("IName"));
  ASSERT_TRUE(a->FindKey({QStringLiteral("ΒΗΤΑ")}));
  TTable* b = Table(QStringLiteral("FNames"));
  ASSERT_TRUE(b->Locate(QStringLiteral("Id"), 2));
  b->Edit();
  b->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("ωμέγα"));
  b->Post();
  for (bool post : {false, true}) {
    SCOPED_TRACE(post ? "post" : "cancel");
    a->Edit();
    EXPECT_EQ(a->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("ωμέγα"));
    EXPECT_EQ(a->RecNo(), 3) << "the cursor follows the record to its place";
    if (post) a->Post();
    else a->Cancel();
    QStringList order;
    for (a->First(); !a->Eof(); a->Next()) order << a->FieldByName(QStringLiteral("Name"))->AsString();
    EXPECT_EQ(order, (QStringList{QStringLiteral("άλφα"), QStringLiteral("γάμμα"), QStringLiteral("ωμέγα")}));
    EXPECT_TRUE(a->FindKey({QStringLiteral("ΓΑΜΜΑ")}));
    EXPECT_TRUE(a->FindKey({QStringLiteral("ΩΜΕΓΑ")}));
    EXPECT_EQ(a->FieldByName(QStringLiteral("Id"))->AsInteger(), 2);
  }
}

// Another machine may carry the same host name (a cloned set-up): a session
// of another boot is judged by its heartbeat, not by this machine's processes.
TEST_F(EmbeddedIntegrityTest, ALockOfAnotherMachineWithTheSameNameLivesWhileItsHeartbeatDoes) {
  TTable* t = Items(true);
  const qint64 rowid = t->GetBookmark().Id();
  sqlite3* reg = nullptr;
  ASSERT_EQ(sqlite3_open(QDir(FDir.path()).filePath(QStringLiteral("NET/TVLOCKS.DB")).toUtf8().constData(), &reg), SQLITE_OK);
  auto exec = [&](const QString& sql) {
    ASSERT_EQ(sqlite3_exec(reg, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.toStdString();
  };
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  exec(QStringLiteral("INSERT INTO Sessions VALUES ('twin', '%1', 'another-boot', 999999999, '1', 'twin-user', %2)")
           .arg(tvdb::HostName())
           .arg(now));
  exec(QStringLiteral("INSERT INTO RecordLocks VALUES ('FKEYED.DB', %1, 'twin', 1)").arg(rowid));
  try {
    t->Edit();
    ADD_FAILURE() << "the lock of a live session was taken";
  } catch (const EDBEngineError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("twin-user"))) << e.Message().toStdString();
  }
  exec(QStringLiteral("UPDATE Sessions SET Heartbeat = %1 WHERE Id = 'twin'").arg(now - 3600));
  t->Edit();
  t->Cancel();
  sqlite3_close(reg);
}

// A program that another took for dead (no heartbeat seen for a while: a
// laptop asleep, a network gone) comes back: its later locks hold again.
TEST_F(EmbeddedIntegrityTest, LocksHoldAgainAfterTheSessionWasTakenForDead) {
  TTable* t = Items(true);
  TTable* u = Items(true);
  sqlite3* reg = nullptr;
  ASSERT_EQ(sqlite3_open(QDir(FDir.path()).filePath(QStringLiteral("NET/TVLOCKS.DB")).toUtf8().constData(), &reg), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reg, "DELETE FROM Sessions; DELETE FROM RecordLocks; DELETE FROM TableUses", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(reg);

  TDatabase other;  // another program on the folder
  other.SetDatabaseName(UniqueName("other"));
  other.SetDriverName(QStringLiteral("STANDARD"));
  other.SetParams({QStringLiteral("PATH=") + FDir.path()});
  TTable theirs;
  theirs.SetDatabase(&other);
  theirs.SetTableName(QStringLiteral("FKeyed"));
  theirs.Open();
  t->Edit();
  EXPECT_THROW(theirs.Edit(), EDBEngineError) << "the lock of a live program was taken";
  t->Cancel();
  theirs.Edit();
  EXPECT_THROW(u->Edit(), EDBEngineError);
  theirs.Cancel();
}

// A program keeps the files it used attached after their tables close.
// When another program then replaces such a file (maintenance deletes or
// renames files), the next use reads and writes the file now on disk.
TEST_P(IntegrityTest, AFileReplacedByAnotherProgramIsReadAndWrittenAnew) {
  Items(true);
  MakeTable(FDb.get(), QStringLiteral("FSecond.DB"), {{"Id", ftInteger}, {"Name", ftString, 20}, {"Notes", ftMemo}}, {{"", "Id", ixPrimary}});
  AppendRows(Table(QStringLiteral("FSecond")), {{7, QStringLiteral("seven"), QString()}});
  FTables.clear();  // closed, still attached to this program's connection

  std::unique_ptr<TDatabase> other = OpenOther();
  auto theirs = [&](const QString& name) {
    auto t = std::make_unique<TTable>();
    t->SetDatabase(other.get());
    t->SetTableName(name);
    return t;
  };
  theirs(QStringLiteral("FKeyed"))->DeleteTable();
  theirs(QStringLiteral("FSecond"))->RenameTable(QStringLiteral("FKeyed.DB"));

  TTable* mine = Table(QStringLiteral("FKeyed"));
  ASSERT_EQ(mine->RecordCount(), 1) << "the old file was read";
  EXPECT_EQ(mine->FieldByName(QStringLiteral("Id"))->AsInteger(), 7);
  AppendRows(mine, {{8, QStringLiteral("eight"), QString()}});
  auto check = theirs(QStringLiteral("FKeyed"));
  check->Open();
  EXPECT_EQ(check->RecordCount(), 2) << "the post went to a file that is no longer there";
  TQuery q;
  q.SetDatabase(FDb.get());
  q.SetSQLText(QStringLiteral("SELECT count(*) FROM \"FSecond.DB\""));
  EXPECT_THROW(q.Open(), EDBEngineError) << "the renamed file is gone under its old name";
}

// An edit that fails after the record was locked leaves no lock behind.
TEST_P(IntegrityTest, AnEditThatFailsLeavesNoLock) {
  TTable* a = Table(QStringLiteral("FKeyed.DB"), false);
  Items(true);
  auto* id = new TIntegerField(a);
  id->SetFieldName(QStringLiteral("Id"));
  id->SetDataSet(a);
  auto* calc = new TStringField(a);
  calc->SetFieldName(QStringLiteral("Calc"));
  calc->SetFieldKind(fkCalculated);
  calc->SetDataSet(a);
  bool fail = false;
  a->OnCalcFields = [&](TDataSet*) {
    if (fail) throw EDatabaseError(QStringLiteral("calc failed"));
  };
  a->Open();
  fail = true;
  EXPECT_THROW(a->Edit(), EDatabaseError);
  EXPECT_EQ(a->State(), dsBrowse);
  fail = false;
  TTable* b = Items(true);
  b->Edit();  // the first cursor's lock is gone
  b->Cancel();
  b->Next();
  b->Edit();
  b->Cancel();
  a->Next();
  a->Edit();  // and the first cursor holds no stale lock of its own
  a->Cancel();
  b->First();
  b->Edit();
  b->Cancel();
}

// A post whose write succeeded but whose placing in the view failed leaves the
// dataset usable, and the record is written once.
TEST_P(IntegrityTest, APostThatFailsAfterTheWriteLeavesAUsableDataset) {
  TTable* t = Items(true);
  bool fail = false;
  t->OnFilterRecord = [&](TDataSet*, bool& accept) {
    if (fail) throw EDatabaseError(QStringLiteral("filter failed"));
    accept = true;
  };
  t->SetFiltered(true);
  t->Append();
  t->FieldByName(QStringLiteral("Id"))->SetAsInteger(5);
  fail = true;
  EXPECT_THROW(t->Post(), EDatabaseError);
  fail = false;
  EXPECT_EQ(t->State(), dsBrowse);
  t->SetFiltered(false);
  EXPECT_EQ(Count(t), 3);
  EXPECT_TRUE(t->Locate(QStringLiteral("Id"), 5));
  t->SetFiltered(true);
  ASSERT_TRUE(t->Locate(QStringLiteral("Id"), 5));
  t->Edit();
  t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("five"));
  fail = true;
  EXPECT_THROW(t->Post(), EDatabaseError);
  fail = false;
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("five"));
  t->Delete();
  EXPECT_EQ(Count(t), 2);
}

// Names come from files too: any character, the statement text's own marks included.
TEST_P(IntegrityTest, FieldAndTableNamesWithAnyCharactersWork) {
  const QString field = QStringLiteral("a{S}\"b'c");
  {
    TTable t;
    t.SetDatabase(FDb.get());
    t.SetTableName(QStringLiteral("F{S}odd.DB"));
    t.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    t.FieldDefs().Add(field, ftString, 10);
    t.IndexDefs().Add(QString(), QStringLiteral("Id"), ixPrimary);
    t.IndexDefs().Add(QStringLiteral("I{S}x"), field, ixCaseInsensitive);
    t.CreateTable();
  }
  TTable* t = Table(QStringLiteral("F{S}odd.DB"));
  AppendRows(t, {{1, QStringLiteral("Άλφα")}});
  t->Edit();
  t->FieldByName(field)->SetAsString(QStringLiteral("Βήτα"));
  t->Post();
  t->SetIndexName(QStringLiteral("I{S}x"));
  t->SetRange({QStringLiteral("βητα")}, {QStringLiteral("ΒΗΤΑ")});
  ASSERT_EQ(t->RecordCount(), 1);
  EXPECT_EQ(t->FieldByName(field)->AsString(), QStringLiteral("Βήτα"));
  t->Delete();
  EXPECT_EQ(Count(t), 0);
}

// A field may carry one of SQLite's names of the row number (an imported
// structure): the records are still told apart by their row numbers.
TEST_P(IntegrityTest, AFieldNamedLikeTheRowNumberDoesNotMixRecordsUp) {
  MakeTable(FDb.get(), QStringLiteral("FRows.DB"), {{"Id", ftInteger}, {"ROWID", ftInteger}, {"oid", ftInteger}, {"Notes", ftMemo}});
  TTable* t = Table(QStringLiteral("FRows"));
  AppendRows(t, {{1, 5, 5, QStringLiteral("first")}, {2, 5, 5, QStringLiteral("second")}});
  TTable* u = Table(QStringLiteral("FRows"));
  u->First();
  u->Edit();
  u->FieldByName(QStringLiteral("Id"))->SetAsInteger(10);
  u->Post();
  EXPECT_EQ(u->FieldByName(QStringLiteral("Notes"))->AsString(), QStringLiteral("first"));
  u->Next();
  EXPECT_EQ(u->FieldByName(QStringLiteral("Notes"))->AsString(), QStringLiteral("second"));
  u->Delete();
  TTable* v = Table(QStringLiteral("FRows"));
  ASSERT_EQ(v->RecordCount(), 1);
  EXPECT_EQ(v->FieldByName(QStringLiteral("Id"))->AsInteger(), 10);
  EXPECT_EQ(v->FieldByName(QStringLiteral("ROWID"))->AsInteger(), 5);

  // Every one of them a field: the embedded store cannot tell the records
  // apart (a server keeps a row id of its own).
  MakeTable(FDb.get(), QStringLiteral("FNoRows.DB"), {{"rowid", ftInteger}, {"_ROWID_", ftInteger}, {"OID", ftInteger}});
  if (!OnServer()) {
    EXPECT_THROW(Table(QStringLiteral("FNoRows")), EDBEngineError);
  }
}

// Switching to an index on a field the dataset does not show reopens it: a
// pending change is posted first, as with any other index switch.
TEST_P(IntegrityTest, AnIndexSwitchThatReopensPostsThePendingChange) {
  Items(true);
  TTable* t = Table(QStringLiteral("FKeyed"), false);
  auto* id = new TIntegerField(t);
  id->SetFieldName(QStringLiteral("Id"));
  id->SetDataSet(t);
  t->Open();
  t->Last();
  t->Edit();
  id->SetAsInteger(20);
  t->SetIndexFieldNames(QStringLiteral("Name"));
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_EQ(id->AsInteger(), 20) << "the cursor stays on the record";
  EXPECT_TRUE(Items(true)->Locate(QStringLiteral("Id"), 20)) << "the change was posted";
}

// Filters are text that may come from anywhere: deep ones fail cleanly, long
// chains of terms work.
TEST_P(IntegrityTest, HostileFiltersFailWithAnErrorNotACrash) {
  TTable* t = Items(true);
  const QStringList deep{QString(200000, u'(') + QStringLiteral("Id=1") + QString(200000, u')'),
                         QStringLiteral("not ").repeated(200000) + QStringLiteral("Id=1"),
                         QStringLiteral("(Id=1 and ").repeated(200000) + QStringLiteral("Id=1"), QString(200000, u'(')};
  for (const QString& text : deep) {
    try {
      t->SetFilter(text);
      ADD_FAILURE() << "accepted " << text.left(20).toStdString();
    } catch (const EDatabaseError& e) {
      EXPECT_LT(e.Message().size(), 200) << "the message quotes the start of the text only";
    }
  }
  t->SetFilter(QStringLiteral("Id=2 and ").repeated(100000) + QStringLiteral("Name='t*'"));
  t->SetFiltered(true);
  ASSERT_EQ(t->RecordCount(), 1);
  EXPECT_EQ(t->FieldByName(QStringLiteral("Id"))->AsInteger(), 2);
  t->SetFilter(QStringLiteral("Id=7 or ").repeated(100000) + QStringLiteral("Id=1"));
  ASSERT_EQ(t->RecordCount(), 1);
  EXPECT_EQ(t->FieldByName(QStringLiteral("Id"))->AsInteger(), 1);
  t->SetFilter(QStringLiteral("((Id = 1) or (Id = 2)) and not (Name = 'x*')"));
  EXPECT_EQ(t->RecordCount(), 2);
}

// A persistent string field takes the size of its column: nothing is cut short.
TEST_P(IntegrityTest, APersistentStringFieldKeepsTheWholeColumn) {
  MakeTable(FDb.get(), QStringLiteral("FWide.DB"), {{"Id", ftInteger}, {"Descr", ftString, 60}}, {{"", "Id", ixPrimary}});
  TTable* t = Table(QStringLiteral("FWide.DB"), false);
  auto* id = new TIntegerField(t);
  id->SetFieldName(QStringLiteral("Id"));
  id->SetDataSet(t);
  auto* descr = new TStringField(t);
  descr->SetFieldName(QStringLiteral("Descr"));
  descr->SetDataSet(t);
  t->Open();
  const QString text = QStringLiteral("Πλάκα οροφής ισογείου, οπλισμός κάτω και άνω πέλματος");
  ASSERT_GT(text.size(), 20);
  ASSERT_LT(text.size(), 60);
  AppendRows(t, {{1, text}});
  EXPECT_EQ(Table(QStringLiteral("FWide"))->FieldByName(QStringLiteral("Descr"))->AsString(), text);
  t->Edit();
  descr->SetAsString(text + text);
  EXPECT_EQ(descr->AsString(), (text + text).left(60)) << "cut at the column's size";
  t->Cancel();
}

// A data packet is outside input: a number its field cannot hold is refused,
// never stored wrapped round.
TEST_P(IntegrityTest, PacketNumbersOutsideTheirFieldAreRefused) {
  auto packet = [](const char* type, const QString& value) {
    return QStringLiteral("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"%1\"/>"
                          "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW N=\"%2\"/></ROWDATA></DATAPACKET>")
        .arg(QLatin1String(type), value);
  };
  struct Case {
    const char* type;
    const char* value;
    bool valid;
  };
  const Case cases[] = {{"i4", "2147483647", true},   {"i4", "-2147483648", true}, {"i4", "2147483648", false},
                        {"i4", "99999999999", false}, {"i2", "-32768", true},      {"i2", "32768", false},
                        {"ui2", "65535", true},       {"ui2", "-1", false},        {"ui2", "65536", false},
                        {"i8", "9223372036854775807", true}};
  for (const Case& c : cases) {
    TClientDataSet cds;
    const QString text = packet(c.type, QLatin1String(c.value));
    if (c.valid) {
      cds.SetXMLData(text);
      EXPECT_EQ(cds.Fields(0)->AsString(), QLatin1String(c.value)) << c.type << " " << c.value;
    } else {
      EXPECT_THROW(cds.SetXMLData(text), EDatabaseError) << c.type << " " << c.value;
    }
  }
}

// A stored number that does not fit its integer field (a real such as 1e20
// written by another program, or a damaged file) is an error naming the
// table and the field, through a table and through a query alike; values
// that fit read as they are.
TEST_F(EmbeddedIntegrityTest, StoredIntegersThatDoNotFitTheirFieldAreAnError) {
  MakeTable(FDb.get(), QStringLiteral("FDamaged.DB"),
            {{"Id", ftInteger}, {"Small", ftSmallint}, {"Count", ftWord}, {"Big", ftLargeint}, {"Auto", ftAutoInc}});
  struct Case {
    const char* field;
    const char* stored;  // an SQL literal
    const char* read;    // as the field shows it; nullptr for an error
  };
  const Case cases[] = {{"Id", "1e20", nullptr},         {"Id", "-1e20", nullptr},
                        {"Id", "2147483648", nullptr},   {"Id", "'abc'", nullptr},
                        {"Id", "2147483647", "2147483647"}, {"Id", "7.0", "7"},
                        {"Small", "40000", nullptr},     {"Small", "-32768", "-32768"},
                        {"Count", "-1", nullptr},        {"Count", "65535", "65535"},
                        {"Big", "1e20", nullptr},        {"Big", "1e300", nullptr},
                        {"Big", "9223372036854775807", "9223372036854775807"},
                        {"Auto", "4294967296", nullptr}, {"Auto", "12", "12"}};
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(Path(QStringLiteral("FDamaged.DB")).toUtf8().constData(), &raw), SQLITE_OK);
  for (const Case& c : cases) {
    const QString field = QString::fromLatin1(c.field);
    const QByteArray sql = QStringLiteral("DELETE FROM FDamaged; INSERT INTO FDamaged (%1) VALUES (%2)")
                               .arg(field, QLatin1String(c.stored))
                               .toUtf8();
    ASSERT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.constData();
    TTable table;
    table.SetDatabase(FDb.get());
    table.SetTableName(QStringLiteral("FDamaged"));
    TQuery query;
    query.SetDatabase(FDb.get());
    query.SetSQLText(QStringLiteral("SELECT * FROM FDamaged"));
    for (TDataSet* ds : {static_cast<TDataSet*>(&table), static_cast<TDataSet*>(&query)}) {
      if (c.read) {
        ds->Open();
        EXPECT_EQ(ds->FieldByName(field)->AsString(), QLatin1String(c.read)) << c.field << " " << c.stored;
        ds->Close();
        continue;
      }
      try {
        ds->Open();
        ADD_FAILURE() << c.field << " " << c.stored << " read as " << ds->FieldByName(field)->AsString().toStdString();
      } catch (const EDBEngineError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Μία τιμή είναι εκτός των ορίων του πεδίου της.")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("FDamaged.DB"))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(field)) << "the message names no column";
        ASSERT_EQ(e.ErrorCount(), 2);
        EXPECT_EQ(e.Errors(1).Message, QStringLiteral("Field: ") + field);
      }
      EXPECT_FALSE(ds->Active());
    }
  }
  sqlite3_close(raw);
}

// A saved packet is read back later: a field name that cannot be an XML
// attribute name is refused when saving, not found unreadable when loading.
TEST_P(IntegrityTest, APacketIsNeverSavedUnreadable) {
  for (const char* name : {"My Field", "a\"b", "1st", "x=\"1\" y", "a<b"}) {
    TClientDataSet cds;
    cds.FieldDefs().Add(QString::fromUtf8(name), ftInteger);
    cds.CreateDataSet();
    AppendRows(&cds, {{1}});
    EXPECT_THROW(cds.XMLData(), EDatabaseError) << name;
  }
  TClientDataSet good;
  good.FieldDefs().Add(QStringLiteral("Μήκος_1.α-β"), ftInteger);
  good.CreateDataSet();
  AppendRows(&good, {{1}});
  TClientDataSet back;
  back.SetXMLData(good.XMLData());
  EXPECT_EQ(back.Fields(0)->AsInteger(), 1);
}

// ---- objects destroyed in any order ----

class DestructionTest : public IntegrityTest {
 protected:
  void SetUp() override {
    IntegrityTest::SetUp();
    if (IsSkipped()) return;
    MakeTable(FDb.get(), QStringLiteral("FMaster.DB"), {{"Id", ftInteger}, {"Name", ftString, 20}}, {{"", "Id", ixPrimary}});
    MakeTable(FDb.get(), QStringLiteral("FDetail.DB"), {{"Id", ftInteger}, {"Line", ftInteger}, {"Text", ftString, 20, true}},
              {{"", "Id;Line", ixPrimary}});
    AppendRows(Table(QStringLiteral("FMaster")), {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}});
    AppendRows(Table(QStringLiteral("FDetail")), {{1, 1, QStringLiteral("a")}, {1, 2, QStringLiteral("b")}, {2, 1, QStringLiteral("c")}});
    FTables.clear();
  }
  std::unique_ptr<TTable> Open(const QString& name) {
    auto t = std::make_unique<TTable>();
    t->SetDatabase(FDb.get());
    t->SetTableName(name);
    t->Open();
    return t;
  }
};
TV_ON_BOTH_ENGINES(DestructionTest);

TEST_P(DestructionTest, ADetailGoesBeforeItsMaster) {
  auto master = Open(QStringLiteral("FMaster"));
  TDataSource source;
  source.SetDataSet(master.get());
  auto detail = Open(QStringLiteral("FDetail"));
  detail->SetMasterSource(&source);
  detail->SetMasterFields(QStringLiteral("Id"));
  EXPECT_EQ(detail->RecordCount(), 2);
  detail.reset();
  master->Next();
  master.reset();
}

TEST_P(DestructionTest, AMasterOrItsSourceGoesWhileTheDetailCannotPost) {
  for (bool sourceFirst : {false, true}) {
    auto master = Open(QStringLiteral("FMaster"));
    auto source = std::make_unique<TDataSource>();
    source->SetDataSet(master.get());
    auto detail = Open(QStringLiteral("FDetail"));
    detail->SetMasterSource(source.get());
    detail->SetMasterFields(QStringLiteral("Id"));
    detail->Append();
    detail->FieldByName(QStringLiteral("Line"))->SetAsInteger(9);  // Text, required, stays empty
    if (sourceFirst) {
      source.reset();
      master.reset();
    } else {
      master.reset();
      source.reset();
    }
    detail->Cancel();
    detail.reset();
  }
}

TEST_P(DestructionTest, ALookupDataSetGoesFirst) {
  auto lookup = Open(QStringLiteral("FMaster"));
  auto detail = std::make_unique<TTable>();
  detail->SetDatabase(FDb.get());
  detail->SetTableName(QStringLiteral("FDetail"));
  auto* id = new TIntegerField(detail.get());
  id->SetFieldName(QStringLiteral("Id"));
  id->SetDataSet(detail.get());
  auto* name = new TStringField(detail.get());
  name->SetFieldName(QStringLiteral("MasterName"));
  name->SetFieldKind(fkLookup);
  name->SetLookupDataSet(lookup.get());
  name->SetKeyFields(QStringLiteral("Id"));
  name->SetLookupKeyFields(QStringLiteral("Id"));
  name->SetLookupResultField(QStringLiteral("Name"));
  name->SetDataSet(detail.get());
  detail->Open();
  EXPECT_EQ(name->AsString(), QStringLiteral("one"));
  lookup.reset();
  EXPECT_EQ(name->LookupDataSet(), nullptr);
  detail->Next();
  EXPECT_TRUE(name->IsNull());
}

// A control's link forgets a persistent field that goes while the dataset is open.
TEST_P(DestructionTest, APersistentFieldGoesWhileAControlShowsIt) {
  struct Link : TDataLink {
    TField* field = nullptr;
    TDataSet* ds = nullptr;
    void ActiveChanged() override { field = Active() ? ds->FindField(QStringLiteral("Name")) : nullptr; }
  };
  auto t = std::make_unique<TTable>();
  t->SetDatabase(FDb.get());
  t->SetTableName(QStringLiteral("FMaster"));
  auto* name = new TStringField(t.get());
  name->SetFieldName(QStringLiteral("Name"));
  name->SetDataSet(t.get());
  t->Open();
  TDataSource source;
  source.SetDataSet(t.get());
  Link link;
  link.ds = t.get();
  link.SetDataSource(&source);
  ASSERT_EQ(link.field, name);
  delete name;
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(link.field, nullptr);
  EXPECT_FALSE(t->Active());
}

}  // namespace
