/*
 * Shows a drawing surface in a widget and hands it the user's input. The constructor sizes the
 * view to the surface and follows its invalidation, focus and size signals. Painting draws the
 * surface and then the sizer's handles. The mouse and key handlers pass each event to the surface
 * and fall back to QWidget's handling when the surface did not use it; every handler checks that
 * the surface is still there.
 */
#include "drawing/ui/drawingsurfaceview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/classes/windowhooks.h"

TDrawingSurfaceView::TDrawingSurfaceView(TCustomDrawingSurface* ASurface, QWidget* parent)
    : QWidget(parent), FSurface(ASurface) {
  // StrongFocus lets the view receive keys; mouse tracking delivers moves with no button pressed,
  // so the sizing cursor follows the pointer.
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // Without a surface the view stays an empty focusable widget.
  if (!ASurface) return;
  resize(ASurface->size());
  connect(ASurface, &TCustomDrawingSurface::Invalidated, this, [this](const QRect& area) { update(area); });
  connect(ASurface, &TCustomDrawingSurface::FocusRequested, this, [this] { setFocus(Qt::OtherFocusReason); });
  // Sizing runs both ways, as resizeEvent passes the view's size back to the surface; a QWidget
  // resized to the size it already has gets no resize event.
  connect(ASurface, &TCustomDrawingSurface::Resized, this, [this](const QSize& size) { resize(size); });
}

void TDrawingSurfaceView::paintEvent(QPaintEvent* event) {
  if (!FSurface) return;
  QPainter painter(this);
  painter.setClipRect(event->rect());
  FSurface->PaintTo(painter);
  // The handles are drawn after the surface so they lie on top.
  FSurface->Sizer()->PaintHandles(painter);
}

void TDrawingSurfaceView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (FSurface) FSurface->resize(size());
}

// The surface's handlers may refuse (a deletion, say): their error is shown
// here and never reaches the event loop.
void TDrawingSurfaceView::mousePressEvent(QMouseEvent* event) {
  // Focus is taken first, so the keys after the click reach this view.
  setFocus(Qt::MouseFocusReason);
  bool used = false;
  Guard([&] { used = FSurface && FSurface->MousePress(event->position().toPoint(), event->button(), event->modifiers()); })();
  if (!used) QWidget::mousePressEvent(event);
}

void TDrawingSurfaceView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // While the sizer tracks a drag, the cursor is left as it is.
  if (FSurface && !FSurface->Sizer()->Tracking()) setCursor(FSurface->Sizer()->CursorAt(pos));
  if (!FSurface || !FSurface->MouseMove(pos, event->modifiers())) QWidget::mouseMoveEvent(event);
}

void TDrawingSurfaceView::mouseReleaseEvent(QMouseEvent* event) {
  bool used = false;
  Guard([&] {
    used = FSurface && FSurface->MouseRelease(event->position().toPoint(), event->button(), event->modifiers());
  })();
  if (!used) QWidget::mouseReleaseEvent(event);
}

void TDrawingSurfaceView::keyPressEvent(QKeyEvent* event) {
  bool used = false;
  Guard([&] { used = FSurface && FSurface->KeyPress(event->key(), event->modifiers()); })();
  if (!used) QWidget::keyPressEvent(event);
}

bool TDrawingSurfaceView::focusNextPrevChild(bool next) {
  // A focused segment takes every key itself, Tab included.
  if (FSurface && qobject_cast<TCustomDrawingObject*>(FSurface->FocusedControl())) return false;
  return QWidget::focusNextPrevChild(next);
}
