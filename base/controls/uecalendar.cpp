/*
 * Turns the text of a masked date edit into a date, and provides a month calendar with a drop-down
 * form. GetDateFormatInfo reads the field order and the year width from the short date format, and
 * ParseDateText uses them to build a QDate. TEnhCalendar filters left presses on its day view,
 * navigation bar and today label so it can remember the month shown at the press. It then uses
 * that month to tell a click on the shown month from a click on a neighbouring one, and posts
 * OnChange through the event loop. TEnhPopupCalendar shows itself as a frameless tool window that
 * never takes the focus, and watches every press in the application only between DropDown and
 * CloseUp.
 */
#include "base/controls/uecalendar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/formatsettings.h"
#include "platform/classes/colors.h"
#include "platform/core/numtext.h"
#include "platform/vcl/application.h"

// The first of M, D or Y in the upper-cased format sets the order, and DateOrder stays as passed
// when none occurs. YearDigits counts every Y, so "dd/mm/yyyy" gives order 1 and 4 digits. With 4
// digits the mask is "!99/99/0000;1; ", or "!0000/99/99;1; " for year-first formats.
void GetDateFormatInfo(int& DateOrder, int& YearDigits, QString& EditMask) {
  const QString s = FormatSettings().ShortDateFormat.toUpper();
  for (QChar c : s) {
    if (c == QLatin1Char('M')) {
      DateOrder = 0;
      break;
    }
    if (c == QLatin1Char('D')) {
      DateOrder = 1;
      break;
    }
    if (c == QLatin1Char('Y')) {
      DateOrder = 2;
      break;
    }
  }
  YearDigits = static_cast<int>(s.count(QLatin1Char('Y')));
  EditMask = Format(DateOrder == 2 ? QStringLiteral("!%.*d/99/99;1; ") : QStringLiteral("!99/99/%.*d;1; "),
                    {YearDigits, 0});
}

// Pos counts from 1, and blanks and a range past the end both count as blank.
bool IsBlankPart(const QString& S, int Pos, int Len) { return S.mid(Pos - 1, Len).trimmed().isEmpty(); }

QDate ParseDateText(const QString& Text, bool ZeroWhenBlank, int DateOrder, int YearDigits) {
  const QDate today = QDate::currentDate();
  // The three two-character slots at 1, 4 and 7 are the fields of a day/month layout, and all of
  // them must be blank for the text to count as empty.
  if (Text.size() >= 8 && IsBlankPart(Text, 1, 2) && IsBlankPart(Text, 4, 2) && IsBlankPart(Text, 7, 2))
    return ZeroWhenBlank ? QDate() : today;
  // Each part starts at today's value and keeps it when its characters do not read as a number.
  int y = today.year(), m = today.month(), d = today.day();
  // Century of today, e.g. 2024 gives 2000, added to years below 100.
  const int century = today.year() / 100 * 100;
  // pos counts from 1, and value is left untouched when the text is not an integer.
  const auto part = [&Text](int pos, int len, int& value) {
    bool ok = false;
    const int v = Text.mid(pos - 1, len).trimmed().toInt(&ok);
    if (ok) value = v;
  };
  switch (DateOrder) {
    case 0:
      part(1, 2, m);
      part(4, 2, d);
      part(7, YearDigits, y);
      break;
    case 1:
      part(1, 2, d);
      part(4, 2, m);
      part(7, YearDigits, y);
      break;
    // Year first, and the month follows the year and its separator. With 4 digits, "2024/03/15"
    // reads the year at 1, the month at 6 and the day at 9.
    default:
      part(1, YearDigits, y);
      part(YearDigits + 2, 2, m);
      part(YearDigits + 5, 2, d);
      break;
  }
  // A two-digit year such as 24 becomes 2024 while today is in the 2000s.
  if (y < 100) y += century;
  // Impossible combinations such as 31/02 raise rather than roll over.
  if (!QDate::isValid(y, m, d)) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return QDate(y, m, d);
}

// ---------------------------------------------------------------------------
// TEnhCalendar

