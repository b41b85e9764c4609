/*
 * Runs a four-page wizard that downloads and installs updates through TWebUpdate: an introduction,
 * the connection type and proxy, the offered entries with check boxes, and the download progress.
 * actNext drives the pages. Leaving page 1, it configures the engine from the form and settings
 * and starts DoUpdate, whose OnGetFileList callback fills the entry list. Leaving page 2, it
 * blanks the unchecked names in the engine's file list and calls ContinueUpdate. Engine callbacks
 * feed the progress bar, the status list, and the FDownloading and FCancelRequest flags that
 * Cancel, Previous and destruction consult. TFrmWebUpdate supplies the ini file, user section, URL
 * and database folder; free functions recover an interrupted update and start the setup program.
 */
#include "shell/frmwebupdate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QProcess>
#include <limits>
#include <QVBoxLayout>

#include "base/data/ddb.h"
#include "base/data/uglo.h"
#include "base/kernel/kernel.h"
#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/core/inifiles.h"
#include "platform/core/numtext.h"
#include "platform/core/safefiles.h"
#include "platform/core/settingsstore.h"
#include "platform/update/updateselection.h"

namespace {

// The text of page 0, shown read-only in Memo1.
const QString kIntroduction = QStringLiteral(
    "Ο οδηγός αυτός ενημερώνει την εφαρμογή και τα αρχεία της μέσω Internet.\n\n"
    "Στο επόμενο βήμα δηλώνετε τον τύπο σύνδεσης και, όταν χρειάζεται, τον proxy server. Ο οδηγός διαβάζει "
    "μετά τη λίστα των ενημερώσεων, σας προτείνει τα στοιχεία που χρειάζονται ενημέρωση και τα εγκαθιστά.\n\n"
    "Κάθε αρχείο ελέγχεται πριν γραφτεί. Όταν κάποιο αρχείο δεν είναι σωστό ή η ενημέρωση ακυρωθεί, "
    "δεν αλλάζει κανένα αρχείο.");
const QString kConnectionNote = QStringLiteral(
    "Η ενημέρωση χρησιμοποιεί πάντα την υπάρχουσα σύνδεση του υπολογιστή: οι τύποι που καλούν ή κλείνουν "
    "σύνδεση λειτουργούν όπως ο πρώτος.");
// Used by WebUpdateHost when the machine settings give no host.
const QString kBuiltInHost = QStringLiteral("https://www.tavrimeko.example");

// A plain button that mirrors an action: its enabled state and caption are copied at once and on
// every changed signal, and a click triggers the action. This is how the caption set in
// WebUpdate1Success reaches btnCancel.
TButton* ActionButton(QWidget* parent, const char* name, TAction* action) {
  auto* button = new TButton(parent, action->Caption());
  button->setObjectName(QString::fromLatin1(name));
  button->setMinimumWidth(100);
  auto follow = [button, action] {
    button->setEnabled(action->isEnabled());
    button->setText(action->Caption());
  };
  follow();
  QObject::connect(action, &QAction::changed, button, follow);
  QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
  return button;
}

// Binds OnExecute to a member handler of form; the actions made here get no OnUpdate of their own.
TAction* NewAction(TActionList* list, const char* name, const QString& caption,
                   void (TFrmBasicWebUpdate::*handler)(QObject*), TFrmBasicWebUpdate* form) {
  auto* action = new TAction(list, QString::fromLatin1(name));
  action->SetCaption(caption);
  action->OnExecute = [form, handler](QObject* sender) { (form->*handler)(sender); };
  return action;
}

// A page with its caption as a heading above its content.
QVBoxLayout* PageLayout(TTabSheet* page) {
  auto* layout = new QVBoxLayout(page);
  auto* heading = new QLabel(page->Caption(), page);
  QFont font = heading->font();
  font.setBold(true);
  // The heading is 1.2 times the page's default font size.
  font.setPointSizeF(font.pointSizeF() * 1.2);
  heading->setFont(font);
  layout->addWidget(heading);
  return layout;
}

}  // namespace

TFrmBasicWebUpdate::TFrmBasicWebUpdate(QObject* Owner) : TEnhanceForm(Owner) {
  // Widgets come first, because BindEngine's callbacks write to Label6, the entry list and the
  // status list.
  BuildWindow();
  BindEngine();
}

