/*
 * The data module of one detailed sheet's bar rows: it opens the rows table ranged to one QsId,
 * next to the drawing, type and type-detail tables that feed its lookup and calculated fields. A
 * new row notes the current row in BeforeInsert, takes the last posted type and thickness as
 * defaults, and in BeforePost either gets the number after the sheet's highest Id or takes the
 * noted row's Id; in the second case FInsertBefore makes TRowsTable move the later rows up in the
 * same transaction. Deletes renumber the rest from 1. Recalculate walks whole sheets, decodes each
 * row's variables stream once, corrects segment lengths by their rules, posts changed figures and
 * sums signed totals per type and thickness into cdsCalc, whose XML it returns.
 */
#include "takeoff/dmanal.h"

#include <limits>

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/kernel/messages.h"
#include "takeoff/analclipboard.h"
#include "takeoff/countformula.h"
#include "takeoff/rowdrawing.h"
#include "takeoff/transactionscope.h"
#include "takeoff/waitcursor.h"

// Shared by every module in the run: set after each post, and by the recalculation for rows it
// leaves as they are, then offered as the next new row's defaults.
int TDmAnal::LastType = 0;
int TDmAnal::LastThickness = 0;

namespace {

// Also opened by the helper tables of SheetRowsFrom and NumberRows, so they read the same rows as
// the module's table.
const QString kRowsTable = QStringLiteral("FDrQuSuAna.DB");
// Bits of the UserValues field: a set bit marks a total the user gave, which UpdateTotals and
// RecalcRow leave alone; UserValues 3 keeps both totals.
constexpr int kUserTotalLength = 1;
constexpr int kUserTotalWeight = 2;
// Decoded streams kept for the calculated fields of a grid's rows and the recalculation.
constexpr int kDecodedCacheSize = 2048;
// Rows whose locks the recalculation takes in one write of the lock registry.
constexpr int kRecalcLockAhead = 1024;

// Sets a flag for the length of a scope.
class TFlagScope {
 public:
  // The flag is true from construction and false after destruction, even when the scope ends by an
  // exception; it is set false, not back to what it held before.
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};

// A null field reads as 0, and callers take 0 to mean no row, no drawing or no number.
int IntOrZero(const TField* f) { return f->IsNull() ? 0 : f->AsInteger(); }
double FloatOrZero(const TField* f) { return f->IsNull() ? 0.0 : f->AsFloat(); }

// The letters and lengths of a variables dataset's groups, in order.
QList<TSegmentLength> SegmentLengths(TClientDataSet* vars) {
  QList<TSegmentLength> segments;
  const int n = vars->FieldCount();
  // Each group takes kRowVarFieldsPerSegment fields: its first holds the letter and the one 4
  // places on holds the length, the same offset RecalcRow writes corrected lengths to.
  for (int r = 0; r + 1 < n; r += kRowVarFieldsPerSegment)
    segments.append({vars->Fields(r)->AsString(), FloatOrZero(vars->Fields(r + 4))});
  return segments;
}

}  // namespace

// The rows table: a new row that goes before another is posted in one
// transaction with the renumbering of the rows it moves up, and a row is
// deleted in one with the renumbering of the rows after it, so a refused
// post or delete (a row locked by another program) changes nothing.
class TDmAnal::TRowsTable : public TEnhTable {
 public:
  explicit TRowsTable(TDmAnal* Module) : TEnhTable(Module), FModule(Module) {}

 protected:
  // FInsertBefore is taken and zeroed first, so no later post can reuse it. When it is 0 (an edit
  // or an append) the row is posted alone. Otherwise the rows from that AnalId on are renumbered
  // from FNotedId + 1 and the new row, which carries FNotedId, is stored: with Ids 1, 2, 3 and a
  // row inserted before Id 2, the new row becomes 2 and the old 2 and 3 become 3 and 4.
  void InternalPost(const TRecordPtr& rec, const TRecordData* old) override {
    const int before = std::exchange(FModule->FInsertBefore, 0);
    if (before == 0) {
      TEnhTable::InternalPost(rec, old);
      return;
    }
    TTransactionScope transaction(Database());
    // The rows are listed before the new row is stored, so the list holds only the rows that move.
    FModule->NumberRows(FModule->FQsId, FModule->SheetRowsFrom(FModule->FQsId, before), FModule->FNotedId + 1);
    TEnhTable::InternalPost(rec, old);
    transaction.Commit();
    // Tells AfterPost to refresh the view so the moved numbers show.
    FModule->FRenumbered = true;
  }

  // After a single delete the rest of the sheet is renumbered from 1 in the same transaction, so
  // the Ids keep no gap: deleting Id 2 of 1..4 leaves 1..3.
  void InternalDelete(TRecordData& rec) override {
    if (FModule->FDeletingSheet) {  // the sheet's own transaction; nothing is left to number
      TEnhTable::InternalDelete(rec);
      return;
    }
    TTransactionScope transaction(Database());
    TEnhTable::InternalDelete(rec);
    FModule->NumberRows(FModule->FQsId, FModule->SheetRowsFrom(FModule->FQsId, 0), 1);
    transaction.Commit();
  }

 private:
  TDmAnal* FModule;
};

