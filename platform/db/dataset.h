#pragma once
// TDataSet: the dataset framework the whole system stands on. A dataset
// shows an ordered list of records (the view: its range, filter and order
// applied) with a cursor on one of them, in one of the states inactive,
// browse, edit, insert, set-key or calc-fields, and raises the class
// library's eighteen events in its sequences. Subclasses supply the records
// and store the changes (TTable over an SQLite file, TQuery over a result
// set, TClientDataSet in memory); every event goes through a virtual
// dispatcher (DoBeforePost ...) that a subclass may override.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/db/datasource.h"
#include "platform/db/dbtypes.h"
#include "platform/db/fielddefs.h"
#include "platform/db/fields.h"
#include "platform/db/record.h"

class TDataSet;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;

class TDataSet : public QObject {
 public:
  explicit TDataSet(QObject* owner = nullptr);
  ~TDataSet() override;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // The eighteen events.
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  TFilterRecordEvent OnFilterRecord;

  QString Name() const { return objectName(); }
  void SetName(const QString& name) { setObjectName(name); }

  // Opening and closing.
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool active);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }

  // Fields.
  int FieldCount() const { return int(FFields.size()); }
  TField* Fields(int i) const { return FFields.at(i); }
  const std::vector<TField*>& FieldList() const { return FFields; }
  TField* FindField(const QString& name) const;
  TField* FieldByName(const QString& name) const;  // raises "Field 'X' not found"
  void GetFieldNames(QStringList& names) const;
  TFieldDefs& FieldDefs() { return FFieldDefs; }
  const TFieldDefs& FieldDefs() const { return FFieldDefs; }
  // Values of several fields, "A;B": one value, or a list for several.
  QVariant FieldValues(const QString& names) const;
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool on) { FAutoCalcFields = on; }

  // Navigation.
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  int MoveBy(int distance);
  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  bool IsEmpty() const;
  int RecordCount() const;
  int RecNo() const;  // 1-based; 0 when there is no current record
  void SetRecNo(int recNo);

  // Editing.
  void Insert();
  void Append();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode();
  void UpdateRecord();
  bool Modified() const { return FModified; }
  bool CanModify() const;
  void Refresh();

  // Bookmarks.
  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& bookmark);
  bool BookmarkValid(const TBookmark& bookmark) const;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

  // Search. Values: one value, or a QVariantList for several fields.
  bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
  QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

  // Filters: the Filter expression and OnFilterRecord, both when Filtered.
  const QString& Filter() const { return FFilterText; }
  void SetFilter(const QString& text);
  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool on);
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  void SetFilterOptions(TFilterOptions options);

  // Controls.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }

  // Rows by number without moving the cursor (grids): while a TRowScope
  // lives, the dataset's fields read row `index` (0-based in the view).
  class TRowScope {
   public:
    TRowScope(TDataSet* dataSet, int index);
    ~TRowScope();
    TRowScope(const TRowScope&) = delete;
    TRowScope& operator=(const TRowScope&) = delete;

   private:
    // A call queued during the wait of a memo's read may free the dataset:
    // what the scope put back then goes nowhere.
    QPointer<TDataSet> FDataSet;
    TRecordData* FSaved;
    int FSavedIndex;
  };
  QVariant RowValue(int index, TField* field);
  QString RowDisplayText(int index, TField* field);
  // Where the record being inserted shows in the view (-1 when not inserting).
  int InsertRowIndex() const { return FState == dsInsert ? FInsertPos : -1; }

  // The data sources attached to this dataset.
  const std::vector<TDataSource*>& DataSources() const { return FDataSources; }

  // Framework internals used by fields.
  QVariant GetFieldValue(const TField* field) const;
  // Where the field's value is kept in the active record (valid until the
  // record changes); nullptr when there is none.
  const QVariant* FieldValuePtr(const TField* field) const {
    // A stored value of the record the cursor is on, read already: inline,
    // as a walk through the rows reads every field of every row.
    if (FState == dsBrowse && !FReadRecord && field->FSlot >= 0 && field->FSlot < 64 && field->FieldKind() == fkData &&
        FCurrent >= 0 && FCurrent < int(FRows.size())) {
      const TRecordData* rec = FRows[size_t(FCurrent)].get();
      if (!rec->Unread && !(rec->PendingBlobs & (quint64(1) << field->FSlot)) &&
          size_t(field->FSlot) < rec->Values.size())
        return &rec->Values[size_t(field->FSlot)];
    }
    return OtherValuePtr(field);
  }
  QVariant GetOldFieldValue(const TField* field) const;
  void SetFieldValue(TField* field, const QVariant& value);
  void FieldListChanged();  // a field joined or left
  void AddField(TField* field);
  void RemoveField(TField* field);

 protected:
  // ---- what subclasses supply ----
  // Fills FieldDefs (and anything else) for opening; runs after BeforeOpen.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() {}
  // The records of the view in their order, range applied (the filter is
  // applied by the base). A subclass may give a view in part: its first
  // records, with SetRowsToCome telling how many follow (InternalLoadRest
  // reads them when the view goes past the first ones); and records marked
  // Unread hold their identity and order keys only (InternalReadRecords
  // reads the rest). With a filter active the view is given whole.
  virtual void InternalLoad(std::vector<TRecordPtr>& rows) = 0;
  // Appends the records that follow those in `rows` in the view's order, at
  // least `count` of them: read whole with `withValues` (for a cursor that
  // goes through the rows one after another), else Unread.
  virtual void InternalLoadRest(std::vector<TRecordPtr>& rows, int count, bool withValues);
  // Reads the values of Unread records and clears the mark.
  virtual void InternalReadRecords(const std::vector<TRecordData*>& records) {}
  // Writes a record: a new one (`inserting`: sets rec.Id) or the changes of rec against old.
  virtual void InternalPost(const TRecordPtr& rec, const TRecordData* old);
  virtual void InternalDelete(TRecordData& rec);
  // Before editing: may lock the record and re-read rec in place.
  virtual void InternalEdit(TRecordData& rec) {}
  // After a post, cancel or delete of an edited record, and on close: release its lock.
  virtual void InternalReleaseEdit(TRecordData& rec) {}
  // Fills a data slot left pending when the record was read.
  virtual void InternalFetchBlob(TRecordData& rec, int slot) {}
  // True when a new record takes the cursor's place in an unordered view.
  virtual bool InsertsAtCursor() const { return false; }
  virtual bool InternalCanModify() const { return true; }
  // FieldDefs.Update and IndexDefs.Update: read the definitions from the source.
  virtual void InitFieldDefs() {}
  virtual void InitIndexDefs() {}

  // ---- the event dispatchers ----
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoOnNewRecord();
  virtual void DoOnCalcFields();
  // The data-event dispatch: field changes, state changes, scrolls ... to
  // the data sources and their links.
  virtual void DataEvent(TDataEvent event, qintptr info = 0);

  // ---- helpers for subclasses ----
  // Closes without events and without raising, for the destructors of the
  // subclasses: from then on the dataset is inactive for anything that the
  // rest of the destruction calls back (details, controls).
  void CloseQuietly();
  void CheckActive() const;
  void CheckInactive() const;
  [[noreturn]] void Error(const QString& message) const;
  // Whether the dataset's records come from a database (whose server may be
  // waited for), not from memory.
  virtual bool ReachesServer() const { return false; }
  // Refuses an operation begun while the program waits for the server (a
  // queued call, painting): the dataset that waits is not used again, nor
  // another on the same connection, before the wait is over.
  void CheckNotWaiting() const;
  // Reloads the view keeping the current record when it is still there.
  void ReloadView(bool keepPosition = true);
  // A write was refused because the record is no longer stored as the view
  // shows it: the view is read anew as the edit is cancelled (at once after
  // a refused delete), so that the window shows what is stored now.
  void ReloadAfterRefusal() { FReloadAfterRefusal = true; }
  // Creates the fields from FieldDefs when there are no persistent ones and binds them.
  void BindFields();
  // Field names the view needs beyond the dataset's fields (index fields); they get hidden slots.
  virtual QStringList ExtraDataFields() const { return {}; }
  // Runs after the fields are bound and before the records are loaded (order, range).
  virtual void PrepareView() {}
  // What each data slot holds: the stored field's name and type (hidden slots have no TField).
  struct TSlotDef {
    QString Name;
    TFieldType DataType;
    int FieldNo;
  };
  const std::vector<TSlotDef>& SlotDefs() const { return FSlotDefs; }
  int SlotOfName(const QString& name) const { return FSlotsByName.IndexOf(name); }
  void UnbindFields();
  int DataSlotCount() const { return FDataSlotCount; }
  TField* FieldOfSlot(int slot) const;
  TRecordPtr NewRecord() const;
  // The sort order of the view: data slots with direction and case.
  struct TOrderPart {
    int Slot;
    bool Descending;
    bool CaseInsensitive;
  };
  std::vector<TOrderPart> FOrder;
  // Compares records by FOrder (then by Id).
  int CompareRecords(const TRecordData& a, const TRecordData& b) const;
  // Compares the first key.size() parts of FOrder with `key` (raw values).
  int CompareKey(const TRecordData& rec, const QVariantList& key, bool partialStrings = false) const;
  // Whether a record belongs to the view (range and the like); the base accepts all.
  virtual bool RecordInView(const TRecordData& rec) const { return true; }
  bool PassesFilter(TRecordData& rec);
  bool FilterActive() const;
  // The record the cursor is on (read first when it was not), the one the
  // fields read: the row of a row scope, the record being edited ... (the
  // common cases inline: every field's value is read through them).
  TRecordData* CurrentRecord() const {
    if (FCurrent >= 0 && FCurrent < int(FRows.size())) {
      TRecordData* rec = FRows[size_t(FCurrent)].get();
      if (!rec->Unread) return rec;
    }
    return ReadCurrentRecord();
  }
  TRecordData* ActiveRecord() const {
    if (FReadRecord) return FReadRecord;
    return FState == dsBrowse ? CurrentRecord() : OtherActiveRecord();
  }
  // The view's records, the view completed first when it was given in part
  // (records may still be Unread).
  const std::vector<TRecordPtr>& Rows() const {
    CompleteRows();
    return FRows;
  }
  // The record at `index` of the view (0-based), its values read.
  TRecordData* ReadRowAt(int index) const;
  // The record at `index` (the view completed if need be), maybe Unread.
  TRecordData* KnownRowAt(int index) const;
  // While the program waits for the server a row that is not read yet reads
  // as this empty record: painting reads no record then.
  TRecordData* BlankRow() const;
  // The empty record, noted as shown so (the windows paint anew after the wait).
  TRecordData* ShownEmpty() const;
  // The record at `index` when the view has it already (read or Unread),
  // else nullptr; never reads.
  TRecordData* LoadedRowAt(int index) const {
    return index >= 0 && index < int(FRows.size()) ? FRows[size_t(index)].get() : nullptr;
  }
  // In InternalLoad: `count` records follow the ones given.
  void SetRowsToCome(int count);
  // Whether the view was given in part and its rest is not read yet.
  bool ViewInPart() const { return FRowsToCome > 0; }
  // Reads the whole view of a view given in part (the values too with `withValues`).
  void CompleteRows(bool withValues = false) const;
  // Where a record stands in the view when the dataset knows it at once
  // (the current record, the row being read); -1 otherwise.
  int PositionHint(const TRecordData* rec) const;
  void SetCurrentIndex(int index);  // moves the cursor without events
  int IndexOfId(qint64 id) const;
  // Moves the cursor with BeforeScroll/AfterScroll (after CheckBrowseMode).
  void ScrollTo(int index);
  void EnsureCalc(TRecordData& rec);
  void InvalidateCalc() { ++FCalcGeneration; }
  void SetState(TDataSetState state);
  bool IsOrdered() const { return !FOrder.empty(); }
  // Compares a field value with a search value.
  static int CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive);
  TRecordPtr FEditRecord;  // the record being edited or inserted
  TRecordData* FKeyRecord = nullptr;  // the key buffer in set-key state
  int FInsertPos = -1;

 private:
  friend class TField;
  friend class TDataSource;
  friend class TRowScope;
  friend class TFieldDefs;
  friend class TIndexDefs;
  void OpenCursor();
  void CloseCursor();
  TRecordData* ReadCurrentRecord() const;
  const QVariant* OtherValuePtr(const TField* field) const;
  TRecordData* OtherActiveRecord() const;
  void CheckRequiredFields();
  // The current record, read anew, moves to where its key now puts it.
  void KeepCurrentInOrder();
  void BeginInsertAppend(bool append);
  void PlacePostedRecord(const TRecordPtr& rec, bool wasInsert);
  void CalculateFields(TRecordData& rec);
  int FindRecord(const QStringList& fieldNames, const QVariantList& values, TLocateOptions options) const;
  QVariantList SearchValues(const std::vector<TField*>& fields, const QVariant& keyValues) const;
  void RebuildIdIndex() const;
  // Shows the view anew after the filter changed, from its first record.
  void ApplyFilterChange();
  // Finds the fields by name anew after the list changed.
  void IndexFieldNames();
  void AddSlotDef(const TSlotDef& def);
  // Takes the rows InternalLoad gave as the view (the filter applied).
  void TakeRows(std::vector<TRecordPtr>& rows);
  // Reads the Unread records about `index` with the one at `index`.
  void ReadRowsAround(int index);
  // Default fields whose settings no program changed since the dataset made
  // them: kept when it closes, they serve its next open on the same
  // definitions (a client dataset loaded again and again).
  void KeepSpareFields();
  void DropSpareFields();
  bool TakeSpareFields();
  void NotifyDataSources(TDataEvent event, qintptr info);

  TDataSetState FState = dsInactive;
  TFieldDefs FFieldDefs{this};
  std::vector<TField*> FFields;
  TNameIndex FFieldsByName;  // positions in FFields
  int FDataSlotCount = 0;
  int FCalcSlotCount = 0;
  std::vector<TField*> FSpareFields;
  quint64 FSpareDefsGeneration = 0;
  std::vector<TSlotDef> FSlotDefs;
  TNameIndex FSlotsByName;
  bool FAutoCalcFields = true;
  // The view: the records read so far, and how many follow them.
  mutable std::vector<TRecordPtr> FRows;
  mutable int FRowsToCome = 0;
  mutable TRecordPtr FBlankRow;
  int FLoadedToCome = 0;  // what InternalLoad told
  int RowCount() const { return int(FRows.size()) + FRowsToCome; }
  int FCurrent = -1;
  bool FBof = true;
  bool FEof = true;
  bool FModified = false;
  bool FReloadAfterRefusal = false;
  TRecordData* FCalcRecord = nullptr;   // record whose calculated fields are being computed
  TRecordData* FReadRecord = nullptr;   // row scope / filter record
  int FReadIndex = -1;                  // the row scope's index in the view
  quint64 FCalcGeneration = 1;
  bool FCalculating = false;
  mutable std::unordered_map<qint64, int> FIdIndex;
  mutable bool FIdIndexValid = false;
  QString FFilterText;
  bool FFiltered = false;
  TFilterOptions FFilterOptions = 0;
  struct TFilterProgram;
  std::shared_ptr<TFilterProgram> FFilterProgram;
  int FDisableCount = 0;
  bool FEnableDataSetChange = false;
  TDataSetState FStateBeforeCalc = dsInactive;
  std::vector<TDataSource*> FDataSources;
};

// Keeps a dataset's controls still for the length of a scope.
class TControlsDisabledScope {
 public:
  explicit TControlsDisabledScope(TDataSet* DataSet) : FDataSet(DataSet) { FDataSet->DisableControls(); }
  ~TControlsDisabledScope() { FDataSet->EnableControls(); }
  TControlsDisabledScope(const TControlsDisabledScope&) = delete;
  TControlsDisabledScope& operator=(const TControlsDisabledScope&) = delete;

 private:
  TDataSet* FDataSet;
};
