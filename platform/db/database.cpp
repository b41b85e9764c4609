/*
 * Keeps the program's sessions, the database objects registered with them, and the aliases stored
 * in the machine-scope settings store. A session lists its databases by pointer and can hand out
 * temporary ones it owns from OpenDatabase. A database resolves its driver and folder from its own
 * DriverName and Params, or else from its alias. On SetConnected(true) it builds either the server
 * driver or the SQLite driver on the folder. Datasets report to their database as they open and
 * close, so closing the connection closes them first. Lock releases queued during a transaction
 * run only after it commits or rolls back.
 */
#include "platform/db/database.h"
#include "platform/db/dbtexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/core/settingsstore.h"
#include "platform/db/dataset.h"
#include "platform/db/pgdriver.h"
#include "platform/db/sqlitedriver.h"

namespace {

// Aliases live in settings sections named "Alias:" plus the alias name. GetAliasNames strips these
// six characters back off, so the prefix and that count must change together.
QString AliasSection(const QString& name) { return QStringLiteral("Alias:") + name; }

// An empty driver name counts as the standard one. A database with neither a DriverName nor a
// stored driver therefore opens a data folder.
bool IsStandardDriver(const QString& driver) {
  return driver.isEmpty() || driver.compare(QLatin1String("STANDARD"), Qt::CaseInsensitive) == 0 ||
         driver.compare(QLatin1String("PARADOX"), Qt::CaseInsensitive) == 0;
}

bool IsServerDriver(const QString& driver) { return driver.compare(QLatin1String("POSTGRES"), Qt::CaseInsensitive) == 0; }

// Returns the trimmed text after the first '=' of the first entry whose trimmed key matches
// without regard to case. For example, " path = /data " gives "/data" for the key PATH. Entries
// that start with '=' or have none are skipped, and no match gives an empty string.
QString ParamValue(const QStringList& params, const QString& key) {
  for (const QString& p : params) {
    const int eq = p.indexOf(u'=');
    if (eq > 0 && p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return p.mid(eq + 1).trimmed();
  }
  return {};
}

// Falls back from USER to USERNAME; when both are unset, the name stays empty.
QString DefaultUserName() {
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
  return user;
}

}  // namespace

// The counter is shared by every thread of the process. Its atomic increment gives each call a
// distinct number starting at 1, so 0 never names a cursor.
qint64 NewCursorId() {
  static std::atomic<qint64> counter{0};
  return ++counter;
}

// ---- TSession ----

TSession::TSession(QObject* owner) : QObject(owner), FUserName(DefaultUserName()) {}

// Walks a copy because deleting a temporary database runs its destructor, which unregisters it
// from FDatabases. Databases the session does not own are only detached, so their later
// destructors do not call back into a freed session.
TSession::~TSession() {
  for (TDatabase* db : std::vector<TDatabase*>(FDatabases)) {
    if (db->Temporary()) delete db;
    else db->FSession = nullptr;
  }
}

// Created on first use and not deleted here, so databases still alive at exit keep a valid default
// session to unregister from.
TSession& Session() {
  static TSession* session = new TSession();
  return *session;
}

// Registering the same database twice keeps a single entry.
void TSession::Register(TDatabase* db) {
  if (std::find(FDatabases.begin(), FDatabases.end(), db) == FDatabases.end()) FDatabases.push_back(db);
}

void TSession::Unregister(TDatabase* db) { FDatabases.erase(std::remove(FDatabases.begin(), FDatabases.end(), db), FDatabases.end()); }

// Open connections get the new name at once in their lock registry. Closed ones take it from
// UserName when they connect.
void TSession::SetUserName(const QString& name) {
  FUserName = name;
  for (TDatabase* db : FDatabases)
    if (db->Connected()) db->Locks().SetUserName(name);
}

// A database with an empty name never matches, so unnamed databases cannot be found by name. The
// first registered match wins.
TDatabase* TSession::FindDatabase(const QString& name) const {
  for (TDatabase* db : FDatabases)
    if (!db->DatabaseName().isEmpty() && db->DatabaseName().compare(name, Qt::CaseInsensitive) == 0) return db;
  return nullptr;
}

// Reuses a registered database of that name and opens it. Otherwise it builds a temporary one
// owned by the session, either on the alias or, for an absolute existing folder, as a standard
// database. The unique_ptr frees the object when the name is neither. SetDatabaseName registers it
// before release, so the session's destructor can delete it later.
TDatabase* TSession::OpenDatabase(const QString& name) {
  TDatabase* db = FindDatabase(name);
  if (!db) {
    auto temp = std::make_unique<TDatabase>(this, this);
    temp->FTemporary = true;
    if (IsAlias(name)) {
      temp->SetAliasName(name);
    } else if (QDir::isAbsolutePath(name) && QFileInfo(name).isDir()) {
      temp->SetDriverName(QStringLiteral("STANDARD"));
      temp->SetParams({QStringLiteral("PATH=") + name});
    } else {
      throw EDBEngineError(DbiErr::InvalidParam, dbtext::UnknownDatabase(name));
    }
    temp->SetDatabaseName(name);
    db = temp.release();
  }
  db->Open();
  return db;
}

// Adds the default alias only when no stored section already names it, so it appears exactly once
// whether or not it has been written.
QStringList TSession::GetAliasNames() const {
  QStringList names;
  for (const QString& s : Settings(TSettingsScope::Machine).ReadSections())
    if (s.startsWith(QLatin1String("Alias:"), Qt::CaseInsensitive)) names << s.mid(6);
  bool hasDefault = false;
  for (const QString& n : names) hasDefault = hasDefault || n.compare(DefaultAliasName(), Qt::CaseInsensitive) == 0;
  if (!hasDefault) names << DefaultAliasName();
  return names;
}

// An empty name is never an alias. The default alias counts even without a stored section.
bool TSession::IsAlias(const QString& name) const {
  if (name.isEmpty()) return false;
  return name.compare(DefaultAliasName(), Qt::CaseInsensitive) == 0 || IsStoredAlias(name);
}

bool TSession::IsStoredAlias(const QString& name) const {
  return !name.isEmpty() && Settings(TSettingsScope::Machine).SectionExists(AliasSection(name));
}

void TSession::AddAlias(const QString& name, const QString& driver, const QStringList& params) {
  // Blank names and names with ']' are refused before anything is written, since ']' would end the
  // section header in the settings file.
  if (name.trimmed().isEmpty() || name.contains(u']'))
    throw EDBEngineError(DbiErr::InvalidParam, dbtext::BadAlias(name));
  TIniFile& ini = Settings(TSettingsScope::Machine);
  // One write of the whole file: another program sees the old alias or the new one.
  ini.Update([&] {
    // Erasing first drops the keys of an earlier alias of the same name. The new alias then holds
    // only DRIVER and the given params.
    ini.EraseSection(AliasSection(name));
    ini.WriteString(AliasSection(name), QStringLiteral("DRIVER"), driver.isEmpty() ? QStringLiteral("STANDARD") : driver);
    ModifyAlias(name, params);
  });
}

void TSession::AddStandardAlias(const QString& name, const QString& path, const QString& driver) {
  AddAlias(name, driver, {QStringLiteral("PATH=") + path});
}

// Writes each "KEY=value" entry under its trimmed, upper-cased key, so "path=/x" and "PATH=/x" set
// the same key. Entries with nothing before '=' are skipped, and keys not given keep their values.
// A missing section is first created with the standard driver.
void TSession::ModifyAlias(const QString& name, const QStringList& params) {
  TIniFile& ini = Settings(TSettingsScope::Machine);
  ini.Update([&] {
    if (!ini.SectionExists(AliasSection(name)))
      ini.WriteString(AliasSection(name), QStringLiteral("DRIVER"), QStringLiteral("STANDARD"));
    for (const QString& p : params) {
      const int eq = p.indexOf(u'=');
      if (eq <= 0) continue;
      ini.WriteString(AliasSection(name), p.left(eq).trimmed().toUpper(), p.mid(eq + 1).trimmed());
    }
  });
}

// Erasing the default alias's section leaves the default alias in place, since IsAlias and
// GetAliasParams still supply it without a section.
void TSession::DeleteAlias(const QString& name) { Settings(TSettingsScope::Machine).EraseSection(AliasSection(name)); }

// A stored section wins, and a missing DRIVER key in it reads as STANDARD. An unwritten default
// alias is STANDARD; an unknown name gives an empty string.
QString TSession::GetAliasDriverName(const QString& name) const {
  const TIniFile& ini = Settings(TSettingsScope::Machine);
  if (ini.SectionExists(AliasSection(name)))
    return ini.ReadString(AliasSection(name), QStringLiteral("DRIVER"), QStringLiteral("STANDARD"));
  if (name.compare(DefaultAliasName(), Qt::CaseInsensitive) == 0) return QStringLiteral("STANDARD");
  return {};
}

// The DRIVER line is left out, so the list carries only connection settings. An unwritten default
// alias gives its own data folder as PATH.
QStringList TSession::GetAliasParams(const QString& name) const {
  const TIniFile& ini = Settings(TSettingsScope::Machine);
  if (ini.SectionExists(AliasSection(name))) {
    QStringList out;
    for (const QString& line : ini.ReadSectionValues(AliasSection(name)))
      if (!line.startsWith(QLatin1String("DRIVER="), Qt::CaseInsensitive)) out << line;
    return out;
  }
  if (name.compare(DefaultAliasName(), Qt::CaseInsensitive) == 0) return {QStringLiteral("PATH=") + DefaultDataFolder()};
  return {};
}

QString TSession::GetAliasPath(const QString& name) const {
  QString path = ParamValue(GetAliasParams(name), QStringLiteral("PATH"));
  while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
  return path;
}

void TSession::AddPassword(const QString& password) {
  // A password already present is not added again.
  if (!FPasswords.contains(password)) FPasswords << password;
}

void TSession::RemovePassword(const QString& password) { FPasswords.removeAll(password); }

void TSession::RemoveAllPasswords() { FPasswords.clear(); }

// A non-empty configuration-home environment variable gives the parent folder; otherwise the
// platform's generic data location does. mkpath runs on every call, and its result is not checked
// here.
QString TSession::DefaultDataFolder() {
  QString folder;
  if (!qEnvironmentVariableIsEmpty("TAVRIMEKO_CONFIG_HOME"))
    folder = QDir(qEnvironmentVariable("TAVRIMEKO_CONFIG_HOME")).filePath(QStringLiteral("DB"));
  else
    folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Tavrimeko32/DB"));
  QDir().mkpath(folder);
  return folder;
}

// A view's records are made and freed by the tens of thousands: where the
// heap gave its freed top back to the system at once, every read of a large
// view took the same pages again, a fault each (about a fifth of the read).
// Some megabytes kept at the top serve the next read instead.
static void KeepHeapTopForReads() {
#if defined(__GLIBC__)
  static std::once_flag once;
  // call_once applies the padding once per process, even when databases are made on several
  // threads.
  std::call_once(once, [] { mallopt(M_TOP_PAD, 8 << 20); });
#endif
}

// ---- TDatabase ----

TDatabase::TDatabase(QObject* owner, TSession* session) : QObject(owner), FSession(session ? session : &::Session()) {
  KeepHeapTopForReads();
}

// Errors from closing are swallowed because a destructor must not throw. Unregistering afterwards
// keeps the session from listing a freed pointer.
TDatabase::~TDatabase() {
  try {
    SetConnected(false);
  } catch (const Exception&) {
  }
  if (FSession) FSession->Unregister(this);
}

void TDatabase::SetDatabaseName(const QString& name) {
  // Changes are refused while connected because the driver was built from the settings as they
  // were.
  if (Connected()) throw EDatabaseError(dbtext::DatabaseOpen());
  FDatabaseName = name;
  if (FSession) {
    // An empty name takes the database out of the session's list, so FindDatabase and OpenDatabase
    // no longer see it.
    if (name.isEmpty()) FSession->Unregister(this);
    else FSession->Register(this);
  }
}

void TDatabase::SetAliasName(const QString& name) {
  if (Connected()) throw EDatabaseError(dbtext::DatabaseOpen());
  FAliasName = name;
}

void TDatabase::SetDriverName(const QString& name) {
  if (Connected()) throw EDatabaseError(dbtext::DatabaseOpen());
  FDriverName = name;
}

void TDatabase::SetParams(const QStringList& params) {
  if (Connected()) throw EDatabaseError(dbtext::DatabaseOpen());
  FParams = params;
}

QString TDatabase::ResolvedDriverName() const {
  // An explicit DriverName wins over the alias's driver. With neither, the result is empty, which
  // IsStandardDriver accepts as standard.
  if (!FDriverName.isEmpty()) return FDriverName;
  if (!FAliasName.isEmpty() && FSession) return FSession->GetAliasDriverName(FAliasName);
  return {};
}

QString TDatabase::Directory() const {
  // Once connected, this is the absolute folder fixed at connect time. Before that, it is PATH
  // from Params, then the alias's path, with trailing separators chopped as in GetAliasPath.
  if (Connected()) return FDirectory;
  QString path = ParamValue(FParams, QStringLiteral("PATH"));
  if (path.isEmpty() && !FAliasName.isEmpty() && FSession) path = FSession->GetAliasPath(FAliasName);
  while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
  return path;
}

void TDatabase::SetConnected(bool on) {
  if (on == Connected()) return;
  if (on) {
    // An alias name that is neither stored nor the default fails before any driver is made.
    if (!FAliasName.isEmpty() && FSession && !FSession->IsAlias(FAliasName))
      throw EDBEngineError(DbiErr::InvalidParam, dbtext::UnknownDatabase(FAliasName));
    const QString driver = ResolvedDriverName();
    const QString user = FSession ? FSession->UserName() : QString();
    if (IsServerDriver(driver)) {
      QStringList params = FParams;
      // The server driver gets the database's own params followed by the alias's params. No data
      // folder is checked for it.
      if (!FAliasName.isEmpty() && FSession) params += FSession->GetAliasParams(FAliasName);
      FDriver = tvdb::CreatePgDriver(params, user);
      // Resetting to -1 makes the next Driver() call pass the session's wait to the new driver,
      // whatever the wait is.
      FBusyRetry = -1;
      return;
    }
    if (!IsStandardDriver(driver))
      throw EDBEngineError(DbiErr::NotSupported, dbtext::UnknownDriver(driver));
    const QString dir = Directory();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
      throw EDBEngineError(DbiErr::InvalidParam, dbtext::NoDataFolder(dir));
    FDriver = std::make_unique<tvdb::TSqliteDriver>(dir, user);
    FDirectory = QFileInfo(dir).absoluteFilePath();
    FBusyRetry = -1;
  } else {
    // Walks a copy because each Close reports back through DataSetClosed, which erases from
    // FDataSets.
    for (TDataSet* ds : std::vector<TDataSet*>(FDataSets)) ds->Close();
    FDataSets.clear();
    // An open transaction is rolled back and its errors ignored, so the connection still closes.
    if (FDriver && FDriver->InTransaction()) {
      try {
        FDriver->Rollback();
      } catch (const Exception&) {
      }
    }
    // Queued releases are discarded without running.
    FDeferred.clear();
    FDriver.reset();
    FDirectory.clear();
  }
}

// Connects on first use. On each call it compares the session's lock-retry seconds with the last
// value passed, and passes a changed value on in milliseconds; a retry of 3 sets a write wait of
// 3000.
tvdb::TDriver& TDatabase::Driver() {
  if (!FDriver) Open();
  // A write waits for what another program's transaction holds as long as
  // for a locked record.
  const int retry = FSession ? FSession->LockRetry() : 0;
  if (retry != FBusyRetry) {
    FDriver->SetWriteWait(retry * 1000);
    FBusyRetry = retry;
  }
  return *FDriver;
}

tvdb::TRecordLocks& TDatabase::Locks() {
  if (!FDriver) Open();
  return FDriver->Locks();
}

tvdb::TConnection& TDatabase::Connection() {
  // Only the SQLite driver has this connection. The server driver raises NotSupported here.
  auto* sqlite = dynamic_cast<tvdb::TSqliteDriver*>(&Driver());
  if (!sqlite)
    throw EDBEngineError(DbiErr::NotSupported, dbtext::NotDataFolder(FDatabaseName));
  return sqlite->Connection();
}

void TDatabase::DataSetOpened(TDataSet* ds) {
  if (std::find(FDataSets.begin(), FDataSets.end(), ds) == FDataSets.end()) FDataSets.push_back(ds);
}

void TDatabase::DataSetClosed(TDataSet* ds) { FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), ds), FDataSets.end()); }

