#pragma once
// The question before the data files are converted: page 0 tells a user
// who is not a supervisor that only supervisors may convert them and offers
// only "Κλείσιμο"; page 1 lets a supervisor go on or stop to take a backup.

#include <QPlainTextEdit>
#include <QStackedWidget>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

class TFrmFileCheck : public TForm {
  Q_OBJECT
 public:
  explicit TFrmFileCheck(QObject* Owner);

  QStackedWidget* nbkFCheck;
  QPlainTextEdit* Memo1;  // page 0
  TButton* btnClose0;
  QPlainTextEdit* Memo2;  // page 1
  TButton* btnContinue;
  TButton* btnClose1;
};

// Shows the dialog on the page, modally; 1 go on, 2 stop.
int ExecuteFileCheck(int Page);
