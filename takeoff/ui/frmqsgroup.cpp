/*
 * Runs the modal window of a summary sheet. The sheet's members are on one page and their
 * calculated totals on a second. A third tab holds a text preview of a print and is shown only
 * while a print is under way. Members and totals come from two modules made in OpenModules and
 * bound to dsQsGroup and dsQsGroupCalc. Members are inserted only through the selection dialog,
 * and totals are changed only while actCalcExecute runs, each guarded by a flag. A print is
 * written by QsGroupPrinting to a temporary file and loaded into the preview memo. Continue writes
 * the memo's text, edits included, to a new temporary file and prints that. Changed records any
 * post, delete or calculation, and ShowQsGroup returns it.
 */
#include "takeoff/ui/frmqsgroup.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include "base/controls/uedbgrid.h"
#include "base/controls/uepc.h"
#include "base/data/utables.h"
#include "base/kernel/kernel.h"
#include "base/kernel/messages.h"
#include "platform/classes/windowhooks.h"
#include "platform/core/codepages.h"
#include "platform/core/format.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "takeoff/dmqsgroup.h"
#include "takeoff/dmqsgroupcalc.h"
#include "takeoff/dmqusu.h"
#include "takeoff/ui/frmselectqs.h"
#include "takeoff/waitcursor.h"

// A single printing object shared by every caller, built on the first call.
TQsGroupPrinting& QsGroupPrinting() {
  static TQsGroupPrinting printing;
  return printing;
}

namespace {

TAction* NewAction(TActionList* List, const char* Name, const QString& Caption, const QString& Hint,
                   std::function<void(QObject*)> Execute) {
  auto* action = new TAction(List, QLatin1String(Name));
  action->SetCaption(Caption);
  action->SetHint(Hint);
  action->OnExecute = std::move(Execute);
  return action;
}

// Makes a grid bound to Source with one column per field-and-width pair, added in the order given,
// so later code can index columns by position.
TEnhDBGrid* NewGrid(QWidget* Parent, const char* Name, TEnhDataSource* Source,
                    std::initializer_list<std::pair<const char*, int>> Columns) {
  auto* grid = new TEnhDBGrid(Parent);
  grid->setObjectName(QLatin1String(Name));
  grid->SetDataSource(Source);
  for (const auto& [field, width] : Columns) {
    TColumn* column = grid->Columns().Add();
    column->SetFieldName(QLatin1String(field));
    column->SetWidth(width);
  }
  return grid;
}

// A new file of the system's temporary folder for a print, open for writing.
std::unique_ptr<QTemporaryFile> NewPrintFile() {
  // QTemporaryFile replaces the XXXXXX with a unique sequence and by default removes the file when
  // the object is destroyed. DeleteTempFile relies on this removal.
  auto file = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("PGRPXXXXXX.tmp")));
  // A file that cannot be opened throws instead of being returned closed.
  if (!file->open()) throw Exception(LoadStr(65149));
  return file;
}

// Runs a step later from the event loop, with the window's error handling.
template <typename F>
void QueueCall(QObject* Window, F Step) {
  // The call is queued, so Step runs only after the current handler, including one that has called
  // Abort, has fully unwound.
  QMetaObject::invokeMethod(Window, Guard(std::move(Step)), Qt::QueuedConnection);
}

}  // namespace

