// The enhanced datasets on real SQLite files: the order in which the data
// module's handlers and the windows' listeners see the events, numbering,
// the old record, carried fields and clones.

#include <gtest/gtest.h>

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"
#include "tests/base/data/datatest.h"

namespace {

using datatest::DataTest;

// The order must match the event index used by both TraceOwn's array and TEnhDataSource::Events,
// so index i names the same event in both.
const char* const kEventNames[kEnhDataSetEventCount] = {
    "BeforeOpen", "AfterOpen",   "BeforeClose", "AfterClose",  "BeforeInsert", "AfterInsert",
    "BeforeEdit", "AfterEdit",   "BeforePost",  "AfterPost",   "BeforeCancel", "AfterCancel",
    "BeforeDelete", "AfterDelete", "BeforeScroll", "AfterScroll", "OnNewRecord",  "OnCalcFields"};

// Records the table's own handlers as "own:X" and each listener as "<tag>:X".
void TraceOwn(TDataSet* t, QStringList& trace) {
  // Each entry points at the handler member for event i. The lambdas keep trace by reference, so
  // trace must outlive any event the dataset still fires.
  TDataSetNotifyEvent* own[kEnhDataSetEventCount] = {
      &t->BeforeOpen,   &t->AfterOpen,   &t->BeforeClose,  &t->AfterClose,  &t->BeforeInsert, &t->AfterInsert,
      &t->BeforeEdit,   &t->AfterEdit,   &t->BeforePost,   &t->AfterPost,   &t->BeforeCancel, &t->AfterCancel,
      &t->BeforeDelete, &t->AfterDelete, &t->BeforeScroll, &t->AfterScroll, &t->OnNewRecord,  &t->OnCalcFields};
  for (int i = 0; i < kEnhDataSetEventCount; ++i)
    *own[i] = [&trace, i](TDataSet*) { trace << QStringLiteral("own:") + kEventNames[i]; };
}

void TraceListener(TEnhDataSource* ds, const QString& tag, QStringList& trace) {
  for (int i = 0; i < kEnhDataSetEventCount; ++i)
    ds->Events[i] = [&trace, tag, i](TDataSet*) { trace << tag + QLatin1Char(':') + kEventNames[i]; };
}

// Runs every test on both engines. When the base SetUp skipped, Db may be missing, so the table is
// not made.
class EnhTableTest : public testsupport::TOnBothEngines<DataTest> {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    if (IsSkipped()) return;
    // The tests open the table as FItems, so they rely on its name matching without the extension
    // and without regard to case.
    datatest::MakeTable(Db.get(), "FITEMS.DB", {{"Id", ftInteger, 0}, {"Name", ftString, 20}, {"Qty", ftFloat, 0}});
  }
};
TV_ON_BOTH_ENGINES(EnhTableTest);

TEST_P(EnhTableTest, ListenersFirstInBeforeEventsLastInAfterEvents) {
  QStringList trace;
  auto t = Table("FItems", false);
  TEnhDataSource a, b;
  a.SetDataSet(t.get());
  b.SetDataSet(t.get());
  TraceOwn(t.get(), trace);
  TraceListener(&a, "a", trace);
  TraceListener(&b, "b", trace);
  t->Open();
  // Before-events reach listeners first, in the order they attached, then the table's own handler.
  // After-events reach the own handler first.
  EXPECT_EQ(trace, (QStringList{"a:BeforeOpen", "b:BeforeOpen", "own:BeforeOpen", "own:AfterOpen", "a:AfterOpen",
                                "b:AfterOpen"}));
  trace.clear();
  t->Insert();
  t->FieldByName("Id")->SetAsInteger(1);
  t->Post();
  // Insert is wrapped by scroll events. OnNewRecord, an after-style event, reaches the own handler
  // before the listeners.
  EXPECT_EQ(trace, (QStringList{"a:BeforeInsert", "b:BeforeInsert", "own:BeforeInsert", "a:BeforeScroll",
                                "b:BeforeScroll", "own:BeforeScroll", "own:OnNewRecord", "a:OnNewRecord",
                                "b:OnNewRecord", "own:AfterInsert", "a:AfterInsert", "b:AfterInsert", "own:AfterScroll",
                                "a:AfterScroll", "b:AfterScroll", "a:BeforePost", "b:BeforePost", "own:BeforePost", "own:AfterPost", "a:AfterPost",
                                "b:AfterPost"}));
  trace.clear();
  t->Edit();
  t->FieldByName("Name")->SetAsString("x");
  t->Close();  // in edit state: the change is cancelled with its events first
  EXPECT_EQ(trace, (QStringList{"a:BeforeEdit", "b:BeforeEdit", "own:BeforeEdit", "own:AfterEdit", "a:AfterEdit",
                                "b:AfterEdit", "a:BeforeClose", "b:BeforeClose", "own:BeforeClose", "a:BeforeCancel",
                                "b:BeforeCancel", "own:BeforeCancel", "own:AfterCancel", "a:AfterCancel",
                                "b:AfterCancel", "own:AfterClose", "a:AfterClose", "b:AfterClose"}));
  trace.clear();
  t->Open();
  t->Delete();
  // Only the relative order is checked here, since delete also brings scroll events.
  EXPECT_TRUE(trace.contains("a:BeforeDelete"));
  EXPECT_LT(trace.indexOf("b:BeforeDelete"), trace.indexOf("own:BeforeDelete"));
  EXPECT_LT(trace.indexOf("own:AfterDelete"), trace.indexOf("a:AfterDelete"));
}

