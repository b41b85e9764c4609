/*
 * Adds to TDBGrid multi-line titles, columns widened to their longest value, frozen columns,
 * widths spread to fill the grid, check-box cells and key and wheel rules. It also adds a popup
 * calendar for date cells. Widening is queued through the event loop, and repeated triggers share
 * one pass. Automatic widths park leftover pixels on the last column as FExtraWidth and take them
 * back first on the next pass. The calendar, the cell editor and the grid share three controls:
 * IsOwnerPress decides which presses close the calendar, FSkipDropDown stops a press on the
 * editor's button from reopening it, and FSettingDate lets keys reach the editor while a picked
 * date is written.
 */
#include "base/controls/uedbgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include "base/kernel/kernel.h"
#include "platform/core/formatsettings.h"
#include "platform/core/numtext.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"

TEnhDBGrid::TEnhDBGrid(QWidget* parent) : TDBGrid(parent) {
  QString mask;
  // Only the date order and year digits are kept, for parsing cell text when the calendar drops.
  GetDateFormatInfo(FDateOrder, FYearDigits, mask);
}

// -- titles --

void TEnhDBGrid::SetTitleLines(int value) {
  // At least one line.
  FTitleLines = std::max(value, 1);
  LayoutChanged();
}

int TEnhDBGrid::TitleHeight() const {
  if (!Options().testFlag(dgTitles)) return 0;
  int h = 0;
  for (int i = 0; i < Columns().Count(); ++i)
    h = std::max(h, QFontMetrics(Columns().Items(i)->Title().Font()).boundingRect(QStringLiteral("Wg")).height());
  if (Columns().Count() == 0) h = QFontMetrics(TitleFont()).boundingRect(QStringLiteral("Wg")).height();
  return h * FTitleLines + 4;
}

void TEnhDBGrid::DrawTitleText(QPainter& p, const QRect& rect, TColumn* column) {
  if (!column) return;
  p.fillRect(rect, ColorToQColor(column->Title().Color()));
  p.setFont(column->Title().Font());
  p.setPen(ColorToQColor(column->Title().FontColor()));
  const Qt::Alignment h = column->Title().Alignment() == taRightJustify ? Qt::AlignRight
                          : column->Title().Alignment() == taCenter     ? Qt::AlignHCenter
                                                                         : Qt::AlignLeft;
  // "~" breaks the caption into lines, drawn from the top of the cell.
  QString caption = column->Title().Caption();
  ReplaceAllText(caption, QStringLiteral("~"), QStringLiteral("\n"));
  p.drawText(rect.adjusted(1, 1, -1, -1), h | Qt::AlignTop | Qt::TextExpandTabs, caption);
}

// -- columns as wide as their values --

void TEnhDBGrid::WidenToValues(TColumn* Column, bool WindowMayGrow) {
  // Columns are found again by field name at each pass, so a name without a column is skipped.
  FValueColumns << TValueColumn{Column->FieldName(), WindowMayGrow};
  QueueWidenToValues();
}

void TEnhDBGrid::RowsChanged() {
  TDBGrid::RowsChanged();
  QueueWidenToValues();
}

void TEnhDBGrid::showEvent(QShowEvent* e) {
  TDBGrid::showEvent(e);
  QueueWidenToValues();
}

void TEnhDBGrid::QueueWidenToValues() {
  // Once the changes of a step are over (a record changes field by field).
  if (FValueColumns.isEmpty() || FWidenQueued) return;
  FWidenQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the pass, so a trigger during the pass queues another.
        FWidenQueued = false;
        Guard([this] { WidenColumnsToValues(); })();
      },
      Qt::QueuedConnection);
}

