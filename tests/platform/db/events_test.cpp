// The class library's event sequences on a table, and what an exception in
// a Before event leaves behind.

#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

// Each test gets FItems with records 1 "one", 2 "two" and 3 "three" under a primary key on Id. T
// is a second, closed table object on the same file with a trace attached, so a test sees every
// event from its own Open on.
class EventsTest : public testsupport::TOnBothEngines<DbTest> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // If the store could not be made the base class has already skipped the test, so nothing more
    // is prepared.
    if (IsSkipped()) return;
    MakeTable(FDb.get(), QStringLiteral("FItems.DB"), {{"Id", ftInteger, 0, true}, {"Name", ftString, 20}},
              {{"", "Id", ixPrimary}});
    // A separate table object writes the seed rows and is closed, so T starts from the file's
    // contents alone.
    TTable* seed = Table(QStringLiteral("FItems"));
    AppendRows(seed, {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}, {3, QStringLiteral("three")}});
    seed->Close();
    T = Table(QStringLiteral("FItems"), false);
    Trace = std::make_unique<EventTrace>(T);
  }

 public:
  TField* F(const char* n) { return T->FieldByName(QString::fromLatin1(n)); }
  TTable* T = nullptr;
  std::unique_ptr<EventTrace> Trace;
};
TV_ON_BOTH_ENGINES(EventsTest);

