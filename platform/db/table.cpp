#include "platform/db/table.h"
#include "platform/db/dbtexts.h"

#include "platform/db/security.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>

#include "platform/db/collation.h"
#include "platform/db/driver.h"
#include "platform/db/serverwait.h"
#include "platform/db/sqlitestore.h"
#include "platform/db/values.h"

using tvdb::QuoteIdent;

namespace {

// The rows a view reads with their values when it opens (a screen of a
// grid and more); a view of more reads how many there are, and the order of
// the others only when it goes past these.
constexpr int kFirstRows = 64;
// Records read by their identities in one statement.
constexpr int kReadRows = 64;

// Records and their values made in blocks of rows: two allocations a block
// instead of two a record; each record keeps its block alive. The values
// are made in place.
class TRecordMaker {
 public:
  explicit TRecordMaker(size_t width) : FWidth(width) {}
  // A new record whose values `fill(block, made)` makes in place at
  // block + made, one after another, counting them in `made` (what it made
  // before it failed goes with the block).
  template <class F>
  TRecordPtr Make(F&& fill) {
    if (!FBlock || FBlock->Records.size() == kRows) FBlock = std::make_shared<TBlock>(std::max<size_t>(FWidth, 1));
    QVariant* values = FBlock->Values + FBlock->Made;
    fill(FBlock->Values, FBlock->Made);
    TRecordData& rec = FBlock->Records.emplace_back();
    rec.Values = TValues(values, FWidth);
    return TRecordPtr(FBlock, &rec);
  }

 private:
  static constexpr size_t kRows = 256;
  struct TBlock {
    explicit TBlock(size_t width) : Values(static_cast<QVariant*>(::operator new(sizeof(QVariant) * kRows * width))) {
      Records.reserve(kRows);
    }
    ~TBlock() {
      for (size_t i = 0; i < Made; ++i) Values[i].~QVariant();
      ::operator delete(Values);
    }
    TBlock(const TBlock&) = delete;
    TBlock& operator=(const TBlock&) = delete;
    std::vector<TRecordData> Records;
    QVariant* Values;
    size_t Made = 0;  // values constructed
  };
  size_t FWidth;
  std::shared_ptr<TBlock> FBlock;
};

}  // namespace

struct TTable::TKeptLocks {
  QSet<qint64> Held;      // locked ahead; no Edit took them yet
  QSet<qint64> Fresh;     // of those, the rows read anew after they were locked
  QSet<qint64> Released;  // released by their edits, kept until the transaction ends
  qint64 Editing = 0;     // the record an edit of the cursor holds: never released with the others
  bool Queued = false;    // their release waits for the transaction's end
};


QString TableNameOfFile(const QString& fileName) { return QFileInfo(fileName).completeBaseName(); }

TTable::TTable(QObject* owner)
    : TDBDataSet(owner), FCursorId(NewCursorId()), FKept(std::make_shared<TKeptLocks>()) {}

// Quietly: the owner's handlers may already be gone.
TTable::~TTable() { CloseQuietly(); }

void TTable::SetTableName(const QString& name) {
  CheckInactive();
  FTableName = name;
}

void TTable::SetReadOnly(bool on) {
  CheckInactive();
  FReadOnly = on;
}

void TTable::SetExclusive(bool on) {
  CheckInactive();
  FExclusive = on;
}

QString TTable::FileName() const {
  if (!FFilePath.isEmpty()) return FFilePath;
  TDatabase* db = Database();
  if (!db || FTableName.isEmpty()) return {};
  return db->TableFilePath(FTableName);
}

bool TTable::Exists() const {
  const QString path = FileName();
  return !path.isEmpty() && Database()->Driver().TableExists(path);
}

QString TTable::QualifiedTable() const { return QStringLiteral("{S}.") + QuoteIdent(FInnerName); }

// ---- definitions ----

void TTable::ReadDefinitions(TDatabase* db, const QString& path) {
  const tvdb::TTableShape shape = db->Driver().ReadDefinitions(path, FieldDefs(), IndexDefs());
  FInnerName = shape.Inner;
  FRowId = shape.RowId;
  FRowVersion = shape.RowVersion;
}

tvdb::TTableShape TTable::Shape() const { return {FInnerName, FRowId, FRowVersion}; }

void TTable::TakeVersion(TRecordData& rec, const tvdb::TDriverStatement& st, int col) const {
  rec.RowVersion = quint32(st.Int64(col));
  // Known once the statement has run: a connection made again for it gives its generation.
  rec.RowEpoch = OpenDatabase()->Driver().Epoch();
}

QString TTable::Collate(bool caseInsensitive, TFieldType type) const {
  return OpenDatabase()->Driver().Collate(caseInsensitive, type);
}

void TTable::RequireTable(TDatabase* db, const QString& path) {
  if (!db->Driver().TableExists(path))
    throw EDBEngineError(DbiErr::NoSuchTable, dbtext::OnTable(dbtext::TableMissing(), path));
}

void TTable::InitFieldDefs() {
  if (Active()) return;
  TDatabase* db = ResolveDatabase();
  const QString path = db->TableFilePath(FTableName);
  RequireTable(db, path);
  ReadDefinitions(db, path);
}

void TTable::InitIndexDefs() { InitFieldDefs(); }

// ---- opening ----

void TTable::InternalOpen() {
  // A call queued during a wait may free the table: nothing of it is used after.
  const tvdb::TWaitOwner owner(this);
  TDatabase* db = ResolveDatabase();
  if (FTableName.isEmpty()) Error(dbtext::TableMissing());
  const QString path = db->TableFilePath(FTableName);
  RequireTable(db, path);
  // A protected table opens only with one of its passwords; a password
  // without the right to change it opens it read-only.
  const int rights = tvdb::SessionTableRights(db, path);
  if (rights == prvNone) tvdb::CheckTableAccess(db, path, false);
  FRightsReadOnly = rights >= 0 && (rights & prvModify) != prvModify;
  tvdb::TLockHolder holder;
  if (!db->Locks().TryUseTable(path, FCursorId, FExclusive, &holder))
    throw EDBEngineError(DbiErr::TableBusy,
                         dbtext::ByUser(dbtext::OnTable(dbtext::TableBusy(), path), holder.UserName));
  FUsing = true;
  FInsertTexts.clear();
  FUpdateTexts.clear();
  AttachToDatabase(db);
  FFilePath = path;
  ReadDefinitions(db, path);
}