TDmAnal::TDmAnal(QObject* Owner, int QsId) : TDataModule(Owner), FQsId(QsId) {
  setObjectName(QStringLiteral("DmAnal"));
  luDrawing = NewMainTable(this, QStringLiteral("luDrawing"), QStringLiteral("FDrawing.db"));
  luDrType = NewMainTable(this, QStringLiteral("luDrType"), QStringLiteral("FDrType.db"));
  fDrTypeDet = NewMainTable(this, QStringLiteral("fDrTypeDet"), QStringLiteral("FDrTypeDet.db"));

  // The rows table is created before its fields so each field is added to it; the fields and
  // handlers below refer to the members set here.
  fDrQuSuAna = new TRowsTable(this);
  TEnhTable* t = fDrQuSuAna;
  t->setObjectName(QStringLiteral("fDrQuSuAna"));
  t->SetDatabaseName(QStringLiteral("dbMain"));
  t->SetTableName(kRowsTable);
  t->SetIndexName(QStringLiteral("IId"));
  auto label = [](TField* f, const QString& text) { f->SetDisplayLabel(text); };
  fDrQuSuAnaQsId = NewField<TIntegerField>(t, QStringLiteral("QsId"));
  fDrQuSuAnaAnalId = NewField<TIntegerField>(t, QStringLiteral("AnalId"));
  fDrQuSuAnaId = NewField<TIntegerField>(t, QStringLiteral("Id"));
  label(fDrQuSuAnaId, QStringLiteral("Α/Α"));
  fDrQuSuAnaDrawingId = NewField<TIntegerField>(t, QStringLiteral("DrawingId"));
  fDrQuSuAnaDescription = NewField<TStringField>(t, QStringLiteral("Description"), 80);
  label(fDrQuSuAnaDescription, QStringLiteral("Περιγραφή"));
  fDrQuSuAnaType = NewField<TSmallintField>(t, QStringLiteral("Type"));
  label(fDrQuSuAnaType, QStringLiteral("Τύπος"));
  fDrQuSuAnaThickness = NewField<TSmallintField>(t, QStringLiteral("Thickness"));
  label(fDrQuSuAnaThickness, QStringLiteral("Πάχος"));
  fDrQuSuAnaVariables = NewField<TMemoField>(t, QStringLiteral("Variables"));
  fDrQuSuAnaLength = NewField<TFloatField>(t, QStringLiteral("Length"));
  label(fDrQuSuAnaLength, QStringLiteral("Μήκος"));
  fDrQuSuAnaFormulaCount = NewField<TStringField>(t, QStringLiteral("FormulaCount"), 30);
  label(fDrQuSuAnaFormulaCount, QStringLiteral("Υπολογισμός~πλήθους"));
  fDrQuSuAnaCount = NewField<TIntegerField>(t, QStringLiteral("Count"));
  label(fDrQuSuAnaCount, QStringLiteral("Πλήθος"));
  fDrQuSuAnaIdenticals = NewField<TIntegerField>(t, QStringLiteral("Identicals"));
  label(fDrQuSuAnaIdenticals, QStringLiteral("Ομοια~στοιχεία"));
  fDrQuSuAnaTotalLength = NewField<TFloatField>(t, QStringLiteral("TotalLength"));
  label(fDrQuSuAnaTotalLength, QStringLiteral("Συνολικό~μήκος"));
  fDrQuSuAnaTotalWeight = NewField<TFloatField>(t, QStringLiteral("TotalWeight"));
  label(fDrQuSuAnaTotalWeight, QStringLiteral("Συνολικό~βάρος"));
  fDrQuSuAnaUserValues = NewField<TIntegerField>(t, QStringLiteral("UserValues"));
  // Lookup fields resolve DrawingId against FDrawing's ID and Type against FDrType's Code;
  // luTypeAbbreviation shows the type's abbreviation.
  fDrQuSuAnaluDrawingId = NewLookupField<TIntegerField>(t, QStringLiteral("luDrawingId"), luDrawing,
                                                        QStringLiteral("DrawingId"), QStringLiteral("ID"),
                                                        QStringLiteral("ID"));
  fDrQuSuAnaluType = NewLookupField<TIntegerField>(t, QStringLiteral("luType"), luDrType, QStringLiteral("Type"),
                                                   QStringLiteral("Code"), QStringLiteral("Code"));
  fDrQuSuAnaluTypeAbbreviation =
      NewLookupField<TStringField>(t, QStringLiteral("luTypeAbbreviation"), luDrType, QStringLiteral("Type"),
                                   QStringLiteral("Code"), QStringLiteral("Abbreviation"), 12);
  label(fDrQuSuAnaluTypeAbbreviation, QStringLiteral("Τύπος"));
  // Calculated fields, filled by fDrQuSuAnaCalcFields from FDrTypeDet and the row's variables
  // stream.
  fDrQuSuAnacalcTypeDetTitle = NewField<TStringField>(t, QStringLiteral("calcTypeDetTitle"), 12, fkCalculated);
  label(fDrQuSuAnacalcTypeDetTitle, QStringLiteral("Τίτλος"));
  fDrQuSuAnacalcTypeDetWeight = NewField<TFloatField>(t, QStringLiteral("calcTypeDetWeight"), 0, fkCalculated);
  // Six segment columns, calcVar1 .. calcVar6, labelled with the letters a .. f; SegmentsAToF
  // fills them by the same index.
  for (int i = 0; i < 6; ++i) {
    fDrQuSuAnacalcVar[size_t(i)] =
        NewField<TFloatField>(t, QStringLiteral("calcVar%1").arg(i + 1), 0, fkCalculated);
    label(fDrQuSuAnacalcVar[size_t(i)], QStringLiteral("Τμήμα~") + QChar(u'a' + i));
  }
  // AnalId is assigned when the record is inserted; with QsId it is the key NumberRows finds a row
  // by.
  t->SetAutoIncrement(fDrQuSuAnaAnalId);
  t->SetAutoIncrementOnInsert(true);

  t->OnNewRecord = [this](TDataSet* d) { fDrQuSuAnaNewRecord(d); };
  t->BeforeInsert = [this](TDataSet* d) { fDrQuSuAnaBeforeInsert(d); };
  t->AfterInsert = [this](TDataSet* d) { fDrQuSuAnaAfterInsert(d); };
  t->AfterEdit = [this](TDataSet* d) { fDrQuSuAnaAfterEdit(d); };
  // A cancelled change of drawing is also reported through OnRowDrawingChanged, since the current
  // drawing then differs from the remembered one.
  t->BeforeCancel = [this](TDataSet*) { ResetRowForDrawing(); };
  t->BeforePost = [this](TDataSet* d) { fDrQuSuAnaBeforePost(d); };
  t->AfterPost = [this](TDataSet* d) { fDrQuSuAnaAfterPost(d); };
  t->AfterDelete = [this](TDataSet* d) { fDrQuSuAnaAfterDelete(d); };
  t->OnCalcFields = [this](TDataSet* d) { fDrQuSuAnaCalcFields(d); };
  // An unknown drawing is refused as it is typed, before the row is posted.
  fDrQuSuAnaDrawingId->OnValidate = [this](TField* f) { CheckDrawingExists(f); };
  fDrQuSuAnaDrawingId->OnChange = [this](TField*) { ResetRowForDrawing(); };
  fDrQuSuAnaType->OnChange = [this](TField* f) { TypeThicknessChange(f); };
  fDrQuSuAnaThickness->OnChange = [this](TField* f) { TypeThicknessChange(f); };
  fDrQuSuAnaCount->OnChange = [this](TField* f) { MultipliersChange(f); };
  fDrQuSuAnaIdenticals->OnChange = [this](TField* f) { MultipliersChange(f); };
  fDrQuSuAnaFormulaCount->OnChange = [this](TField* f) { fDrQuSuAnaFormulaCountChange(f); };

  // cdsVars is the work dataset RecalcRow rewrites a stream through; cdsCalc holds the totals a
  // recalculation builds.
  cdsVars = new TEnhClientDataset(this);
  cdsVars->setObjectName(QStringLiteral("cdsVars"));
  cdsCalc = new TEnhClientDataset(this);
  cdsCalc->setObjectName(QStringLiteral("cdsCalc"));

  FClipboard = std::make_unique<TAnalClipboard>(this);
  OpenSheetRows();
}

