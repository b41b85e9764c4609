/*
 * Works out the totals of one summary sheet from its member sheets. Calculate hands the member
 * list, with signs masked, to a TDmAnal that recalculates the members and produces cdsCalc. It
 * then replaces the sheet's rows in FDrQuSuGrpCalc.DB with those totals in one transaction.
 * BuildAnalData reads the member table and the members' stored row totals itself, and sums them
 * into the in-memory cdsAnalData, keyed by member sheet, type and thickness. The constructor opens
 * the lookup tables and the ranged totals table; BuildAnalData opens and closes its own two
 * tables.
 */
#include "takeoff/dmqsgroupcalc.h"

#include <QScopeGuard>

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/kernel/kernel.h"
#include "takeoff/transactionscope.h"

namespace {

TEnhTable* NewTable(QObject* Owner, const QString& Name, const QString& File) {
  auto* t = new TEnhTable(Owner);
  t->SetName(Name);
  t->SetDatabase(DmDbMain->dbMain);
  t->SetTableName(File);
  return t;
}

// A null amount counts as zero in the sums.
double FloatOrZero(const TField* f) { return f->IsNull() ? 0.0 : f->AsFloat(); }

// The type and thickness lookups of a totals dataset.
void AddTypeLookups(TDataSet* DataSet, TDataSet* Types, TDataSet* Thicknesses, TStringField** luType,
                    TStringField** luThickness) {
  *luType = NewLookupField<TStringField>(DataSet, QStringLiteral("luType"), Types, QStringLiteral("Type"),
                                         QStringLiteral("Code"), QStringLiteral("Description"), 40);
  (*luType)->SetDisplayLabel(QStringLiteral("Τύπος"));
  *luThickness = NewLookupField<TStringField>(DataSet, QStringLiteral("luThickness"), Thicknesses,
                                              QStringLiteral("Type;Thickness"), QStringLiteral("Code;Thickness"),
                                              QStringLiteral("Title"), 6);
  (*luThickness)->SetDisplayLabel(QStringLiteral("Πάχος"));
}

// Runs a step when the scope ends, whatever ends it; an error of the step
// gives way to the one that ended the scope.
template <typename F>
auto AtScopeEnd(F step) {
  // The step's exception is swallowed because a guard runs in a destructor, and a throw there
  // during unwinding would end the program.
  return qScopeGuard([step] {
    try {
      step();
    } catch (...) {
    }
  });
}

}  // namespace

