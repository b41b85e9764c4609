// The drawing surface: children, chaining, selection, the mouse and keys a
// view hands it, deletion and the component text of a drawing.

#include <QPainter>
#include <QScopeGuard>

#include "drawing/udrawing.h"
#include "platform/classes/componentstream.h"
#include "platform/classes/windowhooks.h"

namespace {

// Positions and sizes read from a text are kept within this, so that an
// imported drawing cannot ask for a huge image; a drawing read whose
// segments and shown labels together span more than this either way (a long
// chain, a label far off or with a wall of text), or one that puts a
// segment or a label outside -this .. this, is refused.
constexpr double kMaxCoordinate = 10000;
// Far more segments than any bar shape has.
constexpr int kMaxSegments = 1000;

// qobject_cast gives null both for a null pointer and for a child of any other class, so this
// serves as the type test that skips every child that is not a drawing object.
TCustomDrawingObject* AsObject(QObject* o) { return qobject_cast<TCustomDrawingObject*>(o); }

// Empty rectangles are skipped so they cannot pull the union toward the origin; the first
// non-empty one seeds r. Example: {0,0,10,10} then {5,-2,20,8} gives {0,-2,20,10}.
void UnionWith(TRect& r, const TRect& add, bool& first) {
  if (add.IsEmpty()) return;
  if (first) {
    r = add;
    first = false;
    return;
  }
  r.Left = qMin(r.Left, add.Left);
  r.Top = qMin(r.Top, add.Top);
  r.Right = qMax(r.Right, add.Right);
  r.Bottom = qMax(r.Bottom, add.Bottom);
}

// Only these classes may be direct children of a surface read from text; TAngleStaticText is
// registered for streaming but is not listed, so a label standing as a child of the surface is
// refused.
const QString kSegmentClasses[] = {QStringLiteral("TLineDraw"), QStringLiteral("TAngleLineDraw"),
                                   QStringLiteral("TTangentArc")};

// Case-insensitive, as class names are compared elsewhere in reading.
bool IsSegmentClass(const QString& name) {
  for (const QString& c : kSegmentClasses)
    if (c.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Chaining

void ChainObjects(TCustomDrawingSurface* Surface, int Flags) {
  // Chaining starts at the sizer's current selection and does nothing when that is not a drawing
  // object.
  TCustomDrawingObject* start = AsObject(Surface->Sizer()->Control());
  if (!start) return;
  // Bit 1 walks backward: while the current segment is chained to its sibling, the previous
  // segment's end is moved onto its start. The walk then goes on from that previous segment, so
  // the first unchained segment still has its end moved before the loop stops.
  if (Flags & 1)
    for (TCustomDrawingObject* c = start; c->ShiftToSibling();) {
      TCustomDrawingObject* prev = Surface->PrevDrawingObject(c);
      if (!prev) break;
      prev->SetEndPoint(c->GetStartPoint());
      c = prev;
    }
  // Bit 2 walks forward: each following segment that is chained gets its start set to the end of
  // the one before it. The walk stops at the first unchained segment or at the end of the list;
  // flags 3 do both walks.
  if (Flags & 2)
    for (TCustomDrawingObject* c = start;;) {
      TCustomDrawingObject* next = Surface->NextDrawingObject(c);
      if (!next || !next->ShiftToSibling()) break;
      next->SetStartPoint(c->GetEndPoint());
      c = next;
    }
}

// Moves each chained segment after the selection by dx, dy and stops at the first one that is not
// chained. A zero shift or a selection that is not a drawing object does nothing.
void ShiftFollowers(TCustomDrawingSurface* Surface, int dx, int dy) {
  TCustomDrawingObject* start = AsObject(Surface->Sizer()->Control());
  if (!start || (dx == 0 && dy == 0)) return;
  for (TCustomDrawingObject* n = Surface->NextDrawingObject(start); n && n->ShiftToSibling();
       n = Surface->NextDrawingObject(n))
    n->SetBounds(n->Left() + dx, n->Top() + dy, n->Width(), n->Height());
}

// A chained object first has its start snapped to its anchor point; the forward walk then
// re-attaches each chained follower to its predecessor's end, as bit 2 of ChainObjects does.
void ChainFromObject(TCustomDrawingSurface* Surface, TCustomDrawingObject* AObject) {
  if (AObject->ShiftToSibling()) AObject->SetStartPoint(AObject->GetAnchorPoint());
  for (TCustomDrawingObject* c = AObject;;) {
    TCustomDrawingObject* next = Surface->NextDrawingObject(c);
    if (!next || !next->ShiftToSibling()) break;
    next->SetStartPoint(c->GetEndPoint());
    c = next;
  }
}

// ---------------------------------------------------------------------------
// TCustomDrawingSurface

TCustomDrawingSurface::TCustomDrawingSurface(QObject* AOwner)
    : QObject(AOwner), FSizer(new TControlSizer(this, this)) {
  // The sizer reports selection, move and size through these callbacks; each one captures this, so
  // they all act on this surface.
  FSizer->OnSetControl = [this](QObject* s) { SizerSetControl(s); };
  FSizer->OnStartMove = [this](QObject* s) { SizerStartMove(s); };
  FSizer->OnEndMove = [this](QObject* s) { SizerEndMove(s); };
  FSizer->OnStartSize = [this](QObject* s) { SizerStartSize(s); };
  FSizer->OnEndSize = [this](QObject* s) { SizerEndSize(s); };
}

TCustomDrawingSurface::~TCustomDrawingSurface() {
  // The selection callback is cleared first, so a selection change raised while the objects are
  // deleted does not reach SizerSetControl on a surface that is being destroyed.
  FSizer->OnSetControl = nullptr;
  const QList<TCustomDrawingObject*> objects = DrawingObjects();
  // Iterates a copy of the list, from last to first, so the deletes cannot disturb the loop.
  for (qsizetype i = objects.size() - 1; i >= 0; --i) delete objects[i];
}

void TCustomDrawingSurface::SetShowNames(bool value) {
  // Nothing is rebuilt when the value is unchanged; otherwise every drawing object goes through
  // RecreateWnd to pick up the new setting.
  if (value == FShowNames) return;
  FShowNames = value;
  for (TCustomDrawingObject* o : DrawingObjects()) o->RecreateWnd();
}

void TCustomDrawingSurface::SetReadOnly(bool value) {
  FReadOnly = value;
  // Read-only turns the sizer off rather than refusing input here.
  FSizer->SetEnabled(!value);
}

void TCustomDrawingSurface::SetColor(TColor value) {
  FColor = value;
  // Giving an explicit colour switches ParentColor off.
  FParentColor = false;
  InvalidateArea(rect());
}

void TCustomDrawingSurface::SetParentColor(bool value) {
  FParentColor = value;
  InvalidateArea(rect());
}

void TCustomDrawingSurface::resize(const QSize& value) {
  // Negative sizes are clamped to 0 by expandedTo; an unchanged size emits no Resized and does not
  // repaint.
  const QSize size = value.expandedTo(QSize(0, 0));
  if (size == FSize) return;
  FSize = size;
  emit Resized(FSize);
  InvalidateArea(rect());
}

// Built anew on every call, in child order, so a caller may delete objects while it walks the
// returned list.
QList<TCustomDrawingObject*> TCustomDrawingSurface::DrawingObjects() const {
  QList<TCustomDrawingObject*> list;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* o = AsObject(Controls(i))) list.append(o);
  return list;
}

TCustomDrawingObject* TCustomDrawingSurface::FirstDrawingObject() const {
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* o = AsObject(Controls(i))) return o;
  return nullptr;
}

TCustomDrawingObject* TCustomDrawingSurface::PrevDrawingObject(const TLightControl* control) const {
  // If the control is not a child, IndexOfControl gives -1, the loop starts at -2, and the result
  // is null.
  for (int i = IndexOfControl(control) - 1; i >= 0; --i)
    if (auto* o = AsObject(Controls(i))) return o;
  return nullptr;
}

TCustomDrawingObject* TCustomDrawingSurface::NextDrawingObject(const TLightControl* control) const {
  const int from = IndexOfControl(control);
  // The explicit check is needed here: from -1 would make the loop start at 0 and return the first
  // object.
  if (from < 0) return nullptr;
  for (int i = from + 1; i < ControlCount(); ++i)
    if (auto* o = AsObject(Controls(i))) return o;
  return nullptr;
}

TCustomDrawingObject* TCustomDrawingSurface::FindDrawingObject(const QString& name) const {
  // Case-insensitive on LabelName; when names repeat, the first in child order wins.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* o = AsObject(Controls(i)); o && o->LabelName().compare(name, Qt::CaseInsensitive) == 0) return o;
  return nullptr;
}

void TCustomDrawingSurface::ClearDrawing() {
  // The list is taken again after each delete, so the loop ends only when no drawing object is
  // left, whatever a deletion removes along with it.
  for (QList<TCustomDrawingObject*> objects = DrawingObjects(); !objects.isEmpty(); objects = DrawingObjects())
    delete objects.last();
  FFormula.clear();
}

bool TCustomDrawingSurface::IsDrawingEmpty() const { return FirstDrawingObject() == nullptr; }

// Covers the segments plus every label that is visible or has a caption; if all are empty, the
// default TRect comes back.
TRect TCustomDrawingSurface::GetDrawingBounds() const {
  TRect r;
  bool first = true;
  for (const TCustomDrawingObject* o : DrawingObjects()) {
    UnionWith(r, o->BoundsRect(), first);
    if (o->Label() && (o->LabelVisible() || !o->LabelCaption().isEmpty()))
      UnionWith(r, o->Label()->BoundsRect(), first);
  }
  return r;
}

QString TCustomDrawingSurface::WriteDrawing() {
  RegisterDrawingClasses();
  // FWriting is set for the whole write and is reset on both the normal path and the failing one
  // before the exception goes on.
  FWriting = true;
  try {
    QString text = WriteComponentText(this);
    FWriting = false;
    return text;
  } catch (...) {
    FWriting = false;
    throw;
  }
}

void TCustomDrawingSurface::ReadDrawing(const QString& text) {
  RegisterDrawingClasses();
  const TTextObject root = ParseComponentText(text);
  // Only a surface holding segments is taken; checked before anything goes.
  if (root.ClassName.compare(QLatin1String("TDrawingSurface"), Qt::CaseInsensitive) != 0)
    throw EClassNotFound(QStringLiteral("Line %d: a drawing cannot be read from a %s"), {root.Line, root.ClassName});
  // The checks run in this order: the root class, its properties, then each child's class, its
  // lack of children and its properties. The count limit is checked last, so 1001 children report
  // the line of the child at index 1000.
  CheckComponentProperties(*FindStreamClass(root.ClassName), root);
  for (const TTextObject& child : root.Children) {
    if (!IsSegmentClass(child.ClassName))
      throw EClassNotFound(QStringLiteral("Line %d: class %s not found"), {child.Line, child.ClassName});
    if (!child.Children.empty())
      throw EClassNotFound(QStringLiteral("Line %d: a %s cannot hold other objects"),
                           {child.Children.front().Line, child.ClassName});
    CheckComponentProperties(*FindStreamClass(child.ClassName), child);
  }
  if (root.Children.size() > std::size_t(kMaxSegments))
    throw EDrawingTooLarge(QStringLiteral("Line %d: a drawing holds at most %d segments"),
                           {root.Children[kMaxSegments].Line, kMaxSegments});

  // Read once aside first: a value, a name or a size that cannot be taken
  // leaves the drawing shown as it was.
  {
    // FShowNames is copied so that labels are laid out here as they would be on this surface. The
    // trial surface and everything read into it are destroyed at the end of this block.
    TDrawingSurface trial;
    trial.FShowNames = FShowNames;
    trial.ReadObjects(root);
    // Example: a segment at Left -6000 and another reaching 5000 give a width of 11000, which is
    // over 10000 and is refused.
    const TRect r = trial.GetDrawingBounds();
    if (r.Width() > kMaxCoordinate || r.Height() > kMaxCoordinate)
      throw EDrawingTooLarge(QStringLiteral("The drawing spans %d by %d pixels; at most %d are allowed"),
                             {r.Width(), r.Height(), int(kMaxCoordinate)});
    // Every place is one that reads back as itself: a chain or a label
    // carried past the range would be written as a place read elsewhere.
    for (int i = 0; i < trial.ControlCount(); ++i)
      if (const TLightControl* c = trial.Controls(i);
          std::abs(c->Left()) > kMaxCoordinate || std::abs(c->Top()) > kMaxCoordinate)
        throw EDrawingTooLarge(QStringLiteral("The drawing reaches %d, %d; places lie within -%d to %d"),
                               {c->Left(), c->Top(), int(kMaxCoordinate), int(kMaxCoordinate)});
  }
  // The shown drawing is cleared and read for real only after the same text has passed the trial
  // read.
  ClearDrawing();
  ReadObjects(root);
}

void TCustomDrawingSurface::ReadObjects(const TTextObject& root) {
  ReadComponentProperties(this, root);
  for (const TTextObject& child : root.Children) {
    // The cast relies on ReadDrawing having let through only segment classes; the surface is
    // passed as owner.
    auto* object = static_cast<TCustomDrawingObject*>(FindStreamClass(child.ClassName)->Create(this));
    try {
      if (!child.Name.isEmpty()) object->SetName(child.Name);
      // The parent comes first, so that chaining finds the previous segment.
      object->SetParent(this);
      ReadComponentProperties(object, child);
      // Texts read after the label's place lay the label out around its
      // centre; the stored place is where it stands once read.
      TTextObject place;
      // LabelLeft and LabelTop are gathered into a second object and applied again after all
      // properties, whatever their order in the text was.
      for (const TTextProperty& p : child.Properties)
        if (p.Name.compare(QLatin1String("LabelLeft"), Qt::CaseInsensitive) == 0 ||
            p.Name.compare(QLatin1String("LabelTop"), Qt::CaseInsensitive) == 0)
          place.Properties.append(p);
      ReadComponentProperties(object, place);
    } catch (...) {
      // A segment that fails part way is deleted so it is not left half read among the children;
      // segments read before it stay.
      delete object;
      throw;
    }
  }
}

void TCustomDrawingSurface::RefreshObjects() {
  for (TCustomDrawingObject* o : DrawingObjects()) {
    // Both each segment and its label are invalidated, since a label repaints on its own.
    o->Invalidate();
    if (o->Label()) o->Label()->Invalidate();
  }
}

void TCustomDrawingSurface::PaintTo(QPainter& painter) const {
  // The background is filled with FColor; the children are then painted over it.
  painter.fillRect(rect(), ColorToQColor(FColor));
  PaintControls(painter);
}

void TCustomDrawingSurface::SaveSizerBounds() {
  auto* c = qobject_cast<TLightControl*>(FSizer->Control());
  // The bounds of the selection are saved before a move or size so AfterMoveSize can measure the
  // change; with nothing selected an empty QRect is saved.
  FOldBounds = c ? c->BoundsRect().ToQRect() : QRect();
}

void TCustomDrawingSurface::AfterMoveSize() {
  auto* c = qobject_cast<TLightControl*>(FSizer->Control());
  if (!c) return;
  c->Invalidate();
  // The shift is the change in width and height. Example: a segment widened from 40 to 55 moves
  // every chained follower 15 to the right; chaining in both directions then closes any gaps.
  ShiftFollowers(this, c->Width() - FOldBounds.width(), c->Height() - FOldBounds.height());
  ChainObjects(this, 3);
  RefreshObjects();
}

void TCustomDrawingSurface::SelectControl(TLightControl* control, bool allowMove, bool allowResize) {
  // The move and resize permissions are set before SetControl so the new selection starts with
  // them.
  FSizer->SetAllowMove(allowMove);
  FSizer->SetAllowResize(allowResize);
  FSizer->SetControl(control);
}

void TCustomDrawingSurface::SizerSetControl(QObject*) {
  TCustomDrawingObject* selected = AsObject(FSizer->Control());
  // Every pen is reset to 1 black, then the selected segment gets 2 red. Its label is brought to
  // the front so it is not hidden under other segments.
  for (TCustomDrawingObject* o : DrawingObjects()) o->SetPen(1, clBlack);
  if (selected) {
    selected->SetPen(2, clRed);
    if (selected->Label()) BringControlToFront(selected->Label());
  }
  RefreshObjects();
  Fire(OnSizerSetControl);
}

void TCustomDrawingSurface::SizerStartMove(QObject*) {
  SaveSizerBounds();
  FSizing = true;
  if (TCustomDrawingObject* c = AsObject(FSizer->Control())) c->SetFocus();
  Fire(OnSizerStartMove);
}

void TCustomDrawingSurface::SizerEndMove(QObject*) {
  // The move is over even when settling it fails.
  const auto endSizing = qScopeGuard([this] { FSizing = false; });
  if (AsObject(FSizer->Control())) {
    AfterMoveSize();
  } else if (auto* label = qobject_cast<TAngleStaticText*>(FSizer->Control())) {
    // A dragged label stays where it was put: its segment keeps the place.
    label->SetAutoSize(true);
    // The label finds its segment through FocusControl; a label without one is still moved but no
    // place is stored.
    if (auto* owner = qobject_cast<TCustomDrawingObject*>(label->FocusControl())) {
      owner->SetLabelLeft(label->Left());
      owner->SetLabelTop(label->Top());
    }
    FSizer->UpdateHandles();
  }
  FSizing = false;
  Fire(OnSizerEndMove);
}

void TCustomDrawingSurface::SizerStartSize(QObject*) {
  SaveSizerBounds();
  FSizing = true;
  // A label that is given a size centres its text in it.
  if (auto* label = qobject_cast<TAngleStaticText*>(FSizer->Control())) label->SetAutoSize(false);
  Fire(OnSizerStartSize);
}

void TCustomDrawingSurface::SizerEndSize(QObject*) {
  const auto endSizing = qScopeGuard([this] { FSizing = false; });
  if (TCustomDrawingObject* c = AsObject(FSizer->Control())) {
    AfterMoveSize();
    // The label moves by half the size change so it keeps its place relative to the centre.
    // Example: a width going from 40 to 60 moves it 10 to the right; a change of 5 moves it 2, by
    // integer division.
    c->SetLabelLeft(c->LabelLeft() + (c->Width() - FOldBounds.width()) / 2);
    c->SetLabelTop(c->LabelTop() + (c->Height() - FOldBounds.height()) / 2);
  } else {
    FSizer->UpdateHandles();
  }
  FSizing = false;
  Fire(OnSizerEndSize);
}

void TCustomDrawingSurface::DeleteObjectMessage(TCustomDrawingObject* AObject) {
  // The handler runs after the delete and may choose a new selection. That selection, if chained,
  // is realigned onto its new predecessor.
  delete AObject;
  if (OnAfterDeleteObject) OnAfterDeleteObject(this);
  // The new selection closes the gap the deleted segment left in the chain.
  TCustomDrawingObject* selected = AsObject(FSizer->Control());
  if (selected && selected->ShiftToSibling()) selected->Realign();
}

intptr_t TCustomDrawingSurface::Perform(unsigned Msg, intptr_t WParam, intptr_t) {
  if (Msg != WM_DELETEOBJECT) return 0;
  // Only a segment that is still here: it may have gone since the post.
  for (TCustomDrawingObject* o : DrawingObjects())
    if (reinterpret_cast<intptr_t>(o) == WParam) {
      DeleteObjectMessage(o);
      break;
    }
  return 0;
}

bool TCustomDrawingSurface::MousePress(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers shift) {
  // The sizer gets the press first, as a grab of its handles. The hit control is found before
  // routing, because routing may change the selection.
  if (FSizer->MousePress(pos, button)) return true;
  TLightControl* hit = ControlAtHostPos(pos);
  if (!RouteMousePress(pos, button, shift)) return false;
  // A left press on the control the sizer now holds starts a drag at once, so a press that selects
  // a segment can also move it.
  if (button == Qt::LeftButton && hit && FSizer->Control() == hit) FSizer->BeginMove(pos);
  return true;
}

bool TCustomDrawingSurface::MouseMove(const QPoint& pos, Qt::KeyboardModifiers shift) {
  // While the sizer tracks a drag, moves go only to the sizer and are not routed to controls.
  if (FSizer->Tracking()) {
    Guard([&] { FSizer->MouseMove(pos); })();
    return true;
  }
  return RouteMouseMove(pos, shift);
}

bool TCustomDrawingSurface::MouseRelease(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers shift) {
  if (FSizer->Tracking()) {
    // Mouse capture is released before the sizer finishes the drag.
    ReleaseMouseCapture();
    Guard([&] { FSizer->MouseRelease(pos); })();
    return true;
  }
  return RouteMouseRelease(pos, button, shift);
}

bool TCustomDrawingSurface::KeyPress(int key, Qt::KeyboardModifiers shift) {
  return RouteKeyDown(key, shift) && key == 0;
}

// ---------------------------------------------------------------------------
// Streaming

void RegisterDrawingClasses() {
  static bool done = false;
  // Registration runs once per process; the flag is set before any class is registered.
  if (done) return;
  done = true;

  using S = TCustomDrawingSurface;
  TStreamClass surface;
  surface.ClassName = QStringLiteral("TDrawingSurface");
  surface.Create = [](QObject* owner) -> QObject* { return new TDrawingSurface(owner); };
  // Each property is paired with a default. Per the Length note below, a property with no default
  // is always written.
  surface.Properties = {
      Published(QStringLiteral("Color"), TPropType::Color, &S::Color, &S::SetColor, clBtnFace),
      Published(QStringLiteral("Formula"), TPropType::String, &S::Formula, &S::SetFormula, QString()),
      Published(QStringLiteral("ParentColor"), TPropType::Boolean, &S::ParentColor, &S::SetParentColor, true),
      Published(QStringLiteral("ReadOnly"), TPropType::Boolean, &S::ReadOnly, &S::SetReadOnly, false),
  };
  // Only drawing objects are written as children; labels are not written as separate objects.
  surface.Children = [](const QObject* o) {
    QList<QObject*> list;
    for (TCustomDrawingObject* d : static_cast<const S*>(o)->DrawingObjects()) list.append(d);
    return list;
  };
  RegisterStreamClass(surface);

  using C = TLightControl;
  using D = TCustomDrawingObject;
  // All streamed places and sizes are kept within the same limit that ReadDrawing checks.
  const double m = kMaxCoordinate;
  // These are shared by every class; the label takes only entries 1 to 4: Left, Top, Width and
  // Height.
  const QList<TPublishedProperty> head = {
      Published(QStringLiteral("Tag"), TPropType::Integer, &C::Tag, &C::SetTag, 0),
      Published(QStringLiteral("Left"), TPropType::Integer, &C::Left, &C::SetLeft).Range(-m, m),
      Published(QStringLiteral("Top"), TPropType::Integer, &C::Top, &C::SetTop).Range(-m, m),
      Published(QStringLiteral("Width"), TPropType::Integer, &C::Width, &C::SetWidth).Range(0, m),
      Published(QStringLiteral("Height"), TPropType::Integer, &C::Height, &C::SetHeight).Range(0, m),
      Published(QStringLiteral("Cursor"), TPropType::Cursor, &C::Cursor, &C::SetCursor, 0),
      Published(QStringLiteral("Hint"), TPropType::String, &C::Hint, &C::SetHint, QString()),
      Published(QStringLiteral("HelpContext"), TPropType::Integer, &C::HelpContext, &C::SetHelpContext, 0),
  };
  // The segment-only properties. Optional has no default, so it is always written.
  const QList<TPublishedProperty> tail = {
      Published(QStringLiteral("ShiftToSibling"), TPropType::Boolean, &D::ShiftToSibling, &D::SetShiftToSibling,
                false),
      Published(QStringLiteral("LabelCaption"), TPropType::String, &D::LabelCaption, &D::SetLabelCaption, QString()),
      Published(QStringLiteral("LabelName"), TPropType::String, &D::LabelName, &D::SetLabelName, QString()),
      Published(QStringLiteral("LabelLeft"), TPropType::Integer, &D::LabelLeft, &D::SetLabelLeft).Range(-m, m),
      Published(QStringLiteral("LabelTop"), TPropType::Integer, &D::LabelTop, &D::SetLabelTop).Range(-m, m),
      Published(QStringLiteral("LabelVisible"), TPropType::Boolean, &D::LabelVisible, &D::SetLabelVisible, true),
      Published(QStringLiteral("Optional"), TPropType::Boolean, &D::Optional, &D::SetOptional),
  };
  const auto drawBack = Published(QStringLiteral("DrawBack"), TPropType::Boolean, &D::DrawBack, &D::SetDrawBack);

  TStreamClass line;
  line.ClassName = QStringLiteral("TLineDraw");
  line.Create = [](QObject* owner) -> QObject* { return new TLineDraw(owner); };
  line.Properties = head;
  // The enumeration names follow the value order, starting with ldDiagonal as 0, which is also the
  // default.
  line.Properties << Published(QStringLiteral("LineDirection"), TPropType::Enumeration, &TLineDraw::LineDirection,
                               &TLineDraw::SetLineDirection, int(ldDiagonal),
                               {QStringLiteral("ldDiagonal"), QStringLiteral("ldBDiagonal"),
                                QStringLiteral("ldHorizontal"), QStringLiteral("ldVertical")})
                  << drawBack << tail;
  RegisterStreamClass(line);

  using A = TAngleLineDraw;
  TStreamClass angle;
  angle.ClassName = QStringLiteral("TAngleLineDraw");
  angle.Create = [](QObject* owner) -> QObject* { return new TAngleLineDraw(owner); };
  angle.Properties = head;
  angle.Properties
      << Published(QStringLiteral("AngleUnits"), TPropType::Enumeration, &A::AngleUnits, &A::SetAngleUnits,
                   QVariant(), {QStringLiteral("auDegrees"), QStringLiteral("auRadians")})
      << Published(QStringLiteral("Angle"), TPropType::Float, &A::Angle, &A::SetAngle, 0.0).Range(-1e6, 1e6)
      // Written also when 0: a new line is 70 long, so a 0 left out would read back as 70.
      << Published(QStringLiteral("Length"), TPropType::Float, &A::Length, &A::SetLength).Range(0, m) << tail;
  RegisterStreamClass(angle);

  using R = TCustomTangentArc;
  TStreamClass arc;
  arc.ClassName = QStringLiteral("TTangentArc");
  arc.Create = [](QObject* owner) -> QObject* { return new TTangentArc(owner); };
  arc.Properties = head;
  arc.Properties << Published(QStringLiteral("CentralAngle"), TPropType::Float, &R::CentralAngle, &R::SetCentralAngle,
                              0.0)
                        .Range(-1e6, 1e6)
                 << Published(QStringLiteral("Radius"), TPropType::Integer, &R::Radius, &R::SetRadius).Range(0, m / 2)
                 << drawBack << tail;
  RegisterStreamClass(arc);

  using L = TAngleStaticText;
  TStreamClass label;
  label.ClassName = QStringLiteral("TAngleStaticText");
  label.Create = [](QObject* owner) -> QObject* { return new TAngleStaticText(owner); };
  // Left, Top, Width and Height from head, followed by the label's own angle and text.
  label.Properties = {head[1], head[2], head[3], head[4],
                      Published(QStringLiteral("Angle"), TPropType::Integer, &L::Angle, &L::SetAngle, 0),
                      Published(QStringLiteral("Caption"), TPropType::String, &L::Caption, &L::SetCaption, QString())};
  RegisterStreamClass(label);
}
