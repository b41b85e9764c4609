/*
 * Test helpers and fixtures for the data layer. OpenDatabase opens a uniquely named database on a
 * test store, and MakeTable and AppendRowsForTest build and fill tables. DataTest makes a store in
 * its temporary folder and opens Db on it. AppTest points settings and the program folder at
 * temporary folders and registers the store under an alias, leaving the main module and Globals to
 * Start(). Each TearDown releases the database or module before dropping the store.
 */
#include "tests/base/data/datatest.h"

#include <QFile>
#include <atomic>

#include "base/data/uglo.h"
#include "platform/core/settingsstore.h"

namespace datatest {

std::unique_ptr<TEnhDatabase> OpenDatabase(const QString& store) {
  // Static and atomic, so every call in the process gets a new name (dataTest1, dataTest2, ...),
  // even across threads.
  static std::atomic<int> n{0};
  auto db = std::make_unique<TEnhDatabase>();
  db->SetDatabaseName(QStringLiteral("dataTest%1").arg(++n));
  testsupport::TTestStore::Connect(*db, store);
  return db;
}

void MakeTable(TDatabase* db, const QString& name, const QList<std::tuple<QString, TFieldType, int>>& fields,
               bool primaryOnFirst) {
  TTable t;
  t.SetDatabase(db);
  t.SetTableName(name);
  for (const auto& [field, type, size] : fields) t.FieldDefs().Add(field, type, size);
  // With no fields nothing is indexed, since fields.first() would be undefined.
  if (primaryOnFirst && !fields.isEmpty()) t.IndexDefs().Add(QString(), std::get<0>(fields.first()), ixPrimary);
  t.CreateTable();
}

void AppendRowsForTest(TDataSet* table, int count) {
  for (int i = 1; i <= count; ++i) {
    table->Append();
    table->FieldByName(QStringLiteral("Id"))->SetAsInteger(i);
    table->Post();
  }
}

void DataTest::SetUp() {
  ASSERT_TRUE(Dir.isValid());
  QString why;
  // A store that cannot be made skips the test with its reason instead of failing it.
  if (!FStore.Make(Engine(), Dir.path(), &why)) GTEST_SKIP() << why.toStdString();
  Db = OpenDatabase(Store());
}

void DataTest::TearDown() {
  Db.reset();
  FStore.Drop();
}

std::unique_ptr<TEnhTable> DataTest::Table(const QString& name, bool open) {
  return Db->NewTable(name, open);
}

void AppTest::SetUp() {
  // Set before ResetSettingsStore so the rebuilt store reads and writes under the temporary config
  // folder.
  qputenv("TAVRIMEKO_CONFIG_HOME", Config.path().toUtf8());
  ResetSettingsStore();
  SetProgramDataFolder(Program.path());
  QString why;
  if (!FStore.Make(Engine(), Data.path(), &why)) GTEST_SKIP() << why.toStdString();
  Session().AddAlias("VelunorDB", FStore.Driver(), FStore.Params());
}

void AppTest::TearDown() {
  // Globals go before the module they use, and the store is dropped last.
  FreeGlobals();
  if (Module) Module->Free();
  Module = nullptr;
  SetProgramDataFolder(QString());
  qunsetenv("TAVRIMEKO_CONFIG_HOME");
  ResetSettingsStore();
  FStore.Drop();
}

void AppTest::Start() {
  Module = CreateComponent<TDmDbMain>(nullptr);
  CreateGlobals();
}

void AppTest::Touch(const QString& name) {
  QFile f(Data.filePath(name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

}  // namespace datatest
