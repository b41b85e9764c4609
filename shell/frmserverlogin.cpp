/*
 * Builds the dialog that asks for a server login password and installs it as the connection
 * layer's password prompt. The constructor shows the server and the user as plain labels, and
 * shows a bold refusal line only on a repeated ask. OK ends the dialog through the button's own
 * modal result, so no click handler is involved. ExecuteServerLogin runs the dialog modally,
 * copies the password out only on OK and clears the edit in both outcomes;
 * InstallServerLoginPrompt routes tvdb's prompt callback to it.
 */
#include "shell/frmserverlogin.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "base/kernel/ui/kerneldialogs.h"
#include "platform/db/pgdriver.h"
#include "platform/vcl/application.h"
#include "shell/shellwidgets.h"

namespace {
// libpq takes any length; the edit only keeps a typing slip from being huge.
constexpr int kPasswordLength = 128;
}

TFrmServerLogin::TFrmServerLogin(QObject* Owner, const QString& Server, const QString& User, bool Again)
    : TForm(Owner) {
  SetupDialog(this, "FrmServerLogin", QStringLiteral("Σύνδεση με τον διακομιστή"));
  auto* layout = new QVBoxLayout(this);
  lblRefused = new QLabel(QStringLiteral("Ο διακομιστής δεν δέχτηκε τον κωδικό πρόσβασης. Δοκιμάστε ξανά."), this);
  lblRefused->setObjectName(QStringLiteral("lblRefused"));
  QFont bold = lblRefused->font();
  bold.setBold(true);
  lblRefused->setFont(bold);
  // Hidden on a first ask; shown when Again reports that the previous password was refused.
  lblRefused->setVisible(Again);
  layout->addWidget(lblRefused);
  auto* form = new QFormLayout;
  lblServer = new QLabel(Server, this);
  lblServer->setObjectName(QStringLiteral("lblServer"));
  lblUser = new QLabel(User, this);
  lblUser->setObjectName(QStringLiteral("lblUser"));
  lblPassword = new QLabel(QStringLiteral("Κωδικός πρόσβασης:"), this);
  edtPassword = NewEdit(this, "edtPassword", kPasswordLength, true);
  edtPassword->setMinimumWidth(200);
  form->addRow(QStringLiteral("Διακομιστής:"), lblServer);
  form->addRow(QStringLiteral("Χρήστης:"), lblUser);
  form->addRow(lblPassword, edtPassword);
  layout->addLayout(form);
  const TOkCancel buttons = OkCancelButtons(this, "btnbitOk", "btnbitCancel");
  btnbitOk = buttons.Ok;
  btnbitCancel = buttons.Cancel;
  // OK needs no handler: its modal result ends ShowModal, and the caller then reads the edit.
  btnbitOk->SetModalResult(mrOk);
  layout->addLayout(ButtonRow({btnbitOk, btnbitCancel}));
  // The password is the only field to type into, so it gets the focus.
  edtPassword->setFocus();
}

bool ExecuteServerLogin(const QString& Server, const QString& User, QString& Password, bool Again) {
  // The wait cursor of a start must not hide that the program waits for the user.
  SetWaitCursor(false);
  TFormPtr<TFrmServerLogin> dialog(
      CreateForm<TFrmServerLogin>(static_cast<TApplication*>(Application), Server, User, Again));
  const bool ok = dialog->ShowModal() == mrOk;
  // The text is copied only on OK; a cancel leaves the caller's Password as it was.
  if (ok) Password = dialog->edtPassword->text();
  // The edit is cleared on both paths, so the typed text does not stay in the dialog.
  dialog->edtPassword->clear();
  return ok;
}

void InstallServerLoginPrompt() {
  // Every argument is forwarded unchanged; the bool result tells the connection whether a password
  // was given to try.
  tvdb::SetPasswordPrompt([](const QString& Server, const QString& User, QString& Password, bool Again) {
    return ExecuteServerLogin(Server, User, Password, Again);
  });
}
