/*
 * An outlook-style bar. TGXCustomOutlookBar holds groups (TGXOutlookItems), each holding items
 * (TGXOutlookItem), and an item can follow a QAction through TGXItemActionLink. Item and group
 * changes end in the bar's Changed. Outside loading, Changed opens the first group if none is open
 * and schedules a paint. PaintBar lays out and draws in one pass, storing each button, item and
 * scroll rectangle for HitTest, so hits follow the last painted layout. Group switches can slide
 * on a timer, captions can be edited in place, and WriteList and ReadList store the groups in a
 * component-stream value format.
 */
#include "base/controls/gx_outlook.h"

#include <QAction>
#include <QDataStream>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QtEndian>

#include "platform/classes/componentstream.h"
#include "platform/classes/windowhooks.h"
#include "platform/core/codepages.h"
#include "platform/core/exceptions.h"

namespace {

// A rectangle from its edges, right and bottom excluded.
QRect Edges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

QColor C(TColor c) { return ColorToQColor(c); }

// One-pixel frame: `topLeft` on the top and left edges, `bottomRight` on
// the others.
void Frame(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  // Empty rectangles draw nothing. Otherwise right() and bottom() are the last pixels inside r, so
  // all four lines stay within it.
  if (r.isEmpty()) return;
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

// Raised: light top-left, dark bottom-right; sunken the reverse. The box
// shrinks by the frame.
void ItemFrame(QPainter& p, QRect& box, bool raised) {
  const QColor light = C(cl3DLight), dark = C(cl3DDkShadow);
  Frame(p, box, raised ? light : dark, raised ? dark : light);
  // Shrinking the box lets a second frame nest inside the first, as the selected frame does over a
  // hot one.
  box.adjust(1, 1, -1, -1);
}

bool IsRowStyle(TGXOutlookFrameStyle s) {
  return s == TGXOutlookFrameStyle::fsRowRaised || s == TGXOutlookFrameStyle::fsRowLowered ||
         s == TGXOutlookFrameStyle::fsRowButton;
}

}  // namespace

// ---------------------------------------------------------------------------
// TGXItemActionLink

TGXItemActionLink::TGXItemActionLink(TGXOutlookItem* client, QAction* action)
    : QObject(client), FClient(client), FAction(action) {
  // The action's values at link time are remembered. The Is...Linked checks compare the item
  // against them to tell whether it still follows the action.
  FCaption = action->text();
  FEnabled = action->isEnabled();
  FVisible = action->isVisible();
  connect(action, &QAction::changed, this, [this] { ActionChanged(); });
}

bool TGXItemActionLink::IsCaptionLinked() const { return FAction && FClient->Caption() == FCaption; }
bool TGXItemActionLink::IsEnabledLinked() const { return FAction && FClient->Enabled() == FEnabled; }
bool TGXItemActionLink::IsVisibleLinked() const { return FAction && FClient->Visible() == FVisible; }
// The action's execute serves as the click only while the item has no handler of its own.
bool TGXItemActionLink::IsOnExecuteLinked() const { return FAction && !FClient->OnClick; }

void TGXItemActionLink::ActionChanged() {
  if (!FAction) return;
  // Each property follows only while the item still shows the action's
  // previous value in it.
  const bool caption = IsCaptionLinked(), enabled = IsEnabledLinked(), visible = IsVisibleLinked();
  FCaption = FAction->text();
  FEnabled = FAction->isEnabled();
  FVisible = FAction->isVisible();
  if (caption) FClient->SetCaption(FCaption);
  if (enabled) FClient->SetEnabled(FEnabled);
  if (visible) FClient->SetVisible(FVisible);
}

bool TGXItemActionLink::Execute() {
  // A missing or disabled action runs nothing, and false tells the caller.
  if (!FAction || !FAction->isEnabled()) return false;
  FAction->trigger();
  return true;
}

// ---------------------------------------------------------------------------
// TGXOutlookItem

TGXOutlookItem::TGXOutlookItem(TGXOutlookItems* collection) : QObject(collection), FCollection(collection) {
  // Items join their collection's list on construction and leave it in the destructor, so FItems
  // holds only live items and Index is list position.
  collection->FItems << this;
}

TGXOutlookItem::~TGXOutlookItem() {
  if (FCollection) FCollection->FItems.removeAll(this);
}

// -1 once the item has no collection.
int TGXOutlookItem::Index() const { return FCollection ? int(FCollection->FItems.indexOf(this)) : -1; }

QAction* TGXOutlookItem::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TGXOutlookItem::SetAction(QAction* action) {
  // For the same action the link is kept, not rebuilt.
  if (action == Action()) return;
  delete FActionLink;
  FActionLink = nullptr;
  // A link is made only when the collection belongs to a bar; otherwise the action is dropped.
  if (!action || !FCollection || !FCollection->Bar()) return;
  FActionLink = new TGXItemActionLink(this, action);
  // While the bar loads, CheckDefaults keeps values the stream has already set.
  ActionChange(action, FCollection->Bar()->Loading());
  // When the action is destroyed the link goes with it. The connection belongs to the link, so it
  // ends when a new action replaces the link.
  connect(action, &QObject::destroyed, FActionLink, [this] {
    FActionLink->deleteLater();
    FActionLink = nullptr;
  });
}

void TGXOutlookItem::ActionChange(QAction* Sender, bool CheckDefaults) {
  if (!Sender) return;
  // With CheckDefaults, a value is taken from the action only while the item still has its
  // default: an empty caption, enabled, visible.
  if (!CheckDefaults || FCaption.isEmpty()) SetCaption(Sender->text());
  if (!CheckDefaults || FEnabled) SetEnabled(Sender->isEnabled());
  if (!CheckDefaults || FVisible) SetVisible(Sender->isVisible());
  // The click becomes the action's own execute.
  if (!CheckDefaults || !OnClick) OnClick = nullptr;
}

void TGXOutlookItem::SetCaption(const QString& caption) {
  // The setters return early on equal values, so Changed and a repaint come only on a real change.
  if (caption == FCaption) return;
  FCaption = caption;
  Changed();
}

void TGXOutlookItem::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  Changed();
}

