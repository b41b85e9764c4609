#pragma once
// Bar-shape drawings without a window: the segments (straight lines, lines
// at an angle, tangent arcs), their letter labels, and the drawing surface
// that holds them with the length formula, chains them, keeps the selection
// and the editing of it, reads and writes its component text and paints
// onto any QPainter. The window that shows and edits a surface is
// TDrawingSurfaceView (drawing/ui); nothing here needs one, nor a widget
// application (QGuiApplication is enough, for fonts).
//
// Segment k of a drawing loaded into an empty surface is child 2k and its
// label child 2k + 1; the take-off keys a row's segment values by that
// number ("Fld%.2x3"). Coordinates are whole pixels of the surface, x to the
// right and y down; counterclockwise means as seen on the screen.
//
// A drawing headless, step by step (the row calculation, the reports):
//
//   // Load a stored document (FDrawing Data: the bytes as stored, or text).
//   TDrawingSurface surface;
//   TSimpleDrawingSurfaceController controller(&surface);
//   surface.ClearDrawing();
//   controller.LoadFromStream(data);        // 64984 "Ακυρο αρχείο σχεδίου" etc.
//
//   // The segments in child order, with the number of their fields.
//   for (TCustomDrawingObject* o : surface.DrawingObjects()) {
//     const int number = surface.IndexOfChild(o);          // 0, 2, 4 ... ("%.2x")
//     const QString letter = o->LabelName();                // a, b, c ...
//     const char* kind = o->metaObject()->className();      // "TLineDraw" ...
//     if (auto* a = qobject_cast<TAngleLineDraw*>(o))
//       a->GetAngleRadians();                                // g of the length rule
//   }
//
//   // Set a segment's values by its letter: the label shows them.
//   TCustomDrawingObject* b = surface.FindDrawingObject(QStringLiteral("b"));
//   b->SetWidthText(QStringLiteral("30"));                 // "@π"
//   b->SetHeightText(QStringLiteral("40"));                // "@υ"
//   b->SetObjectValue(QStringLiteral("50"));               // "@μ", rebuilds the label
//   b->ValueText();                                        // the length shown, as text
//
//   // The length formula: surface.Formula(), over the letters (empty: the
//   // row's length is the sum of the segment lengths / 100). Evaluate it with
//   // TEnhParser (takeoff/enhparser.h): PointNumberformat on, then for each
//   // segment in order SetVariable(RemoveBlanks(letter), length), then
//   // SetExpression(RemoveBlanks(formula)) and Value().
//
//   // Paint: the drawing bounds (segments and shown labels) at (2, 2).
//   const TRect r = surface.GetDrawingBounds();
//   QImage image(r.Width() + 5, r.Height() + 5, QImage::Format_RGB32);
//   image.fill(Qt::white);
//   QPainter painter(&image);
//   painter.translate(2 - r.Left, 2 - r.Top);
//   surface.PaintTo(painter);                  // background and drawing, no handles
//
// Label texts are measured and drawn with fonts, which need a
// QGuiApplication (the offscreen platform will do). Under a plain
// QCoreApplication a drawing still reads, takes its values and paints its
// lines; its labels then take no room and show no text.
//
// Editing (the designer, through TDrawingSurfaceView) works on the same
// object: the sizer's control is the selection; MousePress/MouseMove/
// MouseRelease/KeyPress take the view's input in surface coordinates, and
// the signals Invalidated, FocusRequested and Resized go back to the view.

#include <QFont>
#include <QPointer>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

#include "platform/classes/classtypes.h"
#include "platform/classes/colors.h"
#include "platform/classes/componentstream.h"
#include "platform/classes/controlsizer.h"
#include "platform/classes/lightcontrol.h"
#include "platform/classes/winmessages.h"

class TCustomDrawingSurface;
class TCustomDrawingObject;

// A drawing read from text that is larger than any bar shape: too many
// segments, or spanning too far.
TV_DECLARE_EXCEPTION(EDrawingTooLarge, EReadError)

enum TLineDirection : int { ldDiagonal, ldBDiagonal, ldHorizontal, ldVertical };
enum TAngleUnits : int { auDegrees, auRadians };

