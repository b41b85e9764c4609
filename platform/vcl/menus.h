#pragma once
// Menus. A menu item bound to an action is the action itself (TAction is a
// QAction): add it to a menu and it shows and runs that action. Items of
// their own are TMenuItem, with a Tag and an OnClick. A TPopupMenu is the
// context menu of a control (TDBMemo, TDBGrid show theirs in place of Qt's
// own); OnPopup runs just before it shows. A TMainMenu is a window's menu
// bar.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <functional>

class TMenuItem : public QAction {
  Q_OBJECT
 public:
  // Caption "-" makes a separator.
  TMenuItem(QObject* owner, const QString& caption = QString(), int tag = 0);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool value) { setEnabled(value); }
  bool Visible() const { return isVisible(); }
  void SetVisible(bool value) { setVisible(value); }

  // An item with a caption of its own that stands for an action: it follows
  // the action's enabled and visible state and image, and a click runs the
  // action. Without a caption it takes the action's.
  QAction* Action() const { return FAction; }
  void SetAction(QAction* action);

  std::function<void(QObject* Sender)> OnClick;

 private:
  void ActionChanged();

  int FTag;
  QPointer<QAction> FAction;
};

class TPopupMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TPopupMenu(QObject* owner, const QString& name = QString());
  ~TPopupMenu() override;

  QObject* Owner() const { return FOwner; }
  // Items in menu order: TMenuItems and actions alike.
  QList<QAction*> Items() const { return actions(); }
  // Appends an item or an action; the menu does not take an action over.
  void Add(QAction* item) { addAction(item); }
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int ctx) { FHelpContext = ctx; }
  // Shows the menu at a screen position; returns at once.
  void Popup(const QPoint& screenPos);

  std::function<void(QObject* Sender)> OnPopup;

 private:
  QObject* FOwner;
  int FHelpContext = 0;
};

// A control's context menu: its popup menu, or nothing (never Qt's own
// English menu). True when a menu was shown.
bool ShowPopupMenu(TPopupMenu* menu, const QPoint& screenPos);

// The platform's own edit menu of a text control, in the system's language:
// undo, cut, copy, paste, delete, select all, each enabled by the state.
struct TEditMenuState {
  bool CanUndo = false;
  bool HasSelection = false;
  bool CanModify = false;
  bool CanPaste = false;
  bool HasText = false;
};
struct TEditMenuOps {
  std::function<void()> Undo, Cut, Copy, Paste, Delete, SelectAll;
};
// Builds the menu (owned by the caller).
QMenu* CreateEditMenu(QWidget* parent, const TEditMenuState& state, const TEditMenuOps& ops);

class TMainMenu : public QMenuBar {
  Q_OBJECT
 public:
  explicit TMainMenu(QWidget* window);
  // A top-level menu with this caption ("&Εργα").
  QMenu* AddMenu(const QString& caption) { return addMenu(caption); }
};
