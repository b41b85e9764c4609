#pragma once
// The notice window: "Παρακαλώ περιμένετε..." with one changing line, shown
// while the program works (the start-up check of the data files). The user
// cannot close it; only CloseNotify does.

#include <QLabel>

#include "platform/vcl/forms.h"

class TFrmNotify : public TForm {
  Q_OBJECT
 public:
  explicit TFrmNotify(QObject* Owner);

  QLabel* Label1;
  QLabel* lblNotify;

  // Sets the wait cursor, replaces the line and paints at once.
  void SetText(const QString& Text);
  // Closes and frees the notice, clears the caller's variable and
  // restores the normal cursor.
  static void CloseNotify(TFrmNotify*& Notify);

  void FormCloseQuery(QObject* Sender, bool& CanClose);

 private:
  bool FCanClose = false;
};

// Shows a notice (modeless) with the text, painted at once.
TFrmNotify* ShowNotify(const QString& Text);
