/*
 * Builds the login dialog and carries out its OK step. The two typed codes are checked against the
 * users table that the constructor opens. Outside the maintenance start, the start-up check of the
 * data files then runs, and the user is recorded in Globals and in the session only after it.
 * btnBitOkClick throws for a refused login, or for a non-supervisor at the maintenance start,
 * before any modal result is set, so the codes can be typed again. ExecuteLogin's ShowModal
 * returns mrOk only when the codes and the file check both went on.
 */
#include "shell/frmlogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/data/ddb.h"
#include "base/data/uglo.h"
#include "base/kernel/kernel.h"
#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/core/format.h"
#include "platform/vcl/application.h"
#include "shell/data/dmusers.h"
#include "shell/frmmaint.h"
#include "shell/shellimages.h"
#include "shell/shellwidgets.h"

TFrmLogin::TFrmLogin(QObject* Owner) : TForm(Owner) {
  SetupDialog(this, "FrmLogin", QStringLiteral("Εισαγωγή στην εφαρμογή"));
  setWindowIcon(ProgramIcon());
  setFixedSize(397, 313);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 12);

  Image3 = new QLabel(this);
  Image3->setObjectName(QStringLiteral("Image3"));
  Image3->setPixmap(ProgramBanner(395, 69));
  layout->addWidget(Image3);

  lblBlack = new QLabel(QStringLiteral("Tavrimeko32"), this);
  lblBlack->setObjectName(QStringLiteral("lblBlack"));
  QFont title(QStringLiteral("Arial"));
  title.setPixelSize(32);
  title.setBold(true);
  lblBlack->setFont(title);
  lblBlack->setAlignment(Qt::AlignCenter);
  layout->addWidget(lblBlack);
  lblVersion = new QLabel(QStringLiteral("Εκδοση ") + ProgramVersionText(), this);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  QFont version = lblVersion->font();
  version.setPixelSize(13);
  version.setBold(true);
  lblVersion->setFont(version);
  lblVersion->setAlignment(Qt::AlignCenter);
  layout->addWidget(lblVersion);

  auto* fields = new QHBoxLayout;
  fields->setContentsMargins(24, 8, 24, 0);
  EnhSpeedButton1 = new TEnhSpeedButton(this);
  EnhSpeedButton1->setObjectName(QStringLiteral("EnhSpeedButton1"));
  EnhSpeedButton1->SetFlat(true);
  EnhSpeedButton1->SetShowCaption(false);
  EnhSpeedButton1->setToolTip(QStringLiteral("Πληροφορίες"));
  if (DmDbMain) EnhSpeedButton1->SetImages(DmDbMain->imlButtons);
  EnhSpeedButton1->SetImageIndex(23);
  fields->addWidget(EnhSpeedButton1, 0, Qt::AlignTop);
  auto* form = new QFormLayout;
  Label3 = new QLabel(QStringLiteral("Κωδικός χρήστη"), this);
  edtLogName = NewEdit(this, "edtLogName", 10);
  Label4 = new QLabel(QStringLiteral("Κωδικός ασφαλείας"), this);
  edtPassword = NewEdit(this, "edtPassword", 10, true);
  form->addRow(Label3, edtLogName);
  form->addRow(Label4, edtPassword);
  fields->addLayout(form, 1);
  layout->addLayout(fields);
  layout->addStretch(1);

  const TOkCancel buttons = OkCancelButtons(this, "btnBitOk", "btnbitCancel");
  btnBitOk = buttons.Ok;
  btnbitCancel = buttons.Cancel;
  layout->addLayout(ButtonRow({btnBitOk, btnbitCancel}, true));
  // Tab goes from the user code to the security code, then to OK and Cancel; the focus starts in
  // the user code.
  setTabOrder(edtLogName, edtPassword);
  setTabOrder(edtPassword, btnBitOk);
  setTabOrder(btnBitOk, btnbitCancel);
  edtLogName->setFocus();

  connect(btnBitOk, &QPushButton::clicked, this, Guard([this] { btnBitOkClick(); }));
  connect(EnhSpeedButton1, &QAbstractButton::clicked, this, Guard([this] { EnhSpeedButton1Click(); }));

  FUsers = new TEnhTable(this);
  FUsers->setObjectName(QStringLiteral("FUsers"));
  FUsers->SetDatabaseName(QStringLiteral("dbMain"));
  FUsers->SetTableName(QStringLiteral("FUSERS.DB"));
  FUsers->Open();
}

// CheckUserCodes takes both edits' text as typed and the database of the users table, and fills
// User with the user it finds.
bool TFrmLogin::CheckPassword(TLoginUser& User) {
  return CheckUserCodes(FUsers->Database(), edtLogName->text(), edtPassword->text(), User);
}

void TFrmLogin::btnBitOkClick() {
  SetWaitCursor(true);
  TLoginUser user;
  if (!CheckPassword(user)) {
    // The code refused stays, selected: the next key types it anew.
    edtPassword->setFocus(Qt::OtherFocusReason);
    edtPassword->selectAll();
    throw Exception(LoadStr(65166));
  }
  // Without Globals the start counts as a normal one, so the file check runs and no supervisor
  // rule applies.
  const bool maintenance = Globals && Globals->MaintenanceMode;
  // The maintenance rebuilds and rewrites the files: a supervisor's work.
  if (maintenance && !user.Supervisor) throw Exception(LoadStr(65244));
  // The user becomes the program's user only once the check went on, so
  // that after an error of the check the next OK works.
  const int result = maintenance ? mrOk : CheckDatabaseFiles(user.Supervisor);
  if (result == mrOk && Globals) {
    Globals->SetUserId(user.UsrId);
    Globals->IsSupervisor = user.Supervisor;
  }
  // Other programs name him when he holds what they ask for.
  if (result == mrOk) Session().SetUserName(user.UsrLogName);
  // The users table is closed only once the login is decided; a throw above leaves it open for the
  // next OK.
  FUsers->Close();
  // Any file-check result other than mrOk leaves Globals and the session untouched and ends the
  // dialog with mrCancel, so ExecuteLogin returns false.
  SetModalResult(result == mrOk ? mrOk : mrCancel);
  SetWaitCursor(false);
}

// Format fills the two %s in order: the executable's full path and the directory the default alias
// points to, both with native separators.
QString TFrmLogin::InfoText() {
  return Format(QStringLiteral("Εκτελέσιμο Πρόγραμμα : %s\nΚατάλογος  Δεδομένων : %s"),
                {QDir::toNativeSeparators(QCoreApplication::applicationFilePath()),
                 QDir::toNativeSeparators(Session().GetAliasPath(TSession::DefaultAliasName()))});
}

void TFrmLogin::EnhSpeedButton1Click() { MessageOk(InfoText(), TMsgDlgType::mtInformation); }

// The wait cursor is set before the form is built, and building the form opens the users table.
// TFormPtr holds the form, and only the mrOk that btnBitOkClick sets counts as a login.
bool ExecuteLogin() {
  SetWaitCursor(true);
  TFormPtr<TFrmLogin> login(CreateForm<TFrmLogin>(static_cast<TApplication*>(Application)));
  return login->ShowModal() == mrOk;
}
