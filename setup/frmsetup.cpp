/*
 * Runs the installation wizard: a stack of four pages (setup type, components, folders, menu
 * folder) that GoToPage moves through, then RunInstall, which makes the folders, extracts each
 * checked component's package, writes the database parameters and makes the shortcuts. DoCreate
 * reads the command line once; it gives the package folder and the run mode that turns the wizard
 * into an update. The list widget and the Components vector hold the same checks.
 * lstComponentsClickCheck and StoreComponentChecks copy the widget into the vector, and every
 * refill of the widget blocks its signals, so the vector lags until the next copy.
 */
#include "setup/frmsetup.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

#include "base/kernel/kernel.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/core/exceptions.h"
#include "platform/core/safefiles.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/classes/fontsubst.h"
#include "setup/dbconfig.h"
#include "setup/mergefiles.h"
#include "setup/newdrawings.h"
#include "setup/setupdialogs.h"
#include "setup/setuputils.h"

namespace {

// A folder dialog that also takes a folder not made yet, typed or proposed:
// the installation makes it.
class TFolderDialog : public QFileDialog {
 public:
  TFolderDialog(QWidget* Parent, const QString& Folder) : QFileDialog(Parent, QString(), Folder) {}

 protected:
  void accept() override {
    const QStringList chosen = selectedFiles();
    // A single absolute selection that does not exist yet goes straight to QDialog::accept,
    // bypassing QFileDialog's own handling of the selection; anything else, relative names
    // included, is left to the base class.
    if (chosen.size() == 1 && !QFileInfo::exists(chosen.first()) && QFileInfo(chosen.first()).isAbsolute()) {
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }
};

// An empty path stays empty rather than becoming '/'; 'a/b' gives 'a/b/', and 'a/b/' is unchanged.
QString WithSeparator(const QString& path) { return path.isEmpty() || path.endsWith(u'/') ? path : path + u'/'; }

// The folder an installation goes to when nothing else names one.
QString DefaultInstallRoot() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // Empty when the platform reports no writable data location; PrepareWizard then leaves the
  // program folder unfilled.
  return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("Nordaxel"));
}

// The wizard's picture: a bar bent with hooks at both ends, as on a bar list.
class TSetupPicture : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Every point is a fraction of the inset rectangle, so the picture scales with the panel; the
    // bar runs from the upper-left hook down, across, and up to the upper-right hook.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient bg(r.topLeft(), r.bottomLeft());
    bg.setColorAt(0, QColor(0, 0, 160));
    bg.setColorAt(1, QColor(0, 0, 40));
    p.fillRect(r, bg);
    const double w = r.width(), h = r.height();
    QPainterPath bar;
    bar.moveTo(r.left() + w * 0.30, r.top() + h * 0.22);
    bar.lineTo(r.left() + w * 0.22, r.top() + h * 0.30);
    bar.lineTo(r.left() + w * 0.22, r.top() + h * 0.78);
    bar.lineTo(r.left() + w * 0.78, r.top() + h * 0.78);
    bar.lineTo(r.left() + w * 0.78, r.top() + h * 0.30);
    bar.lineTo(r.left() + w * 0.70, r.top() + h * 0.22);
    // The pen is 6% of the width but never under 4 pixels; the 148-pixel inset of the fixed
    // 150-pixel picture gives about 8.9.
    p.setPen(QPen(QColor(200, 200, 210), qMax(4.0, w * 0.06), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(bar);
    p.setPen(Qt::white);
    QFont f = font();
    f.setItalic(true);
    f.setPixelSize(int(qMax(10.0, w * 0.12)));
    p.setFont(f);
    // The letters sit like dimension labels: 'a' in a strip below the bottom leg, 'b' left of the
    // left leg at mid-height. The font is 12% of the width, at least 10 pixels.
    p.drawText(QRectF(r.left(), r.top() + h * 0.80, w, h * 0.12), Qt::AlignCenter, QStringLiteral("a"));
    p.drawText(QRectF(r.left() + w * 0.02, r.top() + h * 0.45, w * 0.18, h * 0.1), Qt::AlignCenter, QStringLiteral("b"));
  }
};

QLabel* PageLabel(const QString& text, QWidget* parent, bool bold = false) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

QToolButton* BrowseButton(QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
  b->setToolTip(QStringLiteral("Ανεύρεση καταλόγου"));
  return b;
}

}  // namespace

