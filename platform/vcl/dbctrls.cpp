/*
 * Data-aware controls, each owning a TFieldDataLink whose callbacks its constructor wires to its
 * own methods. The link looks up its field when it becomes active or the layout changes, then
 * calls OnDataChange so the control shows the value. A user's change goes through Edit, which puts
 * the dataset into edit state, and then SetModified. When the record is posted or the control is
 * left, UpdateData calls OnUpdateData, which writes the control's text into the field. A FSetting
 * flag marks text the control puts in itself, so its change handlers do not take that text as the
 * user's edit. The lookup list keeps a second link for its list, and the navigator's link only
 * refreshes the enabled state of its buttons.
 */
#include "platform/vcl/dbctrls.h"

#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "platform/core/formatsettings.h"
#include "platform/core/numtext.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

const QString SDeleteRecordQuestion = QStringLiteral("Διαγραφή εγγραφής?");

bool ConfirmDeleteRecord() {
  // Any modal result other than mrCancel counts as a yes.
  return CreateMessageDialog(SDeleteRecordQuestion, TMsgDlgType::mtConfirmation,
                             TMsgDlgButtons(TMsgDlgBtn::mbOK) | TMsgDlgBtn::mbCancel)
             ->ShowModal() != mrCancel;
}

namespace {

// A key that changes the text of an edit control (of several lines: Enter
// and undo too).
bool KeyChangesText(QKeyEvent* e, bool multiLine) {
  // Enter changes the text only of a multi-line control.
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (multiLine && (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo))) return true;
  // Printable text (first character code 32 or above, or Enter when multi-line) counts only
  // without Ctrl or Alt, while Backspace, Delete, Paste and Cut always count. Tab's text "\t" is
  // code 9, so it does not count.
  return (!e->text().isEmpty() && (e->text()[0].unicode() >= 32 || (multiLine && enter)) &&
          !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) ||
         e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete || e->matches(QKeySequence::Paste) ||
         e->matches(QKeySequence::Cut);
}

// Puts the dataset into edit state for a change of the control; false (with
// a beep, or the error shown) when it cannot be changed.
bool BeginFieldChange(TFieldDataLink& link) {
  bool editing = false;
  // An exception from Edit is shown and counts as a refusal with no beep; only a plain false from
  // Edit beeps.
  try {
    editing = link.Edit();
  } catch (const std::exception& ex) {
    Application->HandleException(ex);
    return false;
  }
  if (!editing) QApplication::beep();
  return editing;
}

}  // namespace

// ---------------------------------------------------------------------------
// TFieldDataLink