TDmAnal::~TDmAnal() = default;

// The type details and lookup tables open before the rows, so the first rows read can already find
// their titles, weights and lookups. The range limits the table to the sheet's rows.
void TDmAnal::OpenSheetRows() {
  SetNumericFieldFormat(fDrQuSuAnaLength, 2, false, true);
  SetNumericFieldFormat(fDrQuSuAnaTotalLength, 2, false, true);
  SetNumericFieldFormat(fDrQuSuAnaTotalWeight, 2, false, true);
  fDrTypeDet->Open();
  luDrawing->Open();
  luDrType->Open();
  fDrQuSuAna->SetRange({FQsId}, {FQsId});
  fDrQuSuAna->Open();
}

// ---- the class procedures ----

namespace {

// A module of its own for one job, freed with its destruction step.
struct TModuleScope {
  // The module is made without an owner, so the scope alone frees it.
  explicit TModuleScope(int QsId) : Module(CreateComponent<TDmAnal>(nullptr, QsId)) {}
  ~TModuleScope() { Module->Free(); }
  TModuleScope(const TModuleScope&) = delete;
  TModuleScope& operator=(const TModuleScope&) = delete;
  TDmAnal* Module;
};

}  // namespace

// One sheet counted with sign 0, so its rows are added to the totals.
void TDmAnal::RecalcSheets(int QsId, QString& TotalsData) { RecalcSheets(TSheetSignList{{QsId, 0}}, TotalsData); }

// A module of sheet 0 serves every listed sheet: RecalcSheet sets each sheet's range in turn.
void TDmAnal::RecalcSheets(const TSheetSignList& Sheets, QString& TotalsData) {
  TModuleScope scope(0);
  scope.Module->Recalculate(Sheets, TotalsData);
}

// Rows are deleted from the last one while the sheet has any. FDeletingSheet makes InternalDelete
// and fDrQuSuAnaAfterDelete skip their renumbering, notice and refresh.
void TDmAnal::DeleteSheetRows(int QsId) {
  TModuleScope scope(QsId);
  TDmAnal* dm = scope.Module;
  TFlagScope deleting(dm->FDeletingSheet);
  // One transaction: the sheet loses all its rows or none; nothing is left
  // to renumber between the deletes.
  TTransactionScope transaction(dm->fDrQuSuAna->Database());
  while (!dm->fDrQuSuAna->IsEmpty()) {
    dm->fDrQuSuAna->Last();
    dm->fDrQuSuAna->Delete();
  }
  transaction.Commit();
}

// ---- numbering ----

QList<std::pair<int, int>> TDmAnal::SheetRowsFrom(int QsId, int FromAnalId) {
  // A table of its own, so the module's cursor does not move. In IId order it lists the rows from
  // the first whose AnalId is FromAnalId (0 for all rows) to the end, as (AnalId, Id) pairs; an
  // unknown AnalId gives an empty list, and a null Id is listed as -1, which no wanted number
  // matches.
  QList<std::pair<int, int>> rows;
  TEnhTable order;
  order.SetDatabase(fDrQuSuAna->Database());
  order.SetTableName(kRowsTable);
  order.SetIndexName(QStringLiteral("IId"));
  order.SetRange({QsId}, {QsId});
  order.Open();
  TField* analId = order.FieldByName(QStringLiteral("AnalId"));
  TField* id = order.FieldByName(QStringLiteral("Id"));
  bool from = FromAnalId == 0;
  for (order.First(); !order.Eof(); order.Next()) {
    from = from || analId->AsInteger() == FromAnalId;
    if (from) rows.append({analId->AsInteger(), id->IsNull() ? -1 : id->AsInteger()});
  }
  return rows;
}

