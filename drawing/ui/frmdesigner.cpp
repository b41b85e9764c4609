/*
 * Implements the drawing designer window: an object list, a palette of segment kinds, a scrollable
 * drawing surface and the property inspector, with the common behaviour in TFrmBasicDesigner and
 * the database variant in TFrmDBDesigner. Every action first commits a pending inspector edit and
 * stops if that edit is refused. Selection flows from the surface's sizer to the object tree and
 * the inspector, and from the tree back to the surface; FSyncingTree keeps the tree from echoing
 * changes made to it. Loading and saving go through a controller the subclass creates; the
 * database controller keeps a chosen drawing's id pending until the drawing is shown, and writes
 * each drawing as a table record.
 */
#include "drawing/ui/frmdesigner.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/data/ddb.h"
#include "base/data/utables.h"
#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "drawing/dmdrawing.h"
#include "drawing/drawingres.h"
#include "drawing/drawingthumbnail.h"
#include "drawing/ui/drawinginspector.h"
#include "drawing/ui/drawingsurfaceview.h"
#include "drawing/ui/frmparams.h"
#include "drawing/ui/frmrodrawing.h"
#include "drawing/ui/frmsaveasdrawing.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/core/format.h"
#include "platform/db/query.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"

namespace {

// The palette item a drag carries.
const QString kPaletteMime = QStringLiteral("application/x-tavrimeko-palette-item");

// Palette index of the tangent arc: the last of the palette's kinds, which NewPaletteObject turns
// into a TTangentArc.
constexpr int kArcItem = 5;

// Index 4 makes an angle line and kArcItem an arc; any other index makes a plain line, whose
// direction InsertPaletteObject then sets from the same index.
TCustomDrawingObject* NewPaletteObject(int Index, QObject* Owner) {
  if (Index == 4) return new TAngleLineDraw(Owner);
  if (Index == kArcItem) return new TTangentArc(Owner);
  return new TLineDraw(Owner);
}

}  // namespace

// One check shared by every designer, built on first use; BuildInspector calls it only when it
// tests true, passing the formula and the label names of all segments.
TFormulaCheck& DrawingFormulaCheck() {
  static TFormulaCheck check;
  return check;
}

// ---------------------------------------------------------------------------
// TFrmBasicDesigner

TFrmBasicDesigner::TFrmBasicDesigner(QObject* Owner) : TFrmBasic(Owner) {
  SetWaitCursor(true);
  setObjectName(QStringLiteral("FrmBasicDesigner"));
  SetCaption(QStringLiteral("Σχεδιαστής (%s)"));
  SetHelpContext(1200);
  SetKeyPreview(true);
  SetPosition(TPosition::poScreenCenter);
  BuildLayout();
  DrawingSurface->SetShowNames(true);
  // The caption keeps its %s, which UpdateCaption fills with the drawing's name each time.
  FDesignCaption = Caption();
  // Closing goes through FormCloseQuery, which can refuse it.
  OnCloseQuery = [this](QObject*, bool& CanClose) { FormCloseQuery(CanClose); };
}

TFrmBasicDesigner::~TFrmBasicDesigner() {
  // The sizer lets go before the controller and the surface go.
  if (DrawingSurface) DrawingSurface->Sizer()->SetControl(nullptr);
  // The controller, built on the surface, is released here, before the members declared ahead of
  // it.
  FController.reset();
}

// Wraps Run so every action first commits an edit still open in the inspector; when that edit is
// refused, Run never starts.
TAction* TFrmBasicDesigner::NewAction(const char* Name, const QString& Caption, const QString& Hint, int Image,
                                      std::function<void()> Run) {
  auto* a = new TAction(aclFormActions, QString::fromLatin1(Name));
  a->SetCaption(Caption);
  a->SetHint(Hint);
  a->SetImageIndex(Image);
  a->OnExecute = [this, Run](QObject*) {
    CommitInspector();
    Run();
  };
  return a;
}

void TFrmBasicDesigner::CommitInspector() {
  // Abort stops the action here, so nothing runs on a value the inspector refused.
  if (!DrawingInspector->CommitEdit()) Abort();
}

