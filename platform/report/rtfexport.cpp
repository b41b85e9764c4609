// RTF: one section a page, every text line in a frame at its place on the
// page, pictures in frames, rules and boxes as drawing objects. (A page
// break between frames alone is not kept by every reader; a section break
// is.)

#include <QBuffer>
#include <QHash>
#include <QStringList>
#include <cmath>

#include "platform/report/exports.h"
#include "platform/report/exportsupport.h"
#include "platform/report/textmetrics.h"

namespace {

// RTF measures in twips, 1440 to the inch; at 96 report pixels to the inch one pixel is 15 twips,
// so 10 px gives 150.
int Twips(double pixels) { return int(std::lround(pixels * 15.0)); }

void AppendEscaped(QByteArray& out, const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += char(u);
    } else if (u >= 0x20 && u < 0x80) {
      out += char(u);
    } else if (u == '\t') {
      out += "\\tab ";
    } else if (u >= 0x20) {
      out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
  }
}

class TRtfWriter {
 public:
  explicit TRtfWriter(const TReportDocument& doc) : FDoc(doc) {}

  // The body is built first, because the font and colour tables that head the document are known
  // only after every item has been written.
  QByteArray Run() {
    const QSizeF sheet = FDoc.Setup.SheetPixels();
    const QByteArray landscape = sheet.width() > sheet.height() ? "\\lndscpsxn" : "";
    for (size_t p = 0; p < FDoc.Pages.size(); ++p) {
      // Each page after the first opens a new section with a page break; the landscape flag is
      // repeated because \sectd resets section properties.
      if (p > 0) FBody += "\\sect\\sectd\\sbkpage" + landscape + "\r\n";
      for (const TPageItem& it : FDoc.Pages[p].Items) Item(it);
      // An empty paragraph at 1 point (\fs counts half-points) closes the page's frames before the
      // next section.
      FBody += "\\pard\\plain\\fs2\\par\r\n";
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1253\\deff0\\uc1{\\fonttbl";
    // Fonts are numbered in FFonts order, matching the \f indexes Text wrote.
    for (int i = 0; i < FFonts.size(); ++i) {
      out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset161 ";
      AppendEscaped(out, FFonts[i]);
      out += ";}";
    }
    // The colour table opens with an empty entry, the automatic colour at index 0, which is why
    // ColorIndex adds 1.
    out += "}\r\n{\\colortbl ;";
    for (const QColor& c : FColors)
      out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
             QByteArray::number(c.blue()) + ';';
    // Margins are zero because frames and drawing objects are placed from the page's edge
    // (\pvpg\phpg, \dobxpage\dobypage), so their twips equal sheet positions.
    out += "}\r\n\\paperw" + QByteArray::number(Twips(sheet.width())) + "\\paperh" +
           QByteArray::number(Twips(sheet.height())) + "\\margl0\\margr0\\margt0\\margb0";
    if (sheet.width() > sheet.height()) out += "\\landscape";
    out += "\\sectd" + landscape + "\r\n" + FBody + "}\r\n";
    return out;
  }

 private:
  int FontIndex(const QString& family) {
    int i = int(FFonts.indexOf(family));
    if (i < 0) {
      FFonts << family;
      i = int(FFonts.size()) - 1;
    }
    return i;
  }

  // Converting to RGB lets one colour given in another spec share an entry; the result is 1-based.
  int ColorIndex(const QColor& c) {
    const QColor rgb = c.toRgb();
    int i = int(FColors.indexOf(rgb));
    if (i < 0) {
      FColors << rgb;
      i = int(FColors.size()) - 1;
    }
    return i + 1;
  }

  // A frame at a place on the page; its height is exact.
  void Frame(const QRectF& box) {
    // A negative \absh makes the height exact; width and height are at least 1 twip, and frame
    // spacing is zero so text starts at the box edge.
    FBody += "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(Twips(box.left())) + "\\posy" +
             QByteArray::number(Twips(box.top())) + "\\absw" + QByteArray::number(qMax(1, Twips(box.width()))) +
             "\\absh-" + QByteArray::number(qMax(1, Twips(box.height()))) + "\\nowrap\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0";
  }

  void Item(const TPageItem& it) {
    switch (it.Kind) {
      case TItemKind::Text:
        return Text(it);
      case TItemKind::Image:
      case TItemKind::Picture:
        return Picture(it);
      case TItemKind::Line:
      case TItemKind::Rect:
      case TItemKind::Ellipse:
        return Shape(it);
      case TItemKind::Path:
        return;  // paths stand only in pictures, which go as bitmaps
    }
  }

  void Text(const TPageItem& it) {
    const TPageFont& font = FDoc.Fonts()[size_t(it.Index)];
    QRectF box = DrawnBox(FDoc, it.Box);
    // A frame a little wider than the text, so that its line never breaks.
    const double slack = 4 * FDoc.ContentScale;
    // Slack goes on the side away from the alignment: a right-aligned box grows leftward so its
    // right edge stays, a centred one by half on each side, a left one rightward. At ContentScale
    // 1 it is 4 px, 60 twips.
    if (it.Align == TTextAlign::Right)
      box.setLeft(box.left() - slack);
    else if (it.Align == TTextAlign::Center)
      box.adjust(-slack / 2, 0, slack / 2, 0);
    else
      box.setRight(box.right() + slack);
    // Clipped texts keep their box so the frame cuts them; an unclipped text measured wider is
    // widened, leftward when right-aligned, otherwise to the right from its left edge.
    if (!it.Clip) {
      // An unclipped text may be wider than its box.
      const double w = TextWidth(font, it.Text) * FDoc.ContentScale + slack;
      if (w > box.width()) {
        if (it.Align == TTextAlign::Right)
          box.setLeft(box.right() - w);
        else
          box.setWidth(w);
      }
    }
    Frame(box);
    FBody += it.Align == TTextAlign::Right ? "\\qr" : it.Align == TTextAlign::Center ? "\\qc" : "\\ql";
    // A negative \sl gives exact line spacing equal to the frame height, so the single line fills
    // the frame.
    FBody += "\\sl-" + QByteArray::number(qMax(1, Twips(box.height()))) + "\\slmult0";
    // Size in half-points, scaled and at least 1; 10 pt at scale 1 gives \fs20.
    FBody += "\\f" + QByteArray::number(FontIndex(font.Family)) + "\\fs" +
             QByteArray::number(qMax(1, int(std::lround(font.Size * 2 * FDoc.ContentScale))));
    if (font.Bold) FBody += "\\b";
    if (font.Italic) FBody += "\\i";
    if (font.Underline) FBody += "\\ul";
    if (font.StrikeOut) FBody += "\\strike";
    FBody += "\\cf" + QByteArray::number(ColorIndex(it.Color)) + ' ';
    AppendEscaped(FBody, it.Text);
    FBody += "\\par\r\n";
  }

  void Picture(const TPageItem& it) {
    const QRectF box = DrawnBox(FDoc, it.Box);
    // Images and pictures alike go as PNG; \picw and \pich give the bitmap's pixels, the goals the
    // box in twips, so the reader scales it to the box.
    const QImage img = ItemBitmap(FDoc, it);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    Frame(box);
    FBody += "{\\pict\\pngblip\\picw" + QByteArray::number(img.width()) + "\\pich" +
             QByteArray::number(img.height()) + "\\picwgoal" + QByteArray::number(Twips(box.width())) +
             "\\pichgoal" + QByteArray::number(Twips(box.height())) + "\r\n";
    const QByteArray hex = png.toHex();
    // The PNG's hex is split into lines of 128 characters.
    for (qsizetype i = 0; i < hex.size(); i += 128) FBody += hex.mid(i, 128) + "\r\n";
    FBody += "}\\par\r\n";
  }

  void Shape(const TPageItem& it) {
    const QRectF box = DrawnBox(FDoc, it.Box);
    const bool line = it.Kind == TItemKind::Line;
    // A drawing object on the page: its place, then its points from there.
    const QRectF place = line ? QRectF(qMin(box.left(), box.right()), qMin(box.top(), box.bottom()),
                                       qAbs(box.width()), qAbs(box.height()))
                              : box;
    // Each object takes the next stacking height, from 1, so later items lie above earlier ones.
    FBody += "{\\*\\do\\dobxpage\\dobypage\\dodhgt" + QByteArray::number(++FZ) +
             (line ? QByteArray("\\dpline") : it.Kind == TItemKind::Rect ? QByteArray("\\dprect") : QByteArray("\\dpellipse"));
    if (line)
      FBody += "\\dpptx" + QByteArray::number(Twips(box.left() - place.left())) + "\\dppty" +
               QByteArray::number(Twips(box.top() - place.top())) + "\\dpptx" +
               QByteArray::number(Twips(box.right() - place.left())) + "\\dppty" +
               QByteArray::number(Twips(box.bottom() - place.top()));
    FBody += "\\dpx" + QByteArray::number(Twips(place.left())) + "\\dpy" + QByteArray::number(Twips(place.top())) +
             "\\dpxsize" + QByteArray::number(Twips(place.width())) + "\\dpysize" +
             QByteArray::number(Twips(place.height()));
    // No outline when the pen width is 0 or the colour invalid; otherwise the scaled width, at
    // least 1 twip.
    if (it.PenWidth > 0 && it.Color.isValid()) {
      const QColor c = it.Color.toRgb();
      FBody += "\\dplinew" + QByteArray::number(qMax(1, Twips(it.PenWidth * FDoc.ContentScale))) + "\\dplinecor" +
               QByteArray::number(c.red()) + "\\dplinecog" + QByteArray::number(c.green()) + "\\dplinecob" +
               QByteArray::number(c.blue()) + "\\dplinesolid";
    } else {
      FBody += "\\dplinehollow";
    }
    // Only rectangles and ellipses are filled; pattern 1 paints the solid background colour.
    if (!line && it.Fill.isValid()) {
      const QColor f = it.Fill.toRgb();
      FBody += "\\dpfillbgcr" + QByteArray::number(f.red()) + "\\dpfillbgcg" + QByteArray::number(f.green()) +
               "\\dpfillbgcb" + QByteArray::number(f.blue()) + "\\dpfillpat1";
    }
    FBody += "}\r\n";
  }

  const TReportDocument& FDoc;
  QStringList FFonts;
  QList<QColor> FColors;
  QByteArray FBody;
  int FZ = 0;
};

}  // namespace

// The pages are checked before the writer runs, and the file is written only once the whole RTF
// has been built in memory.
void ExportRtf(const TReportDocument& doc, const QString& fileName) {
  CheckExportPages(doc, fileName);
  WriteExportFile(fileName, TRtfWriter(doc).Run());
}