// Gives Rows[i] the number First + i, writing only rows whose number differs; a row its key no
// longer finds is passed over and keeps its place in the count. With rows (17, 2) and (20, 3) and
// First 3, AnalId 17 becomes 3 and AnalId 20 becomes 4.
void TDmAnal::NumberRows(int QsId, const QList<std::pair<int, int>>& Rows, int First) {
  TEnhTable byKey;
  byKey.SetDatabase(fDrQuSuAna->Database());
  byKey.SetTableName(kRowsTable);
  byKey.SetRange({QsId}, {QsId});
  byKey.Open();
  TField* id = byKey.FieldByName(QStringLiteral("Id"));
  for (int i = 0; i < Rows.size(); ++i) {
    const int wanted = First + i;
    if (Rows[i].second == wanted || !byKey.FindKey({QsId, Rows[i].first})) continue;
    byKey.Edit();
    id->SetAsInteger(wanted);
    byKey.Post();
  }
}

// Nothing is done for an empty sheet or while the current row has no AnalId yet.
void TDmAnal::RenumberRows() {
  if (fDrQuSuAna->IsEmpty() || IntOrZero(fDrQuSuAnaAnalId) <= 0) return;
  TTransactionScope transaction(fDrQuSuAna->Database());
  NumberRows(FQsId, SheetRowsFrom(FQsId, 0), 1);
  transaction.Commit();
  fDrQuSuAna->Refresh();
}

// ---- handlers ----

void TDmAnal::fDrQuSuAnaNewRecord(TDataSet*) { fDrQuSuAnaQsId->SetAsInteger(FQsId); }

// The current row is noted before the new record displaces it; in an empty sheet the noted AnalId
// and Id are 0. FNotedEof decides in fDrQuSuAnaBeforePost whether the row is appended or inserted
// before the noted one.
void TDmAnal::fDrQuSuAnaBeforeInsert(TDataSet* DataSet) {
  FInsertBefore = 0;
  FNotedAnalId = DataSet->IsEmpty() ? 0 : IntOrZero(fDrQuSuAnaAnalId);
  FNotedId = DataSet->IsEmpty() ? 0 : IntOrZero(fDrQuSuAnaId);
  FNotedEof = DataSet->Eof();
}

// A LastType of 0 sets no type, while the thickness is always set, 0 included. These changes run
// through TypeThicknessChange.
void TDmAnal::ApplyRowDefaults(TDataSet* Rows) {
  if (LastType != 0) Rows->FieldByName(QStringLiteral("Type"))->SetAsInteger(LastType);
  Rows->FieldByName(QStringLiteral("Thickness"))->SetAsInteger(LastThickness);
  Rows->FieldByName(QStringLiteral("UserValues"))->SetAsInteger(0);
}

void TDmAnal::fDrQuSuAnaAfterInsert(TDataSet* DataSet) {
  // Nothing given yet: a thickness given for a row given up before is not this one's.
  FThicknessGiven = false;
  {
    // With FApplyingDefaults set, the default thickness does not count as given, so
    // TypeThicknessChange clears it when the type lacks it.
    TFlagScope defaults(FApplyingDefaults);
    ApplyRowDefaults(DataSet);
  }
  fDrQuSuAnaThickness->FocusControl();
  // ResetRowForDrawing reacts only to a drawing different from this one.
  FRememberedDrawing = IntOrZero(fDrQuSuAnaDrawingId);
}

void TDmAnal::fDrQuSuAnaAfterEdit(TDataSet*) {
  FThicknessGiven = false;
  FRememberedDrawing = IntOrZero(fDrQuSuAnaDrawingId);
}

// A null drawing is allowed (a row without one); any other id must exist in FDrawing, or message
// 65172 refuses the value.
void TDmAnal::CheckDrawingExists(TField* Sender) {
  if (Sender->IsNull()) return;
  TQuery found;
  found.SetDatabase(fDrQuSuAna->Database());
  found.SetSQLText(QStringLiteral("SELECT ID FROM FDrawing WHERE ID = :ID"));
  found.ParamByName(QStringLiteral("ID")).SetValue(Sender->AsInteger());
  found.Open();
  if (found.IsEmpty()) throw Exception(LoadStr(65172), {Sender->AsInteger()});
}

// When the drawing differs from the remembered one, the totals and the variables stream of the old
// drawing are cleared, listeners are told, and the new drawing is remembered so the same change is
// not handled twice.
void TDmAnal::ResetRowForDrawing() {
  const int drawing = IntOrZero(fDrQuSuAnaDrawingId);
  if (drawing == FRememberedDrawing) return;
  fDrQuSuAnaTotalLength->Clear();
  fDrQuSuAnaTotalWeight->Clear();
  fDrQuSuAnaVariables->Clear();
  if (OnRowDrawingChanged) OnRowDrawingChanged();
  FRememberedDrawing = drawing;
}

// Only a thickness the user gave is checked. A pair with a null member passes, and a pair found in
// FDrTypeDet passes even with weight 0, since only an absent value counts as missing. The message
// shows the type's abbreviation when luDrType has one, else its code.
void TDmAnal::CheckGivenThickness() {
  if (!FThicknessGiven) return;
  const QVariant type = fDrQuSuAnaType->Value();
  const QVariant given = fDrQuSuAnaThickness->Value();
  if (type.isNull() || given.isNull() || TypeDetWeight(type, given)) return;
  const QVariant shown =
      luDrType->Active() ? luDrType->Lookup(QStringLiteral("Code"), type, QStringLiteral("Abbreviation")) : QVariant();
  const QString abbreviation = shown.isNull() ? type.toString() : shown.toString();
  fDrQuSuAnaThickness->FocusControl();
  throw Exception(QStringLiteral("Ο Τύπος %s δεν έχει Πάχος %s"), {abbreviation, given.toString()});
}