// Posted to the surface to free a segment once its key handler returned.
constexpr unsigned WM_DELETEOBJECT = 40960;

// Segment names: 0 a, 25 z, 26 aa, 27 ab ... 701 zz, 702 aaa.
QString LabelNameOfIndex(int Index);

// The label of a segment: its text turned by Angle degrees counterclockwise.
class TAngleStaticText : public TLightControl {
  Q_OBJECT
 public:
  explicit TAngleStaticText(QObject* AOwner);

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& value);
  // Degrees, counterclockwise.
  int Angle() const { return FAngle; }
  void SetAngle(int value);
  const QFont& Font() const { return FFont; }
  void SetFont(const QFont& value);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor value);
  // On: the control takes the size of its turned text around its centre.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  // The segment the label belongs to.
  TLightControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TLightControl* value) { FFocusControl = value; }

  // Lays the text out again for the font, text and angle.
  void UpdateLayout();
  // Where the text starts, in client coordinates.
  QPoint TextOrigin() const { return QPoint(FTextX, FTextY); }

 protected:
  void Paint(QPainter& painter) const override;
  void Resized() override;

 private:
  QString FCaption;
  int FAngle = 0;
  QFont FFont;
  TColor FFontColor = clWindowText;
  bool FAutoSize = true;
  QPointer<TLightControl> FFocusControl;
  int FTextX = 2;
  int FTextY = 2;
};

// One segment of a bar shape, with its label.
class TCustomDrawingObject : public TLightControl {
  Q_OBJECT
 public:
  explicit TCustomDrawingObject(QObject* AOwner);
  ~TCustomDrawingObject() override;

  TAngleStaticText* Label() const { return FLabel; }
  TCustomDrawingSurface* Surface() const { return FSurface; }
  // The pen the segment is drawn with (the surface marks the selection).
  int PenWidth() const { return FPenWidth; }
  TColor PenColor() const { return FPenColor; }
  void SetPen(int width, TColor color);

  virtual bool CanMove() const { return true; }
  virtual bool CanResize() const { return true; }
  virtual void PlaceLabel() = 0;
  bool DrawBack() const { return FDrawBack; }
  virtual void SetDrawBack(bool value) = 0;
  // Snaps the start to the anchor and lays the chain after the selection again.
  virtual void Realign();
  // The previous segment's end when chained to it, else the own start.
  virtual QPoint GetAnchorPoint() const;
  virtual QPoint GetStartPoint() const = 0;
  // Moves the segment (size kept) so that it starts at `p`.
  virtual void SetStartPoint(const QPoint& p) = 0;
  virtual QPoint GetEndPoint() const = 0;
  // Moves the segment (size kept) so that it ends at `p`.
  virtual void SetEndPoint(const QPoint& p) = 0;
  virtual QString GetKindText() const = 0;

  // Shows a value in the label (the "@μ" field); nothing happens when the
  // text equals ValueText, even if WidthText or HeightText changed.
  void SetObjectValue(const QString& text);
  // The label's text by the label text rules.
  QString BuildLabelText() const;
  // The first name a, b, c ... that no label on the surface has.
  QString NextLabelName() const;

  bool ShiftToSibling() const { return FShiftToSibling; }
  void SetShiftToSibling(bool value);
  const QString& ValueText() const { return FValueText; }
  const QString& WidthText() const { return FWidthText; }
  void SetWidthText(const QString& value) { FWidthText = value; }
  const QString& HeightText() const { return FHeightText; }
  void SetHeightText(const QString& value) { FHeightText = value; }
  const QString& LabelCaption() const { return FLabelCaption; }
  void SetLabelCaption(const QString& value);
  const QString& LabelName() const { return FLabelName; }
  // Renames the label; EComponentError when the surface has that name already.
  void SetLabelName(const QString& value);
  int LabelLeft() const { return FLabelLeft; }
  void SetLabelLeft(int value);
  int LabelTop() const { return FLabelTop; }
  void SetLabelTop(int value);
  bool LabelVisible() const { return FLabelVisible; }
  void SetLabelVisible(bool value);
  bool Optional() const { return FOptional; }
  void SetOptional(bool value) { FOptional = value; }

