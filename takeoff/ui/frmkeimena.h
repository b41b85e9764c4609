#pragma once
// The texts of one work: the codes on the left, the text of the current code
// in a memo on the right, the caret's column and line in the status bar. A
// window opened read-only shows the texts and refuses every change.

#include <QSplitter>

#include "base/controls/uedbgrid.h"
#include "base/controls/uedbmemo.h"
#include "base/data/utables.h"
#include "base/forms/fbasic.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dbctrls.h"

class QPrinter;
class TDmKeimena;

class TFrmKeimena : public TFrmBasic {
  Q_OBJECT
 public:
  TFrmKeimena(QObject* Owner, int PreId, bool ReadOnly);

  TDBNavigator* DBNavigator1;
  TAction* actWW;
  TAction* actFonts;
  TAction* actPrint;
  TEnhDBGrid* dgrText;
  QSplitter* Splitter1;
  TEnhDBMemo* dmeText;
  TStatusBar* sbInfo;
  TEnhDataSource* dsData;
  TDmKeimena* DmKeimena() const { return FDm; }
  int PreId() const { return FPreId; }
  bool IsReadOnly() const { return FReadOnly; }

  void dmeTextLineChanged(QObject* Sender, int Line);
  void dmeTextColumnChanged(QObject* Sender, int Column);
  void Splitter1Moved(QObject* Sender);
  void actWWExecute(QObject* Sender);
  void actFontsExecute(QObject* Sender);
  void actPrintExecute(QObject* Sender);
  // Prints the memo's lines as plain text in its font at size 10, each line
  // after 8 blanks (the print job ends also after an error).
  void PrintLines(QPrinter& Printer);

 private:
  void ShowCaretPos();
  TDmKeimena* FDm;
  int FPreId;
  bool FReadOnly;
  int FLine = 0;
  int FColumn = 0;
};

// Shows the texts of work PreId in a modal window owned by the application.
void ShowTextsWindow(int PreId, bool ReadOnly);
