#pragma once
// The window list (Alt+W): the program's other open windows by caption; the
// chosen one comes to the front.

#include <QListWidget>

#include "base/forms/ueform.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/stdctrls.h"

class TFrmMoreWindows : public TEnhanceForm {
  Q_OBJECT
 public:
  // Ends with the silent abort when there is no other window to list.
  explicit TFrmMoreWindows(QObject* Owner);

  QListWidget* lstWindows;
  TButton* btnOk;
  TButton* btnCancel;
  TActionList* aclWindows;
  TAction* actOK;

  // The windows that can be chosen: every window of the program but the
  // first (the active one, from which the list was asked for) and the list
  // itself that is shown and has a caption.
  void FillWindowList();
  // Brings the selected window to the front as the list closes; modal
  // result 1.
  void SelectWindow();
  // The window an item stands for.
  QWidget* WindowOf(int Row) const;

  void aclWindowsUpdate(QObject* Sender);
  void actOKExecute(QObject* Sender);
  void lstWindowsDblClick();
};