void TEnhDBGrid::WidenColumnsToValues() {
  // A hidden grid has no width of its own yet to take the room from; a
  // record being edited counts once it is stored (not at every keystroke).
  if (!LinkActive() || !isVisible()) return;
  TDataSet* d = DataSet();
  if (d->State() == dsEdit || d->State() == dsInsert) return;
  // Room left right of the last column; negative when the columns already overflow.
  const int free = viewport()->width() - horizontalHeader()->length();
  int grown = 0;
  bool windowMayGrow = false;
  for (const TValueColumn& value : std::as_const(FValueColumns)) {
    TColumn* column = ColumnByFieldName(value.Field);
    TField* field = column ? column->Field() : nullptr;
    if (!field || !column->Visible()) continue;
    const QFontMetrics fm(column->Font());
    QString widest;
    int most = 0;
    // Only the records the dataset reports in RecordCount are measured.
    for (int i = 0; i < d->RecordCount(); ++i) {
      const QString text = d->RowDisplayText(i, field);
      if (const int w = fm.horizontalAdvance(text); w > most) {
        most = w;
        widest = text;
      }
    }
    // Widths only ever grow here, and never beyond the viewport.
    const int need = std::min(column->WidthFor(widest), viewport()->width());
    if (need <= column->Width()) continue;
    grown += need - column->Width();
    windowMayGrow = windowMayGrow || value.WindowMayGrow;
    column->SetWidth(need);
  }
  // What the grid's free width cannot give, the window gives.
  const int missing = windowMayGrow ? grown - std::max(0, free) : 0;
  QWidget* w = window();
  // No growth when the grid is its own window, the window has no screen, or it is maximized or
  // full screen.
  if (missing <= 0 || w == this || !w->screen() || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QRect area = w->screen()->availableGeometry();
  QRect frame = WindowFrame(w);
  // Capped at the available area width, and then moved left so the right edge stays on the screen.
  const int wider = std::min(frame.width() + missing, area.width());
  if (wider <= frame.width()) return;
  frame.setWidth(wider);
  if (frame.right() > area.right()) frame.moveRight(area.right());
  SetWindowFrame(w, frame);
}

// -- frozen columns --

int TEnhDBGrid::FixedCols() const { return LinkActive() ? FrozenCount() : FFixedCols; }

void TEnhDBGrid::SetFixedCols(int value) {
  FFixedCols = std::max(value, 0);
  // While linked with several columns, one stays unfrozen: 5 columns and a value of 9 give 4.
  if (LinkActive() && Columns().Count() > 1) FFixedCols = std::min(FFixedCols, Columns().Count() - 1);
  LayoutChanged();
}

void TEnhDBGrid::SetColumnAttributes() {
  // The base rebuild resets the frozen count, so the stored value is reapplied with the same cap.
  TDBGrid::SetColumnAttributes();
  int frozen = FFixedCols;
  if (LinkActive() && Columns().Count() > 1) frozen = std::min(frozen, Columns().Count() - 1);
  SetFrozenQuietly(frozen);
}

// -- automatic widths --

void TEnhDBGrid::SetAdjustColumnWidth(bool value) {
  FAdjustColumnWidth = value;
  // Runs once now; resizeEvent repeats it afterwards.
  if (value) AdjustColumnWidths();
}

void TEnhDBGrid::resizeEvent(QResizeEvent* e) {
  TDBGrid::resizeEvent(e);
  if (FAdjustColumnWidth) Guard([this] { AdjustColumnWidths(); })();
}

void TEnhDBGrid::AdjustColumnWidths() {
  // Setting widths can resize the grid and re-enter here. The Done guard clears the flag on every
  // exit, exceptions included.
  if (FAdjusting) return;
  QList<TColumn*> shown;
  for (int i = 0; i < Columns().Count(); ++i)
    if (Columns().Items(i)->Visible()) shown << Columns().Items(i);
  if (shown.isEmpty()) return;
  FAdjusting = true;
  struct Done {
    TEnhDBGrid* g;
    ~Done() { g->FAdjusting = false; }
  } done{this};
  const auto total = [&shown] {
    int t = 0;
    for (TColumn* c : shown) t += c->Width();
    return t;
  };
  // The width the columns share: the grid less its frame, the indicator
  // and a vertical scroll bar's room.
  const int available = width() - 2 * frameWidth() - IndicatorWidth() -
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // The slack from the last pass is taken back first so it does not pile up.
  if (FExtraWidth > 0) shown.last()->SetWidth(shown.last()->Width() - FExtraWidth);
  FExtraWidth = 0;
  const int frozen = std::min(FixedCols(), int(shown.size()));
  const int unfrozen = int(shown.size()) - frozen;
  // With every column frozen there is nothing to spread the width over.
  if (unfrozen <= 0) return;
  const int t = total();
  if (t < available) {
    // With 600 available, a total of 450 and 4 unfrozen columns, each grows by 37 to 598. The 2
    // pixels left go to the last column as FExtraWidth.
    const int grow = (available - t) / unfrozen;
    for (int i = frozen; i < shown.size(); ++i) shown[i]->SetWidth(shown[i]->Width() + grow);
  } else if (t > available) {
    // Rounded up, and no column goes below 10 pixels, so the total can stay above the available
    // width.
    const int shrink = (t - available + unfrozen - 1) / unfrozen;
    for (int i = frozen; i < shown.size(); ++i) shown[i]->SetWidth(std::max(shown[i]->Width() - shrink, 10));
  }
  const int after = total();
  if (after < available) {
    FExtraWidth = available - after;
    shown.last()->SetWidth(shown.last()->Width() + FExtraWidth);
  }
}

TColumn* TEnhDBGrid::ColumnByFieldName(const QString& FieldName) const {
  for (int i = 0; i < Columns().Count(); ++i)
    if (Columns().Items(i)->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0) return Columns().Items(i);
  return nullptr;
}

// -- check cells --

bool TEnhDBGrid::IsCheckField(const TField* Field) {
  // Boolean fields, and fields whose tag has the kCheckFieldTag bit.
  return Field && (Field->DataType() == ftBoolean || (Field->Tag() & kCheckFieldTag));
}

bool TEnhDBGrid::IsCheckCell() const { return IsCheckField(SelectedField()); }

void TEnhDBGrid::DrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                                TGridDrawState State) {
  TField* f = Column ? Column->Field() : nullptr;
  if (IsCheckField(f)) {
    DrawCheckBox(Canvas, Rect, f);
    return;
  }
  TDBGrid::DrawColumnCell(Canvas, Rect, DataCol, Column, State);
}