TSetupCommandLine ReadSetupCommandLine(const QStringList& Arguments, const QString& ProgramDir) {
  TSetupCommandLine cmd;
  // The first argument names the package folder unless it is a setting (it contains '=');
  // otherwise the program's own folder is used. For example, {"/media/cd", "m=2"} gives
  // "/media/cd/" and run mode 2.
  if (Arguments.isEmpty() || Arguments.first().contains(u'='))
    cmd.SourceDir = WithSeparator(QDir::cleanPath(ProgramDir));
  else
    cmd.SourceDir = WithSeparator(Arguments.first());
  // Only arguments with '=' are settings, and only the character right after '=' counts; the last
  // digit wins, and anything else, "x=" included, is kept for InitSetup's warning.
  for (const QString& arg : Arguments) {
    const qsizetype eq = arg.indexOf(u'=');
    if (eq < 0) continue;
    const QChar c = eq + 1 < arg.size() ? arg[eq + 1] : QChar();
    if (c >= u'0' && c <= u'9') cmd.RunMode = c.unicode() - u'0';
    else cmd.Refused << arg;
  }
  return cmd;
}

TFrmSetup::TFrmSetup(QObject* Owner, const QStringList& Arguments) : TForm(Owner), FArguments(Arguments) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  SetCaption(QStringLiteral("Nordaxel"));
  SetPosition(TPosition::poScreenCenter);
  setMinimumSize(469, 320);
  resize(792, 533);

  // The title labels sit on the painted gradient outside pnlMain and are placed by hand, hence the
  // transparent background, the white text and adjustSize whenever their text changes.
  Label11 = new QLabel(QStringLiteral("Εγκατάσταση εφαρμογής"), this);
  lblProductName = new QLabel(this);
  for (QLabel* l : {Label11, lblProductName}) {
    l->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    QFont f = ScreenFont(QStringLiteral("Arial"), l == Label11 ? 20 : 16);
    f.setBold(true);
    f.setItalic(true);
    l->setFont(f);
  }
  Label11->move(24, 14);
  lblProductName->move(24, 52);

  pnlMain = new QFrame(this);
  pnlMain->setAutoFillBackground(true);
  pnlMain->setFrameShape(QFrame::Panel);
  pnlMain->setFrameShadow(QFrame::Raised);
  pnlPicture = new TSetupPicture(pnlMain);
  pnlPicture->setFixedWidth(150);
  nbkSetup = new QStackedWidget(pnlMain);
  btnbitPrev = new TButton(pnlMain, QStringLiteral("< Προηγούμενο"));
  btnbitPrev->setEnabled(false);
  btnbitNext = new TButton(pnlMain, QStringLiteral("Επόμενο >"));
  btnbitNext->SetDefault(true);
  btnbitCancel = new TButton(pnlMain, QStringLiteral("Ακυρο"));
  btnbitCancel->SetCancel(true);
  auto* line = new QFrame(pnlMain);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* body = new QHBoxLayout;
  body->addWidget(pnlPicture);
  body->addWidget(nbkSetup, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (TButton* b : {btnbitPrev, btnbitNext, btnbitCancel}) {
    b->setMinimumWidth(110);
    buttons->addWidget(b);
  }
  auto* main = new QVBoxLayout(pnlMain);
  main->setContentsMargins(12, 12, 12, 10);
  main->addLayout(body, 1);
  main->addWidget(line);
  main->addLayout(buttons);
  // The pages must exist before the connections below, which use their widgets.
  BuildPages();

  connect(btnbitNext, &QPushButton::clicked, this, Guard([this] { btnbitNextClick(); }));
  connect(btnbitPrev, &QPushButton::clicked, this, Guard([this] { btnbitPrevClick(); }));
  connect(btnbitCancel, &QPushButton::clicked, this, Guard([this] { btnbitCancelClick(); }));
  connect(lstComponents, &QListWidget::itemChanged, this, Guard([this] { lstComponentsClickCheck(); }));
  connect(btnspdSelectDir, &QToolButton::clicked, this, Guard([this] { btnspdSelectDirClick(); }));
  connect(btnspdSelectDbDir, &QToolButton::clicked, this, Guard([this] { btnspdSelectDbDirClick(); }));
  connect(lstFolders, &QListWidget::itemClicked, this, Guard([this] { lstFoldersClick(); }));
  for (QLineEdit* e : {edtPath, edtDbPath, edtFolder})
    connect(e, &QLineEdit::textChanged, this, Guard([this] { UpdateNextButton(); }));

  SelectDirectory = [this](const QString& start) {
    // The program's own file dialog: Greek captions, dates and sizes. It
    // opens on the proposed folder; one not made yet (the installation
    // makes it) is named in the nearest folder above it that is.
    QString shown = QDir::cleanPath(start), missing;
    // Walks up to the nearest existing folder: for "/home/u/apps/New/Sub" with only "/home/u/apps"
    // present, the dialog opens there with "New/Sub" preselected. The root, whose parent is
    // itself, ends the walk.
    while (!shown.isEmpty() && !QFileInfo(shown).isDir()) {
      const QFileInfo folder(shown);
      if (folder.path() == shown) break;
      missing = missing.isEmpty() ? folder.fileName() : folder.fileName() + QLatin1Char('/') + missing;
      shown = folder.path();
    }
    TFolderDialog dialog(this, shown);
    PrepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!missing.isEmpty()) dialog.selectFile(missing);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
}

