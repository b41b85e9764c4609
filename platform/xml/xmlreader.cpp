#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include "platform/core/codepages.h"
#include "platform/xml/xmldocument.h"

namespace {

// Far deeper than any document the system exchanges; deeper nesting would
// only serve to exhaust the stack of whoever walks the tree.
constexpr std::size_t kMaxDepth = 256;

[[noreturn]] void Fail(const QXmlStreamReader& reader, const QString& what) {
  throw EXmlError(QStringLiteral("XML error on line %d, column %d: %s"),
                  {reader.lineNumber(), reader.columnNumber(), what});
}

QString DeclaredEncoding(const QByteArray& bytes) {
  if (!bytes.startsWith("<?xml")) return QString();
  const int end = bytes.indexOf("?>");
  if (end < 0) return QString();
  static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
  const auto m = re.match(QString::fromLatin1(bytes.left(end)));
  return m.hasMatch() ? m.captured(1) : QString();
}

QString DecodeStrict(QStringConverter::Encoding encoding, const QByteArray& bytes, const char* name) {
  QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw EXmlError(QStringLiteral("The text is not valid %s"), {QString::fromLatin1(name)});
  return text;
}

}  // namespace

QString DecodeXmlBytes(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return DecodeStrict(QStringConverter::Utf8, bytes.mid(3), "UTF-8");
  if (bytes.startsWith("\xFF\xFE")) return DecodeStrict(QStringConverter::Utf16LE, bytes.mid(2), "UTF-16");
  if (bytes.startsWith("\xFE\xFF")) return DecodeStrict(QStringConverter::Utf16BE, bytes.mid(2), "UTF-16");
  const QString declared = DeclaredEncoding(bytes);
  const QString e = declared.toLower();
  if (e.isEmpty() || e == u"utf-8" || e == u"utf8") return DecodeStrict(QStringConverter::Utf8, bytes, "UTF-8");
  // The Greek documents declare iso-8859-7 but were written in code page
  // 1253, which differs from it at a few letters (capital alpha with accent).
  if (e == u"iso-8859-7" || e == u"iso8859-7" || e == u"iso_8859-7" || e == u"windows-1253" || e == u"cp1253")
    return FromCodePage1253(bytes);
  if (e == u"iso-8859-1" || e == u"iso8859-1" || e == u"latin1" || e == u"us-ascii")
    return QString::fromLatin1(bytes);
  throw EXmlError(QStringLiteral("The encoding \"%s\" is not supported"), {declared});
}

TXmlDocument ParseXml(const QByteArray& bytes) { return ParseXml(DecodeXmlBytes(bytes)); }

TXmlDocument ParseXml(const QString& text) {
  TXmlDocument doc;
  QXmlStreamReader reader(text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text);
  // Names are taken as written; "xmlns" stays an ordinary attribute.
  reader.setNamespaceProcessing(false);
  std::vector<TXmlNode*> open;  // the elements being read, innermost last
  auto append = [&](std::unique_ptr<TXmlNode> node) -> TXmlNode* {
    TXmlNode* p = node.get();
    if (open.empty())
      doc.AppendNode(std::move(node));
    else
      open.back()->AppendNode(std::move(node));
    return p;
  };
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartDocument:
        doc.Version = reader.documentVersion().toString();
        doc.Encoding = reader.documentEncoding().toString();
        break;
      case QXmlStreamReader::DTD:
        // No document type: it is where entity expansion and external
        // resources would come in.
        Fail(reader, QStringLiteral("a document type declaration is not accepted"));
      case QXmlStreamReader::EntityReference:
        Fail(reader, QStringLiteral("the entity \"%1\" is not declared").arg(reader.name().toString()));
      case QXmlStreamReader::StartElement: {
        if (open.size() >= kMaxDepth) Fail(reader, QStringLiteral("elements are nested too deep"));
        auto node = std::make_unique<TXmlNode>(TXmlNodeType::Element, reader.qualifiedName().toString());
        for (const auto& a : reader.attributes())
          node->SetAttribute(a.qualifiedName().toString(), a.value().toString());
        open.push_back(append(std::move(node)));
        break;
      }
      case QXmlStreamReader::EndElement:
        open.pop_back();
        break;
      case QXmlStreamReader::Characters:
        if (!open.empty()) open.back()->AppendText(reader.text().toString());
        break;
      case QXmlStreamReader::Comment:
        append(std::make_unique<TXmlNode>(TXmlNodeType::Comment, QString(), reader.text().toString()));
        break;
      case QXmlStreamReader::ProcessingInstruction:
        append(std::make_unique<TXmlNode>(TXmlNodeType::ProcessingInstruction,
                                          reader.processingInstructionTarget().toString(),
                                          reader.processingInstructionData().toString()));
        break;
      default:
        break;
    }
  }
  if (reader.hasError()) Fail(reader, reader.errorString());
  return doc;
}