TFrmQsGroup::TFrmQsGroup(QObject* Owner, TDmQuSU* Sheets) : TFrmBasic(Owner) {
  TWaitCursorScope wait;
  // The owner must inherit TFrmErga, and any other owner, including null, throws before the window
  // is built. The check runs under the wait cursor, which is restored as the scope unwinds.
  if (!Owner || !Owner->inherits("TFrmErga")) throw Exception(LoadStr(65243), {QStringLiteral("TFrmQsGroup")});
  setObjectName(QStringLiteral("FrmQsGroup"));
  SetCaption(QStringLiteral("Στοιχεία Συγκεντρωτικής Επιμέτρησης"));
  SetHelpContext(1300);
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  setSizeGripEnabled(true);
  resize(560, 420);
  // The work and sheet keys are copied from the sheets module's current record once, here. Moving
  // that module later does not change this window.
  FPreId = Sheets->fDrQuSuPreId->AsInteger();
  FQsId = Sheets->fDrQuSuQsId->AsInteger();

  dsQsGroup = new TEnhDataSource(this);
  dsQsGroup->setObjectName(QStringLiteral("dsQsGroup"));
  dsQsGroup->BeforeInsert = [this](TDataSet* ds) { dsQsGroupBeforeInsert(ds); };
  dsQsGroup->AfterPost = [this](TDataSet* ds) { dsQsGroupAfterPost(ds); };
  dsQsGroup->AfterDelete = [this](TDataSet* ds) { dsQsGroupAfterDelete(ds); };
  dsQsGroupCalc = new TEnhDataSource(this);
  dsQsGroupCalc->setObjectName(QStringLiteral("dsQsGroupCalc"));
  // All three change events of the totals share one guard, so inserting, editing and deleting are
  // each refused outside a calculation.
  for (TDataSetNotifyEvent* e : {&dsQsGroupCalc->BeforeInsert, &dsQsGroupCalc->BeforeEdit, &dsQsGroupCalc->BeforeDelete})
    *e = [this](TDataSet* ds) { dsQsGroupCalcBeforeChange(ds); };

  // Actions and toolbar.
  actDn = NewAction(aclFormActions, "actDn", QStringLiteral("Κάτω"), QStringLiteral("Μετακίνηση εγγραφής\nπρος τα κάτω"),
                    [this](QObject*) { MoveGroupMember(true); });
  actUp = NewAction(aclFormActions, "actUp", QStringLiteral("Πάνω"), QStringLiteral("Μετακίνηση εγγραφής\nπρος τα πάνω"),
                    [this](QObject*) { MoveGroupMember(false); });
  actCalc = NewAction(aclFormActions, "actCalc", QStringLiteral("Υπολογισμός"), QStringLiteral("Υπολογισμός"),
                      [this](QObject* s) { actCalcExecute(s); });
  actPrint = NewAction(aclFormActions, "actPrint", QStringLiteral("Εκτυπώσεις"), QStringLiteral("Εκτυπώσεις"),
                       [this](QObject* s) { actPrintExecute(s); });
  // Hidden at the start. aclFormActionsUpdate shows it only on the totals page when totals exist.
  actPrint->SetVisible(false);
  actAnalPrint = NewAction(aclFormActions, "actAnalPrint", QStringLiteral("Αναλυτική εκτύπωση"), QString(),
                           [this](QObject*) { PreparePrint(true); });
  actGroupPrint = NewAction(aclFormActions, "actGroupPrint", QStringLiteral("Συγκεντρωτική εκτύπωση"), QString(),
                            [this](QObject*) { PreparePrint(false); });
  // Every action then in the list shares one update handler, which decides visibility and enabling
  // from the current page.
  for (TAction* a : aclFormActions->Actions()) a->OnUpdate = [this](QObject* s) { aclFormActionsUpdate(s); };

  dnavData = AddNavigator(QStringLiteral("dnavData"), dsQsGroup);
  tlbStd->AddSeparator();
  tlbStd->AddButton(actUp);
  tlbStd->AddButton(actDn);
  tlbStd->AddButton(actCalc);
  // The print-parameters action is borrowed from the owner. Its visibility is saved because
  // aclFormActionsUpdate changes it, and the destructor restores it.
  actPrintParams = Owner->findChild<TAction*>(QStringLiteral("actPrintParams"));
  if (actPrintParams) {
    FSharedPrintParams = actPrintParams;
    FSharedPrintParamsVisible = actPrintParams->isVisible();
    tlbStd->AddButton(actPrintParams);
  }
  // The button is kept so that actPrintExecute can open the popup menu directly under it.
  tlbtnPrint = tlbStd->AddButton(actPrint);
  tlbtnPrint->setObjectName(QStringLiteral("tlbtnPrint"));
  pumPrint = new TPopupMenu(this, QStringLiteral("pumPrint"));
  pumPrint->SetHelpContext(1310);
  pumPrint->Add(actAnalPrint);
  pumPrint->Add(actGroupPrint);

  // Pages.
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(2, 2, 2, 2);
  pcAnalLine = new TEnhPageCtrl(ClientArea());
  pcAnalLine->setObjectName(QStringLiteral("pcAnalLine"));
  pcAnalLine->OnNewTabSheet = [this](QObject* s, TTabSheet* page) { pcAnalLineNewTabSheet(s, page); };
  layout->addWidget(pcAnalLine, 1);

  tsGroup = new TTabSheet(pcAnalLine, QStringLiteral("Περιεχόμενα"));
  tsGroup->setObjectName(QStringLiteral("tsGroup"));
  dgrQsGroup = NewGrid(tsGroup, "dgrQsGroup", dsQsGroup, {{"luUsedQsId", 245}, {"Sign", 94}, {"luUserName", 94}});
  dgrQsGroup->Columns()[1]->SetAlignment(taLeftJustify);  // the sign's text
  dgrQsGroup->Columns()[2]->SetButtonStyle(TColumnButtonStyle::cbsNone);
  dgrQsGroup->Columns()[2]->SetFixedWidth(true);
  (new QVBoxLayout(tsGroup))->addWidget(dgrQsGroup);

  tsGroupCalc = new TTabSheet(pcAnalLine, QStringLiteral("Συγκεντρωτικά στοιχεία"));
  tsGroupCalc->setObjectName(QStringLiteral("tsGroupCalc"));
  EnhDBGrid1 = NewGrid(tsGroupCalc, "EnhDBGrid1", dsQsGroupCalc,
                       {{"luType", 207}, {"luThickness", 57}, {"Length", 85}, {"Weight", 85}});
  // The totals grid is read-only with whole-row selection. dsQsGroupCalcBeforeChange also refuses
  // changes at the data-set level.
  EnhDBGrid1->SetReadOnly(true);
  EnhDBGrid1->SetOptions(EnhDBGrid1->Options() | dgRowSelect);
  (new QVBoxLayout(tsGroupCalc))->addWidget(EnhDBGrid1);

  PreviewTab = new TTabSheet(pcAnalLine, QStringLiteral("Προεπισκόπηση"));
  PreviewTab->setObjectName(QStringLiteral("PreviewTab"));
  PMemo = new QPlainTextEdit(PreviewTab);
  PMemo->setObjectName(QStringLiteral("PMemo"));
  // A fixed-pitch 8-point font keeps the report's columns lined up. No wrapping and permanent
  // scrollbars keep long lines whole.
  QFont courier(QStringLiteral("Courier New"));
  courier.setStyleHint(QFont::TypeWriter);
  courier.setPointSize(8);
  PMemo->setFont(courier);
  PMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  PMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  PMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The line and column label follows every caret move in the preview.
  connect(PMemo, &QPlainTextEdit::cursorPositionChanged, this, Guard([this] { PMemoSelectionChange(PMemo); }));
  PMemo->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PMemo, &QWidget::customContextMenuRequested, this, Guard([this](const QPoint& At) { ShowMemoMenu(At); }));
  Label2 = new QLabel(PreviewTab);
  Label2->setObjectName(QStringLiteral("Label2"));
  Button1 = new TButton(PreviewTab, QStringLiteral("Συνέχεια"));
  Button1->setObjectName(QStringLiteral("Button1"));
  connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(Button1); }));
  Button2 = new TButton(PreviewTab, QStringLiteral("Ακυρο"));
  Button2->setObjectName(QStringLiteral("Button2"));
  connect(Button2, &QPushButton::clicked, this, Guard([this] { Button2Click(Button2); }));
  auto* preview = new QVBoxLayout(PreviewTab);
  preview->addWidget(PMemo, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label2, 1);
  for (TButton* b : {Button1, Button2}) {
    b->setMinimumWidth(75);
    bottom->addWidget(b);
  }
  preview->addLayout(bottom);

  // The modules must exist before InitWindow, which reads the sign texts and the members data set.
  OpenModules();
  InitWindow(Sheets->fDrQuSuDescr->AsString());
}