void TFrmSetup::AddPage(QWidget* Page) {
  // A page scrolls rather than cutting its texts in a small window.
  auto* scroll = new QScrollArea(nbkSetup);
  scroll->setFrameShape(QFrame::NoFrame);
  // With horizontal scrolling off, the page takes the viewport's width, so wrapped labels wrap and
  // only vertical scrolling appears.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(Page);
  // Stack indexes follow the order of the AddPage calls, which is what GoToPage's page numbers 0
  // to 3 refer to.
  nbkSetup->addWidget(scroll);
  // Lists take the height that is left, down to a few rows.
  for (QListWidget* list : Page->findChildren<QListWidget*>()) {
    // The Ignored vertical policy lets a list take whatever height is left instead of forcing its
    // full height on the page; 64 pixels is the floor.
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    list->setMinimumHeight(64);
  }
}

void TFrmSetup::BuildPages() {
  // Page 0: the setup type.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("SetupType"));
  btnradFull = new QRadioButton(QStringLiteral("Τυπική-πλήρης"), page);
  btnradCustom = new QRadioButton(QStringLiteral("Προσαρμοσμένη"), page);
  auto* grid = new QGridLayout(page);
  // Column 0 is a 24-pixel indent: the radio buttons span both columns, and their explanations sit
  // in column 1 beneath them.
  grid->setColumnMinimumWidth(0, 24);
  grid->addWidget(PageLabel(QStringLiteral("Επιλέξτε τον τύπο της εγκατάστασης"), page, true), 0, 0, 1, 2);
  grid->setRowMinimumHeight(1, 16);
  grid->addWidget(btnradFull, 2, 0, 1, 2);
  grid->addWidget(PageLabel(QStringLiteral("Το πρόγραμμα θα εγκατασταθεί με όλες τις επιλογές του"), page), 3, 1);
  grid->setRowMinimumHeight(4, 16);
  grid->addWidget(btnradCustom, 5, 0, 1, 2);
  grid->addWidget(PageLabel(QStringLiteral("Εχετε την δυνατότητα να επιλέξετε τα τμήματα της εφαρμογής που θα "
                                           "εγκατασταθούν"), page), 6, 1);
  grid->setRowStretch(7, 1);
  AddPage(page);

  // Page 1: the components.
  page = new QWidget;
  page->setObjectName(QStringLiteral("InstallOprions"));
  lstComponents = new QListWidget(page);
  auto* v = new QVBoxLayout(page);
  v->addWidget(PageLabel(QStringLiteral("Επιλέξτε τα στοιχεία της εφαρμογής που θέλετε να εγκατασταθούν, ακυρώστε "
                                        "τα στοιχεία που δεν θέλετε να εγκαταστήσετε"), page, true));
  v->addSpacing(12);
  v->addWidget(PageLabel(QStringLiteral("Στοιχεία εφαρμογής"), page));
  v->addWidget(lstComponents, 1);
  AddPage(page);

  // Page 2: the folders.
  page = new QWidget;
  page->setObjectName(QStringLiteral("SelectDirectory"));
  edtPath = new QLineEdit(page);
  btnspdSelectDir = BrowseButton(page);
  Label15 = PageLabel(QStringLiteral("Ορίσατε τον κατάλογο του δίσκου που θα εγκατασταθούν τα δεδομένα της εφαρμογής"),
                      page);
  edtDbPath = new QLineEdit(page);
  btnspdSelectDbDir = BrowseButton(page);
  grid = new QGridLayout(page);
  grid->addWidget(PageLabel(QStringLiteral("Θέση της εφαρμογής στον δίσκο"), page, true), 0, 0, 1, 2);
  grid->setRowMinimumHeight(1, 16);
  grid->addWidget(PageLabel(QStringLiteral("Ορίσατε τον κατάλογο του δίσκου που θα εγκατασταθεί η εφαρμογή"), page), 2, 0,
                  1, 2);
  grid->addWidget(edtPath, 3, 0);
  grid->addWidget(btnspdSelectDir, 3, 1);
  grid->setRowMinimumHeight(4, 16);
  grid->addWidget(Label15, 5, 0, 1, 2);
  grid->addWidget(edtDbPath, 6, 0);
  grid->addWidget(btnspdSelectDbDir, 6, 1);
  grid->setRowStretch(7, 1);
  AddPage(page);

  // Page 3: the menu folder and the desktop entry.
  page = new QWidget;
  page->setObjectName(QStringLiteral("ProgramFolder"));
  edtFolder = new QLineEdit(page);
  lstFolders = new QListWidget(page);
  lstFolders->setSortingEnabled(true);
  chkAddDesktopLink = new QCheckBox(QStringLiteral("Πρόσθεση εικονιδίου στην Επιφάνεια Εργασίας"), page);
  chkAddDesktopLink->setChecked(true);
  v = new QVBoxLayout(page);
  v->addWidget(PageLabel(QStringLiteral("Το πρόγραμμα της εγκατάστασης Θα προσθέσει τα εικονίδια της εφαρμογής στον "
                                        "παρακάτω φάκελο."), page, true));
  v->addWidget(PageLabel(QStringLiteral("Μπορείτε να πληκτρολογήσετε μία διαφορετική ονομασία φακέλου ή να επιλέξετε "
                                        "έναν από τους υπάρχοντες."), page));
  v->addSpacing(8);
  v->addWidget(PageLabel(QStringLiteral("Φάκελλος εφαρμογής"), page));
  v->addWidget(edtFolder);
  v->addWidget(PageLabel(QStringLiteral("Υπάρχοντες φάκελοι"), page));
  v->addWidget(lstFolders, 1);
  v->addWidget(chkAddDesktopLink);
  AddPage(page);
}

