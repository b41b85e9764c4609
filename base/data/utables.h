#pragma once
// The system's datasets and database: TEnhTable, TEnhQuery and
// TEnhClientDataset raise every dataset event on their attached
// TEnhDataSource listeners as well as on their own handlers (listeners
// first in the Before events and OnCalcFields, last in the After events and
// OnNewRecord); tables and queries number their AutoIncrement field through
// the database's record-numbering provider, which keeps the last number of
// each table in FAUTOINC.

#include <QPointer>
#include <memory>
#include <vector>

#include "platform/db/db.h"

class TEnhDataSource;
class TEnhTable;
class TEnhQuery;

// Index of each dataset event (the order of TEnhDataSource's events).
enum TEnhDataSetEvent {
  deBeforeOpen, deAfterOpen, deBeforeClose, deAfterClose, deBeforeInsert, deAfterInsert,
  deBeforeEdit, deAfterEdit, deBeforePost, deAfterPost, deBeforeCancel, deAfterCancel,
  deBeforeDelete, deAfterDelete, deBeforeScroll, deAfterScroll, deOnNewRecord, deOnCalcFields
};
constexpr int kEnhDataSetEventCount = 18;

// How a data source finds a dataset's listener list.
class IEnhDataSetListeners {
 public:
  virtual ~IEnhDataSetListeners() = default;
  virtual void AddListener(TEnhDataSource* Listener) = 0;
  virtual void RemoveListener(TEnhDataSource* Listener) = 0;
};

// The attached listeners of a dataset, notified in the order they came; a
// handler may detach or destroy a listener while the others are notified.
class TListenerList : public IEnhDataSetListeners {
 public:
  void AddListener(TEnhDataSource* Listener) override;
  void RemoveListener(TEnhDataSource* Listener) override;
  void NotifyListeners(int Index, TDataSet* Sender);
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  std::vector<QPointer<TEnhDataSource>> FItems;
};

// A data source publishing the eighteen dataset events, through which
// windows follow a data module's dataset without taking its handlers away.
class TEnhDataSource : public TDataSource {
 public:
  explicit TEnhDataSource(QObject* owner = nullptr);
  ~TEnhDataSource() override;
  void SetDataSet(TDataSet* dataSet) override;

  // The eighteen events, in the order of TEnhDataSetEvent.
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert;
  TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll, OnNewRecord, OnCalcFields;

  // The event of that index (TEnhDataSetEvent), for code that walks them all.
  TDataSetNotifyEvent& Event(int Index);
  // Events[Index]: the same, indexed like an array.
  class TEventIndex {
   public:
    explicit TEventIndex(TEnhDataSource* Owner) : FOwner(Owner) {}
    TDataSetNotifyEvent& operator[](int Index) const { return FOwner->Event(Index); }

   private:
    TEnhDataSource* FOwner;
  };
  const TEventIndex Events{this};
};

// The stored values of a table's current record as they were when Refresh
// was last called.
class TOldRecord {
 public:
  explicit TOldRecord(TEnhTable* Table);
  // Reads the current record as stored (nothing while inserting or on an empty table).
  void Refresh();
  // The stored value of a field (null when blank); a calculated or lookup
  // field raises "Getting value of wrong field type (%s)".
  QVariant GetOldValue(TField* Field) const;

 private:
  TEnhTable* FTable;
  QVariantList FValues;
};

// The listener dispatch of the eighteen events over a dataset class: the
// listeners hear the Before events and OnCalcFields before the dataset's own
// handler, the After events and OnNewRecord after it.
template <typename Base>
class TEnhDataSetT : public Base, public TListenerList {
 public:
  using Base::Base;
  bool NoRecords() const { return this->Bof() && this->Eof(); }