TFrmQsGroup::~TFrmQsGroup() {
  // The action is the works window's: its menu offers it again.
  if (FSharedPrintParams) FSharedPrintParams->SetVisible(FSharedPrintParamsVisible);
}

void TFrmQsGroup::GetIniSection(QString& Section) { Section = QStringLiteral("TFrmQsGroup"); }

QString TFrmQsGroup::TempFileName() const { return FTempFile ? FTempFile->fileName() : QString(); }

void TFrmQsGroup::OpenModules() {
  // The members data set is bound, opened, and then ApplySheetRange is applied. The totals data
  // set is only bound here and is re-read each time its page opens.
  MembersModule = new TDmQsGroup(this, FPreId, FQsId);
  dsQsGroup->SetDataSet(MembersModule->fDrQuSuGrp);
  MembersModule->fDrQuSuGrp->Open();
  MembersModule->ApplySheetRange();
  CalcModule = new TDmQsGroupCalc(this, FQsId);
  dsQsGroupCalc->SetDataSet(CalcModule->fDrQuSuGrpCalc);
}

void TFrmQsGroup::InitWindow(const QString& Descr) {
  // Appends the sheet's description to the base caption. For example, a description "Sheet 1"
  // gives "<caption> (Sheet 1)".
  SetCaption(QStringLiteral("%1 (%2)").arg(Caption(), Descr));
  pcAnalLine->SetActivePage(tsGroup);
  if (TColumn* sign = dgrQsGroup->ColumnByFieldName(QStringLiteral("Sign"))) {
    sign->SetPickList(MembersModule->SignTexts);
    // Each sign's text shows whole beside the list's button.
    for (const QString& text : std::as_const(MembersModule->SignTexts))
      sign->SetWidth(std::max(sign->Width(), sign->WidthFor(text)));
  }
  // The preview tab stays hidden until PreparePrint shows it.
  PreviewTab->SetTabVisible(false);
  aclFormActions->UpdateActions();
  // A sheet without members starts with the selection of its members.
  if (MembersModule->fDrQuSuGrp->IsEmpty()) QueueCall(this, [this] { MembersModule->fDrQuSuGrp->Insert(); });
}

