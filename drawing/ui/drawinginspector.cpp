/*
 * Implements the property inspector as a Qt tree model over a tree of TInspectorItem nodes under
 * an invisible root, a delegate that picks each row's editor by kind, and a QTreeView that builds
 * and drives them. Rows are rebuilt in a fixed order: Clear opens a model reset that only
 * EndUpdate closes, with AddCategory and AddItem in between. Each value row reads and writes
 * through its Get and Set functions. setData converts the edited value by kind and calls Set
 * inside Guard; a throw leaves the row unset and marks the value refused, while success refreshes
 * every row and reports the property through OnDataValueChanged. Each index carries its item as
 * the internal pointer, so items must outlive the indexes made for them.
 */
#include "drawing/ui/drawinginspector.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include "platform/classes/windowhooks.h"
#include "platform/core/exceptions.h"
#include "platform/core/numtext.h"

namespace {

// How long the editor's hint stays up, in milliseconds: 5000 ms is the 5 seconds the item's Hint
// field promises.
constexpr int kHintMs = 5000;

// Accepts null, so callers can pass ItemOf's result unchecked.
bool IsCategory(const TInspectorItem* item) { return item && item->Kind == TInspectorKind::Category; }

// A hint breaks its lines at a carriage return too, as the messages hold them.
QString HintLines(QString hint) {
  // CRLF is replaced first so a pair becomes one newline, not two: "a\r\nb" gives "a\nb", and a
  // lone "\r" then becomes "\n".
  hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  hint.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return hint;
}

// Editors: a list of names for an enumeration, an edit for the rest (a
// number edit takes only digits, a sign and one decimal point or comma).
class TInspectorDelegate : public QStyledItemDelegate {
 public:
  // Keeps the model only to map an index to its item; the delegate does not own it.
  TInspectorDelegate(TInspectorModel* model, QObject* parent) : QStyledItemDelegate(parent), FModel(model) {}

  // Returns null for an index without an item, so no editor opens there.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const TInspectorItem* item = FModel->ItemOf(index);
    if (!item) return nullptr;
    QWidget* editor;
    if (item->Kind == TInspectorKind::Enumeration) {
      auto* combo = new QComboBox(parent);
      combo->addItems(item->Names);
      // A value chosen is taken at once, so the surface shows it.
      auto* self = const_cast<TInspectorDelegate*>(this);
      connect(combo, &QComboBox::activated, self, [self, combo] { emit self->commitData(combo); });
      editor = combo;
    } else {
      auto* edit = new QLineEdit(parent);
      edit->setFrame(false);
      // At most 9 digits keeps every accepted integer inside int range (999999999 is below
      // 2147483647). Both patterns let an empty text or a lone "-" through; setData refuses those.
      if (item->Kind == TInspectorKind::Integer)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), edit));
      else if (item->Kind == TInspectorKind::Float)
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,12}([.,]\\d{0,15})?")), edit));
      editor = edit;
    }
    if (!item->Hint.isEmpty()) {
      // The hint right below the editor, for a while.
      const QString hint = HintLines(item->Hint);
      editor->setToolTip(hint);
      // Deferred through a zero timer because the view sizes and places the editor only after
      // createEditor returns, so mapToGlobal and height are right only then.
      QTimer::singleShot(0, editor, [editor, hint] {
        // Placed at the editor's bottom-left corner and bound to the editor; kHintMs limits how
        // long it stays.
        QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), hint, editor, QRect(), kHintMs);
      });
    }
    return editor;
  }

  // A combo's index is the enumeration value itself, since Names are listed in value order; an
  // edit starts from the text the value column shows.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const TInspectorItem* item = FModel->ItemOf(index);
    if (auto* combo = qobject_cast<QComboBox*>(editor))
      combo->setCurrentIndex(item->Get().toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
      edit->setText(TInspectorModel::DisplayText(item));
  }

  // A combo hands over its index as an int, an edit its raw text, which setData converts and
  // checks by kind.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor))
      model->setData(index, combo->currentIndex(), Qt::EditRole);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
      model->setData(index, edit->text(), Qt::EditRole);
  }

 private:
  TInspectorModel* FModel;
};

}  // namespace

// ---------------------------------------------------------------------------
// TInspectorModel

TInspectorModel::TInspectorModel(QObject* parent) : QAbstractItemModel(parent), FRoot(std::make_unique<TInspectorItem>()) {}

TInspectorModel::~TInspectorModel() = default;

// The reverse of createIndex in index and IndexOf, which always store the item as the internal
// pointer.
TInspectorItem* TInspectorModel::ItemOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TInspectorItem*>(index.internalPointer()) : nullptr;
}

