#pragma once
// The data grid: one row per record of a data source's dataset, one column
// per TColumn, an indicator column at the left and a title row on top, and
// an in-place editor.
//
// How a window makes a grid:
//
//   dgrErga = new TEnhDBGrid(this);                 // or TDBGrid, TDBMSGrid ...
//   dgrErga->SetDataSource(dsData);
//   TColumn* c = dgrErga->Columns().Add();
//   c->SetFieldName("PreDescr");                     // the field shown
//   c->Title().SetCaption("Περιγραφή");              // default: the field's display label
//   c->SetWidth(240);                                // pixels
//   dgrErga->Columns().Add()->SetFieldName("PreDate");
//   dgrErga->SetOptions(dgrErga->Options() | dgRowSelect);   // see TDBGridOption
//   dgrErga->OnDblClick = [this](QObject*) { dgrErgaDblClick(); };
//
// Without columns the grid shows every visible field of the dataset.
// Columns carry a title (caption, alignment, colour, font), width, colour,
// font, alignment, ReadOnly, Visible, a button (ButtonStyle: cbsEllipsis
// raises OnEditButtonClick; cbsAuto drops down the PickList or, for a lookup
// field, the lookup dataset's values, DropDownRows high).
//
// Editing (dgEditing, not dgRowSelect, grid and column not read-only): typing
// a character, F2, Enter or a click on the current cell opens the in-place
// editor on the field's text (EditMask and EditFormat of the field apply);
// the dataset goes into edit state as soon as the text changes. The typed
// text goes into the field when the cell is left (another column or row)
// and whenever the dataset collects its controls' values (Post,
// UpdateRecord). Esc first restores the field's text, then cancels the
// record. Down on the last record appends one; Insert inserts; Ctrl+Delete
// deletes after the question "Διαγραφή εγγραφής?" (dgConfirmDelete). Tab and
// Shift+Tab (dgTabs, not dgRowSelect) move along the row, editor open or not,
// and on from its last cell to the first of the row below (as Down goes) or
// back from its first to the last of the row above: the keys stay in the
// grid. Alt+Down opens a drop-down cell's list; there Enter takes the
// highlighted value and Esc closes it without a change.
//
// The grid reads rows by record number without moving the dataset's cursor,
// holds nothing per row, and keeps its current row on the cursor both ways:
// moving in the grid moves the dataset, moving the dataset moves the grid.
//
// Events (all optional):
//   OnDrawColumnCell(Sender, Canvas, Rect, DataCol, Column, State): after the
//     default drawing (or instead of it with DefaultDrawing false); the
//     fields read the row being drawn. Set Canvas.Brush / Font / FontColor
//     and call DefaultDrawColumnCell to draw the text yourself.
//   OnEditButtonClick(Sender), OnTitleClick(Column), OnCellClick(Column),
//   OnDblClick(Sender), OnKeyDown(Sender, Key, Shift) and OnKeyPress(Sender,
//   Key) (also for keys typed into the editor; set Key to 0 to drop it),
//   OnEnter / OnExit(Sender), OnColEnter / OnColExit(Sender).
//
// Coordinates: raw columns count the indicator (column 0 when shown), raw
// rows the title row (row 0 when shown); MouseCoord turns a point of the
// grid into them.

#include <QAbstractTableModel>
#include <QFlags>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/colors.h"
#include "platform/db/dataset.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"

class TDBGrid;
class TColumn;
class TDBGridModel;
class TInplaceEdit;

enum TDBGridOption : unsigned {
  dgEditing = 0x0001,
  dgAlwaysShowEditor = 0x0002,
  dgTitles = 0x0004,
  dgIndicator = 0x0008,
  dgColumnResize = 0x0010,
  dgColLines = 0x0020,
  dgRowLines = 0x0040,
  dgTabs = 0x0080,
  dgRowSelect = 0x0100,
  dgAlwaysShowSelection = 0x0200,
  dgConfirmDelete = 0x0400,
  dgCancelOnExit = 0x0800,
};
Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridOptions)

// The class library's defaults.
constexpr TDBGridOptions DefaultDBGridOptions() {
  return TDBGridOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                        dgConfirmDelete | dgCancelOnExit);
}

