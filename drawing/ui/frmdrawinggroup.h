#pragma once
// The drawing groups window ("Ομάδες σχημάτων"): the named groups that the
// drawing picker filters by in the upper grid, the drawings of the current
// group in the lower one, each chosen through the picker or by its number.
// The rules of both tables are the groups module's. One window at a time,
// modeless.

#include <QSplitter>

#include "base/controls/uedbgrid.h"
#include "base/data/utables.h"
#include "base/forms/fbasic.h"

class TDmDrawingGroup;

class TFrmDrawingGroup : public TFrmBasic {
  Q_OBJECT
 public:
  explicit TFrmDrawingGroup(QObject* Owner);
  ~TFrmDrawingGroup() override;
  void BeforeDestruction() override;

  TDBNavigator* DBNavigator1;
  TEnhDBGrid* EnhDBGrid1;  // groups
  QSplitter* Splitter1;
  TEnhDBGrid* EnhDBGrid2;  // drawings of the current group
  TEnhDataSource* dsFDrGroup;
  TEnhDataSource* dsFDrRel;
  TDmDrawingGroup* DmDrawingGroup() const { return FDm; }

  void EnhDBGrid1Enter(QObject* Sender);
  void EnhDBGrid2Enter(QObject* Sender);
  // The picker on the current member's drawing; the chosen one becomes it.
  void EnhDBGrid2EditButtonClick(QObject* Sender);
  void FormClose(QObject* Sender, TCloseAction& Action);

 protected:
  void GetIniSection(QString& Section) override;
  // What is typed in the grids goes into the records before the question.
  void DefaultCloseQuery(QObject* Sender, bool& CanClose) override;

 private:
  TDmDrawingGroup* FDm;
};

// Makes the window on the first call (owned by the application), then shows
// or restores it.
void ShowDrawingGroups();
// The open window, or null.
TFrmDrawingGroup* DrawingGroupsWindow();