// InitSetup must run first, because PrepareWizard reads the run mode and the Components that
// InitSetup fills.
void TFrmSetup::DoCreate() {
  InitSetup();
  PrepareWizard();
  TForm::DoCreate();
}

void TFrmSetup::InitSetup() {
  const TSetupCommandLine cmd = ReadSetupCommandLine(FArguments, QCoreApplication::applicationDirPath());
  RunMode = cmd.RunMode;
  SourceDir = cmd.SourceDir;
  // Each refused argument gets its own warning and is otherwise ignored; setup goes on.
  for (const QString& bad : cmd.Refused)
    MessageOkFmt(QStringLiteral("Η παράμετρος \"%s\" αγνοήθηκε: μετά το \"=\" πρέπει να ακολουθεί ένα ψηφίο "
                                "(0 ή 1 για εγκατάσταση, 2 για ενημέρωση)."),
                 {bad}, TMsgDlgType::mtWarning);
  // A ';'-separated list of folders that ExtractComponents makes under the database folder after
  // the packages.
  DataSubFolders = QStringLiteral("NET");
  // Components are pushed in a fixed order that the three-element check lists given to
  // FillComponentList follow: main program, database parameters, database files.
  Components.clear();
  Components.push_back({QStringLiteral("Κύρια εφαρμογή"), QStringLiteral("Main1.pak"), {}, nullptr,
                        [](int) { RegisterMidas(); }, false});
  // The parameters component has no package, so ExtractComponents skips it; RunInstall applies it
  // through UpdateDatabaseParameters.
  Components.push_back({QStringLiteral("Ενημέρωση παραμέτρων βάσης δεδομένων"), {}, {}, nullptr, nullptr, false});
  // Only a fresh install gets the existing-data check. It may set BackupExisting, and a true
  // result stops both GoToPage and extraction.
  SetupComponent files{IsUpdate() ? QStringLiteral("NEA Αρχεία βάσης δεδομένων") : QStringLiteral("Αρχεία βάσης δεδομένων"),
                       QStringLiteral("DB1.pak"), {}, nullptr, nullptr, false};
  if (!IsUpdate())
    files.OnCheck = [this](const QString& folder) { return TFrmCheckDb::CheckExistingData(folder, &BackupExisting); };
  Components.push_back(files);
  ComponentCount = int(Components.size());
  SetProductName(QStringLiteral("Tavrimeko32"));
  ExeName = QStringLiteral("Tavrimeko32");
}

void TFrmSetup::SetProductName(const QString& Text) {
  ProductName = Text;
  lblProductName->setText(Text);
  lblProductName->adjustSize();
}

