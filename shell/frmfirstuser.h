#pragma once
// The first user of a data folder that has none: a supervisor, with his
// user code, name and security code typed twice. No user or code is built
// into the program.

#include <QLabel>
#include <QLineEdit>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

class TDatabase;

class TFrmFirstUser : public TForm {
  Q_OBJECT
 public:
  TFrmFirstUser(QObject* Owner, TDatabase* Database);

  QLabel* lblInfo;
  QLineEdit* edtLogName;
  QLineEdit* edtName;
  QLineEdit* edtPsw1;
  QLineEdit* edtPsw2;
  TButton* btnbitOk;
  TButton* btnbitCancel;

  // Adds the supervisor; the dialog closes with 1 (also when another
  // program added a user meanwhile, which it says).
  void btnbitOkClick();

 private:
  TDatabase* FDatabase;
};

// When the users file has no user, asks for the first supervisor; false
// when the user cancelled (the program ends).
bool EnsureFirstUser(TDatabase* Database);
