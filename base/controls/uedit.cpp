/*
 * Implements the numeric edit and the dialog edit. TNumEdit keeps two forms of its text: while it
 * has the focus (FEditing) the text is the bare number, left aligned; otherwise ShowFormatted
 * rewrites it with DisplayMask, and StripDisplay removes the rate suffix and thousand separators
 * again whenever the value is read. focusInEvent strips the text and saves the value;
 * focusOutEvent runs Validate and only then formats again. Text changes made while FUpdateCount is
 * above zero do not fire OnChange. TDlgEdit only places its button and forwards its clicks.
 */
#include "base/controls/uedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <limits>

#include "base/kernel/messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/numtext.h"
#include "platform/vcl/application.h"

// Built once and shared: a 12 by 2 pixmap with three 2 by 2 dots at x 1, 5 and 9, black for the
// normal state and grey for the disabled one.
QIcon ThreeDotsGlyph() {
  static const QIcon icon = [] {
    const auto dots = [](QColor color) {
      QPixmap pm(12, 2);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      for (int x : {1, 5, 9}) p.fillRect(x, 0, 2, 2, color);
      return pm;
    };
    QIcon i;
    i.addPixmap(dots(Qt::black), QIcon::Normal);
    i.addPixmap(dots(QColor(0x80, 0x80, 0x80)), QIcon::Disabled);
    return i;
  }();
  return icon;
}

// ---------------------------------------------------------------------------
// TNumEdit

const QString TNumEdit::RateSuffix = QStringLiteral(" %");

namespace {

struct TRange {
  qint64 Min, Max;
};

// Only the integer types reach this in the code shown; eftInteger falls through to the 32-bit
// range.
TRange RangeOf(TEditFieldType t) {
  switch (t) {
    case TEditFieldType::eftSmallInt: return {-32768, 32767};
    case TEditFieldType::eftWord: return {0, 65535};
    default: return {INT32_MIN, INT32_MAX};
  }
}

}  // namespace

TNumEdit::TNumEdit(QWidget* Owner) : QLineEdit(Owner) {
  connect(this, &QLineEdit::textChanged, this, Guard([this] {
            if (FUpdateCount == 0 && OnChange) OnChange(this);
          }));
  ApplyAlignment();
  SetValue(0);
}

void TNumEdit::SetTextQuietly(const QString& text) {
  ++FUpdateCount;
  setText(text);
  --FUpdateCount;
}

void TNumEdit::ApplyAlignment() { setAlignment((FEditing ? Qt::AlignLeft : FAlignment) | Qt::AlignVCenter); }

void TNumEdit::SetValue(double X) {
  if (FFieldType == TEditFieldType::eftDouble) {
    setText(FloatToStrF(X, TFloatFormat::ffFixed, 18, FDecimals));
  } else {
    const TRange r = RangeOf(FFieldType);
    // Integer types are clamped before rounding: with eftSmallInt, 40000 becomes 32767, 2.5
    // becomes 2 and 3.5 becomes 4.
    const double clamped = std::clamp(X, static_cast<double>(r.Min), static_cast<double>(r.Max));
    setText(IntToStr(static_cast<qint64>(std::nearbyint(clamped))));  // halves to even
  }
  if (!FEditing) ShowFormatted();
}

double TNumEdit::GetValue() const {
  // While not editing, the shown text is formatted, so a stripped copy is parsed and the widget is
  // not touched; an empty or unparsable text reads as 0.
  QString s = FEditing ? text() : const_cast<TNumEdit*>(this)->StripDisplay(false);
  if (s.isEmpty()) s = QStringLiteral("0");
  if (FFieldType == TEditFieldType::eftDouble) return StrToFloatDef(s, 0);
  qint64 n = 0;
  return TryStrToInt64(s, n) ? static_cast<double>(n) : 0;
}

int TNumEdit::GetAsInteger() const {
  // Truncation goes toward zero (-2.7 gives -2); the negated test also rejects NaN, because both
  // comparisons are then false.
  const double v = std::trunc(GetValue());
  constexpr double kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  if (!(v >= kMin && v <= kMax)) RaiseOutOfRange(v, kMin, kMax);
  return static_cast<int>(v);
}

