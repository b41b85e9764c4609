#pragma once
// A grid that shades every other group of rows, a group being the rows that
// share a key the window gives through OnGetRowKey; the shade alternates at
// each change of key in the order the rows are shown.

#include <functional>
#include <vector>

#include "base/controls/uedbgrid.h"

class TDBGroupedGrid : public TEnhDBGrid {
  Q_OBJECT
 public:
  explicit TDBGroupedGrid(QWidget* parent = nullptr);

  // (Sender, AKey): the key of the row being read (its fields read that row).
  std::function<void(QObject* Sender, QString& AKey)> OnGetRowKey;

  // The key of the row being read: empty, or what OnGetRowKey gives.
  void GetRowKey(QString& Key);
  // Row `row` (as shown) is shaded: an odd number of key changes lie above it.
  bool IsShadedRow(int row);

  // Shading colours: background hex E8E8D8 as a Windows colour, black text.
  static constexpr TColor ShadeColor = 0xE8E8D8;

 protected:
  void DrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                      TGridDrawState State) override;
  void RowsChanged() override;

 private:
  // The shade of each row from the top, as far as rows were asked for, and
  // the key of the last of them.
  std::vector<bool> FShaded;
  QString FLastKey;
};
