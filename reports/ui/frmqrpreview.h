#pragma once
// TFrmQrPreview: shows or prints a saved report file (".qrp") again, as it
// was saved or turned to portrait or landscape. Preview and Print are
// enabled exactly while the file named in the edit exists.

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include "base/controls/uactions.h"
#include "base/controls/uedit.h"
#include "platform/report/reportpages.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

class TFrmQrPreview : public TForm {
  Q_OBJECT
 public:
  explicit TFrmQrPreview(QObject* Owner);

  QLabel* Label1;
  QToolButton* SpeedButton1;
  TDlgEdit* edtFileName;
  QGroupBox* grpOrientation;
  QButtonGroup* grpOrientationItems;  // 0 "Αυτόματος", 1 "Κατακόρυφος", 2 "Οριζόντιος"
  TButton* BitBtn2;
  TButton* BitBtn3;
  TButton* BitBtn1;
  TActionList* alPreview;
  TAction* actPreview;
  TAction* actPrint;
  TFileOpen* actFileOpen;
  TAction* actClose;

  bool FileFound = false;

  // The chosen orientation item.
  int OrientationIndex() const;
  void SetOrientationIndex(int index);
  // The saved report of the edit, turned as the orientation group says.
  TReportDocumentPtr LoadChosenReport() const;

  void edtFileNameButtonClick(QObject* Sender);
  void actFileOpenFileSelected(QObject* Sender);
  void edtFileNameChange(QObject* Sender);
  void actPreviewUpdate(QObject* Sender);
  void actPrintUpdate(QObject* Sender);
  void actCloseUpdate(QObject* Sender);
  void actPreviewExecute(QObject* Sender);
  void actPrintExecute(QObject* Sender);
  void actCloseExecute(QObject* Sender);
};

// Makes the window with the application as owner, shows it modally and frees it.
void ShowQrPreview();
