#pragma once
// A paint device that keeps what a QPainter draws on it as a vector picture
// for report pages, so that a drawing (a bar shape with its dimensions)
// prints sharp at any size:
//
//   TPictureRecorder recorder(QSizeF(width, height));
//   {
//     QPainter p(recorder.Device());
//     drawing.Paint(p);
//   }
//   image->SetVectorPicture(recorder.Picture());   // a TQRImage
//
// Lines, rectangles, ellipses, polygons, paths and arcs are kept as they are
// drawn, in solid pens and fills; upright texts as texts in their font, turned
// or slanted texts as their outlines. Bitmaps drawn on it are left out.

#include <QPaintDevice>
#include <QSizeF>
#include <memory>

#include "platform/report/reportpages.h"

class TRecordEngine;

class TPictureRecorder : public QPaintDevice {
 public:
  explicit TPictureRecorder(const QSizeF& size);
  ~TPictureRecorder() override;
  TPictureRecorder(const TPictureRecorder&) = delete;
  TPictureRecorder& operator=(const TPictureRecorder&) = delete;

  QPaintDevice* Device() { return this; }
  // What was drawn so far (take it once the painter has ended).
  TReportPicturePtr Picture() const;

  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  QSizeF FSize;
  std::unique_ptr<TRecordEngine> FEngine;
};