 protected:
  void DoBeforeOpen() override { Before(deBeforeOpen, [this] { Base::DoBeforeOpen(); }); }
  void DoAfterOpen() override { After(deAfterOpen, [this] { Base::DoAfterOpen(); }); }
  void DoBeforeClose() override { Before(deBeforeClose, [this] { Base::DoBeforeClose(); }); }
  void DoAfterClose() override { After(deAfterClose, [this] { Base::DoAfterClose(); }); }
  void DoBeforeInsert() override { Before(deBeforeInsert, [this] { Base::DoBeforeInsert(); }); }
  void DoAfterInsert() override { After(deAfterInsert, [this] { Base::DoAfterInsert(); }); }
  void DoBeforeEdit() override { Before(deBeforeEdit, [this] { Base::DoBeforeEdit(); }); }
  void DoAfterEdit() override { After(deAfterEdit, [this] { Base::DoAfterEdit(); }); }
  void DoBeforePost() override { Before(deBeforePost, [this] { Base::DoBeforePost(); }); }
  void DoAfterPost() override { After(deAfterPost, [this] { Base::DoAfterPost(); }); }
  void DoBeforeCancel() override { Before(deBeforeCancel, [this] { Base::DoBeforeCancel(); }); }
  void DoAfterCancel() override { After(deAfterCancel, [this] { Base::DoAfterCancel(); }); }
  void DoBeforeDelete() override { Before(deBeforeDelete, [this] { Base::DoBeforeDelete(); }); }
  void DoAfterDelete() override { After(deAfterDelete, [this] { Base::DoAfterDelete(); }); }
  void DoBeforeScroll() override { Before(deBeforeScroll, [this] { Base::DoBeforeScroll(); }); }
  void DoAfterScroll() override { After(deAfterScroll, [this] { Base::DoAfterScroll(); }); }
  void DoOnNewRecord() override { After(deOnNewRecord, [this] { Base::DoOnNewRecord(); }); }
  void DoOnCalcFields() override { Before(deOnCalcFields, [this] { Base::DoOnCalcFields(); }); }

  // Listeners, then the dataset's own handler (and what the class adds to it).
  template <typename F>
  void Before(int index, F own) {
    NotifyListeners(index, this);
    own();
    AfterOwnHandler(index);
  }
  // The dataset's own handler (and what the class adds to it), then the listeners.
  template <typename F>
  void After(int index, F own) {
    BeforeOwnHandler(index);
    own();
    AfterOwnHandler(index);
    NotifyListeners(index, this);
  }
  // What a class does around its own handler of an event.
  virtual void BeforeOwnHandler(int index) {}
  virtual void AfterOwnHandler(int index) {}
};

// Numbers a key field that is still null through the database's provider,
// when the database numbers (a key that has a value is never renumbered).
void AssignAutoIncrementOf(TField* Field, TDatabase* Database, const QString& TableName);

class TEnhTable : public TEnhDataSetT<TTable> {
 public:
  explicit TEnhTable(QObject* owner = nullptr);
  ~TEnhTable() override;

  // Fields whose values carry from one inserted record into the next new one ("A;B").
  const QString& CarryFields() const { return FCarryFields; }
  void SetCarryFields(const QString& Text);
  // Each post and delete is on disk before the After handlers run.
  bool SafeWrite() const { return FSafeWrite; }
  void SetSafeWrite(bool on) { FSafeWrite = on; }
  bool GetSafeWrite() const;
  TField* AutoIncrement() const { return FAutoIncrement; }
  // Only integer fields; raises "Only integer fields can be assigned to this property".
  void SetAutoIncrement(TField* Field);
  bool AutoIncrementOnInsert() const { return FAutoIncrementOnInsert; }
  void SetAutoIncrementOnInsert(bool on) { FAutoIncrementOnInsert = on; }
  TField* Neutral() const { return FNeutral; }
  void SetNeutral(TField* Field) { FNeutral = Field; }

  // True from a new record's initialisation until the dataset next enters edit state.
  bool IsNewRecord() const { return FIsNewRecord; }
  TOldRecord* OldRecord();
  void AssignAutoIncrement();

 protected:
  void BeforeOwnHandler(int index) override;
  void AfterOwnHandler(int index) override;

 private:
  void SaveCarryValues();
  void ApplyCarryValues();
  bool FSafeWrite = true;
  QPointer<TField> FAutoIncrement;
  bool FAutoIncrementOnInsert = false;
  QPointer<TField> FNeutral;
  bool FIsNewRecord = false;
  std::unique_ptr<TOldRecord> FOldRecord;
  QString FCarryFields;
  QStringList FCarryList;
  QVariantList FCarryValues;
};

