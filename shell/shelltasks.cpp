#include "shell/shelltasks.h"

#include <QApplication>

#include "base/forms/ueform.h"
#include "drawing/ui/frmdesigner.h"
#include "drawing/ui/frmdrawinggroup.h"
#include "platform/db/serverwait.h"
#include "reports/ui/frmqrpreview.h"
#include "reports/ui/frmlabelsprintparams.h"
#include "reports/ui/frmprintparams.h"
#include "reports/ui/printtextfile.h"
#include "shell/frmmain.h"
#include "shell/frmserverlogin.h"
#include "shell/frmusers.h"
#include "shell/frmwebupdate.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmlocalerga.h"
#include "takeoff/ui/frmqsgroup.h"
#include "takeoff/rowcalc.h"
#include "takeoff/ui/frmtypes.h"

namespace {

void InstallTaskOpeners() {
  std::array<TTaskOpener, kTaskCount>& open = TaskOpeners();
  open[0] = [] { ShowErgaWindow(); };
  open[1] = [] { ShowDrawingDesigner(); };
  open[5] = [] { ShowLocalErgaWindow(); };
  open[6] = [] { ShowAppModalForm<TFrmTypes>(); };
  open[7] = [] { ShowDrawingGroups(); };
  open[8] = [] { ShowUsersWindow(); };
  open[10] = [] { ShowWebUpdateWizard(); };
  open[11] = [] { ShowQrPreview(); };
}

void InstallSheetWindows() {
  SheetWindows().AnalEditor = ShowAnalEditor;
  SheetWindows().QsGroup = ShowQsGroup;
}

void InstallPrintDialogs() {
  TAnalPrintHooks& print = AnalPrintHooks();
  print.ShowPrintParams = [](QWidget* Editor, TDataSet* Sheet, int Kind, const QString& IndexName) {
    ShowPrintParams(Editor, Sheet, Kind, IndexName);
  };
  print.ShowLabelsPrintParams = [](QWidget* Editor, TDataSet* Sheet, const QString& IndexName) {
    ShowLabelsPrintParams(Editor, Sheet, IndexName);
  };
}

}  // namespace

void InstallProgramHooks() {
  // Before the main data module connects: a server login may want a password.
  InstallServerLoginPrompt();
  // The wait cursor while the office server is waited for.
  tvdb::SetServerWaitHook([](bool Waiting) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (Waiting) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  });
  InstallTaskOpeners();
  // The works source cannot change while the works window is open.
  WorksWindowExists() = [] { return ErgaWindow() != nullptr; };
  InstallSheetWindows();
  InstallPrintDialogs();
  InstallQsGroupPrinting();
  // The designer checks a typed formula as the calculation will read it.
  DrawingFormulaCheck() = CheckLengthFormula;
}