void TFrmBasicDesigner::BuildLayout() {
  actNewDrawing = NewAction("actNewDrawing", QStringLiteral("Νέο"), QStringLiteral("Νέο|Δημιουργία νέου σχεδίου"), 1,
                            [this] { NewDrawing(); });
  actNewDrawing->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_N));
  actOpenDrawing = NewAction("actOpenDrawing", QStringLiteral("Ανοιγμα..."),
                             QStringLiteral("Ανοιγμα|Ανοιγμα υπάρχοντος σχεδίου"), 2, [this] { OpenDrawing(); });
  actOpenDrawing->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_O));
  actSaveDrawing = NewAction("actSaveDrawing", QStringLiteral("Αποθήκευση"),
                             QStringLiteral("Αποθήκευση|Αποθήκευση του τρέχοντος σχεδίου"), 3, [this] { SaveDrawing(); });
  actSaveAsDrawing = NewAction("actSaveAsDrawing", QStringLiteral("Αποθήκευση ως..."),
                               QStringLiteral("Αποθήκευση ως|Αποθήκευση του τρέχοντος σχεδίου με νέο όνομα"), 16,
                               [this] { SaveDrawingAs(); });
  actDrawingParams = NewAction("actDrawingParams", QStringLiteral("Παράμετροι..."),
                               QStringLiteral("Παράμετροι|Ορισμός παραμέτρων σχεδίου"), 17,
                               [this] { EditDrawingProperties(); });
  for (TAction* a : {actNewDrawing, actOpenDrawing, actSaveDrawing, actSaveAsDrawing}) tlbStd->AddButton(a);
  tlbStd->AddSeparator(8);
  tlbStd->AddButton(actDrawingParams);

  auto* client = new QVBoxLayout(ClientArea());
  client->setContentsMargins(0, 0, 0, 0);
  Splitter1 = new QSplitter(Qt::Horizontal, ClientArea());
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  client->addWidget(Splitter1);

  ObjTree = new QTreeWidget(Splitter1);
  ObjTree->setObjectName(QStringLiteral("ObjTree"));
  ObjTree->setHeaderHidden(true);
  ObjTree->setRootIsDecorated(false);
  ObjTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Guard wraps the slot, so an error while selecting is dealt with there and does not leave the
  // slot.
  connect(ObjTree, &QTreeWidget::currentItemChanged, this, Guard([this] { ObjTreeChange(); }));

  Splitter2 = new QSplitter(Qt::Vertical, Splitter1);
  Splitter2->setObjectName(QStringLiteral("Splitter2"));
  Splitter2->setChildrenCollapsible(false);
  lvPalette = new QListWidget(Splitter2);
  lvPalette->setObjectName(QStringLiteral("lvPalette"));
  lvPalette->setViewMode(QListView::IconMode);
  lvPalette->setFlow(QListView::LeftToRight);
  lvPalette->setWrapping(true);
  lvPalette->setResizeMode(QListView::Adjust);
  lvPalette->setMovement(QListView::Static);
  lvPalette->setWordWrap(true);
  lvPalette->setIconSize(QSize(24, 24));
  lvPalette->setGridSize(QSize(92, 70));
  lvPalette->setMinimumHeight(78);
  lvPalette->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Qt's own item drag stays off; eventFilter starts a drag of its own carrying the palette index.
  lvPalette->setDragEnabled(false);
  const QStringList kinds = {DrawingResStr(sDiagonalLine), DrawingResStr(sBackDiagonalLine),
                             DrawingResStr(sHorizontalLine), DrawingResStr(sVerticalLine), DrawingResStr(sAngleLine),
                             DrawingResStr(sTangentArc)};
  for (int i = 0; i < kinds.size(); ++i) {
    auto* item = new QListWidgetItem(kinds[i], lvPalette);
    // Icons come only from the main data module when it exists, so the palette still builds
    // without it; icon i belongs to kind i.
    if (DmDbMain) item->setIcon(DmDbMain->imlPalette->Icon(i));
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  }
  // The viewport, not the list, receives the mouse presses, so the filter that starts drags goes
  // there.
  lvPalette->viewport()->installEventFilter(this);
  // A double-click inserts the current kind at 0,0; the position matters only for the first
  // segment of a drawing.
  connect(lvPalette, &QListWidget::itemDoubleClicked, this, Guard([this] { InsertPaletteObject(0, 0); }));

  ScrollBox1 = new QScrollArea(Splitter2);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  // Not resizable: the view takes the surface's size and the scroll area scrolls over it.
  ScrollBox1->setWidgetResizable(false);
  DrawingSurface = new TDrawingSurface(this);
  DrawingSurface->setObjectName(QStringLiteral("DrawingSurface"));
  DrawingSurfaceView = new TDrawingSurfaceView(DrawingSurface);
  DrawingSurfaceView->setObjectName(QStringLiteral("DrawingSurfaceView"));
  DrawingSurfaceView->setAcceptDrops(true);
  // Drops on the view are handled through the same filter.
  DrawingSurfaceView->installEventFilter(this);
  ScrollBox1->setWidget(DrawingSurfaceView);
  DrawingSurface->OnSizerSetControl = [this](QObject*) { DrawingSurfaceSizerSetControl(); };
  // After a move or a resize the inspector is rebuilt keeping the current row, since Left, Top,
  // Width and Height changed.
  DrawingSurface->OnSizerEndMove = [this](QObject*) { BuildInspector(true); };
  DrawingSurface->OnSizerEndSize = [this](QObject*) { BuildInspector(true); };
  DrawingSurface->OnBeforeDeleteObject = [this](QObject*, TCustomDrawingObject* c) {
    DrawingSurfaceBeforeDeleteObject(c);
  };
  DrawingSurface->OnAfterDeleteObject = [this](QObject*) { DrawingSurfaceAfterDeleteObject(); };

  DrawingInspector = new TDrawingInspector(Splitter1);
  DrawingInspector->setObjectName(QStringLiteral("DrawingInspector"));
  DrawingInspector->Model()->OnDataValueChanged = [this](const QString& p) { DrawingInspectorDataValueChanged(p); };

  // The tree and the inspector's segment category show the longest kind
  // text whole.
  QString longest;
  // Each of the four line kinds is joined with the reverse-direction text and the widest result
  // sets the widths of the tree and the inspector.
  for (int kind : {sDiagonalLine, sBackDiagonalLine, sHorizontalLine, sVerticalLine}) {
    const QString text = DrawingResStr(kind) + DrawingResStr(sReverseDirection);
    if (text.size() > longest.size()) longest = text;
  }
  const int treeWidth = QFontMetrics(ObjTree->font()).horizontalAdvance(longest) + 24;
  QFont bold = DrawingInspector->font();
  bold.setBold(true);
  // Measured in bold, as category captions are, plus three indentation steps for the drawing,
  // segment and label levels.
  const int inspectorWidth = QFontMetrics(bold).horizontalAdvance(longest) + 3 * DrawingInspector->indentation() + 24;
  Splitter2->setStretchFactor(1, 1);
  Splitter2->setSizes({80, 600});
  Splitter1->setStretchFactor(1, 1);
  // The middle pane with the palette and the surface takes the extra width.
  Splitter1->setSizes({treeWidth, 580, inspectorWidth});
  resize(treeWidth + 580 + inspectorWidth, 760);
}

