/*
 * Implements the dataset core that subclasses complete through the Internal* hooks. It covers a
 * view of shared record objects (FRows), a current position, an edit copy, and states for browse,
 * edit, insert, set-key, calc and filter. Rows can arrive in part: FRowsToCome counts rows not yet
 * loaded, and Unread marks rows whose values are read later in windows. Every read checks first
 * whether the program is waiting on the server, and shows a blank row instead. Fields are bound at
 * open to value slots, calculated and lookup fields to a separate calc array, and each change
 * reaches the attached data sources through DataEvent.
 */
#include "platform/db/dataset.h"
#include "platform/db/dbtexts.h"

#include <algorithm>
#include <exception>

#include "platform/db/collation.h"
#include "platform/db/filterexpr.h"
#include "platform/db/serverwait.h"
#include "platform/db/values.h"

// The parsed filter sits behind a shared pointer, so SetFilter swaps a whole new program in at
// once.
struct TDataSet::TFilterProgram {
  std::shared_ptr<tvdb::TFilterExpression> Expression;
};

// ---- TDataSet ----

TDataSet::TDataSet(QObject* owner) : QObject(owner) {}

TDataSet::~TDataSet() {
  // Subclasses close in their own destructors; here only what is left.
  FState = dsInactive;
  FRows.clear();
  FEditRecord.reset();
  // Sources are copied and the list emptied before they are told. A source that detaches itself
  // during the event then cannot change the list being walked.
  const std::vector<TDataSource*> sources = FDataSources;
  FDataSources.clear();
  for (TDataSource* ds : sources) {
    // The controls and details that follow this dataset see it go; what
    // they raise meanwhile (a detail that cannot post) must not leave a destructor.
    ds->FDataSet = nullptr;
    try {
      ds->DataEvent(TDataEvent::deUpdateState, 0);
    } catch (...) {
    }
  }
  for (TField* f : std::vector<TField*>(FFields)) {
    f->FDataSet = nullptr;
    f->FSlot = -1;
    // Default fields belong to the dataset and are deleted. Persistent fields survive, detached
    // and without a slot.
    if (f->FDefaultField) delete f;
  }
  FFields.clear();
  DropSpareFields();
}

void TDataSet::Error(const QString& message) const { DatabaseError(message); }

void TDataSet::CheckNotWaiting() const {
  // Refuses the call while the program waits on the server, but only for datasets whose
  // ReachesServer says they use it.
  if (tvdb::ServerWaiting() && ReachesServer()) throw EDBEngineError(DbiErr::ServerBusy, dbtext::WaitingForServer());
}

void TDataSet::CheckActive() const {
  if (FState == dsInactive) Error(dbtext::Closed());
}

void TDataSet::CheckInactive() const {
  if (FState != dsInactive) Error(dbtext::Open());
}

// -- fields --

void TDataSet::AddField(TField* field) {
  // Fields can be added only while closed, because slots are bound when the dataset opens.
  if (Active()) Error(dbtext::Open());
  field->FDataSet = this;
  FFields.push_back(field);
  FieldListChanged();
}

void TDataSet::RemoveField(TField* field) {
  auto it = std::find(FFields.begin(), FFields.end(), field);
  if (it == FFields.end()) return;
  // A persistent field leaving an open dataset closes it quietly.
  const bool closing = Active() && !field->FDefaultField;
  if (closing) CloseQuietly();
  it = std::find(FFields.begin(), FFields.end(), field);
  if (it != FFields.end()) FFields.erase(it);
  field->FDataSet = nullptr;
  field->FSlot = -1;
  FieldListChanged();
  // The controls see the dataset closed and forget its fields.
  if (closing) DataEvent(TDataEvent::deUpdateState);
}

void TDataSet::FieldListChanged() {
  IndexFieldNames();
  if (Active()) DataEvent(TDataEvent::deLayoutChange);
}

// The index maps each name to its position in FFields and is rebuilt after every change to the
// list.
void TDataSet::IndexFieldNames() {
  FFieldsByName.Clear();
  for (size_t i = 0; i < FFields.size(); ++i) FFieldsByName.Add(FFields[i]->FieldName(), int(i));
}

TField* TDataSet::FindField(const QString& name) const {
  const int i = FFieldsByName.IndexOf(name);
  return i < 0 ? nullptr : FFields[size_t(i)];
}

TField* TDataSet::FieldByName(const QString& name) const {
  TField* f = FindField(name);
  if (!f) Error(dbtext::FieldNotFound());
  return f;
}

void TDataSet::GetFieldNames(QStringList& names) const {
  names.clear();
  // Before any fields exist, the names come from the field definitions.
  if (!FFields.empty()) {
    for (TField* f : FFields) names << f->FieldName();
  } else {
    for (const TFieldDef& d : FFieldDefs.List()) names << d.Name;
  }
}

QVariant TDataSet::FieldValues(const QString& names) const {
  // One name gives the value itself; several give a QVariantList in the given order.
  const QStringList list = SplitFieldNames(names);
  if (list.size() == 1) return FieldByName(list[0])->Value();
  QVariantList values;
  for (const QString& n : list) values << FieldByName(n)->Value();
  return values;
}