void TFrmQsGroup::dsQsGroupBeforeInsert(TDataSet*) {
  // While SelectMembers runs InsertMembers, the flag lets the module's own inserts through.
  if (InsertingMembers) return;
  // Members are only ever picked in the selection dialog.
  QueueCall(this, [this] { SelectMembers(); });
  // Abort cancels this insert without a message. The queued selection dialog opens once the
  // cancelled insert has unwound.
  Abort();
}

void TFrmQsGroup::SelectMembers() {
  // The list starts with the sheet's own key, and GetMemberIds then adds the current members
  // before the dialog receives the list.
  SelectionList = {QString::number(FQsId)};
  MembersModule->GetMemberIds(SelectionList);
  // If the dialog is cancelled, nothing is inserted.
  if (!ShowSelectQS(this, FPreId, SelectionList)) return;
  // The flag is cleared on both the failing and the normal path, so an exception cannot leave
  // plain inserts let through.
  InsertingMembers = true;
  try {
    MembersModule->InsertMembers(SelectionList);
  } catch (...) {
    InsertingMembers = false;
    throw;
  }
  InsertingMembers = false;
  aclFormActions->UpdateActions();
}

void TFrmQsGroup::dsQsGroupAfterPost(TDataSet*) { Changed = true; }

void TFrmQsGroup::dsQsGroupAfterDelete(TDataSet*) { Changed = true; }

void TFrmQsGroup::dsQsGroupCalcBeforeChange(TDataSet*) {
  // The totals are only ever written by the calculation.
  if (!Calculating) Abort();
}

// Down true moves the current member one place down and false one place up. The module does the
// move, and the actions are then updated for the new position.
void TFrmQsGroup::MoveGroupMember(bool Down) {
  TWaitCursorScope wait;
  MembersModule->MoveMember(Down);
  aclFormActions->UpdateActions();
}

