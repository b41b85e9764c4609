#pragma once
// Actions, action lists, image lists and toolbars. An action carries the
// caption, hint ("short|long"), shortcut, image, enabled and checked state
// that its buttons and menu items show; OnExecute runs when one of them is
// used, OnUpdate whenever the program goes idle.

#include <QAction>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <functional>

#include "platform/classes/imagelist.h"

class TActionList;

class TAction : public QAction {
  Q_OBJECT
 public:
  TAction(TActionList* list, const QString& name);

  TActionList* ActionList() const { return FActionList; }
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  // "short|long": the short part is the tooltip, the long part the status text.
  QString Hint() const { return FHint; }
  void SetHint(const QString& hint);
  QKeySequence ShortCut() const { return shortcut(); }
  void SetShortCut(const QKeySequence& key) { setShortcut(key); }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int index);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool value) { setEnabled(value); }
  bool Checked() const { return isChecked(); }
  void SetChecked(bool value);
  bool Visible() const { return isVisible(); }
  void SetVisible(bool value) { setVisible(value); }
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int ctx) { FHelpContext = ctx; }
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }

  // Runs OnExecute; false when there is no handler. Exceptions propagate.
  virtual bool Execute();
  // Runs OnUpdate; false when there is no handler.
  virtual bool Update();

  std::function<void(QObject* Sender)> OnExecute;
  std::function<void(QObject* Sender)> OnUpdate;

  void RefreshImage();

 private:
  TActionList* FActionList;
  QString FHint;
  int FImageIndex = -1;
  int FHelpContext = 0;
  int FTag = 0;
};

class TActionList : public QObject {
  Q_OBJECT
 public:
  // Shortcuts of the actions work in the owner's window.
  explicit TActionList(QObject* owner, TImageList* images = nullptr);
  ~TActionList() override;

  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* images);
  const QList<TAction*>& Actions() const { return FActions; }
  TAction* Find(const QString& name) const;
  void UpdateActions();

  // Bookkeeping of TAction.
  void Adopt(TAction* action);

 private:
  QPointer<TImageList> FImages;
  QList<TAction*> FActions;
};

// A toolbar of buttons bound to actions.
class TToolBar : public QToolBar {
  Q_OBJECT
 public:
  explicit TToolBar(QWidget* parent, int buttonHeight = 23);
  QWidget* AddButton(TAction* action);
  void AddSeparator(int width = 8);
};