void TGXOutlookItem::SetImageIndex(int index) {
  if (index == FImageIndex) return;
  FImageIndex = index;
  Changed();
}

void TGXOutlookItem::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  Changed();
}

void TGXOutlookItem::Changed() {
  // An item without a collection, or whose collection has no bar, changes without a repaint.
  if (FCollection && FCollection->Bar()) FCollection->Bar()->Changed();
}

void TGXOutlookItem::Click() {
  // The item's own handler wins over a linked action. Without one the action executes, and a
  // handler still runs when no action is linked.
  if (OnClick && Action())
    OnClick(this);
  else if (FActionLink && FActionLink->Action())
    FActionLink->Execute();
  else if (OnClick)
    OnClick(this);
}

void TGXOutlookItem::Assign(const TGXOutlookItem& other) {
  // The action is set first, so the values copied after it override what ActionChange took from
  // the action.
  SetAction(other.Action());
  SetImageIndex(other.FImageIndex);
  SetCaption(other.FCaption);
  SetEnabled(other.FEnabled);
  SetVisible(other.FVisible);
}

// ---------------------------------------------------------------------------
// TGXOutlookItems

TGXOutlookItems::TGXOutlookItems(TGXCustomOutlookBar* bar) : QObject(bar), FBar(bar) {}

TGXOutlookItems::~TGXOutlookItems() {
  // The list is taken and cleared first, so no item's destructor finds itself in it.
  const QList<TGXOutlookItem*> items = FItems;
  FItems.clear();
  qDeleteAll(items);
}

void TGXOutlookItems::SetCaption(const QString& caption) {
  FCaption = caption;
  if (FBar) FBar->Changed();
}

TGXOutlookItem* TGXOutlookItems::Add() {
  auto* item = new TGXOutlookItem(this);
  if (FBar) FBar->Changed();
  return item;
}

void TGXOutlookItems::Clear() {
  // A copy is iterated because each deleted item removes itself from FItems.
  qDeleteAll(QList<TGXOutlookItem*>(FItems));
  if (FBar) FBar->Changed();
}

void TGXOutlookItems::Assign(const TGXOutlookItems& other) {
  Clear();
  FCaption = other.FCaption;
  // Each copy is a new item made by Add, so the other collection keeps its own items.
  for (const TGXOutlookItem* item : other.FItems) Add()->Assign(*item);
}

// ---------------------------------------------------------------------------
// TGXCustomOutlookBar

TGXCustomOutlookBar::TGXCustomOutlookBar(QWidget* parent) : QWidget(parent) {
  resize(100, 300);
  // PaintBar covers the whole widget, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Mouse moves arrive with no button held, which the hot item needs.
  setMouseTracking(true);
  FButtonFont = FSelectedFont = FHighlightFont = font();
  // Scroll buttons take the style's scroll-bar width.
  FScrollButtonSize = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  FSwitchTimer.setSingleShot(false);
  // A repeating timer: each timeout is one StepSwitch until FinishSwitch stops it.
  connect(&FSwitchTimer, &QTimer::timeout, this, Guard([this] { StepSwitch(); }));
}

TGXCustomOutlookBar::~TGXCustomOutlookBar() {
  FSwitchTimer.stop();
  FSwitching = false;
}

TGXOutlookItems* TGXCustomOutlookBar::AddGroup(const QString& caption) {
  auto* group = new TGXOutlookItems(this);
  group->FCaption = caption;
  FGroups << group;
  Changed();
  return group;
}

void TGXCustomOutlookBar::ClearGroups() {
  // A running slide is finished first so it cannot select a group about to be deleted.
  FinishSwitch();
  const QList<TGXOutlookItems*> groups = FGroups;
  FGroups.clear();
  qDeleteAll(groups);
  FSelectedButton = FSelectedItem = -1;
  FTopItem = 0;
  Changed();
}

void TGXCustomOutlookBar::Loaded() {
  FLoading = false;
  // Actions set during loading are applied again with CheckDefaults, so values read from the
  // stream stay and only defaults follow the action.
  for (TGXOutlookItems* g : FGroups)
    for (TGXOutlookItem* item : g->FItems)
      if (QAction* a = item->Action()) item->ActionChange(a, true);
  Changed();
}

void TGXCustomOutlookBar::Changed() {
  // While loading, changes collect, and Loaded makes one Changed at the end.
  if (FLoading) return;
  // A bar with groups always has one open.
  if (!FGroups.isEmpty() && FSelectedButton < 0) SetSelectedButton(0);
  update();
}

void TGXCustomOutlookBar::DoChange() {
  if (OnChange && !FLoading) OnChange(this);
}

void TGXCustomOutlookBar::DoItemTextChange() {
  if (OnItemTextChange && !FLoading) OnItemTextChange(this);
}

