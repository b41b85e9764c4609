#pragma once
// Values as the framework holds them: one QVariant per field in the field's
// stored form (int, qint64, double, bool, QString, QDate, QTime, QDateTime,
// QByteArray; null for an empty value), compared in the order SQLite uses
// (null, numbers, text, blobs), and written to and read from SQLite.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include "platform/db/dbtypes.h"

struct sqlite3_stmt;

namespace tvdb {

int CompareVariants(const QVariant& a, const QVariant& b, bool caseInsensitive);

// Stored text of dates and times: "yyyy-MM-dd", "hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss.zzz".
QString DateToStore(const QDate& d);
QString TimeToStore(const QTime& t);
QString DateTimeToStore(const QDateTime& dt);
QDate DateFromStore(const QString& s);
QTime TimeFromStore(const QString& s);
QDateTime DateTimeFromStore(const QString& s);

// Binds a value to parameter `index` (1-based) of a statement.
int BindVariant(sqlite3_stmt* stmt, int index, const QVariant& value);
// Reads column `col` as a value of the field type; `fits` false (and the
// value null) when the stored value does not fit the type (an integer field
// holding 1e20, 40000 in a small integer, text that is no number): such a
// value is an error for the caller to name, never a made-up number.
QVariant ColumnValue(sqlite3_stmt* stmt, int col, TFieldType type, bool& fits);
// Reads the columns `columns[i]` of the current row (-1: none, a null) as
// values of `types[i]`, made in place at values + made one after another
// and counted in `made`; the first column whose value does not fit its type is
// `*unfit` (its value null), -1 when all fit.
void ColumnValues(sqlite3_stmt* stmt, const int* columns, const TFieldType* types, size_t count, QVariant* values,
                  size_t& made, int* unfit);
// A value read in its storage class (ColumnNative) as a value of the field
// type; `fits` as for ColumnValue.
QVariant NativeToValue(const QVariant& native, TFieldType type, bool& fits);
// Reads column `col` in its own storage class (int, double, text, bytes).
QVariant ColumnNative(sqlite3_stmt* stmt, int col);
// The error for a stored value that does not fit its field's type.
[[noreturn]] void RaiseValueDoesNotFit(const QString& table, const QString& field);

}  // namespace tvdb
