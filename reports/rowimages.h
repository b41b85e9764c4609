#pragma once
// The bar shapes of a sheet's rows for the reports: each row's stored
// drawing loaded into a hidden surface, the row's segment values written
// into its labels, and the drawing kept as a vector picture of its bounds
// with two pixels around them (so it prints sharp at any size), by the
// row's AnalId. The reports walk the rows once before they run and take
// the pictures as each row prints.

#include <QRectF>
#include <QSize>
#include <map>
#include <set>
#include <memory>

#include "platform/report/reportpages.h"

class TDmAnal;
class TDrawingSurface;
class TSimpleDrawingSurfaceController;
class TQRImage;

struct TRowImage {
  TReportPicturePtr Picture;
  QSize Size;  // the bounds + 5 either way
};

// The smallest height of a shape in a table row, report pixels.
constexpr int kMinImageHeight = 17;

class TRowImages {
 public:
  explicit TRowImages(TDmAnal* Rows);
  ~TRowImages();
  TRowImages(const TRowImages&) = delete;
  TRowImages& operator=(const TRowImages&) = delete;

  TDrawingSurface* DrawingSurface() const { return FSurface.get(); }

  // Writes the current row's segment values into the drawing on the surface:
  // width, height and length texts of every segment by its child index, a
  // blank for a value the row's stream lacks; nothing without a stream.
  void FillSegmentLabels();
  // Renders the current row into its picture, when the row's drawing is
  // stored and the row has none yet. An unreadable document raises the
  // drawing reader's error.
  void RenderRowImage();
  // Reads the current row's stored drawing once per drawing number, so that
  // an unreadable document raises the reader's error before any row is
  // rendered (the tables render each row as it prints).
  void CheckRowDrawing();
  // The picture of a row, or null.
  const TRowImage* Image(int AnalId) const;
  int Count() const { return int(FImages.size()); }

 private:
  TDmAnal* FRows;
  std::unique_ptr<TDrawingSurface> FSurface;
  std::unique_ptr<TSimpleDrawingSurfaceController> FController;
  std::map<int, TRowImage> FImages;
  std::set<int> FCheckedDrawings;
};

// The height of the shape in a table row's image element of width
// ImageWidth: proportional (at least 17) or the fixed drawing height (at
// least 17); 17 for a row without a picture.
int PlacedImageHeight(const TRowImage* Image, bool VariableHeight, int DrawingHeight, double ImageWidth);
// Shows a row's picture in a band's image element (stretched to it), or
// nothing.
void ShowRowImage(TQRImage* Element, const TRowImage* Image);
// Where a picture of size Natural stands in Box: as large as fits, at its
// own proportions, centred. Box itself when either is empty.
QRectF FittedImageBox(const QRectF& Box, const QSizeF& Natural);
