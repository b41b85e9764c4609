#pragma once
// The data grid of every list window (see platform/vcl/dbgrids.h for how a
// window makes a grid, edits through it and which events it gets). It adds:
// - multi-line titles: TitleLines lines high, captions broken at "~";
// - frozen data columns (FixedCols) that keep their place, never take the
//   cell focus and are painted like fixed cells;
// - automatic column widths (AdjustColumnWidth) that fill the grid's width
//   on every resize;
// - check cells: Boolean fields (and fields whose Tag has bit 0x10000) are
//   check boxes, toggled with the space bar or a double click, never through
//   the editor;
// - the drop-down calendar for date cells whose column shows an ellipsis;
// - Enter moves to the next record, one record per wheel step;
// - OnGridMouseDown / Move / Up for every mouse action over the grid, and
//   the raw cell of the last press (LastMouseCell).

#include <functional>

#include "base/controls/uecalendar.h"
#include "platform/vcl/dbgrids.h"

// The Tag bit that makes a field a check cell.
constexpr qintptr kCheckFieldTag = 0x10000;

class TEnhDBGrid : public TDBGrid {
  Q_OBJECT
 public:
  explicit TEnhDBGrid(QWidget* parent = nullptr);

  bool AdjustColumnWidth() const { return FAdjustColumnWidth; }
  void SetAdjustColumnWidth(bool value);
  int FixedCols() const;
  void SetFixedCols(int value);
  int TitleLines() const { return FTitleLines; }
  void SetTitleLines(int value);
  int TitleHeight() const override;

  // The first column whose field name is `FieldName` (ignoring case), or null.
  TColumn* ColumnByFieldName(const QString& FieldName) const;
  // Spreads the client width over the unfrozen columns.
  void AdjustColumnWidths();
  static bool IsCheckField(const TField* Field);
  // Toggles the current check cell (when the grid and column may change it).
  void ToggleCheckField();
  // The column grows to show its widest value whenever the rows change,
  // taking the grid's free width first, then (WindowMayGrow) widening the
  // window as far as its screen's free area goes; it never narrows, nor
  // grows beyond the grid's width less its frozen columns.
  void WidenToValues(TColumn* Column, bool WindowMayGrow = true);
  // The raw cell (column, row) under the last mouse press.
  TGridCoord LastMouseCell() const { return FLastMouseCell; }
  TEnhPopupCalendar* Calendar() const { return FCalendar; }
  void DropDownCalendar();

  std::function<void(QObject* Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y)> OnGridMouseDown;
  std::function<void(QObject* Sender, TShiftState Shift, int X, int Y)> OnGridMouseMove;
  std::function<void(QObject* Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y)> OnGridMouseUp;

 protected:
  virtual void GridMouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
  virtual void GridMouseMove(TShiftState Shift, int X, int Y);
  virtual void GridMouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
  void DrawTitleText(QPainter& p, const QRect& rect, TColumn* column) override;
  void DrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                      TGridDrawState State) override;
  bool CanEditShow() const override;
  void EditButtonClick() override;
  void KeyDown(int& Key, TShiftState Shift) override;
  void KeyPress(QChar& Key) override;
  void MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheelDown(TShiftState Shift, const QPoint& MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, const QPoint& MousePos) override;
  void SetColumnAttributes() override;
  bool EditorKeyDown(QKeyEvent* e) override;
  void FocusLost(QWidget* next) override;
  void RowsChanged() override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // Draws the check box of a check cell.
  void DrawCheckBox(TGridCanvas& Canvas, const QRect& Rect, TField* Field);
  void CalendarChange();

 private:
  // While the calendar is dropped: is a press on `w` the grid's to handle?
  bool CalendarOwnerPress(QWidget* w);
  bool IsCheckCell() const;
  bool WheelStep(int distance, TShiftState Shift, const QPoint& MousePos, bool handled);
  void QueueWidenToValues();
  void WidenColumnsToValues();
  int FTitleLines = 1;
  int FFixedCols = 0;  // while not linked to an open dataset
  TEnhPopupCalendar* FCalendar = nullptr;
  int FDateOrder = 1;
  int FYearDigits = 4;
  bool FSettingDate = false;
  bool FSkipDropDown = false;
  bool FAdjustColumnWidth = false;
  bool FAdjusting = false;
  int FExtraWidth = 0;
  TGridCoord FLastMouseCell;
  struct TValueColumn {
    QString Field;
    bool WindowMayGrow;
  };
  QList<TValueColumn> FValueColumns;  // the columns that grow to their values
  bool FWidenQueued = false;
};