TFrmBasicWebUpdate::~TFrmBasicWebUpdate() = default;

void TFrmBasicWebUpdate::BuildWindow() {
  setObjectName(QStringLiteral("FrmWebUpdate"));
  SetCaption(QStringLiteral("Ενημέρωσεις από Internet"));
  SetPosition(TPosition::poScreenCenter);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);

  pcWebUpdate = new TEnhPageCtrl(this);
  pcWebUpdate->setObjectName(QStringLiteral("pcWebUpdate"));
  TabSheet1 = new TTabSheet(pcWebUpdate, QStringLiteral("Ενημερώσεις μέσω Internet"));
  TabSheet2 = new TTabSheet(pcWebUpdate, QStringLiteral("Σύνδεση στο Internet"));
  TabSheet3 = new TTabSheet(pcWebUpdate, QStringLiteral("Πρόσφατα  στοιχεία προς ενημέρωση"));
  TabSheet4 = new TTabSheet(pcWebUpdate, QStringLiteral("Πρόοδος ενημέρωσης"));
  // With the tabs hidden, the pages change only through GoToPage.
  for (TTabSheet* page : {TabSheet1, TabSheet2, TabSheet3, TabSheet4}) page->SetTabVisible(false);

  QVBoxLayout* page1 = PageLayout(TabSheet1);
  Memo1 = new QPlainTextEdit(kIntroduction, TabSheet1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setFocusPolicy(Qt::NoFocus);  // never keeps the focus
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page1->addWidget(Memo1);

  QVBoxLayout* page2 = PageLayout(TabSheet2);
  auto* connectLabel = new QLabel(QStringLiteral("Τύπος σύνδεσης"), TabSheet2);
  cmbUpdateConnect = new QComboBox(TabSheet2);
  cmbUpdateConnect->setObjectName(QStringLiteral("cmbUpdateConnect"));
  connectLabel->setBuddy(cmbUpdateConnect);
  auto* note = new QLabel(kConnectionNote, TabSheet2);
  note->setObjectName(QStringLiteral("lblConnectNote"));
  note->setWordWrap(true);
  GroupBox1 = new QGroupBox(QStringLiteral("Πληροφορίες proxy"), TabSheet2);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* proxyForm = new QFormLayout(GroupBox1);
  edtProxy = new QLineEdit(GroupBox1);
  edtProxy->setObjectName(QStringLiteral("edtProxy"));
  edtProxyUserId = new QLineEdit(GroupBox1);
  edtProxyUserId->setObjectName(QStringLiteral("edtProxyUserId"));
  edtProxyPassword = new QLineEdit(GroupBox1);
  edtProxyPassword->setObjectName(QStringLiteral("edtProxyPassword"));
  edtProxyPassword->setEchoMode(QLineEdit::Password);
  proxyForm->addRow(QStringLiteral("Ονομασία proxy server"), edtProxy);
  proxyForm->addRow(QStringLiteral("Ονομα χρήστη"), edtProxyUserId);
  proxyForm->addRow(QStringLiteral("Κωδικός ασφαλείας χρήστη"), edtProxyPassword);
  page2->addWidget(connectLabel);
  page2->addWidget(cmbUpdateConnect);
  page2->addWidget(note);
  page2->addSpacing(6);
  page2->addWidget(GroupBox1);
  page2->addStretch(1);

  QVBoxLayout* page3 = PageLayout(TabSheet3);
  chklstComponents = new QListWidget(TabSheet3);
  chklstComponents->setObjectName(QStringLiteral("chklstComponents"));
  CheckBox1 = new QCheckBox(QStringLiteral("Θέλω να αλλάξω τα επιλεγμένα στοιχεία"), TabSheet3);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  // The entry list can be edited only while CheckBox1 is checked; otherwise the preselection
  // stands.
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
  page3->addWidget(chklstComponents, 1);
  page3->addWidget(CheckBox1);

  QVBoxLayout* page4 = PageLayout(TabSheet4);
  Label6 = new QLabel(TabSheet4);
  Label6->setObjectName(QStringLiteral("Label6"));
  ProgressBar1 = new QProgressBar(TabSheet4);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setValue(0);
  page4->addSpacing(12);
  page4->addWidget(Label6);
  page4->addWidget(ProgressBar1);
  page4->addStretch(1);

  aclUpdate = new TActionList(this);
  aclUpdate->setObjectName(QStringLiteral("aclUpdate"));
  actPrevious = NewAction(aclUpdate, "actPrevious", QStringLiteral("< Προηγούμενο"),
                          &TFrmBasicWebUpdate::actPreviousExecute, this);
  actNext = NewAction(aclUpdate, "actNext", QStringLiteral("Επόμενο >"), &TFrmBasicWebUpdate::actNextExecute, this);
  actCancel = NewAction(aclUpdate, "actCancel", QStringLiteral("Ακυρο"), &TFrmBasicWebUpdate::actCancelExecute, this);
  actClear = NewAction(aclUpdate, "actClear", QStringLiteral("Καθαρισμός"), &TFrmBasicWebUpdate::actClearExecute, this);
  // One handler sets every action of the list, once each time the program goes idle.
  actNext->OnUpdate = [this](QObject* sender) { aclUpdateUpdate(sender); };

  btnPrevious = ActionButton(this, "btnPrevious", actPrevious);
  btnNext = ActionButton(this, "btnNext", actNext);
  // Enter triggers Next.
  btnNext->SetDefault(true);
  btnCancel = ActionButton(this, "btnCancel", actCancel);

  lstStatusWebUpdate = new QListWidget(this);
  lstStatusWebUpdate->setObjectName(QStringLiteral("lstStatusWebUpdate"));
  lstStatusWebUpdate->setToolTip(QStringLiteral("Κατάσταση σύνδεσης"));
  lstStatusWebUpdate->setContextMenuPolicy(Qt::ActionsContextMenu);
  // A right-click on the status list offers Clear.
  lstStatusWebUpdate->addAction(actClear);
  lstStatusWebUpdate->setFixedHeight(96);
  // A long line (a failure with its technical text) wraps within the list.
  lstStatusWebUpdate->setWordWrap(true);
  lstStatusWebUpdate->setTextElideMode(Qt::ElideNone);
  lstStatusWebUpdate->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstStatusWebUpdate->setResizeMode(QListView::Adjust);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnPrevious);
  buttons->addWidget(btnNext);
  buttons->addSpacing(12);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcWebUpdate, 1);
  layout->addLayout(buttons);
  layout->addWidget(lstStatusWebUpdate);
  // The wizard keeps one size; the flags above also ask for a fixed-size dialog.
  setFixedSize(560, 440);
}

