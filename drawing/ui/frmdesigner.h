#pragma once
// The drawing designer ("Σχεδιαστής (%s)"): the library of bar shapes is
// drawn here. Segments are taken from a palette (dragged onto the surface,
// or double-clicked to go in at 0,0) and chained to the end of the last
// one; they are selected on the surface or in the object tree and edited,
// with the drawing's length formula, in the property inspector.
//
// TFrmBasicDesigner holds the window and its logic whatever the storage;
// TFrmDBDesigner keeps the drawings in FDrawing.DB through its controller
// TDBDrawingSurcafeController. ShowDrawingDesigner opens it modally.
//
// A drawing chosen in Open is read into a scratch surface first and takes
// the designer's place only when it read without error, so a damaged
// record never replaces (or is saved over) the drawing shown.

#include <QPointer>
#include <QStringList>
#include <functional>

#include "base/forms/fbasic.h"
#include "drawing/drawingsurfacecontroller.h"

class QListWidget;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TDmDrawing;
class TDrawingInspector;
class TDrawingSurfaceView;
class TField;
class TFrmDBDesigner;
class TMainMenu;
class TStatusBar;

// Checks a length formula over the drawing's segment letters and raises
// the formula language's error. The formula language lives above the
// drawing library, so the program installs the check; without one every
// formula is taken as typed.
using TFormulaCheck = std::function<void(const QString& Formula, const QStringList& Letters)>;
TFormulaCheck& DrawingFormulaCheck();

class TFrmBasicDesigner : public TFrmBasic {
  Q_OBJECT
 public:
  explicit TFrmBasicDesigner(QObject* Owner);
  ~TFrmBasicDesigner() override;

  QTreeWidget* ObjTree = nullptr;
  QListWidget* lvPalette = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  TDrawingSurface* DrawingSurface = nullptr;
  TDrawingSurfaceView* DrawingSurfaceView = nullptr;
  TDrawingInspector* DrawingInspector = nullptr;
  QSplitter* Splitter1 = nullptr;  // tree | middle | inspector
  QSplitter* Splitter2 = nullptr;  // palette over surface
  TAction* actNewDrawing = nullptr;
  TAction* actOpenDrawing = nullptr;
  TAction* actSaveDrawing = nullptr;
  TAction* actSaveAsDrawing = nullptr;
  TAction* actDrawingParams = nullptr;

  TDrawingSurfaceController* Controller() const { return FController.get(); }

  // Asks 65230 when the drawing changed: Yes saves (a save-as cancelled
  // stops the caller too, so nothing is lost), No goes on, Cancel stops
  // the caller silently.
  void ConfirmSaveChanges();
  void NewDrawing();
  void OpenDrawing();
  void StoreDrawing(bool IsNew);
  // False when no place to store it was chosen.
  bool SaveDrawing();
  bool SaveDrawingAs();
  void EditDrawingProperties();
  // Inserts the selected palette item's segment (x, y for the first one).
  void InsertPaletteObject(int X, int Y);
  void RebuildObjectTree();
  void ResetSurface();
  // The inspector anew for the selection; KeepRow keeps its current row.
  void BuildInspector(bool KeepRow = false);
  // The segment the inspector shows: the sizer's, or the selected label's.
  TCustomDrawingObject* SelectedObject() const;
  void UpdateCaption();

 protected:
  virtual std::unique_ptr<TDrawingSurfaceController> CreateController() = 0;
  // The drawing chosen in Open has replaced the one shown.
  virtual void DrawingOpened() {}
  void DoCreate() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildLayout();
  TAction* NewAction(const char* Name, const QString& Caption, const QString& Hint, int Image,
                     std::function<void()> Run);
  // A value still in the inspector's editor goes into the drawing before a
  // command works on it; a refused one stops the command.
  void CommitInspector();
  void FormCloseQuery(bool& CanClose);
  void ObjTreeChange();
  void DrawingSurfaceSizerSetControl();
  void DrawingSurfaceBeforeDeleteObject(TCustomDrawingObject* AControl);
  void DrawingSurfaceAfterDeleteObject();
  void DrawingInspectorDataValueChanged(const QString& Property);
  void StartPaletteDrag();
  QTreeWidgetItem* NodeOf(const TCustomDrawingObject* Object) const;

  QString FDesignCaption;
  QTreeWidgetItem* FDeletedNode = nullptr;
  bool FSyncingTree = false;
  std::unique_ptr<TDrawingSurfaceController> FController;
};

// Stores the designer's drawings in FDrawing.DB; DrawingId is the number of
// the drawing shown.
class TDBDrawingSurcafeController : public TDrawingSurfaceController {
 public:
  TDBDrawingSurcafeController(TFrmDBDesigner* Designer, TDrawingSurface* ASurface);

  int DrawingId() const { return FDrawingId; }
  // The drawing picker; the chosen number and whether rows use it wait in
  // PendingId until the designer has read the drawing (AcceptPending).
  bool SelectAndLoad(QString& Stream) override;
  void AcceptPending();
  // The save-as dialog; the number becomes the target of the next store as new.
  bool SelectSaveTarget() override;
  void StoreDocument(const QString& Stream, bool IsNew) override;
  // Rows of measurement sheets that use drawing `Id`.
  static int UsageCount(int Id);

 private:
  TFrmDBDesigner* FDesigner;
  int FDrawingId = 0;
  int FPendingId = 0;
  bool FPendingInUse = false;
  int FTargetId = 0;
};

class TFrmDBDesigner : public TFrmBasicDesigner {
  Q_OBJECT
 public:
  explicit TFrmDBDesigner(QObject* Owner);
  ~TFrmDBDesigner() override;

  TMainMenu* MainMenu1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TDmDrawing* DmDrawing() const { return FDm; }
  TDBDrawingSurcafeController* DBController() const;
  // Fills the Image field with the thumbnail of the drawing shown.
  void RenderThumbnail(TField* Image);

 protected:
  std::unique_ptr<TDrawingSurfaceController> CreateController() override;
  void DrawingOpened() override;
  void GetIniSection(QString& Section) override;
  bool event(QEvent* e) override;

 private:
  TDmDrawing* FDm = nullptr;
};

// The designer, modal, owned by the application.
void ShowDrawingDesigner();