// The cases run in sequence on the same T, and each starts from the state the one before left.
// Take before each act drops earlier events. After Last, Next already at the end fires only
// BeforeScroll. Moving off an edited record posts it, moving off an unmodified insert cancels it,
// and Close while editing posts nothing.
TEST_P(EventsTest, SequencesOfTheOperations) {
  const QStringList insert{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"};
  struct Case {
    const char* what;
    std::function<void(EventsTest*)> act;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {"open", [](EventsTest* t) { t->T->Open(); }, {"BeforeOpen", "AfterOpen", "AfterScroll"}},
      {"insert", [](EventsTest* t) { t->T->Insert(); }, insert},
      {"cancel insert", [](EventsTest* t) { t->T->Cancel(); }, {"BeforeCancel", "AfterCancel"}},
      {"append", [](EventsTest* t) { t->T->Append(); }, insert},
      {"post insert",
       [](EventsTest* t) {
         t->F("Id")->SetAsInteger(10);
         t->T->Post();
       },
       {"BeforePost", "AfterPost"}},
      {"edit", [](EventsTest* t) { t->T->Edit(); }, {"BeforeEdit", "AfterEdit"}},
      {"cancel", [](EventsTest* t) { t->T->Cancel(); }, {"BeforeCancel", "AfterCancel"}},
      {"next", [](EventsTest* t) { t->T->First(); t->Trace->Take(); t->T->Next(); }, {"BeforeScroll", "AfterScroll"}},
      {"next at end", [](EventsTest* t) { t->T->Last(); t->T->Next(); t->Trace->Take(); t->T->Next(); }, {"BeforeScroll"}},
      {"delete", [](EventsTest* t) { t->T->Delete(); }, {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {"edit then move posts",
       [](EventsTest* t) {
         t->T->First();
         t->T->Edit();
         t->F("Name")->SetAsString(QStringLiteral("uno"));
         t->Trace->Take();
         t->T->Next();
       },
       {"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
      {"unmodified insert then move cancels",
       [](EventsTest* t) {
         t->T->Insert();
         t->Trace->Take();
         t->T->First();
       },
       {"BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
      {"close while editing", [](EventsTest* t) { t->T->Edit(); t->Trace->Take(); t->T->Close(); }, {"BeforeClose", "AfterClose"}},
  };
  for (const Case& c : cases) {
    Trace->Take();
    c.act(this);
    EXPECT_EQ(Trace->Take(), c.expected) << c.what;
  }
  // Post added Id 10 as a fourth record, the delete removed one record again, and the move that
  // posted "uno" wrote that edit.
  T->Open();
  EXPECT_EQ(T->RecordCount(), 3) << "the delete and the insert both reached the file";
  EXPECT_TRUE(T->Locate(QStringLiteral("Name"), QStringLiteral("uno")));
}

// Edit on an empty table turns into an insert, with the full insert sequence including
// OnNewRecord. Closing in insert state then drops the record without any post events.
TEST_P(EventsTest, EditOnAnEmptyTableInserts) {
  T->Open();
  while (!T->IsEmpty()) T->Delete();
  Trace->Take();
  T->Edit();
  EXPECT_EQ(T->State(), dsInsert);
  EXPECT_EQ(Trace->Take(), (QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
  T->Close();
  EXPECT_EQ(Trace->Take(), (QStringList{"BeforeClose", "AfterClose"}));
  T->Open();
  EXPECT_TRUE(T->IsEmpty()) << "closing dropped the pending insert";
}

// A throwing Before event or OnNewRecord cancels its operation, leaving the state, the cursor
// position and the record count unchanged. Only AfterDelete, at the end, shows that an After event
// throws after the work is done.
TEST_P(EventsTest, ExceptionInABeforeEventLeavesTheStateAsItWas) {
  T->Open();
  T->Next();  // on record 2
  auto refuse = [](TDataSet*) { throw EDatabaseError(QStringLiteral("refused")); };

  T->BeforeInsert = refuse;
  EXPECT_THROW(T->Insert(), EDatabaseError);
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(T->RecordCount(), 3);
  T->BeforeInsert = nullptr;

  T->BeforeScroll = refuse;
  EXPECT_THROW(T->Next(), EDatabaseError);
  EXPECT_EQ(F("Id")->AsInteger(), 2);
  T->BeforeScroll = nullptr;

  // After BeforePost refuses, the dataset stays in edit with the changed value kept. Cancel brings
  // back the stored "two".
  T->Edit();
  F("Name")->SetAsString(QStringLiteral("changed"));
  T->BeforePost = refuse;
  EXPECT_THROW(T->Post(), EDatabaseError);
  EXPECT_EQ(T->State(), dsEdit);
  EXPECT_EQ(F("Name")->AsString(), QStringLiteral("changed"));
  T->BeforePost = nullptr;
  T->Cancel();
  EXPECT_EQ(F("Name")->AsString(), QStringLiteral("two"));

  T->BeforeDelete = refuse;
  EXPECT_THROW(T->Delete(), EDatabaseError);
  EXPECT_EQ(T->RecordCount(), 3);
  T->BeforeDelete = nullptr;

  T->OnNewRecord = refuse;
  EXPECT_THROW(T->Append(), EDatabaseError);
  EXPECT_EQ(T->State(), dsBrowse);
  T->OnNewRecord = nullptr;

  T->BeforeClose = refuse;
  EXPECT_THROW(T->Close(), EDatabaseError);
  EXPECT_TRUE(T->Active());
  T->BeforeClose = nullptr;

  // An After event's exception comes after the operation happened.
  T->AfterDelete = refuse;
  EXPECT_THROW(T->Delete(), EDatabaseError);
  T->AfterDelete = nullptr;
  // Refresh rereads the file. Two records remain because the delete finished before AfterDelete
  // threw.
  T->Refresh();
  EXPECT_EQ(T->RecordCount(), 2);
}

// OnSetText turns "good" into "GOOD", so validate and change both see GOOD. OnValidate runs before
// a value is stored, and its throw on "bad" keeps GOOD with no change event. The display flag of
// OnGetText separates DisplayText ("[") from Text ("<").
TEST_P(EventsTest, FieldEventsValidateChangeAndText) {
  T->Open();
  QStringList log;
  F("Name")->OnValidate = [&](TField* f) {
    log << QStringLiteral("validate ") + f->AsString();
    if (f->AsString() == u"bad") throw EDatabaseError(QStringLiteral("bad name"));
  };
  F("Name")->OnChange = [&](TField* f) { log << QStringLiteral("change ") + f->AsString(); };
  F("Name")->OnGetText = [](TField* f, QString& text, bool display) { text = (display ? QStringLiteral("[") : QStringLiteral("<")) + f->AsString(); };
  F("Name")->OnSetText = [](TField* f, const QString& text) { f->SetAsString(text.toUpper()); };
  T->Edit();
  F("Name")->SetText(QStringLiteral("good"));
  EXPECT_THROW(F("Name")->SetAsString(QStringLiteral("bad")), EDatabaseError);
  EXPECT_EQ(F("Name")->AsString(), QStringLiteral("GOOD")) << "a refused value is not kept";
  EXPECT_EQ(log, (QStringList{"validate GOOD", "change GOOD", "validate bad"}));
  EXPECT_EQ(F("Name")->DisplayText(), QStringLiteral("[GOOD"));
  EXPECT_EQ(F("Name")->Text(), QStringLiteral("<GOOD"));
  EXPECT_TRUE(T->Modified());
  T->Cancel();
  EXPECT_THROW(F("Name")->SetAsString(QStringLiteral("x")), EDatabaseError) << "not in edit state";
}

// A data link that writes down what it is told.
class RecordingLink : public TDataLink {
 public:
  QStringList Log;

 protected:
  void ActiveChanged() override { Log << QStringLiteral("active %1").arg(Active()); }
  void RecordChanged(TField* f) override { Log << QStringLiteral("record %1").arg(f ? f->FieldName() : QStringLiteral("-")); }
  void DataSetChanged() override { Log << QStringLiteral("changed"); }
  void DataSetScrolled(int d) override { Log << QStringLiteral("scrolled %1").arg(d); }
  void EditingChanged() override { Log << QStringLiteral("editing %1").arg(Editing()); }
  // The dataset asks for the control's pending value here before it posts; the value is written
  // into Name and then cleared so a later post does not repeat it.
  void UpdateData() override {
    Log << QStringLiteral("update");
    if (!Pending.isEmpty()) DataSet()->FieldByName(QStringLiteral("Name"))->SetAsString(Pending);
    Pending.clear();
  }
  // Dereferences f, so it expects a non-null pointer to a field pointer.
  void FocusControl(TField** f) override { Log << QStringLiteral("focus %1").arg((*f)->FieldName()); }

 public:
  QString Pending;
};

// Open activates the link and Next reports a one-record scroll. Link-requested editing enters
// edit, and Post pulls the pending value through UpdateData. Two moves made while the controls are
// disabled reach the link as a single change once they are enabled again.
TEST_P(EventsTest, DataLinksFollowTheDataset) {
  TDataSource src;
  src.SetDataSet(T);
  RecordingLink link;
  link.SetDataSource(&src);
  QStringList sourceLog;
  src.OnStateChange = [&](QObject*) { sourceLog << QStringLiteral("state %1").arg(int(src.State())); };
  T->Open();
  T->Next();
  EXPECT_TRUE(link.Edit()) << "editing requested puts the dataset into edit";
  link.Pending = QStringLiteral("from control");
  T->Post();  // the control's pending value arrives through UpdateData
  EXPECT_EQ(F("Name")->AsString(), QStringLiteral("from control"));
  T->DisableControls();
  T->Next();
  T->Prior();
  const int before = int(link.Log.size());
  T->EnableControls();
  EXPECT_EQ(link.Log.mid(before), QStringList{"changed"}) << "one change after the controls come back";
  F("Id")->FocusControl();
  T->Close();
  // The link's own UpdateData does not come back to it as a record change.
  EXPECT_EQ(link.Log, (QStringList{"active 1", "scrolled 1", "editing 1", "record -", "update", "editing 0", "changed", "changed", "focus Id", "active 0"}));
  EXPECT_EQ(sourceLog, (QStringList{"state 1", "state 2", "state 1", "state 0"}));
}

// Every data event reaches a data source's links, then its callbacks, then
// its Qt signal, so that item models and views can connect to a dataset.
TEST_P(EventsTest, ASourceSignalsEachDataEventAfterItsLinksAndCallbacks) {
  TDataSource src;
  RecordingLink link;
  link.SetDataSource(&src);
  QStringList log;
  const auto name = [](TField* f) { return f ? f->FieldName() : QStringLiteral("-"); };
  src.OnDataChange = [&](TDataSource*, TField* f) { log << QStringLiteral("callback data ") + name(f); };
  src.OnStateChange = [&](QObject*) { log << QStringLiteral("callback state"); };
  src.OnUpdateData = [&](QObject*) { log << QStringLiteral("callback update"); };
  QObject::connect(&src, &TDataSource::fieldChanged, [&](TField* f) { log << QStringLiteral("field ") + name(f); });
  QObject::connect(&src, &TDataSource::recordChanged, [&](TField* f) { log << QStringLiteral("record ") + name(f); });
  QObject::connect(&src, &TDataSource::dataSetChanged, [&] { log << QStringLiteral("changed"); });
  QObject::connect(&src, &TDataSource::dataSetScrolled, [&](int d) { log << QStringLiteral("scrolled %1").arg(d); });
  QObject::connect(&src, &TDataSource::layoutChanged, [&] { log << QStringLiteral("layout"); });
  QObject::connect(&src, &TDataSource::updateRecord, [&] { log << QStringLiteral("update"); });
  QObject::connect(&src, &TDataSource::checkBrowseMode, [&] { log << QStringLiteral("check"); });
  QObject::connect(&src, &TDataSource::focusControl, [&](TField** f) { log << QStringLiteral("focus ") + name(*f); });
  QObject::connect(&src, &TDataSource::stateChanged,
                   [&](TDataSetState st) { log << QStringLiteral("state %1").arg(int(st)); });
  // The source is attached to T only after every handler is connected, so Open's state change is
  // recorded. For each event the link hears first, then the source's callback, then its signal.
  src.SetDataSet(T);
  T->Open();
  EXPECT_EQ(log.join(QStringLiteral(", ")).toStdString(), "callback state, state 1");
  log.clear();
  link.Log.clear();
  T->Next();
  EXPECT_EQ(log.join(QStringLiteral(", ")).toStdString(), "check, callback data -, scrolled 1");
  EXPECT_EQ(link.Log, QStringList{"scrolled 1"}) << "the link hears it first";
  log.clear();
  T->Edit();
  F("Name")->SetAsString(QStringLiteral("new"));
  T->Post();
  EXPECT_EQ(log.join(QStringLiteral(", ")).toStdString(), "check, callback state, state 2, callback data -, record -, callback data Name, field Name, callback update, update, check, callback state, state 1, callback data -, changed");
  log.clear();
  F("Id")->FocusControl();
  F("Name")->SetVisible(false);
  T->DisableControls();
  T->Last();
  T->First();
  T->EnableControls();
  EXPECT_EQ(log.join(QStringLiteral(", ")).toStdString(), "focus Id, callback data -, layout, callback data -, changed")
      << "nothing while the controls are disabled, one change after";
  log.clear();
  // Disabling and re-enabling the source each report a state change. The Next in between reports
  // nothing, and Close reports the last change.
  src.SetEnabled(false);
  T->Next();
  src.SetEnabled(true);
  T->Close();
  EXPECT_EQ(log.join(QStringLiteral(", ")).toStdString(), "callback state, state 0, callback state, state 1, callback state, state 0")
      << "a disabled source passes state changes only";
}

}  // namespace

namespace {

// T becomes a detail of a master table through a data source on Id, so while the master is open it
// shows only the one matching record. Destroying the master clears the source's dataset and
// deactivates its link, and the detail then shows all three records.
TEST_P(EventsTest, ADatasetThatGoesLeavesItsLinksInactive) {
  auto master = std::make_unique<TTable>();
  master->SetDatabase(FDb.get());
  master->SetTableName(QStringLiteral("FItems"));
  master->Open();
  TDataSource src;
  src.SetDataSet(master.get());
  RecordingLink link;
  link.SetDataSource(&src);
  // The detail is given an index on Id before the link, so its records can be matched against the
  // master's Id.
  T->SetIndexFieldNames(QStringLiteral("Id"));
  T->SetMasterSource(&src);
  T->SetMasterFields(QStringLiteral("Id"));
  T->Open();
  EXPECT_EQ(T->RecordCount(), 1);
  master.reset();
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(src.DataSet(), nullptr);
  EXPECT_EQ(T->RecordCount(), 3) << "without its master the detail shows every record";
}

}  // namespace
