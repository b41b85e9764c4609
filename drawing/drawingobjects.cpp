// The label and the segment classes: geometry, labels and keys.

#include <QFontMetrics>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "base/kernel/kernel.h"
#include "drawing/drawingres.h"
#include "drawing/udrawing.h"
#include "platform/classes/fontsubst.h"
#include "platform/classes/windowhooks.h"
#include "platform/core/numtext.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Below this a sine or cosine counts as zero.
constexpr double kNearZero = 1e-6;

// Whole pixels as the geometry rounds them: halves away from zero.
int T(double v) { return static_cast<int>(std::trunc(RoundValue(0, true, v))); }

}  // namespace

// Names in the order a, b, ... z, aa, ab from a zero-based index. Each pass takes one base-26
// digit that has no zero, and the decrement before the remainder provides that. Example: Index 27
// starts with n = 28, which becomes 27, giving digit b and n = 1; then n becomes 0, giving a; the
// result is ab. Negative indexes give an empty name.
QString LabelNameOfIndex(int Index) {
  QString name;
  for (int n = Index + 1; n > 0; n /= 26) {
    --n;
    name.prepend(QChar(u'a' + n % 26));
  }
  return name;
}

// ---------------------------------------------------------------------------
// TAngleStaticText

TAngleStaticText::TAngleStaticText(QObject* AOwner) : TLightControl(AOwner), FFont(ScreenFont(QStringLiteral("Arial"), 8)) {
  SetBounds(0, 0, 65, 17);
}

void TAngleStaticText::SetCaption(const QString& value) {
  if (value == FCaption) return;
  FCaption = value;
  UpdateLayout();
}

void TAngleStaticText::SetAngle(int value) {
  if (value == FAngle) return;
  FAngle = value;
  UpdateLayout();
}

void TAngleStaticText::SetFont(const QFont& value) {
  FFont = value;
  UpdateLayout();
}

// The colour does not change the text's extent, so it only repaints.
void TAngleStaticText::SetFontColor(TColor value) {
  FFontColor = value;
  Invalidate();
}

void TAngleStaticText::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  UpdateLayout();
}

// With AutoSize on, the control sets its own size, so a resize it caused must not lay out again.
// With AutoSize off, the text is centred again in the new size.
void TAngleStaticText::Resized() {
  if (!FAutoSize) UpdateLayout();
}

void TAngleStaticText::UpdateLayout() {
  // Brings the angle into 0 to 360: -90 becomes 270, 450 becomes 90, and 360 stays 360.
  int a = FAngle;
  if (a < 0) {
    while (a < -360) a += 360;
    a += 360;
  }
  while (a > 360) a -= 360;
  const int p = 10 * a;  // tenths of a degree
  const double r = p * kPi / 1800;
  // Without fonts (a calculation run headless) the text takes no room.
  double tw = 0, th = 0;
  if (FontsAvailable()) {
    const QFontMetrics fm(FFont);
    tw = fm.horizontalAdvance(FCaption);
    th = fm.height();
  }
  const double c = std::fabs(std::cos(r));
  const double s = std::fabs(std::sin(r));
  // The box bounds the turned text, with a 2-pixel margin on each side (hence the 2s and the 4s).
  // FTextX and FTextY place the text's top-left corner, the point Paint turns about. Example: at
  // 90 degrees, c is about 0 and s is 1. The box is th + 4 wide and tw + 4 high, and the text
  // starts at (2, 2 + tw), reading upward.
  if (FAutoSize) {
    const bool leftward = 900 < p && p < 2700;
    FTextX = 2 + (leftward ? static_cast<int>(c * tw) : 0) + (p > 1800 ? static_cast<int>(s * th) : 0);
    FTextY = 2 + (p < 1800 ? static_cast<int>(s * tw) : 0) + (leftward ? static_cast<int>(c * th) : 0);
    const int bw = static_cast<int>(c * tw + s * th) + 4;
    const int bh = static_cast<int>(c * th + s * tw) + 4;
    // The new size keeps the centre where it was.
    SetBounds(Left() + Width() / 2 - bw / 2, Top() + Height() / 2 - bh / 2, bw, bh);
  } else {
    // With a fixed size, the text's start sits half its width back along its direction and half
    // its height across it from the box centre. The signed cosine and sine are used because
    // direction matters here. At 0 degrees this is (Width - tw, Height - th) / 2.
    FTextX = static_cast<int>(Width() / 2.0 - std::cos(r) * tw / 2 - std::sin(r) * th / 2);
    FTextY = static_cast<int>(Height() / 2.0 - std::cos(r) * th / 2 + std::sin(r) * tw / 2);
  }
  Invalidate();
}

// Turning by the negative angle rotates the text counterclockwise on screen, because y grows
// downward. Drawing at the ascent puts the text's top edge on the translated point.
void TAngleStaticText::Paint(QPainter& painter) const {
  if (!FontsAvailable()) return;
  painter.setFont(FFont);
  painter.setPen(ColorToQColor(FFontColor));
  painter.translate(FTextX, FTextY);
  painter.rotate(-FAngle);
  painter.drawText(0, QFontMetrics(FFont).ascent(), FCaption);
}