// The controller is made here rather than in the constructor because CreateController is virtual
// and is not dispatched to the subclass while the base constructor runs.
void TFrmBasicDesigner::DoCreate() {
  FController = CreateController();
  FController->NewDocument();
  ResetSurface();
  TFrmBasic::DoCreate();
}

void TFrmBasicDesigner::UpdateCaption() {
  SetCaption(Format(FDesignCaption, {FController->Params()->DrawingName()}));
}

// Returns when there is nothing to save or the user answers No; Cancel, or Yes with a save that
// did not happen, aborts the caller.
void TFrmBasicDesigner::ConfirmSaveChanges() {
  if (!FController->IsModified()) return;
  QString name = FController->Params()->DrawingName();
  if (name.isEmpty()) name = LoadStr(65242);
  const TModalResult answer =
      MessageDialogEx(Format(LoadStr(65230), {name}), TMsgDlgType::mtConfirmation,
                      TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo | TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbYes,
                      TMsgDlgBtn::mbCancel, 0);
  if (answer == mrNo) return;
  // A save that found no place to go stops the caller as Cancel does.
  if (answer != mrYes || !SaveDrawing()) Abort();
}

void TFrmBasicDesigner::NewDrawing() {
  ConfirmSaveChanges();
  // The sizer moves to the surface itself before clearing, so it never keeps a deleted segment.
  DrawingSurface->Sizer()->SetControl(DrawingSurface);
  DrawingSurface->ClearDrawing();
  FController->NewDocument();
  FController->ResetDocument();
  RebuildObjectTree();
  UpdateCaption();
  BuildInspector();
}

