/*
 * Fills an in-memory client dataset with the sheets of one work, leaving out the excluded ones,
 * shows them in a multi-select grid and hands back the picked QsId texts. The constructor builds
 * the dataset, grid and OK action and then calls FillSheetList, so the list is full before the
 * dialog shows. ShowSelectQS runs the dialog modally and reads Choice only after OK. Choice
 * prefers the grid's selected keys and otherwise falls back to the current row. A double click on
 * a data row adds that row to the selection and then fires OK.
 */
#include "takeoff/ui/frmselectqs.h"

#include <QVBoxLayout>

#include "base/controls/umsgrid.h"
#include "base/data/ddb.h"
#include "base/data/uglo.h"
#include "platform/classes/windowhooks.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/stdctrls.h"
#include "takeoff/ui/takeoffwidgets.h"

TFrmSelectQS::TFrmSelectQS(QObject* Owner, int PreId, const QStringList& ExcludedIds)
    : TEnhanceForm(Owner), FPreId(PreId), FExcludedIds(ExcludedIds) {
  setObjectName(QStringLiteral("FrmSelectQS"));
  SetCaption(QStringLiteral("Επιλογή πολλαπλών επιμετρήσεων"));
  SetPosition(TPosition::poOwnerFormCenter);
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  setSizeGripEnabled(true);
  resize(460, 360);

  cdsQuSu = new TEnhClientDataset(this);
  cdsQuSu->setObjectName(QStringLiteral("cdsQuSu"));
  cdsQuSu->FieldDefs().Add(QStringLiteral("QsId"), ftInteger);
  cdsQuSu->FieldDefs().Add(QStringLiteral("Code"), ftString, 8);
  cdsQuSu->FieldDefs().Add(QStringLiteral("Descr"), ftString, 32);
  cdsQuSu->FieldDefs().Add(QStringLiteral("IsAnal"), ftBoolean);
  // The grid lists rows in this index's order: IsAnal first, then Code, then Descr, with case
  // ignored.
  cdsQuSu->IndexDefs().Add(QStringLiteral("Index0"), QStringLiteral("IsAnal;Code;Descr"), ixCaseInsensitive);
  cdsQuSu->SetIndexName(QStringLiteral("Index0"));
  dsQuSu = new TEnhDataSource(this);
  dsQuSu->setObjectName(QStringLiteral("dsQuSu"));
  dsQuSu->SetDataSet(cdsQuSu);

  aclSelectQS = new TActionList(this);
  aclSelectQS->setObjectName(QStringLiteral("aclSelectQS"));
  actOK = new TAction(aclSelectQS, QStringLiteral("actOK"));
  actOK->SetCaption(QStringLiteral("Επιλογή"));
  actOK->OnExecute = [this](QObject* Sender) { actOKExecute(Sender); };
  actOK->OnUpdate = [this](QObject* Sender) { aclSelectQSUpdate(Sender); };

  auto* layout = new QVBoxLayout(this);
  dgrQS = new TDBMSGrid(this);
  dgrQS->setObjectName(QStringLiteral("dgrQS"));
  // QsId is the key the grid collects for each selected row, and both Choice and the double click
  // rely on it.
  dgrQS->SetBaseField(QStringLiteral("QsId"));
  dgrQS->SetOptions(dgrQS->Options() | dgRowSelect);
  dgrQS->SetReadOnly(true);
  dgrQS->SetAdjustColumnWidth(true);
  dgrQS->SetDataSource(dsQuSu);
  for (const auto& [field, width] : {std::pair{"Code", 95}, std::pair{"Descr", 312}}) {
    TColumn* column = dgrQS->Columns().Add();
    column->SetFieldName(QLatin1String(field));
    column->SetWidth(width);
  }
  dgrQS->OnDblClick = Guard([this](QObject* Sender) { dgrQSDblClick(Sender); });
  layout->addWidget(dgrQS, 1);

  Button1 = NewActionButton(this, "Button1", actOK);
  Button2 = new TButton(this, QStringLiteral("Ακυρο"));
  Button2->setObjectName(QStringLiteral("Button2"));
  AddDialogButtons(layout, Button1, Button2);

  // The list is filled before UpdateActions, so the OK action starts enabled only when at least
  // one sheet is left to pick.
  FillSheetList();
  aclSelectQS->UpdateActions();
}