void TFrmBasicWebUpdate::BindEngine() {
  // The engine is a child of the form, so Qt deletes it along with the form.
  WebUpdate1 = new TWebUpdate(this);
  WebUpdate1->setObjectName(QStringLiteral("WebUpdate1"));
  WebUpdate1->SetDateFormat(QStringLiteral("dd/mm/yyyy"));
  WebUpdate1->OnGetFileList = [this](QStringList& list) { WebUpdate1GetFileList(list); };
  WebUpdate1->OnConvertPrefix = [this](QString& path) { ConvertPrefix(path); };
  WebUpdate1->OnFileProgress = [this](const QString& name, qint64 size, qint64 position) {
    WebUpdate1FileProgress(name, size, position);
  };
  // FDownloading is true from the start of a file until that file is downloaded or the update
  // fails; actCancelExecute reads it to decide between cancelling and closing.
  WebUpdate1->OnBeforeFileDownload = [this](const QString& name) {
    FDownloading = true;
    Label6->setText(name);
  };
  WebUpdate1->OnFileDownloaded = [this](const QString&) { FDownloading = false; };
  // The engine asks through this callback whether a cancel was requested.
  WebUpdate1->OnProgressCancel = [this](bool& cancel) { cancel = FCancelRequest; };
  WebUpdate1->OnStatus = [this](const QString& line) { WebUpdate1Status(line); };
  WebUpdate1->OnSuccess = [this] { WebUpdate1Success(); };
  WebUpdate1->OnFailure = [this](const QString&) {
    FDownloading = false;
    SetWaitCursor(false);
  };
}

