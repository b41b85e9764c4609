/*
 * Measures, breaks and draws report text through one cached Qt font and metrics per report font,
 * all laid out against a 1×1 image of fixed resolution, so widths do not depend on the screen or
 * printer in use. TextWidth, LineHeight and FontAscent read the cache that Entry fills on first
 * use. FitFigure, BreakText and BreakWords build on those widths, shrinking a font one whole pixel
 * at a time or wrapping through QTextLayout. LayoutRichText turns each fragment on each laid-out
 * line of a cloned QTextDocument into a positioned run, and DrawTextLine draws one line either as
 * glyphs or as filled outlines, depending on the painter's transform.
 */
#include "platform/report/textmetrics.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// The device text is laid out on: 96 dots to the inch.
QPaintDevice* MeasureDevice() {
  // Built once, on the first call; 3780 dots per metre is the 96 to the inch named above (3780 ×
  // 0.0254 ≈ 96). One pixel is enough because the image is only handed to metrics and layouts
  // here, never painted on.
  static QImage device = [] {
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    return img;
  }();
  return &device;
}

struct TFontEntry {
  QFont Font;
  QFontMetricsF Metrics;
};

// Entries are held through shared_ptr so that the returned reference stays valid when the hash
// grows and moves its values. Points become whole pixels at 96 to the inch, never below one: 10 pt
// → lround(13.33) = 13 px.
const TFontEntry& Entry(const TPageFont& font) {
  static QHash<TPageFont, std::shared_ptr<TFontEntry>> cache;
  auto it = cache.constFind(font);
  if (it != cache.cend()) return **it;
  QFont f(ReportFontFamily(font.Family));
  f.setPixelSize(qMax(1, int(std::lround(font.Size * ReportPixelsPerInch / 72.0))));
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  f.setStrikeOut(font.StrikeOut);
  f.setHintingPreference(QFont::PreferFullHinting);
  auto entry = std::make_shared<TFontEntry>(TFontEntry{f, QFontMetricsF(f, MeasureDevice())});
  cache.insert(font, entry);
  return *entry;
}

// Takes blanks off the end only, as QChar::isSpace sees them, so tabs and line separators go too
// while leading blanks stay.
QString WithoutTrailingBlanks(QString s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1).isSpace()) --n;
  s.truncate(n);
  return s;
}

}  // namespace

