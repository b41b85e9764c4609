/*
 * Helpers shared by the storage tests. They make unique database names, create a table file from
 * field and index descriptions, append rows while skipping non-data fields, catch engine error
 * codes, and record dataset events by name. The DbTest fixture prepares a store in a temporary
 * folder, opens a database on it and owns every table it hands out. TearDown releases the tables,
 * then the database, then drops the store, so nothing is still using the store when it goes.
 */
#include "tests/platform/db/dbtestsupport.h"

#include <atomic>

namespace dbtest {

QString UniqueName(const char* prefix) {
  // The atomic counter keeps names unique across threads within one process, for example
  // "dbTest1", then "dbTest2".
  static std::atomic<int> n{0};
  return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(++n);
}

void MakeTable(TDatabase* db, const QString& name, std::initializer_list<FieldSpec> fields,
               std::initializer_list<IndexSpec> indexes) {
  TTable t;
  t.SetDatabase(db);
  t.SetTableName(name);
  for (const FieldSpec& f : fields) t.FieldDefs().Add(QString::fromUtf8(f.name), f.type, f.size, f.required);
  for (const IndexSpec& i : indexes)
    t.IndexDefs().Add(QString::fromUtf8(i.name), QString::fromUtf8(i.fields), i.options);
  t.CreateTable();
}

// Values go to data fields in order, skipping calculated and other non-data fields. A row with
// fewer values than fields leaves the rest as Append set them.
void AppendRows(TDataSet* ds, const QList<QVariantList>& rows) {
  for (const QVariantList& row : rows) {
    ds->Append();
    int f = 0;
    for (const QVariant& v : row) {
      while (ds->Fields(f)->FieldKind() != fkData) ++f;
      ds->Fields(f++)->SetValue(v);
    }
    ds->Post();
  }
}

// Only EDBEngineError is caught; any other exception passes through to the caller.
int EngineCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const EDBEngineError& e) {
    return e.ErrorCode();
  }
  return 0;
}

EventTrace::EventTrace(TDataSet* ds) {
  // Each handler captures this, so the trace must outlive any event the dataset still fires.
  auto add = [this](const char* n) { return [this, n](TDataSet*) { FEvents << QString::fromLatin1(n); }; };
  ds->BeforeOpen = add("BeforeOpen");
  ds->AfterOpen = add("AfterOpen");
  ds->BeforeClose = add("BeforeClose");
  ds->AfterClose = add("AfterClose");
  ds->BeforeInsert = add("BeforeInsert");
  ds->AfterInsert = add("AfterInsert");
  ds->BeforeEdit = add("BeforeEdit");
  ds->AfterEdit = add("AfterEdit");
  ds->BeforePost = add("BeforePost");
  ds->AfterPost = add("AfterPost");
  ds->BeforeCancel = add("BeforeCancel");
  ds->AfterCancel = add("AfterCancel");
  ds->BeforeDelete = add("BeforeDelete");
  ds->AfterDelete = add("AfterDelete");
  ds->BeforeScroll = add("BeforeScroll");
  ds->AfterScroll = add("AfterScroll");
  ds->OnNewRecord = add("OnNewRecord");
}

// Returns the events recorded so far and empties the list, so each Take sees only what happened
// since the last one.
QStringList EventTrace::Take() {
  QStringList out = FEvents;
  FEvents.clear();
  return out;
}

void DbTest::SetUp() {
  ASSERT_TRUE(FDir.isValid());
  QString why;
  // When the store cannot be made, the test is skipped with the reason given and FDb stays null.
  if (!FStore.Make(Engine(), FDir.path(), &why)) GTEST_SKIP() << why.toStdString();
  FDb = OpenOther();
}

std::unique_ptr<TDatabase> DbTest::OpenOther() const {
  auto db = std::make_unique<TDatabase>();
  db->SetDatabaseName(UniqueName("dbTest"));
  db->SetDriverName(FStore.Driver());
  db->SetParams(FStore.Params());
  db->Open();
  return db;
}

void DbTest::TearDown() {
  FTables.clear();
  FDb.reset();
  FStore.Drop();
}

// The fixture owns the table until TearDown, so the returned pointer stays valid for the whole
// test.
TTable* DbTest::Table(const QString& name, bool open) {
  auto t = std::make_unique<TTable>();
  t->SetDatabase(FDb.get());
  t->SetTableName(name);
  if (open) t->Open();
  FTables.push_back(std::move(t));
  return FTables.back().get();
}

}  // namespace dbtest
