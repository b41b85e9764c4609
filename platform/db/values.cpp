/*
 * Converts values between the framework's QVariant forms and SQLite, and orders them.
 * CompareVariants ranks values first by storage class, as SQLite does, and only then within a
 * class. BindVariant writes a value into a statement parameter, while ColumnValue, ColumnValues
 * and NativeToValue read columns back. Those three readers share StoredToValue, a template over
 * two sources with the same interface: a live sqlite3_value, or a QVariant read earlier by
 * ColumnNative. A stored value that cannot be held by its field type comes back null, with `fits`
 * false, for the caller to report through RaiseValueDoesNotFit.
 */
#include "platform/db/values.h"
#include "platform/db/dbtexts.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>
#include <new>

#include "platform/db/collation.h"

namespace tvdb {

namespace {

// Storage classes in SQLite's order.
int ClassOf(const QVariant& v) {
  // Class numbers: 0 null, 1 number, 2 text, 3 blob. Comparing class numbers puts nulls first and
  // blobs last. Any type not listed below, such as QString, QDate, QTime and QDateTime, counts as
  // text.
  if (v.isNull()) return 0;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
      return 1;
    case QMetaType::QByteArray:
      return 3;
    default:
      return 2;  // text, dates and times (stored as text)
  }
}

bool IsIntegral(const QVariant& v) {
  const int t = v.typeId();
  return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Bool || t == QMetaType::UInt ||
         t == QMetaType::Short || t == QMetaType::UShort;
}

template <typename T>
int Cmp(const T& a, const T& b) {
  // Only operator< is used, so any type that has it works here, including QDate, QTime and
  // QDateTime.
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int CompareVariants(const QVariant& a, const QVariant& b, bool caseInsensitive) {
  // The common cases first: two ints, two doubles, two strings.
  const int ta0 = a.typeId();
  // Both values must be non-null and of one type for the fast path. Every other pair goes through
  // the class ranking below.
  if (ta0 == b.typeId() && !a.isNull() && !b.isNull()) {
    if (ta0 == QMetaType::Int) return Cmp(*static_cast<const int*>(a.constData()), *static_cast<const int*>(b.constData()));
    if (ta0 == QMetaType::Double)
      return Cmp(*static_cast<const double*>(a.constData()), *static_cast<const double*>(b.constData()));
    if (ta0 == QMetaType::QString) {
      const QString& x = *static_cast<const QString*>(a.constData());
      const QString& y = *static_cast<const QString*>(b.constData());
      return caseInsensitive ? CompareTextNoCase(x, y) : CompareTextBinary(x, y);
    }
  }
  const int ca = ClassOf(a), cb = ClassOf(b);
  // Values of different classes never compare by content. For example, Int 5 against the QString
  // "1" gives -1, because numbers rank before text.
  if (ca != cb) return ca < cb ? -1 : 1;
  switch (ca) {
    case 0:
      return 0;
    case 1:
      // Int 3 against LongLong 3 gives 0 through the 64-bit comparison. Int 3 against Double 2.5
      // gives 1 through the double comparison.
      if (IsIntegral(a) && IsIntegral(b)) return Cmp(a.toLongLong(), b.toLongLong());
      return Cmp(a.toDouble(), b.toDouble());
    case 3: {
      const QByteArray x = a.toByteArray(), y = b.toByteArray();
      const int n = std::min(x.size(), y.size());
      // The n guard keeps memcmp from being called with a zero length. When one blob is a prefix
      // of the other, the shorter one sorts first: "ab" against "abc" gives -1.
      const int c = n ? std::memcmp(x.constData(), y.constData(), size_t(n)) : 0;
      if (c) return c < 0 ? -1 : 1;
      return Cmp(x.size(), y.size());
    }
    default:
      break;
  }
  // Class 2 (text) arrives here. Two dates, two times or two date-times compare by their own
  // operators rather than by their text.
  const int ta = a.typeId(), tb = b.typeId();
  if (ta == tb) {
    if (ta == QMetaType::QDate) return Cmp(a.toDate(), b.toDate());
    if (ta == QMetaType::QTime) return Cmp(a.toTime(), b.toTime());
    if (ta == QMetaType::QDateTime) return Cmp(a.toDateTime(), b.toDateTime());
  }
  if (ta == QMetaType::QString && tb == QMetaType::QString) {
    const QString& x = *static_cast<const QString*>(a.constData());
    const QString& y = *static_cast<const QString*>(b.constData());
    return caseInsensitive ? CompareTextNoCase(x, y) : CompareTextBinary(x, y);
  }
  // Mixed text-class values, such as a QDate against a QString, compare by their stored text.
  // Because that text is zero-padded and big-endian, date order and text order agree.
  auto text = [](const QVariant& v) -> QString {
    switch (v.typeId()) {
      case QMetaType::QDate: return DateToStore(v.toDate());
      case QMetaType::QTime: return TimeToStore(v.toTime());
      case QMetaType::QDateTime: return DateTimeToStore(v.toDateTime());
      default: return v.toString();
    }
  };
  const QString x = text(a), y = text(b);
  return caseInsensitive ? CompareTextNoCase(x, y) : CompareTextBinary(x, y);
}

QString DateToStore(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QString TimeToStore(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss.zzz")); }
QString DateTimeToStore(const QDateTime& dt) { return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

QDate DateFromStore(const QString& s) {
  // Only the first ten characters are read, so a stored date-time text still yields its date.
  QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
  return d;
}

QTime TimeFromStore(const QString& s) {
  QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss.zzz"));
  // The formats are tried from longest to shortest, so text stored with or without milliseconds,
  // or with minutes only, still reads. Text that matches none of them gives an invalid QTime.
  if (!t.isValid()) t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
  if (!t.isValid()) t = QTime::fromString(s, QStringLiteral("HH:mm"));
  return t;
}

QDateTime DateTimeFromStore(const QString& s) {
  QString t = s;
  // A 'T' between date and time is turned into a space so that ISO-style text matches the formats
  // below.
  if (t.size() > 10 && t[10] == u'T') t[10] = u' ';
  QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  // Text holding only a date is read as that date at midnight.
  if (!dt.isValid()) {
    const QDate d = DateFromStore(t);
    if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
  }
  return dt;
}

// Returns SQLite's result code and does not raise. SQLITE_TRANSIENT makes SQLite copy the bytes,
// which is needed because the QByteArray and QString temporaries die when this function returns.
int BindVariant(sqlite3_stmt* stmt, int index, const QVariant& v) {
  if (v.isNull()) return sqlite3_bind_null(stmt, index);
  switch (v.typeId()) {
    case QMetaType::Bool:
      return sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
      return sqlite3_bind_int(stmt, index, v.toInt());
    case QMetaType::UInt:
    // UInt goes through the 64-bit call because its values above INT_MAX do not fit in an int.
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      return sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDate: {
      const QByteArray t = DateToStore(v.toDate()).toUtf8();
      return sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QTime: {
      const QByteArray t = TimeToStore(v.toTime()).toUtf8();
      return sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
      const QByteArray t = DateTimeToStore(v.toDateTime()).toUtf8();
      return sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QString: {
      const QString& s = *static_cast<const QString*>(v.constData());
      // The length passed to sqlite3_bind_text16 is in bytes: two per UTF-16 code unit.
      return sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    }
    default: {
      const QString s = v.toString();
      return sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    }
  }
}

namespace {

// Columns are read through their sqlite3_value: one call into the
// statement per column, the rest on the value. The session connection is
// used by one thread at a time (opened without SQLite's mutex), so the
// value needs no protection.
struct TSqliteSource {
  sqlite3_value* V;
  int Type() const { return sqlite3_value_type(V); }
  qint64 Integer() const { return sqlite3_value_int64(V); }
  double Real() const { return sqlite3_value_double(V); }
  QString Text() const {
    // sqlite3_value_text is called before sqlite3_value_bytes, so the byte count is that of the
    // UTF-8 form just produced.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(V));
    return QString::fromUtf8(p, sqlite3_value_bytes(V));
  }
  QByteArray Bytes() const {
    const void* p = sqlite3_value_blob(V);
    return QByteArray(static_cast<const char*>(p), sqlite3_value_bytes(V));
  }
  QVariant Native() const {
    switch (Type()) {
      case SQLITE_NULL: return QVariant();
      case SQLITE_INTEGER: return QVariant(Integer());
      case SQLITE_FLOAT: return QVariant(Real());
      case SQLITE_BLOB: return QVariant(Bytes());
      default: return QVariant(Text());
    }
  }
};

// A value read before in its storage class (ColumnNative).
struct TNativeSource {
  const QVariant& V;
  // Only LongLong, Double and QByteArray are told apart, because those are the types Native()
  // above produces for integers, reals and blobs. Every other non-null value is treated as text.
  int Type() const {
    if (V.isNull()) return SQLITE_NULL;
    switch (V.typeId()) {
      case QMetaType::LongLong: return SQLITE_INTEGER;
      case QMetaType::Double: return SQLITE_FLOAT;
      case QMetaType::QByteArray: return SQLITE_BLOB;
      default: return SQLITE_TEXT;
    }
  }
  qint64 Integer() const { return V.toLongLong(); }
  double Real() const { return V.toDouble(); }
  QString Text() const { return V.toString(); }
  // For a text value this gives its UTF-8 bytes, the same as a text column read as a blob.
  QByteArray Bytes() const { return V.typeId() == QMetaType::QByteArray ? V.toByteArray() : V.toString().toUtf8(); }
  const QVariant& Native() const { return V; }
};

// The values an integer field of the type holds.
bool IntegerFits(qint64 i, TFieldType type) {
  // The default case covers ftInteger and ftAutoInc, which take the 32-bit int range.
  switch (type) {
    case ftSmallint: return i >= -32768 && i <= 32767;
    case ftWord: return i >= 0 && i <= 65535;
    case ftLargeint: return true;
    default: return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
  }
}

// A stored real as an integer (its whole part, as SQLite's own conversion
// gives it); false beyond the 64-bit range and for what is no number.
bool RealToInteger(double d, qint64& i) {
  // The negated test also rejects NaN. The upper bound is exclusive because 2^63 is beyond qint64.
  // The cast truncates toward zero, so 3.9 gives 3 and -3.9 gives -3.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
  i = qint64(d);
  return true;
}

bool TextToInteger(const QString& text, qint64& i) {
  bool ok = false;
  // Surrounding spaces are accepted, so " 42 " gives 42. Text such as "4.5" or "abc" fails.
  i = text.trimmed().toLongLong(&ok);
  return ok;
}

// A stored value as a value of the field type (see ColumnValue).
template <typename Source>
QVariant StoredToValue(const Source& src, TFieldType type, bool& fits) {
  // `fits` starts true, so a null stored value gives a null result that still counts as fitting.
  fits = true;
  const int st = src.Type();
  if (st == SQLITE_NULL) return {};
  switch (type) {
    case ftString:
    case ftMemo: {
      QString s = st == SQLITE_TEXT ? src.Text()
                  : st == SQLITE_BLOB ? QString::fromUtf8(src.Bytes())
                                      : src.Native().toString();  // numbers written as Qt writes them
      // An empty string becomes null, in line with the rule that an empty value is held as null.
      return s.isEmpty() ? QVariant() : QVariant(std::move(s));
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      qint64 i = 0;
      if (st == SQLITE_INTEGER) i = src.Integer();
      else if (st == SQLITE_FLOAT) fits = RealToInteger(src.Real(), i);
      else fits = st == SQLITE_TEXT && TextToInteger(src.Text(), i);
      // Text, a real or an integer can each be out of range. For example, 40000 for ftSmallint
      // sets `fits` false and returns null, while for ftInteger it returns int 40000.
      fits = fits && IntegerFits(i, type);
      if (!fits) return {};
      return type == ftLargeint ? QVariant(i) : QVariant(int(i));
    }
    case ftFloat:
    case ftCurrency:
      // Any storage class is read through SQLite's or QVariant's conversion to double.
      return src.Real();
    case ftBoolean:
      if (st == SQLITE_TEXT) {
        const QString t = src.Text().trimmed();
        // For text, only "true" (in any case) or "1" gives true. Any other storage class gives
        // true when its integer value is non-zero, so a stored real 0.5 reads as false.
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == u"1";
      }
      return src.Integer() != 0;
    case ftDate: {
      // Non-text storage is read through its text conversion, so a number stored in a date column
      // reads as null.
      const QDate d = DateFromStore(src.Text());
      return d.isValid() ? QVariant(d) : QVariant();
    }
    case ftTime: {
      const QTime t = TimeFromStore(src.Text());
      return t.isValid() ? QVariant(t) : QVariant();
    }
    case ftDateTime: {
      const QDateTime dt = DateTimeFromStore(src.Text());
      return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case ftBlob:
    case ftGraphic: {
      QByteArray b = src.Bytes();
      return b.isEmpty() ? QVariant() : QVariant(std::move(b));
    }
    case ftUnknown:
      break;
  }
  // This is reached for ftUnknown and for any field type the switch does not list. The value is
  // returned in its storage class.
  return src.Native();
}

}  // namespace

void RaiseValueDoesNotFit(const QString& table, const QString& field) {
  // The column's inner name goes with the engine's detail, not into the message.
  throw EDBEngineError({TDBError{DbiErr::General, dbtext::OnTable(dbtext::ValueTooLarge(), table)},
                        TDBError{DbiErr::General, QStringLiteral("Field: %1").arg(field)}});
}

// The value keeps its storage class, so it can be turned into a field value later through
// NativeToValue.
QVariant ColumnNative(sqlite3_stmt* stmt, int col) { return TSqliteSource{sqlite3_column_value(stmt, col)}.Native(); }

QVariant ColumnValue(sqlite3_stmt* stmt, int col, TFieldType type, bool& fits) {
  return StoredToValue(TSqliteSource{sqlite3_column_value(stmt, col)}, type, fits);
}

void ColumnValues(sqlite3_stmt* stmt, const int* columns, const TFieldType* types, size_t count, QVariant* values,
                  size_t& made, int* unfit) {
  *unfit = -1;
  // `made` grows for every column, including the -1 columns left null, so after a throw from
  // inside the loop the caller knows how many values were constructed in place. `values` must
  // point at raw storage with room for `count` values.
  for (size_t i = 0; i < count; ++i, ++made) {
    if (columns[i] < 0) {
      new (values + made) QVariant();
      continue;
    }
    sqlite3_value* v = sqlite3_column_value(stmt, columns[i]);
    // The stored forms of numbers first, as StoredToValue takes them.
    const int storage = sqlite3_value_type(v);
    const TFieldType type = types[i];
    // Fast path for the common cases: an integer stored in an int-sized field and within range, or
    // a real in a float field. ftLargeint, and an integer that is out of range, go through
    // StoredToValue.
    if (storage == SQLITE_INTEGER && (type == ftInteger || type == ftSmallint || type == ftWord || type == ftAutoInc)) {
      const qint64 n = sqlite3_value_int64(v);
      if (IntegerFits(n, type)) {
        new (values + made) QVariant(int(n));
        continue;
      }
    } else if (storage == SQLITE_FLOAT && (type == ftFloat || type == ftCurrency)) {
      new (values + made) QVariant(sqlite3_value_double(v));
      continue;
    }
    bool fits = true;
    new (values + made) QVariant(StoredToValue(TSqliteSource{v}, type, fits));
    // Only the first unfit column is reported. Later unfit columns are still stored as null.
    if (!fits && *unfit < 0) *unfit = columns[i];
  }
}

QVariant NativeToValue(const QVariant& native, TFieldType type, bool& fits) {
  return StoredToValue(TNativeSource{native}, type, fits);
}

}  // namespace tvdb
