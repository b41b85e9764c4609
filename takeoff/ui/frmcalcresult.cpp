/*
 * Shows a calculation result, given as XML data, as a read-only grid of totals grouped by type and
 * thickness, with two boxes below it for the current type's totals and the grand totals. The
 * constructor builds the dataset, grid, navigator and boxes, then LoadResult fills everything.
 * LoadResult first reads the type abbreviations and thickness titles that the fields' display
 * handlers look up. It then sets up a Type;Thickness index with grouping and the aggregates on it
 * before any data is loaded. ShowTotals reads those aggregates into the boxes once at load and
 * again after every scroll. ShowCalcResult shows the window modally.
 */
#include "takeoff/ui/frmcalcresult.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/controls/uedit.h"
#include "base/controls/ugroupgrid.h"
#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "platform/core/format.h"
#include "platform/vcl/dbctrls.h"
#include "takeoff/dmanal.h"

namespace {

// Number edits of the totals: 2 decimals with thousands, read only.
TNumEdit* NewTotalEdit(QWidget* Parent, const char* Name) {
  // The edit is created on Parent, and NewTotalsGroup later reparents it into its group box.
  auto* edit = new TNumEdit(Parent);
  edit->setObjectName(QLatin1String(Name));
  edit->SetFieldType(TEditFieldType::eftDouble);
  edit->SetDecimals(2);
  edit->SetCommas(true);
  edit->setReadOnly(true);
  edit->setMinimumWidth(110);
  return edit;
}

// The caption of grpType carries a %s that ShowTotals replaces with the current row's type
// abbreviation. The %s stays literal until a row of a known type becomes current.
QGroupBox* NewTotalsGroup(QWidget* Parent, const char* Name, const QString& Caption, TNumEdit* Length,
                          TNumEdit* Weight) {
  auto* box = new QGroupBox(Caption, Parent);
  box->setObjectName(QLatin1String(Name));
  auto* row = new QHBoxLayout(box);
  row->addWidget(new QLabel(QStringLiteral("Μήκος"), box));
  Length->setParent(box);
  row->addWidget(Length, 1);
  row->addSpacing(8);
  row->addWidget(new QLabel(QStringLiteral("Βάρος"), box));
  Weight->setParent(box);
  row->addWidget(Weight, 1);
  return box;
}

// Gives 0 when no aggregate has that name or its value is null, as it is on an empty result.
double AggregateOrZero(TClientDataSet* Data, const char* Name) {
  TAggregate* a = Data->Aggregates().Find(QLatin1String(Name));
  const QVariant v = a ? a->Value() : QVariant();
  return v.isNull() ? 0.0 : v.toDouble();
}

}  // namespace

TFrmCalcResult::TFrmCalcResult(QObject* Owner, const QString& Result) : TFrmBasic(Owner), FResult(Result) {
  setObjectName(QStringLiteral("FrmCalcResult"));
  SetCaption(QStringLiteral("Συνοπτική κατάσταση υπολογισμού"));
  resize(470, 380);
  SetPosition(TPosition::poOwnerFormCenter);

  cdsCalc = new TEnhClientDataset(this);
  cdsCalc->setObjectName(QStringLiteral("cdsCalc"));
  dsCalc = new TEnhDataSource(this);
  dsCalc->setObjectName(QStringLiteral("dsCalc"));
  dsCalc->SetDataSet(cdsCalc);
  // Each move in the grid refreshes the type box and its title for the new row.
  dsCalc->AfterScroll = [this](TDataSet*) { ShowTotals(); };

  DBNavigator1 = AddNavigator(QStringLiteral("DBNavigator1"), dsCalc, kMoveButtons);
  // Nothing to cancel here: Esc closes the window, as its close button does
  // (the grid would take the key for itself otherwise).
  actClose->SetShortCut(QKeySequence(Qt::Key_Escape));

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(4, 4, 4, 4);
  grdCalc = new TDBGroupedGrid(ClientArea());
  grdCalc->setObjectName(QStringLiteral("grdCalc"));
  grdCalc->SetDataSource(dsCalc);
  grdCalc->SetOptions(grdCalc->Options() | dgRowSelect);
  grdCalc->SetReadOnly(true);
  grdCalc->SetTitleLines(2);
  // The grid's row key is the row's Type as a number, so all thicknesses of one type share a key.
  // The key is empty when there is no Type field.
  grdCalc->OnGetRowKey = [this](QObject*, QString& Key) {
    TField* type = cdsCalc->FindField(QStringLiteral("Type"));
    Key = type ? QString::number(type->AsInteger()) : QString();
  };
  const struct {
    const char16_t* Field;
    const char16_t* Caption;
    TAlignment Alignment;
    int Width;
  } columns[] = {{u"Type", u"Τύπος", taLeftJustify, 90},
                 {u"Thickness", u"Πάχος", taRightJustify, 80},
                 {u"Length", u"Συνολικό~μήκος", taRightJustify, 110},
                 {u"Weight", u"Συνολικό~βάρος", taRightJustify, 110}};
  for (const auto& c : columns) {
    TColumn* column = grdCalc->Columns().Add();
    column->SetFieldName(QString::fromUtf16(c.Field));
    column->Title().SetCaption(QString::fromUtf16(c.Caption));
    column->SetAlignment(c.Alignment);
    column->SetWidth(c.Width);
  }
  layout->addWidget(grdCalc, 1);
  edtTypeLength = NewTotalEdit(ClientArea(), "edtTypeLength");
  edtTypeWeight = NewTotalEdit(ClientArea(), "edtTypeWeight");
  grpType = NewTotalsGroup(ClientArea(), "grpType", QStringLiteral("Σύνολα %s"), edtTypeLength, edtTypeWeight);
  layout->addWidget(grpType);
  edtTotalLength = NewTotalEdit(ClientArea(), "edtTotalLength");
  edtTotalWeight = NewTotalEdit(ClientArea(), "edtTotalWeight");
  grpTotal = NewTotalsGroup(ClientArea(), "grpTotal", QStringLiteral("Γενικά σύνολα"), edtTotalLength, edtTotalWeight);
  layout->addWidget(grpTotal);

  LoadResult();
}

