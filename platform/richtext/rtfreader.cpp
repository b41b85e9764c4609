/*
 * Turns RTF text into the content of a QTextDocument. CheckRtf first checks the size, the "{\rtf"
 * header near the start and the nesting depth, throwing ERtfError before the document is touched;
 * Read then clears the document and runs a TReader from the header. TReader keeps a stack of
 * groups, each carrying character and paragraph properties and a destination, and gathers text
 * into a run that it writes into the document in one format whenever the character properties
 * change, a paragraph ends or reading stops. Font and colour tables fill FFonts and FColors, which
 * later formats and code-page lookups read.
 */
#include "platform/richtext/rtfreader.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/richtext/rtfunits.h"

namespace {

// The code page of a font's \fcharset; -1 for the document's own.
int CodePageOfCharset(int charset) {
  // Charsets not listed give -1, and a font with no code page of its own falls back to the
  // document's in CodePage().
  switch (charset) {
    case 0: return 1252;
    case 2: return 1252;  // symbol fonts: their bytes are shown as they are
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return -1;
  }
}

// A code page: a single-byte one as a table, the others through their codec.
struct TCodePage {
  // Codec decodes runs of bytes; for a single-byte page, Chars maps each byte straight to its
  // character, so such bytes are added one at a time without the codec.
  QTextCodec* Codec = nullptr;
  bool SingleByte = true;
  char16_t Chars[256] = {};
};

// The code pages a text may name (\ansicpg, \cpg) that are looked up; any
// other number is read as 1252, like one no codec knows. So the tables kept
// are a few, whatever numbers a text names.
constexpr int kKnownCodePages[] = {
    437,   708,   720,   737,   775,   850,   852,   855,   857,   858,   860,   861,   862,   863,   864,
    865,   866,   869,   874,   932,   936,   949,   950,   1250,  1251,  1252,  1253,  1254,  1255,  1256,
    1257,  1258,  1361,  10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10010, 10017, 10021,
    10029, 10079, 10081, 10082, 20127, 20866, 21866, 28591, 28592, 28593, 28594, 28595, 28596, 28597, 28598,
    28599, 28603, 28605, 65001};

// The binary search in CodePageOf needs the list in ascending order; an edit that breaks that
// order fails to compile.
static_assert(std::is_sorted(std::begin(kKnownCodePages), std::end(kKnownCodePages)));

// The cache is static, shared by every reader and never emptied; since unlisted numbers become
// 1252, it holds at most one entry per listed page. The reference returned stays valid because the
// shared_ptr in the hash keeps each TCodePage alive even when the hash rehashes.
const TCodePage& CodePageOf(int codePage) {
  if (!std::binary_search(std::begin(kKnownCodePages), std::end(kKnownCodePages), codePage)) codePage = 1252;
  static QHash<int, std::shared_ptr<const TCodePage>> cache;
  if (auto found = cache.constFind(codePage); found != cache.constEnd()) return **found;
  auto cp = std::make_shared<TCodePage>();
  const QByteArray n = QByteArray::number(codePage);
  // The first of these names that Qt knows is kept.
  for (const QByteArray& name : {"windows-" + n, "cp" + n, "IBM" + n})
    if ((cp->Codec = QTextCodec::codecForName(name))) break;
  if (!cp->Codec) cp->Codec = QTextCodec::codecForName("windows-1252");
  // Bytes of these pages are gathered and decoded as a run, since one character may take two
  // bytes.
  static const int kMultiByte[] = {932, 936, 949, 950, 1361};
  cp->SingleByte = std::find(std::begin(kMultiByte), std::end(kMultiByte), codePage) == std::end(kMultiByte);
  if (cp->SingleByte) {
    for (int b = 0; b < 256; ++b) {
      const char byte = char(b);
      const QString s = cp->Codec->toUnicode(&byte, 1);
      // A byte the codec turns into nothing, or into more than one UTF-16 unit, becomes U+FFFD.
      cp->Chars[b] = s.size() == 1 ? s[0].unicode() : char16_t(QChar::ReplacementCharacter);
    }
  }
  cache.insert(codePage, cp);
  return *cp;
}

// What a control word does; several names share a value: every underline style is kwUl, \page and
// \sect are kwPar, \highlight is kwCb.
enum TWord {
  // destinations
  kwFontTable, kwColorTable, kwSkipDest,
  // document
  kwRtf, kwAnsi, kwMac, kwPc, kwPca, kwAnsiCpg, kwDefF, kwUc, kwU, kwBin,
  // characters
  kwPlain, kwB, kwI, kwUl, kwUlNone, kwStrike, kwF, kwFs, kwCf, kwCb, kwSuper, kwSub, kwNoSuperSub,
  kwFontCharset, kwCpg, kwRed, kwGreen, kwBlue,
  // paragraphs
  kwPar, kwPard, kwLine, kwQl, kwQr, kwQc, kwQj, kwLi, kwRi, kwFi, kwSb, kwSa, kwTx, kwTqr, kwTqc, kwTqDec,
  kwCell, kwRow,
  // characters by name
  kwTab, kwEmDash, kwEnDash, kwEmSpace, kwEnSpace, kwBullet, kwLQuote, kwRQuote, kwLDblQuote, kwRDblQuote,
  kwZwj, kwZwnj, kwLtrMark, kwRtlMark
};

struct TKeyword {
  const char* Name;
  TWord Word;
};

// Sorted by name (byte order) for the binary search.
constexpr TKeyword kKeywords[] = {
    {"annotation", kwSkipDest}, {"ansi", kwAnsi}, {"ansicpg", kwAnsiCpg}, {"atnauthor", kwSkipDest},
    {"atndate", kwSkipDest}, {"atnid", kwSkipDest}, {"atnref", kwSkipDest}, {"b", kwB}, {"bin", kwBin},
    {"bkmkend", kwSkipDest}, {"bkmkstart", kwSkipDest}, {"blue", kwBlue}, {"bullet", kwBullet}, {"cb", kwCb},
    {"cell", kwCell}, {"cf", kwCf}, {"colortbl", kwColorTable}, {"cpg", kwCpg}, {"datastore", kwSkipDest},
    {"deff", kwDefF}, {"do", kwSkipDest}, {"emdash", kwEmDash}, {"emspace", kwEmSpace}, {"endash", kwEnDash},
    {"enspace", kwEnSpace}, {"f", kwF}, {"fcharset", kwFontCharset}, {"fi", kwFi}, {"filetbl", kwSkipDest},
    {"fldinst", kwSkipDest}, {"fonttbl", kwFontTable}, {"footer", kwSkipDest}, {"footerf", kwSkipDest},
    {"footerl", kwSkipDest}, {"footerr", kwSkipDest}, {"footnote", kwSkipDest}, {"fs", kwFs},
    {"generator", kwSkipDest}, {"green", kwGreen}, {"header", kwSkipDest}, {"headerf", kwSkipDest},
    {"headerl", kwSkipDest}, {"headerr", kwSkipDest}, {"highlight", kwCb}, {"i", kwI}, {"info", kwSkipDest},
    {"ldblquote", kwLDblQuote}, {"li", kwLi}, {"lin", kwLi}, {"line", kwLine}, {"listoverridetable", kwSkipDest},
    {"listtable", kwSkipDest}, {"lquote", kwLQuote}, {"ltrmark", kwLtrMark}, {"mac", kwMac},
    {"nestcell", kwCell}, {"nonshppict", kwSkipDest}, {"nosupersub", kwNoSuperSub}, {"object", kwSkipDest},
    {"page", kwPar}, {"par", kwPar}, {"pard", kwPard}, {"pc", kwPc}, {"pca", kwPca}, {"pict", kwSkipDest},
    {"plain", kwPlain}, {"pn", kwSkipDest}, {"qc", kwQc}, {"qj", kwQj}, {"ql", kwQl}, {"qr", kwQr},
    {"rdblquote", kwRDblQuote}, {"red", kwRed}, {"revtbl", kwSkipDest}, {"ri", kwRi}, {"rin", kwRi},
    {"row", kwRow}, {"rquote", kwRQuote}, {"rsidtbl", kwSkipDest}, {"rtf", kwRtf}, {"rtlmark", kwRtlMark},
    {"rxe", kwSkipDest}, {"sa", kwSa}, {"sb", kwSb}, {"sect", kwPar}, {"shp", kwSkipDest}, {"shpgrp", kwSkipDest},
    {"strike", kwStrike}, {"striked", kwStrike}, {"stylesheet", kwSkipDest}, {"sub", kwSub}, {"super", kwSuper},
    {"tab", kwTab}, {"tc", kwSkipDest}, {"tqc", kwTqc}, {"tqdec", kwTqDec}, {"tqr", kwTqr}, {"tx", kwTx},
    {"txe", kwSkipDest}, {"u", kwU}, {"uc", kwUc}, {"ul", kwUl}, {"uld", kwUl}, {"uldash", kwUl},
    {"uldashd", kwUl}, {"uldashdd", kwUl}, {"uldb", kwUl}, {"ulhwave", kwUl}, {"ulldash", kwUl},
    {"ulnone", kwUlNone}, {"ulth", kwUl}, {"ulthd", kwUl}, {"ulthdash", kwUl}, {"ulthdashd", kwUl},
    {"ulthdashdd", kwUl}, {"ulthldash", kwUl}, {"ululdbwave", kwUl}, {"ulw", kwUl}, {"ulwave", kwUl},
    {"xe", kwSkipDest}, {"zwj", kwZwj}, {"zwnj", kwZwnj},
};

// The comparison is byte-wise and case-sensitive, the same order kKeywords is sorted in; a name
// not in the table gives null, and the caller then ignores the word.
const TKeyword* FindKeyword(QStringView name) {
  const auto* end = std::end(kKeywords);
  const auto* it = std::lower_bound(std::begin(kKeywords), end, name, [](const TKeyword& k, QStringView n) {
    return QLatin1StringView(k.Name).compare(n, Qt::CaseSensitive) < 0;
  });
  if (it == end || QLatin1StringView(it->Name).compare(name, Qt::CaseSensitive) != 0) return nullptr;
  return it;
}

// Only ASCII letters make up a control word's name.
inline bool IsLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
// -1 for a character that is not a hex digit.
inline int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Halves of a point: the range a size is clamped to.
constexpr int kMinHalfPoints = 2;
// 2 to 3276 half points is 1 to 1638 points.
constexpr int kMaxHalfPoints = 3276;
// Twips: the range an indent or tab position is clamped to (22 inches).
constexpr int kMaxTwips = 31680;
// Tab stops past this count in one paragraph are ignored.
constexpr int kMaxTabs = 64;
// Font names are cut at this many characters.
constexpr int kMaxFontName = 256;
// Longer control words are not looked up and so have no effect.
constexpr int kMaxKeyword = 32;

// Compared as a whole: any difference ends the current run, whether from a control word (SetChar)
// or from closing a group (PopGroup). HalfPoints 24 is 12 points.
struct TCharProps {
  int Font = -1;  // -1: the default font
  int HalfPoints = 24;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strike = false;
  int Color = 0;  // colour table index
  int Back = 0;
  int Vertical = 0;  // 1 superscript, 2 subscript
  bool operator==(const TCharProps&) const = default;
};

// NextTabType is set by \tqr, \tqc or \tqdec and taken by the next \tx, which sets it back to a
// left tab.
struct TParaProps {
  int Align = 0;  // 0 left, 1 centre, 2 right, 3 justified
  int Left = 0, Right = 0, First = 0, Before = 0, After = 0;  // twips
  QList<QTextOption::Tab> Tabs;
  QTextOption::TabType NextTabType = QTextOption::LeftTab;
};

// Where plain characters of a group go: into the document, a font name or the colour table.
enum class TDest : unsigned char { Text, FontTable, ColorTable };

struct TGroup {
  TCharProps Char;
  TParaProps Para;
  TDest Dest = TDest::Text;
  int Uc = 1;
};

// CodePage is -1 when the entry named neither \fcharset nor \cpg.
struct TFont {
  QString Name;
  int CodePage = -1;
};

// A control word at `pos` (just after its backslash): its name, and its
// parameter clamped to the range of an int. `pos` ends after the word and
// its delimiting blank.
struct TControlWord {
  QStringView Name;
  bool HasParam = false;
  int Value = 0;
};

// A '-' counts only with a digit after it. Digits past 10^10 are consumed but not added, so the
// qint64 cannot overflow before it is clamped: \fs99999999999 gives 2147483647. Only one space is
// taken as the delimiter; a second one is text.
TControlWord ParseWord(QStringView text, qsizetype& pos) {
  TControlWord w;
  const qsizetype n = text.size();
  const qsizetype start = pos;
  while (pos < n && IsLetter(text[pos].unicode())) ++pos;
  w.Name = text.mid(start, pos - start);
  bool negative = false;
  if (pos + 1 < n && text[pos] == u'-' && IsDigit(text[pos + 1].unicode())) {
    negative = true;
    ++pos;
  }
  qint64 value = 0;
  while (pos < n && IsDigit(text[pos].unicode())) {
    w.HasParam = true;
    if (value < 10000000000LL) value = value * 10 + (text[pos].unicode() - '0');
    ++pos;
  }
  if (pos < n && text[pos] == u' ') ++pos;
  w.Value = int(std::clamp<qint64>(negative ? -value : value, -2147483647LL, 2147483647LL));
  return w;
}

// After "\bin N": the position past its N bytes of binary data.
qsizetype SkipBinary(QStringView text, qsizetype pos, const TControlWord& w) {
  // A negative N skips nothing, and an N past the end stops at the end. N counts characters, which
  // are bytes when the text came widened from bytes.
  return std::min<qsizetype>(pos + std::max(w.Value, 0), text.size());
}

// Where the document starts ("{\rtf" within the first 20 characters), after
// checking the size and the nesting; the document is not touched before.
qsizetype CheckRtf(QStringView text) {
  if (text.size() > kRtfMaxInput)
    throw ERtfError(QStringLiteral("Το κείμενο RTF είναι μεγαλύτερο από %d MB."), {int(kRtfMaxInput >> 20)});
  // The header is looked for only in the first 20 characters, the same test IsRtfText makes.
  const qsizetype begin = text.left(20).indexOf(u"{\\rtf");
  if (begin < 0) throw ERtfError(QStringLiteral("Το κείμενο δεν είναι μορφής RTF."));
  int depth = 0;
  // Only the first group, from its '{' to the '}' that closes it, is scanned; anything after it is
  // not checked, and the reader does not read it either.
  for (qsizetype i = begin; i < text.size();) {
    const char16_t c = text[i++].unicode();
    if (c == '{') {
      if (++depth > kRtfMaxDepth)
        throw ERtfError(QStringLiteral("Το κείμενο RTF έχει ομάδες σε βάθος μεγαλύτερο από %d."), {kRtfMaxDepth});
    } else if (c == '}') {
      if (--depth == 0) break;
    } else if (c == '\\' && i < text.size()) {
      // An escaped brace or backslash is stepped over with its backslash, so it does not count in
      // the depth; \bin data is skipped for the same reason.
      if (!IsLetter(text[i].unicode())) {
        ++i;
        continue;
      }
      const TControlWord w = ParseWord(text, i);
      if (w.Name == u"bin") i = SkipBinary(text, i, w);
    }
  }
  return begin;
}

// Reads one outermost group into the document through FCursor. With bytes true, the text came from
// bytes widened one to one, so characters from 0x80 up are bytes in the code page in force rather
// than Unicode.
class TReader {
 public:
  TReader(QStringView text, bool bytes, QTextDocument* doc) : FText(text), FBytes(bytes), FCursor(doc) {}

