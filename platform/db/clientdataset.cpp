/*
 * An in-memory dataset. Its records live in FStore, in insertion order, and the visible rows are a
 * filtered and sorted view built from that store on each load. When LogChanges is on, each record
 * carries an update status and, once edited, a copy of its original values, while deleted records
 * go to FDeleted. XMLData writes the fields and records as an XML data packet, marking original,
 * modified, inserted and deleted rows with RowState. SetXMLData parses a packet fully before
 * closing the dataset and leaves its rows in FPacketRows. ApplyPacketRows turns them into records
 * during the first InternalLoad of the following Open. Aggregates are computed by scanning the
 * current rows.
 */
#include "platform/db/clientdataset.h"
#include "platform/db/dbtexts.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/core/codepages.h"
#include "platform/core/numtext.h"
#include "platform/db/collation.h"
#include "platform/db/values.h"
#include "platform/xml/xmltokenizer.h"

namespace {

// Packet numbers are written and read with invariant settings, so a packet does not depend on the
// user's decimal separator.
const TFormatSettings& Inv() { return InvariantFormatSettings(); }

// ---- packet values ----

QString FloatText(double d) {
  // The short form is tried first and kept only when it reads back to exactly the same double;
  // otherwise 17 significant digits are written, which is enough to bring back any double
  // unchanged.
  QString s = FloatToStr(d, Inv());
  double back = 0;
  if (!TryStrToFloat(s, back, Inv()) || back != d) s = FloatToStrF(d, TFloatFormat::ffGeneral, 17, 0, Inv());
  return s;
}

// Dates are written as eight digits (year, month, day), times as HH:mm:ss followed directly by
// three millisecond digits, and blobs as upper-case hex, so the bytes 0A FF become "0AFF".
QString ValueText(const QVariant& v, TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return IntToStr(v.toLongLong());
    case ftFloat:
    case ftCurrency:
      return FloatText(v.toDouble());
    case ftBoolean:
      return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ftDate:
      return v.toDate().toString(QStringLiteral("yyyyMMdd"));
    case ftTime:
      return v.toTime().toString(QStringLiteral("HH:mm:sszzz"));
    case ftDateTime:
      return v.toDateTime().toString(QStringLiteral("yyyyMMdd'T'HH:mm:sszzz"));
    case ftBlob:
    case ftGraphic:
      return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    default:
      return v.toString();
  }
}

// An 11-character text with a digit right after the seconds is the packet's own form, e.g.
// "12:30:45123" with milliseconds. Anything else, or a form that does not parse, goes to the
// store's time format.
QTime ParseTime(QString s) {
  s = s.trimmed();
  QTime t;
  if (s.size() == 11 && s[8].isDigit()) t = QTime::fromString(s, QStringLiteral("HH:mm:sszzz"));
  if (!t.isValid()) t = tvdb::TimeFromStore(s);
  return t;
}

// The packet's eight-digit form is tried first; other texts fall back to the store's date format.
QDate ParseDate(const QString& s) {
  QDate d = QDate::fromString(s.trimmed(), QStringLiteral("yyyyMMdd"));
  if (!d.isValid()) d = tvdb::DateFromStore(s.trimmed());
  return d;
}

