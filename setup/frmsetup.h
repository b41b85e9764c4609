#pragma once
// TFrmSetup: the wizard of the setup program, four pages (setup type,
// components, folders, menu folder) over a blue gradient. A command-line
// parameter holding "=" chooses installation or update; the first parameter
// without "=" names the folder of the packages.

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <functional>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

class TFrmInform;

// One installable component.
struct SetupComponent {
  QString Name;         // caption in the component list
  QString PackageFile;  // package in the source folder; empty for none
  QString TargetDir;    // folder the package goes into
  // Asked before the extraction; true stops the run.
  std::function<bool(const QString& Folder)> OnCheck;
  // Run after the extraction with the component's index.
  std::function<void(int Index)> OnInstalled;
  bool Checked = false;
};

// What the command line asks for.
struct TSetupCommandLine {
  int RunMode = 0;      // 0 or 1 installation, 2 or more update
  QString SourceDir;    // with a trailing separator
  // Parameters whose character after "=" is not a digit (they are ignored).
  QStringList Refused;
};
// Arguments without the program's name; ProgramDir is the setup program's folder.
TSetupCommandLine ReadSetupCommandLine(const QStringList& Arguments, const QString& ProgramDir);

class TFrmSetup : public TForm {
  Q_OBJECT
 public:
  enum { cmpMain = 0, cmpDbParams = 1, cmpDbFiles = 2 };

  explicit TFrmSetup(QObject* Owner, const QStringList& Arguments = QCoreApplication::arguments().mid(1));

  int RunMode = 0;
  QString ProductName;
  QString SourceDir;
  QString ExeName;
  QString DataSubFolders;
  int CurrentPage = 0;
  int ComponentCount = 0;
  std::vector<SetupComponent> Components;
  TFrmInform* Inform = nullptr;
  // The backup choice of the existing-data warning, and the copy last made
  // (and whether everything went into it).
  bool BackupExisting = true;
  QString BackupPath;
  bool BackupComplete = true;
  // The setup's log, SETUP.LOG in the program folder: what it passed over.
  QString LogFileName() const;
  void Log(const QString& Line);

  QLabel* Label11;
  QLabel* lblProductName;
  QWidget* pnlPicture;
  QFrame* pnlMain;
  QStackedWidget* nbkSetup;
  TButton* btnbitPrev;
  TButton* btnbitNext;
  TButton* btnbitCancel;
  QRadioButton* btnradFull;
  QRadioButton* btnradCustom;
  QListWidget* lstComponents;
  QLineEdit* edtPath;
  QToolButton* btnspdSelectDir;
  QLabel* Label15;
  QLineEdit* edtDbPath;
  QToolButton* btnspdSelectDbDir;
  QLineEdit* edtFolder;
  QListWidget* lstFolders;
  QCheckBox* chkAddDesktopLink;

  bool IsUpdate() const { return RunMode >= 2; }

  void InitSetup();
  void PrepareWizard();
  void GoToPage(int NewPage);
  void StoreComponentChecks();
  void RunInstall();
  void ExtractComponents();
  void SetProductName(const QString& Text);
  void FillProgramFolders();
  // Refuses a folder edit that holds no absolute path or whose place on
  // disk cannot be found; the edit gets the focus.
  void CheckInstallDrive(QLineEdit* Edit);

  void btnbitNextClick();
  void btnbitPrevClick();
  void btnbitCancelClick();
  void lstComponentsClickCheck();
  void btnspdSelectDirClick();
  void btnspdSelectDbDirClick();
  void lstFoldersClick();

  // The folder chooser of the browse buttons (start folder in, chosen folder
  // or empty out); the desktop's dialog unless replaced.
  std::function<QString(const QString& Start)> SelectDirectory;

 protected:
  void DoCreate() override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void BuildPages();
  void AddPage(QWidget* Page);
  void FillComponentList(const std::vector<bool>& Checks);
  // The data folder can be typed only while the alias is to be written.
  void ApplyDbPathRule();
  void UpdateNextButton();
  void ShowExtractedFile(const QString& FileName);
  QStringList FArguments;
};

// The setup program: the wizard made with these arguments (without the
// program's name) as the application's main window, and the message loop
// until it closes; closing the wizard ends the program. Returns the exit code.
int RunSetupProgram(const QStringList& Arguments);