void TGXCustomOutlookBar::SetSelectedButton(int value) {
  // While loading, the index is stored unchecked, as the groups may not exist yet.
  if (FLoading) {
    FSelectedButton = value;
    return;
  }
  // A negative value means the first group, or none when there are no groups.
  if (value < 0) value = FGroups.isEmpty() ? -1 : 0;
  if (value >= int(FGroups.size()) || value == FSelectedButton) return;
  // With smooth scrolling on, moving from one open group to another slides, and the selection
  // changes only in FinishSwitch.
  if (FSmoothScrolling && FSelectedButton >= 0 && value >= 0) {
    AnimateSwitch(value);
    return;
  }
  FSelectedButton = value;
  FSelectedItem = -1;
  FTopItem = 0;
  Changed();
  DoChange();
}

void TGXCustomOutlookBar::SetSelectedItem(int value) {
  if (value < 0) value = -1;
  if (FLoading) {
    FSelectedItem = value;
    return;
  }
  TGXOutlookItems* g = Groups(FSelectedButton);
  // A hidden item cannot be selected; asking for one clears the selection.
  if (value >= 0 && g && value < g->Count() && !g->Items(value)->Visible()) value = -1;
  if (value == FSelectedItem || !g || value >= g->Count()) return;
  FSelectedItem = value;
  // The list scrolls so the item shows. Example: FTopItem 0, FFitCount 3 and value 5 give 5 > 2,
  // so FTopItem becomes 3 and items 3 to 5 show.
  if (FTopItem < value && value > FTopItem + FFitCount - 1) FTopItem = value - FFitCount + 1;
  // An item at or above the top becomes the top. Clearing to -1 sets -1 here, which the next line
  // raises to 0.
  if (FTopItem >= value) FTopItem = value;
  FTopItem = std::max(FTopItem, 0);
  update();
  DoChange();
}

void TGXCustomOutlookBar::SetBackground(const QPixmap& picture) {
  FBackground = picture;
  repaint();
}

void TGXCustomOutlookBar::SetButtonColor(TColor color) {
  FButtonColor = color;
  update();
}

void TGXCustomOutlookBar::SetColor(TColor color) {
  FColor = color;
  repaint();
}

void TGXCustomOutlookBar::SetButtonFont(const QFont& font) {
  FButtonFont = font;
  Changed();
}

void TGXCustomOutlookBar::SetSelectedFont(const QFont& font) {
  FSelectedFont = font;
  Changed();
}

void TGXCustomOutlookBar::SetFontColor(TColor color) {
  FFontColor = color;
  update();
}

void TGXCustomOutlookBar::SetFrameStyle(TGXOutlookFrameStyle style) {
  FFrameStyle = style;
  repaint();
}

void TGXCustomOutlookBar::SetItemHightlightColor(TColor color) {
  FHighlightColor = color;
  update();
}

void TGXCustomOutlookBar::SetStripAccChar(bool value) {
  FStripAccChar = value;
  update();
}

void TGXCustomOutlookBar::SetImages(TImageList* images) {
  FImages = images;
  update();
}

void TGXCustomOutlookBar::SetScrollBtnStyle(TGXScrollBtnStyle style) {
  FScrollBtnStyle = style;
  update();
}

void TGXCustomOutlookBar::SetSpacing(int value) {
  FSpacing = value;
  repaint();
}

void TGXCustomOutlookBar::SetTopSpacing(int value) {
  FTopSpacing = value;
  repaint();
}

void TGXCustomOutlookBar::SetWordWrap(bool value) {
  FWordWrap = value;
  repaint();
}

int TGXCustomOutlookBar::GroupButtonHeight() const {
  // A sample covering ascent and descent, plus 4 pixels above and below.
  return QFontMetrics(FButtonFont).boundingRect(QStringLiteral("Wg")).height() + 8;
}

// Without an image list, items reserve a 32 by 32 icon.
QSize TGXCustomOutlookBar::IconSize() const { return FImages ? QSize(FImages->Width(), FImages->Height()) : QSize(32, 32); }

QString TGXCustomOutlookBar::ShownCaption(const TGXOutlookItem* item) const {
  QString text = item->Caption();
  // Every ampersand is removed, doubled ones included.
  if (FStripAccChar) text.remove(QLatin1Char('&'));
  return text;
}

// -- painting --

void TGXCustomOutlookBar::UpdateLayout() {
  // Painting to a throw-away pixmap runs only the layout, filling the rectangles HitTest needs
  // without touching the screen.
  QPixmap scratch(size().expandedTo(QSize(1, 1)));
  QPainter p(&scratch);
  PaintBar(p);
}

void TGXCustomOutlookBar::paintEvent(QPaintEvent*) {
  // Composed off screen and copied once, so the bar does not flicker.
  QPixmap buffer(size().expandedTo(QSize(1, 1)));
  {
    QPainter p(&buffer);
    PaintBar(p);
  }
  QPainter(this).drawPixmap(0, 0, buffer);
}

void TGXCustomOutlookBar::ClearItemRects() {
  for (TGXOutlookItems* g : FGroups)
    for (TGXOutlookItem* item : g->FItems) item->FImageRect = item->FTextRect = QRect();
  // Rectangles are cleared first, so items that are scrolled off or in a closed group give no hit.
  FUpRect = FDownRect = QRect();
}

