/*
 * Menu items, context menus and the edit menu on top of Qt's actions and menus. A TMenuItem bound
 * to an action mirrors that action's state and forwards its clicks to it; an unbound item calls
 * its OnClick. A TPopupMenu takes a widget owner as its Qt parent, or else deletes itself when its
 * non-widget owner is destroyed. CreateEditMenu builds a fresh menu each time, enabling each item
 * only when the state allows it and an operation is given.
 */
#include "platform/vcl/menus.h"

#include <QPointer>

#include "platform/classes/windowhooks.h"

TMenuItem::TMenuItem(QObject* owner, const QString& caption, int tag) : QAction(owner), FTag(tag) {
  SetCaption(caption);
  // A bound action takes the click and OnClick is not called; FAction is a QPointer, so an action
  // destroyed since binding counts as none.
  connect(this, &QAction::triggered, this, Guard([this] {
            if (FAction)
              FAction->trigger();
            else if (OnClick)
              OnClick(this);
          }));
}

void TMenuItem::SetAction(QAction* action) {
  // Rebinding the same action returns early, so its changed signal is never connected twice.
  if (FAction == action) return;
  // Cuts every connection from the old action to this item, so its later changes stop reaching it.
  if (FAction) disconnect(FAction, nullptr, this, nullptr);
  FAction = action;
  if (!action) return;
  // A caption set beforehand wins; only an empty one takes the action's text, once, here, since
  // ActionChanged copies enabled, visible and icon only.
  if (text().isEmpty()) setText(action->text());
  connect(action, &QAction::changed, this, [this] { ActionChanged(); });
  // changed fires only on later changes, so the current state is copied now.
  ActionChanged();
}

void TMenuItem::ActionChanged() {
  if (!FAction) return;
  setEnabled(FAction->isEnabled());
  setVisible(FAction->isVisible());
  setIcon(FAction->icon());
}

void TMenuItem::SetCaption(const QString& caption) {
  // Only the exact text "-" makes a separator; its text is then cleared, so Caption() returns
  // empty.
  const bool separator = caption == QLatin1String("-");
  setSeparator(separator);
  setText(separator ? QString() : caption);
}

TPopupMenu::TPopupMenu(QObject* owner, const QString& name)
    : QMenu(owner && owner->isWidgetType() ? static_cast<QWidget*>(owner) : nullptr), FOwner(owner) {
  setObjectName(name);
  // A menu owned by something that is not a widget still goes with it.
  if (owner && !owner->isWidgetType())
    connect(owner, &QObject::destroyed, this, [this] { delete this; });
  connect(this, &QMenu::aboutToShow, this, Guard([this] {
            if (OnPopup) OnPopup(this);
          }));
}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(const QPoint& screenPos) { popup(screenPos); }

bool ShowPopupMenu(TPopupMenu* menu, const QPoint& screenPos) {
  if (!menu) return false;
  menu->Popup(screenPos);
  return true;
}

QMenu* CreateEditMenu(QWidget* parent, const TEditMenuState& state, const TEditMenuOps& ops) {
  auto* menu = new QMenu(parent);
  const auto add = [menu](const QString& caption, bool enabled, const std::function<void()>& op) {
    QAction* a = menu->addAction(caption);
    // An item without an operation is disabled whatever the state says; for example CanUndo true
    // with CanModify false leaves undo disabled.
    a->setEnabled(enabled && op);
    // The menu is the connection's context, so these connections end with the menu.
    if (op) QObject::connect(a, &QAction::triggered, menu, Guard([op] { op(); }));
  };
  add(QStringLiteral("Αναίρεση"), state.CanUndo && state.CanModify, ops.Undo);
  menu->addSeparator();
  add(QStringLiteral("Αποκοπή"), state.CanModify && state.HasSelection, ops.Cut);
  add(QStringLiteral("Αντιγραφή"), state.HasSelection, ops.Copy);
  add(QStringLiteral("Επικόλληση"), state.CanModify && state.CanPaste, ops.Paste);
  add(QStringLiteral("Διαγραφή"), state.CanModify && state.HasSelection, ops.Delete);
  menu->addSeparator();
  add(QStringLiteral("Επιλογή όλων"), state.HasText, ops.SelectAll);
  return menu;
}

TMainMenu::TMainMenu(QWidget* window) : QMenuBar(window) {}