  void Run(qsizetype begin) {
    qsizetype& i = FPos;
    i = begin;
    const qsizetype n = FText.size();
    while (i < n) {
      const char16_t c = FText[i].unicode();
      if (c == '{') {
        ++i;
        FSkip = 0;
        // The outermost group starts from default properties, the inner ones from a copy of their
        // parent's.
        FStack.push_back(FStack.empty() ? TGroup() : FStack.back());
        continue;
      }
      if (c == '}') {
        ++i;
        FSkip = 0;
        if (PopGroup()) return;
        continue;
      }
      if (c == '\\') {
        ++i;
        ReadControl();
        continue;
      }
      // CR and LF in the source are not text, and characters before the first '{' are ignored.
      if (c == '\r' || c == '\n' || FStack.empty()) {
        ++i;
        continue;
      }
      if (FSkip > 0) {
        --FSkip;
        ++i;
        continue;
      }
      // A run of plain characters goes in at once; it stops at a brace, backslash, line end,
      // control character other than tab and, in byte mode, a high byte.
      if (FStack.back().Dest == TDest::Text && !(FBytes && c >= 0x80)) {
        // A run of ordinary characters goes in at once.
        const qsizetype start = i;
        while (i < n) {
          const char16_t d = FText[i].unicode();
          if (d == '{' || d == '}' || d == '\\' || d == '\r' || d == '\n' || (d < 0x20 && d != '\t') ||
              (FBytes && d >= 0x80))
            break;
          ++i;
        }
        if (i > start) {
          FlushBytes();
          FRun.append(FText.mid(start, i - start));
        } else {
          // The loop could only stop at once on a control character below 0x20 other than tab,
          // which is dropped.
          ++i;  // a control character: not text
        }
        continue;
      }
      // Characters of a font or colour table, and high bytes in byte mode, go one at a time
      // through AddByte or AddChar so they reach their destination.
      ++i;
      if (FBytes && c >= 0x80)
        AddByte(static_cast<char>(c));
      else if (IsRtfTextChar(c))
        AddChar(QChar(c));
    }
    // The text ended before the outermost group closed; what was read is still written.
    Finish();
  }

