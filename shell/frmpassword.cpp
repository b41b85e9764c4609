/*
 * Asks for a security code twice and turns the accepted code into its stored form. AcceptCode
 * compares the two edits, asks for confirmation of an empty code, converts the code with
 * StoredSecurityCode and only then sets the modal result. ExecutePasswordDialog passes that stored
 * form to its caller.
 */
#include "shell/frmpassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/vcl/application.h"
#include "shell/data/dmusers.h"
#include "shell/shellwidgets.h"

namespace {
constexpr int kCodeLength = 10;
}

TFrmPassword::TFrmPassword(QObject* Owner) : TForm(Owner) {
  SetupDialog(this, "FrmPassword", QStringLiteral("Κωδικός ασφαλείας χρήστη"));
  SetHelpContext(3100);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  Label4 = new QLabel(QStringLiteral("Κωδικός ασφαλείας:"), this);
  edtPsw1 = NewEdit(this, "edtPsw1", kCodeLength, true);
  Label1 = new QLabel(QStringLiteral("Επιβεβαίωση κωδικού ασφαλείας:"), this);
  edtPsw2 = NewEdit(this, "edtPsw2", kCodeLength, true);
  form->addRow(Label4, edtPsw1);
  form->addRow(Label1, edtPsw2);
  layout->addLayout(form);
  const TOkCancel buttons = OkCancelButtons(this, "btnbitOk", "btnbitCancel");
  btnbitOk = buttons.Ok;
  btnbitCancel = buttons.Cancel;
  layout->addLayout(ButtonRow({btnbitOk, btnbitCancel}));
  connect(btnbitOk, &QPushButton::clicked, this, Guard([this] { btnbitOkClick(); }));
  // Both edits start empty.
  ClearEdits();
}

void TFrmPassword::ClearEdits() {
  edtPsw1->clear();
  edtPsw2->clear();
}

void TFrmPassword::btnbitOkClick() { AcceptCode(); }

void TFrmPassword::AcceptCode() {
  // The throw comes before any modal result is set, so the dialog stays open with what was typed.
  if (edtPsw1->text() != edtPsw2->text()) throw Exception(LoadStr(65152));
  // An empty code goes on only after a Yes; a No returns without a modal result, and the user can
  // type again.
  if (edtPsw1->text().isEmpty() && !ConfirmYesNo(LoadStr(65153))) return;
  // The caller receives only this converted form, never the typed text.
  FScrambledCode = StoredSecurityCode(edtPsw1->text());
  SetModalResult(mrOk);
}

bool ExecutePasswordDialog(QString& Code) {
  SetWaitCursor(true);
  TFormPtr<TFrmPassword> dialog(CreateForm<TFrmPassword>(static_cast<TApplication*>(Application)));
  // Cancelling or closing leaves Code untouched and returns false.
  if (dialog->ShowModal() != mrOk) return false;
  Code = dialog->StoredCode();
  return true;
}
