#pragma once
// The setup program's small windows: the progress window TFrmInform shown
// while files are written, the question TFrmCancelSetup before the wizard is
// left, and the warning TFrmCheckDb about the data of an earlier installation.

#include <QCheckBox>
#include <QLabel>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

// A framed window without title bar, always on top: a title, a notice line
// (the file being written) and an icon.
class TFrmInform : public TForm {
  Q_OBJECT
 public:
  explicit TFrmInform(QObject* Owner);

  QLabel* lblTitle;
  QLabel* lblNotify;
  QLabel* imgIcon;
};

// Makes and shows the progress window with Title and an empty notice line,
// painted at once, with the wait cursor; null when it could not be made.
TFrmInform* ShowInform(const QString& Title);
// Sets the title (unless Title is empty) and the notice line and shows the window.
void UpdateInform(TFrmInform* Inform, const QString& Title, const QString& Notice);
// Closes and frees the window when there is one; Inform becomes null.
void CloseInform(TFrmInform*& Inform);

class TFrmCancelSetup : public TForm {
  Q_OBJECT
 public:
  explicit TFrmCancelSetup(QObject* Owner);

  TButton* btnbitContinue;
  TButton* btnbitCancel;
};

// Asks whether to leave the setup; true (leave) unless "Συνέχεια" was pressed.
bool ConfirmCancelSetup();

class TFrmCheckDb : public TForm {
  Q_OBJECT
 public:
  explicit TFrmCheckDb(QObject* Owner);

  QCheckBox* chkBackup;
  TButton* btnbitContinue;
  TButton* btnbitCancel;

  // The data files whose presence marks an earlier installation's data.
  static bool HoldsData(const QString& Folder);
  // When Folder holds data: the warning, and true (stop) unless the user
  // goes on; Backup (when given) sets the backup box and gets the user's
  // choice. Without data: false and no window.
  static bool CheckExistingData(const QString& Folder, bool* Backup = nullptr);
};
