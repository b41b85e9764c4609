/*
 * Records QPainter drawing as page items in a TReportPicture instead of pixels. TPictureRecorder
 * is the paint device: it reports its size at 96 dots to the inch and hands Qt a TRecordEngine.
 * The engine follows the pen, brush and transform through state updates and maps each shape into
 * device coordinates before storing it, so RenderPicture can later play the items back with no
 * transform of their own. Rectangles and ellipses under a rotating or shearing transform become
 * paths, and so does text that is not evenly and upright scaled. Upright text becomes Text items
 * that index the picture's own font list. Picture returns a copy, so drawing after it was taken
 * does not change it.
 */
#include "platform/report/picturerecorder.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>
#include <climits>
#include <cmath>

#include "platform/report/textmetrics.h"

class TRecordEngine : public QPaintEngine {
 public:
  // Claiming every feature keeps QPainter from emulating any of them itself, so each drawing call
  // reaches this engine.
  TRecordEngine() : QPaintEngine(QPaintEngine::AllFeatures), FPicture(std::make_shared<TReportPicture>()) {}

  std::shared_ptr<TReportPicture> FPicture;

  // Begin and end keep nothing: the picture stays with the engine across painters.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  // Only the pen, brush and transform are followed; clipping, opacity and other state changes have
  // no effect on what is recorded.
  void updateState(const QPaintEngineState& s) override {
    const DirtyFlags f = s.state();
    if (f & DirtyPen) FPen = s.pen();
    if (f & DirtyBrush) FBrush = s.brush();
    if (f & DirtyTransform) FTransform = s.transform();
  }

