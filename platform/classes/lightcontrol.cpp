/*
 * Implements the light-control tree. Each parent keeps its children in a list whose order is the
 * paint order. A control paints itself and then its children through a translated, clipped
 * painter. Repaint requests climb through the parents, moved into each parent's coordinates, until
 * the host gets them. The host keeps the focus and the mouse capture as QPointers, which a control
 * clears when it leaves the tree, and routes events by hit-testing from the topmost child down,
 * with every handler run inside Guard.
 */
#include "platform/classes/lightcontrol.h"

#include <QPainter>

#include "platform/classes/windowhooks.h"

namespace {

// ASCII letters or '_' may stand anywhere and digits only after the first character: "a1" passes,
// while "1a" and "" fail.
bool IsIdentifier(const QString& s) {
  if (s.isEmpty()) return false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    if (!letter && (i == 0 || c < u'0' || c > u'9')) return false;
  }
  return true;
}

}  // namespace

// The name is checked against every QObject child of the owner, not only light controls; without
// an owner only the identifier rule applies.
void ValidateComponentName(const QObject* component, const QString& name) {
  if (name.isEmpty()) return;
  if (!IsIdentifier(name)) throw EComponentError(QStringLiteral("'%s' is not a valid component name"), {name});
  const QObject* owner = component->parent();
  if (!owner) return;
  for (const QObject* other : owner->children())
    if (other != component && other->objectName().compare(name, Qt::CaseInsensitive) == 0)
      throw EComponentError(QStringLiteral("A component named %s already exists"), {name});
}

// ---------------------------------------------------------------------------
// TLightParent

TLightParent::~TLightParent() {
  // The children stay with their owners; they only lose their place here.
  for (TLightControl* c : FControls) c->FParent = nullptr;
}

int TLightParent::IndexOfControl(const TLightControl* control) const {
  return static_cast<int>(FControls.indexOf(const_cast<TLightControl*>(control)));
}

void TLightParent::BringControlToFront(TLightControl* control) {
  const qsizetype i = FControls.indexOf(control);
  if (i < 0 || i == FControls.size() - 1) return;
  FControls.move(i, FControls.size() - 1);
  // Only the moved child needs repainting, since its area is now drawn over its siblings.
  control->Invalidate();
}

TLightControl* TLightParent::ControlAtPos(const QPoint& pos) const {
  // The search runs from the end, so the child painted last wins. QRect::contains leaves out the
  // right and bottom edges, so a zero-sized child is never hit.
  for (qsizetype i = FControls.size() - 1; i >= 0; --i) {
    TLightControl* c = FControls[i];
    if (c->Visible() && c->BoundsRect().ToQRect().contains(pos)) return c;
  }
  return nullptr;
}

void TLightParent::PaintControls(QPainter& painter) const {
  for (const TLightControl* c : FControls) c->PaintTo(painter);
}

// ---------------------------------------------------------------------------
// TLightControl

TLightControl::TLightControl(QObject* AOwner) : QObject(AOwner) {}

TLightControl::~TLightControl() {
  // Cleared here so that SetParent below does not call DoExit on a control that is being
  // destroyed.
  if (TLightHost* host = Host()) {
    if (host->FFocused == this) host->FFocused = nullptr;
    if (host->FCapture == this) host->FCapture = nullptr;
  }
  SetParent(nullptr);
}

void TLightControl::SetName(const QString& value) {
  // An unchanged name returns at once. Validation runs before the rename, so a refused name leaves
  // the old one in place.
  if (value == objectName()) return;
  ValidateComponentName(this, value);
  setObjectName(value);
}

void TLightControl::SetParent(TLightParent* AParent) {
  if (AParent == FParent) return;
  if (FParent) {
    // Focus and capture are dropped while the old host can still be reached through FParent.
    if (TLightHost* host = Host()) {
      if (host->FFocused == this) host->SetFocusedControl(nullptr);
      if (host->FCapture == this) host->FCapture = nullptr;
    }
    // The old parent is told, and the old area invalidated, while the control is still in its list
    // and still has its parent.
    FParent->ControlRemoving(this);
    Invalidate();
    FParent->FControls.removeOne(this);
  }
  FParent = AParent;
  if (FParent) {
    // The control is appended last, so a newly parented control is painted on top and hit first.
    FParent->FControls.append(this);
    FParent->ControlInserted(this);
    Invalidate();
  }
}

void TLightControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Negative sizes become 0. Both the old and the new area are invalidated, and Resized runs only
  // when the size changed: SetLeft(10) from 0 repaints twice but does not call it.
  AWidth = qMax(0, AWidth);
  AHeight = qMax(0, AHeight);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Invalidate();
  if (resized) Resized();
}

