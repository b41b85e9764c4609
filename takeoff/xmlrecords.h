#pragma once
// Records as XML elements, the one form the exchange documents of sheets and
// the row clipboard carry them in: one attribute per field of the record
// that is not empty, named by the field name in lower case, in the table's
// field order. Values: integers as decimal digits; floats as the shortest
// text of up to 15 significant digits with a decimal comma and no grouping
// (4,5); dates dd/mm/yyyy; Booleans True or False; strings as they are; memo
// and graphic fields as two upper-case hexadecimal digits per byte (a memo's
// text in code page 1253), except the one text field the document names,
// which carries its text itself. The document writer of platform/xml then
// writes the element exactly (character references, CR LF).
//
// Line breaks inside attribute values are written as they stand; an XML
// reader gives them back as blanks, and CR LF in the named text comes back as
// two breaks. Readers therefore never rely on line breaks in attributes: memos
// travel as hex, and the two texts carried as text (the drawing's component
// text and the data packet) do not depend on their line breaks.

#include <QString>

#include "platform/core/formatsettings.h"

class TDataSet;
class TField;
class TXmlNode;

// Decimal comma, thousands point, dd/mm/yyyy: the numbers of the documents.
const TFormatSettings& ExchangeFormatSettings();

// The program's regional options pushed (thousands '.', decimal ',') for the
// length of a scope around the write or read of a document, popped on every
// way out.
class TRegionalOptionsScope {
 public:
  TRegionalOptionsScope();
  ~TRegionalOptionsScope();
  TRegionalOptionsScope(const TRegionalOptionsScope&) = delete;
  TRegionalOptionsScope& operator=(const TRegionalOptionsScope&) = delete;
};

// A field's value as an attribute value (empty for null); AsText carries a
// memo's content as text instead of hexadecimal digits.
QString FieldExchangeText(TField* Field, bool AsText);
// Sets a field from an attribute value; a value the field cannot take
// raises EConvertError (or the field's own range error): a number, date or
// Boolean in another form, a text longer than the field (never cut), hex
// digits that are not pairs of 0-9 A-F (message 65141).
void SetFieldFromExchangeText(TField* Field, const QString& Text, bool AsText);

// The attributes of a record element from the dataset's current record.
void WriteRecordAttributes(TDataSet* Table, TXmlNode& Element, const QString& TextField);
// Sets the current record's fields from a record element: every data field
// whose name is not in ExcludeFields (';'-separated, without regard to case)
// and whose attribute is present; a missing attribute leaves the field.
void ReadRecordAttributes(TDataSet* Table, const TXmlNode& Element, const QString& ExcludeFields,
                          const QString& TextField);
