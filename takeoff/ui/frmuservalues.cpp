/*
 * Edits, on the current row of a dataset the dialog does not own, the bits of the UserValues field
 * and the two totals they unlock. Each check box starts from its bit and enables its total's edit
 * only while set. A click puts the row into edit, flips the bit and re-enables the edit.
 * ShowUserValues runs the dialog modally and then writes the typed values into the record without
 * posting.
 */
#include "takeoff/ui/frmuservalues.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/kernel/ui/kerneldialogs.h"
#include "platform/classes/windowhooks.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/stdctrls.h"

namespace {

// These are the bit masks in UserValues: 1 marks TotalLength and 2 marks TotalWeight, so 3 marks
// both.
constexpr int kUserTotalLength = 1;
constexpr int kUserTotalWeight = 2;

}  // namespace

TFrmUserValues::TFrmUserValues(QObject* Owner, TDataSet* Rows) : TForm(Owner), FRows(Rows) {
  setObjectName(QStringLiteral("FrmUserValues"));
  SetCaption(QStringLiteral("Τιμές Χρήστη"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetPosition(TPosition::poOwnerFormCenter);
  dsFDrQuSuAna = new TDataSource(this);
  dsFDrQuSuAna->setObjectName(QStringLiteral("dsFDrQuSuAna"));
  dsFDrQuSuAna->SetDataSet(Rows);
  // The bits are read once here, only to set the starting state of the check boxes.
  const int bits = Rows->FieldByName(QStringLiteral("UserValues"))->AsInteger();

  auto* layout = new QVBoxLayout(this);
  // Builds one box with its check and edit and passes both back through the references, so the
  // member pointers are set before the signals are connected.
  auto group = [&](const char* name, const QString& caption, const char* checkName, const char* editName,
                   const QString& field, bool checked, QCheckBox*& check, TDBEdit*& edit) {
    auto* box = new QGroupBox(caption, this);
    box->setObjectName(QLatin1String(name));
    auto* row = new QHBoxLayout(box);
    check = new QCheckBox(QStringLiteral("Τιμή χρήστη"), box);
    check->setObjectName(QLatin1String(checkName));
    check->setLayoutDirection(Qt::RightToLeft);  // the text on the left
    check->setChecked(checked);
    edit = new TDBEdit(box);
    edit->setObjectName(QLatin1String(editName));
    edit->SetDataSource(dsFDrQuSuAna);
    edit->SetDataField(field);
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(110);
    // The total can be typed only while its bit is set.
    EnableWithColor(edit, checked);
    row->addWidget(check);
    row->addWidget(edit, 1);
    layout->addWidget(box);
    return box;
  };
  GroupBox1 = group("GroupBox1", QStringLiteral("Συνολικό μήκος"), "chkTotalLength", "edtTotalLength",
                    QStringLiteral("TotalLength"), bits & kUserTotalLength, chkTotalLength, edtTotalLength);
  GroupBox3 = group("GroupBox3", QStringLiteral("Συνολικό βάρος"), "chkTotalWeight", "edtTotalWeight",
                    QStringLiteral("TotalWeight"), bits & kUserTotalWeight, chkTotalWeight, edtTotalWeight);
  Button1 = new TButton(this, QStringLiteral("ΟΚ"), mrOk);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->SetDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  layout->addLayout(buttons);
  connect(chkTotalLength, &QCheckBox::clicked, this, Guard([this] { chkTotalLengthClick(); }));
  connect(chkTotalWeight, &QCheckBox::clicked, this, Guard([this] { chkTotalWeightClick(); }));
  // The size is fixed at the layout's natural size, with a width of at least 260.
  setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

void TFrmUserValues::UserValueClick(QCheckBox* Check, int Bit, const QString& Total, TDBEdit* Edit) {
  // Edit is called only when the row is not already being edited or inserted, so an insert in
  // progress stays an insert.
  if (FRows->State() != dsEdit && FRows->State() != dsInsert) FRows->Edit();
  TField* bits = FRows->FieldByName(QStringLiteral("UserValues"));
  // A null field counts as 0, so the first mark on such a row leaves only the clicked bit set.
  const int value = bits->IsNull() ? 0 : bits->AsInteger();
  // For example, a value of 2 with the length box checked gives 3, and unchecking weight then
  // gives 3 & ~2 = 1.
  bits->SetAsInteger(Check->isChecked() ? (value | Bit) : (value & ~Bit));
  TField* total = FRows->FieldByName(Total);
  // Assigning the total its own value registers a change to that field even though the number
  // stays the same.
  total->SetValue(total->Value());
  EnableWithColor(Edit, Check->isChecked());
}

void TFrmUserValues::chkTotalLengthClick() {
  UserValueClick(chkTotalLength, kUserTotalLength, QStringLiteral("TotalLength"), edtTotalLength);
}

void TFrmUserValues::chkTotalWeightClick() {
  UserValueClick(chkTotalWeight, kUserTotalWeight, QStringLiteral("TotalWeight"), edtTotalWeight);
}

void ShowUserValues(QObject* Owner, TDataSet* Rows) {
  TFormPtr<TFrmUserValues> form(CreateForm<TFrmUserValues>(Owner, Rows));
  form->ShowModal();
  // After the dialog closes, an open edit is moved from the controls into the record, and posting
  // is left to the caller.
  if (Rows->State() == dsEdit || Rows->State() == dsInsert) Rows->UpdateRecord();
}
