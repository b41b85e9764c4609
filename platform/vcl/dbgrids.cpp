/*
 * TDBGrid shows a dataset's records in a Qt table view and keeps the current record's row and the
 * selected column in view. A TGridDataLink passes dataset events (activation, scrolling, record
 * and layout changes) to the grid, which refreshes TDBGridModel's cached row and column counts.
 * Table cells are painted by the grid, not from the model's data: the delegate, the two headers
 * and the corner widget call PaintCell, PaintTitles and DrawCell, which read each row through
 * TRowReader. A TInplaceEdit floats over the current cell; its text is kept in FEditText and
 * FEditModified, and UpdateData writes it to the field, or to a lookup field's key fields. Keys,
 * mouse events from every part of the grid and focus changes go through KeyDown, KeyPress,
 * MouseDown and FocusLost, which move, post or cancel records.
 */
#include "platform/vcl/dbgrids.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

#include "platform/vcl/application.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/menus.h"

namespace {

// Short form of ColorToQColor, used for every color the grid paints.
QColor C(TColor c) { return ColorToQColor(c); }

// The width of the editor's button (ellipsis or drop-down arrow).
constexpr int kEditorButtonWidth = 16;

// Maps a TAlignment to Qt's horizontal alignment; any value other than right or center,
// taLeftJustify included, gives AlignLeft.
Qt::Alignment AlignmentOf(TAlignment a) {
  switch (a) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

// Only Shift, Alt and Control are carried over; other Qt modifiers such as Meta are dropped.
TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  TShiftState s;
  if (m & Qt::ShiftModifier) s |= TShiftFlag::ssShift;
  if (m & Qt::AltModifier) s |= TShiftFlag::ssAlt;
  if (m & Qt::ControlModifier) s |= TShiftFlag::ssCtrl;
  return s;
}

// A raised one-pixel edge inside a fixed cell.
void RaisedEdge(QPainter* p, const QRect& r) {
  // The lines lie on the rectangle's own border pixels: light on top and left, shadow on bottom
  // and right, so text drawn later inside adjusted(1, 1, -1, -1) leaves them intact.
  p->setPen(C(clBtnHighlight));
  p->drawLine(r.topLeft(), r.topRight());
  p->drawLine(r.topLeft(), r.bottomLeft());
  p->setPen(C(clBtnShadow));
  p->drawLine(r.bottomLeft(), r.bottomRight());
  p->drawLine(r.topRight(), r.bottomRight());
}

// The value of a masked editor: nothing when only the mask's literals are left.
QString EditorValue(const QLineEdit* e) {
  // Without a mask the text is returned as it is; with one, a text holding no letter or digit (for
  // example only a date mask's separators) counts as empty, so an untouched masked cell writes no
  // value.
  const QString text = e->text();
  if (e->inputMask().isEmpty()) return text;
  for (QChar c : text)
    if (c.isLetterOrNumber()) return text;
  return QString();
}

}  // namespace

// ---------------------------------------------------------------------------
// The grid's data link: what the dataset does, the grid follows.

class TDBGrid::TGridDataLink : public TDataLink {
 public:
  // Each override only forwards to the grid; the link keeps no state beyond the grid pointer, and
  // the grid deletes it in its destructor.
  explicit TGridDataLink(TDBGrid* grid) : FGrid(grid) {}

 protected:
  void ActiveChanged() override { FGrid->LinkActiveChanged(); }
  void DataSetChanged() override { FGrid->LinkDataSetChanged(); }
  // The distance scrolled is ignored: FollowCursor reads the current record's position again from
  // the dataset.
  void DataSetScrolled(int) override { FGrid->LinkScrolled(); }
  void RecordChanged(TField* field) override { FGrid->LinkRecordChanged(field); }
  void LayoutChanged() override { FGrid->LayoutChanged(); }
  void EditingChanged() override { FGrid->LinkEditingChanged(); }
  // The grid writes its editor text here only when something was typed or set (FEditModified).
  void UpdateData() override { FGrid->UpdateData(); }
  // The grid clears *field when it found a column for the field and took the focus.
  void FocusControl(TField** field) override { FGrid->LinkFocusControl(field); }

 private:
  TDBGrid* FGrid;
};

// ---------------------------------------------------------------------------
// Cells are drawn by the grid.

class TDBGrid::TCellDelegate : public QStyledItemDelegate {
 public:
  // Parented to the grid, so Qt deletes it together with the grid.
  explicit TCellDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // index.row() is a model row; PaintCell turns it into the grid's row and column numbering for
    // DrawCell.
    FGrid->PaintCell(p, option.rect, index.row(), index.column());
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // Width is a fixed hint; the height follows RowHeight, so a row line is counted in.
    return {64, FGrid->RowHeight()};
  }

 private:
  TDBGrid* FGrid;
};

// The title row.
class TDBGrid::TTitleHeader : public QHeaderView {
 public:
  // Qt's section clicks are off: title clicks reach the grid through its event filter and
  // RouteMouse instead.
  explicit TTitleHeader(TDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(10);
  }
  // The height is TitleHeight, which is 0 when dgTitles is off.
  QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), FGrid->TitleHeight()}; }

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override {
    p->save();
    // With firstCol equal to lastCol and no x offset, PaintTitles paints into the rect exactly as
    // Qt gives it.
    FGrid->PaintTitles(p, rect, logicalIndex, logicalIndex, 0);
    p->restore();
  }

 private:
  TDBGrid* FGrid;
};

// The indicator column and the frozen columns: they scroll with the rows
// but keep their place when the columns scroll.
class TDBGrid::TIndicatorHeader : public QHeaderView {
 public:
  // Sections are fixed; UpdateHeaderSizes sets their size to RowHeight so each header row lines up
  // with its data row.
  explicit TIndicatorHeader(TDBGrid* grid) : QHeaderView(Qt::Vertical, grid), FGrid(grid) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(4);
  }
  QSize sizeHint() const override {
    // Width covers the indicator and every visible frozen column, for example 12 plus frozen
    // widths 64 and 80 gives 156.
    return {FGrid->IndicatorWidth() + FGrid->FrozenWidth(), QHeaderView::sizeHint().height()};
  }

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override {
    p->save();
    // Paints the indicator cell and then the cells of the frozen columns for this one model row.
    FGrid->PaintFixedRow(p, rect, logicalIndex);
    p->restore();
  }

 private:
  TDBGrid* FGrid;
};

// Above the indicator: the indicator's and the frozen columns' titles.
class TDBGrid::TCorner : public QWidget {
 public:
  explicit TCorner(TDBGrid* grid) : QWidget(grid), FGrid(grid) {}

 protected:
  // The corner is shown only when both the title row and the indicator header have size (see
  // updateGeometries), so it always sits above the indicator header.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), C(FGrid->FixedColor()));
    int x = 0;
    if (FGrid->IndicatorOffset()) {
      const QRect r(0, 0, FGrid->IndicatorWidth(), height());
      TGridCanvas canvas{&p, C(FGrid->FixedColor()), FGrid->TitleFont(), C(clWindowText)};
      // Grid row 0 is the title row, so DrawCell paints the indicator's title: fixed color and,
      // with Ctl3D, a raised edge, no text.
      FGrid->DrawCell(canvas, r, 0, 0, gdFixed);
      x = r.width();
    }
    // Frozen titles start after the indicator; a nonzero x (or more than one column) makes
    // PaintTitles lay out each column at its own width.
    if (FGrid->FFrozen > 0) FGrid->PaintTitles(&p, QRect(x, 0, width() - x, height()), 0, FGrid->FFrozen - 1, x);
  }

 private:
  TDBGrid* FGrid;
};

// ---------------------------------------------------------------------------
// TColumnTitle and TColumn

QString TColumnTitle::Caption() const {
  // Priority: the caption set explicitly, then the field's DisplayLabel, then the field name; a
  // field is only found while the dataset is active.
  if (!FCaption.isEmpty()) return FCaption;
  if (TField* f = FColumn->Field()) return f->DisplayLabel();
  return FColumn->FieldName();
}

void TColumnTitle::SetCaption(const QString& caption) {
  FCaption = caption;
  Changed();
}

void TColumnTitle::SetAlignment(TAlignment a) {
  FAlignment = a;
  Changed();
}

void TColumnTitle::SetColor(TColor color) {
  FColor = color;
  Changed();
}

// Until SetFont gives the title its own copy, it follows the grid's TitleFont.
const QFont& TColumnTitle::Font() const { return FFont ? *FFont : FColumn->Grid()->TitleFont(); }

void TColumnTitle::SetFont(const QFont& font) {
  FFont = std::make_unique<QFont>(font);
  Changed();
}

void TColumnTitle::SetFontColor(TColor color) {
  FFontColor = color;
  Changed();
}

// Title changes only repaint; they never rebuild the layout.
void TColumnTitle::Changed() { FColumn->Grid()->ColumnChanged(FColumn, false); }

TColumn::TColumn(TDBGrid* grid) : FGrid(grid), FTitle(this) {}

// Linear search through the grid's columns; -1 when the column is not among them.
int TColumn::Index() const {
  for (int i = 0; i < FGrid->Columns().Count(); ++i)
    if (FGrid->Columns().Items(i) == this) return i;
  return -1;
}

// A new field name is a layout change: LayoutChanged rebuilds columns and model.
void TColumn::SetFieldName(const QString& name) {
  FFieldName = name;
  FGrid->ColumnChanged(this, true);
}

// Null without a dataset, while it is inactive, or with an empty field name; FindField may also
// find nothing.
TField* TColumn::Field() const {
  TDataSet* ds = FGrid->DataSet();
  return ds && ds->Active() && !FFieldName.isEmpty() ? ds->FindField(FFieldName) : nullptr;
}

// A negative FWidth means the width is computed: DisplayWidth in '0' characters plus 4, e.g. 10
// characters at 7 px each give 74, widened to the title's width when titles are shown; 64 when
// there is no field.
int TColumn::Width() const {
  if (FWidth >= 0) return FWidth;
  const QFontMetrics fm(Font());
  int w = 64;
  if (TField* f = Field()) w = f->DisplayWidth() * fm.horizontalAdvance(QLatin1Char('0')) + 4;
  if (FGrid->Options().testFlag(dgTitles)) w = std::max(w, TitleWidth());
  return w;
}

// A '~' splits the caption into lines; the widest line counts. With a 50-pixel line this gives 56
// with Ctl3D and 54 without.
int TColumn::TitleWidth() const {
  const QFontMetrics fm(FTitle.Font());
  int w = 0;
  for (const QString& line : FTitle.Caption().split(QLatin1Char('~'))) w = std::max(w, fm.horizontalAdvance(line));
  // 2 pixels inside the cell, and a pixel more inside a raised edge.
  return w + 2 * (FGrid->Ctl3D() ? 3 : 2);
}

void TColumn::WidenToTitle() {
  // Only widens; SetWidth makes the width fixed from then on, so it no longer follows the font or
  // the field.
  if (FGrid->Options().testFlag(dgTitles) && Width() < TitleWidth()) SetWidth(TitleWidth());
}

