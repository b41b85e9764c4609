#pragma once
// The password of a login on the office server, asked when the server
// wants one and the user's password file has none. The password goes to
// the connection only: it is never kept, written or shown.

#include <QLabel>
#include <QLineEdit>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

class TFrmServerLogin : public TForm {
  Q_OBJECT
 public:
  // `Again`: the server refused the password given before.
  TFrmServerLogin(QObject* Owner, const QString& Server, const QString& User, bool Again = false);

  QLabel* lblRefused;  // shown when asked again
  QLabel* lblServer;
  QLabel* lblUser;
  QLabel* lblPassword;
  QLineEdit* edtPassword;
  TButton* btnbitOk;
  TButton* btnbitCancel;
};

// Shows the dialog; true with Password := what was typed (the edit is
// cleared), false when cancelled.
bool ExecuteServerLogin(const QString& Server, const QString& User, QString& Password, bool Again = false);

// Makes the server connections of the program ask through the dialog.
void InstallServerLoginPrompt();
