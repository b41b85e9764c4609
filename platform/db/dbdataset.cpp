/*
 * Finds a dataset's database by an assigned TDatabase or by name, and remembers the one it opened
 * with. The database can be changed only while the dataset is inactive. ResolveDatabase opens the
 * database; AttachToDatabase and DetachFromDatabase register the dataset with it.
 */
#include "platform/db/dbdataset.h"
#include "platform/db/dbtexts.h"

template <class Base>
void TDBDataSet<Base>::SetDatabaseName(const QString& name) {
  this->CheckInactive();
  FDatabaseName = name;
  // A new name drops any assigned database, so the lookup goes by name.
  FDatabase = nullptr;
}

template <class Base>
void TDBDataSet<Base>::SetDatabase(TDatabase* database) {
  this->CheckInactive();
  FDatabase = database;
  if (database) FDatabaseName = database->DatabaseName();
}

template <class Base>
TDatabase* TDBDataSet<Base>::Database() const {
  // While attached, the opened database wins over assignment and name.
  if (FOpenDatabase) return FOpenDatabase;
  if (FDatabase) return FDatabase;
  return Session().FindDatabase(FDatabaseName);
}

template <class Base>
TSession* TDBDataSet<Base>::DBSession() const {
  const TDatabase* db = Database();
  // Without a database or its session, the default session is used.
  return db && db->Session() ? db->Session() : &Session();
}

template <class Base>
TDatabase* TDBDataSet<Base>::ResolveDatabase() const {
  TDatabase* db = FDatabase.data();
  if (!db) {
    if (FDatabaseName.isEmpty()) throw EDatabaseError(dbtext::NoDatabase());
    db = Session().OpenDatabase(FDatabaseName);
  }
  db->Open();
  return db;
}

template <class Base>
void TDBDataSet<Base>::AttachToDatabase(TDatabase* database) {
  FOpenDatabase = database;
  database->DataSetOpened(this);
}

template <class Base>
void TDBDataSet<Base>::DetachFromDatabase() {
  if (FOpenDatabase) FOpenDatabase->DataSetClosed(this);
  FOpenDatabase = nullptr;
}

template class TDBDataSet<TIndexedDataSet>;
template class TDBDataSet<TDataSet>;