void TLightControl::SetVisible(bool value) {
  if (value == FVisible) return;
  // Invalidate does nothing while the control is hidden, so hiding repaints before the flag clears
  // and showing repaints after it is set.
  if (!value) Invalidate();
  FVisible = value;
  if (value) Invalidate();
}

void TLightControl::Invalidate() {
  if (FParent && FVisible) FParent->InvalidateArea(BoundsRect().ToQRect());
}

void TLightControl::PaintTo(QPainter& painter) const {
  if (!FVisible || FWidth <= 0 || FHeight <= 0) return;
  painter.save();
  painter.translate(FLeft, FTop);
  // A child draws inside its own bounds only, as a child window would.
  painter.setClipRect(ClientRect(), painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  Paint(painter);
  PaintControls(painter);
  painter.restore();
}

bool TLightControl::Focused() const {
  TLightHost* host = const_cast<TLightControl*>(this)->Host();
  return host && host->FocusedControl() == this;
}

void TLightControl::SetFocus() {
  TLightHost* host = Host();
  if (!host) return;
  // The light focus moves first, and then the window is asked for the keyboard focus.
  host->SetFocusedControl(this);
  host->FocusHost();
}

void TLightControl::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TLightControl::MouseMove(Qt::KeyboardModifiers, int, int) {}

void TLightControl::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TLightControl::KeyDown(int&, Qt::KeyboardModifiers) {}

QPoint TLightControl::HostOrigin() const {
  const QPoint own(FLeft, FTop);
  // The offsets are summed up to the host: a control at (5,5) in a parent at (10,20) on the host
  // has its origin at (15,25).
  return FParent ? FParent->HostOrigin() + own : own;
}

void TLightControl::InvalidateArea(const QRect& area) {
  // The area is moved into the parent's coordinates and cut to this control's bounds. An area of
  // (0,0) 100x100 in a 20x20 control at (10,10) becomes (10,10) 20x20.
  if (FParent && FVisible) FParent->InvalidateArea(area.translated(FLeft, FTop).intersected(BoundsRect().ToQRect()));
}

// ---------------------------------------------------------------------------
// TLightHost

TLightHost::~TLightHost() = default;

void TLightHost::SetFocusedControl(TLightControl* control) {
  if (control == FFocused) return;
  // FFocused changes before DoExit runs, so an exit handler sees the new focus. Old is a QPointer
  // in case DoExit deletes it, and DoEnter is skipped when DoExit moved the focus elsewhere.
  QPointer<TLightControl> old = FFocused;
  FFocused = control;
  if (old) old->DoExit();
  if (control && FFocused == control) control->DoEnter();
}

TLightControl* TLightHost::ControlAtHostPos(const QPoint& pos) const {
  TLightControl* hit = ControlAtPos(pos);
  while (hit) {
    // At each level the hit test takes the point in that control's client coordinates.
    TLightControl* inner = hit->ControlAtPos(pos - hit->HostOrigin());
    if (!inner) break;
    hit = inner;
  }
  return hit;
}

bool TLightHost::RouteMousePress(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers shift) {
  TLightControl* c = ControlAtHostPos(pos);
  if (!c) return false;
  // The capture is set even when the control has no handler, and the method returns true even if
  // MouseDown throws.
  FCapture = c;
  const QPoint local = pos - c->HostOrigin();
  Guard([&] { c->MouseDown(button, shift, local.x(), local.y()); })();
  return true;
}

bool TLightHost::RouteMouseMove(const QPoint& pos, Qt::KeyboardModifiers shift) {
  // A captured control gets every move, with local coordinates that may be negative or beyond its
  // size. A deleted capture reads as null, and the hit test takes over.
  TLightControl* c = FCapture ? FCapture.data() : ControlAtHostPos(pos);
  if (!c) return false;
  const QPoint local = pos - c->HostOrigin();
  Guard([&] { c->MouseMove(shift, local.x(), local.y()); })();
  return true;
}

bool TLightHost::RouteMouseRelease(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers shift) {
  TLightControl* c = FCapture;
  // The capture ends before MouseUp runs. A release with no capture is not delivered, even when it
  // is over a control.
  FCapture = nullptr;
  if (!c) return false;
  const QPoint local = pos - c->HostOrigin();
  Guard([&] { c->MouseUp(button, shift, local.x(), local.y()); })();
  return true;
}

bool TLightHost::RouteKeyDown(int& key, Qt::KeyboardModifiers shift) {
  TLightControl* c = FFocused;
  if (!c) return false;
  // Returns true whether or not the key was consumed; the caller reads key, which a handler sets
  // to 0 to consume it.
  Guard([&] { c->KeyDown(key, shift); })();
  return true;
}
