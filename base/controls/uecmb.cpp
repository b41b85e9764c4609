/*
 * A colour combo box whose entries are empty strings painted by a delegate. Rows 0 to 16 are
 * colour boxes from ColorTable, and an optional row 17 shows a caption instead. The current index
 * maps to a colour in GetColor, and SetColor maps back: colours missing from the table go to the
 * custom entry, or to no selection. paintEvent draws the current entry's box in the closed field.
 * Choosing the custom entry opens a colour dialog before OnChange.
 */
#include "base/controls/uecmb.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "base/kernel/messages.h"
#include "platform/vcl/application.h"

const TColor TEnhColorComboBox::ColorTable[18] = {
    clBlack, clMaroon, clGreen, clOlive, clNavy,    clPurple, clTeal, clGray,   clSilver,
    clRed,   clLime,   clYellow, clBlue, clFuchsia, clAqua,   clWhite, clInfoBk, clWindow};

namespace {

// Index of the last row, present only while DefineCustomColor is on.
constexpr int kCustomEntry = 17;

class TColorEntryDelegate : public QStyledItemDelegate {
 public:
  TColorEntryDelegate(TEnhColorComboBox* box) : QStyledItemDelegate(box), Box(box) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    // The custom row shows a caption from the string resources instead of a box.
    if (index.row() == kCustomEntry) {
      p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
      p->drawText(option.rect.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, LoadStr(65257));
    } else {
      const TColor c = TEnhColorComboBox::ColorTable[index.row()];
      TEnhColorComboBox::DrawColorBox(*p, option.rect, c, selected, ColorToQColor(c));
    }
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Rows span the combo's width and are at least 16 pixels high.
    return {Box->width(), std::max(16, option.fontMetrics.height() + 2)};
  }
  TEnhColorComboBox* Box;
};

}  // namespace

TEnhColorComboBox::TEnhColorComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new TColorEntryDelegate(this));
  Rebuild();
  connect(this, &QComboBox::activated, this, Guard([this](int index) { EntryChosen(index); }));
}

void TEnhColorComboBox::Rebuild() {
  const int saved = currentIndex();
  // Signals are blocked so that clearing and refilling emit no index changes. The old index is
  // kept if it still exists, so turning the custom entry off while it is current leaves no
  // selection.
  blockSignals(true);
  clear();
  const int count = FDefineCustomColor ? 18 : 17;
  for (int i = 0; i < count; ++i) addItem(QString());
  setCurrentIndex(saved < count ? saved : -1);
  blockSignals(false);
}

void TEnhColorComboBox::SetDefineCustomColor(bool value) {
  if (value == FDefineCustomColor) return;
  FDefineCustomColor = value;
  Rebuild();
}

TColor TEnhColorComboBox::GetColor() const {
  const int i = currentIndex();
  // Index 17 gives the custom colour, and no selection gives clWindow.
  if (i > 16) return FCustomColor;
  return i < 0 ? clWindow : ColorTable[i];
}

void TEnhColorComboBox::SetColor(TColor value) {
  // Only rows 0 to 16 are searched. An unlisted colour is kept as the custom colour, and without
  // the custom entry GetColor then returns clWindow.
  for (int i = 0; i <= 16; ++i)
    if (ColorTable[i] == value) {
      setCurrentIndex(i);
      return;
    }
  FCustomColor = value;
  setCurrentIndex(FDefineCustomColor ? kCustomEntry : -1);
}

QColor TEnhColorComboBox::OutlineColor(TColor tableColor, bool selected) {
  const QColor c = ColorToQColor(tableColor);
  // Silver (192 in each part) counts as light too.
  if (c.red() >= 192 || c.green() >= 192 || c.blue() >= 192) return Qt::black;
  return selected ? QColor(Qt::white) : c;
}

void TEnhColorComboBox::DrawColorBox(QPainter& p, const QRect& entry, TColor tableColor, bool selected,
                                     const QColor& fill) {
  // The box is inset in the entry; the outline is drawn inside it and the fill one pixel inside
  // the outline.
  const QRect box = entry.adjusted(2, 2, -3, -2);
  p.setPen(OutlineColor(tableColor, selected));
  p.setBrush(Qt::NoBrush);
  p.drawRect(box.adjusted(0, 0, -1, -1));
  p.fillRect(box.adjusted(1, 1, -1, -1), fill);
}

void TEnhColorComboBox::EntryChosen(int index) {
  if (index == kCustomEntry) {
    QColorDialog dlg(ColorToQColor(FCustomColor), this);
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    // A cancelled dialog keeps the previous custom colour, and OnChange still fires.
    if (dlg.exec() == QDialog::Accepted) FCustomColor = QColorToColor(dlg.currentColor());
  }
  if (OnChange) OnChange(this);
}

void TEnhColorComboBox::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // The text is cleared so the style draws an empty field for the box.
  opt.currentText.clear();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  const int i = currentIndex();
  if (i < 0) return;
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  // The custom index takes table entry 17 for its outline, while the fill is the actual colour;
  // focus plays the part of the selected state.
  const TColor table = ColorTable[std::min(i, kCustomEntry)];
  DrawColorBox(p, field, table, hasFocus(), ColorToQColor(GetColor()));
}