// ---------------------------------------------------------------------------
// TCustomDrawingObject

TCustomDrawingObject::TCustomDrawingObject(QObject* AOwner) : TLightControl(AOwner) {
  SetTabStop(true);
  TLightControl::SetBounds(0, 0, 50, 50);
  // The label is made under the same owner as the segment, not as its child. The segment parents
  // it in SetParent and frees it in its destructor. A click on the label selects the label itself.
  FLabel = new TAngleStaticText(AOwner);
  FLabel->SetFont(ScreenFont(QStringLiteral("Arial"), 12));
  FLabel->SetFocusControl(this);
  FLabel->OnMouseDown = [this](TLightControl* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                               int Y) { LabelMouseDown(Sender, Button, Shift, X, Y); };
}

TCustomDrawingObject::~TCustomDrawingObject() { delete FLabel.data(); }

void TCustomDrawingObject::SetPen(int width, TColor color) {
  if (width == FPenWidth && color == FPenColor) return;
  FPenWidth = width;
  FPenColor = color;
  Invalidate();
}

QPen TCustomDrawingObject::Pen() const {
  QPen pen(ColorToQColor(FPenColor));
  pen.setWidth(FPenWidth);
  return pen;
}

// The neighbour comes from the surface's order of segments; a segment off any surface has none.
TCustomDrawingObject* TCustomDrawingObject::PrevObject() const {
  return FSurface ? FSurface->PrevDrawingObject(this) : nullptr;
}

void TCustomDrawingObject::RefreshSurface() const {
  if (FSurface) FSurface->RefreshObjects();
}

// The surface is found by the parent's type; under any other parent FSurface is null, and every
// surface-dependent method then does nothing. Once on a parent, the label is put in its default
// place. A segment with no name takes the first free one, and a segment that has a name only
// refreshes its text.
void TCustomDrawingObject::SetParent(TLightParent* AParent) {
  TLightControl::SetParent(AParent);
  FSurface = dynamic_cast<TCustomDrawingSurface*>(AParent);
  if (!FLabel) return;
  // The label follows right after its segment among the children.
  FLabel->SetParent(AParent);
  if (!AParent) return;
  PlaceLabel();
  if (FLabelName.isEmpty())
    SetLabelName(NextLabelName());
  else
    RecreateWnd();
}

// The subclass first fixes the size it allows. A remembered label position then moves by the
// segment's own offset: a label at (30, 40) goes to (35, 42) when the segment moves from (10, 10)
// to (15, 12). A label whose remembered left or top is -1 is not moved.
void TCustomDrawingObject::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AdjustSize(AWidth, AHeight);
  if (FLabelLeft != -1 && FLabelTop != -1 && (ALeft != Left() || ATop != Top())) {
    SetLabelLeft(ALeft + FLabelLeft - Left());
    SetLabelTop(ATop + FLabelTop - Top());
  }
  TCustomDrawingSurface* s = FSurface;
  // While the surface is already settling sizes, or the sizer holds no segment, the bounds are set
  // plainly. Otherwise the sizer bounds are saved and AfterMoveSize runs with Sizing on, so any
  // SetBounds it makes in turn takes the plain path. Sizing is cleared on both the normal and the
  // exception exit.
  if (!s || s->Sizing() || !qobject_cast<TCustomDrawingObject*>(s->Sizer()->Control())) {
    TLightControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    return;
  }
  // A change made by code settles the chain around the selection at once.
  s->SaveSizerBounds();
  TLightControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  s->SetSizing(true);
  try {
    s->AfterMoveSize();
  } catch (...) {
    s->SetSizing(false);
    throw;
  }
  s->SetSizing(false);
}

// Moves the segment so that it starts on its anchor, then lets the surface chain its segments. The
// followers are shifted by this segment's change in width and height.
void TCustomDrawingObject::Realign() {
  const int oldWidth = Width();
  const int oldHeight = Height();
  SetStartPoint(GetAnchorPoint());
  if (!FSurface) return;
  ChainObjects(FSurface, 2);
  ShiftFollowers(FSurface, Width() - oldWidth, Height() - oldHeight);
}

// A chained segment with a previous segment anchors on that segment's end. A first segment, or one
// not chained, anchors on its own start, so Realign leaves it in place.
QPoint TCustomDrawingObject::GetAnchorPoint() const {
  if (FShiftToSibling)
    if (const TCustomDrawingObject* prev = PrevObject()) return prev->GetEndPoint();
  return GetStartPoint();
}

// Whatever place the label has after its new text becomes the remembered one, so later moves of
// the segment carry it from there.
void TCustomDrawingObject::SetObjectValue(const QString& text) {
  if (text == FValueText) return;
  FValueText = text;
  UpdateLabelText();
  TakeLabelPosition();
  RecreateWnd();
}