void TFieldDataLink::SetFieldName(const QString& name) {
  // The same name again does nothing, so there is no new lookup and no OnDataChange.
  if (name == FFieldName) return;
  FFieldName = name;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  TDataSet* ds = DataSet();
  // There is a field only while the link is active, has a dataset and has a non-empty name;
  // otherwise it is null and the controls show nothing.
  TField* f = (Active() && ds && !FFieldName.isEmpty()) ? ds->FindField(FFieldName) : nullptr;
  FField = f;
  // A new field makes any pending change of the control meaningless.
  FModified = false;
  if (OnDataChange) OnDataChange();
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

bool TFieldDataLink::Edit() {
  // CanModify checks the link's read-only flag, the field and the field's own CanModify, so a
  // refusal leaves the dataset's state untouched.
  if (!CanModify()) return false;
  return TDataLink::Edit();
}

void TFieldDataLink::Reset() {
  FModified = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange();
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* field) {
  // A null field means the whole record changed. A change to another field is ignored, but a
  // change to the whole record drops the control's pending change.
  if (field && field != FField) return;
  FModified = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::UpdateData() {
  // If OnUpdateData throws, the next line is skipped and the flag stays set, so the refused text
  // is written again on the next attempt.
  if (FModified && OnUpdateData) OnUpdateData();
  FModified = false;
}

void TFieldDataLink::FocusControl(TField** field) {
  // Clearing *field tells the caller the request was taken; a disabled control leaves the request
  // untouched.
  if (field && *field && *field == FField && FControl && FControl->isEnabled()) {
    *field = nullptr;
    FControl->setFocus(Qt::OtherFocusReason);
  }
}

// ---------------------------------------------------------------------------
// Masks

QString EditMaskToInputMask(const QString& mask) {
  if (mask.isEmpty()) return QString();
  // The Delphi mask has the parts body;save-literals;blank, and only the first and third are used.
  // A missing or empty blank part gives "_".
  const QStringList parts = mask.split(QLatin1Char(';'));
  QString body = parts.value(0);
  const QString blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : QStringLiteral("_");
  QString out;
  // Tracing "!99/99/9999;1; ": '!' is dropped, each '9' becomes '0', '/' stays, which gives
  // "00/00/0000; ".
  for (int i = 0; i < body.size(); ++i) {
    const QChar c = body[i];
    switch (c.unicode()) {
      case '!': break;                    // leading blanks trimmed: Qt keeps them anyway
      case '0': out += QLatin1Char('9'); break;  // digit required
      case '9': out += QLatin1Char('0'); break;  // digit allowed
      case '#': out += QLatin1Char('#'); break;
      case 'L': out += QLatin1Char('A'); break;
      case 'l': out += QLatin1Char('a'); break;
      case 'A': out += QLatin1Char('N'); break;
      case 'a': out += QLatin1Char('n'); break;
      case 'C': out += QLatin1Char('X'); break;
      case 'c': out += QLatin1Char('x'); break;
      case '>': case '<': out += c; break;
      case '\\':
        // A backslash passes the next character on escaped; a trailing backslash is dropped.
        if (i + 1 < body.size()) out += QLatin1Char('\\') + body[++i];
        break;
      default:
        // Qt takes these letters as mask characters: escape them.
        if (QStringLiteral("AaNnXx90Dd#HhBb>|<!\\").contains(c)) out += QLatin1Char('\\');
        out += c;
    }
  }
  // Qt takes the character after ';' as its blank.
  return out + QLatin1Char(';') + blank;
}

QString FieldKeyText(const QKeyEvent* e, const TField* field) {
  const QString text = e->text();
  // The dynamic_cast yields null for a null or non-numeric field, so those fields get the key's
  // own text.
  if ((e->modifiers() & Qt::KeypadModifier) && (text == QLatin1String(".") || text == QLatin1String(",")) &&
      dynamic_cast<const TNumericField*>(field))
    return QString(FormatSettings().DecimalSeparator);
  return text;
}

// ---------------------------------------------------------------------------
// TDBEdit

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent), FDataLink(this) {
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnEditingChange = [this] { ApplyReadOnly(); };
  FDataLink.OnActiveChange = [this] { ApplyReadOnly(); };
  FDataLink.OnUpdateData = [this] { UpdateRecord(); };
  // Qt emits textEdited only for the user's edits, not for setText. When Edit refuses, Reset shows
  // the field's value again and the typed change is undone.
  connect(this, &QLineEdit::textEdited, this, Guard([this] {
            if (FSetting) return;
            if (!FDataLink.Edit()) {
              FDataLink.Reset();
              return;
            }
            FDataLink.SetModified();
          }));
  // Undo, cut and paste from the context menu change the text too: the
  // textEdited handler above puts the dataset into edit state for them.
  ApplyReadOnly();
}

// A control's data link leaves its data source in the link's own destructor,
// without events: an event then would reach a control half torn down (a
// derived control's handlers of the text it would clear).
TDBEdit::~TDBEdit() = default;

void TDBEdit::SetReadOnly(bool on) {
  FReadOnly = on;
  FDataLink.SetReadOnly(on);
  ApplyReadOnly();
}

// The edit is read-only when its own flag is set, when there is no field, or when the link cannot
// modify the field.
void TDBEdit::ApplyReadOnly() { QLineEdit::setReadOnly(FReadOnly || !FDataLink.Field() || !FDataLink.CanModify()); }

void TDBEdit::DataChange() {
  // FSetting stays set while the field's value is put in, so the textEdited handler ignores it.
  FSetting = true;
  TField* f = FDataLink.Field();
  if (f) {
    const QString mask = EditMaskToInputMask(f->EditMask());
    // The mask is set only when it differs, like the maximum length below.
    if (inputMask() != mask) setInputMask(mask);
    // The text, caret and selection stay as the user sees them unless the
    // text itself changes (the line edit puts its text anew on every
    // change of the maximum length, dropping the selection).
    if (f->DataType() == ftString && f->Size() > 0 && maxLength() != f->Size()) setMaxLength(f->Size());
    // Focused, the edit shows the field's edit text; otherwise it shows the display text.
    const QString shown = hasFocus() ? f->Text() : f->DisplayText();
    if (text() != shown) {
      setText(shown);
      // The field's value shown anew under the caret (a cancel, another
      // row): the next key replaces it.
      if (hasFocus()) selectAll();
    }
    // Right-aligned fields show so while not edited.
    const Qt::Alignment a = hasFocus() || f->Alignment() == taLeftJustify ? Qt::AlignLeft
                            : f->Alignment() == taRightJustify           ? Qt::AlignRight
                                                                          : Qt::AlignHCenter;
    setAlignment(a | Qt::AlignVCenter);
  } else {
    // Without a field the mask is cleared and the edit is emptied.
    setInputMask(QString());
    if (!text().isEmpty()) setText(QString());
  }
  FSetting = false;
  // Last, since the field or its state may have changed with the data.
  ApplyReadOnly();
}

void TDBEdit::SetEditText(const QString& text) {
  // When the dataset cannot enter edit state, the text stays as it is.
  if (!FDataLink.Edit()) return;
  FSetting = true;
  setText(text);
  FSetting = false;
  // Marked modified so that leaving or posting writes the text.
  FDataLink.SetModified();
}

void TDBEdit::UpdateRecord() {
  TField* f = FDataLink.Field();
  if (!f) return;
  // A mask's empty positions count as no value.
  QString value = text();
  // The value is cleared only when the mask is incomplete and the shown text is blanks only. For a
  // mask "000" with blank ' ' left empty, "   " trims to nothing and empty text is stored.
  if (!inputMask().isEmpty() && !hasAcceptableInput() && displayText().trimmed() == QString())
    value.clear();
  f->SetText(value);
}

void TDBEdit::focusInEvent(QFocusEvent* e) {
  // The edit text first, so that entering by Tab selects the text edited.
  if (FDataLink.Field() && !FDataLink.Modified()) DataChange();
  QLineEdit::focusInEvent(e);
  // Entered by a key of the window (the arrows between panels) as by Tab:
  // the value is selected, so the first key typed replaces it; entered by
  // a click, once the click has placed the caret.
  if (e->reason() == Qt::OtherFocusReason || std::exchange(FRefused, false)) selectAll();
  // On a mouse entry the selection waits for the release, after the click has placed the caret.
  FSelectOnRelease = e->reason() == Qt::MouseFocusReason;
}

void TDBEdit::mouseReleaseEvent(QMouseEvent* e) {
  QLineEdit::mouseReleaseEvent(e);
  // A click that entered the edit selects its value, unless it dragged a
  // selection of its own.
  if (FSelectOnRelease && !hasSelectedText()) selectAll();
  FSelectOnRelease = false;
}

void TDBEdit::focusOutEvent(QFocusEvent* e) {
  FSelectOnRelease = false;
  QLineEdit::focusOutEvent(e);
  QWidget* next = QApplication::focusWidget();
  if (!next || next->window() != window()) return;  // switching windows is not leaving
  try {
    // The text is written before DataChange, so the field's own display text is shown after
    // leaving.
    if (FDataLink.Modified()) FDataLink.UpdateRecord();
    DataChange();
  } catch (const std::exception& ex) {
    // On a refusal the focus is put back by a zero-delay timer, after the current focus change has
    // finished. It is scheduled before the error is shown, and FRefused makes it come back with
    // the text selected.
    FRefused = true;
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    Application->HandleException(ex);
  }
}

void TDBEdit::keyPressEvent(QKeyEvent* e) {
  // Esc with a pending change shows the field's value again and selects it; without one, Esc falls
  // through to the line edit.
  if (e->key() == Qt::Key_Escape && FDataLink.Modified()) {
    FDataLink.Reset();
    selectAll();
    return;
  }
  // A key that changes the text first puts the dataset into edit state, so
  // that the record shown again on entering it does not swallow the key.
  if (KeyChangesText(e, false) && !isReadOnly() && !BeginFieldChange(FDataLink)) return;
  const QString typed = FieldKeyText(e, FDataLink.Field());
  // A number's edit takes only what a number holds, as the number edits do
  // (the selected text goes with the key). A point or comma that is not the
  // decimal separator goes in, to be refused with a word on leaving: left
  // out here, "0.10" would read as 10.
  if (const TField* f = FDataLink.Field();
      dynamic_cast<const TNumericField*>(f) && !typed.isEmpty() && typed[0].unicode() >= 32 && !isReadOnly() &&
      typed[0] != u'.' && typed[0] != u',' && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    // The selection is removed from the text tested, because the key replaces it. For example,
    // with "12" all selected, a typed "-" is checked against empty text.
    QString rest = text();
    if (hasSelectedText()) rest.remove(selectionStart(), selectedText().size());
    if (!NumberCharAllowed(typed[0], dynamic_cast<const TFloatField*>(f), rest)) {
      QApplication::beep();
      return;
    }
  }
  // When the keypad key was mapped to the decimal separator, a copy of the event carries the new
  // text, and its acceptance is passed back to the original.
  if (typed != e->text()) {
    QKeyEvent decimal(e->type(), e->key(), e->modifiers(), typed, e->isAutoRepeat(), ushort(e->count()));
    QLineEdit::keyPressEvent(&decimal);
    e->setAccepted(decimal.isAccepted());
    return;
  }
  QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// TDBImage

TDBImage::TDBImage(QWidget* parent) : QWidget(parent), FDataLink(this) {
  FDataLink.OnDataChange = [this] { LoadPicture(); };
}

TDBImage::~TDBImage() = default;

void TDBImage::SetStretch(bool on) {
  FStretch = on;
  update();
}

void TDBImage::SetCenter(bool on) {
  FCenter = on;
  update();
}

void TDBImage::LoadPicture() {
  // The picture is cleared first, so a null field or data that fails to load leaves an empty
  // pixmap and only the background is painted.
  FPicture = QPixmap();
  if (TField* f = FDataLink.Field(); f && !f->IsNull()) FPicture.loadFromData(f->AsBytes());
  PictureChanged();
}

QRect TDBImage::PictureRect() const {
  if (FStretch) return rect();
  QRect r(QPoint(0, 0), FPicture.size());
  // A picture larger than the widget gets negative offsets and is cut equally on both sides. For
  // example, 200 wide in 100 gives x = -50.
  if (FCenter) r.moveTo((width() - r.width()) / 2, (height() - r.height()) / 2);
  return r;
}

void TDBImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The background is filled on every paint, so an old picture does not stay behind a smaller one.
  p.fillRect(rect(), palette().color(QPalette::Window));
  if (!FPicture.isNull()) p.drawPixmap(PictureRect(), FPicture);
}

// ---------------------------------------------------------------------------
// TDBText

TDBText::TDBText(QWidget* parent) : QLabel(parent), FDataLink(this) {
  FDataLink.OnDataChange = [this] {
    TField* f = FDataLink.Field();
    setText(f ? f->DisplayText() : QString());
  };
}

TDBText::~TDBText() = default;

// ---------------------------------------------------------------------------
// TDBMemo

namespace {

QString MemoTextOf(const TField* f) {
  if (!f) return QString();
  QString text = f->AsString();
  // CR LF is replaced before lone CR; in the other order each CR LF would become two line breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), FDataLink(this) {
  // Tab moves the focus instead of typing a tab.
  setTabChangesFocus(true);
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnEditingChange = [this] { ApplyReadOnly(); };
  FDataLink.OnActiveChange = [this] { ApplyReadOnly(); };
  FDataLink.OnUpdateData = [this] { UpdateRecord(); };
  // textChanged also fires for setPlainText, hence the FSetting guard.
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!FSetting) FDataLink.SetModified();
  });
  // Kept for the enabled state of the context menu's Undo.
  connect(this, &QPlainTextEdit::undoAvailable, this, [this](bool on) { FCanUndo = on; });
  ApplyReadOnly();
}

