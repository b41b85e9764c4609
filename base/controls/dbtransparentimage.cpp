/*
 * Draws a data-aware picture over a solid colour or a stretched background pixmap. With
 * FTransparent on, the picture is ANDed into that background, so white parts let it through. When
 * the target rectangle differs from the picture's size, StretchKeepingLines resizes the picture by
 * taking per-channel minimums over the source pixels each target pixel covers. Each setter stores
 * its value and schedules a repaint. Enter and leave events go to the base class first, then to
 * the overridable DoMouseEnter and DoMouseExit, which call the optional callbacks.
 */
#include "base/controls/dbtransparentimage.h"

#include <QPainter>
#include <algorithm>
#include <vector>

#include "platform/vcl/application.h"

namespace {

// For each of n target pixels, the first and the end of the source pixels
// (of m) it stands for: shrinking, every source pixel goes to one target
// pixel (a line stays one pixel wide); enlarging, a target pixel repeats
// the source pixel it falls on.
void Spans(int m, int n, std::vector<int>& first, std::vector<int>& end) {
  // Example: m 10, n 4 give first 0,2,5,7 and end 2,5,7,10, so each source pixel is in exactly one
  // span. Enlarging, m 2, n 5 give first 0,0,0,1,1, with end raised to first+1, so each target
  // pixel repeats one source pixel.
  first.resize(size_t(n));
  end.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    // The product is taken in qint64 so large sizes cannot overflow int before the division.
    first[size_t(i)] = int(qint64(i) * m / n);
    end[size_t(i)] = std::max(first[size_t(i)] + 1, int(qint64(i + 1) * m / n));
  }
}

QRgb Darkest(QRgb a, QRgb b) {
  // The minimum is taken per channel, not per pixel; qRgb makes the result fully opaque.
  return qRgb(std::min(qRed(a), qRed(b)), std::min(qGreen(a), qGreen(b)), std::min(qBlue(a), qBlue(b)));
}

}  // namespace

QImage StretchKeepingLines(const QImage& Source, const QSize& Size) {
  if (Source.isNull() || Size.isEmpty()) return {};
  // RGB32 gives 32-bit pixels, so scan lines can be read as QRgb arrays.
  const QImage src = Source.convertToFormat(QImage::Format_RGB32);
  if (src.size() == Size) return src;
  const int sw = src.width(), sh = src.height(), dw = Size.width(), dh = Size.height();
  std::vector<int> x0, x1, y0, y1;
  Spans(sw, dw, x0, x1);
  Spans(sh, dh, y0, y1);
  // Across first, then down.
  QImage across(dw, sh, QImage::Format_RGB32);
  // Pass one reduces each source row to dw columns, giving a dw by sh image. Pass two folds the
  // rows of each vertical span together.
  for (int y = 0; y < sh; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(across.scanLine(y));
    for (int x = 0; x < dw; ++x) {
      QRgb v = in[x0[size_t(x)]];
      for (int i = x0[size_t(x)] + 1; i < x1[size_t(x)]; ++i) v = Darkest(v, in[i]);
      out[x] = v;
    }
  }
  QImage result(dw, dh, QImage::Format_RGB32);
  for (int y = 0; y < dh; ++y) {
    auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
    // The first row of the span is copied; the rest are folded in with Darkest.
    std::copy_n(reinterpret_cast<const QRgb*>(across.constScanLine(y0[size_t(y)])), dw, out);
    for (int j = y0[size_t(y)] + 1; j < y1[size_t(y)]; ++j) {
      const auto* in = reinterpret_cast<const QRgb*>(across.constScanLine(j));
      for (int x = 0; x < dw; ++x) out[x] = Darkest(out[x], in[x]);
    }
  }
  return result;
}

// Strong focus lets tab and click give focus, which the focus frame needs.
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
    // The background and picture are combined on an RGB32 image, then copied to the widget in one
    // draw.
    QImage canvas(size(), QImage::Format_RGB32);
    QPainter c(&canvas);
    if (FBackgroundPic.isNull())
      c.fillRect(canvas.rect(), ColorToQColor(FColor));
    else
      c.drawPixmap(canvas.rect(), FBackgroundPic);
    // White parts of the drawing let the background through.
    if (FTransparent) c.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    const QRect target = PictureRect();
    // Only a size mismatch takes the slower StretchKeepingLines path.
    if (target.size() == FPicture.size())
      c.drawPixmap(target, FPicture);
    else
      c.drawImage(target.topLeft(), StretchKeepingLines(FPicture.toImage(), target.size()));
    // The canvas painter is ended before the canvas is drawn to the widget.
    c.end();
    p.drawImage(0, 0, canvas);
  } else {
    p.fillRect(rect(), ColorToQColor(FColor));
    p.setPen(palette().color(QPalette::WindowText));
    // Without a picture, the field's display label is shown in parentheses, or the object name
    // when no field is bound.
    const QString label = Field() ? Field()->DisplayLabel() : objectName();
    p.drawText(rect(), Qt::AlignCenter, QLatin1Char('(') + label + QLatin1Char(')'));
  }
  if (hasFocus() && FFocusRect) {
    p.setPen(ColorToQColor(FFocusColor));
    p.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one so its right and bottom edges fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}
