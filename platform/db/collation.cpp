/*
 * Compares and folds UTF-16 and UTF-8 text either ignoring case and combining marks or by code
 * point order. A code point is folded by dropping non-spacing and enclosing marks, reducing
 * canonical decompositions to their base letter, then upper-casing it. Folds below kTableSize are
 * cached in a table built once on first use. NextFolded pulls code points from a reader, skips
 * dropped marks and turns a real NUL into 0x110000 so that 0 can mean end of text; CompareFolded,
 * FoldText and StartsWithNoCase all consume that stream.
 */
#include "platform/db/collation.h"

#include <cstring>

#include <QChar>
#include <array>
#include <memory>

namespace tvdb {

namespace {

constexpr char32_t kTableSize = 0x2000;  // Latin, Greek and the polytonic block are below

// Marks return 0 so that NextFolded skips them. For example, U+0386 decomposes canonically to
// U+0391 U+0301; the base U+0391 has no further decomposition and stays U+0391 after upper-casing.
char32_t ComputeFold(char32_t c) {
  if (QChar::category(c) == QChar::Mark_NonSpacing || QChar::category(c) == QChar::Mark_Enclosing) return 0;
  // Strip canonical decompositions down to the base letter.
  for (int guard = 0; guard < 4; ++guard) {
    if (QChar::decompositionTag(c) != QChar::Canonical) break;
    const QString d = QChar::decomposition(c);
    if (d.isEmpty()) break;
    char32_t base = d.at(0).unicode();
    // A base outside the BMP comes back from decomposition as a surrogate pair.
    if (d.at(0).isHighSurrogate() && d.size() > 1) base = QChar::surrogateToUcs4(d.at(0), d.at(1));
    c = base;
  }
  return QChar::toUpper(c);
}

const std::array<char32_t, kTableSize>& FoldTable() {
  // The 8192 entries live on the heap, and the static local is initialised once even when several
  // threads call this.
  static const std::unique_ptr<std::array<char32_t, kTableSize>> table = [] {
    auto t = std::make_unique<std::array<char32_t, kTableSize>>();
    for (char32_t c = 0; c < kTableSize; ++c) (*t)[c] = ComputeFold(c);
    return t;
  }();
  return *table;
}

// Code point readers over UTF-16 and UTF-8 text.
struct Utf16Reader {
  const QChar* p;
  const QChar* end;
  bool AtEnd() const { return p >= end; }
  char32_t Next() {
    const char16_t u = p->unicode();
    ++p;
    // An unpaired surrogate is returned as itself.
    if (QChar::isHighSurrogate(u) && p < end && p->isLowSurrogate()) {
      const char32_t c = QChar::surrogateToUcs4(u, p->unicode());
      ++p;
      return c;
    }
    return u;
  }
};

struct Utf8Reader {
  const unsigned char* p;
  const unsigned char* end;
  bool AtEnd() const { return p >= end; }
  char32_t Next() {
    const unsigned char b = *p++;
    if (b < 0x80) return b;
    int extra = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; }
    else return 0xFFFD;
    for (int i = 0; i < extra; ++i) {
      // A missing or wrong continuation byte gives U+FFFD and is left unread, so it begins the
      // next code point.
      if (p >= end || (*p & 0xC0) != 0x80) return 0xFFFD;
      c = (c << 6) | (*p++ & 0x3F);
    }
    return c;
  }
};

// The next folded code point, skipping dropped marks; 0 at the end.
template <typename Reader>
char32_t NextFolded(Reader& r) {
  while (!r.AtEnd()) {
    const char32_t c = r.Next();
    char32_t f;
    // ASCII is folded inline without the table.
    if (c < 0x80) f = (c >= 'a' && c <= 'z') ? c - 32 : c;
    else f = FoldCodePoint(c);
    // A dropped mark (f 0, c not 0) falls through, so the loop reads on.
    if (f != 0 || c == 0) return f == 0 ? 0x110000 : f;  // a real NUL sorts last of all
  }
  return 0;
}

template <typename Reader>
int CompareFolded(Reader a, Reader b) {
  for (;;) {
    const char32_t ca = NextFolded(a);
    const char32_t cb = NextFolded(b);
    if (ca != cb) {
      // Reaching the end first means the shorter text sorts first, e.g. "ab" before "abc".
      if (ca == 0) return -1;
      if (cb == 0) return 1;
      return ca < cb ? -1 : 1;
    }
    if (ca == 0) return 0;
  }
}

}  // namespace

char32_t FoldCodePoint(char32_t c) {
  if (c < kTableSize) return FoldTable()[c];
  return ComputeFold(c);
}

int CompareTextNoCase(QStringView a, QStringView b) {
  return CompareFolded(Utf16Reader{a.data(), a.data() + a.size()}, Utf16Reader{b.data(), b.data() + b.size()});
}

int CompareUtf8NoCase(const char* a, int lenA, const char* b, int lenB) {
  auto ua = reinterpret_cast<const unsigned char*>(a);
  auto ub = reinterpret_cast<const unsigned char*>(b);
  return CompareFolded(Utf8Reader{ua, ua + lenA}, Utf8Reader{ub, ub + lenB});
}

int CompareTextBinary(QStringView a, QStringView b) {
  // The same text (a value and its copy share their characters) or an equal one.
  if (a.size() == b.size() &&
      (a.data() == b.data() || std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0))
    return 0;
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t ca = a[i].unicode();
    char16_t cb = b[i].unicode();
    if (ca == cb) continue;
    // UTF-16 order differs from code point order only between surrogates
    // and U+E000..U+FFFF: move the surrogates above.
    auto key = [](char16_t c) -> char32_t { return (c >= 0xD800 && c <= 0xDFFF) ? c + 0x2000 : (c >= 0xE000 ? c - 0x800 : c); };
    return key(ca) < key(cb) ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

QString FoldText(QStringView text) {
  QString out;
  out.reserve(text.size());
  Utf16Reader r{text.data(), text.data() + text.size()};
  for (char32_t c; (c = NextFolded(r)) != 0;) {
    // Restore the NUL that NextFolded mapped.
    if (c == 0x110000) c = 0;
    if (c > 0xFFFF) {
      out.append(QChar::highSurrogate(c));
      out.append(QChar::lowSurrogate(c));
    } else {
      out.append(QChar(char16_t(c)));
    }
  }
  return out;
}

bool StartsWithNoCase(QStringView text, QStringView prefix) {
  Utf16Reader t{text.data(), text.data() + text.size()};
  Utf16Reader p{prefix.data(), prefix.data() + prefix.size()};
  for (;;) {
    const char32_t cp = NextFolded(p);
    // The prefix is used up, so every folded code point matched. A text that ends first yields 0,
    // which never equals cp.
    if (cp == 0) return true;
    if (NextFolded(t) != cp) return false;
  }
}

// Qt's case mapping, not the fold above, so accents are kept.
QString UpperText(const QString& text) { return text.toUpper(); }
QString LowerText(const QString& text) { return text.toLower(); }

}  // namespace tvdb
