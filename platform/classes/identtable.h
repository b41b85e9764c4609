#pragma once
// The tables of identifiers that component texts give values by (colours,
// cursors): entries { Value, Name }, names compared without regard to case.

#include <QString>

template <typename V>
struct TIdentEntry {
  V Value;
  const char* Name;
};

template <typename V, typename Table>
bool ValueToIdent(const Table& table, V value, QString& ident) {
  for (const auto& e : table)
    if (e.Value == value) {
      ident = QString::fromLatin1(e.Name);
      return true;
    }
  return false;
}

template <typename V, typename Table>
bool IdentToValue(const Table& table, const QString& ident, V& value) {
  for (const auto& e : table)
    if (ident.compare(QLatin1String(e.Name), Qt::CaseInsensitive) == 0) {
      value = e.Value;
      return true;
    }
  return false;
}
