/*
 * Implements the field classes that read and write their dataset's active record. Reads go through
 * ValueRef, which returns the value being validated, the dataset's stored value, or a shared null.
 * Writes pass through the dataset's SetFieldValue. Each subclass's ConvertValue brings any variant
 * to that type's stored form: int or qint64, double, bool, QString, QDate, QTime, QDateTime or
 * QByteArray. The As* getters first try those stored forms directly and fall back to text. Each
 * setting setter calls Touch, and CreateFieldOfType maps a type to its class.
 */
#include "platform/db/fields.h"

#include <cmath>
#include <limits>

#include "platform/core/numtext.h"
#include "platform/db/dataset.h"
#include "platform/db/dbtexts.h"

namespace {


// Formats through the platform's number and date functions rather than QVariant::toString, so the
// format settings apply. Byte arrays are read as Latin-1, and booleans become "True" or "False".
QString VariantText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return FloatToStr(v.toDouble());
    case QMetaType::QDate:
      return DateToStr(v.toDate());
    case QMetaType::QTime:
      return TimeToStr(v.toTime());
    case QMetaType::QDateTime:
      return DateTimeToStr(v.toDateTime());
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
      return QString::fromLatin1(v.toByteArray());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return IntToStr(v.toLongLong());
    default:
      return v.toString();
  }
}

// Bool counts as a number, so true converts to 1 and false to 0 wherever this is tested.
bool IsNumberVariant(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ftUnknown and any value outside the listed cases fall through to "Unknown".
QString FieldTypeName(TFieldType type) {
  switch (type) {
    case ftString: return QStringLiteral("String");
    case ftSmallint: return QStringLiteral("SmallInt");
    case ftInteger: return QStringLiteral("Integer");
    case ftWord: return QStringLiteral("Word");
    case ftBoolean: return QStringLiteral("Boolean");
    case ftFloat: return QStringLiteral("Float");
    case ftCurrency: return QStringLiteral("Currency");
    case ftDate: return QStringLiteral("Date");
    case ftTime: return QStringLiteral("Time");
    case ftDateTime: return QStringLiteral("DateTime");
    case ftAutoInc: return QStringLiteral("AutoInc");
    case ftLargeint: return QStringLiteral("LargeInt");
    case ftMemo: return QStringLiteral("Memo");
    case ftBlob: return QStringLiteral("Blob");
    case ftGraphic: return QStringLiteral("Graphic");
    case ftUnknown: break;
  }
  return QStringLiteral("Unknown");
}

bool IsIntegerFieldType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

bool IsBlobFieldType(TFieldType t) { return t == ftMemo || t == ftBlob || t == ftGraphic; }

// ---- TField ----

TField::TField(QObject* owner, TFieldType type) : QObject(owner), FDataType(type) {}

// The exception is swallowed because a throw leaving a destructor, which is noexcept by default,
// would terminate the program.
TField::~TField() {
  if (!FDataSet) return;
  try {
    FDataSet->RemoveField(this);
  } catch (...) {
    // The dataset was closed already; a control's failure must not leave a destructor.
  }
}

// Giving the same dataset again does nothing. Otherwise the field is removed from the old dataset
// and its pointer cleared before the new dataset is asked to add it.
void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == FDataSet) return;
  if (FDataSet) FDataSet->RemoveField(this);
  FDataSet = nullptr;
  if (dataSet) dataSet->AddField(this);
}

// Tells the dataset, so anything relying on its field list sees the new name.
void TField::SetFieldName(const QString& name) {
  FFieldName = name;
  Touch();
  if (FDataSet) FDataSet->FieldListChanged();
}

// The QPointer turns null when the lookup dataset is destroyed, so this returns null instead of a
// dangling pointer.
TDataSet* TField::LookupDataSet() const { return static_cast<TDataSet*>(FLookupDataSet.data()); }

void TField::SetLookupDataSet(TDataSet* dataSet) {
  FLookupDataSet = dataSet;
  Touch();
}

void TField::SetFieldKind(TFieldKind kind) {
  FFieldKind = kind;
  Touch();
}

void TField::SetSize(int size) {
  FSize = size;
  Touch();
}

// Also false once the field has an object name.
bool TField::KeepsDefaultSettings() const {
  return !FTouched && !OnChange && !OnValidate && !OnGetText && !OnSetText && objectName().isEmpty();
}