  // The path is mapped now, so the stored item is already in device coordinates.
  void drawPath(const QPainterPath& path) override { AddPath(FTransform.map(path), true); }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (count <= 0) return;
    QPainterPath path(points[0]);
    for (int i = 1; i < count; ++i) path.lineTo(points[i]);
    // A polyline stays open and unfilled; every other mode is closed and filled with the brush.
    if (mode != PolylineMode) path.closeSubpath();
    AddPath(FTransform.map(path), mode != PolylineMode);
  }

  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) {
      const QLineF l = FTransform.map(lines[i]);
      TPageItem it = Outlined(TItemKind::Line);
      // Line end points stored as Box corners, the way RenderItems reads them back.
      it.Box = QRectF(l.p1(), l.p2());
      Add(std::move(it));
    }
  }

  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) Box(TItemKind::Rect, rects[i]);
  }

  void drawEllipse(const QRectF& r) override { Box(TItemKind::Ellipse, r); }

  void drawTextItem(const QPointF& p, const QTextItem& ti) override {
    const QString text = ti.text();
    if (text.isEmpty()) return;
    // A Text item holds only a font size, so text stays text only under a translation or an even,
    // unmirrored scale; anything else, including different x and y scales or a flip, is outlined.
    if (FTransform.type() > QTransform::TxScale || FTransform.m11() != FTransform.m22() || FTransform.m11() <= 0) {
      // Turned or slanted: its outline, filled in the pen's colour.
      QPainterPath outline;
      outline.addText(p, ti.font(), text);
      TPageItem it = Outlined(TItemKind::Path);
      it.Path = FTransform.map(outline);
      it.Fill = FPen.color();
      // A width of 0 means the outline is drawn only as a fill, with no stroke.
      it.PenWidth = 0;
      FPicture->Items.push_back(std::move(it));
      return;
    }
    TPageFont font = PageFontOf(ti.font());
    // A size of 10 drawn under a scale of 2 is kept as 20.
    font.Size *= FTransform.m11();
    const QPointF base = FTransform.map(p);
    TPageItem it;
    it.Kind = TItemKind::Text;
    it.Text = text;
    it.Color = FPen.color();
    it.Index = FontIndex(font);
    // p is the baseline, so the box's top sits one ascent above it; width and height come from the
    // report's own text metrics.
    it.Box = QRectF(base.x(), base.y() - FontAscent(font), TextWidth(font, text), LineHeight(font));
    FPicture->Items.push_back(std::move(it));
  }

  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}

 private:
  // An item in the current pen, solid; a cosmetic pen is one unit wide.
  TPageItem Outlined(TItemKind kind) const {
    TPageItem it;
    it.Kind = kind;
    if (FPen.style() == Qt::NoPen) {
      it.PenWidth = 0;
    } else {
      // The square root of the determinant is the average scale: a scale of 2 both ways gives
      // determinant 4 and factor 2, so a 1.5 pen is kept as 3.
      const double scale = std::sqrt(std::abs(FTransform.determinant()));
      // A cosmetic width is not scaled by the transform.
      it.PenWidth = FPen.isCosmetic() ? qMax(1.0, FPen.widthF()) : FPen.widthF() * scale;
      it.Color = FPen.color();
    }
    return it;
  }

  // Only the brush's colour is kept, so any pattern is stored as a solid fill.
  QColor Fill() const { return FBrush.style() == Qt::NoBrush ? QColor() : FBrush.color(); }

  void AddPath(const QPainterPath& path, bool filled) {
    TPageItem it = Outlined(TItemKind::Path);
    it.Path = path;
    // An unfilled path keeps an invalid Fill, so with no pen Add drops it.
    if (filled) it.Fill = Fill();
    Add(std::move(it));
  }

  // A rectangle or an ellipse: kept as one where the drawing is upright.
  void Box(TItemKind kind, const QRectF& r) {
    // A transform up to TxScale maps a rectangle onto a rectangle; a rotation or shear needs the
    // path.
    if (FTransform.type() > QTransform::TxScale) {
      QPainterPath path;
      if (kind == TItemKind::Rect)
        path.addRect(r);
      else
        path.addEllipse(r);
      return AddPath(FTransform.map(path), true);
    }
    TPageItem it = Outlined(kind);
    // mapRect under an upright scale gives exactly the drawn box, normalised even under a negative
    // scale.
    it.Box = FTransform.mapRect(r);
    it.Fill = Fill();
    Add(std::move(it));
  }

  void Add(TPageItem it) {
    // Items with neither outline nor fill would draw nothing, so they are not stored; text items
    // are pushed directly and skip this test.
    if (it.PenWidth <= 0 && !it.Fill.isValid()) return;  // nothing shows
    FPicture->Items.push_back(std::move(it));
  }

  // Equal fonts share one index, so a picture lists each font once.
  int FontIndex(const TPageFont& font) {
    std::vector<TPageFont>& fonts = FPicture->Fonts;
    for (size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i] == font) return int(i);
    fonts.push_back(font);
    return int(fonts.size()) - 1;
  }

  QPen FPen;
  QBrush FBrush;
  QTransform FTransform;
};

// The picture's size equals the device size; RenderPicture scales from it into the item's box.
TPictureRecorder::TPictureRecorder(const QSizeF& size) : FSize(size), FEngine(std::make_unique<TRecordEngine>()) {
  FEngine->FPicture->Size = size;
}

TPictureRecorder::~TPictureRecorder() = default;

// A copy, so drawing that continues does not change the picture handed out.
TReportPicturePtr TPictureRecorder::Picture() const { return std::make_shared<TReportPicture>(*FEngine->FPicture); }

QPaintEngine* TPictureRecorder::paintEngine() const { return FEngine.get(); }

// Sizes round up to at least one pixel. Millimetres come from 96 pixels to the inch: 200 pixels
// give 52.9, reported as 53.
int TPictureRecorder::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth:
      return qMax(1, int(std::ceil(FSize.width())));
    case PdmHeight:
      return qMax(1, int(std::ceil(FSize.height())));
    case PdmWidthMM:
      return int(std::lround(FSize.width() * 25.4 / ReportPixelsPerInch));
    case PdmHeightMM:
      return int(std::lround(FSize.height() * 25.4 / ReportPixelsPerInch));
    case PdmNumColors:
      return INT_MAX;
    case PdmDepth:
      return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return int(ReportPixelsPerInch);
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return int(devicePixelRatioFScale());
  }
  // Any metric not listed reports 0.
  return 0;
}
