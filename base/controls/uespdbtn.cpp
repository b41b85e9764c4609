/*
 * Draws and drives a button that never takes the focus. Each setter stores its value and repaints.
 * paintEvent takes the picture from the image list when one is set and otherwise from Glyph, and
 * places picture and caption through CalcLayout. A grouped button that goes down puts the rest of
 * its group up, among the parent's direct children. SetAction links the button to an action both
 * ways: clicks trigger the action, and the action's changed signal runs ActionChanged.
 * ActionChanged updates only the properties the button still shows at the action's last recorded
 * value.
 */
#include "base/controls/uespdbtn.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "platform/classes/colors.h"
#include "platform/vcl/actions.h"

namespace {

// clBtnFace with clBtnHighlight where row and column have the same parity.
const QPixmap& ButtonPattern() {
  // The pattern is built on first use and kept from then on; the 8 x 8 checkerboard is tiled over
  // the face of a grouped button that is down.
  static const QPixmap pattern = [] {
    QImage img(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        img.setPixel(x, y, ColorToQColor((x % 2) == (y % 2) ? clBtnHighlight : clBtnFace).rgb());
    return QPixmap::fromImage(img);
  }();
  return pattern;
}

}  // namespace

TEnhSpeedButton::TEnhSpeedButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  // It starts at the same 25 x 25 that sizeHint reports.
  resize(25, 25);
}

TEnhSpeedButton::~TEnhSpeedButton() = default;

void TEnhSpeedButton::SetImageIndex(int index) {
  if (index == FImageIndex) return;
  FImageIndex = index;
  // An index into a set list discards Glyph, since the list's picture is drawn in its place; index
  // -1 leaves Glyph as it is.
  if (FImages && index != -1) FGlyph = QPixmap();
  update();
}

void TEnhSpeedButton::SetImages(TImageList* images) {
  if (images == FImages) return;
  // Removes every connection from the old list to this button, the destroyed handler included.
  if (FImages) disconnect(FImages, nullptr, this, nullptr);
  FImages = images;
  if (images) {
    if (FImageIndex != -1) FGlyph = QPixmap();
    // A freed image list leaves the button without images.
    connect(images, &QObject::destroyed, this, [this] { update(); });
  }
  update();
}

void TEnhSpeedButton::SetShowCaption(bool value) {
  if (value == FShowCaption) return;
  FShowCaption = value;
  update();
}

void TEnhSpeedButton::SetGlyph(const QPixmap& glyph) {
  FGlyph = glyph;
  update();
}

void TEnhSpeedButton::SetFlat(bool value) {
  FFlat = value;
  update();
}

void TEnhSpeedButton::SetDown(bool value) {
  // setChecked has no effect on a button that is not checkable, so the first SetDown(true) makes
  // it checkable.
  if (value && !isCheckable()) setCheckable(true);
  setChecked(value);
  // Only direct children of the same parent with the same non-zero group are put up. For example,
  // with A, B and C in group 1, SetDown(true) on B puts A and C up; group 0 touches no other
  // button.
  if (value && FGroupIndex != 0 && parentWidget())
    for (auto* b : parentWidget()->findChildren<TEnhSpeedButton*>(Qt::FindDirectChildrenOnly))
      if (b != this && b->FGroupIndex == FGroupIndex) b->setChecked(false);
  update();
}

void TEnhSpeedButton::SetGroupIndex(int value) {
  FGroupIndex = value;
  // The button stays checkable while it is down, so a button set down outside any group keeps that
  // state.
  setCheckable(value != 0 || isChecked());
}

void TEnhSpeedButton::SetLayout(TButtonLayout layout) {
  FLayout = layout;
  update();
}

void TEnhSpeedButton::SetMargin(int value) {
  FMargin = value;
  update();
}

void TEnhSpeedButton::SetSpacing(int value) {
  FSpacing = value;
  update();
}

// The base toggle is never called. Clicking an ungrouped button therefore leaves Down unchanged,
// and clicking a grouped button that is already down keeps it down.
void TEnhSpeedButton::nextCheckState() {
  // A grouped button goes down and takes its group's others up.
  if (FGroupIndex != 0) SetDown(true);
}

void TEnhSpeedButton::enterEvent(QEnterEvent* e) {
  // FMouseIn decides whether a flat button draws its raised frame.
  FMouseIn = true;
  update();
  QAbstractButton::enterEvent(e);
}

void TEnhSpeedButton::leaveEvent(QEvent* e) {
  FMouseIn = false;
  update();
  QAbstractButton::leaveEvent(e);
}

// -- the action --