// Finds the row by a linear scan of the parent's children. The root and any item without a parent
// give the invalid index, which is how Qt names the root.
QModelIndex TInspectorModel::IndexOf(const TInspectorItem* item, int column) const {
  if (!item || !item->Parent) return QModelIndex();
  const auto& siblings = item->Parent->Children;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == item) return createIndex(int(i), column, const_cast<TInspectorItem*>(item));
  return QModelIndex();
}

void TInspectorModel::BeginRebuild() { beginResetModel(); }

void TInspectorModel::EndRebuild() { endResetModel(); }

// Emits one dataChanged per parent, from its first child's caption to its last child's value, then
// recurses into every child, because a setter may change other rows too. Parents without children
// are skipped, as front and back would be undefined.
void TInspectorModel::RefreshValues() {
  std::function<void(TInspectorItem*)> walk = [&](TInspectorItem* parent) {
    if (parent->Children.empty()) return;
    emit dataChanged(IndexOf(parent->Children.front().get(), 0), IndexOf(parent->Children.back().get(), 1));
    for (auto& c : parent->Children) walk(c.get());
  };
  walk(FRoot.get());
}

// A null item or one without a getter, such as a category, gives an empty text.
QString TInspectorModel::DisplayText(const TInspectorItem* item) {
  if (!item || !item->Get) return QString();
  const QVariant v = item->Get();
  switch (item->Kind) {
    case TInspectorKind::Integer:
      return QString::number(v.toInt());
    case TInspectorKind::Float:
      return FloatToStr(v.toDouble());
    case TInspectorKind::Enumeration:
      // QStringList::value gives an empty text for an index outside the list, for example 7 with
      // four names.
      return item->Names.value(v.toInt());
    case TInspectorKind::Boolean:
      // A Boolean shows only its check box, served through CheckStateRole in data.
      return QString();
    default:
      return v.toString();
  }
}

// Every row has two columns, caption and value. Row and column are checked, so a stale request
// gets an invalid index instead of reading past Children.
QModelIndex TInspectorModel::index(int row, int column, const QModelIndex& parent) const {
  const TInspectorItem* p = parent.isValid() ? ItemOf(parent) : FRoot.get();
  if (!p || row < 0 || row >= int(p->Children.size()) || column < 0 || column > 1) return QModelIndex();
  return createIndex(row, column, p->Children[size_t(row)].get());
}

// Top-level rows have the invalid index as parent, matching index, which treats an invalid parent
// as the root.
QModelIndex TInspectorModel::parent(const QModelIndex& child) const {
  const TInspectorItem* item = ItemOf(child);
  if (!item || !item->Parent || item->Parent == FRoot.get()) return QModelIndex();
  return IndexOf(item->Parent, 0);
}

int TInspectorModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, as Qt tree models expect; otherwise the value column would report
  // its own child rows.
  if (parent.isValid() && parent.column() != 0) return 0;
  const TInspectorItem* p = parent.isValid() ? ItemOf(parent) : FRoot.get();
  return p ? int(p->Children.size()) : 0;
}

int TInspectorModel::columnCount(const QModelIndex&) const { return 2; }