// Turns a packet attribute's text into a field value. Any text that does not fit the type raises
// BadPacket. Integers are range-checked by type: "70000" is refused for a word (0..65535) and for
// a smallint (-32768..32767), while i4 and autoinc take the int range and largeint any 64-bit
// value. Floats must be finite. Booleans accept TRUE or FALSE in any case, or 1 and 0. An empty
// string and an empty blob both read as null.
QVariant ParseValue(const QString& text, TFieldType type, const QString& field) {
  // Declared to return QVariant only so that it can be used in return expressions and
  // conditionals; it always throws.
  auto bad = [&]() -> QVariant {
    throw EDatabaseError(dbtext::BadPacket());
  };
  switch (type) {
    case ftString:
    case ftMemo:
      return text.isEmpty() ? QVariant() : QVariant(text);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      qint64 i;
      if (!TryStrToInt64(text, i)) return bad();
      if (type == ftLargeint) return QVariant(i);
      const qint64 low = type == ftSmallint ? -32768 : (type == ftWord ? 0 : std::numeric_limits<int>::min());
      const qint64 high = type == ftSmallint ? 32767 : (type == ftWord ? 65535 : std::numeric_limits<int>::max());
      if (i < low || i > high) return bad();
      return QVariant(int(i));
    }
    case ftFloat:
    case ftCurrency: {
      double d;
      if (!TryStrToFloat(text, d, Inv()) || !std::isfinite(d)) return bad();
      return d;
    }
    case ftBoolean: {
      const QString t = text.trimmed();
      if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || t == u"1") return true;
      if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0 || t == u"0") return false;
      return bad();
    }
    case ftDate: {
      const QDate d = ParseDate(text);
      return d.isValid() ? QVariant(d) : bad();
    }
    case ftTime: {
      const QTime t = ParseTime(text);
      return t.isValid() ? QVariant(t) : bad();
    }
    case ftDateTime: {
      QString s = text.trimmed();
      // The date and time are split at the first 'T' or space. With neither present, the whole
      // text is taken as a date at midnight.
      const int sep = int(s.indexOf(QRegularExpression(QStringLiteral("[T ]"))));
      const QDate d = ParseDate(sep < 0 ? s : s.left(sep));
      const QTime t = sep < 0 ? QTime(0, 0) : ParseTime(s.mid(sep + 1));
      if (!d.isValid() || !t.isValid()) return bad();
      return QDateTime(d, t);
    }
    case ftBlob:
    case ftGraphic: {
      const QByteArray hex = text.trimmed().toLatin1();
      // Only an even count of hex digits is accepted, e.g. "ABC" is refused.
      if (hex.size() % 2 != 0) return bad();
      for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return bad();
      const QByteArray bytes = QByteArray::fromHex(hex);
      return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    case ftUnknown:
      break;
  }
  return bad();
}

// The five XML specials become entities. CR, LF and tab become character references, so that
// attribute normalization on reading does not turn them into spaces. Any other character below
// 0x20, and U+FFFE or U+FFFF, cannot appear in XML 1.0 at all, so the packet is refused with
// PacketCannotCarry.
void AppendEscaped(QString& out, const QString& s, const QString& field) {
  for (const QChar c : s) {
    switch (c.unicode()) {
      case u'&': out += QStringLiteral("&amp;"); break;
      case u'<': out += QStringLiteral("&lt;"); break;
      case u'>': out += QStringLiteral("&gt;"); break;
      case u'"': out += QStringLiteral("&quot;"); break;
      case u'\'': out += QStringLiteral("&apos;"); break;
      case u'\r': out += QStringLiteral("&#13;"); break;
      case u'\n': out += QStringLiteral("&#10;"); break;
      case u'\t': out += QStringLiteral("&#9;"); break;
      default:
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
          throw EDatabaseError(dbtext::PacketCannotCarry());
        out += c;
    }
  }
}

// A field name becomes an attribute name of each row: it must be an XML name.
void CheckAttributeName(const QString& name) {
  // The first character must be a letter or '_'; the rest may be letters, digits, combining marks,
  // '_', '-', '.' or the middle dot. So "2nd" is refused and "Qty.Total" is accepted; a colon is
  // not allowed anywhere.
  bool ok = !name.isEmpty() && (name[0].isLetter() || name[0] == u'_');
  for (qsizetype i = 1; ok && i < name.size(); ++i) {
    const QChar c = name[i];
    ok = c.isLetterOrNumber() || c.isMark() || c == u'_' || c == u'-' || c == u'.' || c == QChar(0xB7);
  }
  if (!ok) throw EDatabaseError(dbtext::PacketCannotCarry());
}

void Attribute(QString& out, const QString& name, const QString& value, const QString& field) {
  out += u' ';
  out += name;
  out += QStringLiteral("=\"");
  AppendEscaped(out, value, field);
  out += u'"';
}

struct TypeName {
  const char* name;
  const char* subtype;
};

// Autoinc, money and the three bin.hex kinds are told apart only by SUBTYPE, which
// FieldTypeOfPacket reads back. A field of unknown type cannot be written and raises an error.
TypeName PacketType(TFieldType t) {
  switch (t) {
    case ftString: return {"string", nullptr};
    case ftSmallint: return {"i2", nullptr};
    case ftInteger: return {"i4", nullptr};
    case ftWord: return {"ui2", nullptr};
    case ftAutoInc: return {"i4", "Autoinc"};
    case ftLargeint: return {"i8", nullptr};
    case ftFloat: return {"r8", nullptr};
    case ftCurrency: return {"r8", "Money"};
    case ftBoolean: return {"boolean", nullptr};
    case ftDate: return {"date", nullptr};
    case ftTime: return {"time", nullptr};
    case ftDateTime: return {"dateTime", nullptr};
    case ftMemo: return {"bin.hex", "Text"};
    case ftBlob: return {"bin.hex", "Binary"};
    case ftGraphic: return {"bin.hex", "Graphics"};
    case ftUnknown: break;
  }
  throw EDatabaseError(dbtext::UnknownFieldType());
}

