/*
 * Builds the setup program's three windows in code, along with the functions that show them.
 * ShowInform, UpdateInform and CloseInform drive the non-modal progress window in that order: show
 * once, update for each file, then close. Each show or update repaints at once and sets the wait
 * cursor rather than waiting for the event loop to draw. ConfirmCancelSetup and CheckExistingData
 * each create their modal form inside a TFormPtr, show it and turn the modal result into a yes or
 * no.
 */
#include "setup/setupdialogs.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "base/kernel/ui/kerneldialogs.h"
#include "platform/vcl/application.h"
#include "setup/mergefiles.h"

namespace {

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  // Word wrap lets the long Greek texts fit the fixed-size dialogs.
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

// A row of buttons at the right edge.
QHBoxLayout* ButtonRow(std::initializer_list<TButton*> buttons) {
  auto* row = new QHBoxLayout;
  // The stretch first pushes the buttons to the right edge; the minimum width keeps short captions
  // from shrinking a button.
  row->addStretch();
  for (TButton* b : buttons) {
    b->setMinimumWidth(90);
    row->addWidget(b);
  }
  return row;
}

TApplication* App() { return Application; }

// A centred dialog with a caption and the column its contents go into.
QVBoxLayout* DialogLayout(TForm* form, const QString& caption) {
  // A plain dialog frame: title, system menu and close button only, with no minimize or maximize.
  form->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  form->SetCaption(caption);
  form->SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->setSpacing(10);
  return layout;
}

}  // namespace

// ---- TFrmInform ----

