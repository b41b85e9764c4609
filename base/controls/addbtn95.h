#pragma once
// TCheckBox95: a check box whose text alignment, box side, vertical
// alignment, push-button look and text wrapping can be chosen.

#include <QCheckBox>

enum class TVAlignment { vaTop, vaBottom, vaCenter };

class TCheckBox95 : public QCheckBox {
  Q_OBJECT
 public:
  explicit TCheckBox95(QWidget* parent = nullptr, const QString& caption = QString());

  // Text alignment: Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment value);
  // Side of the box: Qt::AlignLeft or Qt::AlignRight.
  Qt::Alignment AlignmentBtn() const { return FAlignmentBtn; }
  void SetAlignmentBtn(Qt::Alignment value);
  bool LikePushButton() const { return FLikePushButton; }
  void SetLikePushButton(bool value);
  TVAlignment VerticalAlignment() const { return FVerticalAlignment; }
  void SetVerticalAlignment(TVAlignment value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);

  // Where the box and the text are drawn in the current size.
  QRect IndicatorRect() const;
  QRect TextRect() const;
  int TextFlags() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return FWordWrap; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QSize IndicatorSize() const;
  int Spacing() const;
  void Changed();

  Qt::Alignment FAlignment = Qt::AlignLeft;
  Qt::Alignment FAlignmentBtn = Qt::AlignLeft;
  bool FLikePushButton = false;
  TVAlignment FVerticalAlignment = TVAlignment::vaTop;
  bool FWordWrap = false;
};
