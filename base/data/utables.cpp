/*
 * Extends the data layer in three ways. Enhanced data sources register in their dataset's listener
 * list to receive its events. Tables and queries fill an auto-increment key field from a numbering
 * provider held by the database. Tables carry chosen field values from the last posted new record
 * into the next one. The provider is chosen once per TEnhDatabase by driver name: mssql and
 * POSTGRES call the stored function spAutoInc, and all other drivers keep counters in the FAUTOINC
 * table under a record lock. TOldRecord keeps the stored values of the current record, and
 * CloneTable opens a second cursor on the same table.
 */
#include "base/data/utables.h"

#include <algorithm>

#include "base/data/datafiles.h"
#include "base/kernel/kernel.h"
#include "platform/db/driver.h"

// ---------------------------------------------------------------------------
// Listeners

void TListenerList::AddListener(TEnhDataSource* Listener) { FItems.emplace_back(Listener); }

// Only the first occurrence is removed, so a listener added twice must be removed twice.
void TListenerList::RemoveListener(TEnhDataSource* Listener) {
  auto it = std::find(FItems.begin(), FItems.end(), Listener);
  if (it != FItems.end()) FItems.erase(it);
}

void TListenerList::NotifyListeners(int Index, TDataSet* Sender) {
  // A snapshot: a handler may detach or free a listener meanwhile.
  const std::vector<QPointer<TEnhDataSource>> listeners = FItems;
  for (const QPointer<TEnhDataSource>& l : listeners) {
    // Freed sources, which QPointer turns null, and sources now attached to another dataset are
    // skipped.
    if (!l || l->DataSet() != Sender) continue;
    // Only events that have a handler assigned are called; Event maps the index to that handler.
    if (const TDataSetNotifyEvent& handler = l->Event(Index)) handler(Sender);
  }
}

TEnhDataSource::TEnhDataSource(QObject* owner) : TDataSource(owner) {}

TDataSetNotifyEvent& TEnhDataSource::Event(int Index) {
  // Index is used unchecked, so it must lie below kEnhDataSetEventCount; the order of this array
  // decides which handler each event index reaches.
  static constexpr TDataSetNotifyEvent TEnhDataSource::*kEvents[kEnhDataSetEventCount] = {
      &TEnhDataSource::BeforeOpen,   &TEnhDataSource::AfterOpen,   &TEnhDataSource::BeforeClose,
      &TEnhDataSource::AfterClose,   &TEnhDataSource::BeforeInsert, &TEnhDataSource::AfterInsert,
      &TEnhDataSource::BeforeEdit,   &TEnhDataSource::AfterEdit,   &TEnhDataSource::BeforePost,
      &TEnhDataSource::AfterPost,    &TEnhDataSource::BeforeCancel, &TEnhDataSource::AfterCancel,
      &TEnhDataSource::BeforeDelete, &TEnhDataSource::AfterDelete, &TEnhDataSource::BeforeScroll,
      &TEnhDataSource::AfterScroll,  &TEnhDataSource::OnNewRecord, &TEnhDataSource::OnCalcFields};
  return this->*kEvents[Index];
}

// Detaching here takes this source out of its dataset's listener list before the object goes.
TEnhDataSource::~TEnhDataSource() { SetDataSet(nullptr); }

void TEnhDataSource::SetDataSet(TDataSet* dataSet) {
  // The old dataset drops this source before the new one adds it; a dataset without the listener
  // interface is simply assigned.
  if (auto* old = dynamic_cast<IEnhDataSetListeners*>(DataSet())) old->RemoveListener(this);
  if (auto* now = dynamic_cast<IEnhDataSetListeners*>(dataSet)) now->AddListener(this);
  TDataSource::SetDataSet(dataSet);
}

// ---------------------------------------------------------------------------
// Old record

TOldRecord::TOldRecord(TEnhTable* Table) : FTable(Table) {}

void TOldRecord::Refresh() {
  FValues.clear();
  // With no records, or while inserting, there is no stored record, so FValues stays empty and
  // every old value reads as null.
  if (FTable->NoRecords() || FTable->State() == dsInsert) return;
  FValues = FTable->ReadStoredRecord();
}

QVariant TOldRecord::GetOldValue(TField* Field) const {
  // Only data fields have a stored value; fields of any other kind are refused.
  if (Field->FieldKind() != fkData)
    throw EDatabaseError(QStringLiteral("Getting value of wrong field type (%s)"), {Field->FieldName()});
  const int i = FTable->FieldDefs().IndexOf(Field->FieldName());
  if (i < 0 || i >= FValues.size()) return QVariant();
  const QVariant& v = FValues.at(i);
  // An empty string counts as null, just like a field that is missing or beyond the stored values.
  if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) return QVariant();
  return v;
}