void TFrmQsGroup::pcAnalLineNewTabSheet(QObject*, TTabSheet* NewTabSheet) {
  TWaitCursorScope wait;
  // Leaving the preview throws away the prepared report and its file, and hides the tab again.
  if (pcAnalLine->PageOfTab(pcAnalLine->PreviousTabIndex()) == PreviewTab) {
    ReportReady = false;
    DeleteTempFile();
    PreviewTab->SetTabVisible(false);
  }
  if (NewTabSheet == tsGroupCalc) {
    TDataSet* members = MembersModule->fDrQuSuGrp;
    // A pending member edit is first posted or cancelled, so the emptiness check sees saved rows.
    // With no members, an exception is thrown instead of opening the totals.
    members->CheckBrowseMode();
    if (members->IsEmpty()) throw Exception(LoadStr(65247));
    dnavData->SetDataSource(dsQsGroupCalc);
    // The totals are re-read each time their page is opened.
    CalcModule->fDrQuSuGrpCalc->Refresh();
  } else {
    dnavData->SetDataSource(dsQsGroup);
  }
  aclFormActions->UpdateActions();
}

void TFrmQsGroup::aclFormActionsUpdate(QObject*) {
  // The page of the current tab: while a page change is under way it is the
  // new page.
  TTabSheet* page = pcAnalLine->PageOfTab(pcAnalLine->TabIndex());
  TDataSet* members = MembersModule->fDrQuSuGrp;
  actDn->SetVisible(page == tsGroup);
  actUp->SetVisible(page == tsGroup);
  // Both moves need an open data set with rows. Down is disabled at Eof and up at Bof.
  actDn->SetEnabled(members->Active() && !members->Eof() && !members->IsEmpty());
  actUp->SetEnabled(members->Active() && !members->Bof() && !members->IsEmpty());
  actCalc->SetVisible(page == tsGroupCalc);
  // Printing is offered only on the totals page with at least one total row. The borrowed
  // actPrintParams is shown only in that case.
  const bool printable = page == tsGroupCalc && !CalcModule->fDrQuSuGrpCalc->IsEmpty();
  actPrint->SetVisible(printable);
  actAnalPrint->SetEnabled(printable);
  actGroupPrint->SetEnabled(printable);
  if (actPrintParams) actPrintParams->SetVisible(printable);
}

void TFrmQsGroup::actCalcExecute(QObject*) {
  TWaitCursorScope wait;
  // Calculating opens the totals guard for the duration of Calculate and is cleared on both paths.
  // Changed is set only when the calculation succeeds.
  Calculating = true;
  try {
    CalcModule->Calculate(MembersModule->GetMemberList());
  } catch (...) {
    Calculating = false;
    throw;
  }
  Calculating = false;
  Changed = true;
  aclFormActions->UpdateActions();
}

void TFrmQsGroup::actPrintExecute(QObject*) {
  // The bottom-left corner of the button, in screen coordinates, so the menu drops down directly
  // under it.
  const QPoint below = tlbtnPrint->mapToGlobal(QPoint(0, tlbtnPrint->height()));
  pumPrint->Popup(below);
}

// ByLength true comes from actAnalPrint and false from actGroupPrint, and the value is passed
// unchanged to WritePrintFile.
void TFrmQsGroup::PreparePrint(bool ByLength) {
  // The previous report's file is dropped before a new report is built.
  if (ReportReady) DeleteTempFile();
  ReportReady = false;
  PMemo->clear();
  PreviewTab->SetTabVisible(true);
  pcAnalLine->SetActivePage(PreviewTab);
  BuildGroupReport(ByLength);
}

void TFrmQsGroup::BuildGroupReport(bool ByLength) {
  TWaitCursorScope wait;
  // A separate ownerless totals module, held by TOwnedPtr for this call, feeds the print, apart
  // from the one bound to the grid.
  TOwnedPtr<TDmQsGroupCalc> module(CreateComponent<TDmQsGroupCalc>(nullptr, FQsId));
  // The file stays in FTempFile after the build until the next print, leaving the preview, Cancel
  // or Continue deletes it.
  FTempFile = NewPrintFile();
  try {
    QsGroupPrinting().WritePrintFile(module.get(), FTempFile.get(), ByLength);
    // A failed flush counts as an I/O error. Any failure deletes the partly written file and
    // rethrows.
    if (!FTempFile->flush()) throw EInOutError(FTempFile->errorString());
  } catch (...) {
    DeleteTempFile();
    throw;
  }
  // The file is read from the start, decoded from code page 1253, and CRLF is turned into LF for
  // the memo.
  FTempFile->seek(0);
  QString text = FromCodePage1253(FTempFile->readAll());
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  PMemo->setPlainText(text);
  ReportReady = true;
  // Sets the line and column label for the freshly loaded text.
  PMemoSelectionChange(PMemo);
}

