/*
 * Runs a file dialog made by the subclass's CreateDialog and set up by SetupDialog from the
 * action's Dlg fields. After the user confirms, the first selected file is stored in DlgFileName
 * and OnFileSelected is raised. Execute reports true whatever the user chose.
 */
#include "base/controls/uactions.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <QApplication>

#include "base/kernel/kernel.h"
#include "platform/vcl/dialogs.h"

TCustomFileAction::TCustomFileAction(TActionList* list, const QString& name) : TAction(list, name) {}

void TCustomFileAction::SetupDialog(QFileDialog& Dialog) {
  if (!DlgFileName.isEmpty()) {
    // With only a file name known, its folder becomes the starting folder and is kept in
    // DlgInitialDir for later runs.
    if (DlgInitialDir.isEmpty()) DlgInitialDir = DropTrailingBackslash(QFileInfo(DlgFileName).absolutePath());
    Dialog.selectFile(DlgFileName);
  }
  // Otherwise the application's own folder is used, and it is kept too.
  if (DlgInitialDir.isEmpty()) DlgInitialDir = DropTrailingBackslash(QCoreApplication::applicationDirPath());
  Dialog.setDirectory(DlgInitialDir);
  if (!DlgFileName.isEmpty()) Dialog.selectFile(DlgFileName);
  QString ext = DlgDefaultExt;
  // ".xml" becomes "xml", because setDefaultSuffix takes the suffix without its dot.
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  Dialog.setDefaultSuffix(ext);
  const QStringList filters = QtNameFilters(DlgFilter);
  if (!filters.isEmpty()) {
    Dialog.setNameFilters(filters);
    // DlgFilterIndex counts from 1, so 2 selects filters[1]; a value out of range keeps the
    // dialog's own choice.
    if (DlgFilterIndex >= 1 && DlgFilterIndex <= filters.size()) Dialog.selectNameFilter(filters[DlgFilterIndex - 1]);
  }
  // Multi-select takes precedence over ofFileMustExist; with neither flag, any name, even a new
  // one, is accepted.
  if (DlgOptions.testFlag(TOpenOption::ofAllowMultiSelect))
    Dialog.setFileMode(QFileDialog::ExistingFiles);
  else if (DlgOptions.testFlag(TOpenOption::ofFileMustExist))
    Dialog.setFileMode(QFileDialog::ExistingFile);
  else
    Dialog.setFileMode(QFileDialog::AnyFile);
  Dialog.setOption(QFileDialog::DontResolveSymlinks, DlgOptions.testFlag(TOpenOption::ofNoDereferenceLinks));
  QDir::Filters f = Dialog.filter() & ~QDir::CaseSensitive;  // "*.XML" matches "a.xml" too
  if (DlgOptions.testFlag(TOpenOption::ofForceShowHidden)) f |= QDir::Hidden;
  Dialog.setFilter(f);
  Dialog.setSizeGripEnabled(DlgOptions.testFlag(TOpenOption::ofEnableSizing));
  Dialog.setWindowTitle(DlgTitle);
}

void TCustomFileAction::ExecuteTarget(QObject*) {
  bool confirmed = false;
  {
    std::unique_ptr<QFileDialog> dialog = CreateDialog();
    SetupDialog(*dialog);
    // Accepting with nothing selected does not count; with several files, only the first is kept.
    confirmed = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    if (confirmed) DlgFileName = dialog->selectedFiles().first();
  }
  // The handler runs only after the dialog has been destroyed at the end of the block above.
  if (confirmed && OnFileSelected) OnFileSelected(this);
}

bool TCustomFileAction::Execute() {
  ExecuteTarget(nullptr);
  return true;
}

std::unique_ptr<QFileDialog> TFileOpen::CreateDialog() {
  auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow());
  PrepareFileDialog(*dialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  return dialog;
}
