#pragma once
// TRichDocument: a QTextDocument with what a rich-edit control offers the
// text merge: loading a text as RTF or as plain text, saving it, finding
// text without regard to case, a selection with its text and character
// format, and replacing the selection with text in a given format or with
// the content of another document.
//
// Positions count characters from 0, a paragraph break as one character.
// A plain text's lines end with CR LF, LF or CR; one break at the very end
// ends the last line and makes no empty line after it.

#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

class TRichDocument {
 public:
  // On Doc (not owned), or on a document of its own.
  explicit TRichDocument(QTextDocument* Doc = nullptr);
  ~TRichDocument();
  TRichDocument(const TRichDocument&) = delete;
  TRichDocument& operator=(const TRichDocument&) = delete;

  QTextDocument* Document() const { return FDoc; }

  // Replaces the content; LoadRtf raises ERtfError (and leaves the content
  // as it was) when the text is refused.
  void LoadRtf(const QString& Rtf);
  void LoadPlainText(const QString& Text);
  // RTF when the text passes IsRtfText, otherwise plain text.
  void LoadText(const QString& Text);
  // True while the content came from a plain text.
  bool PlainText() const { return FPlain; }

  QString SaveRtf() const;
  // The characters, paragraphs separated by CR LF (the memo form of a text).
  QString Text() const;
  // The content in the form it was loaded in: RTF, or the plain text.
  QString SaveText() const { return FPlain ? Text() : SaveRtf(); }
  // Characters of the document (the positions 0 .. Length()).
  int Length() const;

  // The first position at or after Start where What begins, ignoring case;
  // -1 when there is none. What is found within one paragraph.
  int FindText(const QString& What, int Start) const;

  // The selection, clipped to the document.
  void SetSelection(int Start, int Count);
  int SelStart() const;
  int SelLength() const;
  // Paragraph breaks in it read as CR LF.
  QString SelText() const;
  // The character format of the selection's first character (of the
  // character before the caret when nothing is selected).
  QTextCharFormat SelAttributes() const;

  void DeleteSelection();
  // The selection becomes Text in Format; line breaks in Text start new paragraphs.
  void ReplaceSelection(const QString& Text, const QTextCharFormat& Format);
  // The selection becomes the whole content of Source, with its formats.
  void ReplaceSelection(const QTextDocument& Source);

 private:
  std::unique_ptr<QTextDocument> FOwn;
  QTextDocument* FDoc;
  QTextCursor FSelection;
  bool FPlain = true;
};

// Text with CR LF and CR turned into LF and one line break at its end dropped.
QString NormalizeLineBreaks(const QString& Text);