void TGXCustomOutlookBar::PaintBar(QPainter& p) {
  const int w = width(), h = height();
  const int bh = GroupButtonHeight();
  p.fillRect(rect(), C(FColor));
  Frame(p, rect(), C(clBtnShadow), C(clBtnHighlight));
  ClearItemRects();
  const QRect client = Edges(1, 1, w - 1, h - 1);
  const int groups = int(FGroups.size());
  // The items area of the open group: what is left of the client height
  // below the buttons.
  const int fullArea = std::max(client.height() - groups * bh, 0);
  int y = client.top();
  for (int g = 0; g < groups; ++g) {
    const QRect button = Edges(client.left(), y, client.left() + client.width(), y + bh);
    FGroups[g]->FButtonRect = button;
    DrawGroupButton(p, g, button);
    y += bh;
    int area = -1;
    // During a slide the two groups share FSwitchHeight: the group losing room gets FSwitchHeight
    // minus the offset and the group gaining it gets the offset. Example: height 200, offset 50,
    // moving down: the old group shows 150 and the target 50.
    if (FSwitching) {
      const bool down = FSwitchTarget > FSelectedButton;
      const int upper = std::min(FSelectedButton, FSwitchTarget), lower = std::max(FSelectedButton, FSwitchTarget);
      if (g == upper) area = down ? FSwitchHeight - FSwitchOffset : FSwitchOffset;
      if (g == lower) area = down ? FSwitchOffset : FSwitchHeight - FSwitchOffset;
    } else if (g == FSelectedButton) {
      area = fullArea;
    }
    // Other groups get no items area, so the buttons below follow directly.
    if (area >= 0) {
      DrawItems(p, g, Edges(client.left(), y, client.left() + client.width(), y + area));
      y += area;
    }
  }
}

void TGXCustomOutlookBar::DrawGroupButton(QPainter& p, int group, const QRect& r) {
  // A button looks pressed only while the mouse is held on it.
  const bool pressed = FButtonDown && FPressed.Kind == TGXHit::Button && FPressed.Index == group;
  p.fillRect(r, C(FButtonColor));
  if (pressed)
    Frame(p, r, C(clBtnShadow), C(clBtnHighlight));
  else
    Frame(p, r, C(clBtnHighlight), C(clBtnShadow));
  p.setFont(FButtonFont);
  p.setPen(C(clBtnText));
  // The caption moves one pixel when pressed so it seems to sink.
  p.drawText(pressed ? r.translated(1, 1) : r, Qt::AlignCenter | Qt::TextSingleLine, FGroups[group]->FCaption);
}

void TGXCustomOutlookBar::DrawBackground(QPainter& p, const QRect& r) {
  if (FBackground.isNull()) {
    p.fillRect(r, C(FColor));
    return;
  }
  p.save();
  p.setClipRect(r);
  // The picture is tiled from the area's top-left corner and clipped to the area.
  for (int y = r.top(); y <= r.bottom(); y += FBackground.height())
    for (int x = r.left(); x <= r.right(); x += FBackground.width()) p.drawPixmap(x, y, FBackground);
  p.restore();
}

void TGXCustomOutlookBar::DrawScrollButton(QPainter& p, const QRect& r, bool up, bool pressed) {
  p.fillRect(r, C(FButtonColor));
  if (FScrollBtnStyle == TGXScrollBtnStyle::sbButton)
    Frame(p, r, pressed ? Qt::black : Qt::white, pressed ? Qt::white : Qt::black);
  else
    Frame(p, r, C(pressed ? clBtnShadow : clBtnHighlight), C(pressed ? clBtnHighlight : clBtnShadow));
  QPoint pt(r.left() + r.width() / 2 - 3, r.top() + r.height() / 2 - 1);
  // The arrow is centred on the button and moves one pixel with it when pressed.
  if (pressed) pt += QPoint(1, 1);
  const QPolygon arrow = up ? QPolygon({pt + QPoint(3, 0), pt + QPoint(2, 0), pt + QPoint(5, 2), pt + QPoint(0, 2)})
                            : QPolygon({pt, pt + QPoint(5, 0), pt + QPoint(2, 2), pt + QPoint(3, 2)});
  p.save();
  p.setPen(Qt::black);
  p.setBrush(Qt::black);
  p.drawPolygon(arrow);
  p.restore();
}