void TFrmSetup::FillComponentList(const std::vector<bool>& Checks) {
  // Signals are blocked so that itemChanged does not copy a half-filled list into Components.
  // Checks needs at least ComponentCount entries.
  const QSignalBlocker block(lstComponents);
  lstComponents->clear();
  for (int i = 0; i < ComponentCount; ++i) {
    auto* item = new QListWidgetItem(Components[i].Name, lstComponents);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Checks[i] ? Qt::Checked : Qt::Unchecked);
    item->setSizeHint(QSize(0, 21));
  }
  lstComponents->setCurrentRow(0);
}

void TFrmSetup::PrepareWizard() {
  SetWaitCursor(true);
  nbkSetup->setCurrentIndex(0);
  CurrentPage = 0;
  btnradFull->setChecked(true);
  if (IsUpdate()) {
    btnradFull->setChecked(false);
    btnradFull->setEnabled(false);
    btnradCustom->setChecked(true);
    Label11->setText(QStringLiteral("Ενημέρωση εφαρμογής"));
    Label11->adjustSize();
  }
  // A fresh install checks all three components; an update starts with only the main program
  // checked.
  FillComponentList({true, !IsUpdate(), !IsUpdate()});
  // The fill blocked the signals, so the checks are copied into Components here.
  lstComponentsClickCheck();
  edtPath->clear();
  edtDbPath->clear();
  // A database folder already configured in the settings store beats the default below; the
  // program folder is always set from the default when one exists.
  edtDbPath->setText(ConfiguredAliasPath(SetupAliasName));
  // There are no drives to try here: both folders default to folders under
  // the user's data location.
  const QString root = DefaultInstallRoot();
  if (!root.isEmpty()) {
    edtPath->setText(QDir(root).filePath(QStringLiteral("Tavrimeko32")));
    if (edtDbPath->text().isEmpty()) edtDbPath->setText(WithSeparator(QDir(root).filePath(QStringLiteral("DB"))));
  }
  edtFolder->setText(QStringLiteral("Tavrimeko32"));
  ApplyDbPathRule();
  SetWaitCursor(false);
}

void TFrmSetup::ApplyDbPathRule() {
  // The database folder can be typed only when the database parameters are to be written;
  // otherwise it is read-only and its label is greyed.
  const bool typed = Components[cmpDbParams].Checked;
  edtDbPath->setReadOnly(!typed);
  Label15->setEnabled(typed);
}

void TFrmSetup::lstComponentsClickCheck() {
  for (int i = 0; i < ComponentCount && i < lstComponents->count(); ++i)
    Components[i].Checked = lstComponents->item(i)->checkState() == Qt::Checked;
  ApplyDbPathRule();
}

void TFrmSetup::StoreComponentChecks() {
  lstComponentsClickCheck();
  // An update always forces the data files on, in both list and vector, whatever the user
  // unchecked; the list change is made with signals blocked so it does not trigger
  // lstComponentsClickCheck.
  if (IsUpdate()) {
    // An update always brings the data files (keeping every existing one).
    const QSignalBlocker block(lstComponents);
    if (lstComponents->count() > cmpDbFiles) lstComponents->item(cmpDbFiles)->setCheckState(Qt::Checked);
    Components[cmpDbFiles].Checked = true;
  }
}

void TFrmSetup::btnbitNextClick() {
  ApplyDbPathRule();
  // In an update, each Next from page 0 resets the checks: the parameters and data files are
  // checked only when the database folder is empty.
  if (IsUpdate() && CurrentPage == 0) {
    const bool noData = edtDbPath->text().isEmpty();
    FillComponentList({true, noData, noData});
  }
  // Next on page 3 runs the installation instead of moving on.
  if (CurrentPage > 2) RunInstall();
  else GoToPage(CurrentPage + 1);
}

void TFrmSetup::btnbitPrevClick() {
  ApplyDbPathRule();
  GoToPage(CurrentPage - 1);
}

void TFrmSetup::btnbitCancelClick() {
  SetWaitCursor(true);
  if (ConfirmCancelSetup()) Close();
}

