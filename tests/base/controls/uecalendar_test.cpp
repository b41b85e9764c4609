// Reading masked date texts and placing the drop-down calendar.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include <QToolButton>

#include "base/controls/uecalendar.h"
#include "platform/classes/colors.h"
#include "tests/common/uitestsupport.h"
#include "platform/core/exceptions.h"
#include "platform/core/formatsettings.h"

namespace {

// Saves the global short date format on construction and puts it back on destruction, so a format
// set for one case cannot leak into later cases or tests; each loop pass gets its own.
struct TShortDateFormat {
  explicit TShortDateFormat(const QString& f) : Saved(FormatSettings().ShortDateFormat) {
    FormatSettings().ShortDateFormat = f;
  }
  ~TShortDateFormat() { FormatSettings().ShortDateFormat = Saved; }
  QString Saved;
};

TEST(DateText, FormatInfoPerShortDateFormat) {
  // Order numbers the day, month and year arrangement as the cases show it: 0 for month first, 1
  // for day first, 2 for year first; digits is the year's digit count.
  const struct {
    const char* format;
    int order, digits;
    const char* mask;
  } cases[] = {{"dd/mm/yyyy", 1, 4, "!99/99/0000;1; "},
               {"mm/dd/yy", 0, 2, "!99/99/00;1; "},
               {"yyyy-mm-dd", 2, 4, "!0000/99/99;1; "}};
  for (const auto& c : cases) {
    TShortDateFormat f(QString::fromUtf8(c.format));
    int order = -1, digits = -1;
    QString mask;
    GetDateFormatInfo(order, digits, mask);
    EXPECT_EQ(order, c.order) << c.format;
    EXPECT_EQ(digits, c.digits) << c.format;
    EXPECT_EQ(mask, QString::fromUtf8(c.mask)) << c.format;
  }
  // A format with no recognisable date parts; this object lives to the end of the test, so its
  // restore runs last.
  TShortDateFormat none(QStringLiteral("#"));
  int order = 7, digits = 0;
  QString mask;
  GetDateFormatInfo(order, digits, mask);
  // With nothing to read, the order is left as passed in, so 7 survives.
  EXPECT_EQ(order, 7);  // kept
}

TEST(DateText, ParseDateText) {
  const QDate today = QDate::currentDate();
  // A two-digit year is added to the current year rounded down to hundreds.
  const int century = today.year() / 100 * 100;
  EXPECT_EQ(ParseDateText("05/03/2024", false, 1, 4), QDate(2024, 3, 5));
  EXPECT_EQ(ParseDateText("05/03/24", false, 1, 2), QDate(century + 24, 3, 5));
  // An empty masked text gives a null date when the flag is true, and today's date when it is
  // false.
  EXPECT_EQ(ParseDateText("  /  /    ", true, 1, 4), QDate());
  EXPECT_EQ(ParseDateText("  /  /    ", false, 1, 4), today);
  // A day that is not a number falls back to today's day in the given month and year.
  const QDate d = ParseDateText("5x/03/2024", false, 1, 4);
  EXPECT_EQ(d.day(), QDate::isValid(2024, 3, today.day()) ? today.day() : -1);
  // Order 0 reads month first, so 03/05 is 5 March; order 2 reads the year first.
  EXPECT_EQ(ParseDateText("03/05/24", false, 0, 2), QDate(century + 24, 3, 5));
  EXPECT_EQ(ParseDateText("2024/03/05", false, 2, 4), QDate(2024, 3, 5));
  // Dates that do not exist throw EConvertError instead of rolling over: 31 April here, and month
  // 13 below.
  EXPECT_THROW(ParseDateText("31/04/2024", false, 1, 4), EConvertError);
  EXPECT_THROW(ParseDateText("01/13/2024", false, 1, 4), EConvertError);
}

TEST(PopupCalendar, OpensBelowOrAboveAndStaysOnTheScreen) {
  const QSize size(200, 150), screen(1024, 768);
  // Below the rect when it fits: 100 + 20 = 120, and 120 + 150 = 270 stays within 768.
  EXPECT_EQ(TEnhPopupCalendar::DropPosition(QRect(100, 100, 80, 20), size, screen), QPoint(100, 120));
  // Below would end at 720 + 150 = 870, past 768, so it opens above: 700 - 150 - 1 = 549.
  EXPECT_EQ(TEnhPopupCalendar::DropPosition(QRect(100, 700, 80, 20), size, screen), QPoint(100, 549));
  // Pushed left so its right edge stays on screen: 1024 - 200 = 824.
  EXPECT_EQ(TEnhPopupCalendar::DropPosition(QRect(950, 100, 80, 20), size, screen), QPoint(824, 120));
  // A negative left edge is clamped to 0.
  EXPECT_EQ(TEnhPopupCalendar::DropPosition(QRect(-30, 100, 80, 20), size, screen), QPoint(0, 120));
}

TEST(PopupCalendar, KeysPickOrClose) {
  QWidget owner;
  owner.show();
  TEnhPopupCalendar cal(&owner);
  int picked = 0;
  cal.OnChange = [&picked](QObject*) { ++picked; };
  cal.DropDown(QRect(0, 0, 100, 20), &owner, QDate(2024, 3, 5));
  EXPECT_TRUE(cal.Dropped());
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  // An arrow key moves the selected day by one without picking it.
  cal.KeyDown(&right);
  EXPECT_EQ(cal.Date(), QDate(2024, 3, 6));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Return picks the day: OnChange runs once and the popup closes.
  cal.KeyDown(&enter);
  EXPECT_EQ(picked, 1);
  EXPECT_FALSE(cal.Dropped());
  cal.DropDown(QRect(0, 0, 100, 20), &owner, QDate());  // a null date keeps the selection
  EXPECT_EQ(cal.Date(), QDate(2024, 3, 6));
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Escape closes without calling OnChange, so picked stays 1.
  cal.KeyDown(&esc);
  EXPECT_FALSE(cal.Dropped());
  EXPECT_EQ(picked, 1);
}

TEST(Calendar, SizeRuleOfWholeMonths) {
  // One month measures 180 by 150, and b is the border added once: 180 + 4 = 184; each further
  // month adds 180 + 6, so two give 370 and three give 556.
  const QSize one(180, 150);
  const int b = 4;
  const struct {
    QSize current;
    bool today;
    int todayWidth;
    QSize expected;
  } cases[] = {
      {{100, 100}, false, 0, {184, 154}},   // smaller than a month: one month
      {{184, 154}, false, 0, {184, 154}},   // exactly one month
      {{400, 154}, false, 0, {370, 154}},   // 400 / 180 = 2.2: two months 6 apart
      {{450, 154}, false, 0, {370, 154}},   // 2.5 months: halves go to the even number
      {{540, 154}, false, 0, {556, 154}},   // 3 months
      {{184, 430}, false, 0, {184, 432}},   // (430 - 150) / 139 = 2.01: two more rows of 139
      {{100, 100}, true, 300, {303, 154}},  // the today line is wider than a month
  };
  for (const auto& c : cases) {
    const QSize got = TEnhCalendar::CalendarSize(c.current, one, b, c.today, c.todayWidth);
    EXPECT_EQ(got, c.expected) << c.current.width() << "x" << c.current.height();
  }
}

TEST(Calendar, ColoursOfTheScheme) {
  TEnhCalendar cal;
  EXPECT_EQ(cal.palette().color(QPalette::Base), ColorToQColor(clWindow));
  EXPECT_EQ(cal.palette().color(QPalette::Disabled, QPalette::Text), ColorToQColor(clGrayText));
  EXPECT_EQ(cal.BorderStyle(), TBorderStyle::bsSingle);
  cal.SetAutoSize(true);
  const QSize auto1 = cal.size();
  // About two months wide; the second autosize snaps to two months, which is one month (auto width
  // less the border of 4) doubled, plus the 6 gap and the border again.
  cal.resize(auto1.width() * 2 + 20, auto1.height());
  cal.SetAutoSize(true);
  EXPECT_EQ(cal.width(), 2 * (auto1.width() - 4) + 6 + 4);
}

TEST(Calendar, ColorAndParentColor) {
  QWidget parent;
  QPalette p = parent.palette();
  p.setColor(parent.backgroundRole(), QColor(0x12, 0x34, 0x56));
  parent.setPalette(p);
  auto* cal = new TEnhCalendar(&parent);
  cal->SetShowToday(true);
  parent.resize(400, 300);
  cal->SetAutoSize(true);
  // The background shows around the months, on the today line's left.
  const auto background = [cal] {
    // Sampled 6 pixels in from the left and bottom edges, beside the today line.
    const QImage image = cal->grab().toImage();
    return QColor(image.pixel(6, image.height() - 6));
  };
  EXPECT_EQ(cal->Color(), clWindow);
  EXPECT_FALSE(cal->ParentColor());
  EXPECT_EQ(background(), ColorToQColor(clWindow));
  cal->SetColor(clYellow);
  EXPECT_EQ(cal->Color(), clYellow);
  EXPECT_EQ(background(), ColorToQColor(clYellow));
  // With ParentColor the background takes the parent's background role, set above to 0x12, 0x34,
  // 0x56.
  cal->SetParentColor(true);
  EXPECT_EQ(background(), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(cal->palette().color(QPalette::Base), ColorToQColor(clWindow)) << "the months keep their background";
  cal->SetColor(clAqua);  // a colour of its own ends the parent's
  EXPECT_FALSE(cal->ParentColor());
  EXPECT_EQ(background(), ColorToQColor(clAqua));
}

TEST(PopupCalendar, OnlyAClickOnADayOfTheShownMonthPicks) {
  QWidget owner;
  owner.resize(200, 50);
  owner.show();
  TEnhPopupCalendar cal(&owner);
  int picked = 0;
  cal.OnChange = [&picked](QObject*) { ++picked; };
  cal.DropDown(QRect(0, 0, 100, 20), &owner, QDate(2024, 3, 5));
  // Waits until the popup is exposed, so the clicks below reach it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&cal));
  testsupport::SavePicture(&cal, QStringLiteral("popup_calendar"));
  auto* view = cal.findChild<QAbstractItemView*>();
  ASSERT_TRUE(view);
  // The selected day's cell, then the next-month button.
  const QModelIndex current = view->currentIndex();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(current).center());
  EXPECT_EQ(picked, 0);  // posted: after the calendar's own handling
  // QTRY_COMPARE runs the event loop until the posted pick arrives.
  QTRY_COMPARE(picked, 1);
  EXPECT_TRUE(cal.DayClicked());
  auto* next = cal.findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
  ASSERT_TRUE(next);
  // The calendar's next-month button shows April without picking a day or closing the popup.
  QTest::mouseClick(next, Qt::LeftButton);
  // Lets any posted event run, so a stray pick would show up in the check below.
  testsupport::RunEventLoop(20);
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(cal.monthShown(), 4);
  EXPECT_FALSE(cal.DayClicked());
  EXPECT_TRUE(cal.Dropped());
}

}  // namespace