TEnhCalendar::TEnhCalendar(QWidget* parent) : QCalendarWidget(parent) {
  setGridVisible(false);
  setFocusPolicy(Qt::StrongFocus);
  // Month and day names in the system's language.
  setLocale(QLocale(QLocale::Greek, QLocale::Greece));
  setFirstDayOfWeek(Qt::Monday);
  // The day grid; its viewport, not the view, receives the mouse presses.
  FView = findChild<QAbstractItemView*>();
  if (FView) FView->viewport()->installEventFilter(this);
  // Found by Qt's internal object name. The bar and each of its children get the filter so that
  // presses on the arrows and the month and year buttons also record the month shown.
  if (QWidget* bar = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
    bar->installEventFilter(this);
    for (QWidget* w : bar->findChildren<QWidget*>()) w->installEventFilter(this);
  }
  FToday = new QLabel(this);
  FToday->setAlignment(Qt::AlignCenter);
  FToday->installEventFilter(this);
  // The today line is appended below the month only when the calendar's layout is a box layout.
  if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->addWidget(FToday);
  UpdateToday();
  // FDayClicked is true only if the clicked date lies in the year and month that the press saw.
  // Clicking a neighbouring month's day changes the shown month, so the check must use the values
  // saved at the press.
  connect(this, &QCalendarWidget::clicked, this, [this](QDate date) {
    FDayClicked = date.year() == FPressYear && date.month() == FPressMonth;
    DateSelected(FDayClicked);
  });
  // ApplyColors runs before ApplyBorder, and ApplyBackground inside it overrides the Window colour
  // just set.
  ApplyColors();
  ApplyBorder();
}

void TEnhCalendar::ApplyColors() {
  // Background, text, title background, title text, month background and
  // the days of the neighbouring months.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ColorToQColor(clWindow));
  pal.setColor(QPalette::Base, ColorToQColor(clWindow));
  pal.setColor(QPalette::WindowText, ColorToQColor(clWindowText));
  pal.setColor(QPalette::Text, ColorToQColor(clWindowText));
  // Qt draws out-of-month days with the disabled text colour, so this sets their look.
  pal.setColor(QPalette::Disabled, QPalette::Text, ColorToQColor(clGrayText));
  // The title colours mark the selected day too, as on the platform.
  pal.setColor(QPalette::Highlight, ColorToQColor(clActiveCaption));
  pal.setColor(QPalette::HighlightedText, ColorToQColor(clHighlightText));
  setPalette(pal);
  setAutoFillBackground(true);
  ApplyBackground();
  // Replaces QCalendarWidget's red weekend text with the normal text colour.
  QTextCharFormat weekend;
  weekend.setForeground(ColorToQColor(clWindowText));
  setWeekdayTextFormat(Qt::Saturday, weekend);
  setWeekdayTextFormat(Qt::Sunday, weekend);
  if (QWidget* bar = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
    QPalette title = bar->palette();
    title.setColor(QPalette::Window, ColorToQColor(clActiveCaption));
    title.setColor(QPalette::Button, ColorToQColor(clActiveCaption));
    title.setColor(QPalette::ButtonText, ColorToQColor(clHighlightText));
    title.setColor(QPalette::WindowText, ColorToQColor(clHighlightText));
    bar->setPalette(title);
    bar->setAutoFillBackground(true);
    // Each tool button of the bar gets the title palette directly as well.
    for (QToolButton* b : bar->findChildren<QToolButton*>()) b->setPalette(title);
  }
}

void TEnhCalendar::SetColor(TColor value) {
  FColor = value;
  // An explicit colour ends the parent-colour mode.
  FParentColor = false;
  ApplyBackground();
}

void TEnhCalendar::SetParentColor(bool value) {
  FParentColor = value;
  ApplyBackground();
}

// Only the Window role changes. It takes the parent's background role colour when ParentColor is
// set and there is a parent, and FColor otherwise.
void TEnhCalendar::ApplyBackground() {
  QWidget* parent = parentWidget();
  const QColor color =
      FParentColor && parent ? parent->palette().color(parent->backgroundRole()) : ColorToQColor(FColor);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, color);
  setPalette(pal);
  update();
}

bool TEnhCalendar::event(QEvent* e) {
  const bool result = QCalendarWidget::event(e);
  // Runs after the base handling so parentWidget() is already the new parent.
  if (e->type() == QEvent::ParentChange && FParentColor) ApplyBackground();
  return result;
}

void TEnhCalendar::SetBorderStyle(TBorderStyle style) {
  FBorderStyle = style;
  ApplyBorder();
}

void TEnhCalendar::SetBorderWidth(int width) {
  // Negative widths become 0.
  FBorderWidth = std::max(width, 0);
  ApplyBorder();
}

void TEnhCalendar::ApplyBorder() {
  // A single border reserves its width plus 2 pixels, room for the 2-pixel sunken frame of
  // paintEvent. For example, width 0 gives margins of 2, and bsNone gives 0.
  const int m = FBorderStyle == TBorderStyle::bsSingle ? FBorderWidth + 2 : 0;
  setContentsMargins(m, m, m, m);
  update();
}

void TEnhCalendar::SetShowToday(bool value) {
  FShowToday = value;
  UpdateToday();
}

void TEnhCalendar::SetWeekNumbers(bool value) {
  setVerticalHeaderFormat(value ? QCalendarWidget::ISOWeekNumbers : QCalendarWidget::NoVerticalHeader);
}