void TFrmBasicDesigner::OpenDrawing() {
  ConfirmSaveChanges();
  repaint();
  SetWaitCursor(true);
  QString stream;
  // Nothing chosen: the drawing on show stays as it is.
  if (!FController->SelectAndLoad(stream)) return;
  // A damaged drawing fails here, before anything of the one shown changed.
  {
    // The scratch surface and its reader are destroyed at the closing brace, whether or not
    // reading throws.
    TDrawingSurface scratch;
    TSimpleDrawingSurfaceController reader(&scratch);
    reader.LoadFromStream(stream);
  }
  DrawingSurface->Sizer()->SetControl(DrawingSurface);
  FController->LoadFromStream(stream);
  // The opened drawing now has a place to save to, so Save does not ask for one.
  FController->SetHasTarget(true);
  // Subclass hook; the database designer adopts the pending id and in-use flag here.
  DrawingOpened();
  DrawingSurfaceView->update();
  ResetSurface();
  // For a drawing in use the dialog's answer decides: Cancel starts a new drawing, Yes saves a
  // copy under a new name, any other answer keeps it open.
  if (!FController->InUse()) return;
  switch (ShowRODrawing(this)) {
    case mrCancel:
      NewDrawing();
      break;
    case mrYes:
      SaveDrawingAs();
      break;
    default:
      break;
  }
}

// Does nothing without a target. If storing throws, the header is marked changed so
// ConfirmSaveChanges still asks, and the error goes on to the caller.
void TFrmBasicDesigner::StoreDrawing(bool IsNew) {
  if (!FController->HasTarget()) return;
  QString stream;
  FController->SaveToStream(stream, IsNew);
  try {
    FController->StoreDocument(stream, IsNew);
  } catch (...) {
    // Not stored: the drawing still counts as changed, so it is asked for.
    FController->Params()->SetHeaderChanged(true);
    throw;
  }
}

bool TFrmBasicDesigner::SaveDrawing() {
  // Without a target this falls through to Save As and returns its result.
  if (!FController->HasTarget()) return SaveDrawingAs();
  StoreDrawing(false);
  return true;
}

// The target flag is set before storing, since StoreDrawing does nothing without it, and put back
// as it was if storing fails.
bool TFrmBasicDesigner::SaveDrawingAs() {
  if (!FController->SelectSaveTarget()) return false;
  SetWaitCursor(true);
  const bool hadTarget = FController->HasTarget();
  FController->SetHasTarget(true);
  try {
    StoreDrawing(true);
  } catch (...) {
    FController->SetHasTarget(hadTarget);
    throw;
  }
  UpdateCaption();
  return true;
}

void TFrmBasicDesigner::EditDrawingProperties() {
  if (ShowModalForm<TFrmParams>(this) == mrOk) UpdateCaption();
}

// Needs a selected palette item. X and Y are used only when the drawing is empty.
void TFrmBasicDesigner::InsertPaletteObject(int X, int Y) {
  QListWidgetItem* item = lvPalette->currentItem();
  if (!item || !item->isSelected()) return;
  const int index = lvPalette->row(item);
  const bool first = DrawingSurface->IsDrawingEmpty();
  // An arc cannot start an empty drawing, and no segment is added to a drawing in use.
  if (first && index == kArcItem) throw Exception(LoadStr(65190));
  if (FController->InUse()) throw Exception(LoadStr(65189));
  TControlSizer* sizer = DrawingSurface->Sizer();
  // When a label is selected, the sizer first moves to the control the label names as its
  // FocusControl.
  if (auto* label = qobject_cast<TAngleStaticText*>(sizer->Control())) sizer->SetControl(label->FocusControl());

  TCustomDrawingObject* object = NewPaletteObject(index, DrawingSurface);
  // Kept hidden while it is set up and parented, then shown.
  object->SetVisible(false);
  if (first) object->SetBounds(X, Y, object->Width(), object->Height());
  // For indexes 0 to 3 the palette index is cast straight to TLineDirection, so the palette's
  // first four kinds must stay in that enumeration's order.
  if (auto* line = qobject_cast<TLineDraw*>(object)) line->SetLineDirection(TLineDirection(index));
  if (auto* angle = qobject_cast<TAngleLineDraw*>(object)) angle->SetAngle(45);
  object->SetParent(DrawingSurface);
  object->SetShiftToSibling(true);
  object->SetVisible(true);
  // The node keeps the object pointer in UserRole, which NodeOf and ObjTreeChange read back.
  auto* node = new QTreeWidgetItem(ObjTree, {object->GetKindText()});
  node->setData(0, Qt::UserRole, QVariant::fromValue<QObject*>(object));
  DrawingSurface->SelectControl(object, object->CanMove(), object->CanResize());
  object->SetFocus();
}

// Linear scan of the top-level nodes; null when the object has no node.
QTreeWidgetItem* TFrmBasicDesigner::NodeOf(const TCustomDrawingObject* Object) const {
  for (int i = 0; i < ObjTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = ObjTree->topLevelItem(i);
    if (node->data(0, Qt::UserRole).value<QObject*>() == Object) return node;
  }
  return nullptr;
}