void TDatabase::StartTransaction() {
  // Nested transactions are refused. Driver() connects first if needed.
  if (InTransaction()) throw EDBEngineError(DbiErr::General, dbtext::InTransaction());
  Driver().Begin();
}

bool TDatabase::InTransaction() const { return FDriver && FDriver->InTransaction(); }

void TDatabase::RunDeferred() {
  std::vector<std::function<void()>> pending;
  // Swapping empties FDeferred before any release runs, so the loop walks only the releases queued
  // so far.
  pending.swap(FDeferred);
  if (pending.empty()) return;
  // The locks a transaction kept go in one write of the registry.
  std::shared_ptr<void> batch;
  try {
    // The batch handle is held until this function returns, so every release below falls inside
    // one batch.
    if (FDriver) batch = FDriver->Locks().Batch();
  } catch (const Exception&) {
    // Each release then writes on its own.
  }
  // Each release is tried even when an earlier one failed.
  for (auto& f : pending) {
    try {
      f();
    } catch (const Exception&) {
      // A lock that cannot be released now is reclaimed with the session.
    }
  }
}

// Deferred releases run only after a successful commit. A commit that throws while the transaction
// is still open releases nothing.
void TDatabase::Commit() {
  if (!InTransaction()) throw EDBEngineError(DbiErr::General, dbtext::NoTransaction());
  try {
    Driver().Commit();
  } catch (const Exception&) {
    // A commit the engine turned into a rollback ends the transaction as a rollback does.
    if (!InTransaction()) AfterRollback();
    throw;
  }
  RunDeferred();
}

