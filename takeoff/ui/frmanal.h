#pragma once
// The detailed sheet editor ("Πίνακας οπλισμού"): the bar rows of one
// detailed sheet in a multi-select grid, beside it one value panel per
// segment of the current row's bar shape, the drawing picker as a second
// window, the row clipboard, the whole-sheet recalculation with its
// summary, the user values of a row and the print dialogs of the
// reinforcement tables.
//
// The works window opens it with ShowAnalEditor on the sheet it locked and
// learns whether rows were changed. The editor follows its rows module
// through the listener dsFDrQuSuAna (Before handlers run before the
// module's own, After handlers after it):
//   BeforeScroll, BeforePost  StoreVariables: the panels' values into the row
//                             they were built for, once the user changed them
//   AfterScroll               RebuildRow: the row's drawing and panels
//   AfterInsert               the picker comes up for the new row, the
//                             keys staying with the row
//   AfterPost, AfterDelete    the changed flag
//   AfterCancel               the panels are read again
// and the module tells it of a row whose drawing changed (message 16387).

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

#include "base/forms/fbasic.h"
#include "drawing/ui/frmselectdrawing.h"

class QComboBox;
class QScrollArea;
class QToolButton;
class TColumn;
class TDataSet;
class TDataSource;
class TDBMSGrid;
class TDBNavigator;
class TDmAnal;
class TDrawingSurface;
class TEnhClientDataset;
class TEnhDataSource;
class TFraVariable;
class TPopupMenu;
class TSimpleDrawingSurfaceController;
struct TGridCanvas;

// The print dialogs the editor's print menu opens; the reports install
// them. Kind 1 is the summary table per type, 0 the analytic table per
// diameter; IndexName is the rows' current order. Until a hook is set its
// menu item stays disabled.
struct TAnalPrintHooks {
  std::function<void(QWidget* Editor, TDataSet* Sheet, int Kind, const QString& IndexName)> ShowPrintParams;
  std::function<void(QWidget* Editor, TDataSet* Sheet, const QString& IndexName)> ShowLabelsPrintParams;
};
TAnalPrintHooks& AnalPrintHooks();

constexpr unsigned WM_ROWDRAWINGCHANGED = 16387;

class TFrmAnal : public TFrmBasic, public IDrawingPickerHost {
  Q_OBJECT
 public:
  // Sheet: the sheets module's cursor on the sheet (its QsId and Descr).
  TFrmAnal(QObject* Owner, TDataSet* Sheet);
  ~TFrmAnal() override;

  TDmAnal* DmAnal() const { return FDm; }
  TDataSet* Sheet() const { return FSheet; }
  // Rows were posted, deleted, cut or pasted.
  bool Changed() const { return FChanged; }
  const QList<TFraVariable*>& Frames() const { return FFrames; }

  TDBNavigator* DBNavigator1;
  QComboBox* cmbIndexes;
  QToolButton* tlbtnPrint;
  TPopupMenu* pumPrint;
  TPopupMenu* pumAnal;
  TDBMSGrid* dgrAnal;
  QScrollArea* sbVariables;
  TDrawingSurface* DrawingSurface;
  TEnhDataSource* dsFDrQuSuAna;
  TEnhClientDataset* cdsVariables;
  TDataSource* dsVariables;
  TAction* actRecalc;
  TAction* actImage;
  TAction* actCut;
  TAction* actCopy;
  TAction* actPaste;
  TAction* actDelete;
  TAction* actUserValues;
  TAction* actPrintSynopt;
  TAction* actPrintAnal;
  TAction* ActPrintLabels;
  QAction* Labels1;

  // The current row's drawing and panels anew.
  void RebuildRow();
  void LoadRowDrawing();
  void BuildVariableFrames();
  void LoadVariables();
  void SetupVariableFields();
  // The panels' values into the current row when they were built for it and
  // the user changed them (or its drawing) since; the row is recalculated.
  void StoreVariables();
  // The rows in order: 0 entry, 1 row number, 2 drawing, 3 type, 4 thickness.
  void SetOrder(int Item);
  // The AnalIds the actions work on: the marked rows, else the current one.
  QStringList ChosenRows();

  void actCutExecute();
  void actCopyExecute();
  void actPasteExecute();
  void actDeleteExecute();
  void actRecalcExecute();
  void actUserValuesExecute();
  void actImageExecute();
  // The picker on the current row's drawing; only the user's own call
  // (the picture button, the drawing's ellipsis) gives it the focus.
  void ShowRowPicker(bool Activate);
  void dgrAnalEditButtonClick();

  intptr_t Perform(unsigned Msg, intptr_t WParam, intptr_t LParam) override;
  void BeforeDestruction() override;

  // IDrawingPickerHost
  TDataSource* PickerRowSource() const override;
  void PickerReturnFocus() override;
  QRect PickerRowsArea() const override;
  void PickerMoved() override;

 protected:
  bool event(QEvent* e) override;
  void GetIniSection(QString& Section) override;
  std::unique_ptr<TIniFile> OpenPlacementIni() override;
  void DoCreate() override;
  // Without a stored placement on the screen: the lower part of the screen,
  // leaving the drawing picker its share above.
  void LoadPlacement() override;

 private:
  void BuildToolBar();
  void BuildGrid();
  void BuildActions();
  void WireListeners();
  void UpdateActions();
  void FormKeyDown(int& Key);
  void FormKeyPress(QChar& Key);
  void DrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column);
  // Cut or delete of the chosen rows after the question.
  void RemoveRows(bool Cut);
  void FreeFrames();
  bool RowsBrowsing() const;
  bool RowsHaveData() const;
  // The rows the picker lies over at the bottom of the grid stay out of the
  // current row's way; a picker over the toolbar or titles moves away.
  void FollowPicker(bool EditorMoved);
  void QueueFollowPicker(bool EditorMoved);
  bool FFollowQueued = false;
  bool FEditorMoved = false;

  TDataSet* FSheet;
  int FQsId;
  TDmAnal* FDm;
  bool FChanged = false;
  std::unique_ptr<TSimpleDrawingSurfaceController> FController;
  QList<TFraVariable*> FFrames;
  QWidget* FFramesHost = nullptr;
  // The drawing the surface and the panels were built for.
  int FLoadedDrawing = -1;
  QString FLoadedDocument;
  // The row (its AnalId, 0: none) the panels were built for, and whether the
  // user changed their values or the row's drawing since they were built or
  // stored: the panels' values go into that row alone, and only then.
  int FPanelsRow = 0;
  bool FPanelsChanged = false;
  int CurrentRowKey() const;
};

// Shows the editor modally on the sheet and frees it; true when rows were
// posted, deleted, cut or pasted.
bool ShowAnalEditor(QObject* Owner, TDataSet* Sheet);
