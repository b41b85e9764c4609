#include "platform/vcl/dbctrls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "platform/vcl/application.h"

// ---------------------------------------------------------------------------
// TFieldDataLink

void TFieldDataLink::SetFieldName(const QString& name) {
  if (name == FFieldName) return;
  FFieldName = name;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  TDataSet* ds = DataSet();
  TField* f = (Active() && ds && !FFieldName.isEmpty()) ? ds->FindField(FFieldName) : nullptr;
  FField = f;
  FModified = false;
  if (OnDataChange) OnDataChange();
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

bool TFieldDataLink::Edit() {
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
  if (field && field != FField) return;
  FModified = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::UpdateData() {
  if (FModified && OnUpdateData) OnUpdateData();
  FModified = false;
}

void TFieldDataLink::FocusControl(TField** field) {
  if (field && *field && *field == FField && FControl && FControl->isEnabled()) {
    *field = nullptr;
    FControl->setFocus(Qt::OtherFocusReason);
  }
}

// ---------------------------------------------------------------------------
// Masks

QString EditMaskToInputMask(const QString& mask) {
  if (mask.isEmpty()) return QString();
  const QStringList parts = mask.split(QLatin1Char(';'));
  QString body = parts.value(0);
  const QString blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : QStringLiteral("_");
  QString out;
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
        if (i + 1 < body.size()) out += QLatin1Char('\\') + body[++i];
        break;
      default:
        // Qt takes these letters as mask characters: escape them.
        if (QStringLiteral("AaNnXx90Dd#HhBb>|<!\\").contains(c)) out += QLatin1Char('\\');
        out += c;
    }
  }
  return out + QLatin1Char(';') + blank;
}

// ---------------------------------------------------------------------------
// TDBEdit

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent), FDataLink(this) {
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnEditingChange = [this] { ApplyReadOnly(); };
  FDataLink.OnActiveChange = [this] { ApplyReadOnly(); };
  FDataLink.OnUpdateData = [this] { UpdateRecord(); };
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

TDBEdit::~TDBEdit() { FDataLink.SetDataSource(nullptr); }

void TDBEdit::SetReadOnly(bool on) {
  FReadOnly = on;
  FDataLink.SetReadOnly(on);
  ApplyReadOnly();
}

void TDBEdit::ApplyReadOnly() { QLineEdit::setReadOnly(FReadOnly || !FDataLink.Field() || !FDataLink.CanModify()); }

void TDBEdit::DataChange() {
  FSetting = true;
  TField* f = FDataLink.Field();
  if (f) {
    const QString mask = EditMaskToInputMask(f->EditMask());
    if (inputMask() != mask) setInputMask(mask);
    if (f->DataType() == ftString && f->Size() > 0) setMaxLength(f->Size());
    setText(hasFocus() ? f->Text() : f->DisplayText());
    // Right-aligned fields show so while not edited.
    const Qt::Alignment a = hasFocus() || f->Alignment() == taLeftJustify ? Qt::AlignLeft
                            : f->Alignment() == taRightJustify           ? Qt::AlignRight
                                                                          : Qt::AlignHCenter;
    setAlignment(a | Qt::AlignVCenter);
  } else {
    setInputMask(QString());
    setText(QString());
  }
  FSetting = false;
  ApplyReadOnly();
}

void TDBEdit::SetEditText(const QString& text) {
  if (!FDataLink.Edit()) return;
  FSetting = true;
  setText(text);
  FSetting = false;
  FDataLink.SetModified();
}

void TDBEdit::UpdateRecord() {
  TField* f = FDataLink.Field();
  if (!f) return;
  // A mask's empty positions count as no value.
  QString value = text();
  if (!inputMask().isEmpty() && !hasAcceptableInput() && displayText().trimmed() == QString())
    value.clear();
  f->SetText(value);
}

void TDBEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  if (FDataLink.Field() && !FDataLink.Modified()) DataChange();
}

void TDBEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  QWidget* next = QApplication::focusWidget();
  if (!next || next->window() != window()) return;  // switching windows is not leaving
  try {
    if (FDataLink.Modified()) FDataLink.UpdateRecord();
    DataChange();
  } catch (const std::exception& ex) {
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    Application->HandleException(ex);
  }
}

void TDBEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && FDataLink.Modified()) {
    FDataLink.Reset();
    selectAll();
    return;
  }
  // A key that changes the text first puts the dataset into edit state, so
  // that the record shown again on entering it does not swallow the key.
  const bool changes = (!e->text().isEmpty() && e->text()[0].unicode() >= 32 &&
                        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) ||
                       e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
                       e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
  if (changes && !isReadOnly()) {
    bool editing = false;
    try {
      editing = FDataLink.Edit();
    } catch (const std::exception& ex) {
      Application->HandleException(ex);
      return;
    }
    if (!editing) {
      QApplication::beep();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// TDBImage

TDBImage::TDBImage(QWidget* parent) : QWidget(parent), FDataLink(this) {
  FDataLink.OnDataChange = [this] { LoadPicture(); };
}

TDBImage::~TDBImage() { FDataLink.SetDataSource(nullptr); }

void TDBImage::SetStretch(bool on) {
  FStretch = on;
  update();
}

void TDBImage::SetCenter(bool on) {
  FCenter = on;
  update();
}

void TDBImage::LoadPicture() {
  FPicture = QPixmap();
  if (TField* f = FDataLink.Field(); f && !f->IsNull()) FPicture.loadFromData(f->AsBytes());
  PictureChanged();
}

QRect TDBImage::PictureRect() const {
  if (FStretch) return rect();
  QRect r(QPoint(0, 0), FPicture.size());
  if (FCenter) r.moveTo((width() - r.width()) / 2, (height() - r.height()) / 2);
  return r;
}

void TDBImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  if (!FPicture.isNull()) p.drawPixmap(PictureRect(), FPicture);
}