// FSyncingTree keeps ObjTreeChange from selecting anything while the tree is refilled; no node is
// left current.
void TFrmBasicDesigner::RebuildObjectTree() {
  FSyncingTree = true;
  ObjTree->setUpdatesEnabled(false);
  ObjTree->clear();
  for (TCustomDrawingObject* object : DrawingSurface->DrawingObjects()) {
    auto* node = new QTreeWidgetItem(ObjTree, {object->GetKindText()});
    node->setData(0, Qt::UserRole, QVariant::fromValue<QObject*>(object));
  }
  ObjTree->setCurrentItem(nullptr);
  ObjTree->setUpdatesEnabled(true);
  FSyncingTree = false;
}

void TFrmBasicDesigner::ResetSurface() {
  UpdateCaption();
  DrawingSurface->Sizer()->SetControl(DrawingSurface);
  // At least 1280 by 800, or the screen size when that is larger.
  DrawingSurface->resize(std::max(1280, ScreenWidth()), std::max(800, ScreenHeight()));
  RebuildObjectTree();
  BuildInspector();
}

// A selected label counts as its segment; the result is null when the surface itself is selected.
TCustomDrawingObject* TFrmBasicDesigner::SelectedObject() const {
  QObject* control = DrawingSurface->Sizer()->Control();
  if (auto* label = qobject_cast<TAngleStaticText*>(control)) control = label->FocusControl();
  return qobject_cast<TCustomDrawingObject*>(control);
}