 private:
  TGroup& Top() { return FStack.back(); }

  // Closes a group; true when it was the outermost one.
  bool PopGroup() {
    // A '}' with no group open ends the reading.
    if (FStack.empty()) return true;
    // A font entry begun in this group is committed when the group closes, so an entry missing its
    // ';' still counts.
    if (Top().Dest == TDest::FontTable && FStack.size() == FFontDepth) CommitFont();
    // Closing the outermost group ends the reading; any text after it is left unread.
    if (FStack.size() == 1) {
      Finish();
      FStack.clear();
      return true;
    }
    const TCharProps& inner = Top().Char;
    const TCharProps& outer = FStack[FStack.size() - 2].Char;
    // A group whose character properties differ ends the run in its own format, and the outer
    // format is rebuilt for what follows. Otherwise the run goes on across the brace; only pending
    // bytes are decoded, while the inner group's code page is still in force.
    if (!(inner == outer)) {
      FlushText();
      FFormatDirty = true;
    } else {
      FlushBytes();
    }
    FStack.pop_back();
    // The outer group may use another font, and so another code page.
    FCodePage = nullptr;
    return false;
  }

  // FPos stands just after the backslash; a backslash at the very end is ignored.
  void ReadControl() {
    const qsizetype n = FText.size();
    if (FPos >= n) return;
    const char16_t c = FText[FPos].unicode();
    if (!IsLetter(c)) {
      ++FPos;
      ReadSymbol(c);
      return;
    }
    const TControlWord w = ParseWord(FText, FPos);
    const auto* kw = w.Name.size() <= kMaxKeyword ? FindKeyword(w.Name) : nullptr;
    // \bin data is skipped even while fallback characters are pending or the word would otherwise
    // be ignored, so its bytes are never read as RTF; it does not count as a fallback character.
    if (kw && kw->Word == kwBin) {  // binary data is skipped whatever else goes on
      FPos = SkipBinary(FText, FPos, w);
      return;
    }
    if (FSkip > 0) {
      --FSkip;
      return;
    }
    // Unknown words, and any word before the first group, are ignored.
    if (kw && !FStack.empty()) Dispatch(kw->Word, w.HasParam, w.Value);
  }