// Gives each field a slot. With no fields, default fields come from the definitions, reusing the
// set kept at the last close when it is still valid, and slot i is definition i. With fields, each
// data field takes the next data slot once its type is checked against its column. Each other
// field takes the next calc slot. ExtraDataFields that no field binds get data slots after these.
void TDataSet::BindFields() {
  const bool makeDefaults = FFields.empty();
  if (makeDefaults && !TakeSpareFields()) {
    DropSpareFields();
    for (const TFieldDef& d : FFieldDefs.List()) {
      TField* f = d.CreateField(this);
      f->FDefaultField = true;
      f->FDataSet = this;
      f->FTouched = false;
      FFields.push_back(f);
    }
  } else if (!makeDefaults) {
    DropSpareFields();
  }
  // Remembered so that TakeSpareFields can later tell whether the definitions changed since these
  // fields were bound.
  FSpareDefsGeneration = FFieldDefs.Generation();
  FDataSlotCount = 0;
  FCalcSlotCount = 0;
  FSlotDefs.clear();
  FSlotsByName.Clear();
  if (makeDefaults) {
    // A field a definition, in their order: the slots are the definitions,
    // found by name as the definitions are.
    const QList<TFieldDef>& defs = FFieldDefs.List();
    FSlotDefs.reserve(size_t(defs.size()));
    for (qsizetype i = 0; i < defs.size(); ++i) {
      const TFieldDef& d = defs[i];
      TField* f = FFields[size_t(i)];
      f->FFieldNo = d.FieldNo;
      f->FSlot = int(i);
      if (f->DataType() == ftString) f->FSize = d.DataType == ftString ? d.Size : 0;
      FSlotDefs.push_back(TSlotDef{d.Name, d.DataType, d.FieldNo});
    }
    FDataSlotCount = int(defs.size());
    // Both name indexes are copied from the definitions' index, since field positions, slots and
    // definition positions coincide in this case.
    FSlotsByName = FFieldDefs.NameIndex();
    FFieldsByName = FFieldDefs.NameIndex();
    return;
  }
  // Types are compatible within a family: integers, float with currency, string with memo, and
  // blob with graphic. Any other type matches only itself, because 10 plus its enum value lies
  // above the four family numbers.
  auto family = [](TFieldType t) {
    if (IsIntegerFieldType(t)) return 1;
    if (t == ftFloat || t == ftCurrency) return 2;
    if (t == ftString || t == ftMemo) return 3;
    if (t == ftBlob || t == ftGraphic) return 4;
    return 10 + int(t);
  };
  for (TField* f : FFields) {
    if (f->FieldKind() == fkData) {
      const int di = FFieldDefs.IndexOf(f->FieldName());
      if (di < 0) {
        // The count is reset before raising, so no partial slot count survives the failed bind.
        FDataSlotCount = 0;
        Error(dbtext::FieldNotFound());
      }
      const TFieldDef& d = FFieldDefs.Items(di);
      if (family(d.DataType) != family(f->DataType()) &&
          !(f->DataType() == ftMemo && d.DataType == ftString) && !(f->DataType() == ftString && d.DataType == ftMemo))
        Error(dbtext::FieldTypeMismatch());
      f->FFieldNo = d.FieldNo;
      f->FSlot = FDataSlotCount++;
      AddSlotDef(TSlotDef{d.Name, d.DataType, d.FieldNo});
      // A string field holds what its column holds: values are cut at the
      // column's size, never at a size the field object was made with.
      if (f->DataType() == ftString) f->FSize = d.DataType == ftString ? d.Size : 0;
    } else {
      // Calculated and lookup fields have no field number and use the separate calc slots, so data
      // slot 0 and calc slot 0 can both exist.
      f->FFieldNo = 0;
      f->FSlot = FCalcSlotCount++;
    }
  }
  for (const QString& name : ExtraDataFields()) {
    // Extra names that a field already binds, or that no definition has, get no slot.
    if (SlotOfName(name) >= 0) continue;
    const int di = FFieldDefs.IndexOf(name);
    if (di < 0) continue;
    const TFieldDef& d = FFieldDefs.Items(di);
    AddSlotDef(TSlotDef{d.Name, d.DataType, d.FieldNo});
    ++FDataSlotCount;
  }
  IndexFieldNames();
}

void TDataSet::UnbindFields() {
  // KeepSpareFields runs first. When it moves every default field aside, FFields is empty and
  // nothing is deleted below.
  KeepSpareFields();
  std::vector<TField*> keep;
  for (TField* f : FFields) {
    f->FSlot = -1;
    if (f->FDefaultField) {
      f->FDataSet = nullptr;
      delete f;
    } else {
      keep.push_back(f);
    }
  }
  FFields = keep;
  FDataSlotCount = 0;
  FCalcSlotCount = 0;
  FSlotDefs.clear();
  FSlotsByName.Clear();
  IndexFieldNames();
}

void TDataSet::KeepSpareFields() {
  DropSpareFields();
  // Keeps spares only when every field is a default one still at its default settings. Otherwise
  // nothing is kept and the fields are unbound normally.
  if (FFields.empty()) return;
  for (const TField* f : FFields)
    if (!f->FDefaultField || !f->KeepsDefaultSettings()) return;
  for (TField* f : FFields) f->FSlot = -1;
  FSpareFields.swap(FFields);
}

void TDataSet::DropSpareFields() {
  for (TField* f : FSpareFields) {
    f->FDataSet = nullptr;
    delete f;
  }
  FSpareFields.clear();
}

// Spares are also refused when their count differs from the number of definitions.
bool TDataSet::TakeSpareFields() {
  // Only on the very definitions they were made from: a definition changed
  // in any way (a size, the case of a name) gives new fields.
  if (FSpareFields.empty() || FSpareDefsGeneration != FFieldDefs.Generation() ||
      FSpareFields.size() != size_t(FFieldDefs.Count()))
    return false;
  for (const TField* f : FSpareFields)
    if (!f->KeepsDefaultSettings()) return false;
  FFields.swap(FSpareFields);
  return true;
}

void TDataSet::AddSlotDef(const TSlotDef& def) {
  // A slot's number is its position in FSlotDefs, taken before the push.
  FSlotsByName.Add(def.Name, int(FSlotDefs.size()));
  FSlotDefs.push_back(def);
}

TField* TDataSet::FieldOfSlot(int slot) const {
  // A linear search over the fields; it finds only data fields.
  for (TField* f : FFields)
    if (f->FieldKind() == fkData && f->FSlot == slot) return f;
  return nullptr;
}

TRecordPtr TDataSet::NewRecord() const {
  auto r = std::make_shared<TRecordData>();
  // Records are sized to the slot counts of the current binding, so records made before a rebind
  // may differ in size.
  r->Values.resize(size_t(FDataSlotCount));
  r->Calc.resize(size_t(FCalcSlotCount));
  return r;
}

// -- values --

TRecordData* TDataSet::ReadCurrentRecord() const {
  // A cursor outside the view, such as -1 on an empty view, gives null.
  if (FCurrent < 0 || FCurrent >= RowCount()) return nullptr;
  return ReadRowAt(FCurrent);
}

TRecordData* TDataSet::KnownRowAt(int index) const {
  // Past the loaded rows, the rest is loaded, with values only when the index is the row right
  // after them. While waiting on the server, a blank row stands in and nothing is loaded.
  if (index >= int(FRows.size())) {
    if (tvdb::ServerWaiting()) return ShownEmpty();
    // The record right after those read: the cursor goes through the rows.
    CompleteRows(index == int(FRows.size()));
  }
  return FRows[size_t(index)].get();
}

TRecordData* TDataSet::ReadRowAt(int index) const {
  TRecordData* rec = KnownRowAt(index);
  // An unread row triggers a windowed read around it, not a read of that row alone.
  if (rec->Unread) {
    if (tvdb::ServerWaiting()) return ShownEmpty();
    const_cast<TDataSet*>(this)->ReadRowsAround(index);
  }
  return rec;
}

TRecordData* TDataSet::ShownEmpty() const {
  tvdb::NoteShownEmpty();
  return BlankRow();
}

TRecordData* TDataSet::BlankRow() const {
  // Rebuilt only when the data slot count changes. Its calc values are cleared and stamped with
  // the current generation on each call, so EnsureCalc never works them out.
  if (!FBlankRow || FBlankRow->Values.size() != size_t(FDataSlotCount)) FBlankRow = NewRecord();
  // Nothing is calculated on it either.
  FBlankRow->Calc.assign(size_t(FCalcSlotCount), QVariant());
  FBlankRow->CalcGeneration = FCalcGeneration;
  return FBlankRow.get();
}

// Collects unread rows from index up to 47 rows ahead, then up to 16 behind; at index 100 that is
// rows 100 to 147, then 99 down to 84. One InternalReadRecords call reads them all.
void TDataSet::ReadRowsAround(int index) {
  // A screen of a grid, or the rows a cursor goes through next, in one read.
  constexpr int kAhead = 48;
  constexpr int kBehind = 16;
  const int known = int(FRows.size());
  std::vector<TRecordData*> records;
  records.reserve(kAhead + kBehind);
  for (int i = index; i < known && i < index + kAhead; ++i)
    if (FRows[size_t(i)]->Unread) records.push_back(FRows[size_t(i)].get());
  for (int i = index - 1; i >= 0 && i >= index - kBehind; --i)
    if (FRows[size_t(i)]->Unread) records.push_back(FRows[size_t(i)].get());
  InternalReadRecords(records);
  for (TRecordData* r : records) r->Unread = false;
}