// Rebuilds the whole inspector: the drawing category with the formula and, when a segment is
// selected, its category with a label category inside. KeepRow restores the shown row number,
// which lands on the same property when the rows keep their shape.
void TFrmBasicDesigner::BuildInspector(bool KeepRow) {
  if (!FController) return;
  const int row = KeepRow ? DrawingInspector->SelectedRow() : -1;
  const bool inUse = FController->InUse();
  TDrawingInspector* ins = DrawingInspector;
  ins->Clear();
  TInspectorItem* drawing = ins->AddCategory(nullptr, LoadStr(65231));
  // The formula is read-only while the drawing is in use.
  TInspectorItem* formula = ins->AddItem(
      drawing, LoadStr(65200), QStringLiteral("Formula"), TInspectorKind::Text,
      [this] { return DrawingSurface->Formula(); },
      [this](const QVariant& v) {
        const QString text = v.toString();
        // Checked only when the text is not blank and a check is set; a throw from the check
        // leaves the formula unchanged.
        if (!text.trimmed().isEmpty() && DrawingFormulaCheck()) {
          QStringList letters;
          for (TCustomDrawingObject* o : DrawingSurface->DrawingObjects()) letters << o->LabelName();
          DrawingFormulaCheck()(text, letters);
        }
        DrawingSurface->SetFormula(text);
      },
      inUse);
  formula->Hint = LoadStr(65201);

  TCustomDrawingObject* o = SelectedObject();
  if (o) {
    // Each accessor goes through this QPointer, so a row that outlives its segment reads empty and
    // writes nothing.
    QPointer<TCustomDrawingObject> p(o);
    TInspectorItem* segment = ins->AddCategory(drawing, o->GetKindText());
    using K = TInspectorKind;
    // Wraps each getter and setter in the QPointer test and loads the row's caption text.
    auto add = [&](TInspectorItem* category, int caption, const char* property, K kind, std::function<QVariant()> get,
                   std::function<void(const QVariant&)> set, bool readOnly = false, const QStringList& names = {}) {
      ins->AddItem(category, LoadStr(caption), QString::fromLatin1(property), kind,
                   [p, get] { return p ? get() : QVariant(); },
                   [p, set](const QVariant& v) {
                     if (p) set(v);
                   },
                   readOnly, names);
    };
    auto* line = qobject_cast<TLineDraw*>(o);
    auto* angle = qobject_cast<TAngleLineDraw*>(o);
    auto* arc = qobject_cast<TCustomTangentArc*>(o);
    // An angle line gets no DrawBack row.
    if (!angle)
      add(segment, 65202, "DrawBack", K::Boolean, [o] { return o->DrawBack(); },
          [o](const QVariant& v) { o->SetDrawBack(v.toBool()); });
    add(segment, 65203, "ShiftToSibling", K::Boolean, [o] { return o->ShiftToSibling(); },
        [o](const QVariant& v) { o->SetShiftToSibling(v.toBool()); });
    add(segment, 65204, "Left", K::Integer, [o] { return o->Left(); }, [o](const QVariant& v) { o->SetLeft(v.toInt()); });
    add(segment, 65205, "Top", K::Integer, [o] { return o->Top(); }, [o](const QVariant& v) { o->SetTop(v.toInt()); });
    add(segment, 65206, "Width", K::Integer, [o] { return o->Width(); },
        [o](const QVariant& v) { o->SetWidth(v.toInt()); });
    add(segment, 65207, "Height", K::Integer, [o] { return o->Height(); },
        [o](const QVariant& v) { o->SetHeight(v.toInt()); });
    if (line)
      add(segment, 65208, "LineDirection", K::Enumeration, [line] { return int(line->LineDirection()); },
          [line](const QVariant& v) { line->SetLineDirection(TLineDirection(v.toInt())); }, inUse,
          {DrawingResStr(sDiagonalLine), DrawingResStr(sBackDiagonalLine), DrawingResStr(sHorizontalLine),
           DrawingResStr(sVerticalLine)});
    if (angle) {
      add(segment, 65209, "Length", K::Float, [angle] { return angle->Length(); },
          [angle](const QVariant& v) { angle->SetLength(v.toDouble()); });
      add(segment, 65210, "Angle", K::Float, [angle] { return angle->Angle(); },
          [angle](const QVariant& v) { angle->SetAngle(v.toDouble()); });
      add(segment, 65211, "AngleUnits", K::Enumeration, [angle] { return int(angle->AngleUnits()); },
          [angle](const QVariant& v) { angle->SetAngleUnits(TAngleUnits(v.toInt())); }, false,
          {DrawingResStr(sDegrees), DrawingResStr(sRadians)});
    }
    if (arc) {
      add(segment, 65212, "Radius", K::Integer, [arc] { return arc->Radius(); },
          [arc](const QVariant& v) { arc->SetRadius(v.toInt()); });
      add(segment, 65213, "CentralAngle", K::Float, [arc] { return arc->CentralAngle(); },
          [arc](const QVariant& v) { arc->SetCentralAngle(v.toDouble()); });
    }
    // The caption text differs for an arc.
    add(segment, arc ? 65214 : 65215, "Optional", K::Boolean, [o] { return o->Optional(); },
        [o](const QVariant& v) { o->SetOptional(v.toBool()); });
    // The label category sits inside the segment category; its position rows reuse the captions of
    // Left and Top.
    TInspectorItem* label = ins->AddCategory(segment, LoadStr(65184));
    add(label, 65204, "LabelLeft", K::Integer, [o] { return o->LabelLeft(); },
        [o](const QVariant& v) { o->SetLabelLeft(v.toInt()); });
    add(label, 65205, "LabelTop", K::Integer, [o] { return o->LabelTop(); },
        [o](const QVariant& v) { o->SetLabelTop(v.toInt()); });
    // The label name is read-only while the drawing is in use.
    add(label, 65185, "LabelName", K::Text, [o] { return o->LabelName(); },
        [o](const QVariant& v) { o->SetLabelName(v.toString()); }, inUse);
    add(label, 65186, "LabelCaption", K::Text, [o] { return o->LabelCaption(); },
        [o](const QVariant& v) { o->SetLabelCaption(v.toString()); });
    add(label, 65187, "LabelVisible", K::Boolean, [o] { return o->LabelVisible(); },
        [o](const QVariant& v) { o->SetLabelVisible(v.toBool()); });
  }
  ins->EndUpdate();
  // Restored after EndUpdate, so indexBelow walks the expanded rows.
  if (row >= 0) ins->SetSelectedRow(row);
}

// A refused inspector value or a stopped save prompt throws; it is handled here and the window
// stays open.
void TFrmBasicDesigner::FormCloseQuery(bool& CanClose) {
  try {
    CommitInspector();
    ConfirmSaveChanges();
  } catch (const std::exception& e) {
    HandleException(e);
    CanClose = false;
  }
}

void TFrmBasicDesigner::ObjTreeChange() {
  // Ignores changes the designer makes to the tree itself.
  if (FSyncingTree) return;
  QTreeWidgetItem* node = ObjTree->currentItem();
  auto* object = node ? qobject_cast<TCustomDrawingObject*>(node->data(0, Qt::UserRole).value<QObject*>()) : nullptr;
  // Picking the object that is already selected does nothing.
  if (!object || object == DrawingSurface->Sizer()->Control()) return;
  DrawingSurface->SelectControl(object, object->CanMove(), object->CanResize());
}

// The tree follows the sizer's selection without echoing it back, then the inspector is rebuilt
// for the new selection.
void TFrmBasicDesigner::DrawingSurfaceSizerSetControl() {
  FSyncingTree = true;
  ObjTree->setCurrentItem(NodeOf(SelectedObject()));
  FSyncingTree = false;
  BuildInspector();
}

