#pragma once
// The platform's message dialog: a modal window with an icon, a text and a
// row of push buttons, each with a modal result and Default and Cancel
// flags. Enter presses the focused button, Esc the Cancel button.

#include <QDialog>
#include <QFlags>
#include <QList>
#include <functional>
#include <memory>

#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vcltypes.h"

class QFileDialog;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum class TMsgDlgBtn {
  mbYes = 0x001,
  mbNo = 0x002,
  mbOK = 0x004,
  mbCancel = 0x008,
  mbAbort = 0x010,
  mbRetry = 0x020,
  mbIgnore = 0x040,
  mbAll = 0x080,
  mbNoToAll = 0x100,
  mbYesToAll = 0x200,
  mbHelp = 0x400,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// The eleven button kinds in their order, and the modal result of each.
extern const TMsgDlgBtn MsgDlgBtnKinds[11];
TModalResult ModalResultOf(TMsgDlgBtn kind);

class TMessageForm : public QDialog {
  Q_OBJECT
 public:
  TMessageForm(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, QWidget* parent = nullptr);

  // The push buttons in control order.
  const QList<TButton*>& Buttons() const { return FButtons; }
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int ctx) { FHelpContext = ctx; }
  // The control that has the focus when the dialog opens.
  void SetActiveControl(QWidget* w) { FActiveControl = w; }
  // Shows the dialog modally; the result of the button pressed, mrCancel
  // when the window is closed otherwise.
  TModalResult ShowModal();
  const QString& Message() const { return FMessage; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QString FMessage;
  QList<TButton*> FButtons;
  QWidget* FActiveControl = nullptr;
  int FHelpContext = 0;
};

// The message dialog of the given type and buttons with the platform's own
// default button (OK, else Yes, else the first) and Cancel button (Cancel,
// else No, else OK).
std::unique_ptr<TMessageForm> CreateMessageDialog(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons);

// Makes a file dialog the program's own: Qt's widget dialog, which speaks the
// program's Greek, with the types of its files named in Greek as well.
void PrepareFileDialog(QFileDialog& Dialog);

// A file-dialog filter of the "Description|*.a;*.b|..." form as Qt's name
// filters ("Description (*.a *.b)", one per entry).
QStringList QtNameFilters(const QString& filter);
// A message's text as its box shows it: long paths break at their folder
// separators, keeping folder names whole.
QString BreakablePaths(const QString& text);

// The platform's file dialog over the active window: a save dialog (any name,
// asking before a file is replaced) or an open dialog (an existing file),
// with a filter of the "Description|*.a;*.b" form, a default extension
// added to a name typed without one, a starting folder and a title. FileName
// is the name proposed; true with the chosen name in it when confirmed.
bool PromptForFileName(QString& FileName, const QString& Filter, const QString& DefaultExt, const QString& Title,
                       const QString& InitialDir, bool SaveDialog);

// Who shows help for a help context (the application sets it); nothing by default.
std::function<void(int)>& HelpHandler();
void InvokeHelp(int context);
