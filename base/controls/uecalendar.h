#pragma once
// The drop-down calendar of the date edits and grid date cells, and the two
// routines that read the text of a masked date edit.

#include <QCalendarWidget>
#include <QDate>
#include <QString>
#include <functional>

// The date order of the short date format (0 month first, 1 day first, 2
// year first; unchanged when the format has none of D, M, Y), the number of
// year digits and the edit mask of a date edit.
void GetDateFormatInfo(int& DateOrder, int& YearDigits, QString& EditMask);
// The substring of Len characters from position Pos (from 1) is blank.
bool IsBlankPart(const QString& S, int Pos, int Len);
// The date of a masked date text; parts that are not numbers keep today's
// values. A blank text gives a null date (ZeroWhenBlank) or today. An
// impossible date raises EConvertError.
QDate ParseDateText(const QString& Text, bool ZeroWhenBlank, int DateOrder, int YearDigits);

// The drop-down month calendar: shown under (or above) a rectangle without
// taking the focus; the owner forwards its keys with KeyDown.
class TEnhPopupCalendar : public QCalendarWidget {
  Q_OBJECT
 public:
  explicit TEnhPopupCalendar(QWidget* owner);

  bool Dropped() const { return FDropped; }
  QDate Date() const { return selectedDate(); }
  // Shows the calendar under `rect` (in the coordinates of `relativeTo`),
  // above it when there is no room below, kept on the screen; a null date
  // keeps the previous selection.
  void DropDown(const QRect& rect, QWidget* relativeTo, const QDate& date);
  void CloseUp();
  // A key of the owner's editor: Enter picks the highlighted date, Esc
  // closes, arrows move the selection.
  void KeyDown(QKeyEvent* e);
  // Where DropDown puts the calendar for a rectangle in screen coordinates
  // on a screen of the given size.
  static QPoint DropPosition(const QRect& screenRect, const QSize& size, const QSize& screen);

  // A date was picked (after the calendar finished its own handling).
  std::function<void(QObject* Sender)> OnChange;

 private:
  void DoChange();
  bool FDropped = false;
};