void TTable::InternalClose() {
  TDatabase* db = OpenDatabase();
  FHoldsLock = false;
  FKept->Editing = 0;
  if (db && db->Connected()) {
    const QString path = FFilePath;
    const qint64 cursor = FCursorId;
    const bool using_ = FUsing;
    // Locks a transaction keeps go when it ends, with the others it keeps.
    const bool locked = FTookLocks && !db->InTransaction();
    if (FTookLocks && db->InTransaction()) ReleaseKeptLocksLater(db);
    db->ReleaseLater([db, path, cursor, using_, locked] {
      // One write of the registry for both (else one each).
      std::shared_ptr<void> batch;
      try {
        batch = db->Locks().Batch();
      } catch (const Exception&) {
      }
      if (locked) db->Locks().UnlockCursor(cursor);
      if (using_) db->Locks().ReleaseTable(path, cursor);
    });
  }
  DetachFromDatabase();
  FUsing = false;
  FTookLocks = false;
  FFilePath.clear();
}

// ---- reading ----

QString TTable::RangeWhere(QVariantList& binds) const {
  const TKeyRange& r = EffectiveRange();
  if (!r.Active) return {};
  auto col = [this](int i) {
    const TOrderPart& p = FOrder[size_t(i)];
    const TSlotDef& def = SlotDefs()[size_t(p.Slot)];
    return QuoteIdent(def.Name) + Collate(p.CaseInsensitive, def.DataType);
  };
  QStringList conds;
  int common = 0;
  while (common < r.Start.size() && common < r.End.size() && common < int(FOrder.size()) &&
         tvdb::CompareVariants(r.Start[common], r.End[common], FOrder[size_t(common)].CaseInsensitive) == 0) {
    if (r.Start[common].isNull()) {
      conds << col(common) + QStringLiteral(" IS NULL");
    } else {
      conds << col(common) + QStringLiteral(" = ?");
      binds << r.Start[common];
    }
    ++common;
  }
  // Lexicographic bounds on the rest, in the index's order (nulls first, descending flips).
  std::function<QString(int, const QVariantList&, bool)> lex = [&](int i, const QVariantList& key, bool lower) -> QString {
    if (i >= key.size() || i >= int(FOrder.size())) return QStringLiteral("1");
    const QVariant& k = key[i];
    const bool valueGreater = lower != FOrder[size_t(i)].Descending;
    QString beyond, eq;
    if (k.isNull()) {
      beyond = valueGreater ? col(i) + QStringLiteral(" IS NOT NULL") : QStringLiteral("0");
      eq = col(i) + QStringLiteral(" IS NULL");
    } else {
      if (valueGreater) {
        beyond = col(i) + QStringLiteral(" > ?");
      } else {
        beyond = QStringLiteral("(") + QuoteIdent(SlotDefs()[size_t(FOrder[size_t(i)].Slot)].Name) +
                 QStringLiteral(" IS NULL OR ") + col(i) + QStringLiteral(" < ?)");
      }
      binds << k;
      eq = col(i) + QStringLiteral(" = ?");
      binds << k;
    }
    const QString rest = lex(i + 1, key, lower);
    if (rest == u"1") return QStringLiteral("(%1 OR %2)").arg(beyond, eq);
    return QStringLiteral("(%1 OR (%2 AND %3))").arg(beyond, eq, rest);
  };
  if (common < r.Start.size()) conds << lex(common, r.Start, true);
  if (common < r.End.size()) conds << lex(common, r.End, false);
  return conds.join(QStringLiteral(" AND "));
}

std::vector<TFieldType> TTable::SlotTypes() const {
  std::vector<TFieldType> types;
  types.reserve(SlotDefs().size());
  for (const TSlotDef& d : SlotDefs()) types.push_back(d.DataType);
  return types;
}

quint64 TTable::PlanColumns(QStringList& cols, std::vector<int>& columnOfSlot) const {
  const auto& slotDefs = SlotDefs();
  columnOfSlot.assign(slotDefs.size(), -1);
  quint64 pending = 0;
  for (size_t i = 0; i < slotDefs.size(); ++i) {
    if (IsBlobFieldType(slotDefs[i].DataType) && i < 64) {
      pending |= quint64(1) << i;
      continue;
    }
    columnOfSlot[i] = int(cols.size());
    cols << QuoteIdent(slotDefs[i].Name);
  }
  return pending;
}

QString TTable::ViewSql(const QString& cols, QVariantList& binds, bool ordered) const {
  const auto& slotDefs = SlotDefs();
  QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols, QualifiedTable());
  const QString where = RangeWhere(binds);
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  if (!ordered) return sql;
  QStringList order;
  for (const TOrderPart& p : FOrder)
    order << QuoteIdent(slotDefs[size_t(p.Slot)].Name) + Collate(p.CaseInsensitive, slotDefs[size_t(p.Slot)].DataType) +
                 (p.Descending ? QStringLiteral(" DESC") : QString());
  order << FRowId;
  return sql + QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
}