// A query that numbers its AutoIncrement field under QryTableName.
class TEnhQuery : public TEnhDataSetT<TQuery> {
 public:
  using TEnhDataSetT<TQuery>::TEnhDataSetT;
  ~TEnhQuery() override;
  TField* AutoIncrement() const { return FAutoIncrement; }
  void SetAutoIncrement(TField* Field);
  bool AutoIncrementOnInsert() const { return FAutoIncrementOnInsert; }
  void SetAutoIncrementOnInsert(bool on) { FAutoIncrementOnInsert = on; }
  const QString& QryTableName() const { return FQryTableName; }
  void SetQryTableName(const QString& name) { FQryTableName = name; }
  void AssignAutoIncrement();

 protected:
  void AfterOwnHandler(int index) override;

 private:
  QPointer<TField> FAutoIncrement;
  bool FAutoIncrementOnInsert = false;
  QString FQryTableName;
};

class TEnhClientDataset : public TEnhDataSetT<TClientDataSet> {
 public:
  using TEnhDataSetT<TClientDataSet>::TEnhDataSetT;
};

// A second cursor on a table's file (same database, table and index),
// owned by that table and opened at once.
TEnhTable* CloneTable(TTable* Table);

// ---- record numbering ----

class TCustomAutoIncrement {
 public:
  TCustomAutoIncrement(TDatabase* Database);
  virtual ~TCustomAutoIncrement() = default;
  virtual void Prepare() = 0;
  virtual QString NormalizeTableName(const QString& TableName) const;
  virtual int NextValue(const QString& TableName) = 0;

 protected:
  QPointer<TDatabase> FDatabase;
};

// Numbers through the table FAUTOINC (TABLENAME, AUTOINC): the counter row
// is edited under its record lock, so programs sharing the folder never get
// the same number; a counter held by another program is waited for up to
// 10 seconds.
class TStandardAutoIncrement : public TCustomAutoIncrement {
 public:
  using TCustomAutoIncrement::TCustomAutoIncrement;
  ~TStandardAutoIncrement() override;
  void Prepare() override;
  int NextValue(const QString& TableName) override;

 private:
  std::unique_ptr<TTable> FTable;
};

// Numbers through the stored procedure spAutoInc of a database server
// (made by the driver when missing, on the counters of FAUTOINC).
class TMsSqlAutoIncrement : public TCustomAutoIncrement {
 public:
  using TCustomAutoIncrement::TCustomAutoIncrement;
  void Prepare() override;
  QString NormalizeTableName(const QString& TableName) const override;
  int NextValue(const QString& TableName) override;

 protected:
  // Runs spAutoInc(@TableName, @Command) and returns its result.
  virtual int Exec(const QString& Key, int Command);

 private:
  bool FPrepared = false;
};

class TEnhDatabase : public TDatabase {
 public:
  explicit TEnhDatabase(QObject* owner = nullptr, TSession* session = nullptr);
  ~TEnhDatabase() override;
  // The provider: a stored-procedure one for a server (the drivers "mssql"
  // and POSTGRES), else FAUTOINC.
  TCustomAutoIncrement* AutoIncrementProvider();
  // Lets the provider go with the table it keeps open (FAUTOINC); the next
  // number makes it again. File maintenance opens FAUTOINC exclusively.
  void ReleaseAutoIncrementProvider() { FProvider.reset(); }
  // A new table on this database (opened when Open); the caller frees it.
  std::unique_ptr<TEnhTable> NewTable(const QString& TableName, bool Open);
  // A new query on this database; the caller sets its SQL and frees it.
  std::unique_ptr<TEnhQuery> NewQuery();
  // The folder of the database's alias; empty when the alias is unknown.
  QString GetAliasPath() const;

 private:
  std::unique_ptr<TCustomAutoIncrement> FProvider;
};

QString GetDatabaseDriverName(TDatabase* Database);
// How long Edit and Delete wait for a record another program holds (seconds).
void SetSessionLockRetry(TDatabase* Database, int Wait);