void TFrmSetup::GoToPage(int NewPage) {
  // Only pages 0 to 3 exist; asking for the current page or one outside that range does nothing.
  if (NewPage == CurrentPage || NewPage < 0 || NewPage > 3) return;
  StoreComponentChecks();
  // A full setup skips the components page: from page 0 every component is checked and the wizard
  // lands on page 2, and Back from page 2 returns to page 0. The new checks reach Components at
  // the next StoreComponentChecks.
  if (CurrentPage == 0 && NewPage > 0 && btnradFull->isChecked()) {
    const QSignalBlocker block(lstComponents);
    for (int i = 0; i < lstComponents->count(); ++i) lstComponents->item(i)->setCheckState(Qt::Checked);
    ++NewPage;
  } else if (CurrentPage == 2 && NewPage == 1 && btnradFull->isChecked()) {
    NewPage = 0;
  }
  // Going forward from the folders page records and validates the targets. A throw from
  // CheckInstallDrive, or a true OnCheck, leaves the wizard on page 2, because the page switch
  // below is never reached.
  if (CurrentPage == 2 && NewPage > 2) {
    Components[cmpMain].TargetDir = edtPath->text();
    Components[cmpDbFiles].TargetDir = edtDbPath->text();
    CheckInstallDrive(edtPath);
    CheckInstallDrive(edtDbPath);
    const SetupComponent& files = Components[cmpDbFiles];
    if (!IsUpdate() && files.Checked && files.OnCheck && files.OnCheck(edtDbPath->text())) return;
    // Each entry to page 3 from page 2 resets the menu folder text to its default and rereads the
    // existing menu folders.
    edtFolder->setText(QStringLiteral("Nordaxel/Tavrimeko32"));
    FillProgramFolders();
  }
  nbkSetup->setCurrentIndex(NewPage);
  CurrentPage = NewPage;
  switch (NewPage) {
    case 0:
      if (btnradFull->isChecked()) btnradFull->setFocus();
      else if (IsUpdate()) btnradCustom->setFocus();
      break;
    case 1: lstComponents->setFocus(); break;
    case 2: edtPath->setFocus(); break;
    default: chkAddDesktopLink->setFocus(); break;
  }
  btnbitPrev->setEnabled(NewPage != 0);
  UpdateNextButton();
}

void TFrmSetup::UpdateNextButton() {
  // On pages 0 to 2, Next is always enabled. On page 3 it becomes the install or update button,
  // enabled only when a component is checked and all three folder texts are filled.
  if (CurrentPage != 3) {
    btnbitNext->setText(QStringLiteral("Επόμενο >"));
    btnbitNext->setEnabled(true);
    return;
  }
  btnbitNext->setText(IsUpdate() ? QStringLiteral("Ενημέρωση") : QStringLiteral("Εγκατάσταση"));
  bool any = false;
  for (const SetupComponent& c : Components) any = any || c.Checked;
  btnbitNext->setEnabled(any && !edtPath->text().isEmpty() && !edtDbPath->text().isEmpty() &&
                         !edtFolder->text().isEmpty());
}

void TFrmSetup::CheckInstallDrive(QLineEdit* Edit) {
  const QString path = Edit->text().trimmed();
  // A path starting with a backslash is refused even if absolute, so a network path such as
  // \\server\share does not pass.
  if (!QDir::isAbsolutePath(path) || path.startsWith(u'\\')) {
    Edit->setFocus();
    throw Exception(QStringLiteral("Δεν έχει οριστεί ο δίσκος της εγκατάστασης"));
  }
  // The nearest existing folder above the path must be a folder.
  QFileInfo place(QDir::cleanPath(path));
  while (!place.exists() && !place.isRoot()) place = QFileInfo(place.path());
  // For "/home/u/notes.txt/New", the walk stops at the existing file notes.txt, which is not a
  // folder, so the check fails naming it; a missing root ends the walk and fails too.
  if (!place.isDir()) {
    Edit->setFocus();
    throw Exception(QStringLiteral("Πρόβλημα στον εντοπισμό του δίσκου \"%s\""), {place.filePath()});
  }
}

void TFrmSetup::btnspdSelectDirClick() {
  SetWaitCursor(true);
  const QString old = QDir::cleanPath(edtPath->text());
  const QString chosen = SelectDirectory(old);
  if (chosen.isEmpty()) return;
  const QString db = edtDbPath->text();
  // A database folder inside the old program folder moves along: old "/opt/A" and database
  // "/opt/A/DB/" with "/srv/B" chosen give "/srv/B/DB/". The '/' test keeps "/opt/AB" from
  // counting as inside "/opt/A".
  if (!old.isEmpty() && db.startsWith(old) && db.size() > old.size() && db[old.size()] == u'/')
    edtDbPath->setText(QDir::cleanPath(chosen) + db.mid(old.size()));
  edtPath->setText(QDir::cleanPath(chosen));
}

void TFrmSetup::btnspdSelectDbDirClick() {
  SetWaitCursor(true);
  const QString chosen = SelectDirectory(QDir::cleanPath(edtDbPath->text()));
  if (!chosen.isEmpty()) edtDbPath->setText(QDir::cleanPath(chosen));
}

