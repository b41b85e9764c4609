/*
 * Data-aware edits with a button panel laid over their right edge, plus text margins so the text
 * does not run under it. The margins follow focus, field alignment, data changes and resizes. The
 * button and Alt+Down both go through ButtonClick. The date edit creates its popup calendar on the
 * first drop-down, reads the edit text with the date order taken at construction, and sends keys
 * and clicks to the calendar while it is open.
 */
#include "base/controls/udbctrls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>

#include "base/controls/uedit.h"
#include "platform/core/numtext.h"
#include "platform/vcl/application.h"

TDBDlgEdit::TDBDlgEdit(QWidget* parent) : TDBEdit(parent), FPanel(new QWidget(this)), FButton(new QToolButton(FPanel)) {
  auto* layout = new QHBoxLayout(FPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FButton);
  FButton->setIcon(ThreeDotsGlyph());
  FButton->setIconSize(QSize(12, 2));
  FButton->setCursor(Qt::ArrowCursor);
  FButton->setFocusPolicy(Qt::NoFocus);
  FButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  connect(FButton, &QToolButton::clicked, this, Guard([this] { ButtonClick(); }));
  SetMargins(false);
}

void TDBDlgEdit::SetMargins(bool Focused) {
  // A hidden panel needs no space, so no margin is kept.
  if (FPanel->isHidden()) {
    setTextMargins(0, 0, 0, 0);
    return;
  }
  const TField* f = Field();
  // PanelWidth + 2 = 19 pixels are kept on the right when focused, left-justified or unbound;
  // otherwise they are kept on the left.
  if (Focused || !f || f->Alignment() == taLeftJustify)
    setTextMargins(0, 0, PanelWidth + 2, 0);
  else
    setTextMargins(PanelWidth + 2, 0, 0, 0);
}

void TDBDlgEdit::ButtonClick() {
  // The edit takes the focus even when no handler is set.
  setFocus(Qt::OtherFocusReason);
  if (!OnButtonClick) return;
  TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
  // A read-only binding is not put into edit state.
  if (ds && !ReadOnly() && DataLink().CanModify()) DataLink().Edit();
  OnButtonClick(this);
}

void TDBDlgEdit::DataChange() {
  TDBEdit::DataChange();
  SetMargins(hasFocus());
}

void TDBDlgEdit::resizeEvent(QResizeEvent* e) {
  TDBEdit::resizeEvent(e);
  // The panel fills the rightmost PanelWidth pixels inside a 1-pixel border; for example, a width
  // of 120 puts it at x = 102.
  FPanel->setGeometry(width() - PanelWidth - 1, 1, PanelWidth, height() - 2);
  SetMargins(hasFocus());
}

void TDBDlgEdit::focusInEvent(QFocusEvent* e) {
  TDBEdit::focusInEvent(e);
  SetMargins(true);
}

void TDBDlgEdit::focusOutEvent(QFocusEvent* e) {
  TDBEdit::focusOutEvent(e);
  SetMargins(false);
}

void TDBDlgEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) {
    ButtonClick();
    return;
  }
  TDBEdit::keyPressEvent(e);
}

TEnhDBDateEdit::TEnhDBDateEdit(QWidget* parent) : TDBDlgEdit(parent) {
  QString mask;
  // The date order and year digits are read once here; DropDown parses with them.
  GetDateFormatInfo(FDateOrder, FYearDigits, mask);
  OnButtonClick = [this](QObject*) { DropDown(); };
}

void TEnhDBDateEdit::DropDown() {
  // The calendar is created on the first drop-down and then reused.
  if (!FCalendar) {
    FCalendar = new TEnhPopupCalendar(this);
    FCalendar->OnChange = [this](QObject*) { DateSelected(); };
  }
  if (FCalendar->Dropped()) {  // the button closes an open calendar
    FCalendar->CloseUp();
    return;
  }
  QDate d;
  try {
    // Text that cannot be parsed throws, and the calendar then opens on today.
    d = ParseDateText(text(), true, FDateOrder, FYearDigits);
  } catch (const std::exception&) {
    d = QDate::currentDate();
  }
  // Inside a parent, the edit's geometry in parent coordinates places the calendar; without one,
  // its own rectangle does.
  QWidget* host = parentWidget() ? parentWidget() : this;
  FCalendar->DropDown(parentWidget() ? geometry() : rect(), host, d);
}

void TEnhDBDateEdit::DateSelected() {
  // Without a writable, bound field the pick is dropped and the calendar stays open.
  if (ReadOnly() || !DataSource() || !DataSource()->DataSet() || !DataSource()->DataSet()->FindField(DataField()))
    return;
  SetEditText(FormatDateTime(QStringLiteral("dd/mm/yyyy"), QDateTime(FCalendar->Date(), QTime(0, 0))));
  FCalendar->CloseUp();
}

void TEnhDBDateEdit::focusOutEvent(QFocusEvent* e) {
  TDBDlgEdit::focusOutEvent(e);
  // The calendar stays open only if the focus went into the calendar itself.
  if (FCalendar && FCalendar->Dropped() && QApplication::focusWidget() != FCalendar) FCalendar->CloseUp();
}

void TEnhDBDateEdit::keyPressEvent(QKeyEvent* e) {
  // While the calendar is open, every key goes to it, including Alt+Down.
  if (FCalendar && FCalendar->Dropped()) {
    FCalendar->KeyDown(e);
    return;
  }
  TDBDlgEdit::keyPressEvent(e);
}

void TEnhDBDateEdit::mousePressEvent(QMouseEvent* e) {
  if (FCalendar) {
    // A click that cannot take the focus is swallowed; otherwise it first closes an open calendar.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    if (!hasFocus()) return;
    if (FCalendar->Dropped()) FCalendar->CloseUp();
  }
  TDBDlgEdit::mousePressEvent(e);
}
