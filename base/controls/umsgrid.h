#pragma once
// A grid in which the user selects several records with Ctrl and Shift
// clicks. The selection is a list of key texts (the text of BaseField of
// each selected record, in the order they were added), so it survives
// scrolling, refreshing and re-sorting; records whose key text is empty
// cannot be selected.

#include <QStringList>

#include "base/controls/uedbgrid.h"

class TDBMSGrid : public TEnhDBGrid {
  Q_OBJECT
 public:
  explicit TDBMSGrid(QWidget* parent = nullptr);

  const QString& BaseField() const { return FBaseField; }
  void SetBaseField(const QString& name) { FBaseField = name; }
  bool EnableMS() const { return FEnableMS; }
  // False asks to clear the selection.
  void SetEnableMS(bool value);
  TColor SelectedColor() const { return FSelectedColor; }
  void SetSelectedColor(TColor color);
  TColor SelectedFontColor() const { return FSelectedFontColor; }
  void SetSelectedFontColor(TColor color);

  // The key texts of the selected records; callers read, pass on and clear it.
  QStringList& SelectedList() { return FSelectedList; }
  // Asks "Να ακυρωθεί η συλλογή;" when something is selected; Yes empties it.
  void ClearSelection();
  // The edit text of BaseField in the current record (empty without one).
  void GetBaseFieldText(QString& Text) const;
  void AddToSelection(const QString& Text);

 protected:
  void MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y) override;
  void DrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                      TGridDrawState State) override;
  // Adds the rows from `from` to `to` (both included, as shown) to the selection.
  void SelectRange(int from, int to);

 private:
  QString RowKey() const;
  QString FBaseField;
  QStringList FSelectedList;
  bool FEnableMS = true;
  TColor FSelectedFontColor = clHighlightText;
  TColor FSelectedColor = clPurple;
};
