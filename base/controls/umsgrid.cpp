/*
 * Keeps a multi-record selection as key texts and paints the selected rows in SelectedColor.
 * MouseDown lets the base grid move the current row first, then reads the key of the new row.
 * Drawing matches each row's key against the list.
 */
#include "base/controls/umsgrid.h"

#include <QPainter>

#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"

TDBMSGrid::TDBMSGrid(QWidget* parent) : TEnhDBGrid(parent) { SetDefaultDrawing(false); }

void TDBMSGrid::SetEnableMS(bool value) {
  FEnableMS = value;
  if (!value) ClearSelection();
}

void TDBMSGrid::SetSelectedColor(TColor color) {
  FSelectedColor = color;
  viewport()->update();
}

void TDBMSGrid::SetSelectedFontColor(TColor color) {
  FSelectedFontColor = color;
  viewport()->update();
}

void TDBMSGrid::ClearSelection() {
  // Nothing is asked when the list is empty; a No answer keeps the list as it is.
  if (FSelectedList.isEmpty() || !ConfirmYesNo(LoadStr(65241))) return;
  FSelectedList.clear();
  viewport()->update();
}

QString TDBMSGrid::RowKey() const {
  TDataSet* ds = LinkActive() ? DataSet() : nullptr;
  TField* f = ds && !FBaseField.isEmpty() ? ds->FindField(FBaseField) : nullptr;
  return f ? f->Text() : QString();
}

void TDBMSGrid::GetBaseFieldText(QString& Text) const { Text = RowKey(); }

void TDBMSGrid::AddToSelection(const QString& Text) {
  if (FEnableMS && !Text.isEmpty() && !FSelectedList.contains(Text)) FSelectedList << Text;
}

void TDBMSGrid::SelectRange(int from, int to) {
  // Accepts from and to in either order. TRowReader makes each row current, so RowKey reads that
  // row; AddToSelection skips empty keys and duplicates.
  for (int row = std::min(from, to); row <= std::max(from, to); ++row) {
    TRowReader reader(this, row);
    AddToSelection(RowKey());
  }
  viewport()->update();
}

void TDBMSGrid::MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
  const int before = CurrentRow();
  TEnhDBGrid::MouseDown(Button, Shift, X, Y);
  if (!FEnableMS || FBaseField.isEmpty() || Button != Qt::LeftButton || !LinkActive()) return;
  const int after = CurrentRow();
  const QString key = RowKey();
  // A Shift click that leaves the row unchanged is handled as a Ctrl or plain click. A plain click
  // on a selected row keeps the selection.
  if (Shift.testFlag(TShiftFlag::ssShift) && after != before) {
    SelectRange(before, after);
  } else if (Shift.testFlag(TShiftFlag::ssCtrl)) {
    if (FSelectedList.contains(key))
      FSelectedList.removeAll(key);
    else
      AddToSelection(key);
    viewport()->update();
  } else if (!FSelectedList.contains(key)) {
    ClearSelection();
  }
}

void TDBMSGrid::DrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                               TGridDrawState State) {
  // Selection colours take precedence over the current-row highlight.
  if (!FBaseField.isEmpty() && FSelectedList.contains(RowKey())) {
    Canvas.Brush = ColorToQColor(FSelectedColor);
    Canvas.FontColor = ColorToQColor(FSelectedFontColor);
  } else if (State.testFlag(gdSelected)) {
    Canvas.Brush = ColorToQColor(clHighlight);
    Canvas.FontColor = ColorToQColor(clHighlightText);
  }
  DefaultDrawColumnCell(Canvas, Rect, DataCol, Column, State);
  if (State.testFlag(gdFocused)) {
    QPainter* p = Canvas.Painter;
    p->setPen(QPen(Canvas.FontColor, 1, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(Rect.adjusted(0, 0, -1, -1));
  }
  TEnhDBGrid::DrawColumnCell(Canvas, Rect, DataCol, Column, State);
}
