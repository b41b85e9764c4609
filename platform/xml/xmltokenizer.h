#pragma once
// TXmlTokenizer: reads XML text token by token in time proportional to the
// text, however many attributes an element has (repeated attribute names are
// found through a hash, not pair by pair).
//
// It reads what a hardened reader must: well-formed text with no document
// type declaration (so no entity but the five predefined ones and character
// references), no element nested more than 256 deep, no character XML does
// not allow. Anything else raises EXmlError naming the line and column.
// Line ends read as LF (CR LF and a lone CR alike); in attribute values tab,
// CR and LF read as blanks, as every XML reader gives them; character
// references keep what they name. Whitespace outside the root element is
// passed over; comments and processing instructions there are tokens.

#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

#include "platform/xml/xmldocument.h"

class TXmlTokenizer {
 public:
  enum TToken { StartElement, EndElement, Characters, Comment, ProcessingInstruction, EndDocument };
  struct TAttribute {
    QStringView Name;
    QStringView Value;  // valid until the next token
  };

  // The text must outlive the tokenizer.
  explicit TXmlTokenizer(QStringView text);

  TToken Next();
  // The element's name (start and end tags), or a processing instruction's target.
  QStringView Name() const { return FName; }
  // Character data, a comment's text or a processing instruction's data; valid until the next token.
  QStringView Text() const { return FText; }
  // The start element's attributes in document order.
  const std::vector<TAttribute>& Attributes() const { return FAttributes; }
  // The value of the start element's attribute of that name (exact), or a null view.
  QStringView Attribute(QStringView name) const;
  // The declaration's version and encoding, empty without a declaration.
  QStringView Version() const { return FVersion; }
  QStringView Encoding() const { return FEncoding; }
  // Reads on to the end tag of the element just started (for elements of no interest).
  void SkipElement();

  // Where the tokenizer stands after a start element, by positions in the
  // text: a tokenizer on another text whose first `Pos` characters are the
  // same goes on from there as this one would (texts that share a long head
  // are read once up to it). Not after an empty element ("<a/>").
  struct TMark {
    qsizetype Pos = -1;
    std::vector<std::pair<qsizetype, qsizetype>> Open;  // the open elements' names (start, length)
  };
  bool CanMark() const { return !FEmptyElement && FRootSeen; }
  TMark Mark() const;
  void GoTo(const TMark& mark);

  // Raises EXmlError at the current position.
  [[noreturn]] void Fail(const QString& what) const;

 private:
  bool At(QStringView s) const { return FText0.mid(FPos).startsWith(s); }
  char32_t CharAt(qsizetype pos, qsizetype* length) const;
  void Expect(QStringView s, const char* what);
  bool SkipSpace();
  QStringView ReadName();
  // Reads `name = ` and the value's opening quote (set in `quote`); returns the name.
  QStringView ReadAttributeStart(QChar* quote);
  void ReadDeclaration();
  void ReadStartTag();
  void ReadEndTag();
  void ReadMarkup();  // after "<!" or "<?"
  void ReadCharacters();
  // The text of [start, end) with its references replaced and its line ends
  // read as LF; with `blanks` (an attribute value) tab and LF read as a blank.
  QStringView Decode(qsizetype start, qsizetype end, bool blanks);
  // Appends the character a reference at FPos ("&...;") names.
  void ReadReference(QString& out);
  // Checks the characters of [from, to) are ones XML allows.
  void CheckChars(qsizetype from, qsizetype to);
  QString& Buffer();

  QStringView FText0;
  qsizetype FPos = 0;
  QStringView FName;
  QStringView FText;
  QStringView FVersion;
  QStringView FEncoding;
  std::vector<TAttribute> FAttributes;
  std::vector<QStringView> FOpen;  // the elements being read, innermost last
  std::vector<QString> FBuffers;   // decoded texts of the current token
  size_t FBuffersUsed = 0;
  bool FRootSeen = false;
  bool FEmptyElement = false;  // "<a/>": its end comes next
};