// A linear search of the dataset's field list; -1 when the field has no dataset or is not in the
// list.
int TField::Index() const {
  if (!FDataSet) return -1;
  const auto& list = FDataSet->FieldList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == this) return int(i);
  return -1;
}

void TField::SetDisplayLabel(const QString& label) {
  FDisplayLabel = label;
  Touch();
}

// An explicit width wins. Otherwise strings use their size (20 when none), booleans 5 (the length
// of "False") and every other type 10.
int TField::DisplayWidth() const {
  if (FDisplayWidth > 0) return FDisplayWidth;
  switch (FDataType) {
    case ftString: return FSize > 0 ? FSize : 20;
    case ftBoolean: return 5;
    default: return 10;
  }
}

// The early return keeps an unchanged value from raising a field-list notification.
void TField::SetVisible(bool visible) {
  if (FVisible == visible) return;
  FVisible = visible;
  Touch();
  if (FDataSet) FDataSet->FieldListChanged();
}

namespace {
// Gives ValueRef something to return by reference when there is no record value.
const QVariant kNullValue;
}

// While OnValidate runs, the value under validation is returned instead of the stored one. With no
// dataset, or no stored value, the shared null is returned.
inline const QVariant& TField::ValueRef() const {
  if (FValidating) return *FValidating;
  const QVariant* v = FDataSet ? FDataSet->FieldValuePtr(this) : nullptr;
  return v ? *v : kNullValue;
}

QVariant TField::Value() const { return ValueRef(); }


void TField::SetValue(const QVariant& value) {
  // A field not in a dataset has nowhere to store its value, so this raises FieldWithoutData.
  if (!FDataSet) DatabaseError(dbtext::FieldWithoutData(MessageName()));
  FDataSet->SetFieldValue(this, value);
}

// Null when the field has no dataset.
QVariant TField::OldValue() const { return FDataSet ? FDataSet->GetOldFieldValue(this) : QVariant(); }

bool TField::IsNull() const { return Value().isNull(); }

QString TField::AsString() const { return GetText(false); }

void TField::SetAsString(const QString& text) { SetValue(text); }

// Goes through AsLargeInt, so it gets the same parsing and rounding.
int TField::AsInteger() const { return int(AsLargeInt()); }

void TField::SetAsInteger(int value) { SetValue(value); }

// Int and qint64 are read straight from the variant's storage. Null gives 0. A double is rounded
// by std::nearbyint, which under the default rounding mode sends 2.5 to 2 and 3.5 to 4. Other
// numbers use toLongLong, and anything else is parsed as trimmed text or raises NotInteger.
qint64 TField::AsLargeInt() const {
  const QVariant& v = ValueRef();
  // The stored forms first, without QVariant's general conversion (a null is
  // of none of them).
  const int type = v.typeId();
  if (type == QMetaType::Int) return *static_cast<const int*>(v.constData());
  if (type == QMetaType::LongLong) return *static_cast<const qint64*>(v.constData());
  if (v.isNull()) return 0;
  if (type == QMetaType::Double) return qint64(std::nearbyint(v.toDouble()));
  if (IsNumberVariant(v)) return v.toLongLong();
  const QString s = VariantText(v).trimmed();
  qint64 i;
  if (!TryStrToInt64(s, i)) ConvertError(dbtext::NotInteger, s);
  return i;
}

void TField::SetAsLargeInt(qint64 value) { SetValue(value); }

// A date or date-time becomes its serial number through DateTimeToSerial, with a date taken at
// midnight. Text that does not parse raises NotNumber.
double TField::AsFloat() const {
  const QVariant& v = ValueRef();
  if (v.typeId() == QMetaType::Double) return *static_cast<const double*>(v.constData());
  if (v.isNull()) return 0;
  if (IsNumberVariant(v)) return v.toDouble();
  if (v.typeId() == QMetaType::QDateTime) return DateTimeToSerial(v.toDateTime());
  if (v.typeId() == QMetaType::QDate) return DateTimeToSerial(QDateTime(v.toDate(), QTime(0, 0)));
  double d;
  if (!TryStrToFloat(VariantText(v), d)) ConvertError(dbtext::NotNumber, v);
  return d;
}

void TField::SetAsFloat(double value) { SetValue(value); }

// A number is true when non-zero. Text is true when its first character is T, t, Y or y, so "yes"
// is true and "No" or empty text is false.
bool TField::AsBoolean() const {
  const QVariant v = Value();
  if (v.isNull()) return false;
  if (IsNumberVariant(v)) return v.toDouble() != 0;
  const QString s = VariantText(v);
  return !s.isEmpty() && QStringLiteral("TtYy").contains(s[0]);
}

