#pragma once
// The import dialog: the exchange file to read and the code of the sheet it
// becomes, the code checked free in the work first.

#include "base/forms/fbasic.h"

class QLabel;
class QLineEdit;
class TDlgEdit;
class TFileOpen;

class TFrmXmlImport : public TFrmBasic {
  Q_OBJECT
 public:
  // The current works source and the work imported into.
  TFrmXmlImport(QObject* Owner, int Source, int PreId);

  QWidget* tlbtnImport;
  QLabel* Label1;
  TDlgEdit* edtXMLName;
  QLabel* Label2;
  QLineEdit* edtCode;
  TAction* actImport;
  TFileOpen* actXML;

  void edtXMLNameButtonClick(QObject* Sender);
  void actXMLFileSelected(QObject* Sender);
  void actImportUpdate(QObject* Sender);
  void actImportExecute(QObject* Sender);

 private:
  int FSource;
  int FPreId;
};

// Shows the dialog; on OK gives the file and the code and true.
bool ShowXmlImportDialog(QObject* Owner, int Source, QString& Code, QString& FileName, int PreId);