  void ReadSymbol(char16_t c) {
    // \'hh takes up to two hex digits; with only one, that digit is consumed and nothing is added.
    // \'e9 adds the byte 0xE9, decoded in the code page in force.
    if (c == '\'') {
      int hi = FPos < FText.size() ? HexValue(FText[FPos].unicode()) : -1;
      int lo = hi >= 0 && FPos + 1 < FText.size() ? HexValue(FText[FPos + 1].unicode()) : -1;
      FPos += (hi >= 0) + (lo >= 0);
      if (FSkip > 0) {
        --FSkip;
        return;
      }
      if (hi >= 0 && lo >= 0 && !FStack.empty()) AddByte(static_cast<char>(hi * 16 + lo));
      return;
    }
    if (FSkip > 0) {
      --FSkip;
      return;
    }
    if (FStack.empty()) return;
    switch (c) {
      // A group that opens with \* is skipped whole, whatever destination it names.
      case '*': SkipGroup(); break;
      case '\\': case '{': case '}': AddChar(QChar(c)); break;
      case '~': AddChar(QChar(0x00A0)); break;
      case '_': AddChar(QChar(0x2011)); break;
      // A backslash before a line end breaks the paragraph, as \par does.
      case '\r': case '\n': Paragraph(); break;
      default: break;  // \- (optional hyphen), \: and the like show nothing
    }
  }

