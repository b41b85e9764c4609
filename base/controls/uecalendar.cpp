#include "base/controls/uecalendar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/formatsettings.h"
#include "platform/vcl/application.h"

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

bool IsBlankPart(const QString& S, int Pos, int Len) { return S.mid(Pos - 1, Len).trimmed().isEmpty(); }

QDate ParseDateText(const QString& Text, bool ZeroWhenBlank, int DateOrder, int YearDigits) {
  const QDate today = QDate::currentDate();
  if (Text.size() >= 8 && IsBlankPart(Text, 1, 2) && IsBlankPart(Text, 4, 2) && IsBlankPart(Text, 7, 2))
    return ZeroWhenBlank ? QDate() : today;
  int y = today.year(), m = today.month(), d = today.day();
  const int century = today.year() / 100 * 100;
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
    default:
      part(1, YearDigits, y);
      part(YearDigits + 2, 2, m);
      part(YearDigits + 5, 2, d);
      break;
  }
  if (y < 100) y += century;
  if (!QDate::isValid(y, m, d)) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return QDate(y, m, d);
}

TEnhPopupCalendar::TEnhPopupCalendar(QWidget* owner) : QCalendarWidget(owner) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
  setGridVisible(false);
  hide();
  // Only a click on a day picks; the navigation buttons and titles do not.
  connect(this, &QCalendarWidget::clicked, this, [this](QDate) {
    QTimer::singleShot(0, this, Guard([this] { DoChange(); }));
  });
}

void TEnhPopupCalendar::DoChange() {
  if (OnChange) OnChange(this);
}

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
  adjustSize();
  const QRect screenRect(relativeTo->mapToGlobal(rect.topLeft()), relativeTo->mapToGlobal(rect.bottomRight()));
  const QScreen* screen = relativeTo->screen();
  const QSize screenSize = screen ? screen->geometry().size() : QSize(1 << 20, 1 << 20);
  move(DropPosition(screenRect, size(), screenSize));
  show();
  FDropped = true;
}

void TEnhPopupCalendar::CloseUp() {
  if (!FDropped) return;
  FDropped = false;
  hide();
  if (QWidget* owner = parentWidget(); owner && owner->isVisible() && owner->isEnabled())
    owner->setFocus(Qt::PopupFocusReason);
}

void TEnhPopupCalendar::KeyDown(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    DoChange();
    CloseUp();
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    CloseUp();
    return;
  }
  if (auto* view = findChild<QAbstractItemView*>()) QApplication::sendEvent(view, e);
}
