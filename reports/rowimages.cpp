/*
 * Turns each sheet row's stored bar drawing into a cached vector picture. The drawing is loaded
 * into one shared read-only surface, its segment labels are filled from the row's variables
 * stream, and the surface's controls are painted into a recorder. CheckRowDrawing and
 * RenderRowImage read the current row of the TDmAnal module, so the caller positions it first.
 * Free functions then size and place the kept pictures in report elements.
 */
#include "reports/rowimages.h"

#include <QPainter>

#include "drawing/drawingsurfacecontroller.h"
#include "drawing/udrawing.h"
#include "platform/db/clientdataset.h"
#include "platform/report/picturerecorder.h"
#include "platform/report/qrctrls.h"
#include "takeoff/dmanal.h"
#include "takeoff/rowvariables.h"

TRowImages::TRowImages(TDmAnal* Rows)
    : FRows(Rows),
      FSurface(std::make_unique<TDrawingSurface>()),
      FController(std::make_unique<TSimpleDrawingSurfaceController>(FSurface.get())) {
  FSurface->SetReadOnly(true);
  FSurface->SetColor(clWhite);
  // Large enough that no drawing is cut.
  FSurface->resize(1280, 800);
}

TRowImages::~TRowImages() = default;

void TRowImages::FillSegmentLabels() {
  TField* stream = FRows->fDrQuSuAnaVariables;
  if (stream->IsNull()) return;
  TClientDataSet vars;
  LoadRowVariables(&vars, stream->AsString());
  // Fields are found by the segment's child index and value number 1 to 3. A missing or null field
  // gives a single space, so a label left from an earlier row is overwritten.
  auto text = [&vars](int child, int value) {
    TField* f = vars.FindField(SegmentValueFieldName(child, value));
    return f && !f->IsNull() ? f->AsString() : QStringLiteral(" ");
  };
  for (TCustomDrawingObject* o : FSurface->DrawingObjects()) {
    const int child = FSurface->IndexOfChild(o);
    o->SetWidthText(text(child, 1));
    o->SetHeightText(text(child, 2));
    o->SetObjectValue(text(child, 3));
  }
}

void TRowImages::CheckRowDrawing() {
  const QVariant drawingId = FRows->fDrQuSuAnaDrawingId->Value();
  // The id is recorded before the load, so a drawing number is read at most once, even when its
  // load raises.
  if (drawingId.isNull() || FCheckedDrawings.count(drawingId.toInt())) return;
  FCheckedDrawings.insert(drawingId.toInt());
  if (!FRows->luDrawing->FindKey({drawingId})) return;
  TField* data = FRows->luDrawing->FieldByName(QStringLiteral("Data"));
  if (data->IsNull()) return;
  FSurface->ClearDrawing();
  FController->LoadFromStream(data->AsString());
}

void TRowImages::RenderRowImage() {
  const int analId = FRows->fDrQuSuAnaAnalId->AsInteger();
  if (FImages.count(analId)) return;
  // Cleared before the checks, so a row without a stored drawing leaves the surface empty and gets
  // no entry in FImages; Image then returns null for it.
  FSurface->ClearDrawing();
  const QVariant drawingId = FRows->fDrQuSuAnaDrawingId->Value();
  if (drawingId.isNull() || !FRows->luDrawing->FindKey({drawingId})) return;
  TField* data = FRows->luDrawing->FieldByName(QStringLiteral("Data"));
  if (data->IsNull()) return;
  FController->LoadFromStream(data->AsString());
  FillSegmentLabels();
  const TRect r = FSurface->GetDrawingBounds();
  // Example: bounds at Left 100, Top 40, 200 by 80 give a 205 by 85 picture, and the translation
  // below puts the bounds' corner at (2, 2).
  const QSize size(r.Width() + 5, r.Height() + 5);
  TPictureRecorder recorder(size);
  {
    QPainter p(recorder.Device());
    p.fillRect(QRect(QPoint(), size), Qt::white);
    p.translate(2 - r.Left, 2 - r.Top);
    // The segments and their labels only: the surface's own background
    // would reach past the picture's frame.
    for (int i = 0; i < FSurface->ControlCount(); ++i) FSurface->Controls(i)->PaintTo(p);
  }
  FImages[analId] = TRowImage{recorder.Picture(), size};
}

const TRowImage* TRowImages::Image(int AnalId) const {
  const auto it = FImages.find(AnalId);
  return it == FImages.end() ? nullptr : &it->second;
}

int PlacedImageHeight(const TRowImage* Image, bool VariableHeight, int DrawingHeight, double ImageWidth) {
  if (!Image) return kMinImageHeight;
  if (!VariableHeight) return qMax(kMinImageHeight, DrawingHeight);
  // Example: a 205 by 85 picture in an element 100 wide gives int(100 * 85 / 205) = 41; a
  // zero-width picture gives 0 and so 17.
  const int h = Image->Size.width() > 0 ? int(ImageWidth * Image->Size.height() / Image->Size.width()) : 0;
  return qMax(kMinImageHeight, h);
}

QRectF FittedImageBox(const QRectF& Box, const QSizeF& Natural) {
  if (Box.isEmpty() || Natural.isEmpty()) return Box;
  // The smaller scale keeps both sides inside Box. Example: Box 100 by 50 and Natural 205 by 85
  // give k = 100/205, a rect of 100 by about 41.5 centred in Box.
  const double k = qMin(Box.width() / Natural.width(), Box.height() / Natural.height());
  QRectF fitted(QPointF(), Natural * k);
  fitted.moveCenter(Box.center());
  return fitted;
}

void ShowRowImage(TQRImage* Element, const TRowImage* Image) {
  // A null Image clears the element's picture and disables the element.
  Element->SetVectorPicture(Image ? Image->Picture : TReportPicturePtr());
  Element->SetStretch(true);
  Element->SetEnabled(Image != nullptr);
}