  // The rest of the current group is not read.
  void SkipGroup() {
    // Pending bytes are decoded first, under the code page of the group being left. Then the scan
    // goes to the '}' that closes the current group, counting nested braces and stepping over
    // escapes and \bin data, and closes the group through PopGroup; when that was the outermost
    // one, FPos moves to the end so Run stops.
    FlushBytes();
    const qsizetype n = FText.size();
    int depth = 1;
    while (FPos < n) {
      const char16_t c = FText[FPos++].unicode();
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (--depth == 0) {
          FSkip = 0;
          if (PopGroup()) FPos = n;
          return;
        }
      } else if (c == '\\' && FPos < n) {
        if (!IsLetter(FText[FPos].unicode())) {
          ++FPos;
          continue;
        }
        const TControlWord w = ParseWord(FText, FPos);
        if (w.Name == u"bin") FPos = SkipBinary(FText, FPos, w);
      }
    }
  }

  void SetChar(const TCharProps& next) {
    // Nothing happens when the properties are the same; otherwise the run so far is written in the
    // old format before the new one takes effect.
    if (next == Top().Char) return;
    FlushText();
    Top().Char = next;
    FFormatDirty = true;
    FCodePage = nullptr;
  }

  // \b and \b1 turn the property on, \b0 turns it off.
  static bool Toggle(bool hasParam, int value) { return !hasParam || value != 0; }
  // Indents may be negative (a hanging first line), so these clamp on both sides.
  static int Twips(int value) { return std::clamp(value, -kMaxTwips, kMaxTwips); }

