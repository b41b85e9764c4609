#pragma once
// The login: the user code and security code checked against the users
// file. A successful login runs the start-up check of the data files and
// only then makes the user the program's user; at the maintenance start it
// lets only a supervisor in, without the check.

#include <QLabel>
#include <QLineEdit>

#include "base/controls/uespdbtn.h"
#include "base/data/utables.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

struct TLoginUser;

class TFrmLogin : public TForm {
  Q_OBJECT
 public:
  // Opens the users file (an error leaves the constructor).
  explicit TFrmLogin(QObject* Owner);

  QLabel* Image3;
  QLabel* lblBlack;
  QLabel* lblVersion;
  TEnhSpeedButton* EnhSpeedButton1;
  QLabel* Label3;
  QLineEdit* edtLogName;
  QLabel* Label4;
  QLineEdit* edtPassword;
  TButton* btnBitOk;
  TButton* btnbitCancel;
  TEnhTable* FUsers;

  // The check of the two codes; User is the user found.
  bool CheckPassword(TLoginUser& User);
  void btnBitOkClick();
  void EnhSpeedButton1Click();
  // The text of the information button.
  static QString InfoText();
};

// Shows the login modally; true after a successful login (and, at a normal
// start, a start-up check that went on).
bool ExecuteLogin();