// Matches case-insensitively and accepts more names than PacketType writes, folding several into
// one type: i1, ui1 and i2 become smallint, ui4 becomes largeint (its range exceeds int), and
// fixed and fixedfmt become float, or currency when the subtype is money. A bin.hex without a
// known subtype is a blob. Anything else returns ftUnknown, which the caller refuses.
TFieldType FieldTypeOfPacket(const QString& type, const QString& subtype) {
  const QString t = type.toLower();
  const QString sub = subtype.toLower();
  if (t == u"string" || t == u"string.uni") return ftString;
  if (t == u"i4") return sub == u"autoinc" ? ftAutoInc : ftInteger;
  if (t == u"i2" || t == u"i1" || t == u"ui1") return ftSmallint;
  if (t == u"ui2") return ftWord;
  if (t == u"i8" || t == u"ui4") return ftLargeint;
  if (t == u"r8" || t == u"fixed" || t == u"fixedfmt") return sub == u"money" ? ftCurrency : ftFloat;
  if (t == u"boolean") return ftBoolean;
  if (t == u"date") return ftDate;
  if (t == u"time") return ftTime;
  if (t == u"datetime" || t == u"sqldatetime") return ftDateTime;
  if (t == u"bin.hex") {
    if (sub == u"text" || sub == u"widetext") return ftMemo;
    if (sub == u"graphics") return ftGraphic;
    return ftBlob;
  }
  return ftUnknown;
}

}  // namespace

// ---- aggregates ----

TAggregate* TAggregates::Add() {
  // The list owns each aggregate, and each one keeps the dataset so that Value can ask it to
  // compute.
  FItems.push_back(std::make_unique<TAggregate>(FDataSet));
  return FItems.back().get();
}

// The first aggregate whose name matches, ignoring case, or null.
TAggregate* TAggregates::Find(const QString& name) const {
  for (const auto& a : FItems)
    if (a->AggregateName.compare(name, Qt::CaseInsensitive) == 0) return a.get();
  return nullptr;
}

QVariant TAggregate::Value() const { return FDataSet->AggregateValue(*this); }