// Room the text needs in the editor: text width, 5 pixels, the column line and the button.
// Example: 40-pixel text with column lines and an ellipsis button gives 40 + 5 + 1 + 16 = 62;
// empty text gives 0.
int TColumn::WidthFor(const QString& text) const {
  if (text.isEmpty()) return 0;
  // The editor stands inside the cell's line.
  const int line = FGrid->Options().testFlag(dgColLines) ? 1 : 0;
  return QFontMetrics(Font()).horizontalAdvance(text) + 5 + line + (HasButton() ? kEditorButtonWidth : 0);
}

void TColumn::SetWidth(int width) {
  // Negative widths become 0; any width set here stops the automatic width of Width().
  FWidth = std::max(width, 0);
  FGrid->ColumnChanged(this, true);
}

void TColumn::SetColor(TColor color) {
  FColor = color;
  Changed();
}

// Follows the grid's font until SetFont gives the column its own copy.
const QFont& TColumn::Font() const { return FFont ? *FFont : FGrid->font(); }

void TColumn::SetFont(const QFont& font) {
  FFont = std::make_unique<QFont>(font);
  Changed();
}

void TColumn::SetFontColor(TColor color) {
  FFontColor = color;
  Changed();
}

TAlignment TColumn::Alignment() const {
  // A negative FAlignment means none was set, so the field's alignment applies, or left without a
  // field.
  if (FAlignment >= 0) return TAlignment(FAlignment);
  TField* f = Field();
  return f ? f->Alignment() : taLeftJustify;
}

void TColumn::SetAlignment(TAlignment a) {
  FAlignment = int(a);
  Changed();
}

void TColumn::SetReadOnly(bool value) {
  FReadOnly = value;
  Changed();
}

void TColumn::SetButtonStyle(TColumnButtonStyle style) {
  FButtonStyle = style;
  Changed();
}

void TColumn::SetVisible(bool value) {
  FVisible = value;
  FGrid->ColumnChanged(this, true);
}

// Only the automatic button style drops down, and only for a non-empty pick list or a lookup
// field.
bool TColumn::HasDropDown() const {
  if (FButtonStyle != TColumnButtonStyle::cbsAuto) return false;
  TField* f = Field();
  return !FPickList.isEmpty() || (f && f->Lookup());
}

// An ellipsis column always has a button; an automatic one only when it drops down.
bool TColumn::HasButton() const { return FButtonStyle == TColumnButtonStyle::cbsEllipsis || HasDropDown(); }

void TColumn::Changed() { FGrid->ColumnChanged(this, false); }

TColumn* TDBGridColumns::Add() {
  // The first explicit column discards the columns made from the dataset's fields, so the
  // collection then holds only explicit columns.
  if (FDefault) {
    FItems.clear();
    FDefault = false;
  }
  FItems.push_back(std::make_unique<TColumn>(FGrid));
  TColumn* c = FItems.back().get();
  FGrid->ColumnChanged(c, true);
  return c;
}

// Leaves the list empty, and LayoutChanged then makes default columns again from the dataset's
// fields.
void TDBGridColumns::Clear() {
  FItems.clear();
  FDefault = false;
  FGrid->LayoutChanged();
}

// ---------------------------------------------------------------------------
// TDBGridModel

TDBGridModel::TDBGridModel(TDBGrid* grid) : QAbstractTableModel(grid), FGrid(grid) {}

// A flat table: no index has children.
int TDBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TDBGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FColumns; }

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  // Bounds are checked against the cached counts, not the dataset, so the model agrees with what
  // the view was last told.
  if (!index.isValid() || index.row() >= FRows || index.column() >= FColumns) return {};
  TColumn* column = FGrid->Columns().Items(index.column());
  if (!column) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      TField* f = column->Field();
      if (!f) return QString();
      // The reader positions the dataset on this row while the field is read; it must outlive the
      // field read below it in this block.
      TDBGrid::TRowReader row(FGrid, index.row());
      // Display text for showing, the field's Text for editing.
      return role == Qt::DisplayRole ? TDBGrid::CellText(f) : f->Text();
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(AlignmentOf(column->Alignment()) | Qt::AlignVCenter);
    default:
      return {};
  }
}

// Only column captions; the vertical header paints itself through PaintFixedRow.
QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    TColumn* c = FGrid->Columns().Items(section);
    return c ? c->Title().Caption() : QVariant();
  }
  return {};
}

// Cells are never editable through Qt; editing goes through TInplaceEdit.
Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TDBGridModel::Refresh() {
  TDataSet* ds = FGrid->LinkActive() ? FGrid->DataSet() : nullptr;
  // While inserting, the new record takes an extra row: 10 records in dsInsert give 11 rows.
  const int rows = ds ? ds->RecordCount() + (ds->State() == dsInsert ? 1 : 0) : 0;
  const int columns = FGrid->Columns().Count();
  // Unchanged counts only repaint every cell; changed counts reset the model so the view rereads
  // its size.
  if (rows == FRows && columns == FColumns) {
    if (rows > 0 && columns > 0) emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
    return;
  }
  beginResetModel();
  FRows = rows;
  FColumns = columns;
  endResetModel();
}

void TDBGridModel::RowChanged(int row) {
  // Rows outside the cached range are ignored.
  if (row >= 0 && row < FRows && FColumns > 0) emit dataChanged(index(row, 0), index(row, FColumns - 1));
}

// ---------------------------------------------------------------------------
// TInplaceEdit

namespace {
// Which button the editor shows; ShowEditor picks one from the column's button style.
enum { kNoButton = 0, kEllipsis = 1, kDropDown = 2 };
}

// The editor lives in the viewport, so visualRect coordinates place it directly; its button takes
// no focus, so the line edit keeps the keys.
TInplaceEdit::TInplaceEdit(TDBGrid* grid) : QLineEdit(grid->viewport()), FGrid(grid), FButton(new QToolButton(this)) {
  setFrame(false);
  FButton->setCursor(Qt::ArrowCursor);
  FButton->setFocusPolicy(Qt::NoFocus);
  FButton->hide();
  // The ellipsis calls EditButtonClick; the drop-down button toggles the list, closing it without
  // taking its item.
  connect(FButton, &QToolButton::clicked, this, Guard([this] {
            if (FButtonKind == kEllipsis)
              FGrid->EditButtonClick();
            else if (ListVisible())
              FGrid->CloseUp(false);
            else
              FGrid->DropDown();
          }));
  // Ignored while FSetting is set, so text the grid puts in never counts as typed.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!FSetting) FGrid->EditorTextEdited(text);
  });
  hide();
}

// FList is made on the first DropDown, and stays null until then.
bool TInplaceEdit::ListVisible() const { return FList && FList->isVisible(); }

// The right text margin keeps text from running under the button; the button sits at the right
// edge at full height. resizeEvent calls this again so it follows the width.
void TInplaceEdit::SetButtonKind(int kind) {
  FButtonKind = kind;
  FButton->setText(kind == kEllipsis ? QStringLiteral("...") : QString());
  FButton->setArrowType(kind == kDropDown ? Qt::DownArrow : Qt::NoArrow);
  FButton->setVisible(kind != kNoButton);
  const int w = kind != kNoButton ? kEditorButtonWidth : 0;
  setTextMargins(0, 0, w, 0);
  FButton->setGeometry(width() - w, 0, w, height());
}

// Selecting from the end back to 0 leaves the cursor at 0: for "abc" this is setSelection(3, -3).
void TInplaceEdit::SelectAllFromStart() {
  // The cursor at the start: a text wider than the cell shows its beginning.
  setSelection(int(text().size()), -int(text().size()));
}

void TInplaceEdit::SetText(const QString& text) {
  // FSetting keeps the textEdited handler from marking the value modified.
  FSetting = true;
  setText(text);
  FSetting = false;
}

bool TInplaceEdit::event(QEvent* e) {
  // Tab moves between the grid's cells, not out of the grid.
  if (e->type() == QEvent::KeyPress && FGrid->CellTab(static_cast<QKeyEvent*>(e))) {
    // Handled here before QWidget's focus chain takes Tab; keyPressEvent sees it as a grid key and
    // passes it to the grid.
    keyPressEvent(static_cast<QKeyEvent*>(e));
    return true;
  }
  // A double click in the cell's text is the grid's double click (the click
  // before it opened this editor over the cell).
  if (e->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    // The line edit handles the double click first, then the grid's DblClick runs.
    const bool handled = QLineEdit::event(e);
    Guard([this] { FGrid->DblClick(); })();
    return handled;
  }
  return QLineEdit::event(e);
}

void TInplaceEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  // Places the button again for the new size.
  SetButtonKind(FButtonKind);
}

// Order: the EditorKeyDown hook, the open list's keys, Ctrl+Enter for an ellipsis, the grid's
// keys, KeyDown and OnKeyDown, and last the line edit's own typing.
void TInplaceEdit::keyPressEvent(QKeyEvent* e) {
  try {
    if (FGrid->EditorKeyDown(e)) return;
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    // With the list open, ListKey takes Enter, Esc, Alt+arrows and Tab; plain Up and Down move the
    // list's current item instead of the row.
    if (ListVisible()) {
      if (FGrid->ListKey(e)) return;
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        QApplication::sendEvent(FList, e);
        return;
      }
    }
    if (FButtonKind == kEllipsis && key == Qt::Key_Return && (mods & Qt::ControlModifier)) {
      FGrid->EditButtonClick();
      return;
    }
    // Keys of the grid: rows, tabs, Esc, Enter, Insert, Ctrl+Delete, F2.
    const bool atStart = cursorPosition() == 0 && !hasSelectedText();
    // Both only count without a selection. With dgAlwaysShowEditor, Right with the caret after
    // "abc" at position 3 moves to the next column; inside the text it moves the caret.
    const bool atEnd = cursorPosition() == text().size() && !hasSelectedText();
    const bool always = FGrid->Options().testFlag(dgAlwaysShowEditor);
    const bool gridKey =
        key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
        key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Return ||
        key == Qt::Key_Enter || key == Qt::Key_F2 || (key == Qt::Key_Insert && mods == Qt::NoModifier) ||
        (key == Qt::Key_Delete && (mods & Qt::ControlModifier)) || (key == Qt::Key_Left && always && atStart) ||
        (key == Qt::Key_Right && always && atEnd) || ((key == Qt::Key_Home || key == Qt::Key_End) && (mods & Qt::ControlModifier));
    if (gridKey) {
      // The grid's keyPressEvent runs KeyDown and KeyPress for the key.
      FGrid->keyPressEvent(e);
      return;
    }
    // The grid's key events see the editor's keys too. Left, Right, Home and
    // End that are not the grid's move the caret: the grid's handler hears
    // them, but its column moves must not take them.
    int k = key;
    const bool caretKey = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
    if (!caretKey)
      FGrid->KeyDown(k, ShiftOf(mods));
    else if (FGrid->OnKeyDown)
      FGrid->OnKeyDown(FGrid, k, ShiftOf(mods));
    // A handler that set the key to 0 swallows it.
    if (k == 0) return;
    const QString typed = FieldKeyText(e, FGrid->SelectedField());
    // Only printable text without Ctrl or Alt is typed as a character.
    const bool character = !typed.isEmpty() && typed[0].unicode() >= 32 && !(mods & (Qt::ControlModifier | Qt::AltModifier));
    if (character) {
      QChar ch = typed[0];
      // OnKeyPress may change the character or null it; a null character is dropped.
      if (FGrid->OnKeyPress) FGrid->OnKeyPress(FGrid, ch);
      if (ch.isNull()) return;
      // CanEditModify also puts the dataset into edit state, so typing starts editing the record;
      // when it cannot, the key only beeps.
      if (!FGrid->CanEditModify()) {
        QApplication::beep();
        return;
      }
      // The first character typed into a cell just entered replaces its
      // value, whatever took the selection away meanwhile.
      if (FGrid->FEditFresh) selectAll();
      FGrid->FEditFresh = false;
      // A copy of the event carrying ch, so a character replaced by OnKeyPress is the one
      // inserted.
      QKeyEvent changed(e->type(), key, mods, QString(ch), e->isAutoRepeat(), ushort(e->count()));
      QLineEdit::keyPressEvent(&changed);
      return;
    }
    const bool changes = key == Qt::Key_Backspace || key == Qt::Key_Delete || e->matches(QKeySequence::Paste) ||
                         e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo);
    // Keys that change the text need the same permission as typing; copying and caret keys do not.
    if (changes && !FGrid->CanEditModify()) {
      QApplication::beep();
      return;
    }
    // A caret key, a selection or a deletion: the user works on the text as it stands.
    FGrid->FEditFresh = false;
    QLineEdit::keyPressEvent(e);
  } catch (const std::exception& ex) {
    // Exceptions from dataset calls are handed to Application instead of leaving the Qt event
    // handler.
    Application->HandleException(ex);
  }
}

