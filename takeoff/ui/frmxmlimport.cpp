/*
 * Asks for an XML file and the code of a new sheet, and accepts them once CheckNewSheetCode has
 * returned. The file is typed in or chosen through the file-open action that the edit's button
 * starts. Import is enabled only with a non-empty code and a path that names an existing file.
 * ShowXmlImportDialog copies both texts out only after OK.
 */
#include "takeoff/ui/frmxmlimport.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/controls/uactions.h"
#include "base/controls/uedit.h"
#include "platform/core/settingsstore.h"
#include "takeoff/dmxmlstreamer.h"
#include "takeoff/ui/takeoffwidgets.h"

TFrmXmlImport::TFrmXmlImport(QObject* Owner, int Source, int PreId)
    : TFrmBasic(Owner), FSource(Source), FPreId(PreId) {
  setObjectName(QStringLiteral("FrmXmlImport"));
  SetCaption(QStringLiteral("Εισαγωγή αναλυτικής επιμέτρησης"));
  SetHelpContext(2100);
  SetPosition(TPosition::poOwnerFormCenter);
  actImport = new TAction(aclFormActions, QStringLiteral("actImport"));
  actImport->SetHint(QStringLiteral("Εισαγωγή στοιχείων έργου"));
  actImport->SetImageIndex(27);
  actImport->OnUpdate = [this](QObject* s) { actImportUpdate(s); };
  actImport->OnExecute = [this](QObject* s) { actImportExecute(s); };
  actXML = new TFileOpen(aclFormActions, QStringLiteral("actXML"));
  actXML->DlgDefaultExt = QStringLiteral("XML");
  actXML->DlgFilter = QStringLiteral("Αρχείο αναλυτικής επιμέτρησης (*.xml)|*.XML");
  actXML->DlgOptions |= TOpenOption::ofEnableSizing;
  actXML->DlgTitle = QStringLiteral("Επιλογή αρχείου αναλυτικής επιμέτρησης");
  // Where the works window's export saves: the program's folder, or the
  // user's own when the program's folder cannot be written.
  actXML->DlgInitialDir = ProgramDataFolder();
  actXML->SetImageIndex(52);
  actXML->OnFileSelected = [this](QObject* s) { actXMLFileSelected(s); };
  // The import action gets a toolbar button, which is the dialog's only way to confirm.
  tlbtnImport = tlbStd->AddButton(actImport);

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(12, 10, 12, 14);
  Label1 = NewLabel(ClientArea(), "Label1", QStringLiteral("Ορισμός αρχείου στοιχείων αναλυτικής επιμέτρησης (XML)"));
  edtXMLName = new TDlgEdit(ClientArea());
  edtXMLName->setObjectName(QStringLiteral("edtXMLName"));
  edtXMLName->setMinimumWidth(380);
  edtXMLName->OnButtonClick = [this](QObject* s) { edtXMLNameButtonClick(s); };
  Label2 = NewLabel(ClientArea(), "Label2", QStringLiteral("Κωδικός νέας αναλυτικής επιμέτρησης"));
  edtCode = NewEdit(ClientArea(), "edtCode", 8);
  edtCode->setFixedWidth(110);
  Label1->setBuddy(edtXMLName);
  Label2->setBuddy(edtCode);
  layout->addWidget(Label1);
  layout->addWidget(edtXMLName);
  layout->addSpacing(8);
  layout->addWidget(Label2);
  layout->addWidget(edtCode, 0, Qt::AlignLeft);
  MakeFixedDialog(this);
  // Evaluated once here so the import button starts disabled, since both edits begin empty.
  actImportUpdate(actImport);
  edtXMLName->setFocus();
}

void TFrmXmlImport::edtXMLNameButtonClick(QObject*) { actXML->Execute(); }

// A file chosen in the dialog replaces whatever path was typed.
void TFrmXmlImport::actXMLFileSelected(QObject*) { edtXMLName->setText(actXML->DlgFileName); }

void TFrmXmlImport::actImportUpdate(QObject*) {
  // isFile is false for a folder or a missing path, so either keeps import disabled. The check
  // reads the disk on every update.
  const QFileInfo file(edtXMLName->text());
  actImport->SetEnabled(!edtCode->text().isEmpty() && !edtXMLName->text().isEmpty() && file.isFile());
}

void TFrmXmlImport::actImportExecute(QObject*) {
  // The modal result is set only after CheckNewSheetCode has returned for this code and work
  // FPreId.
  CheckNewSheetCode(FPreId, edtCode->text());
  SetModalResult(mrOk);
}

bool ShowXmlImportDialog(QObject* Owner, int Source, QString& Code, QString& FileName, int PreId) {
  TFormPtr<TFrmXmlImport> form(CreateForm<TFrmXmlImport>(Owner, Source, PreId));
  if (form->ShowModal() != mrOk) return false;
  // The texts are read from the form after OK, while the form pointer still holds it.
  FileName = form->edtXMLName->text();
  Code = form->edtCode->text();
  return true;
}
