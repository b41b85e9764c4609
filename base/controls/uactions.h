#pragma once
// The file-open action: runs the open-file dialog with the settings kept in
// the action (filter, default extension, options, title, folder, last file)
// and raises OnFileSelected after the user confirmed a file.

#include <QFileDialog>
#include <QFlags>
#include <functional>
#include <memory>

#include "platform/vcl/actions.h"

enum class TOpenOption {
  ofAllowMultiSelect = 0x01,
  ofPathMustExist = 0x02,
  ofFileMustExist = 0x04,
  ofHideReadOnly = 0x08,
  ofEnableSizing = 0x10,
  ofForceShowHidden = 0x20,
  ofNoDereferenceLinks = 0x40,
};
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenOptions)

class TCustomFileAction : public TAction {
  Q_OBJECT
 public:
  TCustomFileAction(TActionList* list, const QString& name);

  QString DlgDefaultExt;
  QString DlgFileName;
  QString DlgFilter;
  int DlgFilterIndex = 1;
  QString DlgInitialDir;
  TOpenOptions DlgOptions = TOpenOption::ofHideReadOnly | TOpenOption::ofEnableSizing;
  QString DlgTitle;
  std::function<void(QObject* Sender)> OnFileSelected;

  // The action works whatever control has the focus.
  bool HandlesTarget(QObject* Target) const { return true; }
  void ExecuteTarget(QObject* Target);
  bool Execute() override;

 protected:
  // The dialog to run; the caller owns it.
  virtual std::unique_ptr<QFileDialog> CreateDialog() = 0;
  void SetupDialog(QFileDialog& Dialog);
};

class TFileOpen : public TCustomFileAction {
  Q_OBJECT
 public:
  using TCustomFileAction::TCustomFileAction;

 protected:
  std::unique_ptr<QFileDialog> CreateDialog() override;
};
