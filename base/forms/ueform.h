#pragma once
// The window bases. TEnhanceForm shows the hourglass while it is built and,
// closed while one of its datasets holds unsaved changes (text typed into a
// control that has not reached its field included), asks whether to
// discard them. ShowModalForm makes, shows and frees a dialog.

#include "base/kernel/messages.h"
#include "platform/core/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"

class TEnhanceForm : public TForm {
  Q_OBJECT
 public:
  explicit TEnhanceForm(QObject* Owner);

  void AfterConstruction() override;
  // One of the window's own data sources or tables is in edit or insert
  // state with a change.
  bool HasEditedData() const;
  void CancelEditedData();
  // The text typed into the window's data-aware controls goes into its
  // fields; false (the refusal shown) when a field refuses it.
  bool UpdatePendingData();
  // Shows the window, restores it when minimized, else brings it to the front.
  void ShowAndRestore();

 protected:
  // The close question (65258) when there are unsaved changes.
  virtual void DefaultCloseQuery(QObject* Sender, bool& CanClose);
};

// Makes a window of class T with Owner, shows it modally and frees it in every case.
template <typename T>
TModalResult ShowModalForm(QObject* Owner) {
  TFormPtr<T> form(CreateForm<T>(Owner));
  return form->ShowModal();
}

template <typename T>
TModalResult ShowAppModalForm() {
  return ShowModalForm<T>(static_cast<TApplication*>(Application));
}

// The owner check of dialogs that only a window or module of class TOwner
// may open: raises message 65243 with the dialog's class name otherwise.
template <typename TOwner>
void CheckOwnerClass(QObject* Owner, const char* DialogClass) {
  if (!dynamic_cast<TOwner*>(Owner)) throw Exception(LoadStr(65243), {QString::fromLatin1(DialogClass)});
}
