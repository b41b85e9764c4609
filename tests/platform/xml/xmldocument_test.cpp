// The exact XML form and the hardened reader, on real document texts.

#include <gtest/gtest.h>

#include "platform/core/codepages.h"
#include "platform/xml/xmldocument.h"

namespace {

// Builds a small tree and compares the writer's whole output character by character. The
// declaration and the root each end in CR LF. The five markup characters in attribute values
// become decimal character references, while Greek stays literal. Each LF inside a value becomes
// CR LF, so an existing CR LF turns into CR CR LF. A tab passes through, U+0001 is dropped, and an
// element without content is written as a start and end tag pair, never self-closed.
TEST(XmlWriter, WritesTheExactForm) {
  TXmlDocument doc;
  TXmlNode& root = doc.SetRoot(QStringLiteral("Root"));
  root.SetAttribute(QStringLiteral("xmlns"), QStringLiteral("http://example.org/x"));
  root.SetAttribute(QStringLiteral("version"), QStringLiteral("1.37 /15-12-24"));
  TXmlNode& rows = root.AppendElement(QStringLiteral("rows"));
  TXmlNode& row = rows.AppendElement(QStringLiteral("row"));
  row.SetAttribute(QStringLiteral("text"), QString::fromUtf8("a&b<c>d\"e'f Ά"));
  row.SetAttribute(QStringLiteral("lines"), QStringLiteral("1\n2\r\n3\t4\x01" "5"));
  root.AppendElement(QStringLiteral("empty"));
  EXPECT_EQ(WriteXml(doc),
            QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<Root xmlns=\"http://example.org/x\" version=\"1.37 /15-12-24\">"
                              "<rows><row text=\"a&#38;b&#60;c&#62;d&#34;e&#39;f Ά\" "
                              "lines=\"1\r\n2\r\r\n3\t45\"></row></rows><empty></empty></Root>\r\n"));
  // The byte form must equal the UTF-8 encoding of the text form, so the two writers can never
  // disagree.
  EXPECT_EQ(WriteXmlUtf8(doc), WriteXml(doc).toUtf8());
}

// Round trip through the byte writer and the reader: markup characters and Greek in an attribute,
// and in element text, come back unchanged, and the writer's declaration is read back into
// Encoding.
TEST(XmlWriter, WrittenDocumentReadsBack) {
  TXmlDocument doc;
  TXmlNode& root = doc.SetRoot(QStringLiteral("r"));
  root.SetAttribute(QStringLiteral("v"), QString::fromUtf8("<&>\"' Ωμέγα"));
  root.AppendElement(QStringLiteral("c")).AppendText(QStringLiteral("x < y & z"));
  const TXmlDocument back = ParseXml(WriteXmlUtf8(doc));
  ASSERT_NE(back.Root(), nullptr);
  EXPECT_EQ(*back.Root()->FindAttribute(QStringLiteral("v")), QString::fromUtf8("<&>\"' Ωμέγα"));
  EXPECT_EQ(back.Root()->FindElement(QStringLiteral("c"))->Text(), QStringLiteral("x < y & z"));
  EXPECT_EQ(back.Encoding, QStringLiteral("UTF-8"));
}

TEST(XmlReader, ReadsStructureAndNormalisesLineEnds) {
  const TXmlDocument doc = ParseXml(QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"iso-8859-7\" ?>\r\n<!-- note -->\r\n"
      "<Doc Version=\"0.01\">\r\n <P A=\"1&#13;&#10;2\r\n3\" xmlns=\"u\" />\r\n"
      " <T>line1\r\nline2 &amp; &lt;<![CDATA[<raw>]]></T>\r\n</Doc>\r\n"));
  EXPECT_EQ(doc.Version, QStringLiteral("1.0"));
  EXPECT_EQ(doc.Encoding, QStringLiteral("iso-8859-7"));
  // Whitespace between top-level nodes makes no node of its own, so only the comment and the root
  // element are counted.
  ASSERT_EQ(doc.Nodes().size(), 2u);
  EXPECT_EQ(doc.Nodes()[0]->Type(), TXmlNodeType::Comment);
  const TXmlNode* root = doc.Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Name(), QStringLiteral("Doc"));
  const auto elements = root->ChildElements();
  ASSERT_EQ(elements.size(), 2);
  // Character references keep CR LF; literal line breaks in a value become blanks.
  EXPECT_EQ(*elements[0]->FindAttribute(QStringLiteral("a"), Qt::CaseInsensitive), QStringLiteral("1\r\n2 3"));
  // xmlns is read as an ordinary attribute, kept in the list like any other name.
  EXPECT_EQ(*elements[0]->FindAttribute(QStringLiteral("xmlns")), QStringLiteral("u"));
  // The literal CR LF in text becomes one LF, the entities are expanded and the CDATA content is
  // taken verbatim, all joined into one Text() string.
  EXPECT_EQ(elements[1]->Text(), QStringLiteral("line1\nline2 & <<raw>"));
  // The element was written "T", so it is found as "t" only with Qt::CaseInsensitive; the result
  // is the same pointer that ChildElements() holds, while the default case-sensitive search gives
  // nullptr.
  EXPECT_EQ(root->FindElement(QStringLiteral("t"), Qt::CaseInsensitive), elements[1]);
  EXPECT_EQ(root->FindElement(QStringLiteral("t")), nullptr);
}