TEST_P(EnhTableTest, ARefusalInABeforeEventStopsTheOperation) {
  auto t = Table("FItems");
  TEnhDataSource window;
  window.SetDataSet(t.get());
  bool ownRan = false;
  t->BeforeInsert = [&ownRan](TDataSet*) { ownRan = true; };
  window.BeforeInsert = [](TDataSet*) { Abort(); };
  // A listener's Abort stops the insert before the table's own handler runs and leaves the table
  // browsing.
  EXPECT_THROW(t->Insert(), EAbort);
  EXPECT_FALSE(ownRan);
  EXPECT_EQ(t->State(), dsBrowse);
}

// The first listener frees the second during dispatch, so the second is never called. The third
// detaches itself, so it is called on the first insert only.
TEST_P(EnhTableTest, DispatchSurvivesListenersThatLeaveOrGo) {
  auto t = Table("FItems");
  auto first = std::make_unique<TEnhDataSource>();
  auto second = std::make_unique<TEnhDataSource>();
  TEnhDataSource third;
  for (TEnhDataSource* ds : {first.get(), second.get(), &third}) ds->SetDataSet(t.get());
  int thirdCalls = 0, secondCalls = 0;
  first->BeforeInsert = [&](TDataSet*) { second.reset(); };  // frees a listener mid-dispatch
  third.BeforeInsert = [&](TDataSet*) {
    ++thirdCalls;
    third.SetDataSet(nullptr);
  };
  if (second) second->BeforeInsert = [&](TDataSet*) { ++secondCalls; };
  t->Insert();
  t->Cancel();
  EXPECT_EQ(secondCalls, 0);
  EXPECT_EQ(thirdCalls, 1);
  t->Insert();
  t->Cancel();
  EXPECT_EQ(thirdCalls, 1);  // detached
}

TEST_P(EnhTableTest, ADataSourceMovesAndOutlivesItsDataSet) {
  datatest::MakeTable(Db.get(), "FOTHER.DB", {{"Id", ftInteger, 0}});
  auto t1 = Table("FItems");
  auto t2 = Table("FOther");
  TEnhDataSource ds;
  QStringList seen;
  // The dataset's Name() is prefixed to the table name.
  ds.BeforeInsert = [&seen](TDataSet* d) { seen << d->Name() + static_cast<TTable*>(d)->TableName(); };
  ds.SetDataSet(t1.get());
  ds.SetDataSet(t2.get());
  t1->Insert();
  t1->Cancel();
  t2->Insert();
  t2->Cancel();
  // SetDataSet moves the listener, so only the second table's insert reaches it.
  EXPECT_EQ(seen, QStringList{"FOther"});
  t2.reset();
  // Freeing the dataset clears the data source's link to it instead of leaving it dangling.
  EXPECT_EQ(ds.DataSet(), nullptr);
  ds.SetDataSet(t1.get());  // still usable
}

// With numbering on post, both BeforePost handlers see a null key, because the number is drawn
// after them.
TEST_P(EnhTableTest, NumberingOnPostSeesANullKeyUntilAfterTheHandlers) {
  auto t = Table("FItems");
  t->SetAutoIncrement(t->FieldByName("Id"));
  TEnhDataSource window;
  window.SetDataSet(t.get());
  QVariantList keysSeen;
  window.BeforePost = [&](TDataSet*) { keysSeen << t->FieldByName("Id")->Value(); };
  t->BeforePost = [&](TDataSet*) { keysSeen << t->FieldByName("Id")->Value(); };
  t->Append();
  t->FieldByName("Name")->SetAsString("a");
  t->Post();
  EXPECT_EQ(keysSeen, (QVariantList{QVariant(), QVariant()}));
  EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 1);
  t->Append();
  t->Post();
  EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 2);
  // A key given by hand is kept and draws nothing.
  t->Append();
  t->FieldByName("Id")->SetAsInteger(50);
  t->Post();
  t->Append();
  t->Post();
  // The hand-given 50 drew nothing, so the counter gives 3 after 1 and 2.
  EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 3);
}