// Compares without regard to case; any other name comes back unchanged.
QString ReportFontFamily(const QString& name) {
  if (name.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Sans");
  if (name.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Mono");
  if (name.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("Liberation Serif");
  return name;
}

TPageFont PageFontOf(const QFont& font) {
  TPageFont f;
  f.Family = font.family();
  // A font set in pixels reports a point size of -1, so its pixel size is turned back into points:
  // 16 px → 12 pt.
  f.Size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / ReportPixelsPerInch;
  f.Bold = font.bold();
  f.Italic = font.italic();
  f.Underline = font.underline();
  f.StrikeOut = font.strikeOut();
  return f;
}

QFont QtFontOf(const TPageFont& font) { return Entry(font).Font; }

double TextWidth(const TPageFont& font, const QString& text) {
  return Entry(font).Metrics.horizontalAdvance(text);
}

double LineHeight(const TPageFont& font) { return Entry(font).Metrics.height(); }

double FontAscent(const TPageFont& font) { return Entry(font).Metrics.ascent(); }

namespace {

// Fonts are drawn in whole pixels.
int PixelsOf(double points) { return int(std::lround(points * ReportPixelsPerInch / 72.0)); }

TPageFont AtPixels(TPageFont font, int px) {
  font.Size = px * 72.0 / ReportPixelsPerInch;
  return font;
}

// The largest size below the font's, down to minSize, in which the text fits
// the width.
std::optional<TPageFont> SmallerFitting(const TPageFont& font, const QString& text, double width, double minSize) {
  // Tries each whole pixel size from one below the font's down to minSize's, never under 1 px, and
  // returns the first that fits, which is the largest. For 12 pt (16 px) with minSize 5 pt (lround
  // 6.67 = 7 px), it tries 15 px down to 7 px; if none fits, the result is nullopt.
  for (int px = PixelsOf(font.Size) - 1; px >= qMax(1, PixelsOf(minSize)); --px) {
    const TPageFont smaller = AtPixels(font, px);
    if (TextWidth(smaller, text) <= width) return smaller;
  }
  return std::nullopt;
}

// CRLF is replaced first and a lone CR after it, so CRLF makes one break, not two. An empty text
// gives one empty paragraph, and a closing break gives a trailing empty one.
QStringList Paragraphs(const QString& text) {
  QString plain = text;
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return plain.split(QLatin1Char('\n'));
}

// The lines of a paragraph wider than width, in the wrap mode given.
QStringList WrapParagraph(const TPageFont& font, const QString& para, double width, QTextOption::WrapMode mode) {
  QStringList lines;
  const TFontEntry& e = Entry(font);
  // Each createLine takes as much of the rest as fits width under the mode, and the loop ends when
  // no text is left. Under WordWrap a single word wider than width still fills a line of its own,
  // which is why BreakWords measures every line again.
  QTextLayout layout(para, e.Font, MeasureDevice());
  QTextOption option;
  option.setWrapMode(mode);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines << WithoutTrailingBlanks(para.mid(line.textStart(), line.textLength()));
  }
  layout.endLayout();
  return lines;
}

}  // namespace

TFittedFigure FitFigure(const TPageFont& font, const QString& text, double width, double minSize) {
  // An empty text, or one that already fits, is kept as it is, so the asterisks are only reached
  // by a nonempty text that is too wide even at minSize.
  if (text.isEmpty() || TextWidth(font, text) <= width) return {font, text};
  if (const auto smaller = SmallerFitting(font, text, width, minSize)) return {*smaller, text};
  const double star = TextWidth(font, QStringLiteral("*"));
  // The count is the number of whole stars that fit: width 40 with a 7-pixel star gives 5. A star
  // of zero width gives an empty text rather than a division by zero.
  return {font, QString(star > 0 ? qMax(0, int(width / star)) : 0, u'*')};
}

QStringList BreakText(const TPageFont& font, const QString& text, double width) {
  const QStringList paragraphs = Paragraphs(text);
  // Without a positive width, only the text's own line breaks split it.
  if (width <= 0) return paragraphs;
  QStringList lines;
  for (const QString& para : paragraphs) {
    // An empty paragraph is kept as an empty line, so blank lines keep their place.
    if (para.isEmpty() || TextWidth(font, para) <= width)
      lines << para;
    else
      lines << WrapParagraph(font, para, width, QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
  return lines;
}

std::vector<TFittedLine> BreakWords(const TPageFont& font, const QString& text, double width, double minSize) {
  std::vector<TFittedLine> lines;
  for (const QString& para : Paragraphs(text)) {
    if (width <= 0 || para.isEmpty() || TextWidth(font, para) <= width) {
      lines.push_back({font, para});
      continue;
    }
    // A line wider than width holds one word alone.
    for (const QString& line : WrapParagraph(font, para, width, QTextOption::WordWrap)) {
      if (TextWidth(font, line) <= width) {
        lines.push_back({font, line});
      } else if (const auto smaller = SmallerFitting(font, line, width, minSize)) {
        lines.push_back({*smaller, line});
      } else {
        // Never larger than the label's own size, when that is below the least.
        const TPageFont least = AtPixels(font, qMax(1, qMin(PixelsOf(font.Size), PixelsOf(minSize))));
        for (const QString& piece : BreakText(least, line, width)) lines.push_back({least, piece});
      }
    }
  }
  return lines;
}

TRichLayout LayoutRichText(const QTextDocument& source, const QFont& defaultFont, double width,
                           const QColor& defaultColor) {
  TRichLayout result;
  // Works on a clone, so the caller's document keeps its own font, margin, width and layout.
  std::unique_ptr<QTextDocument> doc(source.clone());
  doc->setDefaultFont(defaultFont);
  doc->documentLayout()->setPaintDevice(MeasureDevice());
  doc->setDocumentMargin(0);
  // A text width of -1 leaves lines unwrapped, broken only where the text itself breaks.
  doc->setTextWidth(width > 0 ? width : -1);
  QAbstractTextDocumentLayout* docLayout = doc->documentLayout();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    if (!layout) continue;
    const QRectF blockRect = docLayout->blockBoundingRect(block);
    const QPointF origin = layout->position();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const int lineStart = line.textStart(), lineEnd = lineStart + line.textLength();
      // Runs are placed by the line's baseline, so fragments of different sizes on one line share
      // it; each box top is the baseline less that run's own ascent.
      const double baseline = origin.y() + line.y() + line.ascent();
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid()) continue;
        const int fragStart = frag.position() - block.position();
        // Keeps only the part of the fragment on this line, so a fragment that wraps gives one run
        // for each line it crosses.
        const int start = qMax(fragStart, lineStart), end = qMin(fragStart + frag.length(), lineEnd);
        if (start >= end) continue;
        QString text = frag.text().mid(start - fragStart, end - start);
        // A soft line separator becomes a blank, and trailing blanks are then dropped, so a run
        // ending at a wrap carries no space and a run of only blanks is skipped.
        text.replace(QChar::LineSeparator, QLatin1Char(' '));
        text = WithoutTrailingBlanks(text);
        if (text.isEmpty()) continue;
        const QTextCharFormat cf = frag.charFormat();
        TTextRun run;
        run.Font = PageFontOf(cf.font().resolve(defaultFont));
        run.Text = text;
        // A format with no brush set takes defaultColor.
        run.Color = cf.foreground().style() == Qt::NoBrush ? defaultColor : cf.foreground().color();
        const double x1 = origin.x() + line.cursorToX(start);
        // The end is measured after trimming, so the box covers only the text that is kept.
        const double x2 = origin.x() + line.cursorToX(start + text.size());
        run.Box = QRectF(x1, baseline - FontAscent(run.Font), qMax(0.0, x2 - x1), LineHeight(run.Font));
        result.Runs.push_back(std::move(run));
      }
    }
    // Height is the bottom of the lowest block, so a block holding no run still adds to it.
    result.Height = qMax(result.Height, blockRect.bottom());
  }
  return result;
}