void TInplaceEdit::contextMenuEvent(QContextMenuEvent* e) {
  // The grid's own popup menu comes first; the edit menu shows only when ShowPopupMenu shows none.
  if (ShowPopupMenu(FGrid->PopupMenu(), e->globalPos())) return;
  TEditMenuState state;
  state.CanUndo = isUndoAvailable();
  state.HasSelection = hasSelectedText();
  state.CanModify = !isReadOnly();
  state.CanPaste = QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasText();
  state.HasText = !text().isEmpty();
  // Wraps a text-changing action: it runs only when CanEditModify allows (starting the edit), and
  // the text afterwards is recorded as edited.
  const auto modify = [this](void (QLineEdit::*op)()) {
    return [this, op] {
      if (!FGrid->CanEditModify()) return;
      (this->*op)();
      FGrid->EditorTextEdited(text());
    };
  };
  TEditMenuOps ops;
  ops.Undo = modify(&QLineEdit::undo);
  ops.Cut = modify(&QLineEdit::cut);
  ops.Copy = [this] { copy(); };
  ops.Paste = modify(&QLineEdit::paste);
  ops.Delete = modify(&QLineEdit::del);
  ops.SelectAll = [this] { selectAll(); };
  // The menu is owned here and deleted once exec returns.
  std::unique_ptr<QMenu> menu(CreateEditMenu(this, state, ops));
  menu->exec(e->globalPos());
}

void TInplaceEdit::mousePressEvent(QMouseEvent* e) {
  // A click into the cell's text places the caret where the user wants it.
  FGrid->FEditFresh = false;
  QLineEdit::mousePressEvent(e);
}

void TInplaceEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // Focus in the editor counts as entering the grid; GridEntered fires OnEnter once per entry.
  Guard([this] { FGrid->GridEntered(); })();
}

void TInplaceEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  QWidget* next = QApplication::focusWidget();
  // Focus going to the grid or the drop-down list stays inside the grid; anything else may leave
  // it and post the record.
  if (next != FGrid && next != FList) Guard([&] { FGrid->FocusLost(next); })();
}

// ---------------------------------------------------------------------------
// TDBGrid: making and linking

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), FDataLink(new TGridDataLink(this)), FModel(new TDBGridModel(this)) {
  // The grid's font at construction becomes the title font until SetTitleFont changes it.
  FTitleFont = font();
  FTitle = new TTitleHeader(this);
  FIndicator = new TIndicatorHeader(this);
  setHorizontalHeader(FTitle);
  setVerticalHeader(FIndicator);
  FDelegate = new TCellDelegate(this);
  setItemDelegate(FDelegate);
  setModel(FModel);
  setShowGrid(false);
  // Qt's selection is off; the selected look comes from CurrentRow and FSelectedIndex in
  // PaintCell.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setCornerButtonEnabled(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Scrolling per item makes the vertical scroll bar's value a row index, which FollowCursor and
  // updateGeometries rely on.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setFocusPolicy(Qt::StrongFocus);
  // No automatic scrolling while dragging, so rows move only with the current record.
  setAutoScroll(false);
  FCorner = new TCorner(this);
  FEditor = new TInplaceEdit(this);
  setTabKeyNavigation(true);
  // Every part of the grid reports the mouse moving over it, button held
  // or not.
  for (QWidget* part : {viewport(), FTitle->viewport(), FIndicator->viewport(), static_cast<QWidget*>(FCorner)}) {
    part->setMouseTracking(true);
    // The filter hands these parts' mouse events to RouteMouse.
    part->installEventFilter(this);
  }
  // A title border dragged by the user stores the new width as the column's fixed width;
  // FLayoutLock ignores the resizes ApplyColumns itself makes.
  connect(FTitle, &QHeaderView::sectionResized, this, Guard([this](int logical, int, int size) {
            if (FLayoutLock) return;
            if (TColumn* c = FColumns.Items(logical)) {
              c->FWidth = size;
              PlaceEditor();
              ColWidthsChanged();
            }
          }));
  // Header visibility and row height are set before the first layout.
  UpdateHeaderSizes();
}

TDBGrid::~TDBGrid() {
  // The link leaves its data source before the grid deletes it.
  FDataLink->SetDataSource(nullptr);
  delete FDataLink;
}

void TDBGrid::SetDataSource(TDataSource* source) {
  // Setting the same source does nothing; a new one rebuilds the layout for its fields.
  if (source == DataSource()) return;
  FDataLink->SetDataSource(source);
  LinkActiveChanged();
}

TDataSource* TDBGrid::DataSource() const { return FDataLink->DataSource(); }

TDataSet* TDBGrid::DataSet() const { return FDataLink->DataSet(); }

// Needs both an active link and a dataset.
bool TDBGrid::LinkActive() const { return FDataLink->Active() && DataSet(); }

void TDBGrid::SetOptions(TDBGridOptions options) {
  // Whole-row selection has no single cell to edit, so editing and the always-shown editor are
  // removed from the options.
  if (options.testFlag(dgRowSelect)) options &= ~(TDBGridOptions(dgEditing) | dgAlwaysShowEditor);
  FOptions = options;
  if (!options.testFlag(dgEditing)) HideEditor();
  LayoutChanged();
}

void TDBGrid::SetReadOnly(bool value) {
  FReadOnly = value;
  FDataLink->SetReadOnly(value);
  // Reopening applies the new read-only state to an editor already shown.
  if (FEditorShowing) ShowEditor();
}

void TDBGrid::SetFixedColor(TColor color) {
  FFixedColor = color;
  viewport()->update();
  FTitle->viewport()->update();
  FIndicator->viewport()->update();
  FCorner->update();
}

void TDBGrid::SetTitleFont(const QFont& font) {
  FTitleFont = font;
  LayoutChanged();
}

void TDBGrid::SetCtl3D(bool value) {
  FCtl3D = value;
  // Repaints every part through SetFixedColor, so the raised edges appear or go.
  SetFixedColor(FFixedColor);
}

// Layout changes rebuild; other changes repaint every part and refresh an open editor's font,
// alignment and button.
void TDBGrid::ColumnChanged(TColumn*, bool layout) {
  if (layout) {
    LayoutChanged();
    return;
  }
  viewport()->update();
  FTitle->viewport()->update();
  FIndicator->viewport()->update();
  FCorner->update();
  if (FEditorShowing) ShowEditor();
}

void TDBGrid::MakeDefaultColumns() {
  // Fills FItems directly so no ColumnChanged runs per column; one column per visible field.
  // Without a dataset the list stays empty, marked default.
  FColumns.FItems.clear();
  FColumns.FDefault = true;
  TDataSet* ds = LinkActive() ? DataSet() : nullptr;
  if (!ds) return;
  for (TField* f : ds->FieldList()) {
    if (!f->Visible()) continue;
    auto c = std::make_unique<TColumn>(this);
    c->FFieldName = f->FieldName();
    FColumns.FItems.push_back(std::move(c));
  }
}

void TDBGrid::LayoutChanged() {
  // Ignored while ApplyColumns runs. Default or empty columns are made again each time, so they
  // follow the dataset's fields.
  if (FLayoutLock) return;
  if (FColumns.FDefault || FColumns.FItems.empty()) MakeDefaultColumns();
  ApplyColumns();
}

