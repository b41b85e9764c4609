#pragma once
// The outlook bar of the main window: a vertical bar of group buttons, one
// group open at a time, the open group showing its items as large icons
// with captions below; clicking an item runs it, usually through the action
// it is bound to. Switching groups slides the buttons on a timer. The groups
// are stored as the bar's "List" property in the component-stream encoding
// (WriteList / ReadList).
//
// Building a bar in code:
//   auto* bar = new TFEGXOutlookBar(window);
//   bar->SetImages(imglOBar);
//   TGXOutlookItems* main = bar->AddGroup("Κύριες εργασίες");
//   main->Add()->SetAction(actErga);   // caption, enabled, visible and the
//   ...                                // click follow the action
//   bar->Loaded();                     // opens the first group

#include <QByteArray>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/classes/colors.h"
#include "platform/classes/imagelist.h"

class QAction;
class TGXCustomOutlookBar;
class TGXOutlookItems;
class TGXOutlookItem;

// Mirrors an action's caption, enabled and visible state and execute event
// onto an item, each only while the item still equals the action in it.
class TGXItemActionLink : public QObject {
  Q_OBJECT
 public:
  TGXItemActionLink(TGXOutlookItem* client, QAction* action);
  QAction* Action() const { return FAction; }
  // Runs the action (only when it is enabled); false when it did not run.
  bool Execute();
  bool IsCaptionLinked() const;
  bool IsEnabledLinked() const;
  bool IsVisibleLinked() const;
  // The item's click is the action's own execute.
  bool IsOnExecuteLinked() const;

 private:
  void ActionChanged();
  TGXOutlookItem* FClient;
  QPointer<QAction> FAction;
  QString FCaption;
  bool FEnabled;
  bool FVisible;
};

class TGXOutlookItem : public QObject {
  Q_OBJECT
 public:
  explicit TGXOutlookItem(TGXOutlookItems* collection);
  ~TGXOutlookItem() override;

  TGXOutlookItems* Collection() const { return FCollection; }
  int Index() const;
  QAction* Action() const;
  void SetAction(QAction* action);
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int index);
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  // Where the item was painted last (empty while not shown).
  const QRect& ImageRect() const { return FImageRect; }
  const QRect& TextRect() const { return FTextRect; }

  // Runs the item: its own OnClick, else its action, else nothing.
  void Click();
  // Takes the action's caption, enabled and visible state and execute
  // event; with CheckDefaults only where the item still has its defaults.
  void ActionChange(QAction* Sender, bool CheckDefaults);
  // Copies action, image, caption, enabled and visible (not Tag, OnClick).
  void Assign(const TGXOutlookItem& other);

  // A click handler of the item's own; none: the action's execute.
  std::function<void(QObject* Sender)> OnClick;

 private:
  friend class TGXCustomOutlookBar;
  friend class TGXItemActionLink;
  void Changed();
  TGXOutlookItems* FCollection;
  TGXItemActionLink* FActionLink = nullptr;
  QString FCaption;
  bool FEnabled = true;
  int FImageIndex = -1;
  int FTag = 0;
  bool FVisible = true;
  QRect FImageRect;
  QRect FTextRect;
};

// A group: its caption and its items.
class TGXOutlookItems : public QObject {
  Q_OBJECT
 public:
  explicit TGXOutlookItems(TGXCustomOutlookBar* bar);
  ~TGXOutlookItems() override;

  TGXCustomOutlookBar* Bar() const { return FBar; }
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  int Count() const { return int(FItems.size()); }
  TGXOutlookItem* Items(int index) const { return FItems.value(index); }
  TGXOutlookItem* Add();
  void Clear();
  // Copies the caption and a copy of each item.
  void Assign(const TGXOutlookItems& other);
  const QRect& ButtonRect() const { return FButtonRect; }

 private:
  friend class TGXOutlookItem;
  friend class TGXCustomOutlookBar;
  TGXCustomOutlookBar* FBar;
  QString FCaption;
  QList<TGXOutlookItem*> FItems;
  QRect FButtonRect;
};

enum class TGXOutlookFrameStyle { fsNone, fsRaised, fsLowered, fsButton, fsRowRaised, fsRowLowered, fsRowButton };
enum class TGXScrollBtnStyle { sbButton, sbSlider };

// What a point of the bar is.
struct TGXHit {
  enum TKind { None = 0, Button = 1, ItemImage = 2, Scroll = 3, ItemText = 4 };
  TKind Kind = None;
  int Index = -1;  // group, item, or 1 up / 0 down for the scroll buttons
  bool operator==(const TGXHit& o) const { return Kind == o.Kind && Index == o.Index; }
  bool operator!=(const TGXHit& o) const { return !(*this == o); }
};

class TGXCustomOutlookBar : public QWidget {
  Q_OBJECT
 public:
  explicit TGXCustomOutlookBar(QWidget* parent = nullptr);
  ~TGXCustomOutlookBar() override;

  // Groups.
  int GroupCount() const { return int(FGroups.size()); }
  TGXOutlookItems* Groups(int index) const { return FGroups.value(index); }
  TGXOutlookItems* AddGroup(const QString& caption);
  void ClearGroups();

  int SelectedButton() const { return FSelectedButton; }
  void SetSelectedButton(int value);
  int SelectedItem() const { return FSelectedItem; }
  void SetSelectedItem(int value);
  int TopItem() const { return FTopItem; }