void TEnhSpeedButton::SetAction(TAction* action) {
  // Stops following the previous action's changes.
  if (FAction) disconnect(FAction, nullptr, this, nullptr);
  FAction = action;
  if (!action) return;
  connect(action, &QAction::changed, this, [this] { ActionChanged(); });
  // The lambda reads FAction, which is a QPointer, so a click after the action is destroyed, or
  // while the action is disabled, triggers nothing.
  connect(this, &QAbstractButton::clicked, action, [this] {
    if (FAction && FAction->isEnabled()) FAction->trigger();
  });
  // With CheckDefaults false every property is copied unconditionally, and the values taken are
  // recorded.
  ActionChange(action, false);
}

void TEnhSpeedButton::ActionChange(TAction* Sender, bool CheckDefaults) {
  if (!Sender) return;
  // With CheckDefaults a property is copied only while the button still has its default: empty
  // text, empty tooltip, enabled, not hidden, not down, image index -1. The recorded values below
  // are set in every case.
  if (!CheckDefaults || text().isEmpty()) setText(Sender->Caption());
  if (!CheckDefaults || toolTip().isEmpty()) setToolTip(Sender->toolTip());
  if (!CheckDefaults || isEnabled()) setEnabled(Sender->isEnabled());
  if (!CheckDefaults || !isHidden()) setVisible(Sender->isVisible());
  if (!CheckDefaults || !Down()) SetDown(Sender->isChecked());
  if (!CheckDefaults || FImageIndex == -1) {
    if (Sender->ActionList()) SetImages(Sender->ActionList()->Images());
    SetImageIndex(Sender->ImageIndex());
  }
  if (FImages && FImageIndex != -1) FGlyph = QPixmap();
  FActionCaption = Sender->Caption();
  FActionHint = Sender->toolTip();
  FActionEnabled = Sender->isEnabled();
  FActionVisible = Sender->isVisible();
  FActionChecked = Sender->isChecked();
  FActionImageIndex = Sender->ImageIndex();
}

void TEnhSpeedButton::ActionChanged() {
  if (!FAction) return;
  // Each property follows while the button still shows the action's
  // previous value.
  if (text() == FActionCaption) setText(FAction->Caption());
  if (toolTip() == FActionHint) setToolTip(FAction->toolTip());
  if (isEnabled() == FActionEnabled) setEnabled(FAction->isEnabled());
  // Hidden is the opposite of visible. If the action was visible and the button is not hidden, the
  // two differ, so the button follows the action.
  if (isHidden() != FActionVisible) setVisible(FAction->isVisible());
  if (Down() == FActionChecked) SetDown(FAction->isChecked());
  if (FImageIndex == FActionImageIndex) SetImageIndex(FAction->ImageIndex());
  // These values are recorded after the updates, so the next change is compared with the values
  // just taken.
  FActionCaption = FAction->Caption();
  FActionHint = FAction->toolTip();
  FActionEnabled = FAction->isEnabled();
  FActionVisible = FAction->isVisible();
  FActionChecked = FAction->isChecked();
  FActionImageIndex = FAction->ImageIndex();
}

// -- painting --

TButtonLayoutResult TEnhSpeedButton::CalcLayout(const QRect& client, const QSize& imageSize, const QSize& textSize,
                                                const QPoint& offset, TButtonLayout layout, int margin,
                                                int spacing) {
  // Nothing shown counts as 0 x 0.
  const QSize image = imageSize.expandedTo(QSize(0, 0)), text = textSize.expandedTo(QSize(0, 0));
  const int cw = client.width(), ch = client.height();
  const bool horizontal = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
  QPoint img, txt;
  if (horizontal) {
    // Centres across the other axis, rounding up. For a height of 25 and an image 16 high, Y = (25
    // - 16 + 1) / 2 = 5.
    img.setY((ch - image.height() + 1) / 2);
    txt.setY((ch - text.height() + 1) / 2);
  } else {
    img.setX((cw - image.width() + 1) / 2);
    txt.setX((cw - text.width() + 1) / 2);
  }
  // With only a picture or only a caption there is no gap, so a lone item is not pushed aside by
  // Spacing.
  if (text.width() == 0 || image.width() == 0) spacing = 0;
  // Along the layout's direction: widths for left/right, heights for top/bottom.
  const int space = horizontal ? cw : ch;
  const int imageLen = horizontal ? image.width() : image.height();
  const int textLen = horizontal ? text.width() : text.height();
  if (margin == -1 && spacing == -1) {
    // Three equal gaps. For a width of 75, an image 16 wide and text 30 wide: (75 - 46) / 3 = 9,
    // so the image goes at 9 and the text at 9 + 16 + 9 = 34.
    margin = spacing = (space - (imageLen + textLen)) / 3;
  } else if (margin == -1) {
    // Centres the whole block. For a width of 80, an image of 16, spacing 4 and text of 30: margin
    // = (80 - 50 + 1) / 2 = 15. This is the default case, with FMargin -1 and FSpacing 4.
    margin = (space - (imageLen + spacing + textLen) + 1) / 2;
  } else if (spacing == -1) {
    // Centres the caption in the space left after the margin and the image. For a width of 80,
    // margin 2, an image of 16 and text of 30: ((80 - 18) - 30) / 2 = 16.
    spacing = ((space - (margin + imageLen)) - textLen) / 2;
  }
  switch (layout) {
    case TButtonLayout::blGlyphLeft:
      img.setX(margin);
      txt.setX(img.x() + image.width() + spacing);
      break;
    case TButtonLayout::blGlyphRight:
      // For right and bottom layouts the margin is measured from the far edge, and the caption
      // sits before the picture.
      img.setX(cw - margin - image.width());
      txt.setX(img.x() - spacing - text.width());
      break;
    case TButtonLayout::blGlyphTop:
      img.setY(margin);
      txt.setY(img.y() + image.height() + spacing);
      break;
    case TButtonLayout::blGlyphBottom:
      img.setY(ch - margin - image.height());
      txt.setY(img.y() - spacing - text.height());
      break;
  }
  // Moves both results by the client origin and by the press offset.
  const QPoint shift = client.topLeft() + offset;
  return {img + shift, QRect(txt + shift, text)};
}

void TEnhSpeedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool disabled = !isEnabled();
  const bool pressed = isDown();
  // A grouped button that is down is drawn sunken even when no mouse button is held.
  const bool exclusive = !disabled && isChecked() && FGroupIndex != 0;
  const bool down = !disabled && (pressed || isChecked());
  p.fillRect(rect(), ColorToQColor(clBtnFace));
  QRect r = rect();
  if (FFlat) {
    // A flat button draws a frame only when it is down, or when it is enabled and hovered; the
    // light and dark edges swap when it is down.
    if (down || exclusive || (FMouseIn && !disabled)) {
      const QColor light = ColorToQColor(clBtnHighlight), dark = ColorToQColor(clBtnShadow);
      const QColor tl = down || exclusive ? dark : light, br = down || exclusive ? light : dark;
      p.fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
      p.fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
      p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
      p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
    }
    // Content is inset 1 pixel inside the flat frame and 2 pixels inside the style panel.
    r.adjust(1, 1, -1, -1);
  } else {
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = r;
    opt.state |= down || exclusive ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
    r.adjust(2, 2, -2, -2);
  }
  QPoint offset(0, 0);
  if (down || exclusive) {
    // The checkerboard is tiled except on a flat button under the mouse; the picture and caption
    // then shift one pixel down and right.
    if (exclusive && (!FFlat || !FMouseIn)) p.drawTiledPixmap(r, ButtonPattern());
    offset = QPoint(1, 1);
  }
  // An index outside the list draws no picture. While a list is set, Glyph is never drawn.
  const bool fromList = FImages && FImageIndex >= 0 && FImageIndex < FImages->Count();
  // The layout uses the list's image size even when the index draws nothing.
  QSize image = FImages ? QSize(FImages->Width(), FImages->Height()) : FGlyph.size();
  QSize textSize;
  const QString caption = text();
  if (FShowCaption && !caption.isEmpty())
    textSize = fontMetrics().boundingRect(QRect(0, 0, rect().width(), 0), Qt::AlignCenter | Qt::TextSingleLine, caption).size();
  // Positions are computed in the whole rect, not in the inset r.
  const TButtonLayoutResult at = CalcLayout(rect(), image, textSize, offset, FLayout, FMargin, FSpacing);
  const QIcon::Mode mode = disabled ? QIcon::Disabled : QIcon::Normal;
  if (fromList)
    p.drawPixmap(at.ImagePos, FImages->Icon(FImageIndex).pixmap(image, mode));
  else if (!FImages && !FGlyph.isNull())
    p.drawPixmap(at.ImagePos, QIcon(FGlyph).pixmap(FGlyph.size(), mode));
  if (textSize.isEmpty()) return;
  // A disabled caption is drawn twice: a highlight copy one pixel lower right, under a shadow
  // copy.
  if (disabled) {
    p.setPen(ColorToQColor(clBtnHighlight));
    p.drawText(at.TextRect.translated(1, 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    p.setPen(ColorToQColor(clBtnShadow));
    p.drawText(at.TextRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
  } else {
    p.setPen(ColorToQColor(clBtnText));
    p.drawText(at.TextRect, Qt::AlignCenter | Qt::TextSingleLine, caption);
  }
}