// ---------------------------------------------------------------------------
// TEnhTable

TEnhTable::TEnhTable(QObject* owner) : TEnhDataSetT<TTable>(owner) {}

// A table closes quietly when it goes: its owner's destruction step closed
// it with its events while the owner's handlers were still there.
TEnhTable::~TEnhTable() = default;

bool TEnhTable::GetSafeWrite() const { return FSafeWrite; }

namespace {

void CheckIntegerField(TField* Field) {
  if (Field && !IsIntegerFieldType(Field->DataType()))
    throw EDatabaseError(QStringLiteral("Only integer fields can be assigned to this property"));
}

}  // namespace

void AssignAutoIncrementOf(TField* Field, TDatabase* Database, const QString& TableName) {
  // A field that already holds a value keeps it, so a number taken on insert is not replaced at
  // post.
  if (!Field || !Field->IsNull()) return;
  auto* db = dynamic_cast<TEnhDatabase*>(Database);
  // A database other than TEnhDatabase has no provider, and the field then stays null.
  if (!db) return;
  Field->SetAsInteger(db->AutoIncrementProvider()->NextValue(TableName));
}

void TEnhTable::SetAutoIncrement(TField* Field) {
  CheckIntegerField(Field);
  FAutoIncrement = Field;
}

TOldRecord* TEnhTable::OldRecord() {
  // Made on first use and kept for the rest of the table's life.
  if (!FOldRecord) FOldRecord = std::make_unique<TOldRecord>(this);
  return FOldRecord.get();
}

void TEnhTable::SetCarryFields(const QString& Text) {
  // Example: "NAME;CITY" gives two names, each with an empty value slot until the next posted new
  // record.
  FCarryList = *SplitText(Text.trimmed(), QStringLiteral(";"));
  FCarryValues = QVariantList(FCarryList.size());
  FCarryFields = Text;
}

void TEnhTable::SaveCarryValues() {
  for (int i = 0; i < FCarryList.size(); ++i) {
    const TField* f = FieldByName(FCarryList[i]);
    // A null value is saved as an empty variant, which ApplyCarryValues then skips.
    FCarryValues[i] = f->IsNull() ? QVariant() : f->Value();
  }
}

void TEnhTable::ApplyCarryValues() {
  for (int i = 0; i < FCarryList.size(); ++i) {
    TField* f = FindField(FCarryList[i]);
    const QVariant& v = FCarryValues.value(i);
    // Missing fields, nulls and empty strings are skipped, so the new record keeps its own
    // defaults for them.
    if (f && !v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty())) f->SetValue(v);
  }
}

void TEnhTable::AssignAutoIncrement() { AssignAutoIncrementOf(FAutoIncrement, Database(), TableName()); }

void TEnhTable::BeforeOwnHandler(int index) {
  // These are set before the table's own handlers run. A new record sets the flag and an edit
  // clears it, so AfterPost saves carry values only after an inserted record.
  if (index == deAfterEdit) FIsNewRecord = false;
  if (index == deOnNewRecord) FIsNewRecord = true;
  // AfterPost and AfterDelete: the change is already on disk here, each post
  // and delete being one committed transaction.
}

void TEnhTable::AfterOwnHandler(int index) {
  switch (index) {
    case deBeforeClose:
      // A pending change is cancelled with its events before the table closes.
      if (State() == dsEdit || State() == dsInsert) Cancel();
      break;
    case deBeforePost:
      // Numbering at BeforePost spends a number only on rows that are actually posted. When
      // FAutoIncrementOnInsert has already filled the field at AfterInsert, this call keeps that
      // number because the field is no longer null.
      if (State() == dsInsert) AssignAutoIncrement();
      break;
    case deAfterInsert:
      if (FAutoIncrementOnInsert) AssignAutoIncrement();
      break;
    case deAfterPost:
      if (FIsNewRecord) SaveCarryValues();
      break;
    case deOnNewRecord:
      ApplyCarryValues();
      break;
    default:
      break;
  }
}

TEnhQuery::~TEnhQuery() = default;

void TEnhQuery::SetAutoIncrement(TField* Field) {
  CheckIntegerField(Field);
  FAutoIncrement = Field;
}

