/*
 * Adds three things to the data-aware memo: caret reporting, an Esc confirmation and an optional
 * self-built edit menu. Every key, mouse and text change ends in UpdateCaretPos, which passes the
 * line and column through DoLineChanged and DoColumnChanged, so their events fire only on a real
 * change. The automatic menu tells its items apart by Tag: MenuItemClick acts on Tags 0 to 5, and
 * MenuPopup enables them and hands any higher Tag to OnPopupMemoMenu.
 */
#include "base/controls/uedbmemo.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/classes/windowhooks.h"

TEnhDBMemo::TEnhDBMemo(QWidget* Owner) : TDBMemo(Owner), FOwner(Owner) {
  connect(this, &QPlainTextEdit::textChanged, this, Guard([this] { UpdateCaretPos(); }));
}

// Turning the menu off deletes it; FMenu is a QPointer, so it reads null afterwards and
// BuildPopupMenu can build a new one when the menu is turned on again.
void TEnhDBMemo::SetAutoPopupMenu(bool value) {
  if (value == FAutoPopupMenu) return;
  if (value) {
    BuildPopupMenu();
  } else {
    delete FMenu.data();
    SetPopupMenu(nullptr);
  }
  FAutoPopupMenu = value;
}

void TEnhDBMemo::AddPopupItem(QAction* Item) {
  if (!FMenu) return;
  Item->setParent(FMenu);
  FMenu->Add(Item);
}

void TEnhDBMemo::BuildPopupMenu() {
  if (FMenu) return;
  // The menu's parent is the owner window, not the memo, so the window's lifetime decides the
  // menu's; if the window deletes it first, the QPointer clears and AddPopupItem does nothing.
  FMenu = new TPopupMenu(FOwner, QStringLiteral("pcl") + objectName());
  const struct {
    int Id;
    int Tag;
  } items[] = {{65250, 0}, {0, -1}, {65251, 1}, {65252, 2}, {65253, 3}, {65254, 4}, {0, -1}, {65255, 5}};
  for (const auto& it : items) {
    auto* item = new TMenuItem(FMenu, it.Id ? LoadStr(it.Id) : QStringLiteral("-"), it.Tag);
    item->OnClick = [this](QObject* Sender) { MenuItemClick(Sender); };
    AddPopupItem(item);
  }
  FMenu->OnPopup = [this](QObject*) { MenuPopup(); };
  SetPopupMenu(FMenu);
}

void TEnhDBMemo::MenuItemClick(QObject* Sender) {
  auto* item = qobject_cast<TMenuItem*>(Sender);
  if (!item) return;
  switch (item->Tag()) {
    case 0:
      // Undo and cut change the stored text, so they run only on an editable memo and only when
      // DataLink().Edit() returns true.
      if (!isReadOnly() && DataLink().Edit()) undo();
      break;
    case 1:
      if (!isReadOnly() && DataLink().Edit()) cut();
      break;
    case 2:
      copy();
      break;
    case 3:
      paste();
      break;
    case 4:
      ClearSelection();
      break;
    case 5:
      selectAll();
      break;
    default:
      break;
  }
}

void TEnhDBMemo::MenuPopup() {
  // Cut, delete and paste need the record in edit or insert state; a memo
  // without a dataset can change its text freely.
  TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
  const bool notBrowsing = !ds || (ds->State() != dsBrowse && ds->State() != dsInactive);
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  for (QAction* a : FMenu->Items()) {
    auto* item = qobject_cast<TMenuItem*>(a);
    // Items not parented to the menu, that is items added other than through AddPopupItem, are
    // left alone.
    if (!item || item->parent() != FMenu) continue;
    switch (item->Tag()) {
      case 0: item->SetEnabled(CanUndo()); break;
      case 1:
      case 4: item->SetEnabled(notBrowsing && HasSelection()); break;
      case 2: item->SetEnabled(HasSelection()); break;
      case 3: item->SetEnabled(notBrowsing && clip && clip->hasText()); break;
      case 5: item->SetEnabled(!document()->isEmpty()); break;
      default:
        // The >= 0 test keeps separators (Tag -1) from reaching OnPopupMemoMenu.
        if (item->Tag() >= 0 && OnPopupMemoMenu) OnPopupMemoMenu(item);
        break;
    }
  }
  setFocus(Qt::PopupFocusReason);
}

void TEnhDBMemo::DoLineChanged(int Line) {
  if (Line == FLine) return;
  FLine = Line;
  if (OnLineChanged) OnLineChanged(this, Line);
}

void TEnhDBMemo::DoColumnChanged(int Column) {
  if (Column == FColumn) return;
  FColumn = Column;
  if (OnColumnChanged) OnColumnChanged(this, Column);
}

void TEnhDBMemo::UpdateCaretPos() {
  const QTextCursor c = textCursor();
  const int start = c.selectionStart();
  const QTextBlock block = document()->findBlock(start);
  DoLineChanged(block.blockNumber() + 1);
  DoColumnChanged(start - block.position() + 1);
}

void TEnhDBMemo::Loaded() {
  FLine = FColumn = -1;
  // FLine and FColumn start at -1, which UpdateCaretPos can never report, so both events fire
  // here.
  UpdateCaretPos();
  FLoaded = true;
}

void TEnhDBMemo::showEvent(QShowEvent* e) {
  TDBMemo::showEvent(e);
  // Only the first show runs Loaded; FLoaded keeps later shows from repeating the forced report.
  if (!FLoaded) Guard([this] { Loaded(); })();
}

void TEnhDBMemo::keyPressEvent(QKeyEvent* e) {
  // The Esc is swallowed only when a dataset is active, the text was modified and the confirmation
  // is declined; otherwise the base class handles it, as it does every other key.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && DataSource() && DataSource()->DataSet() &&
      DataSource()->DataSet()->Active() && Modified() && !ConfirmYesNo(LoadStr(65256))) {
    e->accept();
    return;
  }
  TDBMemo::keyPressEvent(e);
  UpdateCaretPos();
}

void TEnhDBMemo::keyReleaseEvent(QKeyEvent* e) {
  TDBMemo::keyReleaseEvent(e);
  UpdateCaretPos();
}

void TEnhDBMemo::mousePressEvent(QMouseEvent* e) {
  TDBMemo::mousePressEvent(e);
  UpdateCaretPos();
}

void TEnhDBMemo::mouseReleaseEvent(QMouseEvent* e) {
  TDBMemo::mouseReleaseEvent(e);
  UpdateCaretPos();
}
