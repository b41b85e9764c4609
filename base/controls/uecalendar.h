#pragma once
// The drop-down calendar of the date edits and grid date cells, and the two
// routines that read the text of a masked date edit.

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDate>
#include <QLabel>
#include <QString>
#include <functional>

#include "platform/classes/colors.h"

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

enum class TBorderStyle { bsNone, bsSingle };

// The system's month calendar: the six colours of the Windows scheme, a
// sunken border, OnChange when a date is picked with the mouse (posted, so
// that it runs after the calendar's own handling), and the size rule of its
// AutoSize. A picked date is a click on a day, on a day of a neighbouring
// month, or on the today line.
class TEnhCalendar : public QCalendarWidget {
  Q_OBJECT
 public:
  explicit TEnhCalendar(QWidget* parent = nullptr);

  QDate Date() const { return selectedDate(); }
  void SetDate(const QDate& date) { setSelectedDate(date); }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle style);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int width);
  bool ShowToday() const { return FShowToday; }
  void SetShowToday(bool value);
  bool WeekNumbers() const { return verticalHeaderFormat() != QCalendarWidget::NoVerticalHeader; }
  void SetWeekNumbers(bool value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  // The last left press fell on a day of the month shown.
  bool DayClicked() const { return FDayClicked; }
  // The control's own background, around the months (the months keep the
  // month background of the colour set). Setting it ends ParentColor.
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  // The background is the parent's.
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);

  // Called at each left press before anything else: takes the focus.
  virtual void TakeFocus();
  void DoChange();
  // Shows the window at a screen point without activating or resizing it.
  void ShowAt(const QPoint& screenPos);
  void HideCalendar();
  // The size AutoSize gives: whole months side by side (6 pixels apart)
  // and rows of months, from the current size, the size of one month and
  // the border; with the today line at least as wide as its widest text.
  static QSize CalendarSize(const QSize& current, const QSize& oneMonth, int border, bool showToday,
                            int todayWidth);
  QSize AdjustedSize() const;
  // The widest text of the today line.
  int MaxTodayWidth() const;

  std::function<void(QObject* Sender)> OnChange;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  // A date was picked: OnChange once control is back in the event loop.
  virtual void DateSelected(bool dayOfShownMonth);
  QAbstractItemView* CalendarView() const { return FView; }

 private:
  void ApplyColors();
  void ApplyBackground();
  void ApplyBorder();
  void UpdateToday();
  QAbstractItemView* FView = nullptr;
  QLabel* FToday = nullptr;
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
  int FBorderWidth = 0;
  bool FShowToday = true;
  bool FAutoSize = false;
  TColor FColor = clWindow;
  bool FParentColor = false;
  bool FDayClicked = false;
  int FPressYear = 0;
  int FPressMonth = 0;
};

// The drop-down calendar of the date edits and grid date cells: shown under
// (or above) a rectangle without taking the focus; the owner forwards its
// keys with KeyDown and closes it in its OnChange. A press anywhere but on
// the calendar and its owner (whose presses are the owner's to handle)
// closes it.
class TEnhPopupCalendar : public TEnhCalendar {
  Q_OBJECT
 public:
  explicit TEnhPopupCalendar(QWidget* owner);

  bool Dropped() const { return FDropped; }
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

  // The popup never takes the focus: its owner keeps it.
  void TakeFocus() override {}

  // Which presses, while dropped, are the owner's to handle (it closes the
  // calendar itself or drops it again); every other press closes it. Unset:
  // the owner and everything in it.
  std::function<bool(QWidget* Pressed)> IsOwnerPress;

 protected:
  // Only a click on a day of the month shown picks it.
  void DateSelected(bool dayOfShownMonth) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  class TPressWatcher;
  bool FDropped = false;
  TPressWatcher* FWatcher;
};
