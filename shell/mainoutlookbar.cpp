/*
 * Builds the main window's outlook bar. TMainOutlookBar stacks one push button per group in a
 * vertical layout, each followed by a scroll area that holds a page of TOutlookItemButton items.
 * Only the current group's area is visible, so it alone takes the leftover height. Each item
 * button triggers its QAction when clicked and follows the action's changes. It paints its icon
 * centred at the top with the word-wrapped caption below, and its height is derived from its
 * width.
 */
#include "shell/mainoutlookbar.h"

#include <QAction>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The icon's side and the margin around icon and caption, in pixels. TextRect, heightForWidth and
// paintEvent all place the caption from these values, so they stay in step.
constexpr int kIcon = 38;
constexpr int kPad = 4;
}  // namespace

TOutlookItemButton::TOutlookItemButton(QWidget* Parent, QAction* Action, const QIcon& Icon)
    : QAbstractButton(Parent), FAction(Action), FIcon(Icon) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, Action, &QAction::trigger);
  // Follow runs on each change of the action and once at construction to take its starting text,
  // hint, enabled state and visibility.
  connect(Action, &QAction::changed, this, &TOutlookItemButton::Follow);
  Follow();
}

void TOutlookItemButton::Follow() {
  // FAction is a QPointer, so it reads null once the action is destroyed, and the button then
  // keeps its last state.
  if (!FAction) return;
  setText(FAction->text());
  setToolTip(FAction->toolTip());
  setEnabled(FAction->isEnabled());
  setVisible(FAction->isVisible());
  // A new caption can wrap to a different number of lines, so the layout must ask heightForWidth
  // again.
  updateGeometry();
  update();
}

QRect TOutlookItemButton::TextRect(int Width) const {
  // Only the height of the wrapped text is used; the 1000-pixel-tall box just leaves room for it.
  // At width 96 the caption wraps within 88 pixels.
  const QRect bound = fontMetrics().boundingRect(QRect(0, 0, Width - 2 * kPad, 1000),
                                                 Qt::AlignHCenter | Qt::TextWordWrap, text());
  return QRect(kPad, kPad + kIcon + 2, Width - 2 * kPad, bound.height());
}

// QRect::bottom is top plus height minus 1, so one 16-pixel line gives 44 + 16 - 1 + 4 + 2 = 65.
int TOutlookItemButton::heightForWidth(int Width) const { return TextRect(Width).bottom() + kPad + 2; }

QSize TOutlookItemButton::sizeHint() const { return QSize(96, heightForWidth(96)); }

void TOutlookItemButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (FHover && isEnabled()) {
    p.setPen(palette().color(QPalette::Light));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
  const QPixmap pixmap = FIcon.pixmap(QSize(kIcon, kIcon), devicePixelRatioF(), mode);
  // Only the icon moves one pixel right and down while the button is pressed; the caption stays
  // put.
  p.drawPixmap((width() - kIcon) / 2 + (isDown() ? 1 : 0), kPad + (isDown() ? 1 : 0), pixmap);
  // These palette colours come from the page palette set in AddGroup: white when enabled, light
  // grey when disabled.
  p.setPen(isEnabled() ? palette().color(QPalette::BrightText) : palette().color(QPalette::Dark));
  p.drawText(TextRect(width()), Qt::AlignHCenter | Qt::TextWordWrap, text());
}

void TOutlookItemButton::enterEvent(QEnterEvent* e) {
  FHover = true;
  update();
  QAbstractButton::enterEvent(e);
}

void TOutlookItemButton::leaveEvent(QEvent* e) {
  FHover = false;
  update();
  QAbstractButton::leaveEvent(e);
}

TMainOutlookBar::TMainOutlookBar(QWidget* Parent) : QFrame(Parent) {
  setObjectName(QStringLiteral("obMain"));
  setFrameShape(QFrame::StyledPanel);
  FLayout = new QVBoxLayout(this);
  FLayout->setContentsMargins(1, 1, 1, 1);
  FLayout->setSpacing(0);
}

int TMainOutlookBar::AddGroup(const QString& Caption) {
  const int index = int(FGroups.size());
  auto* button = new QPushButton(Caption, this);
  button->setObjectName(QStringLiteral("obGroup%1").arg(index));
  button->setFocusPolicy(Qt::NoFocus);
  // The lambda captures the group's position in FGroups, so each group button opens its own group.
  connect(button, &QPushButton::clicked, this, [this, index] { setCurrentIndex(index); });
  auto* area = new QScrollArea(this);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The open group: white captions on a dark band, as the bar shows them.
  QPalette pal = area->palette();
  pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  pal.setColor(QPalette::BrightText, Qt::white);
  pal.setColor(QPalette::Dark, QColor(0xb8, 0xb8, 0xb8));
  pal.setColor(QPalette::Light, QColor(0xe0, 0xe0, 0xe0));
  area->setPalette(pal);
  // Without this the viewport would not paint the grey Window colour of the palette.
  area->viewport()->setAutoFillBackground(true);
  auto* page = new QWidget(area);
  page->setPalette(pal);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 4, 2, 4);
  layout->setSpacing(2);
  // The stretch stays the last layout item; AddItem inserts before it, so items pack at the top in
  // adding order.
  layout->addStretch(1);
  area->setWidget(page);
  FLayout->addWidget(button);
  // Hidden areas take no space, so the open area's stretch factor pushes later group buttons to
  // the bottom of the bar.
  FLayout->addWidget(area, 1);
  FGroups.append({button, area, page});
  // The first group added opens itself (FCurrent -1 becomes 0); later groups re-apply the current
  // one, which hides the new area.
  setCurrentIndex(FCurrent < 0 ? 0 : FCurrent);
  return index;
}

void TMainOutlookBar::setCurrentIndex(int Group) {
  // An out-of-range index leaves the open group and FCurrent unchanged.
  if (Group < 0 || Group >= FGroups.size()) return;
  FCurrent = Group;
  for (int i = 0; i < FGroups.size(); ++i) FGroups[i].Area->setVisible(i == Group);
}

QString TMainOutlookBar::itemText(int Group) const {
  return Group >= 0 && Group < FGroups.size() ? FGroups[Group].Button->text() : QString();
}

QPushButton* TMainOutlookBar::GroupButton(int Group) const {
  return Group >= 0 && Group < FGroups.size() ? FGroups[Group].Button : nullptr;
}

TOutlookItemButton* TMainOutlookBar::AddItem(int Group, QAction* Action, const QIcon& Icon) {
  // Group must be an index returned by AddGroup; it is not range-checked here.
  QWidget* page = FGroups[Group].Page;
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  auto* button = new TOutlookItemButton(page, Action, Icon);
  button->setObjectName(QStringLiteral("obItem_") + Action->objectName());
  // count() - 1 is the stretch's position, so the new button goes just above it.
  layout->insertWidget(layout->count() - 1, button);
  return button;
}

QList<TOutlookItemButton*> TMainOutlookBar::Items(int Group) const {
  QList<TOutlookItemButton*> out;
  if (Group >= 0 && Group < FGroups.size())
    for (QObject* c : FGroups[Group].Page->children())
      if (auto* b = qobject_cast<TOutlookItemButton*>(c)) out << b;
  return out;
}