void TDBGrid::ApplyColumns() {
  // The lock holds for the whole run and Unlock releases it even on an exception; it blocks nested
  // LayoutChanged calls and the sectionResized handler.
  FLayoutLock = true;
  struct Unlock {
    TDBGrid* g;
    ~Unlock() { g->FLayoutLock = false; }
  } unlock{this};
  FModel->Refresh();
  RowsChanged();
  SetColumnAttributes();
  const int n = FColumns.Count();
  // Keeps the selection within the columns; with none it becomes -1.
  if (FSelectedIndex >= n) FSelectedIndex = n - 1;
  // One column may be frozen whole; of more, one stays free.
  FFrozen = std::clamp(FFrozen, 0, n > 1 ? n - 1 : n);
  for (int i = 0; i < n; ++i) {
    TColumn* c = FColumns.Items(i);
    // Frozen columns are hidden in the table; the indicator header paints them instead.
    const bool shown = c->Visible() && i >= FFrozen;
    setColumnHidden(i, !shown);
    if (shown) FTitle->resizeSection(i, c->Width());
  }
  FTitle->setSectionResizeMode(FOptions.testFlag(dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
  UpdateHeaderSizes();
  // A frozen or hidden selection moves to the first visible unfrozen column, or -1 when there is
  // none.
  if (FSelectedIndex < FFrozen || (FColumns.Items(FSelectedIndex) && !FColumns.Items(FSelectedIndex)->Visible())) {
    FSelectedIndex = -1;
    for (int i = FFrozen; i < n; ++i)
      if (FColumns.Items(i)->Visible()) {
        FSelectedIndex = i;
        break;
      }
  }
  // Scrolls to the current cell and places the editor for the new layout.
  FollowCursor();
  viewport()->update();
  FCorner->update();
}

void TDBGrid::UpdateHeaderSizes() {
  FTitle->setVisible(FOptions.testFlag(dgTitles));
  // The indicator header shows when either the indicator or frozen columns take width.
  FIndicator->setVisible(IndicatorWidth() + FrozenWidth() > 0);
  // Header rows take RowHeight so they line up with the table's rows.
  FIndicator->setDefaultSectionSize(RowHeight());
  updateGeometries();
}

void TDBGrid::SetColumnAttributes() {}

void TDBGrid::ColWidthsChanged() {}

void TDBGrid::SetFrozenCount(int count) {
  FFrozen = std::max(count, 0);
  LayoutChanged();
}

// Sum of the visible frozen columns' widths, the same walk PaintFixedRow and MouseCoord make.
int TDBGrid::FrozenWidth() const {
  int w = 0;
  for (int i = 0; i < FFrozen && i < FColumns.Count(); ++i)
    if (FColumns.Items(i)->Visible()) w += FColumns.Items(i)->Width();
  return w;
}

int TDBGrid::IndicatorWidth() const { return FOptions.testFlag(dgIndicator) ? 12 : 0; }

// Font height plus 3; RowHeight adds a pixel for the row line, so a 16-pixel font gives 19 and 20.
int TDBGrid::DataRowHeight() const { return QFontMetrics(font()).height() + 3; }

int TDBGrid::RowHeight() const { return DataRowHeight() + (FOptions.testFlag(dgRowLines) ? 1 : 0); }

int TDBGrid::TitleHeight() const {
  // No title row, no height.
  if (!FOptions.testFlag(dgTitles)) return 0;
  return QFontMetrics(FTitleFont).height() + 4;
}

// ---------------------------------------------------------------------------
// Following the dataset

void TDBGrid::LinkActiveChanged() {
  // An inactive link hides the editor; the layout is rebuilt for the fields now present.
  if (!LinkActive()) HideEditor();
  LayoutChanged();
}

void TDBGrid::LinkDataSetChanged() {
  FModel->Refresh();
  RowsChanged();
  FollowCursor();
  // While the grid writes its own text, the dataset's notifications must not replace that text.
  if (!FUpdatingData) ResetEditText();
  viewport()->update();
  FIndicator->viewport()->update();
}

void TDBGrid::LinkScrolled() {
  FollowCursor();
  if (!FUpdatingData) ResetEditText();
  viewport()->update();
  FIndicator->viewport()->update();
}

void TDBGrid::LinkRecordChanged(TField* field) {
  RowsChanged();
  // Only the current record's row is repainted.
  InvalidateRow(CurrentRow());
  if (FUpdatingData) return;
  // A lookup cell shows its key field's record: a new key, a new text.
  TField* selected = SelectedField();
  // A null field means the whole record changed. A lookup cell also reloads when one of its key
  // fields (KeyFields, split by SplitFieldNames) changes, compared without case.
  const bool shown = !field || field == selected ||
                     (selected && selected->Lookup() &&
                      SplitFieldNames(selected->KeyFields()).contains(field->FieldName(), Qt::CaseInsensitive));
  if (shown) ResetEditText();
}

void TDBGrid::LinkEditingChanged() {
  FIndicator->viewport()->update();
  InvalidateRow(CurrentRow());
}

void TDBGrid::LinkFocusControl(TField** field) {
  if (!field || !*field) return;
  for (int i = 0; i < FColumns.Count(); ++i)
    if (FColumns.Items(i)->Field() == *field && i >= FFrozen) {
      SelectColumn(i);
      setFocus(Qt::OtherFocusReason);
      *field = nullptr;
      return;
    }
}

int TDBGrid::CurrentRow() const {
  TDataSet* ds = LinkActive() ? DataSet() : nullptr;
  if (!ds) return -1;
  // RecNo counts from 1, model rows from 0; -1 without an active dataset.
  return ds->RecNo() - 1;
}

int TDBGrid::Row() const {
  const int row = CurrentRow();
  // The grid's row numbering, with the title row counted in by TitleOffset.
  return row < 0 ? -1 : row + TitleOffset();
}

// Maps a model row to a record index: -2 outside the rows or without a dataset, -1 for the insert
// row, later rows one lower. Inserting at 3: row 3 gives -1, row 5 gives 4, row 2 gives 2.
int TDBGrid::RecordIndexOfRow(int row) const {
  TDataSet* ds = LinkActive() ? DataSet() : nullptr;
  if (!ds || row < 0 || row >= FModel->rowCount()) return -2;
  const int insert = ds->InsertRowIndex();
  if (insert < 0) return row;
  if (row == insert) return -1;
  return row > insert ? row - 1 : row;
}

TDBGrid::TRowReader::TRowReader(const TDBGrid* grid, int row) {
  const int index = grid->RecordIndexOfRow(row);
  // Only real records open a row scope; the insert row is read without repositioning the dataset.
  if (index >= 0) FScope = std::make_unique<TDataSet::TRowScope>(grid->DataSet(), index);
}

TDBGrid::TRowReader::~TRowReader() = default;

void TDBGrid::FollowCursor() {
  const int row = CurrentRow();
  // The editor widget hides, but FEditorShowing stays set, so PlaceEditor shows it again once
  // there is a cell.
  if (row < 0 || row >= FModel->rowCount() || FSelectedIndex < 0) {
    if (FEditorShowing) FEditor->hide();
    return;
  }
  const QModelIndex index = FModel->index(row, FSelectedIndex);
  // Moves Qt's current index without touching any selection.
  if (selectionModel()) selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  if (!isVisible()) {
    // Not laid out yet: showing brings the row into view.
  } else if (FOptions.testFlag(dgRowSelect)) {
    // The row comes into view; the columns stay where they are.
    QScrollBar* bar = verticalScrollBar();
    // Whole rows that fit, at least 1. With 200 pixels and 20-pixel rows, 10 fit; row 25 below a
    // top of 10 sets the top to 16.
    const int shown = std::max(viewport()->height() / std::max(RowHeight(), 1), 1);
    if (row < bar->value())
      bar->setValue(row);
    else if (row >= bar->value() + shown)
      bar->setValue(row - shown + 1);
  } else {
    scrollTo(index);
  }
  if (isVisible() && FCoveredBottom > 0) {
    // The row comes above the part of the rows another window covers.
    QScrollBar* bar = verticalScrollBar();
    // Rows above the covered part: 200 pixels, 60 covered and 20-pixel rows leave 7; row 30 with
    // top 20 sets the top to 24, after widening the range if its maximum is too small.
    const int room = std::max((viewport()->height() - FCoveredBottom) / std::max(RowHeight(), 1), 1);
    if (row >= bar->value() + room) {
      if (bar->maximum() < row - room + 1) updateGeometries();
      bar->setValue(row - room + 1);
    }
  }
  PlaceEditor();
}

void TDBGrid::SetCoveredBottom(int Pixels) {
  // At least one row's height always stays uncovered.
  Pixels = std::clamp(Pixels, 0, std::max(viewport()->height() - RowHeight(), 0));
  if (Pixels == FCoveredBottom) return;
  FCoveredBottom = Pixels;
  updateGeometries();
  FollowCursor();
}

// ---------------------------------------------------------------------------
// Drawing

QString TDBGrid::CellText(TField* field) { return field ? field->DisplayText() : QString(); }

bool TDBGrid::Focused() const {
  // Focus in the editor counts as the grid's.
  const QWidget* f = QApplication::focusWidget();
  return f && (f == this || f == FEditor);
}

void TDBGrid::PaintCell(QPainter* p, const QRect& rect, int modelRow, int col) {
  TColumn* column = FColumns.Items(col);
  if (!column) return;
  const bool current = modelRow == CurrentRow();
  TGridDrawState state;
  // Selected when on the current row and either rows are selected whole or this is the selected
  // column; focused only for the selected column while the grid has focus.
  if (current && (FOptions.testFlag(dgRowSelect) || col == FSelectedIndex)) {
    state |= gdSelected;
    if (col == FSelectedIndex && Focused()) state |= gdFocused;
  }
  if (col < FFrozen) state |= gdFixed;
  QRect cell = rect;
  // The cell gives up its right and bottom pixel to the silver lines drawn after it.
  if (FOptions.testFlag(dgColLines)) cell.setRight(cell.right() - 1);
  if (FOptions.testFlag(dgRowLines)) cell.setBottom(cell.bottom() - 1);
  TGridCanvas canvas{p, C(column->Color()), column->Font(), C(column->FontColor())};
  {
    // No clip per cell: texts drawn in a rectangle are cut to it anyway, and
    // clipping every cell costs a tenth of the paint.
    p->save();
    // The reader positions the dataset on this row while DrawCell reads fields; FDrawRow names the
    // row only during the draw.
    TRowReader reader(this, modelRow);
    FDrawRow = modelRow;
    // DrawCell takes the grid's numbering: indicator column and title row counted in.
    DrawCell(canvas, cell, col + IndicatorOffset(), modelRow + TitleOffset(), state);
    FDrawRow = -1;
    p->restore();
  }
  p->setPen(C(clSilver));
  if (FOptions.testFlag(dgColLines)) p->drawLine(rect.topRight(), rect.bottomRight());
  if (FOptions.testFlag(dgRowLines)) p->drawLine(rect.bottomLeft(), rect.bottomRight());
}

void TDBGrid::PaintFixedRow(QPainter* p, const QRect& rect, int modelRow) {
  int x = rect.left();
  if (IndicatorOffset()) {
    // The indicator comes first, then each visible frozen column at its width, as FrozenWidth
    // counts them.
    PaintIndicator(p, QRect(x, rect.top(), IndicatorWidth(), rect.height()), modelRow);
    x += IndicatorWidth();
  }
  for (int i = 0; i < FFrozen && i < FColumns.Count(); ++i) {
    TColumn* c = FColumns.Items(i);
    if (!c->Visible()) continue;
    PaintCell(p, QRect(x, rect.top(), c->Width(), rect.height()), modelRow, i);
    x += c->Width();
  }
}

void TDBGrid::PaintIndicator(QPainter* p, const QRect& rect, int modelRow) {
  QRect r = rect;
  // The indicator gives up its bottom pixel to the row line.
  if (FOptions.testFlag(dgRowLines)) r.setBottom(r.bottom() - 1);
  TGridCanvas canvas{p, C(FFixedColor), font(), C(clWindowText)};
  DrawCell(canvas, r, 0, modelRow + TitleOffset(), gdFixed);
  p->setPen(C(clSilver));
  if (FOptions.testFlag(dgRowLines)) p->drawLine(rect.bottomLeft(), rect.bottomRight());
}

// Hidden columns are skipped without moving x; each visible one advances x by its width.
void TDBGrid::PaintTitles(QPainter* p, const QRect& rect, int firstCol, int lastCol, int xOffset) {
  int x = rect.left();
  for (int col = firstCol; col <= lastCol; ++col) {
    TColumn* c = FColumns.Items(col);
    if (!c || !c->Visible()) continue;
    const QRect r = firstCol == lastCol && xOffset == 0 ? rect : QRect(x, rect.top(), c->Width(), rect.height());
    TGridCanvas canvas{p, C(FFixedColor), c->Title().Font(), C(c->Title().FontColor())};
    DrawCell(canvas, r, col + IndicatorOffset(), 0, gdFixed);
    x += r.width();
  }
}

void TDBGrid::DrawCell(TGridCanvas& Canvas, const QRect& Rect, int ACol, int ARow, TGridDrawState State) {
  QPainter* p = Canvas.Painter;
  const int dataCol = ACol - IndicatorOffset();
  // Three kinds of cell, by the grid's numbering: title row, indicator column, data cell.
  if (ARow < TitleOffset()) {
    // A title cell: the indicator's, or a column's with its caption inside
    // a raised edge.
    p->fillRect(Rect, Canvas.Brush);
    if (FCtl3D) RaisedEdge(p, Rect);
    if (dataCol >= 0) DrawTitleText(*p, FCtl3D ? Rect.adjusted(1, 1, -1, -1) : Rect, FColumns.Items(dataCol));
    return;
  }
  if (dataCol < 0) {
    // The indicator: the current record's state.
    p->fillRect(Rect, Canvas.Brush);
    if (FCtl3D) RaisedEdge(p, Rect);
    // Only the current record's row gets a mark.
    if (ARow - TitleOffset() != CurrentRow()) return;
    TDataSet* ds = DataSet();
    const QPoint c = Rect.center();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    p->setBrush(Qt::black);
    // Inserting draws a star of four lines, editing an I-beam, browsing a triangle pointing right.
    if (ds && ds->State() == dsInsert) {
      p->setPen(QPen(Qt::black, 1));
      p->drawLine(c + QPoint(-3, 0), c + QPoint(3, 0));
      p->drawLine(c + QPoint(0, -3), c + QPoint(0, 3));
      p->drawLine(c + QPoint(-2, -2), c + QPoint(2, 2));
      p->drawLine(c + QPoint(-2, 2), c + QPoint(2, -2));
    } else if (ds && ds->State() == dsEdit) {
      p->setPen(QPen(Qt::black, 1));
      p->drawLine(c + QPoint(0, -4), c + QPoint(0, 4));
      p->drawLine(c + QPoint(-2, -4), c + QPoint(2, -4));
      p->drawLine(c + QPoint(-2, 4), c + QPoint(2, 4));
    } else {
      p->drawPolygon(QPolygon({c + QPoint(-2, -4), c + QPoint(2, 0), c + QPoint(-2, 4)}));
    }
    return;
  }
  TColumn* column = FColumns.Items(dataCol);
  if (!column) return;
  // Frozen cells take the fixed color and the grid's font instead of the column's.
  if (State.testFlag(gdFixed)) {
    Canvas.Brush = C(FFixedColor);
    Canvas.Font = font();
    Canvas.FontColor = C(clWindowText);
  }
  // Highlighted only when selected and the selection shows (always, or with focus), and not under
  // an open editor, whose own background shows there; whole-row selection always highlights.
  const bool highlight = State.testFlag(gdSelected) &&
                         (FOptions.testFlag(dgAlwaysShowSelection) || Focused()) &&
                         (FOptions.testFlag(dgRowSelect) || !(FEditorShowing && State.testFlag(gdFocused)));
  if (highlight) {
    Canvas.Brush = C(clHighlight);
    Canvas.FontColor = C(clHighlightText);
  }
  if (!isEnabled()) Canvas.FontColor = C(clGrayText);
  // The default text goes first and the OnDrawColumnCell handler draws over it.
  if (FDefaultDrawing) DefaultDrawColumnCell(Canvas, Rect, dataCol, column, State);
  DrawColumnCell(Canvas, Rect, dataCol, column, State);
  // The dotted focus frame is left out while the editor covers the cell.
  if (State.testFlag(gdFocused) && FDefaultDrawing && !FOptions.testFlag(dgRowSelect) && Focused() &&
      !FEditorShowing) {
    QPen pen(Canvas.FontColor, 1, Qt::DotLine);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRect(Rect.adjusted(0, 0, -1, -1));
  }
}

void TDBGrid::DrawTitleText(QPainter& p, const QRect& rect, TColumn* column) {
  if (!column) return;
  p.fillRect(rect, C(column->Title().Color()));
  p.setFont(column->Title().Font());
  p.setPen(C(column->Title().FontColor()));
  // Caption inset 2 pixels left and right, 1 top and bottom, on one line.
  p.drawText(rect.adjusted(2, 1, -2, -1), AlignmentOf(column->Title().Alignment()) | Qt::AlignVCenter | Qt::TextSingleLine,
             column->Title().Caption());
}

void TDBGrid::DefaultDrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int, TColumn* Column, TGridDrawState) {
  QPainter* p = Canvas.Painter;
  // Fills the background first, so a null column leaves a plain filled cell.
  p->fillRect(Rect, Canvas.Brush);
  if (!Column) return;
  p->setFont(Canvas.Font);
  p->setPen(Canvas.FontColor);
  p->drawText(Rect.adjusted(2, 0, -2, 0), AlignmentOf(Column->Alignment()) | Qt::AlignVCenter | Qt::TextSingleLine,
              CellText(Column->Field()));
}

void TDBGrid::DrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                             TGridDrawState State) {
  if (OnDrawColumnCell) OnDrawColumnCell(this, Canvas, Rect, DataCol, Column, State);
}