// FInTypeRule keeps the Clear below from running this rule again. A default thickness the row's
// type lacks is cleared: a type changed to one without thickness 12 drops a default 12, while a
// given 12 stays for the post to check.
void TDmAnal::TypeThicknessChange(TField* Sender) {
  if (FInTypeRule) return;
  if (Sender == fDrQuSuAnaThickness && !FApplyingDefaults) FThicknessGiven = !Sender->IsNull();
  // A thickness given for the row stands while the row is typed, its type
  // perhaps still to come; the post checks the pair. One by default goes
  // when its type lacks it.
  if (!FThicknessGiven && !TypeDetWeight(fDrQuSuAnaType->Value(), fDrQuSuAnaThickness->Value())) {
    TFlagScope rule(FInTypeRule);
    fDrQuSuAnaThickness->Clear();
  }
  UpdateTotals();
}

void TDmAnal::MultipliersChange(TField*) { UpdateTotals(); }

// An empty formula or one of only UP leaves the count. A formula error raised here stops the
// change before the count is set; a count that is set updates the totals through
// MultipliersChange.
void TDmAnal::fDrQuSuAnaFormulaCountChange(TField*) {
  if (const std::optional<int> count = CountFromFormula(fDrQuSuAnaFormulaCount->AsString()))
    fDrQuSuAnaCount->SetAsInteger(*count);
}

// A row without a drawing keeps no type, measures or totals; one with a drawing must have both
// type and thickness, which RequireFieldValue is given.
void TDmAnal::ApplyRowRules(TDataSet* Rows) {
  if (Rows->FieldByName(QStringLiteral("DrawingId"))->IsNull()) {
    for (const char* name : {"Type", "Thickness", "Length", "Count", "Identicals", "TotalLength", "TotalWeight"})
      Rows->FieldByName(QLatin1String(name))->Clear();
  } else {
    RequireFieldValue(Rows->FieldByName(QStringLiteral("Type")));
    RequireFieldValue(Rows->FieldByName(QStringLiteral("Thickness")));
  }
}

// FInsertBefore is zeroed so that only an insert that reaches its numbering here can renumber. The
// given-thickness check comes before ApplyRowRules, which would otherwise clear that thickness
// without a word.
void TDmAnal::fDrQuSuAnaBeforePost(TDataSet* DataSet) {
  FInsertBefore = 0;
  // A row without a drawing keeps no thickness: one given for it is told of,
  // not dropped.
  if (FThicknessGiven && fDrQuSuAnaDrawingId->IsNull() && !fDrQuSuAnaThickness->IsNull()) {
    fDrQuSuAnaThickness->FocusControl();
    throw Exception(QStringLiteral("Γραμμή χωρίς Σχέδιο δεν έχει Πάχος: δώστε το Σχέδιο της γραμμής ή σβήστε το Πάχος"));
  }
  ApplyRowRules(DataSet);
  CheckGivenThickness();
  if (DataSet->State() != dsInsert) return;
  if (FNotedEof) {
    // Appended at the end, whichever index shows the rows.
    TQuery last;
    last.SetDatabase(fDrQuSuAna->Database());
    last.SetSQLText(QStringLiteral("SELECT MAX(Id) AS LastId FROM FDrQuSuAna WHERE QsId = :QsId"));
    last.ParamByName(QStringLiteral("QsId")).SetValue(FQsId);
    last.Open();
    fDrQuSuAnaId->SetAsInteger(IntOrZero(last.Fields(0)) + 1);
  } else {
    // The new row takes the noted row's number; TRowsTable moves that row and the ones after it up
    // by one as the row is stored.
    fDrQuSuAnaId->SetAsInteger(FNotedId);
    FInsertBefore = FNotedAnalId;  // the rows from it on move up as the row is stored
  }
}

// A null type or thickness is kept as 0, so the next new row gets no type default but a thickness
// of 0.
void TDmAnal::fDrQuSuAnaAfterPost(TDataSet*) {
  LastType = IntOrZero(fDrQuSuAnaType);
  LastThickness = IntOrZero(fDrQuSuAnaThickness);
  if (std::exchange(FRenumbered, false)) fDrQuSuAna->Refresh();
}

// The sheet was already renumbered by TRowsTable::InternalDelete; a refresh of a non-empty view
// shows the new numbers.
void TDmAnal::fDrQuSuAnaAfterDelete(TDataSet*) {
  if (FDeletingSheet) return;
  TWaitCursorScope wait;
  if (OnRowDeleted) OnRowDeleted();
  // Renumbered with the delete; the view reads the new numbers.
  if (!fDrQuSuAna->IsEmpty()) fDrQuSuAna->Refresh();
}

// Nothing is returned when the type or thickness is null, FDrTypeDet is closed or no detail row
// has this (Code, Thickness). A found row with a null weight gives 0.0. Title is written only when
// a row is found.
std::optional<double> TDmAnal::TypeDetWeight(const QVariant& Type, const QVariant& Thickness, QVariant* Title) {
  if (Type.isNull() || Thickness.isNull() || !fDrTypeDet->Active()) return std::nullopt;
  // Looked up, the table left where it stands: a grid paints the rows'
  // titles and weights even while a statement waits for the server.
  const QVariantList found = fDrTypeDet
                                 ->Lookup(QStringLiteral("Code;Thickness"), QVariantList{Type, Thickness},
                                          QStringLiteral("Code;Weight;Title"))
                                 .toList();
  if (found.size() != 3 || found[0].isNull()) return std::nullopt;
  if (Title) *Title = found[2];
  return found[1].isNull() ? 0.0 : found[1].toDouble();
}

// During a recalculation nothing is computed. A row with an empty variables stream leaves the
// segment fields unset.
void TDmAnal::fDrQuSuAnaCalcFields(TDataSet*) {
  if (FRecalculating) return;  // what a grid shows; the view is read anew afterwards
  QVariant title;
  const std::optional<double> weight = TypeDetWeight(fDrQuSuAnaType->Value(), fDrQuSuAnaThickness->Value(), &title);
  if (weight) {
    fDrQuSuAnacalcTypeDetTitle->SetValue(title);
    fDrQuSuAnacalcTypeDetWeight->SetAsFloat(*weight);
  } else {
    fDrQuSuAnacalcTypeDetTitle->Clear();
    fDrQuSuAnacalcTypeDetWeight->Clear();
  }
  const QString stream = fDrQuSuAnaVariables->AsString();
  if (stream.isEmpty()) return;
  const std::array<QVariant, 6> lengths = SegmentsAToF(stream);
  for (size_t i = 0; i < lengths.size(); ++i) fDrQuSuAnacalcVar[i]->SetValue(lengths[i]);
}