void TTable::InternalLoad(std::vector<TRecordPtr>& rows) {
  const tvdb::TWaitOwner owner(this);
  TDatabase* db = OpenDatabase();
  const auto& slotDefs = SlotDefs();
  QStringList cols{FRowId};
  if (!FRowVersion.isEmpty()) cols << FRowVersion;  // column 1
  std::vector<int> columnOfSlot;
  const quint64 pending = PlanColumns(cols, columnOfSlot);
  QVariantList binds;
  QString sql = ViewSql(cols.join(QStringLiteral(", ")), binds, true);
  // A filter looks at every record: its view is read whole.
  const bool whole = FilterActive();
  if (!whole) sql += QStringLiteral(" LIMIT %1").arg(kFirstRows + 1);
  auto st = db->Driver().Prepare(FFilePath, sql);
  for (int i = 0; i < binds.size(); ++i) st->Bind(i + 1, binds[i]);
  TRecordMaker maker(slotDefs.size());
  const std::vector<TFieldType> types = SlotTypes();
  while (st->Step()) {
    TRecordPtr rec = maker.Make([&](QVariant* values, size_t& made) {
      st->MakeValues(columnOfSlot.data(), types.data(), types.size(), values, made);
    });
    rec->Id = st->Int64(0);
    if (!FRowVersion.isEmpty()) TakeVersion(*rec, *st, 1);
    rec->PendingBlobs = pending;
    rows.push_back(std::move(rec));
  }
  st.reset();
  // Which records the view has is known as of now (see ChangedMeanwhile).
  FViewEpoch = db->Driver().Epoch();
  FViewChanged = false;
  if (whole || int(rows.size()) <= kFirstRows) return;
  // A larger view: how many records it has; the rest are read when the
  // view goes past the first ones.
  qint64 total = 0;
  ReadViewSize(&total, &FViewLast);
  SetRowsToCome(int(std::max<qint64>(total - qint64(rows.size()), 0)));
}

void TTable::ReadViewSize(qint64* count, qint64* last) {
  // Where rows can lapse, the last row too: a row added since has a later one.
  const bool lapses = !FRowVersion.isEmpty();
  QVariantList binds;
  auto st = OpenDatabase()->Driver().Prepare(
      FFilePath, ViewSql(lapses ? QStringLiteral("count(*), max(%1)").arg(FRowId) : QStringLiteral("count(*)"), binds, false));
  for (int i = 0; i < binds.size(); ++i) st->Bind(i + 1, binds[i]);
  *count = *last = 0;
  if (!st->Step()) return;
  *count = st->Int64(0);
  if (lapses) *last = st->Int64(1);
}

void TTable::InternalLoadRest(std::vector<TRecordPtr>& rows, int count, bool withValues) {
  const tvdb::TWaitOwner owner(this);
  // The identity and the order's keys of every record of the view, the
  // values coming when a record is first used; or all of them.
  const auto& slotDefs = SlotDefs();
  QStringList cols{FRowId};
  std::vector<int> columnOfSlot(slotDefs.size(), -1);
  quint64 pending = 0;
  const bool versions = withValues && !FRowVersion.isEmpty();
  if (versions) cols << FRowVersion;  // column 1
  if (withValues) {
    pending = PlanColumns(cols, columnOfSlot);
  } else {
    for (const TOrderPart& p : FOrder) {
      if (columnOfSlot[size_t(p.Slot)] >= 0) continue;
      columnOfSlot[size_t(p.Slot)] = int(cols.size());
      cols << QuoteIdent(slotDefs[size_t(p.Slot)].Name);
    }
    for (size_t i = 0; i < slotDefs.size() && i < 64; ++i)
      if (IsBlobFieldType(slotDefs[i].DataType)) pending |= quint64(1) << i;
  }
  QVariantList binds;
  auto st = OpenDatabase()->Driver().Prepare(FFilePath, ViewSql(cols.join(QStringLiteral(", ")), binds, true));
  for (int i = 0; i < binds.size(); ++i) st->Bind(i + 1, binds[i]);
  // The view is read anew from the start: the first records keep their
  // places, the others follow in the order they have now. While the first
  // come as they were, in their order, none of them can come again.
  const size_t first = rows.size();
  QSet<qint64> known;
  size_t inOrder = 0;
  auto isKnown = [&](qint64 id) {
    if (known.isEmpty()) {
      if (inOrder == first) return false;
      if (rows[inOrder]->Id == id) {
        ++inOrder;
        return true;
      }
      for (size_t k = 0; k < first; ++k) known.insert(rows[k]->Id);
    }
    return known.contains(id);
  };
  rows.reserve(first + size_t(count));
  TRecordMaker maker(slotDefs.size());
  const std::vector<TFieldType> types = SlotTypes();
  qint64 seen = 0, last = 0;
  try {
    while (st->Step()) {
      const qint64 id = st->Int64(0);
      ++seen;
      last = std::max(last, id);
      if (isKnown(id)) continue;
      TRecordPtr rec = maker.Make([&](QVariant* values, size_t& made) {
        st->MakeValues(columnOfSlot.data(), types.data(), types.size(), values, made);
      });
      rec->Id = id;
      if (versions) TakeVersion(*rec, *st, 1);
      rec->PendingBlobs = pending;
      rec->Unread = !withValues;
      rows.push_back(std::move(rec));
    }
  } catch (const tvdb::EFreedDuringWait&) {
    throw;
  } catch (...) {
    rows.resize(first);  // the view as it was: read again when next needed
    throw;
  }
  st.reset();
  // A view told before the lapse of the server's locks that has another
  // number of records now, or a later last one, was changed meanwhile.
  if (FViewEpoch != 0 && FViewEpoch != OpenDatabase()->Driver().Epoch() &&
      (seen != qint64(first) + count || last != FViewLast))
    FViewChanged = true;
  // Records deleted since the view was opened leave empty places, which
  // behave as deleted records; the number of records never drops under what
  // the view has told.
  while (rows.size() < first + size_t(count)) {
    auto gone = std::make_shared<TRecordData>();
    gone->Values = TValues(slotDefs.size());
    gone->Id = --FVanished;
    rows.push_back(std::move(gone));
  }
}