void TGXCustomOutlookBar::DrawItems(QPainter& p, int group, QRect r) {
  TGXOutlookItems* g = FGroups[group];
  DrawBackground(p, r);
  // The frame is widened one pixel each side to sit on the client edges; the items go inside it.
  const QRect framed = r.adjusted(-1, 0, 1, 0);
  Frame(p, framed, Qt::black, C(clBtnHighlight));
  r = framed.adjusted(1, 1, -1, -1);
  // During a slide only background and frame are drawn, and no rectangles are stored, so no item
  // can be hit.
  if (FSwitching) return;
  FItemsArea = r;
  const QRect client = Edges(1, 1, width() - 1, height() - 1);
  const QSize icon = IconSize();
  const QFontMetrics fm(font());
  const int textHeight = fm.boundingRect(QStringLiteral("Wg")).height();
  // Each item counts as one text line, an icon, the spacing and 12 pixels. SetSelectedItem scrolls
  // by this count. Example: height 238, text 16, icon 32 and spacing 0 give 238/60 = 3.
  FFitCount = r.height() / (textHeight + icon.height() + FSpacing + 12);
  const int s = FScrollButtonSize;
  const bool slider = FScrollBtnStyle == TGXScrollBtnStyle::sbSlider;
  int y = r.top() + FTopSpacing;
  // Drawing starts at FTopItem; hidden items take no room.
  for (int i = FTopItem; i < g->Count(); ++i) {
    TGXOutlookItem* item = g->Items(i);
    if (!item->Visible()) continue;
    const QString text = ShownCaption(item);
    const QRect textArea = Edges(client.left() + 2, 0, client.right() - 1, 10000);
    const int captionHeight =
        FWordWrap ? fm.boundingRect(textArea, Qt::AlignHCenter | Qt::TextWordWrap, text).height() : textHeight;
    const int rowHeight = icon.height() + 4 + captionHeight + FSpacing;
    // The first item that does not fit ends the loop and shows a down button in its place.
    if (y + rowHeight >= r.bottom() + 1) {
      // Slider style gives a 10-pixel strip across the bottom. Otherwise the button is a square of
      // the scroll size, inset 4 pixels from the bottom-right corner.
      FDownRect = slider ? Edges(r.left(), r.bottom() + 1 - 10, r.right() + 1, r.bottom() + 2)
                         : Edges(r.right() + 1 - s - 4, r.bottom() + 1 - s - 4, r.right() + 1 - 4, r.bottom() + 1 - 4);
      DrawScrollButton(p, FDownRect, false,
                       FButtonDown && FPressed == TGXHit{TGXHit::Scroll, 0});
      break;
    }
    // The icon box is centred on the bar's width, with 4 pixels of padding around the icon.
    const QRect plain = Edges(client.left() - 4 + (width() - icon.width()) / 2, y,
                              client.left() - 4 + (width() - icon.width()) / 2 + icon.width() + 8,
                              y + icon.height() + 8);
    QRect box = plain;
    if (IsRowStyle(FFrameStyle))
      box = Edges(1, y, client.right() + 1, FAllowEditing ? plain.bottom() + 1 : y + rowHeight);
    item->FImageRect = box;
    // Decoration: hot or pressed first, then selected.
    const bool imagePress = FButtonDown && FPressed.Kind == TGXHit::ItemImage;
    const bool pressed = imagePress && FPressed.Index == i;
    const bool over = FHot == TGXHit{TGXHit::ItemImage, i};
    // Hot is the hovered item with no button held. over also counts while a button is held, which
    // the lowered styles use.
    const bool hot = over && !FButtonDown;
    // While any image is pressed, the selected item loses its selected look unless it is the
    // pressed one.
    const bool selected = (FSelectedItem == i && !imagePress) || pressed;
    QFont itemFont = font();
    const auto highlight = [&] {
      // clNone means no fill, but the highlight font still applies.
      if (FHighlightColor != clNone) p.fillRect(box, C(FHighlightColor));
      itemFont = FHighlightFont;
    };
    // Raised styles frame hovered items raised and pressed ones sunken. Lowered styles sink both.
    // Button styles skip the raised frame for a selected item, whose sunken frame follows. fsNone
    // marks only presses.
    switch (FFrameStyle) {
      case TGXOutlookFrameStyle::fsRaised:
      case TGXOutlookFrameStyle::fsRowRaised:
        if (pressed) {
          highlight();
          ItemFrame(p, box, false);
        } else if (hot) {
          ItemFrame(p, box, true);
          highlight();
        }
        break;
      case TGXOutlookFrameStyle::fsLowered:
      case TGXOutlookFrameStyle::fsRowLowered:
        if (pressed || over) {
          highlight();
          ItemFrame(p, box, false);
        }
        break;
      case TGXOutlookFrameStyle::fsButton:
      case TGXOutlookFrameStyle::fsRowButton:
        if (pressed) {
          highlight();
          ItemFrame(p, box, false);
        } else if (hot) {
          if (!selected) ItemFrame(p, box, true);
          highlight();
        }
        break;
      case TGXOutlookFrameStyle::fsNone:
        if (pressed) {
          highlight();
          ItemFrame(p, box, false);
        }
        break;
    }
    if (selected) {
      if (FFrameStyle == TGXOutlookFrameStyle::fsButton || FFrameStyle == TGXOutlookFrameStyle::fsRowButton)
        ItemFrame(p, box, false);
      itemFont = FSelectedFont;
    }
    // An out-of-range image index draws no icon; disabled items use the disabled icon mode.
    if (FImages && item->ImageIndex() >= 0 && item->ImageIndex() < FImages->Count())
      p.drawPixmap(plain.left() + 4, plain.top() + 4,
                   FImages->Icon(item->ImageIndex()).pixmap(icon, item->Enabled() ? QIcon::Normal : QIcon::Disabled));
    const QRect textRect = Edges(client.left() + 2, y + icon.height() + 8, client.right() - 1, y + rowHeight);
    item->FTextRect = textRect;
    p.setFont(itemFont);
    // A disabled caption is the caption colour halfway to the bar's: the
    // system's grey text is the bar's own grey and would vanish.
    const QColor font = C(FFontColor), bar = C(FColor);
    // Example: black text on a (192,192,192) bar gives (96,96,96).
    p.setPen(item->Enabled() ? font
                             : QColor((font.red() + bar.red()) / 2, (font.green() + bar.green()) / 2,
                                      (font.blue() + bar.blue()) / 2));
    if (FWordWrap)
      p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    else
      p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                 QFontMetrics(itemFont).elidedText(text, Qt::ElideRight, textRect.width()));
    y += rowHeight;
  }
  // An up button shows whenever the list is scrolled at all.
  if (FTopItem > 0) {
    FUpRect = slider ? Edges(r.left(), r.top() - 1, r.right() + 1, r.top() + 10)
                     : Edges(r.right() + 1 - s - 4, r.top() + 4, r.right() + 1 - 4, r.top() + 4 + s);
    DrawScrollButton(p, FUpRect, true, FButtonDown && FPressed == TGXHit{TGXHit::Scroll, 1});
  }
}