TDmQsGroupCalc::TDmQsGroupCalc(QObject* Owner, int QsId) : TDataModule(Owner), FQsId(QsId) {
  setObjectName(QStringLiteral("DmQsGroupCalc"));
  fDrQuSuGrpCalc = NewTable(this, QStringLiteral("fDrQuSuGrpCalc"), QStringLiteral("FDrQuSuGrpCalc.DB"));
  fDrType = NewTable(this, QStringLiteral("fDrType"), QStringLiteral("FDrType.db"));
  fDrTypeDet = NewTable(this, QStringLiteral("fDrTypeDet"), QStringLiteral("FDrTypeDet.db"));
  cdsAnalData = new TEnhClientDataset(this);
  cdsAnalData->SetName(QStringLiteral("cdsAnalData"));
  fDrQuSuAna = NewTable(this, QStringLiteral("fDrQuSuAna"), QStringLiteral("FDrQuSuAna.DB"));
  // BuildAnalData's SetRange applies to this index's leading field, which it matches against a
  // member sheet's QsId.
  fDrQuSuAna->SetIndexName(QStringLiteral("IId"));
  fDrQuSuGrp = NewTable(this, QStringLiteral("fDrQuSuGrp"), QStringLiteral("FDrQuSuGrp.DB"));
  fDrQuSu = NewTable(this, QStringLiteral("fDrQuSu"), QStringLiteral("FDrQuSu.DB"));

  TEnhTable* t = fDrQuSuGrpCalc;
  fDrQuSuGrpCalcQsId = NewField<TIntegerField>(t, QStringLiteral("QsId"));
  fDrQuSuGrpCalcType = NewField<TIntegerField>(t, QStringLiteral("Type"));
  fDrQuSuGrpCalcType->SetDisplayLabel(QStringLiteral("Τύπος"));
  fDrQuSuGrpCalcThickness = NewField<TIntegerField>(t, QStringLiteral("Thickness"));
  fDrQuSuGrpCalcThickness->SetDisplayLabel(QStringLiteral("Πάχος"));
  fDrQuSuGrpCalcWeight = NewField<TFloatField>(t, QStringLiteral("Weight"));
  fDrQuSuGrpCalcWeight->SetDisplayLabel(QStringLiteral("Βάρος"));
  fDrQuSuGrpCalcLength = NewField<TFloatField>(t, QStringLiteral("Length"));
  fDrQuSuGrpCalcLength->SetDisplayLabel(QStringLiteral("Μήκος"));
  AddTypeLookups(t, fDrType, fDrTypeDet, &fDrQuSuGrpCalcluType, &fDrQuSuGrpCalcluThickness);
  t->OnNewRecord = [this](TDataSet* ds) { fDrQuSuGrpCalcNewRecord(ds); };

  TEnhClientDataset* c = cdsAnalData;
  NewField<TIntegerField>(c, QStringLiteral("UsedQsId"))->SetRequired(true);
  c->FieldByName(QStringLiteral("UsedQsId"))->SetDisplayLabel(QStringLiteral("Επιμέτρηση"));
  NewField<TIntegerField>(c, QStringLiteral("Type"));
  NewField<TIntegerField>(c, QStringLiteral("Thickness"));
  auto* weight = NewField<TFloatField>(c, QStringLiteral("Weight"));
  auto* length = NewField<TFloatField>(c, QStringLiteral("Length"));
  TStringField* luType;
  TStringField* luThickness;
  AddTypeLookups(c, fDrType, fDrTypeDet, &luType, &luThickness);
  // Shows the member sheet's description next to its QsId in the breakdown.
  NewLookupField<TStringField>(c, QStringLiteral("luUsedQsId"), fDrQuSu, QStringLiteral("UsedQsId"),
                               QStringLiteral("QsId"), QStringLiteral("Descr"), 32);
  // Text rows of one sheet share a key (their type and thickness are
  // empty), each with an entry of its own: the index orders, it does not
  // keep keys unique.
  c->IndexDefs().Add(QStringLiteral("IdxPrimary"), QStringLiteral("UsedQsId;Type;Thickness"), 0);
  c->IndexDefs().Add(QStringLiteral("ITypeThickness"), QStringLiteral("Type;Thickness"), 0);
  // The FindKey in BuildAnalData uses the active index, so its key has to stay (UsedQsId, Type,
  // Thickness).
  c->SetIndexName(QStringLiteral("IdxPrimary"));

  for (TFloatField* f : {fDrQuSuGrpCalcWeight, fDrQuSuGrpCalcLength, weight, length})
    SetNumericFieldFormat(f, 2, false, true);
  // The lookup sources open before the totals table, so its lookup fields resolve on open. The
  // range on the sheet is set after Open and keeps Calculate's delete loop to this sheet's rows.
  fDrType->Open();
  fDrTypeDet->Open();
  fDrQuSu->Open();
  fDrQuSuGrpCalc->Open();
  fDrQuSuGrpCalc->SetRange({FQsId}, {FQsId});
}

TDmQsGroupCalc::~TDmQsGroupCalc() = default;

// Rows inserted by Calculate take the sheet's QsId here, so they fall inside the range.
void TDmQsGroupCalc::fDrQuSuGrpCalcNewRecord(TDataSet*) { fDrQuSuGrpCalcQsId->SetAsInteger(FQsId); }

void TDmQsGroupCalc::Calculate(const TSheetSignList& MemberList) {
  TEnhTable* t = fDrQuSuGrpCalc;
  // Built before the scopes below, this guard is destroyed after them, so the cursor returns to
  // the first row once the transaction has ended, on success or on error.
  const auto first = AtScopeEnd([t] { t->First(); });
  TSheetSignList members = MemberList;
  // A stored sign of 257 becomes 257 & 0xFF = 1, a member that subtracts.
  for (TSheetSign& m : members) m.Sign = MemberSign(m.Sign);
  TOwnedPtr<TDmAnal> rows(CreateComponent<TDmAnal>(nullptr, 0));
  QString totalsText;
  // Recalculate runs before the transaction opens, so if it throws, the stored totals have not
  // been touched.
  rows->Recalculate(members, totalsText);

  // The old totals give way to the new ones together or not at all.
  TEnhClientDataset* totals = rows->cdsCalc;
  TControlsDisabledScope still(t);
  TTransactionScope transaction(t->Database());
  try {
    // Totals another program stored since the view was read go too.
    t->Refresh();
    // Delete moves the cursor onto the next row, so the loop repeats until the ranged view is
    // empty rather than stepping with Next.
    for (t->First(); !t->IsEmpty();) t->Delete();
    // When TDmAnal leaves cdsCalc closed, the sheet ends with no stored totals.
    if (totals->Active()) {
      for (totals->First(); !totals->Eof(); totals->Next()) {
        t->Insert();
        // Only these four fields are copied; QsId comes from the new-record handler.
        for (const char* name : {"Type", "Thickness", "Weight", "Length"})
          t->FieldByName(QLatin1String(name))->SetValue(totals->FieldByName(QLatin1String(name))->Value());
        t->Post();
      }
    }
    transaction.Commit();
  } catch (...) {
    // A pending insert is cancelled, and the uncommitted transaction then leaves the old totals in
    // place before the error goes on.
    if (t->State() != dsBrowse) t->Cancel();
    throw;
  }
}