void TFrmSelectQS::FillSheetList() {
  // Close followed by CreateDataSet rebuilds the dataset empty from the field defs, so a second
  // call drops the old rows.
  cdsQuSu->Close();
  cdsQuSu->CreateDataSet();
  // Display labels are set here because the fields exist only once CreateDataSet has run.
  cdsQuSu->FieldByName(QStringLiteral("Code"))->SetDisplayLabel(QStringLiteral("Κωδικός"));
  cdsQuSu->FieldByName(QStringLiteral("Descr"))->SetDisplayLabel(QStringLiteral("Περιγραφή"));
  std::unique_ptr<TEnhTable> sheets = DmDbMain->NewTable(QStringLiteral("FDrQuSu.DB"), false);
  sheets->SetIndexName(QStringLiteral("IKindPreIdCode"));
  // The range pairs the current project source (0 when there are no globals) with the work, so
  // only that work's sheets are read.
  const QVariantList key{Globals ? Globals->ProjectSource() : 0, FPreId};
  sheets->SetRange(key, key);
  sheets->Open();
  TField* qsId = sheets->FieldByName(QStringLiteral("QsId"));
  TField* code = sheets->FieldByName(QStringLiteral("Code"));
  TField* descr = sheets->FieldByName(QStringLiteral("Descr"));
  for (sheets->First(); !sheets->Eof(); sheets->Next()) {
    // Exclusion compares text exactly: QsId 42 is skipped when ExcludedIds holds "42", but not
    // when it holds "042".
    if (FExcludedIds.contains(QString::number(qsId->AsInteger()))) continue;
    cdsQuSu->Append();
    cdsQuSu->FieldByName(QStringLiteral("QsId"))->SetAsInteger(qsId->AsInteger());
    // Code and description are cut to the field sizes of 8 and 32 characters, so longer texts come
    // out shortened.
    cdsQuSu->FieldByName(QStringLiteral("Code"))->SetAsString(code->AsString().left(8));
    cdsQuSu->FieldByName(QStringLiteral("Descr"))->SetAsString(descr->AsString().left(32));
    cdsQuSu->Post();
  }
  // Moving back to the first row lets Choice, when nothing is selected, return the first sheet.
  // The list is made read only after filling so it cannot be edited.
  cdsQuSu->First();
  cdsQuSu->SetReadOnly(true);
}

QStringList TFrmSelectQS::Choice() const {
  // Selected keys win. With none, a closed or empty list gives an empty result, and otherwise the
  // current row's QsId is the only entry.
  if (!dgrQS->SelectedList().isEmpty()) return dgrQS->SelectedList();
  if (!cdsQuSu->Active() || cdsQuSu->IsEmpty()) return {};
  return {QString::number(cdsQuSu->FieldByName(QStringLiteral("QsId"))->AsInteger())};
}

// OK is enabled only while at least one sheet is listed.
void TFrmSelectQS::aclSelectQSUpdate(QObject*) { actOK->SetEnabled(cdsQuSu->Active() && !cdsQuSu->IsEmpty()); }

void TFrmSelectQS::actOKExecute(QObject*) { SetModalResult(mrOk); }

void TFrmSelectQS::dgrQSDblClick(QObject*) {
  // Only a double click on a data row, and only while nothing is selected.
  if (dgrQS->LastMouseCell().Y < dgrQS->TitleOffset() || !dgrQS->SelectedList().isEmpty()) return;
  // The clicked row's QsId goes into the selection, so Choice returns it when OK closes the
  // dialog.
  QString key;
  dgrQS->GetBaseFieldText(key);
  dgrQS->AddToSelection(key);
  actOK->Execute();
}

bool ShowSelectQS(QObject* Owner, int PreId, QStringList& List) {
  // The incoming List serves as the exclusions. The caller's List is overwritten only after OK.
  TFormPtr<TFrmSelectQS> form(CreateForm<TFrmSelectQS>(Owner, PreId, List));
  if (form->ShowModal() != mrOk) return false;
  List = form->Choice();
  return true;
}