  // Keys of the designer (Esc, arrows, Delete) and the label's mouse press.
  void SelectSurface();
  void SelectNeighbour(bool Forward);
  void DeleteSelected();
  void LabelMouseDown(TLightControl* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

  void SetParent(TLightParent* AParent) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
  void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
  void DoEnter() override;

  // Rebuilds the label text and repaints (a recreated window of old).
  void RecreateWnd();

 protected:
  // The previous segment on the surface, or nullptr.
  TCustomDrawingObject* PrevObject() const;
  // Repaints every segment of the surface.
  void RefreshSurface() const;
  void SetDrawBackField(bool value) { FDrawBack = value; }
  // The bounds a segment of this kind takes when asked for these.
  virtual void AdjustSize(int& AWidth, int& AHeight) const { (void)AWidth, (void)AHeight; }
  void SetLabelPosition(int ALeft, int ATop);
  // Copies the label's position into LabelLeft and LabelTop.
  void TakeLabelPosition();
  QPen Pen() const;

 private:
  void UpdateLabelText();

  QPointer<TAngleStaticText> FLabel;
  TCustomDrawingSurface* FSurface = nullptr;
  bool FShiftToSibling = false;
  QString FValueText;
  QString FWidthText;
  QString FHeightText;
  bool FDrawBack = false;
  QString FLabelCaption;
  QString FLabelName;
  int FLabelLeft = 0;
  int FLabelTop = 0;
  bool FLabelVisible = true;
  bool FOptional = false;
  int FPenWidth = 1;
  TColor FPenColor = clBlack;
};

// The straight segments; a tangent arc follows only one of these.
class TCustomLineDraw : public TCustomDrawingObject {
  Q_OBJECT
 public:
  using TCustomDrawingObject::TCustomDrawingObject;
};

// A straight segment along a diagonal, the middle row or the middle column
// of its bounds.
class TLineDraw : public TCustomLineDraw {
  Q_OBJECT
 public:
  explicit TLineDraw(QObject* AOwner);

  TLineDirection LineDirection() const { return FLineDirection; }
  void SetLineDirection(TLineDirection value);
  void SetDrawBack(bool value) override;
  void PlaceLabel() override;
  QPoint GetStartPoint() const override;
  void SetStartPoint(const QPoint& p) override;
  QPoint GetEndPoint() const override;
  void SetEndPoint(const QPoint& p) override;
  QString GetKindText() const override;
  void SetParent(TLightParent* AParent) override;

 protected:
  void AdjustSize(int& AWidth, int& AHeight) const override;
  void Resized() override;
  void Paint(QPainter& painter) const override;

 private:
  // Start and end before DrawBack exchanges them.
  QPoint ForwardStart() const;
  QPoint ForwardEnd() const;
  void UpdateLabelAngle();

  TLineDirection FLineDirection = ldDiagonal;
};

// A straight segment of a given length at a given angle: Angle 0 points
// right, 90 degrees up, 180 left, -90 down.
class TAngleLineDraw : public TCustomLineDraw {
  Q_OBJECT
 public:
  explicit TAngleLineDraw(QObject* AOwner);

  double Length() const { return FLength; }
  void SetLength(double value);
  double Angle() const { return FAngle; }
  void SetAngle(double value);
  TAngleUnits AngleUnits() const { return FAngleUnits; }
  void SetAngleUnits(TAngleUnits value);
  // The direction N (Angle plus a quarter turn, within one turn).
  double GetAngleRadians() const;
  double GetAngleDegrees() const;

  void SetDrawBack(bool value) override;
  void PlaceLabel() override;
  QPoint GetStartPoint() const override;
  void SetStartPoint(const QPoint& p) override;
  QPoint GetEndPoint() const override;
  void SetEndPoint(const QPoint& p) override;
  QString GetKindText() const override;

 protected:
  void AdjustSize(int& AWidth, int& AHeight) const override;
  void Paint(QPainter& painter) const override;

