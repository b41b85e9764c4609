#pragma once
// Light controls: controls of our own that are not widgets. Each has bounds
// in its parent's client area, a parent, an ordered list of children
// (painted first to last, hit last to first), visibility, and paints into
// whatever QPainter it is given, so a tree of them can be built, measured
// and painted with no window at all. The root of a tree (a TLightHost) keeps
// the light focus and routes mouse and keys; a window that shows the tree
// hands them to it, repaints what it asks and gives it the keyboard focus.
//
// A light control is a QObject: its owner (the QObject parent) frees it, its
// object name is its component name. The visual parent is separate, as the
// owner and the parent of the old controls were.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <functional>

#include "platform/core/exceptions.h"

class QPainter;
class TLightControl;
class TLightHost;

// A rectangle as Left, Top, Right, Bottom with Right and Bottom outside it.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  static TRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// A component name that is not an identifier, or is taken in its owner.
TV_DECLARE_EXCEPTION(EComponentError, Exception)

// Checks `name` for `component` among the other components of its owner:
// empty, or an identifier (letter or '_', then letters, digits, '_') that no
// other child of the owner has (compared without regard to case).
void ValidateComponentName(const QObject* component, const QString& name);

class TLightParent {
 public:
  TLightParent() = default;
  TLightParent(const TLightParent&) = delete;
  TLightParent& operator=(const TLightParent&) = delete;
  virtual ~TLightParent();

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TLightControl* Controls(int index) const { return FControls.at(index); }
  int IndexOfControl(const TLightControl* control) const;
  // Moves a child to the end of the list: painted last, hit first.
  void BringControlToFront(TLightControl* control);
  // The topmost visible child whose bounds hold `pos` (client coordinates).
  TLightControl* ControlAtPos(const QPoint& pos) const;

  // The host at the root, or nullptr while the tree is not shown by one.
  virtual TLightHost* Host() = 0;
  // This parent's client origin in host coordinates.
  virtual QPoint HostOrigin() const = 0;
  // Asks for a repaint of `area` (client coordinates).
  virtual void InvalidateArea(const QRect& area) = 0;

 protected:
  // Paints the visible children, first to last, in client coordinates.
  void PaintControls(QPainter& painter) const;
  virtual void ControlInserted(TLightControl*) {}
  virtual void ControlRemoving(TLightControl*) {}

 private:
  friend class TLightControl;
  QList<TLightControl*> FControls;
};

class TLightControl : public QObject, public TLightParent {
  Q_OBJECT
 public:
  using TMouseEvent = std::function<void(TLightControl* Sender, Qt::MouseButton Button,
                                         Qt::KeyboardModifiers Shift, int X, int Y)>;

  explicit TLightControl(QObject* AOwner);
  ~TLightControl() override;

  QObject* Owner() const { return parent(); }
  QString Name() const { return objectName(); }
  // Renames the component; EComponentError when the name cannot be taken.
  virtual void SetName(const QString& value);

  TLightParent* Parent() const { return FParent; }
  // Appends the control to the new parent's children (nullptr: no parent).
  virtual void SetParent(TLightParent* AParent);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  QRect ClientRect() const { return QRect(0, 0, FWidth, FHeight); }
  void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
  void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
  void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
  void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
  // Every change of position or size comes through here.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  int Tag() const { return FTag; }
  void SetTag(int value) { FTag = value; }
  int Cursor() const { return FCursor; }
  void SetCursor(int value) { FCursor = value; }
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& value) { FHint = value; }
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int value) { FHelpContext = value; }
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value) { FTabStop = value; }

  // Repaint requests go to the host, if any.
  void Invalidate();
  // Paints the control and its children at its bounds in `painter`, whose
  // origin is the parent's client origin.
  void PaintTo(QPainter& painter) const;

  // Focus among the light controls of the host.
  bool Focused() const;
  void SetFocus();

  // Mouse and keys, in client coordinates; the defaults fire the events.
  virtual void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  virtual void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  virtual void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  // Key is a Qt::Key; a handler that consumes it sets it to 0.
  virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
  virtual void DoEnter() {}
  virtual void DoExit() {}

  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;

  TLightHost* Host() override { return FParent ? FParent->Host() : nullptr; }
  QPoint HostOrigin() const override;
  void InvalidateArea(const QRect& area) override;

 protected:
  // Paints the control itself in client coordinates (clipped to it).
  virtual void Paint(QPainter&) const {}
  // After the size changed.
  virtual void Resized() {}

 private:
  friend class TLightParent;
  TLightParent* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FVisible = true;
  int FTag = 0;
  int FCursor = 0;
  QString FHint;
  int FHelpContext = 0;
  bool FTabStop = false;
};

// The root of a tree of light controls. It has no window: whatever shows
// the tree repaints the areas it names and gives it the keyboard focus when
// asked, and hands it the mouse and keys (a press captures the mouse for the
// control under it until the button is released).
class TLightHost : public TLightParent {
 public:
  ~TLightHost() override;

  TLightHost* Host() override { return this; }
  QPoint HostOrigin() const override { return QPoint(); }
  // Asks whatever shows the tree to repaint `area` (host coordinates).
  void InvalidateArea(const QRect& area) override = 0;
  // Asks whatever shows the tree for the keyboard focus: a control of it
  // (or the host itself) was focused by code.
  virtual void FocusHost() {}

  TLightControl* FocusedControl() const { return FFocused; }
  // Moves the light focus (nullptr: the host itself); fires DoExit/DoEnter.
  virtual void SetFocusedControl(TLightControl* control);
  TLightControl* MouseCapture() const { return FCapture; }

  // The deepest visible control at a host point, or nullptr.
  TLightControl* ControlAtHostPos(const QPoint& pos) const;

 protected:
  // Hand a mouse or key event to the light controls; false when none took it.
  bool RouteMousePress(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers shift);
  bool RouteMouseMove(const QPoint& pos, Qt::KeyboardModifiers shift);
  bool RouteMouseRelease(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers shift);
  bool RouteKeyDown(int& key, Qt::KeyboardModifiers shift);
  void ReleaseMouseCapture() { FCapture = nullptr; }

 private:
  friend class TLightControl;
  QPointer<TLightControl> FFocused;
  QPointer<TLightControl> FCapture;
};
