#pragma once
// A small XML document model with an exact writer and a hardened reader.
//
// The writer gives one fixed form, the one exchanged files are compared in:
// a declaration naming UTF-8, elements without indentation, always a start
// and an end tag, the characters & < > " ' as decimal character references,
// every line feed as CR LF, control characters other than tab, CR and LF left
// out. The reader takes no DTD (so no entity of any kind but the predefined
// ones and character references) and no elements nested more than 256 deep,
// and decodes bytes by their declaration.

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "platform/core/exceptions.h"

// Not well-formed XML, a refused construct or an unknown encoding.
TV_DECLARE_EXCEPTION(EXmlError, Exception)

enum class TXmlNodeType { Element, Text, Comment, ProcessingInstruction };

struct TXmlAttribute {
  QString Name;
  QString Value;
};

class TXmlNode {
 public:
  TXmlNode(TXmlNodeType type, const QString& name, const QString& value = QString());

  TXmlNodeType Type() const { return FType; }
  bool IsElement() const { return FType == TXmlNodeType::Element; }
  // Element name, or the target of a processing instruction.
  const QString& Name() const { return FName; }
  // Character data, comment text or processing-instruction data.
  const QString& Value() const { return FValue; }

  const QList<TXmlAttribute>& Attributes() const { return FAttributes; }
  // Replaces the value of an attribute of that name, else appends one.
  void SetAttribute(const QString& name, const QString& value);
  // Appends an attribute the element is known not to have yet (a reader's).
  void AppendAttribute(const QString& name, const QString& value) { FAttributes.append({name, value}); }
  // The attribute's value, or nullptr when the element has none of that name.
  const QString* FindAttribute(const QString& name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

  const std::vector<std::unique_ptr<TXmlNode>>& Children() const { return FChildren; }
  TXmlNode& AppendElement(const QString& name);
  void AppendText(const QString& text);
  void AppendNode(std::unique_ptr<TXmlNode> node);
  // Child elements in order (text, comments and instructions skipped).
  QList<const TXmlNode*> ChildElements() const;
  // The first child element of that name, or nullptr.
  const TXmlNode* FindElement(const QString& name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
  // The character data directly inside the element, joined.
  QString Text() const;

 private:
  TXmlNodeType FType;
  QString FName;
  QString FValue;
  QList<TXmlAttribute> FAttributes;
  std::vector<std::unique_ptr<TXmlNode>> FChildren;
};

class TXmlDocument {
 public:
  TXmlDocument() = default;
  TXmlDocument(TXmlDocument&&) = default;
  TXmlDocument& operator=(TXmlDocument&&) = default;

  // The declaration as read (empty when the text had none).
  QString Version;
  QString Encoding;

  // The nodes outside the root (comments, instructions) and the root, in order.
  const std::vector<std::unique_ptr<TXmlNode>>& Nodes() const { return FNodes; }
  void AppendNode(std::unique_ptr<TXmlNode> node);
  // Creates the root element (after any nodes already there).
  TXmlNode& SetRoot(const QString& name);
  // The one element among the top nodes, or nullptr for an empty document.
  TXmlNode* Root() const;

 private:
  std::vector<std::unique_ptr<TXmlNode>> FNodes;
};

// Reads a document from text that is already decoded; the declaration's
// encoding is kept in the document but not applied.
TXmlDocument ParseXml(const QString& text);
// Reads a document from bytes: a byte-order mark, else the declared encoding,
// else UTF-8. Texts declared iso-8859-7 were written in code page 1253 and
// are read as such.
TXmlDocument ParseXml(const QByteArray& bytes);
// The decoding step of ParseXml(QByteArray) alone.
QString DecodeXmlBytes(const QByteArray& bytes);

// The exact written form (see above) as text and as UTF-8 bytes.
QString WriteXml(const TXmlDocument& document);
QByteArray WriteXmlUtf8(const TXmlDocument& document);
// One value escaped as the writer escapes attribute values and text.
QString EscapeXmlText(const QString& text);
