/*
 * Computes the alternating group shading and applies it when cells are drawn. IsShadedRow extends
 * a cache from the top row down, reading each new row's key through TRowReader and OnGetRowKey.
 * RowsChanged empties the cache, so the shading is recomputed for the new rows.
 */
#include "base/controls/ugroupgrid.h"

TDBGroupedGrid::TDBGroupedGrid(QWidget* parent) : TEnhDBGrid(parent) {}

void TDBGroupedGrid::GetRowKey(QString& Key) {
  Key.clear();
  if (OnGetRowKey) OnGetRowKey(this, Key);
}

void TDBGroupedGrid::RowsChanged() {
  TEnhDBGrid::RowsChanged();
  FShaded.clear();
  FLastKey.clear();
}

bool TDBGroupedGrid::IsShadedRow(int row) {
  if (row < 0) return false;
  // Rows are walked once from the top; later calls read what is known.
  while (int(FShaded.size()) <= row) {
    const int next = int(FShaded.size());
    QString key;
    {
      TRowReader reader(this, next);
      GetRowKey(key);
    }
    // Row 0 is never shaded. With keys A, A, B, B, A the rows come out unshaded, unshaded, shaded,
    // shaded, unshaded. With no handler every key is empty, so no row is shaded.
    const bool shaded = next == 0 ? false : (key == FLastKey ? bool(FShaded.back()) : !FShaded.back());
    FShaded.push_back(shaded);
    FLastKey = key;
  }
  return FShaded[size_t(row)];
}

void TDBGroupedGrid::DrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                                    TGridDrawState State) {
  const int row = CurrentDrawRow();
  if (IsShadedRow(row) && !State.testFlag(gdSelected)) {
    Canvas.Brush = ColorToQColor(ShadeColor);
    Canvas.FontColor = Qt::black;
  }
  DefaultDrawColumnCell(Canvas, Rect, DataCol, Column, State);
}
