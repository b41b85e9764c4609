#pragma once
// TFrmLabelsPrintparams: what the labels report of a detailed sheet prints
// and how (page, sizes, fonts, values, unit texts), kept in the work text
// "ΕΠΙΛΟΓΕΣ LABELS" or as the user's defaults. "Προεπισκόπηση" stores the
// options with the work and previews the labels; the dialog stays open.

#include <QCheckBox>
#include <QComboBox>
#include <QTextDocument>
#include <array>

#include "base/forms/ueform.h"
#include "platform/vcl/stdctrls.h"
#include "reports/labeloptions.h"
#include "reports/ui/printdialogparts.h"

class TDataSet;

class TFrmLabelsPrintparams : public TEnhanceForm {
  Q_OBJECT
 public:
  TFrmLabelsPrintparams(QObject* Owner, const QString& RowIndexName, TDataSet* SheetDataSet);

  TEnhPageCtrl* EnhPageCtrl1;
  TRadioGroup* rgrpOrientation;
  QSpinBox* SpinEditTop;
  QSpinBox* SpinEditLeft;
  QSpinBox* SpinEditRight;
  QSpinBox* SpinEditBottom;
  QComboBox* cmbPaper;
  QSpinBox* PaperW;
  QSpinBox* PaperL;
  QSpinBox* ShapeW;
  QSpinBox* DescrW;
  QCheckBox* ChkKyrios;
  QCheckBox* ChkErgo;
  QCheckBox* ChkTitle;
  QCheckBox* ChkAA;
  QCheckBox* ChkDescr;
  QCheckBox* ChkShape;
  QCheckBox* ChkType;
  QCheckBox* ChkLength;
  QCheckBox* ChkItems;
  QCheckBox* ChkLengthTot;
  QCheckBox* ChkWperM;
  QCheckBox* ChkWTotal;
  TCheckBox95* ChkPrintCalc;
  TFontButton* FontSB0;
  TFontButton* FontSB1;
  TFontButton* FontSB6;
  TFontButton* FontSB2;
  QCheckBox* CenterTitle;
  QSpinBox* ErgoWidth;
  std::array<TRestorableEdit*, 5> Edits;
  TButton* Button1;
  TButton* Button2;
  TButton* Button3;
  QTextDocument reMemKyrios, reMemErgo;

  const QStringList& BadKeys() const { return FBadKeys; }
  void LoadOptions();
  void SaveOptions(bool ToIni);
  TLabelsOptions ControlsOptions() const;
  void Button1Click();
  void Button3Click();

 private:
  void BuildWindow();
  void ApplyOptions(const TLabelsOptions& Options);
  TDataSet* FSheet;
  QString FRowIndexName;
  QStringList FBadKeys;
};

// Makes the dialog with the editor as owner, shows it modally and frees it.
void ShowLabelsPrintParams(QObject* Owner, TDataSet* SheetDataSet, const QString& RowIndexName);