// Keyed by the whole stream text. At 2048 entries the cache is emptied at once rather than pruned;
// a stream whose reading throws leaves it as it was.
const TRowVariables& TDmAnal::DecodedVariables(const QString& Stream) {
  auto it = FDecodedCache.constFind(Stream);
  if (it != FDecodedCache.constEnd()) return *it;
  TRowVariables decoded = ReadRowVariables(Stream);  // a stream that cannot be read is not kept
  if (FDecodedCache.size() >= kDecodedCacheSize) FDecodedCache.clear();
  return *FDecodedCache.insert(Stream, std::move(decoded));
}

// Only one-letter segment names a .. f are shown, in slots 0 .. 5: a segment "c" goes to calcVar3
// with its Values[2]. Other names are passed over, and a repeated letter keeps its last value.
std::array<QVariant, 6> TDmAnal::SegmentsAToF(const QString& Stream) {
  std::array<QVariant, 6> lengths;
  try {
    for (const TSegmentVariables& s : DecodedVariables(Stream).Segments) {
      if (s.VarName.size() != 1) continue;
      const int letter = s.VarName[0].unicode() - u'a';
      if (letter >= 0 && letter < 6) lengths[size_t(letter)] = s.Values[2];
    }
  } catch (const ERowVariablesError&) {
    // A stream that cannot be read shows no segments.
  }
  return lengths;
}

// Puts the row into edit when its variables change; a row already in edit is left as it is.
void TDmAnal::VariablesAfterEdit(TDataSet*) {
  if (fDrQuSuAna->State() == dsEdit) return;
  fDrQuSuAna->Edit();
  fDrQuSuAnaDescription->SetValue(fDrQuSuAnaDescription->Value());
}

// ---- totals ----

void TDmAnal::UpdateTotals() {
  // With length, count and identicals all null, the totals the user did not give are cleared.
  // Otherwise TotalLength is Length times CountFactor of Count and Identicals, and TotalWeight is
  // the total length now stored times the pair's weight, 0 for an unknown pair. If Length 2.5 has
  // factors 10 and 2 and the weight is 0.617, the totals are 50 and 30.85.
  const int user = IntOrZero(fDrQuSuAnaUserValues);
  if (fDrQuSuAnaLength->IsNull() && fDrQuSuAnaCount->IsNull() && fDrQuSuAnaIdenticals->IsNull()) {
    if (!(user & kUserTotalLength)) fDrQuSuAnaTotalLength->Clear();
    if (!(user & kUserTotalWeight)) fDrQuSuAnaTotalWeight->Clear();
    return;
  }
  if (!(user & kUserTotalLength))
    fDrQuSuAnaTotalLength->SetAsFloat(FloatOrZero(fDrQuSuAnaLength) * CountFactor(fDrQuSuAnaCount->Value()) *
                                     CountFactor(fDrQuSuAnaIdenticals->Value()));
  if (!(user & kUserTotalWeight))
    fDrQuSuAnaTotalWeight->SetAsFloat(
        FloatOrZero(fDrQuSuAnaTotalLength) *
        TypeDetWeight(fDrQuSuAnaType->Value(), fDrQuSuAnaThickness->Value()).value_or(0.0));
}

// One record per (type, thickness) pair, holding its summed weight and length.
void DefineTotalsFields(TFieldDefs& Defs) {
  Defs.Clear();
  Defs.Add(QStringLiteral("Type"), ftInteger);
  Defs.Add(QStringLiteral("Thickness"), ftInteger);
  Defs.Add(QStringLiteral("Weight"), ftFloat);
  Defs.Add(QStringLiteral("Length"), ftFloat);
}

// The level-1 aggregates sum within the groups of IndexName; the level-0 ones sum over all
// records.
void AddTotalsAggregates(TClientDataSet* Totals, const QString& IndexName, bool Visible) {
  Totals->Aggregates().Clear();
  const struct {
    const char16_t* Name;
    const char16_t* Expression;
    int Level;
  } aggregates[] = {{u"TypeLength", u"sum(Length)", 1},
                    {u"TypeWeight", u"sum(Weight)", 1},
                    {u"TotalLength", u"sum(Length)", 0},
                    {u"TotalWeight", u"sum(Weight)", 0}};
  for (const auto& a : aggregates) {
    TAggregate* agg = Totals->Aggregates().Add();
    agg->AggregateName = QString::fromUtf16(a.Name);
    agg->Expression = QString::fromUtf16(a.Expression);
    agg->GroupingLevel = a.Level;
    agg->IndexName = a.Level ? IndexName : QString();
    agg->Visible = Visible;
    agg->Active = true;
  }
  Totals->SetAggregatesActive(true);
}

// The IType index groups records by type, so TypeLength and TypeWeight sum every thickness of one
// type.
void TDmAnal::CreateTotals() {
  FTotals.clear();
  FTotalsAt.clear();
  cdsCalc->Close();
  DefineTotalsFields(cdsCalc->FieldDefs());
  cdsCalc->IndexDefs().Clear();
  cdsCalc->IndexDefs().Add(QStringLiteral("IType"), QStringLiteral("Type"), 0).GroupingLevel = 1;
  cdsCalc->SetIndexName(QStringLiteral("IType"));
  AddTotalsAggregates(cdsCalc, QStringLiteral("IType"), false);
  cdsCalc->CreateDataSet();
  cdsCalc->SetLogChanges(false);
}

