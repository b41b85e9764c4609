/*
 * Writes a TXmlDocument as text. WriteXml puts a fixed UTF-8 declaration first and then each
 * top-level node, each followed by CR LF. WriteNode walks elements recursively; it escapes text
 * and attribute values with EscapeXmlText and copies comments and processing instructions through
 * PlainText. In both paths each LF is written as CR LF, and control characters below U+0020 other
 * than tab, CR and LF are dropped.
 */
#include "platform/xml/xmldocument.h"

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

bool IsWrittenControl(char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n'; }

// Comments and instructions are copied as they are, line feeds as CR LF and
// with the control characters that XML cannot carry left out.
QString PlainText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c == u'\n')
      out += kLineBreak;
    else if (c >= 32 || IsWrittenControl(c))
      out += ch;
  }
  return out;
}

void WriteNode(const TXmlNode& node, QString& out) {
  switch (node.Type()) {
    case TXmlNodeType::Text:
      out += EscapeXmlText(node.Value());
      return;
    case TXmlNodeType::Comment:
      out += QStringLiteral("<!--") + PlainText(node.Value()) + QStringLiteral("-->");
      return;
    case TXmlNodeType::ProcessingInstruction:
      out += QStringLiteral("<?") + node.Name();
      if (!node.Value().isEmpty()) out += QLatin1Char(' ') + PlainText(node.Value());
      out += QStringLiteral("?>");
      return;
    case TXmlNodeType::Element:
      break;
  }
  // An element always gets a start tag and an end tag, never '<a/>', even with no children.
  out += QLatin1Char('<') + node.Name();
  for (const auto& a : node.Attributes())
    out += QLatin1Char(' ') + a.Name + QStringLiteral("=\"") + EscapeXmlText(a.Value) + QLatin1Char('"');
  out += QLatin1Char('>');
  for (const auto& c : node.Children()) WriteNode(*c, out);
  out += QStringLiteral("</") + node.Name() + QLatin1Char('>');
}

}  // namespace

// Each markup character becomes a numeric character reference, so the result can stand both in
// element text and in a double-quoted attribute value.
QString EscapeXmlText(const QString& text) {
  QString out;
  out.reserve(text.size() + 16);
  for (QChar ch : text) {
    const char16_t c = ch.unicode();
    switch (c) {
      case u'&': out += QStringLiteral("&#38;"); break;
      case u'<': out += QStringLiteral("&#60;"); break;
      case u'>': out += QStringLiteral("&#62;"); break;
      case u'"': out += QStringLiteral("&#34;"); break;
      case u'\'': out += QStringLiteral("&#39;"); break;
      case u'\n': out += kLineBreak; break;
      default:
        if (c >= 32 || IsWrittenControl(c)) out += ch;
    }
  }
  return out;
}

QString WriteXml(const TXmlDocument& document) {
  QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kLineBreak;
  for (const auto& n : document.Nodes()) {
    WriteNode(*n, out);
    out += kLineBreak;
  }
  return out;
}

QByteArray WriteXmlUtf8(const TXmlDocument& document) { return WriteXml(document).toUtf8(); }
