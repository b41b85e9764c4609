#pragma once
// TTable: a table of a database, that is one data file of its folder (see
// db.h). The view holds the records of the current range in the order of
// the current index. Opening reads the first rows and how many there are;
// the order of the others is read when the view goes past them, and the
// values of a record when it is first used, a screen of rows at a time
// (memo and blob values when first asked for). Each post and delete is one
// committed SQLite transaction (unless the database runs a transaction of
// its own), so the change is on disk and visible to other programs when the
// After events run. Edit and Delete take the record's lock in the folder's
// registry and re-read the record.

#include <QHash>
#include <functional>
#include <memory>

#include "platform/db/dbdataset.h"

namespace tvdb {
struct TTableShape;
class TDriverStatement;
}

class TTable : public TDBDataSet<TIndexedDataSet> {
 public:
  explicit TTable(QObject* owner = nullptr);
  ~TTable() override;

  const QString& TableName() const { return FTableName; }
  void SetTableName(const QString& name);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool on);
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool on);

  // The table's file (full path) and whether it exists.
  QString FileName() const;
  bool Exists() const;

  // Schema. CreateTable makes the file from FieldDefs and IndexDefs (and
  // refuses to overwrite an existing one); the others work on a closed table
  // unless said otherwise, and refuse while another program uses the table.
  void CreateTable();
  void DeleteTable();
  void RenameTable(const QString& newName);
  void AddColumn(const QString& name, TFieldType type, int size = 0);
  void AddIndex(const QString& name, const QString& fields, TIndexOptions options);
  void DeleteIndex(const QString& name);
  // Rebuilds the file (VACUUM); the table must be open exclusively.
  void Pack();
  // Rebuilds the indexes (REINDEX); the table must be open exclusively.
  void RegenerateIndexes();

  // Moves to the record that another cursor on the same file is on (both
  // leave edit state first); raises "Record not found" when this view lacks it.
  void GotoCurrent(TTable* table);

  // The stored values of the current record as they are on disk now, by
  // field definition (FieldDefs order); empty without a current record or
  // while inserting.
  QVariantList ReadStoredRecord();

  // For rows edited one after another in the view's order inside a
  // transaction (the recalculation of a sheet): the Edit of a row this
  // cursor holds no lock on takes, in one write of the lock registry, the
  // locks of that row and of the rows after it, `rows` in all (a row another
  // cursor holds is left to its own Edit, which waits or fails as always),
  // and reads those rows anew once they are locked. The locks no edit took
  // are released when the transaction ends. 0 or 1: each Edit locks its own
  // row only.
  void SetLockAhead(int rows) { FLockAhead = rows; }
  int LockAhead() const { return FLockAhead; }
  // Each post and delete is already on disk; kept for the callers that flush.
  void FlushBuffers() {}

  // Whether the record lock this cursor's edit holds, or its use of the
  // table, did not come back when the lost connection to the server was
  // made again (another user took it meanwhile: `user` names him when
  // known; `former` tells that the program's own former connection, which
  // the server has not ended yet, still holds it). Its posts and deletes
  // are refused then (EDBEngineError with DbiErr::LockLost).
  bool LockLost(QString* user = nullptr, bool* former = nullptr);
  // Whether another program changed or deleted, while the connection to the
  // server was lost, what this cursor read before: the current record (with
  // `wholeView` every record of the view read so far, and which records the
  // view's range holds: one added or taken away meanwhile counts, in a view
  // without a filter) is no longer stored as it was read. A post or delete
  // of such a record is refused (DbiErr::LockLost); records found as read
  // count as read now. False on an engine whose locks never lapse.
  bool ChangedMeanwhile(bool wholeView = false);

 protected:
  // Raises when LockLost: the cursor writes nothing as if it held the lock.
  void CheckLocksKept();
  // The refusal of a write over a record that was changed or deleted since
  // it was read before the connection was lost (by another program, or by
  // this one through another cursor: who is not known).
  [[noreturn]] void RaiseChangedMeanwhile(bool deleting);
  // Whether a write that met no row as `rec` was read tells that it was
  // changed meanwhile: read before the lost connection was made again.
  bool ReadBeforeLapse(const TRecordData& rec) const;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalLoad(std::vector<TRecordPtr>& rows) override;
  void InternalLoadRest(std::vector<TRecordPtr>& rows, int count, bool withValues) override;
  void InternalReadRecords(const std::vector<TRecordData*>& records) override;
  void InternalPost(const TRecordPtr& recPtr, const TRecordData* old) override;
  void InternalDelete(TRecordData& rec) override;
  void InternalEdit(TRecordData& rec) override;
  void InternalReleaseEdit(TRecordData& rec) override;
  void InternalFetchBlob(TRecordData& rec, int slot) override;
  bool InternalCanModify() const override { return !FReadOnly && !FRightsReadOnly; }
  void InitFieldDefs() override;
  void InitIndexDefs() override;

 private:
  QString QualifiedTable() const;  // {S}."Name"
  void ReadDefinitions(TDatabase* db, const QString& path);
  tvdb::TTableShape Shape() const;
  // The driver's collation suffix of a comparison or order.
  QString Collate(bool caseInsensitive, TFieldType type) const;
  // Raises "Table does not exist" unless the table is there.
  static void RequireTable(TDatabase* db, const QString& path);
  void LockRecord(qint64 id);
  void UnlockRecord(qint64 id);
  void ReadRecord(TRecordData& rec, bool* found);
  // The view's SELECT of `cols` with its range and order ("" when `ordered` is false).
  QString ViewSql(const QString& cols, QVariantList& binds, bool ordered) const;
  // Runs `sql` (its parameters the `binds`, then the identities of the
  // records) over `records`, kReadRows at a time; `row` gets each stored row
  // found with the record it belongs to (column 0 is the identity).
  void ReadRowsOf(const std::vector<TRecordData*>& records, const QString& columns,
                  const std::function<void(int index, TRecordData& rec, tvdb::TDriverStatement& st)>& row);
  // Reads the stored values of records into them (with `withBlobs` the memo
  // and blob values too); false for each one whose row is gone or
  // (`checkIdentity`) holds another record now.
  std::vector<bool> ReadRows(const std::vector<TRecordData*>& records, bool checkIdentity, bool withBlobs = false);
  // The locks ahead from the row at `index` (see SetLockAhead).
  void TakeLocksAhead(int index);
  // The lock of `rec` when an earlier Edit took it ahead: true then, with
  // `fresh` telling whether the row was read after the lock was taken.
  bool TakeLockFromAhead(const TRecordData& rec, bool* fresh);
  // The columns a record read selects after those already in `cols`, the
  // column of each data slot (-1 for none), and the memo and blob slots left
  // to read on first use.
  quint64 PlanColumns(QStringList& cols, std::vector<int>& columnOfSlot) const;
  // The data type of each slot, in slot order.
  std::vector<TFieldType> SlotTypes() const;
  // What tells a record from one that took its row's place after it was
  // deleted (SQLite gives the place of a deleted last row to the next new
  // one): the primary key, or without a primary index every stored value
  // but the memos and blobs.
  struct TIdentity {
    std::vector<int> Slots;
    bool Primary = false;
    bool CaseInsensitive = false;
  };
  TIdentity Identity() const;
  bool SameIdentity(const TIdentity& id, const TRecordData& a, const TRecordData& b) const;
  // Reads the stored row of `rec` into `fresh`; false when it is gone or
  // (`checkIdentity`) now holds another record.
  bool ReadSameRecord(const TRecordData& rec, TRecordData& fresh, bool checkIdentity);
  QString RangeWhere(QVariantList& binds) const;
  void CheckClosedAndUnused();
  void RequireExclusive();
  void BeginIndexChange(TDatabase*& db, QString& path);

  QString FTableName;
  QString FFilePath;        // while open
  QString FInnerName;       // the table's name inside its file
  QString FRowId = QStringLiteral("rowid");  // the column that tells the records apart
  QString FRowVersion;  // the column of a row's version (none on the embedded store)
  bool FReadOnly = false;
  bool FRightsReadOnly = false;  // the session's password does not give the right to change
  bool FExclusive = false;
  qint64 FCursorId;
  bool FUsing = false;
  bool FTookLocks = false;  // a record lock was asked for since the table opened
  qint64 FLockedId = 0;
  // The version of the row read by statement column `col` into `rec`.
  void TakeVersion(TRecordData& rec, const tvdb::TDriverStatement& st, int col) const;
  // Insert and update texts by the slots they write (a bit mask; the top
  // bit for an update that matches the row's version too).
  QHash<quint64, QString> FInsertTexts;
  QHash<quint64, QString> FUpdateTexts;
  bool FHoldsLock = false;
  int FLockAhead = 0;
  // The cursor's record locks that a transaction keeps until it ends.
  struct TKeptLocks;
  std::shared_ptr<TKeptLocks> FKept;
  // Has the locks kept in the running transaction released when it ends.
  void ReleaseKeptLocksLater(TDatabase* db);
  qint64 FVanished = 0;  // identities given to rows the view lost (negative)
  // The connection's generation when the view's records were read (0 on an
  // engine whose locks never lapse), and whether reading its rest since a
  // lapse found another number of records.
  quint32 FViewEpoch = 0;
  bool FViewChanged = false;
  qint64 FViewLast = 0;  // of a view read in part: the last record of its range then
  // The number of records in the view's range as stored now, and (where the
  // server's locks may lapse) the identity of the last.
  void ReadViewSize(qint64* count, qint64* last);
  // Whether the records in the view's range as stored now are others than
  // the view's (a record added or taken away by another program).
  bool ViewRecordsChanged();
};

// The name of the table inside a data file: the file's name without extension.
QString TableNameOfFile(const QString& fileName);
