#pragma once
// The paste dialog: the code and description of the sheet a paste of the
// sheet clipboard makes, the code checked free in the work first.

#include "base/forms/ueform.h"

class QLabel;
class QLineEdit;
class TAction;
class TActionList;
class TButton;

class TFrmPasteQs : public TEnhanceForm {
  Q_OBJECT
 public:
  // The work pasted into, and the copied sheet's key (kept, not used).
  TFrmPasteQs(QObject* Owner, int PreId, int QsId);

  QLabel* Label1;
  QLineEdit* edtCode;
  QLabel* Label2;
  QLineEdit* edtDescr;
  TButton* btnOK;
  TButton* btnCancel;
  TActionList* aclPaste;
  TAction* actOK;

  void actOKUpdate(QObject* Sender);
  void actOKExecute(QObject* Sender);

 private:
  int FPreId;
  int FQsId;
};

// Shows the dialog with the copied sheet's description; on OK gives the new
// code and description and true.
bool ShowPasteQsDialog(int PreId, int QsId, QString& Descr, QString& Code);
