#pragma once
// TFrmPrintparams: the parameters of a reinforcement table of a detailed
// sheet (kind 1 the summary table per type, 0 the analytic table per
// diameter): the page settings, kept in the sheet's PrnParams, and the table
// options (fonts, captions, flags), kept in the work text "ΕΠΙΛΟΓΕΣ
// ΟΠΛΙΣΜΟΥ" or as the user's defaults. "Προεπισκόπηση" stores both and
// previews the table; the dialog stays open for another try.
//
// The sheet editor's print actions call ShowPrintParams with its locked
// cursor on the sheet (in edit state: the dialog writes PrnParams into it
// and never posts it) and the sort order of its rows.

#include <QCheckBox>
#include <QComboBox>
#include <QTextDocument>
#include <array>

#include "base/controls/uecmb.h"
#include "base/forms/ueform.h"
#include "platform/vcl/stdctrls.h"
#include "reports/tableoptions.h"
#include "reports/ui/printdialogparts.h"

class TDataSet;

class TFrmPrintparams : public TEnhanceForm {
  Q_OBJECT
 public:
  // Kind 1 the summary table per type, 0 the analytic table per diameter.
  TFrmPrintparams(QObject* Owner, int Kind, const QString& IndexName, TDataSet* SheetDataSet);

  TEnhPageCtrl* EnhPageCtrl1;
  TRadioGroup* rgrpOrientation;
  QSpinBox* SpinEditTop;
  QSpinBox* SpinEditLeft;
  QSpinBox* SpinEditRight;
  QSpinBox* SpinEditBottom;
  QComboBox* cmbPaper;
  TRadioGroup* rgDrawShape;
  QSpinBox* SpinEdit1;
  QSpinBox* edtColWidth;
  TFontButton* FontSB0;
  TFontButton* FontSB1;
  TFontButton* FontSB6;
  TFontButton* FontSB2;
  QCheckBox* CenterTitle;
  QSpinBox* ErgoWidth;
  TEnhColorComboBox* EnhColorComboBox1;
  QComboBox* YpogCombo;
  TCheckBox95* ChkPrintCalc;
  TCheckBox95* ChkPrintDateTime;
  TCheckBox95* ChkPrintAA;
  std::array<TRestorableEdit*, 20> Edits;
  TButton* Button1;
  TButton* Button2;
  TButton* Button3;
  // The merged texts handed to the table.
  QTextDocument reMemKyrios, reMemErgo, rememYpogr;

  TDataSet* SheetDataSet() const { return FSheet; }
  bool Synoptic() const { return FSynoptic; }
  const QString& SignatureCode() const { return FSignatureCode; }
  // Keys whose stored values were not whole numbers (they counted as unset).
  const QStringList& BadKeys() const { return FBadKeys; }

  void LoadOptions();
  void SaveOptions(bool ToIni);
  // The controls as stored.
  TTableOptions ControlsOptions() const;
  TTablePageParams ControlsPageParams() const;
  // What the table is built from (after the texts were merged).
  TTablePrintOptions TablePrintOptions() const;

  void FormShow(QObject* Sender);
  void Button1Click();
  void Button3Click();
  void rgDrawShapeClick();

 private:
  void ApplyOptions(const TTableOptions& Options);
  void ApplyPageParams(const TTablePageParams& Page);
  void BuildWindow();
  TDataSet* FSheet;
  QString FIndexName;
  bool FSynoptic;
  QString FSignatureCode;
  QStringList FBadKeys;
};

// Makes the dialog with the editor as owner, shows it modally and frees it.
// Kind 1 the summary table per type, 0 the analytic table per diameter.
void ShowPrintParams(QObject* Owner, TDataSet* SheetDataSet, int Kind, const QString& IndexName);