void TEnhDBGrid::DrawCheckBox(TGridCanvas& Canvas, const QRect& Rect, TField* Field) {
  QPainter* p = Canvas.Painter;
  p->fillRect(Rect, Canvas.Brush);
  const QRect box = Rect.adjusted(0, 2, 0, -2);
  QStyleOptionButton opt;
  opt.initFrom(this);
  // A box of at most 13 pixels, centred in the cell less 2 pixels at the top and bottom; focus and
  // hover looks are removed.
  const int size = std::min({box.height(), style()->pixelMetric(QStyle::PM_IndicatorHeight), 13});
  opt.rect = QRect(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
  opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  bool checked = false;
  if (Field->IsNull()) {
    opt.state &= ~QStyle::State_Enabled;  // greyed: no value
  } else if (Field->DataType() == ftBoolean) {
    checked = Field->AsBoolean();
  } else if (Field->DataType() == ftString) {
    // A string is checked only as "T", an integer only as 1.
    checked = Field->AsString() == QLatin1String("T");
  } else if (IsIntegerFieldType(Field->DataType())) {
    checked = Field->AsInteger() == 1;
  }
  opt.state |= checked ? QStyle::State_On : QStyle::State_Off;
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, p, this);
}

void TEnhDBGrid::ToggleCheckField() {
  TColumn* column = SelectedColumn();
  TField* f = SelectedField();
  // Nothing changes in a read-only grid or column, in row-select mode, or on a field that cannot
  // be modified.
  if (ReadOnly() || !column || column->ReadOnly() || Options().testFlag(dgRowSelect) || !f || !f->CanModify())
    return;
  // The dataset must enter edit mode; otherwise nothing changes.
  if (!DataLinkEdit()) return;
  const TFieldType type = f->DataType();
  if (f->IsNull()) {
    // The value of a check: checked.
    if (type == ftBoolean)
      f->SetAsBoolean(true);
    else if (type == ftString)
      f->SetAsString(QStringLiteral("T"));
    else if (type == ftSmallint || type == ftInteger || type == ftWord)
      f->SetAsInteger(1);
  } else if (type == ftBoolean) {
    f->SetAsBoolean(!f->AsBoolean());
  } else if (type == ftString) {
    // Only "F" becomes "T"; any other text becomes "F". Integers go 0 to 1 and anything else to 0.
    f->SetAsString(f->AsString() == QLatin1String("F") ? QStringLiteral("T") : QStringLiteral("F"));
  } else if (type == ftSmallint || type == ftInteger || type == ftWord) {
    f->SetAsInteger(f->AsInteger() == 0 ? 1 : 0);
  }
  // A later write-back of the cell keeps the toggled value.
  SetEditText(f->Text());
  InvalidateRow(CurrentRow());
}