TDBMemo::~TDBMemo() = default;

void TDBMemo::SetReadOnly(bool on) {
  FReadOnly = on;
  FDataLink.SetReadOnly(on);
  ApplyReadOnly();
}

void TDBMemo::ApplyReadOnly() { setReadOnly(FReadOnly || !FDataLink.Field() || !FDataLink.CanModify()); }

void TDBMemo::SetWordWrap(bool on) {
  setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TDBMemo::DataChange() {
  const QString text = MemoTextOf(FDataLink.Field());
  // The text is set only when it differs, so the caret and the undo history survive a refresh with
  // the same value.
  if (text != toPlainText()) {
    FSetting = true;
    setPlainText(text);
    FSetting = false;
  }
  ApplyReadOnly();
}

void TDBMemo::UpdateRecord() {
  TField* f = FDataLink.Field();
  if (!f) return;
  QString text = toPlainText();
  // Lines are stored with CR LF. For example, "a\r\nb" shows as "a\nb" and is stored back as
  // "a\r\nb", while a lone CR comes back as CR LF.
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  f->SetAsString(text);
}

bool TDBMemo::BeginChange() { return !isReadOnly() && BeginFieldChange(FDataLink); }

void TDBMemo::ClearSelection() {
  if (HasSelection() && BeginChange()) textCursor().removeSelectedText();
}

void TDBMemo::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  QWidget* next = QApplication::focusWidget();
  // Focus that stays on the memo itself is not a leave either.
  if (!next || next->window() != window() || next == this) return;  // switching windows is not leaving
  try {
    // Unlike the edit, the memo neither redisplays the field after writing nor selects the text
    // after a refusal.
    if (FDataLink.Modified()) FDataLink.UpdateRecord();
  } catch (const std::exception& ex) {
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    Application->HandleException(ex);
  }
}