void TTable::ReadRowsOf(const std::vector<TRecordData*>& records, const QString& columns,
                        const std::function<void(int index, TRecordData& rec, tvdb::TDriverStatement& st)>& row) {
  QStringList marks;
  for (int i = 0; i < kReadRows; ++i) marks << QStringLiteral("?");
  const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                          .arg(FRowId, columns, QualifiedTable(), marks.join(QStringLiteral(", ")));
  tvdb::TDriver& driver = OpenDatabase()->Driver();
  std::vector<std::pair<qint64, int>> byId;
  for (size_t start = 0; start < records.size(); start += kReadRows) {
    byId.clear();
    for (size_t k = start; k < records.size() && k < start + kReadRows; ++k)
      if (records[k]->Id > 0) byId.emplace_back(records[k]->Id, int(k));
    if (byId.empty()) continue;
    auto st = driver.Prepare(FFilePath, sql);
    for (int i = 0; i < kReadRows; ++i) st->Bind(i + 1, i < int(byId.size()) ? QVariant(byId[size_t(i)].first) : QVariant());
    std::sort(byId.begin(), byId.end());
    while (st->Step()) {
      const qint64 id = st->Int64(0);
      auto it = std::lower_bound(byId.begin(), byId.end(), std::pair<qint64, int>(id, -1));
      for (; it != byId.end() && it->first == id; ++it) row(it->second, *records[size_t(it->second)], *st);
    }
  }
}

std::vector<bool> TTable::ReadRows(const std::vector<TRecordData*>& records, bool checkIdentity, bool withBlobs) {
  const auto& slotDefs = SlotDefs();
  QStringList cols;
  std::vector<int> columnOfSlot;
  quint64 pending = PlanColumns(cols, columnOfSlot);
  if (withBlobs) {
    for (size_t i = 0; i < slotDefs.size() && i < 64; ++i) {
      if (!(pending & (quint64(1) << i))) continue;
      columnOfSlot[i] = int(cols.size());
      cols << QuoteIdent(slotDefs[i].Name);
    }
    pending = 0;
  }
  std::vector<bool> read(records.size(), false);
  // The row's version comes with its values (last, after the row id and them).
  const int versionCol = FRowVersion.isEmpty() ? -1 : int(cols.size()) + 1;
  if (versionCol > 0) cols << FRowVersion;
  if (cols.isEmpty()) cols << FRowId;
  // What tells the record: its primary key (of a record not yet read, the
  // part of it the view's order holds).
  const TIdentity identity = checkIdentity ? Identity() : TIdentity();
  std::vector<bool> orderSlot(slotDefs.size(), false);
  for (const TOrderPart& p : FOrder) orderSlot[size_t(p.Slot)] = true;
  ReadRowsOf(records, cols.join(QStringLiteral(", ")), [&](int index, TRecordData& rec, tvdb::TDriverStatement& st) {
    if (identity.Primary) {
      for (int s : identity.Slots) {
        if (rec.Unread && !orderSlot[size_t(s)]) continue;
        const int col = columnOfSlot[size_t(s)];
        if (col < 0) continue;
        const QVariant v = st.Value(col + 1, slotDefs[size_t(s)].DataType);
        const QVariant& had = rec.Values[size_t(s)];
        if (v.isNull() != had.isNull() ||
            (!v.isNull() && tvdb::CompareVariants(v, had, identity.CaseInsensitive) != 0))
          return;
      }
    }
    for (size_t i = 0; i < slotDefs.size(); ++i) {
      if (columnOfSlot[i] >= 0) st.Read(columnOfSlot[i] + 1, slotDefs[i].DataType, rec.Values[i]);
      else rec.Values[i] = QVariant();
    }
    if (versionCol > 0) TakeVersion(rec, st, versionCol);
    rec.PendingBlobs = pending;
    rec.Unread = false;
    read[size_t(index)] = true;
  });
  return read;
}

void TTable::InternalReadRecords(const std::vector<TRecordData*>& records) {
  const tvdb::TWaitOwner owner(this);
  ReadRows(records, true);
}

void TTable::ReadRecord(TRecordData& rec, bool* found) {
  const auto& slotDefs = SlotDefs();
  QStringList cols;
  std::vector<int> columnOfSlot;
  const quint64 pending = PlanColumns(cols, columnOfSlot);
  const int versionCol = FRowVersion.isEmpty() ? -1 : int(cols.size());
  if (versionCol >= 0) cols << FRowVersion;
  if (cols.isEmpty()) cols << FRowId;
  auto st = OpenDatabase()->Driver().Prepare(
      FFilePath, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(cols.join(QStringLiteral(", ")), QualifiedTable(), FRowId));
  st->Bind(1, rec.Id);
  *found = st->Step();
  if (!*found) return;
  for (size_t i = 0; i < slotDefs.size(); ++i) {
    if (columnOfSlot[i] >= 0) st->Read(columnOfSlot[i], slotDefs[i].DataType, rec.Values[i]);
    else rec.Values[i] = QVariant();
  }
  if (versionCol >= 0) TakeVersion(rec, *st, versionCol);
  rec.PendingBlobs = pending;
}

TTable::TIdentity TTable::Identity() const {
  TIdentity id;
  for (const TIndexDef& d : IndexDefs().List()) {
    if (!(d.Options & ixPrimary)) continue;
    for (const QString& name : SplitFieldNames(d.Fields)) {
      const int slot = SlotOfName(name);
      if (slot >= 0) id.Slots.push_back(slot);
    }
    id.Primary = !id.Slots.empty();
    id.CaseInsensitive = d.Options & ixCaseInsensitive;
    if (id.Primary) return id;
  }
  id.Slots.clear();
  const auto& defs = SlotDefs();
  for (size_t i = 0; i < defs.size(); ++i)
    if (!IsBlobFieldType(defs[i].DataType)) id.Slots.push_back(int(i));
  return id;
}

bool TTable::SameIdentity(const TIdentity& id, const TRecordData& a, const TRecordData& b) const {
  for (int slot : id.Slots) {
    const QVariant& x = a.Values[size_t(slot)];
    const QVariant& y = b.Values[size_t(slot)];
    if (x.isNull() != y.isNull()) return false;
    if (!x.isNull() && tvdb::CompareVariants(x, y, id.CaseInsensitive) != 0) return false;
  }
  return true;
}

