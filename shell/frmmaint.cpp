/*
 * Builds the file-maintenance dialog and runs its tasks over the selected data files through a
 * TFileMaintenance bound to the main database. With the checkbox clear, the files' indexes are
 * regenerated; with it ticked, they are recreated, with an optional pack. A separate button
 * renumbers the counters file. The option widgets start disabled and follow the list selection and
 * the index checkbox. Both long tasks first make the database release the counters provider.
 * CheckDatabaseFiles, used at login, runs the start-up file check behind a notice window that is
 * hidden while a check page asks the user.
 */
#include "shell/frmmaint.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/data/ddb.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/core/format.h"
#include "shell/data/filecheck.h"
#include "shell/data/maintenance.h"
#include "shell/frmfilecheck.h"
#include "shell/frmnotify.h"
#include "shell/shellwidgets.h"

namespace {

TEnhDatabase& MainDatabase() {
  // This throws instead of returning, so every maintenance step fails with an exception when the
  // data module is absent.
  if (!DmDbMain) throw Exception(QStringLiteral("The main data module is missing"));
  return *DmDbMain->dbMain;
}

}  // namespace

TFrmMaint::TFrmMaint(QObject* Owner) : TEnhanceForm(Owner) {
  SetupDialog(this, "FrmMaint", QStringLiteral("Συντήρηση αρχείων"));
  resize(549, 333);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 0);

  auto* warning = new QHBoxLayout;
  Label1 = new QLabel(QStringLiteral("ΠΡΟΣΟΧΗ."), this);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label4 = new QLabel(QStringLiteral("Η εργασιά αυτή είναι κρίσιμη."), this);
  warning->addWidget(Label1);
  warning->addWidget(Label4, 1);
  layout->addLayout(warning);
  Label6 = new QLabel(this);
  Label6->setWordWrap(true);
  Label6->setText(QStringLiteral("Πριν εκτελέσετε την εργασία γιά οποιοδήποτε αρχείο, βεβαιωθείτε ότι έχετε πάρει "
                                 "αντίγραφα των αρχείων σας (Backup).\n"
                                 "Στην συνέχεια εκτελέστε την εργασία γιά τα αρχεία που απαιτείται η αναδημιουργία "
                                 "των δεικτών τους.\n"
                                 "Βεβαιωθείτε οτι δεν υπάρχει άλλος χρήστης που κάνει προσπέλαση στα αρχεία όταν "
                                 "εκτελείτε την εργασία."));
  layout->addWidget(Label6);

  auto* body = new QHBoxLayout;
  lstFiles = new QListWidget(this);
  lstFiles->setObjectName(QStringLiteral("lstFiles"));
  lstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  body->addWidget(lstFiles, 1);
  auto* side = new QVBoxLayout;
  btnbit = new TButton(this, QStringLiteral("Αρίθμηση εγγραφών"));
  btnbit->setObjectName(QStringLiteral("btnbit"));
  side->addWidget(btnbit);
  side->addSpacing(10);
  chkRecreateIndexes = new QCheckBox(QStringLiteral("Διαγραφή Αρχείων Δεικτών"), this);
  chkRecreateIndexes->setObjectName(QStringLiteral("chkRecreateIndexes"));
  radgrpSql = new QRadioButton(QStringLiteral("Μέσω εντολών SQL"), this);
  radgrpSql->setObjectName(QStringLiteral("radgrpSql"));
  radgrpSql->setChecked(true);
  // Index files of their own do not exist on this storage: removing the
  // indexes by files has no meaning, so the choice is not offered.
  radgrpDeleteFile = new QRadioButton(QStringLiteral("Μέσω λειτουργικού"), this);
  radgrpDeleteFile->setObjectName(QStringLiteral("radgrpDeleteFile"));
  radgrpDeleteFile->setVisible(false);
  chkPackDB = new QCheckBox(QStringLiteral("Pack Αρχείου Δεδομένων"), this);
  chkPackDB->setObjectName(QStringLiteral("chkPackDB"));
  side->addWidget(chkRecreateIndexes);
  side->addWidget(radgrpSql);
  side->addWidget(radgrpDeleteFile);
  side->addWidget(chkPackDB);
  side->addStretch(1);
  btnbitRebuild = new TButton(this, QStringLiteral("Αναδημιουργία Δεικτών"));
  btnbitRebuild->setObjectName(QStringLiteral("btnbitRebuild"));
  BitBtn2 = new TButton(this, QStringLiteral("Κλείσιμο"), mrCancel);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->SetCancel(true);
  side->addWidget(btnbitRebuild);
  side->addWidget(BitBtn2);
  body->addLayout(side);
  layout->addLayout(body, 1);
  sbMaint = new QStatusBar(this);
  sbMaint->setObjectName(QStringLiteral("sbMaint"));
  sbMaint->setSizeGripEnabled(false);
  layout->addWidget(sbMaint);

  // Nothing can run until a file is selected; lstFilesClick enables these.
  for (QWidget* w : std::initializer_list<QWidget*>{chkRecreateIndexes, radgrpSql, radgrpDeleteFile, chkPackDB, btnbitRebuild})
    w->setEnabled(false);

  connect(lstFiles, &QListWidget::itemSelectionChanged, this, Guard([this] { lstFilesClick(); }));
  connect(chkRecreateIndexes, &QCheckBox::clicked, this, Guard([this] { chkRecreateIndexesClick(); }));
  connect(btnbitRebuild, &QPushButton::clicked, this, Guard([this] { btnbitRebuildClick(); }));
  connect(btnbit, &QPushButton::clicked, this, Guard([this] { btnbitClick(); }));
  // The list is filled before the sizing below, which measures the filled list.
  FillFileList();
  // Every file's name shows whole; the window grows to hold the list.
  int widest = 0;
  for (int i = 0; i < lstFiles->count(); ++i)
    widest = std::max(widest, lstFiles->fontMetrics().horizontalAdvance(lstFiles->item(i)->text()));
  // The width is the widest name, plus both frames and 8 pixels; the height is one row's height
  // for each item.
  lstFiles->setMinimumWidth(widest + 2 * lstFiles->frameWidth() + 8);
  lstFiles->setMinimumHeight(lstFiles->sizeHintForRow(0) * lstFiles->count() + 2 * lstFiles->frameWidth());
  // SetFixedSize fixes the dialog at the layout's size hint, so the dialog cannot be resized by
  // hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

