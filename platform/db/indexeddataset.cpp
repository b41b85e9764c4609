/*
 * Adds index order, key ranges, key search and master-detail following to TDataSet. ResolveIndex
 * turns the index settings (a field list, an index name or the default index) into FOrder, the
 * slot, direction and case rule of each key part. PrepareView and ApplyViewChange call it before
 * the view is rebuilt, and RecordInView then filters rows by the effective range. Search keys and
 * range values are converted to the slot types so that they compare like stored values. A private
 * TMasterLink forwards the master's notifications to MasterChanged, which turns the master's
 * current values into FMasterRange and reloads the view when they differ.
 */
#include "platform/db/indexeddataset.h"
#include "platform/db/dbtexts.h"

#include <algorithm>

// Forwards the master's notifications to the detail. Forget clears the back pointer, after which
// every handler does nothing.
class TIndexedDataSet::TMasterLink : public TDataLink {
 public:
  explicit TMasterLink(TIndexedDataSet* detail) : FDetail(detail) {}
  void Forget() { FDetail = nullptr; }

 protected:
  void ActiveChanged() override {
    if (FDetail) FDetail->MasterChanged();
  }
  // A null field means the whole record changed. Otherwise only a change to one of MasterFields
  // matters, matched without regard to case, so editing other master fields does not reload the
  // detail.
  void RecordChanged(TField* field) override {
    if (!FDetail) return;
    if (!field) {
      FDetail->MasterChanged();
      return;
    }
    for (const QString& n : SplitFieldNames(FDetail->FMasterFields))
      if (n.compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
        FDetail->MasterChanged();
        return;
      }
  }
  void DataSetChanged() override {
    if (FDetail) FDetail->MasterChanged();
  }
  void DataSetScrolled(int) override {
    if (FDetail) FDetail->MasterChanged();
  }
  // A pending edit in the detail is posted when the master asks for browse mode, but only while
  // the detail is open.
  void CheckBrowseMode() override {
    if (FDetail && FDetail->Active()) FDetail->CheckBrowseMode();
  }

 private:
  TIndexedDataSet* FDetail;
};

TIndexedDataSet::TIndexedDataSet(QObject* owner) : TDataSet(owner), FMasterLink(std::make_unique<TMasterLink>(this)) {}

TIndexedDataSet::~TIndexedDataSet() {
  // The subclass is gone: the link no longer calls back into this dataset.
  FMasterLink->Forget();
  FMasterLink->SetDataSource(nullptr);
}

// -- index --

const TIndexDef* TIndexedDataSet::DefaultIndex() const {
  // The first index marked ixPrimary wins. With none, and no other index setting, ResolveIndex
  // leaves FOrder empty.
  for (const TIndexDef& d : FIndexDefs.List())
    if (d.Options & ixPrimary) return &d;
  return nullptr;
}

// Every field of every index definition and of IndexFieldNames is requested, so ResolveIndex can
// find a slot for each; duplicates are not removed.
QStringList TIndexedDataSet::ExtraDataFields() const {
  QStringList names;
  for (const TIndexDef& d : FIndexDefs.List()) names << SplitFieldNames(d.Fields);
  names << SplitFieldNames(FIndexFieldNames);
  return names;
}

// IndexFieldNames takes priority over IndexName, which takes priority over the default index. With
// a field list, the key is those fields, but the order and options come from a matching index
// definition when one exists. Without one the order is the list with no options, so ascending and
// case-sensitive. The options apply to every part alike.
void TIndexedDataSet::ResolveIndex() {
  FOrder.clear();
  FKeyNames.clear();
  QStringList orderNames;
  TIndexOptions options = 0;
  if (!FIndexFieldNames.trimmed().isEmpty()) {
    FKeyNames = SplitFieldNames(FIndexFieldNames);
    const TIndexDef* d = FIndexDefs.GetIndexForFields(FIndexFieldNames, false);
    orderNames = d ? SplitFieldNames(d->Fields) : FKeyNames;
    options = d ? d->Options : 0;
  } else if (!FIndexName.isEmpty()) {
    const TIndexDef& d = FIndexDefs.Find(FIndexName);
    orderNames = FKeyNames = SplitFieldNames(d.Fields);
    options = d.Options;
  } else if (const TIndexDef* d = DefaultIndex()) {
    orderNames = FKeyNames = SplitFieldNames(d->Fields);
    options = d->Options;
  }
  for (const QString& name : orderNames) {
    const int slot = SlotOfName(name);
    // A key field without a slot is an error here; SetIndexFieldNames reopens the dataset so that
    // this does not happen.
    if (slot < 0) Error(dbtext::FieldNotFound());
    FOrder.push_back(TOrderPart{slot, bool(options & ixDescending), bool(options & ixCaseInsensitive)});
  }
}