bool TTable::ReadSameRecord(const TRecordData& rec, TRecordData& fresh, bool checkIdentity) {
  fresh.Id = rec.Id;
  fresh.Values = TValues(rec.Values.size());
  bool found = false;
  ReadRecord(fresh, &found);
  return found && (!checkIdentity || SameIdentity(Identity(), rec, fresh));
}

void TTable::InternalFetchBlob(TRecordData& rec, int slot) {
  const tvdb::TWaitOwner owner(this);
  if (!OpenDatabase() || rec.Id <= 0) return;
  const TSlotDef& def = SlotDefs()[size_t(slot)];
  const quint64 bit = slot < 64 ? quint64(1) << slot : 0;
  // The same value of the rows after this one in the view that still want
  // it comes in the same read (a grid's screen, a run through the rows).
  std::vector<TRecordData*> batch{&rec};
  const int at = PositionHint(&rec);
  if (at >= 0 && bit) {
    for (int i = at + 1; i < at + kReadRows; ++i) {
      TRecordData* r = LoadedRowAt(i);
      if (!r) break;
      if (!r->Unread && r->Id > 0 && (r->PendingBlobs & bit)) batch.push_back(r);
    }
  }
  // A record this cursor holds locked was read anew when the lock was taken;
  // any other is checked to be still the record whose value is asked for.
  const TIdentity id = Identity();
  QStringList cols{QuoteIdent(def.Name)};
  for (int s : id.Slots) cols << QuoteIdent(SlotDefs()[size_t(s)].Name);
  for (TRecordData* r : batch) r->Values[size_t(slot)] = QVariant();
  ReadRowsOf(batch, cols.join(QStringLiteral(", ")), [&](int, TRecordData& r, tvdb::TDriverStatement& st) {
    if (!(FHoldsLock && FLockedId == r.Id)) {
      TRecordData stored;
      stored.Values = TValues(r.Values.size());
      for (size_t i = 0; i < id.Slots.size(); ++i) {
        const int s = id.Slots[i];
        st.Read(int(i) + 2, SlotDefs()[size_t(s)].DataType, stored.Values[size_t(s)]);
      }
      if (!SameIdentity(id, r, stored)) return;
    }
    st.Read(1, def.DataType, r.Values[size_t(slot)]);
  });
  for (TRecordData* r : batch)
    if (r != &rec) r->PendingBlobs &= ~bit;
}

QVariantList TTable::ReadStoredRecord() {
  const tvdb::TWaitOwner owner(this);
  QVariantList values;
  TRecordData* cur = State() == dsInsert ? nullptr : CurrentRecord();
  if (!cur || !OpenDatabase()) return values;
  QStringList cols;
  for (const TFieldDef& d : FieldDefs().List()) cols << QuoteIdent(d.Name);
  if (cols.isEmpty()) return values;
  auto st = OpenDatabase()->Driver().Prepare(
      FFilePath, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(cols.join(QStringLiteral(", ")), QualifiedTable(), FRowId));
  st->Bind(1, cur->Id);
  if (!st->Step()) return values;
  for (int i = 0; i < FieldDefs().Count(); ++i) values << st->Value(i, FieldDefs().Items(i).DataType);
  return values;
}

void TTable::GotoCurrent(TTable* table) {
  CheckBrowseMode();
  table->CheckBrowseMode();
  if (table->FileName().compare(FileName(), Qt::CaseInsensitive) != 0)
    Error(dbtext::RecordNotFound());
  const TBookmark bm = table->GetBookmark();
  int index = bm.IsValid() ? IndexOfId(bm.Id()) : -1;
  if (index < 0 && bm.IsValid()) {
    ReloadView(true);  // a record this cursor has not seen yet
    index = IndexOfId(bm.Id());
  }
  if (index < 0) Error(dbtext::RecordNotFound());
  ScrollTo(index);
}

// ---- locks ----

void TTable::LockRecord(qint64 id) {
  TDatabase* db = OpenDatabase();
  tvdb::TRecordLocks& locks = db->Locks();
  FTookLocks = true;
  db->WaitForLock(
      [&](QString* user, bool* own) {
        tvdb::TLockHolder holder;
        if (locks.TryLockRecord(FFilePath, id, FCursorId, &holder)) return true;
        *user = holder.UserName;
        *own = holder.SessionId == locks.SessionId();
        return false;
      },
      FFilePath);
  FHoldsLock = true;
  FLockedId = id;
  FKept->Editing = id;
}

void TTable::UnlockRecord(qint64 id) {
  FHoldsLock = false;
  if (FKept->Editing == id) FKept->Editing = 0;
  TDatabase* db = OpenDatabase();
  if (!db || !db->Connected()) return;
  if (db->InTransaction()) {
    FKept->Released.insert(id);
    ReleaseKeptLocksLater(db);
    return;
  }
  db->Locks().UnlockRecord(FFilePath, id, FCursorId);
}

void TTable::ReleaseKeptLocksLater(TDatabase* db) {
  if (FKept->Queued) return;
  FKept->Queued = true;
  db->ReleaseLater([db, path = FFilePath, cursor = FCursorId, kept = FKept] {
    kept->Queued = false;
    QSet<qint64> ids = std::exchange(kept->Released, {});
    ids.unite(std::exchange(kept->Held, {}));
    kept->Fresh.clear();
    if (kept->Editing == 0) {
      // Every lock of the cursor, in one statement.
      db->Locks().UnlockCursor(cursor);
      return;
    }
    for (qint64 id : std::as_const(ids))
      if (id != kept->Editing) db->Locks().UnlockRecord(path, id, cursor);
  });
}

bool TTable::TakeLockFromAhead(const TRecordData& rec, bool* fresh) {
  if (!FKept->Held.remove(rec.Id)) return false;
  *fresh = FKept->Fresh.remove(rec.Id);
  FHoldsLock = true;
  FLockedId = rec.Id;
  FKept->Editing = rec.Id;
  return true;
}

