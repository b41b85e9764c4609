/*
 * Shows the steel types beside the thicknesses of the current type in two grids, with one
 * navigator that serves whichever grid has just received the focus. The data module is created and
 * opened after the grids are built, and only then are the data sources given their datasets.
 */
#include "takeoff/ui/frmtypes.h"

#include <QHBoxLayout>

#include "takeoff/dmtypes.h"

TFrmTypes::TFrmTypes(QObject* Owner) : TFrmBasic(Owner) {
  setObjectName(QStringLiteral("FrmTypes"));
  SetCaption(QStringLiteral("Τύποι - Πάχη"));
  SetHelpContext(1300);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  SetPosition(TPosition::poDefault);
  resize(680, 400);

  dsFDrType = new TEnhDataSource(this);
  dsFDrTypeDet = new TEnhDataSource(this);
  // The navigator starts on the types, and DBGridEnter later switches it.
  DBNavigator1 = AddNavigator(QStringLiteral("DBNavigator1"), dsFDrType);

  auto* layout = new QHBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  EnhDBGrid1 = new TEnhDBGrid(ClientArea());
  EnhDBGrid1->setObjectName(QStringLiteral("EnhDBGrid1"));
  EnhDBGrid1->SetDataSource(dsFDrType);
  EnhDBGrid1->Columns().Add()->SetFieldName(QStringLiteral("Abbreviation"));
  EnhDBGrid1->Columns().Add()->SetFieldName(QStringLiteral("Description"));
  layout->addWidget(EnhDBGrid1, 1);

  EnhDBGrid2 = new TEnhDBGrid(ClientArea());
  EnhDBGrid2->setObjectName(QStringLiteral("EnhDBGrid2"));
  EnhDBGrid2->SetDataSource(dsFDrTypeDet);
  TColumn* thickness = EnhDBGrid2->Columns().Add();
  thickness->SetFieldName(QStringLiteral("Thickness"));
  thickness->Title().SetCaption(QStringLiteral("Νο-Πάχος"));
  EnhDBGrid2->Columns().Add()->SetFieldName(QStringLiteral("Weight"));
  EnhDBGrid2->Columns().Add()->SetFieldName(QStringLiteral("Title"));
  layout->addWidget(EnhDBGrid2, 1);

  // Both grids share DBGridEnter, so focus decides which dataset the navigator moves and edits.
  for (TEnhDBGrid* grid : {EnhDBGrid1, EnhDBGrid2}) grid->OnEnter = [this](QObject* Sender) { DBGridEnter(Sender); };

  FDmTypes = CreateComponent<TDmTypes>(this);
  FDmTypes->fDrType->Open();
  FDmTypes->fDrTypeDet->Open();
  // The datasets are attached after opening, so the grids bind to open tables.
  dsFDrType->SetDataSet(FDmTypes->fDrType);
  dsFDrTypeDet->SetDataSet(FDmTypes->fDrTypeDet);
}

void TFrmTypes::DBGridEnter(QObject* Sender) {
  // Only grid senders switch the navigator: after entering the right grid, for example, Insert
  // adds a thickness to the current type.
  if (auto* grid = qobject_cast<TDBGrid*>(Sender)) DBNavigator1->SetDataSource(grid->DataSource());
}

// A fixed section name keeps this window's saved settings under one key.
void TFrmTypes::GetIniSection(QString& Section) { Section = QStringLiteral("TFrmTypes"); }