namespace {

// How far apart the painter's two scales may be for text drawn through the
// font engine: small text under a transform much wider than tall (a picture
// stretched beyond reason) makes the engine render glyph bitmaps it cannot
// take. Such text is filled as outlines instead, which any scale takes.
constexpr double kMaxGlyphAspect = 16;

enum class TTextScale { Glyphs, Outlines, None };

TTextScale TextScaleOf(const QPainter& painter) {
  const QTransform t = painter.combinedTransform();
  // sx and sy are the lengths the transform gives one unit step along each axis, so a rotation
  // alone leaves them equal. scale(40, 2) gives a ratio of 20, above 16, so the text is drawn as
  // outlines; a zero or non-finite scale or offset draws nothing.
  const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
  if (!std::isfinite(sx) || !std::isfinite(sy) || sx <= 0 || sy <= 0 || !std::isfinite(t.dx()) ||
      !std::isfinite(t.dy()))
    return TTextScale::None;
  return std::max(sx, sy) / std::min(sx, sy) > kMaxGlyphAspect ? TTextScale::Outlines : TTextScale::Glyphs;
}

}  // namespace

void DrawTextLine(QPainter& painter, const TPageFont& font, const QColor& color, const QRectF& box,
                  TTextAlign align, bool clip, const QString& text) {
  if (text.isEmpty()) return;
  const TTextScale scale = TextScaleOf(painter);
  if (scale == TTextScale::None) return;
  const TFontEntry& e = Entry(font);
  QTextLayout layout(text, e.Font, MeasureDevice());
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // A width far beyond any box keeps the whole text on this one line, so naturalTextWidth is the
  // full width of the text.
  line.setLineWidth(1e6);
  layout.endLayout();
  const double w = line.naturalTextWidth();
  double x = box.left();
  // Under right or centre alignment, a text wider than the box starts left of it.
  if (align == TTextAlign::Right)
    x = box.right() - w;
  else if (align == TTextAlign::Center)
    x = box.left() + (box.width() - w) / 2;
  // Cutting costs a clip on every device: only a text wider than its box is cut.
  const bool cut = clip && w > box.width() + 0.01;
  if (cut) {
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
  }
  // The same pen as a one-pixel rule of that colour: a page of texts and
  // rules then changes no drawing state between them.
  painter.setPen(QPen(color, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  if (scale == TTextScale::Glyphs) {
    layout.draw(&painter, QPointF(x, box.top()));
  } else {
    QPainterPath outline;
    // addText places text by its baseline, whereas layout.draw places it by its top, so the ascent
    // is added to put both at the same place.
    outline.addText(QPointF(x, box.top() + line.ascent()), e.Font, text);
    painter.fillPath(outline, color);
  }
  if (cut) painter.restore();
}
