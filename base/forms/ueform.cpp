#include "base/forms/ueform.h"

#include "base/kernel/ui/kerneldialogs.h"
#include "platform/db/table.h"

TEnhanceForm::TEnhanceForm(QObject* Owner) : TForm(Owner) { SetWaitCursor(true); }

void TEnhanceForm::AfterConstruction() {
  // A layout with its own close question keeps it.
  if (!OnCloseQuery) OnCloseQuery = [this](QObject* Sender, bool& CanClose) { DefaultCloseQuery(Sender, CanClose); };
  TForm::AfterConstruction();
}

namespace {

// The datasets of the window's own data sources and tables that hold a change.
QList<TDataSet*> EditedDataSets(const QObject* form) {
  QList<TDataSet*> found;
  const auto edited = [](TDataSet* ds) {
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert) && ds->Modified();
  };
  for (QObject* child : form->children()) {
    if (auto* source = dynamic_cast<TDataSource*>(child)) {
      if (edited(source->DataSet())) found << source->DataSet();
    } else if (auto* table = dynamic_cast<TTable*>(child)) {
      if (edited(table)) found << table;
    }
  }
  return found;
}

}  // namespace

bool TEnhanceForm::HasEditedData() const { return !EditedDataSets(this).isEmpty(); }

void TEnhanceForm::CancelEditedData() {
  for (TDataSet* ds : EditedDataSets(this))
    if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
}

bool TEnhanceForm::UpdatePendingData() {
  // What is typed into a control and has not reached its field yet (a cell
  // or an edit not left) is a change to the user: it goes into its field as
  // leaving the control would put it, so the question below sees it.
  try {
    for (QObject* child : children()) {
      auto* source = dynamic_cast<TDataSource*>(child);
      TDataSet* ds = source ? source->DataSet() : dynamic_cast<TTable*>(child);
      if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) ds->UpdateRecord();
    }
  } catch (const std::exception& e) {
    // A value its field refuses is told; the window stays with it.
    Application->HandleException(e);
    return false;
  }
  return true;
}

void TEnhanceForm::DefaultCloseQuery(QObject*, bool& CanClose) {
  if (!UpdatePendingData()) {
    CanClose = false;
    return;
  }
  if (!HasEditedData()) {
    CanClose = true;
    return;
  }
  CanClose = ConfirmYesNo(LoadStr(65258));
  if (CanClose) CancelEditedData();
}

void TEnhanceForm::ShowAndRestore() {
  if (!isVisible()) {
    Show();
    return;
  }
  if (windowState() & Qt::WindowMinimized) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
    return;
  }
  raise();
  activateWindow();
}
