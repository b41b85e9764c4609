#pragma once
// The works window: the works of the current works source, the sheets of
// the chosen work, and what is done with a sheet: open it for processing
// (under the sheet's lock), copy and paste it, export it to and import it
// from an XML file, and its print setup. It remembers the ten works the
// user opened last. One window at a time (ShowErgaWindow).

#include <functional>
#include <memory>

#include "base/forms/fbasic.h"

class QLabel;
class QMenu;
class QSplitter;
class TColumn;
class TDataSet;
class TDBNavigator;
class TDBText;
class TDmBasicErga;
class TDmQuSU;
class TDmXmlStreamer;
class TEnhDataSource;
class TEnhDBGrid;
class TEnhDBMemo;
class TEnhPageCtrl;
class TEnhTable;
class TMainMenu;
class TTabSheet;

// How the works window opens a locked sheet; each gives whether the sheet
// was changed. The detailed sheet's editor and the summary sheet's window
// set theirs; while one is unset, opening such a sheet says so and opens
// nothing.
struct TSheetWindows {
  // (the works window, the locked sheet's cursor)
  std::function<bool(QObject* Owner, TDataSet* Sheet)> AnalEditor;
  // (the works window, its sheets module on the locked sheet)
  std::function<bool(QObject* Owner, TDmQuSU* Sheets)> QsGroup;
};
TSheetWindows& SheetWindows();

class TFrmErga : public TFrmBasic {
  Q_OBJECT
 public:
  explicit TFrmErga(QObject* Owner);
  ~TFrmErga() override;

  TDmBasicErga* DmErga() const { return FDmErga; }
  TDmQuSU* DmQuSU() const { return FDmQuSU; }
  TDmXmlStreamer* DmXmlStreamer() const { return FDmXmlStreamer; }
  // "PreId", or "ProypId" for the works of source 2.
  const QString& KeyFieldName() const { return FKeyFieldName; }

  TMainMenu* MainMenu1;
  QMenu* miRecentErga;
  TDBNavigator* dnavData;
  TEnhPageCtrl* pcErga;
  TTabSheet* tsErga;
  TTabSheet* tsQuSu;
  TEnhDBGrid* dgrErga;
  QLabel* lblErgo;
  TDBText* dtxtPreDescr;
  TEnhDBGrid* dgrErgQs;
  QSplitter* splQuSu;
  QLabel* lblPrnTitle;
  TEnhDBMemo* EnhDBMemo1;
  TEnhDataSource* dsData;
  TEnhDataSource* dsQuSu;
  TAction* actCopyQs;
  TAction* actPasteQs;
  TAction* actPrintParams;
  TAction* actAnal;
  TAction* actImport;
  TAction* actExport;
  TAction* actRecentErga;

  // Opens the current sheet under its lock, released whatever happens.
  void OpenQs();
  void OpenWorksSource();
  void GotoRecentWork();
  void SetSheetRange();
  void SaveRecentErga();
  void BuildRecentMenu();
  void RecentWorkClick(QObject* Sender);

  void FormActivate(QObject* Sender);
  void pcErgaNewTabSheet(QObject* Sender, TTabSheet* NewTabSheet);
  void dgrErgaDblClick(QObject* Sender);
  void dgrErgaTitleClick(TColumn* Column);
  void dgrErgQsDblClick(QObject* Sender);
  void dsQuSuNewRecord(TDataSet* DataSet);
  void dsQuSuBeforeDelete(TDataSet* DataSet);
  void dsQuSuAfterDelete(TDataSet* DataSet);
  void aclFormActionsUpdate(QObject* Sender);
  void actCopyQsExecute(QObject* Sender);
  void actPasteQsExecute(QObject* Sender);
  void actExportExecute(QObject* Sender);
  void actImportExecute(QObject* Sender);
  void actPrintParamsExecute(QObject* Sender);

 protected:
  void GetIniSection(QString& Section) override;

 private:
  void BuildLayout();
  // The works page shows the works in their key order again, or by a column.
  void ResetTitleColors();
  // Moves the sheets table to a sheet just made by the XML module.
  void GotoNewSheet(int QsId);

  TDmBasicErga* FDmErga = nullptr;
  TDmQuSU* FDmQuSU = nullptr;
  TDmXmlStreamer* FDmXmlStreamer = nullptr;
  QString FKeyFieldName;
  std::unique_ptr<TEnhTable> FRecentCursor;
};

// Makes the works window on the first call and shows it, restored.
void ShowErgaWindow();
// The open works window, or null.
TFrmErga* ErgaWindow();
