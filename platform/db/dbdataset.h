#pragma once
// TDBDataSet: what a dataset on a database (a table, a query) adds to the
// dataset it extends: the database it reaches, by name (a database object of
// the session, or an alias) or as the object itself, that database's
// session, and the database it opened on while it is open (which closes it
// when the database closes). TTable stands on TDBDataSet<TIndexedDataSet>,
// TQuery on TDBDataSet<TDataSet>.

#include <QPointer>
#include <QString>

#include "platform/db/database.h"
#include "platform/db/indexeddataset.h"

template <class Base>
class TDBDataSet : public Base {
 public:
  explicit TDBDataSet(QObject* owner = nullptr) : Base(owner) {}

  // The database by name (a database object of the session, or an alias).
  const QString& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString& name);
  // Or the database object itself.
  void SetDatabase(TDatabase* database);
  // The database in use while open, else the one set or named (nullptr when
  // the name names no database object).
  TDatabase* Database() const;
  // The session of that database; the program's session without one.
  TSession* DBSession() const;
  bool ReachesServer() const override { return true; }

 protected:
  // The database, connected; raises when the name names none.
  TDatabase* ResolveDatabase() const;
  // The database the dataset opened on, while it is open.
  TDatabase* OpenDatabase() const { return FOpenDatabase; }
  // Opening on a database and closing: the database keeps its open datasets.
  void AttachToDatabase(TDatabase* database);
  void DetachFromDatabase();

 private:
  QString FDatabaseName;
  QPointer<TDatabase> FDatabase;
  QPointer<TDatabase> FOpenDatabase;
};

extern template class TDBDataSet<TIndexedDataSet>;
extern template class TDBDataSet<TDataSet>;