void TIndexedDataSet::PrepareView() {
  ResolveIndex();
  // A range stored while closed holds raw values, so it is converted now that FOrder gives the
  // slot types.
  if (FRange.Active) FRange = TKeyRange{true, ConvertKey(FRange.Start), ConvertKey(FRange.End)};
  // The master range uses the master's current values as both start and end, so only rows whose
  // leading keys equal them pass.
  if (MasterSource() && MasterSource()->DataSet() && MasterSource()->DataSet()->Active() && !FMasterFields.isEmpty()) {
    const QVariantList v = ConvertKey(MasterValues());
    FMasterRange = TKeyRange{true, v, v};
  } else {
    FMasterRange = TKeyRange{};
  }
}

void TIndexedDataSet::ApplyViewChange(bool keepPosition) {
  if (!Active()) return;
  CheckBrowseMode();
  ResolveIndex();
  ReloadView(keepPosition);
  if (keepPosition) DataEvent(TDataEvent::deDataSetChange);
  else First();
}

void TIndexedDataSet::SetIndexName(const QString& name) {
  if (name == FIndexName && FIndexFieldNames.isEmpty()) return;
  // Looking the name up rejects an unknown index before any state changes. While closed, the name
  // is stored unchecked.
  if (Active() && !name.isEmpty()) FIndexDefs.Find(name);
  if (Active()) CheckBrowseMode();  // before anything changes: a post that fails keeps the index
  FIndexName = name;
  FIndexFieldNames.clear();
  FRange = TKeyRange{};
  ApplyViewChange(true);
}

void TIndexedDataSet::SetIndexFieldNames(const QString& names) {
  if (names == FIndexFieldNames && FIndexName.isEmpty()) return;
  if (Active()) CheckBrowseMode();  // a pending change is posted, whichever way the view changes
  FIndexFieldNames = names;
  FIndexName.clear();
  FRange = TKeyRange{};
  if (Active()) {
    for (const QString& n : SplitFieldNames(names))
      if (SlotOfName(n) < 0) {
        // A field outside the bound ones: reopen so that it gets a slot.
        const TBookmark bm = GetBookmark();
        Close();
        Open();
        // The bookmark is used only when it is still valid; otherwise the cursor stays where Open
        // left it.
        if (BookmarkValid(bm)) GotoBookmark(bm);
        return;
      }
  }
  ApplyViewChange(true);
}

// -- keys and ranges --

QVariant TIndexedDataSet::ConvertKeyValue(int part, const QVariant& value) const {
  // Null values and positions beyond the current key pass through unchanged.
  if (value.isNull() || part >= int(FOrder.size())) return value;
  const TSlotDef& def = SlotDefs()[size_t(FOrder[size_t(part)].Slot)];
  // A field of each type, without a dataset or a size, does the converting
  // (made once: a key search runs for every row of a recalculation).
  thread_local std::unique_ptr<TField> converters[int(ftGraphic) + 1];
  const int type = int(def.DataType);
  // Types outside the cached table get a temporary field on each call.
  if (type < 0 || type > int(ftGraphic)) {
    std::unique_ptr<TField> f(CreateFieldOfType(def.DataType, nullptr));
    f->SetSize(0);
    return f->ConvertValue(value);
  }
  std::unique_ptr<TField>& f = converters[type];
  if (!f) {
    f.reset(CreateFieldOfType(def.DataType, nullptr));
    f->SetSize(0);
  }
  return f->ConvertValue(value);
}

QVariantList TIndexedDataSet::ConvertKey(const QVariantList& values) const {
  QVariantList out;
  // Position i is converted with key part i's type, so {3, '12'} on the key (Type, Thickness)
  // converts each value to its own slot type.
  for (int i = 0; i < values.size(); ++i) out << ConvertKeyValue(i, values[i]);
  return out;
}

const TIndexedDataSet::TKeyRange& TIndexedDataSet::EffectiveRange() const {
  // While active, the master range replaces SetRange's range outright; the two are not combined.
  if (FMasterRange.Active) return FMasterRange;
  return FRange;
}

bool TIndexedDataSet::RecordInView(const TRecordData& rec) const {
  const TKeyRange& r = EffectiveRange();
  if (!r.Active) return true;
  // An empty Start or End leaves that side open.
  if (!r.Start.isEmpty() && CompareKey(rec, r.Start) < 0) return false;
  if (!r.End.isEmpty() && CompareKey(rec, r.End) > 0) return false;
  return true;
}

void TIndexedDataSet::SetRange(const QVariantList& startValues, const QVariantList& endValues) {
  if (Active()) CheckBrowseMode();
  // While closed, FOrder cannot be used, so the values are stored raw for PrepareView to convert,
  // and their count is checked only when open.
  const int keys = Active() ? int(FOrder.size()) : int(SplitFieldNames(FIndexFieldNames).size());
  if (Active() && (startValues.size() > keys || endValues.size() > keys))
    Error(dbtext::TooManyKeyValues());
  FRange = TKeyRange{true, Active() ? ConvertKey(startValues) : startValues, Active() ? ConvertKey(endValues) : endValues};
  if (Active()) {
    // A new range always moves to its first row, while CancelRange keeps the current record.
    ReloadView(false);
    First();
  }
}

