#include "platform/db/pgdriver_p.h"

#include <QHostInfo>
#include <functional>

namespace tvdb::pg {

namespace {

// Advisory lock keys: a table's use is the one-key lock of its oid
// (objsubid 1 in pg_locks), a record's the two-key lock of the table's oid
// and the record's id (objsubid 2).
qint32 Key32(qint64 v) { return qint32(quint32(quint64(v))); }

// A release that meets a connection that is gone: the lock went with it.
void IfConnected(const std::function<void()>& release) {
  try {
    release();
  } catch (const EDBEngineError& e) {
    if (e.ErrorCode() != DbiErr::ConnectionLost && e.ErrorCode() != DbiErr::ServerNoAnswer) throw;
  }
}

}  // namespace

void TPgLocks::Start(const QString& userName) {
  FUserName = userName;
  // The rows of programs that died or lost their connection.
  try {
    FDriver.Run(QStringLiteral("DELETE FROM tv_sessions s WHERE NOT EXISTS "
                               "(SELECT 1 FROM pg_stat_activity a WHERE a.pid = s.pid)"));
  } catch (const EDBEngineError& e) {
    // A user without the right to delete leaves them to the next one.
    if (e.ErrorCode() != DbiErr::InsufficientRights) throw;
  }
  TPgResult self = FDriver.Run(QStringLiteral("SELECT pg_backend_pid(), backend_start::text FROM pg_stat_activity "
                                              "WHERE pid = pg_backend_pid()"));
  FSessionId = QStringLiteral("pg:") + QString::number(PQbackendPID(FDriver.Conn()));
  FStarted = PQntuples(self.get()) > 0 ? QString::fromUtf8(PQgetvalue(self.get(), 0, 1)) : QString();
  FDriver.Run(QStringLiteral("INSERT INTO tv_sessions (pid, username, host) VALUES (pg_backend_pid(), $1, $2) "
                             "ON CONFLICT (pid) DO UPDATE SET username = excluded.username, host = excluded.host"),
              {userName, QHostInfo::localHostName()});
}

void TPgLocks::Restart() {
  const qint64 formerPid = FSessionId.mid(3).toLongLong();
  const QString formerStart = FStarted;
  // Within the bound of one wait: a former session that cannot be ended
  // (its server process hangs) keeps its locks no longer than that.
  const QDeadlineTimer deadline(FDriver.TimeoutMs());
  Start(FUserName);
  // The former session may still run on the server, holding this session's
  // locks, when the server did not notice the network cut: it is ended (its
  // start time tells it from a later session that got the same number).
  try {
    FDriver.Run(QStringLiteral("SELECT pg_terminate_backend(pid, $3::bigint) FROM pg_stat_activity "
                               "WHERE pid = $1::int AND backend_start::text = $2"),
                {formerPid, formerStart, qint64(FDriver.TimeoutMs() / 2)});
  } catch (const EDBEngineError& e) {
    // Without the right to end it, its locks come back when the server ends it.
    if (e.ErrorCode() == DbiErr::ConnectionLost || e.ErrorCode() == DbiErr::ServerNoAnswer) throw;
  }
  // A lock that does not come back is kept as lost: its cursor's writes are refused.
  // Over the locks as they stand now: a release during one of the waits
  // below takes its lock out of the lists.
  for (const TRecordKey& key : FRecords.keys()) {
    const auto it = FRecords.constFind(key);
    if (it == FRecords.constEnd()) continue;
    const THeld held = *it;
    TLockHolder holder;
    if (TakeBack(RecordLock(), {Key32(held.Table), Key32(key.Id)}, RecordHolder(),
                 {qint64(held.Table), qint64(quint32(Key32(key.Id)))}, formerPid, deadline, &holder))
      continue;
    if (FRecords.remove(key)) FLostRecords.insert(key, TLost{held.Cursor, holder, held.Table});
  }
  for (const qint64 cursor : FUses.keys()) {
    const auto it = FUses.constFind(cursor);
    if (it == FUses.constEnd()) continue;
    const TUse use = *it;
    TLockHolder holder;
    if (TakeBack(UseLock(use.Exclusive), {qint64(use.Table)}, UseHolder(), {qint64(use.Table)}, formerPid, deadline,
                 &holder))
      continue;
    if (FUses.remove(cursor)) FLostUses.insert(cursor, TLostUse{use, holder});
  }
}

bool TPgLocks::TakeBack(const QString& lock, const QVariantList& params, const QString& holderQuery,
                        const QVariantList& holderParams, qint64 formerPid, QDeadlineTimer deadline,
                        TLockHolder* holder) {
  for (;;) {
    TPgResult r = FDriver.Run(QStringLiteral("SELECT %1").arg(lock), params);
    if (*PQgetvalue(r.get(), 0, 0) == 't') return true;
    TLockHolder found;
    const qint64 pid = HolderOf(holderQuery, holderParams, &found);
    if (pid != formerPid) {
      // Another program's session has it now (none: it has just let go).
      if (pid == 0) {
        if (deadline.hasExpired()) return false;
        continue;
      }
      *holder = found;
      return false;
    }
    // The former session still holds it: it goes within the bound, or not at all.
    if (deadline.remainingTime() < 250) {
      *holder = found;
      holder->FormerSession = true;
      return false;
    }
    FDriver.Run(QByteArrayLiteral("SELECT pg_sleep(0.2)"));
  }
}

bool TPgLocks::LockLost(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) {
  FDriver.MakeSureConnected();
  // A lock the former session held when the bound ran out is tried again:
  // the server may have ended that session since.
  if (recordId > 0) {
    const TRecordKey key{file, recordId};
    auto it = FLostRecords.find(key);
    if (it != FLostRecords.end() && it->Cursor == cursor) {
      TLockHolder now = it->Holder;
      if (!now.FormerSession || !TakeBackFromFormer(&key, cursor, now)) {
        if (holder) *holder = now;
        return true;
      }
    }
  }
  auto use = FLostUses.find(cursor);
  if (use == FLostUses.end()) return false;
  TLockHolder now = use->Holder;
  if (now.FormerSession && TakeBackFromFormer(nullptr, cursor, now)) return false;
  if (holder) *holder = now;
  return true;
}

bool TPgLocks::TakeBackFromFormer(const TRecordKey* record, qint64 cursor, TLockHolder& holder) {
  const qint64 formerPid = holder.SessionId.mid(3).toLongLong();
  // One try, no wait: the user tries again later.
  const QDeadlineTimer now(0);
  if (record) {
    const TLost lost = FLostRecords.value(*record);
    const Oid table = lost.Table;
    if (!TakeBack(RecordLock(), {Key32(table), Key32(record->Id)}, RecordHolder(),
                  {qint64(table), qint64(quint32(Key32(record->Id)))}, formerPid, now, &holder)) {
      if (auto it = FLostRecords.find(*record); it != FLostRecords.end()) it->Holder = holder;
      return false;
    }
    FLostRecords.remove(*record);
    FRecords.insert(*record, THeld{cursor, table});
    return true;
  }
  const TUse use = FLostUses.value(cursor).Use;
  if (!TakeBack(UseLock(use.Exclusive), {qint64(use.Table)}, UseHolder(), {qint64(use.Table)}, formerPid, now,
                &holder)) {
    if (auto it = FLostUses.find(cursor); it != FLostUses.end()) it->Holder = holder;
    return false;
  }
  FLostUses.remove(cursor);
  FUses.insert(cursor, use);
  return true;
}

void TPgLocks::End() { FDriver.Run(QStringLiteral("DELETE FROM tv_sessions WHERE pid = pg_backend_pid()")); }

void TPgLocks::SetUserName(const QString& name) {
  FUserName = name;
  FDriver.Run(QStringLiteral("UPDATE tv_sessions SET username = $1 WHERE pid = pg_backend_pid()"), {name});
}

bool TPgLocks::SessionAlive(const QString& sessionId) {
  if (sessionId == FSessionId) return true;
  if (!sessionId.startsWith(QLatin1String("pg:"))) return false;
  TPgResult r = FDriver.Run(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = $1::int"), {sessionId.mid(3).toLongLong()});
  return PQntuples(r.get()) > 0;
}

qint64 TPgLocks::HolderOf(const QString& where, const QVariantList& params, TLockHolder* holder) {
  TPgResult r = FDriver.Run(
      QStringLiteral("SELECT l.pid, s.username, s.host FROM pg_locks l LEFT JOIN tv_sessions s ON s.pid = l.pid "
                     "WHERE l.locktype = 'advisory' AND l.database = (SELECT oid FROM pg_database WHERE datname = "
                     "current_database()) AND %1 AND l.granted AND l.pid <> pg_backend_pid() LIMIT 1")
          .arg(where),
      params);
  if (PQntuples(r.get()) == 0) return 0;
  if (holder) {
    holder->SessionId = QStringLiteral("pg:") + QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
    holder->UserName = QString::fromUtf8(PQgetvalue(r.get(), 0, 1));
    holder->Host = QString::fromUtf8(PQgetvalue(r.get(), 0, 2));
  }
  return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

bool TPgLocks::OtherHolder(const QString& file, int sub, bool exclusiveOnly, TLockHolder* holder) {
  return HolderOf(QStringLiteral("l.%1 = (SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind = 'r') AND l.objsubid = $3::int%2")
                      .arg(sub == 1 ? QStringLiteral("objid") : QStringLiteral("classid"),
                           exclusiveOnly ? QStringLiteral(" AND l.mode = 'ExclusiveLock'") : QString()),
                  {FDriver.Schema(), TPgDriver::RelName(file), sub}, holder) != 0;
}

Oid TPgLocks::TryLock(const QString& file, const QString& lock, const QVariantList& params, bool* taken) {
  // The table's oid is looked up in the same round trip as the lock is taken.
  TPgResult r = FDriver.Run(QStringLiteral("SELECT c.oid, %1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                           "WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind = 'r'")
                                .arg(lock),
                            QVariantList{FDriver.Schema(), TPgDriver::RelName(file)} + params);
  *taken = false;
  if (PQntuples(r.get()) == 0) return 0;
  *taken = *PQgetvalue(r.get(), 0, 1) == 't';
  return Oid(QByteArray(PQgetvalue(r.get(), 0, 0)).toULongLong());
}

bool TPgLocks::TryLockRecord(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) {
  const TRecordKey key{file, recordId};
  auto it = FRecords.constFind(key);
  if (it != FRecords.constEnd()) {
    if (it->Cursor == cursor) return true;
    if (holder) {
      holder->SessionId = FSessionId;
      holder->CursorId = it->Cursor;
    }
    return false;
  }
  bool taken = false;
  const Oid oid = TryLock(file, QStringLiteral("pg_try_advisory_lock(c.oid::int, $3::int)"), {Key32(recordId)}, &taken);
  if (!oid) return true;  // nothing to lock: the write meets the missing table
  if (taken) {
    FRecords.insert(key, THeld{cursor, oid});
    return true;
  }
  // The holder as the server knows it; one that has just let go reads as nobody.
  if (holder)
    HolderOf(QStringLiteral("l.classid = $1::oid AND l.objid = $2::oid AND l.objsubid = 2"),
             {qint64(oid), qint64(quint32(Key32(recordId)))}, holder);
  return false;
}

void TPgLocks::UnlockRecord(const QString& file, qint64 recordId, qint64 cursor) {
  const TRecordKey key{file, recordId};
  auto lost = FLostRecords.find(key);
  if (lost != FLostRecords.end() && lost->Cursor == cursor) FLostRecords.erase(lost);
  auto it = FRecords.find(key);
  if (it == FRecords.end() || it->Cursor != cursor) return;
  const Oid oid = it->Table;
  FRecords.erase(it);
  SendUnlock(QStringLiteral("SELECT pg_advisory_unlock($1::int, $2::int)"), {Key32(oid), Key32(recordId)});
}

void TPgLocks::SendUnlock(const QString& sql, const QVariantList& params) {
  if (FDriver.Busy()) {
    FDeferred.append({sql, params});
    return;
  }
  // A lost connection took the lock with it: nothing to wait for then.
  if (!FDriver.StillConnected()) return;
  IfConnected([&] { FDriver.Run(sql, params); });
}

void TPgLocks::SendDeferred() {
  for (const auto& [sql, params] : std::exchange(FDeferred, {})) {
    try {
      SendUnlock(sql, params);
    } catch (const Exception&) {
      // Its session ends with the program; the rest go all the same.
    }
  }
}

void TPgLocks::UnlockCursor(qint64 cursor) {
  FLostRecords.removeIf([cursor](const auto& it) { return it.value().Cursor == cursor; });
  QList<TRecordKey> keys;
  for (auto it = FRecords.constBegin(); it != FRecords.constEnd(); ++it)
    if (it->Cursor == cursor) keys << it.key();
  for (const TRecordKey& k : keys) UnlockRecord(k.File, k.Id, cursor);
}

bool TPgLocks::TryUseTable(const QString& file, qint64 cursor, bool exclusive, TLockHolder* holder) {
  for (auto it = FUses.constBegin(); it != FUses.constEnd(); ++it) {
    if (it.key() == cursor || it->File.compare(file, Qt::CaseInsensitive) != 0) continue;
    if (exclusive || it->Exclusive) {
      if (holder) {
        holder->SessionId = FSessionId;
        holder->CursorId = it.key();
      }
      return false;
    }
  }
  bool taken = false;
  const Oid oid = TryLock(file,
                          exclusive ? QStringLiteral("pg_try_advisory_lock(c.oid::bigint)")
                                    : QStringLiteral("pg_try_advisory_lock_shared(c.oid::bigint)"),
                          {}, &taken);
  if (!oid) return true;
  if (!taken) {
    if (holder) OtherHolder(file, 1, !exclusive, holder);
    return false;
  }
  FUses.insert(cursor, TUse{file, exclusive, oid});
  return true;
}

void TPgLocks::ReleaseTable(const QString& file, qint64 cursor) {
  Q_UNUSED(file);
  FLostUses.remove(cursor);
  auto it = FUses.find(cursor);
  if (it == FUses.end()) return;
  const bool exclusive = it->Exclusive;
  const Oid oid = it->Table;
  FUses.erase(it);
  SendUnlock(exclusive ? QStringLiteral("SELECT pg_advisory_unlock($1::bigint)")
                       : QStringLiteral("SELECT pg_advisory_unlock_shared($1::bigint)"),
             {qint64(oid)});
}

bool TPgLocks::TableInUse(const QString& file, qint64 exceptCursor, bool otherSessionsOnly, TLockHolder* holder) {
  if (!otherSessionsOnly) {
    for (auto it = FUses.constBegin(); it != FUses.constEnd(); ++it) {
      if (it.key() == exceptCursor || it->File.compare(file, Qt::CaseInsensitive) != 0) continue;
      if (holder) {
        holder->SessionId = FSessionId;
        holder->CursorId = it.key();
      }
      return true;
    }
  }
  return OtherHolder(file, 1, false, holder);
}

bool TPgLocks::ExclusiveUseByOthers(const QString& file, TLockHolder* holder) { return OtherHolder(file, 1, true, holder); }

bool TPgLocks::RecordsLockedByOthers(const QString& file, TLockHolder* holder) { return OtherHolder(file, 2, false, holder); }

void TPgLocks::ForgetFile(const QString& file) {
  FLostRecords.removeIf([&file](const auto& it) { return it.key().File == file; });
  QList<std::pair<qint64, qint64>> records;  // cursor, record
  for (auto it = FRecords.constBegin(); it != FRecords.constEnd(); ++it)
    if (it.key().File == file) records << std::pair{it->Cursor, it.key().Id};
  for (const auto& [cursor, id] : records) UnlockRecord(file, id, cursor);
  QList<qint64> uses;
  for (auto it = FUses.constBegin(); it != FUses.constEnd(); ++it)
    if (it->File == file) uses << it.key();
  for (qint64 cursor : uses) ReleaseTable(file, cursor);
}

}  // namespace tvdb::pg