// Loads every remaining row in one call. The id index is dropped because rows were appended. Fewer
// rows than announced raises record not found and leaves FRowsToCome as it was.
void TDataSet::CompleteRows(bool withValues) const {
  if (FRowsToCome == 0) return;
  const size_t told = FRows.size() + size_t(FRowsToCome);
  const_cast<TDataSet*>(this)->InternalLoadRest(FRows, FRowsToCome, withValues);
  FIdIndexValid = false;
  if (FRows.size() < told) Error(dbtext::RecordNotFound());
  FRowsToCome = 0;
}

// The base dataset has no way to load deferred rows, so reaching for them raises.
void TDataSet::InternalLoadRest(std::vector<TRecordPtr>&, int, bool) { Error(dbtext::RecordNotFound()); }

// A negative count becomes 0. TakeRows moves the value into FRowsToCome and clears it here.
void TDataSet::SetRowsToCome(int count) { FLoadedToCome = std::max(count, 0); }

// Gives the view index of a record being read, checked against the row scope first and the cursor
// second, or -1 when neither holds it.
int TDataSet::PositionHint(const TRecordData* rec) const {
  const int n = int(FRows.size());
  if (FReadIndex >= 0 && FReadIndex < n && FRows[size_t(FReadIndex)].get() == rec) return FReadIndex;
  if (FCurrent >= 0 && FCurrent < n && FRows[size_t(FCurrent)].get() == rec) return FCurrent;
  return -1;
}

TRecordData* TDataSet::OtherActiveRecord() const {
  if (FState == dsCalcFields) return FCalcRecord;
  switch (FState) {
    case dsEdit:
    case dsInsert:
      return FEditRecord.get();
    case dsSetKey:
      return FKeyRecord;
    case dsBrowse:
      return CurrentRecord();
    default:
      return nullptr;
  }
}

// Finds a field's value in the active record. Data values come by slot, reading the record or a
// pending blob on demand; calc values come after EnsureCalc. Pending-blob marks exist only for
// slots below 64. While waiting on the server, it returns null instead of reading.
const QVariant* TDataSet::OtherValuePtr(const TField* field) const {
  if (FState == dsInactive || field->FSlot < 0) return nullptr;
  TRecordData* rec = ActiveRecord();
  if (!rec) return nullptr;
  auto* self = const_cast<TDataSet*>(this);
  // Painting while the server is waited for reads nothing from it.
  if (rec->Unread) {
    if (tvdb::ServerWaiting()) {
      tvdb::NoteShownEmpty();
      return nullptr;
    }
    self->InternalReadRecords({rec});
    rec->Unread = false;
  }
  if (field->FieldKind() == fkData) {
    const int slot = field->FSlot;
    if (slot >= int(rec->Values.size())) return nullptr;
    if (slot < 64 && (rec->PendingBlobs & (quint64(1) << slot))) {
      if (tvdb::ServerWaiting()) {
        tvdb::NoteShownEmpty();
        return nullptr;
      }
      self->InternalFetchBlob(*rec, slot);
      rec->PendingBlobs &= ~(quint64(1) << slot);
    }
    return &rec->Values[size_t(slot)];
  }
  // Calc values are not worked out again for the record now being calculated, which would recurse,
  // or for the key record.
  if (!(FState == dsCalcFields && rec == FCalcRecord) && rec != FKeyRecord) self->EnsureCalc(*rec);
  if (field->FSlot >= int(rec->Calc.size())) return nullptr;
  return &rec->Calc[size_t(field->FSlot)];
}

QVariant TDataSet::GetFieldValue(const TField* field) const {
  const QVariant* v = FieldValuePtr(field);
  return v ? *v : QVariant();
}

// The old value comes from the stored current record, never the edit copy. An inserted record has
// none, and neither do calculated fields.
QVariant TDataSet::GetOldFieldValue(const TField* field) const {
  if (FState == dsInactive || field->FSlot < 0) return {};
  TRecordData* rec = FState == dsInsert ? nullptr : CurrentRecord();
  if (!rec) return {};
  if (field->FieldKind() != fkData) return {};
  const int slot = field->FSlot;
  if (slot < 64 && (rec->PendingBlobs & (quint64(1) << slot))) {
    if (tvdb::ServerWaiting()) {
      tvdb::NoteShownEmpty();
      return {};
    }
    const_cast<TDataSet*>(this)->InternalFetchBlob(*rec, slot);
    rec->PendingBlobs &= ~(quint64(1) << slot);
  }
  return rec->Values[size_t(slot)];
}

void TDataSet::SetFieldValue(TField* field, const QVariant& value) {
  // An unbound field raises the closed error when the dataset is inactive.
  if (field->FSlot < 0) CheckActive();
  const bool calcField = field->FieldKind() != fkData;
  // Data fields can be written only in edit, insert or set-key state. Calculated fields can also
  // be written while fields are calculated.
  const bool writable = FState == dsEdit || FState == dsInsert || FState == dsSetKey ||
                        (FState == dsCalcFields && calcField);
  if (!writable) Error(dbtext::NotEditing());
  if (!calcField && FState != dsSetKey && FState != dsCalcFields && field->ReadOnly())
    Error(dbtext::FieldReadOnly(field->MessageName()));
  TRecordData* rec = ActiveRecord();
  if (!rec) CheckActive();
  QVariant v = field->ConvertValue(value);
  if (calcField) {
    rec->Calc[size_t(field->FSlot)] = v;
    return;
  }
  // OnValidate sees the converted value through FValidating. It is cleared whether validation
  // passes or throws, and a throw leaves the stored value unchanged.
  if (FState != dsSetKey && field->OnValidate) {
    field->FValidating = &v;
    try {
      field->OnValidate(field);
    } catch (...) {
      field->FValidating = nullptr;
      throw;
    }
    field->FValidating = nullptr;
  }
  const int slot = field->FSlot;
  rec->Values[size_t(slot)] = std::move(v);
  // Clearing the pending-blob bit stops a later read from fetching the stored blob over the new
  // value.
  if (slot < 64) rec->PendingBlobs &= ~(quint64(1) << slot);
  DataEvent(TDataEvent::deFieldChange, reinterpret_cast<qintptr>(field));
}

void TDataSet::EnsureCalc(TRecordData& rec) {
  if (FCalcSlotCount == 0) return;
  // Nothing is worked out when the record's generation and calc size already match the dataset's.
  if (rec.CalcGeneration == FCalcGeneration && rec.Calc.size() == size_t(FCalcSlotCount)) return;
  if (!tvdb::ServerWaiting()) {
    CalculateFields(rec);
    return;
  }
  // Worked out while the server is waited for (painting), from rows that
  // read empty meanwhile: shown for now, and worked out anew after the wait.
  // A handler that looks a value up in a dataset of the server is refused
  // meanwhile: its values show empty until then.
  try {
    CalculateFields(rec);
  } catch (const EDBEngineError& e) {
    if (e.ErrorCode() != DbiErr::ServerBusy) throw;
    rec.Calc.assign(size_t(FCalcSlotCount), QVariant());
  }
  rec.CalcGeneration = 0;
  tvdb::NoteShownEmpty();
}

