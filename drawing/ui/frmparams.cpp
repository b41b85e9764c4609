/*
 * Builds the drawing properties dialog over a one-record client dataset whose five fields mirror
 * the designer controller's header, edited through data-aware controls bound to dsParams. The
 * constructor fills the record from the header with AssignToDataset and disables the two dates and
 * the user, which are set by code rather than typed. OK writes the current user id into the
 * record, posts it and hands it back with AssignFromDataset. Cancel drops the pending edit and
 * assigns nothing back. The users table only feeds names to the user lookup.
 */
#include "drawing/ui/frmparams.h"

#include <QLabel>
#include <QTextCursor>
#include <QVBoxLayout>

#include "base/controls/udbctrls.h"
#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/data/uglo.h"
#include "base/data/utables.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "drawing/ui/dialogbuttons.h"
#include "drawing/ui/frmdesigner.h"
#include "platform/vcl/dbctrls.h"

namespace {
// Size of the Description field and also the cap that the memo's text handler enforces; the
// handler measures against this constant, not against the field, so the two must stay equal.
constexpr int kDescriptionSize = 1024;
}

TFrmParams::TFrmParams(QObject* Owner) : TEnhanceForm(Owner) {
  SetWaitCursor(true);
  // Construction fails unless the owner is a basic designer, and the static_cast on the next line
  // relies on that check.
  CheckOwnerClass<TFrmBasicDesigner>(Owner, "TFrmParams");
  FController = static_cast<TFrmBasicDesigner*>(Owner)->Controller();
  setObjectName(QStringLiteral("FrmParams"));
  SetCaption(QStringLiteral("Ιδιότητες σχεδίου"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetPosition(TPosition::poOwnerFormCenter);

  cdsParams = new TEnhClientDataset(this);
  cdsParams->setObjectName(QStringLiteral("cdsParams"));
  // The name field is 40 long, matching DBEdit1's setMaxLength(40) below; change both together.
  NewField<TStringField>(cdsParams, QStringLiteral("DrawingName"), 40)->SetDisplayLabel(QStringLiteral("Ονομα"));
  NewField<TStringField>(cdsParams, QStringLiteral("Description"), kDescriptionSize)
      ->SetDisplayLabel(QStringLiteral("Περιγραφή"));
  NewField<TDateTimeField>(cdsParams, QStringLiteral("CreationDate"))
      ->SetDisplayLabel(QStringLiteral("Ημερομηνία δημιουργίας"));
  NewField<TDateTimeField>(cdsParams, QStringLiteral("ModificationDate"))
      ->SetDisplayLabel(QStringLiteral("Ημερομηνία μεταβολής"));
  NewField<TIntegerField>(cdsParams, QStringLiteral("UserId"))->SetDisplayLabel(QStringLiteral("Χρήστης"));
  // Fires for the dataset's new record; the header's values, assigned after it, take precedence
  // over these defaults.
  cdsParams->OnNewRecord = [this](TDataSet* d) { cdsParamsNewRecord(d); };
  dsParams = new TEnhDataSource(this);
  dsParams->setObjectName(QStringLiteral("dsParams"));
  dsParams->SetDataSet(cdsParams);
  // Source of the user lookup: the record's UserId is matched against its UsrId, and UsrName is
  // shown.
  fUsers = NewMainTable(this, QStringLiteral("fUsers"), QStringLiteral("FUSERS.DB"));
  dsUsers = new TEnhDataSource(this);
  dsUsers->setObjectName(QStringLiteral("dsUsers"));
  dsUsers->SetDataSet(fUsers);

  aclActions = new TActionList(this);
  actOK = new TAction(aclActions, QStringLiteral("actOK"));
  actOK->SetCaption(QStringLiteral("OK"));
  actOK->OnExecute = [this](QObject*) { actOKExecute(); };
  actCancel = new TAction(aclActions, QStringLiteral("actCancel"));
  actCancel->SetCaption(QStringLiteral("Ακυρο"));
  actCancel->OnExecute = [this](QObject*) { actCancelExecute(); };

  auto* layout = new QVBoxLayout(this);
  // Puts a caption above its control in the single column; setBuddy lets the label's mnemonic move
  // focus to the control.
  auto labelled = [this, layout](const char* labelName, const QString& caption, QWidget* control) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setBuddy(control);
    layout->addWidget(label);
    layout->addWidget(control);
  };
  DBEdit1 = new TDBEdit(this);
  DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
  DBEdit1->SetDataSource(dsParams);
  DBEdit1->SetDataField(QStringLiteral("DrawingName"));
  DBEdit1->setMaxLength(40);
  labelled("Label1", QStringLiteral("Ονομα"), DBEdit1);
  DBMemo1 = new TDBMemo(this);
  DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
  DBMemo1->SetDataSource(dsParams);
  DBMemo1->SetDataField(QStringLiteral("Description"));
  DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DBMemo1->setMinimumHeight(90);
  // Typing or pasting stops at the field's size, as in the name's edit:
  // what goes beyond is never taken, rather than cut off unseen on OK.
  connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
    // With a cap of 1024, pasting 10 characters into 1020 gives 1030 and an excess of 6, so the
    // six characters just before the cursor, the end of the paste, are removed.
    const int excess = int(DBMemo1->toPlainText().size()) - kDescriptionSize;
    if (excess <= 0) return;
    // The characters just put in end at the cursor.
    QTextCursor cursor = DBMemo1->textCursor();
    cursor.clearSelection();
    // When fewer than excess characters precede the cursor, the cut is taken from the end instead,
    // which always has enough, because the text is longer than excess.
    if (cursor.position() < excess) cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, excess);
    // Removing the text fires textChanged again; that second pass finds excess <= 0 and stops, so
    // the handler does not loop.
    cursor.removeSelectedText();
  });
  labelled("Label2", QStringLiteral("Περιγραφή"), DBMemo1);
  // Builds a read-only date edit bound to dsParams on the given field.
  auto dateEdit = [this](const char* name, const char* field) {
    auto* edit = new TEnhDBDateEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDataSource(dsParams);
    edit->SetDataField(QString::fromLatin1(field));
    edit->SetReadOnly(true);
    return edit;
  };
  EnhDBDateEdit1 = dateEdit("EnhDBDateEdit1", "CreationDate");
  labelled("Label3", QStringLiteral("Ημερομηνία δημιουργίας"), EnhDBDateEdit1);
  EnhDBDateEdit2 = dateEdit("EnhDBDateEdit2", "ModificationDate");
  labelled("Label4", QStringLiteral("Ημερομηνία μεταβολής"), EnhDBDateEdit2);
  DBLookupComboBox1 = new TDBLookupComboBox(this);
  DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
  DBLookupComboBox1->SetDataSource(dsParams);
  DBLookupComboBox1->SetDataField(QStringLiteral("UserId"));
  DBLookupComboBox1->SetListSource(dsUsers);
  DBLookupComboBox1->SetKeyField(QStringLiteral("UsrId"));
  DBLookupComboBox1->SetListField(QStringLiteral("UsrName"));
  labelled("Label5", QStringLiteral("Δημιουργήθηκε από τον χρήστη"), DBLookupComboBox1);
  btnOK = NewActionButton(this, "btnOK", actOK);
  btnOK->SetDefault(true);
  btnCancel = NewActionButton(this, "btnCancel", actCancel);
  btnCancel->SetCancel(true);
  layout->addSpacing(6);
  AddButtonRow(layout, {btnOK, btnCancel});
  // The laid-out height, at least 380 pixels wide, fixed so the dialog cannot be resized.
  setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

  // The header into the one record: the new record's defaults first, then
  // what the header holds.
  cdsParams->CreateDataSet();
  FController->Params()->AssignToDataset(cdsParams);
  // These controls show values written by code (creation time, the confirming user), so they are
  // disabled through EnableWithColor.
  for (QWidget* w : std::initializer_list<QWidget*>{EnhDBDateEdit1, EnhDBDateEdit2, DBLookupComboBox1})
    EnableWithColor(w, false);
  fUsers->Open();
}

TFrmParams::~TFrmParams() = default;

// Default name from string resource 65242 and creation time now; ModificationDate and UserId are
// not set here.
void TFrmParams::cdsParamsNewRecord(TDataSet* DataSet) {
  DataSet->FieldByName(QStringLiteral("DrawingName"))->SetAsString(LoadStr(65242));
  DataSet->FieldByName(QStringLiteral("CreationDate"))->SetAsDateTime(QDateTime::currentDateTime());
}

// The record is put into edit only when it is not already editing or inserting. UserId is Globals'
// user, or 0 without globals. Post comes before AssignFromDataset so that the header reads posted
// values.
void TFrmParams::actOKExecute() {
  SetWaitCursor(true);
  if (cdsParams->State() != dsEdit && cdsParams->State() != dsInsert) cdsParams->Edit();
  cdsParams->FieldByName(QStringLiteral("UserId"))->SetAsInteger(Globals ? Globals->UserId() : 0);
  cdsParams->Post();
  FController->Params()->AssignFromDataset(cdsParams);
  SetModalResult(mrOk);
}

// Discards any pending edit; the header is untouched because nothing is assigned back.
void TFrmParams::actCancelExecute() {
  cdsParams->Cancel();
  SetModalResult(mrCancel);
}