// InitWizard runs after construction so that the overrides of TFrmWebUpdate (ini file, user
// section) take effect; calls from the base constructor would not reach them.
void TFrmBasicWebUpdate::AfterConstruction() {
  TEnhanceForm::AfterConstruction();
  InitWizard();
}

void TFrmBasicWebUpdate::InitWizard() {
  Globals->CheckNoDataWindows(this);
  GoToPage(0);
  cmbUpdateConnect->clear();
  // The connection types come from message 65167, split on ';'; index 1 is the default until a
  // saved choice is read.
  cmbUpdateConnect->addItems(LoadStr(65167).split(u';'));
  cmbUpdateConnect->setCurrentIndex(1);
  LoadConnectionSettings();
}

void TFrmBasicWebUpdate::LoadConnectionSettings() {
  QString fileName, section;
  GetIniFileName(fileName);
  GetUserSection(section);
  // Without an ini file or a user section, nothing is read and the defaults stay.
  if (fileName.isEmpty() || section.isEmpty()) return;
  TIniFile ini(fileName);
  bool ok = false;
  // The value is read as a string and parsed, so a missing or non-numeric value keeps the default,
  // and so does an index outside the list. For example, '2' with three types selects the third
  // type, while '5' keeps index 1.
  const int mode = ini.ReadString(section, QStringLiteral("UpdateConnect"), {}).trimmed().toInt(&ok);
  if (ok && mode >= 0 && mode < cmbUpdateConnect->count()) cmbUpdateConnect->setCurrentIndex(mode);
  edtProxy->setText(ini.ReadString(section, QStringLiteral("Proxy"), {}));
  // The proxy password is neither read nor written here, so it has to be typed for each run.
  edtProxyUserId->setText(ini.ReadString(section, QStringLiteral("ProxyUserId"), {}));
}

void TFrmBasicWebUpdate::SaveConnectionSettings() {
  QString fileName, section;
  GetIniFileName(fileName);
  GetUserSection(section);
  if (fileName.isEmpty() || section.isEmpty()) return;
  TIniFile ini(fileName);
  try {
    ini.WriteInteger(section, QStringLiteral("UpdateConnect"), cmbUpdateConnect->currentIndex());
  } catch (const Exception&) {
    // The connection type is a convenience; the proxy settings still go.
  }
  // The proxy name and user are written even when the connection type failed to save.
  ini.WriteString(section, QStringLiteral("Proxy"), edtProxy->text());
  ini.WriteString(section, QStringLiteral("ProxyUserId"), edtProxyUserId->text());
}

void TFrmBasicWebUpdate::ConvertPrefix(QString& Path) {
  QString folder;
  GetDatabaseDir(folder);
  // Expands a placeholder prefix such as {TEMP} against the database folder; the engine also
  // passes its paths through here.
  Path = ExpandUpdatePrefix(Path, folder);
}

void TFrmBasicWebUpdate::PreselectFiles() {
  QList<TOfferedFile> files;
  // Entries and list items are matched by index.
  for (const TUpdateEntry& e : WebUpdate1->Entries()) files.append({e.Descr, e.Folder, e.FileName});
  const QList<bool> checked = PreselectedFiles(files);
  // The loop stops at the shorter list and only adds checks; items that PreselectedFiles leaves
  // false keep their state.
  for (int i = 0; i < chklstComponents->count() && i < checked.size(); ++i)
    if (checked[i]) chklstComponents->item(i)->setCheckState(Qt::Checked);
}

void TFrmBasicWebUpdate::GoToPage(int Index) { pcWebUpdate->SetActivePageIndex(Index); }

void TFrmBasicWebUpdate::CheckBox1Click() { chklstComponents->setEnabled(CheckBox1->isChecked()); }