// With no caption, the label shows the name or the value, or a single space when hidden; the space
// keeps UpdateLabelText from falling back to the control's name. A caption has its placeholders
// replaced by the width, the height, the angle (angle lines only) and the value. A hidden label,
// or a caption that used any placeholder, shows the caption alone; otherwise the name or value
// follows after a space, so caption L with value 120 shows L 120. With ShowNames on, the raw
// caption and the name appear instead of the filled-in text.
QString TCustomDrawingObject::BuildLabelText() const {
  if (!FSurface) return QString();
  const bool names = FSurface->ShowNames();
  if (FLabelCaption.isEmpty()) {
    if (!FLabelVisible) return QStringLiteral(" ");
    return names ? FLabelName : FValueText;
  }
  QString t = FLabelCaption;
  int replaced = ReplaceAllText(t, QStringLiteral("@π"), FWidthText);
  replaced += ReplaceAllText(t, QStringLiteral("@υ"), FHeightText);
  if (auto* line = qobject_cast<const TAngleLineDraw*>(this))
    replaced += ReplaceAllText(t, QStringLiteral("@φ"), FloatToStr(line->Angle()));
  replaced += ReplaceAllText(t, QStringLiteral("@μ"), FValueText);
  if (!FLabelVisible || replaced > 0) return names ? FLabelCaption : t;
  return FLabelCaption + QLatin1Char(' ') + (names ? FLabelName : FValueText);
}

QString TCustomDrawingObject::NextLabelName() const {
  // The names taken, gathered once: a drawing of many segments is named in
  // time proportional to its size.
  QSet<QString> taken;
  // Every label control on the surface counts, compared in lower case; with no surface nothing is
  // taken and the result is a.
  if (FSurface)
    for (const QObject* o : FSurface->children())
      if (qobject_cast<const TAngleStaticText*>(o)) taken.insert(o->objectName().toLower());
  for (int i = 0;; ++i) {
    const QString name = LabelNameOfIndex(i);
    if (!taken.contains(name)) return name;
  }
}

void TCustomDrawingObject::UpdateLabelText() {
  if (!FLabel) return;
  QString text = BuildLabelText();
  // An empty label shows its name, as a label window made with no text did.
  if (text.isEmpty()) text = FLabel->Name();
  FLabel->SetCaption(text);
}

// Only refreshes the label's text and repaints the segment.
void TCustomDrawingObject::RecreateWnd() {
  UpdateLabelText();
  Invalidate();
}

// Records where the label now stands as the position that segment moves will carry.
void TCustomDrawingObject::TakeLabelPosition() {
  if (!FLabel) return;
  FLabelLeft = FLabel->Left();
  FLabelTop = FLabel->Top();
}

// Only turning chaining on moves the segment onto the previous segment's end; turning it off
// leaves the segment where it is.
void TCustomDrawingObject::SetShiftToSibling(bool value) {
  if (value == FShiftToSibling) return;
  FShiftToSibling = value;
  if (!value) return;
  Realign();
  RefreshSurface();
}

void TCustomDrawingObject::SetLabelCaption(const QString& value) {
  if (value == FLabelCaption || !FLabel) return;
  FLabelCaption = value;
  UpdateLabelText();
  TakeLabelPosition();
  RecreateWnd();
}

// The control's name is set along with the field, so the label and the segment agree on it.
void TCustomDrawingObject::SetLabelName(const QString& value) {
  if (value == FLabelName || !FLabel) return;
  FLabel->SetName(value);
  FLabelName = value;
  RecreateWnd();
}

void TCustomDrawingObject::SetLabelLeft(int value) {
  // The label may have left the place the field remembers (a new text or
  // angle lays it out around its centre); the value puts it back there.
  if (!FLabel || (value == FLabelLeft && (value == -1 || FLabel->Left() == value))) return;
  FLabelLeft = value;
  // -1 is a mark (the label stays where it is), not a position.
  if (value != -1) FLabel->SetLeft(value);
}

void TCustomDrawingObject::SetLabelTop(int value) {
  if (!FLabel || (value == FLabelTop && (value == -1 || FLabel->Top() == value))) return;
  FLabelTop = value;
  if (value != -1) FLabel->SetTop(value);
}

void TCustomDrawingObject::SetLabelPosition(int ALeft, int ATop) {
  SetLabelLeft(ALeft);
  SetLabelTop(ATop);
}

void TCustomDrawingObject::SetLabelVisible(bool value) {
  if (value == FLabelVisible || !FLabel) return;
  FLabelVisible = value;
  UpdateLabelText();
  TakeLabelPosition();
  RecreateWnd();
}

void TCustomDrawingObject::SelectSurface() {
  if (!FSurface) return;
  FSurface->Sizer()->SetControl(FSurface);
  FSurface->SetFocusedControl(nullptr);
  FSurface->FocusHost();
}

