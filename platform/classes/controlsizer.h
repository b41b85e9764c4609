#pragma once
// Move and resize handles for one light control of a host. The sizer shows
// eight grab handles around its control; dragging the control moves it,
// dragging a handle resizes it, both through the control's SetBounds. A drag
// starts only once the mouse has moved MinimumMove pixels from the press, so
// a click never moves anything. Events: OnSetControl when the control
// changes; OnStartMove/OnEndMove around a move; OnStartSize/OnEndSize around
// a resize (the start event comes before the first SetBounds).
//
// The control may be any component (the host itself, for instance); only a
// light control shown by the sizer's host gets handles and can be dragged.

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "platform/classes/classtypes.h"
#include "platform/classes/lightcontrol.h"

class QPainter;

class TControlSizer : public QObject {
  Q_OBJECT
 public:
  static constexpr int MinimumMove = 3;
  static constexpr int HandleSize = 6;

  TControlSizer(QObject* AOwner, TLightHost* AHost);

  QObject* Control() const { return FControl; }
  // Fires OnSetControl when the control changes; a drag under way ends.
  void SetControl(QObject* value);
  bool AllowMove() const { return FAllowMove; }
  void SetAllowMove(bool value) { FAllowMove = value; }
  bool AllowResize() const { return FAllowResize; }
  void SetAllowResize(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  // Re-places the handles after the control changed its bounds.
  void UpdateHandles();

  TNotifyEvent OnSetControl;
  TNotifyEvent OnStartMove;
  TNotifyEvent OnEndMove;
  TNotifyEvent OnStartSize;
  TNotifyEvent OnEndSize;

  // The host's mouse, in host coordinates. MousePress takes a press on a
  // handle (and then tracks a resize); BeginMove tracks a possible move of
  // the control after the host handed it a press.
  bool MousePress(const QPoint& pos, Qt::MouseButton button);
  void BeginMove(const QPoint& pos);
  bool MouseMove(const QPoint& pos);
  bool MouseRelease(const QPoint& pos);
  bool Tracking() const { return FDrag != TDrag::None; }

  // Index of the handle at a host point (0 top-left, clockwise to 7 left), or -1.
  int HandleAt(const QPoint& pos) const;
  Qt::CursorShape CursorAt(const QPoint& pos) const;
  void PaintHandles(QPainter& painter) const;

 private:
  enum class TDrag { None, Move, Size };

  // The control when it is a light control of the host and handles show.
  TLightControl* Shown() const;
  QRect HostBounds(const TLightControl* c) const;
  QRect HandleRect(const QRect& bounds, int index) const;
  void Fire(const TNotifyEvent& event) { if (event) event(this); }
  void EndDrag();

  TLightHost* FHost;
  QPointer<QObject> FControl;
  bool FAllowMove = true;
  bool FAllowResize = true;
  bool FEnabled = true;
  TDrag FDrag = TDrag::None;
  bool FStarted = false;
  int FHandle = -1;
  QPoint FPressPos;
  TRect FStartBounds;
};