void TField::SetAsBoolean(bool value) { SetValue(value); }

// A bare time is put on 1899-12-30, the same anchor ConvertValue uses. Int, qint64 and double
// values are read as serial numbers, and other values are parsed as text or raise NotDateTime.
QDateTime TField::AsDateTime() const {
  const QVariant v = Value();
  if (v.isNull()) return QDateTime();
  switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), v.toTime());
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: return SerialToDateTime(v.toDouble());
    default: {
      QDateTime dt;
      if (!TryStrToDateTime(VariantText(v), dt)) ConvertError(dbtext::NotDateTime, v);
      return dt;
    }
  }
}

// An invalid date-time is stored as null.
void TField::SetAsDateTime(const QDateTime& value) { SetValue(value.isValid() ? QVariant(value) : QVariant()); }

QByteArray TField::AsBytes() const {
  const QVariant v = Value();
  if (v.isNull()) return {};
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
  return AsString().toUtf8();
}

// An empty byte array is stored as null, not as an empty value.
void TField::SetAsBytes(const QByteArray& value) { SetValue(value.isEmpty() ? QVariant() : QVariant(value)); }

// A stored QString is returned without conversion; null gives an empty string.
QString TField::GetText(bool) const {
  const QVariant& v = ValueRef();
  // A stored text as it is, without QVariant's general conversion.
  if (v.typeId() == QMetaType::QString) return *static_cast<const QString*>(v.constData());
  return v.isNull() ? QString() : VariantText(v);
}

// An assigned OnGetText replaces the type's formatting entirely. The text starts empty, so a
// handler that sets nothing yields "". The const_cast is there because the handler takes a
// non-const sender.
QString TField::TextFor(bool displayText) const {
  if (OnGetText) {
    QString text;
    OnGetText(const_cast<TField*>(this), text, displayText);
    return text;
  }
  return GetText(displayText);
}

void TField::SetText(const QString& text) {
  if (OnSetText) OnSetText(this, text);
  else SetAsString(text);
}

// Read-only fields and fields with no dataset cannot be modified. Calculated and lookup fields are
// writable only in the dsCalcFields state, and data fields follow the dataset's own CanModify.
bool TField::CanModify() const {
  if (FReadOnly || !FDataSet) return false;
  if (FFieldKind != fkData) return FDataSet->State() == dsCalcFields;
  return FDataSet->CanModify();
}

void TField::FocusControl() {
  if (!FDataSet) return;
  TField* self = this;
  // Passes the address of a local pointer as the event's argument, so receivers may dereference it
  // only during this call.
  FDataSet->DataEvent(TDataEvent::deFocusControl, reinterpret_cast<qintptr>(&self));
}

// The base stores values unchanged; each typed subclass overrides this.
QVariant TField::ConvertValue(const QVariant& value) const { return value; }

// "First~Name" becomes "First Name".
QString TField::MessageName() const {
  QString name = DisplayLabel();
  name.replace(u'~', u' ');
  return name;
}

// The text callback receives the value's text first and the field's message name second.
void TField::ConvertError(QString (*text)(const QString&, const QString&), const QVariant& value) const {
  throw EConvertError(text(VariantText(value), MessageName()));
}

// Both bounds are inclusive.
void TField::CheckRange(double value, double min, double max) const {
  if (value < min || value > max)
    throw EDatabaseError(dbtext::OutOfRange(FloatToStr(value), MessageName(), FloatToStr(min), FloatToStr(max)));
}

// ---- strings ----

TStringField::TStringField(QObject* owner) : TField(owner, ftString) { SetSize(20); }

// Non-strings are turned into text first. Empty text becomes null, and text longer than Size is
// cut: with Size 5, "Hello world" becomes "Hello".
QVariant TStringField::ConvertValue(const QVariant& value) const {
  if (value.isNull()) return {};
  QString s = value.typeId() == QMetaType::QString ? value.toString() : VariantText(value);
  if (s.isEmpty()) return {};
  if (Size() > 0 && s.size() > Size()) s.truncate(Size());
  return s;
}

// Whitespace-only text clears the field. Other text is passed on untrimmed, and ConvertValue trims
// it.
void TNumericField::SetAsString(const QString& text) { SetValue(text.trimmed().isEmpty() ? QVariant() : QVariant(text)); }

