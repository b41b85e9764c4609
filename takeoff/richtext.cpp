/*
 * Merges placeholders in a field's rich text. The constructor loads the field into DocumentEdit.
 * MergePlaceholders then walks it, selecting each "<@code>" and letting ReplacePlaceholder swap in
 * the looked-up value, which is prepared in ValueEdit when it must be parsed. FMerges is shared
 * across the whole recursive walk, so the merge cap covers all depths together.
 */
#include "takeoff/richtext.h"

#include <QFont>

#include "platform/core/exceptions.h"
#include "platform/db/fields.h"
#include "platform/richtext/rtfreader.h"

TRichText::TRichText(TField* Field) : Field(Field) {
  if (!Field || !Field->IsBlob()) throw Exception(QStringLiteral("not a blob field"));
  // The default font is set before loading, so text without its own formatting shows in it.
  const QFont font(QStringLiteral("Courier New"), 8);
  DocumentEdit.Document()->setDefaultFont(font);
  ValueEdit.Document()->setDefaultFont(font);
  DocumentEdit.LoadText(Field->AsString());
}

TRichText::~TRichText() = default;

void TRichText::MergePlaceholders(bool Plain) {
  FMerges = 0;
  MergeRange(0, nullptr, 0, Plain);
}

void TRichText::MergeRange(int From, const QTextCursor* End, int Depth, bool Plain) {
  int pos = From;
  for (;;) {
    const int start = DocumentEdit.FindText(QStringLiteral("<@"), pos);
    if (start < 0 || (End && start >= End->position())) return;
    const int close = DocumentEdit.FindText(QStringLiteral(">"), start);
    if (close < 0) return;  // an unclosed placeholder ends the merge; it stays as written
    // Past either limit the "<@" is stepped over and left in place, and the search continues after
    // it.
    if (Depth >= kMaxMergeDepth || FMerges >= kMaxMerges) {
      pos = start + 2;
      continue;
    }
    ++FMerges;
    // A "#" or "%" right after the ">" goes with the placeholder.
    int length = close - start + 1;
    const QChar after = DocumentEdit.Document()->characterAt(close + 1);
    if (close + 1 < DocumentEdit.Length() && (after == u'#' || after == u'%')) ++length;
    const int before = DocumentEdit.Length();
    DocumentEdit.SetSelection(start, length);
    if (DocumentEdit.PlainText()) Plain = true;
    ReplacePlaceholder(DocumentEdit.SelText(), Plain);
    // The value now stands where the placeholder began; its own
    // placeholders come next, then the text after it.
    QTextCursor end(DocumentEdit.Document());
    // The shift in document length is added to the placeholder's old length, which gives the end
    // of the inserted value. For example, an 8-character placeholder replaced by 20 characters
    // gives start + 12 + 8 = start + 20.
    end.setPosition(start + DocumentEdit.Length() - before + length);
    MergeRange(start, &end, Depth + 1, Plain);
    pos = end.position();
  }
}

void TRichText::ReplacePlaceholder(const QString& Selected, bool Plain) {
  QString code = Selected.mid(2);
  // For example, "<@AB>#" loses "<@", then "#", then ">", leaving the code "AB".
  if (code.endsWith(u'#') || code.endsWith(u'%')) code.chop(1);
  if (code.endsWith(u'>')) code.chop(1);
  code = code.trimmed();
  bool found = false;
  TField* textField = nullptr;
  if (OnLookupCode) OnLookupCode(this, code, found, textField);
  const QString value = found && textField ? textField->AsString() : QString();
  if (value.isEmpty()) {
    DocumentEdit.DeleteSelection();
    return;
  }
  if (Plain || IsRtfText(value)) {
    ValueEdit.LoadText(value);
    if (Plain)
      DocumentEdit.ReplaceSelection(ValueEdit.Text(), QTextCharFormat());
    else
      DocumentEdit.ReplaceSelection(*ValueEdit.Document());
  } else {
    // A plain value in a rich document looks like the placeholder it replaces.
    DocumentEdit.ReplaceSelection(NormalizeLineBreaks(value), DocumentEdit.SelAttributes());
  }
}
