#pragma once
// The thumbnail the drawings table keeps with each drawing (FDrawing Image).

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

class TCustomDrawingSurface;

// The bytes of a BMP file (beginning "BM", nothing before it) of the
// drawing's bounds, their left and top raised to 0 when negative, painted
// 1:1 on white as the designer shows it, with a margin of 4 pixels before
// the bounds and 5 after, the labels showing their names; empty for a
// drawing without segments. The selection is taken off while it is painted
// (every segment black and 1 pixel wide, no handles) and given back
// afterwards, also on failure.
QByteArray DrawingThumbnail(TCustomDrawingSurface& Surface);

// A label of a drawing's thumbnail: its text, the centre of the text in
// the picture's pixels, its angle (degrees, counterclockwise), font and
// colour.
struct TThumbnailLabel {
  QString Text;
  QPointF Centre;
  int Angle = 0;
  QFont Font;
  QColor Color;
};

// The thumbnail's picture (as DrawingThumbnail paints it, the same size)
// without its labels, and the labels apart: a view that shrinks the
// picture still writes the letters at a size that reads. A null picture
// for a drawing without segments.
struct TThumbnailParts {
  QImage Picture;
  QList<TThumbnailLabel> Labels;
};
TThumbnailParts DrawingThumbnailParts(TCustomDrawingSurface& Surface);
