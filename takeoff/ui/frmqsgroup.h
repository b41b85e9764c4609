#pragma once
// "Στοιχεία Συγκεντρωτικής Επιμέτρησης": the modal window of one summary
// sheet. Its members with their signs (a new member is always picked in
// the selection dialog), their order, the calculated totals (read only),
// and the two prints, prepared as an editable text page and printed from
// that text.

#include <QIODevice>
#include <QPointer>
#include <QStringList>
#include <QTemporaryFile>
#include <functional>
#include <memory>

#include "base/forms/fbasic.h"

class QLabel;
class QPlainTextEdit;
class TButton;
class TDataSet;
class TDBNavigator;
class TDmQsGroup;
class TDmQsGroupCalc;
class TDmQuSU;
class TEnhDataSource;
class TEnhDBGrid;
class TEnhPageCtrl;
class TPopupMenu;
class TTabSheet;

// The summary print, which the reports provide and install at start:
// the print file of a sheet, and its report shown in the preview.
struct TQsGroupPrinting {
  std::function<void(TDmQsGroupCalc* Module, QIODevice* File, bool ByLength)> WritePrintFile;
  std::function<void(const QString& FileName, QObject* Owner)> PrintTextFile;
};
TQsGroupPrinting& QsGroupPrinting();

class TFrmQsGroup : public TFrmBasic {
  Q_OBJECT
 public:
  // The current sheet of Sheets; Owner must be the works window (65243).
  TFrmQsGroup(QObject* Owner, TDmQuSU* Sheets);
  ~TFrmQsGroup() override;

  TDBNavigator* dnavData;
  QWidget* tlbtnPrint;
  TEnhPageCtrl* pcAnalLine;
  TTabSheet* tsGroup;
  TEnhDBGrid* dgrQsGroup;
  TTabSheet* tsGroupCalc;
  TEnhDBGrid* EnhDBGrid1;
  TTabSheet* PreviewTab;
  QPlainTextEdit* PMemo;
  QLabel* Label2;
  TButton* Button1;
  TButton* Button2;
  TEnhDataSource* dsQsGroup;
  TEnhDataSource* dsQsGroupCalc;
  TPopupMenu* pumPrint;
  TAction* actDn;
  TAction* actUp;
  TAction* actCalc;
  TAction* actPrint;
  TAction* actAnalPrint;
  TAction* actGroupPrint;
  // The works window's print values action, shown on the toolbar.
  TAction* actPrintParams = nullptr;

  int PreId() const { return FPreId; }
  int QsId() const { return FQsId; }
  TDmQsGroup* MembersModule = nullptr;
  TDmQsGroupCalc* CalcModule = nullptr;
  // A member was posted or deleted or the totals calculated.
  bool Changed = false;
  // The preview page holds a prepared print whose file exists.
  bool ReportReady = false;
  QString TempFileName() const;
  bool InsertingMembers = false;
  QStringList SelectionList;
  bool Calculating = false;

  void OpenModules();
  void InitWindow(const QString& Descr);
  // Picks new members in the selection dialog and adds them.
  void SelectMembers();
  void MoveGroupMember(bool Down);
  void BuildGroupReport(bool ByLength);

  void dsQsGroupBeforeInsert(TDataSet* DataSet);
  void dsQsGroupAfterPost(TDataSet* DataSet);
  void dsQsGroupAfterDelete(TDataSet* DataSet);
  void dsQsGroupCalcBeforeChange(TDataSet* DataSet);
  void pcAnalLineNewTabSheet(QObject* Sender, TTabSheet* NewTabSheet);
  void aclFormActionsUpdate(QObject* Sender);
  void actCalcExecute(QObject* Sender);
  void actPrintExecute(QObject* Sender);
  void Button1Click(QObject* Sender);
  void Button2Click(QObject* Sender);
  void PMemoSelectionChange(QObject* Sender);

 protected:
  void GetIniSection(QString& Section) override;

 private:
  // Removes the prepared print's file.
  void DeleteTempFile();
  void PreparePrint(bool ByLength);
  // The text page's edit menu.
  void ShowMemoMenu(const QPoint& At);
  int FPreId = 0;
  int FQsId = 0;
  std::unique_ptr<QTemporaryFile> FTempFile;
  // The works window's action as this window found it, shown again when it goes.
  QPointer<TAction> FSharedPrintParams;
  bool FSharedPrintParamsVisible = true;
};

// Shows the window of the current sheet of Sheets modally; true when
// something was changed.
bool ShowQsGroup(QObject* Owner, TDmQuSU* Sheets);
