// Reading masked date texts and placing the drop-down calendar.

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "base/controls/uecalendar.h"
#include "platform/core/exceptions.h"
#include "platform/core/formatsettings.h"

namespace {

struct TShortDateFormat {
  explicit TShortDateFormat(const QString& f) : Saved(FormatSettings().ShortDateFormat) {
    FormatSettings().ShortDateFormat = f;
  }
  ~TShortDateFormat() { FormatSettings().ShortDateFormat = Saved; }
  QString Saved;
};

TEST(DateText, FormatInfoPerShortDateFormat) {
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
  TShortDateFormat none(QStringLiteral("#"));
  int order = 7, digits = 0;
  QString mask;
  GetDateFormatInfo(order, digits, mask);
  EXPECT_EQ(order, 7);  // kept
}

TEST(DateText, ParseDateText) {
  const QDate today = QDate::currentDate();
  const int century = today.year() / 100 * 100;
  EXPECT_EQ(ParseDateText("05/03/2024", false, 1, 4), QDate(2024, 3, 5));
  EXPECT_EQ(ParseDateText("05/03/24", false, 1, 2), QDate(century + 24, 3, 5));
  EXPECT_EQ(ParseDateText("  /  /    ", true, 1, 4), QDate());
  EXPECT_EQ(ParseDateText("  /  /    ", false, 1, 4), today);
  const QDate d = ParseDateText("5x/03/2024", false, 1, 4);
  EXPECT_EQ(d.day(), QDate::isValid(2024, 3, today.day()) ? today.day() : -1);
  EXPECT_EQ(ParseDateText("03/05/24", false, 0, 2), QDate(century + 24, 3, 5));
  EXPECT_EQ(ParseDateText("2024/03/05", false, 2, 4), QDate(2024, 3, 5));
  EXPECT_THROW(ParseDateText("31/04/2024", false, 1, 4), EConvertError);
  EXPECT_THROW(ParseDateText("01/13/2024", false, 1, 4), EConvertError);
}

TEST(PopupCalendar, OpensBelowOrAboveAndStaysOnTheScreen) {
  const QSize size(200, 150), screen(1024, 768);
  EXPECT_EQ(TEnhPopupCalendar::DropPosition(QRect(100, 100, 80, 20), size, screen), QPoint(100, 120));
  EXPECT_EQ(TEnhPopupCalendar::DropPosition(QRect(100, 700, 80, 20), size, screen), QPoint(100, 549));
  EXPECT_EQ(TEnhPopupCalendar::DropPosition(QRect(950, 100, 80, 20), size, screen), QPoint(824, 120));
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
  cal.KeyDown(&right);
  EXPECT_EQ(cal.Date(), QDate(2024, 3, 6));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  cal.KeyDown(&enter);
  EXPECT_EQ(picked, 1);
  EXPECT_FALSE(cal.Dropped());
  cal.DropDown(QRect(0, 0, 100, 20), &owner, QDate());  // a null date keeps the selection
  EXPECT_EQ(cal.Date(), QDate(2024, 3, 6));
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  cal.KeyDown(&esc);
  EXPECT_FALSE(cal.Dropped());
  EXPECT_EQ(picked, 1);
}

}  // namespace