void TEnhQuery::AssignAutoIncrement() { AssignAutoIncrementOf(FAutoIncrement, Database(), FQryTableName); }

void TEnhQuery::AfterOwnHandler(int index) {
  // Queries follow the same two numbering points as tables, with FQryTableName as the counter key.
  if (index == deBeforePost && State() == dsInsert) AssignAutoIncrement();
  if (index == deAfterInsert && FAutoIncrementOnInsert) AssignAutoIncrement();
}

TEnhTable* CloneTable(TTable* Table) {
  // The source table owns the clone as its parent; if any step, Open included, throws, the clone
  // is deleted and the error is passed on.
  auto* clone = new TEnhTable(Table);
  try {
    if (Table->Database())
      clone->SetDatabase(Table->Database());
    else
      clone->SetDatabaseName(Table->DatabaseName());
    clone->SetTableName(Table->TableName());
    // Index field names take precedence over an index name, so the clone follows the source's
    // ordering.
    if (!Table->IndexFieldNames().isEmpty())
      clone->SetIndexFieldNames(Table->IndexFieldNames());
    else if (!Table->IndexName().isEmpty())
      clone->SetIndexName(Table->IndexName());
    clone->Open();
  } catch (...) {
    delete clone;
    throw;
  }
  return clone;
}

// ---------------------------------------------------------------------------
// Numbering

TCustomAutoIncrement::TCustomAutoIncrement(TDatabase* Database) : FDatabase(Database) {}

QString TCustomAutoIncrement::NormalizeTableName(const QString& TableName) const {
  // Example: "fdrawing.db" becomes "FDRAWING", and a name without a dot is only upper-cased.
  const QString upper = TableName.toUpper();
  const int dot = upper.indexOf(QLatin1Char('.'));
  return dot < 0 ? upper : upper.left(dot);
}

TStandardAutoIncrement::~TStandardAutoIncrement() {
  if (!FTable) return;
  try {
    // Errors from cancelling or closing are swallowed, because a destructor must not throw.
    if (FTable->State() == dsEdit || FTable->State() == dsInsert) FTable->Cancel();
    FTable->Close();
  } catch (...) {
  }
}

void TStandardAutoIncrement::Prepare() {
  // Prepared once; later calls reuse the table that is already open.
  if (FTable) return;
  auto table = std::make_unique<TTable>();
  table->SetDatabase(FDatabase);
  table->SetTableName(QStringLiteral("FAUTOINC"));
  // Made only when missing: a file that exists but does not open is
  // reported, never replaced (its counters are rebuilt by maintenance).
  if (!table->Exists()) CreateDataFile(*FDatabase, dfAutoInc);
  table->Open();
  FTable = std::move(table);
}

int TStandardAutoIncrement::NextValue(const QString& TableName) {
  Prepare();
  const QString key = NormalizeTableName(TableName);
  TTable* t = FTable.get();
  struct TGuard {
    TTable* Table;
    TDatabase* Database;
    ~TGuard() {
      try {
        if (Table->State() == dsEdit || Table->State() == dsInsert) Table->Cancel();
      } catch (...) {
      }
      // Being in the guard's destructor, the pending change is cancelled and lock retrying is
      // reset to 0 on both normal return and throw.
      SetSessionLockRetry(Database, 0);
    }
  } guard{t, FDatabase};
  // Lock retrying is switched on only for the span of this call.
  SetSessionLockRetry(FDatabase, 10);
  t->Refresh();  // rows other programs added meanwhile
  if (!t->FindKey({key})) {
    try {
      t->Append();
      t->FieldByName(QStringLiteral("TABLENAME"))->SetAsString(key);
      t->FieldByName(QStringLiteral("AUTOINC"))->SetAsInteger(0);
      t->Post();
    } catch (const EDatabaseError&) {
      // Another program made the row meanwhile.
      if (t->State() == dsInsert) t->Cancel();
    }
    // The table is refreshed again so the row is looked up on disk whichever program made it; if
    // it is still missing, creating it failed for another reason.
    t->Refresh();
    if (!t->FindKey({key})) throw EDatabaseError(QStringLiteral("Can not create AutoInc for table %s"), {key});
  }
  t->Edit();  // the record lock serializes the programs
  // The value is read as 64-bit, so a counter at INT32_MAX gives 2147483648 and is refused instead
  // of wrapping. A zero or negative counter restarts at 1; for example, a stored 41 gives 42.
  qint64 v = static_cast<qint64>(t->FieldByName(QStringLiteral("AUTOINC"))->AsLargeInt()) + 1;
  if (v <= 0) v = 1;
  if (v > INT32_MAX)
    throw EDatabaseError(QStringLiteral("The numbering of table %s has reached its limit"), {key});
  t->FieldByName(QStringLiteral("AUTOINC"))->SetAsInteger(static_cast<int>(v));
  t->Post();
  return static_cast<int>(v);
}