void TFrmBasicWebUpdate::aclUpdateUpdate(QObject*) {
  const int page = PageIndex();
  bool anyChecked = false;
  // On page 2 only: scans the checks, checks the first entry when any revision is checked, and
  // rewrites the selection files.
  if (page == 2) {
    bool revision = false;
    for (int i = 0; i < chklstComponents->count(); ++i) {
      const QListWidgetItem* item = chklstComponents->item(i);
      if (item->checkState() != Qt::Checked) continue;
      anyChecked = true;
      revision = revision || IsRevision(item->text());
    }
    // A revision goes with the first entry.
    if (revision) chklstComponents->item(0)->setCheckState(Qt::Checked);
    WriteSelectionFiles();
  }
  // Previous is enabled on pages 1 and 2; Next on pages 0 and 1, and on page 2 only when at least
  // one entry is checked; page 3 offers only Cancel.
  actPrevious->SetEnabled(page == 1 || page == 2);
  actNext->SetEnabled(page == 0 || page == 1 || (page == 2 && anyChecked));
  actCancel->SetEnabled(true);
  // Clear is enabled only while the status list has lines.
  actClear->SetEnabled(lstStatusWebUpdate->count() > 0);
}

void TFrmBasicWebUpdate::WriteSelectionFiles() {
  QStringList checked, times;
  // Expanded like any engine path, through ConvertPrefix.
  QString timesFolder = QStringLiteral("{DBTEMPTIMES}");
  ConvertPrefix(timesFolder);
  const QList<TUpdateEntry>& entries = WebUpdate1->Entries();
  // Items and entries share indexes, so the times line of item i uses entry i's URL.
  for (int i = 0; i < chklstComponents->count() && i < entries.size(); ++i) {
    const QListWidgetItem* item = chklstComponents->item(i);
    if (item->checkState() != Qt::Checked) continue;
    checked.append(item->text());
    if (IsTimesEntry(item->text())) times.append(TimesFileLine(timesFolder, entries[i].Url.toString()));
  }
  const QStringList revisions = RevisionLines(checked);
  // Both lists go into one string, separated by a NUL character, so a change in either list counts
  // as a change.
  const QString state = revisions.join(u'\n') + QChar(0) + times.join(u'\n');
  if (state == FSelectionFiles) return;  // the actions are updated whenever the program goes idle
  FSelectionFiles = state;
  QString folder = QStringLiteral("{TEMP}"), db;
  ConvertPrefix(folder);
  GetDatabaseDir(db);
  const QString root = UpdateTrustedRoots(db).value(1);  // the folder base of "{TEMP}"
  // Both files are rewritten together whenever the state changes, even when only one of the lists
  // changed.
  WriteSelectionFile(folder + QStringLiteral("/Anath.txt"), revisions, root);
  WriteSelectionFile(folder + QStringLiteral("/timar.txt"), times, root);
}

void TFrmBasicWebUpdate::actNextExecute(QObject*) {
  const int page = PageIndex();
  // CheckBox1 shows only when moving from page 1 to the entry list, and is hidden again when
  // moving on to the progress page.
  CheckBox1->setVisible(page == 1);
  chklstComponents->setEnabled(CheckBox1->isChecked());
  if (page == 0) {
    GoToPage(1);
  } else if (page == 1) {
    // The cursor is turned off again in WebUpdate1GetFileList or on failure.
    SetWaitCursor(true);
    // Clears the earlier list, the selection cache and the cancel flag, so a run after Previous
    // starts fresh.
    chklstComponents->clear();
    FSelectionFiles.clear();
    FCancelRequest = false;
    WebUpdate1->SetProxy(edtProxy->text());
    WebUpdate1->SetProxyUserId(edtProxyUserId->text());
    WebUpdate1->SetProxyPassword(edtProxyPassword->text());
    QString url, folder;
    GetUpdateUrl(url);
    GetDatabaseDir(folder);
    WebUpdate1->SetUpdateUrl(url);
    // The trusted roots and the record folder are both derived from the database folder.
    WebUpdate1->SetTrustedRoots(UpdateTrustedRoots(folder));
    WebUpdate1->SetConnectMode(cmbUpdateConnect->currentIndex());
    WebUpdate1->SetRecordFolder(UpdateRecordFolder(folder));
    const QString base = UpdateBaseFolder(folder);
    // No log when the base folder is empty; otherwise the log goes into it, so a base of '/data/'
    // gives '/data/WUPDATE.LOG'.
    WebUpdate1->SetLogFileName(base.isEmpty() ? QString() : base + QStringLiteral("WUPDATE.LOG"));
    // The page changes before DoUpdate, which fills the list through OnGetFileList.
    GoToPage(2);
    WebUpdate1->DoUpdate();
  } else if (page == 2 && WebUpdate1->WaitingForSelection()) {
    GoToPage(3);
    ProgressBar1->setValue(0);
    QStringList& offered = WebUpdate1->FileList();
    for (int i = 0; i < offered.size(); ++i)
      if (i >= chklstComponents->count() || chklstComponents->item(i)->checkState() != Qt::Checked) offered[i].clear();
    WebUpdate1->ContinueUpdate();
  }
}

