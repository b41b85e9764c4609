/*
 * Paints a surface's drawing into an image and returns it either as BMP bytes or as a picture with
 * its labels handed back apart. PaintThumbnail turns names on, takes the bounds, clears the
 * selection, hides the labels when asked, then paints. Guard objects put names, labels and
 * selection back on every exit, exceptions included.
 */
#include "drawing/drawingthumbnail.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>

#include "drawing/udrawing.h"

namespace {

// The drawing's bounds (left and top at least 0) painted 1:1 on white with
// the thumbnail's margins, the labels showing their names and the
// selection taken off meanwhile; with `Labels` off the labels are left out
// and handed back apart.
TThumbnailParts PaintThumbnail(TCustomDrawingSurface& Surface, bool Labels) {
  const bool names = Surface.ShowNames();
  // Restores ShowNames on every return, the early empty one too.
  struct TNamesBack {
    TCustomDrawingSurface& Surface;
    bool Names;
    ~TNamesBack() { Surface.SetShowNames(Names); }
  } namesBack{Surface, names};
  Surface.SetShowNames(true);
  TRect r = Surface.GetDrawingBounds();
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  if (Surface.IsDrawingEmpty() || r.IsEmpty()) return {};

  TControlSizer* sizer = Surface.Sizer();
  QObject* selected = sizer->Control();
  const bool move = sizer->AllowMove();
  const bool resize = sizer->AllowResize();
  QList<TAngleStaticText*> hidden;
  // Destroyed before namesBack, so labels reappear and the selection comes back while names are
  // still shown.
  struct TGiveBack {
    TCustomDrawingSurface& Surface;
    QObject* Selected;
    bool Move, Resize;
    QList<TAngleStaticText*>& Hidden;
    ~TGiveBack() {
      for (TAngleStaticText* label : Hidden) label->SetVisible(true);
      if (auto* c = qobject_cast<TLightControl*>(Selected)) Surface.SelectControl(c, Move, Resize);
    }
  } giveBack{Surface, selected, move, resize, hidden};
  if (selected) Surface.SelectControl(nullptr, move, resize);

  TThumbnailParts parts;
  // Puts the bounds' corner at (4, 4): left 10, top 20 gives origin (-6, -16); the image adds 9
  // pixels (4 before, 5 after).
  const QPoint origin(4 - r.Left, 4 - r.Top);
  if (!Labels) {
    for (TCustomDrawingObject* o : Surface.DrawingObjects()) {
      TAngleStaticText* label = o->Label();
      // Hidden or blank labels are neither listed nor hidden.
      if (!label || !label->Visible() || label->Caption().trimmed().isEmpty()) continue;
      const TRect b = label->BoundsRect();
      // Centre in picture pixels: label left 10, right 30 with origin x -6 gives 14.
      parts.Labels.append({label->Caption(), QPointF((b.Left + b.Right) / 2.0 + origin.x(), (b.Top + b.Bottom) / 2.0 + origin.y()),
                           label->Angle(), label->Font(), ColorToQColor(label->FontColor())});
      // Hidden so that PaintTo leaves it out of the picture.
      label->SetVisible(false);
      hidden.append(label);
    }
  }
  parts.Picture = QImage(r.Width() + 9, r.Height() + 9, QImage::Format_RGB32);
  parts.Picture.fill(Qt::white);
  QPainter painter(&parts.Picture);
  painter.translate(origin);
  Surface.PaintTo(painter);
  return parts;
}

}  // namespace

QByteArray DrawingThumbnail(TCustomDrawingSurface& Surface) {
  const TThumbnailParts parts = PaintThumbnail(Surface, true);
  // An empty drawing gives empty bytes.
  if (parts.Picture.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  parts.Picture.save(&buffer, "BMP");
  return bytes;
}

TThumbnailParts DrawingThumbnailParts(TCustomDrawingSurface& Surface) { return PaintThumbnail(Surface, false); }