 private:
  // The horizontal and vertical extent of the line.
  int ExtentX() const;
  int ExtentY() const;
  // Which of the five rows of the geometry table applies (0 to 4).
  int Quadrant() const;
  // The row of a direction `n` (before it is brought into one turn of 2h)
  // that lies on a quarter turn, or -1.
  static int QuarterOf(double n, double h);
  QPoint StartOffset() const;
  QPoint EndOffset() const;
  void ComputeDirection();
  void ApplyAngle(double value);

  double FLength = 70;
  double FAngle = 0;
  double FDirection = 90;  // N
  int FQuarter = 1;  // the row when N lies on a quarter turn, else -1
  TAngleUnits FAngleUnits = auDegrees;
};

// An arc tangent to the preceding straight segment.
class TCustomTangentArc : public TCustomDrawingObject {
  Q_OBJECT
 public:
  explicit TCustomTangentArc(QObject* AOwner);

  int Radius() const { return FRadius; }
  void SetRadius(int value);
  // Degrees; positive turns counterclockwise, negative clockwise.
  double CentralAngle() const { return FCentralAngle; }
  void SetCentralAngle(double value);
  // The direction of travel at the start, measured counterclockwise from
  // straight down (unit direction (sin A, cos A)); false without a tangent.
  bool GetTangent(double& A) const;

  void SetDrawBack(bool value) override;
  void PlaceLabel() override;
  QPoint GetStartPoint() const override;
  void SetStartPoint(const QPoint& p) override;
  QPoint GetEndPoint() const override;
  void SetEndPoint(const QPoint& p) override;
  QString GetKindText() const override;

 protected:
  void AdjustSize(int& AWidth, int& AHeight) const override;
  void Paint(QPainter& painter) const override;

 private:
  int Sigma() const { return FCentralAngle >= 0 ? 1 : -1; }
  // Offset of the end point from the centre, for tangent direction A: the
  // rounded point on the circle less the centre.
  QPoint EndOffset(double A) const;

  int FRadius = 30;
  double FCentralAngle = 0;
};

class TTangentArc : public TCustomTangentArc {
  Q_OBJECT
 public:
  using TCustomTangentArc::TCustomTangentArc;
};

// Sender is the segment whose key press deletes, AControl the one to delete.
using TBeforeDeleteObjectEvent = std::function<void(QObject* Sender, TCustomDrawingObject* AControl)>;

// Holds one drawing: segments and labels as children, the length formula,
// the selection (the sizer's control) and its editing. A surface is a model
// without a window, as a graphics scene is: a view shows it and hands it the
// mouse and keys.
class TCustomDrawingSurface : public QObject, public TLightHost, public IMessageTarget {
  Q_OBJECT
 public:
  explicit TCustomDrawingSurface(QObject* AOwner = nullptr);
  ~TCustomDrawingSurface() override;

