#pragma once
// Text on report pages: fonts at report scale, measuring, line breaking,
// rich text broken into positioned runs, and the drawing of one text line.
// Text is measured and drawn with one layout made on a 96-dpi device, so a
// line takes the same width in the preview, on the printer and in a PDF.
// Needs a QGuiApplication.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QStringList>
#include <QTextDocument>
#include <vector>

#include "platform/report/reportpages.h"

// The family that draws a family the forms name (Arial with Liberation
// Sans, Courier New with Liberation Mono, Times New Roman with Liberation
// Serif: the same widths).
QString ReportFontFamily(const QString& name);
// The report font of a Qt font (its point size, or its pixel size at 96 to
// the inch).
TPageFont PageFontOf(const QFont& font);
// The Qt font that draws a report font: points rounded to whole pixels at 96
// to the inch, as the screens the reports were drawn on did.
QFont QtFontOf(const TPageFont& font);

// Width in report pixels of a text on one line.
double TextWidth(const TPageFont& font, const QString& text);
// Height of one line (ascent and descent) and the ascent, report pixels.
double LineHeight(const TPageFont& font);
double FontAscent(const TPageFont& font);

// The smallest size, in points, a figure is drawn in to fit its box.
constexpr double kMinFigureSize = 5;
// A figure (a number, a count) in a box `width` wide, never cut: in `font`
// when it fits; else in the largest smaller size that fits, down to
// minSize; below that, asterisks filling the width in `font`, so that no
// figure other than the stored one can be read.
struct TFittedFigure {
  TPageFont Font;
  QString Text;
};
TFittedFigure FitFigure(const TPageFont& font, const QString& text, double width, double minSize = kMinFigureSize);

// The lines of a text: broken at its line breaks, and, when width > 0, at
// word boundaries (inside a word only when the word alone is too wide) so
// that no line is wider than width. Blanks ending a broken line are dropped.
QStringList BreakText(const TPageFont& font, const QString& text, double width);

// A line of text in the font it is drawn in.
using TFittedLine = TFittedFigure;
// The lines of a text broken at its line breaks and, when width > 0, only
// between words: a word wider than the line by itself stands on a line of
// its own in the largest smaller size that fits, down to minSize; only a word
// too wide even at minSize is broken inside, in that size.
std::vector<TFittedLine> BreakWords(const TPageFont& font, const QString& text, double width,
                                    double minSize = kMinFigureSize);

// A run of rich text: one font and colour on one line.
struct TTextRun {
  QRectF Box;  // from the layout's top-left corner; the text stands at its top
  QString Text;
  TPageFont Font;
  QColor Color;
};
struct TRichLayout {
  double Height = 0;
  std::vector<TTextRun> Runs;
};
// Lays out a rich text across width, with defaultFont and defaultColor where
// the text names none. The source document is not changed.
TRichLayout LayoutRichText(const QTextDocument& source, const QFont& defaultFont, double width,
                           const QColor& defaultColor = Qt::black);

// Draws one line of text at the top of box, aligned in it, cut at the box
// when clip is set. The painter's units are report pixels.
void DrawTextLine(QPainter& painter, const TPageFont& font, const QColor& color, const QRectF& box,
                  TTextAlign align, bool clip, const QString& text);