// Steps from the sizer's segment, which need not be this one, to its next or previous segment in
// surface order. At either end nothing changes.
void TCustomDrawingObject::SelectNeighbour(bool Forward) {
  if (!FSurface) return;
  auto* current = qobject_cast<TCustomDrawingObject*>(FSurface->Sizer()->Control());
  if (!current) return;
  TCustomDrawingObject* next =
      Forward ? FSurface->NextDrawingObject(current) : FSurface->PrevDrawingObject(current);
  if (!next) return;
  FSurface->SelectControl(next, next->CanMove(), next->CanResize());
  next->SetFocus();
}

// The selection moves to the victim's next segment, else its previous one, else the surface,
// before the delete is queued. That way the sizer no longer holds the victim when it is freed.
void TCustomDrawingObject::DeleteSelected() {
  TCustomDrawingSurface* s = FSurface;
  if (!s) return;
  auto* victim = qobject_cast<TCustomDrawingObject*>(s->Sizer()->Control());
  if (!victim) return;
  // The handler may refuse by raising; then nothing has changed.
  if (s->OnBeforeDeleteObject) s->OnBeforeDeleteObject(this, victim);
  TCustomDrawingObject* next = s->NextDrawingObject(victim);
  if (!next) next = s->PrevDrawingObject(victim);
  if (next) {
    s->SelectControl(next, next->CanMove(), next->CanResize());
    next->SetFocus();
  } else {
    SelectSurface();
  }
  // Freed later, once this key handler (perhaps the victim's own) returned.
  // The message is sent only while the victim lives: a segment made after it
  // went may have its address.
  QTimer::singleShot(0, s, Guard([s, v = QPointer<TCustomDrawingObject>(victim)] {
                       if (v) SendMessage(s, WM_DELETEOBJECT, reinterpret_cast<intptr_t>(v.data()));
                     }));
}

// A left click on the label selects the label itself, movable and resizable, not its segment.
void TCustomDrawingObject::LabelMouseDown(TLightControl*, Qt::MouseButton Button, Qt::KeyboardModifiers, int, int) {
  if (Button == Qt::LeftButton && FSurface && FLabel) FSurface->SelectControl(FLabel, true, true);
}

// A left click selects the segment with the move and resize it allows and focuses it; the base
// handler still runs for every button.
void TCustomDrawingObject::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (Button == Qt::LeftButton && FSurface) {
    FSurface->SelectControl(this, CanMove(), CanResize());
    SetFocus();
  }
  TLightControl::MouseDown(Button, Shift, X, Y);
}

// Keys act only while the sizer holds a segment. Handled keys are set to 0 so they go no further;
// any other key returns untouched.
void TCustomDrawingObject::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  if (!FSurface || !qobject_cast<TCustomDrawingObject*>(FSurface->Sizer()->Control())) return;
  switch (Key) {
    case Qt::Key_Escape: SelectSurface(); break;
    case Qt::Key_Left:
    case Qt::Key_Up: SelectNeighbour(false); break;
    case Qt::Key_Right:
    case Qt::Key_Down: SelectNeighbour(true); break;
    case Qt::Key_Delete: DeleteSelected(); break;
    default: return;
  }
  Key = 0;
  (void)Shift;
}

void TCustomDrawingObject::DoEnter() {
  // A segment focused in any other way becomes the selection too.
  if (FSurface && FSurface->Sizer()->Control() != this) FSurface->SelectControl(this, CanMove(), CanResize());
}

// ---------------------------------------------------------------------------
// TLineDraw

TLineDraw::TLineDraw(QObject* AOwner) : TCustomLineDraw(AOwner) { UpdateLabelAngle(); }

void TLineDraw::SetParent(TLightParent* AParent) {
  TCustomLineDraw::SetParent(AParent);
  UpdateLabelAngle();
}

// A new direction moves the start and end points, so the surface chains again from this segment
// before the label angle follows.
void TLineDraw::SetLineDirection(TLineDirection value) {
  if (value == FLineDirection) return;
  FLineDirection = value;
  if (Surface()) ChainFromObject(Surface(), this);
  UpdateLabelAngle();
  Invalidate();
}

// Drawing back swaps the start and the end, so the segment is anchored again and the surface
// refreshed.
void TLineDraw::SetDrawBack(bool value) {
  if (value == DrawBack()) return;
  SetDrawBackField(value);
  Realign();
  RefreshSurface();
}

void TLineDraw::AdjustSize(int& AWidth, int& AHeight) const {
  // The middle row or column needs an odd size.
  if (FLineDirection == ldHorizontal && AHeight % 2 == 0) ++AHeight;
  if (FLineDirection == ldVertical && AWidth % 2 == 0) ++AWidth;
}

void TLineDraw::Resized() { UpdateLabelAngle(); }

// The line's angle in degrees, counterclockwise on screen (y grows downward, hence the minus),
// with 90 for vertical lines. Example: start (0, 10) and end (10, 0) give atan(-1), which is -45
// degrees, so the label turns 45. Because atan reads only the slope, drawing back gives the same
// angle.
void TLineDraw::UpdateLabelAngle() {
  if (!Label()) return;
  const QPoint s = GetStartPoint();
  const QPoint e = GetEndPoint();
  const int angle = e.x() == s.x()
                        ? 90
                        : static_cast<int>(-std::atan(double(e.y() - s.y()) / double(e.x() - s.x())) * 180 / kPi);
  Label()->SetAngle(angle);
}