// A null type or thickness becomes the smallest qint64, a key of its own apart from 0. FTotalsAt
// maps each pair to its index in FTotals, which keeps pairs in first-seen order. Sign 0 adds the
// row's totals and sign 1 subtracts them (a weight 30.85 gives -30.85); any other sign only
// registers the pair with null sums.
void TDmAnal::AddRowToTotals(int Sign) {
  const QVariant type = fDrQuSuAnaType->Value();
  const QVariant thickness = fDrQuSuAnaThickness->Value();
  auto key = [](const QVariant& v) { return v.isNull() ? std::numeric_limits<qint64>::min() : v.toLongLong(); };
  const auto [at, fresh] = FTotalsAt.try_emplace({key(type), key(thickness)}, FTotals.size());
  if (fresh) FTotals.append({type, thickness, {}, {}});
  TTotalsEntry& entry = FTotals[at->second];
  if (Sign == 0 || Sign == 1) {
    const double s = Sign == 0 ? 1.0 : -1.0;
    entry.Weight = entry.Weight.toDouble() + s * FloatOrZero(fDrQuSuAnaTotalWeight);
    entry.Length = entry.Length.toDouble() + s * FloatOrZero(fDrQuSuAnaTotalLength);
  }
}

// One record per pair, in the order first seen; the lists are emptied for the next recalculation.
void TDmAnal::StoreTotals() {
  TField* type = cdsCalc->FieldByName(QStringLiteral("Type"));
  TField* thickness = cdsCalc->FieldByName(QStringLiteral("Thickness"));
  TField* weight = cdsCalc->FieldByName(QStringLiteral("Weight"));
  TField* length = cdsCalc->FieldByName(QStringLiteral("Length"));
  for (const TTotalsEntry& e : std::as_const(FTotals)) {
    cdsCalc->Append();
    type->SetValue(e.Type);
    thickness->SetValue(e.Thickness);
    weight->SetValue(e.Weight);
    length->SetValue(e.Length);
    cdsCalc->Post();
  }
  FTotals.clear();
  FTotalsAt.clear();
}

// ---- the recalculation ----

void TDmAnal::Recalculate(int QsId, QString& TotalsData) { Recalculate(TSheetSignList{{QsId, 0}}, TotalsData); }

// Angles and weights are cached for this call only. On failure the range, flag and calculated
// fields are restored and the original error goes on; TotalsData is written only when every sheet
// succeeded.
void TDmAnal::Recalculate(const TSheetSignList& Sheets, QString& TotalsData) {
  FAngleCache.clear();
  FWeightCache.clear();
  CreateTotals();
  // The rows' calculated fields wait until the view is read anew.
  fDrQuSuAna->SetAutoCalcFields(false);
  FRecalculating = true;
  auto restore = [this] {
    FRecalculating = false;
    fDrQuSuAna->SetAutoCalcFields(true);
    fDrQuSuAna->SetRange({FQsId}, {FQsId});
  };
  try {
    for (const TSheetSign& sheet : Sheets) RecalcSheet(sheet);
  } catch (...) {
    try {
      restore();
    } catch (...) {
      // The recalculation's own error is the one to show.
    }
    throw;
  }
  restore();
  StoreTotals();
  TotalsData = cdsCalc->XMLData();
}

// A failing row is cancelled, the rows before it are committed, and the error is raised again as
// message 65173 with the row's Id and the first message. The lock-ahead is set back to 0 however
// the loop ends.
void TDmAnal::RecalcSheet(const TSheetSign& Sheet) {
  fDrQuSuAna->SetRange({Sheet.QsId}, {Sheet.QsId});
  // One transaction for the sheet; a row that fails ends it with the rows
  // before it stored. The rows are locked a batch at a time, each kept
  // until the transaction ends.
  TTransactionScope transaction(fDrQuSuAna->Database());
  struct TLockAheadScope {
    TTable* Table;
    ~TLockAheadScope() { Table->SetLockAhead(0); }
  } lockAhead{fDrQuSuAna};
  fDrQuSuAna->SetLockAhead(kRecalcLockAhead);
  for (fDrQuSuAna->First(); !fDrQuSuAna->Eof(); fDrQuSuAna->Next()) {
    try {
      RecalcRow(Sheet.Sign);
    } catch (const Exception& e) {
      if (fDrQuSuAna->State() != dsBrowse) fDrQuSuAna->Cancel();
      const int id = IntOrZero(fDrQuSuAnaId);
      transaction.Commit();
      throw Exception(LoadStr(65173), {id, e.Message()});
    }
  }
  transaction.Commit();
}

// Every drawing asked for is cached, a missing one as an empty map, so each drawing's data is read
// once per recalculation. FindKey moves luDrawing's cursor.
const QHash<int, double>& TDmAnal::DrawingAngles(int DrawingId) {
  auto it = FAngleCache.constFind(DrawingId);
  if (it != FAngleCache.constEnd()) return *it;
  QHash<int, double> angles;
  if (luDrawing->FindKey({DrawingId})) angles = AngleLinesOfDrawing(luDrawing->FieldByName(QStringLiteral("Data"))->AsString());
  return *FAngleCache.insert(DrawingId, angles);
}

// The (type, thickness) weight cache is used only during a recalculation; elsewhere each call
// looks it up anew. A null type or thickness gives weight 0.
TRowValues TDmAnal::CalcRowValues(const QString& Formula, const QList<TSegmentLength>& Segments) {
  const QVariant type = fDrQuSuAnaType->Value(), thickness = fDrQuSuAnaThickness->Value();
  double weight = 0;
  if (FRecalculating && !type.isNull() && !thickness.isNull()) {
    // Each pair's weight is looked up once per recalculation.
    const std::pair<int, int> key{type.toInt(), thickness.toInt()};
    auto it = FWeightCache.find(key);
    if (it == FWeightCache.end()) it = FWeightCache.emplace(key, TypeDetWeight(type, thickness).value_or(0.0)).first;
    weight = it->second;
  } else {
    weight = TypeDetWeight(type, thickness).value_or(0.0);
  }
  return ::CalcRowValues(Formula, Segments, fDrQuSuAnaCount->Value(), fDrQuSuAnaIdenticals->Value(), weight);
}