void TDBGrid::InvalidateRow(int row) {
  if (row < 0 || row >= FModel->rowCount()) return;
  const QRect r = visualRect(FModel->index(row, 0));
  // Repaints a strip the viewport's full width at the row's height, and the whole indicator
  // header, where the row's frozen cells are.
  viewport()->update(QRect(0, r.top(), viewport()->width(), r.height()));
  FIndicator->viewport()->update();
}

void TDBGrid::InvalidateCell(int rawCol, int rawRow) {
  // Takes the grid's numbering; indicator, title and frozen cells repaint the indicator header.
  const int col = rawCol - IndicatorOffset(), row = rawRow - TitleOffset();
  if (col < 0 || row < 0) {
    FIndicator->viewport()->update();
    return;
  }
  if (col < FFrozen) {
    FIndicator->viewport()->update();
    return;
  }
  viewport()->update(visualRect(FModel->index(row, col)));
}

// ---------------------------------------------------------------------------
// Geometry

void TDBGrid::updateGeometries() {
  // The scroll position is saved because the base recomputation clamps it to its own range.
  const int top = verticalScrollBar()->value();
  QTableView::updateGeometries();
  // Rows under a window that covers the bottom can still be scrolled above
  // it (the view's own range would take them back). Two steps more: at the
  // range's very end the view shows its last row at the bottom again.
  if (FCoveredBottom > 0) {
    QScrollBar* bar = verticalScrollBar();
    // Covered rows, rounded up: 50 covered pixels with 20-pixel rows give 3, so the maximum grows
    // by 5, never past the row count.
    const int covered = std::min((FCoveredBottom + RowHeight() - 1) / std::max(RowHeight(), 1), FModel->rowCount());
    bar->setMaximum(std::max(0, std::min(bar->maximum() + covered + 2, FModel->rowCount())));
    if (top > bar->value()) bar->setValue(std::min(top, bar->maximum() - 1));
  }
  // updateGeometries can run before the constructor has made the corner.
  if (!FCorner) return;
  const int fw = frameWidth();
  const int w = FIndicator->isVisible() ? FIndicator->width() : 0;
  const int h = FTitle->isVisible() ? FTitle->height() : 0;
  // The corner covers the top-left area, sized by the indicator header's width and the title row's
  // height; hidden when either is 0.
  FCorner->setGeometry(fw, fw, w, h);
  FCorner->setVisible(w > 0 && h > 0);
  FCorner->raise();
  PlaceEditor();
}

void TDBGrid::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  // The editor follows the scrolled cell.
  PlaceEditor();
}

void TDBGrid::showEvent(QShowEvent* e) {
  QTableView::showEvent(e);
  // Before the grid was visible FollowCursor only set the current index; now it can scroll to it.
  FollowCursor();
}

void TDBGrid::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  PlaceEditor();
}

// Maps a point from one of the grid's parts to the grid widget's coordinates.
QPoint TDBGrid::ToGrid(QWidget* from, const QPointF& pos) const { return from->mapTo(this, pos.toPoint()); }

// Gives the cell under a grid point in the grid's numbering; fields outside any row or column stay
// at their defaults.
TGridCoord TDBGrid::MouseCoord(int X, int Y) const {
  TGridCoord c;
  const QPoint vp = viewport()->mapFrom(this, QPoint(X, Y));
  const QPoint ip = FIndicator->viewport()->mapFrom(this, QPoint(X, Y));
  const int fw = frameWidth();
  // Rows.
  if (FTitle->isVisible() && Y >= fw && Y < fw + FTitle->height()) {
    c.Y = 0;
  } else if (Y >= viewport()->geometry().top()) {
    const int row = rowAt(vp.y());
    if (row >= 0) c.Y = row + TitleOffset();
  }
  // Columns.
  const int fixedLeft = fw, fixedRight = fw + (FIndicator->isVisible() ? FIndicator->width() : 0);
  // In the indicator header the x is walked through the indicator and the visible frozen columns:
  // indicator 12 and frozen widths 60 and 50, x 80 gives 68, then 8, inside frozen column 1, so X
  // is 2.
  if (X >= fixedLeft && X < fixedRight) {
    int x = ip.x();
    if (IndicatorOffset()) {
      if (x < IndicatorWidth()) {
        c.X = 0;
        return c;
      }
      x -= IndicatorWidth();
    }
    for (int i = 0; i < FFrozen && i < FColumns.Count(); ++i) {
      if (!FColumns.Items(i)->Visible()) continue;
      if (x < FColumns.Items(i)->Width()) {
        c.X = i + IndicatorOffset();
        return c;
      }
      x -= FColumns.Items(i)->Width();
    }
  } else if (X >= fixedRight) {
    const int col = columnAt(vp.x());
    if (col >= 0) c.X = col + IndicatorOffset();
  }
  return c;
}

// Returns a cell's rectangle in the grid widget's coordinates; fixed cells are placed in the
// indicator header or the corner, and a data cell outside the viewport gives an empty rectangle.
QRect TDBGrid::CellRect(int rawCol, int rawRow) const {
  const int col = rawCol - IndicatorOffset();
  const int row = rawRow - TitleOffset();
  QRect r;
  if (col < 0 || col < FFrozen) {
    // A fixed column: in the indicator header.
    int x = 0, w = IndicatorWidth();
    if (col >= 0) {
      x = IndicatorWidth();
      for (int i = 0; i < col; ++i)
        if (FColumns.Items(i)->Visible()) x += FColumns.Items(i)->Width();
      w = FColumns.Items(col)->Width();
    }
    if (row < 0) return QRect(FCorner->mapTo(this, QPoint(x, 0)), QSize(w, FTitle->height()));
    const int y = FIndicator->sectionViewportPosition(row);
    return QRect(FIndicator->viewport()->mapTo(this, QPoint(x, y)), QSize(w, RowHeight()));
  }
  if (row < 0) {
    const int x = FTitle->sectionViewportPosition(col);
    return QRect(FTitle->viewport()->mapTo(this, QPoint(x, 0)), QSize(FTitle->sectionSize(col), FTitle->height()));
  }
  r = visualRect(FModel->index(row, col));
  if (!r.isValid() || !viewport()->rect().intersects(r)) return QRect();
  return QRect(viewport()->mapTo(this, r.topLeft()), r.size());
}

