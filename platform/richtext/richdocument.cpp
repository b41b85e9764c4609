/*
 * Wraps a QTextDocument, either the caller's or one it owns, and keeps one cursor, FSelection, as
 * the selection. Each load resets that cursor to the start of the new content and records in
 * FPlain whether the content came from plain text, which SaveText uses to choose between Text and
 * SaveRtf. Plain text is reduced to LF line feeds before it goes in, while Text and SelText turn
 * paragraph and line separators back into CR LF.
 */
#include "platform/richtext/richdocument.h"

#include <QTextBlock>
#include <QTextDocumentFragment>
#include <algorithm>

#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"

namespace {

// CR LF is replaced before lone CR so that its CR does not become a second LF; "a\r\nb\rc" becomes
// "a\nb\nc".
QString LineFeeds(const QString& Text) {
  QString s = Text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  return s;
}

}  // namespace

QString NormalizeLineBreaks(const QString& Text) {
  QString s = LineFeeds(Text);
  if (s.endsWith(u'\n')) s.chop(1);
  return s;
}

// FOwn is declared before FDoc, so it is built first and FDoc can point at it; FSelection,
// declared last, is built on whichever document FDoc ends up being.
TRichDocument::TRichDocument(QTextDocument* Doc)
    : FOwn(Doc ? nullptr : new QTextDocument), FDoc(Doc ? Doc : FOwn.get()), FSelection(FDoc) {}

TRichDocument::~TRichDocument() = default;

void TRichDocument::LoadRtf(const QString& Rtf) {
  // When ReadRtf throws, the two lines below are not reached, so FPlain and the selection stay as
  // they were.
  ReadRtf(Rtf, FDoc);
  FPlain = false;
  FSelection = QTextCursor(FDoc);
}

void TRichDocument::LoadPlainText(const QString& Text) {
  FDoc->setPlainText(NormalizeLineBreaks(Text));
  FPlain = true;
  FSelection = QTextCursor(FDoc);
}

void TRichDocument::LoadText(const QString& Text) {
  if (IsRtfText(Text))
    LoadRtf(Text);
  else
    LoadPlainText(Text);
}

QString TRichDocument::SaveRtf() const { return WriteRtf(FDoc); }

QString TRichDocument::Text() const {
  QString out;
  // Room for every character plus one extra per block, so the CR LF breaks fit without growing the
  // string.
  out.reserve(FDoc->characterCount() + FDoc->blockCount());
  for (QTextBlock b = FDoc->begin(); b.isValid(); b = b.next()) {
    if (b != FDoc->begin()) out += QStringLiteral("\r\n");
    out += b.text();
  }
  // A line separator inside a block (from \line, for one) also ends a line in the memo form.
  out.replace(QChar(QChar::LineSeparator), QStringLiteral("\r\n"));
  return out;
}

// characterCount includes the paragraph separator a document always ends with; without it an empty
// document has Length 0.
int TRichDocument::Length() const { return FDoc->characterCount() - 1; }

int TRichDocument::FindText(const QString& What, int Start) const {
  if (What.isEmpty() || Start > Length()) return -1;
  // With no flags, QTextDocument::find ignores case; a negative Start searches from 0.
  const QTextCursor found = FDoc->find(What, std::max(Start, 0));
  return found.isNull() ? -1 : found.selectionStart();
}

void TRichDocument::SetSelection(int Start, int Count) {
  const int length = Length();
  const int start = std::clamp(Start, 0, length);
  // Example: Length 10, Start 8, Count 5 gives start 8 and end clamp(13, 8, 10) = 10; a negative
  // Count gives an empty selection at start.
  const int end = std::clamp(start + std::max(Count, 0), start, length);
  FSelection.setPosition(start);
  FSelection.setPosition(end, QTextCursor::KeepAnchor);
}

int TRichDocument::SelStart() const { return FSelection.selectionStart(); }

int TRichDocument::SelLength() const { return FSelection.selectionEnd() - FSelection.selectionStart(); }

QString TRichDocument::SelText() const {
  QString s = FSelection.selectedText();
  s.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
  s.replace(QChar(QChar::LineSeparator), QStringLiteral("\r\n"));
  return s;
}

QTextCharFormat TRichDocument::SelAttributes() const {
  if (!FSelection.hasSelection()) return FSelection.charFormat();
  QTextCursor first(FDoc);
  // A cursor's charFormat is that of the character before its position, so one placed after the
  // selection's first character reads that character.
  first.setPosition(FSelection.selectionStart() + 1);
  return first.charFormat();
}

void TRichDocument::DeleteSelection() { FSelection.removeSelectedText(); }

void TRichDocument::ReplaceSelection(const QString& Text, const QTextCharFormat& Format) {
  FSelection.insertText(LineFeeds(Text), Format);
}

void TRichDocument::ReplaceSelection(const QTextDocument& Source) {
  FSelection.insertFragment(QTextDocumentFragment(&Source));
}