// ---- integers ----

TIntegerField::TIntegerField(QObject* owner, TFieldType type)
    : TNumericField(owner, type),
      FMinValue(std::numeric_limits<int>::min()),
      FMaxValue(std::numeric_limits<int>::max()) {
  SetAlignment(taRightJustify);
}

TSmallintField::TSmallintField(QObject* owner) : TIntegerField(owner, ftSmallint) {
  FMinValue = -32768;
  FMaxValue = 32767;
}

TWordField::TWordField(QObject* owner) : TIntegerField(owner, ftWord) {
  FMinValue = 0;
  FMaxValue = 65535;
}

TAutoIncField::TAutoIncField(QObject* owner) : TIntegerField(owner, ftAutoInc) {}

TLargeintField::TLargeintField(QObject* owner) : TIntegerField(owner, ftLargeint) {
  // LargeInt fields allow the whole qint64 range.
  FMinValue = std::numeric_limits<qint64>::min();
  FMaxValue = std::numeric_limits<qint64>::max();
}

// An int already in range is returned as is; LargeInt fields skip this because they store qint64.
// A double must be finite, and its rounded value is range-checked before the cast. For a Smallint,
// 40000.4 rounds to 40000, which is above 32767, so it raises OutOfRange. Trimmed empty text
// becomes null, so " 12 " gives 12 and " " gives null. LargeInt stores qint64; the rest store int.
QVariant TIntegerField::ConvertValue(const QVariant& value) const {
  if (value.isNull()) return {};
  if (value.typeId() == QMetaType::Int && DataType() != ftLargeint) {
    const int v = *static_cast<const int*>(value.constData());
    if (v >= FMinValue && v <= FMaxValue) return value;
  }
  qint64 i = 0;
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
    const double d = value.toDouble();
    if (!std::isfinite(d)) ConvertError(dbtext::NotInteger, value);
    CheckRange(std::nearbyint(d), double(FMinValue), double(FMaxValue));
    i = qint64(std::nearbyint(d));
  } else if (IsNumberVariant(value)) {
    i = value.toLongLong();
  } else {
    const QString s = VariantText(value).trimmed();
    if (s.isEmpty()) return {};
    if (!TryStrToInt64(s, i)) ConvertError(dbtext::NotInteger, s);
  }
  if (i < FMinValue || i > FMaxValue)
    throw EDatabaseError(dbtext::OutOfRange(IntToStr(i), MessageName(), IntToStr(FMinValue), IntToStr(FMaxValue)));
  if (DataType() == ftLargeint) return QVariant(i);
  return QVariant(int(i));
}

// Plain digits, ignoring DisplayFormat and EditFormat.
QString TIntegerField::AsString() const {
  const QVariant v = Value();
  return v.isNull() ? QString() : IntToStr(v.toLongLong());
}

// A format set for this kind of text is applied to the value as a double through FormatFloat.
QString TIntegerField::GetText(bool displayText) const {
  const QVariant v = Value();
  if (v.isNull()) return {};
  const QString& fmt = TextFormat(displayText);
  if (fmt.isEmpty()) return IntToStr(v.toLongLong());
  return FormatFloat(fmt, v.toDouble());
}

// ---- floats ----

TFloatField::TFloatField(QObject* owner, TFieldType type) : TNumericField(owner, type) {
  SetAlignment(taRightJustify);
}

// Currency fields differ from float fields only in this flag, which switches GetText to currency
// formatting.
TCurrencyField::TCurrencyField(QObject* owner) : TFloatField(owner, ftCurrency) { FCurrency = true; }

QVariant TFloatField::ConvertValue(const QVariant& value) const {
  if (value.isNull()) return {};
  if (value.typeId() == QMetaType::Double && std::isfinite(*static_cast<const double*>(value.constData()))) return value;
  double d;
  if (IsNumberVariant(value)) {
    d = value.toDouble();
  } else if (value.typeId() == QMetaType::QDateTime) {
    d = DateTimeToSerial(value.toDateTime());
  } else {
    const QString s = VariantText(value).trimmed();
    if (s.isEmpty()) return {};
    if (!TryStrToFloat(s, d))
      ConvertError(dbtext::NotNumber, s);
  }
  if (!std::isfinite(d)) ConvertError(dbtext::NotNumber, value);
  return QVariant(d);
}