// Whole rows in the viewport, at least 1; PageUp and PageDown move by it.
int TDBGrid::VisibleRowCount() const { return std::max(viewport()->height() / std::max(RowHeight(), 1), 1); }

// The model row at the viewport's top, or -1 when there is none.
int TDBGrid::TopRow() const { return rowAt(0); }

// ---------------------------------------------------------------------------
// The editor

bool TDBGrid::CanEditShow() const {
  // Also false while ApplyColumns runs, so no editor opens on a half-built layout.
  return FOptions.testFlag(dgEditing) && !FOptions.testFlag(dgRowSelect) && LinkActive() && SelectedColumn() &&
         !FLayoutLock;
}

bool TDBGrid::CanEditModify() {
  // Each check is cheaper than the last; starting the edit is last, so the dataset only goes into
  // edit state when all else allows.
  if (FReadOnly || !LinkActive() || FDataLink->ReadOnly()) return false;
  TColumn* column = SelectedColumn();
  TField* f = column ? column->Field() : nullptr;
  if (!column || column->ReadOnly() || !f) return false;
  // Blob fields other than memo are only editable through an OnSetText handler.
  const bool textual = !f->IsBlob() || f->DataType() == ftMemo;
  // Lookup fields skip CanModify: their value goes into the key fields.
  if (!f->Lookup() && !f->CanModify()) return false;
  if (!textual && !f->OnSetText) return false;
  if (!DataLinkEdit()) return false;
  return true;
}

bool TDBGrid::DataLinkEdit() {
  // Asks for edit state, then reports whether the dataset is editing now.
  FDataLink->Edit();
  return FDataLink->Editing();
}

bool TDBGrid::EditorMode() const { return FEditorShowing; }

void TDBGrid::SetEditorMode(bool value) {
  if (value)
    ShowEditor();
  else
    HideEditor();
}

void TDBGrid::ShowEditor() {
  if (!CanEditShow()) {
    HideEditor();
    return;
  }
  TColumn* column = SelectedColumn();
  TField* f = column->Field();
  const bool wasShowing = FEditorShowing;
  FEditorShowing = true;
  // On first showing the field's text is loaded, unless text typed earlier is still pending.
  if (!wasShowing && !FEditModified) FEditText = f ? f->Text() : QString();
  // FSetting covers the mask and length changes so their text changes never count as typed.
  FEditor->FSetting = true;
  const QString mask = f ? EditMaskToInputMask(f->EditMask()) : QString();
  if (FEditor->inputMask() != mask) FEditor->setInputMask(mask);
  // A string field's size limits the text; others get 32767, QLineEdit's own default.
  FEditor->setMaxLength(f && f->DataType() == ftString && f->Size() > 0 ? f->Size() : 32767);
  FEditor->setAlignment(AlignmentOf(column->Alignment()) | Qt::AlignVCenter);
  FEditor->setFont(column->Font());
  // Read-only repeats CanEditModify's checks without starting an edit.
  FEditor->setReadOnly(FReadOnly || column->ReadOnly() || !f || (!f->Lookup() && !f->CanModify()) ||
                       FDataLink->ReadOnly());
  FEditor->SetButtonKind(column->ButtonStyle() == TColumnButtonStyle::cbsEllipsis ? kEllipsis
                         : column->HasDropDown()                                  ? kDropDown
                                                                                  : kNoButton);
  FEditor->FSetting = false;
  FEditor->SetText(FEditText);
  PlaceEditor();
  // Only a fresh editor selects everything, so the first character typed replaces the value.
  if (!wasShowing) {
    FEditor->SelectAllFromStart();
    FEditFresh = true;
  }
  // Takes the focus when the grid or the editor had it, or on first showing.
  if (hasFocus() || FEditor->hasFocus() || !wasShowing) FEditor->setFocus(Qt::OtherFocusReason);
  InvalidateRow(CurrentRow());
}

void TDBGrid::HideEditor() {
  // Nothing to do when already hidden and not marked showing.
  if (!FEditorShowing && FEditor->isHidden()) return;
  const bool hadFocus = FEditor->hasFocus();
  FEditorShowing = false;
  if (FEditor->FList) FEditor->FList->hide();
  if (hadFocus) setFocus(Qt::OtherFocusReason);  // before hiding, so that the focus stays in the grid
  FEditor->hide();
  InvalidateRow(CurrentRow());
}

void TDBGrid::PlaceEditor() {
  // Sits on the current cell's visual rect without its grid lines; off-screen it hides while
  // staying marked showing, and comes back after a scroll.
  if (!FEditorShowing || !FEditor) return;
  const int row = CurrentRow();
  if (row < 0 || FSelectedIndex < 0 || row >= FModel->rowCount()) {
    FEditor->hide();
    return;
  }
  QRect r = visualRect(FModel->index(row, FSelectedIndex));
  if (!r.isValid() || !viewport()->rect().intersects(r)) {
    FEditor->hide();
    return;
  }
  if (FOptions.testFlag(dgColLines)) r.setRight(r.right() - 1);
  if (FOptions.testFlag(dgRowLines)) r.setBottom(r.bottom() - 1);
  FEditor->setGeometry(r);
  FEditor->show();
}

void TDBGrid::ResetEditText() {
  // The field's text replaces any typed text and clears the modified mark even with the editor
  // hidden.
  TField* f = SelectedField();
  FEditText = f ? f->Text() : QString();
  FEditModified = false;
  if (!FEditorShowing) return;
  // The field's value shown anew (another row, a cancel, a post): the next
  // character typed replaces it.
  FEditor->SetText(FEditText);
  FEditor->SelectAllFromStart();
  FEditFresh = true;
}

// After a refused value the text stays, selected whole, so typing replaces it.
void TDBGrid::EditTextRefused() {
  if (!FEditorShowing) return;
  FEditor->SelectAllFromStart();
  FEditFresh = true;
}

// Text set by code counts as typed and is written by the next UpdateData.
void TDBGrid::SetEditText(const QString& text) {
  FEditText = text;
  FEditModified = true;
  if (FEditorShowing) FEditor->SetText(text);
}

void TDBGrid::EditorTextEdited(const QString&) {
  // EditorValue makes untouched masked text empty.
  FEditText = EditorValue(FEditor);
  FEditModified = true;
  FEditFresh = false;
}

void TDBGrid::UpdateData() {
  // Nothing typed, nothing written: the field keeps its own value.
  if (!FEditModified) return;
  WriteEditText();
}

void TDBGrid::WriteEditText() {
  TField* f = SelectedField();
  if (!f) {
    FEditModified = false;
    return;
  }
  // FUpdatingData keeps the link's notifications from resetting the text during the write; Done
  // clears it even on an exception.
  FUpdatingData = true;
  struct Done {
    TDBGrid* g;
    ~Done() { g->FUpdatingData = false; }
  } done{this};
  if (f->Lookup()) {
    // A lookup cell names a record of the lookup dataset: its keys go into
    // the key fields.
    TDataSet* ds = DataSet();
    const QStringList keys = SplitFieldNames(f->KeyFields());
    QVariant found;
    // A blank text sets the key fields to null; otherwise the text, converted to the result
    // field's type, is looked up in the lookup dataset.
    if (!FEditText.trimmed().isEmpty()) {
      TDataSet* lookup = f->LookupDataSet();
      TField* shown = lookup ? lookup->FieldByName(f->LookupResultField()) : nullptr;
      if (shown) found = lookup->Lookup(f->LookupResultField(), shown->ConvertValue(FEditText.trimmed()), f->LookupKeyFields());
      // Not found: throws EDatabaseError with the trimmed text and the field's MessageName;
      // FEditModified stays set so the text is kept.
      if (found.isNull())
        throw EDatabaseError(QStringLiteral("Η τιμή \"%1\" δεν υπάρχει στη λίστα του πεδίου %2")
                                 .arg(FEditText.trimmed(), f->MessageName()));
    }
    // One key field takes the found value; several take it as a list, missing entries becoming
    // null.
    const QVariantList values = keys.size() == 1 ? QVariantList{found} : found.toList();
    for (int i = 0; i < keys.size(); ++i) ds->FieldByName(keys[i])->SetValue(values.value(i));
  } else {
    // A failing SetText throws with FEditModified still set, keeping the text.
    f->SetText(FEditText);
  }
  FEditModified = false;
}

// -- drop-down lists --

void TDBGrid::DropDown() {
  TColumn* column = SelectedColumn();
  TField* f = column ? column->Field() : nullptr;
  if (!column || !column->HasDropDown() || !f) return;
  // The list is made once, as a focus-less popup child of the editor.
  if (!FEditor->FList) {
    FEditor->FList = new QListWidget(FEditor);
    FEditor->FList->setWindowFlags(Qt::Popup);
    FEditor->FList->setFocusPolicy(Qt::NoFocus);
    connect(FEditor->FList, &QListWidget::itemClicked, this, Guard([this] { CloseUp(true); }));
    // The open list has the keys (the window system gives them to it).
    FEditor->FList->installEventFilter(this);
  }
  QListWidget* list = FEditor->FList;
  list->clear();
  // Lookup fields list each record's result-field text, with its key values kept in UserRole;
  // other fields list the pick list.
  if (f->Lookup()) {
    TDataSet* lookup = f->LookupDataSet();
    TField* shown = lookup && lookup->Active() ? lookup->FindField(f->LookupResultField()) : nullptr;
    if (shown) {
      for (int i = 0; i < lookup->RecordCount(); ++i) {
        TDataSet::TRowScope row(lookup, i);
        auto* item = new QListWidgetItem(shown->DisplayText(), list);
        item->setData(Qt::UserRole, lookup->FieldValues(f->LookupKeyFields()));
      }
    }
  } else {
    list->addItems(column->PickList());
  }
  // The item equal to the editor's text becomes current.
  const QList<QListWidgetItem*> same = list->findItems(FEditor->text(), Qt::MatchExactly);
  if (!same.isEmpty()) list->setCurrentItem(same.first());
  // Rows clamped to 1 through DropDownRows: 20 items, 7 rows, 18-pixel rows and a 1-pixel frame
  // give a height of 128.
  const int rows = std::clamp(list->count(), 1, std::max(column->DropDownRows(), 1));
  const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : RowHeight();
  // The list opens just below the editor, at least 80 pixels wide.
  const QPoint below = FEditor->mapToGlobal(QPoint(0, FEditor->height()));
  list->setGeometry(below.x(), below.y(), std::max(FEditor->width(), 80), rows * rowHeight + 2 * list->frameWidth());
  list->show();
}

