/*
 * Turns bytes into text and text into a node tree. DecodeXmlBytes picks the encoding from a
 * byte-order mark, else from the declaration found in the raw bytes, and refuses undecodable input
 * or an unknown encoding with EXmlError. ParseXml then pulls tokens from TXmlTokenizer and keeps a
 * stack of open elements, so each node lands in the innermost open element or, with none open, in
 * the document.
 */
#include <QRegularExpression>
#include <QStringDecoder>

#include "platform/core/codepages.h"
#include "platform/xml/xmldocument.h"
#include "platform/xml/xmltokenizer.h"

namespace {

QString DeclaredEncoding(const QByteArray& bytes) {
  // The declaration is looked for only at the very first byte, so leading whitespace hides it and
  // the default applies.
  if (!bytes.startsWith("<?xml")) return QString();
  const int end = bytes.indexOf("?>");
  if (end < 0) return QString();
  static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
  // Latin-1 maps each byte to one character, enough to read the ASCII of the declaration.
  const auto m = re.match(QString::fromLatin1(bytes.left(end)));
  return m.hasMatch() ? m.captured(1) : QString();
}

QString DecodeStrict(QStringConverter::Encoding encoding, const QByteArray& bytes, const char* name) {
  QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
  // A stateless decoder sees the whole input at once; any invalid sequence sets hasError and the
  // call throws, naming the encoding.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw EXmlError(QStringLiteral("Το κείμενο δεν είναι έγκυρο %s"), {QString::fromLatin1(name)});
  return text;
}

}  // namespace

QString DecodeXmlBytes(const QByteArray& bytes) {
  // The mark is stripped before decoding and outranks any declared encoding.
  if (bytes.startsWith("\xEF\xBB\xBF")) return DecodeStrict(QStringConverter::Utf8, bytes.mid(3), "UTF-8");
  if (bytes.startsWith("\xFF\xFE")) return DecodeStrict(QStringConverter::Utf16LE, bytes.mid(2), "UTF-16");
  if (bytes.startsWith("\xFE\xFF")) return DecodeStrict(QStringConverter::Utf16BE, bytes.mid(2), "UTF-16");
  const QString declared = DeclaredEncoding(bytes);
  // Lower-casing lets "UTF-8" and "utf-8" match alike.
  const QString e = declared.toLower();
  // No declaration, or one without an encoding, means UTF-8.
  if (e.isEmpty() || e == u"utf-8" || e == u"utf8") return DecodeStrict(QStringConverter::Utf8, bytes, "UTF-8");
  // The Greek documents declare iso-8859-7 but were written in code page
  // 1253, which differs from it at a few letters (capital alpha with accent).
  if (e == u"iso-8859-7" || e == u"iso8859-7" || e == u"iso_8859-7" || e == u"windows-1253" || e == u"cp1253")
    return FromCodePage1253(bytes);
  // us-ascii is read as Latin-1, so bytes above 0x7F are accepted, not refused.
  if (e == u"iso-8859-1" || e == u"iso8859-1" || e == u"latin1" || e == u"us-ascii")
    return QString::fromLatin1(bytes);
  // Every other name is refused, quoted as it was written.
  throw EXmlError(QStringLiteral("Η κωδικοποίηση \"%s\" δεν υποστηρίζεται"), {declared});
}

TXmlDocument ParseXml(const QByteArray& bytes) { return ParseXml(DecodeXmlBytes(bytes)); }

TXmlDocument ParseXml(const QString& text) {
  TXmlDocument doc;
  TXmlTokenizer xml(text);
  std::vector<TXmlNode*> open;  // the elements being read, innermost last
  // Returns the raw node pointer before ownership moves into its parent, so a start element can be
  // pushed onto the open stack.
  auto append = [&](std::unique_ptr<TXmlNode> node) -> TXmlNode* {
    TXmlNode* p = node.get();
    if (open.empty())
      doc.AppendNode(std::move(node));
    else
      open.back()->AppendNode(std::move(node));
    return p;
  };
  doc.Version = xml.Version().toString();
  doc.Encoding = xml.Encoding().toString();
  for (;;) {
    switch (xml.Next()) {
      case TXmlTokenizer::StartElement: {
        // Names are taken as written; "xmlns" stays an ordinary attribute.
        auto node = std::make_unique<TXmlNode>(TXmlNodeType::Element, xml.Name().toString());
        for (const TXmlTokenizer::TAttribute& a : xml.Attributes())
          node->AppendAttribute(a.Name.toString(), a.Value.toString());
        // The element is attached before it is pushed, so its children go into it and later text
        // merges there.
        open.push_back(append(std::move(node)));
        break;
      }
      case TXmlTokenizer::EndElement:
        open.pop_back();
        break;
      case TXmlTokenizer::Characters:
        // Consecutive character tokens merge into one text node through AppendText.
        open.back()->AppendText(xml.Text().toString());
        break;
      case TXmlTokenizer::Comment:
        // A comment or instruction outside the root joins the document's top nodes, keeping its
        // place before or after the root.
        append(std::make_unique<TXmlNode>(TXmlNodeType::Comment, QString(), xml.Text().toString()));
        break;
      case TXmlTokenizer::ProcessingInstruction:
        append(std::make_unique<TXmlNode>(TXmlNodeType::ProcessingInstruction, xml.Name().toString(),
                                          xml.Text().toString()));
        break;
      case TXmlTokenizer::EndDocument:
        // This is the loop's only exit; the document is returned as built.
        return doc;
    }
  }
}
