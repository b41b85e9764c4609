#pragma once
// Mouse and keys for the drawing tests, sent as a user sends them: as
// window events to the view that shows the surface (made on first use and
// freed with the surface).

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>

#include "drawing/ui/drawingsurfaceview.h"
#include "tests/drawing/drawingfixture.h"

namespace drawingtest {

inline TDrawingSurfaceView& ViewOf(TCustomDrawingSurface& s) {
  static QHash<TCustomDrawingSurface*, TDrawingSurfaceView*> views;
  TDrawingSurfaceView*& view = views[&s];
  if (!view) {
    view = new TDrawingSurfaceView(&s);
    QObject::connect(&s, &QObject::destroyed, [surface = &s] { delete views.take(surface); });
  }
  return *view;
}

inline void SendMouse(TCustomDrawingSurface& s, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  QWidget& w = ViewOf(s);
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

// Presses at `from`, moves in two steps to `to` and releases there.
inline void Drag(TCustomDrawingSurface& s, QPoint from, QPoint to) {
  SendMouse(s, QEvent::MouseButtonPress, from);
  SendMouse(s, QEvent::MouseMove, (from + to) / 2, Qt::NoButton);
  SendMouse(s, QEvent::MouseMove, to, Qt::NoButton);
  SendMouse(s, QEvent::MouseButtonRelease, to);
}

inline void SendKey(TCustomDrawingSurface& s, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(&ViewOf(s), &e);
}

}  // namespace drawingtest