void TFrmBasicWebUpdate::actPreviousExecute(QObject*) {
  const int page = PageIndex();
  if (page == 1) {
    GoToPage(0);
  } else if (page == 2) {
    GoToPage(1);
    // Releases the waiting entry list with nothing chosen.
    if (WebUpdate1->Busy()) {
      FCancelRequest = true;
      WebUpdate1->Cancel();
    }
  }
}

void TFrmBasicWebUpdate::actCancelExecute(QObject*) {
  if (FDownloading) {
    // The window stays: the update ends and says so in the status list.
    FCancelRequest = true;
    WebUpdate1->Cancel();
    return;
  }
  // On page 2 the engine may still be waiting for a selection; going back through Previous
  // releases it before the window closes.
  if (PageIndex() == 2) actPreviousExecute(actCancel);
  Close();
}

void TFrmBasicWebUpdate::actClearExecute(QObject*) { lstStatusWebUpdate->clear(); }

void TFrmBasicWebUpdate::BeforeDestruction() {
  // A window closed in the middle of an update leaves every file as it was.
  if (WebUpdate1->Busy()) {
    FCancelRequest = true;
    WebUpdate1->Cancel();
  }
  // The base class's teardown runs only after the cancel.
  TEnhanceForm::BeforeDestruction();
}

