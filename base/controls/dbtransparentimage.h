#pragma once
// TDBTransparentImage: the data-aware picture box of the drawing picker. It
// draws the record's picture over a background (a colour or a stretched
// bitmap), by default letting the white of a bitmap show the background,
// draws a focus frame, and reports the mouse entering and leaving.

#include <QImage>
#include <functional>

#include "platform/classes/colors.h"
#include "platform/vcl/dbctrls.h"

// A picture brought to Size so that its lines stay: each pixel of the result
// takes the darkest of the pixels it stands for, so a one-pixel black line
// on white is never dropped however far the picture is shrunk (the way the
// screen's own stretching keeps black on white). Enlarging repeats pixels.
QImage StretchKeepingLines(const QImage& Source, const QSize& Size);

class TDBTransparentImage : public TDBImage {
  Q_OBJECT
 public:
  explicit TDBTransparentImage(QWidget* parent = nullptr);

  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  const QPixmap& BackgroundPic() const { return FBackgroundPic; }
  void SetBackgroundPic(const QPixmap& pic);
  bool FocusRect() const { return FFocusRect; }
  void SetFocusRect(bool on);
  TColor FocusColor() const { return FFocusColor; }
  void SetFocusColor(TColor c);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool on);

  std::function<void(QObject* Sender)> OnMouseEnter;
  std::function<void(QObject* Sender)> OnMouseExit;

 protected:
  virtual void DoMouseEnter();
  virtual void DoMouseExit();
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  TColor FColor = clBtnFace;
  QPixmap FBackgroundPic;
  bool FFocusRect = true;
  TColor FFocusColor = clWindowFrame;
  bool FTransparent = true;
};
