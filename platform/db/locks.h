#pragma once
// The record-lock registry of a data folder: an SQLite file TVLOCKS.DB in
// the folder's NET subfolder that every program on the folder uses.
// - Sessions: one row per database connection (host, boot id, process id and
//   start time, user name, heartbeat), the heartbeat renewed by a thread.
// - RecordLocks: (file, record id) -> the session and cursor holding it.
// - TableUses: the cursors that have a table open, shared or exclusive.
// A holder is alive while its process runs (same host: the process is
// checked; other hosts: its heartbeat is recent); the rows of a dead holder
// are reclaimed by whoever meets them.

#include <QHash>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/db/driver.h"
#include "platform/db/sqlitestore.h"

namespace tvdb {

class TLockRegistry : public TRecordLocks {
 public:
  TLockRegistry(const QString& netFolder, const QString& userName);
  ~TLockRegistry() override;
  TLockRegistry(const TLockRegistry&) = delete;
  TLockRegistry& operator=(const TLockRegistry&) = delete;

  const QString& SessionId() const override { return FSessionId; }
  void SetUserName(const QString& name) override;
  // Whether the session of that id still runs (this one always does).
  bool SessionAlive(const QString& sessionId) override { return IsAlive(sessionId, nullptr); }

  // Takes the lock of a record for a cursor (again when it holds it). False
  // when a live holder has it; `holder` then names it.
  bool TryLockRecord(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) override;
  // In one transaction of the registry.
  void TryLockRecords(const QString& file, const QList<qint64>& recordIds, qint64 cursor, QList<qint64>& taken) override;
  void UnlockRecord(const QString& file, qint64 recordId, qint64 cursor) override;
  void UnlockCursor(qint64 cursor) override;

  // Registers a cursor's use of a table. False when a live use excludes it.
  bool TryUseTable(const QString& file, qint64 cursor, bool exclusive, TLockHolder* holder) override;
  void ReleaseTable(const QString& file, qint64 cursor) override;
  // Whether a live cursor other than `exceptCursor` (of any session, or of
  // other sessions only when `otherSessionsOnly`) uses the table.
  bool TableInUse(const QString& file, qint64 exceptCursor, bool otherSessionsOnly, TLockHolder* holder) override;
  // Whether another session (a live one) has the table open exclusively.
  bool ExclusiveUseByOthers(const QString& file, TLockHolder* holder) override;
  // Whether another session (a live one) holds a lock on a record of the table.
  bool RecordsLockedByOthers(const QString& file, TLockHolder* holder) override;
  // Forgets every row of a file (after it was deleted or renamed).
  void ForgetFile(const QString& file) override;

  // Makes the registry's writes while it lives one transaction of the
  // registry (one write of its file instead of one each, as when the locks
  // a database transaction kept are released at its end); what it wrote is
  // committed, so seen by the other programs, when it goes.
  class TBatch {
   public:
    explicit TBatch(TLockRegistry& registry) : FTxn(registry.FDb.get(), TTransaction::Immediate, registry.FPath) {}
    ~TBatch();
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

   private:
    TTransaction FTxn;
  };

  std::shared_ptr<void> Batch() override { return std::make_shared<TBatch>(*this); }

  // A heartbeat older than this marks a session of another host as dead.
  static constexpr int kStaleSeconds = 120;
  static constexpr int kHeartbeatSeconds = 20;

 private:
  void Open();
  // Writes this session's row (again when `replace`, else only when missing).
  void RegisterSession(bool replace);
  void Exec(const char* sql);
  // A statement on the registry, prepared once and kept (by the text's address).
  TStatement Prepare(const char* sql);
  bool IsAlive(const QString& sessionId, TLockHolder* holder);
  void Reclaim(const QString& sessionId);
  bool LiveOtherHolder(const char* sql, const QString& file, TLockHolder* holder);
  void HeartbeatLoop();
  static QString FileKey(const QString& file);

  QString FPath;
  QString FSessionId;
  QString FUserName;
  QString FStartToken;
  TSqliteHandle FDb;
  QHash<const char*, sqlite3_stmt*> FStatements;
  std::thread FHeartbeat;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStop = false;
};

// Identity of this process for the registry.
QString HostName();
QString BootId();
qint64 ProcessId();
QString ProcessStartToken(qint64 pid);

}  // namespace tvdb
