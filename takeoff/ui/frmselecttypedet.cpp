/*
 * Shows the thicknesses of one steel type read only and returns the thickness of the row the user
 * picks. The constructor opens the types module, finds the type (aborting when it is absent) and
 * then the given thickness, and builds the grid, navigator and buttons around actSelect. The
 * action's enabled state follows whether any thickness rows exist. ShowSelectThickness runs the
 * dialog modally and reads ChosenThickness only after OK.
 */
#include "takeoff/ui/frmselecttypedet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/controls/uedbgrid.h"
#include "base/data/fieldutils.h"
#include "platform/core/format.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/stdctrls.h"
#include "takeoff/dmtypes.h"

TFrmSelectTypeDet::TFrmSelectTypeDet(QObject* Owner, int TypeCode, const QVariant& Thickness)
    : TFrmBasic(Owner), FTypeCode(TypeCode) {
  setObjectName(QStringLiteral("FrmSelectTypeDet"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(330, 300);
  SetPosition(TPosition::poOwnerFormCenter);

  DmTypes = new TDmTypes(this);
  // The thickness table is made read only before it opens, so neither grid nor navigator can edit
  // it here.
  DmTypes->fDrTypeDet->SetReadOnly(true);
  DmTypes->fDrType->Open();
  DmTypes->fDrTypeDet->Open();
  // The type is located before the caption is built, because the caption reads the abbreviation
  // from the type's current record.
  if (!DmTypes->fDrType->Locate(QStringLiteral("Code"), TypeCode)) Abort();
  // A null thickness leaves the cursor on whatever row opening put it on.
  if (!Thickness.isNull()) DmTypes->fDrTypeDet->Locate(QStringLiteral("Thickness"), Thickness);
  SetCaption(Format(QStringLiteral("Πάχοι τύπου %s"), {DmTypes->fDrTypeAbbreviation->AsString()}));
  // Weights are shown with three decimals.
  SetNumericFieldFormat(DmTypes->fDrTypeDetWeight, 3, false, true);

  dsDrTypeDet = new TEnhDataSource(this);
  dsDrTypeDet->setObjectName(QStringLiteral("dsDrTypeDet"));
  dsDrTypeDet->SetDataSet(DmTypes->fDrTypeDet);

  DBNavigator1 = AddNavigator(QStringLiteral("DBNavigator1"), dsDrTypeDet, kMoveButtons);

  actSelect = new TAction(aclFormActions, QStringLiteral("actSelect"));
  actSelect->SetCaption(QStringLiteral("Επιλογή"));
  // Selecting is possible only while there is a row, so ChosenThickness reads a real record's
  // value.
  actSelect->OnUpdate = [this](QObject*) { actSelect->SetEnabled(!DmTypes->fDrTypeDet->IsEmpty()); };
  actSelect->OnExecute = [this](QObject*) { SetModalResult(mrOk); };

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(4, 4, 4, 4);
  dgrDrTypeDet = new TEnhDBGrid(ClientArea());
  dgrDrTypeDet->setObjectName(QStringLiteral("dgrDrTypeDet"));
  dgrDrTypeDet->SetOptions(dgrDrTypeDet->Options() | dgRowSelect);
  dgrDrTypeDet->SetReadOnly(true);
  dgrDrTypeDet->SetDataSource(dsDrTypeDet);
  const struct {
    const char16_t* Field;
    const char16_t* Caption;
    int Width;
  } columns[] = {{u"Thickness", u"No-Πάχος", 70}, {u"Weight", u"Βάρος/μμ", 80}, {u"Title", u"Τίτλος", 110}};
  for (const auto& c : columns) {
    TColumn* column = dgrDrTypeDet->Columns().Add();
    column->SetFieldName(QString::fromUtf16(c.Field));
    column->Title().SetCaption(QString::fromUtf16(c.Caption));
    column->SetWidth(c.Width);
  }
  dgrDrTypeDet->OnDblClick = [this](QObject*) {
    // A double click on the titles picks nothing.
    if (dgrDrTypeDet->LastMouseCell().Y < dgrDrTypeDet->TitleOffset()) return;
    // Update re-evaluates the enabled state right before use, and executing only when it is
    // enabled keeps an empty list from returning OK.
    actSelect->Update();
    if (actSelect->Enabled()) actSelect->Execute();
  };
  layout->addWidget(dgrDrTypeDet, 1);

  Button1 = new TButton(ClientArea(), QStringLiteral("Επιλογή"));
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->SetDefault(true);
  connect(Button1, &QPushButton::clicked, this, Guard([this] {
            actSelect->Update();
            if (actSelect->Enabled()) actSelect->Execute();
          }));
  // The button mirrors the action's enabled state each time the action changes.
  connect(actSelect, &QAction::changed, Button1, [this] { Button1->setEnabled(actSelect->isEnabled()); });
  Button2 = new TButton(ClientArea(), QStringLiteral("Ακυρο"), mrCancel);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->SetCancel(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);
  // This first update gives Button1 its correct enabled state before the dialog shows.
  actSelect->Update();
}

// This reads the current row of the thickness table. ShowSelectThickness calls it after the modal
// loop, while the form is still held.
QVariant TFrmSelectTypeDet::ChosenThickness() const { return DmTypes->fDrTypeDetThickness->Value(); }

bool ShowSelectThickness(QObject* Owner, int TypeCode, QVariant& Thickness) {
  TFormPtr<TFrmSelectTypeDet> form(CreateForm<TFrmSelectTypeDet>(Owner, TypeCode, Thickness));
  if (form->ShowModal() != mrOk) return false;
  Thickness = form->ChosenThickness();
  return true;
}