void TDatabase::Rollback() {
  if (!InTransaction()) throw EDBEngineError(DbiErr::General, dbtext::NoTransaction());
  Driver().Rollback();
  AfterRollback();
}

// Refreshes only datasets in browse state, walking a copy of the list. One that is editing or
// inserting keeps its record, and a failed refresh does not stop the others.
void TDatabase::AfterRollback() {
  RunDeferred();
  for (TDataSet* ds : std::vector<TDataSet*>(FDataSets)) {
    if (ds->State() == dsBrowse) {
      try {
        ds->Refresh();
      } catch (const Exception&) {
      }
    }
  }
}

// Outside a transaction the release runs at once; inside one it waits for Commit or the rollback
// path.
void TDatabase::ReleaseLater(std::function<void()> release) {
  if (InTransaction()) FDeferred.push_back(std::move(release));
  else release();
}

// Calls tryLock until it succeeds. It fails at once when the holder is this session, since waiting
// cannot help, and also once the lock-retry time has passed; a retry of 0 makes the first failure
// final. The error names the holder from the last try.
void TDatabase::WaitForLock(const std::function<bool(QString*, bool*)>& tryLock, const QString& tableFile) {
  QElapsedTimer timer;
  timer.start();
  const qint64 waitMs = qint64(FSession ? FSession->LockRetry() : 0) * 1000;
  for (;;) {
    QString user;
    bool own = false;
    if (tryLock(&user, &own)) return;
    if (own || timer.elapsed() >= waitMs)
      throw EDBEngineError(DbiErr::RecLocked,
                           dbtext::ByUser(dbtext::OnTable(dbtext::RecordLocked(), tableFile), user));
    // Sleeps at most 100 ms and at least 1 ms; with a 3000 ms wait and 2950 ms elapsed, it sleeps
    // 50 ms.
    QThread::msleep(std::min<qint64>(100, std::max<qint64>(1, waitMs - timer.elapsed())));
  }
}

void TDatabase::GetTableNames(QStringList& names, bool withExtensions) const {
  // Without a connection, the folder is listed directly through the SQLite driver's static helper
  // on Directory().
  if (FDriver) FDriver->GetTableNames(names, withExtensions);
  else tvdb::TSqliteDriver::FolderTableNames(Directory(), names, withExtensions);
}

QString TDatabase::TableFilePath(const QString& tableName) const {
  if (FDriver) return FDriver->TablePath(tableName);
  return tvdb::TSqliteDriver::FolderTablePath(Directory(), tableName);
}

bool TDatabase::TableExists(const QString& tableName) const {
  const QString path = TableFilePath(tableName);
  // Connected, the driver decides; otherwise the file's presence on disk does.
  return FDriver ? FDriver->TableExists(path) : QFileInfo::exists(path);
}
