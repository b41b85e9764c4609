/*
 * Turns field values into exchange text and back, and copies a dataset's current record to or from
 * the attributes of an XML element. Writing skips null and non-data fields. Reading skips non-data
 * and excluded fields, and it leaves a field as it is when its attribute is missing. Numbers and
 * dates go through one shared format with a decimal comma and dd/mm/yyyy. Bad Booleans, over-long
 * strings and bad hex raise EConvertError.
 */
#include "takeoff/xmlrecords.h"

#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "platform/core/codepages.h"
#include "platform/core/numtext.h"
#include "platform/db/dataset.h"
#include "platform/xml/xmldocument.h"

namespace {

const QString kDateFormat = QStringLiteral("dd/mm/yyyy");

// An empty TextField matches no field, so every memo then travels as hex.
bool IsTextField(TField* f, const QString& textField) {
  return !textField.isEmpty() && f->FieldName().compare(textField, Qt::CaseInsensitive) == 0;
}

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1;
}

// Two digits a byte; anything else is a damaged document.
QByteArray HexToBytes(const QString& text) {
  // An odd length cannot be split into pairs, so text such as "ABC" is refused before any digit is
  // read. This check also keeps text[i + 1] in range.
  if (text.size() % 2 != 0) throw EConvertError(LoadStr(65141));
  QByteArray bytes;
  bytes.reserve(text.size() / 2);
  for (qsizetype i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) throw EConvertError(LoadStr(65141));
    // For example, "4F" gives 4 * 16 + 15 = 79.
    bytes.append(char(hi * 16 + lo));
  }
  return bytes;
}

}  // namespace

const TFormatSettings& ExchangeFormatSettings() {
  // Built once, on the first call, and shared by every later reader and writer.
  static const TFormatSettings fs = [] {
    TFormatSettings s = TFormatSettings::Greek();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.DateSeparator = QLatin1Char('/');
    s.ShortDateFormat = kDateFormat;
    return s;
  }();
  return fs;
}

TRegionalOptionsScope::TRegionalOptionsScope() { Globals->PushRegionalOptions(); }

TRegionalOptionsScope::~TRegionalOptionsScope() {
  try {
    Globals->PopRegionalOptions();
  } catch (...) {
    // Pops only what the constructor pushed; nothing else can fail here.
  }
}

QString FieldExchangeText(TField* Field, bool AsText) {
  if (Field->IsNull()) return {};
  const TFieldType t = Field->DataType();
  // Integer types are tested before the switch, so every integer width goes through AsLargeInt.
  if (IsIntegerFieldType(t)) return IntToStr(Field->AsLargeInt());
  switch (t) {
    case ftFloat:
    case ftCurrency:
      return FloatToStr(Field->AsFloat(), ExchangeFormatSettings());
    case ftBoolean:
      return Field->AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate:
    case ftDateTime:
      return FormatDateTime(kDateFormat, Field->AsDateTime(), ExchangeFormatSettings());
    case ftMemo:
      // A memo's text is converted to code page 1253 and each byte is written as two upper-case
      // hex digits. The named text field is the exception: it carries its text as it is.
      return AsText ? Field->AsString() : QString::fromLatin1(ToCodePage1253(Field->AsString()).toHex().toUpper());
    case ftBlob:
    case ftGraphic:
      return QString::fromLatin1(Field->AsBytes().toHex().toUpper());
    default:
      return Field->AsString();
  }
}

void SetFieldFromExchangeText(TField* Field, const QString& Text, bool AsText) {
  const TFieldType t = Field->DataType();
  if (IsIntegerFieldType(t)) {
    Field->SetAsLargeInt(StrToInt64(Text));
    return;
  }
  switch (t) {
    case ftFloat:
    case ftCurrency:
      Field->SetAsFloat(StrToFloat(Text, ExchangeFormatSettings()));
      return;
    case ftBoolean:
      // Case is ignored, so "true" and "TRUE" are both accepted. Any other text is refused, and
      // the message quotes at most its first 40 characters.
      if (Text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) Field->SetAsBoolean(true);
      else if (Text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) Field->SetAsBoolean(false);
      else throw EConvertError(QStringLiteral("Το '%1' δεν είναι έγκυρη τιμή Ναι/Όχι").arg(Text.left(40)));
      return;
    case ftDate:
    case ftDateTime:
      // Only the date is parsed, and the time is set to midnight.
      Field->SetAsDateTime(QDateTime(StrToDate(Text, ExchangeFormatSettings()), QTime(0, 0)));
      return;
    case ftMemo:
      Field->SetAsString(AsText ? Text : FromCodePage1253(HexToBytes(Text)));
      return;
    case ftBlob:
    case ftGraphic:
      Field->SetAsBytes(HexToBytes(Text));
      return;
    case ftString:
      // Cut, the text would be stored as something else than was sent.
      if (Field->Size() > 0 && Text.size() > Field->Size())
        throw EConvertError(QStringLiteral("Το κείμενο του πεδίου \"%1\" έχει περισσότερους από %2 χαρακτήρες")
                                .arg(Field->DisplayName())
                                .arg(Field->Size()));
      Field->SetAsString(Text);
      return;
    default:
      Field->SetAsString(Text);
  }
}

void WriteRecordAttributes(TDataSet* Table, TXmlNode& Element, const QString& TextField) {
  for (TField* f : Table->FieldList()) {
    if (f->FieldKind() != fkData || f->IsNull()) continue;
    // The attribute name is the lower-case field name, which is the same key ReadRecordAttributes
    // looks up.
    Element.SetAttribute(f->FieldName().toLower(), FieldExchangeText(f, IsTextField(f, TextField)));
  }
}

void ReadRecordAttributes(TDataSet* Table, const TXmlNode& Element, const QString& ExcludeFields,
                          const QString& TextField) {
  // Empty parts are dropped, so "A;;B" excludes only A and B.
  const QStringList excluded = ExcludeFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (TField* f : Table->FieldList()) {
    if (f->FieldKind() != fkData || excluded.contains(f->FieldName(), Qt::CaseInsensitive)) continue;
    // A null pointer means the attribute is missing, so the field keeps its current value.
    const QString* value = Element.FindAttribute(f->FieldName().toLower());
    if (value) SetFieldFromExchangeText(f, *value, IsTextField(f, TextField));
  }
}
