#pragma once
// The thumbnail the drawings table keeps with each drawing (FDrawing Image).

#include <QByteArray>

class TCustomDrawingSurface;

// The bytes of a BMP file (beginning "BM", nothing before it) of the
// drawing's bounds, their left and top raised to 0 when negative, painted
// 1:1 on white as the designer shows it, with a margin of 4 pixels before
// the bounds and 5 after; empty for a drawing without segments. The
// selection is taken off while it is painted (every segment black and 1
// pixel wide, no handles) and given back afterwards, also on failure.
QByteArray DrawingThumbnail(TCustomDrawingSurface& Surface);