// A row with no stream is skipped and adds nothing to the totals. Each segment's stored length,
// null read as 0, is checked against its rule only when it has a first or second value; an
// angle-line segment also needs its drawing's angle for its ChildIndex. A length differing from
// its rule is collected and written back through cdsVars, and the row is posted only when its
// stored figures or stream change.
void TDmAnal::RecalcRow(int Sign) {
  QString stream = fDrQuSuAnaVariables->AsString();
  if (stream.isEmpty()) return;
  // Rows repeat the same streams; each text is decoded once.
  const TRowVariables& stored = DecodedVariables(stream);
  QList<TSegmentLength> segments;
  segments.reserve(stored.Segments.size());
  QVarLengthArray<std::pair<qsizetype, double>, 8> corrections;  // (group, length by its rule)
  for (qsizetype k = 0; k < stored.Segments.size(); ++k) {
    const TSegmentVariables& s = stored.Segments[k];
    const double length = s.Values[2].isNull() ? 0.0 : s.Values[2].toDouble();
    segments.append({s.VarName, length});
    if (s.Values[0].isNull() && s.Values[1].isNull()) continue;
    double angle = 0;
    if (s.ClassId.compare(kAngleLineDrawClass, Qt::CaseInsensitive) == 0) {
      // The angle of the drawing's segment of this number; without it the
      // stored length stays.
      const QHash<int, double>& angles = DrawingAngles(IntOrZero(fDrQuSuAnaDrawingId));
      auto a = angles.constFind(s.ChildIndex);
      if (a == angles.constEnd()) continue;
      angle = *a;
    }
    const std::optional<double> rule = SegmentLengthByRule(s.ClassId, s.Values[0], s.Values[1], angle);
    if (!rule || SegmentLengthMatches(length, *rule)) continue;
    corrections.append({k, *rule});
  }
  const bool corrected = !corrections.isEmpty();
  if (corrected) {
    LoadRowVariables(cdsVars, stream);
    cdsVars->Edit();
    for (const auto& [group, length] : corrections) {
      TField* field = cdsVars->Fields(int(group) * kRowVarFieldsPerSegment + 4);
      field->SetAsFloat(length);
      segments[group].Length = field->AsFloat();  // as the stream keeps it (an integer field rounds)
    }
    stream = SaveRowVariables(cdsVars);
  }
  const TRowValues values = CalcRowValues(stored.Formula.toString(), segments);
  const int user = IntOrZero(fDrQuSuAnaUserValues);
  auto same = [](const TField* f, double v) { return !f->IsNull() && f->AsFloat() == v; };
  // A bar row whose stored figures are already these is left as it is; its
  // post would change nothing (its type and thickness count as posted).
  const bool unchanged = !corrected && !fDrQuSuAnaDrawingId->IsNull() && !fDrQuSuAnaType->IsNull() &&
                         !fDrQuSuAnaThickness->IsNull() && same(fDrQuSuAnaLength, values.Length) &&
                         ((user & kUserTotalLength) || same(fDrQuSuAnaTotalLength, values.TotalLength)) &&
                         ((user & kUserTotalWeight) || same(fDrQuSuAnaTotalWeight, values.TotalWeight));
  if (unchanged) {
    // Set as fDrQuSuAnaAfterPost would have set them had the row been posted.
    LastType = fDrQuSuAnaType->AsInteger();
    LastThickness = fDrQuSuAnaThickness->AsInteger();
  } else {
    fDrQuSuAna->Edit();
    fDrQuSuAnaLength->SetAsFloat(values.Length);
    if (!(user & kUserTotalLength)) fDrQuSuAnaTotalLength->SetAsFloat(values.TotalLength);
    if (!(user & kUserTotalWeight)) fDrQuSuAnaTotalWeight->SetAsFloat(values.TotalWeight);
    // A stream is rewritten only when a length was corrected: one that
    // differs only in its form stays as it was stored.
    if (corrected) fDrQuSuAnaVariables->SetAsString(stream);
    fDrQuSuAna->Post();
  }
  AddRowToTotals(Sign);
}

// ---- the editor's row ----

TRowValues TDmAnal::CalcAnalRow(const QString& DrawingFormula, TClientDataSet* Vars) {
  // The editor's row: the letters and lengths come from its variables dataset, not from the stored
  // stream.
  return CalcRowValues(DrawingFormula, SegmentLengths(Vars));
}

// Nothing happens when Vars is closed or its stream matches the stored one. A row already in edit
// or insert is left for its owner to post; otherwise this method opens and posts its own edit.
void TDmAnal::StoreVariables(TClientDataSet* Vars, const QString& DrawingFormula) {
  if (!Vars->Active()) return;
  const QString stream = SaveRowVariables(Vars);
  if (SameRowVariables(stream, fDrQuSuAnaVariables->AsString())) return;
  const bool startEdit = fDrQuSuAna->State() != dsEdit && fDrQuSuAna->State() != dsInsert;
  if (startEdit) fDrQuSuAna->Edit();
  fDrQuSuAnaVariables->SetAsString(stream);
  const TRowValues values = CalcAnalRow(DrawingFormula, Vars);
  fDrQuSuAnaLength->SetAsFloat(values.Length);
  fDrQuSuAnaTotalLength->SetAsFloat(values.TotalLength);
  fDrQuSuAnaTotalWeight->SetAsFloat(values.TotalWeight);
  if (startEdit) fDrQuSuAna->Post();
}