void TDmQsGroupCalc::CreateAnalData() {
  // Closing and recreating drops the previous breakdown. With the change log off, posted rows are
  // not kept as undoable changes.
  cdsAnalData->Close();
  cdsAnalData->CreateDataSet();
  cdsAnalData->SetLogChanges(false);
}

void TDmQsGroupCalc::BuildAnalData() {
  // The tables go back as they were, without the ranges set here.
  const auto closeMembers = AtScopeEnd([this] {
    fDrQuSuGrp->Close();
    fDrQuSuGrp->CancelRange();
  });
  const auto closeRows = AtScopeEnd([this] {
    fDrQuSuAna->Close();
    fDrQuSuAna->CancelRange();
  });
  fDrQuSuGrp->Open();
  fDrQuSuAna->Open();
  // Limits the members to this summary sheet through the table's current index.
  fDrQuSuGrp->SetRange({FQsId}, {FQsId});
  CreateAnalData();

  TField* used = fDrQuSuGrp->FieldByName(QStringLiteral("UsedQsId"));
  TField* sign = fDrQuSuGrp->FieldByName(QStringLiteral("Sign"));
  TField* rowQsId = fDrQuSuAna->FieldByName(QStringLiteral("QsId"));
  TField* rowType = fDrQuSuAna->FieldByName(QStringLiteral("Type"));
  TField* rowThickness = fDrQuSuAna->FieldByName(QStringLiteral("Thickness"));
  TField* rowLength = fDrQuSuAna->FieldByName(QStringLiteral("TotalLength"));
  TField* rowWeight = fDrQuSuAna->FieldByName(QStringLiteral("TotalWeight"));
  TField* usedQsId = cdsAnalData->FieldByName(QStringLiteral("UsedQsId"));
  TField* type = cdsAnalData->FieldByName(QStringLiteral("Type"));
  TField* thickness = cdsAnalData->FieldByName(QStringLiteral("Thickness"));
  TField* length = cdsAnalData->FieldByName(QStringLiteral("Length"));
  TField* weight = cdsAnalData->FieldByName(QStringLiteral("Weight"));
  for (fDrQuSuGrp->First(); !fDrQuSuGrp->Eof(); fDrQuSuGrp->Next()) {
    // A null sign counts as 0 (adds); any other value is masked like Calculate's.
    const int s = sign->IsNull() ? 0 : MemberSign(sign->AsInteger());
    fDrQuSuAna->SetRange({used->Value()}, {used->Value()});
    for (fDrQuSuAna->First(); !fDrQuSuAna->Eof(); fDrQuSuAna->Next()) {
      // Null type and thickness become 0 in the search key.
      const QVariantList key{rowQsId->Value(), rowType->IsNull() ? 0 : rowType->AsInteger(),
                             rowThickness->IsNull() ? 0 : rowThickness->AsInteger()};
      if (cdsAnalData->FindKey(key)) {
        cdsAnalData->Edit();
      } else {
        cdsAnalData->Append();
        // A new row is keyed from the member row's raw values, and its amounts start empty.
        usedQsId->SetValue(rowQsId->Value());
        type->SetValue(rowType->Value());
        thickness->SetValue(rowThickness->Value());
      }
      // Signs other than 0 and 1 still create or find the row, so the type and thickness appear,
      // but the amounts stay as they were.
      if (s == 0 || s == 1) {
        const double k = s == 0 ? 1.0 : -1.0;
        // The running sum is rounded to 2 decimals after every addition, so it can differ from
        // rounding the full sum once.
        length->SetAsFloat(RoundValue(2, true, FloatOrZero(length) + k * FloatOrZero(rowLength)));
        weight->SetAsFloat(RoundValue(2, true, FloatOrZero(weight) + k * FloatOrZero(rowWeight)));
      }
      cdsAnalData->Post();
    }
  }
}