// -- hit testing and the mouse --

TGXHit TGXCustomOutlookBar::HitTest(const QPoint& pt) const {
  // Scroll buttons are tested first, as they lie over the items area.
  if (FUpRect.contains(pt)) return {TGXHit::Scroll, 1};
  if (FDownRect.contains(pt)) return {TGXHit::Scroll, 0};
  for (int g = 0; g < FGroups.size(); ++g)
    if (FGroups[g]->FButtonRect.contains(pt)) return {TGXHit::Button, g};
  // Items are tested only in the open group and not during a slide.
  if (TGXOutlookItems* g = Groups(FSelectedButton); g && !FSwitching) {
    for (int i = 0; i < g->Count(); ++i) {
      if (g->Items(i)->FImageRect.contains(pt)) return {TGXHit::ItemImage, i};
      if (g->Items(i)->FTextRect.contains(pt)) return {TGXHit::ItemText, i};
    }
  }
  return {};
}

void TGXCustomOutlookBar::mouseMoveEvent(QMouseEvent* e) {
  const TGXHit hit = HitTest(e->position().toPoint());
  // A repaint happens only when the hovered part changes.
  if (hit != FHot) {
    FHot = hit;
    repaint();
  }
  if (OnMouseMove) OnMouseMove(this, e);
}

void TGXCustomOutlookBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    if (OnMouseDown) OnMouseDown(this, e);
    return;
  }
  FinishSwitch();
  const TGXHit hit = HitTest(e->position().toPoint());
  // An open editor is closed, accepting its text, before the click is handled.
  if (FEditing) EndEditCaption(true);
  bool editNow = false;
  if (FAllowEditing) {
    // A second click on the caption of the item clicked last starts editing. A click on another
    // item makes it the candidate, and a click elsewhere clears it.
    if (hit.Kind == TGXHit::ItemText && hit.Index == FEditableItem)
      editNow = true;
    else if (hit.Kind == TGXHit::ItemImage || hit.Kind == TGXHit::ItemText)
      FEditableItem = hit.Index;
    else
      FEditableItem = -1;
  }
  FButtonDown = true;
  FPressed = hit;
  FHot = {};
  repaint();
  // Editing starts after the repaint, so the item's FTextRect is current.
  if (editNow) BeginEditCaption(hit.Index);
}

void TGXCustomOutlookBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    if (OnMouseUp) OnMouseUp(this, e);
    return;
  }
  FButtonDown = false;
  const TGXHit hit = HitTest(e->position().toPoint());
  FPressed = FHot = {};
  // The guard repaints on every return path, including when OnChanging refuses.
  struct Repaint {
    TGXCustomOutlookBar* bar;
    ~Repaint() { bar->repaint(); }
  } repaintAfter{this};
  bool canChange = true;
  // Only group-button and item-image clicks can be refused; text and scroll clicks always go
  // ahead.
  if ((hit.Kind == TGXHit::Button || hit.Kind == TGXHit::ItemImage) && OnChanging) OnChanging(this, canChange);
  if (!canChange) return;
  TGXOutlookItems* g = Groups(FSelectedButton);
  switch (hit.Kind) {
    case TGXHit::Button:
      SetSelectedButton(hit.Index);
      break;
    case TGXHit::ItemImage:
      // Disabled items are neither selected nor clicked, but OnItemClick still fires.
      if (g && g->Items(hit.Index)->Enabled()) {
        SetSelectedItem(hit.Index);
        g->Items(hit.Index)->Click();
      }
      if (OnItemClick) OnItemClick(this);
      break;
    case TGXHit::Scroll:
      // One item per click, never below 0; the guard's repaint shows the new position.
      FTopItem = std::max(FTopItem + (hit.Index == 1 ? -1 : 1), 0);
      break;
    case TGXHit::ItemText:
      if (g && g->Items(hit.Index)->Enabled()) SetSelectedItem(hit.Index);
      if (OnItemTextClick) OnItemTextClick(this);
      break;
    case TGXHit::None:
      break;
  }
}

void TGXCustomOutlookBar::leaveEvent(QEvent* e) {
  // Only item images take the hot look, so only they need clearing.
  if (FHot.Kind == TGXHit::ItemImage) {
    FHot = {};
    repaint();
  }
  QWidget::leaveEvent(e);
}

void TGXCustomOutlookBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  update();
}

// -- the smooth switch --

void TGXCustomOutlookBar::AnimateSwitch(int target) {
  FinishSwitch();
  FSwitchTarget = target;
  FSwitchOffset = 0;
  // The slide covers the widget height less the 2 frame pixels and all the buttons.
  FSwitchHeight = std::max(height() - 2 - int(FGroups.size()) * GroupButtonHeight(), 0);
  FSwitching = true;
  // A hidden bar, or under 5 pixels of room, completes the switch at once.
  if (!isVisible() || FSwitchHeight < 5) {
    FinishSwitch();
    return;
  }
  // Five pixels a step on a timer: the program goes on meanwhile.
  FSwitchTimer.start(std::max(FScrollDelay, 1));
  repaint();
}

