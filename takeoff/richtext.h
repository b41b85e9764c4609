#pragma once
// TRichText: the merge of a work's rich text. Every placeholder "<@code>"
// of the document (a "#" or "%" right after the ">" goes with it) is
// replaced by the text of that code: a rich value with its own formats, a
// plain value in the placeholder's formats, an unknown code by nothing.
// Placeholders inside an inserted value are merged too, down to
// kMaxMergeDepth values deep and kMaxMerges placeholders in all; beyond that
// a placeholder stays as written.

#include <QString>
#include <functional>

#include "platform/richtext/richdocument.h"

class TField;

class TRichText {
 public:
  static constexpr int kMaxMergeDepth = 8;
  static constexpr int kMaxMerges = 1000;

  // Finds the text of a code: Found, and the field that holds it.
  using TLookupCodeEvent = std::function<void(TRichText* Sender, const QString& Code, bool& Found, TField*& TextField)>;

  // Loads the text of a memo or blob field: as RTF when its first 20
  // characters hold "{\rtf", else as plain text. Raises "not a blob field"
  // for any other field, and ERtfError for a rich text that cannot be read.
  explicit TRichText(TField* Field);
  virtual ~TRichText();
  TRichText(const TRichText&) = delete;
  TRichText& operator=(const TRichText&) = delete;

  TField* const Field;
  // The document being merged and the one each value is prepared in.
  TRichDocument DocumentEdit;
  TRichDocument ValueEdit;
  TLookupCodeEvent OnLookupCode;

  // Merges every placeholder; a plain document always takes plain values.
  virtual void MergePlaceholders(bool Plain);
  // Replaces the selected placeholder Selected ("<@code>", maybe with its
  // "#" or "%") by the text of its code.
  void ReplacePlaceholder(const QString& Selected, bool Plain);

 private:
  // Merges the placeholders from From up to End (the document's end when
  // null); Depth counts the values this range lies in.
  void MergeRange(int From, const QTextCursor* End, int Depth, bool Plain);
  int FMerges = 0;
};