void TFrmBasicWebUpdate::WebUpdate1GetFileList(QStringList& Descriptions) {
  // The list has arrived, so the wait cursor set when Next left page 1 ends here.
  SetWaitCursor(false);
  chklstComponents->clear();
  FSelectionFiles.clear();
  for (const QString& d : Descriptions) {
    auto* item = new QListWidgetItem(d, chklstComponents);
    // Users can check the item but cannot edit its text.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // Preselection runs after every item exists, so its indexes match the entries.
  PreselectFiles();
}

void TFrmBasicWebUpdate::WebUpdate1FileProgress(const QString& FileName, qint64 Size, qint64 Position) {
  Label6->setText(FileName);
  // The bar reaches its end with the last byte (a bar ignores a value past its maximum).
  const int max = int(std::min<qint64>(Size, std::numeric_limits<int>::max()));
  // The maximum is capped at the int range, and Position is capped at that maximum. For example,
  // Size 5000 with Position 5200 shows 5000 of 5000.
  if (ProgressBar1->maximum() != max) ProgressBar1->setMaximum(max);
  ProgressBar1->setValue(int(std::min<qint64>(Position, max)));
}

void TFrmBasicWebUpdate::WebUpdate1Status(const QString& Line) {
  lstStatusWebUpdate->addItem(Line);
  // Keeps the newest line selected and in view.
  lstStatusWebUpdate->setCurrentRow(lstStatusWebUpdate->count() - 1);
}

void TFrmBasicWebUpdate::WebUpdate1Success() {
  FDownloading = false;
  // A cancelled update keeps the Cancel caption and saves no settings.
  if (FCancelRequest) return;
  // Cancel takes the caption of message 65136, and btnCancel follows it through ActionButton.
  actCancel->SetCaption(LoadStr(65136));
  // The connection settings are saved only after a successful update.
  SaveConnectionSettings();
}

TFrmWebUpdate::TFrmWebUpdate(QObject* Owner) : TFrmBasicWebUpdate(Owner) { SetHelpContext(3260); }

void TFrmWebUpdate::GetIniFileName(QString& FileName) { FileName = Globals->MainIniFileName(); }

// One section per user id; id 7 gives 'User7'.
void TFrmWebUpdate::GetUserSection(QString& Section) { Section = QStringLiteral("User%1").arg(Globals->UserId()); }

void TFrmWebUpdate::GetUpdateUrl(QString& Url) { Url = WebUpdateHost() + QStringLiteral("/updates/tavrimeko.inf"); }

void TFrmWebUpdate::GetDatabaseDir(QString& Folder) { Folder = DmDbMain->dbMain->GetAliasPath(); }

void TFrmWebUpdate::PreselectFiles() {
  TFrmBasicWebUpdate::PreselectFiles();
  const int last = chklstComponents->count() - 1;
  if (last < 0) return;
  // The last offered entry is checked when IsNewerVersion holds for the running program's version
  // against the version read from that entry's text.
  if (IsNewerVersion(VersionOf(ProgramVersion()), OfferedVersion(chklstComponents->item(last)->text())))
    chklstComponents->item(last)->setCheckState(Qt::Checked);
}

QString TFrmWebUpdate::ProgramVersion() const { return ProgramVersionText(); }

QString WebUpdateHost() {
  QString host = Settings(TSettingsScope::Machine).ReadString(QStringLiteral("WebUpdate"), QStringLiteral("Host"), {});
  host = host.trimmed();
  while (host.endsWith(u'/')) host.chop(1);
  // An empty or blank setting falls back to the built-in host.
  return host.isEmpty() ? kBuiltInHost : host;
}

void RecoverInterruptedUpdate(const QString& DatabaseDir) {
  TWebUpdate::TRecovery outcome = TWebUpdate::TRecovery::None;
  const QStringList said =
      TWebUpdate::RecoverUpdate(UpdateRecordFolder(DatabaseDir), UpdateTrustedRoots(DatabaseDir), &outcome);
  // When recovery has nothing to report, there is no log line and no message.
  if (said.isEmpty()) return;
  const QString base = UpdateBaseFolder(DatabaseDir);
  // Each line is appended with a timestamp prefix, but only when the base folder is known.
  if (!base.isEmpty())
    for (const QString& line : said)
      AppendLogLine(base + QStringLiteral("WUPDATE.LOG"),
                    FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss "), QDateTime::currentDateTime()) + line);
  // Only the Unfinished and KeptBeside outcomes warn; any other outcome with lines is shown as
  // information.
  const bool warn = outcome == TWebUpdate::TRecovery::Unfinished || outcome == TWebUpdate::TRecovery::KeptBeside;
  MessageOk(said.join(u'\n'), warn ? TMsgDlgType::mtWarning : TMsgDlgType::mtInformation);
}

void ShowWebUpdateWizard() {
  QString setupFolder;
  {
    TFormPtr<TFrmWebUpdate> form(CreateForm<TFrmWebUpdate>(static_cast<TApplication*>(Application)));
    form->ShowModal();
    // When several installed entries are setup entries, the last one's folder is used.
    for (const TUpdateEntry& e : form->InstalledEntries())
      if (e.Setup) setupFolder = e.Folder;
  }
  // Without a setup entry, nothing more happens.
  if (setupFolder.isEmpty()) return;
  OfferSetup(setupFolder, QCoreApplication::applicationDirPath());
}

bool OfferSetup(const QString& PackagesFolder, const QString& ProgramFolder, qint64* Pid) {
  // The packages arrived whole and checked; the setup program is the one
  // installed beside this program (the main package brings it).
  const QString setup = QDir(ProgramFolder).filePath(QStringLiteral("setup"));
  // Declining returns false without starting anything.
  if (!ConfirmYesNo(QStringLiteral("Η ενημέρωση έφερε νέα έκδοση της εφαρμογής. Να ξεκινήσει τώρα η εγκατάστασή "
                                   "της;\nΚλείστε την εφαρμογή μόλις ξεκινήσει το πρόγραμμα εγκατάστασης.")))
    return false;
  // A setup file that is not executable and a failed start both give the same error and return
  // false.
  if (!QFileInfo(setup).isExecutable() ||
      !QProcess::startDetached(setup, {QDir::toNativeSeparators(PackagesFolder) + QDir::separator(), QStringLiteral("M=2")},
                               QString(), Pid)) {
    MessageOk(QStringLiteral("Δεν ξεκίνησε το πρόγραμμα εγκατάστασης %1.").arg(QDir::toNativeSeparators(setup)),
              TMsgDlgType::mtError);
    return false;
  }
  return true;
}
