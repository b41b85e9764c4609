#include "platform/richtext/rtfwriter.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "platform/core/codepages.h"
#include "platform/richtext/rtfunits.h"

namespace {

// The byte of each character of code page 1253 above 0x7F.
const QHash<char16_t, uchar>& Cp1253Bytes() {
  static const QHash<char16_t, uchar> table = [] {
    QHash<char16_t, uchar> t;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const QString s = FromCodePage1253(QByteArray(1, char(b)));
      if (s.size() == 1 && s[0] != QChar::ReplacementCharacter && IsCodePage1253Char(s[0]))
        t.insert(s[0].unicode(), uchar(b));
    }
    return t;
  }();
  return table;
}

// Character properties as the body writes them. The defaults are the state compared against before
// anything is written: font 0, 24 half-points (12 pt), colour index 0 (auto). Vertical is 0 for
// none, 1 for superscript and 2 for subscript.
struct TState {
  int Font = 0;
  int HalfPoints = 24;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strike = false;
  int Color = 0;
  int Back = 0;
  int Vertical = 0;
};

class TWriter {
 public:
  // Font 0 is the document's default family, matching \deff0 in the header.
  explicit TWriter(const QTextDocument* doc) : FDoc(doc), FDefault(doc->defaultFont()) {
    FFonts.append(FDefault.family());
  }

  QString Run() {
    // The tables come first, so every format is looked at twice.
    for (QTextBlock b = FDoc->begin(); b.isValid(); b = b.next()) {
      StateOf(b.charFormat());
      for (auto it = b.begin(); !it.atEnd(); ++it) StateOf(it.fragment().charFormat());
    }
    // Only a capacity hint: twice the character count plus 256.
    FBody.reserve(FDoc->characterCount() * 2 + 256);
    for (QTextBlock b = FDoc->begin(); b.isValid(); b = b.next()) WriteBlock(b);

    QString out;
    out.reserve(FBody.size() + 512);
    out += QStringLiteral("{\\rtf1\\ansi\\ansicpg1253\\deff0\\deflang1032{\\fonttbl");
    for (int i = 0; i < FFonts.size(); ++i) {
      out += QStringLiteral("{\\f%1\\fnil\\fcharset161 ").arg(i);
      bool delimit = false;
      AppendText(out, FFonts[i], false, delimit);
      out += QStringLiteral(";}");
    }
    out += QStringLiteral("}\r\n");
    // Entry 0 of the table is the empty ";" that stands for auto, which is why ColorIndex returns
    // its list index plus one.
    if (!FColors.isEmpty()) {
      out += QStringLiteral("{\\colortbl ;");
      for (const QColor& c : FColors)
        out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
      out += QStringLiteral("}\r\n");
    }
    out += QStringLiteral("\\viewkind4\\uc1");
    out += FBody;
    out += QStringLiteral("}\r\n");
    return out;
  }

 private:
  // The index is the \fN number; a family already listed is reused, never added twice.
  int FontIndex(const QString& family) {
    int i = FFonts.indexOf(family);
    if (i < 0) {
      FFonts.append(family);
      i = int(FFonts.size()) - 1;
    }
    return i;
  }

  // No brush maps to 0 (auto). Colours are compared after toRgb, so the first colour seen becomes
  // \cf1, and the same colour reached again shares that entry.
  int ColorIndex(const QBrush& brush) {
    if (brush.style() == Qt::NoBrush) return 0;
    const QColor c = brush.color().toRgb();
    int i = FColors.indexOf(c);
    if (i < 0) {
      FColors.append(c);
      i = int(FColors.size()) - 1;
    }
    return i + 1;
  }