// Check cells never show the cell editor.
bool TEnhDBGrid::CanEditShow() const { return !IsCheckCell() && TDBGrid::CanEditShow(); }

// -- keys --

void TEnhDBGrid::KeyDown(int& Key, TShiftState Shift) {
  const bool rowSelect = Options().testFlag(dgRowSelect);
  const int fixed = FixedCols();
  if (Shift.testFlag(TShiftFlag::ssCtrl)) {
    // Ctrl+Left jumps to the first unfrozen column.
    if (Key == Qt::Key_Left && fixed > 0) {
      SetSelectedIndex(fixed);
      Key = 0;
      return;
    }
  } else {
    if (Key == Qt::Key_Home && fixed > 0 && Columns().Count() > 1 && !rowSelect) {
      SetSelectedIndex(fixed);
      Key = 0;
      return;
    }
    // Left stops at the first unfrozen column instead of entering the frozen ones.
    if (Key == Qt::Key_Left && fixed > 0 && !rowSelect && SelectedIndex() <= fixed) {
      Key = 0;
      return;
    }
    // Enter moves to the next record.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && !rowSelect) Key = Qt::Key_Down;
    // Space toggles a check cell. A Key of 0 tells the caller that the key was used.
    if (Key == Qt::Key_Space && IsCheckCell() && LinkActive()) {
      ToggleCheckField();
      Key = 0;
      return;
    }
  }
  TDBGrid::KeyDown(Key, Shift);
}

void TEnhDBGrid::KeyPress(QChar& Key) {
  // With the editor closed, Return is dropped here because KeyDown already turned Enter into Down.
  if (Key == QLatin1Char('\r') && !Options().testFlag(dgRowSelect) && !EditorMode()) {
    Key = QChar();
    return;
  }
  const bool check = IsCheckCell();
  TDBGrid::KeyPress(Key);
  // The base may open the editor on a check cell; it is closed again.
  if (check) SetEditorMode(false);
}

bool TEnhDBGrid::EditorKeyDown(QKeyEvent* e) {
  // While the calendar is open, the editor's keys go to it.
  if (FCalendar && FCalendar->Dropped() && !FSettingDate) {
    FCalendar->KeyDown(e);
    return true;
  }
  return TDBGrid::EditorKeyDown(e);
}

// -- the mouse --

void TEnhDBGrid::MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
  // The cell is recorded before the base handler can move or scroll the selection.
  FLastMouseCell = MouseCoord(X, Y);
  if (Button == Qt::LeftButton && FCalendar && FCalendar->Dropped()) {
    // Focusing the grid first means CloseUp finds its owner focused and leaves the focus there.
    setFocus(Qt::MouseFocusReason);
    FCalendar->CloseUp();
  }
  const TGridCoord cell = FLastMouseCell;
  // Decided before the base press, which may change the selection; the toggle below also requires
  // the press to fall on the selected column.
  const bool dataCell = LinkActive() && cell.Y >= TitleOffset() && cell.X >= IndicatorOffset() + FixedCols();
  TDBGrid::MouseDown(Button, Shift, X, Y);
  // A double click on a check cell toggles it.
  if (IsDoubleClick() && Button == Qt::LeftButton && dataCell && IsCheckCell() &&
      cell.X - IndicatorOffset() == SelectedIndex())
    ToggleCheckField();
  if (!CanEditShow() && !EditorMode()) SetEditorMode(false);
  // OnGridMouseDown fires after all the grid's own handling.
  GridMouseDown(Button, Shift, X, Y);
}

void TEnhDBGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TDBGrid::MouseMove(Shift, X, Y);
  GridMouseMove(Shift, X, Y);
}

void TEnhDBGrid::MouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
  TDBGrid::MouseUp(Button, Shift, X, Y);
  GridMouseUp(Button, Shift, X, Y);
}

void TEnhDBGrid::GridMouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnGridMouseDown) OnGridMouseDown(this, Button, Shift, X, Y);
}

void TEnhDBGrid::GridMouseMove(TShiftState Shift, int X, int Y) {
  if (OnGridMouseMove) OnGridMouseMove(this, Shift, X, Y);
}

void TEnhDBGrid::GridMouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnGridMouseUp) OnGridMouseUp(this, Button, Shift, X, Y);
}

