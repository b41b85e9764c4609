#include "base/controls/dbtransparentimage.h"

#include <QPainter>

#include "platform/vcl/application.h"

TDBTransparentImage::TDBTransparentImage(QWidget* parent) : TDBImage(parent) { setFocusPolicy(Qt::StrongFocus); }

void TDBTransparentImage::SetColor(TColor c) {
  FColor = c;
  update();
}

void TDBTransparentImage::SetBackgroundPic(const QPixmap& pic) {
  FBackgroundPic = pic;
  update();
}

void TDBTransparentImage::SetFocusRect(bool on) {
  FFocusRect = on;
  update();
}

void TDBTransparentImage::SetFocusColor(TColor c) {
  FFocusColor = c;
  update();
}

void TDBTransparentImage::SetTransparent(bool on) {
  FTransparent = on;
  update();
}

void TDBTransparentImage::DoMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TDBTransparentImage::DoMouseExit() {
  if (OnMouseExit) OnMouseExit(this);
}

void TDBTransparentImage::enterEvent(QEnterEvent* e) {
  TDBImage::enterEvent(e);
  Guard([this] { DoMouseEnter(); })();
}

void TDBTransparentImage::leaveEvent(QEvent* e) {
  TDBImage::leaveEvent(e);
  Guard([this] { DoMouseExit(); })();
}

void TDBTransparentImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!FPicture.isNull()) {
    QImage canvas(size(), QImage::Format_RGB32);
    QPainter c(&canvas);
    if (FBackgroundPic.isNull())
      c.fillRect(canvas.rect(), ColorToQColor(FColor));
    else
      c.drawPixmap(canvas.rect(), FBackgroundPic);
    // White parts of the drawing let the background through.
    if (FTransparent) c.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    c.drawPixmap(PictureRect(), FPicture);
    c.end();
    p.drawImage(0, 0, canvas);
  } else {
    p.fillRect(rect(), ColorToQColor(FColor));
    p.setPen(palette().color(QPalette::WindowText));
    const QString label = Field() ? Field()->DisplayLabel() : objectName();
    p.drawText(rect(), Qt::AlignCenter, QLatin1Char('(') + label + QLatin1Char(')'));
  }
  if (hasFocus() && FFocusRect) {
    p.setPen(ColorToQColor(FFocusColor));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}