void TTable::TakeLocksAhead(int index) {
  TDatabase* db = OpenDatabase();
  std::vector<TRecordData*> rows;
  QList<qint64> ids;
  const int end = std::min(RecordCount(), index + FLockAhead);
  for (int i = index; i < end; ++i) {
    TRecordData* r = KnownRowAt(i);
    if (r->Id <= 0 || FKept->Held.contains(r->Id) || (FHoldsLock && FLockedId == r->Id)) continue;
    rows.push_back(r);
    ids << r->Id;
  }
  QList<qint64> taken;
  FTookLocks = true;
  db->Locks().TryLockRecords(FFilePath, ids, FCursorId, taken);
  if (taken.isEmpty()) return;
  const QSet<qint64> takenSet(taken.begin(), taken.end());
  FKept->Held.unite(takenSet);
  ReleaseKeptLocksLater(db);
  // Read anew now that they are locked: as stored, and no other program can
  // change them before this cursor's Edit. Their memos come too: edits that
  // run through the rows read them.
  std::vector<TRecordData*> locked;
  for (TRecordData* r : rows)
    if (takenSet.contains(r->Id)) locked.push_back(r);
  const std::vector<bool> read = ReadRows(locked, Identity().Primary, true);
  for (size_t k = 0; k < locked.size(); ++k)
    if (read[k]) FKept->Fresh.insert(locked[k]->Id);
}

void TTable::InternalEdit(TRecordData& rec) {
  const tvdb::TWaitOwner owner(this);
  bool locked = false;
  bool fresh = false;
  if (FLockAhead > 1 && OpenDatabase()->InTransaction()) {
    locked = TakeLockFromAhead(rec, &fresh);
    const int at = locked ? -1 : PositionHint(&rec);
    if (at >= 0) {
      TakeLocksAhead(at);
      locked = TakeLockFromAhead(rec, &fresh);
    }
  }
  if (fresh) return;  // locked, then read as stored
  if (!locked) LockRecord(rec.Id);
  // The record as stored now; with a primary index it must still be the
  // same record, else it was deleted (and its row given to another).
  TRecordData stored;
  bool same = false;
  try {
    same = ReadSameRecord(rec, stored, Identity().Primary);
  } catch (const tvdb::EFreedDuringWait&) {
    throw;
  } catch (...) {
    UnlockRecord(rec.Id);
    throw;
  }
  if (!same) {
    UnlockRecord(rec.Id);
    throw EDBEngineError(DbiErr::RecDeleted, dbtext::OnTable(dbtext::RecordDeleted(), FFilePath));
  }
  rec.Values = stored.Values;
  rec.PendingBlobs = stored.PendingBlobs;
  rec.RowVersion = stored.RowVersion;
  rec.RowEpoch = stored.RowEpoch;
}

void TTable::InternalReleaseEdit(TRecordData& rec) {
  const tvdb::TWaitOwner owner(this);
  if (FHoldsLock) UnlockRecord(FLockedId);
}

// ---- writing ----

bool TTable::LockLost(QString* user, bool* former) {
  const tvdb::TWaitOwner owner(this);
  TDatabase* db = OpenDatabase();
  if (!db || !db->Connected() || (!FHoldsLock && !FUsing)) return false;
  tvdb::TLockHolder holder;
  if (!db->Locks().LockLost(FFilePath, FHoldsLock ? FLockedId : 0, FCursorId, &holder)) return false;
  // The program's own former connection is no other user.
  if (user) *user = holder.FormerSession ? QString() : holder.UserName;
  if (former) *former = holder.FormerSession;
  return true;
}

void TTable::CheckLocksKept() {
  QString user;
  bool former = false;
  if (!LockLost(&user, &former)) return;
  const QString text = former ? (FHoldsLock ? dbtext::RecordHeldByFormerSession() : dbtext::TableHeldByFormerSession())
                              : (FHoldsLock ? dbtext::RecordTakenMeanwhile() : dbtext::TableTakenMeanwhile());
  // Another user had it: what the window shows may no longer be stored.
  if (!former) ReloadAfterRefusal();
  throw EDBEngineError(DbiErr::LockLost, dbtext::ByUser(dbtext::OnTable(text, FFilePath), user));
}

void TTable::RaiseChangedMeanwhile(bool deleting) {
  ReloadAfterRefusal();
  throw EDBEngineError(DbiErr::LockLost,
                       dbtext::OnTable(deleting ? dbtext::DeletedRecordChangedMeanwhile() : dbtext::RecordChangedMeanwhile(),
                                       FFilePath));
}

bool TTable::ReadBeforeLapse(const TRecordData& rec) const {
  return !FRowVersion.isEmpty() && rec.RowEpoch != 0 && rec.RowEpoch != OpenDatabase()->Driver().Epoch();
}

bool TTable::ChangedMeanwhile(bool wholeView) {
  const tvdb::TWaitOwner owner(this);
  TDatabase* db = OpenDatabase();
  if (!db || !db->Connected() || FRowVersion.isEmpty()) return false;
  // Made again first, so that a loss not noticed yet counts.
  db->Driver().MakeSureConnected();
  const quint32 epoch = db->Driver().Epoch();
  // The records of the view as read before the lapse: one that another
  // program added to its range, or took from it, meanwhile is a change too.
  const bool viewBefore = wholeView && FViewEpoch != 0 && FViewEpoch != epoch && !FilterActive();
  if (viewBefore && (FViewChanged || ViewRecordsChanged())) {
    FViewChanged = true;
    return true;
  }
  std::vector<TRecordData*> records;
  if (wholeView) {
    for (int i = 0; TRecordData* r = LoadedRowAt(i); ++i)
      if (!r->Unread && r->Id > 0 && ReadBeforeLapse(*r)) records.push_back(r);
  } else if (TRecordData* r = State() == dsInsert ? nullptr : CurrentRecord(); r && r->Id > 0 && ReadBeforeLapse(*r)) {
    records.push_back(r);
  }
  if (!records.empty()) {
    std::vector<bool> same(records.size(), false);
    ReadRowsOf(records, FRowVersion, [&](int index, TRecordData& rec, tvdb::TDriverStatement& st) {
      same[size_t(index)] = quint32(st.Int64(1)) == rec.RowVersion;
    });
    if (std::find(same.begin(), same.end(), false) != same.end()) return true;
  }
  for (TRecordData* r : records) r->RowEpoch = epoch;
  if (viewBefore) FViewEpoch = epoch;
  return false;
}

