#pragma once
// The print setup of a summary sheet: the ten print values of the sheet
// (prnparams.h), stored into the sheet on OK, saved to and loaded from
// PrintSetup.ini, or reset to the system's defaults. Only the sheets
// module may own it; what OK stores is written through the sheet's lock.

#include "base/forms/ueform.h"
#include "takeoff/prnparams.h"

class QLabel;
class TAction;
class TActionList;
class TButton;
class TDmQuSU;
class TNumEdit;
class TRadioGroup;

class TFrmPrintSetup : public TEnhanceForm {
  Q_OBJECT
 public:
  // Owner: the sheets module, whose current sheet's values it shows.
  explicit TFrmPrintSetup(QObject* Owner);

  TRadioGroup* rgrpOrientation;
  TRadioGroup* rgrpPageSize;
  TNumEdit* EdtLeftMargin;
  TNumEdit* EdtBottomMargin;
  TNumEdit* edtFontSize;
  TNumEdit* edtKeimSep;
  TNumEdit* edtGrpCountWidth;
  TNumEdit* edtGrpDescrWidth;
  TNumEdit* edtGrpQuantWidth;
  TRadioGroup* rgrpPPAEtext;
  TButton* btnSave;
  TButton* btnLoad;
  TButton* btnDefaults;
  TButton* btnOk;
  TButton* btnCancel;
  TActionList* aclPrintSetup;
  TAction* actSave;
  TAction* actLoad;
  TAction* actDefaults;
  TAction* actOK;

  // The values the controls show, and back.
  TPrintParams Values() const;
  void SetValues(const TPrintParams& Values);

  void actOKExecute(QObject* Sender);
  void actSaveExecute(QObject* Sender);
  void actLoadExecute(QObject* Sender);
  void actDefaultsExecute(QObject* Sender);
  void aclPrintSetupUpdate(QObject* Sender);
  void NumEditValidate(QObject* Sender, double Value);

 private:
  TDmQuSU* FModule;
};