void TEnhCalendar::SetAutoSize(bool value) {
  FAutoSize = value;
  // Resizes once at this call; turning it off keeps the current size.
  if (value) resize(AdjustedSize());
}

void TEnhCalendar::UpdateToday() {
  FToday->setText(QStringLiteral("Σήμερα: ") +
                  FormatDateTime(QStringLiteral("dd/mm/yyyy"), QDateTime(QDate::currentDate(), QTime(0, 0))));
  // The text reflects the date at this call; the label is only hidden when FShowToday is off, so
  // AdjustedSize skips its height.
  FToday->setVisible(FShowToday);
}

int TEnhCalendar::MaxTodayWidth() const {
  // Measured in the label's font on a template of zero digits, plus 8 pixels of padding.
  return FToday->fontMetrics().horizontalAdvance(QStringLiteral("Σήμερα: 00/00/0000")) + 8;
}

QSize TEnhCalendar::CalendarSize(const QSize& current, const QSize& oneMonth, int border, bool showToday,
                                 int todayWidth) {
  const int w0 = oneMonth.width(), h0 = oneMonth.height();
  int w, h;
  // Up to one month plus border, the width is exactly one month.
  if (w0 + border >= current.width()) {
    w = w0 + border;
  } else {
    // Otherwise the count of months is rounded to nearest. With w0 200, border 4 and a current
    // width of 630, n is 3 and w is 600 + 12 + 4 = 616.
    const int n = int(std::nearbyint(double(current.width()) / w0));
    w = n * w0 + (n - 1) * 6 + border;
  }
  if (showToday) w = std::max(w, todayWidth - 1 + border);
  if (h0 + border > current.height()) {
    h = h0 + border;
  } else {
    // Every extra row adds h0 - 11. With h0 180, border 4 and a current height of 500, m is
    // round(320 / 169) = 2 and h is 180 + 338 + 4 = 522; a height just above one month rounds m to
    // 0.
    const int m = int(std::nearbyint(double(current.height() - h0) / (h0 - 11)));
    h = h0 + m * (h0 - 11) + border;
  }
  return {w, h};
}

QSize TEnhCalendar::AdjustedSize() const {
  const QMargins m = contentsMargins();
  const int border = m.left() + m.right();
  // One month is Qt's minimum size less the margins. The same left-plus-right border is then added
  // to both width and height by CalendarSize.
  QSize one = QCalendarWidget::minimumSizeHint() - QSize(border, m.top() + m.bottom());
  if (FShowToday) one.rheight() += FToday->sizeHint().height();
  return CalendarSize(size(), one, border, FShowToday, MaxTodayWidth());
}

void TEnhCalendar::TakeFocus() { setFocus(Qt::MouseFocusReason); }

void TEnhCalendar::DoChange() {
  if (OnChange) OnChange(this);
}

// Posted with a zero timer so OnChange runs after QCalendarWidget has finished the click; the flag
// is not used here.
void TEnhCalendar::DateSelected(bool) { QTimer::singleShot(0, this, Guard([this] { DoChange(); })); }

void TEnhCalendar::ShowAt(const QPoint& screenPos) {
  move(screenPos);
  show();
}

void TEnhCalendar::HideCalendar() { hide(); }

bool TEnhCalendar::eventFilter(QObject* watched, QEvent* e) {
  // Every left press on the watched parts first takes the focus, clears FDayClicked and snapshots
  // the shown month. The snapshot comes before the press can switch months.
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    TakeFocus();
    FDayClicked = false;
    FPressYear = yearShown();
    FPressMonth = monthShown();
    if (watched == FToday) {
      setSelectedDate(QDate::currentDate());
      // A press on the today label selects today and is consumed. It passes false, so
      // TEnhPopupCalendar's DateSelected does not fire OnChange for it.
      DateSelected(false);
      return true;
    }
  }
  return QCalendarWidget::eventFilter(watched, e);
}

void TEnhCalendar::paintEvent(QPaintEvent* e) {
  QCalendarWidget::paintEvent(e);
  // The frame is drawn over the whole widget after the base paint; the margins from ApplyBorder
  // keep the months clear of it.
  if (FBorderStyle != TBorderStyle::bsSingle) return;
  QPainter p(this);
  QStyleOptionFrame opt;
  opt.initFrom(this);
  opt.rect = rect();
  opt.lineWidth = 2;
  opt.state |= QStyle::State_Sunken;
  style()->drawPrimitive(QStyle::PE_Frame, &opt, &p, this);
}

// ---------------------------------------------------------------------------
// TEnhPopupCalendar

