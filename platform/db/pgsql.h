#pragma once
// The server's SQL for the POSTGRES driver (pgdriver.h): a statement of the
// local dialect (sqltext.h) as the server takes it, values as libpq binds
// them, and the names, texts and column types of the statements the driver
// writes itself.

#include <libpq-fe.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/db/dbtypes.h"

namespace tvdb::pg {

// Type oids of the built-in types the driver reads and binds.
enum : Oid { kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kTextOid = 25, kOidOid = 26,
             kFloat4Oid = 700, kFloat8Oid = 701, kNumericOid = 1700 };

// The server's column type of a field type: the stored forms of the
// embedded store (booleans 0/1, dates and times as ISO text).
QString ServerType(TFieldType type);

// A text as an SQL string literal.
QString Literal(const QString& text);
// A name of the local dialect as the server's identifier: lower case, quoted.
QString Ident(const QString& name);

// A parameter's text (or bytes) as libpq takes it.
struct TParamValue {
  QByteArray Data;
  bool Null = true;
  bool Binary = false;
  Oid Type = 0;
};

TParamValue EncodeParam(const QVariant& v);

// What a statement of the local dialect becomes on the server: identifiers
// in lower case (the engine's names match without regard to case), '?' and
// ':Name' numbered $1, $2 ..., ifnull as coalesce, true and false as the
// stored 1 and 0, UPPER and LOWER over all of Unicode, a comparison or
// order under the case-insensitive collation on the folded texts of both
// sides, and nulls ordered before every value, as on the embedded store.
struct TTranslated {
  QByteArray Sql;
  QStringList ParamNames;  // per $n; empty for '?'
  // A record's insert that meets a taken key inserts nothing instead of
  // failing: no savepoint is needed to keep a transaction usable.
  bool KeyCheckedInsert = false;
};

TTranslated Translate(const QString& sql, const QString& schema);

}  // namespace tvdb::pg
