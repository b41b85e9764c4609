/*
 * Builds and runs the window of the program's own works: a grid of each work's description, entry
 * date and user, bound through dsData to the works module's data set, with a navigator and a texts
 * button on the toolbar. The constructor creates the module and opens its data set, so the grid
 * has rows as soon as the window shows. One window lives in the file's FrmLocalErga pointer.
 * ShowLocalErgaWindow makes it once, the close handler frees it, and the destructor clears the
 * pointer so that the next call builds a new window.
 */
#include "takeoff/ui/frmlocalerga.h"

#include <QVBoxLayout>

#include "base/data/uglo.h"
#include "takeoff/dmerga.h"
#include "takeoff/ui/frmkeimena.h"

namespace {
// The one open window. It is null before the first show and again after that window's destructor
// has run.
TFrmLocalErga* FrmLocalErga = nullptr;
}

TFrmLocalErga::TFrmLocalErga(QObject* Owner) : TFrmBasic(Owner) {
  setObjectName(QStringLiteral("FrmLocalErga"));
  SetCaption(QStringLiteral("Εργα εφαρμογής"));
  SetHelpContext(1400);
  SetPosition(TPosition::poDefault);
  resize(620, 420);

  dsData = new TEnhDataSource(this);
  dnavData = AddNavigator(QStringLiteral("dnavData"), dsData);
  tlbStd->AddSeparator(8);
  actKeimena = new TAction(aclFormActions, QStringLiteral("actKeimena"));
  actKeimena->SetCaption(QStringLiteral("Κείμενα"));
  actKeimena->SetHint(QStringLiteral("Κείμενα έργου"));
  actKeimena->SetImageIndex(18);
  actKeimena->OnExecute = [this](QObject* Sender) { actKeimenaExecute(Sender); };
  tlbStd->AddButton(actKeimena);

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  EnhDBGrid1 = new TEnhDBGrid(ClientArea());
  EnhDBGrid1->setObjectName(QStringLiteral("EnhDBGrid1"));
  EnhDBGrid1->SetTitleLines(2);
  EnhDBGrid1->SetDataSource(dsData);
  TColumn* descr = EnhDBGrid1->Columns().Add();
  descr->SetFieldName(QStringLiteral("PreDescr"));
  descr->SetWidth(300);
  TColumn* date = EnhDBGrid1->Columns().Add();
  date->SetFieldName(QStringLiteral("PreDate"));
  date->SetReadOnly(true);
  date->Title().SetCaption(QStringLiteral("Ημερομηνία~Καταχώρησης"));
  date->SetWidth(90);
  TColumn* user = EnhDBGrid1->Columns().Add();
  user->SetFieldName(QStringLiteral("luUsrName"));
  user->SetWidth(150);
  EnhDBGrid1->WidenToValues(user);  // the users' names show whole
  EnhDBGrid1->OnEnter = [this](QObject* Sender) { EnhDBGrid1Enter(Sender); };
  layout->addWidget(EnhDBGrid1);

  OnClose = [this](QObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

  // The module is created with the window as its owner, and its data set is opened before it is
  // bound to dsData.
  FDm = CreateComponent<TDmLocalErga>(this);
  FDm->FData->Open();
  dsData->SetDataSet(FDm->FData);
  // Widening to titles runs last, once the grid is bound to the open data set.
  for (int i = 0; i < EnhDBGrid1->Columns().Count(); ++i) EnhDBGrid1->Columns().Items(i)->WidenToTitle();
}

TFrmLocalErga::~TFrmLocalErga() {
  // The pointer is cleared only when it points at this window, so another window stays registered.
  if (FrmLocalErga == this) FrmLocalErga = nullptr;
}

void TFrmLocalErga::GetIniSection(QString& Section) { Section = QStringLiteral("TFrmLocalErga"); }

// Each time the grid gets focus, the toolbar navigator is pointed back at the works.
void TFrmLocalErga::EnhDBGrid1Enter(QObject*) { dnavData->SetDataSource(dsData); }

void TFrmLocalErga::actKeimenaExecute(QObject*) {
  TDataSet* works = FDm->FData;
  // A pending edit is posted if it changed anything and cancelled if not, so the texts window
  // opens on a saved record and a settled key.
  if (works->State() == dsEdit || works->State() == dsInsert) {
    if (works->Modified())
      works->Post();
    else
      works->Cancel();
  }
  // With no work in the list the key is 0: the default texts that new
  // works receive, which only a supervisor may change.
  const bool readOnly = !(Globals && Globals->CanEditOwnedBy(FDm->FDataUserId->AsInteger()));
  ShowTextsWindow(FDm->FDataPreId->AsInteger(), readOnly);
}

// caFree frees the window on close, which runs the destructor and clears FrmLocalErga.
void TFrmLocalErga::FormClose(QObject*, TCloseAction& Action) { Action = TCloseAction::caFree; }

TFrmLocalErga* LocalErgaWindow() { return FrmLocalErga; }

void ShowLocalErgaWindow() {
  if (!FrmLocalErga) FrmLocalErga = CreateForm<TFrmLocalErga>(static_cast<TApplication*>(Application));
  FrmLocalErga->ShowAndRestore();
}