TFrmInform::TFrmInform(QObject* Owner) : TForm(Owner) {
  // No title bar and kept above other windows; the raised QFrame below draws the border that the
  // frameless window lacks.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Raised);
  frame->setLineWidth(2);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  imgIcon = new QLabel(frame);
  // The style's standard information icon, at 32 by 32 pixels.
  imgIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  lblTitle = new QLabel(frame);
  lblTitle->setAlignment(Qt::AlignCenter);
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  lblNotify = new QLabel(frame);
  lblNotify->setAlignment(Qt::AlignCenter);
  auto* texts = new QVBoxLayout;
  texts->addWidget(lblTitle);
  texts->addWidget(lblNotify);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(16, 12, 16, 12);
  row->addWidget(imgIcon, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  // Only a starting size, unlike the fixed sizes of the other two dialogs.
  resize(420, 90);
}

TFrmInform* ShowInform(const QString& Title) {
  TFrmInform* form = nullptr;
  try {
    // If making or showing the window raises, any partly made form is freed and null is returned.
    // UpdateInform and CloseInform accept null, so callers may go on without a window.
    form = CreateForm<TFrmInform>(App());
    // Placed at a fixed point near the top left rather than centred.
    form->move(100, 100);
    form->lblTitle->setText(Title);
    form->lblNotify->clear();
    form->Show();
    form->repaint();
    SetWaitCursor(true);
  } catch (const std::exception&) {
    if (form) form->Free();
    return nullptr;
  }
  return form;
}

void UpdateInform(TFrmInform* Inform, const QString& Title, const QString& Notice) {
  // A null window is ignored, matching what ShowInform returns on failure.
  if (!Inform) return;
  if (!Title.isEmpty()) Inform->lblTitle->setText(Title);
  Inform->lblNotify->setText(Notice);
  // Shown again in case the window was hidden meanwhile; repaint draws the new text at once.
  Inform->Show();
  Inform->repaint();
  SetWaitCursor(true);
}

void CloseInform(TFrmInform*& Inform) {
  if (Inform) {
    Inform->close();
    Inform->Free();
  }
  // Events are processed whether or not there was a window, and the caller's pointer is cleared in
  // both cases.
  Application->ProcessMessages();
  Inform = nullptr;
}

// ---- TFrmCancelSetup ----

TFrmCancelSetup::TFrmCancelSetup(QObject* Owner) : TForm(Owner) {
  QVBoxLayout* layout = DialogLayout(this, QStringLiteral("Ακύρωση εγκατάστασης"));
  layout->addWidget(WrappedLabel(QStringLiteral("Η εγκατάσταση της εφαρμογής δεν έχει ολοκληρωθεί. Εάν διακόψετε το "
                                                "πρόγραμμα τώρα, η εφαρμογή δεν θα εγκατασταθεί."), this));
  layout->addWidget(WrappedLabel(
      QStringLiteral("Μπορείτε να επαναλάβετε την εγκατάσταση της εφαρμογής σε άλλη χρονική στιγμή."), this));
  layout->addWidget(WrappedLabel(QStringLiteral("Γιά να συνεχίσετε την εγκατάσταση , πατήστε Συνέχεια. Γιά να "
                                                "διακόψετε την εγκατάσταση πατήστε Εξοδος."), this));
  btnbitContinue = new TButton(this, QStringLiteral("Συνέχεια"), mrOk);
  // Enter continues the setup in this dialog.
  btnbitContinue->SetDefault(true);
  btnbitCancel = new TButton(this, QStringLiteral("Εξοδος"), mrCancel);
  layout->addStretch();
  layout->addLayout(ButtonRow({btnbitContinue, btnbitCancel}));
  setFixedSize(440, 210);
}

bool ConfirmCancelSetup() {
  TFormPtr<TFrmCancelSetup> form(CreateForm<TFrmCancelSetup>(App()));
  // Any result other than mrOk counts as leaving the setup, including "Εξοδος".
  return form->ShowModal() != mrOk;
}

// ---- TFrmCheckDb ----

TFrmCheckDb::TFrmCheckDb(QObject* Owner) : TForm(Owner) {
  QVBoxLayout* layout = DialogLayout(this, QStringLiteral("Εγκατάσταση αρχείων εφαρμογής"));
  auto* warning = new QLabel(QStringLiteral("ΠΡΟΣΟΧΗ"), this);
  QFont bold = warning->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  warning->setFont(bold);
  warning->setAlignment(Qt::AlignCenter);
  layout->addWidget(warning);
  layout->addWidget(WrappedLabel(QStringLiteral("Στον κατάλογο που επιλέξατε γιά να  εγκατασταθούν τα αρχεία της "
                                                "εφαρμογής, βρέθηκαν αρχεία από προηγούμενη εγκατάσταση της ίδιας "
                                                "εφαρμογής."), this));
  layout->addWidget(WrappedLabel(QStringLiteral("Εαν συνεχίσετε την εγκατάσταση υπάρχει κίνδυνος να χάσετε τα "
                                                "δεδομένα σας, χωρίς την δυνατότητα της ανάκλησής τους."), this));
  layout->addWidget(WrappedLabel(QStringLiteral("Εναλλακτικά θα πρέπει να ορίσετε διαφορετικό κατάλογο γιά την "
                                                "εγκατάσταση των αρχείων της εφαρμογής."), this));
  chkBackup = new QCheckBox(QStringLiteral("Να φυλαχθεί αντίγραφο των υπαρχόντων δεδομένων"), this);
  chkBackup->setChecked(true);
  layout->addWidget(chkBackup);
  btnbitContinue = new TButton(this, QStringLiteral("Συνέχεια"), mrOk);
  btnbitCancel = new TButton(this, QStringLiteral("Ακυρο"), mrCancel);
  // Enter and Escape both stop here, so going on over existing data takes a deliberate click on
  // "Συνέχεια".
  btnbitCancel->SetDefault(true);
  btnbitCancel->SetCancel(true);
  layout->addStretch();
  layout->addLayout(ButtonRow({btnbitContinue, btnbitCancel}));
  setFixedSize(500, 280);
}

bool TFrmCheckDb::HoldsData(const QString& Folder) {
  // Either file marks earlier data, with names matched without regard to case.
  return !ExistingFileName(Folder, QStringLiteral("FDrawing.DB")).isEmpty() ||
         !ExistingFileName(Folder, QStringLiteral("FDrQuSuAna.DB")).isEmpty();
}

bool TFrmCheckDb::CheckExistingData(const QString& Folder, bool* Backup) {
  // Returns before any form is made, so a folder without data shows nothing and leaves Backup
  // untouched.
  if (!HoldsData(Folder)) return false;
  TFormPtr<TFrmCheckDb> form(CreateForm<TFrmCheckDb>(App()));
  // The caller's choice overrides the box, which is checked by default.
  if (Backup) form->chkBackup->setChecked(*Backup);
  // Only mrCancel stops the setup; any other result goes on.
  const bool stop = form->ShowModal() == mrCancel;
  // The box is read back even when the user stops.
  if (Backup) *Backup = form->chkBackup->isChecked();
  return stop;
}
