#include "platform/db/values.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

#include "platform/db/collation.h"

namespace tvdb {

namespace {

// Storage classes in SQLite's order.
int ClassOf(const QVariant& v) {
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
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int CompareVariants(const QVariant& a, const QVariant& b, bool caseInsensitive) {
  // The common cases first: two ints, two doubles, two strings.
  const int ta0 = a.typeId();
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
  if (ca != cb) return ca < cb ? -1 : 1;
  switch (ca) {
    case 0:
      return 0;
    case 1:
      if (IsIntegral(a) && IsIntegral(b)) return Cmp(a.toLongLong(), b.toLongLong());
      return Cmp(a.toDouble(), b.toDouble());
    case 3: {
      const QByteArray x = a.toByteArray(), y = b.toByteArray();
      const int n = std::min(x.size(), y.size());
      const int c = n ? std::memcmp(x.constData(), y.constData(), size_t(n)) : 0;
      if (c) return c < 0 ? -1 : 1;
      return Cmp(x.size(), y.size());
    }
    default:
      break;
  }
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
  QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
  return d;
}

QTime TimeFromStore(const QString& s) {
  QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss.zzz"));
  if (!t.isValid()) t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
  if (!t.isValid()) t = QTime::fromString(s, QStringLiteral("HH:mm"));
  return t;
}

QDateTime DateTimeFromStore(const QString& s) {
  QString t = s;
  if (t.size() > 10 && t[10] == u'T') t[10] = u' ';
  QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!dt.isValid()) {
    const QDate d = DateFromStore(t);
    if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
  }
  return dt;
}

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
      return sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    }
    default: {
      const QString s = v.toString();
      return sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    }
  }
}

namespace {

QString ColumnText(sqlite3_stmt* stmt, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  const int n = sqlite3_column_bytes(stmt, col);
  return QString::fromUtf8(p, n);
}

}  // namespace

QVariant ColumnNative(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(stmt, col);
      return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt, col)));
    }
    default: return QVariant(ColumnText(stmt, col));
  }
}

namespace {

// The values an integer field of the type holds.
bool IntegerFits(qint64 i, TFieldType type) {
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
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
  i = qint64(d);
  return true;
}

bool TextToInteger(const QString& text, qint64& i) {
  bool ok = false;
  i = text.trimmed().toLongLong(&ok);
  return ok;
}

QVariant IntegerValue(qint64 i, TFieldType type) { return type == ftLargeint ? QVariant(i) : QVariant(int(i)); }

}  // namespace

void RaiseValueDoesNotFit(const QString& table, const QString& field) {
  throw EDBEngineError(DbiErr::General, QStringLiteral("Value out of range.\nTable: %1\nField: %2").arg(table, field));
}

bool NativeToValue(const QVariant& v, TFieldType type, QVariant& value) {
  value = QVariant();
  if (v.isNull()) return true;
  const bool isText = v.typeId() == QMetaType::QString;
  switch (type) {
    case ftString:
    case ftMemo: {
      QString s = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
      if (!s.isEmpty()) value = s;
      return true;
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      qint64 i = 0;
      bool ok = false;
      if (v.typeId() == QMetaType::LongLong) i = v.toLongLong(), ok = true;
      else if (v.typeId() == QMetaType::Double) ok = RealToInteger(v.toDouble(), i);
      else if (isText) ok = TextToInteger(v.toString(), i);
      if (!ok || !IntegerFits(i, type)) return false;
      value = IntegerValue(i, type);
      return true;
    }
    case ftFloat:
    case ftCurrency:
      value = v.toDouble();
      return true;
    case ftBoolean:
      if (isText) {
        const QString t = v.toString().trimmed();
        value = t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == u"1";
      } else {
        value = v.toLongLong() != 0;
      }
      return true;
    case ftDate: {
      const QDate d = DateFromStore(v.toString());
      if (d.isValid()) value = d;
      return true;
    }
    case ftTime: {
      const QTime t = TimeFromStore(v.toString());
      if (t.isValid()) value = t;
      return true;
    }
    case ftDateTime: {
      const QDateTime dt = DateTimeFromStore(v.toString());
      if (dt.isValid()) value = dt;
      return true;
    }
    case ftBlob:
    case ftGraphic: {
      const QByteArray b = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
      if (!b.isEmpty()) value = b;
      return true;
    }
    case ftUnknown:
      break;
  }
  value = v;
  return true;
}

bool ColumnValue(sqlite3_stmt* stmt, int col, TFieldType type, QVariant& value) {
  const int st = sqlite3_column_type(stmt, col);
  if (st == SQLITE_NULL) {
    value = QVariant();
    return true;
  }
  switch (type) {
    case ftString:
    case ftMemo:
      if (st == SQLITE_TEXT) {
        QString s = ColumnText(stmt, col);
        value = s.isEmpty() ? QVariant() : QVariant(std::move(s));
      } else {
        value = ColumnNative(stmt, col).toString();
      }
      return true;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      qint64 i = 0;
      bool ok = false;
      if (st == SQLITE_INTEGER) i = sqlite3_column_int64(stmt, col), ok = true;
      else if (st == SQLITE_FLOAT) ok = RealToInteger(sqlite3_column_double(stmt, col), i);
      else if (st == SQLITE_TEXT) ok = TextToInteger(ColumnText(stmt, col), i);
      if (!ok || !IntegerFits(i, type)) return false;
      value = IntegerValue(i, type);
      return true;
    }
    case ftFloat:
    case ftCurrency:
      value = sqlite3_column_double(stmt, col);
      return true;
    case ftBoolean:
      if (st == SQLITE_TEXT) {
        const QString t = ColumnText(stmt, col).trimmed();
        value = t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == u"1";
      } else {
        value = sqlite3_column_int64(stmt, col) != 0;
      }
      return true;
    case ftDate: {
      const QDate d = DateFromStore(ColumnText(stmt, col));
      value = d.isValid() ? QVariant(d) : QVariant();
      return true;
    }
    case ftTime: {
      const QTime t = TimeFromStore(ColumnText(stmt, col));
      value = t.isValid() ? QVariant(t) : QVariant();
      return true;
    }
    case ftDateTime: {
      const QDateTime dt = DateTimeFromStore(ColumnText(stmt, col));
      value = dt.isValid() ? QVariant(dt) : QVariant();
      return true;
    }
    case ftBlob:
    case ftGraphic: {
      const void* p = sqlite3_column_blob(stmt, col);
      const int n = sqlite3_column_bytes(stmt, col);
      value = n == 0 ? QVariant() : QVariant(QByteArray(static_cast<const char*>(p), n));
      return true;
    }
    case ftUnknown:
      break;
  }
  value = ColumnNative(stmt, col);
  return true;
}

}  // namespace tvdb