// Switches to calc state with this record as both the calc and the read record, so handlers read
// and write into it. The Restore guard puts back the earlier state and records even when a lookup
// or OnCalcFields throws. Lookup fields are filled before OnCalcFields runs.
void TDataSet::CalculateFields(TRecordData& rec) {
  rec.CalcGeneration = FCalcGeneration;
  rec.Calc.assign(size_t(FCalcSlotCount), QVariant());
  if (FCalcSlotCount == 0) return;
  TRecordData* savedCalc = FCalcRecord;
  TRecordData* savedRead = FReadRecord;
  const TDataSetState savedState = FState;
  FCalcRecord = &rec;
  FReadRecord = &rec;
  FState = dsCalcFields;
  struct Restore {
    TDataSet* ds;
    TRecordData* calc;
    TRecordData* read;
    TDataSetState state;
    ~Restore() {
      ds->FCalcRecord = calc;
      ds->FReadRecord = read;
      ds->FState = state;
    }
  } restore{this, savedCalc, savedRead, savedState};
  for (TField* f : FFields) {
    // Lookups into a closed dataset are skipped and stay null.
    if (f->FieldKind() != fkLookup || !f->LookupDataSet() || !f->LookupDataSet()->Active()) continue;
    const QStringList keys = SplitFieldNames(f->KeyFields());
    QVariantList values;
    bool anyNull = false;
    for (const QString& k : keys) {
      const QVariant v = FieldByName(k)->Value();
      anyNull = anyNull || v.isNull();
      values << v;
    }
    // A null key value, or no key at all, leaves the lookup field null without searching.
    if (anyNull || keys.isEmpty()) continue;
    const QVariant result = f->LookupDataSet()->Lookup(
        f->LookupKeyFields(), values.size() == 1 ? values.first() : QVariant(values), f->LookupResultField());
    rec.Calc[size_t(f->FSlot)] = result.isNull() ? QVariant() : f->ConvertValue(result);
  }
  DoOnCalcFields();
}

// -- opening and closing --

void TDataSet::SetActive(bool active) {
  if (active == Active()) return;
  // Opening runs BeforeOpen and opens the cursor; a failure closes the cursor to undo the partial
  // setup. A dataset freed during a server wait is not touched again. AfterScroll fires on open
  // only when there is a row.
  CheckNotWaiting();
  if (active) {
    DoBeforeOpen();
    try {
      OpenCursor();
    } catch (const tvdb::EFreedDuringWait&) {
      throw;  // gone: nothing of it is touched
    } catch (...) {
      CloseCursor();
      throw;
    }
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
  } else {
    DoBeforeClose();
    // Closing while editing first releases the record being edited.
    if ((FState == dsEdit) && CurrentRecord()) InternalReleaseEdit(*CurrentRecord());
    FEditRecord.reset();
    SetState(dsInactive);
    CloseCursor();
    DoAfterClose();
  }
}

void TDataSet::OpenCursor() {
  // Fields are bound after InternalOpen and before rows load, with the state set quietly to browse
  // so loading can read fields.
  InternalOpen();
  BindFields();
  PrepareView();
  InvalidateCalc();
  FRows.clear();
  FRowsToCome = 0;
  FIdIndexValid = false;
  FState = dsBrowse;  // quietly, so that loading may read fields
  try {
    std::vector<TRecordPtr> rows;
    InternalLoad(rows);
    TakeRows(rows);
  } catch (const tvdb::EFreedDuringWait&) {
    throw;
  } catch (...) {
    FState = dsInactive;
    throw;
  }
  // The state goes back to inactive quietly, so SetActive's SetState(dsBrowse) is a real change
  // and notifies the controls.
  FState = dsInactive;
  FCurrent = RowCount() == 0 ? -1 : 0;
  FBof = true;
  FEof = RowCount() == 0;
}

// Closes without events; an error while releasing the edited record is ignored.
void TDataSet::CloseQuietly() {
  if (!Active()) return;
  try {
    if (FState == dsEdit && CurrentRecord()) InternalReleaseEdit(*CurrentRecord());
  } catch (...) {
  }
  CloseCursor();
}

void TDataSet::CloseCursor() {
  // The state changes first, and InternalClose errors are swallowed, so the cleanup always
  // finishes and the fields are unbound last.
  FState = dsInactive;
  try {
    InternalClose();
  } catch (...) {
  }
  FRows.clear();
  FRowsToCome = 0;
  FEditRecord.reset();
  FIdIndex.clear();
  FIdIndexValid = false;
  FCurrent = -1;
  FBof = FEof = true;
  FModified = false;
  FReloadAfterRefusal = false;
  UnbindFields();
}

void TDataSet::SetState(TDataSetState state) {
  if (FState == state) return;
  FState = state;
  // Every state change clears FModified.
  FModified = false;
  DataEvent(TDataEvent::deUpdateState);
}

// -- views --

bool TDataSet::FilterActive() const { return FFiltered && (OnFilterRecord || FFilterProgram); }

// Runs the test in filter state with this record as the read record; Restore brings both back.
// OnFilterRecord runs first, and the filter expression only when the record is still accepted.
bool TDataSet::PassesFilter(TRecordData& rec) {
  if (!FilterActive()) return true;
  TRecordData* savedRead = FReadRecord;
  const TDataSetState savedState = FState;
  FReadRecord = &rec;
  FState = dsFilter;
  struct Restore {
    TDataSet* ds;
    TRecordData* rec;
    TDataSetState state;
    ~Restore() {
      ds->FReadRecord = rec;
      ds->FState = state;
    }
  } restore{this, savedRead, savedState};
  bool accept = true;
  if (OnFilterRecord) OnFilterRecord(this, accept);
  if (accept && FFilterProgram)
    accept = FFilterProgram->Expression->Evaluate([this](const QString& n) { return FieldByName(n); },
                                                  FFilterOptions);
  return accept;
}

// Reloads the view and finds the current record again by id. Failing that, it takes the old index
// clamped into the new count, or the first row when the position is not kept. Old index 9 with 5
// rows left gives index 4.
void TDataSet::ReloadView(bool keepPosition) {
  const TRecordData* cur = CurrentRecord();
  const bool hadCurrent = cur != nullptr;
  const qint64 id = cur ? cur->Id : 0;
  const int oldIndex = FCurrent;
  std::vector<TRecordPtr> rows;
  // The state is saved so that loading cannot leave it changed.
  const TDataSetState saved = FState;
  InternalLoad(rows);
  TakeRows(rows);
  FReloadAfterRefusal = false;
  FState = saved;
  InvalidateCalc();
  int index = -1;
  if (keepPosition && hadCurrent) index = IndexOfId(id);
  if (index < 0) index = keepPosition ? std::min(std::max(oldIndex, 0), RowCount() - 1) : 0;
  if (RowCount() == 0) index = -1;
  FCurrent = index;
  // Bof is set on a non-empty view only when the position was not kept and the cursor is on the
  // first row.
  FBof = RowCount() == 0 || (!keepPosition && index == 0);
  FEof = RowCount() == 0;
}

