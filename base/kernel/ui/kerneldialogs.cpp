/*
 * Wraps the platform's message-dialog factory and file prompt in the kernel's call forms, and
 * keeps at most one override wait cursor. MessageDialogEx builds a dialog, then lets
 * ApplyDialogButtons mark each of its buttons by comparing modal results. The Confirm and Message
 * helpers format their text with Format and go through ConfirmYesNo, ConfirmDefault or MessageOk.
 * A file-level flag holds whether the wait cursor is shown, and SetWaitCursor and the restore
 * callback share it.
 */
#include "base/kernel/ui/kerneldialogs.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>

#include "base/kernel/messages.h"
#include "platform/core/format.h"

// ---------------------------------------------------------------------------
// Wait cursor

namespace {
// Qt stacks override cursors; this flag keeps at most one pushed, so one restore undoes it.
bool WaitCursorShown = false;

void RestoreWaitCursor() {
  if (!WaitCursorShown) return;
  WaitCursorShown = false;
  QApplication::restoreOverrideCursor();
}
}  // namespace

void SetWaitCursor(bool Wait) {
  // A plain QCoreApplication has no cursor to change, so both directions then do nothing.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (!Wait) {
    RestoreWaitCursor();
    return;
  }
  if (WaitCursorShown) return;
  WaitCursorShown = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The normal cursor comes back as soon as the event loop runs again.
  QTimer::singleShot(0, qApp, &RestoreWaitCursor);
}

// ---------------------------------------------------------------------------
// Dialogs

bool ApplyDialogButtons(TButton* Button, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton,
                        TMsgDlgBtn CancelButton) {
  const bool hasDefault = Buttons.testFlag(DefaultButton);
  const bool hasCancel = Buttons.testFlag(CancelButton);
  // Clearing first undoes what the dialog set; a flag whose button is not among Buttons is left as
  // it is.
  if (hasDefault) Button->SetDefault(false);
  if (hasCancel) Button->SetCancel(false);
  bool result = false;
  for (TMsgDlgBtn kind : MsgDlgBtnKinds) {
    // Buttons are matched to kinds by their modal result, not by their caption.
    if (ModalResultOf(kind) != Button->ModalResult()) continue;
    if (hasDefault && kind == DefaultButton) {
      Button->SetDefault(true);
      result = true;
    }
    if (hasCancel && kind == CancelButton) Button->SetCancel(true);
  }
  return result;
}

TModalResult MessageDialogEx(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                             TMsgDlgBtn DefaultButton, TMsgDlgBtn CancelButton, int HelpCtx) {
  const TMsgDlgButtons given = Buttons;
  // The added Help button is not in given, so it becomes default or cancel only if the caller
  // listed it.
  if (HelpCtx != 0) Buttons |= TMsgDlgBtn::mbHelp;
  std::unique_ptr<TMessageForm> dlg = CreateMessageDialog(Msg, DlgType, Buttons);
  dlg->SetHelpContext(HelpCtx);
  // Focus goes to the button that became default; with no match the dialog keeps its own choice.
  for (TButton* b : dlg->Buttons())
    if (ApplyDialogButtons(b, given, DefaultButton, CancelButton)) dlg->SetActiveControl(b);
  return dlg->ShowModal();
}

bool ConfirmYesNo(const QString& Msg) {
  std::unique_ptr<TMessageForm> dlg =
      CreateMessageDialog(Msg, TMsgDlgType::mtConfirmation, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo);
  return dlg->ShowModal() == mrYes;
}

bool ConfirmDefault(const QString& Msg, bool DefaultYes) {
  if (DefaultYes) return ConfirmYesNo(Msg);
  // No becomes both the default and the cancel button; with DefaultYes the dialog of ConfirmYesNo
  // is used unchanged.
  return MessageDialogEx(Msg, TMsgDlgType::mtConfirmation, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo,
                         TMsgDlgBtn::mbNo, TMsgDlgBtn::mbNo, 0) == mrYes;
}

bool ConfirmFmt(const QString& Fmt, const QVariantList& Args) { return ConfirmYesNo(Format(Fmt, Args)); }

bool ConfirmDefaultFmt(const QString& Fmt, const QVariantList& Args, bool DefaultYes) {
  return ConfirmDefault(Format(Fmt, Args), DefaultYes);
}

TModalResult MessageOk(const QString& Msg, TMsgDlgType DlgType) {
  return CreateMessageDialog(Msg, DlgType, TMsgDlgBtn::mbOK)->ShowModal();
}

TModalResult MessageOkFmt(const QString& Fmt, const QVariantList& Args, TMsgDlgType DlgType) {
  return MessageOk(Format(Fmt, Args), DlgType);
}

bool ExecuteFileDialog(QString& FileName, const QString& Filter, const QString& DefaultExt, bool Save,
                       const QString& InitialDir, const QString& Title) {
  // An empty Filter takes the text of message 65260; PromptForFileName takes Title before
  // InitialDir.
  return PromptForFileName(FileName, Filter.isEmpty() ? LoadStr(65260) : Filter, DefaultExt, Title, InitialDir, Save);
}

void EnableWithColor(QWidget* Control, bool Enabled) {
  if (!Control) return;
  Control->setEnabled(Enabled);
  // Check boxes and group boxes keep their colours; only line edits, spin boxes, combo boxes and
  // scroll areas are recoloured.
  if (qobject_cast<QCheckBox*>(Control) || qobject_cast<QGroupBox*>(Control)) return;
  const bool hasColor = qobject_cast<QLineEdit*>(Control) || qobject_cast<QAbstractSpinBox*>(Control) ||
                        qobject_cast<QComboBox*>(Control) || qobject_cast<QAbstractScrollArea*>(Control);
  if (!hasColor) return;
  if (Enabled) {
    // Any palette set on the control earlier is dropped as well.
    Control->setPalette(QPalette());  // the class's own colours
  } else {
    QPalette p = Control->palette();
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Every colour group gets the face colour, so the control looks the same whether its window is
    // active or not.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      p.setColor(group, QPalette::Base, face);
      p.setColor(group, QPalette::Window, face);
    }
    Control->setPalette(p);
  }
}
