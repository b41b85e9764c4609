#pragma once
// The system's data-aware memo: it reports the caret's line and column
// (1-based, lines being the stored text's lines, not wrapped screen lines),
// asks before Esc throws away an edited text, and can build its own edit
// menu ("pcl" + its name, owned by its window).

#include <functional>

#include "platform/vcl/dbctrls.h"
#include "platform/vcl/menus.h"

class TEnhDBMemo : public TDBMemo {
  Q_OBJECT
 public:
  // Owner: the window that owns the automatic menu.
  explicit TEnhDBMemo(QWidget* Owner);

  bool AutoPopupMenu() const { return FAutoPopupMenu; }
  void SetAutoPopupMenu(bool value);
  // The automatic menu, or null.
  TPopupMenu* AutoMenu() const { return FMenu; }
  // Appends an item to the automatic menu when it exists.
  void AddPopupItem(QAction* Item);

  // Reports the caret's line and column to the events that changed.
  void UpdateCaretPos();
  // Reports line and column once, whatever was reported before (done
  // when the memo is first shown).
  void Loaded();

  std::function<void(QObject* Sender, int Line)> OnLineChanged;
  std::function<void(QObject* Sender, int Column)> OnColumnChanged;
  // The automatic menu opens: once per item of the window's own (Tag 6 or more).
  std::function<void(QObject* Sender)> OnPopupMemoMenu;

 protected:
  void BuildPopupMenu();
  void MenuItemClick(QObject* Sender);
  void MenuPopup();
  void DoLineChanged(int Line);
  void DoColumnChanged(int Column);
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QObject* FOwner;
  bool FAutoPopupMenu = false;
  int FLine = 0;
  int FColumn = 0;
  bool FLoaded = false;
  QPointer<TPopupMenu> FMenu;
};