void TDBMemo::keyPressEvent(QKeyEvent* e) {
  // Only a bare Esc is handled, and it is accepted even when nothing was pending, so it does not
  // propagate to the parent.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    // The stored text again; the key stays with the memo.
    if (FDataLink.Modified()) FDataLink.Reset();
    e->accept();
    return;
  }
  // A refused change swallows the key.
  if (KeyChangesText(e, true) && !isReadOnly() && !BeginChange()) return;
  QPlainTextEdit::keyPressEvent(e);
}

void TDBMemo::insertFromMimeData(const QMimeData* source) {
  // Inserted data goes in only after the dataset has entered edit state.
  if (BeginChange()) QPlainTextEdit::insertFromMimeData(source);
}

void TDBMemo::contextMenuEvent(QContextMenuEvent* e) {
  // When ShowPopupMenu reports that it has handled the event, the built-in menu is not shown.
  if (ShowPopupMenu(FPopupMenu, e->globalPos())) return;
  TEditMenuState state;
  state.CanUndo = FCanUndo;
  state.HasSelection = HasSelection();
  state.CanModify = !isReadOnly();
  state.CanPaste = QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasText();
  state.HasText = !document()->isEmpty();
  TEditMenuOps ops;
  // Undo and Cut must enter edit state first. Paste goes through insertFromMimeData and Delete
  // through ClearSelection, which check for themselves; Copy and Select All change nothing.
  ops.Undo = [this] {
    if (BeginChange()) undo();
  };
  ops.Cut = [this] {
    if (BeginChange()) cut();
  };
  ops.Copy = [this] { copy(); };
  ops.Paste = [this] { paste(); };
  ops.Delete = [this] { ClearSelection(); };
  ops.SelectAll = [this] { selectAll(); };
  // The menu is deleted when exec returns.
  std::unique_ptr<QMenu> menu(CreateEditMenu(this, state, ops));
  menu->exec(e->globalPos());
}