void TMsSqlAutoIncrement::Prepare() {
  if (FPrepared) return;
  // The driver must accept PrepareNumbering, and FAUTOINC is created when missing; both steps run
  // only once per provider.
  if (!FDatabase || !FDatabase->Driver().PrepareNumbering())
    throw EDatabaseError(QStringLiteral("Stored procedures are not supported by the driver %s"),
                         {GetDatabaseDriverName(FDatabase)});
  if (!FDatabase->TableExists(QStringLiteral("FAUTOINC"))) CreateDataFile(*FDatabase, dfAutoInc);
  FPrepared = true;
}

// Unlike the standard provider, this one keeps the extension: "fdrawing.db" becomes "FDRAWING.DB".
QString TMsSqlAutoIncrement::NormalizeTableName(const QString& TableName) const { return TableName.toUpper(); }

int TMsSqlAutoIncrement::Exec(const QString& Key, int Command) {
  Prepare();
  TQuery query;
  query.SetDatabase(FDatabase);
  query.SetSQLText(QStringLiteral("select spAutoInc(:TableName, :Command) as result"));
  query.ParamByName(QStringLiteral("TableName")).SetAsString(Key);
  query.ParamByName(QStringLiteral("Command")).SetAsInteger(Command);
  query.Open();
  // The result column of the single row returned by spAutoInc is the call's answer.
  return query.FieldByName(QStringLiteral("result"))->AsInteger();
}

int TMsSqlAutoIncrement::NextValue(const QString& TableName) {
  const QString key = NormalizeTableName(TableName);
  int r = -1;
  try {
    // Command 1 asks for the next number. An error or a negative result leads to one call with
    // command 0 and a single retry of command 1, which throws if the result is still negative.
    r = Exec(key, 1);
  } catch (const std::exception&) {
    r = -1;
  }
  if (r < 0) {
    Exec(key, 0);
    r = Exec(key, 1);
    if (r < 0) throw EDatabaseError(QStringLiteral("Error while geting the AutoIncField value"));
  }
  return r;
}

// ---------------------------------------------------------------------------
// Database

TEnhDatabase::TEnhDatabase(QObject* owner, TSession* session) : TDatabase(owner, session) {}

// The provider is freed first, while the database it points to still exists.
TEnhDatabase::~TEnhDatabase() { FProvider.reset(); }

TCustomAutoIncrement* TEnhDatabase::AutoIncrementProvider() {
  if (!FProvider) {
    const QString driver = GetDatabaseDriverName(this);
    // Driver names are compared without regard to case; every driver other than these two uses the
    // FAUTOINC table.
    if (driver.compare(QLatin1String("mssql"), Qt::CaseInsensitive) == 0 ||
        driver.compare(QLatin1String("POSTGRES"), Qt::CaseInsensitive) == 0)
      FProvider = std::make_unique<TMsSqlAutoIncrement>(this);
    else
      FProvider = std::make_unique<TStandardAutoIncrement>(this);
  }
  return FProvider.get();
}

std::unique_ptr<TEnhTable> TEnhDatabase::NewTable(const QString& TableName, bool Open) {
  auto table = std::make_unique<TEnhTable>();
  table->SetDatabase(this);
  table->SetTableName(TableName);
  if (Open) table->Open();
  return table;
}

std::unique_ptr<TEnhQuery> TEnhDatabase::NewQuery() {
  auto query = std::make_unique<TEnhQuery>();
  query->SetDatabase(this);
  return query;
}

QString TEnhDatabase::GetAliasPath() const { return Session()->GetAliasPath(AliasName()); }

QString GetDatabaseDriverName(TDatabase* Database) {
  if (!Database) return QString();
  // An explicit driver name takes precedence; otherwise the resolved one is returned.
  if (!Database->DriverName().isEmpty()) return Database->DriverName();
  return Database->ResolvedDriverName();
}

void SetSessionLockRetry(TDatabase* Database, int Wait) {
  // Does nothing when there is no database or the database has no session.
  if (Database && Database->Session()) Database->Session()->SetLockRetry(Wait);
}
