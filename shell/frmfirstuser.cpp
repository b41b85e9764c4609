/*
 * Asks for the first supervisor when the users file is empty. EnsureFirstUser shows the dialog
 * only in that case and reports whether it closed with mrOk. OK checks the fields and then calls
 * AddFirstSupervisor. When another program has added a user in the meantime, a notice says so and
 * the dialog still closes with mrOk, so the login goes on with that user.
 */
#include "shell/frmfirstuser.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/vcl/application.h"
#include "shell/data/dmusers.h"
#include "shell/shellimages.h"
#include "shell/shellwidgets.h"

TFrmFirstUser::TFrmFirstUser(QObject* Owner, TDatabase* Database) : TForm(Owner), FDatabase(Database) {
  SetupDialog(this, "FrmFirstUser", QStringLiteral("Πρώτος χρήστης της εφαρμογής"));
  setWindowIcon(ProgramIcon());
  auto* layout = new QVBoxLayout(this);
  lblInfo = new QLabel(QStringLiteral("Ο κατάλογος δεδομένων δεν έχει ακόμη χρήστες.\n"
                                      "Ορίστε τον πρώτο χρήστη της εφαρμογής, που θα είναι Supervisor."),
                       this);
  lblInfo->setWordWrap(true);
  layout->addWidget(lblInfo);
  auto* form = new QFormLayout;
  edtLogName = NewEdit(this, "edtLogName", 10);
  edtName = NewEdit(this, "edtName", 30);
  edtPsw1 = NewEdit(this, "edtPsw1", 10, true);
  edtPsw2 = NewEdit(this, "edtPsw2", 10, true);
  form->addRow(QStringLiteral("Κωδικός χρήστη:"), edtLogName);
  form->addRow(QStringLiteral("Ονοματεπώνυμο:"), edtName);
  form->addRow(QStringLiteral("Κωδικός ασφαλείας:"), edtPsw1);
  form->addRow(QStringLiteral("Επιβεβαίωση κωδικού ασφαλείας:"), edtPsw2);
  layout->addLayout(form);
  const TOkCancel buttons = OkCancelButtons(this, "btnbitOk", "btnbitCancel");
  btnbitOk = buttons.Ok;
  btnbitCancel = buttons.Cancel;
  layout->addLayout(ButtonRow({btnbitOk, btnbitCancel}));
  // Only OK has a handler here.
  connect(btnbitOk, &QPushButton::clicked, this, Guard([this] { btnbitOkClick(); }));
}

void TFrmFirstUser::btnbitOkClick() {
  // Each failed check throws before SetModalResult, so the dialog stays open. The user code is
  // checked after trimming, but it is passed on as typed.
  if (edtLogName->text().trimmed().isEmpty()) {
    edtLogName->setFocus();
    throw Exception(QStringLiteral("Δώστε τον κωδικό χρήστη"));
  }
  // The codes are compared before the emptiness check, so two empty fields pass here and are
  // stopped by the next check.
  if (edtPsw1->text() != edtPsw2->text()) throw Exception(LoadStr(65152));
  if (edtPsw1->text().isEmpty()) {
    edtPsw1->setFocus();
    throw Exception(QStringLiteral("Ο πρώτος χρήστης χρειάζεται κωδικό ασφαλείας"));
  }
  SetWaitCursor(true);
  // false means a user already existed, so no supervisor was added.
  if (!AddFirstSupervisor(FDatabase, edtLogName->text(), edtName->text(), edtPsw1->text()))
    MessageOk(QStringLiteral("Στο μεταξύ ορίστηκε χρήστης από άλλο σταθμό εργασίας· "
                             "μπείτε στην εφαρμογή με τα στοιχεία εκείνου του χρήστη."),
              TMsgDlgType::mtInformation);
  SetModalResult(mrOk);
}

bool EnsureFirstUser(TDatabase* Database) {
  // With a user present, the dialog is never shown.
  if (HasUsers(Database)) return true;
  TFormPtr<TFrmFirstUser> dialog(CreateForm<TFrmFirstUser>(static_cast<TApplication*>(Application), Database));
  return dialog->ShowModal() == mrOk;
}