QString TNumEdit::DisplayMask() const {
  QString mask = QStringLiteral("0.");
  // Example: eftDouble with 2 decimals, commas and rate gives "0.00, %"; more than 15 decimals
  // still add only 15 zeros.
  if (FFieldType == TEditFieldType::eftDouble) mask += QString(std::min(FDecimals, 15), QLatin1Char('0'));
  if (FCommas) mask += QLatin1Char(',');
  if (FIsRate) mask += RateSuffix;
  return mask;
}

void TNumEdit::ShowFormatted() {
  if (text().isEmpty()) return;
  SetTextQuietly(FormatFloat(DisplayMask(), GetValue()));
}

QString TNumEdit::StripDisplay(bool Apply) {
  QString s = text();
  if (s.isEmpty()) return s;
  // Example, with ',' as the thousand separator: "1,234.50 %" loses " %" and then the separator,
  // which leaves "1234.50".
  const int at = s.indexOf(RateSuffix);
  if (at >= 0) s.remove(at, RateSuffix.size());
  s.remove(FormatSettings().ThousandSeparator);
  if (Apply) SetTextQuietly(s);
  return s;
}

void TNumEdit::SetFieldType(TEditFieldType value) {
  if (value == FFieldType) return;
  // The value is read under the old type and written back under the new one without firing
  // OnChange: a double 70000.6 switched to eftWord becomes 65535.
  const double v = GetValue();
  FFieldType = value;
  ++FUpdateCount;
  SetValue(v);
  --FUpdateCount;
}

void TNumEdit::SetDecimals(int value) {
  if (value == FDecimals) return;
  // The value is read before FDecimals changes, so the text is parsed as it stood; for types other
  // than eftDouble only the count is stored.
  const double v = GetValue();
  FDecimals = std::clamp(value, 0, 255);
  if (FFieldType != TEditFieldType::eftDouble) return;
  ++FUpdateCount;
  setText(FloatToStrF(v, TFloatFormat::ffFixed, 18, FDecimals));
  if (!FEditing) ShowFormatted();
  --FUpdateCount;
}

void TNumEdit::SetCommas(bool value) {
  FCommas = value;
  if (!FEditing) ShowFormatted();
}

void TNumEdit::SetIsRate(bool value) {
  FIsRate = value;
  if (!FEditing) ShowFormatted();
}

void TNumEdit::SetAlignment(Qt::Alignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  ApplyAlignment();
  if (!FEditing) ShowFormatted();
}

void TNumEdit::RaiseOutOfRange(double N, double Min, double Max) {
  throw Exception(LoadStr(65130), {N, QString(), Min, Max});
}

void TNumEdit::CheckRange(qint64 Min, qint64 Max, qint64 N) const {
  if (N < Min || N > Max)
    RaiseOutOfRange(static_cast<double>(N), static_cast<double>(Min), static_cast<double>(Max));
}

void TNumEdit::DoValidate(double AValue) {
  if (OnValidate) OnValidate(this, AValue);
}

void TNumEdit::Validate() {
  // inChecks tells a failed format or range check, which restores FSavedValue, apart from a
  // refusal raised by OnValidate, which keeps the typed text.
  bool inChecks = true;
  try {
    if (!text().isEmpty()) {
      const QString raw = FEditing ? text() : StripDisplay(false);
      // For doubles only whether StrToFloat throws matters; its result is discarded.
      if (FFieldType == TEditFieldType::eftDouble) {
        (void)StrToFloat(raw);
      } else {
        const TRange r = RangeOf(FFieldType);
        CheckRange(r.Min, r.Max, StrToInt64(raw));
      }
    }
    inChecks = false;
    DoValidate(GetValue());
  } catch (...) {
    if (FEditing && inChecks) {
      ++FUpdateCount;
      SetValue(FSavedValue);
      --FUpdateCount;
    }
    selectAll();
    setFocus(Qt::OtherFocusReason);
    // The error is rethrown so callers such as ValidateBeforeDefault and focusOutEvent can report
    // it.
    throw;
  }
}

bool TNumEdit::ValidateBeforeDefault() {
  try {
    Validate();
    return true;
  } catch (const std::exception& e) {
    Application->HandleException(e);
    return false;
  }
}

void TNumEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  if (FEditing) return;  // the focus came back after a refused value
  StripDisplay(true);
  // This value is kept for Esc and for the restore after a failed check in Validate.
  FSavedValue = GetValue();
  FEditing = true;
  ApplyAlignment();
  selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Leaving means another control of this window takes the focus; switching
  // windows or closing this one is not leaving.
  QWidget* next = QApplication::focusWidget();
  if (!FEditing || !next || next->window() != window()) return;
  try {
    Validate();
  } catch (const std::exception& ex) {
    // Validate already called setFocus, but the focus is still moving away; the queued call takes
    // it back once this change is done, and FEditing stays true so focusInEvent keeps the typed
    // text.
    QTimer::singleShot(0, this, [this] {
      setFocus(Qt::OtherFocusReason);
      selectAll();
    });
    Application->HandleException(ex);
    return;
  }
  ShowFormatted();
  // FEditing is cleared only after a passed check, so ApplyAlignment returns to the configured
  // alignment.
  FEditing = false;
  ApplyAlignment();
  selectAll();
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
  if (e->matches(QKeySequence::Paste)) {
    PasteChecked();
    return;
  }
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    // The window's Cancel button comes first, as dialog keys do.
    if (FindCancelButton(window())) {
      // Ignored, so the key goes on to the parent widgets and the window handles it.
      e->ignore();
      return;
    }
    // Otherwise Esc restores the value saved at focus-in without firing OnChange, and the focus
    // stays.
    ++FUpdateCount;
    SetValue(FSavedValue);
    --FUpdateCount;
    selectAll();
    return;
  }
  const QString t = e->text();
  // Control characters and Ctrl or Alt combinations pass through unchecked, so editing and
  // shortcut keys keep working; only printable characters are checked by NumberCharAllowed.
  if (t.isEmpty() || t[0].unicode() < 32 || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  if (!NumberCharAllowed(t[0], FFieldType == TEditFieldType::eftDouble, text())) {
    QApplication::beep();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void TNumEdit::PasteChecked() {
  // A read-only edit gets the plain paste, which QLineEdit turns into no change.
  if (isReadOnly()) {
    paste();
    return;
  }
  const QString clip = QApplication::clipboard()->text();
  if (clip.isEmpty()) return;
  // The whole clipboard text must parse as a number of the edit's kind (TryStrToInt for every
  // integer type), or the paste is silently dropped.
  bool ok = false;
  if (FFieldType == TEditFieldType::eftDouble) {
    double v;
    ok = TryStrToFloat(clip, v);
  } else {
    int n;
    ok = TryStrToInt(clip, n);
  }
  if (ok) paste();
}

void TNumEdit::contextMenuEvent(QContextMenuEvent* e) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  for (QAction* a : menu->actions())
    if (a->objectName() == QLatin1String("edit-paste")) {
      // The standard paste action is rewired through PasteChecked, so the menu follows the same
      // rule as the paste key; the unique_ptr deletes the menu after exec returns.
      disconnect(a, &QAction::triggered, nullptr, nullptr);
      connect(a, &QAction::triggered, this, [this] { PasteChecked(); });
    }
  menu->exec(e->globalPos());
}

void TNumEdit::mouseReleaseEvent(QMouseEvent* e) {
  // No unchecked paste of the selection with the middle button.
  if (e->button() == Qt::MiddleButton) return;
  QLineEdit::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------------------
// TDlgEdit

namespace {
constexpr int kButtonWidth = 17;
}

TDlgEdit::TDlgEdit(QWidget* Owner) : QLineEdit(Owner), FButton(new QToolButton(this)) {
  resize(150, 21);
  FButton->setIcon(ThreeDotsGlyph());
  FButton->setIconSize(QSize(12, 2));
  FButton->setCursor(Qt::ArrowCursor);
  FButton->setFocusPolicy(Qt::NoFocus);
  // Text never runs under the button.
  setTextMargins(0, 0, kButtonWidth, 0);
  connect(FButton, &QToolButton::clicked, this, Guard([this] {
            if (OnButtonClick) OnButtonClick(this);
          }));
}

void TDlgEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  // The button sits inside the frame, 1 pixel from the top, bottom and right: at 150 by 21 it
  // covers x 132 to 148 and y 1 to 19.
  FButton->setGeometry(width() - kButtonWidth - 1, 1, kButtonWidth, height() - 2);
}
