/*
 * Lets GoogleTest print Qt strings, lists and variants as text instead of raw bytes.
 */
#pragma once
// Readable Qt values in GoogleTest failure messages.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{';
  // {"a", "b"} prints with a comma before every item after the first, and an empty list prints {}.
  for (qsizetype i = 0; i < list.size(); ++i) *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
  *os << '}';
}

inline void PrintTo(const QVariant& v, std::ostream* os) {
  *os << (v.isNull() ? std::string("null") : v.toString().toStdString());
}
