/*
 * A window for the groups of drawings: the upper grid lists the groups and the lower grid lists
 * each group's member drawings, both fed from tables of a TDmDrawingGroup module that the window
 * creates for itself. One navigator serves whichever grid was entered last. Only one window exists
 * at a time: ShowDrawingGroups creates it on first use, closing frees it, and the destructor
 * clears the pointer. Edits still pending in either table are posted on close query, and the data
 * sources are detached before destruction.
 */
#include "drawing/ui/frmdrawinggroup.h"

#include <QVBoxLayout>

#include "drawing/dmdrawinggroup.h"
#include "drawing/ui/frmselectdrawing.h"

namespace {
// The open window, or null once it has been freed, since the destructor resets it;
// DrawingGroupsWindow returns this pointer.
TFrmDrawingGroup* FrmDrawingGroup = nullptr;
}

TFrmDrawingGroup::TFrmDrawingGroup(QObject* Owner) : TFrmBasic(Owner) {
  setObjectName(QStringLiteral("FrmDrawingGroup"));
  SetCaption(QStringLiteral("Ομάδες σχημάτων"));
  SetPosition(TPosition::poDefault);
  resize(420, 460);

  dsFDrGroup = new TEnhDataSource(this);
  dsFDrGroup->setObjectName(QStringLiteral("dsFDrGroup"));
  dsFDrRel = new TEnhDataSource(this);
  dsFDrRel->setObjectName(QStringLiteral("dsFDrRel"));
  DBNavigator1 = AddNavigator(QStringLiteral("DBNavigator1"), dsFDrGroup);

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  Splitter1 = new QSplitter(Qt::Vertical, ClientArea());
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  layout->addWidget(Splitter1);

  EnhDBGrid1 = new TEnhDBGrid(Splitter1);
  EnhDBGrid1->setObjectName(QStringLiteral("EnhDBGrid1"));
  EnhDBGrid1->SetAdjustColumnWidth(true);
  EnhDBGrid1->SetDataSource(dsFDrGroup);
  EnhDBGrid1->Columns().Add()->SetFieldName(QStringLiteral("Description"));
  EnhDBGrid1->OnEnter = [this](QObject* Sender) { EnhDBGrid1Enter(Sender); };

  EnhDBGrid2 = new TEnhDBGrid(Splitter1);
  EnhDBGrid2->setObjectName(QStringLiteral("EnhDBGrid2"));
  EnhDBGrid2->SetTitleLines(2);
  EnhDBGrid2->SetAdjustColumnWidth(true);
  EnhDBGrid2->SetDataSource(dsFDrRel);
  // Both member columns get an ellipsis button, which opens the drawing picker, and drop-downs of
  // 16 rows.
  const struct {
    const char* Field;
    QString Title;
    int Width;
  } members[] = {{"luId", QStringLiteral("Αριθμός~σχήματος"), 57}, {"luDrawing", QStringLiteral("Σχήμα"), 240}};
  for (const auto& m : members) {
    TColumn* column = EnhDBGrid2->Columns().Add();
    column->SetFieldName(QLatin1String(m.Field));
    column->Title().SetCaption(m.Title);
    column->SetWidth(m.Width);
    column->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    column->SetDropDownRows(16);
  }
  EnhDBGrid2->OnEnter = [this](QObject* Sender) { EnhDBGrid2Enter(Sender); };
  EnhDBGrid2->OnEditButtonClick = [this](QObject* Sender) { EnhDBGrid2EditButtonClick(Sender); };
  Splitter1->addWidget(EnhDBGrid1);
  Splitter1->addWidget(EnhDBGrid2);

  OnClose = [this](QObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

  // The module is created after the grids and data sources, so its tables are bound to the sources
  // only here.
  FDm = CreateComponent<TDmDrawingGroup>(this);
  dsFDrGroup->SetDataSet(FDm->FDrGroup);
  dsFDrRel->SetDataSet(FDm->FDrRel);
}

TFrmDrawingGroup::~TFrmDrawingGroup() {
  // The pointer is cleared only while it still refers to this window.
  if (FrmDrawingGroup == this) FrmDrawingGroup = nullptr;
}

void TFrmDrawingGroup::BeforeDestruction() {
  // What is still typed in the grids goes with the window: freeing the
  // module cancels its tables, which would otherwise collect it.
  dsFDrGroup->SetDataSet(nullptr);
  dsFDrRel->SetDataSet(nullptr);
  TFrmBasic::BeforeDestruction();
}

void TFrmDrawingGroup::GetIniSection(QString& Section) { Section = QStringLiteral("TFrmDrawingGroup"); }

// The shared navigator moves to whichever grid gains focus.
void TFrmDrawingGroup::EnhDBGrid1Enter(QObject*) { DBNavigator1->SetDataSource(dsFDrGroup); }

void TFrmDrawingGroup::EnhDBGrid2Enter(QObject*) { DBNavigator1->SetDataSource(dsFDrRel); }

void TFrmDrawingGroup::EnhDBGrid2EditButtonClick(QObject*) {
  // The current member's drawing number preselects the picker; a cancelled pick leaves the record
  // untouched.
  int number = FDm->FDrRelDrId->AsInteger();
  if (!PickDrawing(this, number)) return;
  TEnhTable* members = FDm->FDrRel;
  // Edit is called only when the table is not already editing or inserting, so a new row stays an
  // insert.
  if (members->State() != dsEdit && members->State() != dsInsert) members->Edit();
  FDm->FDrRelDrId->SetAsInteger(number);
}

void TFrmDrawingGroup::DefaultCloseQuery(QObject* Sender, bool& CanClose) {
  // UpdateRecord moves values still typed in the grids into the records before the base close
  // query runs.
  for (TEnhTable* table : {FDm->FDrGroup, FDm->FDrRel})
    if (table->State() == dsEdit || table->State() == dsInsert) table->UpdateRecord();
  TFrmBasic::DefaultCloseQuery(Sender, CanClose);
}

// caFree frees the window on close, which runs the destructor that clears FrmDrawingGroup.
void TFrmDrawingGroup::FormClose(QObject*, TCloseAction& Action) { Action = TCloseAction::caFree; }

TFrmDrawingGroup* DrawingGroupsWindow() { return FrmDrawingGroup; }

void ShowDrawingGroups() {
  // The window is created once and owned by the application; later calls show the same window
  // again.
  if (!FrmDrawingGroup) FrmDrawingGroup = CreateForm<TFrmDrawingGroup>(static_cast<TApplication*>(Application));
  FrmDrawingGroup->ShowAndRestore();
}
