#pragma once
// Small pieces the shell's dialogs share.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QList>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

// A dialog window centred on the screen, with a title bar and a close box.
void SetupDialog(TForm* Dialog, const char* Name, const QString& Caption);
// A row of buttons (each at least 85 pixels wide), at the right or centred.
QHBoxLayout* ButtonRow(const QList<TButton*>& Buttons, bool Centred = false);

// A one-line edit of at most MaxLength characters; a security code's is
// masked.
QLineEdit* NewEdit(QWidget* Parent, const char* Name, int MaxLength, bool SecurityCode = false);

// The OK button (the default) and the "Ακυρο" button (the cancel button,
// modal result 2) of a dialog.
struct TOkCancel {
  TButton* Ok;
  TButton* Cancel;
};
TOkCancel OkCancelButtons(QWidget* Dialog, const char* OkName, const char* CancelName);