// Four ways the reader picks the character set: a declared iso-8859-7, a declared UTF-8, a leading
// UTF-8 byte order mark without declaration, and plain ASCII with neither.
TEST(XmlReader, DecodesTheDeclaredEncoding) {
  const QString greek = QString::fromUtf8("Άλφα ΆΈ ωραία");
  // Declared iso-8859-7 but written in code page 1253: the bytes of "Ά"
  // differ between the two (0xA2 in 1253, 0xB6 in ISO-8859-7).
  const QByteArray cp1253 = "<?xml version=\"1.0\" encoding=\"iso-8859-7\" ?><a t=\"" + ToCodePage1253(greek) + "\"/>";
  // The expected result is the original Greek, so the reader must map 0xA2 to "Ά" as code page
  // 1253 does; this check makes sure that byte is really present in the input.
  ASSERT_TRUE(cp1253.contains('\xA2'));
  EXPECT_EQ(*ParseXml(cp1253).Root()->FindAttribute(QStringLiteral("t")), greek);
  const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a t=\"" + greek.toUtf8() + "\"/>";
  EXPECT_EQ(*ParseXml(utf8).Root()->FindAttribute(QStringLiteral("t")), greek);
  EXPECT_EQ(*ParseXml("\xEF\xBB\xBF<a t=\"" + greek.toUtf8() + "\"/>").Root()->FindAttribute(QStringLiteral("t")),
            greek);
  EXPECT_EQ(*ParseXml(QByteArray("<a t=\"x\"/>")).Root()->FindAttribute(QStringLiteral("t")), QStringLiteral("x"));
}

TEST(XmlReader, RefusesWhatItMustNotRead) {
  const struct {
    QByteArray text;
    const char* message;
  } cases[] = {
      {"<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
       "DOCTYPE"},
      {"<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;\">]><a>&y;</a>", "DOCTYPE"},
      {"<a>&e;</a>", "γραμμή 1"},
      {"<a><b></a>", "γραμμή 1"},
      {"", "γραμμή"},
      {"<a/>\n<b/>", "γραμμή 2"},
      {"<?xml version=\"1.0\" encoding=\"ebcdic-x\"?><a/>", "\"ebcdic-x\" δεν υποστηρίζεται"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a t=\"\xC3\"/>", "δεν είναι έγκυρο UTF-8"},
  };
  for (const auto& c : cases) {
    try {
      ParseXml(c.text);
      ADD_FAILURE() << "accepted: " << c.text.constData();
    } catch (const EXmlError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
    }
  }
}

// An imported file nested millions of elements deep is refused with a
// clear error instead of exhausting the stack of the program.
TEST(XmlReader, RefusesDocumentsNestedTooDeep) {
  // Three million levels, once balanced and once as open tags never closed. Both must fail with
  // the depth message rather than an end-of-input error, so the depth limit acts while elements
  // open, before the end of the text is reached.
  const int depth = 3'000'000;
  for (const QString& text : {QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth),
                              QStringLiteral("<a>").repeated(depth)}) {
    try {
      ParseXml(text);
      ADD_FAILURE() << "accepted";
    } catch (const EXmlError& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("υπερβολικό βάθος"))) << e.Message().toStdString();
    }
  }
  // Documents of any ordinary depth still read.
  const int ordinary = 200;
  // 200 nested levels must still parse, so the limit lies somewhere between 200 and three million.
  const TXmlDocument doc =
      ParseXml(QStringLiteral("<a>").repeated(ordinary) + QStringLiteral("x") + QStringLiteral("</a>").repeated(ordinary));
  const TXmlNode* node = doc.Root();
  // Starts at the root, which is level 1, and steps down 199 times to the innermost element, which
  // holds the text "x".
  for (int i = 1; i < ordinary; ++i) node = node->ChildElements().front();
  EXPECT_EQ(node->Text(), QStringLiteral("x"));
}

// An element of twenty thousand attributes (a crafted import) reads whole;
// a repeated name is found however far apart the two stand.
TEST(XmlReader, ReadsAnElementOfTwentyThousandAttributes) {
  // Attribute n<i> holds 2*i, so the last one, n19999, holds 39998.
  constexpr int kAttributes = 20000;
  QString text = QStringLiteral("<a");
  for (int i = 0; i < kAttributes; ++i) text += QStringLiteral(" n%1=\"%2\"").arg(i).arg(i * 2);
  const TXmlDocument doc = ParseXml(text + QStringLiteral("/>"));
  ASSERT_EQ(doc.Root()->Attributes().size(), kAttributes);
  EXPECT_EQ(*doc.Root()->FindAttribute(QStringLiteral("n19999")), QStringLiteral("39998"));
  try {
    // n7 repeated after n19999 must be rejected, and the message must name it.
    ParseXml(text + QStringLiteral(" n7=\"x\"/>"));
    ADD_FAILURE() << "a repeated attribute was accepted";
  } catch (const EXmlError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("'n7' επαναλαμβάνεται"))) << e.Message().toStdString();
  }
}

