#pragma once
// The drawing properties dialog ("Ιδιότητες σχεδίου"): the header of the
// designer's drawing (name, description, its two dates and the user who
// last confirmed it) in a one-record dataset. OK records the current user
// and hands the record back to the header, which notes whether it changed.

#include "base/forms/ueform.h"
#include "platform/vcl/actions.h"

class QLabel;
class TButton;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TDataSet;
class TDrawingSurfaceController;
class TEnhClientDataset;
class TEnhDataSource;
class TEnhDBDateEdit;
class TEnhTable;

class TFrmParams : public TEnhanceForm {
  Q_OBJECT
 public:
  // Owner: the designer (65243 otherwise).
  explicit TFrmParams(QObject* Owner);
  ~TFrmParams() override;

  TEnhClientDataset* cdsParams;
  TEnhDataSource* dsParams;
  TEnhTable* fUsers;
  TEnhDataSource* dsUsers;
  TDBEdit* DBEdit1;
  TDBMemo* DBMemo1;
  TEnhDBDateEdit* EnhDBDateEdit1;
  TEnhDBDateEdit* EnhDBDateEdit2;
  TDBLookupComboBox* DBLookupComboBox1;
  TActionList* aclActions;
  TAction* actOK;
  TAction* actCancel;
  TButton* btnOK;
  TButton* btnCancel;

  void cdsParamsNewRecord(TDataSet* DataSet);
  void actOKExecute();
  void actCancelExecute();

 private:
  TDrawingSurfaceController* FController;
};