// Plain FloatToStr, ignoring formats and precision.
QString TFloatField::AsString() const {
  const QVariant v = Value();
  return v.isNull() ? QString() : FloatToStr(v.toDouble());
}

// A set format wins. Currency fields use currency style for display and fixed style for editing,
// with the setting's CurrencyDecimals. Other fields use general style with FPrecision significant
// digits, 15 unless changed.
QString TFloatField::GetText(bool displayText) const {
  const QVariant v = Value();
  if (v.isNull()) return {};
  const double d = v.toDouble();
  const QString& fmt = TextFormat(displayText);
  if (!fmt.isEmpty()) return FormatFloat(fmt, d);
  if (FCurrency)
    return FloatToStrF(d, displayText ? TFloatFormat::ffCurrency : TFloatFormat::ffFixed, FPrecision,
                       FormatSettings().CurrencyDecimals);
  return FloatToStrF(d, TFloatFormat::ffGeneral, FPrecision, 0);
}

// ---- booleans ----

TBooleanField::TBooleanField(QObject* owner) : TField(owner, ftBoolean) { SetDisplayValues(QString()); }

// "Yes;No" gives true "Yes" and false "No". "On" alone gives true "On" and an empty false text.
// Empty values restore "True" and "False".
void TBooleanField::SetDisplayValues(const QString& values) {
  FDisplayValues = values;
  Touch();
  if (values.isEmpty()) {
    FTrueText = QStringLiteral("True");
    FFalseText = QStringLiteral("False");
    return;
  }
  const int semi = values.indexOf(u';');
  FTrueText = semi < 0 ? values : values.left(semi);
  FFalseText = semi < 0 ? QString() : values.mid(semi + 1);
}

// Text matches a word it begins, without regard to case. With "Yes;No", "y" gives true and "n"
// gives false. The false word is tried first, so with "On;Off", "O" gives false. "true" and
// "false" are accepted whatever the display values, and any other text raises NotBoolean.
QVariant TBooleanField::ConvertValue(const QVariant& value) const {
  if (value.isNull()) return {};
  if (IsNumberVariant(value)) return QVariant(value.toDouble() != 0);
  const QString s = VariantText(value).trimmed();
  if (s.isEmpty()) return {};
  auto matches = [&](const QString& word) {
    return !word.isEmpty() && word.left(s.size()).compare(s, Qt::CaseInsensitive) == 0;
  };
  if (matches(FFalseText)) return QVariant(false);
  if (matches(FTrueText)) return QVariant(true);
  if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return QVariant(true);
  if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return QVariant(false);
  ConvertError(dbtext::NotBoolean, s);
}

void TBooleanField::SetAsString(const QString& text) { SetValue(text.trimmed().isEmpty() ? QVariant() : QVariant(text)); }

// A false value shows the false text even when that text is empty.
QString TBooleanField::GetText(bool) const {
  const QVariant v = Value();
  if (v.isNull()) return {};
  return v.toBool() ? FTrueText : FFalseText;
}

// ---- dates and times ----

TDateTimeField::TDateTimeField(QObject* owner, TFieldType type) : TField(owner, type) {}
TDateField::TDateField(QObject* owner) : TDateTimeField(owner, ftDate) {}
TTimeField::TTimeField(QObject* owner) : TDateTimeField(owner, ftTime) {}

// A bare time is anchored to 1899-12-30, and numbers are read as serial numbers. Date and time
// fields parse text with their own parser and return the result at once. An invalid result becomes
// null, and the value is narrowed to a date or a time for those two types.
QVariant TDateTimeField::ConvertValue(const QVariant& value) const {
  if (value.isNull()) return {};
  QDateTime dt;
  switch (value.typeId()) {
    case QMetaType::QDateTime:
      dt = value.toDateTime();
      break;
    case QMetaType::QDate:
      dt = QDateTime(value.toDate(), QTime(0, 0));
      break;
    case QMetaType::QTime:
      dt = QDateTime(QDate(1899, 12, 30), value.toTime());
      break;
    default:
      if (IsNumberVariant(value)) {
        dt = SerialToDateTime(value.toDouble());
      } else {
        const QString s = VariantText(value).trimmed();
        if (s.isEmpty()) return {};
        if (DataType() == ftDate) {
          QDate d;
          if (!TryStrToDate(s, d)) ConvertError(dbtext::NotDate, s);
          return d;
        }
        if (DataType() == ftTime) {
          QTime t;
          if (!TryStrToTime(s, t)) ConvertError(dbtext::NotTime, s);
          return t;
        }
        if (!TryStrToDateTime(s, dt)) ConvertError(dbtext::NotDateTime, s);
      }
  }
  if (!dt.isValid()) return {};
  if (DataType() == ftDate) return dt.date();
  if (DataType() == ftTime) return dt.time();
  return dt;
}

