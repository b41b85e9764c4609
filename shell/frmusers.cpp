/*
 * Shows the users table in a grid with a navigator, a toolbar action for the security code and a
 * toolbar label with the logged-in user's name. The window owns its TDmUsers, opens the table from
 * the constructor and refreshes the label after every post. One instance is tracked in a guarded
 * pointer: ShowUsersWindow creates it on the first call and brings it forward afterwards, and the
 * window frees itself on close, after which UsersWindow returns null. The password action is open
 * to supervisors for any record and to other users only for their own record.
 */
#include "shell/frmusers.h"

#include <QPointer>
#include <QVBoxLayout>

#include "base/controls/uedbgrid.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dbctrls.h"
#include "shell/data/dmusers.h"
#include "shell/frmpassword.h"

namespace {
// QPointer turns null by itself when the window is destroyed; the reset in the destructor is a
// second guard.
QPointer<TFrmUsers> gUsersWindow;
constexpr int kPasswordImage = 22;
}  // namespace

TFrmUsers::TFrmUsers(QObject* Owner) : TFrmBasic(Owner) {
  setObjectName(QStringLiteral("FrmUsers"));
  SetCaption(QStringLiteral("Χρήστες εφαρμογής"));
  SetHelpContext(3100);
  resize(481, 372);

  dsUsers = new TEnhDataSource(this);
  dsUsers->setObjectName(QStringLiteral("dsUsers"));
  // The wait cursor runs from before the post until AfterPost turns it off.
  dsUsers->BeforePost = [](TDataSet*) { SetWaitCursor(true); };
  dsUsers->AfterPost = [this](TDataSet*) {
    // The logged-in user may have changed his own name.
    ShowCurrentUser();
    SetWaitCursor(false);
  };

  dnavData = AddNavigator(QStringLiteral("dnavData"), dsUsers, TNavButtonSet::All(), true);
  tlbStd->AddSeparator(8);
  actPassword = new TAction(aclFormActions, QStringLiteral("actPassword"));
  actPassword->SetHint(QStringLiteral("Κωδικός ασφαλείας"));
  actPassword->SetImageIndex(kPasswordImage);
  actPassword->OnExecute = [this](QObject* Sender) { actPasswordExecute(Sender); };
  actPassword->OnUpdate = [this](QObject* Sender) { actPasswordUpdate(Sender); };
  tlbStd->AddButton(actPassword);
  tlbStd->AddSeparator(8);
  slblUserInfo = new QLabel(tlbStd);
  slblUserInfo->setObjectName(QStringLiteral("slblUserInfo"));
  // The style's panel: a sunken panel's light right and bottom edges vanish
  // against a light toolbar.
  slblUserInfo->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  QFont bold = slblUserInfo->font();
  bold.setBold(true);
  slblUserInfo->setFont(bold);
  slblUserInfo->setToolTip(QStringLiteral("Τρέχων Χρήστης"));
  slblUserInfo->setMargin(2);
  tlbStd->addWidget(slblUserInfo);

  EnhDBGrid1 = new TEnhDBGrid(ClientArea());
  EnhDBGrid1->setObjectName(QStringLiteral("EnhDBGrid1"));
  EnhDBGrid1->SetDataSource(dsUsers);
  EnhDBGrid1->SetAdjustColumnWidth(true);
  // Grid columns in order, each as a field name and a width.
  const std::pair<const char*, int> columns[] = {{"UsrLogName", 102}, {"UsrName", 252}, {"UsrSupervisor", 66}};
  for (const auto& [field, width] : columns) {
    TColumn* c = EnhDBGrid1->Columns().Add();
    c->SetFieldName(QLatin1String(field));
    c->SetWidth(width);
  }
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(EnhDBGrid1);

  // The data module must exist before OpenUsers, which opens its table.
  FDmUsers = new TDmUsers(this);
  OpenUsers();
  // Closing frees the window.
  OnClose = [](QObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
}

TFrmUsers::~TFrmUsers() {
  // The global is cleared only when it points at this window, so freeing any other instance leaves
  // the tracked window alone.
  if (gUsersWindow == this) gUsersWindow = nullptr;
}

void TFrmUsers::GetIniSection(QString& Section) { Section = QStringLiteral("TFrmUsers"); }

void TFrmUsers::OpenUsers() {
  FDmUsers->FUsers->Open();
  ShowCurrentUser();
  dsUsers->SetDataSet(FDmUsers->FUsers);
}

void TFrmUsers::ShowCurrentUser() {
  // Without Globals the lookup searches for UsrId 0.
  const QVariant name = FDmUsers->FUsers->Lookup(QStringLiteral("UsrId"), Globals ? Globals->UserId() : 0,
                                                 QStringLiteral("UsrName"));
  // A missing user or a null name shows message 65183 instead.
  slblUserInfo->setText(name.isValid() && !name.isNull() ? name.toString() : LoadStr(65183));
  // Sized first, so the toolbar's size hint below already includes the new text.
  slblUserInfo->adjustSize();
  // A long name would fall into the toolbar's overflow, out of sight: the
  // window is never narrower than its toolbar.
  setMinimumWidth(tlbStd->sizeHint().width());
}

void TFrmUsers::actPasswordUpdate(QObject*) {
  TEnhTable* users = FDmUsers->FUsers;
  // Holds only when the table is open, has rows, and the current row's UsrId equals the logged-in
  // user's id.
  const bool own = users->Active() && !users->IsEmpty() && Globals &&
                   FDmUsers->FUsersUsrId->AsInteger() == Globals->UserId();
  // Supervisors may set any user's code; everyone else may set only their own.
  actPassword->SetEnabled((Globals && Globals->IsSupervisor) || own);
}

void TFrmUsers::actPasswordExecute(QObject*) {
  TEnhTable* users = FDmUsers->FUsers;
  TControlsDisabledScope frozen(users);
  // An edit is started only from browse state; a record already being inserted or edited is left
  // for the user to post.
  const bool started = users->State() == dsBrowse;
  if (started) users->Edit();
  QString code;
  // A cancelled dialog changes nothing, yet an edit started here is still posted below.
  if (ExecutePasswordDialog(code)) FDmUsers->SetStoredSecurityCode(code);
  // A refused post leaves the record in edit state, as any refused post.
  if (started) users->Post();
}

TFrmUsers* ShowUsersWindow() {
  // Created once; later calls reuse the same window until it is freed.
  if (!gUsersWindow) gUsersWindow = CreateForm<TFrmUsers>(static_cast<TApplication*>(Application));
  gUsersWindow->ShowAndRestore();
  return gUsersWindow;
}

TFrmUsers* UsersWindow() { return gUsersWindow; }