// Computes one aggregate by scanning the rows of the current view. The expression must be sum,
// count, min, max or avg of a single field name or of "*", and "*" is allowed only with count. An
// inactive aggregate, a disabled aggregate list or a closed dataset all give null.
QVariant TClientDataSet::AggregateValue(const TAggregate& a) const {
  if (!a.Active || !FAggregatesActive || !Active()) return {};
  static const QRegularExpression re(QStringLiteral(R"(^\s*(sum|count|min|max|avg)\s*\(\s*(\*|[^()\s]+)\s*\)\s*$)"),
                                     QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(a.Expression);
  if (!m.hasMatch()) Error(dbtext::BadAggregate());
  const QString func = m.captured(1).toLower();
  const QString fieldName = m.captured(2);
  int slot = -1;
  if (fieldName != u"*") {
    slot = SlotOfName(fieldName);
    if (slot < 0) Error(dbtext::FieldNotFound());
  } else if (func != u"count") {
    Error(dbtext::BadAggregate());
  }
  // The group: the records sharing the first GroupingLevel fields of the current index.
  int level = 0;
  const TRecordData* cur = nullptr;
  if (a.GroupingLevel > 0) {
    // Grouping works only on the aggregate's own index while it is the current one, and only down
    // to as many levels as the order has fields; otherwise the result is null.
    if (a.IndexName.compare(IndexName(), Qt::CaseInsensitive) != 0 || a.GroupingLevel > int(FOrder.size())) return {};
    level = a.GroupingLevel;
    // While inserting, the new record is not in the store yet, so there is no group to match and
    // the result is null.
    cur = State() == dsEdit ? CurrentRecord() : (State() == dsInsert ? nullptr : CurrentRecord());
    if (!cur) return {};
  }
  qint64 count = 0, isum = 0;
  double fsum = 0;
  bool integral = true;
  QVariant best;
  for (const TRecordPtr& r : Rows()) {
    bool inGroup = true;
    for (int i = 0; inGroup && i < level; ++i) {
      const TOrderPart& p = FOrder[size_t(i)];
      inGroup = tvdb::CompareVariants(r->Values[size_t(p.Slot)], cur->Values[size_t(p.Slot)], p.CaseInsensitive) == 0;
    }
    if (!inGroup) continue;
    // count(*) counts every row in the group, while count(field) and the other functions skip null
    // values.
    if (slot < 0) {
      ++count;
      continue;
    }
    const QVariant& v = r->Values[size_t(slot)];
    if (v.isNull()) continue;
    ++count;
    if (func == u"sum" || func == u"avg") {
      // The sum stays integral until the first double value; after that the double sum fsum is
      // returned. For example 2 and 3 give the 64-bit integer 5, while 2 and 0.5 give 2.5.
      if (v.typeId() == QMetaType::Double) integral = false;
      if (integral) isum += v.toLongLong();
      fsum += v.toDouble();
    } else if (func == u"min" || func == u"max") {
      const int c = best.isNull() ? 0 : tvdb::CompareVariants(v, best, false);
      if (best.isNull() || (func == u"min" ? c < 0 : c > 0)) best = v;
    }
  }
  if (func == u"count") return count;
  // With no non-null value, count gives 0 and every other function gives null. avg is always a
  // double: 2 and 3 give 2.5.
  if (count == 0) return {};
  if (func == u"sum") return integral ? QVariant(isum) : QVariant(fsum);
  if (func == u"avg") return fsum / double(count);
  return best;
}

// ---- the dataset ----

TClientDataSet::TClientDataSet(QObject* owner) : TIndexedDataSet(owner) {}

// Closing quietly from the destructor keeps a failure during close from escaping it.
TClientDataSet::~TClientDataSet() { CloseQuietly(); }

// Each field definition is counted as a data field as well, so definitions without a matching
// field object still get a slot.
QStringList TClientDataSet::ExtraDataFields() const {
  QStringList names = TIndexedDataSet::ExtraDataFields();
  for (const TFieldDef& d : FieldDefs().List()) names << d.Name;
  return names;
}

// Without definitions, they are built from the data fields already present (fields of other kinds
// are skipped). With none of either, an error is raised. Setting FHasData lets InternalOpen pass,
// and clearing FLoadingPacket keeps packet rows left over from an earlier packet from being
// applied.
void TClientDataSet::CreateDataSet() {
  CheckInactive();
  if (FieldDefs().Count() == 0) {
    for (TField* f : FieldList())
      if (f->FieldKind() == fkData) FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
  }
  if (FieldDefs().Count() == 0) Error(dbtext::NoFields());
  FStore.clear();
  FDeleted.clear();
  FPacketRows.clear();
  FLoadingPacket = false;
  FHasData = true;
  Open();
}

// The records and the deletion log both go, so ChangeCount is 0 afterwards; no deletion is logged.
void TClientDataSet::EmptyDataSet() {
  CheckActive();
  CheckBrowseMode();
  FStore.clear();
  FDeleted.clear();
  ReloadView(false);
  DataEvent(TDataEvent::deDataSetChange);
}

// Open succeeds only once CreateDataSet or SetXMLData has set FHasData.
void TClientDataSet::InternalOpen() {
  if (!FHasData) Error(dbtext::NoDataPacket());
}

// Everything is dropped on close, so reopening needs new data from CreateDataSet or a packet.
void TClientDataSet::InternalClose() {
  FStore.clear();
  FDeleted.clear();
  FPacketRows.clear();
  FHasData = false;
}

// The RowState bits are those XMLData writes: 1 marks an original, 2 deleted, 4 inserted and 8
// modified. A modified row takes any value it lacks from the original row just before it. For
// example, an original row {A=1, B=2} followed by a modified row {B=5} gives the record A=1, B=5,
// whose Original is A=1, B=2 when changes are logged. Definitions with no slot are skipped.
void TClientDataSet::ApplyPacketRows() {
  std::vector<int> slotOfDef;
  for (const TFieldDef& d : FieldDefs().List()) slotOfDef.push_back(SlotOfName(d.Name));
  TRecordPtr original;
  for (const TPacketRow& row : FPacketRows) {
    auto rec = NewRecord();
    rec->Id = ++FSerial;
    const bool modified = row.RowState & 8;
    for (size_t d = 0; d < slotOfDef.size(); ++d) {
      if (slotOfDef[d] < 0) continue;
      const bool present = d < row.Present.size() && row.Present[d];
      if (present) rec->Values[size_t(slotOfDef[d])] = row.Values[d];
      else if (modified && original) rec->Values[size_t(slotOfDef[d])] = original->Values[size_t(slotOfDef[d])];
    }
    // Deleted rows never reach the store; they are kept in FDeleted only while changes are logged.
    if (row.RowState & 2) {  // deleted
      if (FLogChanges) {
        rec->UpdateStatus = usDeleted;
        FDeleted.push_back(rec);
      }
      continue;
    }
    // An original is held back, not stored; it serves only the modified row that follows it.
    if ((row.RowState & 1) && !modified) {  // the original of the next, modified row
      original = rec;
      continue;
    }
    if (modified && FLogChanges && original) {
      rec->UpdateStatus = usModified;
      rec->Original = original;
    } else if ((row.RowState & 4) && FLogChanges) {
      rec->UpdateStatus = usInserted;
    }
    // Cleared after each stored row, so an original can pair only with the row right after it.
    // Without logging, a modified row is stored unmodified, with its values already merged.
    original.reset();
    FStore.push_back(rec);
  }
  FPacketRows.clear();
}

// The first load after SetXMLData turns the packet rows into records exactly once. Each load then
// filters the store through the view, and the stable sort keeps records with equal keys in store
// order.
void TClientDataSet::InternalLoad(std::vector<TRecordPtr>& rows) {
  if (FLoadingPacket) {
    FLoadingPacket = false;
    ApplyPacketRows();
  }
  for (const TRecordPtr& r : FStore)
    if (RecordInView(*r)) rows.push_back(r);
  if (IsOrdered())
    std::stable_sort(rows.begin(), rows.end(), [this](const TRecordPtr& a, const TRecordPtr& b) { return CompareRecords(*a, *b) < 0; });
}

// For each unique or primary index, the record is compared with every other record in the store; a
// record with the same Id is skipped, so that an edited record does not clash with itself. A field
// name with no slot makes the index match nothing.
void TClientDataSet::CheckUnique(const TRecordData& rec) const {
  for (const TIndexDef& ix : IndexDefs().List()) {
    if (!(ix.Options & (ixUnique | ixPrimary))) continue;
    std::vector<int> slotList;
    for (const QString& n : SplitFieldNames(ix.Fields)) slotList.push_back(SlotOfName(n));
    const bool ci = ix.Options & ixCaseInsensitive;
    for (const TRecordPtr& r : FStore) {
      if (r->Id == rec.Id) continue;
      bool same = true;
      for (int s : slotList)
        same = same && s >= 0 && tvdb::CompareVariants(r->Values[size_t(s)], rec.Values[size_t(s)], ci) == 0;
      if (same) throw EDBEngineError(DbiErr::KeyViol, dbtext::KeyViolation());
    }
  }
}

// Uniqueness is checked before anything changes, so a key violation leaves the store as it was.
void TClientDataSet::InternalPost(const TRecordPtr& rec, const TRecordData* old) {
  CheckUnique(*rec);
  if (old) {
    // The pre-edit copy is kept only on the first edit of an unmodified record, so later edits
    // keep the first original, and an inserted record stays inserted.
    if (FLogChanges && old->UpdateStatus == usUnmodified) {
      rec->Original = std::make_shared<TRecordData>(*old);
      rec->UpdateStatus = usModified;
    }
    return;
  }
  rec->Id = ++FSerial;
  rec->UpdateStatus = FLogChanges ? usInserted : usUnmodified;
  // Before the record the cursor was on, in the dataset's own order.
  auto pos = FStore.end();
  // FInsertPos indexes the view, not the store. The record the cursor was on is found in the store
  // and the new record goes before it; otherwise the new record is appended. Inserting at view row
  // 1 therefore places the new record before that row's record in FStore.
  if (FInsertPos >= 0 && FInsertPos < int(Rows().size())) {
    const TRecordData* before = Rows()[size_t(FInsertPos)].get();
    pos = std::find_if(FStore.begin(), FStore.end(), [before](const TRecordPtr& r) { return r.get() == before; });
  }
  FStore.insert(pos, rec);
}

// A record that is not in the store is ignored. With logging on, a copy of the record's original
// values (taken from before its edits) is logged as deleted. A record inserted since the log began
// leaves no trace.
void TClientDataSet::InternalDelete(TRecordData& rec) {
  auto it = std::find_if(FStore.begin(), FStore.end(), [&rec](const TRecordPtr& r) { return r.get() == &rec; });
  if (it == FStore.end()) return;
  TRecordPtr r = *it;
  FStore.erase(it);
  if (FLogChanges && r->UpdateStatus != usInserted) {
    auto gone = std::make_shared<TRecordData>(r->Original ? *r->Original : *r);
    gone->UpdateStatus = usDeleted;
    gone->Original.reset();
    FDeleted.push_back(gone);
  }
}

void TClientDataSet::SetLogChanges(bool on) { FLogChanges = on; }

// A modified record counts once, although XMLData writes it as two rows.
int TClientDataSet::ChangeCount() const {
  int n = int(FDeleted.size());
  for (const TRecordPtr& r : FStore) n += r->UpdateStatus != usUnmodified;
  return n;
}

// Accepts every change: all statuses become unmodified, originals are dropped and deletions are
// forgotten.
void TClientDataSet::MergeChangeLog() {
  for (const TRecordPtr& r : FStore) {
    r->UpdateStatus = usUnmodified;
    r->Original.reset();
  }
  FDeleted.clear();
}

// During an insert the new record is not in the store yet, so the status comes from the state
// instead.
TUpdateStatus TClientDataSet::UpdateStatus() const {
  if (State() == dsInsert) return usInserted;
  const TRecordData* r = CurrentRecord();
  return r ? TUpdateStatus(r->UpdateStatus) : usUnmodified;
}

// ---- the data packet ----

QString TClientDataSet::XMLData() const {
  // Any pending edit is posted first (which is why the const_cast is needed), so the packet shows
  // the posted values.
  CheckActive();
  const_cast<TClientDataSet*>(this)->CheckBrowseMode();
  QString out = QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
  std::vector<int> slotOfDef;
  for (const TFieldDef& d : FieldDefs().List()) {
    slotOfDef.push_back(SlotOfName(d.Name));
    CheckAttributeName(d.Name);
    const TypeName t = PacketType(d.DataType);
    out += QStringLiteral("<FIELD");
    Attribute(out, QStringLiteral("attrname"), d.Name, d.Name);
    Attribute(out, QStringLiteral("fieldtype"), QLatin1String(t.name), d.Name);
    if (d.Required) Attribute(out, QStringLiteral("required"), QStringLiteral("true"), d.Name);
    if (t.subtype) Attribute(out, QStringLiteral("SUBTYPE"), QLatin1String(t.subtype), d.Name);
    if (d.DataType == ftString) Attribute(out, QStringLiteral("WIDTH"), IntToStr(d.Size), d.Name);
    out += QStringLiteral("/>");
  }
  out += QStringLiteral("</FIELDS><PARAMS/></METADATA><ROWDATA>");
  auto row = [&](const TRecordData& r, int rowState) {
    out += QStringLiteral("<ROW");
    // A row with RowState 0 gets no RowState attribute, and null values are left out, so an absent
    // attribute reads back as null.
    if (rowState) Attribute(out, QStringLiteral("RowState"), IntToStr(rowState), QString());
    for (int d = 0; d < FieldDefs().Count(); ++d) {
      const int slot = slotOfDef[size_t(d)];
      if (slot < 0) continue;
      const QVariant& v = r.Values[size_t(slot)];
      if (v.isNull()) continue;
      const TFieldDef& def = FieldDefs().Items(d);
      Attribute(out, def.Name, ValueText(v, def.DataType), def.Name);
    }
    out += QStringLiteral("/>");
  };
  for (const TRecordPtr& r : FStore) {
    // A modified record is written as its original (1) followed by itself (8), the pair
    // ApplyPacketRows puts back together. Without logging every row is written plain and deletions
    // are not written.
    if (FLogChanges && r->UpdateStatus == usModified && r->Original) {
      row(*r->Original, 1);
      row(*r, 8);
    } else {
      row(*r, FLogChanges && r->UpdateStatus == usInserted ? 4 : 0);
    }
  }
  if (FLogChanges)
    for (const TRecordPtr& r : FDeleted) row(*r, 2);
  out += QStringLiteral("</ROWDATA></DATAPACKET>");
  return out;
}

// The parsed field definitions and the raw rows of one packet, before they are applied to the
// dataset.
struct TClientDataSet::TPacket {
  QList<TFieldDef> Fields;
  std::vector<TPacketRow> Rows;
};

// The size limit counts characters. Every failure, including a tokenizer error, surfaces as
// BadPacket.
TClientDataSet::TPacket TClientDataSet::ParsePacket(const QString& text) {
  if (text.size() > kMaxPacketSize) throw EDatabaseError(dbtext::PacketTooLarge());
  auto fail = [&](const QString&) -> void {
    throw EDatabaseError(dbtext::BadPacket());
  };
  // What the reading has gathered: the fields by name as written, and
  // without regard to case, so that a packet of thousands of fields reads in
  // time proportional to its size.
  struct TState {
    TPacket Packet;
    QHash<QStringView, int> ByName;
    QHash<QString, int> ByCaseKey;
    bool SawRoot = false;
    bool SawFields = false;
  };
  // Packets of one layout (the streams of a sheet's rows) share their text
  // up to the rows: the last such head is kept with what reading it gave,
  // and a packet that begins with the very same characters is read on from
  // there.
  struct THead {
    QString Text;
    TXmlTokenizer::TMark Mark;
    TState State;
  };
  // Only a head of at most 64K characters is cached, and each thread keeps its own.
  constexpr qsizetype kMaxHead = 64 * 1024;
  thread_local THead head;
  TState st;
  try {
    TXmlTokenizer xml(text);
    bool marked = false;
    // Reuse requires an earlier mark and a new text that starts with exactly the cached head; the
    // saved state is then restored and the tokenizer jumps past the metadata.
    if (head.Mark.Pos > 0 && QStringView(text).startsWith(head.Text)) {
      st = head.State;
      xml.GoTo(head.Mark);
      marked = true;
    }
    for (TXmlTokenizer::TToken token = xml.Next(); token != TXmlTokenizer::EndDocument; token = xml.Next()) {
      if (token != TXmlTokenizer::StartElement) continue;
      const QStringView name = xml.Name();
      if (!st.SawRoot) {
        if (name != u"DATAPACKET") fail(QStringLiteral("the root element is not DATAPACKET"));
        st.SawRoot = true;
        continue;
      }
      if (name == u"METADATA") continue;
      if (name == u"ROWDATA") {
        if (!marked && xml.CanMark()) {
          marked = true;
          const TXmlTokenizer::TMark mark = xml.Mark();
          if (mark.Pos <= kMaxHead) {
            // The mark is cleared first and set last, so if copying the text or the state throws,
            // no half-updated head can be matched.
            head.Mark = {};
            head.Text = text.left(mark.Pos);
            head.State = st;
            head.Mark = mark;
          }
        }
        continue;
      }
      if (name == u"FIELDS") {
        st.SawFields = true;
        continue;
      }
      if (name == u"FIELD") {
        TFieldDef d;
        d.Name = xml.Attribute(u"attrname").toString();
        if (d.Name.isEmpty()) fail(QStringLiteral("a field without a name"));
        const QString type = xml.Attribute(u"fieldtype").toString();
        d.DataType = FieldTypeOfPacket(type, xml.Attribute(u"SUBTYPE").toString());
        if (d.DataType == ftUnknown) fail(QStringLiteral("field '%1' has an unknown type '%2'").arg(d.Name, type));
        d.Size = xml.Attribute(u"WIDTH").toInt();
        // A string field without a width gets 20.
        if (d.DataType == ftString && d.Size <= 0) d.Size = 20;
        d.Required = xml.Attribute(u"required").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        const int index = int(st.Packet.Fields.size());
        QString key = CaseKey(d.Name);
        // Names differing only in case, such as "Name" and "NAME", count as the same field and are
        // refused.
        if (st.ByCaseKey.contains(key)) fail(QStringLiteral("field '%1' twice").arg(d.Name));
        st.ByCaseKey.insert(std::move(key), index);
        // FieldNo is 1-based, in packet order.
        d.FieldNo = index + 1;
        st.Packet.Fields.append(d);
        st.ByName.insert(st.Packet.Fields.last().Name, index);
        xml.SkipElement();
        continue;
      }
      if (name == u"ROW") {
        TPacketRow row;
        const QList<TFieldDef>& fields = st.Packet.Fields;
        row.Values.resize(size_t(fields.size()));
        row.Present.assign(size_t(fields.size()), false);
        for (const TXmlTokenizer::TAttribute& a : xml.Attributes()) {
          if (a.Name == u"RowState") {
            row.RowState = a.Value.toInt();
            continue;
          }
          // An exact name match is tried first, then a match ignoring case; attributes that name
          // no field are ignored. A RowState that is not a number reads as 0.
          int index = st.ByName.value(a.Name, -1);
          if (index < 0) index = st.ByCaseKey.value(CaseKey(a.Name), -1);
          if (index < 0) continue;  // an attribute of no field
          const TFieldDef& d = fields[index];
          row.Values[size_t(index)] = ParseValue(a.Value.toString(), d.DataType, d.Name);
          row.Present[size_t(index)] = true;
        }
        st.Packet.Rows.push_back(std::move(row));
        xml.SkipElement();
        continue;
      }
      xml.SkipElement();  // PARAMS and anything else
    }
    // A packet without a FIELDS element is refused, even one that has rows.
    if (!st.SawFields) fail(QStringLiteral("no field list"));
  } catch (const EXmlError& e) {
    fail(e.Message());
  }
  return std::move(st.Packet);
}

void TClientDataSet::SetXMLData(const QString& text) {
  // Parsing comes before Close, so a bad packet throws while the open data is still intact.
  TPacket packet = ParsePacket(text);  // a bad packet leaves the dataset as it was
  Close();
  // The same definitions again (to the case of each name and each size)
  // stay as they are, and with them the fields made from them.
  const QList<TFieldDef>& defs = std::as_const(*this).FieldDefs().List();
  bool same = defs.size() == packet.Fields.size();
  for (qsizetype i = 0; same && i < defs.size(); ++i) {
    const TFieldDef& a = defs[i];
    const TFieldDef& b = packet.Fields[i];
    same = a.Name == b.Name && a.DataType == b.DataType && a.Size == b.Size && a.Required == b.Required &&
           a.FieldNo == b.FieldNo;
  }
  // Only a changed layout replaces the definitions, so field objects made from an identical layout
  // survive.
  if (!same) {
    FieldDefs().Clear();
    for (const TFieldDef& d : packet.Fields) FieldDefs().Add(d.Name, d.DataType, d.Size, d.Required);
  }
  FPacketRows = std::move(packet.Rows);
  FStore.clear();
  FDeleted.clear();
  FHasData = true;
  // The rows are applied during Open, in the first InternalLoad.
  FLoadingPacket = true;
  Open();
}

// The packet is written as UTF-8; a short write raises CannotWritePacket.
void TClientDataSet::SaveToStream(QIODevice* device) const {
  const QByteArray bytes = XMLData().toUtf8();
  if (device->write(bytes) != bytes.size()) throw EInOutError(dbtext::CannotWritePacket());
}

// For a random-access device the remaining size is checked before anything is read. The running
// check on each 64K chunk covers sequential devices, whose size is not known in advance. The bytes
// go through DecodeText before parsing.
void TClientDataSet::LoadFromStream(QIODevice* device) {
  // UTF-8 takes at most three bytes a character (four for a pair).
  constexpr qint64 kMaxBytes = qint64(kMaxPacketSize) * 4;
  auto tooLarge = [] { throw EDatabaseError(dbtext::PacketTooLarge()); };
  QByteArray bytes;
  // What is there, read as it comes: memory follows the packet's real size.
  if (!device->isSequential()) {
    const qint64 left = device->size() - device->pos();
    if (left > kMaxBytes) tooLarge();
    bytes.reserve(qsizetype(std::max<qint64>(left, 0)));
  }
  char chunk[64 * 1024];
  for (;;) {
    const qint64 n = device->read(chunk, sizeof chunk);
    if (n < 0) throw EInOutError(dbtext::CannotReadPacket());
    if (n == 0) break;
    if (bytes.size() + n > kMaxBytes) tooLarge();
    bytes.append(chunk, qsizetype(n));
  }
  SetXMLData(DecodeText(bytes));
}

// Opening truncates any existing file, and a failure to open raises CannotCreateFile with the
// name.
void TClientDataSet::SaveToFile(const QString& fileName) const {
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EInOutError(dbtext::CannotCreateFile(fileName));
  SaveToStream(&f);
}

// A failure to open raises CannotOpenFile; reading and parsing then follow LoadFromStream.
void TClientDataSet::LoadFromFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(dbtext::CannotOpenFile(fileName));
  LoadFromStream(&f);
}
