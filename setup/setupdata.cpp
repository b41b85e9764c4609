/*
 * Helpers that point a database at a data folder, create tables on it, and run a merge in one
 * transaction that cancels unposted edits before rolling back.
 */
#include "setup/setupdata.h"

#include <QDir>

#include "platform/db/database.h"
#include "platform/db/table.h"

void UseDataFolder(TDatabase& Database, const QString& Folder) {
  Database.SetDriverName(QStringLiteral("STANDARD"));
  // cleanPath drops trailing separators and "." parts from the folder.
  Database.SetParams({QStringLiteral("PATH=") + QDir::cleanPath(Folder)});
}

std::unique_ptr<TTable> CreateDataTable(TDatabase& Database, const QString& TableName) {
  auto table = std::make_unique<TTable>();
  table->SetDatabase(&Database);
  table->SetTableName(TableName);
  return table;
}

void RunInTransaction(TDatabase& Database, std::initializer_list<TTable*> Tables, const std::function<void()>& Work) {
  Database.StartTransaction();
  try {
    Work();
    Database.Commit();
  } catch (...) {
    // Unposted rows are cancelled before the rollback, and the exception is then raised again for
    // the caller.
    for (TTable* t : Tables)
      if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
    Database.Rollback();
    throw;
  }
}
