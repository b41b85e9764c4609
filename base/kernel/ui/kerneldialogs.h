#pragma once
// The kernel's dialogs: the wait cursor, message and confirmation dialogs,
// the file dialog and enabling a control with its colour.

#include <QString>
#include <QVariantList>

#include "platform/vcl/dialogs.h"

class QWidget;

// Shows the hourglass at once (Wait) or the normal cursor. The hourglass
// goes away by itself once control is back in the event loop, so a caller
// in a long loop calls it again after each step and with false at the end.
void SetWaitCursor(bool Wait);

// Message dialog with a chosen default and cancel button; see dialogs.h.
TModalResult MessageDialogEx(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                             TMsgDlgBtn DefaultButton, TMsgDlgBtn CancelButton, int HelpCtx);
// Marks one push button of a message dialog as default and/or cancel
// button; true when it became the default button.
bool ApplyDialogButtons(TButton* Button, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton,
                        TMsgDlgBtn CancelButton);
bool ConfirmYesNo(const QString& Msg);
bool ConfirmDefault(const QString& Msg, bool DefaultYes);
bool ConfirmFmt(const QString& Fmt, const QVariantList& Args);
bool ConfirmDefaultFmt(const QString& Fmt, const QVariantList& Args, bool DefaultYes);
TModalResult MessageOk(const QString& Msg, TMsgDlgType DlgType);
TModalResult MessageOkFmt(const QString& Fmt, const QVariantList& Args, TMsgDlgType DlgType);

// Open or save file dialog; Filter in the "Description|pattern;pattern|..."
// form. On confirmation FileName becomes the chosen full path.
bool ExecuteFileDialog(QString& FileName, const QString& Filter, const QString& DefaultExt, bool Save,
                       const QString& InitialDir, const QString& Title);

// Enables or disables a control and gives an input control the colour of
// button faces while it is disabled.
void EnableWithColor(QWidget* Control, bool Enabled);
