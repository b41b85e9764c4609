/*
 * Builds segments on a surface the way the designer does. Each helper creates the segment with the
 * surface as owner and sets its shape properties and bounds. It then sets the surface as parent
 * and sets whether the segment chains to the previous sibling. Angle lines and arcs are given a
 * zero size here, and their own geometry replaces it.
 */
#pragma once
// Shared helpers of the drawing tests: segments put on a surface as the
// designer puts them.

#include "drawing/udrawing.h"

namespace drawingtest {

inline TLineDraw* AddLine(TCustomDrawingSurface& s, TLineDirection dir, QRect r, bool chained = false) {
  auto* l = new TLineDraw(&s);
  l->SetLineDirection(dir);
  l->SetBounds(r.x(), r.y(), r.width(), r.height());
  l->SetParent(&s);
  l->SetShiftToSibling(chained);
  return l;
}

inline TAngleLineDraw* AddAngleLine(TCustomDrawingSurface& s, double angle, double length, QPoint at,
                                    bool chained = false) {
  auto* l = new TAngleLineDraw(&s);
  l->SetAngle(angle);
  l->SetLength(length);
  l->SetBounds(at.x(), at.y(), 0, 0);
  l->SetParent(&s);
  l->SetShiftToSibling(chained);
  return l;
}

inline TTangentArc* AddArc(TCustomDrawingSurface& s, int radius, double centralAngle, QPoint at,
                           bool chained = true, bool drawBack = false) {
  auto* a = new TTangentArc(&s);
  a->SetRadius(radius);
  a->SetCentralAngle(centralAngle);
  a->SetDrawBack(drawBack);
  a->SetBounds(at.x(), at.y(), 0, 0);
  a->SetParent(&s);
  a->SetShiftToSibling(chained);
  return a;
}

}  // namespace drawingtest