// Takes the loaded rows and the deferred count. With a filter active, every row is loaded and read
// so each can be tested, and only passing rows stay, in their order.
void TDataSet::TakeRows(std::vector<TRecordPtr>& rows) {
  FRows = std::move(rows);
  rows.clear();
  FRowsToCome = std::exchange(FLoadedToCome, 0);
  FIdIndexValid = false;
  if (!FilterActive()) return;
  // A filter sees every record.
  CompleteRows(true);
  std::vector<TRecordPtr> all;
  all.swap(FRows);
  for (TRecordPtr& r : all) {
    if (r->Unread) {
      InternalReadRecords({r.get()});
      r->Unread = false;
    }
    if (PassesFilter(*r)) FRows.push_back(std::move(r));
  }
}

// Building the map loads all deferred rows first.
void TDataSet::RebuildIdIndex() const {
  CompleteRows();
  FIdIndex.clear();
  FIdIndex.reserve(FRows.size());
  for (size_t i = 0; i < FRows.size(); ++i) FIdIndex.emplace(FRows[i]->Id, int(i));
  FIdIndexValid = true;
}

int TDataSet::IndexOfId(qint64 id) const {
  // While rows are still to come, the rows loaded so far are scanned first, so a found record does
  // not force the rest to load.
  if (FRowsToCome > 0) {
    // The records read first, before the whole view is read.
    for (size_t i = 0; i < FRows.size(); ++i)
      if (FRows[i]->Id == id) return int(i);
  }
  if (!FIdIndexValid) RebuildIdIndex();
  const auto it = FIdIndex.find(id);
  return it == FIdIndex.end() ? -1 : it->second;
}

void TDataSet::SetCurrentIndex(int index) {
  // An empty view gives -1; otherwise the index is clamped.
  FCurrent = RowCount() == 0 ? -1 : std::clamp(index, 0, RowCount() - 1);
  FBof = RowCount() == 0;
  FEof = RowCount() == 0;
}

int TDataSet::CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive) {
  return tvdb::CompareVariants(a, b, caseInsensitive);
}

// Compares the order parts in turn, flipping the sign of descending ones. Ties fall to Id, so
// records with distinct ids never compare equal and upper_bound places them the same way every
// time.
int TDataSet::CompareRecords(const TRecordData& a, const TRecordData& b) const {
  for (const TOrderPart& p : FOrder) {
    int c = tvdb::CompareVariants(a.Values[size_t(p.Slot)], b.Values[size_t(p.Slot)], p.CaseInsensitive);
    if (c) return p.Descending ? -c : c;
  }
  return a.Id < b.Id ? -1 : (a.Id > b.Id ? 1 : 0);
}

// Compares only as many parts as the key has, so a key shorter than the order matches a range.
// With partialStrings, the last compared string part matches any value that starts with it, so
// "Sm" equals "Smith".
int TDataSet::CompareKey(const TRecordData& rec, const QVariantList& key, bool partialStrings) const {
  const int n = std::min(int(key.size()), int(FOrder.size()));
  for (int i = 0; i < n; ++i) {
    const TOrderPart& p = FOrder[size_t(i)];
    const QVariant& v = rec.Values[size_t(p.Slot)];
    const QVariant& k = key[i];
    if (partialStrings && i == n - 1 && k.typeId() == QMetaType::QString && v.typeId() == QMetaType::QString) {
      const QString& text = *static_cast<const QString*>(v.constData());
      const QString& prefix = *static_cast<const QString*>(k.constData());
      if (p.CaseInsensitive ? tvdb::StartsWithNoCase(text, prefix) : text.startsWith(prefix)) return 0;
    }
    int c = tvdb::CompareVariants(v, k, p.CaseInsensitive);
    if (c) return p.Descending ? -c : c;
  }
  return 0;
}

// -- navigation --

bool TDataSet::IsEmpty() const { return RowCount() == 0 && FState != dsInsert; }

int TDataSet::RecordCount() const {
  CheckActive();
  return RowCount();
}

int TDataSet::RecNo() const {
  // While inserting, gives the insert position plus one. With no current row it gives 0.
  if (FState == dsInsert) return FInsertPos + 1;
  return FCurrent + 1;
}

void TDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  if (RowCount() == 0) return;
  // Out-of-range numbers are clamped, so 0 or a negative number goes to the first record.
  const int index = std::clamp(recNo - 1, 0, RowCount() - 1);
  if (index == FCurrent) return;
  ScrollTo(index);
}

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  FCurrent = RowCount() == 0 ? -1 : 0;
  FBof = true;
  FEof = RowCount() == 0;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  // On an empty view the cursor becomes -1.
  FCurrent = RowCount() - 1;
  FEof = true;
  FBof = RowCount() == 0;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

// Moves only away from an edge the cursor is not already at. A move past either end stops there
// and sets that end's flag. It returns the distance actually moved: at index 8 of 10 rows,
// MoveBy(5) lands on 9, sets Eof and returns 1.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int result = 0;
  DoBeforeScroll();
  if ((distance > 0 && !FEof) || (distance < 0 && !FBof)) {
    FBof = false;
    FEof = false;
    const int count = RowCount();
    int target = FCurrent + distance;
    if (target >= count) {
      target = count - 1;
      FEof = true;
    }
    if (target < 0) {
      target = count > 0 ? 0 : -1;
      FBof = true;
    }
    if (count == 0) FBof = FEof = true;
    result = target - FCurrent;
    FCurrent = target;
    if (result != 0) DataEvent(TDataEvent::deDataSetScroll, result);
    DoAfterScroll();
  }
  return result;
}

