#pragma once
// What the row calculation reads of a stored drawing.

#include <QHash>
#include <QString>

// The direction in radians of every angle line of a drawing document, by
// the segment's index among the drawing's children. A document that cannot
// be read raises the drawing reader's error.
QHash<int, double> AngleLinesOfDrawing(const QString& Document);
