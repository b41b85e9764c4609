/*
 * Builds and runs the works window. The constructor builds the actions, menu, toolbar and two
 * pages, opens the works table of the configured project source and the sheets table, then moves
 * to the user's most recent work. Going to the sheets page points the navigator at the sheets and
 * ranges them to the current work's key, which is also stored in Globals->CurrentPreId for paste
 * and import. Opening a sheet saves the work as recent, locks the sheet through the sheets module,
 * and hands it to the SheetWindows callback for its kind. Copy, paste, export and import go
 * through the XML streamer.
 */
#include "takeoff/ui/frmerga.h"

#include <QDir>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/controls/uedbgrid.h"
#include "base/controls/uedbmemo.h"
#include "base/controls/uepc.h"
#include "base/data/ddb.h"
#include "base/data/uglo.h"
#include "base/kernel/kernel.h"
#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/core/inifiles.h"
#include "platform/core/settingsstore.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/menus.h"
#include "takeoff/dmerga.h"
#include "takeoff/dmqusu.h"
#include "takeoff/dmxmlstreamer.h"
#include "takeoff/recentworks.h"
#include "takeoff/ui/frmpasteqs.h"
#include "takeoff/ui/frmprintsetup.h"
#include "takeoff/ui/frmxmlimport.h"

namespace {

// Guarded pointer: it becomes null once the window is freed on close, so ShowErgaWindow makes a
// new one on the next call.
QPointer<TFrmErga> FrmErga;

// Compared case-insensitively with the selected column's field name in dgrErgQsDblClick.
const QString kIsAnal = QStringLiteral("IsAnal");

}  // namespace

// A function-local static, made on first use; the sheet windows set their callbacks in it, and
// OpenQs reads them.
TSheetWindows& SheetWindows() {
  static TSheetWindows windows;
  return windows;
}

// Order matters: BuildLayout makes the grids and navigator that OpenWorksSource binds and colours,
// and GotoRecentWork needs the works module that OpenWorksSource creates.
TFrmErga::TFrmErga(QObject* Owner) : TFrmBasic(Owner) {
  setObjectName(QStringLiteral("FrmErga"));
  SetCaption(QStringLiteral("Εργα - Επιμετρήσεις"));
  SetHelpContext(1400);
  SetPosition(TPosition::poDefault);
  dsData = new TEnhDataSource(this);
  dsData->setObjectName(QStringLiteral("dsData"));
  dsQuSu = new TEnhDataSource(this);
  dsQuSu->setObjectName(QStringLiteral("dsQuSu"));
  // New sheets get their kind and work key from here; deletes ask first and report afterwards.
  dsQuSu->OnNewRecord = [this](TDataSet* d) { dsQuSuNewRecord(d); };
  dsQuSu->BeforeDelete = [this](TDataSet* d) { dsQuSuBeforeDelete(d); };
  dsQuSu->AfterDelete = [this](TDataSet* d) { dsQuSuAfterDelete(d); };
  BuildLayout();
  OpenWorksSource();
  GotoRecentWork();
  OnActivate = [this](QObject* Sender) { FormActivate(Sender); };
}

TFrmErga::~TFrmErga() = default;

void TFrmErga::GetIniSection(QString& Section) { Section = QStringLiteral("TFrmErga"); }

