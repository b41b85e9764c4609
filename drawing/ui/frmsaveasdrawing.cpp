/*
 * Builds the save-as dialog over its own drawing data module: a navigator and a read-only grid of
 * the stored drawings (ID and Description), and a number edit for the new drawing number. OK is
 * enabled only while the number is positive. On execute it looks the number up in a clone of the
 * drawings table and asks before reusing an existing number. ShowSaveAsDrawing runs the dialog
 * modally and gives back the entered number on OK.
 */
#include "drawing/ui/frmsaveasdrawing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/controls/uedbgrid.h"
#include "base/controls/uedit.h"
#include "base/data/utables.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "drawing/dmdrawing.h"
#include "drawing/ui/dialogbuttons.h"
#include "drawing/ui/frmdesigner.h"
#include "platform/vcl/dbctrls.h"

TFrmSaveAsDrawing::TFrmSaveAsDrawing(QObject* Owner) : TEnhanceForm(Owner) {
  // Only a database designer may own the dialog; with any other owner, construction fails.
  CheckOwnerClass<TFrmDBDesigner>(Owner, "TFrmSaveAsDrawing");
  setObjectName(QStringLiteral("FrmSaveAsDrawing"));
  SetCaption(QStringLiteral("Αποθήκευση σχεδίου ως..."));
  SetPosition(TPosition::poOwnerFormCenter);
  FDm = new TDmDrawing(this);
  dsDrawing = new TEnhDataSource(this);
  dsDrawing->setObjectName(QStringLiteral("dsDrawing"));

  aclActions = new TActionList(this);
  actOK = new TAction(aclActions, QStringLiteral("actOK"));
  actOK->SetCaption(QStringLiteral("OK"));
  actOK->OnExecute = [this](QObject*) { actOKExecute(); };
  // Re-evaluated on each change of the edit (OnChange calls Update) and once after construction,
  // so a zero or empty number keeps OK disabled.
  actOK->OnUpdate = [this](QObject*) { actOK->SetEnabled(edtId->GetValue() > 0); };

  auto* layout = new QVBoxLayout(this);
  DBNavigator1 = new TDBNavigator(this);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  DBNavigator1->SetVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                   TNavigateBtn::nbLast, TNavigateBtn::nbRefresh});
  DBNavigator1->SetDataSource(dsDrawing);
  auto* navigatorRow = new QHBoxLayout;
  navigatorRow->addWidget(DBNavigator1);
  navigatorRow->addStretch(1);
  layout->addLayout(navigatorRow);
  dgrDrawing = new TEnhDBGrid(this);
  dgrDrawing->setObjectName(QStringLiteral("dgrDrawing"));
  dgrDrawing->SetReadOnly(true);
  // Whole-row selection with editing switched off, so the grid is only for looking up existing
  // numbers.
  TDBGridOptions options = dgrDrawing->Options() | dgRowSelect | dgAlwaysShowSelection;
  options.setFlag(dgEditing, false);
  dgrDrawing->SetOptions(options);
  dgrDrawing->SetTitleLines(2);
  dgrDrawing->Columns().Add()->SetFieldName(QStringLiteral("ID"));
  dgrDrawing->Columns().Add()->SetFieldName(QStringLiteral("Description"));
  dgrDrawing->Columns()[0]->SetWidth(64);
  dgrDrawing->Columns()[1]->SetWidth(184);
  dgrDrawing->setMinimumSize(300, 220);
  layout->addWidget(dgrDrawing, 1);
  auto* numberRow = new QHBoxLayout;
  Label1 = new QLabel(QStringLiteral("Νέος αριθμός σχεδίου"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  edtId = new TNumEdit(this);
  edtId->setObjectName(QStringLiteral("edtId"));
  // Whole numbers only: small-integer field type with no decimals.
  edtId->SetFieldType(TEditFieldType::eftSmallInt);
  edtId->SetDecimals(0);
  edtId->SetAlignment(Qt::AlignRight);
  edtId->SetValue(0);
  edtId->setMaximumWidth(90);
  edtId->OnChange = [this](QObject*) { actOK->Update(); };
  Label1->setBuddy(edtId);
  numberRow->addWidget(Label1);
  numberRow->addWidget(edtId);
  numberRow->addStretch(1);
  layout->addLayout(numberRow);
  Button1 = NewActionButton(this, "Button1", actOK);
  Button1->SetDefault(true);
  Button2 = new TButton(this, QStringLiteral("Ακυρο"), mrCancel);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->SetCancel(true);
  AddButtonRow(layout, {Button1, Button2});
  actOK->Update();
  SetActiveControl(edtId);

  // The data is bound only after every control exists; Last then moves to the table's final
  // record, so the grid opens at its end.
  dgrDrawing->SetDataSource(dsDrawing);
  dsDrawing->SetDataSet(FDm->fDrawing);
  FDm->fDrawing->Open();
  FDm->fDrawing->Last();
}

TFrmSaveAsDrawing::~TFrmSaveAsDrawing() = default;

void TFrmSaveAsDrawing::actOKExecute() {
  const int number = edtId->GetAsInteger();
  if (number <= 0) return;
  // The lookup runs on a clone so that the grid's current record does not move; the unique_ptr
  // releases the clone at the end of the statement.
  const bool exists = std::unique_ptr<TEnhTable>(CloneTable(FDm->fDrawing))->FindKey({number});
  // An existing number needs confirmation through message 65192, formatted with the number;
  // declining leaves the dialog open for another number.
  if (exists && !ConfirmDefaultFmt(LoadStr(65192), {number}, false)) return;
  SetModalResult(mrOk);
}

bool ShowSaveAsDrawing(QObject* Owner, int& Number) {
  TFormPtr<TFrmSaveAsDrawing> form(CreateForm<TFrmSaveAsDrawing>(Owner));
  if (form->ShowModal() != mrOk) return false;
  // Read after ShowModal while the form still exists; it is the same positive number that
  // actOKExecute accepted.
  Number = form->edtId->GetAsInteger();
  return true;
}
