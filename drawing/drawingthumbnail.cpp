#include "drawing/drawingthumbnail.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "drawing/udrawing.h"

QByteArray DrawingThumbnail(TCustomDrawingSurface& Surface) {
  TRect r = Surface.GetDrawingBounds();
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  if (Surface.IsDrawingEmpty() || r.IsEmpty()) return {};

  TControlSizer* sizer = Surface.Sizer();
  QObject* selected = sizer->Control();
  const bool move = sizer->AllowMove();
  const bool resize = sizer->AllowResize();
  struct TGiveBack {
    TCustomDrawingSurface& Surface;
    QObject* Selected;
    bool Move, Resize;
    ~TGiveBack() {
      if (auto* c = qobject_cast<TLightControl*>(Selected)) Surface.SelectControl(c, Move, Resize);
    }
  } giveBack{Surface, selected, move, resize};
  if (selected) Surface.SelectControl(nullptr, move, resize);

  QImage image(r.Width() + 9, r.Height() + 9, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.translate(4 - r.Left, 4 - r.Top);
    Surface.PaintTo(painter);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes;
}
