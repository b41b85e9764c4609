// The merge of rich texts: the work's texts into documents, placeholders
// replaced by rich or plain values in the right formats, and the bounds.

#include <QColor>
#include <QDate>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

#include "base/data/uglo.h"
#include "platform/richtext/richdocument.h"
#include "takeoff/dmkeimena.h"
#include "takeoff/richtext.h"
#include "tests/common/testsupport.h"
#include "tests/takeoff/works/workstest.h"

using namespace takeofftest;
using namespace workstest;

namespace {

class RichTextTest : public WorksTest {
 protected:
  void SetUp() override {
    WorksTest::SetUp();
    // Every test has work 1 with a description in FQsErg.
    AddRecord(QStringLiteral("FQsErg"), {{"PreId", 1}, {"PreDescr", QStringLiteral("Σχολείο")}});
  }
  static QString Fixture(const QString& name) {
    QFile f(testsupport::DataPath(QStringLiteral("richtext/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // The file's bytes are kept one character per byte.
    return QString::fromLatin1(f.readAll());
  }
  static QString TextOf(QTextDocument& doc) { return TRichDocument(&doc).Text(); }
  static QTextCharFormat FormatAt(QTextDocument& doc, int pos) {
    TRichDocument view(&doc);
    // Selects the single character at pos and reads its attributes.
    view.SetSelection(pos, 1);
    return view.SelAttributes();
  }
};

}  // namespace

TEST_F(RichTextTest, APlainValueTakesTheLookOfItsPlaceholder) {
  AddText(1, QStringLiteral("ΚΥΡΙΟΣ"), Fixture(QStringLiteral("richedit2.rtf")));  // "<@ΕΡΓΟ>#" bold, red, Arial 12
  AddText(1, QStringLiteral("ΕΡΓΟ"), QStringLiteral("Ανέγερση κτιρίου\r\n"));
  QTextDocument kyrios, ergo;
  // Only the main and work documents are given, so the third document is skipped.
  TDmKeimena::MergeRichTexts(1, QString(), &kyrios, &ergo, nullptr);
  // Positions 0 and 15 are the first and last characters of the 16-character value "Ανέγερση
  // κτιρίου" (8 + 1 + 7), and both take the placeholder's look.
  EXPECT_EQ(TextOf(kyrios), QStringLiteral("Ανέγερση κτιρίου\r\nΙδιώτης:\tΠανούργος\t1\r\n€ 100"));
  for (int pos : {0, 15}) {
    const QTextCharFormat f = FormatAt(kyrios, pos);
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_EQ(f.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_EQ(f.fontPointSize(), 12);
  }
  EXPECT_EQ(kyrios.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  // The plain text ΕΡΓΟ is expanded as a plain text.
  EXPECT_EQ(TextOf(ergo), QStringLiteral("Ανέγερση κτιρίου"));
  EXPECT_EQ(Globals->TextBuffer, QStringList{QStringLiteral("Ανέγερση κτιρίου")});
}

TEST_F(RichTextTest, RichValuesUnknownCodesAndValuesWithinValues) {
  AddText(1, QStringLiteral("ΚΥΡΙΟΣ"),
          QStringLiteral("{\\rtf1\\b <@ΕΡΓΟ>% και <@ΚΑΝΕΝΑ>#τέλος <@ανοιχτό\\par}"));
  AddText(1, QStringLiteral("ΕΡΓΟ"), QStringLiteral("{\\rtf1{\\i Σχολείο} <@πολη>\\par}"));
  AddText(1, QStringLiteral("ΠΟΛΗ"), QStringLiteral("Λάρισα"));
  QTextDocument kyrios;
  TDmKeimena::MergeRichTexts(1, QString(), &kyrios, nullptr, nullptr);
  EXPECT_EQ(TextOf(kyrios), QStringLiteral("Σχολείο Λάρισα και τέλος <@ανοιχτό"));
  const struct {
    int Pos;
    bool Bold, Italic;
  } looks[] = {{0, false, true}, {8, false, false}, {15, true, false}, {19, true, false}};
  for (const auto& l : looks) {
    EXPECT_EQ(FormatAt(kyrios, l.Pos).fontWeight() == QFont::Bold, l.Bold) << l.Pos;
    EXPECT_EQ(FormatAt(kyrios, l.Pos).fontItalic(), l.Italic) << l.Pos;
  }
}

TEST_F(RichTextTest, ATextThatHoldsItsOwnPlaceholderEnds) {
  AddText(1, QStringLiteral("ΚΥΡΙΟΣ"), QStringLiteral("{\\rtf1 α<@ΚΥΡΙΟΣ>β\\par}"));
  QTextDocument kyrios;
  TDmKeimena::MergeRichTexts(1, QString(), &kyrios, nullptr, nullptr);
  // Each level of the self-reference adds one α and one β. Expansion stops after kMaxMergeDepth +
  // 1 levels, leaving the innermost placeholder as text.
  const int depth = TRichText::kMaxMergeDepth;
  EXPECT_EQ(TextOf(kyrios), QString(depth + 1, u'α') + QStringLiteral("<@ΚΥΡΙΟΣ>") + QString(depth + 1, u'β'));
}

TEST_F(RichTextTest, MissingEmptyAndPlainTexts) {
  AddText(1, QStringLiteral("ΕΡΓΟ"), QString());
  AddText(1, QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), QStringLiteral("Λάρισα, @DATE\r\n~~Ο Μηχανικός"));
  QTextDocument kyrios, ergo, signatures;
  for (QTextDocument* doc : {&kyrios, &ergo, &signatures}) doc->setPlainText(QStringLiteral("παλιό"));
  // The lower-case code selects ΥΠΟΓΡΑΦΕΣ for the third document.
  TDmKeimena::MergeRichTexts(1, QStringLiteral("υπογραφες"), &kyrios, &ergo, &signatures);
  EXPECT_EQ(TextOf(kyrios), QStringLiteral("παλιό")) << "no such text: left as it was";
  EXPECT_EQ(TextOf(ergo), QString()) << "an empty text empties it";
  const QDate today = QDate::currentDate();
  // @DATE becomes day/month/year without leading zeros, and each "~" becomes a space.
  EXPECT_EQ(TextOf(signatures),
            QStringLiteral("Λάρισα, %1/%2/%3\r\n  Ο Μηχανικός").arg(today.day()).arg(today.month()).arg(today.year()));
}

TEST_F(RichTextTest, APlainDocumentTakesPlainValues) {
  AddText(1, QStringLiteral("ΕΡΓΟ"), QStringLiteral("{\\rtf1 {\\i Σχολείο}\\par δεύτερη\\par}"));
  AddText(1, QStringLiteral("ΤΙΤΛΟΣ"), QStringLiteral("Έργο: <@ΕΡΓΟ>#!"));
  auto texts = Table(QStringLiteral("fqstext"));
  ASSERT_TRUE(texts->FindKey({1, QStringLiteral("ΤΙΤΛΟΣ")}));
  auto values = Table(QStringLiteral("fqstext"));
  TRichText rich(texts->FieldByName(QStringLiteral("KeimText")));
  // Codes are looked up on a second cursor so the texts cursor stays on ΤΙΤΛΟΣ. found is false for
  // an unknown code.
  rich.OnLookupCode = [&](TRichText*, const QString& code, bool& found, TField*& field) {
    found = values->FindKey({1, code});
    field = values->FieldByName(QStringLiteral("KeimText"));
  };
  // With false, the result stays plain: the rich value's paragraphs become CR LF and its italic is
  // dropped.
  rich.MergePlaceholders(false);
  EXPECT_TRUE(rich.DocumentEdit.PlainText());
  EXPECT_EQ(rich.DocumentEdit.Text(), QStringLiteral("Έργο: Σχολείο\r\nδεύτερη!"));

  // The constructor refuses a field that is not a blob and raises "not a blob field".
  EXPECT_THROW(TRichText(texts->FieldByName(QStringLiteral("KeimCode"))), Exception);
  try {
    TRichText(texts->FieldByName(QStringLiteral("PreId")));
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("not a blob field"));
  }
}
