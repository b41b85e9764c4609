/*
 * Keeps the fonts, images and vector pictures of a report document in lists with hash indexes, so
 * that each distinct one is stored once and items name it by its position. AddFont, AddImage and
 * AddPicture look the value up first and append only on a miss, so an index they return stays
 * valid until Clear empties the lists and hashes together. PageListText renders a whole document
 * as text: a header line with the page setup, then every picture's own items, then every page's
 * items, all written by ItemsText with numbers fixed to two decimals.
 */
#include "platform/report/reportpages.h"

#include <QStringList>

// Hashes exactly the fields that the defaulted operator== compares, with the four style flags
// folded into one mask (bold 1, italic 2, underline 4, strikeout 8), so equal fonts always hash
// equal.
size_t qHash(const TPageFont& f, size_t seed) {
  const int flags = (f.Bold ? 1 : 0) | (f.Italic ? 2 : 0) | (f.Underline ? 4 : 0) | (f.StrikeOut ? 8 : 0);
  return qHashMulti(seed, f.Family, f.Size, flags);
}

// Returns the index of an equal font already kept, else appends the font; adding Arial 10 twice
// gives 0 both times and keeps one entry.
int TReportDocument::AddFont(const TPageFont& font) {
  const auto it = FFontIndex.constFind(font);
  if (it != FFontIndex.cend()) return *it;
  FFonts.push_back(font);
  return FFontIndex[font] = int(FFonts.size()) - 1;
}

// Images are matched by QImage::cacheKey, so one image and its unmodified copies share an index,
// while two equal-looking images loaded separately get two.
int TReportDocument::AddImage(const QImage& image) {
  const auto it = FImageIndex.constFind(image.cacheKey());
  if (it != FImageIndex.cend()) return *it;
  FImages.push_back(image);
  return FImageIndex[image.cacheKey()] = int(FImages.size()) - 1;
}

// Pictures are matched by the address of the shared object, not by content.
int TReportDocument::AddPicture(const TReportPicturePtr& picture) {
  const auto it = FPictureIndex.constFind(picture.get());
  if (it != FPictureIndex.cend()) return *it;
  FPictures.push_back(picture);
  return FPictureIndex[picture.get()] = int(FPictures.size()) - 1;
}

// Lists and their hashes are cleared together; otherwise a later lookup could hand back an index
// past the end of an emptied list.
void TReportDocument::Clear() {
  Pages.clear();
  FFonts.clear();
  FFontIndex.clear();
  FImages.clear();
  FImageIndex.clear();
  FPictures.clear();
  FPictureIndex.clear();
}

