/*
 * Loads a drawing document into a temporary surface through a controller and returns the direction
 * in radians of each angle line, keyed by its child index.
 */
#include "takeoff/rowdrawing.h"

#include "drawing/drawingsurfacecontroller.h"

QHash<int, double> AngleLinesOfDrawing(const QString& Document) {
  TDrawingSurface surface;
  TSimpleDrawingSurfaceController controller(&surface);
  controller.LoadFromStream(Document);
  QHash<int, double> angles;
  for (TCustomDrawingObject* object : surface.DrawingObjects())
    if (auto* line = qobject_cast<TAngleLineDraw*>(object)) angles.insert(surface.IndexOfChild(line), line->GetAngleRadians());
  return angles;
}
