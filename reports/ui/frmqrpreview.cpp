/*
 * Builds a window that reopens a saved .qrp report file to preview or print it. Four actions live
 * in alPreview. Preview and print are enabled from FileFound, which edtFileNameChange recomputes
 * on every edit change before asking the action list to update. File open writes the chosen name
 * into the edit, which triggers the same check. Both preview and print go through
 * LoadChosenReport, which loads the named file, titles the document with the name and turns it for
 * orientation items 1 and 2.
 */
#include "reports/ui/frmqrpreview.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/report/qrpfile.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/vcl/application.h"

namespace {

// A push button that runs an action and follows its enabled state.
TButton* ActionButton(QWidget* parent, TAction* action, const QString& name) {
  auto* b = new TButton(parent, action->Caption());
  b->setObjectName(name);
  b->setEnabled(action->isEnabled());
  QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
  // The button copies the action's enabled state at creation and again on every changed signal, so
  // UpdateActions toggling the action reaches the button.
  QObject::connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
  return b;
}

}  // namespace

TFrmQrPreview::TFrmQrPreview(QObject* Owner) : TForm(Owner) {
  setObjectName(QStringLiteral("FrmQrPreview"));
  SetCaption(QStringLiteral("Προεπισκόπηση-εκτύπωση αποθηκευμένων εκτυπώσεων"));
  // CustomizeWindowHint limits the frame to the hints listed, so there are no minimize or maximize
  // buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  SetPosition(TPosition::poScreenCenter);

  alPreview = new TActionList(this);
  alPreview->setObjectName(QStringLiteral("alPreview"));
  actPreview = new TAction(alPreview, QStringLiteral("actPreview"));
  actPreview->SetCaption(QStringLiteral("Προεπισκόπηση"));
  actPreview->OnExecute = [this](QObject* s) { actPreviewExecute(s); };
  // The OnUpdate handlers are run by alPreview->UpdateActions, which edtFileNameChange calls.
  actPreview->OnUpdate = [this](QObject* s) { actPreviewUpdate(s); };
  actPrint = new TAction(alPreview, QStringLiteral("actPrint"));
  actPrint->SetCaption(QStringLiteral("Εκτύπωση"));
  actPrint->OnExecute = [this](QObject* s) { actPrintExecute(s); };
  actPrint->OnUpdate = [this](QObject* s) { actPrintUpdate(s); };
  // The open dialog accepts only existing files; OnFileSelected copies the chosen name into the
  // edit.
  actFileOpen = new TFileOpen(alPreview, QStringLiteral("actFileOpen"));
  actFileOpen->DlgDefaultExt = QStringLiteral("qrp");
  actFileOpen->DlgFilter = QStringLiteral("Αποθηκευμένες εκτυπώσεις (*.qrp)|*.qrp");
  actFileOpen->DlgOptions = TOpenOption::ofPathMustExist | TOpenOption::ofFileMustExist | TOpenOption::ofEnableSizing;
  actFileOpen->DlgTitle = QStringLiteral("Επιλογή αποθηκευμένης εκτύπωσης");
  actFileOpen->OnFileSelected = [this](QObject* s) { actFileOpenFileSelected(s); };
  actClose = new TAction(alPreview, QStringLiteral("actClose"));
  actClose->SetCaption(QStringLiteral("Κλείσιμο"));
  actClose->OnExecute = [this](QObject* s) { actCloseExecute(s); };
  actClose->OnUpdate = [this](QObject* s) { actCloseUpdate(s); };

  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("Αρχείο για εκτύπωση"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  layout->addWidget(Label1);
  auto* fileRow = new QHBoxLayout;
  edtFileName = new TDlgEdit(this);
  edtFileName->setObjectName(QStringLiteral("edtFileName"));
  edtFileName->setMinimumWidth(380);
  edtFileName->OnButtonClick = [this](QObject* s) { edtFileNameButtonClick(s); };
  // Every text change, whether typed or set after the file dialog, recomputes FileFound.
  connect(edtFileName, &QLineEdit::textChanged, this, Guard([this](const QString&) { edtFileNameChange(edtFileName); }));
  Label1->setBuddy(edtFileName);
  fileRow->addWidget(edtFileName, 1);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setIcon(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon));
  SpeedButton1->setToolTip(QStringLiteral("Ευρεση Αρχείου"));
  SpeedButton1->setAutoRaise(true);
  // The folder button and the edit's own button both run edtFileNameButtonClick.
  connect(SpeedButton1, &QToolButton::clicked, this, Guard([this] { edtFileNameButtonClick(SpeedButton1); }));
  fileRow->addWidget(SpeedButton1);
  layout->addLayout(fileRow);

  grpOrientation = new QGroupBox(QStringLiteral("Προσανατολισμός σελίδας"), this);
  grpOrientation->setObjectName(QStringLiteral("grpOrientation"));
  grpOrientationItems = new QButtonGroup(grpOrientation);
  auto* items = new QGridLayout(grpOrientation);
  // Button ids 0, 1 and 2 follow the radio order; OrientationIndex returns them.
  int i = 0;
  for (const QString& caption :
       {QStringLiteral("Αυτόματος"), QStringLiteral("Κατακόρυφος"), QStringLiteral("Οριζόντιος")}) {
    auto* radio = new QRadioButton(caption, grpOrientation);
    radio->setObjectName(QStringLiteral("grpOrientationItem%1").arg(i));
    grpOrientationItems->addButton(radio, i);
    items->addWidget(radio, 0, i++);
  }
  // Starts on item 0, which leaves the report's saved orientation unchanged.
  SetOrientationIndex(0);
  layout->addWidget(grpOrientation);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BitBtn2 = ActionButton(this, actPreview, QStringLiteral("BitBtn2"));
  BitBtn2->SetDefault(true);
  BitBtn3 = ActionButton(this, actPrint, QStringLiteral("BitBtn3"));
  // A plain button wired straight to actCloseExecute, not through ActionButton.
  BitBtn1 = new TButton(this, QStringLiteral("Κλείσιμο"));
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->SetCancel(true);  // Esc closes the window
  connect(BitBtn1, &QPushButton::clicked, this, Guard([this] { actCloseExecute(BitBtn1); }));
  for (TButton* b : {BitBtn2, BitBtn3, BitBtn1}) buttons->addWidget(b);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Run once so the actions start disabled for the empty edit.
  edtFileNameChange(edtFileName);
}