void TGXCustomOutlookBar::StepSwitch() {
  if (!FSwitching) return;
  FSwitchOffset += 5;
  // The slide stops once under 5 pixels remain. Example: height 238 repaints at offsets 5 to 230,
  // and the 47th step, at 235, finishes.
  if (FSwitchHeight - FSwitchOffset < 5) {
    FinishSwitch();
    return;
  }
  repaint();
}

void TGXCustomOutlookBar::FinishSwitch() {
  if (!FSwitching) return;
  FSwitchTimer.stop();
  FSwitching = false;
  // The selection moves only here, so during a slide FSelectedButton still names the old group.
  FSelectedButton = FSwitchTarget;
  FSelectedItem = -1;
  FTopItem = 0;
  Changed();
  DoChange();
}

// -- caption editing --

void TGXCustomOutlookBar::BeginEditCaption(int item) {
  TGXOutlookItems* g = Groups(FSelectedButton);
  if (!g || !g->Items(item)) return;
  FEditing = true;
  FEditItem = item;
  // The editor is made once and reused; the filter catches Enter and Escape.
  if (!FEdit) {
    // The bar owns its editor.
    FEdit = new QLineEdit(this);
    FEdit->setFrame(false);
    FEdit->installEventFilter(this);
  }
  const QRect r = g->Items(item)->FTextRect;
  // The editor is placed over the caption's last painted rectangle, one line high.
  FEdit->setGeometry(r.left(), r.top(), r.width(), FEdit->sizeHint().height());
  FEdit->setText(g->Items(item)->Caption());
  FEdit->selectAll();
  FEdit->show();
  FEdit->setFocus(Qt::OtherFocusReason);
}

void TGXCustomOutlookBar::EndEditCaption(bool accept) {
  if (!FEditing) return;
  FEditing = false;
  FEdit->hide();
  TGXOutlookItems* g = Groups(FSelectedButton);
  // The caption is set only if the group and item still exist.
  if (accept && g && g->Items(FEditItem)) g->Items(FEditItem)->SetCaption(FEdit->text());
  setFocus(Qt::OtherFocusReason);
  if (accept) DoItemTextChange();
}

bool TGXCustomOutlookBar::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FEdit && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      Guard([&] { EndEditCaption(key != Qt::Key_Escape); })();
      // Handled keys are consumed so the editor does not act on them too.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// -- the stored list --

namespace {

// Value kinds of the component stream.
enum : quint8 {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaLString = 12,
  vaCollection = 14,
  vaUTF8String = 20,
};

// Each value is a kind byte followed by its payload, with integers little-endian.
class TListWriter {
 public:
  QByteArray Data;
  void Kind(quint8 k) { Data.append(char(k)); }
  void Short(const QByteArray& bytes) {
    // Short strings carry a one-byte length, so names and idents are cut off at 255 bytes.
    Data.append(char(std::min<qsizetype>(bytes.size(), 255)));
    Data.append(bytes.left(255));
  }
  void Int32(qint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    Data.append(b, 4);
  }
  void Name(const char* name) { Short(QByteArray(name)); }
  void Ident(const QString& ident) {
    Kind(vaIdent);
    Short(ident.toLatin1());
  }
  void String(const QString& s) {
    // The window code page where it holds every character.
    bool ansi = true;
    for (QChar c : s) ansi = ansi && IsCodePage1253Char(c);
    // Text the code page cannot hold goes as UTF-8 with a 32-bit length.
    if (!ansi) {
      const QByteArray utf8 = s.toUtf8();
      Kind(vaUTF8String);
      Int32(qint32(utf8.size()));
      Data.append(utf8);
      return;
    }
    const QByteArray bytes = ToCodePage1253(s);
    // Up to 255 bytes are stored as a short string, longer text as a long string with a 32-bit
    // length.
    if (bytes.size() <= 255) {
      Kind(vaString);
      Short(bytes);
    } else {
      Kind(vaLString);
      Int32(qint32(bytes.size()));
      Data.append(bytes);
    }
  }
  void Integer(qint32 v) {
    // The smallest integer kind that holds the value is used. Example: 300 is out of int8 range,
    // so it is written as kind 3 followed by bytes 0x2C 0x01.
    if (v >= -128 && v <= 127) {
      Kind(vaInt8);
      Data.append(char(qint8(v)));
    } else if (v >= -32768 && v <= 32767) {
      Kind(vaInt16);
      char b[2];
      qToLittleEndian(qint16(v), b);
      Data.append(b, 2);
    } else {
      Kind(vaInt32);
      Int32(v);
    }
  }
  void Boolean(bool v) { Kind(v ? vaTrue : vaFalse); }
};

class TListReader {
 public:
  explicit TListReader(const QByteArray& data) : FData(data) {}
  // Every read goes through Take, which throws EReadError past the end, so a truncated list fails
  // instead of reading beyond it.
  quint8 Kind() { return quint8(Take(1)[0]); }
  // Peeking does not move the position, so the loops can stop at the closing null.
  quint8 PeekKind() const {
    if (FPos >= FData.size()) Fail();
    return quint8(FData[FPos]);
  }
  QByteArray Short() { return Take(quint8(Take(1)[0])); }
  qint32 Int32() { return qFromLittleEndian<qint32>(Take(4).constData()); }
  QString String() {
    switch (Kind()) {
      case vaString: return FromCodePage1253(Short());
      case vaLString: return FromCodePage1253(Take(Length()));
      case vaUTF8String: return QString::fromUtf8(Take(Length()));
      default: Fail();
    }
  }
  qint32 Integer() {
    switch (Kind()) {
      case vaInt8: return qint8(Take(1)[0]);
      case vaInt16: return qFromLittleEndian<qint16>(Take(2).constData());
      case vaInt32: return Int32();
      default: Fail();
    }
  }
  bool Boolean() {
    const quint8 k = Kind();
    if (k != vaTrue && k != vaFalse) Fail();
    return k == vaTrue;
  }
  QString Ident() {
    if (Kind() != vaIdent) Fail();
    return QString::fromLatin1(Short());
  }
  void Expect(quint8 kind) {
    if (Kind() != kind) Fail();
  }
  [[noreturn]] static void Fail() { throw EReadError(QStringLiteral("Μη έγκυρη αποθηκευμένη λίστα ομάδων")); }