  void Dispatch(TWord word, bool hasParam, int value) {
    TGroup& g = Top();
    // A copy: character words change it and hand it to SetChar, which writes the pending run
    // first.
    TCharProps ch = g.Char;
    switch (word) {
      // From here on, plain characters of this group build font names.
      case kwFontTable: FlushText(); g.Dest = TDest::FontTable; FFontNumber = -1; break;
      case kwColorTable: FlushText(); g.Dest = TDest::ColorTable; FColorStarted = false; break;
      case kwSkipDest: SkipGroup(); break;
      case kwRtf: break;
      case kwAnsi: break;  // the system's ANSI code page, which is the default already
      // These three set the document's code page and drop the cached one, as \ansicpg does.
      case kwMac: FDocCodePage = 10000; FCodePage = nullptr; break;
      case kwPc: FDocCodePage = 437; FCodePage = nullptr; break;
      case kwPca: FDocCodePage = 850; FCodePage = nullptr; break;
      case kwAnsiCpg:
        // A number not listed in kKnownCodePages is read as 1252 by CodePageOf.
        if (hasParam && value > 0) FDocCodePage = value;
        FCodePage = nullptr;
        break;
      case kwDefF:
        if (hasParam) FDefaultFont = value;
        FCodePage = nullptr;
        break;
      case kwUc: if (hasParam) g.Uc = std::clamp(value, 0, 16); break;
      case kwU: {
        if (!hasParam) break;
        const char16_t u = static_cast<char16_t>(value < 0 ? value + 65536 : value);
        if (IsRtfTextChar(u)) AddChar(QChar(u));
        // The fallback count is set even when the character was not taken.
        FSkip = g.Uc;
        break;
      }
      // \plain resets every character property, the font included, which -1 makes the default
      // font.
      case kwPlain: ch = TCharProps(); SetChar(ch); break;
      case kwB: ch.Bold = Toggle(hasParam, value); SetChar(ch); break;
      case kwI: ch.Italic = Toggle(hasParam, value); SetChar(ch); break;
      case kwUl: ch.Underline = Toggle(hasParam, value); SetChar(ch); break;
      case kwUlNone: ch.Underline = false; SetChar(ch); break;
      case kwStrike: ch.Strike = Toggle(hasParam, value); SetChar(ch); break;
      case kwSuper: ch.Vertical = Toggle(hasParam, value) ? 1 : 0; SetChar(ch); break;
      case kwSub: ch.Vertical = Toggle(hasParam, value) ? 2 : 0; SetChar(ch); break;
      case kwNoSuperSub: ch.Vertical = 0; SetChar(ch); break;
      case kwF:
        if (!hasParam) break;
        // In the font table \fN starts a new entry, committing the one before, and records the
        // group depth so PopGroup can commit it.
        if (g.Dest == TDest::FontTable) {
          CommitFont();
          FFontNumber = value;
          FFontDepth = FStack.size();
        } else {
          ch.Font = value;
          SetChar(ch);
        }
        break;
      case kwFontCharset:
        // \fcharset goes through CodePageOfCharset, \cpg gives the page directly; the later of the
        // two in an entry wins.
        if (g.Dest == TDest::FontTable && hasParam) FFontCodePage = CodePageOfCharset(value);
        break;
      case kwCpg:
        if (g.Dest == TDest::FontTable && hasParam && value > 0) FFontCodePage = value;
        break;
      // \fs with no number goes back to 24 half points.
      case kwFs: ch.HalfPoints = hasParam ? std::clamp(value, kMinHalfPoints, kMaxHalfPoints) : 24; SetChar(ch); break;
      // \cf or \cb with no number gives 0: the automatic colour, or no background.
      case kwCf: ch.Color = std::max(value, 0); SetChar(ch); break;
      case kwCb: ch.Back = std::max(value, 0); SetChar(ch); break;
      // FColorStarted tells an entry with components from an empty one, which stays the automatic
      // colour.
      case kwRed: FColor.setRed(std::clamp(value, 0, 255)); FColorStarted = true; break;
      case kwGreen: FColor.setGreen(std::clamp(value, 0, 255)); FColorStarted = true; break;
      case kwBlue: FColor.setBlue(std::clamp(value, 0, 255)); FColorStarted = true; break;
      // \par, \page, \sect and \row all end a paragraph, so tables and sections come out as plain
      // paragraphs.
      case kwPar: Paragraph(); break;
      case kwRow: Paragraph(); break;
      // \pard resets only this group's paragraph properties, its tab stops included.
      case kwPard: g.Para = TParaProps(); break;
      case kwLine: AddChar(QChar(QChar::LineSeparator)); break;
      case kwQl: g.Para.Align = 0; break;
      case kwQc: g.Para.Align = 1; break;
      case kwQr: g.Para.Align = 2; break;
      case kwQj: g.Para.Align = 3; break;
      case kwLi: g.Para.Left = Twips(value); break;
      case kwRi: g.Para.Right = Twips(value); break;
      case kwFi: g.Para.First = Twips(value); break;
      case kwSb: g.Para.Before = std::clamp(value, 0, kMaxTwips); break;
      case kwSa: g.Para.After = std::clamp(value, 0, kMaxTwips); break;
      case kwTqr: g.Para.NextTabType = QTextOption::RightTab; break;
      case kwTqc: g.Para.NextTabType = QTextOption::CenterTab; break;
      case kwTqDec: g.Para.NextTabType = QTextOption::DelimiterTab; break;
      case kwTx:
        // A stop past kMaxTabs or with a negative position is ignored, yet the tab type pending
        // for it is still reset below.
        if (hasParam && value >= 0 && g.Para.Tabs.size() < kMaxTabs) {
          QTextOption::Tab tab(TwipsToPixels(std::min(value, kMaxTwips)), g.Para.NextTabType);
          // A decimal tab becomes a delimiter tab aligned on ','.
          if (tab.type == QTextOption::DelimiterTab) tab.delimiter = QLatin1Char(',');
          g.Para.Tabs.append(tab);
        }
        g.Para.NextTabType = QTextOption::LeftTab;
        break;
      case kwCell: case kwTab: AddChar(QChar(u'\t')); break;
      case kwEmDash: AddChar(QChar(0x2014)); break;
      case kwEnDash: AddChar(QChar(0x2013)); break;
      case kwEmSpace: AddChar(QChar(0x2003)); break;
      case kwEnSpace: AddChar(QChar(0x2002)); break;
      case kwBullet: AddChar(QChar(0x2022)); break;
      case kwLQuote: AddChar(QChar(0x2018)); break;
      case kwRQuote: AddChar(QChar(0x2019)); break;
      case kwLDblQuote: AddChar(QChar(0x201C)); break;
      case kwRDblQuote: AddChar(QChar(0x201D)); break;
      case kwZwj: AddChar(QChar(0x200D)); break;
      case kwZwnj: AddChar(QChar(0x200C)); break;
      case kwLtrMark: AddChar(QChar(0x200E)); break;
      case kwRtlMark: AddChar(QChar(0x200F)); break;
      // \bin never gets here, since ReadControl skips it first.
      case kwBin: break;
    }
  }