bool TTable::ViewRecordsChanged() {
  // A view read in part knows how many records its range had, and the last.
  if (ViewInPart()) {
    qint64 count = 0, last = 0;
    ReadViewSize(&count, &last);
    return count != RecordCount() || last != FViewLast;
  }
  QVariantList binds;
  auto st = OpenDatabase()->Driver().Prepare(FFilePath, ViewSql(FRowId, binds, false));
  for (int i = 0; i < binds.size(); ++i) st->Bind(i + 1, binds[i]);
  int stored = 0;
  while (st->Step()) {
    if (IndexOfId(st->Int64(0)) < 0) return true;
    ++stored;
  }
  int shown = 0;
  for (int i = 0; TRecordData* r = LoadedRowAt(i); ++i)
    if (r->Id > 0) ++shown;
  return stored != shown;
}

void TTable::InternalPost(const TRecordPtr& recPtr, const TRecordData* old) {
  const tvdb::TWaitOwner owner(this);
  CheckLocksKept();
  TRecordData& rec = *recPtr;
  TDatabase* db = OpenDatabase();
  tvdb::TDriver& driver = db->Driver();
  const auto& slotDefs = SlotDefs();
  const size_t count = slotDefs.size();
  // The statement text depends only on which slots take part; it is kept per
  // slot set (and the statement itself in the connection's cache).
  QVarLengthArray<bool, 64> used(qsizetype(count), false);
  // Up to 63 slots the key is a bit mask; beyond, the text is made anew.
  const bool cacheable = count < 63;
  if (!old) {
    int autoSlot = -1;
    quint64 mask = 0;
    for (size_t i = 0; i < count; ++i) {
      if (slotDefs[i].DataType == ftAutoInc && rec.Values[i].isNull()) {
        autoSlot = int(i);
      } else if (!rec.Values[i].isNull()) {
        used[qsizetype(i)] = true;
        if (cacheable) mask |= quint64(1) << i;
      }
    }
    QString local;
    QString& sql = cacheable ? FInsertTexts[(mask << 1) | quint64(autoSlot >= 0 ? 1 : 0)] : local;
    if (sql.isEmpty()) {
      QStringList cols, vals;
      for (size_t i = 0; i < count; ++i) {
        if (int(i) == autoSlot) {
          cols << QuoteIdent(slotDefs[i].Name);
          vals << QStringLiteral("(SELECT coalesce(max(%1), 0) + 1 FROM %2)").arg(QuoteIdent(slotDefs[i].Name), QualifiedTable());
        } else if (used[qsizetype(i)]) {
          cols << QuoteIdent(slotDefs[i].Name);
          vals << QStringLiteral("?");
        }
      }
      sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QualifiedTable())
                           : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(QualifiedTable(), cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
      sql += driver.InsertReturning(Shape());
    }
    auto st = driver.Prepare(FFilePath, sql);
    int param = 0;
    for (size_t i = 0; i < count; ++i)
      if (used[qsizetype(i)]) st->Bind(++param, rec.Values[i]);
    // A row comes back only where the insert returns its id and version.
    if (st->Step()) {
      if (!FRowVersion.isEmpty()) TakeVersion(rec, *st, 1);
      while (st->Step()) {
      }
    }
    rec.Id = st->InsertedId();
    if (autoSlot >= 0) {
      auto rd = driver.Prepare(FFilePath, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                              .arg(QuoteIdent(slotDefs[size_t(autoSlot)].Name), QualifiedTable(), FRowId));
      rd->Bind(1, rec.Id);
      if (rd->Step()) rd->Read(0, ftAutoInc, rec.Values[size_t(autoSlot)]);
    }
    return;
  }
  quint64 mask = 0;
  bool any = false;
  for (size_t i = 0; i < count; ++i) {
    const quint64 bit = i < 64 ? quint64(1) << i : 0;
    if (rec.PendingBlobs & bit) continue;  // never read, so unchanged
    const QVariant& nv = rec.Values[i];
    const QVariant& ov = old->Values[i];
    if (!(old->PendingBlobs & bit) && ov.isNull() == nv.isNull() && tvdb::CompareVariants(ov, nv, false) == 0) continue;
    used[qsizetype(i)] = true;
    mask |= bit;
    any = true;
  }
  // The row as it was read, where its version is known: another program
  // may have written it while the connection was lost and no lock held it.
  const bool versioned = !FRowVersion.isEmpty() && old->RowEpoch != 0;
  auto update = [&](bool matchVersion) {
    const quint64 key = mask | (matchVersion ? quint64(1) << 63 : 0);
    QString local;
    QString& sql = cacheable ? FUpdateTexts[key] : local;
    if (sql.isEmpty()) {
      QStringList sets;
      for (size_t i = 0; i < count; ++i)
        if (used[qsizetype(i)]) sets << QuoteIdent(slotDefs[i].Name) + QStringLiteral(" = ?");
      sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(QualifiedTable(), sets.join(QStringLiteral(", ")), FRowId);
      if (matchVersion) sql += QStringLiteral(" AND %1 = ?").arg(FRowVersion);
      if (!FRowVersion.isEmpty()) sql += QStringLiteral(" RETURNING ") + FRowVersion;
    }
    auto st = driver.Prepare(FFilePath, sql);
    int param = 0;
    for (size_t i = 0; i < count; ++i)
      if (used[qsizetype(i)]) st->Bind(++param, rec.Values[i]);
    st->Bind(++param, rec.Id);
    // As text: the server reads it as a version of its own kind.
    if (matchVersion) st->Bind(++param, QString::number(old->RowVersion));
    if (st->Step()) {
      TakeVersion(rec, *st, 0);
      while (st->Step()) {
      }
    }
    return st->Changes() > 0;
  };
  if (any && !update(versioned)) {
    if (versioned && ReadBeforeLapse(*old)) RaiseChangedMeanwhile(false);
    // Written by this program itself since it was read (or gone): as before.
    if (!versioned || !update(false))
      throw EDBEngineError(DbiErr::RecDeleted, dbtext::OnTable(dbtext::RecordDeleted(), FFilePath));
  }
  if (FHoldsLock) UnlockRecord(FLockedId);
}

