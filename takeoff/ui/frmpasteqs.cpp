/*
 * Builds the paste dialog for a copied sheet: two edits for the new sheet's code and description,
 * and an OK action that is enabled only while both edits hold text. OK first calls
 * CheckNewSheetCode for the typed code in work FPreId. The modal result is set only if that call
 * returns, so a check that throws leaves the dialog open. ShowPasteQsDialog fills in the copied
 * description, runs the dialog modally and hands both edits back only on OK.
 */
#include "takeoff/ui/frmpasteqs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/kernel/ui/kerneldialogs.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/stdctrls.h"
#include "takeoff/dmxmlstreamer.h"
#include "takeoff/ui/takeoffwidgets.h"

TFrmPasteQs::TFrmPasteQs(QObject* Owner, int PreId, int QsId) : TEnhanceForm(Owner), FPreId(PreId), FQsId(QsId) {
  setObjectName(QStringLiteral("FrmPasteQs"));
  SetCaption(QStringLiteral("Επικόλληση επιμέτρησης"));
  SetPosition(TPosition::poOwnerFormCenter);
  aclPaste = new TActionList(this);
  aclPaste->setObjectName(QStringLiteral("aclPaste"));
  actOK = new TAction(aclPaste, QStringLiteral("actOK"));
  actOK->SetCaption(QStringLiteral("OK"));
  // OnUpdate re-checks the two edits, so typing into or clearing either one turns OK on or off.
  actOK->OnUpdate = [this](QObject* s) { actOKUpdate(s); };
  actOK->OnExecute = [this](QObject* s) { actOKExecute(s); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  auto* grid = new QGridLayout;
  Label1 = NewLabel(this, "Label1", QStringLiteral("Νέος κωδικός"));
  edtCode = NewEdit(this, "edtCode", 8);
  Label2 = NewLabel(this, "Label2", QStringLiteral("Νέα περιγραφή"));
  edtDescr = NewEdit(this, "edtDescr", 32);
  edtDescr->setMinimumWidth(260);
  Label1->setBuddy(edtCode);
  Label2->setBuddy(edtDescr);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(edtCode, 0, 1, Qt::AlignLeft);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(edtDescr, 1, 1);
  edtCode->setFixedWidth(110);
  layout->addLayout(grid);
  layout->addSpacing(8);
  btnOK = NewActionButton(this, "btnOK", actOK);
  btnCancel = new TButton(this, QStringLiteral("Ακυρο"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  AddDialogButtons(layout, btnOK, btnCancel);
  MakeFixedDialog(this);
  // Called once by hand so that OK starts disabled, before any update pass runs.
  actOKUpdate(actOK);
  edtCode->setFocus();
}

void TFrmPasteQs::actOKUpdate(QObject*) {
  actOK->SetEnabled(!edtCode->text().isEmpty() && !edtDescr->text().isEmpty());
}

void TFrmPasteQs::actOKExecute(QObject*) {
  // An exception from the check skips SetModalResult, and the dialog stays up with the user's
  // input.
  CheckNewSheetCode(FPreId, edtCode->text());
  SetModalResult(mrOk);
}

bool ShowPasteQsDialog(int PreId, int QsId, QString& Descr, QString& Code) {
  TFormPtr<TFrmPasteQs> form(CreateForm<TFrmPasteQs>(Application, PreId, QsId));
  form->edtDescr->setText(Descr);
  // On cancel, Descr and Code keep the values the caller passed.
  if (form->ShowModal() != mrOk) return false;
  // Only on OK are both edits copied back, while the form is still held by TFormPtr.
  Code = form->edtCode->text();
  Descr = form->edtDescr->text();
  return true;
}