void TLineDraw::PlaceLabel() {
  if (!Label()) return;
  const int lw = Label()->Width();
  const int lh = Label()->Height();
  switch (FLineDirection) {
    case ldDiagonal: SetLabelPosition(Left() + 2, Top() + 4); break;
    case ldBDiagonal: SetLabelPosition(Left() + ((Width() + 1) / 3) * 2, Top() + 4); break;
    case ldHorizontal: SetLabelPosition(Left() + (Width() + 1) / 3 - lw, Top()); break;
    case ldVertical: SetLabelPosition(Left() + 2, Top() + (Height() + 1) / 3 - lh / 2); break;
  }
}

// Forward ends by direction: a diagonal rises from bottom-left to top-right, a back-diagonal falls
// from top-left to bottom-right, a horizontal line runs left to right along the middle row, and a
// vertical one runs top to bottom along the middle column.
QPoint TLineDraw::ForwardStart() const {
  switch (FLineDirection) {
    case ldDiagonal: return QPoint(Left(), Top() + Height());
    case ldBDiagonal: return QPoint(Left(), Top());
    case ldHorizontal: return QPoint(Left(), Top() + Height() / 2);
    case ldVertical: return QPoint(Left() + Width() / 2, Top());
  }
  return QPoint();
}

QPoint TLineDraw::ForwardEnd() const {
  switch (FLineDirection) {
    case ldDiagonal: return QPoint(Left() + Width(), Top());
    case ldBDiagonal: return QPoint(Left() + Width(), Top() + Height());
    case ldHorizontal: return QPoint(Left() + Width(), Top() + Height() / 2);
    case ldVertical: return QPoint(Left() + Width() / 2, Top() + Height());
  }
  return QPoint();
}

QPoint TLineDraw::GetStartPoint() const { return DrawBack() ? ForwardEnd() : ForwardStart(); }

QPoint TLineDraw::GetEndPoint() const { return DrawBack() ? ForwardStart() : ForwardEnd(); }

// Shifts the segment without resizing so that its start lands on p. SetBounds still carries the
// label along and may settle the chain.
void TLineDraw::SetStartPoint(const QPoint& p) {
  const QPoint d = p - GetStartPoint();
  SetBounds(Left() + d.x(), Top() + d.y(), Width(), Height());
}

void TLineDraw::SetEndPoint(const QPoint& p) {
  const QPoint d = p - GetEndPoint();
  SetBounds(Left() + d.x(), Top() + d.y(), Width(), Height());
}

// Indexed by the direction, so the array must follow the order of TLineDirection.
QString TLineDraw::GetKindText() const {
  static const int kinds[] = {sDiagonalLine, sBackDiagonalLine, sHorizontalLine, sVerticalLine};
  QString text = DrawingResStr(kinds[FLineDirection]);
  if (DrawBack()) text += DrawingResStr(sReverseDirection);
  return text;
}