void TFrmCalcResult::LoadResult() {
  // The types and their thicknesses, read once for the display.
  std::unique_ptr<TEnhTable> types = DmDbMain->NewTable(QStringLiteral("FDrType.db"), true);
  for (types->First(); !types->Eof(); types->Next())
    FTypeAbbreviations.insert(types->FieldByName(QStringLiteral("Code"))->AsInteger(),
                              types->FieldByName(QStringLiteral("Abbreviation"))->AsString());
  std::unique_ptr<TEnhTable> details = DmDbMain->NewTable(QStringLiteral("FDrTypeDet.db"), true);
  for (details->First(); !details->Eof(); details->Next())
    FThicknessTitles.insert({details->FieldByName(QStringLiteral("Code"))->AsInteger(),
                             details->FieldByName(QStringLiteral("Thickness"))->AsInteger()},
                            details->FieldByName(QStringLiteral("Title"))->AsString());

  // Grouping level 1 on the first index field, Type, gives the aggregates a per-type level. The
  // index and aggregates are defined before the data comes in.
  cdsCalc->IndexDefs().Clear();
  cdsCalc->IndexDefs().Add(QStringLiteral("ITypeThickness"), QStringLiteral("Type;Thickness"), ixPrimary | ixUnique)
      .GroupingLevel = 1;
  cdsCalc->SetIndexName(QStringLiteral("ITypeThickness"));
  AddTotalsAggregates(cdsCalc, QStringLiteral("ITypeThickness"), true);
  // An empty result still gets the totals fields through DefineTotalsFields. That way the field
  // lookups below find Type, Thickness, Length and Weight, and the aggregates read as null, which
  // shows as 0.
  if (FResult.isEmpty()) {
    // No totals at all: an empty result of the same fields.
    DefineTotalsFields(cdsCalc->FieldDefs());
    cdsCalc->CreateDataSet();
  } else {
    cdsCalc->SetXMLData(FResult);
  }
  // Length and Weight are shown with 2 decimals; a field that is not numeric is left as it is.
  for (const char* name : {"Length", "Weight"})
    if (auto* f = dynamic_cast<TNumericField*>(cdsCalc->FindField(QLatin1String(name))))
      SetNumericFieldFormat(f, 2, false, true);
  if (TField* type = cdsCalc->FindField(QStringLiteral("Type"))) {
    type->SetDisplayLabel(QStringLiteral("Τύπος"));
    // A type code missing from FDrType shows as empty text.
    type->OnGetText = [this](TField* Sender, QString& Text, bool) {
      Text = Sender->IsNull() ? QString() : FTypeAbbreviations.value(Sender->AsInteger());
    };
  }
  if (TField* thickness = cdsCalc->FindField(QStringLiteral("Thickness"))) {
    thickness->SetDisplayLabel(QStringLiteral("Πάχος"));
    // The title is looked up by the pair (type, thickness). For example, type 3 with thickness 12
    // shows the FDrTypeDet title stored under Code 3 and Thickness 12. It shows empty when either
    // value is null or the pair is absent.
    thickness->OnGetText = [this](TField* Sender, QString& Text, bool) {
      TField* type = cdsCalc->FindField(QStringLiteral("Type"));
      Text = Sender->IsNull() || !type || type->IsNull()
                 ? QString()
                 : FThicknessTitles.value({type->AsInteger(), Sender->AsInteger()});
    };
  }
  // ShowTotals is called directly so the boxes are filled for the first row too.
  cdsCalc->First();
  ShowTotals();
}

void TFrmCalcResult::ShowTotals() {
  TField* type = cdsCalc->FindField(QStringLiteral("Type"));
  // For a null or unknown type the title keeps whatever it showed before.
  if (type && !type->IsNull() && FTypeAbbreviations.contains(type->AsInteger()))
    grpType->setTitle(Format(QStringLiteral("Σύνολα %s"), {FTypeAbbreviations.value(type->AsInteger())}));
  edtTypeLength->SetValue(AggregateOrZero(cdsCalc, "TypeLength"));
  edtTypeWeight->SetValue(AggregateOrZero(cdsCalc, "TypeWeight"));
  edtTotalLength->SetValue(AggregateOrZero(cdsCalc, "TotalLength"));
  edtTotalWeight->SetValue(AggregateOrZero(cdsCalc, "TotalWeight"));
}

void ShowCalcResult(QObject* Owner, const QString& Result) {
  // The form lives in TFormPtr for the length of this call.
  TFormPtr<TFrmCalcResult> form(CreateForm<TFrmCalcResult>(Owner, Result));
  form->ShowModal();
}
