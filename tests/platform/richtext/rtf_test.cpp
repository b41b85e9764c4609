// Reading and writing RTF: fixtures in the form the old rich-edit control
// wrote, the constructs a reader meets, formats kept through a round trip,
// and damaged or hostile input.

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "platform/richtext/richdocument.h"
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"
#include "tests/common/qtprinters.h"
#include "tests/common/testsupport.h"

namespace {

// A file that fails to open is only a non-fatal expectation, so the test goes on with empty bytes.
QByteArray Fixture(const QString& name) {
  QFile f(testsupport::DataPath(QStringLiteral("richtext/") + name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

QString TextOf(const QTextDocument& doc) {
  // The view borrows the document only to use Text, which writes paragraph breaks as \r\n. The
  // const_cast is needed because the constructor takes a non-const pointer.
  TRichDocument view(const_cast<QTextDocument*>(&doc));
  return view.Text();
}

// The format of the character at `pos`.
QTextCharFormat FormatAt(const QTextDocument& doc, int pos) {
  // A cursor reports the format of the character before its position, so it is placed one past
  // pos.
  QTextCursor c(const_cast<QTextDocument*>(&doc));
  c.setPosition(pos + 1);
  return c.charFormat();
}

// An empty string comes back when no family is set, since value(0) on an empty list gives a
// default QString.
QString FamilyOf(const QTextCharFormat& f) { return f.fontFamilies().toStringList().value(0); }

}  // namespace

TEST(RtfReader, RichEdit2Fixture) {
  QTextDocument doc;
  ReadRtf(Fixture(QStringLiteral("richedit2.rtf")), &doc);
  EXPECT_EQ(TextOf(doc), QStringLiteral("<@ΕΡΓΟ>#\r\nΙδιώτης:\tΠανούργος\t1\r\n€ 100"));
  ASSERT_EQ(doc.blockCount(), 3);

  const QTextCharFormat title = FormatAt(doc, 0);
  EXPECT_EQ(FamilyOf(title), QStringLiteral("Arial"));
  EXPECT_EQ(title.fontPointSize(), 12);
  EXPECT_EQ(title.fontWeight(), QFont::Bold);
  EXPECT_EQ(title.foreground().color(), QColor(255, 0, 0));
  // Only the horizontal bits are compared, so a vertical flag set by the reader does not fail the
  // check.
  EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

  const QTextBlock second = doc.begin().next();
  const int p = second.position();
  const QTextCharFormat owner = FormatAt(doc, p);
  EXPECT_EQ(FamilyOf(owner), QStringLiteral("Courier New"));
  EXPECT_EQ(owner.fontPointSize(), 8);
  EXPECT_TRUE(owner.fontItalic());
  EXPECT_EQ(owner.fontWeight(), QFont::Normal);
  EXPECT_EQ(owner.foreground().color(), QColor(0, 0, 128));
  // The offsets are the UTF-16 lengths of the Greek prefixes, which match document positions
  // because each letter is one unit.
  EXPECT_TRUE(FormatAt(doc, p + int(QStringLiteral("Ιδιώτης:\t").size())).fontUnderline());
  const QTextCharFormat one = FormatAt(doc, p + int(QStringLiteral("Ιδιώτης:\tΠανούργος\t").size()));
  EXPECT_TRUE(one.fontStrikeOut());
  EXPECT_FALSE(one.fontUnderline());

  const QTextBlockFormat indent = second.blockFormat();
  // At 15 twips per unit, as also used below, 720 twips is 48. The right margin of 24 and the
  // hanging indent of -24 correspond to 360 twips, and the first tab at 96 to 1440.
  EXPECT_DOUBLE_EQ(indent.leftMargin(), 48);  // 720 twips
  EXPECT_DOUBLE_EQ(indent.rightMargin(), 24);
  EXPECT_DOUBLE_EQ(indent.textIndent(), -24);
  ASSERT_EQ(indent.tabPositions().size(), 2);
  EXPECT_DOUBLE_EQ(indent.tabPositions()[0].position, 96);
  EXPECT_EQ(indent.tabPositions()[1].type, QTextOption::RightTab);
  EXPECT_EQ(second.next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(FormatAt(doc, second.next().position()).fontPointSize(), 10);
}

TEST(RtfReader, RichEdit1Fixture) {
  QTextDocument doc;
  ReadRtf(Fixture(QStringLiteral("richedit1.rtf")), &doc);
  // Without \ansicpg the bytes are Greek; the Symbol font's bullet is text.
  EXPECT_EQ(TextOf(doc), QStringLiteral("ΥΠΟΓΡΑΦΗ\r\n·\tΜηχανικός\r\nΑΒ"));
  // The + 2 steps over the bullet and the tab onto the first letter of Μηχανικός.
  const int p = doc.begin().next().position() + 2;
  EXPECT_EQ(FamilyOf(FormatAt(doc, p)), QStringLiteral("Courier New Greek"));
  EXPECT_EQ(FormatAt(doc, p).foreground().color(), QColor(0, 128, 0));
  EXPECT_EQ(FormatAt(doc, p).fontWeight(), QFont::Bold);
  // Entry 0 of this colour table is black: the text's colour, never a background.
  EXPECT_EQ(FormatAt(doc, 0).foreground().color(), QColor(0, 0, 0));
  EXPECT_FALSE(FormatAt(doc, 0).hasProperty(QTextFormat::BackgroundBrush));
  // A 200-twip indent is checked as 200 / 15.0 units.
  EXPECT_DOUBLE_EQ(doc.begin().next().blockFormat().leftMargin(), 200 / 15.0);
  EXPECT_EQ(FamilyOf(FormatAt(doc, doc.lastBlock().position())), QStringLiteral("MS Sans Serif"));
}

// The head sets code page 1253 as the default, gives fonts their own charsets or code pages, and
// puts nested groups inside font 4's entry. The "}trailing" added to each body checks that nothing
// after the closing brace is read.
TEST(RtfReader, Constructs) {
  const QString head = QStringLiteral("{\\rtf1\\ansi\\ansicpg1253\\deff0{\\fonttbl{\\f0 Arial;}"
                                      "{\\f1\\fcharset0 Times;}{\\f2\\fcharset204 Cyr;}{\\f3\\cpg1252 Lat;}"
                                      "{\\f4\\fcharset0{\\*\\panose 0}{\\*\\falt X}Lat;}}");
  const struct {
    const char* Body;
    const char* Text;
  } cases[] = {
      {"\\'c1\\'e2\\'e3", "Αβγ"},
      {"\\f1 caf\\'e9", "café"},
      {"\\f2 \\'c4\\'e0", "Да"},
      {"\\f3\\'e9", "é"},
      {"\\f4 \\'e9", "é"},  // the nested group in the font's entry does not end it
      {"\\u915\\'c3 \\u-3979?x", "Γ \uF075x"},
      {"\\uc0\\u915\\u916 ", "ΓΔ"},
      {"\\uc2\\u915\\'c3\\'c3x", "Γx"},
      {"{\\uc2\\u915 ?}x", "Γx"},  // a group ends the fallback
      {"\\u-10179?\\u-8704?", "😀"}, {"\\uc0\\u0 \\u7 x\\u9 y", "x\ty"},
      {"a\\~b\\_c\\-d", "a\u00a0b\u2011cd"},
      {"a\\tab b\\line c", "a\tb\r\nc"},
      {"\\\\ \\{ \\}", "\\ { }"},
      {"\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote", "—–•‘’“”"},
      {"a{\\*\\unknown{nested} text}b", "ab"},
      {"a{\\*\\fldinst HYPERLINK x}{\\fldrslt link}b", "alinkb"},
      {"{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}x", "x"},
      {"a{\\pict\\wmetafile8 0123456789abcdef{}}b", "ab"},
      {"a{\\pict\\bin4 {{{{}b", "ab"},
      {"a\\bin3 }}}b", "ab"},
      {"a\\par b", "a\r\nb"},
      {"a\\par\\par b", "a\r\n\r\nb"},
      {"a\\par", "a"},
      {"a\\par\\par", "a\r\n"},
      {"a\\cell b\\cell\\row c", "a\tb\t\r\nc"},
      {"\\'zz\\'4", "zz"},  // a broken \' takes no byte
      {"\\verylongunknowncontrolwordthatgoesonandonandon12 x", "x"},
      {"a\r\nb\r\n", "ab"},
  };
  for (const auto& c : cases) {
    QTextDocument doc;
    // Other rows check skipping. \bin3 skips three raw bytes even when they are braces. An unknown
    // control word is skipped with the space that ends it. Raw CR and LF are ignored. A final \par
    // makes no block, but a second one leaves an empty last paragraph.
    ReadRtf(head + QString::fromUtf8(c.Body) + QStringLiteral("}trailing"), &doc);
    EXPECT_EQ(TextOf(doc), QString::fromUtf8(c.Text)) << c.Body;
  }
}

TEST(RtfReader, TextOrBytes) {
  // Kept as Unicode, a character is itself; as bytes it is a byte of the code page.
  QTextDocument doc;
  // A QString is taken as Unicode characters, while a QByteArray is decoded through the declared
  // code page, so \xc1\xe2 gives Αβ.
  ReadRtf(QStringLiteral("{\\rtf1 Αβ\u00e9}"), &doc);
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("Αβ\u00e9"));
  ReadRtf(QByteArray("{\\rtf1\\ansicpg1253 \xc1\xe2}"), &doc);
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("Αβ"));
  // Leading whitespace and a seven-character prefix before {\rtf are accepted, but prefixes of 17
  // or 20 characters are not.
  EXPECT_TRUE(IsRtfText(QStringLiteral("  {\\rtf1 x}")));
  EXPECT_TRUE(IsRtfText(QStringLiteral("ΚΥΡΙΟΣ {\\rtf1 x}")));
  EXPECT_FALSE(IsRtfText(QStringLiteral("ΚΕΙΜΕΝΟ ΧΩΡΙΣ ΜΟΡΦΗ {\\rtf1 x}")));
  EXPECT_FALSE(IsRtfText(QStringLiteral("12345678901234567{\\rtf1}")));
}

TEST(RtfReader, GroupsRestoreFormats) {
  QTextDocument doc;
  // Closing a group restores the bold, italic and colour in force at its opening. The \b outside
  // any group lasts until \plain resets it.
  ReadRtf(QStringLiteral("{\\rtf1{\\colortbl;\\red0\\green128\\blue0;}a{\\b\\cf1 b{\\i c}d}e\\b f\\plain g}"), &doc);
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("abcdefg"));
  const struct {
    int Pos;
    bool Bold, Italic, Green;
  } expected[] = {{0, false, false, false}, {1, true, false, true}, {2, true, true, true},
                  {3, true, false, true},   {4, false, false, false}, {5, true, false, false},
                  {6, false, false, false}};
  for (const auto& e : expected) {
    const QTextCharFormat f = FormatAt(doc, e.Pos);
    EXPECT_EQ(f.fontWeight() == QFont::Bold, e.Bold) << e.Pos;
    EXPECT_EQ(f.fontItalic(), e.Italic) << e.Pos;
    EXPECT_EQ(f.hasProperty(QTextFormat::ForegroundBrush), e.Green) << e.Pos;
    // With no \fs anywhere, every character reads back at 12 points.
    EXPECT_EQ(f.fontPointSize(), 12) << e.Pos;
  }
}

TEST(RtfWriter, RoundTripKeepsTextAndFormats) {
  QTextDocument doc;
  // The writer has to carry this default font, because the reading document gets a different one.
  doc.setDefaultFont(QFont(QStringLiteral("Courier New"), 8));
  QTextCursor c(&doc);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  c.setBlockFormat(centred);
  QTextCharFormat big;
  big.setFontFamilies({QStringLiteral("Arial")});
  big.setFontPointSize(14);
  big.setFontWeight(QFont::Bold);
  big.setForeground(QColor(200, 10, 20));
  c.insertText(QStringLiteral("ΚΥΡΙΟΣ ΕΡΓΟΥ"), big);
  QTextBlockFormat indented;
  indented.setLeftMargin(48);
  indented.setRightMargin(12);
  indented.setTextIndent(-24);
  indented.setTopMargin(4);
  indented.setBottomMargin(8);
  indented.setTabPositions({QTextOption::Tab(96, QTextOption::LeftTab), QTextOption::Tab(384, QTextOption::RightTab),
                            QTextOption::Tab(400, QTextOption::CenterTab)});
  c.insertBlock(indented);
  QTextCharFormat styled;
  styled.setFontItalic(true);
  styled.setFontUnderline(true);
  c.insertText(QStringLiteral("Οδός\t{12} \\ 5"), styled);
  QTextCharFormat marked;
  marked.setFontStrikeOut(true);
  marked.setBackground(QColor(255, 255, 0));
  marked.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  c.insertText(QStringLiteral("2€ ☺"), marked);
  // A line separator inside a block must survive as a line break, not a new block, and the
  // no-break space must stay as it is.
  c.insertText(QString(QChar(QChar::LineSeparator)) + QStringLiteral("x\u00a0y"), QTextCharFormat());
  QTextBlockFormat right;
  right.setAlignment(Qt::AlignRight);
  c.insertBlock(right);
  c.insertBlock(QTextBlockFormat());  // an empty last paragraph

  const QString rtf = WriteRtf(&doc);
  // Characters outside ASCII must all be escaped.
  for (QChar ch : rtf) ASSERT_LT(ch.unicode(), 0x80) << "RTF is ASCII";
  EXPECT_TRUE(rtf.contains(QStringLiteral("\\'ca\\'d5\\'d1\\'c9\\'cf\\'d3")));  // ΚΥΡΙΟΣ in 1253
  EXPECT_TRUE(rtf.contains(QStringLiteral("\\u9786?")));                        // ☺ is not in 1253

  QTextDocument back;
  back.setDefaultFont(QFont(QStringLiteral("Liberation Sans"), 20));  // the writer left nothing to defaults
  ReadRtf(rtf, &back);
  ASSERT_EQ(back.blockCount(), doc.blockCount());
  EXPECT_EQ(TextOf(back), TextOf(doc));
  for (QTextBlock a = doc.begin(), b = back.begin(); a.isValid(); a = a.next(), b = b.next()) {
    const QTextBlockFormat fa = a.blockFormat(), fb = b.blockFormat();
    EXPECT_EQ(fa.alignment() & Qt::AlignHorizontal_Mask, fb.alignment() & Qt::AlignHorizontal_Mask);
    EXPECT_DOUBLE_EQ(fa.leftMargin(), fb.leftMargin());
    EXPECT_DOUBLE_EQ(fa.rightMargin(), fb.rightMargin());
    EXPECT_DOUBLE_EQ(fa.textIndent(), fb.textIndent());
    EXPECT_DOUBLE_EQ(fa.topMargin(), fb.topMargin());
    EXPECT_DOUBLE_EQ(fa.bottomMargin(), fb.bottomMargin());
    ASSERT_EQ(fa.tabPositions().size(), fb.tabPositions().size());
    for (int i = 0; i < fa.tabPositions().size(); ++i) {
      EXPECT_DOUBLE_EQ(fa.tabPositions()[i].position, fb.tabPositions()[i].position);
      EXPECT_EQ(fa.tabPositions()[i].type, fb.tabPositions()[i].type);
    }
  }
  // The count minus one leaves out the document's final separator. Separators between blocks have
  // no character format to compare.
  for (int pos = 0; pos < doc.characterCount() - 1; ++pos) {
    if (doc.characterAt(pos) == QChar::ParagraphSeparator) continue;
    const QTextCharFormat a = FormatAt(doc, pos), b = FormatAt(back, pos);
    const QString where = QStringLiteral("at %1").arg(pos);
    // Where the source character has no family or size of its own, the reader must give the
    // writer's default font, Courier New at 8, rather than the reading document's own default.
    EXPECT_EQ(FamilyOf(b), FamilyOf(a).isEmpty() ? QStringLiteral("Courier New") : FamilyOf(a)) << where.toStdString();
    EXPECT_EQ(b.fontPointSize(), a.hasProperty(QTextFormat::FontPointSize) ? a.fontPointSize() : 8) << where.toStdString();
    // Weight is compared only as bold or not, since a weight of at least DemiBold may come back as
    // a different bold value.
    EXPECT_EQ(b.fontWeight() >= QFont::DemiBold, a.fontWeight() >= QFont::DemiBold) << where.toStdString();
    EXPECT_EQ(b.fontItalic(), a.fontItalic()) << where.toStdString();
    EXPECT_EQ(b.fontUnderline(), a.fontUnderline()) << where.toStdString();
    EXPECT_EQ(b.fontStrikeOut(), a.fontStrikeOut()) << where.toStdString();
    EXPECT_EQ(b.verticalAlignment(), a.verticalAlignment()) << where.toStdString();
    EXPECT_EQ(b.hasProperty(QTextFormat::ForegroundBrush), a.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(b.foreground().color(), a.foreground().color()) << where.toStdString();
    EXPECT_EQ(b.hasProperty(QTextFormat::BackgroundBrush), a.hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_EQ(b.background().color(), a.background().color()) << where.toStdString();
  }
  // Written again, the text is the same.
  back.setDefaultFont(doc.defaultFont());
  // With the same default font set, writing the read document again must give the identical
  // string.
  EXPECT_EQ(WriteRtf(&back), rtf);
}

TEST(RtfWriter, WhatIsReadIsWrittenBack) {
  // Characters that are no text are not taken, in whatever form they come;
  // what is taken is written back, and the written text reads as itself.
  const QString head = QStringLiteral("{\\rtf1\\ansi\\ansicpg1253\\deff0{\\fonttbl{\\f0 Arial;}"
                                      "{\\f1\\fcharset128 MS Mincho;}{\\f2 Cour\\'1cier\x7f;}}");
  const struct {
    const char* What;
    QString Body;
    QString Text;
  } cases[] = {
      {"control byte", QStringLiteral("a\\'1cb\\'00c\\'09d"), QStringLiteral("abc\td")},
      {"line breaks as bytes", QStringLiteral("a\\'0db\\'0ac"), QStringLiteral("abc")},
      {"raw DEL", QStringLiteral("a\x7f b"), QStringLiteral("a b")},
      {"DEL as a byte", QStringLiteral("a\\'7fb"), QStringLiteral("ab")},
      {"object mark", QStringLiteral("a\\u-4?b\\u65532 c"), QStringLiteral("ab")},
      {"paragraph and frame marks", QStringLiteral("a\\u8233?b\\u-560?c\\u-559?d"), QStringLiteral("abcd")},
      {"Unicode text", QStringLiteral("a\x1c\ufffc\u2029b\u00e9"), QStringLiteral("ab\u00e9")},
      {"control byte in a double-byte font", QStringLiteral("\\f1 a\\'1c\\'82\\'a0b"), QStringLiteral("a\u3042b")},
      {"text kept", QStringLiteral("\\u128?\\u-1?\\u-10179?\\u-8704?\\line\\tab x\\~"),
       QStringLiteral("\u0080\uffff\U0001F600\r\n\tx\u00a0")},
      {"font name", QStringLiteral("\\f2 x"), QStringLiteral("x")},
  };
  for (const auto& c : cases) {
    QTextDocument doc;
    ReadRtf(head + c.Body + u'}', &doc);
    EXPECT_EQ(TextOf(doc), c.Text) << c.What;
    const QString rtf = WriteRtf(&doc);
    QTextDocument back;
    back.setDefaultFont(doc.defaultFont());
    ReadRtf(rtf, &back);
    EXPECT_EQ(TextOf(back), TextOf(doc)) << c.What;
    EXPECT_EQ(back.blockCount(), doc.blockCount()) << c.What;
    // A second write must match byte for byte, so nothing changes after the first read.
    EXPECT_EQ(WriteRtf(&back), rtf) << c.What << ": written again, byte for byte";
    EXPECT_EQ(FamilyOf(FormatAt(back, 0)), FamilyOf(FormatAt(doc, 0))) << c.What;
  }
  QTextDocument named;
  // The control byte and DEL are removed from the font name, which leaves "Courier".
  ReadRtf(head + QStringLiteral("\\f2 x}"), &named);
  EXPECT_EQ(FamilyOf(FormatAt(named, 0)), QStringLiteral("Courier"));
  // Read as bytes, a raw DEL is no text either.
  QTextDocument doc;
  // With no \ansicpg, byte 0xC1 is decoded as Α, while the raw DEL before it is dropped.
  ReadRtf(QByteArray("{\\rtf1 a\x7f\xc1}"), &doc);
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\u0391"));
}

TEST(RtfWriter, EmptyDocument) {
  QTextDocument doc;
  QTextDocument back;
  back.setPlainText(QStringLiteral("old"));
  // Reading replaces the earlier "old" content, and an empty written document reads back as one
  // empty block.
  ReadRtf(WriteRtf(&doc), &back);
  EXPECT_TRUE(back.isEmpty());
  EXPECT_EQ(back.blockCount(), 1);
}

TEST(RtfReader, RefusesWithoutTouchingTheDocument) {
  // The first input nests past kRtfMaxDepth. The second goes past the limit only inside a skipped
  // \* destination, which still counts toward the depth.
  const QString deep = QStringLiteral("{\\rtf1 ") + QString(kRtfMaxDepth + 5, u'{') + QStringLiteral("x");
  const QString deepSkipped = QStringLiteral("{\\rtf1 {\\*\\x ") + QString(kRtfMaxDepth, u'{') + QStringLiteral("}");
  // Empty text, plain text, a cut-off header and an over-long prefix must be refused just like the
  // deep inputs.
  const QString cases[] = {QString(), QStringLiteral("plain text"), QStringLiteral("{\\rt"),
                           QStringLiteral("ΚΕΙΜΕΝΟ ΧΩΡΙΣ ΜΟΡΦΗ {\\rtf1 x}"), deep, deepSkipped};
  for (const QString& text : cases) {
    TRichDocument doc;
    doc.LoadPlainText(QStringLiteral("κρατιέται"));
    // After a refusal the document still holds its plain text, so the load either succeeds
    // completely or changes nothing.
    EXPECT_THROW(doc.LoadRtf(text), ERtfError) << text.left(40).toStdString();
    EXPECT_EQ(doc.Text(), QStringLiteral("κρατιέται"));
    EXPECT_TRUE(doc.PlainText());
  }
  TRichDocument doc;
  try {
    doc.LoadRtf(deep);
  } catch (const ERtfError& e) {
    // The refusal carries a user-facing message that names the depth limit.
    EXPECT_EQ(e.Message(), QStringLiteral("Το κείμενο RTF έχει ομάδες σε βάθος μεγαλύτερο από 200."));
  }
}

TEST(RtfReader, HostileInputIsBounded) {
  const QString letters(100000, u'x');
  const QString cases[] = {
      QStringLiteral("{\\rtf1\\fs99999999999999999999999 a\\fs-5 b\\li-99999999999 c}"),
      QStringLiteral("{\\rtf1\\uc99999999\\u65 abc}d"),
      QStringLiteral("{\\rtf1\\u999999999 \\u-999999999 x}"),
      QStringLiteral("{\\rtf1 a\\bin99999999999 b}"),
      QStringLiteral("{\\rtf1 a\\bin-5 b}"),
      QStringLiteral("{\\rtf1 \\") + letters + QStringLiteral(" x}"),
      QStringLiteral("{\\rtf1 ") + QString(kRtfMaxDepth - 1, u'{') + QStringLiteral("deep enough"),
      QStringLiteral("{\\rtf1{\\fonttbl{\\f99999999999 ") + letters + QStringLiteral(";}}\\f99999999999 x}"),
      QStringLiteral("{\\rtf1{\\colortbl") + QStringLiteral("\\red999\\green-1;").repeated(5000) + QStringLiteral("}\\cf4999 x}"),
      QStringLiteral("{\\rtf1 ") + QStringLiteral("\\tx720").repeated(10000) + QStringLiteral(" x\\par}"),
      QStringLiteral("{\\rtf1 ") + QStringLiteral("\\par").repeated(20000) + QStringLiteral("}"),
      QStringLiteral("{\\rtf1 never closed \\b bold {\\i italic"),
      QStringLiteral("{\\rtf1 }}}}}} x"),
      QStringLiteral("{\\rtf1 \\"),
      QStringLiteral("{\\rtf1 \\'"),
      QStringLiteral("{\\rtf1 \\u"),
      QStringLiteral("{\\rtf1 \\*"),
  };
  for (const QString& text : cases) {
    QTextDocument doc;
    EXPECT_NO_THROW(ReadRtf(text, &doc)) << text.left(60).toStdString();
    // The +1 allows for the final paragraph separator every QTextDocument has. No input may
    // produce more characters than it had.
    EXPECT_LE(doc.characterCount(), text.size() + 1);
  }
  QTextDocument doc;
  ReadRtf(cases[0], &doc);
  // A size far too large is held at 1638 points, and a negative size becomes 1 point.
  EXPECT_EQ(FormatAt(doc, 0).fontPointSize(), 1638);
  EXPECT_EQ(FormatAt(doc, 1).fontPointSize(), 1);
}

TEST(RtfReader, DamagedFixturesReadWithoutACrash) {
  // Every way of cutting and mangling the fixture is read or refused, never more.
  const QByteArray source = Fixture(QStringLiteral("richedit2.rtf"));
  // The fixed seed makes every round repeatable.
  QRandomGenerator random(1253);
  for (int round = 0; round < 400; ++round) {
    QByteArray bytes = source;
    // The first 100 rounds cut the fixture at random lengths. The other 300 make one to eight
    // edits, each either replacing a byte with an RTF-significant piece or removing up to 19
    // bytes.
    if (round < 100) {
      bytes.truncate(int(random.bounded(source.size())));
    } else {
      const int edits = 1 + int(random.bounded(8));
      static const char kPieces[] = "{}\\'*0123456789-ab \xc1";
      for (int e = 0; e < edits; ++e) {
        const int at = int(random.bounded(bytes.size()));
        if (random.bounded(2))
          bytes[at] = kPieces[random.bounded(int(sizeof(kPieces) - 1))];
        else
          bytes.remove(at, int(random.bounded(20)));
      }
    }
    QTextDocument doc;
    // A refusal is allowed. Any other exception escapes and fails the test.
    try {
      ReadRtf(bytes, &doc);
    } catch (const ERtfError&) {
    }
    EXPECT_LE(doc.characterCount(), bytes.size() + 1);
  }
}