void TDBGrid::CloseUp(bool accept) {
  QListWidget* list = FEditor->FList;
  if (!list || !list->isVisible()) return;
  list->hide();
  QListWidgetItem* item = list->currentItem();
  // Accepts only with a current item and when CanEditModify allows, which also starts the edit.
  if (!accept || !item || !CanEditModify()) return;
  TField* f = SelectedField();
  // A lookup item's key values go straight into the key fields, then the cell reloads its text;
  // other items become the typed text.
  if (f && f->Lookup()) {
    const QStringList keys = SplitFieldNames(f->KeyFields());
    const QVariant value = item->data(Qt::UserRole);
    const QVariantList values = keys.size() == 1 ? QVariantList{value} : value.toList();
    FUpdatingData = true;
    struct Done {
      TDBGrid* g;
      ~Done() { g->FUpdatingData = false; }
    } done{this};
    for (int i = 0; i < keys.size(); ++i) DataSet()->FieldByName(keys[i])->SetValue(values.value(i));
    FUpdatingData = false;
    ResetEditText();
  } else {
    SetEditText(item->text());
  }
  FEditor->SelectAllFromStart();
}

// Enter or Alt+Up/Down accept, Esc closes without a change; other keys return false for the
// caller.
bool TDBGrid::ListKey(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter ||
      ((key == Qt::Key_Up || key == Qt::Key_Down) && (e->modifiers() & Qt::AltModifier))) {
    CloseUp(true);
    return true;
  }
  if (key == Qt::Key_Escape) {
    CloseUp(false);
    return true;
  }
  if (CellTab(e)) {
    // The list goes without a change, the cell is left as Tab leaves it.
    CloseUp(false);
    // Sent on to the editor, whose event() hands Tab to the grid to move the cell.
    QApplication::sendEvent(FEditor, e);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Moving

TField* TDBGrid::SelectedField() const {
  TColumn* c = SelectedColumn();
  return c ? c->Field() : nullptr;
}

void TDBGrid::SetSelectedIndex(int index) { SelectColumn(index); }

void TDBGrid::SelectColumn(int index) {
  // Frozen, hidden, out-of-range or already selected columns are ignored.
  if (index < FFrozen || index >= FColumns.Count() || !FColumns.Items(index)->Visible()) return;
  if (index == FSelectedIndex) return;
  // Must come before the index changes: UpdateData writes to SelectedField, which is still the old
  // column.
  FDataLink->UpdateRecord();  // the pending text goes into the field it was typed for
  const bool editing = FEditorShowing;
  ColExit();
  const int row = CurrentRow();
  const int old = FSelectedIndex;
  FSelectedIndex = index;
  FEditModified = false;
  ResetEditText();
  if (row >= 0) {
    InvalidateCell(old + IndicatorOffset(), row + TitleOffset());
    InvalidateCell(index + IndicatorOffset(), row + TitleOffset());
  }
  FollowCursor();
  if (editing || FOptions.testFlag(dgAlwaysShowEditor)) {
    // The editor opens anew on the new cell, or goes when it may not show
    // there (a check cell): it never stays with the old cell's text.
    if (CanEditShow()) {
      // Marked hidden so ShowEditor treats the new cell as a first showing: field text loaded, all
      // selected, fresh.
      FEditorShowing = false;
      ShowEditor();
    } else {
      HideEditor();
    }
  }
  ColEnter();
}

// A direction of 0 checks only index. With one frozen column and column 3 hidden, MoveCol(3, 1)
// selects 4; running past either end leaves the selection.
void TDBGrid::MoveCol(int index, int direction) {
  // The next visible, unfrozen column in that direction from index.
  for (int i = index; i >= FFrozen && i < FColumns.Count(); i += direction ? direction : 1) {
    if (FColumns.Items(i)->Visible()) {
      SelectColumn(i);
      return;
    }
    if (!direction) break;
  }
}

void TDBGrid::MoveToRow(int row) {
  TDataSet* ds = LinkActive() ? DataSet() : nullptr;
  if (!ds || row == CurrentRow() || row < 0) return;
  const bool inserting = ds->State() == dsInsert;
  const int from = CurrentRow();
  const int before = ds->RecordCount();
  // Posting or cancelling can shift rows, so the target row is corrected after it.
  ds->CheckBrowseMode();  // the pending text is written, the record posted or cancelled
  const int now = CurrentRow();
  if (inserting) {
    // Example: inserting at row 2 and clicking row 5: the cancelled insert row goes, so row 4 is
    // meant.
    if (row > from) --row;  // the new record's row left the view
    if (ds->RecordCount() > before && now <= row) ++row;  // it was posted above
  } else if (now != from) {
    // The posted record moved to its place in the order.
    if (from < row && row <= now) --row;
    else if (now <= row && row < from) ++row;
  }
  row = std::clamp(row, 0, std::max(ds->RecordCount() - 1, 0));
  // Moves relative to the current record, clamped to the records present.
  if (row != CurrentRow()) ds->MoveBy(row - CurrentRow());
}

void TDBGrid::InsertRecord() {
  TDataSet* ds = DataSet();
  // Only a modifiable dataset in an editable, writable grid gets a new record.
  if (ds && !FReadOnly && ds->CanModify() && FOptions.testFlag(dgEditing)) ds->Insert();
}

void TDBGrid::DeleteRecord() {
  TDataSet* ds = DataSet();
  if (!ds || FReadOnly || !ds->CanModify() || ds->IsEmpty()) return;
  // With dgConfirmDelete, deleting goes on only when ConfirmDeleteRecord returns true.
  if (FOptions.testFlag(dgConfirmDelete) && !ConfirmDeleteRecord()) return;
  ds->Delete();
}

// Qt's own key navigation never moves the cell; KeyDown does.
QModelIndex TDBGrid::moveCursor(CursorAction, Qt::KeyboardModifiers) { return currentIndex(); }

// The item view turns a focus move into a Tab key sent to itself, which
// here would move the cell or append a record: a focus move is none of
// the grid's. The editor that hid with the focus (its row left the view or
// went) leaves the keys with the grid.
bool TDBGrid::focusNextPrevChild(bool next) {
  if (QApplication::focusWidget() == FEditor && FEditor->isHidden()) {
    setFocus(Qt::OtherFocusReason);
    return true;
  }
  return QWidget::focusNextPrevChild(next);
}

bool TDBGrid::CellTab(const QKeyEvent* e) const {
  // Shift is allowed, since Backtab may arrive as Tab with Shift.
  return (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && FOptions.testFlag(dgTabs) &&
         !FOptions.testFlag(dgRowSelect) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool TDBGrid::event(QEvent* e) {
  // Tab moves along the row, with the editor open or not; a grid with no
  // use for it (rows selected whole, no tabs) lets the focus move on.
  if (e->type() == QEvent::KeyPress && CellTab(static_cast<QKeyEvent*>(e))) {
    keyPressEvent(static_cast<QKeyEvent*>(e));
    // A Tab the grid left unaccepted falls through to the base handler, which moves the focus on.
    if (e->isAccepted()) return true;
  }
  return QTableView::event(e);
}

// ---------------------------------------------------------------------------
// Keys

void TDBGrid::keyPressEvent(QKeyEvent* e) {
  // taken starts true, so a key whose handling threw still counts as handled.
  bool taken = true;
  try {
    int key = e->key();
    KeyDown(key, ShiftOf(e->modifiers()));
    const QString text = FieldKeyText(e, SelectedField());
    if (!text.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      QChar ch = text[0];
      KeyPress(ch);
      // Handled when KeyDown consumed the key, KeyPress took the character, or the character is
      // printable.
      taken = key == 0 || ch.isNull() || ch.unicode() >= 32;
    } else {
      taken = key == 0;
    }
  } catch (const std::exception& ex) {
    // The text refused is selected so the user can type over it.
    EditTextRefused();
    Application->HandleException(ex);
  }
  // A key the grid has no use for goes on to its window.
  e->setAccepted(taken);
}

void TDBGrid::KeyDown(int& Key, TShiftState Shift) {
  // OnKeyDown runs first and may set Key to 0 to stop the grid.
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  if (Key == 0 || !LinkActive()) return;
  TDataSet* ds = DataSet();
  const bool ctrl = Shift.testFlag(TShiftFlag::ssCtrl);
  const bool shift = Shift.testFlag(TShiftFlag::ssShift);
  // A new record with nothing typed into it.
  const bool unmodifiedInsert = ds->State() == dsInsert && !ds->Modified() && !FEditModified;
  const auto consume = [&Key] { Key = 0; };
  // The row above (a new row nothing was typed into is given up instead);
  // whether the row changed.
  const auto priorRow = [&] {
    // Up from an untouched new record gives it up instead of moving, and counts as a row change.
    if (unmodifiedInsert) {
      ds->Cancel();
      return true;
    }
    return ds->MoveBy(-1) != 0;
  };
  // The row below, and after the last a new one; a new row nothing was
  // typed into stays the last.
  const auto nextRow = [&] {
    if (unmodifiedInsert) {
      // An untouched new record at the end keeps Down there; in the middle it is given up and the
      // move goes on.
      if (CurrentRow() >= ds->RecordCount()) return;  // appended at the end
      ds->Cancel();
    }
    const int moved = ds->MoveBy(1);
    // On the last record MoveBy(1) moves nothing at Eof, so with editing allowed a new record is
    // appended.
    if (moved == 0 && ds->Eof() && ds->CanModify() && !FReadOnly && FOptions.testFlag(dgEditing)) ds->Append();
  };
  if ((Key == Qt::Key_Up || Key == Qt::Key_Down) && Shift.testFlag(TShiftFlag::ssAlt)) {
    // Alt+Down opens the list of a drop-down cell, as its button does; it
    // never moves the row.
    consume();
    TColumn* column = SelectedColumn();
    if (column && column->HasDropDown() && CanEditShow()) {
      ShowEditor();
      if (FEditorShowing) DropDown();
    }
    return;
  }
  switch (Key) {
    case Qt::Key_Up:
      consume();
      priorRow();
      break;
    case Qt::Key_Down:
      consume();
      nextRow();
      break;
    case Qt::Key_PageUp:
      consume();
      ds->MoveBy(-VisibleRowCount());
      break;
    case Qt::Key_PageDown:
      consume();
      ds->MoveBy(VisibleRowCount());
      break;
    case Qt::Key_Home:
      consume();
      if (ctrl)
        ds->First();
      else
        MoveCol(FFrozen, 1);
      break;
    case Qt::Key_End:
      consume();
      if (ctrl)
        ds->Last();
      else
        MoveCol(FColumns.Count() - 1, -1);
      break;
    case Qt::Key_Left:
      consume();
      if (!FOptions.testFlag(dgRowSelect)) MoveCol(FSelectedIndex - 1, -1);
      break;
    case Qt::Key_Right:
      consume();
      if (!FOptions.testFlag(dgRowSelect)) MoveCol(FSelectedIndex + 1, 1);
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      if (!FOptions.testFlag(dgTabs) || FOptions.testFlag(dgRowSelect)) break;
      consume();
      const bool back = Key == Qt::Key_Backtab || shift;
      int next = FSelectedIndex + (back ? -1 : 1);
      while (next >= FFrozen && next < FColumns.Count() && !FColumns.Items(next)->Visible()) next += back ? -1 : 1;
      // Past the row's last cell: the first of the row below (a new row
      // after the last), as Down goes; before its first: the last of the
      // row above.
      if (next >= FFrozen && next < FColumns.Count()) {
        SelectColumn(next);
      } else if (back) {
        // Before the first cell: the row above, and its last column only if the row did change.
        if (priorRow()) MoveCol(FColumns.Count() - 1, -1);
      } else {
        nextRow();
        MoveCol(FFrozen, 1);
      }
      break;
    }
    case Qt::Key_Insert:
      // Only unmodified Insert adds a record.
      if (Shift == TShiftState()) {
        consume();
        InsertRecord();
      }
      break;
    case Qt::Key_Delete:
      if (ctrl) {
        consume();
        DeleteRecord();
      }
      break;
    case Qt::Key_Escape:
      // The first Esc drops typed text, the next cancels the record's edit or insert; the editor
      // closes unless always shown.
      consume();
      if (FEditModified)
        ResetEditText();
      else if (ds->State() == dsEdit || ds->State() == dsInsert)
        ds->Cancel();
      if (!FOptions.testFlag(dgAlwaysShowEditor)) HideEditor();
      break;
    case Qt::Key_F2:
      consume();
      ShowEditor();
      break;
    default:
      break;
  }
}

// Enter writes pending text and toggles the editor; a printable character opens the editor and
// types itself, so "J" over "Smith" leaves "J".
void TDBGrid::KeyPress(QChar& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
  if (Key.isNull() || !LinkActive()) return;
  // With dgAlwaysShowEditor, Enter is only swallowed.
  if (Key == QLatin1Char('\r')) {
    if (!FOptions.testFlag(dgAlwaysShowEditor)) {
      FDataLink->UpdateRecord();
      if (FEditorShowing)
        HideEditor();
      else
        ShowEditor();
    }
    Key = QChar();
    return;
  }
  if (Key.unicode() < 32 || !FOptions.testFlag(dgEditing) || !CanEditShow()) return;
  if (!CanEditModify()) {
    QApplication::beep();
    return;
  }
  const bool wasShowing = FEditorShowing;
  ShowEditor();
  if (!FEditorShowing) return;
  // The first character replaces the text; later ones go on typing.
  if (!wasShowing || FEditFresh) FEditor->SelectAllFromStart();
  FEditFresh = false;
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(Key));
  // Calls QLineEdit's handler directly, skipping TInplaceEdit's, which would run KeyDown again.
  FEditor->QLineEdit::keyPressEvent(&typed);
  Key = QChar();
}

// Returning false lets the editor go on with the key.
bool TDBGrid::EditorKeyDown(QKeyEvent*) { return false; }

// ---------------------------------------------------------------------------
// The mouse

bool TDBGrid::eventFilter(QObject* watched, QEvent* e) {
  // The open list's keys go to ListKey; a key it leaves is handled by the list.
  if (e->type() == QEvent::KeyPress && watched == FEditor->FList && FEditor->ListVisible()) {
    bool taken = false;
    Guard([&] { taken = ListKey(static_cast<QKeyEvent*>(e)); })();
    return taken;
  }
  auto* w = qobject_cast<QWidget*>(watched);
  // Mouse events of the grid's parts go to RouteMouse; all else goes to the base filter.
  const bool ours = w == viewport() || w == FTitle->viewport() || w == FIndicator->viewport() || w == FCorner;
  if (!ours) return QTableView::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      return RouteMouse(w, e);
    default:
      return QTableView::eventFilter(watched, e);
  }
}

