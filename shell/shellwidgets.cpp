/*
 * Builds the widgets the shell's dialogs share: the dialog's window settings, a row of buttons,
 * the OK and cancel pair, and a one-line edit, each made on the given parent.
 */
#include "shell/shellwidgets.h"

void SetupDialog(TForm* Dialog, const char* Name, const QString& Caption) {
  Dialog->setObjectName(QLatin1String(Name));
  Dialog->SetCaption(Caption);
  Dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  Dialog->SetPosition(TPosition::poScreenCenter);
}

QHBoxLayout* ButtonRow(const QList<TButton*>& Buttons, bool Centred) {
  // The row is made without a parent, so the caller must add it to the dialog's layout, which then
  // owns it.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (TButton* b : Buttons) {
    b->setMinimumWidth(85);
    row->addWidget(b);
  }
  // With only the leading stretch the buttons sit at the right; a trailing one splits the spare
  // room evenly, centring them.
  if (Centred) row->addStretch(1);
  return row;
}

TOkCancel OkCancelButtons(QWidget* Dialog, const char* OkName, const char* CancelName) {
  auto* ok = new TButton(Dialog, QStringLiteral("OK"));
  ok->setObjectName(QLatin1String(OkName));
  ok->SetDefault(true);
  auto* cancel = new TButton(Dialog, QStringLiteral("Ακυρο"), mrCancel);
  cancel->setObjectName(QLatin1String(CancelName));
  cancel->SetCancel(true);
  return {ok, cancel};
}

QLineEdit* NewEdit(QWidget* Parent, const char* Name, int MaxLength, bool SecurityCode) {
  auto* edit = new QLineEdit(Parent);
  edit->setObjectName(QLatin1String(Name));
  edit->setMaxLength(MaxLength);
  edit->setMinimumWidth(120);
  if (SecurityCode) edit->setEchoMode(QLineEdit::Password);
  return edit;
}