QVariant TInspectorModel::data(const QModelIndex& index, int role) const {
  const TInspectorItem* item = ItemOf(index);
  if (!item) return QVariant();
  // A category fills column 0 only (EndUpdate spans it over both), in bold, with no tooltip and no
  // editing.
  if (IsCategory(item)) {
    if (index.column() != 0) return QVariant();
    if (role == Qt::DisplayRole) return item->Caption;
    if (role == Qt::FontRole) {
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    return QVariant();
  }
  // Answered before the column split, so the caption of a read-only row is greyed as well as its
  // value.
  if (role == Qt::ForegroundRole && item->ReadOnly) return QPalette().brush(QPalette::Disabled, QPalette::Text);
  // The caption column answers DisplayRole only, so captions carry no tooltip.
  if (index.column() == 0) return role == Qt::DisplayRole ? QVariant(item->Caption) : QVariant();
  if (item->Kind == TInspectorKind::Boolean) {
    // A Boolean has no display text, so its cell is a bare check box.
    if (role == Qt::CheckStateRole) return item->Get().toBool() ? Qt::Checked : Qt::Unchecked;
    return QVariant();
  }
  // EditRole returns the same text, so an edit starts from what is shown.
  if (role == Qt::DisplayRole || role == Qt::EditRole) return DisplayText(item);
  if (role == Qt::ToolTipRole && !item->Hint.isEmpty()) return HintLines(item->Hint);
  return QVariant();
}

// FLastRefused is cleared on entry so it never carries over from an earlier call, and it becomes
// true only when the guarded step runs and does not finish setting the value.
bool TInspectorModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  FLastRefused = false;
  TInspectorItem* item = ItemOf(index);
  // Only column 1 of a writable value row with a setter is accepted; these early refusals return
  // false and leave FLastRefused false.
  if (!item || IsCategory(item) || item->ReadOnly || !item->Set || index.column() != 1) return false;
  QVariant v;
  bool ok = true;
  switch (item->Kind) {
    case TInspectorKind::Boolean:
      // A check box changes only through CheckStateRole, so text sent to a Boolean row is ignored.
      if (role != Qt::CheckStateRole) return false;
      // Qt::Checked is 2, so a partially checked state (1) counts as false.
      v = value.toInt() == Qt::Checked;
      break;
    case TInspectorKind::Integer:
      // toInt fails on an empty text or a lone "-", which the validator lets through; ok then
      // stays false.
      v = value.toString().trimmed().toInt(&ok);
      break;
    case TInspectorKind::Float:
      // A comma is taken as the decimal point: "3,5" becomes "3.5" and then 3.5.
      v = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
      break;
    case TInspectorKind::Enumeration:
      v = value.toInt();
      // An index outside Names, such as -1 from a combo with nothing chosen, is not ok.
      ok = v.toInt() >= 0 && v.toInt() < item->Names.size();
      break;
    default:
      v = value.toString();
  }
  // An unchanged value counts as success without calling Set, so committing an untouched editor
  // neither runs the setter nor fires OnDataValueChanged.
  if (item->Get && ok && item->Get() == v) return true;
  bool done = false;
  Guard([&] {
    // What the editor lets through and is still no number (nothing, a
    // lone sign) is refused in the words of the number conversion.
    if (!ok && item->Kind == TInspectorKind::Integer)
      throw EConvertError(QStringLiteral("Το '%s' δεν είναι έγκυρος ακέραιος αριθμός"), {value.toString()});
    if (!ok && item->Kind == TInspectorKind::Float)
      throw EConvertError(QStringLiteral("Το '%s' δεν είναι έγκυρος αριθμός"), {value.toString()});
    // Any other failed conversion, here an enumeration index out of range, is refused without a
    // message: done stays false.
    if (!ok) return;
    // If Set throws, done stays false and the row keeps its old value.
    item->Set(v);
    done = true;
  })();
  // Read later by CommitEdit to tell a refusal from a success.
  FLastRefused = !done;
  // A refused value changed nothing; the editor keeps what was typed.
  if (done) RefreshValues();
  // Runs only after the refresh, so the callback sees the new values in the rows. It is guarded on
  // its own, so its error neither undoes the set nor changes the result.
  if (done && OnDataValueChanged) Guard([&] { OnDataValueChanged(item->Property); })();
  return done;
}

// Only column 1 of a writable value row is editable or checkable; categories, captions and
// read-only rows can still be selected and made current.
Qt::ItemFlags TInspectorModel::flags(const QModelIndex& index) const {
  const TInspectorItem* item = ItemOf(index);
  if (!item) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (IsCategory(item) || index.column() == 0 || item->ReadOnly) return f;
  if (item->Kind == TInspectorKind::Boolean) return f | Qt::ItemIsUserCheckable;
  return f | Qt::ItemIsEditable;
}

// No header text; the view hides its header.
QVariant TInspectorModel::headerData(int, Qt::Orientation, int) const { return QVariant(); }

// ---------------------------------------------------------------------------
// TDrawingInspector

