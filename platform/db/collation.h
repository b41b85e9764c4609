#pragma once
// Text comparison shared by the SQLite connections and the in-memory
// datasets, so that an index kept by SQLite and a sort made in memory agree.
//
// The case-insensitive comparison folds letter case and drops accents and
// other combining marks (Greek tonos and dialytika, Latin accents), so that
// "ΆΡΤΑ", "Άρτα" and "αρτα" compare equal, as Greek capitals are written
// without accents. The binary comparison orders by code point, as SQLite's
// BINARY collation does on UTF-8 text.

#include <QString>
#include <QStringView>

namespace tvdb {

// Name of the collation registered on every connection.
inline constexpr const char* kNoCaseCollation = "TVNOCASE";

int CompareTextNoCase(QStringView a, QStringView b);
int CompareTextBinary(QStringView a, QStringView b);
int CompareUtf8NoCase(const char* a, int lenA, const char* b, int lenB);

// The folded form of one code point (0 for marks that are dropped).
char32_t FoldCodePoint(char32_t c);
// Whole text folded: what CompareTextNoCase compares.
QString FoldText(QStringView text);
// True when `text` begins with `prefix`, compared folded.
bool StartsWithNoCase(QStringView text, QStringView prefix);

// Upper and lower case of the SQL functions UPPER and LOWER (full Unicode).
QString UpperText(const QString& text);
QString LowerText(const QString& text);

}  // namespace tvdb