void TFrmQsGroup::Button1Click(QObject*) {
  // The report is marked not ready first, so a failure below does not leave it looking ready.
  ReportReady = false;
  // The text as edited, in a file of its own for the print.
  FTempFile = NewPrintFile();
  try {
    QString text = PMemo->toPlainText();
    // Line ends go back to CRLF and the text back to code page 1253, the reverse of what
    // BuildGroupReport did.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = ToCodePage1253(text);
    // A short write is treated as a failure, just like a failed flush.
    if (FTempFile->write(bytes) != bytes.size() || !FTempFile->flush()) throw EInOutError(FTempFile->errorString());
    // The file is closed before printing, so PrintTextFile opens a complete file by its name.
    FTempFile->close();
    QsGroupPrinting().PrintTextFile(FTempFile->fileName(), this);
  } catch (...) {
    DeleteTempFile();
    throw;
  }
  // After a successful print the file is deleted too. On failure it was already deleted above.
  DeleteTempFile();
}

void TFrmQsGroup::Button2Click(QObject*) {
  // Cancel hides the preview, drops the file, and returns to the members page with the navigator
  // on the members.
  ReportReady = false;
  PreviewTab->SetTabVisible(false);
  DeleteTempFile();
  pcAnalLine->SetActivePage(tsGroup);
  dnavData->SetDataSource(dsQsGroup);
  aclFormActions->UpdateActions();
}

void TFrmQsGroup::PMemoSelectionChange(QObject*) {
  const QTextCursor cursor = PMemo->textCursor();
  const QTextBlock block = PMemo->document()->findBlock(cursor.selectionStart());
  Label2->setText(Format(QStringLiteral("Γραμμή:  %4d  Στήλη: %3d"),
                         {block.blockNumber() + 1, cursor.selectionStart() - block.position() + 1}));
}

// Builds the memo's own context menu with local captions. Each item is enabled from the memo's
// current state and calls the matching QPlainTextEdit slot.
void TFrmQsGroup::ShowMemoMenu(const QPoint& At) {
  QMenu menu(this);
  const bool selection = PMemo->textCursor().hasSelection();
  const struct {
    const char16_t* Caption;
    bool Enabled;
    void (QPlainTextEdit::*Step)();
  } items[] = {{u"Αναίρεση", PMemo->document()->isUndoAvailable(), &QPlainTextEdit::undo},
               {u"Απο&κοπή", selection, &QPlainTextEdit::cut},
               {u"Αντι&γραφή", selection, &QPlainTextEdit::copy},
               {u"&Επικόλληση", PMemo->canPaste(), &QPlainTextEdit::paste},
               {u"Επιλογή &όλων", !PMemo->document()->isEmpty(), &QPlainTextEdit::selectAll}};
  for (const auto& item : items) {
    QAction* action = menu.addAction(QString::fromUtf16(item.Caption));
    action->setEnabled(item.Enabled);
    connect(action, &QAction::triggered, PMemo, item.Step);
  }
  // For a scroll area such as the memo, At is given in viewport coordinates, so it is mapped from
  // the viewport.
  menu.exec(PMemo->viewport()->mapToGlobal(At));
}

// Resetting the pointer destroys the QTemporaryFile, which removes its file. With no file held,
// nothing happens.
void TFrmQsGroup::DeleteTempFile() { FTempFile.reset(); }

bool ShowQsGroup(QObject* Owner, TDmQuSU* Sheets) {
  // Whatever the modal result, the caller learns whether members or totals changed while the
  // window was open.
  TFormPtr<TFrmQsGroup> form(CreateForm<TFrmQsGroup>(Owner, Sheets));
  form->ShowModal();
  return form->Changed;
}