void TDateTimeField::SetAsString(const QString& text) { SetValue(text.trimmed().isEmpty() ? QVariant() : QVariant(text)); }

// DisplayFormat applies only to display text. Dates and times are widened to a date-time for
// FormatDateTime, and the default strings are used otherwise.
QString TDateTimeField::GetText(bool displayText) const {
  const QVariant v = Value();
  if (v.isNull()) return {};
  if (displayText && !FDisplayFormat.isEmpty()) {
    QDateTime dt;
    if (DataType() == ftDate) dt = QDateTime(v.toDate(), QTime(0, 0));
    else if (DataType() == ftTime) dt = QDateTime(QDate(1899, 12, 30), v.toTime());
    else dt = v.toDateTime();
    return FormatDateTime(FDisplayFormat, dt);
  }
  if (DataType() == ftDate) return DateToStr(v.toDate());
  if (DataType() == ftTime) return TimeToStr(v.toTime());
  return DateTimeToStr(v.toDateTime());
}

// ---- blobs ----

TBlobField::TBlobField(QObject* owner, TFieldType type) : TField(owner, type) {}
TMemoField::TMemoField(QObject* owner) : TBlobField(owner, ftMemo) {}
TGraphicField::TGraphicField(QObject* owner) : TBlobField(owner, ftGraphic) {}

// Values other than byte arrays are stored as the Latin-1 bytes of their text; an empty result
// becomes null.
QVariant TBlobField::ConvertValue(const QVariant& value) const {
  if (value.isNull()) return {};
  QByteArray b = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : VariantText(value).toLatin1();
  if (b.isEmpty()) return {};
  return b;
}

// Editing text is the bytes read as Latin-1. Display text is a placeholder, upper-case when there
// is data: "(BLOB)" against "(Blob)".
QString TBlobField::GetText(bool displayText) const {
  if (!displayText) {
    const QVariant v = Value();
    return v.isNull() ? QString() : QString::fromLatin1(v.toByteArray());
  }
  const bool empty = IsNull();
  if (DataType() == ftGraphic) return empty ? QStringLiteral("(Graphic)") : QStringLiteral("(GRAPHIC)");
  return empty ? QStringLiteral("(Blob)") : QStringLiteral("(BLOB)");
}

// Byte arrays are decoded as UTF-8, and the field stores a QString.
QVariant TMemoField::ConvertValue(const QVariant& value) const {
  if (value.isNull()) return {};
  QString s = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : VariantText(value);
  if (s.isEmpty()) return {};
  return s;
}

// Always the UTF-8 of the text, whatever form the value is stored in.
QByteArray TMemoField::AsBytes() const { return AsString().toUtf8(); }

// Display text is a placeholder: "(MEMO)" when there is a value, "(Memo)" when null.
QString TMemoField::GetText(bool displayText) const {
  if (!displayText) {
    const QVariant v = Value();
    return v.isNull() ? QString() : v.toString();
  }
  return IsNull() ? QStringLiteral("(Memo)") : QStringLiteral("(MEMO)");
}

// The field is created with owner as its QObject parent. ftUnknown, or any value not listed,
// raises UnknownFieldType.
TField* CreateFieldOfType(TFieldType type, QObject* owner) {
  switch (type) {
    case ftString: return new TStringField(owner);
    case ftSmallint: return new TSmallintField(owner);
    case ftInteger: return new TIntegerField(owner);
    case ftWord: return new TWordField(owner);
    case ftAutoInc: return new TAutoIncField(owner);
    case ftLargeint: return new TLargeintField(owner);
    case ftBoolean: return new TBooleanField(owner);
    case ftFloat: return new TFloatField(owner);
    case ftCurrency: return new TCurrencyField(owner);
    case ftDate: return new TDateField(owner);
    case ftTime: return new TTimeField(owner);
    case ftDateTime: return new TDateTimeField(owner);
    case ftMemo: return new TMemoField(owner);
    case ftBlob: return new TBlobField(owner);
    case ftGraphic: return new TGraphicField(owner);
    case ftUnknown: break;
  }
  throw EDatabaseError(dbtext::UnknownFieldType());
}