void TTable::InternalDelete(TRecordData& rec) {
  const tvdb::TWaitOwner owner(this);
  // A record locked by this cursor's edit was read anew then; any other is
  // locked now and must still be the record the cursor shows.
  const bool locked = FHoldsLock && FLockedId == rec.Id;
  CheckLocksKept();
  if (!locked) LockRecord(rec.Id);
  try {
    if (!locked) {
      TRecordData fresh;
      if (!ReadSameRecord(rec, fresh, true)) {
        if (ReadBeforeLapse(rec)) RaiseChangedMeanwhile(true);
        throw EDBEngineError(DbiErr::RecDeleted, dbtext::OnTable(dbtext::RecordDeleted(), FFilePath));
      }
    }
    // Only the row as it was read, where its version is known (see InternalPost).
    const bool versioned = !FRowVersion.isEmpty() && rec.RowEpoch != 0;
    auto remove = [&](bool matchVersion) {
      QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QualifiedTable(), FRowId);
      if (matchVersion) sql += QStringLiteral(" AND %1 = ?").arg(FRowVersion);
      auto st = OpenDatabase()->Driver().Prepare(FFilePath, sql);
      st->Bind(1, rec.Id);
      if (matchVersion) st->Bind(2, QString::number(rec.RowVersion));
      st->Exec();
      return st->Changes() > 0;
    };
    if (!remove(versioned) && versioned) {
      if (ReadBeforeLapse(rec)) RaiseChangedMeanwhile(true);
      remove(false);
    }
  } catch (const tvdb::EFreedDuringWait&) {
    throw;
  } catch (...) {
    if (!locked) UnlockRecord(rec.Id);
    throw;
  }
  UnlockRecord(rec.Id);
}

// ---- schema ----

void TTable::CheckClosedAndUnused() {
  CheckInactive();
  TDatabase* db = ResolveDatabase();
  const QString path = db->TableFilePath(FTableName);
  RequireTable(db, path);
  tvdb::TLockHolder holder;
  if (db->Locks().TableInUse(path, -1, false, &holder))
    throw EDBEngineError(DbiErr::TableBusy,
                         dbtext::ByUser(dbtext::OnTable(dbtext::TableBusy(), path), holder.UserName));
  tvdb::CheckTableAccess(db, path, true, true);
}

void TTable::RequireExclusive() {
  if (!Active() || !FExclusive)
    throw EDBEngineError(DbiErr::NeedExclAccess, dbtext::OnTable(dbtext::ExclusiveNeeded(), FileName()));
  tvdb::CheckTableAccess(OpenDatabase(), FFilePath, true, true);
}

void TTable::CreateTable() {
  CheckInactive();
  TDatabase* db = ResolveDatabase();
  const QString path = db->TableFilePath(FTableName);
  if (db->Driver().TableExists(path))
    throw EDBEngineError(DbiErr::TableExists, dbtext::OnTable(dbtext::TableExists(), path));
  if (FieldDefs().Count() == 0) Error(dbtext::NoFields());
  db->Driver().CreateTable(path, FieldDefs(), IndexDefs());
}

void TTable::DeleteTable() {
  CheckClosedAndUnused();
  TDatabase* db = ResolveDatabase();
  const QString path = db->TableFilePath(FTableName);
  db->Driver().DeleteTable(path);
  db->Locks().ForgetFile(path);
}

void TTable::RenameTable(const QString& newName) {
  CheckClosedAndUnused();
  TDatabase* db = ResolveDatabase();
  const QString path = db->TableFilePath(FTableName);
  const QString target = db->TableFilePath(newName);
  db->Driver().RenameTable(path, target);
  db->Locks().ForgetFile(path);
  FTableName = QFileInfo(target).fileName();
}

void TTable::AddColumn(const QString& name, TFieldType type, int size) {
  CheckClosedAndUnused();
  TDatabase* db = ResolveDatabase();
  const QString path = db->TableFilePath(FTableName);
  ReadDefinitions(db, path);
  db->Driver().AddColumn(path, Shape(), name, type, size);
}

void TTable::BeginIndexChange(TDatabase*& db, QString& path) {
  if (Active()) {
    RequireExclusive();
    CheckBrowseMode();
    db = OpenDatabase();
    path = FFilePath;
  } else {
    CheckClosedAndUnused();
    db = ResolveDatabase();
    path = db->TableFilePath(FTableName);
    ReadDefinitions(db, path);
  }
}

void TTable::AddIndex(const QString& name, const QString& fields, TIndexOptions options) {
  TDatabase* db;
  QString path;
  BeginIndexChange(db, path);
  db->Driver().AddIndex(path, Shape(), name, fields, options);
  ReadDefinitions(db, path);
}

void TTable::DeleteIndex(const QString& name) {
  TDatabase* db;
  QString path;
  BeginIndexChange(db, path);
  const bool primary = name.isEmpty() || name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
  if (IndexDefs().IndexOf(name) < 0 && !primary)
    throw EDBEngineError(DbiErr::NoSuchIndex, dbtext::OnTable(dbtext::IndexMissing(), path));
  db->Driver().DeleteIndex(path, Shape(), primary ? QString() : name);
  ReadDefinitions(db, path);
}

void TTable::Pack() {
  RequireExclusive();
  CheckBrowseMode();
  OpenDatabase()->Driver().Pack(FFilePath, Shape());
  ReloadView(false);
  First();
}

void TTable::RegenerateIndexes() {
  RequireExclusive();
  CheckBrowseMode();
  OpenDatabase()->Driver().RegenerateIndexes(FFilePath, Shape());
}
