/*
 * Turns a report document's page items into QPainter calls. RenderPage sets antialiasing, applies
 * the document's content scale and hands the page's items to RenderItems, which acts on each
 * item's kind. A Picture item goes through RenderPicture, which maps the picture's own size onto
 * the item's box and draws the picture's items with the picture's own font list. RenderPageImage
 * sizes a white bitmap to the sheet at the given dpi, scales its painter with ScaleToDevice and
 * draws one page. RenderPage and RenderPicture save and restore the painter, so the caller's
 * transform and state come back unchanged.
 */
#include "platform/report/pagerender.h"

#include <cmath>

#include "platform/report/textmetrics.h"

namespace {

void RenderItems(QPainter& p, const TReportDocument& doc, const std::vector<TPageFont>& fonts, const TPageItems& items);

// A width of zero or less, or an invalid colour, gives no outline. Square caps carry a line half
// the pen width past its end points, and miter joins keep rectangle corners sharp.
QPen ItemPen(const TPageItem& it) {
  if (it.PenWidth <= 0 || !it.Color.isValid()) return Qt::NoPen;
  QPen pen(it.Color, it.PenWidth);
  pen.setCapStyle(Qt::SquareCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// An invalid Fill colour means the shape is not filled.
QBrush ItemBrush(const TPageItem& it) { return it.Fill.isValid() ? QBrush(it.Fill) : QBrush(Qt::NoBrush); }

// Items draw in vector order, so later items cover earlier ones. Text indexes the font list it is
// given, which is the picture's own list when the items come from a picture; at() throws on an
// index out of range.
void RenderItems(QPainter& p, const TReportDocument& doc, const std::vector<TPageFont>& fonts, const TPageItems& items) {
  for (const TPageItem& it : items) {
    switch (it.Kind) {
      case TItemKind::Text:
        DrawTextLine(p, fonts.at(size_t(it.Index)), it.Color, it.Box, it.Align, it.Clip, it.Text);
        break;
      case TItemKind::Line:
        p.setPen(ItemPen(it));
        // A Line keeps its two end points as the Box's corners, so the Box may have a negative
        // width or height.
        p.drawLine(QLineF(it.Box.topLeft(), it.Box.bottomRight()));
        break;
      case TItemKind::Rect:
        p.setPen(ItemPen(it));
        p.setBrush(ItemBrush(it));
        p.drawRect(it.Box);
        break;
      case TItemKind::Ellipse:
        p.setPen(ItemPen(it));
        p.setBrush(ItemBrush(it));
        p.drawEllipse(it.Box);
        break;
      case TItemKind::Path:
        p.setPen(ItemPen(it));
        p.setBrush(ItemBrush(it));
        p.drawPath(it.Path);
        break;
      case TItemKind::Image:
        // Source is the part of the bitmap drawn, scaled to fill Box.
        p.drawImage(it.Box, doc.Images().at(size_t(it.Index)), it.Source);
        break;
      case TItemKind::Picture:
        RenderPicture(p, doc, it.Index, it.Box);
        break;
    }
  }
  // Leaves no brush set for the painter's next user; the pen stays as the last item set it.
  p.setBrush(Qt::NoBrush);
}

}  // namespace

void RenderPicture(QPainter& painter, const TReportDocument& doc, int index, const QRectF& box) {
  const TReportPicture& pic = *doc.Pictures().at(size_t(index));
  // A picture with an empty size cannot be scaled into a box, because the scale below divides by
  // its width and height, so it draws nothing.
  if (pic.Size.isEmpty()) return;
  painter.save();
  painter.translate(box.topLeft());
  // A picture recorded at 200 by 100 and drawn into a 100 by 100 box is scaled 0.5 across and 1
  // down.
  painter.scale(box.width() / pic.Size.width(), box.height() / pic.Size.height());
  RenderItems(painter, doc, pic.Fonts, pic.Items);
  painter.restore();
}

void RenderPage(QPainter& painter, const TReportDocument& doc, int index) {
  // An index outside the pages draws nothing and leaves the painter untouched.
  if (index < 0 || index >= int(doc.Pages.size())) return;
  painter.save();
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  if (doc.ContentScale != 1) painter.scale(doc.ContentScale, doc.ContentScale);
  RenderItems(painter, doc, doc.Fonts(), doc.Pages[size_t(index)].Items);
  painter.restore();
}

void ScaleToDevice(QPainter& painter, double dpi) {
  // At 300 dpi k is 3.125, so one inch of 96 report pixels covers 300 device dots.
  const double k = dpi / ReportPixelsPerInch;
  painter.scale(k, k);
}

QImage RenderPageImage(const TReportDocument& doc, int index, double dpi) {
  // A4 portrait is 793.7 by 1122.5 report pixels; at 96 dpi the bitmap is rounded up to 794 by
  // 1123, and it is never smaller than 1 by 1.
  const QSizeF sheet = doc.Setup.SheetPixels() * (dpi / ReportPixelsPerInch);
  QImage img(qMax(1, int(std::ceil(sheet.width()))), qMax(1, int(std::ceil(sheet.height()))),
             QImage::Format_RGB32);
  // Dots per metre from dots per inch: 96 / 0.0254 is 3779.5, stored as 3780.
  const int dpm = int(std::lround(dpi / 0.0254));
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  img.fill(Qt::white);
  QPainter p(&img);
  ScaleToDevice(p, dpi);
  RenderPage(p, doc, index);
  return img;
}