// Throwing refuses deleting a segment of a drawing in use; otherwise its node is kept to be
// removed once the object is gone.
void TFrmBasicDesigner::DrawingSurfaceBeforeDeleteObject(TCustomDrawingObject* AControl) {
  if (FController && FController->InUse()) throw Exception(LoadStr(65188));
  FDeletedNode = NodeOf(AControl);
}

void TFrmBasicDesigner::DrawingSurfaceAfterDeleteObject() {
  // Deleting a QTreeWidgetItem takes it out of the tree; deleting null does nothing.
  delete FDeletedNode;
  FDeletedNode = nullptr;
}

// Every change updates the handles and repaints. A change of direction or DrawBack also changes
// the kind text, so the segment's category and its tree node are renamed.
void TFrmBasicDesigner::DrawingInspectorDataValueChanged(const QString& Property) {
  DrawingSurface->Sizer()->UpdateHandles();
  DrawingSurfaceView->update();
  if (Property != QLatin1String("LineDirection") && Property != QLatin1String("DrawBack")) return;
  TCustomDrawingObject* o = SelectedObject();
  if (!o) return;
  const auto& categories = DrawingInspector->Model()->Root()->Children;
  // The segment category is the last child of the first top-level category, as BuildInspector adds
  // it after the formula.
  if (!categories.empty() && !categories.front()->Children.empty())
    DrawingInspector->SetCaption(categories.front()->Children.back().get(), o->GetKindText());
  if (QTreeWidgetItem* node = NodeOf(o)) node->setText(0, o->GetKindText());
}

// The drag carries the palette row as text; exec returns only when the drop is done or cancelled.
void TFrmBasicDesigner::StartPaletteDrag() {
  QListWidgetItem* item = lvPalette->currentItem();
  if (!item) return;
  auto* mime = new QMimeData;
  mime->setData(kPaletteMime, QByteArray::number(lvPalette->row(item)));
  auto* drag = new QDrag(lvPalette);
  drag->setMimeData(mime);
  drag->setPixmap(item->icon().pixmap(24, 24));
  drag->exec(Qt::CopyAction);
}

bool TFrmBasicDesigner::eventFilter(QObject* watched, QEvent* e) {
  // Events may arrive before BuildLayout has made these widgets.
  if (!lvPalette || !DrawingSurfaceView) return TFrmBasic::eventFilter(watched, e);
  if (watched == lvPalette->viewport() && e->type() == QEvent::MouseButtonPress) {
    // A press on an item selects it and starts dragging it at once.
    auto* me = static_cast<QMouseEvent*>(e);
    QListWidgetItem* item = lvPalette->itemAt(me->position().toPoint());
    if (item && me->button() == Qt::LeftButton) {
      lvPalette->setCurrentItem(item);
      // Deferred so the press is handled first; the drag starts only if the left button is still
      // down when the timer fires.
      QTimer::singleShot(0, this, Guard([this] {
                           if (QApplication::mouseButtons() & Qt::LeftButton) StartPaletteDrag();
                         }));
    }
  } else if (watched == DrawingSurfaceView) {
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* de = static_cast<QDragMoveEvent*>(e);
        // Only palette drags are accepted; any other drag gets the normal handling.
        if (de->mimeData()->hasFormat(kPaletteMime)) {
          de->acceptProposedAction();
          return true;
        }
        break;
      }
      case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(e);
        if (!de->mimeData()->hasFormat(kPaletteMime)) break;
        const QPoint at = de->position().toPoint();
        // The row the drag carried is made current again, then inserted at the drop point.
        const int index = de->mimeData()->data(kPaletteMime).toInt();
        de->acceptProposedAction();
        Guard([this, at, index] {
          lvPalette->setCurrentRow(index);
          InsertPaletteObject(at.x(), at.y());
        })();
        return true;
      }
      default:
        break;
    }
  }
  return TFrmBasic::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------
// TDBDrawingSurcafeController

TDBDrawingSurcafeController::TDBDrawingSurcafeController(TFrmDBDesigner* Designer, TDrawingSurface* ASurface)
    : TDrawingSurfaceController(ASurface), FDesigner(Designer) {}

// Counts the rows that refer to this drawing; any count above zero marks the drawing in use.
int TDBDrawingSurcafeController::UsageCount(int Id) {
  TQuery count;
  count.SetDatabase(DmDbMain->dbMain);
  count.SetSQLText(QStringLiteral("select count(*) from FDrQuSuAna where DrawingId = :DrawingId"));
  count.ParamByName(QStringLiteral("DrawingId")).SetValue(Id);
  count.Open();
  return count.Fields(0)->AsInteger();
}