// While the calendar is dropped: a press on any other control of the
// program, a label or a window's background closes it. Presses the owner
// takes as its own (the edit's button, the grid's cells) are left to it: it
// closes the calendar itself, or drops it again.
class TEnhPopupCalendar::TPressWatcher : public QObject {
 public:
  explicit TPressWatcher(TEnhPopupCalendar* calendar) : QObject(calendar), FCalendar(calendar) {}

 protected:
  // Installed on the application, so it sees every object's events. It always returns false, so
  // the press still reaches its target after the calendar closes.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Non-widgets, presses while not dropped, and presses inside the calendar are ignored.
    if (!w || !FCalendar->Dropped() || w == FCalendar || FCalendar->isAncestorOf(w)) return false;
    // When IsOwnerPress is set it replaces the default owner-and-descendants test.
    if (FCalendar->IsOwnerPress) {
      if (FCalendar->IsOwnerPress(w)) return false;
    } else if (QWidget* owner = FCalendar->parentWidget(); owner && (w == owner || owner->isAncestorOf(w))) {
      return false;
    }
    Guard([this] { FCalendar->CloseUp(); })();
    return false;
  }

 private:
  TEnhPopupCalendar* FCalendar;
};

TEnhPopupCalendar::TEnhPopupCalendar(QWidget* owner) : TEnhCalendar(owner), FWatcher(new TPressWatcher(this)) {
  // A tool window that is not activated and takes no focus, so the owner's editor keeps the
  // keyboard.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  // SetBorderStyle zeroes the margins through ApplyBorder, so the 1-pixel margins must be set
  // after it.
  SetBorderStyle(TBorderStyle::bsNone);
  SetWeekNumbers(true);
  // A one-pixel border of its own, as a popup window has.
  setContentsMargins(1, 1, 1, 1);
  hide();
  // Starting at the minimum size makes AutoSize's CalendarSize find the current width equal to one
  // month plus border, so it gives exactly one month.
  resize(minimumSizeHint());
  SetAutoSize(true);
}

void TEnhPopupCalendar::DateSelected(bool dayOfShownMonth) {
  if (dayOfShownMonth) TEnhCalendar::DateSelected(true);
}

// The screen is taken as starting at 0. For a rectangle from y 900 to 919 and a height 200 on a
// 1080-pixel screen, 920 + 200 overflows, so y becomes 900 - 200 - 1 = 699. The left edge is kept
// between 0 and screen width less calendar width.
QPoint TEnhPopupCalendar::DropPosition(const QRect& r, const QSize& size, const QSize& screen) {
  int x = r.left();
  int y = r.bottom() + 1;
  if (y + size.height() > screen.height()) y = r.top() - size.height() - 1;
  if (x < 0)
    x = 0;
  else if (x + size.width() > screen.width())
    x = screen.width() - size.width();
  return {x, y};
}

void TEnhPopupCalendar::DropDown(const QRect& rect, QWidget* relativeTo, const QDate& date) {
  if (date.isValid()) setSelectedDate(date);
  const QRect screenRect(relativeTo->mapToGlobal(rect.topLeft()), relativeTo->mapToGlobal(rect.bottomRight()));
  const QScreen* screen = relativeTo->screen();
  // Without a screen a huge size is used, so the calendar is never flipped or shifted.
  const QSize screenSize = screen ? screen->geometry().size() : QSize(1 << 20, 1 << 20);
  ShowAt(DropPosition(screenRect, size(), screenSize));
  FDropped = true;
  // The press watcher is active only while dropped; CloseUp removes it.
  qApp->installEventFilter(FWatcher);
}

void TEnhPopupCalendar::CloseUp() {
  // Returns at once when not dropped, so repeated calls are harmless.
  if (!FDropped) return;
  FDropped = false;
  qApp->removeEventFilter(FWatcher);
  HideCalendar();
  // The owner takes the focus, unless one of its parts has it (the grid's
  // cell editor that a press just went into).
  QWidget* focus = QApplication::focusWidget();
  if (QWidget* owner = parentWidget(); owner && owner->isVisible() && owner->isEnabled() &&
                                       !(focus && (focus == owner || owner->isAncestorOf(focus))))
    owner->setFocus(Qt::PopupFocusReason);
}

void TEnhPopupCalendar::KeyDown(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Enter fires OnChange directly, not posted, before closing.
    DoChange();
    CloseUp();
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    CloseUp();
    return;
  }
  // Other keys go to the day view, where the arrows move the selection; with no view the key is
  // dropped.
  if (QWidget* view = CalendarView()) QApplication::sendEvent(view, e);
}

void TEnhPopupCalendar::paintEvent(QPaintEvent* e) {
  TEnhCalendar::paintEvent(e);
  QPainter p(this);
  p.setPen(ColorToQColor(clWindowFrame));
  // The rectangle is shrunk by one because an outlined rectangle covers one pixel more to the
  // right and bottom.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
