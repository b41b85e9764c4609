#pragma once
// The security code dialog: the code typed twice; an empty code, after a
// question, deletes the user's code.

#include <QLabel>
#include <QLineEdit>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

class TFrmPassword : public TForm {
  Q_OBJECT
 public:
  explicit TFrmPassword(QObject* Owner);

  QLabel* Label4;
  QLineEdit* edtPsw1;
  QLabel* Label1;
  QLineEdit* edtPsw2;
  TButton* btnbitOk;
  TButton* btnbitCancel;

  // The accepted code in its stored form (empty: no code).
  const QString& StoredCode() const { return FScrambledCode; }

  void ClearEdits();
  // 65152 when the two differ; an empty code asks 65153 first.
  void AcceptCode();
  void btnbitOkClick();

 private:
  QString FScrambledCode;
};

// Shows the dialog; true with Code := the accepted code in its stored form.
bool ExecutePasswordDialog(QString& Code);