namespace {

// Fixed two decimals keep golden files stable; a small negative such as -0.001 formats as "-0.00",
// and the sign is stripped so it reads "0.00".
QString Num(double v) {
  QString s = QString::number(v, 'f', 2);
  if (s == QLatin1String("-0.00")) s.remove(0, 1);
  return s;
}

// Writes "x,y wxh"; a box at 10,20 of 30 by 40 gives "10.00,20.00 30.00x40.00".
QString BoxText(const QRectF& r) {
  return Num(r.x()) + QLatin1Char(',') + Num(r.y()) + QLatin1Char(' ') + Num(r.width()) + QLatin1Char('x') +
         Num(r.height());
}

// An invalid colour, such as an unset Fill, prints "none"; opaque colours print as #rrggbb, others
// as #aarrggbb.
QString ColorText(const QColor& c) {
  if (!c.isValid()) return QStringLiteral("none");
  return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

QString FontText(const TPageFont& f) {
  QString s = QLatin1Char('"') + f.Family + QLatin1String("\" ") + Num(f.Size);
  if (f.Bold) s += QLatin1String(" bold");
  if (f.Italic) s += QLatin1String(" italic");
  if (f.Underline) s += QLatin1String(" underline");
  if (f.StrikeOut) s += QLatin1String(" strikeout");
  return s;
}

void ItemsText(const TReportDocument& doc, const std::vector<TPageFont>& fonts, const TPageItems& items,
               const QString& indent, QStringList& out) {
  // Indexed by TTextAlign in its declared order: Left 0, Right 1, Center 2.
  static const char* const aligns[] = {"left", "right", "center"};
  for (const TPageItem& it : items) {
    QString line = indent;
    switch (it.Kind) {
      // A text's Index names a font in the list passed in: the picture's own fonts for picture
      // items, the document's for page items; at() throws on an index out of range.
      case TItemKind::Text:
        line += QLatin1String("text ") + BoxText(it.Box) + QLatin1Char(' ') +
                QLatin1String(aligns[int(it.Align)]) + (it.Clip ? QLatin1String(" clip ") : QLatin1String(" ")) +
                FontText(fonts.at(size_t(it.Index))) + QLatin1Char(' ') + ColorText(it.Color) +
                QLatin1String(" \"") + it.Text + QLatin1Char('"');
        break;
      case TItemKind::Line:
        // Printed as endpoints, from Box's top-left to its bottom-right.
        line += QLatin1String("line ") + Num(it.Box.left()) + QLatin1Char(',') + Num(it.Box.top()) +
                QLatin1String(" - ") + Num(it.Box.right()) + QLatin1Char(',') + Num(it.Box.bottom()) +
                QLatin1String(" pen ") + Num(it.PenWidth) + QLatin1Char(' ') + ColorText(it.Color);
        break;
      case TItemKind::Rect:
      case TItemKind::Ellipse:
        line += (it.Kind == TItemKind::Rect ? QLatin1String("rect ") : QLatin1String("ellipse ")) +
                BoxText(it.Box) + QLatin1String(" pen ") + Num(it.PenWidth) + QLatin1Char(' ') +
                ColorText(it.Color) + QLatin1String(" fill ") + ColorText(it.Fill);
        break;
      case TItemKind::Path: {
        // A path shows only its bounding box and element count, not its points.
        line += QLatin1String("path ") + BoxText(it.Path.boundingRect()) + QLatin1String(" elements ") +
                QString::number(it.Path.elementCount()) + QLatin1String(" pen ") + Num(it.PenWidth) +
                QLatin1Char(' ') + ColorText(it.Color) + QLatin1String(" fill ") + ColorText(it.Fill);
        break;
      }
      case TItemKind::Image: {
        // Image items name the document's image list; the line gives the bitmap's pixel size and
        // the Source part shown.
        const QImage& img = doc.Images().at(size_t(it.Index));
        line += QLatin1String("image ") + BoxText(it.Box) + QLatin1String(" #") + QString::number(it.Index) +
                QLatin1Char(' ') + QString::number(img.width()) + QLatin1Char('x') + QString::number(img.height()) +
                QLatin1String(" from ") + BoxText(it.Source);
        break;
      }
      case TItemKind::Picture: {
        const TReportPicture& pic = *doc.Pictures().at(size_t(it.Index));
        line += QLatin1String("picture ") + BoxText(it.Box) + QLatin1String(" #") + QString::number(it.Index) +
                QLatin1String(" frame ") + Num(pic.Size.width()) + QLatin1Char('x') + Num(pic.Size.height());
        break;
      }
    }
    out << line;
  }
}

}  // namespace

QString PageListText(const TReportDocument& doc) {
  QStringList out;
  const TQRPage& s = doc.Setup;
  const QSizeF sheet = s.SheetTenths();
  // The multi-argument arg fills %1 to %9 in one pass; %10 needs the separate arg call after it.
  out << QStringLiteral("report \"%1\" paper %2 %3 sheet %4x%5 margins %6,%7,%8,%9 scale %10")
             .arg(doc.Title, PaperSizeName(s.PaperSize()),
                  s.Orientation() == TQROrientation::poLandscape ? QStringLiteral("landscape")
                                                                  : QStringLiteral("portrait"),
                  Num(sheet.width()), Num(sheet.height()), Num(s.TopMargin()), Num(s.LeftMargin()),
                  Num(s.RightMargin()), Num(s.BottomMargin()))
             .arg(Num(doc.ContentScale));
  // Pictures come before the pages and are numbered from 0, as Picture items name them.
  for (size_t i = 0; i < doc.Pictures().size(); ++i) {
    out << QStringLiteral("picture #%1 frame %2x%3").arg(i).arg(Num(doc.Pictures()[i]->Size.width()),
                                                                Num(doc.Pictures()[i]->Size.height()));
    ItemsText(doc, doc.Pictures()[i]->Fonts, doc.Pictures()[i]->Items, QStringLiteral("  "), out);
  }
  // Pages are numbered from 1.
  for (size_t p = 0; p < doc.Pages.size(); ++p) {
    out << QStringLiteral("page %1").arg(p + 1);
    ItemsText(doc, doc.Fonts(), doc.Pages[p].Items, QStringLiteral("  "), out);
  }
  // The text always ends with a newline after its last line.
  return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
