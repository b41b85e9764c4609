/*
 * Builds and queries the node tree that the reader fills and the writer walks. Each node owns its
 * children through unique_ptr, so pointers and references to nodes stay valid as siblings are
 * added. Attribute and element lookups are linear scans in order, returning the first match.
 */
#include "platform/xml/xmldocument.h"

TXmlNode::TXmlNode(TXmlNodeType type, const QString& name, const QString& value)
    : FType(type), FName(name), FValue(value) {}

void TXmlNode::SetAttribute(const QString& name, const QString& value) {
  // Case-sensitive match, so "Id" and "id" are two attributes.
  for (auto& a : FAttributes)
    if (a.Name == name) {
      a.Value = value;
      return;
    }
  FAttributes.append({name, value});
}

const QString* TXmlNode::FindAttribute(const QString& name, Qt::CaseSensitivity cs) const {
  for (const auto& a : FAttributes)
    if (a.Name.compare(name, cs) == 0) return &a.Value;
  return nullptr;
}

TXmlNode& TXmlNode::AppendElement(const QString& name) {
  FChildren.push_back(std::make_unique<TXmlNode>(TXmlNodeType::Element, name));
  // The returned reference survives later appends, since the vector moves only the owning
  // pointers.
  return *FChildren.back();
}

void TXmlNode::AppendText(const QString& text) {
  // Adjacent character data is one text node, as a reader would give it back.
  if (!FChildren.empty() && FChildren.back()->FType == TXmlNodeType::Text) {
    FChildren.back()->FValue += text;
    return;
  }
  FChildren.push_back(std::make_unique<TXmlNode>(TXmlNodeType::Text, QString(), text));
}

void TXmlNode::AppendNode(std::unique_ptr<TXmlNode> node) { FChildren.push_back(std::move(node)); }

QList<const TXmlNode*> TXmlNode::ChildElements() const {
  QList<const TXmlNode*> list;
  for (const auto& c : FChildren)
    if (c->IsElement()) list.append(c.get());
  return list;
}

const TXmlNode* TXmlNode::FindElement(const QString& name, Qt::CaseSensitivity cs) const {
  for (const auto& c : FChildren)
    if (c->IsElement() && c->FName.compare(name, cs) == 0) return c.get();
  return nullptr;
}

// Only direct text children count: for <a>x<b>y</b>z</a> this gives "xz".
QString TXmlNode::Text() const {
  QString text;
  for (const auto& c : FChildren)
    if (c->FType == TXmlNodeType::Text) text += c->FValue;
  return text;
}

void TXmlDocument::AppendNode(std::unique_ptr<TXmlNode> node) { FNodes.push_back(std::move(node)); }

TXmlNode& TXmlDocument::SetRoot(const QString& name) {
  // Appends a new element without removing any there already; Root() returns the first element
  // among the top nodes.
  FNodes.push_back(std::make_unique<TXmlNode>(TXmlNodeType::Element, name));
  return *FNodes.back();
}

TXmlNode* TXmlDocument::Root() const {
  for (const auto& n : FNodes)
    if (n->IsElement()) return n.get();
  return nullptr;
}
