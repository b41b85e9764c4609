// The document operations the text merge stands on: loading, finding,
// selecting, reading a selection and replacing it.

#include <gtest/gtest.h>

#include <QColor>

#include "platform/richtext/richdocument.h"
#include "platform/richtext/rtfreader.h"
#include "tests/common/qtprinters.h"

namespace {

// Text is in code page 1253 and the placeholder <@X> is bold, red and Arial at \fs24 between runs
// at \fs16. The two \par make one paragraph break, since the trailing \par is dropped, so Length
// is 8 + 1 + 2 = 11.
const QString kRich = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1253{\\fonttbl{\\f0\\fcharset161 Courier New;}{\\f1\\fcharset161 Arial;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;}\\fs16 ab\\b\\cf1\\f1\\fs24 <@X>\\b0\\cf0\\f0\\fs16 cd\\par ef\\par}");

}  // namespace

// The search ignores case but not accents. "<@ΈΡΓΟ" skips ΕΡΓΟ at 6 and finds έργο at 18. The \r\n
// counts as one position, so τέλος starts at 26. An empty needle or a start past the end gives -1.
TEST(RichDocument, FindIgnoresCaseFromAPosition) {
  TRichDocument doc;
  doc.LoadPlainText(QStringLiteral("Έργο: <@ΕΡΓΟ> και <@έργο>\r\nτέλος <@x>"));
  const struct {
    const char* What;
    int Start;
    int Found;
  } cases[] = {
      {"<@εργο", 0, 6}, {"<@", 7, 18},  {"<@ΈΡΓΟ", 0, 18}, {"ΤΈΛΟΣ", 0, 26}, {"<@", 20, 32},
      {">", 33, 35},    {"zzz", 0, -1}, {"<@", 33, -1},    {"<@", 99, -1},   {"", 0, -1},
  };
  // Each failure names the needle and its start so a broken row can be told apart.
  for (const auto& c : cases)
    EXPECT_EQ(doc.FindText(QString::fromUtf8(c.What), c.Start), c.Found) << c.What << " from " << c.Start;
}

TEST(RichDocument, SelectionTextAndFormat) {
  TRichDocument doc;
  doc.LoadRtf(kRich);
  EXPECT_FALSE(doc.PlainText());
  EXPECT_EQ(doc.Text(), QStringLiteral("ab<@X>cd\r\nef"));
  EXPECT_EQ(doc.Length(), 11);

  // SetSelection takes a start and a length, so 2, 4 covers exactly <@X>. Its \fs24 half-points
  // read back as 12 points.
  doc.SetSelection(2, 4);
  EXPECT_EQ(doc.SelText(), QStringLiteral("<@X>"));
  const QTextCharFormat f = doc.SelAttributes();
  EXPECT_EQ(f.fontWeight(), QFont::Bold);
  EXPECT_EQ(f.foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(f.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
  EXPECT_EQ(f.fontPointSize(), 12);

  // Of 11 positions only 11 - 5 = 6 remain, and the paragraph break comes back as \r\n.
  doc.SetSelection(5, 100);  // clipped at the end
  EXPECT_EQ(doc.SelStart(), 5);
  EXPECT_EQ(doc.SelLength(), 6);
  EXPECT_EQ(doc.SelText(), QStringLiteral(">cd\r\nef"));
  // A negative start is taken as 0 with the length kept, so the first two characters are selected
  // rather than nothing.
  doc.SetSelection(-3, 2);
  EXPECT_EQ(doc.SelText(), QStringLiteral("ab"));
}

TEST(RichDocument, ReplaceSelection) {
  TRichDocument doc;
  doc.LoadRtf(kRich);

  // Text in the placeholder's format, its line break a new paragraph.
  doc.SetSelection(2, 4);
  const QTextCharFormat look = doc.SelAttributes();
  // The \r\n in the replacement becomes a paragraph break. This puts Β at position 4 (a, b, Α,
  // break, Β) with the placeholder's red, while the following c keeps its own non-bold format.
  doc.ReplaceSelection(QStringLiteral("Α\r\nΒ"), look);
  EXPECT_EQ(doc.Text(), QStringLiteral("abΑ\r\nΒcd\r\nef"));
  doc.SetSelection(4, 1);
  EXPECT_EQ(doc.SelText(), QStringLiteral("Β"));
  EXPECT_EQ(doc.SelAttributes().foreground().color(), QColor(255, 0, 0));
  doc.SetSelection(5, 1);
  EXPECT_NE(doc.SelAttributes().fontWeight(), QFont::Bold);

  // Another document's content with its own formats.
  TRichDocument value;
  // The value's final \par makes no paragraph, so only ΤΙΜΗ and its italic go in.
  value.LoadRtf(QStringLiteral("{\\rtf1\\i ΤΙΜΗ\\par}"));
  doc.SetSelection(0, 2);
  doc.ReplaceSelection(*value.Document());
  EXPECT_EQ(doc.Text(), QStringLiteral("ΤΙΜΗΑ\r\nΒcd\r\nef"));
  doc.SetSelection(1, 1);
  EXPECT_TRUE(doc.SelAttributes().fontItalic());

  // After ΤΙΜΗ at 0 to 3, position 4 is the Α left from the first replacement.
  doc.SetSelection(4, 1);
  doc.DeleteSelection();
  EXPECT_EQ(doc.Text(), QStringLiteral("ΤΙΜΗ\r\nΒcd\r\nef"));
}

// In plain text, one trailing line break is dropped, and a lone \n or \r each make a break. An
// empty text or a lone \r\n leaves a single empty block. For plain text SaveText gives back
// exactly Text.
TEST(RichDocument, PlainTextLines) {
  const struct {
    const char* Text;
    const char* Lines;
    int Blocks;
  } cases[] = {
      {"a\r\nb\r\n", "a\r\nb", 2}, {"a\r\n\r\n", "a\r\n", 2}, {"a\nb\rc", "a\r\nb\r\nc", 3},
      {"", "", 1},                 {"\r\n", "", 1},
  };
  for (const auto& c : cases) {
    TRichDocument doc;
    doc.LoadText(QString::fromUtf8(c.Text));
    EXPECT_TRUE(doc.PlainText());
    EXPECT_EQ(doc.Text(), QString::fromUtf8(c.Lines)) << c.Text;
    EXPECT_EQ(doc.Document()->blockCount(), c.Blocks) << c.Text;
    EXPECT_EQ(doc.SaveText(), doc.Text());
  }
  // LoadText recognises RTF on its own, and SaveText then writes RTF that reloads to the same
  // text.
  TRichDocument doc;
  doc.LoadText(kRich);
  EXPECT_FALSE(doc.PlainText());
  EXPECT_TRUE(IsRtfText(doc.SaveText()));
  TRichDocument again;
  again.LoadText(doc.SaveText());
  EXPECT_EQ(again.Text(), doc.Text());
}