 private:
  int Length() {
    const qint32 n = Int32();
    // A negative length fails before it reaches Take.
    if (n < 0) Fail();
    return n;
  }
  QByteArray Take(qsizetype n) {
    if (n < 0 || FPos + n > FData.size()) Fail();
    const QByteArray out = FData.mid(FPos, n);
    FPos += n;
    return out;
  }
  // Only a reference is held, so the data must outlive the reader.
  const QByteArray& FData;
  qsizetype FPos = 0;
};

}  // namespace

// The layout is a list, then per group a caption and a collection of items. Each item is a list of
// name-value pairs ended by null, and the collection and the whole list also end with null. A bar
// with no groups gives an empty array.
QByteArray TGXCustomOutlookBar::WriteList() const {
  if (FGroups.isEmpty()) return {};
  TListWriter w;
  w.Kind(vaList);
  for (const TGXOutlookItems* g : FGroups) {
    w.String(g->FCaption);
    w.Kind(vaCollection);
    for (const TGXOutlookItem* item : g->FItems) {
      w.Kind(vaList);
      if (QAction* a = item->Action()) {
        w.Name("Action");
        // The action is stored by object name, for ReadList's findAction to resolve.
        w.Ident(a->objectName());
      }
      // An empty caption is not written, so reading leaves the default.
      if (!item->FCaption.isEmpty()) {
        w.Name("Caption");
        w.String(item->FCaption);
      }
      w.Name("Enabled");
      w.Boolean(item->FEnabled);
      w.Name("ImageIndex");
      w.Integer(item->FImageIndex);
      w.Name("Tag");
      w.Integer(item->FTag);
      w.Name("Visible");
      w.Boolean(item->FVisible);
      // A click that is the action's own is the action's execute handler.
      if (item->Action() && !item->OnClick) {
        w.Name("OnClick");
        w.Ident(item->Action()->objectName() + QStringLiteral("Execute"));
      }
      w.Kind(vaNull);
    }
    w.Kind(vaNull);
  }
  w.Kind(vaNull);
  return w.Data;
}

void TGXCustomOutlookBar::ReadList(const QByteArray& data, const std::function<QAction*(const QString&)>& findAction,
                                   const std::function<std::function<void(QObject*)>(const QString&)>& findMethod) {
  TListReader r(data);
  const bool wasLoading = FLoading;
  // Loading is on during the read, so Changed does nothing and SetAction keeps values already
  // read. The guard restores the previous state even when a read throws.
  FLoading = true;
  struct Restore {
    TGXCustomOutlookBar* bar;
    bool loading;
    ~Restore() { bar->FLoading = loading; }
  } restore{this, wasLoading};
  r.Expect(vaList);
  // Read groups are appended to the existing ones, and groups read before a failure stay in the
  // bar.
  while (r.PeekKind() != vaNull) {
    auto* group = new TGXOutlookItems(this);
    FGroups << group;
    group->FCaption = r.String();
    r.Expect(vaCollection);
    while (r.PeekKind() != vaNull) {
      r.Expect(vaList);
      TGXOutlookItem* item = group->Add();
      while (r.PeekKind() != vaNull) {
        const QByteArray name = r.Short();
        if (name == "Action") {
          const QString ident = r.Ident();
          QAction* a = findAction ? findAction(ident) : nullptr;
          // An unknown action fails the read instead of being skipped.
          if (!a) throw EReadError(QStringLiteral("Δεν βρέθηκε η ενέργεια %1").arg(ident));
          item->SetAction(a);
        } else if (name == "Caption") {
          item->FCaption = r.String();
        } else if (name == "Enabled") {
          item->FEnabled = r.Boolean();
        } else if (name == "ImageIndex") {
          item->FImageIndex = r.Integer();
        } else if (name == "Tag") {
          item->FTag = r.Integer();
        } else if (name == "Visible") {
          item->FVisible = r.Boolean();
        } else if (name == "OnClick") {
          const QString ident = r.Ident();
          // An OnClick naming the action's Execute is the action's own click, as WriteList writes
          // it, and needs no handler.
          const bool actions = item->Action() && ident == item->Action()->objectName() + QStringLiteral("Execute");
          if (!actions) {
            item->OnClick = findMethod ? findMethod(ident) : nullptr;
            if (!item->OnClick) throw EReadError(QStringLiteral("Δεν βρέθηκε ο χειρισμός %1").arg(ident));
          }
        } else {
          // Any other property name fails the read.
          TListReader::Fail();
        }
      }
      r.Expect(vaNull);
    }
    r.Expect(vaNull);
  }
  r.Expect(vaNull);
}