// With numbering on insert, the key is drawn before AfterInsert reaches the listeners. A cancel
// does not return the number, so the next insert gets 2.
TEST_P(EnhTableTest, NumberingOnInsertBeforeTheListenersHearOfIt) {
  auto t = Table("FItems");
  t->SetAutoIncrement(t->FieldByName("Id"));
  t->SetAutoIncrementOnInsert(true);
  TEnhDataSource window;
  window.SetDataSet(t.get());
  QVariant seen;
  window.AfterInsert = [&](TDataSet*) { seen = t->FieldByName("Id")->Value(); };
  t->Insert();
  EXPECT_EQ(seen.toInt(), 1);
  t->Cancel();  // a cancelled record leaves a gap
  t->Insert();
  EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 2);
  t->Cancel();
}

// A rejected field leaves the previous numbered field in place, and nullptr switches numbering
// off.
TEST_P(EnhTableTest, OnlyIntegerFieldsNumber) {
  auto t = Table("FItems");
  t->SetAutoIncrement(t->FieldByName("Id"));
  try {
    t->SetAutoIncrement(t->FieldByName("Name"));
    FAIL() << "a string field was accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Only integer fields can be assigned to this property");
  }
  EXPECT_EQ(t->AutoIncrement(), t->FieldByName("Id"));
  t->SetAutoIncrement(nullptr);
  EXPECT_EQ(t->AutoIncrement(), nullptr);
}

TEST_P(EnhTableTest, NoRecordsAndIsNewRecord) {
  auto t = Table("FItems");
  EXPECT_TRUE(t->NoRecords());
  t->Append();
  EXPECT_TRUE(t->IsNewRecord());
  t->FieldByName("Id")->SetAsInteger(1);
  t->Post();
  // IsNewRecord stays true after posting and turns false only with the next Edit.
  EXPECT_TRUE(t->IsNewRecord());  // until the next edit
  EXPECT_FALSE(t->NoRecords());
  t->Edit();
  EXPECT_FALSE(t->IsNewRecord());
  t->Cancel();
}

// Refresh takes a snapshot of the stored values. A new record gives nulls, and an edited one keeps
// the stored value while the field changes. A calculated field has no stored value and is refused.
TEST_P(EnhTableTest, OldRecordKeepsTheStoredValues) {
  auto t = Table("FItems");
  t->Append();
  t->OldRecord()->Refresh();
  EXPECT_TRUE(t->OldRecord()->GetOldValue(t->FieldByName("Name")).isNull());
  t->FieldByName("Id")->SetAsInteger(1);
  t->FieldByName("Name")->SetAsString(QStringLiteral("Πλάκα"));
  t->Post();
  t->Edit();
  t->OldRecord()->Refresh();
  t->FieldByName("Name")->SetAsString(QStringLiteral("Δοκός"));
  EXPECT_EQ(t->OldRecord()->GetOldValue(t->FieldByName("Name")).toString(), QStringLiteral("Πλάκα"));
  EXPECT_TRUE(t->OldRecord()->GetOldValue(t->FieldByName("Qty")).isNull());
  t->Cancel();
  auto* calc = new TStringField(t.get());
  calc->SetFieldName("Calc");
  calc->SetFieldKind(fkCalculated);
  try {
    t->OldRecord()->GetOldValue(calc);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Getting value of wrong field type (Calc)");
  }
}

TEST_P(EnhTableTest, CarriedFieldsFillTheNextNewRecord) {
  auto t = Table("FItems");
  // The list is accepted with spaces around it. Only values from the posted record carry over, so
  // the null Qty stays null.
  t->SetCarryFields(" Name;Qty ");
  t->Append();
  EXPECT_TRUE(t->FieldByName("Name")->IsNull());  // nothing carried yet
  t->FieldByName("Id")->SetAsInteger(1);
  t->FieldByName("Name")->SetAsString("a");
  t->Post();
  t->Append();
  EXPECT_EQ(t->FieldByName("Name")->AsString(), "a");
  EXPECT_TRUE(t->FieldByName("Qty")->IsNull());
  t->Cancel();
}

// The clone copies the index field names and is owned by the table, so freeing the table frees it
// and the QPointer becomes null. Moving the clone does not move the user's cursor.
TEST_P(EnhTableTest, CloneIsASecondCursorOwnedByTheTable) {
  auto t = Table("FItems");
  t->SetIndexFieldNames("Name");
  QPointer<TEnhTable> clone = CloneTable(t.get());
  EXPECT_EQ(clone->parent(), t.get());
  EXPECT_EQ(clone->IndexFieldNames(), "Name");
  t->Append();
  t->FieldByName("Id")->SetAsInteger(7);
  t->Post();
  clone->Refresh();
  EXPECT_TRUE(clone->Locate("Id", 7));
  EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 7);  // the user's cursor did not move
  t.reset();
  EXPECT_TRUE(clone.isNull());
}

}  // namespace

