#pragma once
// Shared helpers of the drawing tests: segments put on a surface as the
// designer puts them, and mouse events sent to the surface.

#include <QCoreApplication>
#include <QMouseEvent>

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

inline void SendMouse(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

// Presses at `from`, moves in two steps to `to` and releases there.
inline void Drag(QWidget& w, QPoint from, QPoint to) {
  SendMouse(w, QEvent::MouseButtonPress, from);
  SendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton);
  SendMouse(w, QEvent::MouseMove, to, Qt::NoButton);
  SendMouse(w, QEvent::MouseButtonRelease, to);
}

inline void SendKey(QWidget& w, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

}  // namespace drawingtest