TFrmMaint::~TFrmMaint() = default;

void TFrmMaint::FillFileList() {
  // The check for open data windows runs before the list and the maintenance object are made.
  if (Globals) Globals->CheckNoDataWindows(this);
  lstFiles->clear();
  lstFiles->addItems(MaintenanceFileList());
  // A fresh TFileMaintenance is made each time, and its status texts go to the status bar.
  FMaintenance = std::make_unique<TFileMaintenance>(MainDatabase());
  FMaintenance->OnStatus = [this](const QString& Text) { SetStatus(Text); };
}

void TFrmMaint::SetStatus(const QString& Text) {
  sbMaint->showMessage(Text);
  // repaint draws the message at once, because the long tasks run inside the handler.
  sbMaint->repaint();
}

void TFrmMaint::lstFilesClick() {
  const bool any = !lstFiles->selectedItems().isEmpty();
  btnbitRebuild->setEnabled(any);
  chkRecreateIndexes->setEnabled(any);
  // Pack is offered only when the index files are recreated, and the two radio buttons follow
  // pack's enabled state.
  chkPackDB->setEnabled(any && chkRecreateIndexes->isChecked());
  radgrpSql->setEnabled(chkPackDB->isEnabled());
  radgrpDeleteFile->setEnabled(chkPackDB->isEnabled());
}