enum TGridDrawStateFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

enum class TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

// What a cell is drawn with: the painter, and the brush, font and font
// colour of the default drawing (a handler may change them first).
struct TGridCanvas {
  QPainter* Painter = nullptr;
  QColor Brush;
  QFont Font;
  QColor FontColor;
};

struct TGridCoord {
  int X = -1;  // raw column
  int Y = -1;  // raw row
  bool operator==(const TGridCoord& o) const { return X == o.X && Y == o.Y; }
};

class TColumnTitle {
 public:
  explicit TColumnTitle(TColumn* column) : FColumn(column) {}
  // The caption; empty: the field's display label. "~" breaks a line in
  // grids with several title lines.
  QString Caption() const;
  void SetCaption(const QString& caption);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment a);
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  const QFont& Font() const;
  void SetFont(const QFont& font);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor color);

 private:
  void Changed();
  TColumn* FColumn;
  QString FCaption;
  TAlignment FAlignment = taLeftJustify;
  TColor FColor = clBtnFace;
  std::unique_ptr<QFont> FFont;  // none: the grid's title font
  TColor FFontColor = clWindowText;
};

class TColumn {
 public:
  explicit TColumn(TDBGrid* grid);
  TColumn(const TColumn&) = delete;
  TColumn& operator=(const TColumn&) = delete;

  TDBGrid* Grid() const { return FGrid; }
  int Index() const;
  const QString& FieldName() const { return FFieldName; }
  void SetFieldName(const QString& name);
  // The field of the grid's dataset, or null.
  TField* Field() const;
  TColumnTitle& Title() { return FTitle; }
  const TColumnTitle& Title() const { return FTitle; }
  int Width() const;
  void SetWidth(int width);
  // The width the title needs: its widest line, drawn inside the title
  // cell's edge.
  int TitleWidth() const;
  // A set width is where the column starts: it grows until its title shows
  // whole (call it once the title, or the field it comes from, is there).
  void WidenToTitle();
  // The width that shows `text` whole in the column's cells and in its
  // editor (inside the column's line, 2 pixels each side, a pixel for the
  // caret, and beside the editor's button when the column has one).
  int WidthFor(const QString& text) const;
  // The window gives the column its width for good: it does not grow to
  // its values, which it may cut.
  bool FixedWidth() const { return FFixedWidth; }
  void SetFixedWidth(bool value) { FFixedWidth = value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  const QFont& Font() const;
  void SetFont(const QFont& font);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor color);
  // Default: the field's alignment.
  TAlignment Alignment() const;
  void SetAlignment(TAlignment a);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  TColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TColumnButtonStyle style);
  int DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(int rows) { FDropDownRows = rows; }
  const QStringList& PickList() const { return FPickList; }
  void SetPickList(const QStringList& items) { FPickList = items; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  // Shows a button in its editor: an ellipsis, or the drop-down of a pick
  // list or lookup field.
  bool HasButton() const;
  bool HasDropDown() const;

 private:
  friend class TColumnTitle;
  friend class TDBGrid;
  void Changed();
  TDBGrid* FGrid;
  QString FFieldName;
  TColumnTitle FTitle;
  int FWidth = -1;  // -1: from the field's display width
  TColor FColor = clWindow;
  std::unique_ptr<QFont> FFont;  // none: the grid's font
  TColor FFontColor = clWindowText;
  int FAlignment = -1;  // -1: the field's
  bool FReadOnly = false;
  TColumnButtonStyle FButtonStyle = TColumnButtonStyle::cbsAuto;
  int FDropDownRows = 7;
  QStringList FPickList;
  bool FVisible = true;
  bool FFixedWidth = false;
};

class TDBGridColumns {
 public:
  explicit TDBGridColumns(TDBGrid* grid) : FGrid(grid) {}
  TColumn* Add();
  int Count() const { return int(FItems.size()); }
  TColumn* Items(int index) const { return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr; }
  TColumn* operator[](int index) const { return Items(index); }
  void Clear();
  // The columns were made by the grid from the dataset's fields.
  bool Default() const { return FDefault; }

 private:
  friend class TDBGrid;
  TDBGrid* FGrid;
  std::vector<std::unique_ptr<TColumn>> FItems;
  bool FDefault = false;
};

class TDBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  // The dataset is open and the grid follows it.
  bool LinkActive() const;
  TDBGridColumns& Columns() { return FColumns; }
  const TDBGridColumns& Columns() const { return FColumns; }
  TDBGridOptions Options() const { return FOptions; }
  virtual void SetOptions(TDBGridOptions options);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool value) { FDefaultDrawing = value; }
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor color);
  const QFont& TitleFont() const { return FTitleFont; }
  void SetTitleFont(const QFont& font);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool value);
  // The popup menu of the grid (none: no context menu).
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* menu) { FPopupMenu = menu; }

  // The current column (index into Columns) and its field.
  int SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int index);
  TField* SelectedField() const;
  TColumn* SelectedColumn() const { return FColumns.Items(FSelectedIndex); }
  // Raw coordinates of the current cell.
  int Col() const { return FSelectedIndex + IndicatorOffset(); }
  int Row() const;
  int IndicatorOffset() const { return FOptions.testFlag(dgIndicator) ? 1 : 0; }
  int TitleOffset() const { return FOptions.testFlag(dgTitles) ? 1 : 0; }
  // The data columns frozen at the left (they keep their place and never
  // take the cell focus).
  int FrozenCount() const { return FFrozen; }
  void SetFrozenCount(int count);
  int RowHeight() const;
  int IndicatorWidth() const;
  // Height of the title row (0 without titles).
  virtual int TitleHeight() const;
  // The raw cell under a point of the grid (-1 where there is none).
  TGridCoord MouseCoord(int X, int Y) const;
  // The rectangle of a raw cell in grid coordinates (empty when not shown).
  QRect CellRect(int rawCol, int rawRow) const;
  // Model rows shown in full or in part, from the top.
  int VisibleRowCount() const;
  // The height of the rows' area that another window lies over, from its
  // bottom: the current row is kept in sight above it, and the rows scroll
  // that much further at the end.
  int CoveredBottom() const { return FCoveredBottom; }
  void SetCoveredBottom(int Pixels);
  int TopRow() const;

  // The in-place editor.
  bool EditorMode() const;
  void SetEditorMode(bool value);
  TInplaceEdit* InplaceEditor() const { return FEditor; }
  // The text waiting to go into the current cell's field.
  const QString& EditText() const { return FEditText; }
  // Sets the pending text of the current cell (as typed).
  void SetEditText(const QString& text);
  // Writes the pending text into the field (when it was changed).
  void UpdateData();

  // Draws the text of a data cell with the canvas's colours and font.
  void DefaultDrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                             TGridDrawState State);
  // The text of a field in the row being drawn.
  static QString CellText(TField* field);

  // Events.
  std::function<void(QObject* Sender, TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                     TGridDrawState State)>
      OnDrawColumnCell;
  std::function<void(QObject* Sender)> OnEditButtonClick;
  std::function<void(TColumn* Column)> OnTitleClick;
  std::function<void(TColumn* Column)> OnCellClick;
  std::function<void(QObject* Sender)> OnDblClick;
  std::function<void(QObject* Sender, int& Key, TShiftState Shift)> OnKeyDown;
  std::function<void(QObject* Sender, QChar& Key)> OnKeyPress;
  std::function<void(QObject* Sender)> OnEnter;
  std::function<void(QObject* Sender)> OnExit;
  std::function<void(QObject* Sender)> OnColEnter;
  std::function<void(QObject* Sender)> OnColExit;
  // (Sender, Shift, MousePos, Handled)
  std::function<void(QObject* Sender, TShiftState Shift, const QPoint& MousePos, bool& Handled)> OnMouseWheelDown;
  std::function<void(QObject* Sender, TShiftState Shift, const QPoint& MousePos, bool& Handled)> OnMouseWheelUp;

  // The model the grid shows (rows by record number).
  TDBGridModel* GridModel() const { return FModel; }
  // Rebuilds the columns and the layout from the dataset.
  void LayoutChanged();
  // Bookkeeping of columns: an attribute changed.
  void ColumnChanged(TColumn* column, bool layout);

 protected:
  // ---- what descendants refine ----
  // Draws one cell (raw coordinates) on the canvas: fixed cells and data
  // cells alike.
  virtual void DrawCell(TGridCanvas& Canvas, const QRect& Rect, int ACol, int ARow, TGridDrawState State);
  // The column-cell drawing: OnDrawColumnCell.
  virtual void DrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                              TGridDrawState State);
  // Draws the title text of a data column.
  virtual void DrawTitleText(QPainter& p, const QRect& rect, TColumn* column);
  // The editor may show on the current cell.
  virtual bool CanEditShow() const;
  // The current cell's field may be changed through the editor.
  virtual bool CanEditModify();
  virtual void EditButtonClick();
  virtual void TitleClick(TColumn* Column);
  virtual void CellClick(TColumn* Column);
  virtual void DblClick();
  virtual void ColEnter();
  virtual void ColExit();
  // Keys, in the class library's manner: KeyDown gets every key first
  // (Key 0 afterwards: consumed), KeyPress the characters.
  virtual void KeyDown(int& Key, TShiftState Shift);
  virtual void KeyPress(QChar& Key);
  // Mouse over the grid (every part: titles, indicator, cells), in grid
  // coordinates.
  virtual void MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
  // The wheel: true when handled.
  virtual bool DoMouseWheelDown(TShiftState Shift, const QPoint& MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, const QPoint& MousePos);
  // On every layout, before the columns are laid out: descendants apply
  // their attributes (frozen count, title lines).
  virtual void SetColumnAttributes();
  // The rows or their values changed (anything cached per row is stale).
  virtual void RowsChanged() {}
  // After the user resized a column.
  virtual void ColWidthsChanged();
  // A key down in the editor: true when taken (the editor does not see it).
  virtual bool EditorKeyDown(QKeyEvent* e);
  // The grid lost the focus to `next` (may be null).
  virtual void FocusLost(QWidget* next);

  // ---- helpers for descendants ----
  // Moves the dataset to model row `row` (posting a pending edit first).
  void MoveToRow(int row);
  // The model row of the current record (-1 when none).
  int CurrentRow() const;
  // Reads the fields of model row `row` while it lives (for drawing and keys).
  class TRowReader {
   public:
    TRowReader(const TDBGrid* grid, int row);
    ~TRowReader();
    TRowReader(const TRowReader&) = delete;
    TRowReader& operator=(const TRowReader&) = delete;

   private:
    std::unique_ptr<TDataSet::TRowScope> FScope;
  };
  // The dataset's record shown in model row `row` (-1 for the record being
  // inserted), or -2 when there is no such row.
  int RecordIndexOfRow(int row) const;
  // The editor's geometry follows the current cell.
  void PlaceEditor();
  void ShowEditor();
  void HideEditor();
  void InvalidateRow(int row);
  void InvalidateCell(int rawCol, int rawRow);
  bool Focused() const;
  // Puts the dataset into edit state through the grid's link; true when editing.
  bool DataLinkEdit();
  // Ins, Ctrl+Del with the question.
  void InsertRecord();
  void DeleteRecord();
  // Sets the frozen count without a new layout (inside SetColumnAttributes).
  void SetFrozenQuietly(int count) { FFrozen = std::max(count, 0); }
  // The model row being drawn (-1 outside drawing).
  int CurrentDrawRow() const { return FDrawRow; }
  // The grid is writing a value into a field itself.
  bool Updating() const { return FUpdatingData; }
  // The mouse press being handled is the second of a double click.
  bool IsDoubleClick() const { return FDoubleClick; }
  // The grid or its editor has just received the focus from elsewhere.
  void GridEntered();

  // ---- QTableView ----
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  bool focusNextPrevChild(bool next) override;
  bool event(QEvent* e) override;

 private:
  class TGridDataLink;
  class TCellDelegate;
  class TTitleHeader;
  class TIndicatorHeader;
  class TCorner;
  friend class TGridDataLink;
  friend class TCellDelegate;
  friend class TTitleHeader;
  friend class TIndicatorHeader;
  friend class TCorner;
  friend class TColumn;
  friend class TColumnTitle;
  friend class TInplaceEdit;
  friend class TDBGridModel;

  // Link events.
  void LinkActiveChanged();
  void LinkDataSetChanged();
  void LinkScrolled();
  void LinkRecordChanged(TField* field);
  void LinkEditingChanged();
  void LinkFocusControl(TField** field);

  void MakeDefaultColumns();
  void ApplyColumns();
  void FollowCursor();
  void PaintCell(QPainter* p, const QRect& rect, int modelRow, int col);
  void PaintFixedRow(QPainter* p, const QRect& rect, int modelRow);
  void PaintTitles(QPainter* p, const QRect& rect, int firstCol, int lastCol, int xOffset);
  void PaintIndicator(QPainter* p, const QRect& rect, int modelRow);
  void MoveCol(int index, int direction);
  void SelectColumn(int index);
  bool RouteMouse(QWidget* from, QEvent* e);
  QPoint ToGrid(QWidget* from, const QPointF& pos) const;
  void ResetEditText();
  // The cell editor's text was refused: it stays, selected, so that the
  // next character replaces it.
  void EditTextRefused();
  void EditorTextEdited(const QString& text);
  void WriteEditText();
  int DataRowHeight() const;
  int FrozenWidth() const;
  void UpdateHeaderSizes();
  void DropDown();
  void CloseUp(bool accept);
  // A key while a drop-down cell's list is open: Enter or Alt+Up/Down
  // takes the highlighted value, Esc closes the list without a change, Tab
  // closes it and leaves the cell; true when taken.
  bool ListKey(QKeyEvent* e);
  // Tab or Shift+Tab that moves between the cells of a row.
  bool CellTab(const QKeyEvent* e) const;

  TGridDataLink* FDataLink = nullptr;
  TDBGridModel* FModel = nullptr;
  TCellDelegate* FDelegate = nullptr;
  TTitleHeader* FTitle = nullptr;
  TIndicatorHeader* FIndicator = nullptr;
  TCorner* FCorner = nullptr;
  TInplaceEdit* FEditor = nullptr;
  TDBGridColumns FColumns{this};
  TDBGridOptions FOptions = DefaultDBGridOptions();
  bool FReadOnly = false;
  bool FDefaultDrawing = true;
  TColor FFixedColor = clBtnFace;
  QFont FTitleFont;
  bool FCtl3D = true;
  QPointer<TPopupMenu> FPopupMenu;
  int FSelectedIndex = -1;
  int FFrozen = 0;
  QString FEditText;
  bool FEditModified = false;
  bool FEditorShowing = false;
  // The editor shows its field's value as it came (a cell just entered, a
  // row moved to, a cancel or a post) or a text refused: the next
  // character replaces it.
  bool FEditFresh = false;
  bool FUpdatingData = false;
  bool FLayoutLock = false;
  bool FInColExit = false;
  bool FHadFocus = false;
  TGridCoord FPressCell;
  Qt::MouseButton FPressButton = Qt::NoButton;
  bool FTitlePress = false;
  bool FDoubleClick = false;
  int FDrawRow = -1;
  bool FSizing = false;
  int FWheelRest = 0;
  int FCoveredBottom = 0;
};

// The model of a grid: one row per record (the record being inserted
// included), one column per grid column; rows are read by record number
// without moving the cursor.
class TDBGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TDBGridModel(TDBGrid* grid);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The dataset's rows or columns changed: the view reads them anew.
  void Refresh();
  // One record's values changed.
  void RowChanged(int row);

 private:
  TDBGrid* FGrid;
  int FRows = 0;
  int FColumns = 0;
};

// The in-place editor: the field's text, its edit mask, and a button
// (ellipsis or drop-down) when the column has one.
class TInplaceEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TInplaceEdit(TDBGrid* grid);
  TDBGrid* Grid() const { return FGrid; }
  QToolButton* Button() const { return FButton; }
  // The list of a drop-down column (null while closed).
  QListWidget* List() const { return FList; }
  bool ListVisible() const;
  // Shows the button for a column: none, "..." or the drop-down arrow.
  void SetButtonKind(int kind);
  void SetText(const QString& text);
  // Selects the whole text, shown from its start.
  void SelectAllFromStart();

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  friend class TDBGrid;
  TDBGrid* FGrid;
  QToolButton* FButton;
  QListWidget* FList = nullptr;
  int FButtonKind = 0;
  bool FSetting = false;
};
