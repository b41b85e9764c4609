/*
 * Reads XML text as a pull tokenizer. The constructor passes over a byte order mark and reads any
 * declaration, then each Next call reads one token, which Name, Text and Attributes describe until
 * the next call. Names and undecoded values are views into the caller's text, FText0. Only text
 * that needs decoding (references, CR line ends) is built into pooled buffers from Buffer, which
 * Next rewinds, so those views too last only until the next token. FOpen is the stack of open
 * element names: end tags are matched against it and it bounds the nesting depth. Every error goes
 * through Fail, which throws with the line and column of FPos.
 */
#include "platform/xml/xmltokenizer.h"

#include <QSet>

namespace {

// Far deeper than any document the system exchanges; deeper nesting would
// only serve to exhaust the stack of whoever walks the tree.
constexpr size_t kMaxDepth = 256;
// Up to this many attributes repeats are looked for pair by pair.
constexpr size_t kFewAttributes = 8;

// The ranges are those of XML 1.0's NameStartChar production; the ASCII branch answers most input
// without walking the ranges.
bool IsNameStart(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Adds digits, '-', '.', U+00B7 and the combining ranges to the start characters; ReadName checks
// a name's first character with IsNameStart and the rest with this.
bool IsNameChar(char32_t c) {
  if (c < 0x80) return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  return IsNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The Char production of XML 1.0, applied to code points that character references name; raw text
// is checked unit by unit in CheckChars instead.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// XML whitespace only: QChar::isSpace would also accept characters such as U+00A0, which XML does
// not treat as space.
bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Returns -1 for anything but a digit of the base, including hex letters when hex is false, so
// ReadReference rejects '&#1a;'.
int DigitValue(QChar c, bool hex) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (hex && u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (hex && u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

}  // namespace

TXmlTokenizer::TXmlTokenizer(QStringView text) : FText0(text) {
  // The byte order mark is passed over so that the declaration test below sees the first real
  // character.
  if (FText0.startsWith(QChar(0xFEFF))) FPos = 1;
  // '<?xml' must be followed by whitespace to be a declaration, so '<?xml-stylesheet ...' is left
  // to Next, where its target is a longer name than 'xml'. The size test keeps the index in range
  // on text that ends right after '<?xml'.
  if (At(u"<?xml") && FPos + 5 < FText0.size() && IsSpace(FText0[FPos + 5])) ReadDeclaration();
}

// Names are kept as offset and length rather than as views, so that GoTo can rebuild them over
// FText0.
TXmlTokenizer::TMark TXmlTokenizer::Mark() const {
  TMark mark;
  mark.Pos = FPos;
  for (QStringView name : FOpen) mark.Open.emplace_back(name.data() - FText0.data(), name.size());
  return mark;
}

// Clears all per-token state. FRootSeen is set because CanMark allows a mark only after the root's
// start tag; FEmptyElement is cleared because a mark is never taken after '<a/>', whose pending
// end a mark does not record.
void TXmlTokenizer::GoTo(const TMark& mark) {
  FPos = mark.Pos;
  FOpen.clear();
  for (const auto& [start, length] : mark.Open) FOpen.push_back(FText0.sliced(start, length));
  FRootSeen = true;
  FEmptyElement = false;
  FAttributes.clear();
  FBuffersUsed = 0;
  FName = {};
  FText = {};
}

void TXmlTokenizer::Fail(const QString& what) const {
  qint64 line = 1, column = 1;
  const qsizetype end = std::min(FPos, FText0.size());
  for (qsizetype i = 0; i < end; ++i) {
    const QChar c = FText0[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < end && FText0[i + 1] == u'\n') ++i;
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  throw EXmlError(QStringLiteral("Σφάλμα XML στη γραμμή %d, στήλη %d: %s"), {line, column, what});
}

// Sets *length to 2 for a valid surrogate pair and to 1 otherwise. Past the end it returns 0,
// which neither name test accepts.
char32_t TXmlTokenizer::CharAt(qsizetype pos, qsizetype* length) const {
  *length = 1;
  if (pos >= FText0.size()) return 0;
  const QChar c = FText0[pos];
  if (c.isHighSurrogate() && pos + 1 < FText0.size() && FText0[pos + 1].isLowSurrogate()) {
    *length = 2;
    return QChar::surrogateToUcs4(c, FText0[pos + 1]);
  }
  return c.unicode();  // a lone surrogate is no XML character and fails where it is checked
}

// Advances only on a match; otherwise Fail reports the position of the unexpected text.
void TXmlTokenizer::Expect(QStringView s, const char* what) {
  if (!At(s)) Fail(QStringLiteral("αναμενόταν %1").arg(QLatin1String(what)));
  FPos += s.size();
}

// The result tells callers whether any space was read, for places where XML requires it.
bool TXmlTokenizer::SkipSpace() {
  const qsizetype start = FPos;
  while (FPos < FText0.size() && IsSpace(FText0[FPos])) ++FPos;
  return FPos > start;
}

// Reads by code point, so names outside the BMP work. Fails at FPos when the first character is
// missing or is not a name start.
QStringView TXmlTokenizer::ReadName() {
  const qsizetype start = FPos;
  qsizetype length = 1;
  if (FPos >= FText0.size() || !IsNameStart(CharAt(FPos, &length))) Fail(QStringLiteral("αναμενόταν όνομα"));
  FPos += length;
  while (FPos < FText0.size() && IsNameChar(CharAt(FPos, &length))) FPos += length;
  return FText0.sliced(start, FPos - start);
}

// Passes BMP characters that XML allows one by one, and a high surrogate together with a low
// surrogate after it. Anything else fails with FPos moved to it: a lone surrogate, U+FFFE, U+FFFF,
// or a C0 control other than tab, LF and CR.
void TXmlTokenizer::CheckChars(qsizetype from, qsizetype to) {
  for (qsizetype i = from; i < to; ++i) {
    const char16_t c = FText0[i].unicode();
    if ((c >= 0x20 && c < 0xD800) || c == 0x9 || c == 0xA || c == 0xD || (c >= 0xE000 && c <= 0xFFFD)) continue;
    // The pair must lie wholly before `to`, so a high surrogate that ends the range fails.
    if (QChar::isHighSurrogate(c) && i + 1 < to && QChar::isLowSurrogate(FText0[i + 1].unicode())) {
      ++i;
      continue;
    }
    FPos = i;
    Fail(QStringLiteral("ο χαρακτήρας U+%1 δεν επιτρέπεται").arg(int(c), 4, 16, QLatin1Char('0')));
  }
}

// Next and GoTo reset FBuffersUsed to 0, and each call hands out the next buffer, emptied. Buffers
// handed out earlier for the same token are not touched, so several attribute values can be
// decoded at once.
QString& TXmlTokenizer::Buffer() {
  if (FBuffersUsed == FBuffers.size()) FBuffers.emplace_back();
  QString& b = FBuffers[FBuffersUsed++];
  b.resize(0);
  return b;
}

QStringView TXmlTokenizer::ReadAttributeStart(QChar* quote) {
  const QStringView name = ReadName();
  SkipSpace();
  Expect(u"=", "'='");
  SkipSpace();
  *quote = FPos < FText0.size() ? FText0[FPos] : QChar();
  if (*quote != u'"' && *quote != u'\'') Fail(QStringLiteral("αναμενόταν τιμή σε εισαγωγικά"));
  ++FPos;
  return name;
}

// Reads the declaration's pseudo-attributes in the order XML requires: version first, then an
// optional encoding, then an optional standalone, each at most once and each after whitespace.
// FVersion and FEncoding turning non-null, and the standalone flag, record what has been read; for
// example, 'encoding' before 'version' fails because FVersion is still null.
void TXmlTokenizer::ReadDeclaration() {
  FPos += 5;
  bool standalone = false;
  for (;;) {
    const bool space = SkipSpace();
    // Tested before the space check, so '?>' may follow the last value directly.
    if (At(u"?>")) break;
    if (!space) Fail(QStringLiteral("αναμενόταν κενό στη δήλωση"));
    QChar quote;
    const QStringView name = ReadAttributeStart(&quote);
    const qsizetype start = FPos;
    // References are not read here: the value runs to the next matching quote and is taken as it
    // stands.
    const qsizetype end = FText0.indexOf(quote, start);
    if (end < 0) Fail(QStringLiteral("η δήλωση δεν τελειώνει"));
    CheckChars(start, end);
    const QStringView value = FText0.sliced(start, end - start);
    FPos = end + 1;
    if (name == u"version" && FVersion.isNull() && !standalone) {
      // Any '1.x' version is accepted; '2.0' fails.
      if (!value.startsWith(u"1.")) Fail(QStringLiteral("η έκδοση XML %1 δεν υποστηρίζεται").arg(value));
      FVersion = value;
    } else if (name == u"encoding" && !FVersion.isNull() && FEncoding.isNull() && !standalone) {
      FEncoding = value;
    } else if (name == u"standalone" && !FVersion.isNull() && !standalone && (value == u"yes" || value == u"no")) {
      standalone = true;
    } else {
      Fail(QStringLiteral("το '%1' της δήλωσης είναι εκτός θέσης").arg(name));
    }
  }
  // A declaration with no pseudo-attributes, '<?xml ?>', leaves the loop at once and fails here.
  if (FVersion.isNull()) Fail(QStringLiteral("η δήλωση δεν αναφέρει έκδοση"));
  FPos += 2;
}

void TXmlTokenizer::ReadReference(QString& out) {
  ++FPos;  // '&'
  if (At(u"#")) {
    ++FPos;
    const bool hex = At(u"x");
    if (hex) ++FPos;
    char32_t value = 0;
    int digits = 0;
    // value stops growing once it passes U+10FFFF, so a long run of digits cannot overflow
    // char32_t and still fails IsXmlChar. For example, '&#x110000;' ends at 0x110000 and fails.
    for (; FPos < FText0.size() && FText0[FPos] != u';'; ++FPos, ++digits) {
      const int d = DigitValue(FText0[FPos], hex);
      if (d < 0) Fail(QStringLiteral("λανθασμένη αναφορά χαρακτήρα"));
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + char32_t(d);
    }
    // '&#;' fails, and so does a reference that runs to the end of the text without ';'.
    if (FPos >= FText0.size() || digits == 0) Fail(QStringLiteral("λανθασμένη αναφορά χαρακτήρα"));
    if (!IsXmlChar(value)) Fail(QStringLiteral("αναφορά χαρακτήρα σε χαρακτήρα που δεν επιτρέπεται στην XML"));
    ++FPos;
    // Code points above the BMP are appended as a surrogate pair; '&#x1F600;' gives U+D83D U+DE00.
    if (value >= 0x10000) {
      out += QChar(QChar::highSurrogate(value));
      out += QChar(QChar::lowSurrogate(value));
    } else {
      out += QChar(char16_t(value));
    }
    return;
  }
  // Kept so that the error for an undeclared entity points at its '&'.
  const qsizetype start = FPos - 1;
  const QStringView name = ReadName();
  if (!At(u";")) Fail(QStringLiteral("αναφορά χωρίς ';'"));
  ++FPos;
  // Only the five predefined entities exist, since Next refuses a document type declaration.
  if (name == u"lt") out += u'<';
  else if (name == u"gt") out += u'>';
  else if (name == u"amp") out += u'&';
  else if (name == u"apos") out += u'\'';
  else if (name == u"quot") out += u'"';
  else {
    FPos = start;
    Fail(QStringLiteral("η οντότητα \"%1\" δεν έχει δηλωθεί").arg(name));
  }
}

// Builds the decoded text in a fresh Buffer and leaves FPos at end. CR LF is read as a single LF;
// with blanks, 'a\r\nb' becomes 'a b'. References bypass these rules, so '&#10;' in an attribute
// value stays a line feed.
QStringView TXmlTokenizer::Decode(qsizetype start, qsizetype end, bool blanks) {
  QString& b = Buffer();
  b.reserve(end - start);
  for (FPos = start; FPos < end;) {
    QChar c = FText0[FPos];
    if (c == u'&') {
      ReadReference(b);
      continue;
    }
    if (c == u'\r') {
      c = u'\n';
      if (FPos + 1 < end && FText0[FPos + 1] == u'\n') ++FPos;
    }
    if (blanks && (c == u'\t' || c == u'\n')) c = u' ';
    b += c;
    ++FPos;
  }
  return b;
}

// When this returns, FName and FAttributes describe the tag, and its name has been pushed on
// FOpen. This holds for '<a/>' too, whose entry Next pops on the following call.
void TXmlTokenizer::ReadStartTag() {
  ++FPos;  // '<'
  FName = ReadName();
  for (;;) {
    const bool space = SkipSpace();
    if (FPos >= FText0.size()) Fail(QStringLiteral("το έγγραφο τελειώνει μέσα σε ετικέτα"));
    if (At(u"/>")) {
      FPos += 2;
      FEmptyElement = true;
      break;
    }
    if (FText0[FPos] == u'>') {
      ++FPos;
      break;
    }
    // XML requires whitespace before each attribute, so '<a b="1"c="2">' fails here.
    if (!space) Fail(QStringLiteral("αναμενόταν κενό πριν από χαρακτηριστικό"));
    TAttribute a;
    QChar quote;
    a.Name = ReadAttributeStart(&quote);
    const qsizetype start = FPos;
    bool plain = true;
    qsizetype end = start;
    // This scan finds the closing quote and whether decoding is needed; a value with no '&', tab,
    // CR or LF is kept as a view, with no copy.
    for (; end < FText0.size() && FText0[end] != quote; ++end) {
      const QChar c = FText0[end];
      if (c == u'<') {
        FPos = end;
        Fail(QStringLiteral("'<' σε τιμή χαρακτηριστικού"));
      }
      if (c == u'&' || c == u'\t' || c == u'\n' || c == u'\r') plain = false;
    }
    if (end >= FText0.size()) Fail(QStringLiteral("η τιμή του χαρακτηριστικού δεν τελειώνει"));
    CheckChars(start, end);
    if (plain) {
      a.Value = FText0.sliced(start, end - start);
    } else {
      a.Value = Decode(start, end, true);
    }
    FPos = end + 1;
    FAttributes.push_back(a);
  }
  // Up to kFewAttributes, repeated names are sought pair by pair, with no set built; beyond that a
  // hash set keeps the work linear in the number of attributes.
  const size_t n = FAttributes.size();
  auto repeated = [&](const TAttribute& a) { Fail(QStringLiteral("το χαρακτηριστικό '%1' επαναλαμβάνεται").arg(a.Name)); };
  if (n <= kFewAttributes) {
    for (size_t i = 1; i < n; ++i)
      for (size_t j = 0; j < i; ++j)
        if (FAttributes[i].Name == FAttributes[j].Name) repeated(FAttributes[i]);
  } else {
    QSet<QStringView> names;
    names.reserve(qsizetype(n));
    for (const TAttribute& a : FAttributes) {
      const qsizetype before = names.size();
      names.insert(a.Name);
      // An insert that leaves the size unchanged means the name was already present.
      if (names.size() == before) repeated(a);
    }
  }
  // At most kMaxDepth elements are open at once: with 256 open, the next start tag fails.
  if (FOpen.size() >= kMaxDepth) Fail(QStringLiteral("τα στοιχεία είναι φωλιασμένα σε υπερβολικό βάθος"));
  FOpen.push_back(FName);
}

// Next calls this only with an element open, so FOpen.back() is valid.
void TXmlTokenizer::ReadEndTag() {
  FPos += 2;  // "</"
  const qsizetype start = FPos;
  FName = ReadName();
  SkipSpace();
  Expect(u">", "'>'");
  // Names are compared exactly as written.
  if (FName != FOpen.back()) {
    FPos = start;
    Fail(QStringLiteral("η ετικέτα τέλους '%1' δεν αντιστοιχεί στο στοιχείο '%2'").arg(FName, FOpen.back()));
  }
  FOpen.pop_back();
}

// Reads up to the next '<' or the end of the text; Next reports an end of text that falls inside
// an element. Text containing '&' or CR goes through Decode; otherwise Text is a view into the
// document.
void TXmlTokenizer::ReadCharacters() {
  const qsizetype start = FPos;
  bool plain = true;
  qsizetype end = start;
  for (; end < FText0.size() && FText0[end] != u'<'; ++end) {
    const QChar c = FText0[end];
    if (c == u'&' || c == u'\r') {
      plain = false;
    } else if (c == u']' && FText0.sliced(end).startsWith(u"]]>")) {
      FPos = end;
      Fail(QStringLiteral("']]>' μέσα σε κείμενο"));
    }
  }
  CheckChars(start, end);
  if (plain) {
    FText = FText0.sliced(start, end - start);
  } else {
    FText = Decode(start, end, false);
  }
  // Needed for the plain case; Decode has already left FPos at end.
  FPos = end;
}

// Returns the first match, and ReadStartTag has made names unique. A missing name gives a null
// view, while an empty value gives an empty view that is not null.
QStringView TXmlTokenizer::Attribute(QStringView name) const {
  for (const TAttribute& a : FAttributes)
    if (a.Name == name) return a.Value;
  return {};
}

// Clearing first ends the life of every view handed out for the previous token.
TXmlTokenizer::TToken TXmlTokenizer::Next() {
  FAttributes.clear();
  FBuffersUsed = 0;
  FText = {};
  // The end of '<a/>' is reported without reading, with its name taken from FOpen.
  if (FEmptyElement) {
    FEmptyElement = false;
    FName = FOpen.back();
    FOpen.pop_back();
    return EndElement;
  }
  FName = {};
  // Markup between "<" and ">" whose text runs to `close`, with line ends read as LF.
  auto markupText = [&](qsizetype start, QStringView close, const char* what) {
    const qsizetype end = FText0.indexOf(close, start);
    if (end < 0) Fail(QStringLiteral("%1 δεν τελειώνει").arg(QString::fromUtf8(what)));
    CheckChars(start, end);
    FPos = end + close.size();
    const QStringView text = FText0.sliced(start, end - start);
    // Only text containing CR is copied. CR LF is replaced before a lone CR, so 'a\r\nb' yields a
    // single LF.
    if (!text.contains(u'\r')) return text;
    QString& b = Buffer();
    b = text.toString();
    b.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    b.replace(u'\r', u'\n');
    return QStringView(b);
  };
  // Outside the root, only whitespace, comments and processing instructions may stand; reaching
  // the end of the text there ends the document, but only once a root has been read.
  if (FOpen.empty()) {
    SkipSpace();
    if (FPos >= FText0.size()) {
      if (!FRootSeen) Fail(QStringLiteral("το έγγραφο δεν έχει στοιχείο"));
      return EndDocument;
    }
    if (FText0[FPos] != u'<') Fail(QStringLiteral("κείμενο έξω από το κύριο στοιχείο"));
  } else if (FPos >= FText0.size()) {
    Fail(QStringLiteral("το έγγραφο τελειώνει μέσα στο στοιχείο '%1'").arg(FOpen.back()));
  } else if (FText0[FPos] != u'<') {
    ReadCharacters();
    return Characters;
  }
  if (At(u"<!--")) {
    // The first '--' ends the comment and must be followed by '>', so '--' inside a comment fails;
    // '<!--a-->' gives the text 'a'.
    FText = markupText(FPos + 4, u"--", "το σχόλιο");
    if (!At(u">")) Fail(QStringLiteral("'--' μέσα σε σχόλιο"));
    ++FPos;
    return Comment;
  }
  if (At(u"<?")) {
    FPos += 2;
    FName = ReadName();
    // Targets named 'xml' in any letter case fail, since the constructor accepts a declaration
    // only at the start.
    if (FName.compare(u"xml", Qt::CaseInsensitive) == 0)
      Fail(QStringLiteral("η δήλωση XML δεν είναι στην αρχή"));
    if (At(u"?>")) {
      FPos += 2;
      // An empty view that is not null.
      FText = FText0.sliced(FPos - 2, 0);
    } else {
      // The whitespace after the target is not part of the data.
      if (!SkipSpace()) Fail(QStringLiteral("αναμενόταν κενό μετά τον στόχο της εντολής επεξεργασίας"));
      FText = markupText(FPos, u"?>", "processing instruction");
    }
    return ProcessingInstruction;
  }
  if (At(u"<!DOCTYPE")) Fail(QStringLiteral("δήλωση τύπου εγγράφου (DOCTYPE) δεν γίνεται δεκτή"));
  // CDATA is accepted only inside an element, and its text is reported as Characters, not decoded.
  if (!FOpen.empty() && At(u"<![CDATA[")) {
    FText = markupText(FPos + 9, u"]]>", "η ενότητα CDATA");
    return Characters;
  }
  if (At(u"<!")) Fail(QStringLiteral("σήμανση που δεν επιτρέπεται εδώ"));
  if (At(u"</")) {
    if (FOpen.empty()) Fail(QStringLiteral("ετικέτα τέλους έξω από το κύριο στοιχείο"));
    ReadEndTag();
    return EndElement;
  }
  // A start tag with no element open after the root has closed would be a second root.
  if (FOpen.empty() && FRootSeen) Fail(QStringLiteral("δεύτερο κύριο στοιχείο"));
  ReadStartTag();
  FRootSeen = true;
  return StartElement;
}

// Must follow a StartElement token, including one read from '<a/>', whose end comes next. Next
// throws at the end of the text, so the loop cannot run forever.
void TXmlTokenizer::SkipElement() {
  for (int depth = 1; depth > 0;) {
    const TToken t = Next();
    if (t == StartElement) ++depth;
    else if (t == EndElement) --depth;
  }
}