// What well-formed XML allows reads as XML readers give it; what it does
// not is refused with the place it stands.
TEST(XmlReader, ReadsWellFormedTextAndRefusesTheRest) {
  // Document-level nodes are the processing instruction "app", the root and the trailing comment;
  // the XML declaration with standalone adds none. In attribute a, the tab becomes a blank and a
  // double quote is allowed inside single quotes. &#x1F600; gives a character outside the BMP. In
  // the text, the lone CR becomes LF, the inner processing instruction and the empty comment add
  // nothing, and "</e >" is accepted.
  const TXmlDocument doc = ParseXml(QString::fromUtf8(
      "<?xml version='1.0' encoding='UTF-8' standalone='no'?><?app go?>"
      "<r a='x\ty\"z' b=\"&#x1F600;&#65;&apos;\"><?pi?>t\rx<![CDATA[&<]]>"
      "<!---->\xF0\x9F\x98\x80<e/><e></e ></r><!-- after -->\n"));
  EXPECT_EQ(doc.Version, QStringLiteral("1.0"));
  ASSERT_EQ(doc.Nodes().size(), 3u);
  EXPECT_EQ(doc.Nodes()[0]->Name(), QStringLiteral("app"));
  EXPECT_EQ(doc.Nodes()[0]->Value(), QStringLiteral("go"));
  EXPECT_EQ(doc.Nodes()[2]->Value(), QStringLiteral(" after "));
  const TXmlNode* r = doc.Root();
  EXPECT_EQ(*r->FindAttribute(QStringLiteral("a")), QStringLiteral("x y\"z"));
  EXPECT_EQ(*r->FindAttribute(QStringLiteral("b")), QString::fromUtf8("\xF0\x9F\x98\x80" "A'"));
  EXPECT_EQ(r->Text(), QString::fromUtf8("t\nx&<\xF0\x9F\x98\x80"));
  EXPECT_EQ(r->ChildElements().size(), 2);

  // Malformed texts, each refused with a message containing its fragment. Zero, above U+10FFFF,
  // overflowing and empty character references share one message. A lone surrogate and U+FFFF are
  // named by their code point in lower-case hex. A second declaration, or one without version
  // first, is refused. Text outside the root, an unclosed CDATA or tag, and a markup declaration
  // inside an element are also refused.
  const struct {
    QString text;
    const char* message;
  } cases[] = {
      {QStringLiteral("<a b='1' b='2'/>"), "'b' επαναλαμβάνεται"},
      {QStringLiteral("<a>&#0;</a>"), "αναφορά χαρακτήρα"},
      {QStringLiteral("<a>&#x110000;</a>"), "αναφορά χαρακτήρα"},
      {QStringLiteral("<a>&#99999999999999999999;</a>"), "αναφορά χαρακτήρα"},
      {QStringLiteral("<a>&#x;</a>"), "αναφορά χαρακτήρα"},
      {QStringLiteral("<a>&amp</a>"), "χωρίς ';'"},
      {QStringLiteral("<a>x]]>y</a>"), "']]>'"},
      {QStringLiteral("<a><!-- x -- y --></a>"), "'--'"},
      {QStringLiteral("<a x=\"<\"/>"), "'<' σε τιμή"},
      {QStringLiteral("<a x=y/>"), "εισαγωγικά"},
      {QStringLiteral("<a x='1'y='2'/>"), "κενό"},
      {QStringLiteral("<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>"), "δεν είναι στην αρχή"},
      {QStringLiteral("<?xml encoding=\"UTF-8\"?><a/>"), "εκτός θέσης"},
      {QStringLiteral("<a>\x01</a>"), "U+0001"},
      {QStringLiteral("<a>") + QChar(0xD800) + QStringLiteral("</a>"), "U+d800"},
      {QStringLiteral("<a>") + QChar(0xFFFF) + QStringLiteral("</a>"), "U+ffff"},
      {QStringLiteral("<1a/>"), "όνομα"},
      {QStringLiteral("<a></b>"), "δεν αντιστοιχεί"},
      {QStringLiteral("text<a/>"), "έξω από το κύριο"},
      {QStringLiteral("<a/>text"), "έξω από το κύριο"},
      {QStringLiteral("<a><![CDATA[x</a>"), "η ενότητα CDATA δεν τελειώνει"},
      {QStringLiteral("<a><!ELEMENT a ANY></a>"), "δεν επιτρέπεται"},
      {QStringLiteral("<a b='1'"), "τελειώνει μέσα σε ετικέτα"},
      {QStringLiteral("<a>\n<b>"), "γραμμή 2"},
  };
  for (const auto& c : cases) {
    try {
      ParseXml(c.text);
      ADD_FAILURE() << "accepted: " << c.text.toStdString();
    } catch (const EXmlError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << c.text.toStdString() << ": " << e.Message().toStdString();
    }
  }
}

}  // namespace