// The coordinates are local to the control; horizontal and vertical lines use the middle row or
// column that AdjustSize keeps odd.
void TLineDraw::Paint(QPainter& painter) const {
  painter.setPen(Pen());
  const int w = Width(), h = Height();
  switch (FLineDirection) {
    case ldDiagonal:
      painter.drawLine(w - 1, 0, 0, h - 1);
      break;
    case ldBDiagonal:
      painter.drawLine(0, 0, w, h);
      break;
    case ldHorizontal: {
      const int m = (h - 1) / 2;
      painter.drawLine(0, m, w, m);
      break;
    }
    case ldVertical: {
      const int m = (w - 1) / 2;
      painter.drawLine(m, 0, m, h);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// TAngleLineDraw

TAngleLineDraw::TAngleLineDraw(QObject* AOwner) : TCustomLineDraw(AOwner) {
  // Sizing through SetBounds lets AdjustSize apply the extents of the initial angle.
  ComputeDirection();
  SetBounds(Left(), Top(), Width(), Height());
}

void TAngleLineDraw::ComputeDirection() {
  // h is half a turn in the angle's units. The direction is the angle plus a quarter turn, brought
  // into the range from 0 to a full turn: angle 0 degrees gives 90, -90 gives 0, 300 gives 30, and
  // 270 gives 360. A non-finite angle is taken as 0. The quarter is judged from the value before
  // it is brought into range.
  const double h = FAngleUnits == auRadians ? kPi : 180.0;
  double n = FAngle + h / 2;
  if (!std::isfinite(n)) n = h / 2;
  FQuarter = QuarterOf(n, h);
  // Far out angles are first brought near, so the turns below stay few; a
  // positive whole number of turns ends on a full turn, as the turns do.
  if (std::fabs(n) > 1000 * h) {
    const double r = std::fmod(n, 2 * h);
    n = r == 0 && n > 0 ? 2 * h : r;
  }
  if (n < 0) {
    while (n < -2 * h) n += 2 * h;
    n += 2 * h;
  }
  while (n > 2 * h) n -= 2 * h;
  FDirection = n;
}

double TAngleLineDraw::GetAngleRadians() const {
  return FAngleUnits == auRadians ? FDirection : FDirection * kPi / 180;
}

double TAngleLineDraw::GetAngleDegrees() const {
  return FAngleUnits == auRadians ? FDirection * 180 / kPi : FDirection;
}

// The line's horizontal and vertical extents. The direction is measured so that 90 lies along x.
// Example: length 100 at direction 30 degrees (angle -60) is 50 wide and 87 high (86.6 rounded).
int TAngleLineDraw::ExtentX() const { return T(std::fabs(std::sin(GetAngleRadians())) * FLength); }

int TAngleLineDraw::ExtentY() const { return T(std::fabs(std::cos(GetAngleRadians())) * FLength); }

// The requested size is ignored; neither side falls below 13 pixels, so a horizontal or vertical
// line keeps a 13-pixel box across it.
void TAngleLineDraw::AdjustSize(int& AWidth, int& AHeight) const {
  AWidth = IntMax(13, ExtentX());
  AHeight = IntMax(13, ExtentY());
}

// Returns the count of quarter turns when n lies on a quarter, folded as the direction is: 0 only
// for whole turns that are not positive, otherwise 1 to 4. It returns -1 when n lies between
// quarters or is too large to count. Examples in degrees: 450 is k = 5, giving 1; -90 is k = -1,
// giving 3; 720 is k = 8, giving 4.
int TAngleLineDraw::QuarterOf(double n, double h) {
  // The stored angle has 15 significant digits, so a quarter turn in radians
  // reads back a hair beside the boundary it was on; within this it counts
  // as on the boundary, the way the exact value lies.
  const double q = h / 2;
  const double tolerance = 1e-13 * std::max(std::fabs(n), h);
  const double k = std::round(n / q);
  if (std::fabs(k) > 1e15 || std::fabs(n - k * q) > tolerance) return -1;
  // Whole quarters brought into one turn as the direction is: a negative
  // number of whole turns ends on 0, a positive one on a full turn.
  const long long quarter = static_cast<long long>(k);
  if (quarter < 0) return static_cast<int>((quarter % 4 + 4) % 4);
  return static_cast<int>(quarter > 4 ? (quarter - 1) % 4 + 1 : quarter);
}

// Exact quarters come from FQuarter. Otherwise the direction in degrees takes the first quarter
// whose upper bound it does not pass, with 0 only for exactly 0. Example: 30 degrees gives 1, and
// 180.5 gives 3.
int TAngleLineDraw::Quadrant() const {
  if (FQuarter >= 0) return FQuarter;
  const double d = GetAngleDegrees();
  if (d == 0) return 0;
  if (d <= 90) return 1;
  if (d <= 180) return 2;
  if (d <= 270) return 3;
  return 4;
}

// Where the line starts inside its box. In quadrant 1 it runs from the top-left down to the right,
// in 2 from the bottom-left up to the right, in 3 from the bottom-right up to the left, and in 4
// from the top-right down to the left; 0 runs straight down. Offsets use the extents, not the box
// size, so a line narrower than 13 pixels sits at the box's left or top edge.
QPoint TAngleLineDraw::StartOffset() const {
  const int sw = ExtentX(), ch = ExtentY();
  switch (Quadrant()) {
    case 0: return QPoint(sw, 0);
    case 1: return QPoint(0, 0);
    case 2: return QPoint(0, ch);
    case 3: return QPoint(sw - 1, ch - 1);
    default: return QPoint(sw - 1, 0);
  }
}

QPoint TAngleLineDraw::EndOffset() const {
  const int sw = ExtentX(), ch = ExtentY();
  switch (Quadrant()) {
    case 0: return QPoint(0, ch - 1);
    case 1: return QPoint(sw, ch);
    case 2: return QPoint(sw, 0);
    case 3: return QPoint(0, 0);
    default: return QPoint(0, ch - 1);
  }
}

QPoint TAngleLineDraw::GetStartPoint() const { return QPoint(Left(), Top()) + StartOffset(); }

QPoint TAngleLineDraw::GetEndPoint() const { return QPoint(Left(), Top()) + EndOffset(); }

void TAngleLineDraw::SetStartPoint(const QPoint& p) {
  // Straight down from 0 degrees takes its left edge as the last row does.
  const QPoint off = Quadrant() == 0 ? QPoint(ExtentX() - 1, 0) : StartOffset();
  SetBounds(p.x() - off.x(), p.y() - off.y(), Width(), Height());
}

void TAngleLineDraw::SetEndPoint(const QPoint& p) {
  const QPoint off = EndOffset();
  SetBounds(p.x() - off.x(), p.y() - off.y(), Width(), Height());
}

// Relaying out through SetBounds makes AdjustSize take the new extents.
void TAngleLineDraw::SetLength(double value) {
  if (value == FLength) return;
  FLength = value;
  SetBounds(Left(), Top(), Width(), Height());
}

void TAngleLineDraw::SetAngle(double value) {
  if (value != FAngle) ApplyAngle(value);
}

// Runs even when the value is unchanged. It recomputes direction and quarter, resizes through
// AdjustSize, chains the surface again from this segment and refreshes it.
void TAngleLineDraw::ApplyAngle(double value) {
  FAngle = value;
  ComputeDirection();
  SetBounds(Left(), Top(), Width(), Height());
  if (Surface()) ChainFromObject(Surface(), this);
  RefreshSurface();
  Invalidate();
}

void TAngleLineDraw::SetAngleUnits(TAngleUnits value) {
  if (value == FAngleUnits) return;
  FAngleUnits = value;
  // Always laid out again: the same number means another direction now.
  ApplyAngle(value == auDegrees ? FAngle * 180 / kPi : FAngle * kPi / 180);
}

// An angle line keeps its one drawing direction; this setting has no effect on it.
void TAngleLineDraw::SetDrawBack(bool) {}

void TAngleLineDraw::PlaceLabel() { SetLabelPosition(Left() + 2, Top() + 4); }

QString TAngleLineDraw::GetKindText() const { return DrawingResStr(sAngleLine); }

void TAngleLineDraw::Paint(QPainter& painter) const {
  const double n = GetAngleRadians();
  // ss and sc drop to 0 when the sine or cosine is nearly zero, so the one-pixel pull-in is not
  // applied along an axis where the line has no extent. Example: direction 90 in quadrant 1 draws
  // from (0, 0) to (sw - 1, 0), not to y = -1.
  const int ss = std::fabs(std::sin(n)) >= kNearZero ? 1 : 0;
  const int sc = std::fabs(std::cos(n)) >= kNearZero ? 1 : 0;
  const int sw = ExtentX(), ch = ExtentY();
  QPoint from, to;
  switch (Quadrant()) {
    case 0:
    case 4: from = QPoint(sw, 0), to = QPoint(ss, ch - 1); break;
    case 1: from = QPoint(0, 0), to = QPoint(sw - 1, ch - sc); break;
    case 2: from = QPoint(0, ch - 1), to = QPoint(sw - ss, 0); break;
    default: from = QPoint(sw, ch), to = QPoint(1, sc); break;
  }
  painter.setPen(Pen());
  const QPoint path[3] = {from, to, from};
  painter.drawPolyline(path, 3);
}

// ---------------------------------------------------------------------------
// TCustomTangentArc

TCustomTangentArc::TCustomTangentArc(QObject* AOwner) : TCustomDrawingObject(AOwner) {
  SetBounds(Left(), Top(), Width(), Height());
}

// The box is the circle's square. Example: radius 25 gives 50 by 50.
void TCustomTangentArc::AdjustSize(int& AWidth, int& AHeight) const { AWidth = AHeight = T(2.0 * FRadius); }

// Only a chained arc after a straight line has a tangent. A is that line's direction in radians,
// measured from straight down and turning through right, up and left: down is 0, right is pi/2, up
// is pi and left is 3pi/2. Example: a line from (0, 0) to (10, 10) gives pi/4. A line of zero
// length gives 0.
bool TCustomTangentArc::GetTangent(double& A) const {
  if (!ShiftToSibling()) return false;
  const auto* line = qobject_cast<const TCustomLineDraw*>(PrevObject());
  if (!line) return false;
  const QPoint s0 = line->GetStartPoint();
  const QPoint e0 = line->GetEndPoint();
  const double dx = e0.x() - s0.x();
  const double dy = e0.y() - s0.y();
  if (dx == 0) {
    A = dy >= 0 ? 0 : kPi;
    return true;
  }
  const double a = std::atan(dy / dx);
  if (dx > 0)
    A = dy >= 0 ? kPi / 2 - a : std::fabs(a) + kPi / 2;
  else
    A = dy <= 0 ? 3 * kPi / 2 - a : std::fabs(a) + 3 * kPi / 2;
  return true;
}

// With a tangent, the start lies on the circle one radius across from the centre, at right angles
// to the line, and the sign of Sigma picks the side. Example: A = pi/2 (a line going right), Sigma
// 1, radius 20 and box at (100, 100) give the start (120, 140), below the centre. Without a
// tangent, the start is the top-left corner.
QPoint TCustomTangentArc::GetStartPoint() const {
  double a = 0;
  if (!GetTangent(a)) return QPoint(Left(), Top());
  const int r = FRadius;
  const int sigma = Sigma();
  return QPoint(Left() + r - T(std::cos(a) * r) * sigma, Top() + r + T(std::sin(a) * r) * sigma);
}

// The inverse of GetStartPoint: the centre goes one radius from p across the line, and the box is
// set around it. Without a tangent, p becomes the top-left corner.
void TCustomTangentArc::SetStartPoint(const QPoint& p) {
  double a = 0;
  if (!GetTangent(a)) {
    SetBounds(p.x(), p.y(), Width(), Height());
    return;
  }
  const double r = FRadius;
  const double cx = p.x() + Sigma() * std::cos(a) * r;
  const double cy = p.y() - Sigma() * std::sin(a) * r;
  SetBounds(T(cx - r), T(cy - r), Width(), Height());
}

QPoint TCustomTangentArc::EndOffset(double A) const {
  // Only the size of the central angle counts; its sign is dropped.
  const double phi = std::fabs(FCentralAngle) * kPi / 180;
  const double r = FRadius;
  double u = 0, v = 0;
  if (!DrawBack()) {
    if (Sigma() == 1)
      u = std::sin(phi + A - kPi / 2), v = std::cos(phi + A - kPi / 2);
    else
      u = std::cos(phi - A), v = std::sin(phi - A);
  } else {
    if (Sigma() == 1)
      u = -std::sin(kPi / 2 - phi + A), v = -std::cos(kPi / 2 - phi + A);
    else
      u = -std::sin(phi + A - kPi / 2), v = -std::cos(phi + A - kPi / 2);
  }
  // The point on the circle is rounded as a whole: halves go away from zero,
  // so rounding the offset alone would differ where it is a negative half.
  const QPoint c(Left() + FRadius, Top() + FRadius);
  return QPoint(T(c.x() + r * u), T(c.y() + r * v)) - c;
}

QPoint TCustomTangentArc::GetEndPoint() const {
  double a = 0;
  // Without a tangent, the end is the box's bottom-right corner, and SetEndPoint below does
  // nothing.
  if (!GetTangent(a)) return QPoint(Left() + Width(), Top() + Height());
  return QPoint(Left() + FRadius, Top() + FRadius) + EndOffset(a);
}

void TCustomTangentArc::SetEndPoint(const QPoint& p) {
  double a = 0;
  if (!GetTangent(a)) return;
  const QPoint centre = p - EndOffset(a);
  SetBounds(centre.x() - FRadius, centre.y() - FRadius, Width(), Height());
}

void TCustomTangentArc::SetRadius(int value) {
  if (value == FRadius) return;
  FRadius = value;
  SetBounds(Left(), Top(), Width(), Height());
}

// A new sweep moves the end, so the surface is refreshed for the segments chained after it.
void TCustomTangentArc::SetCentralAngle(double value) {
  if (value == FCentralAngle) return;
  FCentralAngle = value;
  SetBounds(Left(), Top(), Width(), Height());
  RefreshSurface();
  Invalidate();
}

// Reversing moves the end to the other side of the sweep. Unlike a line, the arc is not anchored
// again here.
void TCustomTangentArc::SetDrawBack(bool value) {
  if (value == DrawBack()) return;
  SetDrawBackField(value);
  SetBounds(Left(), Top(), Width(), Height());
  Invalidate();
}

void TCustomTangentArc::PlaceLabel() { SetLabelPosition(Left() + 10, Top() - 20); }

QString TCustomTangentArc::GetKindText() const { return DrawingResStr(sTangentArc); }

// Both ends become angles as Qt measures them (counterclockwise from three o'clock, with y
// flipped), and the arc runs counterclockwise from the first to the second. When the arc turns the
// other way on screen, the ends are swapped. A span of zero becomes a full 360 degrees, and Qt
// takes sixteenths of a degree.
void TCustomTangentArc::Paint(QPainter& painter) const {
  if (!Surface()) return;
  const QPoint origin(Left(), Top());
  QPoint p1 = GetStartPoint() - origin;
  QPoint p2 = GetEndPoint() - origin;
  const bool forward = (Sigma() == 1) != DrawBack();
  if (!forward) std::swap(p1, p2);
  // Counterclockwise on the screen from the radial through p1 to the one through p2.
  const double cx = Width() / 2.0, cy = Height() / 2.0;
  const double a1 = std::atan2(cy - p1.y(), p1.x() - cx) * 180 / kPi;
  const double a2 = std::atan2(cy - p2.y(), p2.x() - cx) * 180 / kPi;
  double span = a2 - a1;
  while (span <= 0) span += 360;
  painter.setPen(Pen());
  painter.drawArc(QRect(0, 0, Width() - 1, Height() - 1), qRound(a1 * 16), qRound(span * 16));
  double a = 0;
  if (!GetTangent(a)) return;
  // GetTangent has just found a previous line, so PrevObject is not null here. The centre dot is
  // placed from that line's end, the way SetStartPoint places the centre.
  const QPoint e0 = PrevObject()->GetEndPoint();
  const double r = FRadius;
  const QPoint centre(T(e0.x() + Sigma() * r * std::cos(a)), T(e0.y() - Sigma() * r * std::sin(a)));
  const QPoint c = centre - origin;
  painter.setBrush(ColorToQColor(PenColor()));
  painter.drawEllipse(QRect(c.x() - 1, c.y() - 1, 2, 2));
}