void TDataSet::ScrollTo(int index) {
  DoBeforeScroll();
  SetCurrentIndex(index);
  FBof = FEof = false;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

// -- editing --

bool TDataSet::CanModify() const { return Active() && InternalCanModify(); }

// Ends any edit before the cursor moves. Controls are first told to hand over pending input, then
// UpdateRecord runs. A modified record is posted, an unmodified one cancelled, and set-key state
// posts straight back to browse.
void TDataSet::CheckBrowseMode() {
  CheckNotWaiting();
  CheckActive();
  DataEvent(TDataEvent::deCheckBrowseMode);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      UpdateRecord();
      if (FModified) Post();
      else Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey)
    Error(dbtext::NotEditing());
  DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::BeginInsertAppend(bool append) {
  CheckBrowseMode();
  if (!CanModify()) Error(dbtext::ReadOnlyData());
  DoBeforeInsert();
  DoBeforeScroll();
  FEditRecord = NewRecord();
  // Appending, or inserting into an empty view, places the record at the end; inserting otherwise
  // places it at the current row.
  if (append || RowCount() == 0) {
    FInsertPos = RowCount();
  } else {
    FInsertPos = std::max(FCurrent, 0);
  }
  InvalidateCalc();
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (const tvdb::EFreedDuringWait&) {
    throw;
  } catch (...) {
    // A failing OnNewRecord drops the new record and returns to browse before the error passes on.
    FEditRecord.reset();
    SetState(dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
    throw;
  }
  if (FCalcSlotCount > 0) CalculateFields(*FEditRecord);
  // Cleared after OnNewRecord, so its defaults alone do not count as a change. Leaving such a
  // record untouched then cancels it instead of posting.
  FModified = false;
  FBof = FEof = false;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() { BeginInsertAppend(false); }

void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  CheckNotWaiting();
  // On an empty view, Edit becomes an insert.
  if (RowCount() == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  if (!CanModify()) Error(dbtext::ReadOnlyData());
  DoBeforeEdit();
  TRecordData* cur = CurrentRecord();
  InternalEdit(*cur);
  // Moves the record back into sorted place in case it no longer sits between its neighbours. The
  // edit copy is taken from the stored record, so changes stay out of the view until Post.
  KeepCurrentInOrder();
  try {
    InvalidateCalc();
    FEditRecord = std::make_shared<TRecordData>(*cur);
    if (FCalcSlotCount > 0) CalculateFields(*FEditRecord);
  } catch (const tvdb::EFreedDuringWait&) {
    throw;
  } catch (...) {
    // The edit does not happen: the record's lock goes with it.
    FEditRecord.reset();
    InternalReleaseEdit(*cur);
    throw;
  }
  SetState(dsEdit);
  DataEvent(TDataEvent::deRecordChange);
  DoAfterEdit();
}

// Checks only the two neighbours. When the record is out of place, all rows load, and it is
// removed and reinserted after the last record that sorts equal to it, with FCurrent following it.
void TDataSet::KeepCurrentInOrder() {
  if (!IsOrdered() || FCurrent < 0 || FCurrent >= RowCount()) return;
  const TRecordPtr rec = FRows[size_t(FCurrent)];
  const bool early = FCurrent > 0 && CompareRecords(*FRows[size_t(FCurrent - 1)], *rec) > 0;
  const bool late = FCurrent + 1 < RowCount() && CompareRecords(*rec, *KnownRowAt(FCurrent + 1)) > 0;
  if (!early && !late) return;
  CompleteRows();
  FRows.erase(FRows.begin() + FCurrent);
  const auto pos = std::upper_bound(FRows.begin(), FRows.end(), rec,
                                    [this](const TRecordPtr& a, const TRecordPtr& b) { return CompareRecords(*a, *b) < 0; });
  FCurrent = int(pos - FRows.begin());
  FRows.insert(pos, rec);
  FIdIndexValid = false;
}

void TDataSet::CheckRequiredFields() {
  for (TField* f : FFields) {
    // The first required, writable data field that is null gets the focus, and the error names it.
    if (f->FieldKind() == fkData && f->Required() && !f->ReadOnly() && f->IsNull()) {
      f->FocusControl();
      Error(dbtext::Required(f->MessageName()));
    }
  }
}

void TDataSet::Post() {
  CheckNotWaiting();
  UpdateRecord();
  // In set-key state, posting only returns to browse.
  if (FState == dsSetKey) {
    SetState(dsBrowse);
    return;
  }
  DataEvent(TDataEvent::deCheckBrowseMode);
  // A view read in part is read whole before anything is written: the
  // order of its other records is read as it was before this change.
  CompleteRows();
  DoBeforePost();
  if (FState != dsEdit && FState != dsInsert) return;  // a handler posted or cancelled already
  CheckRequiredFields();
  const bool inserting = FState == dsInsert;
  TRecordPtr rec = FEditRecord;
  TRecordData* old = inserting ? nullptr : CurrentRecord();
  // Nothing is reset before this call, so a failed store leaves the edit state and its values
  // intact.
  InternalPost(rec, old);
  // The record is stored: whatever fails from here, the dataset leaves edit state.
  FEditRecord.reset();
  InvalidateCalc();
  std::exception_ptr failure;
  try {
    PlacePostedRecord(rec, inserting);
  } catch (const tvdb::EFreedDuringWait&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  SetState(dsBrowse);
  DataEvent(TDataEvent::deDataSetChange);
  // A failure in placing the record is raised only after the state is browse and the controls are
  // told, and AfterPost is skipped.
  if (failure) std::rethrow_exception(failure);
  DoAfterPost();
}

// An edited record's new values go into the shared record object already in the view. A stored
// record that leaves the view or fails the filter is dropped, and the cursor keeps its index,
// clamped.
void TDataSet::PlacePostedRecord(const TRecordPtr& rec, bool wasInsert) {
  CompleteRows();
  TRecordPtr target = rec;
  int at = FCurrent;
  if (!wasInsert) {
    // Keep the record object (other holders share it); take the new values.
    TRecordPtr cur = FRows[size_t(FCurrent)];
    cur->Values = rec->Values;
    cur->PendingBlobs = rec->PendingBlobs;
    cur->RowVersion = rec->RowVersion;
    cur->RowEpoch = rec->RowEpoch;
    cur->UpdateStatus = rec->UpdateStatus;
    cur->Original = rec->Original;
    cur->Id = rec->Id;
    target = cur;
  } else {
    at = FInsertPos;
  }
  // A filter that fails leaves the stored record in view; its error follows.
  bool visible = true;
  std::exception_ptr failure;
  try {
    visible = RecordInView(*target) && PassesFilter(*target);
  } catch (const tvdb::EFreedDuringWait&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!wasInsert && visible) {
    // A record whose keys keep it between its neighbours stays where it is.
    const int n = int(FRows.size());
    // The neighbour checks are strict, so a record that ties a neighbour on every part still gets
    // its place worked out again below.
    const bool stays = !IsOrdered() || ((FCurrent == 0 || CompareRecords(*FRows[size_t(FCurrent - 1)], *target) < 0) &&
                                        (FCurrent + 1 == n || CompareRecords(*target, *FRows[size_t(FCurrent + 1)]) < 0));
    if (stays) {
      FBof = FEof = false;
      if (failure) std::rethrow_exception(failure);
      return;
    }
  }
  if (!wasInsert) FRows.erase(FRows.begin() + FCurrent);
  FIdIndexValid = false;
  if (visible) {
    int pos;
    if (IsOrdered()) {
      // A record not below the last one goes to the end without a search, so records entered in
      // key order cost one comparison each.
      if (FRows.empty() || CompareRecords(*FRows.back(), *target) <= 0) {
        pos = int(FRows.size());  // records entered in key order go last at once
      } else {
        pos = int(std::upper_bound(FRows.begin(), FRows.end(), target,
                                   [this](const TRecordPtr& a, const TRecordPtr& b) { return CompareRecords(*a, *b) < 0; }) -
                  FRows.begin());
      }
    } else if (wasInsert && !InsertsAtCursor()) {
      pos = int(FRows.size());
    } else {
      pos = std::clamp(at, 0, int(FRows.size()));
    }
    FRows.insert(FRows.begin() + pos, target);
    FCurrent = pos;
  } else {
    FCurrent = FRows.empty() ? -1 : std::clamp(at, 0, int(FRows.size()) - 1);
  }
  FBof = FRows.empty();
  FEof = FRows.empty();
  if (failure) std::rethrow_exception(failure);
}

void TDataSet::Cancel() {
  // Cancelling a set-key just returns to browse.
  if (FState == dsSetKey) {
    SetState(dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
    return;
  }
  if (FState != dsEdit && FState != dsInsert) return;
  CheckNotWaiting();
  DataEvent(TDataEvent::deCheckBrowseMode);
  DoBeforeCancel();
  // Checked again because a BeforeCancel handler may already have posted or cancelled.
  if (FState != dsEdit && FState != dsInsert) return;
  // Releases the edited record before leaving edit state.
  if (FState == dsEdit && CurrentRecord()) InternalReleaseEdit(*CurrentRecord());
  FEditRecord.reset();
  InvalidateCalc();
  SetState(dsBrowse);
  // Where the view cannot be read anew (the connection lost again), the
  // cancel still ends as a cancel does, then says why; the view stays marked
  // to be read again.
  std::exception_ptr unread;
  if (FReloadAfterRefusal) {
    try {
      ReloadView(true);
    } catch (const tvdb::EFreedDuringWait&) {
      throw;
    } catch (...) {
      unread = std::current_exception();
    }
  }
  if (RowCount() == 0) FBof = FEof = true;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterCancel();
  if (unread) std::rethrow_exception(unread);
}

void TDataSet::Delete() {
  CheckNotWaiting();
  CheckActive();
  // Deleting while inserting or in set-key state only cancels.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (RowCount() == 0) Error(dbtext::Empty());
  if (!CanModify()) Error(dbtext::ReadOnlyData());
  DataEvent(TDataEvent::deCheckBrowseMode);
  DoBeforeDelete();
  DoBeforeScroll();
  // The current row's values are read and the view loaded whole before the delete, so the row can
  // be erased by index afterwards.
  ReadRowAt(FCurrent);
  CompleteRows();
  TRecordPtr cur = FRows[size_t(FCurrent)];
  try {
    InternalDelete(*cur);
  } catch (const tvdb::EFreedDuringWait&) {
    throw;
  } catch (...) {
    // An edit that was going on keeps its values: its cancel reads the view
    // anew. The refusal is what is told, even where the view cannot be read
    // again now (it stays marked to be read again).
    if (FReloadAfterRefusal && FState == dsBrowse) {
      try {
        ReloadView(true);
      } catch (const tvdb::EFreedDuringWait&) {
        throw;
      } catch (...) {
      }
      DataEvent(TDataEvent::deDataSetChange);
    }
    throw;
  }
  FEditRecord.reset();
  FRows.erase(FRows.begin() + FCurrent);
  FIdIndexValid = false;
  // After deleting the last row the cursor moves to the new last one, and to -1 when the view is
  // empty.
  if (FCurrent >= int(FRows.size())) FCurrent = int(FRows.size()) - 1;
  FBof = FRows.empty();
  FEof = FRows.empty();
  InvalidateCalc();
  SetState(dsBrowse);
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterDelete();
  DoAfterScroll();
}

// The base dataset stores nothing and deletes nothing; both raise the read-only error.
void TDataSet::InternalPost(const TRecordPtr&, const TRecordData*) { Error(dbtext::ReadOnlyData()); }

void TDataSet::InternalDelete(TRecordData&) { Error(dbtext::ReadOnlyData()); }

void TDataSet::Refresh() {
  CheckBrowseMode();
  ReloadView(true);
  DataEvent(TDataEvent::deDataSetChange);
}

// -- bookmarks --

TBookmark TDataSet::GetBookmark() const {
  // A bookmark holds the record's id. There is none while inserting or with no current record.
  const TRecordData* r = CurrentRecord();
  if (!r || FState == dsInsert) return {};
  return TBookmark(r->Id);
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
  return Active() && bookmark.IsValid() && IndexOfId(bookmark.Id()) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckBrowseMode();
  const int index = bookmark.IsValid() ? IndexOfId(bookmark.Id()) : -1;
  if (index < 0) Error(dbtext::RecordNotFound());
  ScrollTo(index);
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  // An invalid bookmark sorts before a valid one, and two invalid ones are equal. Two records both
  // in the view compare by position; otherwise by id.
  if (!a.IsValid() || !b.IsValid()) return a.IsValid() == b.IsValid() ? 0 : (a.IsValid() ? 1 : -1);
  const int ia = IndexOfId(a.Id()), ib = IndexOfId(b.Id());
  if (ia >= 0 && ib >= 0) return ia < ib ? -1 : (ia > ib ? 1 : 0);
  return a.Id() < b.Id() ? -1 : (a.Id() > b.Id() ? 1 : 0);
}

// -- search --

QVariantList TDataSet::SearchValues(const std::vector<TField*>& fields, const QVariant& keyValues) const {
  QVariantList values;
  if (fields.size() == 1) {
    if (keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1) values << keyValues.toList().first();
    else values << keyValues;
  } else {
    values = keyValues.toList();
    if (values.size() != int(fields.size())) Error(dbtext::WrongKeyCount());
  }
  return values;
}

// Search values are normalised first: empty strings count as null, and other values are converted
// by their field. The match check reads each candidate through the fields by pointing FReadRecord
// at it, then restores the earlier read record.
int TDataSet::FindRecord(const QStringList& names, const QVariantList& rawValues, TLocateOptions options) const {
  std::vector<TField*> fields;
  for (const QString& n : names) fields.push_back(FieldByName(n));
  const QVariantList given = SearchValues(fields, rawValues.size() == 1 ? rawValues.first() : QVariant(rawValues));
  const bool ci = options & loCaseInsensitive;
  const bool partial = options & loPartialKey;
  QVariantList values;
  for (size_t i = 0; i < fields.size(); ++i) {
    const QVariant& v = given[int(i)];
    if (v.isNull()) {
      values << QVariant();
    } else if (fields[i]->DataType() == ftString || fields[i]->DataType() == ftMemo) {
      values << (v.toString().isEmpty() ? QVariant() : QVariant(v.toString()));
    } else {
      values << fields[i]->ConvertValue(v);
    }
  }
  auto matches = [&](TRecordData& rec) {
    auto* self = const_cast<TDataSet*>(this);
    TRecordData* saved = self->FReadRecord;
    self->FReadRecord = &rec;
    bool ok = true;
    for (size_t i = 0; ok && i < fields.size(); ++i) {
      const QVariant v = fields[i]->Value();
      const QVariant& k = values[int(i)];
      if (k.isNull() || v.isNull()) {
        ok = k.isNull() && v.isNull();
      } else if (k.typeId() == QMetaType::QString) {
        const QString text = v.toString();
        const QString key = k.toString();
        if (partial) ok = ci ? tvdb::StartsWithNoCase(text, key) : text.startsWith(key);
        else ok = (ci ? tvdb::CompareTextNoCase(text, key) : tvdb::CompareTextBinary(text, key)) == 0;
      } else {
        ok = tvdb::CompareVariants(v, k, false) == 0;
      }
    }
    self->FReadRecord = saved;
    return ok;
  };
  // Binary search when the fields lead the view's order.
  bool ordered = !partial && !fields.empty() && fields.size() <= FOrder.size();
  for (size_t i = 0; ordered && i < fields.size(); ++i) {
    const TOrderPart& p = FOrder[i];
    ordered = fields[i]->FieldKind() == fkData && fields[i]->FSlot == p.Slot && !p.Descending &&
              (p.CaseInsensitive || !ci);
  }
  // A search through every record reads them all.
  CompleteRows(!ordered);
  if (ordered) {
    auto it = std::lower_bound(FRows.begin(), FRows.end(), values,
                               [this](const TRecordPtr& r, const QVariantList& key) { return CompareKey(*r, key) < 0; });
    // Every row equal on the key is checked, since the full match can be stricter than the order's
    // comparison.
    for (; it != FRows.end() && CompareKey(**it, values) == 0; ++it) {
      const int i = int(it - FRows.begin());
      if (matches(*ReadRowAt(i))) return i;
    }
    return -1;
  }
  for (int i = 0; i < int(FRows.size()); ++i)
    if (matches(*ReadRowAt(i))) return i;
  return -1;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  DoBeforeScroll();
  const QStringList names = SplitFieldNames(keyFields);
  // One field name takes the value as given; several take it as a list.
  const int index = FindRecord(names, names.size() == 1 ? QVariantList{keyValues} : keyValues.toList(), options);
  if (index < 0) return false;
  SetCurrentIndex(index);
  FBof = FEof = false;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
  return true;
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) {
  if (!Active()) return {};
  // A lookup field painted while the server is waited for finds what is read.
  if (FRowsToCome > 0 && tvdb::ServerWaiting()) return {};
  const QStringList names = SplitFieldNames(keyFields);
  const int index = FindRecord(names, names.size() == 1 ? QVariantList{keyValues} : keyValues.toList(), 0);
  if (index < 0) return {};
  // The result is read from the found row through a row scope, so the cursor does not move.
  TRowScope scope(this, index);
  return FieldValues(resultFields);
}

// -- filters --

void TDataSet::SetFilter(const QString& text) {
  std::shared_ptr<TFilterProgram> program;
  if (!text.trimmed().isEmpty()) {
    program = std::make_shared<TFilterProgram>();
    // A parse error raises before anything is assigned, so the old filter stays. Blank text clears
    // the program.
    program->Expression = tvdb::TFilterExpression::Parse(text);
  }
  FFilterText = text;
  FFilterProgram = program;
  if (FFiltered) ApplyFilterChange();
}

void TDataSet::SetFiltered(bool on) {
  if (FFiltered == on) return;
  FFiltered = on;
  ApplyFilterChange();
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
  if (FFilterOptions == options) return;
  FFilterOptions = options;
  if (FFiltered) ApplyFilterChange();
}

// A changed filter reloads the view from the start and goes to its first record.
void TDataSet::ApplyFilterChange() {
  if (!Active()) return;
  CheckBrowseMode();
  ReloadView(false);
  First();
}

// -- controls and events --

void TDataSet::DisableControls() {
  // Calls nest; the state at the outermost call is remembered.
  if (FDisableCount++ == 0) {
    FStateBeforeCalc = FState;
    FEnableDataSetChange = false;
  }
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  // Only the outermost call notifies: a state change when the state differs, and a data change
  // when the dataset was open before and still is.
  if (--FDisableCount == 0) {
    if (FStateBeforeCalc != FState) NotifyDataSources(TDataEvent::deUpdateState, 0);
    if (FStateBeforeCalc != dsInactive && FState != dsInactive) NotifyDataSources(TDataEvent::deDataSetChange, 0);
  }
}

// For deFieldChange, info carries the field pointer. Marking the record modified, recalculating
// the edit copy and OnChange all happen even while the controls are disabled; only the
// notification waits.
void TDataSet::DataEvent(TDataEvent event, qintptr info) {
  if (event == TDataEvent::deFieldChange) {
    auto* field = reinterpret_cast<TField*>(info);
    if (field->FieldKind() == fkData) FModified = true;
    if (FState != dsSetKey) {
      if (FCalcSlotCount > 0 && FAutoCalcFields && FEditRecord && field->FieldKind() == fkData)
        CalculateFields(*FEditRecord);
      if (field->OnChange) field->OnChange(field);
    }
  }
  if (FDisableCount == 0) NotifyDataSources(event, info);
}

void TDataSet::NotifyDataSources(TDataEvent event, qintptr info) {
  if (FDataSources.empty()) return;
  const std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* ds : sources) {
    // Walks a copy and skips sources removed by an earlier source's handler.
    if (std::find(FDataSources.begin(), FDataSources.end(), ds) == FDataSources.end()) continue;
    ds->DataEvent(event, info);
  }
}

void TDataSet::DoBeforeOpen() { if (BeforeOpen) BeforeOpen(this); }
void TDataSet::DoAfterOpen() { if (AfterOpen) AfterOpen(this); }
void TDataSet::DoBeforeClose() { if (BeforeClose) BeforeClose(this); }
void TDataSet::DoAfterClose() { if (AfterClose) AfterClose(this); }
void TDataSet::DoBeforeInsert() { if (BeforeInsert) BeforeInsert(this); }
void TDataSet::DoAfterInsert() { if (AfterInsert) AfterInsert(this); }
void TDataSet::DoBeforeEdit() { if (BeforeEdit) BeforeEdit(this); }
void TDataSet::DoAfterEdit() { if (AfterEdit) AfterEdit(this); }
void TDataSet::DoBeforePost() { if (BeforePost) BeforePost(this); }
void TDataSet::DoAfterPost() { if (AfterPost) AfterPost(this); }
void TDataSet::DoBeforeCancel() { if (BeforeCancel) BeforeCancel(this); }
void TDataSet::DoAfterCancel() { if (AfterCancel) AfterCancel(this); }
void TDataSet::DoBeforeDelete() { if (BeforeDelete) BeforeDelete(this); }
void TDataSet::DoAfterDelete() { if (AfterDelete) AfterDelete(this); }
void TDataSet::DoBeforeScroll() { if (BeforeScroll) BeforeScroll(this); }
void TDataSet::DoAfterScroll() { if (AfterScroll) AfterScroll(this); }
void TDataSet::DoOnNewRecord() { if (OnNewRecord) OnNewRecord(this); }
void TDataSet::DoOnCalcFields() { if (OnCalcFields) OnCalcFields(this); }

// -- rows for grids --

TDataSet::TRowScope::TRowScope(TDataSet* dataSet, int index)
    : FDataSet(dataSet), FSaved(dataSet->FReadRecord), FSavedIndex(dataSet->FReadIndex) {
  // Points reads at the row for the scope's lifetime, raising on an index outside the view. The
  // current row in edit state shows the edit copy, with read index -1 so PositionHint does not
  // take it for a stored row.
  if (index < 0 || index >= dataSet->RowCount()) dataSet->Error(dbtext::RecordNotFound());
  if (index == dataSet->FCurrent && dataSet->FState == dsEdit && dataSet->FEditRecord) {
    dataSet->FReadRecord = dataSet->FEditRecord.get();
    dataSet->FReadIndex = -1;
  } else {
    dataSet->FReadRecord = dataSet->ReadRowAt(index);
    dataSet->FReadIndex = index;
  }
}

// Puts back the read record and index that were active before, so scopes can nest.
TDataSet::TRowScope::~TRowScope() {
  if (!FDataSet) return;
  FDataSet->FReadRecord = FSaved;
  FDataSet->FReadIndex = FSavedIndex;
}

// Grids read any row's value or text through a row scope without moving the cursor.
QVariant TDataSet::RowValue(int index, TField* field) {
  TRowScope scope(this, index);
  return field->Value();
}

QString TDataSet::RowDisplayText(int index, TField* field) {
  TRowScope scope(this, index);
  return field->DisplayText();
}
