#pragma once
// The STANDARD driver: the embedded store of SQLite files in a data folder
// (see db.h). One session connection attaches the data files a statement
// needs (sqlitestore.h); the record locks are the folder's lock registry in
// its NET subfolder (locks.h).

#include <memory>

#include "platform/db/driver.h"

namespace tvdb {

class TConnection;
class TLockRegistry;

class TSqliteDriver final : public TDriver {
 public:
  // Opens the session on the data folder `folder` (which must exist).
  TSqliteDriver(const QString& folder, const QString& userName);
  ~TSqliteDriver() override;

  TConnection& Connection() { return *FConnection; }
  const QString& Folder() const { return FFolder; }

  QString Name() const override { return QStringLiteral("STANDARD"); }
  QString TablePath(const QString& tableName) override { return FolderTablePath(FFolder, tableName); }
  bool TableExists(const QString& path) override;
  void GetTableNames(QStringList& names, bool withExtensions) override { FolderTableNames(FFolder, names, withExtensions); }

  TTableShape ReadDefinitions(const QString& path, TFieldDefs& fields, TIndexDefs& indexes) override;
  void CreateTable(const QString& path, const TFieldDefs& fields, const TIndexDefs& indexes) override;
  void DeleteTable(const QString& path) override;
  void RenameTable(const QString& path, const QString& target) override;
  void AddColumn(const QString& path, const TTableShape& shape, const QString& name, TFieldType type, int size) override;
  void AddIndex(const QString& path, const TTableShape& shape, const QString& name, const QString& fields,
                TIndexOptions options) override;
  void DeleteIndex(const QString& path, const TTableShape& shape, const QString& name) override;
  void Pack(const QString& path, const TTableShape& shape) override;
  void RegenerateIndexes(const QString& path, const TTableShape& shape) override;

  std::unique_ptr<TDriverStatement> Prepare(const QString& path, const QString& sql) override;
  QString Collate(bool caseInsensitive, TFieldType type) const override;
  QString InsertReturning(const TTableShape&) const override { return {}; }
  QString QueryTableRef(const QString& path, QString* inner) override;
  std::unique_ptr<TDriverStatement> PrepareQuery(const QString& sql) override;

  bool InTransaction() const override;
  void Begin() override;
  void Commit() override;
  void Rollback() override;
  void SetWriteWait(int ms) override;

  TRecordLocks& Locks() override;

  // The path of a table of a data folder, and the folder's tables: usable
  // before any connection is made.
  static QString FolderTablePath(const QString& folder, const QString& tableName);
  static void FolderTableNames(const QString& folder, QStringList& names, bool withExtensions);

 private:
  // What programs that died left in the folder (see ClearStaleSuperJournals).
  void ClearStaleFiles();
  QString FFolder;
  std::unique_ptr<TConnection> FConnection;
  std::unique_ptr<TLockRegistry> FLocks;
};

}  // namespace tvdb
