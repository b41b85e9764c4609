#pragma once
// The file maintenance window: rebuilds the indexes of the chosen data
// files and repairs the record numbering. Task 9 of the main window and
// the only window of the maintenance start; both need a supervisor.

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QStatusBar>

#include "base/data/datafiles.h"
#include "base/forms/ueform.h"
#include "platform/vcl/stdctrls.h"

class TFileMaintenance;

class TFrmMaint : public TEnhanceForm {
  Q_OBJECT
 public:
  // Refuses with message 65155 while another window holds data.
  explicit TFrmMaint(QObject* Owner);
  ~TFrmMaint() override;

  QLabel* Label1;
  QLabel* Label4;
  QLabel* Label6;
  QListWidget* lstFiles;
  TButton* btnbit;
  QCheckBox* chkRecreateIndexes;
  QRadioButton* radgrpSql;
  QRadioButton* radgrpDeleteFile;
  QCheckBox* chkPackDB;
  TButton* btnbitRebuild;
  TButton* BitBtn2;
  QStatusBar* sbMaint;

  void FillFileList();
  void RebuildSelected();
  // The rebuild of one file of the list (1 to 13).
  void MaintainFile(int ListIndex);
  void UpdateAutoIncFile();
  void SetStatus(const QString& Text);

  void lstFilesClick();
  void chkRecreateIndexesClick();
  void btnbitRebuildClick();
  void btnbitClick();

 private:
  std::unique_ptr<TFileMaintenance> FMaintenance;
};

// The start-up check of the data files for the user who logged in, with
// its notice and question: 1 go on, 2 stop.
int CheckDatabaseFiles(bool IsSupervisor);
