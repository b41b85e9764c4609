#pragma once
// Laid-out report pages as display lists: every page is a list of items
// (text lines, lines, rectangles, ellipses, paths, images, vector pictures)
// placed in report pixels (96 to the inch) from the sheet's top-left corner.
// One renderer draws them for the preview, the printer and PDF; the saved
// report files and the exports read the same lists. Fonts, images and
// pictures are kept once per document and shared by every page that shows
// them.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

#include "platform/report/pagesetup.h"

// A font as the report names it: the family is the name the forms give
// ("Arial", "Courier New"), drawn with its metric twin where the machine
// has one; the size is in points.
struct TPageFont {
  QString Family = QStringLiteral("Arial");
  double Size = 10;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  bool operator==(const TPageFont&) const = default;
};
size_t qHash(const TPageFont& f, size_t seed = 0);

enum class TItemKind : quint8 { Text = 1, Line, Rect, Ellipse, Path, Image, Picture };
enum class TTextAlign : quint8 { Left, Right, Center };

// One item of a page. Which fields count depends on the kind:
//  Text     Box (the line's box; the text stands at its top), Text, Index (font),
//           Color, Align, Clip (cut at the box)
//  Line     from Box.topLeft() to Box.bottomRight(), Color, PenWidth
//  Rect, Ellipse  Box, Color and PenWidth (no outline when PenWidth is 0),
//           Fill (none when invalid)
//  Path     Path (page coordinates), Color, PenWidth, Fill
//  Image    Box, Index (image), Source (the part of the image shown)
//  Picture  Box, Index (picture), drawn scaled from the picture's frame
struct TPageItem {
  TItemKind Kind = TItemKind::Text;
  TTextAlign Align = TTextAlign::Left;
  bool Clip = false;
  int Index = -1;
  double PenWidth = 1;
  QRectF Box;
  QColor Color = Qt::black;
  QColor Fill;
  QString Text;
  QRectF Source;
  QPainterPath Path;
};

using TPageItems = std::vector<TPageItem>;

// A vector picture (a bar shape, a logo): items in its own frame of Size
// report pixels, placed and scaled by Picture items. Its texts name fonts of
// its own list; it holds no pictures and no images.
struct TReportPicture {
  QSizeF Size;
  std::vector<TPageFont> Fonts;
  TPageItems Items;
};
using TReportPicturePtr = std::shared_ptr<const TReportPicture>;

struct TReportPage {
  TPageItems Items;
};

class TReportDocument {
 public:
  TQRPage Setup;
  QString Title;
  // Drawn scale of the pages' content (below 1 only when a saved report
  // was turned onto a sheet it does not fit).
  double ContentScale = 1;
  std::vector<TReportPage> Pages;

  // Fonts, images and pictures by index, each kept once.
  const std::vector<TPageFont>& Fonts() const { return FFonts; }
  const std::vector<QImage>& Images() const { return FImages; }
  const std::vector<TReportPicturePtr>& Pictures() const { return FPictures; }
  int AddFont(const TPageFont& font);
  int AddImage(const QImage& image);
  int AddPicture(const TReportPicturePtr& picture);
  void Clear();

 private:
  std::vector<TPageFont> FFonts;
  QHash<TPageFont, int> FFontIndex;
  std::vector<QImage> FImages;
  QHash<qint64, int> FImageIndex;
  std::vector<TReportPicturePtr> FPictures;
  QHash<const TReportPicture*, int> FPictureIndex;
};

using TReportDocumentPtr = std::shared_ptr<TReportDocument>;

// The pages as text, one item a line with its place, size and content,
// for golden files and for reading in a failed test.
QString PageListText(const TReportDocument& doc);
