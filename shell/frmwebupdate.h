#pragma once
// The web-update wizard. TFrmBasicWebUpdate leads through four pages (the
// introduction, the connection, the entries to update, the progress) around
// the update engine and keeps the connection settings per user; it knows
// nothing of this program. TFrmWebUpdate supplies the ini file, the update
// list's address, the data folder and the check of the program's version.
//
// The engine waits in its entry list while the entries page is shown: Next
// hands it the checked entries, Previous or Cancel drop them all. The proxy
// password is handed to the engine for one update and kept nowhere else.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "base/controls/uepc.h"
#include "base/forms/ueform.h"
#include "platform/update/webupdate.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/stdctrls.h"

class TFrmBasicWebUpdate : public TEnhanceForm {
  Q_OBJECT
 public:
  explicit TFrmBasicWebUpdate(QObject* Owner);
  ~TFrmBasicWebUpdate() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  TEnhPageCtrl* pcWebUpdate;
  TTabSheet* TabSheet1;
  TTabSheet* TabSheet2;
  TTabSheet* TabSheet3;
  TTabSheet* TabSheet4;
  QPlainTextEdit* Memo1;
  QComboBox* cmbUpdateConnect;
  QGroupBox* GroupBox1;
  QLineEdit* edtProxy;
  QLineEdit* edtProxyUserId;
  QLineEdit* edtProxyPassword;
  QListWidget* chklstComponents;
  QCheckBox* CheckBox1;
  QLabel* Label6;
  QProgressBar* ProgressBar1;
  QListWidget* lstStatusWebUpdate;
  TActionList* aclUpdate;
  TAction* actPrevious;
  TAction* actNext;
  TAction* actCancel;
  TAction* actClear;
  TButton* btnPrevious;
  TButton* btnNext;
  TButton* btnCancel;
  TWebUpdate* WebUpdate1;

  // 0 to 3: the page shown.
  int PageIndex() const { return pcWebUpdate->ActivePageIndex(); }
  // The entries written by the last successful update.
  QList<TUpdateEntry> InstalledEntries() const { return WebUpdate1->InstalledEntries(); }

  void actPreviousExecute(QObject* Sender);
  void actNextExecute(QObject* Sender);
  void actCancelExecute(QObject* Sender);
  void actClearExecute(QObject* Sender);
  void aclUpdateUpdate(QObject* Sender);

 protected:
  virtual void GetIniFileName(QString& FileName) = 0;
  virtual void GetUserSection(QString& Section) = 0;
  virtual void GetUpdateUrl(QString& Url) = 0;
  virtual void GetDatabaseDir(QString& Folder) = 0;
  // Expands a folder prefix of the update list ("{DB}") in place.
  virtual void ConvertPrefix(QString& Path);
  // Checks the entries that should be updated.
  virtual void PreselectFiles();

  // Runs when the window is made: refuses while other windows hold tables,
  // fills the connection types and reads the connection settings.
  void InitWizard();
  void LoadConnectionSettings();
  void SaveConnectionSettings();

 private:
  void BuildWindow();
  void BindEngine();
  void GoToPage(int Index);
  void CheckBox1Click();
  void WriteSelectionFiles();
  void WebUpdate1GetFileList(QStringList& Descriptions);
  void WebUpdate1FileProgress(const QString& FileName, qint64 Size, qint64 Position);
  void WebUpdate1Status(const QString& Line);
  void WebUpdate1Success();

  bool FCancelRequest = false;
  bool FDownloading = false;
  QString FSelectionFiles;  // what the selection files were last written with
};

class TFrmWebUpdate : public TFrmBasicWebUpdate {
  Q_OBJECT
 public:
  explicit TFrmWebUpdate(QObject* Owner);

 protected:
  void GetIniFileName(QString& FileName) override;
  void GetUserSection(QString& Section) override;
  void GetUpdateUrl(QString& Url) override;
  void GetDatabaseDir(QString& Folder) override;
  void PreselectFiles() override;
  // The program's version text ("1.37 /15-12-24").
  virtual QString ProgramVersion() const;
};

// The host the update list is read from: the machine setting
// "WebUpdate/Host" (an https address), else the maker's server.
QString WebUpdateHost();

// At the start of the program: an update of the data folder DatabaseDir
// that was cut off is finished or undone (TWebUpdate::RecoverUpdate), and
// what was done is said in a message and in the update's log; one left
// unfinished, or one that kept a file found at a file's place, is said in
// a warning, with what to do; one another copy of the program is
// installing is said so.
void RecoverInterruptedUpdate(const QString& DatabaseDir);

// Task 10 of the main window: the wizard, modally. After an update that
// brought a new version of the program, it offers to start the setup
// program on the downloaded (and checked) packages.
void ShowWebUpdateWizard();
// Offers to start the setup program of ProgramFolder on the packages in
// PackagesFolder, in its update mode; true when it started (its process
// id in *Pid).
bool OfferSetup(const QString& PackagesFolder, const QString& ProgramFolder, qint64* Pid = nullptr);