  // The code page of the text in force, looked up again after a change of font.
  const TCodePage& CodePage() {
    // Cached in FCodePage until a font change, a group's close, \ansicpg, \mac, \pc, \pca, \deff
    // or a committed font entry clears it. The font's own code page is used when it has one, the
    // document's otherwise.
    if (!FCodePage) {
      const TFont* f = FindFont(FStack.empty() ? -1 : FStack.back().Char.Font);
      FCodePage = &CodePageOf(f && f->CodePage > 0 ? f->CodePage : FDocCodePage);
    }
    return *FCodePage;
  }

  const TFont* FindFont(int number) const {
    // A negative number means the default font; an unknown number also falls back to it; null when
    // neither is in the table.
    auto it = FFonts.constFind(number < 0 ? FDefaultFont : number);
    if (it == FFonts.constEnd() && number >= 0) it = FFonts.constFind(FDefaultFont);
    return it == FFonts.constEnd() ? nullptr : &*it;
  }

  void AddByte(char b) {
    switch (Top().Dest) {
      // Single-byte pages decode each byte at once; bytes of a multi-byte page wait in FByteRun
      // until something else comes, so lead and trail bytes from consecutive \'hh pair up when
      // decoded together.
      case TDest::Text:
        if (const TCodePage& cp = CodePage(); cp.SingleByte)
          FRun.append(QChar(cp.Chars[uchar(b)]));
        else
          FByteRun.append(b);
        break;
      case TDest::FontTable: {
        // A font name is decoded in the entry's own code page; bytes of a multi-byte page become
        // U+FFFD.
        const TCodePage& cp = CodePageOf(FFontCodePage > 0 ? FFontCodePage : FDocCodePage);
        AddChar(cp.SingleByte ? QChar(cp.Chars[uchar(b)]) : QChar(QChar::ReplacementCharacter));
        break;
      }
      case TDest::ColorTable: break;
    }
  }

  void AddChar(QChar c) {
    switch (Top().Dest) {
      case TDest::Text:
        // Pending bytes are decoded before the character so that the order is kept.
        FlushBytes();
        FRun.append(c);
        break;
      case TDest::FontTable:
        // ';' ends a font entry.
        if (c == u';')
          CommitFont();
        else if (FFontName.size() < kMaxFontName && IsRtfTextChar(c.unicode()))
          FFontName.append(c);
        break;
      case TDest::ColorTable:
        // ';' ends a colour entry; one with no components stays an invalid QColor, which
        // CharFormat skips.
        if (c == u';') {
          FColors.append(FColorStarted ? FColor : QColor());
          FColor = QColor(0, 0, 0);
          FColorStarted = false;
        }
        break;
    }
  }

  void CommitFont() {
    FCodePage = nullptr;
    // Only an entry with a number and a non-blank name is kept; a later entry with the same number
    // replaces the earlier one.
    if (FFontNumber >= 0 && !FFontName.trimmed().isEmpty())
      FFonts.insert(FFontNumber, TFont{FFontName.trimmed(), FFontCodePage});
    FFontName.clear();
    // The code page is reset so that the next entry does not inherit it.
    FFontCodePage = -1;
  }

  void FlushBytes() {
    if (FByteRun.isEmpty()) return;
    // Decoded as a whole with the codec of the code page in force.
    FRun.append(CodePage().Codec->toUnicode(FByteRun));
    FByteRun.clear();
  }

  void FlushText() {
    FlushBytes();
    // Bytes and raw characters may stand for anything: what is no text is not taken.
    FRun.removeIf([](QChar c) { return !IsRtfTextChar(c.unicode()); });
    if (FRun.isEmpty()) return;
    // The paragraph break that a \par left pending is made only now that text follows it.
    if (FPendingParagraph) {
      FCursor.insertBlock();
      FPendingParagraph = false;
    }
    // The format is rebuilt only after the character properties changed, not for every run.
    if (FFormatDirty) {
      FFormat = CharFormat();
      FFormatDirty = false;
    }
    FCursor.insertText(FRun, FFormat);
    FRun.clear();
  }