void TFrmMaint::chkRecreateIndexesClick() {
  chkPackDB->setEnabled(chkRecreateIndexes->isChecked());
  // Unticking the recreation also clears pack.
  if (!chkPackDB->isEnabled()) chkPackDB->setChecked(false);
  radgrpSql->setEnabled(chkPackDB->isEnabled());
  radgrpDeleteFile->setEnabled(chkPackDB->isEnabled());
}

void TFrmMaint::btnbitRebuildClick() { RebuildSelected(); }

void TFrmMaint::btnbitClick() { UpdateAutoIncFile(); }

void TFrmMaint::RebuildSelected() {
  // Resets the wait cursor however the method leaves, an exception from a file included.
  struct TCursorBack {
    ~TCursorBack() { SetWaitCursor(false); }
  } cursorBack;
  SetWaitCursor(true);
  QList<int> rows;
  // Row 0 stands for all files: when it is selected, rows 1 to kDataFileCount are all taken,
  // whatever else is selected.
  if (lstFiles->item(0)->isSelected()) {
    for (int i = 1; i <= kDataFileCount; ++i) rows << i;
  } else {
    for (int i = 1; i <= kDataFileCount; ++i)
      if (lstFiles->item(i)->isSelected()) rows << i;
  }
  // Nothing runs without a selection or a yes, but the closing message shows either way.
  if (!rows.isEmpty() && ConfirmYesNo(LoadStr(65161))) {
    repaint();
    // The numbering keeps FAUTOINC open; it lets go so that the file can be
    // had exclusively, and opens it again at the next number.
    MainDatabase().ReleaseAutoIncrementProvider();
    for (int row : rows) MaintainFile(row);
  }
  MessageOk(LoadStr(65160), TMsgDlgType::mtInformation);
}

void TFrmMaint::MaintainFile(int ListIndex) {
  // List row 1 is TDataFile 0; row 3, for example, is file 2.
  const TDataFile file = TDataFile(ListIndex - 1);
  const QString fileName = DataFileDef(file).Info.FileName;
  struct TStatusBack {
    TFrmMaint* Form;
    // Clears the status however the method leaves.
    ~TStatusBack() { Form->SetStatus(QString()); }
  } statusBack{this};
  // Here a failed regeneration is reported with the file's list text and the reason, and the loop
  // moves on to the next file; on the other path, errors from RecreateIndexes are not caught in
  // this method.
  if (!chkRecreateIndexes->isChecked()) {
    SetStatus(Format(LoadStr(65158), {fileName}));
    QString reason;
    if (!FMaintenance->RegenerateIndexes(file, reason))
      MessageOk(Format(LoadStr(65159), {lstFiles->item(ListIndex)->text(), QStringLiteral("\r\n"), reason}),
                TMsgDlgType::mtError);
    return;
  }
  SetWaitCursor(true);
  FMaintenance->RecreateIndexes(file, chkPackDB->isChecked());
}

void TFrmMaint::UpdateAutoIncFile() {
  if (!ConfirmDefault(LoadStr(65164), false)) return;
  SetWaitCursor(true);
  MainDatabase().ReleaseAutoIncrementProvider();
  FMaintenance->UpdateAutoIncFile();
  SetWaitCursor(false);
}

int CheckDatabaseFiles(bool IsSupervisor) {
  // The notice is up while the check runs, and TCloseNotice closes it on any exit, including an
  // exception from the check.
  TFrmNotify* notify = ShowNotify(LoadStr(65162));
  struct TCloseNotice {
    TFrmNotify*& Notify;
    ~TCloseNotice() { TFrmNotify::CloseNotify(Notify); }
  } closeNotice{notify};
  TDataFileCheck check(MainDatabase(), IsSupervisor);
  // Each progress text shows the notice again, and a confirmation hides it while ExecuteFileCheck
  // shows its page. Run's result is what the login compares with mrOk.
  check.OnNotify = [&](const QString& Text) {
    notify->show();
    notify->SetText(Text);
  };
  check.OnConfirm = [&](int Page) {
    notify->hide();
    return ExecuteFileCheck(Page);
  };
  return check.Run();
}