  bool AllowEditing() const { return FAllowEditing; }
  void SetAllowEditing(bool value) { FAllowEditing = value; }
  const QPixmap& Background() const { return FBackground; }
  void SetBackground(const QPixmap& picture);
  TColor ButtonColor() const { return FButtonColor; }
  void SetButtonColor(TColor color);
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  const QFont& ButtonFont() const { return FButtonFont; }
  void SetButtonFont(const QFont& font);
  const QFont& SelectedFont() const { return FSelectedFont; }
  void SetSelectedFont(const QFont& font);
  const QFont& ItemHightlightFont() const { return FHighlightFont; }
  void SetItemHightlightFont(const QFont& font) { FHighlightFont = font; }
  // Colour of the item captions (the control's font colour).
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor color);
  TGXOutlookFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TGXOutlookFrameStyle style);
  TColor ItemHightlightColor() const { return FHighlightColor; }
  void SetItemHightlightColor(TColor color);
  bool StripAccChar() const { return FStripAccChar; }
  void SetStripAccChar(bool value);
  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* images);
  TGXScrollBtnStyle ScrollBtnStyle() const { return FScrollBtnStyle; }
  void SetScrollBtnStyle(TGXScrollBtnStyle style);
  int ScrollDelay() const { return FScrollDelay; }
  void SetScrollDelay(int ms) { FScrollDelay = ms; }
  bool SmoothScrolling() const { return FSmoothScrolling; }
  void SetSmoothScrolling(bool value) { FSmoothScrolling = value; }
  int Spacing() const { return FSpacing; }
  void SetSpacing(int value);
  int TopSpacing() const { return FTopSpacing; }
  void SetTopSpacing(int value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);

  // A group switch is sliding.
  bool Switching() const { return FSwitching; }
  bool Editing() const { return FEditing; }
  QLineEdit* CaptionEdit() const { return FEdit; }
  // The items that fit in the open group's area (at the last painting).
  int FittingCount() const { return FFitCount; }
  QRect UpScrollRect() const { return FUpRect; }
  QRect DownScrollRect() const { return FDownRect; }

  // While loading, changes only store their values.
  bool Loading() const { return FLoading; }
  void SetLoading(bool value) { FLoading = value; }
  // After loading: items take their actions' properties again, a group opens.
  void Loaded();

  TGXHit HitTest(const QPoint& p) const;
  // Lays the bar out (the rectangles of groups, items and scroll buttons) as
  // painting does.
  void UpdateLayout();

  // The stored "List": empty when there are no groups.
  QByteArray WriteList() const;
  // Reads groups written by WriteList after the present ones; actions and
  // click handlers are found by name.
  void ReadList(const QByteArray& data, const std::function<QAction*(const QString&)>& findAction,
                const std::function<std::function<void(QObject*)>(const QString&)>& findMethod = {});

  virtual void Changed();
  virtual void DoChange();
  virtual void DoItemTextChange();

  std::function<void(QObject* Sender)> OnItemClick;
  std::function<void(QObject* Sender)> OnItemTextClick;
  std::function<void(QObject* Sender)> OnChange;
  std::function<void(QObject* Sender)> OnItemTextChange;
  std::function<void(QObject* Sender, bool& CanChange)> OnChanging;
  std::function<void(QObject* Sender, QMouseEvent* Event)> OnMouseDown;
  std::function<void(QObject* Sender, QMouseEvent* Event)> OnMouseMove;
  std::function<void(QObject* Sender, QMouseEvent* Event)> OnMouseUp;

  QSize sizeHint() const override { return {100, 300}; }

 protected:
  void AnimateSwitch(int target);
  void BeginEditCaption(int item);
  void EndEditCaption(bool accept);
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void PaintBar(QPainter& p);
  void DrawGroupButton(QPainter& p, int group, const QRect& r);
  void DrawItems(QPainter& p, int group, QRect r);
  void DrawBackground(QPainter& p, const QRect& r);
  void DrawScrollButton(QPainter& p, const QRect& r, bool up, bool pressed);
  void ClearItemRects();
  int GroupButtonHeight() const;
  QSize IconSize() const;
  QString ShownCaption(const TGXOutlookItem* item) const;
  void StepSwitch();
  void FinishSwitch();

  QList<TGXOutlookItems*> FGroups;
  int FSelectedButton = -1;
  int FSelectedItem = -1;
  int FTopItem = 0;
  QRect FUpRect, FDownRect;
  QPixmap FBackground;
  QFont FButtonFont, FSelectedFont, FHighlightFont;
  TColor FFontColor = clWhite;
  TGXOutlookFrameStyle FFrameStyle = TGXOutlookFrameStyle::fsButton;
  int FSpacing = 10;
  int FTopSpacing = 4;
  bool FWordWrap = false;
  QRect FItemsArea;
  TGXHit FPressed, FHot;
  bool FButtonDown = false;  // the left button is held
  // A smooth switch: from the open group to FSwitchTarget; FSwitchOffset
  // pixels of the items area have moved so far.
  bool FSwitching = false;
  int FSwitchTarget = -1;
  int FSwitchOffset = 0;
  int FSwitchHeight = 0;
  QTimer FSwitchTimer;
  bool FSmoothScrolling = true;
  int FScrollDelay = 5;
  bool FAllowEditing = false;
  int FEditableItem = -1;
  bool FEditing = false;
  int FEditItem = -1;
  QLineEdit* FEdit = nullptr;
  QPointer<TImageList> FImages;
  TGXScrollBtnStyle FScrollBtnStyle = TGXScrollBtnStyle::sbButton;
  TColor FButtonColor = clBtnFace;
  TColor FColor = clBtnShadow;
  TColor FHighlightColor = clNone;
  bool FStripAccChar = true;
  int FScrollButtonSize;
  int FFitCount = 0;
  bool FLoading = false;
};

// The published form of the bar.
class TFEGXOutlookBar : public TGXCustomOutlookBar {
  Q_OBJECT
 public:
  using TGXCustomOutlookBar::TGXCustomOutlookBar;
};