namespace {

// On a client dataset, OnNewRecord reaches the own handler before the listener, while OnCalcFields
// reaches the listener first. The OnCalcFields set here replaces the traced one but still logs,
// and it fills Twice from Code: 21 gives 42.
TEST_P(EnhTableTest, ClientDatasetsTellTheirListenersOfNewRecordsAndCalculations) {
  TEnhClientDataset cds;
  cds.FieldDefs().Add("Code", ftInteger);
  auto* code = new TIntegerField(&cds);
  code->SetFieldName("Code");
  code->SetDataSet(&cds);
  auto* twice = new TIntegerField(&cds);
  twice->SetFieldName("Twice");
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(&cds);
  QStringList trace;
  TraceOwn(&cds, trace);
  cds.OnCalcFields = [&](TDataSet*) {
    trace << "own:OnCalcFields";
    if (!code->IsNull()) twice->SetAsInteger(code->AsInteger() * 2);
  };
  TEnhDataSource window;
  window.SetDataSet(&cds);
  TraceListener(&window, "w", trace);
  cds.CreateDataSet();
  trace.clear();
  cds.Append();
  code->SetAsInteger(21);
  cds.Post();
  EXPECT_EQ(twice->AsInteger(), 42);
  EXPECT_LT(trace.indexOf("own:OnNewRecord"), trace.indexOf("w:OnNewRecord"));
  EXPECT_LT(trace.indexOf("w:OnCalcFields"), trace.indexOf("own:OnCalcFields"));
  EXPECT_TRUE(trace.contains("w:AfterPost"));
  EXPECT_FALSE(cds.NoRecords());
}

// A query gets the same before/after order as a table. Closing it fires no cancel events, because
// a query was not editing.
TEST_P(EnhTableTest, QueriesTellTheirListenersAndClosingDoesNotCancel) {
  auto t = Table("FItems");
  datatest::AppendRowsForTest(t.get(), 3);
  QStringList trace;  // outlives the query, whose handlers write to it
  auto q = Db->NewQuery();
  q->SetSQLText("SELECT Id, Name FROM FItems ORDER BY Id");
  TEnhDataSource window;
  window.SetDataSet(q.get());
  TraceListener(&window, "w", trace);
  TraceOwn(q.get(), trace);
  q->Open();
  EXPECT_EQ(trace.mid(0, 4), (QStringList{"w:BeforeOpen", "own:BeforeOpen", "own:AfterOpen", "w:AfterOpen"}));
  q->Next();
  EXPECT_TRUE(trace.contains("w:AfterScroll"));
  trace.clear();
  q->Close();
  EXPECT_EQ(trace, (QStringList{"w:BeforeClose", "own:BeforeClose", "own:AfterClose", "w:AfterClose"}));
  try {
    q->SetAutoIncrement(nullptr);
    q->Open();
    // nullptr is accepted, but a string field is refused on a query as on a table.
    q->SetAutoIncrement(q->FieldByName("Name"));
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Only integer fields can be assigned to this property");
  }
}

}  // namespace

namespace {

// A data module whose table's handlers use the module's own members.
class TDmItems : public TDataModule {
 public:
  // The handlers reach Name and Log through this, so they only work while the module is alive. The
  // table is opened here, after both members are set.
  TDmItems(QObject* owner, TEnhDatabase* db, QStringList* log) : TDataModule(owner), Log(log) {
    tblItems = new TEnhTable(this);
    tblItems->SetDatabase(db);
    tblItems->SetTableName("FITEMS");
    tblItems->BeforeCancel = [this](TDataSet*) { *Log << Name + ":BeforeCancel"; };
    tblItems->AfterClose = [this](TDataSet*) { *Log << Name + ":AfterClose"; };
    tblItems->Open();
  }
  TEnhTable* tblItems;
  QString Name = QStringLiteral("items");
  QStringList* Log;
};

// Freeing the module cancels the pending insert while its handlers and members still exist, so
// BeforeCancel and AfterClose both log, and the row is never posted.
TEST_P(EnhTableTest, AModuleClosesItsTablesWhileItsHandlersAreThere) {
  QStringList log;
  auto* dm = CreateComponent<TDmItems>(nullptr, Db.get(), &log);
  dm->tblItems->Append();
  dm->tblItems->FieldByName("Id")->SetAsInteger(9);
  dm->Free();
  EXPECT_EQ(log, (QStringList{"items:BeforeCancel", "items:AfterClose"}));
  auto t = Table("FItems");
  EXPECT_TRUE(t->NoRecords());  // the pending insert was cancelled, not posted
}

}  // namespace
