/*
 * Sets up the steel types and their thicknesses and wires their events. A link on the types' data
 * source limits the thicknesses to the current type's code whenever the type table opens, scrolls,
 * changes or has its code changed. Each thickness insert or edit first puts the type into edit
 * state, posting a new type first so that it has a code. Posting or cancelling the type first
 * posts or cancels a pending thickness. Deleting is refused for a type that still has thicknesses
 * and for a thickness that a sheet row refers to.
 */
#include "takeoff/dmtypes.h"

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/kernel/messages.h"
#include "takeoff/waitcursor.h"

// Keeps the thicknesses on the current type; leaving the type's edit state
// does not post a pending thickness (the type's handlers post or cancel it).
class TDmTypes::TTypeLink : public TDataLink {
 public:
  explicit TTypeLink(TDmTypes* Module) : FModule(Module) {}

 protected:
  void ActiveChanged() override { FModule->FollowType(); }
  void RecordChanged(TField* Field) override {
    // A null field means the whole record changed. A change of any field other than the code
    // leaves the thickness range alone.
    if (!Field || Field == FModule->fDrTypeCode) FModule->FollowType();
  }
  void DataSetChanged() override { FModule->FollowType(); }
  void DataSetScrolled(int) override { FModule->FollowType(); }

 private:
  TDmTypes* FModule;
};

TDmTypes::TDmTypes(QObject* Owner) : TDataModule(Owner) {
  setObjectName(QStringLiteral("DmTypes"));
  fDrType = NewMainTable(this, QStringLiteral("fDrType"), QStringLiteral("FDrType.db"));
  fDrTypeCode = NewField<TIntegerField>(fDrType, QStringLiteral("Code"));
  fDrTypeAbbreviation = NewField<TStringField>(fDrType, QStringLiteral("Abbreviation"), 12);
  fDrTypeAbbreviation->SetRequired(true);
  fDrTypeAbbreviation->SetDisplayLabel(QStringLiteral("Συντόμευση"));
  fDrTypeDescription = NewField<TStringField>(fDrType, QStringLiteral("Description"), 40);
  fDrTypeDescription->SetDisplayLabel(QStringLiteral("Περιγραφή"));
  // Numbering on post rather than on insert means a type being inserted has no code yet, which is
  // why EnsureTypeEditing posts it first.
  fDrType->SetAutoIncrement(fDrTypeCode);
  fDrType->SetAutoIncrementOnInsert(false);

  dsFDrType = new TEnhDataSource(this);
  dsFDrType->setObjectName(QStringLiteral("dsFDrType"));
  dsFDrType->SetDataSet(fDrType);

  fDrTypeDet = NewMainTable(this, QStringLiteral("fDrTypeDet"), QStringLiteral("FDrTypeDet.db"));
  // The index on Code is what lets FollowType's SetRange limit the rows to one type.
  fDrTypeDet->SetIndexFieldNames(QStringLiteral("Code"));
  fDrTypeDetCode = NewField<TIntegerField>(fDrTypeDet, QStringLiteral("Code"));
  fDrTypeDetThickness = NewField<TIntegerField>(fDrTypeDet, QStringLiteral("Thickness"));
  fDrTypeDetThickness->SetRequired(true);
  fDrTypeDetThickness->SetDisplayLabel(QStringLiteral("No-Πάχος"));
  fDrTypeDetWeight = NewField<TFloatField>(fDrTypeDet, QStringLiteral("Weight"));
  fDrTypeDetWeight->SetDisplayLabel(QStringLiteral("Βάρος/μμ"));
  fDrTypeDetTitle = NewField<TStringField>(fDrTypeDet, QStringLiteral("Title"), 12);
  fDrTypeDetTitle->SetDisplayLabel(QStringLiteral("Τίτλος"));

  fDrTypeDet->BeforeInsert = [this](TDataSet* d) { fDrTypeDetBeforeInsert(d); };
  fDrTypeDet->BeforeEdit = [this](TDataSet* d) { fDrTypeDetBeforeEdit(d); };
  fDrTypeDet->OnNewRecord = [this](TDataSet* d) { fDrTypeDetNewRecord(d); };
  fDrTypeDet->BeforeDelete = [this](TDataSet* d) { fDrTypeDetBeforeDelete(d); };
  fDrType->BeforePost = [this](TDataSet* d) { fDrTypeBeforePost(d); };
  fDrType->BeforeCancel = [this](TDataSet* d) { fDrTypeBeforeCancel(d); };
  fDrType->BeforeDelete = [this](TDataSet* d) { fDrTypeBeforeDelete(d); };

  SetNumericFieldFormat(fDrTypeDetWeight, 3, false, true);
  FTypeLink = std::make_unique<TTypeLink>(this);
  FTypeLink->SetDataSource(dsFDrType);
  // Limits the thicknesses at once, so they start narrowed to the current type, or to a null code
  // when the types are closed.
  FollowType();
}