bool TDBDrawingSurcafeController::SelectAndLoad(QString& Stream) {
  int number = 0;
  if (!SelectDrawing(FDesigner, Stream, number)) return false;
  // Held as pending until the drawing is shown; AcceptPending adopts them, so a load that fails
  // keeps the old id.
  FPendingId = number;
  FPendingInUse = UsageCount(number) > 0;
  return true;
}

void TDBDrawingSurcafeController::AcceptPending() {
  FDrawingId = FPendingId;
  SetInUse(FPendingInUse);
}

bool TDBDrawingSurcafeController::SelectSaveTarget() {
  int number = 0;
  if (!ShowSaveAsDrawing(FDesigner, number)) return false;
  FTargetId = number;
  return true;
}

void TDBDrawingSurcafeController::StoreDocument(const QString& Stream, bool IsNew) {
  TDmDrawing* dm = FDesigner->DmDrawing();
  TEnhTable* table = dm->fDrawing;
  // A new save uses the chosen target's id, a plain save the current drawing's id.
  const int id = IsNew ? FTargetId : FDrawingId;
  // Another program may have added or removed drawings meanwhile.
  table->Refresh();
  // An existing record is overwritten and a new id appended; a plain save whose record has
  // vanished is an error.
  if (table->FindKey({id})) {
    table->Edit();
  } else if (IsNew) {
    table->Append();
  } else {
    throw Exception(DrawingResStr(sRecordNotFound));
  }
  try {
    dm->fDrawingID->SetAsInteger(id);
    // The description keeps at most the first 20 characters of the name.
    dm->fDrawingDescription->SetAsString(Params()->DrawingName().left(20));
    dm->fDrawingData->SetAsString(Stream);
    table->Post();
  } catch (...) {
    // Cancel drops the half-written record before the error goes on.
    table->Cancel();
    throw;
  }
  // The id becomes the current drawing's only after a successful post.
  FDrawingId = id;
}

// ---------------------------------------------------------------------------
// TFrmDBDesigner

TFrmDBDesigner::TFrmDBDesigner(QObject* Owner) : TFrmBasicDesigner(Owner) {
  setObjectName(QStringLiteral("FrmDBDesigner"));
  MainMenu1 = new TMainMenu(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  layout()->setMenuBar(MainMenu1);
  QMenu* drawing = MainMenu1->AddMenu(QStringLiteral("Σχέδιο"));
  drawing->addAction(actNewDrawing);
  drawing->addAction(actOpenDrawing);
  drawing->addSeparator();
  drawing->addAction(actSaveDrawing);
  drawing->addAction(actSaveAsDrawing);
  drawing->addSeparator();
  drawing->addAction(actDrawingParams);
  drawing->addSeparator();
  drawing->addAction(actClose);
  StatusBar1 = new TStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->SetSimplePanel(true);
  layout()->addWidget(StatusBar1);

  FDm = new TDmDrawing(this);
  // Lets the data module ask for a thumbnail of the drawing being stored.
  FDm->OnThumbnailRequest = [this](TField* image) { RenderThumbnail(image); };
  FDm->fDrawing->Open();
}

TFrmDBDesigner::~TFrmDBDesigner() = default;

std::unique_ptr<TDrawingSurfaceController> TFrmDBDesigner::CreateController() {
  return std::make_unique<TDBDrawingSurcafeController>(this, DrawingSurface);
}

TDBDrawingSurcafeController* TFrmDBDesigner::DBController() const {
  // The static_cast holds because CreateController always makes this type.
  return static_cast<TDBDrawingSurcafeController*>(Controller());
}

void TFrmDBDesigner::DrawingOpened() { DBController()->AcceptPending(); }

void TFrmDBDesigner::GetIniSection(QString& Section) { Section = QStringLiteral("TFrmDBDesigner"); }

void TFrmDBDesigner::RenderThumbnail(TField* Image) {
  // An empty bitmap clears the field instead of storing nothing.
  const QByteArray bitmap = DrawingThumbnail(*DrawingSurface);
  if (bitmap.isEmpty())
    Image->Clear();
  else
    Image->SetAsBytes(bitmap);
}

bool TFrmDBDesigner::event(QEvent* e) {
  // The hints of the actions under the mouse go to the status bar.
  if (e->type() == QEvent::StatusTip && StatusBar1) {
    StatusBar1->SetSimpleText(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return TFrmBasicDesigner::event(e);
}

void ShowDrawingDesigner() { ShowAppModalForm<TFrmDBDesigner>(); }