bool TDBGrid::RouteMouse(QWidget* from, QEvent* e) {
  auto* me = static_cast<QMouseEvent*>(e);
  const QPoint p = ToGrid(from, me->position());
  const TShiftState shift = ShiftOf(me->modifiers());
  const bool title = from == FTitle->viewport();
  // A press within the grip margin plus a pixel of a column's right border starts sizing: with
  // grip 5 and a border at 120, x from 115 to 125.
  if (title && e->type() == QEvent::MouseButtonPress && FOptions.testFlag(dgColumnResize)) {
    // The title row sizes its columns itself: a press near a column border
    // goes to it.
    const int x = int(me->position().x());
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, FTitle) + 1;
    for (int i = 0; i < FColumns.Count() && !FSizing; ++i)
      if (!FTitle->isSectionHidden(i))
        FSizing = std::abs(x - (FTitle->sectionViewportPosition(i) + FTitle->sectionSize(i))) <= grip;
    if (FSizing) FPressCell = MouseCoord(p.x(), p.y());
  }
  // While sizing, every event goes to the header until the release ends it.
  if (FSizing) {
    if (e->type() == QEvent::MouseButtonRelease) FSizing = false;
    return false;
  }
  Guard([&] {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        MouseDown(me->button(), shift, p.x(), p.y());
        break;
      case QEvent::MouseButtonDblClick:
        // FDoubleClick is true during this MouseDown and reset even when it throws.
        FDoubleClick = true;
        try {
          MouseDown(me->button(), shift, p.x(), p.y());
        } catch (...) {
          FDoubleClick = false;
          throw;
        }
        FDoubleClick = false;
        if (me->button() == Qt::LeftButton) DblClick();
        break;
      case QEvent::MouseMove:
        MouseMove(shift, p.x(), p.y());
        break;
      case QEvent::MouseButtonRelease:
        MouseUp(me->button(), shift, p.x(), p.y());
        break;
      default:
        break;
    }
  })();
  // Moves over the title row still reach it, for its cursor over borders.
  return !(title && e->type() == QEvent::MouseMove);
}

void TDBGrid::MouseDown(Qt::MouseButton Button, TShiftState, int X, int Y) {
  // A click gives the grid the focus unless it or its editor already has it.
  if (!hasFocus() && !FEditor->hasFocus() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
  const TGridCoord cell = MouseCoord(X, Y);
  FPressCell = cell;
  FPressButton = Button;
  FTitlePress = false;
  if (Button != Qt::LeftButton || !LinkActive()) return;
  // A title press is recorded for MouseUp, which turns it into a title click.
  if (cell.Y >= 0 && cell.Y < TitleOffset()) {
    FTitlePress = true;
    return;
  }
  if (cell.Y < 0) return;
  const int row = cell.Y - TitleOffset();
  const int col = cell.X - IndicatorOffset();
  // Computed before moving: a second click on the current cell opens the editor.
  const bool wasCurrent = row == CurrentRow() && col == FSelectedIndex && hasFocus();
  MoveToRow(row);
  if (col >= FFrozen && col < FColumns.Count()) {
    if (col != FSelectedIndex)
      SelectColumn(col);
    else if (wasCurrent && !FEditorShowing && CanEditShow())
      ShowEditor();
  }
}

void TDBGrid::MouseMove(TShiftState, int, int) {}

void TDBGrid::MouseUp(Qt::MouseButton Button, TShiftState, int X, int Y) {
  if (Button != Qt::LeftButton) return;
  const TGridCoord cell = MouseCoord(X, Y);
  // A click counts only when released over the cell it was pressed on.
  if (!(cell == FPressCell) || cell.X < IndicatorOffset() || cell.Y < 0) return;
  TColumn* column = FColumns.Items(cell.X - IndicatorOffset());
  if (!column) return;
  if (cell.Y < TitleOffset()) {
    // A title click needs the press to have started on the title row.
    if (FTitlePress) TitleClick(column);
  } else {
    CellClick(column);
  }
}

void TDBGrid::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TDBGrid::TitleClick(TColumn* Column) {
  if (OnTitleClick) OnTitleClick(Column);
}

void TDBGrid::CellClick(TColumn* Column) {
  if (OnCellClick) OnCellClick(Column);
}

void TDBGrid::EditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

void TDBGrid::ColEnter() {
  if (OnColEnter) OnColEnter(this);
}

void TDBGrid::ColExit() {
  if (OnColExit) OnColExit(this);
}

bool TDBGrid::DoMouseWheelDown(TShiftState Shift, const QPoint& MousePos) {
  // handled starts false; the handler sets it.
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TDBGrid::DoMouseWheelUp(TShiftState Shift, const QPoint& MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

bool TDBGrid::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::Wheel && static_cast<QWheelEvent*>(e)->angleDelta().y() != 0) {
    // The wheel goes to DoMouseWheelDown / Up and nowhere else: the rows
    // never scroll by themselves, away from the current row and its editor.
    auto* we = static_cast<QWheelEvent*>(e);
    // Deltas add up until a full 120: 40, 40 and 50 give one step, 10 left over. Positive y is a
    // step up.
    FWheelRest += we->angleDelta().y();
    const int steps = FWheelRest / 120;
    FWheelRest -= steps * 120;
    if (steps != 0) {
      bool handled = true;
      Guard([&] {
        const QPoint pos = ToGrid(viewport(), we->position());
        // Steps stop at the first one the handler leaves unhandled; the event is taken either way.
        for (int i = 0; i < std::abs(steps) && handled; ++i)
          handled = steps < 0 ? DoMouseWheelDown(ShiftOf(we->modifiers()), pos)
                              : DoMouseWheelUp(ShiftOf(we->modifiers()), pos);
      })();
    }
    e->accept();
    return true;
  }
  return QTableView::viewportEvent(e);
}

// Only the grid's own popup menu; no edit menu here.
void TDBGrid::contextMenuEvent(QContextMenuEvent* e) { ShowPopupMenu(FPopupMenu, e->globalPos()); }

// ---------------------------------------------------------------------------
// Focus

void TDBGrid::GridEntered() {
  // OnEnter fires once per entry; FocusLost clears FHadFocus when the focus leaves.
  if (FHadFocus) return;
  FHadFocus = true;
  if (OnEnter) OnEnter(this);
}

void TDBGrid::focusInEvent(QFocusEvent* e) {
  QTableView::focusInEvent(e);
  Guard([this] { GridEntered(); })();
  // With dgAlwaysShowEditor the editor opens as the grid gains focus.
  if (FOptions.testFlag(dgAlwaysShowEditor) && !FEditorShowing) Guard([this] { ShowEditor(); })();
  InvalidateRow(CurrentRow());
}

void TDBGrid::focusOutEvent(QFocusEvent* e) {
  QTableView::focusOutEvent(e);
  QWidget* next = QApplication::focusWidget();
  // Focus going to the editor stays inside the grid.
  if (next != FEditor) Guard([&] { FocusLost(next); })();
  InvalidateRow(CurrentRow());
}

void TDBGrid::FocusLost(QWidget* next) {
  if (next == this || next == FEditor || (FEditor->FList && next == FEditor->FList)) return;
  // Switching to another window is not leaving the grid.
  if (!next || next->window() != window()) return;
  FHadFocus = false;
  TDataSet* ds = LinkActive() ? DataSet() : nullptr;
  try {
    // With dgCancelOnExit an untouched new record is given up; otherwise any pending edit is
    // written and posted.
    if (ds && FOptions.testFlag(dgCancelOnExit) && ds->State() == dsInsert && !ds->Modified() && !FEditModified)
      ds->Cancel();
    else if (ds && (ds->State() == dsEdit || ds->State() == dsInsert))
      FDataLink->UpdateRecord();
  } catch (...) {
    // On failure the grid counts as still entered, selects the refused text, takes the focus back
    // once the event loop runs again, and rethrows; OnExit fires only on success.
    FHadFocus = true;
    EditTextRefused();
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    throw;
  }
  if (OnExit) OnExit(this);
}