  QTextCharFormat CharFormat() const {
    // The character properties of the innermost group; the font family is set only when the font
    // is found in the table.
    const TCharProps& p = FStack.back().Char;
    QTextCharFormat f;
    if (const TFont* font = FindFont(p.Font)) f.setFontFamilies(QStringList{font->Name});
    f.setFontPointSize(p.HalfPoints / 2.0);
    f.setFontWeight(p.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(p.Italic);
    f.setFontUnderline(p.Underline);
    f.setFontStrikeOut(p.Strike);
    // Entry 0 is usually empty, the automatic colour; a background 0 is none.
    if (p.Color < FColors.size() && FColors[p.Color].isValid()) f.setForeground(FColors[p.Color]);
    if (p.Back > 0 && p.Back < FColors.size() && FColors[p.Back].isValid()) f.setBackground(FColors[p.Back]);
    if (p.Vertical == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (p.Vertical == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return f;
  }

  // Only the properties that are not zero are set; the rest keep their defaults. Positions in
  // twips go through TwipsToPixels.
  void ApplyParagraph() {
    const TParaProps& p = Top().Para;
    QTextBlockFormat f;
    static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    if (p.Align) f.setAlignment(kAlign[p.Align]);
    if (p.Left) f.setLeftMargin(TwipsToPixels(p.Left));
    if (p.Right) f.setRightMargin(TwipsToPixels(p.Right));
    if (p.First) f.setTextIndent(TwipsToPixels(p.First));
    if (p.Before) f.setTopMargin(TwipsToPixels(p.Before));
    if (p.After) f.setBottomMargin(TwipsToPixels(p.After));
    if (!p.Tabs.isEmpty()) f.setTabPositions(p.Tabs);
    FCursor.setBlockFormat(f);
    // A block of length 1 holds only its separator, so it has no text to carry the format.
    if (FCursor.block().length() == 1) {
      // An empty paragraph keeps the size of its mark.
      if (FFormatDirty) {
        FFormat = CharFormat();
        FFormatDirty = false;
      }
      FCursor.setBlockCharFormat(FFormat);
    }
  }

  // \par: the paragraph ends; the next one begins only when something
  // follows, so the mark that ends the last paragraph adds no empty one.
  void Paragraph() {
    // A \par inside a font or colour table is ignored. Example: "a\par b\par" makes two blocks:
    // the first \par formats block "a" and leaves a break pending, "b" makes the new block when it
    // is written, and the second \par formats that block without adding a third.
    if (Top().Dest != TDest::Text) return;
    FlushText();
    if (FPendingParagraph) FCursor.insertBlock();
    ApplyParagraph();
    FPendingParagraph = true;
  }

  void Finish() {
    // Runs at most once; the last paragraph gets its format here when no \par closed it.
    if (FFinished || FStack.empty()) return;
    FFinished = true;
    FlushText();
    if (!FPendingParagraph) ApplyParagraph();
  }

  // A view: the text must outlive the reader.
  QStringView FText;
  bool FBytes;
  QTextCursor FCursor;
  qsizetype FPos = 0;
  std::vector<TGroup> FStack;
  int FSkip = 0;  // fallback characters of \uN still to skip
  // Used until \ansicpg, \mac, \pc or \pca names another.
  int FDocCodePage = 1253;
  const TCodePage* FCodePage = nullptr;  // of the text in force; null: to be looked up
  int FDefaultFont = 0;
  QHash<int, TFont> FFonts;
  int FFontNumber = -1;
  size_t FFontDepth = 0;  // the group the font entry began in
  QString FFontName;
  int FFontCodePage = -1;
  QList<QColor> FColors;
  QColor FColor{0, 0, 0};
  bool FColorStarted = false;
  QString FRun;
  QByteArray FByteRun;
  QTextCharFormat FFormat;
  // True when FFormat no longer matches the innermost group's properties; it starts true so the
  // first text builds its format.
  bool FFormatDirty = true;
  // A \par has ended the current paragraph, but the next block is made only when text follows.
  bool FPendingParagraph = false;
  bool FFinished = false;
};

void Read(QStringView text, bool bytes, QTextDocument* doc) {
  // When CheckRtf throws, the document is left as it was.
  const qsizetype begin = CheckRtf(text);
  // Undo is off while the document is cleared and refilled, so the load leaves no undo steps, and
  // is then put back as it was; the document reads as unmodified afterwards.
  const bool undo = doc->isUndoRedoEnabled();
  doc->setUndoRedoEnabled(false);
  doc->clear();
  TReader(text, bytes, doc).Run(begin);
  doc->setUndoRedoEnabled(undo);
  doc->setModified(false);
}

}  // namespace

// The same 20-character test as CheckRtf, so a text that passes here has the header that CheckRtf
// looks for.
bool IsRtfText(const QString& Text) { return QStringView(Text).left(20).contains(u"{\\rtf"); }

void ReadRtf(const QString& Text, QTextDocument* Doc) { Read(Text, false, Doc); }

void ReadRtf(const QByteArray& Bytes, QTextDocument* Doc) {
  // Latin-1 widens each byte to the character with the same code, so the reader can take
  // characters from 0x80 up back as bytes in the code page in force.
  const QString widened = QString::fromLatin1(Bytes);
  Read(widened, true, Doc);
}
