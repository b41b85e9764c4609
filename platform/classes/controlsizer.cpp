/*
 * Tracks a mouse drag that moves or resizes one light control of the host, and paints eight
 * handles around it. Shown() gates every step: only an enabled sizer whose control is a visible
 * light control of the same host gets handles, hits or a drag. A drag begins with MousePress on a
 * handle or with BeginMove and saves the press point and the control's bounds. MouseMove waits
 * until the pointer has gone MinimumMove pixels, fires the start event, then sets the bounds to
 * the saved ones plus the offset. MouseRelease applies the last point, and EndDrag fires the end
 * event only for a drag that started.
 */
#include "platform/classes/controlsizer.h"

#include <QPainter>
#include <cstdlib>

TControlSizer::TControlSizer(QObject* AOwner, TLightHost* AHost) : QObject(AOwner), FHost(AHost) {}

void TControlSizer::SetControl(QObject* value) {
  if (value == FControl) return;
  FDrag = TDrag::None;
  // Calling UpdateHandles before and after the assignment repaints the old control's handle area
  // and then the new one's.
  UpdateHandles();
  FControl = value;
  UpdateHandles();
  Fire(OnSetControl);
}

void TControlSizer::SetAllowResize(bool value) {
  FAllowResize = value;
  UpdateHandles();
}

void TControlSizer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  FDrag = TDrag::None;
  UpdateHandles();
}

TLightControl* TControlSizer::Shown() const {
  auto* c = qobject_cast<TLightControl*>(FControl.data());
  return FEnabled && c && c->Host() == FHost && c->Visible() ? c : nullptr;
}

QRect TControlSizer::HostBounds(const TLightControl* c) const {
  return c->BoundsRect().ToQRect().translated(c->Parent()->HostOrigin());
}

// Handle centres run clockwise from top-left over the corners and edge midpoints. For bounds at
// (10,20) of 100x50, r=110, b=70, cx=60 and cy=45, so handle 1 is centred at (60,20) and its rect
// is (57,17,6,6).
QRect TControlSizer::HandleRect(const QRect& bounds, int index) const {
  const int l = bounds.left(), t = bounds.top();
  const int r = bounds.left() + bounds.width(), b = bounds.top() + bounds.height();
  const int cx = (l + r) / 2, cy = (t + b) / 2;
  const QPoint centres[8] = {{l, t}, {cx, t}, {r, t}, {r, cy}, {r, b}, {cx, b}, {l, b}, {l, cy}};
  const QPoint& p = centres[index];
  return QRect(p.x() - HandleSize / 2, p.y() - HandleSize / 2, HandleSize, HandleSize);
}

void TControlSizer::UpdateHandles() {
  TLightControl* c = Shown();
  if (!c || !FHost) return;
  // The area is grown by HandleSize on each side so that handles reaching outside the control are
  // repainted too.
  const QRect area = HostBounds(c).adjusted(-HandleSize, -HandleSize, HandleSize, HandleSize);
  FHost->InvalidateArea(area);
}

int TControlSizer::HandleAt(const QPoint& pos) const {
  TLightControl* c = Shown();
  // With resizing off the handles are still painted (grey, in PaintHandles), but they take no
  // hits, so they give no size cursor and no drag.
  if (!c || !FAllowResize) return -1;
  const QRect bounds = HostBounds(c);
  for (int i = 0; i < 8; ++i)
    if (HandleRect(bounds, i).contains(pos)) return i;
  return -1;
}

Qt::CursorShape TControlSizer::CursorAt(const QPoint& pos) const {
  static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                            Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                            Qt::SizeBDiagCursor, Qt::SizeHorCursor};
  const int h = HandleAt(pos);
  return h >= 0 ? shapes[h] : Qt::ArrowCursor;
}

void TControlSizer::PaintHandles(QPainter& painter) const {
  TLightControl* c = Shown();
  if (!c) return;
  const QRect bounds = HostBounds(c);
  const QColor fill = FAllowResize ? QColor(Qt::black) : QColor(Qt::gray);
  for (int i = 0; i < 8; ++i) painter.fillRect(HandleRect(bounds, i), fill);
}

bool TControlSizer::MousePress(const QPoint& pos, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return false;
  const int h = HandleAt(pos);
  if (h < 0) return false;
  FDrag = TDrag::Size;
  FHandle = h;
  FStarted = false;
  FPressPos = pos;
  // Shown() is not null here, because HandleAt returns an index only when Shown() gave a control.
  FStartBounds = Shown()->BoundsRect();
  return true;
}

void TControlSizer::BeginMove(const QPoint& pos) {
  TLightControl* c = Shown();
  if (!c || !FAllowMove) return;
  FDrag = TDrag::Move;
  FStarted = false;
  FPressPos = pos;
  FStartBounds = c->BoundsRect();
}

bool TControlSizer::MouseMove(const QPoint& pos) {
  if (FDrag == TDrag::None) return false;
  TLightControl* c = Shown();
  if (!c) {
    FDrag = TDrag::None;
    return false;
  }
  const int dx = pos.x() - FPressPos.x();
  const int dy = pos.y() - FPressPos.y();
  if (!FStarted) {
    // A drag starts only when |dx| or |dy| reaches 3: an offset of (2,2) is swallowed and (3,0)
    // starts it. Returning true tells the host the move was handled.
    if (std::abs(dx) < MinimumMove && std::abs(dy) < MinimumMove) return true;
    FStarted = true;
    Fire(FDrag == TDrag::Move ? OnStartMove : OnStartSize);
    // The start handler may change the control, disable the sizer or end the drag, so the state is
    // checked again before any bounds are set.
    c = Shown();
    if (!c || FDrag == TDrag::None) return true;
  }
  UpdateHandles();
  const TRect& s = FStartBounds;
  if (FDrag == TDrag::Move) {
    c->SetBounds(s.Left + dx, s.Top + dy, s.Width(), s.Height());
  } else {
    TRect r = s;
    // Which edges the handle drags: left, top, right, bottom.
    static const bool edges[8][4] = {{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0},
                                     {0, 0, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}};
    const bool* e = edges[FHandle];
    // Each dragged edge stops one pixel short of the opposite saved edge. With Left 10, Right 110
    // and dx 150, Left becomes min(160,109) = 109.
    if (e[0]) r.Left = qMin(s.Left + dx, s.Right - 1);
    if (e[1]) r.Top = qMin(s.Top + dy, s.Bottom - 1);
    if (e[2]) r.Right = qMax(s.Right + dx, s.Left + 1);
    if (e[3]) r.Bottom = qMax(s.Bottom + dy, s.Top + 1);
    c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  }
  UpdateHandles();
  return true;
}

bool TControlSizer::MouseRelease(const QPoint& pos) {
  if (FDrag == TDrag::None) return false;
  // Applying the release point first makes the final bounds match it, even when no move event came
  // after the last one.
  MouseMove(pos);
  EndDrag();
  return true;
}

void TControlSizer::EndDrag() {
  const TDrag drag = FDrag;
  const bool started = FStarted;
  // The drag is cleared before the end event, so its handler already sees Tracking() false. A
  // click that never passed the threshold fires neither a start nor an end event.
  FDrag = TDrag::None;
  FStarted = false;
  if (started) Fire(drag == TDrag::Move ? OnEndMove : OnEndSize);
  UpdateHandles();
}