void TFrmErga::BuildLayout() {
  // Makes one action in aclFormActions. An image below 0 sets none, and a null run leaves
  // OnExecute unset. Every action gets the shared update handler, which sets all their enabled
  // states at once.
  auto action = [this](const char* name, const QString& caption, const QString& hint, int image,
                       void (TFrmErga::*run)(QObject*)) {
    auto* a = new TAction(aclFormActions, QString::fromLatin1(name));
    a->SetCaption(caption);
    a->SetHint(hint);
    if (image >= 0) a->SetImageIndex(image);
    if (run) a->OnExecute = [this, run](QObject* s) { (this->*run)(s); };
    a->OnUpdate = [this](QObject* s) { aclFormActionsUpdate(s); };
    return a;
  };
  actCopyQs = action("actCopyQs", QStringLiteral("Αντιγραφή"), QStringLiteral("Αντιγραφή επιμέτρησης"), 12,
                     &TFrmErga::actCopyQsExecute);
  actPasteQs = action("actPasteQs", QStringLiteral("Επικόλληση"), QStringLiteral("Επικόλληση επιμέτρησης"), 4,
                      &TFrmErga::actPasteQsExecute);
  actPrintParams = action("actPrintParams", QStringLiteral("Παράμετροι εκτύπωσης"),
                          QStringLiteral("Παράμετροι εκτύπωσης επιμέτρησης"), 28, &TFrmErga::actPrintParamsExecute);
  actAnal = action("actAnal", QStringLiteral("Στοιχεία επιμέτρησης"), QStringLiteral("Στοιχεία επιμέτρησης"), 11,
                   nullptr);
  // OpenQs takes no sender, so it is set here instead of through the helper's member pointer.
  actAnal->OnExecute = [this](QObject*) { OpenQs(); };
  actImport = action("actImport", QStringLiteral("Εισαγωγή από εξωτερικό αρχείο (XML)"),
                     QStringLiteral("Εισαγωγή αναλυτικής επιμέτρησης από εξωτερικό αρχείο (XML)"), 13,
                     &TFrmErga::actImportExecute);
  actExport = action("actExport", QStringLiteral("Αποθήκευση σε εξωτερικό αρχείο (XML)"),
                     QStringLiteral("Αποθήκευση αναλυτικής επιμέτρησης σε εξωτερικό αρχείο (XML)"), 14,
                     &TFrmErga::actExportExecute);
  // Never executed; only its enabled state is used, and that is mirrored on the submenu.
  actRecentErga = action("actRecentErga", QStringLiteral("Τελευταία έργα"), QString(), -1, nullptr);

  // Main menu.
  MainMenu1 = new TMainMenu(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  layout()->setMenuBar(MainMenu1);
  QMenu* works = MainMenu1->AddMenu(QStringLiteral("Εργα"));
  miRecentErga = works->addMenu(actRecentErga->Caption());
  miRecentErga->setObjectName(QStringLiteral("miRecentErga"));
  // The submenu is rebuilt each time it is about to open, so it follows the ini file as it is at
  // that moment.
  connect(miRecentErga, &QMenu::aboutToShow, this, [this] { BuildRecentMenu(); });
  // The submenu is not the action itself, so its menu action copies the action's enabled state
  // whenever that changes.
  connect(actRecentErga, &QAction::changed, miRecentErga,
          [this] { miRecentErga->menuAction()->setEnabled(actRecentErga->isEnabled()); });
  works->addSeparator();
  works->addAction(actClose);
  QMenu* sheets = MainMenu1->AddMenu(QStringLiteral("Επιμετρήσεις"));
  sheets->addAction(actCopyQs);
  sheets->addAction(actPasteQs);
  sheets->addSeparator();
  sheets->addAction(actPrintParams);
  sheets->addSeparator();
  sheets->addAction(actImport);
  sheets->addAction(actExport);
  sheets->addSeparator();
  sheets->addAction(actAnal);

  // Toolbar: the navigator of the page's table, then the sheet actions.
  dnavData = AddNavigator(QStringLiteral("dnavData"), dsData, TNavButtonSet::All(), true);
  tlbStd->AddSeparator(8);
  for (TAction* a : {actCopyQs, actPasteQs, actImport, actExport, actAnal}) tlbStd->AddButton(a);

  auto* client = new QVBoxLayout(ClientArea());
  client->setContentsMargins(2, 2, 2, 2);
  pcErga = new TEnhPageCtrl(ClientArea());
  pcErga->setObjectName(QStringLiteral("pcErga"));
  pcErga->OnNewTabSheet = [this](QObject* s, TTabSheet* page) { pcErgaNewTabSheet(s, page); };
  client->addWidget(pcErga);
  tsErga = new TTabSheet(pcErga, QStringLiteral("&Εργα"));
  tsErga->setObjectName(QStringLiteral("tsErga"));
  tsQuSu = new TTabSheet(pcErga, QStringLiteral("Επι&μετρήσεις"));
  tsQuSu->setObjectName(QStringLiteral("tsQuSu"));

  // The works.
  auto* worksLayout = new QVBoxLayout(tsErga);
  worksLayout->setContentsMargins(0, 0, 0, 0);
  dgrErga = new TEnhDBGrid(tsErga);
  dgrErga->setObjectName(QStringLiteral("dgrErga"));
  dgrErga->SetDataSource(dsData);
  dgrErga->SetReadOnly(true);
  // Whole rows are selected and editing is off; the works are only browsed here.
  TDBGridOptions options = dgrErga->Options() | dgRowSelect | dgAlwaysShowSelection;
  options.setFlag(dgEditing, false);
  dgrErga->SetOptions(options);
  dgrErga->Columns().Add()->SetFieldName(QStringLiteral("PreDescr"));
  dgrErga->Columns().Add()->SetFieldName(QStringLiteral("PreDate"));
  // Column 0 is PreDescr, the first column added.
  dgrErga->Columns()[0]->SetWidth(420);
  dgrErga->OnDblClick = [this](QObject* s) { dgrErgaDblClick(s); };
  dgrErga->OnTitleClick = [this](TColumn* c) { dgrErgaTitleClick(c); };
  worksLayout->addWidget(dgrErga);

  // The sheets of the work, and the print title of the current one.
  auto* sheetsLayout = new QVBoxLayout(tsQuSu);
  sheetsLayout->setContentsMargins(4, 4, 4, 4);
  auto* workRow = new QHBoxLayout;
  lblErgo = new QLabel(QStringLiteral("Εργο:"), tsQuSu);
  lblErgo->setObjectName(QStringLiteral("lblErgo"));
  QFont bold = lblErgo->font();
  bold.setBold(true);
  lblErgo->setFont(bold);
  dtxtPreDescr = new TDBText(tsQuSu);
  dtxtPreDescr->setObjectName(QStringLiteral("dtxtPreDescr"));
  dtxtPreDescr->SetDataSource(dsData);
  dtxtPreDescr->SetDataField(QStringLiteral("PreDescr"));
  workRow->addWidget(lblErgo);
  workRow->addWidget(dtxtPreDescr, 1);
  sheetsLayout->addLayout(workRow);
  splQuSu = new QSplitter(Qt::Vertical, tsQuSu);
  splQuSu->setObjectName(QStringLiteral("Splitter1"));
  splQuSu->setChildrenCollapsible(false);
  dgrErgQs = new TEnhDBGrid(splQuSu);
  dgrErgQs->setObjectName(QStringLiteral("dgrErgQs"));
  dgrErgQs->SetDataSource(dsQuSu);
  dgrErgQs->SetTitleLines(3);
  struct Col {
    const char* Field;
    QString Title;
    int Width;
    bool ReadOnly;
  };
  // An empty title keeps the field's own caption. UserName and DateProcessed are read only in the
  // grid.
  for (const Col& c : {Col{"Code", QString(), 90, false}, Col{"Descr", QString(), 260, false},
                       Col{"IsAnal", QStringLiteral("Αναλυτική~Επιμέτρηση"), 80, false},
                       Col{"UserName", QString(), 150, true},
                       Col{"DateProcessed", QStringLiteral("Ημερομηνία~τελευταίας~επεξεργασίας"), 100, true}}) {
    TColumn* column = dgrErgQs->Columns().Add();
    column->SetFieldName(QString::fromLatin1(c.Field));
    if (!c.Title.isEmpty()) column->Title().SetCaption(c.Title);
    column->SetWidth(c.Width);
    column->SetReadOnly(c.ReadOnly);
  }
  // The users' names show whole.
  dgrErgQs->WidenToValues(dgrErgQs->Columns()[3]);
  dgrErgQs->OnDblClick = [this](QObject* s) { dgrErgQsDblClick(s); };
  auto* titlePanel = new QWidget(splQuSu);
  auto* titleLayout = new QVBoxLayout(titlePanel);
  titleLayout->setContentsMargins(0, 4, 0, 0);
  lblPrnTitle = new QLabel(QStringLiteral("Κείμενο τίτλου εκτύπωσης"), titlePanel);
  lblPrnTitle->setObjectName(QStringLiteral("lblPrnTitle"));
  // Made with the form as owner, then put inside the title panel so that the layout holds it.
  EnhDBMemo1 = new TEnhDBMemo(this);
  EnhDBMemo1->setParent(titlePanel);
  EnhDBMemo1->setObjectName(QStringLiteral("EnhDBMemo1"));
  EnhDBMemo1->SetDataSource(dsQuSu);
  EnhDBMemo1->SetDataField(QStringLiteral("PrnTitle"));
  // The title's lines are shown as stored: fixed-pitch font, no wrapping, both scroll bars always
  // on.
  EnhDBMemo1->setFont(QFont(QStringLiteral("Courier New"), 10));
  EnhDBMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  EnhDBMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  EnhDBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  titleLayout->addWidget(lblPrnTitle);
  titleLayout->addWidget(EnhDBMemo1);
  splQuSu->addWidget(dgrErgQs);
  splQuSu->addWidget(titlePanel);
  // The grid gets three quarters of the splitter's height, the print title one quarter.
  splQuSu->setStretchFactor(0, 3);
  splQuSu->setStretchFactor(1, 1);
  sheetsLayout->addWidget(splQuSu, 1);
  resize(720, 480);
}

// ---- works source and recent works ----

void TFrmErga::OpenWorksSource() {
  // Source 1 and source 2 each have their own works module; any other value uses the local works.
  const int source = Globals->ProjectSource();
  if (source == 1)
    FDmErga = new TDmVelunorErga(this);
  else if (source == 2)
    FDmErga = new TDmSorbelanErga(this);
  else
    FDmErga = new TDmLocalErga(this);
  // Source 2's works are keyed by ProypId; every other source uses PreId. All later lookups go
  // through FKeyFieldName.
  FKeyFieldName = source == 2 ? QStringLiteral("ProypId") : QStringLiteral("PreId");
  TTransactedTable* works = FDmErga->FData;
  dsData->SetDataSet(works);
  // The works are read only in this window and are sorted by description.
  works->SetReadOnly(true);
  works->SetIndexName(QStringLiteral("IPreDescr"));
  works->Open();

  FDmQuSU = new TDmQuSU(this);
  // The index's first fields are the kind and the work key, which SetSheetRange ranges on.
  FDmQuSU->fDrQuSu->SetIndexName(QStringLiteral("IKindPreIdCode"));
  dsQuSu->SetDataSet(FDmQuSU->fDrQuSu);
  FDmQuSU->fDrQuSu->Open();
  FDmXmlStreamer = new TDmXmlStreamer(this);
  // The streamer's yes/no questions default to No.
  FDmXmlStreamer->OnConfirm = [](const QString& question) { return ConfirmDefault(question, false); };

  // The column of the order the works are in shows it.
  const QString index = works->IndexName();
  // The index's field list is compared with each column's field name as a whole string, so an
  // index on more than one field colours no column.
  if (!index.isEmpty()) {
    const int i = works->IndexDefs().IndexOf(index);
    if (i >= 0) {
      const QString fields = works->IndexDefs().Items(i).Fields;
      for (int c = 0; c < dgrErga->Columns().Count(); ++c)
        if (dgrErga->Columns()[c]->FieldName().compare(fields, Qt::CaseInsensitive) == 0)
          dgrErga->Columns()[c]->Title().SetColor(clAqua);
    }
  }
}

void TFrmErga::GotoRecentWork() {
  // The window opens on the works page.
  pcErga->SetActivePage(tsErga);
  const TIniFile ini(Globals->MainIniFileName());
  // The first recent key is the most recent. An empty list gives 0 from value(0); if Locate finds
  // no work with that key, the table goes to the first work.
  const int key = RecentWorks(ini, Globals->UserId(), Globals->ProjectSource()).value(0);
  if (!FDmErga->FData->Locate(FKeyFieldName, key)) FDmErga->FData->First();
}

void TFrmErga::SaveRecentErga() {
  TIniFile ini(Globals->MainIniFileName());
  // Stores the current work's key, from whichever key field the source uses.
  SaveRecentWork(ini, Globals->UserId(), Globals->ProjectSource(),
                 FDmErga->FData->FieldByName(FKeyFieldName)->AsInteger());
}

void TFrmErga::BuildRecentMenu() {
  // A separate cursor, made on the first opening only, looks up the descriptions so the works
  // table behind the grid does not move.
  if (!FRecentCursor) FRecentCursor = DmDbMain->dbMain->NewTable(FDmErga->FData->TableName(), true);
  const TIniFile ini(Globals->MainIniFileName());
  // The old items are taken before the new ones are added and removed afterwards, so the menu ends
  // up holding only this call's items.
  const QList<QAction*> old = miRecentErga->actions();
  for (int key : RecentWorks(ini, Globals->UserId(), Globals->ProjectSource())) {
    // Key 0 and keys with no matching work are skipped. Each item keeps its work's key as its tag.
    if (key == 0 || !FRecentCursor->FindKey({key})) continue;
    auto* item = new TMenuItem(miRecentErga, FRecentCursor->FieldByName(QStringLiteral("PreDescr"))->AsString(), key);
    item->OnClick = [this](QObject* s) { RecentWorkClick(s); };
    miRecentErga->addAction(item);
  }
  for (QAction* a : old) {
    miRecentErga->removeAction(a);
    a->deleteLater();
  }
}

void TFrmErga::RecentWorkClick(QObject* Sender) {
  auto* item = qobject_cast<TMenuItem*>(Sender);
  // Nothing moves when the sender is not a menu item or the work is already the current one.
  if (!item || item->Tag() == FDmErga->FData->FieldByName(FKeyFieldName)->AsInteger()) return;
  FDmErga->FData->Locate(FKeyFieldName, item->Tag());
}

// ---- pages and grids ----

void TFrmErga::FormActivate(QObject*) {
  // Works added or changed in another window (the local works) show when
  // the user comes back here.
  TTransactedTable* works = FDmErga->FData;
  // An empty table counts as key 0 both before and after the refresh, so an emptied table still
  // counts as a change.
  if (!works->Active()) return;
  const int key = works->IsEmpty() ? 0 : works->FieldByName(FKeyFieldName)->AsInteger();
  try {
    works->Refresh();
  } catch (const Exception&) {
    // Not shown here: the message would take the focus and bring the window
    // back, again and again. The navigator's refresh says what is wrong.
    return;
  }
  const int now = works->IsEmpty() ? 0 : works->FieldByName(FKeyFieldName)->AsInteger();
  // The sheets shown follow the work, should that one be gone.
  if (now != key && pcErga->ActivePage() == tsQuSu) SetSheetRange();
}

void TFrmErga::SetSheetRange() {
  TEnhTable* sheets = FDmQuSU->fDrQuSu;
  // The bound controls are disabled while the range changes and re-enabled when this scope ends.
  TControlsDisabledScope quiet(sheets);
  sheets->CancelRange();
  // CurrentPreId is set here, and paste and import read it. For source 2 it holds the ProypId
  // value.
  Globals->CurrentPreId = FDmErga->FData->FieldByName(FKeyFieldName)->AsInteger();
  const int source = Globals->ProjectSource();
  // The range goes from (source, key) to the same pair, so only the current work's sheets of this
  // source show.
  sheets->SetRange({source, Globals->CurrentPreId}, {source, Globals->CurrentPreId});
}

void TFrmErga::pcErgaNewTabSheet(QObject*, TTabSheet* NewTabSheet) {
  if (NewTabSheet == tsErga) {
    TEnhTable* sheets = FDmQuSU->fDrQuSu;
    // A modified sheet edit is posted and an unmodified one cancelled, so no open edit is left on
    // the sheets when they are left.
    if (sheets->State() == dsEdit || sheets->State() == dsInsert) {
      if (sheets->Modified())
        sheets->Post();
      else
        sheets->Cancel();
    }
    dnavData->SetDataSource(dsData);
  } else if (NewTabSheet == tsQuSu) {
    dnavData->SetDataSource(dsQuSu);
    SetSheetRange();
  }
}

void TFrmErga::ResetTitleColors() {
  for (int c = 0; c < dgrErga->Columns().Count(); ++c) dgrErga->Columns()[c]->Title().SetColor(clBtnFace);
}

// With no works, a double click does nothing.
void TFrmErga::dgrErgaDblClick(QObject*) {
  if (FDmErga->FData->IsEmpty()) return;
  const TGridCoord cell = dgrErga->LastMouseCell();
  if (cell.Y >= dgrErga->TitleOffset()) {
    // On a data row, the navigator and range are set before the sheets page is shown.
    pcErgaNewTabSheet(pcErga, tsQuSu);
    pcErga->SetActivePage(tsQuSu);
  } else if (cell.Y == 0 && cell.X == 0 && dgrErga->IndicatorOffset() == 1) {
    ResetTitleColors();
    FDmErga->FData->SetIndexName(QString());
  }
}

void TFrmErga::dgrErgaTitleClick(TColumn* Column) {
  // Sorting by a column title is offered for every source except 0.
  if (Globals->ProjectSource() == 0 || !Column) return;
  SetWaitCursor(true);
  ResetTitleColors();
  FDmErga->FData->SetIndexFieldNames(Column->FieldName());
  Column->Title().SetColor(clAqua);
}

void TFrmErga::dgrErgQsDblClick(QObject*) {
  // Clicks on the title rows and on an empty table are ignored.
  if (dgrErgQs->LastMouseCell().Y < dgrErgQs->TitleOffset() || FDmQuSU->fDrQuSu->IsEmpty()) return;
  // A double click on the detailed flag only toggles it.
  if (TColumn* column = dgrErgQs->SelectedColumn(); column && column->FieldName().compare(kIsAnal, Qt::CaseInsensitive) == 0)
    return;
  OpenQs();
}

// ---- the sheets table's events ----

void TFrmErga::dsQuSuNewRecord(TDataSet* DataSet) {
  // The kind and work key are those of the current range, so the new sheet stays visible in it.
  // For source 2 the work key comes from ProypId.
  DataSet->FieldByName(QStringLiteral("ErgaKind"))->SetAsInteger(Globals->ProjectSource());
  DataSet->FieldByName(QStringLiteral("PreId"))->SetAsInteger(FDmErga->FData->FieldByName(FKeyFieldName)->AsInteger());
}

void TFrmErga::dsQuSuBeforeDelete(TDataSet*) {
  // Any answer other than Yes aborts the delete; No is the default.
  if (MessageDialogEx(LoadStr(65199), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo,
                      TMsgDlgBtn::mbNo, 0) != mrYes)
    Abort();
  // The answer's dialog is gone from the screen before the work starts; the
  // delete itself takes the sheet's record lock, which refuses a sheet that
  // another user is processing.
  repaint();
  // The wait cursor covers the delete and the lock it takes.
  SetWaitCursor(true);
}

// Shown only once the delete has gone through.
void TFrmErga::dsQuSuAfterDelete(TDataSet*) { MessageOk(LoadStr(65168), TMsgDlgType::mtInformation); }

// ---- opening a sheet ----

void TFrmErga::OpenQs() {
  // The work is stored as recent before the lock is taken, so it is saved even if the sheet cannot
  // be opened.
  SetWaitCursor(true);
  SaveRecentErga();
  // The lock is taken before the kind is read. A detailed sheet's editor gets the locked cursor; a
  // summary sheet loads its print values and its window gets the whole module.
  TEnhTable* locked = FDmQuSU->LockQs();
  bool changed = false;
  try {
    if (FDmQuSU->fDrQuSuIsAnal->AsBoolean()) {
      // A missing callback throws inside the try block, so the lock is still released.
      if (!SheetWindows().AnalEditor) throw Exception(QStringLiteral("Ο επεξεργαστής αναλυτικής επιμέτρησης δεν είναι διαθέσιμος"));
      changed = SheetWindows().AnalEditor(this, locked);
    } else {
      FDmQuSU->LoadPrnParams();
      if (!SheetWindows().QsGroup)
        throw Exception(QStringLiteral("Το παράθυρο της συγκεντρωτικής επιμέτρησης δεν είναι διαθέσιμο"));
      changed = SheetWindows().QsGroup(this, FDmQuSU);
    }
  } catch (...) {
    // On any exception the sheet is unlocked as unchanged and the exception goes on to the caller.
    FDmQuSU->UnlockQs(false);
    throw;
  }
  // The unlock is told whether the window reported a change.
  FDmQuSU->UnlockQs(changed);
}

// ---- actions ----

void TFrmErga::aclFormActionsUpdate(QObject*) {
  const bool sheetsPage = pcErga->ActivePage() == tsQuSu;
  // Copes with a null sheets module.
  TEnhTable* sheets = FDmQuSU ? FDmQuSU->fDrQuSu : nullptr;
  const bool hasSheet = sheets && sheets->Active() && !sheets->IsEmpty();
  // Copy, export and opening need the sheets table browsing, not editing.
  const bool browsing = hasSheet && sheets->State() == dsBrowse;
  const bool detailed = browsing && FDmQuSU->fDrQuSuIsAnal->AsBoolean();
  actCopyQs->SetEnabled(sheetsPage && detailed);
  actExport->SetEnabled(sheetsPage && detailed);
  // Paste needs a copied sheet on the streamer's clipboard.
  actPasteQs->SetEnabled(sheetsPage && FDmXmlStreamer && FDmXmlStreamer->HasClipboard());
  actAnal->SetEnabled(sheetsPage && browsing);
  actImport->SetEnabled(sheetsPage);
  // The recent works list is offered only on the works page.
  actRecentErga->SetEnabled(!sheetsPage);
  // The summary print's values: a detailed sheet keeps its tables' own in
  // the same field, which these would overwrite.
  actPrintParams->SetEnabled(sheetsPage && hasSheet && !FDmQuSU->fDrQuSuIsAnal->AsBoolean());
}

void TFrmErga::actCopyQsExecute(QObject*) {
  SetWaitCursor(true);
  // Copies the current sheet by its QsId.
  FDmXmlStreamer->CopyQs(FDmQuSU->fDrQuSuQsId->AsInteger());
}

void TFrmErga::GotoNewSheet(int QsId) {
  // Refreshes so that the new sheet is in the table, then goes to it by its QsId.
  FDmQuSU->fDrQuSu->Refresh();
  FDmQuSU->fDrQuSu->Locate(QStringLiteral("QsId"), QsId);
}

void TFrmErga::actPasteQsExecute(QObject*) {
  QString code, descr;
  if (!FDmXmlStreamer->GetClipboardInfo(code, descr)) return;
  // The copied sheet's id is 0 when the table is empty. The dialog works on code and descr, and
  // the paste uses their values afterwards.
  const int copied = FDmQuSU->fDrQuSu->IsEmpty() ? 0 : FDmQuSU->fDrQuSuQsId->AsInteger();
  if (!ShowPasteQsDialog(Globals->CurrentPreId, copied, descr, code)) return;
  repaint();
  SetWaitCursor(true);
  // PasteQs gives the new sheet's id, and the table goes to it.
  GotoNewSheet(FDmXmlStreamer->PasteQs(code, descr));
}

void TFrmErga::actExportExecute(QObject*) {
  // The file name is suggested from the sheet's description and may be changed in the dialog.
  QString fileName = CleanFileName(FDmQuSU->fDrQuSuDescr->AsString());
  if (!ExecuteFileDialog(fileName, QStringLiteral("Επιμετρήσεις οπλισμού (*.xml)|*.XML"), QStringLiteral("xml"), true,
                         ProgramDataFolder(), LoadStr(65140)))
    return;
  repaint();
  SetWaitCursor(true);
  FDmXmlStreamer->ExportQs(FDmQuSU->fDrQuSuQsId->AsInteger(), fileName);
}

void TFrmErga::actImportExecute(QObject*) {
  QString code, fileName;
  if (!ShowXmlImportDialog(this, Globals->ProjectSource(), code, fileName, Globals->CurrentPreId)) return;
  SetWaitCursor(true);
  const int qsId = FDmXmlStreamer->ImportQs(fileName, code);
  // The table moves only when the import returns a positive id.
  if (qsId > 0) GotoNewSheet(qsId);
}

void TFrmErga::actPrintParamsExecute(QObject*) {
  // Does nothing on an empty table or a detailed sheet.
  if (FDmQuSU->fDrQuSu->IsEmpty() || FDmQuSU->fDrQuSuIsAnal->AsBoolean()) return;
  // The values are stored through the sheet's lock. Offered by the summary
  // sheet's window, the action finds the lock its opening took.
  if (FDmQuSU->HasLock()) {
    ShowModalForm<TFrmPrintSetup>(FDmQuSU);
    return;
  }
  // Otherwise the dialog holds it while it is open.
  FDmQuSU->LockQs();
  try {
    ShowModalForm<TFrmPrintSetup>(FDmQuSU);
  } catch (...) {
    FDmQuSU->UnlockQs(false);
    throw;
  }
  // The sheet is unlocked as unchanged here too.
  FDmQuSU->UnlockQs(false);
}

// ---- the one window ----

void ShowErgaWindow() {
  // Made once with Application as owner. Freed on close (caFree), which clears FrmErga.
  if (!FrmErga) {
    FrmErga = CreateForm<TFrmErga>(Application);
    FrmErga->OnClose = [](QObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
  }
  FrmErga->ShowAndRestore();
}

// Null when no window exists or it has been freed.
TFrmErga* ErgaWindow() { return FrmErga; }