void TIndexedDataSet::CancelRange() {
  if (!FRange.Active) return;
  if (Active()) CheckBrowseMode();
  FRange = TKeyRange{};
  if (Active()) {
    ReloadView(true);
    DataEvent(TDataEvent::deDataSetChange);
  }
}

int TIndexedDataSet::KeySearch(const QVariantList& key, bool nearest, bool* found) const {
  const auto& rows = Rows();
  // lower_bound relies on Rows being sorted by FOrder. It returns the first row not below the key,
  // so with duplicate keys the search lands on the first match.
  auto it = std::lower_bound(rows.begin(), rows.end(), key, [this, nearest](const TRecordPtr& r, const QVariantList& k) {
    return CompareKey(*r, k, nearest) < 0;
  });
  *found = it != rows.end() && CompareKey(**it, key, nearest) == 0;
  return int(it - rows.begin());
}

bool TIndexedDataSet::FindKey(const QVariantList& keyValues) {
  CheckBrowseMode();
  if (FOrder.empty()) Error(dbtext::NoIndex());
  // Fewer values than key parts are allowed. On a miss the cursor stays where it was.
  if (keyValues.size() > int(FOrder.size())) Error(dbtext::TooManyKeyValues());
  const QVariantList key = ConvertKey(keyValues);
  DoBeforeScroll();
  bool found = false;
  const int index = KeySearch(key, false, &found);
  if (!found) return false;
  SetCurrentIndex(index);
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
  return true;
}

void TIndexedDataSet::FindNearest(const QVariantList& keyValues) {
  CheckBrowseMode();
  if (FOrder.empty()) Error(dbtext::NoIndex());
  const QVariantList key = ConvertKey(keyValues);
  DoBeforeScroll();
  bool found = false;
  int index = KeySearch(key, true, &found);
  // A key above every row's key moves the cursor to the last row.
  if (index >= int(Rows().size())) index = int(Rows().size()) - 1;
  SetCurrentIndex(index);
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

void TIndexedDataSet::SetKey() {
  CheckBrowseMode();
  // A fresh record holds the search key, and FKeyRecord refers to it for as long as the state is
  // dsSetKey.
  FKeyBuffer = NewRecord();
  FKeyRecord = FKeyBuffer.get();
  SetState(dsSetKey);
}

QVariantList TIndexedDataSet::TakeSearchKey() {
  QVariantList key;
  if (State() == dsSetKey) {
    for (const TOrderPart& p : FOrder) key << FKeyBuffer->Values[size_t(p.Slot)];
    while (!key.isEmpty() && key.last().isNull()) key.removeLast();
    SetState(dsBrowse);
    FKeyRecord = nullptr;
  }
  return key;
}

bool TIndexedDataSet::GotoKey() { return FindKey(TakeSearchKey()); }

void TIndexedDataSet::GotoNearest() { FindNearest(TakeSearchKey()); }

// -- master-detail --

TDataSource* TIndexedDataSet::MasterSource() const { return FMasterLink->DataSource(); }

void TIndexedDataSet::SetMasterSource(TDataSource* source) {
  if (source && source->DataSet() == this) Error(dbtext::CircularLink());
  FMasterLink->SetDataSource(source);
  // Clearing the source recomputes the view at once, which drops the master range.
  if (!source) MasterChanged();
}

void TIndexedDataSet::SetMasterFields(const QString& names) {
  FMasterFields = names;
  MasterChanged();
}

QVariantList TIndexedDataSet::MasterValues() const {
  QVariantList values;
  TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  if (!master) return values;
  // Values come in MasterFields order and pair with the detail's key parts by position.
  for (const QString& n : SplitFieldNames(FMasterFields)) values << master->FieldByName(n)->Value();
  return values;
}

void TIndexedDataSet::MasterChanged() {
  if (!Active()) return;
  TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  TKeyRange wanted;
  if (master && master->Active() && !FMasterFields.isEmpty()) {
    const QVariantList v = ConvertKey(MasterValues());
    wanted = TKeyRange{true, v, v};
  }
  // Comparing Start alone is enough because the master range's Start and End are equal. A master
  // move that keeps the same key leaves the view and the cursor alone.
  if (wanted.Active == FMasterRange.Active && wanted.Start == FMasterRange.Start) return;
  CheckBrowseMode();
  FMasterRange = wanted;
  ReloadView(false);
  First();
}

void TIndexedDataSet::DoOnNewRecord() {
  if (FMasterRange.Active) {
    const QStringList keys = FKeyNames;
    // A new detail record gets the master's key values in its leading key fields, skipping null
    // values and key fields the dataset lacks.
    for (int i = 0; i < FMasterRange.Start.size() && i < keys.size(); ++i)
      if (TField* f = FindField(keys[i]); f && !FMasterRange.Start[i].isNull()) f->SetValue(FMasterRange.Start[i]);
  }
  TDataSet::DoOnNewRecord();
}