void TFrmSetup::lstFoldersClick() {
  if (QListWidgetItem* item = lstFolders->currentItem()) edtFolder->setText(item->text());
}

void TFrmSetup::FillProgramFolders() {
  lstFolders->clear();
  const QString programs = ProgramsFolder();
  if (programs.isEmpty()) return;
  // Lists the subfolders of the folder ProgramsFolder returns; an empty result leaves the list
  // empty.
  lstFolders->addItems(QDir(programs).entryList(QDir::Dirs | QDir::NoDotAndDotDot));
}

QString TFrmSetup::LogFileName() const {
  return QDir(QDir::cleanPath(edtPath->text())).filePath(QStringLiteral("SETUP.LOG"));
}

void TFrmSetup::Log(const QString& Line) {
  // Each line gets a local timestamp, day first.
  AppendLogLine(LogFileName(), QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss ")) + Line);
}

void TFrmSetup::ShowExtractedFile(const QString& FileName) { UpdateInform(Inform, QString(), FileName); }

void TFrmSetup::ExtractComponents() {
  // The progress window is made hidden and shown only while a package is extracted, so the
  // questions and backups before it run without it.
  Inform = ShowInform(QStringLiteral("Ενημέρωση αρχείων εφαρμογής"));
  if (Inform) Inform->hide();
  Application->ProcessMessages();
  TMergeFiles merge;
  merge.OnFile = [this](TMergeFiles*, const QString& name) { ShowExtractedFile(name); };
  // The guard closes the progress window and drops the wait cursor on every exit, Abort and
  // rethrown backup errors included.
  struct TCleanup {
    TFrmSetup* Self;
    ~TCleanup() {
      CloseInform(Self->Inform);
      SetWaitCursor(false);
    }
  } cleanup{this};
  for (int i = 0; i < ComponentCount; ++i) {
    const SetupComponent& c = Components[i];
    // Unchecked components, and those without a package such as the database parameters, are
    // skipped.
    if (c.PackageFile.isEmpty() || !c.Checked) continue;
    // The user chose not to go on over existing data: nothing more is done.
    if (c.OnCheck && c.OnCheck(c.TargetDir)) Abort();
    // A backup is taken only for a component with the existing-data check, when the user asked for
    // one and the target holds data; its path and completeness feed the final message.
    if (c.OnCheck && BackupExisting && TFrmCheckDb::HoldsData(c.TargetDir)) {
      UpdateInform(Inform, QString(), QStringLiteral("Αντίγραφο ασφαλείας των υπαρχόντων δεδομένων"));
      try {
        const TBackup backup = BackupFolder(c.TargetDir, [this](const QString& line) { Log(line); });
        BackupPath = backup.Path;
        BackupComplete = backup.Complete;
      } catch (Exception& e) {
        // Nothing of the data folder has changed yet: said so, and kept in the log.
        e.SetMessage(e.Message() +
                     QStringLiteral("\r\nΗ εγκατάσταση σταμάτησε πριν αλλάξει ο φάκελος των δεδομένων %1. Διορθώστε "
                                    "την αιτία και ξεκινήστε ξανά την εγκατάσταση.")
                         .arg(QDir::toNativeSeparators(QDir::cleanPath(c.TargetDir))));
        // The failure is logged on one line and rethrown, so this package is not extracted and
        // later components are not reached.
        Log(QStringLiteral("Το αντίγραφο ασφαλείας δεν έγινε: ") +
            QString(e.Message()).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
        throw;
      }
    }
    if (Inform) Inform->Show();
    // The package and its index are looked up in the source folder, and a name the lookup does not
    // find is used as given. The index has the package's base name with '.INF', so "DB1.pak" gives
    // "DB1.INF".
    QString package = ExistingFileName(SourceDir, c.PackageFile);
    if (package.isEmpty()) package = c.PackageFile;
    const QString indexName = QFileInfo(c.PackageFile).completeBaseName() + QStringLiteral(".INF");
    QString index = ExistingFileName(SourceDir, indexName);
    if (index.isEmpty()) index = indexName;
    merge.PackagePath = QDir(SourceDir).filePath(package);
    merge.IndexPath = QDir(SourceDir).filePath(index);
    SetWaitCursor(true);
    // A data package in an update passes "*.*" as the pattern; any other package passes the two
    // listed name patterns.
    const bool keepAll = IsUpdate() && c.PackageFile.startsWith(QLatin1String("DB"));
    merge.ExtractPackage(QDir::cleanPath(c.TargetDir), keepAll ? QStringLiteral("*.*") : QStringLiteral("fusers.*;fQSErg.*"));
    if (Inform) Inform->hide();
    Application->ProcessMessages();
    // OnInstalled runs right after its own package, with the component's index.
    if (c.OnInstalled) c.OnInstalled(i);
  }
  // After all the packages, each ';'-separated name in DataSubFolders is made as a folder under
  // the database folder; CutToken removes one name per pass until nothing is left.
  QString rest = DataSubFolders, name;
  while (!rest.isEmpty()) {
    CutToken(rest, QStringLiteral(";"), name);
    MakeFolderPath(QDir(edtDbPath->text()).filePath(name));
  }
}

void TFrmSetup::RunInstall() {
  // The form is disabled for the whole run, and the guard re-enables it on every exit, throws
  // included.
  setEnabled(false);
  struct TEnable {
    QWidget* W;
    ~TEnable() { W->setEnabled(true); }
  } enable{this};
  // The checks are copied once more, so a full setup's checks and an update's forced data files
  // count.
  StoreComponentChecks();
  BackupPath.clear();
  BackupComplete = true;
  for (QLineEdit* e : {edtPath, edtDbPath})
    if (!MakeFolderPath(QDir::cleanPath(e->text())))
      throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η δημιουργία του καταλόγου %s."), {e->text()});
  // Both folders exist by now, since a failure to make either throws first; extraction, database
  // parameters and shortcuts then run in that order.
  ExtractComponents();
  if (Components[cmpDbParams].Checked) UpdateDatabaseParameters(edtDbPath->text());
  if (Components[cmpMain].Checked)
    CreateShortcuts(edtPath->text(), ExeName, ProductName, edtFolder->text(), chkAddDesktopLink->isChecked());
  QString message;
  if (Components[cmpDbParams].Checked) {
    // The message follows the run: parameters written, a plain install, or an update without
    // parameters, which alone imports the new drawings.
    message = QStringLiteral("Η εγκατάσταση της εφαρμογής τελείωσε επιτυχώς.\r\n(Εγινε ενημέρωση και των παραμέτρων "
                             "της βάσης δεδομένων).");
  } else if (!IsUpdate()) {
    message = QStringLiteral("Η εγκατάσταση της εφαρμογής τελείωσε επιτυχώς");
  } else {
    ImportNewDrawings(edtDbPath->text());
    message = QStringLiteral("Η ΕΝΗΜΕΡΩΣΗ της εφαρμογής τελείωσε επιτυχώς");
  }
  if (!BackupPath.isEmpty())
    message += QStringLiteral("\r\n\r\nΤα προηγούμενα δεδομένα φυλάχθηκαν στον κατάλογο %1").arg(BackupPath);
  // An incomplete backup names the log listing what was not copied and turns the message into a
  // warning.
  if (!BackupPath.isEmpty() && !BackupComplete)
    message += QStringLiteral("\r\nΤο αντίγραφο δεν είναι πλήρες: όσα δεν αντιγράφηκαν αναφέρονται στο αρχείο %1.")
                   .arg(QDir::toNativeSeparators(LogFileName()));
  MessageOk(message, BackupComplete ? TMsgDlgType::mtInformation : TMsgDlgType::mtWarning);
  Close();
}

void TFrmSetup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Draws 256 bands darkening from full blue downwards. The band height rounds up so the bands
  // reach the bottom; a height of 533 gives 3-pixel bands covering 768.
  const int band = (height() + 255) / 256;
  for (int i = 0; i < 256; ++i) p.fillRect(0, i * band, width(), band, QColor(0, 0, 255 - i));
}

void TFrmSetup::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  // The margin is a twentieth of the width, at least 8. At the initial 792 x 533 it is 39, giving
  // a 714 x 418 panel below the 96-pixel title band.
  const int margin = qMax(8, width() / 20);
  pnlMain->setGeometry(margin, 96, width() - 2 * margin, height() - 96 - margin / 2);
  // The picture is hidden below 640 pixels of width to leave the pages room.
  pnlPicture->setVisible(width() >= 640);
  update();
}

int RunSetupProgram(const QStringList& Arguments) {
  Application->SetHintPause(200);
  TFrmSetup* form = nullptr;
  try {
    // A failure while constructing the form is shown and ends the program with 1 before any event
    // loop runs.
    form = CreateForm<TFrmSetup>(static_cast<TApplication*>(Application), Arguments);
  } catch (const std::exception& e) {
    Application->ShowException(e);
    return 1;
  }
  Application->SetMainForm(form);
  form->Show();
  return QApplication::exec();
}
