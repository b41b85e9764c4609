#pragma once
// The save-as dialog ("Αποθήκευση σχεδίου ως..."): the stored drawings by
// number, and the number to store the designer's drawing under. A number
// that exists asks first whether to replace that drawing.

#include "base/forms/ueform.h"
#include "platform/vcl/actions.h"

class QLabel;
class TButton;
class TDBNavigator;
class TDmDrawing;
class TEnhDataSource;
class TEnhDBGrid;
class TNumEdit;

class TFrmSaveAsDrawing : public TEnhanceForm {
  Q_OBJECT
 public:
  // Owner: the database designer (65243 otherwise).
  explicit TFrmSaveAsDrawing(QObject* Owner);
  ~TFrmSaveAsDrawing() override;

  TDmDrawing* DmDrawing() const { return FDm; }
  TEnhDataSource* dsDrawing;
  TDBNavigator* DBNavigator1;
  TEnhDBGrid* dgrDrawing;
  QLabel* Label1;
  TNumEdit* edtId;
  TActionList* aclActions;
  TAction* actOK;
  TButton* Button1;
  TButton* Button2;

  void actOKExecute();

 private:
  TDmDrawing* FDm;
};

// On OK Number is the number entered (confirmed when it exists).
bool ShowSaveAsDrawing(QObject* Owner, int& Number);