// checkedId is -1 when nothing is checked; LoadChosenReport then turns nothing.
int TFrmQrPreview::OrientationIndex() const { return grpOrientationItems->checkedId(); }

void TFrmQrPreview::SetOrientationIndex(int index) {
  // An index with no button is ignored, because button() returns null.
  if (QAbstractButton* b = grpOrientationItems->button(index)) b->setChecked(true);
}

void TFrmQrPreview::edtFileNameButtonClick(QObject*) {
  // The folder of the name typed so far.
  const QString text = edtFileName->text();
  // The later of the last '/' or '\' counts, so both separators work. "C:\rep\a.qrp" gives slash 6
  // and the folder "C:\rep". "/a.qrp" gives "/", and a name with no separator leaves the folder
  // empty.
  const qsizetype slash = qMax(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
  actFileOpen->DlgInitialDir = slash > 0 ? text.left(slash) : slash == 0 ? text.left(1) : QString();
  actFileOpen->Execute();
}

void TFrmQrPreview::actFileOpenFileSelected(QObject*) { edtFileName->setText(actFileOpen->DlgFileName); }

void TFrmQrPreview::edtFileNameChange(QObject*) {
  const QString name = edtFileName->text();
  // An empty name is rejected before QFileInfo; because isFile is used, a folder name also counts
  // as not found.
  FileFound = !name.isEmpty() && QFileInfo(name).isFile();
  alPreview->UpdateActions();
}

void TFrmQrPreview::actPreviewUpdate(QObject*) { actPreview->SetEnabled(FileFound); }

void TFrmQrPreview::actPrintUpdate(QObject*) { actPrint->SetEnabled(FileFound); }

// Close is always available.
void TFrmQrPreview::actCloseUpdate(QObject*) { actClose->SetEnabled(true); }

// The file is read again on each call, so preview and print each load the current file.
TReportDocumentPtr TFrmQrPreview::LoadChosenReport() const {
  const QString name = edtFileName->text();
  TReportDocumentPtr doc = LoadReportFile(name);
  doc->Title = name;  // the print job is named after the file
  // Item 0, or -1, keeps the orientation the file was saved with.
  if (OrientationIndex() == 1) TurnReport(*doc, TQROrientation::poPortrait);
  if (OrientationIndex() == 2) TurnReport(*doc, TQROrientation::poLandscape);
  return doc;
}

void TFrmQrPreview::actPreviewExecute(QObject*) { PreviewDocument(LoadChosenReport(), this); }

void TFrmQrPreview::actPrintExecute(QObject*) { PrintWithDialog(*LoadChosenReport(), this); }

void TFrmQrPreview::actCloseExecute(QObject*) { Close(); }

void ShowQrPreview() {
  // Owned by the application; TFormPtr frees the window after ShowModal returns.
  TFormPtr<TFrmQrPreview> form(CreateForm<TFrmQrPreview>(static_cast<TApplication*>(Application)));
  form->ShowModal();
}