// ---------------------------------------------------------------------------
// TDBCheckBox

namespace {

bool MatchesOneOf(const QString& text, const QString& alternatives) {
  // The alternatives are separated by ';' and compared case-insensitively. For example, "Yes;Y"
  // matches "y".
  for (const QString& a : alternatives.split(QLatin1Char(';')))
    if (text.compare(a, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent), FDataLink(this) {
  setTristate(false);
  FDataLink.OnDataChange = [this] { DataChange(); };
}

TDBCheckBox::~TDBCheckBox() = default;

void TDBCheckBox::DataChange() {
  TField* f = FDataLink.Field();
  // A null field stays greyed, and so does a non-Boolean value matching neither list. When both
  // lists match, checked wins.
  Qt::CheckState state = Qt::PartiallyChecked;
  if (f && !f->IsNull()) {
    if (f->DataType() == ftBoolean)
      state = f->AsBoolean() ? Qt::Checked : Qt::Unchecked;
    else if (MatchesOneOf(f->Text(), FValueChecked))
      state = Qt::Checked;
    else if (MatchesOneOf(f->Text(), FValueUnchecked))
      state = Qt::Unchecked;
  }
  // Without a field the box is unchecked, not greyed.
  if (!f) state = Qt::Unchecked;
  setCheckState(state);
}

void TDBCheckBox::nextCheckState() {
  TField* f = FDataLink.Field();
  if (!f || !BeginFieldChange(FDataLink)) return;
  // A greyed box becomes checked. The base nextCheckState is not called, so the box's own state is
  // left to DataChange.
  const bool check = checkState() != Qt::Checked;
  if (f->DataType() == ftBoolean)
    f->SetAsBoolean(check);
  else
    f->SetText((check ? FValueChecked : FValueUnchecked).section(QLatin1Char(';'), 0, 0));
}

// ---------------------------------------------------------------------------
// TDBLookupComboBox

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent), FDataLink(this) {
  setEditable(false);
  FDataLink.OnDataChange = [this] {
    TField* f = FDataLink.Field();
    FKeyValue = f ? f->Value() : QVariant();
    ShowKey();
  };
  // Qt emits activated only for the user's choice.
  connect(this, &QComboBox::activated, this, Guard([this](int index) { Choose(index); }));
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

void TDBLookupComboBox::SetListSource(TDataSource* source) {
  FListLink.SetDataSource(source);
  RefreshList();
}

void TDBLookupComboBox::SetKeyField(const QString& name) {
  FKeyField = name;
  RefreshList();
}

void TDBLookupComboBox::SetListField(const QString& name) {
  FListField = name;
  RefreshList();
}

void TDBLookupComboBox::RefreshList() {
  // FSetting makes Choose ignore index changes made while the list is rebuilt.
  FSetting = true;
  clear();
  FKeys.clear();
  TDataSet* ds = FListLink.DataSet();
  TField* key = ds && ds->Active() ? ds->FindField(FKeyField) : nullptr;
  // Without a ListField the key itself is shown.
  TField* shown = ds && ds->Active() ? ds->FindField(FListField.isEmpty() ? FKeyField : FListField) : nullptr;
  if (key && shown) {
    const int n = ds->RecordCount();
    for (int i = 0; i < n; ++i) {
      TDataSet::TRowScope row(ds, i);
      // Keys and items are appended in step, so item i's key is FKeys[i].
      FKeys << key->Value();
      addItem(shown->DisplayText());
    }
  }
  FSetting = false;
  // After a rebuild the current key is selected again in the new list.
  ShowKey();
}

void TDBLookupComboBox::ShowKey() {
  int index = -1;
  // A null key shows no selection (index -1); among duplicate keys the first one wins.
  if (!FKeyValue.isNull())
    for (int i = 0; i < FKeys.size(); ++i)
      if (FKeys[i] == FKeyValue) {
        index = i;
        break;
      }
  FSetting = true;
  setCurrentIndex(index);
  FSetting = false;
}

void TDBLookupComboBox::SetKeyValue(const QVariant& value) {
  FKeyValue = value;
  ShowKey();
}

void TDBLookupComboBox::Choose(int index) {
  if (FSetting) return;
  // -1 or an out-of-range index clears the choice with a null key.
  const QVariant key = index >= 0 && index < FKeys.size() ? FKeys[index] : QVariant();
  if (TField* f = FDataLink.Field()) {
    if (!FDataLink.Edit()) {
      // On a refused edit the previous key is shown again.
      ShowKey();
      return;
    }
    f->SetValue(key);
  }
  // Without a DataField the key is only stored and reported through OnClick.
  FKeyValue = key;
  ShowKey();
  if (OnClick) OnClick(this);
}

void TDBLookupComboBox::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
    Guard([this] { Choose(-1); })();
    return;
  }
  QComboBox::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// TDBNavigator

namespace {

// The navigator's glyphs, drawn in the button's text colour.
QIcon NavigatorGlyph(TNavigateBtn button, const QColor& color) {
  // Each glyph is drawn on a transparent 16x16 pixmap.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // The apex is at x, and the base is 5 pixels behind it in the direction of dir.
  const auto triangle = [&p](qreal x, qreal dir) {  // dir 1 points right, -1 left
    QPainterPath path;
    path.moveTo(x, 8);
    path.lineTo(x - 5 * dir, 3);
    path.lineTo(x - 5 * dir, 13);
    path.closeSubpath();
    p.drawPath(path);
  };
  QPen pen(color, 2);
  switch (button) {
    case TNavigateBtn::nbFirst:
      p.fillRect(QRectF(4, 3, 2, 10), color);
      triangle(6.5, -1);
      break;
    case TNavigateBtn::nbPrior:
      triangle(5.5, -1);
      break;
    case TNavigateBtn::nbNext:
      triangle(10.5, 1);
      break;
    case TNavigateBtn::nbLast:
      triangle(9.5, 1);
      p.fillRect(QRectF(10, 3, 2, 10), color);
      break;
    case TNavigateBtn::nbInsert:
      p.fillRect(QRectF(7, 3, 2, 10), color);
      p.fillRect(QRectF(3, 7, 10, 2), color);
      break;
    case TNavigateBtn::nbDelete:
      p.fillRect(QRectF(3, 7, 10, 2), color);
      break;
    case TNavigateBtn::nbEdit: {
      QPainterPath path;
      path.moveTo(8, 3);
      path.lineTo(13, 11);
      path.lineTo(3, 11);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case TNavigateBtn::nbPost:
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(6.5, 12), QPointF(13, 4)}));
      break;
    case TNavigateBtn::nbCancel:
      p.setPen(pen);
      p.drawLine(QPointF(4, 4), QPointF(12, 12));
      p.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
    case TNavigateBtn::nbRefresh: {
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      // Qt counts angles in sixteenths of a degree: the arc starts at 60° and spans 280°, leaving
      // an 80° gap near the arrowhead drawn next.
      p.drawArc(QRectF(3.5, 3.5, 9, 9), 60 * 16, 280 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      QPainterPath path;
      path.moveTo(13.5, 2);
      path.lineTo(13.5, 7.5);
      path.lineTo(8, 5);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
  }
  p.end();
  QIcon icon(pm);
  return icon;
}

}  // namespace

QStringList TDBNavigator::DefaultHints() {
  return {QStringLiteral("Πρώτη εγγραφή"),        QStringLiteral("Προηγούμενη εγγραφή"),
          QStringLiteral("Επόμενη εγγραφή"),      QStringLiteral("Τελευταία εγγραφή"),
          QStringLiteral("Εισαγωγή εγγραφής"),    QStringLiteral("Διαγραφή εγγραφής"),
          QStringLiteral("Μεταβολή εγγραφής"),    QStringLiteral("Καταχώρηση μεταβολών"),
          QStringLiteral("Ακύρωση μεταβολών"),    QStringLiteral("Ανανέωση δεδομένων")};
}

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const QStringList hints = DefaultHints();
  // Buttons are indexed by the enum's order, which the hints list follows too.
  for (int i = 0; i < kNavigateBtnCount; ++i) {
    auto* b = new QToolButton(this);
    const auto kind = TNavigateBtn(i);
    b->setIcon(NavigatorGlyph(kind, palette().color(QPalette::ButtonText)));
    b->setToolTip(hints[i]);
    // NoFocus leaves the focus on the data control when a button is clicked.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(25, 25);
    connect(b, &QToolButton::clicked, this, Guard([this, kind] { BtnClick(kind); }));
    layout->addWidget(b);
    FButtons[i] = b;
  }
  SetVisibleButtons(FVisible);
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::SetDataSource(TDataSource* source) {
  FDataLink.SetDataSource(source);
  UpdateButtons();
}

void TDBNavigator::SetVisibleButtons(TNavButtonSet buttons) {
  FVisible = buttons;
  for (int i = 0; i < kNavigateBtnCount; ++i) FButtons[i]->setVisible(buttons.Contains(TNavigateBtn(i)));
}

void TDBNavigator::SetFlat(bool value) {
  FFlat = value;
  for (QToolButton* b : FButtons) b->setAutoRaise(value);
}

void TDBNavigator::SetHints(const QStringList& hints) {
  const QStringList defaults = DefaultHints();
  for (int i = 0; i < kNavigateBtnCount; ++i)
    FButtons[i]->setToolTip(i < hints.size() && !hints[i].isEmpty() ? hints[i] : defaults[i]);
}

void TDBNavigator::UpdateButtons() {
  TDataSet* ds = FDataLink.Active() ? FDataLink.DataSet() : nullptr;
  const bool active = ds && isEnabled();
  // First and Prior need the dataset not at Bof; Next and Last need it not at Eof.
  const bool up = active && !ds->Bof();
  const bool down = active && !ds->Eof();
  const bool canModify = active && ds->CanModify() && !FDataLink.ReadOnly();
  const bool editing = FDataLink.Editing();
  // Bof and Eof together mean the dataset is empty.
  const bool empty = !active || (ds->Bof() && ds->Eof());
  Button(TNavigateBtn::nbFirst)->setEnabled(up);
  Button(TNavigateBtn::nbPrior)->setEnabled(up);
  Button(TNavigateBtn::nbNext)->setEnabled(down);
  Button(TNavigateBtn::nbLast)->setEnabled(down);
  Button(TNavigateBtn::nbInsert)->setEnabled(canModify);
  Button(TNavigateBtn::nbDelete)->setEnabled(canModify && !empty);
  // Edit is offered only outside edit state, and Post and Cancel only inside it.
  Button(TNavigateBtn::nbEdit)->setEnabled(canModify && !editing);
  Button(TNavigateBtn::nbPost)->setEnabled(canModify && editing);
  Button(TNavigateBtn::nbCancel)->setEnabled(canModify && editing);
  Button(TNavigateBtn::nbRefresh)->setEnabled(active);
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  // An inactive link takes no action, but OnClick still fires.
  TDataSet* ds = FDataLink.Active() ? FDataLink.DataSet() : nullptr;
  if (ds) {
    if (BeforeAction) BeforeAction(this, button);
    switch (button) {
      case TNavigateBtn::nbFirst: ds->First(); break;
      case TNavigateBtn::nbPrior: ds->Prior(); break;
      case TNavigateBtn::nbNext: ds->Next(); break;
      case TNavigateBtn::nbLast: ds->Last(); break;
      case TNavigateBtn::nbInsert: ds->Insert(); break;
      case TNavigateBtn::nbDelete:
        // With ConfirmDelete off, the record is deleted without asking.
        if (!FConfirmDelete || ConfirmDeleteRecord()) ds->Delete();
        break;
      case TNavigateBtn::nbEdit: ds->Edit(); break;
      case TNavigateBtn::nbPost: ds->Post(); break;
      case TNavigateBtn::nbCancel: ds->Cancel(); break;
      case TNavigateBtn::nbRefresh: ds->Refresh(); break;
    }
  }
  if (OnClick) OnClick(this, button);
}