  TControlSizer* Sizer() const { return FSizer; }
  bool Writing() const { return FWriting; }
  bool Sizing() const { return FSizing; }
  bool ShowNames() const { return FShowNames; }
  // Labels show names and raw captions (the designer) or values.
  void SetShowNames(bool value);
  bool ReadOnly() const { return FReadOnly; }
  // The sizer is off while set.
  void SetReadOnly(bool value);
  const QString& Formula() const { return FFormula; }
  void SetFormula(const QString& value) { FFormula = value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  // The surface's own size (105 x 105 when made); the designer and the
  // reports set it, and a stored drawing never carries it.
  QSize size() const { return FSize; }
  QRect rect() const { return QRect(QPoint(), FSize); }
  void resize(const QSize& value);
  void resize(int width, int height) { resize(QSize(width, height)); }

  int IndexOfChild(const TLightControl* control) const { return IndexOfControl(control); }
  TCustomDrawingObject* FirstDrawingObject() const;
  // The nearest drawing object before or after a child (labels skipped).
  TCustomDrawingObject* PrevDrawingObject(const TLightControl* control) const;
  TCustomDrawingObject* NextDrawingObject(const TLightControl* control) const;
  QList<TCustomDrawingObject*> DrawingObjects() const;
  // The segment whose LabelName is `name` (without regard to case, as
  // component names are compared), or nullptr.
  TCustomDrawingObject* FindDrawingObject(const QString& name) const;

  // Frees every drawing object, last first, and empties the formula.
  void ClearDrawing();
  bool IsDrawingEmpty() const;
  // Union of the segments and their shown labels; all 0 without segments.
  TRect GetDrawingBounds() const;
  // The component text of the surface and its segments.
  QString WriteDrawing();
  // Replaces the drawing with one in component text. A text that cannot be
  // read (its form, a class, a property or a value, a name, more than 1000
  // segments, a drawing spanning more than 10000 pixels either way or
  // placing a segment or a label outside -10000 .. 10000) fails with
  // nothing changed.
  void ReadDrawing(const QString& text);
  void RefreshObjects();
  // Paints the background and the drawing (no handles) at the origin.
  void PaintTo(QPainter& painter) const;

  // Move and size bookkeeping of the selection.
  void SaveSizerBounds();
  void AfterMoveSize();
  void SetSizing(bool value) { FSizing = value; }
  void SizerSetControl(QObject* Sender);
  void SizerStartMove(QObject* Sender);
  void SizerEndMove(QObject* Sender);
  void SizerStartSize(QObject* Sender);
  void SizerEndSize(QObject* Sender);
  // Selects a segment (or label) as the sizer's control.
  void SelectControl(TLightControl* control, bool allowMove, bool allowResize);
  // WM_DELETEOBJECT: frees the segment, then closes the gap in the chain.
  void DeleteObjectMessage(TCustomDrawingObject* AObject);
  intptr_t Perform(unsigned Msg, intptr_t WParam, intptr_t LParam) override;

  // The view's mouse and keys, in surface coordinates. A press on a handle
  // starts a resize, on a segment or label selects it (and may start a
  // move); the keys go to the focused segment. Each says whether the
  // drawing took the input (a key: whether it was used).
  bool MousePress(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers shift);
  bool MouseMove(const QPoint& pos, Qt::KeyboardModifiers shift);
  bool MouseRelease(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers shift);
  bool KeyPress(int key, Qt::KeyboardModifiers shift);

  void InvalidateArea(const QRect& area) override { emit Invalidated(area); }
  void FocusHost() override { emit FocusRequested(); }

  TNotifyEvent OnSizerSetControl;
  TNotifyEvent OnSizerStartMove;
  TNotifyEvent OnSizerEndMove;
  TNotifyEvent OnSizerStartSize;
  TNotifyEvent OnSizerEndSize;
  TBeforeDeleteObjectEvent OnBeforeDeleteObject;
  TNotifyEvent OnAfterDeleteObject;

 signals:
  // A part of the surface needs painting again.
  void Invalidated(const QRect& area);
  // The surface, or a segment on it, was focused: its view takes the focus.
  void FocusRequested();
  void Resized(const QSize& size);

 private:
  void Fire(const TNotifyEvent& event) { if (event) event(FSizer); }
  // Reads the surface's properties and its segments from parsed text.
  void ReadObjects(const TTextObject& root);

  QRect FOldBounds;
  TControlSizer* FSizer;
  bool FWriting = false;
  bool FSizing = false;
  bool FShowNames = false;
  bool FReadOnly = false;
  QString FFormula;
  TColor FColor = clWhite;
  bool FParentColor = false;
  QSize FSize = QSize(105, 105);
};

class TDrawingSurface : public TCustomDrawingSurface {
  Q_OBJECT
 public:
  using TCustomDrawingSurface::TCustomDrawingSurface;
};

// Chaining: a segment with ShiftToSibling starts where the previous ends.
// Flags 1 walks back from the sizer's control, 2 forward, 3 both.
void ChainObjects(TCustomDrawingSurface* Surface, int Flags);
// Moves the chained followers of the sizer's control by (dx, dy).
void ShiftFollowers(TCustomDrawingSurface* Surface, int dx, int dy);
// Lays the chain again from a segment whose direction changed.
void ChainFromObject(TCustomDrawingSurface* Surface, TCustomDrawingObject* AObject);

// Registers the streamable classes of drawings (done on first use).
void RegisterDrawingClasses();
