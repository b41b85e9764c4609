#pragma once
// Sessions, databases and aliases. A database object is a named connection
// (DatabaseName, matched without regard to case) reached through an alias of
// the settings store (name, driver, parameters). The driver STANDARD (also
// written PARADOX by older set-ups) keeps the data files as SQLite files in
// the folder of the alias's PATH. The default alias VelunorDB names an own
// data folder that is created when missing. What the engine does sits
// behind the database's driver (driver.h).

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/dbtypes.h"

class TDatabase;
class TDataSet;

namespace tvdb {
class TConnection;
class TDriver;
class TRecordLocks;
}  // namespace tvdb

enum TTransIsolation { tiDirtyRead, tiReadCommitted, tiRepeatableRead };

class TSession : public QObject {
 public:
  explicit TSession(QObject* owner = nullptr);
  ~TSession() override;

  const QString& SessionName() const { return FSessionName; }
  void SetSessionName(const QString& name) { FSessionName = name; }

  // The database of that name: a database object of this session, or a
  // temporary one (owned by the session) on the alias of that name.
  TDatabase* FindDatabase(const QString& name) const;
  TDatabase* OpenDatabase(const QString& name);
  const std::vector<TDatabase*>& Databases() const { return FDatabases; }

  // How long Edit and Delete wait for a record that another program has
  // locked before failing with the lock error (seconds; 0 fails at once),
  // and how long a write waits for a file that another program's
  // transaction holds (never less than SQLite's own short busy wait).
  int LockRetry() const { return FLockRetry; }
  void SetLockRetry(int seconds) { FLockRetry = seconds < 0 ? 0 : seconds; }
  // The name other programs see in this program's lock errors.
  const QString& UserName() const { return FUserName; }
  void SetUserName(const QString& name);

  // Passwords that open protected tables (see security.h); kept in memory only.
  void AddPassword(const QString& password);
  void RemovePassword(const QString& password);
  void RemoveAllPasswords();
  const QStringList& Passwords() const { return FPasswords; }

  // Aliases (settings store, machine scope).
  QStringList GetAliasNames() const;
  bool IsAlias(const QString& name) const;
  // An alias written in the settings store (the default alias, which exists
  // without being written, counts only once written).
  bool IsStoredAlias(const QString& name) const;
  void AddAlias(const QString& name, const QString& driver, const QStringList& params);
  void AddStandardAlias(const QString& name, const QString& path, const QString& driver = QStringLiteral("STANDARD"));
  void ModifyAlias(const QString& name, const QStringList& params);
  void DeleteAlias(const QString& name);
  QString GetAliasDriverName(const QString& name) const;
  QStringList GetAliasParams(const QString& name) const;
  // The folder of the alias (no trailing separator); empty when the alias is unknown.
  QString GetAliasPath(const QString& name) const;

  static QString DefaultAliasName() { return QStringLiteral("VelunorDB"); }
  // The own data folder of the default alias (created when missing).
  static QString DefaultDataFolder();

 private:
  friend class TDatabase;
  void Register(TDatabase* db);
  void Unregister(TDatabase* db);
  QString FSessionName = QStringLiteral("Default");
  std::vector<TDatabase*> FDatabases;
  int FLockRetry = 0;
  QString FUserName;
  QStringList FPasswords;
};

// The program's default session.
TSession& Session();

class TDatabase : public QObject {
 public:
  explicit TDatabase(QObject* owner = nullptr, TSession* session = nullptr);
  ~TDatabase() override;

  TSession* Session() const { return FSession; }
  const QString& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString& name);
  const QString& AliasName() const { return FAliasName; }
  void SetAliasName(const QString& name);
  // Without an alias: the driver and "PATH=folder" in Params.
  const QString& DriverName() const { return FDriverName; }
  void SetDriverName(const QString& name);
  const QStringList& Params() const { return FParams; }
  void SetParams(const QStringList& params);
  TTransIsolation TransIsolation() const { return FTransIsolation; }
  void SetTransIsolation(TTransIsolation t) { FTransIsolation = t; }
  bool KeepConnection() const { return FKeepConnection; }
  void SetKeepConnection(bool on) { FKeepConnection = on; }
  bool IsSQLBased() const { return false; }
  bool Temporary() const { return FTemporary; }

  bool Connected() const { return FDriver != nullptr; }
  void SetConnected(bool on);
  void Open() { SetConnected(true); }
  // Closes every dataset on the database, then the connection.
  void Close() { SetConnected(false); }

  // The data folder (no trailing separator).
  QString Directory() const;
  // The driver as the alias or DriverName gives it.
  QString ResolvedDriverName() const;

  // Transactions over any number of data files (at most ten in one).
  void StartTransaction();
  void Commit();
  // Undoes the transaction and refreshes the open datasets, which may show
  // records that are no longer there.
  void Rollback();
  bool InTransaction() const;

  // Names of the data files in the folder (*.DB), with or without extension.
  void GetTableNames(QStringList& names, bool withExtensions = true) const;
  // The full path of a table's file; names match without regard to case and
  // take ".DB" when they have no extension.
  QString TableFilePath(const QString& tableName) const;
  bool TableExists(const QString& tableName) const;

  // Internals for the datasets: the engine's driver (connected on first use)
  // and its record locks.
  tvdb::TDriver& Driver();
  tvdb::TRecordLocks& Locks();
  // The session connection of the embedded store; raises on another driver.
  tvdb::TConnection& Connection();
  void DataSetOpened(TDataSet* ds);
  void DataSetClosed(TDataSet* ds);
  // Releases a lock now, or at the end of the running transaction.
  void ReleaseLater(std::function<void()> release);
  // Raises the lock error unless `tryLock` succeeds within the session's lock-retry wait.
  void WaitForLock(const std::function<bool(QString* holderUser, bool* ownSession)>& tryLock,
                   const QString& tableFile);

 private:
  void RunDeferred();
  // The deferred releases, and the datasets read anew.
  void AfterRollback();
  TSession* FSession;
  QString FDatabaseName;
  QString FAliasName;
  QString FDriverName;
  QStringList FParams;
  TTransIsolation FTransIsolation = tiReadCommitted;
  bool FKeepConnection = true;
  bool FTemporary = false;
  std::unique_ptr<tvdb::TDriver> FDriver;
  int FBusyRetry = -1;  // the lock-retry wait the driver's write wait follows
  QString FDirectory;
  std::vector<TDataSet*> FDataSets;
  std::vector<std::function<void()>> FDeferred;
  friend class TSession;
};

// The unique number of a cursor (a dataset object) for the lock registry.
qint64 NewCursorId();