bool TEnhDBGrid::WheelStep(int distance, TShiftState, const QPoint&, bool handled) {
  if (handled) return true;
  // The grid has the focus also while its editor has it.
  if (!Focused() || !LinkActive()) return false;
  // One record per wheel step, down +1 and up -1; true only if the dataset moved, which is not the
  // case at either end.
  return DataSet()->MoveBy(distance) != 0;
}

bool TEnhDBGrid::DoMouseWheelDown(TShiftState Shift, const QPoint& MousePos) {
  return WheelStep(1, Shift, MousePos, TDBGrid::DoMouseWheelDown(Shift, MousePos));
}

bool TEnhDBGrid::DoMouseWheelUp(TShiftState Shift, const QPoint& MousePos) {
  return WheelStep(-1, Shift, MousePos, TDBGrid::DoMouseWheelUp(Shift, MousePos));
}

// -- the calendar of date cells --

void TEnhDBGrid::EditButtonClick() {
  TField* f = SelectedField();
  // Date and date-time cells drop the calendar instead of the base button action.
  if (f && (f->DataType() == ftDate || f->DataType() == ftDateTime)) {
    DropDownCalendar();
    return;
  }
  TDBGrid::EditButtonClick();
}

void TEnhDBGrid::DropDownCalendar() {
  if (!SelectedField()) return;
  if (!FCalendar) {
    // Created on first use as a child of the grid.
    FCalendar = new TEnhPopupCalendar(this);
    FCalendar->OnChange = [this](QObject*) { CalendarChange(); };
    FCalendar->IsOwnerPress = [this](QWidget* w) { return CalendarOwnerPress(w); };
  }
  // A press on the editor's button closed the calendar: its click drops none.
  if (FSkipDropDown) {
    // The flag is set by CalendarOwnerPress during the press and used up by the click that follows
    // it.
    FSkipDropDown = false;
    return;
  }
  // A second click on the button closes the calendar.
  if (FCalendar->Dropped()) {
    FCalendar->CloseUp();
    return;
  }
  QDate date;
  try {
    // Reads the editor's text while editing, and the cell's text otherwise. A blank text gives
    // today, and a failed parse caught as std::exception also falls back to today.
    date = ParseDateText(EditorMode() ? InplaceEditor()->text() : EditText(), false, FDateOrder, FYearDigits);
  } catch (const std::exception&) {
    date = QDate::currentDate();
  }
  const QRect cell = CellRect(Col(), Row());
  // The cell's rectangle is in grid coordinates, offset by 2 pixels.
  FCalendar->DropDown(cell.translated(2, 2), this, date);
}

bool TEnhDBGrid::CalendarOwnerPress(QWidget* w) {
  // The grid's cells, titles and bars are the grid's: its own mouse-down
  // closes the calendar. The cell editor is a control of its own: a press
  // there closes it, and a press on its button does not drop it again.
  const TInplaceEdit* editor = InplaceEditor();
  if (editor && (w == editor || editor->isAncestorOf(w))) {
    // The flag is true only for a press on the editor's button, so the click after it does not
    // drop the calendar again.
    FSkipDropDown = editor->Button() && (w == editor->Button() || editor->Button()->isAncestorOf(w));
    return false;
  }
  // Returning true leaves the press to the grid's MouseDown, which closes the calendar itself.
  return w == this || isAncestorOf(w);
}

void TEnhDBGrid::CalendarChange() {
  TField* f = SelectedField();
  if (!ReadOnly() && f) {
    // Puts the dataset in edit mode before writing; its result is not checked.
    DataLinkEdit();
    FSettingDate = true;
    struct Done {
      TEnhDBGrid* g;
      ~Done() { g->FSettingDate = false; }
    } done{this};
    // Writes the date at midnight in the short date format, then copies the field's text into the
    // cell.
    f->SetText(FormatDateTime(FormatSettings().ShortDateFormat, QDateTime(FCalendar->Date(), QTime(0, 0))));
    SetEditText(f->Text());
  }
  // Closes the calendar in every case, also when nothing was written.
  FCalendar->CloseUp();
}

void TEnhDBGrid::FocusLost(QWidget* next) {
  // Leaving the grid closes the calendar unless the focus moves into the calendar itself.
  if (FCalendar && FCalendar->Dropped() && next != FCalendar && !FCalendar->isAncestorOf(next)) FCalendar->CloseUp();
  TDBGrid::FocusLost(next);
}