TDrawingInspector::TDrawingInspector(QWidget* parent) : QTreeView(parent), FModel(new TInspectorModel(this)) {
  // The model is the view's child, so it lives as long as the inspector.
  setModel(FModel);
  setItemDelegate(new TInspectorDelegate(FModel, this));
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setIndentation(12);
  setAlternatingRowColors(false);
  setUniformRowHeights(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // CurrentChanged opens the editor as soon as a row becomes current, so moving with the keys
  // edits at once; SetSelectedRow switches this trigger off for a moment.
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  header()->setStretchLastSection(true);
  // The caption column fits its texts and the value column takes the rest of the width.
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

TDrawingInspector::~TDrawingInspector() = default;

// Starts the model reset and drops every row. The reset stays open through the Add... calls and
// must be closed by EndUpdate.
void TDrawingInspector::Clear() {
  FModel->BeginRebuild();
  FModel->Root()->Children.clear();
}

// A null Parent means the top level. The Parent pointer is what IndexOf and parent walk back
// through. The returned pointer is owned by the parent's Children and stays valid until the next
// Clear.
TInspectorItem* TDrawingInspector::AddCategory(TInspectorItem* Parent, const QString& Caption) {
  if (!Parent) Parent = FModel->Root();
  auto item = std::make_unique<TInspectorItem>();
  item->Caption = Caption;
  item->Parent = Parent;
  Parent->Children.push_back(std::move(item));
  return Parent->Children.back().get();
}

TInspectorItem* TDrawingInspector::AddItem(TInspectorItem* Category, const QString& Caption,
                                           const QString& Property, TInspectorKind Kind,
                                           std::function<QVariant()> Get,
                                           std::function<void(const QVariant&)> Set, bool ReadOnly,
                                           const QStringList& Names) {
  // Built as a plain child and then given its property, kind and accessors, so Kind alone tells
  // categories from value rows.
  TInspectorItem* item = AddCategory(Category, Caption);
  item->Property = Property;
  item->Kind = Kind;
  item->Get = std::move(Get);
  item->Set = std::move(Set);
  item->ReadOnly = ReadOnly;
  item->Names = Names;
  return item;
}

// Closes the reset begun by Clear, expands everything, then spans every category at any depth over
// both columns. Spanning needs valid indexes, so it must follow the end of the reset.
void TDrawingInspector::EndUpdate() {
  FModel->EndRebuild();
  expandAll();
  std::function<void(const TInspectorItem*)> span = [&](const TInspectorItem* parent) {
    for (const auto& c : parent->Children)
      if (IsCategory(c.get())) {
        // setFirstColumnSpanned takes the row and the parent's index, not the item's own index.
        setFirstColumnSpanned(FModel->IndexOf(c.get()).row(), FModel->parent(FModel->IndexOf(c.get())), true);
        span(c.get());
      }
  };
  span(FModel->Root());
}

// Counts the visible rows from the top with indexBelow, so with everything expanded the first
// category is 0 and its first property 1, and the number stays meaningful across a rebuild of the
// same shape.
int TDrawingInspector::SelectedRow() const {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return -1;
  int row = 0;
  for (QModelIndex i = FModel->index(0, 0); i.isValid(); i = indexBelow(i), ++row)
    if (i == current.siblingAtColumn(0)) return row;
  return -1;
}

// Walks Row steps down from the top; a Row beyond the last shown row selects nothing.
void TDrawingInspector::SetSelectedRow(int Row) {
  if (Row < 0) return;
  QModelIndex i = FModel->index(0, 0);
  for (int r = 0; i.isValid() && r < Row; ++r) i = indexBelow(i);
  if (!i.isValid()) return;
  // The row is shown as current; its editor opens only when the user goes
  // there, so the keys stay with the surface that was just worked on.
  const EditTriggers triggers = editTriggers();
  // With CurrentChanged off, setCurrentIndex moves the current cell without opening its editor;
  // the triggers are put back right after.
  setEditTriggers(triggers & ~QAbstractItemView::CurrentChanged);
  // A category has only column 0 to show; a value row gets column 1, so a later key or click edits
  // the value.
  setCurrentIndex(i.siblingAtColumn(FModel->ItemOf(i)->Kind == TInspectorKind::Category ? 0 : 1));
  setEditTriggers(triggers);
}

// Depth-first search. An empty Property never matches, so categories, whose Property is empty, are
// never returned.
TInspectorItem* TDrawingInspector::FindProperty(const QString& Property) const {
  std::function<TInspectorItem*(TInspectorItem*)> find = [&](TInspectorItem* parent) -> TInspectorItem* {
    for (auto& c : parent->Children) {
      if (c->Property == Property && !Property.isEmpty()) return c.get();
      if (TInspectorItem* found = find(c.get())) return found;
    }
    return nullptr;
  };
  return find(FModel->Root());
}

// Goes through setData, so a value set from code is converted, compared, guarded and refreshed as
// a user's edit is. A Boolean goes in as a check state, since setData takes Booleans only in
// CheckStateRole.
bool TDrawingInspector::SetValue(TInspectorItem* Item, const QVariant& Value) {
  const QModelIndex index = FModel->IndexOf(Item, 1);
  if (!index.isValid()) return false;
  if (Item->Kind == TInspectorKind::Boolean)
    return FModel->setData(index, Value.toBool() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  return FModel->setData(index, Value, Qt::EditRole);
}

// Returns true when nothing is being edited. commitData makes the delegate call setModelData and
// so setData; the QPointer notices if that removed the editor.
bool TDrawingInspector::CommitEdit() {
  if (state() != QAbstractItemView::EditingState) return true;
  QPointer<QWidget> editor = indexWidget(currentIndex());
  if (!editor) return true;
  commitData(editor);
  // What the value set may have rebuilt the rows and taken the editor.
  if (!editor) return !FModel->LastValueRefused();
  if (FModel->LastValueRefused()) {
    // A refused value keeps the editor open with what was typed and gives it the focus back.
    editor->setFocus(Qt::OtherFocusReason);
    return false;
  }
  // An accepted value closes the editor, as leaving it would.
  closeEditor(editor, QAbstractItemDelegate::NoHint);
  return true;
}

// Only column 0 is announced as changed; the shape of the tree stays the same, so no reset is
// needed.
void TDrawingInspector::SetCaption(TInspectorItem* Item, const QString& Caption) {
  Item->Caption = Caption;
  const QModelIndex index = FModel->IndexOf(Item);
  emit FModel->dataChanged(index, index);
}