  TState StateOf(const QTextCharFormat& f) {
    TState s;
    const QStringList families = f.hasProperty(QTextFormat::FontFamilies) ? f.fontFamilies().toStringList()
                                                                          : QStringList();
    // An empty list or an empty first name falls back to the default family.
    s.Font = FontIndex(families.isEmpty() || families[0].isEmpty() ? FDefault.family() : families[0]);
    qreal points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : FDefault.pointSizeF();
    // A non-positive size, as a pixel-sized default font reports, is written as 12 pt.
    if (points <= 0) points = 12;
    // Example: 10.5 pt becomes \fs21.
    s.HalfPoints = qRound(points * 2);
    const int weight = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : FDefault.weight();
    // DemiBold and heavier count as bold.
    s.Bold = weight >= QFont::DemiBold;
    s.Italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : FDefault.italic();
    s.Underline = f.hasProperty(QTextFormat::TextUnderlineStyle) || f.hasProperty(QTextFormat::FontUnderline)
                      ? f.fontUnderline()
                      : FDefault.underline();
    s.Strike = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : FDefault.strikeOut();
    // Without the property the colour stays 0, so \cf0 (auto) is written.
    if (f.hasProperty(QTextFormat::ForegroundBrush)) s.Color = ColorIndex(f.foreground());
    if (f.hasProperty(QTextFormat::BackgroundBrush)) s.Back = ColorIndex(f.background());
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) s.Vertical = 1;
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) s.Vertical = 2;
    return s;
  }

  void Word(const QString& w) {
    FBody += w;
    FDelimit = true;
  }

  // Example: name "fs" and value 24 append \fs24.
  void Word(QLatin1StringView name, int value) {
    FBody += u'\\';
    FBody += name;
    FBody += QString::number(value);
    FDelimit = true;
  }

  // On writes the bare word (\b); off appends 0 (\b0).
  void Toggle(QLatin1StringView name, bool on) {
    FBody += u'\\';
    FBody += name;
    if (!on) FBody += u'0';
    FDelimit = true;
  }

  // FState is never reset, not even by \par or \pard, since those leave character properties in
  // force. A change is therefore written only against what the body last set.
  void WriteState(const TState& s) {
    if (s.Font != FState.Font) Word(QLatin1StringView("f"), s.Font);
    if (s.HalfPoints != FState.HalfPoints) Word(QLatin1StringView("fs"), s.HalfPoints);
    if (s.Bold != FState.Bold) Toggle(QLatin1StringView("b"), s.Bold);
    if (s.Italic != FState.Italic) Toggle(QLatin1StringView("i"), s.Italic);
    if (s.Underline != FState.Underline) Word(s.Underline ? QStringLiteral("\\ul") : QStringLiteral("\\ulnone"));
    if (s.Strike != FState.Strike) Toggle(QLatin1StringView("strike"), s.Strike);
    if (s.Color != FState.Color) Word(QLatin1StringView("cf"), s.Color);
    if (s.Back != FState.Back) Word(QLatin1StringView("highlight"), s.Back);
    if (s.Vertical != FState.Vertical)
      Word(s.Vertical == 1 ? QStringLiteral("\\super") : s.Vertical == 2 ? QStringLiteral("\\sub")
                                                                         : QStringLiteral("\\nosupersub"));
    FState = s;
  }

  // \pard clears the previous paragraph's formatting, so each paragraph states all of its own.
  // Left alignment and zero lengths are the defaults and are not written.
  void WriteParagraph(const QTextBlockFormat& f) {
    Word(QStringLiteral("\\pard"));
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter) Word(QStringLiteral("\\qc"));
    else if (a & Qt::AlignRight) Word(QStringLiteral("\\qr"));
    else if (a & Qt::AlignJustify) Word(QStringLiteral("\\qj"));
    const struct {
      const char* Name;
      qreal Pixels;
    } lengths[] = {{"li", f.leftMargin()}, {"ri", f.rightMargin()}, {"fi", f.textIndent()},
                   {"sb", f.topMargin()},  {"sa", f.bottomMargin()}};
    for (const auto& l : lengths)
      if (const int t = PixelsToTwips(l.Pixels)) Word(QLatin1StringView(l.Name), t);
    for (const QTextOption::Tab& tab : f.tabPositions()) {
      // A left tab has no type word; any type word must precede its \tx.
      if (tab.type == QTextOption::RightTab) Word(QStringLiteral("\\tqr"));
      if (tab.type == QTextOption::CenterTab) Word(QStringLiteral("\\tqc"));
      if (tab.type == QTextOption::DelimiterTab) Word(QStringLiteral("\\tqdec"));
      Word(QLatin1StringView("tx"), PixelsToTwips(tab.position));
    }
  }

  void WriteBlock(const QTextBlock& b) {
    WriteParagraph(b.blockFormat());
    bool empty = true;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      WriteState(StateOf(frag.charFormat()));
      AppendText(FBody, frag.text(), true, FDelimit);
      empty = false;
    }
    // A block with no fragments still writes its own character format, so the paragraph mark
    // carries its font and size.
    if (empty) WriteState(StateOf(b.charFormat()));
    // The CR LF after \par ends the word, so the next text needs no blank.
    FBody += QStringLiteral("\\par\r\n");
    FDelimit = false;
  }

  // Characters as RTF text; with `words` the control words for tabs and line
  // breaks (in the font table they have no place). `delimit`: a control word
  // was written last and needs its blank before text.
  static void AppendText(QString& out, const QString& text, bool words, bool& delimit) {
    const auto& bytes = Cp1253Bytes();
    for (const QChar ch : text) {
      const char16_t c = ch.unicode();
      // Printable ASCII, except the three RTF specials, is copied as is, after a blank when a
      // control word is pending.
      if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}') {
        if (delimit) out += u' ';
        delimit = false;
        out += ch;
        continue;
      }
      // Every escape written below ends itself, so no blank is owed after it.
      delimit = false;
      switch (c) {
        case '\\': out += QStringLiteral("\\\\"); continue;
        case '{': out += QStringLiteral("\\{"); continue;
        case '}': out += QStringLiteral("\\}"); continue;
        // No-break space becomes \~ and the non-breaking hyphen becomes \_.
        case 0x00A0: out += QStringLiteral("\\~"); continue;
        case 0x2011: out += QStringLiteral("\\_"); continue;
        default: break;
      }
      if (words && (c == '\t' || c == QChar::LineSeparator)) {
        out += c == '\t' ? QStringLiteral("\\tab") : QStringLiteral("\\line");
        delimit = true;
        continue;
      }
      if (!IsRtfTextChar(c)) continue;  // no character of a text; the reader takes none
      if (const auto it = bytes.constFind(c); it != bytes.constEnd()) {
        static const char16_t kHex[] = u"0123456789abcdef";
        // Lower-case hex; example: byte 0xE1 is written \'e1.
        const char16_t escaped[4] = {u'\\', u'\'', kHex[*it >> 4], kHex[*it & 15]};
        out += QStringView(escaped, 4);
        continue;
      }
      out += QStringLiteral("\\u");
      out += QString::number(c < 0x8000 ? int(c) : int(c) - 65536);
      out += u'?';
    }
  }

  const QTextDocument* FDoc;
  QFont FDefault;
  // The position of a family in the list is its \fN number.
  QStringList FFonts;
  // A colour's \cf and \highlight number is its position in the list plus one.
  QList<QColor> FColors;
  QString FBody;
  // The last character state written to the body.
  TState FState;
  bool FDelimit = false;  // a control word was written last and needs its blank before text
};

}  // namespace

// A new writer per call, so tables and state never carry over between documents.
QString WriteRtf(const QTextDocument* Doc) { return TWriter(Doc).Run(); }
