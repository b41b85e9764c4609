/*
 * A QCheckBox that lays out and paints itself. Each setter stores an alignment, the box's side,
 * the push-button look or the wrap flag, then calls Changed. IndicatorRect, TextRect and TextFlags
 * turn those fields into the places and flags that paintEvent uses. The size hints and
 * heightForWidth derive sizes from the same style metrics. With the push-button look no box is
 * drawn, and the text is centred inside a bevel.
 */
#include "base/controls/addbtn95.h"

#include <QStyleOptionButton>
#include <QStylePainter>

TCheckBox95::TCheckBox95(QWidget* parent, const QString& caption) : QCheckBox(caption, parent) {}

// updateGeometry comes first so a layout sees the new size hint; update only schedules the
// repaint.
void TCheckBox95::Changed() {
  updateGeometry();
  update();
}

void TCheckBox95::SetAlignment(Qt::Alignment value) {
  // Only the horizontal bits are kept, so vertical flags cannot mix with those TextFlags adds from
  // FVerticalAlignment.
  FAlignment = value & Qt::AlignHorizontal_Mask;
  Changed();
}

void TCheckBox95::SetAlignmentBtn(Qt::Alignment value) {
  FAlignmentBtn = value & Qt::AlignHorizontal_Mask;
  Changed();
}

void TCheckBox95::SetLikePushButton(bool value) {
  FLikePushButton = value;
  Changed();
}

void TCheckBox95::SetVerticalAlignment(TVAlignment value) {
  FVerticalAlignment = value;
  Changed();
}

void TCheckBox95::SetWordWrap(bool value) {
  FWordWrap = value;
  QSizePolicy p = sizePolicy();
  // Height-for-width is set in the size policy too, so layouts call heightForWidth only while
  // wrapping is on.
  p.setHeightForWidth(value);
  setSizePolicy(p);
  Changed();
}

QSize TCheckBox95::IndicatorSize() const {
  return {style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this),
          style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this)};
}

int TCheckBox95::Spacing() const { return style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this); }

int TCheckBox95::TextFlags() const {
  int flags = static_cast<int>(FAlignment) | Qt::TextShowMnemonic;
  if (FLikePushButton) flags = Qt::AlignHCenter | Qt::TextShowMnemonic;
  switch (FVerticalAlignment) {
    case TVAlignment::vaTop: flags |= Qt::AlignTop; break;
    case TVAlignment::vaBottom: flags |= Qt::AlignBottom; break;
    case TVAlignment::vaCenter: flags |= Qt::AlignVCenter; break;
  }
  if (FWordWrap) flags |= Qt::TextWordWrap;
  return flags;
}

QRect TCheckBox95::IndicatorRect() const {
  if (FLikePushButton) return {};
  const QSize s = IndicatorSize();
  // Only exactly Qt::AlignRight puts the box on the right. Example: width 100 and a 13-pixel
  // indicator give x 87.
  const int x = FAlignmentBtn == Qt::AlignRight ? width() - s.width() : 0;
  int y = 0;
  // Example: height 30 and indicator height 13 give y = (30-13)/2 = 8.
  if (FVerticalAlignment == TVAlignment::vaCenter) y = (height() - s.height()) / 2;
  if (FVerticalAlignment == TVAlignment::vaBottom) y = height() - s.height();
  return {QPoint(x, y), s};
}

QRect TCheckBox95::TextRect() const {
  // In the push-button look the text keeps 4 pixels from each side and 2 from top and bottom,
  // inside the bevel.
  if (FLikePushButton) return rect().adjusted(4, 2, -4, -2);
  const int room = IndicatorSize().width() + Spacing();
  return FAlignmentBtn == Qt::AlignRight ? rect().adjusted(0, 0, -room, 0) : rect().adjusted(room, 0, 0, 0);
}

QSize TCheckBox95::sizeHint() const {
  const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
  if (FLikePushButton) return {text.width() + 16, std::max(text.height() + 8, 23)};
  const QSize box = IndicatorSize();
  // Example: a 13x13 indicator, spacing 4 and text 50x16 give 13+4+50+2 = 69 by 16.
  return {box.width() + Spacing() + text.width() + 2, std::max(box.height(), text.height())};
}

QSize TCheckBox95::minimumSizeHint() const {
  // While wrapping, the minimum reserves only the box, the spacing and 20 pixels of text, so the
  // control can narrow and grow taller through heightForWidth.
  return FWordWrap ? QSize(IndicatorSize().width() + Spacing() + 20, IndicatorSize().height()) : sizeHint();
}

int TCheckBox95::heightForWidth(int w) const {
  if (!FWordWrap) return sizeHint().height();
  // At least one pixel is left for the text, so boundingRect never gets a zero or negative width.
  const int textWidth = std::max(1, w - IndicatorSize().width() - Spacing());
  const QRect r = fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), TextFlags(), text());
  return std::max(IndicatorSize().height(), r.height());
}

void TCheckBox95::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  if (FLikePushButton) {
    opt.text.clear();
    opt.icon = QIcon();
    // A checked push-button look is drawn sunken, which is how the state shows without a box.
    if (isChecked()) opt.state |= QStyle::State_Sunken | QStyle::State_On;
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
  } else {
    opt.rect = IndicatorRect();
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, opt);
  }
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(TextRect(), TextFlags(), text());
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The focus frame hugs the laid-out text, widened one pixel each side, not the whole text
    // rectangle.
    focus.rect = fontMetrics().boundingRect(TextRect(), TextFlags(), text()).adjusted(-1, 0, 1, 0);
    p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

// The whole widget is clickable, empty space included.
bool TCheckBox95::hitButton(const QPoint& pos) const { return rect().contains(pos); }