// Detaches the link before the module's members are destroyed, so it no longer calls back into
// FollowType.
TDmTypes::~TDmTypes() { FTypeLink->SetDataSource(nullptr); }

void TDmTypes::FollowType() {
  // With the types closed the code is null, and the thicknesses are then limited to a null code.
  const QVariant code = fDrType->Active() ? fDrTypeCode->Value() : QVariant();
  // Setting the same range again is skipped. Only a different code, or a range not yet set, moves
  // the thicknesses.
  if (fDrTypeDet->RangeActive() && code == FTypeCode) return;
  FTypeCode = code;
  fDrTypeDet->SetRange({code}, {code});
}

void TDmTypes::EnsureTypeEditing() {
  // An empty table in insert state still holds the new type, so only an empty table that is not
  // inserting is refused.
  if (fDrType->IsEmpty() && fDrType->State() != dsInsert) throw Exception(LoadStr(65193));
  // A thickness needs its type's code, which a new type gets when posted.
  if (fDrType->State() == dsInsert) fDrType->Post();
  if (fDrType->State() != dsEdit) fDrType->Edit();
}

void TDmTypes::fDrTypeDetBeforeInsert(TDataSet*) { EnsureTypeEditing(); }

void TDmTypes::fDrTypeDetBeforeEdit(TDataSet*) { EnsureTypeEditing(); }

void TDmTypes::fDrTypeDetNewRecord(TDataSet*) { fDrTypeDetCode->SetValue(fDrTypeCode->Value()); }

void TDmTypes::fDrTypeBeforePost(TDataSet*) {
  // Runs while the type is still in edit state, so the thickness is written under the type's
  // record lock.
  if (fDrTypeDet->State() == dsEdit || fDrTypeDet->State() == dsInsert) fDrTypeDet->Post();
}

void TDmTypes::fDrTypeBeforeCancel(TDataSet*) {
  // Discards a pending thickness rather than letting it outlive the cancelled type edit.
  if (fDrTypeDet->State() == dsEdit || fDrTypeDet->State() == dsInsert) fDrTypeDet->Cancel();
}

void TDmTypes::fDrTypeBeforeDelete(TDataSet*) {
  // Thicknesses must be deleted first. A type without them is then put into edit state before the
  // delete goes on.
  if (!fDrTypeDet->IsEmpty()) throw Exception(LoadStr(65194));
  EnsureTypeEditing();
}

void TDmTypes::fDrTypeDetBeforeDelete(TDataSet*) {
  TWaitCursorScope wait;
  TQuery used;
  used.SetDatabase(fDrTypeDet->Database());
  // Asks the sheet rows directly whether any row uses this type and thickness. Only existence
  // matters, so one row is enough.
  used.SetSQLText(QStringLiteral(
      "SELECT Type FROM FDrQuSuAna WHERE Type = :Type AND Thickness = :Thickness LIMIT 1"));
  used.ParamByName(QStringLiteral("Type")).SetValue(fDrTypeDetCode->Value());
  used.ParamByName(QStringLiteral("Thickness")).SetValue(fDrTypeDetThickness->Value());
  used.Open();
  if (!used.IsEmpty()) throw Exception(LoadStr(65195));
}
