// The office server's driver when the network or the server misbehaves: a
// server that takes connections and never answers, a server stopped in the
// middle of a statement, a server that goes away and comes back on the same
// port, a session the server ended; and the sessions table, which keeps only
// the sessions that run.

#include <signal.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "platform/db/driver.h"
#include "platform/db/serverwait.h"
#include "tests/common/pgtestserver.h"
#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;
using testsupport::TServerPort;

namespace {

// Counts the ticks of a timer of the program's thread, and those that came
// while the program waited for the server (none should).
class TTicks {
 public:
  TTicks() {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      ++FCount;
      if (tvdb::ServerWaiting()) ++FInside;
    });
    FTimer.start(50);
  }
  int Count() const { return FCount; }
  int Inside() const { return FInside; }

 private:
  QTimer FTimer;
  int FCount = 0;
  int FInside = 0;
};

// Waits, the event loop left alone, until a timer is due: its turn comes
// with the next events then.
void AwaitDue(const QTimer& timer) {
  while (QAbstractEventDispatcher::instance()->remainingTime(timer.timerId()) > 0) QThread::msleep(2);
}

// Whether a timer that AwaitDue saw due has had a turn since, held by a
// wait for the server: it runs on, due again an interval later.
bool TurnCame(const QTimer& timer) {
  return QAbstractEventDispatcher::instance()->remainingTime(timer.timerId()) > 0;
}

// A call that comes inside the next wait for the server: it frees the
// table, then lets the server go on.
void FreeInsideTheWait(QObject& context, TTable* table, dbtest::TStopped& stopped) {
  QMetaObject::invokeMethod(
      &context,
      [table, &stopped] {
        delete table;
        stopped.Resume();
      },
      Qt::QueuedConnection);
}

class PgFaultsTest : public ::testing::Test {
 protected:
  // A server of the test program's own, which the test may restart.
  virtual bool OwnServer() const { return false; }
  void SetUp() override {
    QString why;
    FServer = OwnServer() ? testsupport::TPgTestServer::Own(&why) : testsupport::TPgTestServer::Get(&why);
    if (!FServer) GTEST_SKIP() << why.toStdString();
    FParams = FServer->NewSchema();
  }
  void TearDown() override {
    FTables.clear();
    if (FServer) FServer->DropSchema(FParams);
  }
  // A program's database on the test schema, in a session of its own whose
  // user is `user`, reached through `port` (the server's socket without it),
  // waiting at most five seconds (`timeout`) for the server (a loaded
  // machine may take two just to log in).
  std::unique_ptr<TDatabase> Connect(const QString& user, TServerPort* port = nullptr, int timeout = 5) {
    QStringList params = FParams;
    if (port) {
      params.removeIf([](const QString& p) { return p.startsWith(QLatin1String("HOST=")) || p.startsWith(QLatin1String("PORT=")); });
      params << QStringLiteral("HOST=127.0.0.1") << QStringLiteral("PORT=%1").arg(port->Port())
             << QStringLiteral("SSLMODE=disable");
    }
    params << QStringLiteral("TIMEOUT=%1").arg(timeout);
    FSessions.push_back(std::make_unique<TSession>());
    FSessions.back()->SetUserName(user);
    auto db = std::make_unique<TDatabase>(nullptr, FSessions.back().get());
    db->SetDatabaseName(UniqueName("faults"));
    db->SetDriverName(QStringLiteral("POSTGRES"));
    db->SetParams(params);
    db->Open();
    return db;
  }
  TTable* Table(TDatabase* db) {
    auto t = std::make_unique<TTable>();
    t->SetDatabase(db);
    t->SetTableName(QStringLiteral("FDrGroup"));
    t->Open();
    FTables.push_back(std::move(t));
    return FTables.back().get();
  }
  void MakeGroups(TDatabase* db) {
    MakeTable(db, QStringLiteral("FDrGroup.db"), {{"GrId", ftInteger, 0, true}, {"Description", ftString, 60}},
              {{"", "GrId", ixPrimary}});
    auto t = std::make_unique<TTable>();
    t->SetDatabase(db);
    t->SetTableName(QStringLiteral("FDrGroup"));
    t->Open();
    AppendRows(t.get(), {{1, QStringLiteral("πρώτη")}, {2, QStringLiteral("δεύτερη")}, {3, QStringLiteral("τρίτη")}});
  }
  // The groups made by a session of their own, which ends.
  void MakeGroupsApart() {
    std::unique_ptr<TDatabase> setup = Connect(QStringLiteral("Νίκος"));
    MakeGroups(setup.get());
  }
  // Another program's user changes a group's description and ends.
  void ChangeApart(int grId, const QString& user, const QString& description) {
    std::unique_ptr<TDatabase> other = Connect(user);
    TTable theirs;
    theirs.SetDatabase(other.get());
    theirs.SetTableName(QStringLiteral("FDrGroup"));
    theirs.Open();
    ASSERT_TRUE(theirs.Locate(QStringLiteral("GrId"), grId));
    theirs.Edit();
    theirs.FieldByName(QStringLiteral("Description"))->SetAsString(description);
    theirs.Post();
  }
  // The groups' descriptions as stored now, in key order.
  QStringList Stored() {
    std::unique_ptr<TDatabase> reader = Connect(QStringLiteral("αναγνώστης"));
    TTable* t = Table(reader.get());
    QStringList out;
    for (t->First(); !t->Eof(); t->Next())
      out << QStringLiteral("%1 %2").arg(t->FieldByName(QStringLiteral("GrId"))->AsInteger())
                 .arg(t->FieldByName(QStringLiteral("Description"))->AsString());
    t->Close();
    return out;
  }
  QString ServerSocket() const { return FServer->SocketFolder() + QStringLiteral("/.s.PGSQL.5432"); }
  static qint64 BackendPid(TDatabase* db) { return db->Locks().SessionId().mid(3).toLongLong(); }
  // The pids the sessions table lists, as a program of its own reads them.
  QList<qint64> SessionRows(TDatabase* db) {
    TQuery q;
    q.SetDatabase(db);
    q.SetSQLText(QStringLiteral("SELECT pid FROM tv_sessions ORDER BY pid"));
    q.Open();
    QList<qint64> pids;
    for (; !q.Eof(); q.Next()) pids << q.Fields(0)->AsLargeInt();
    return pids;
  }
  // Ends a server session from outside and waits until the server has let it go.
  void EndSession(qint64 pid) {
    FServer->Exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    auto watcher = std::make_unique<TDatabase>();
    watcher->SetDatabaseName(UniqueName("watch"));
    watcher->SetDriverName(QStringLiteral("POSTGRES"));
    watcher->SetParams(FParams);
    watcher->Open();
    for (int i = 0; i < 200; ++i) {
      TQuery q;
      q.SetDatabase(watcher.get());
      q.SetSQLText(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid));
      q.Open();
      if (q.Fields(0)->AsInteger() == 0) return;
      QThread::msleep(25);
    }
    ADD_FAILURE() << "the session did not end";
  }

  testsupport::TPgTestServer* FServer = nullptr;
  QStringList FParams;
  std::vector<std::unique_ptr<TSession>> FSessions;
  std::vector<std::unique_ptr<TTable>> FTables;
};

}  // namespace

TEST(PgServerFaults, AServerThatTakesTheConnectionAndNeverAnswersFailsTheOpenWithinTheBound) {
  TServerPort deaf;
  TDatabase db;
  db.SetDriverName(QStringLiteral("POSTGRES"));
  db.SetParams({QStringLiteral("HOST=127.0.0.1"), QStringLiteral("PORT=%1").arg(deaf.Port()),
                QStringLiteral("DATABASE=tavrimeko"), QStringLiteral("USER=nikos"), QStringLiteral("TIMEOUT=2")});
  TTicks ticks;
  QElapsedTimer clock;
  clock.start();
  try {
    db.Open();
    FAIL() << "a server that never answers was taken";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::ServerNoAnswer);
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Ο διακομιστής 127.0.0.1:%1/tavrimeko δεν απαντά").arg(deaf.Port())))
        << e.Message().toStdString();
  }
  EXPECT_GE(clock.elapsed(), 1500);
  EXPECT_LT(clock.elapsed(), 10000) << "the bound holds";
  EXPECT_EQ(ticks.Inside(), 0) << "the program's timers wait for the end of the wait";
  QCoreApplication::processEvents();
  EXPECT_GE(ticks.Count(), 1) << "their turn comes after it";
  EXPECT_FALSE(db.Connected());
}

TEST_F(PgFaultsTest, AServerStoppedDuringAStatementFailsItWithinTheBoundAndTheNextActionGoesOn) {
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  MakeGroups(db.get());
  TTable* t = Table(db.get());
  ASSERT_TRUE(t->Locate(QStringLiteral("GrId"), 2));
  // Only this session's server process stops: the test server's postmaster
  // serves the other tests running beside this one.
  {
    TTicks ticks;
    QElapsedTimer clock;
    clock.start();
    dbtest::TStopped stopped({BackendPid(db.get())});
    try {
      t->Refresh();
      FAIL() << "a stopped server answered";
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), DbiErr::ServerNoAnswer);
      EXPECT_TRUE(e.Message().contains(QStringLiteral("δεν απαντά"))) << e.Message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 20000) << "the bound holds";
    EXPECT_EQ(ticks.Inside(), 0) << "the program's timers wait for the end of the wait";
    QCoreApplication::processEvents();
    EXPECT_GE(ticks.Count(), 1) << "their turn comes after it";
  }
  // The dataset keeps what it had.
  EXPECT_TRUE(t->Active());
  EXPECT_EQ(t->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("δεύτερη"));
  // The server back, the next action connects again and goes on.
  t->Refresh();
  t->Edit();
  t->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("μετά"));
  t->Post();
  std::unique_ptr<TDatabase> other = Connect(QStringLiteral("Μαρία"));
  TTable* theirs = Table(other.get());
  ASSERT_TRUE(theirs->Locate(QStringLiteral("GrId"), 2));
  EXPECT_EQ(theirs->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("μετά"));
}

TEST_F(PgFaultsTest, AServerThatWentAwayIsUsedAgainOnceBackAndTheEditedRecordPostsThen) {
  MakeGroupsApart();
  TServerPort port(ServerSocket());
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"), &port);
  TTable* t = Table(db.get());
  ASSERT_TRUE(t->Locate(QStringLiteral("GrId"), 3));
  t->Edit();
  t->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("γραμμένη όσο έλειπε"));
  port.Stop();
  // Away: the post says so, and the record stays in its window to be posted again.
  try {
    t->Post();
    FAIL() << "posted with the server away";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::ConnectionLost);
    const QStringList lines = e.Message().split(u'\n');
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Η σύνδεση με τον διακομιστή 127.0.0.1:%1/tvtest χάθηκε").arg(port.Port())))
        << e.Message().toStdString();
    ASSERT_EQ(lines.size(), 2) << e.Message().toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Κανένας διακομιστής δεν δέχεται συνδέσεις σε αυτή τη διεύθυνση και θύρα: ο "
                                       "διακομιστής δεν λειτουργεί, ή ακούει σε άλλη θύρα ή μόνο τοπικά."));
  }
  EXPECT_EQ(t->State(), dsEdit);
  EXPECT_EQ(t->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("γραμμένη όσο έλειπε"));
  // Back on the same port: the next action connects again, with the record's lock.
  port.Start();
  std::unique_ptr<TDatabase> other = Connect(QStringLiteral("Μαρία"));
  TTable* theirs = Table(other.get());
  ASSERT_TRUE(theirs->Locate(QStringLiteral("GrId"), 3));
  TTable* mine = Table(db.get());
  EXPECT_EQ(mine->RecordCount(), 3) << "an action after the return works";
  try {
    theirs->Edit();
    FAIL() << "the lock was not taken again";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::RecLocked);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Νίκος"))) << e.Message().toStdString();
  }
  t->Post();
  theirs->Refresh();
  ASSERT_TRUE(theirs->Locate(QStringLiteral("GrId"), 3));
  EXPECT_EQ(theirs->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("γραμμένη όσο έλειπε"));
}

TEST_F(PgFaultsTest, ASessionTheServerEndedIsMadeAgainByTheNextActionWithItsLocksAndName) {
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  MakeGroups(db.get());
  TTable* t = Table(db.get());
  ASSERT_TRUE(t->Locate(QStringLiteral("GrId"), 1));
  t->Edit();
  EndSession(BackendPid(db.get()));
  // The next action of the program: another table's look at the rows.
  TTable* second = Table(db.get());
  EXPECT_EQ(second->RecordCount(), 3);
  std::unique_ptr<TDatabase> other = Connect(QStringLiteral("Μαρία"));
  TTable* theirs = Table(other.get());
  try {
    theirs->Edit();
    FAIL() << "the lock was not taken again";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::RecLocked);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Νίκος"))) << e.Message().toStdString();
  }
  t->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("ξανά"));
  t->Post();
  theirs->Refresh();
  EXPECT_EQ(theirs->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("ξανά"));
}

TEST_F(PgFaultsTest, ATransactionTheLostConnectionCutOffIsLostAsAWhole) {
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  MakeGroups(db.get());
  TTable* t = Table(db.get());
  db->StartTransaction();
  t->Append();
  t->FieldByName(QStringLiteral("GrId"))->SetAsInteger(4);
  t->Post();
  EndSession(BackendPid(db.get()));
  t->Append();
  t->FieldByName(QStringLiteral("GrId"))->SetAsInteger(5);
  EXPECT_EQ(EngineCode([&] { t->Post(); }), DbiErr::ConnectionLost) << "no half of it goes on a new connection";
  t->Cancel();
  EXPECT_EQ(EngineCode([&] { db->Commit(); }), DbiErr::ConnectionLost);
  EXPECT_FALSE(db->InTransaction());
  t->Refresh();
  EXPECT_EQ(t->RecordCount(), 3) << "nothing of it was kept";
}

TEST_F(PgFaultsTest, TheSessionsTableKeepsOnlyTheSessionsThatRun) {
  std::unique_ptr<TDatabase> first = Connect(QStringLiteral("Νίκος"));
  std::unique_ptr<TDatabase> second = Connect(QStringLiteral("Μαρία"));
  const qint64 firstPid = BackendPid(first.get()), secondPid = BackendPid(second.get());
  EXPECT_TRUE(SessionRows(second.get()).contains(firstPid));
  // A normal end takes its row away.
  first->Close();
  EXPECT_FALSE(SessionRows(second.get()).contains(firstPid));
  // A session that died leaves its row, which the next start drops.
  EndSession(secondPid);
  second.reset();
  std::unique_ptr<TDatabase> third = Connect(QStringLiteral("Ελένη"));
  EXPECT_EQ(SessionRows(third.get()), QList<qint64>{BackendPid(third.get())});
}

// ---- nothing used again while it waits ----

// Makes FDrGroup with `count` rows, numbered from 1.
void MakeManyGroups(TDatabase* db, int count) {
  MakeTable(db, QStringLiteral("FDrGroup.db"), {{"GrId", ftInteger, 0, true}, {"Description", ftString, 60}},
            {{"", "GrId", ixPrimary}});
  TTable t;
  t.SetDatabase(db);
  t.SetTableName(QStringLiteral("FDrGroup"));
  t.Open();
  db->StartTransaction();
  for (int i = 1; i <= count; ++i) {
    t.Append();
    t.FieldByName(QStringLiteral("GrId"))->SetAsInteger(i);
    t.FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("ομάδα %1").arg(i));
    t.Post();
  }
  db->Commit();
}

TEST_F(PgFaultsTest, ATimersWorkDuringAWalkOnAStoppedServerComesAfterTheWaitAndTheTableStaysWhole) {
  std::unique_ptr<TDatabase> setup = Connect(QStringLiteral("Νίκος"));
  MakeManyGroups(setup.get(), 200);
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  TTable* t = Table(db.get());
  // The timer moves the cursor the walk goes through and reads the table anew.
  bool ran = false, ranInside = false, walked = false, ranAfterWalk = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ran = true;
    ranInside = tvdb::ServerWaiting();
    ranAfterWalk = walked;
    t->Locate(QStringLiteral("GrId"), 150);
    t->Refresh();
  });
  TWaits waits;
  std::set<int> seen;
  int steps = 0;
  {
    dbtest::TStopped stopped({BackendPid(db.get())});
    timer.start(200);
    AwaitDue(timer);
    // The server goes on once the timer's turn has come during the wait.
    dbtest::TResumeWhen resume(stopped, [&] { return TurnCame(timer); });
    for (t->First(); !t->Eof(); t->Next()) {
      seen.insert(t->FieldByName(QStringLiteral("GrId"))->AsInteger());
      ++steps;
    }
    walked = true;
  }
  ASSERT_GT(TWaits::Count(), 0) << "the walk waited for the stopped server";
  EXPECT_FALSE(ran) << "the timer's turn waits for the event loop";
  EXPECT_EQ(steps, 200);
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(t->RecordCount(), 200);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(ranInside);
  EXPECT_TRUE(ranAfterWalk);
  EXPECT_EQ(t->RecordCount(), 200) << "no record kept twice";
  EXPECT_EQ(t->FieldByName(QStringLiteral("GrId"))->AsInteger(), 150);
}

TEST_F(PgFaultsTest, ATableFreedOrClosedByATimerDuringItsOwnWaitGoesOnlyAfterIt) {
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  MakeManyGroups(db.get(), 60);
  // Freed outright, given to deleteLater, and its window closed: each waits.
  auto* freed = new TTable;
  freed->SetDatabase(db.get());
  freed->SetTableName(QStringLiteral("FDrGroup"));
  freed->Open();
  QPointer<TTable> watch(freed);
  auto* later = new TTable;
  later->SetDatabase(db.get());
  later->SetTableName(QStringLiteral("FDrGroup"));
  later->Open();
  QPointer<TTable> watchLater(later);
  QTimer timer, laterTimer;
  timer.setSingleShot(true);
  laterTimer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] { delete freed; });
  QObject::connect(&laterTimer, &QTimer::timeout, [&] { later->deleteLater(); });
  TWaits waits;
  {
    dbtest::TStopped stopped({BackendPid(db.get())});
    timer.start(150);
    laterTimer.start(100);
    AwaitDue(timer);
    AwaitDue(laterTimer);
    dbtest::TResumeWhen resume(stopped, [&] { return TurnCame(timer) && TurnCame(laterTimer); });
    freed->Refresh();
    // Still there when the wait is over: the rest of the read used it.
    ASSERT_TRUE(watch);
    EXPECT_EQ(freed->RecordCount(), 60);
    freed->Last();
    EXPECT_EQ(freed->FieldByName(QStringLiteral("GrId"))->AsInteger(), 60);
  }
  ASSERT_GT(TWaits::Count(), 0);
  EXPECT_TRUE(watchLater) << "deleteLater waits for the end of the wait";
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(watch);
  EXPECT_FALSE(watchLater);
  // The connection goes on.
  EXPECT_EQ(Table(db.get())->RecordCount(), 60);
}

TEST_F(PgFaultsTest, ATableAQueuedCallFreesDuringItsOwnWaitIsNotTouchedAfterAndItsLockGoesWithTheWait) {
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  MakeManyGroups(db.get(), 60);
  // Each work that waits: a post, a read of the rows, an edit, a cancel.
  const struct {
    const char* Name;
    std::function<void(TTable*)> Work;
  } works[] = {
      {"post",
       [](TTable* t) {
         t->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("χάθηκε"));
         t->Post();
       }},
      {"read", [](TTable* t) { t->Refresh(); }},
      {"edit", [](TTable* t) {
         t->Cancel();
         t->Next();
         t->Edit();
       }},
      {"cancel", [](TTable* t) { t->Cancel(); }},
  };
  for (const auto& w : works) {
    auto* t = new TTable;
    t->SetDatabase(db.get());
    t->SetTableName(QStringLiteral("FDrGroup"));
    t->Open();
    ASSERT_TRUE(t->Locate(QStringLiteral("GrId"), 5));
    t->Edit();
    QPointer<TTable> watch(t);
    TWaits waits;
    bool aborted = false;
    {
      dbtest::TStopped stopped({BackendPid(db.get())});
      QObject context;
      FreeInsideTheWait(context, t, stopped);
      try {
        w.Work(t);
      } catch (const EAbort&) {
        aborted = true;
      }
    }
    ASSERT_GT(TWaits::Count(), 0) << w.Name;
    EXPECT_FALSE(watch) << w.Name << ": freed by the queued call";
    EXPECT_TRUE(aborted) << w.Name << ": the work stops without a word, the table being gone";
    // Its lock went once the wait was over: another program edits the record.
    std::unique_ptr<TDatabase> other = Connect(QStringLiteral("Μαρία"));
    TTable* theirs = Table(other.get());
    ASSERT_TRUE(theirs->Locate(QStringLiteral("GrId"), 5));
    EXPECT_EQ(EngineCode([&] { theirs->Edit(); }), 0) << w.Name;
    theirs->Cancel();
    // The connection goes on.
    EXPECT_EQ(Table(db.get())->RecordCount(), 60) << w.Name;
  }
  EXPECT_EQ(Stored().value(4), QStringLiteral("5 ομάδα 5")) << "the post that was on its way stands or not, whole";
}

TEST_F(PgFaultsTest, AHeldTurnOfATimerStoppedOrStartedAgainDuringTheWaitIsDroppedAndAnotherTimersComesAfter) {
  std::unique_ptr<TDatabase> setup = Connect(QStringLiteral("Νίκος"));
  MakeManyGroups(setup.get(), 200);
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  TTable* t = Table(db.get());
  // Each timer's turn comes during the wait; one goes on, one is started
  // again with its interval, one is stopped, both by a call that another
  // thread queues while the program waits.
  QTimer kept, restarted, stopped;
  int keptTurns = 0, stoppedTurns = 0;
  QElapsedTimer sinceRestart;
  qint64 restartedTurnAfter = -1;
  QObject::connect(&kept, &QTimer::timeout, [&] { ++keptTurns; });
  QObject::connect(&stopped, &QTimer::timeout, [&] { ++stoppedTurns; });
  QObject::connect(&restarted, &QTimer::timeout, [&] {
    if (sinceRestart.isValid() && restartedTurnAfter < 0) restartedTurnAfter = sinceRestart.elapsed();
  });
  restarted.setSingleShot(true);
  TWaits waits;
  {
    dbtest::TStopped hung({BackendPid(db.get())});
    kept.start(300);
    restarted.start(800);
    stopped.start(300);
    for (const QTimer* timer : {&kept, &restarted, &stopped}) AwaitDue(*timer);
    // Once each timer's turn has come during the wait (the restarted one's a
    // while before its restart, or its turn would be due when it is again),
    // a queued call starts one again and stops another, and the server goes on.
    dbtest::TResumeWhen resume(hung, [&] {
      const bool turns = TurnCame(kept) && TurnCame(stopped) && TurnCame(restarted) &&
                         QAbstractEventDispatcher::instance()->remainingTime(restarted.timerId()) < 780;
      if (!turns) return false;
      restarted.start();
      sinceRestart.start();
      stopped.stop();
      return true;
    });
    t->Last();
    EXPECT_EQ(t->FieldByName(QStringLiteral("GrId"))->AsInteger(), 200);
  }
  ASSERT_GT(TWaits::Count(), 0);
  ASSERT_TRUE(sinceRestart.isValid()) << "the restart came during the wait";
  EXPECT_EQ(keptTurns, 0);
  QCoreApplication::processEvents();
  EXPECT_GE(keptTurns, 1) << "a timer that went on gets its turn after the wait";
  EXPECT_EQ(restartedTurnAfter, -1) << "the turn held from before its restart is not its own";
  // The restarted timer's own turn comes a whole interval after its start.
  for (int i = 0; i < 400 && restartedTurnAfter < 0; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  EXPECT_GE(restartedTurnAfter, 750);
  EXPECT_EQ(stoppedTurns, 0) << "a stopped timer has no turn";
}

TEST_F(PgFaultsTest, WorkBegunDuringAWaitIsRefusedInGreekAndPaintingReadsNothingFromTheServer) {
  std::unique_ptr<TDatabase> setup = Connect(QStringLiteral("Νίκος"));
  MakeManyGroups(setup.get(), 200);
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  TTable* t = Table(db.get());
  TTable* other = Table(db.get());
  const qint64 pid = BackendPid(db.get());
  // A queued call runs inside the wait (as painting does): what it begins
  // on the waiting table, on another table of the connection, or on the
  // connection itself is refused; a row painted meanwhile reads empty.
  QStringList refused;
  bool inside = false;
  QVariant painted = QStringLiteral("unread");
  auto refusal = [&](const std::function<void()>& work) {
    try {
      work();
      refused << QStringLiteral("done");
    } catch (const EDBEngineError& e) {
      refused << (e.ErrorCode() == DbiErr::ServerBusy ? e.Message() : QStringLiteral("other: ") + e.Message());
    }
  };
  TWaits waits;
  {
    dbtest::TStopped stopped({BackendPid(db.get())});
    // The server goes on once the call has done its part.
    QObject context;
    QMetaObject::invokeMethod(
        &context,
        [&] {
          inside = tvdb::ServerWaiting();
          refusal([&] { t->Locate(QStringLiteral("GrId"), 120); });
          refusal([&] { other->Refresh(); });
          refusal([&] { t->Delete(); });
          refusal([&] { db->Driver().TableExists(t->FileName()); });
          painted = t->RowValue(t->RecordCount() - 1, t->FieldByName(QStringLiteral("Description")));
          stopped.Resume();
        },
        Qt::QueuedConnection);
    t->Last();
    EXPECT_EQ(t->FieldByName(QStringLiteral("GrId"))->AsInteger(), 200);
  }
  ASSERT_GT(TWaits::Count(), 0);
  EXPECT_TRUE(inside);
  ASSERT_EQ(refused.size(), 4) << refused.join(u'|').toStdString();
  for (const QString& text : refused)
    EXPECT_TRUE(text.startsWith(QStringLiteral("Η εργασία δεν έγινε: το πρόγραμμα περιμένει ακόμα την απάντηση"))) << text.toStdString();
  EXPECT_TRUE(painted.isNull()) << "an unread row paints empty, read from nowhere";
  // The waiting walk went on as it was, on the one connection.
  EXPECT_EQ(t->FieldByName(QStringLiteral("GrId"))->AsInteger(), 200);
  EXPECT_EQ(t->RecordCount(), 200);
  other->Refresh();
  EXPECT_EQ(other->RecordCount(), 200);
  EXPECT_EQ(BackendPid(db.get()), pid);
  EXPECT_EQ(t->RowValue(199, t->FieldByName(QStringLiteral("Description"))).toString(), QStringLiteral("ομάδα 200"));
}

TEST_F(PgFaultsTest, AValueCalculatedFromAServerTableWhilePaintingDuringAWaitShowsEmptyAndIsWorkedOutAfter) {
  std::unique_ptr<TDatabase> setup = Connect(QStringLiteral("Νίκος"));
  MakeManyGroups(setup.get(), 200);
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  TTable* t = Table(db.get());
  TTable* names = Table(db.get());
  // A view whose calculated value is looked up in another table of the
  // server, as the rows of a sheet look their type's weight up.
  TTable shown;
  shown.SetDatabase(db.get());
  shown.SetTableName(QStringLiteral("FDrGroup"));
  auto* grId = new TIntegerField(&shown);
  grId->SetFieldName(QStringLiteral("GrId"));
  grId->SetDataSet(&shown);
  auto* named = new TStringField(&shown);
  named->SetFieldName(QStringLiteral("Named"));
  named->SetFieldKind(fkCalculated);
  named->SetSize(60);
  named->SetDataSet(&shown);
  shown.OnCalcFields = [&](TDataSet*) {
    if (names->FindKey({grId->AsInteger()}))
      named->SetAsString(names->FieldByName(QStringLiteral("Description"))->AsString());
  };
  shown.Open();
  // Painting during the wait works the value out.
  QVariant painted = QStringLiteral("unpainted");
  QString refused;
  TWaits waits;
  {
    dbtest::TStopped stopped({BackendPid(db.get())});
    QObject context;
    QMetaObject::invokeMethod(
        &context,
        [&] {
          try {
            painted = shown.RowValue(2, named);
          } catch (const Exception& e) {
            refused = e.Message();
          }
          stopped.Resume();
        },
        Qt::QueuedConnection);
    t->Last();
    EXPECT_EQ(t->FieldByName(QStringLiteral("GrId"))->AsInteger(), 200);
  }
  ASSERT_GT(TWaits::Count(), 0);
  EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
  EXPECT_TRUE(painted.isNull()) << "shown empty meanwhile";
  EXPECT_EQ(shown.RowValue(2, named).toString(), QStringLiteral("ομάδα 3")) << "worked out anew after the wait";
}

TEST_F(PgFaultsTest, AStatementDuringAReconnectWaitsForItAndTheProgramKeepsOneConnection) {
  MakeGroupsApart();
  TServerPort port(ServerSocket());
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"), &port);
  TTable* t = Table(db.get());
  TTable* second = Table(db.get());
  ASSERT_EQ(port.Accepted(), 1);
  EndSession(BackendPid(db.get()));
  // The next action connects again through a port that holds the connection
  // a while; a timer's statement comes meanwhile, and a queued call's.
  port.HoldNewConnections(800);
  bool timerRan = false;
  QString timerError, queuedError;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    timerRan = true;
    try {
      second->Refresh();
      ASSERT_TRUE(second->Locate(QStringLiteral("GrId"), 2));
    } catch (const Exception& e) {
      timerError = e.Message();
    }
  });
  QObject context;
  TWaits waits;
  timer.start(150);
  QTimer::singleShot(300, &context, [&] {
    try {
      db->Driver().TableExists(t->FileName());
    } catch (const EDBEngineError& e) {
      queuedError = e.Message();
    }
  });
  // The queued call is a timer here: it waits too. One that runs inside
  // the wait (as painting does) is refused.
  QMetaObject::invokeMethod(
      &context,
      [&] {
        try {
          db->Driver().TableExists(t->FileName());
          queuedError = QStringLiteral("ran");
        } catch (const EDBEngineError& e) {
          queuedError = e.Message();
        }
      },
      Qt::QueuedConnection);
  t->Refresh();
  ASSERT_GT(TWaits::Count(), 0);
  EXPECT_EQ(port.Accepted(), 2) << "one new connection, no second one";
  EXPECT_TRUE(queuedError.startsWith(QStringLiteral("Η εργασία δεν έγινε: το πρόγραμμα περιμένει"))) << queuedError.toStdString();
  EXPECT_FALSE(timerRan);
  port.HoldNewConnections(0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(timerRan);
  EXPECT_TRUE(timerError.isEmpty()) << timerError.toStdString();
  // Every later action of both tables goes on the one connection.
  ASSERT_TRUE(t->Locate(QStringLiteral("GrId"), 3));
  t->Edit();
  t->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("μία σύνδεση"));
  t->Post();
  second->Refresh();
  ASSERT_TRUE(second->Locate(QStringLiteral("GrId"), 3));
  EXPECT_EQ(second->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("μία σύνδεση"));
  EXPECT_EQ(port.Accepted(), 2);
}

// ---- a lock lost while the connection was away ----

TEST_F(PgFaultsTest, ARecordAnotherUserTookWhileTheConnectionWasAwayIsNotWrittenAndTheTypedValuesStay) {
  MakeGroupsApart();
  TServerPort port(ServerSocket());
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"), &port);
  TTable* mine = Table(db.get());
  ASSERT_TRUE(mine->Locate(QStringLiteral("GrId"), 3));
  mine->Edit();
  mine->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("του Νίκου"));
  // The connection goes (its session with it, and the lock); another user
  // takes the record meanwhile and keeps editing it.
  port.Stop();
  std::unique_ptr<TDatabase> other = Connect(QStringLiteral("Μαρία"));
  TTable* theirs = Table(other.get());
  ASSERT_TRUE(theirs->Locate(QStringLiteral("GrId"), 3));
  for (int i = 0; i < 100 && EngineCode([&] { theirs->Edit(); }) == DbiErr::RecLocked; ++i) QThread::msleep(50);
  ASSERT_EQ(theirs->State(), dsEdit) << "the former session's lock went with it";
  theirs->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("της Μαρίας"));
  port.Start();
  // The post connects again, cannot take the lock back, and writes nothing.
  QString user;
  EXPECT_TRUE(mine->LockLost(&user));
  EXPECT_EQ(user, QStringLiteral("Μαρία"));
  try {
    mine->Post();
    FAIL() << "posted without the record's lock";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::LockLost);
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Η εγγραφή πάρθηκε από άλλο χρήστη όσο είχε χαθεί η σύνδεση"))) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Χρήστης: Μαρία."))) << e.Message().toStdString();
  }
  EXPECT_EQ(mine->State(), dsEdit);
  EXPECT_EQ(mine->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("του Νίκου"));
  // The user can leave it; the other user's post is the one stored.
  mine->Cancel();
  EXPECT_FALSE(mine->LockLost());
  theirs->Post();
  mine->Refresh();
  ASSERT_TRUE(mine->Locate(QStringLiteral("GrId"), 3));
  EXPECT_EQ(mine->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("της Μαρίας"));
  // And edits it again under a lock of its own.
  mine->Edit();
  mine->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("ξανά του Νίκου"));
  mine->Post();
  EXPECT_EQ(port.Accepted(), 2);
}

TEST_F(PgFaultsTest, ALockTheFormerSessionStillHoldsIsWaitedForWithinTheBoundAndTheEditPostsThen) {
  MakeGroupsApart();
  TServerPort port(ServerSocket());
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"), &port);
  TTable* mine = Table(db.get());
  ASSERT_TRUE(mine->Locate(QStringLiteral("GrId"), 2));
  mine->Edit();
  mine->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("μετά την αναμονή"));
  // The network cuts while the session's server process hangs: the server
  // keeps that session, and the lock, until the process goes on and ends.
  const qint64 former = BackendPid(db.get());
  QString schema;
  for (const QString& p : FParams)
    if (p.startsWith(QLatin1String("SCHEMA="))) schema = p.mid(7);
  QElapsedTimer clock;
  bool waited = false;
  {
    dbtest::TStopped stopped({former});
    port.Stop();
    port.Start();
    // The process goes on once the program's new session waits for its end
    // (the server asked to end it, or the lock looked at again in a while).
    std::thread watch([&] {
      waited = FServer->WaitFor(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1.tv_sessions s JOIN pg_stat_activity a "
                                               "ON a.pid = s.pid WHERE s.pid <> %2 AND a.state = 'active' AND "
                                               "(a.query LIKE 'SELECT pg_terminate_backend%' OR "
                                               "a.query LIKE 'SELECT pg_sleep%'))")
                                    .arg(schema)
                                    .arg(former));
      stopped.Resume();
    });
    clock.start();
    mine->Post();
    watch.join();
  }
  EXPECT_TRUE(waited) << "the former session's end was waited for";
  EXPECT_LT(clock.elapsed(), 10000) << "within the bound";
  std::unique_ptr<TDatabase> other = Connect(QStringLiteral("Μαρία"));
  TTable* theirs = Table(other.get());
  ASSERT_TRUE(theirs->Locate(QStringLiteral("GrId"), 2));
  EXPECT_EQ(theirs->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("μετά την αναμονή"));
}

TEST_F(PgFaultsTest, ALockTheFormerSessionHoldsBeyondTheBoundIsToldAsTheProgramsOwnAndComesBackLater) {
  MakeGroupsApart();
  TServerPort port(ServerSocket());
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"), &port, 2);
  TTable* mine = Table(db.get());
  ASSERT_TRUE(mine->Locate(QStringLiteral("GrId"), 2));
  mine->Edit();
  mine->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("μετά από λίγο"));
  const qint64 former = BackendPid(db.get());
  // The network cuts while the session's server process hangs, for longer
  // than the program waits for it.
  dbtest::TStopped stopped({former});
  port.Stop();
  port.Start();
  try {
    mine->Post();
    FAIL() << "posted while the former session held the record";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::LockLost);
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Η εγγραφή κρατιέται ακόμα από την προηγούμενη σύνδεση του "
                                                      "προγράμματος με τον διακομιστή")))
        << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("δοκιμάστε ξανά σε λίγο"))) << e.Message().toStdString();
    EXPECT_FALSE(e.Message().contains(QStringLiteral("άλλο χρήστη"))) << e.Message().toStdString();
    EXPECT_FALSE(e.Message().contains(QStringLiteral("Χρήστης:"))) << "no other user has it";
  }
  EXPECT_EQ(mine->State(), dsEdit);
  EXPECT_EQ(mine->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("μετά από λίγο"));
  // The process goes on and the server ends it: tried again, the post goes through.
  stopped.Resume();
  EndSession(former);
  mine->Post();
  EXPECT_EQ(Stored().value(1), QStringLiteral("2 μετά από λίγο"));
}

TEST_F(PgFaultsTest, ALockReleaseOnAConnectionThatIsGoneWaitsForNothingAndConnectsNothing) {
  MakeGroupsApart();
  TServerPort port(ServerSocket());
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"), &port);
  TTable* t = Table(db.get());
  ASSERT_TRUE(t->Locate(QStringLiteral("GrId"), 1));
  t->Edit();
  // The server ends the session; the edit is left: the lock went with it.
  EndSession(BackendPid(db.get()));
  port.HoldNewConnections(3000);
  QElapsedTimer clock;
  clock.start();
  t->Cancel();
  EXPECT_LT(clock.elapsed(), 1000) << "nothing waited for";
  EXPECT_EQ(port.Accepted(), 1) << "no connection made just to let a lock go";
  port.HoldNewConnections(0);
  EXPECT_EQ(t->RecordCount(), 3);
}

// ---- a record another user changed while the server restarted ----

class PgRestartTest : public PgFaultsTest {
 protected:
  bool OwnServer() const override { return true; }
};

TEST_F(PgRestartTest, APostOverARecordAnotherUserChangedWhileTheServerRestartedIsRefusedAndAnUntouchedOneGoesThrough) {
  MakeGroupsApart();
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  TTable* changed = Table(db.get());
  ASSERT_TRUE(changed->Locate(QStringLiteral("GrId"), 2));
  changed->Edit();
  changed->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("του Νίκου"));
  TTable* untouched = Table(db.get());
  ASSERT_TRUE(untouched->Locate(QStringLiteral("GrId"), 3));
  untouched->Edit();
  untouched->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("επίσης του Νίκου"));
  // The server restarts; another user opens the record, changes it and lets it go.
  FServer->Restart();
  ChangeApart(2, QStringLiteral("Μαρία"), QStringLiteral("της Μαρίας"));
  try {
    changed->Post();
    FAIL() << "posted over the other user's change";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::LockLost);
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Η εγγραφή, όπως διαβάστηκε πριν χαθεί η σύνδεση με τον διακομιστή, "
                                                      "άλλαξε ή διαγράφηκε στο μεταξύ, και η αλλαγή σας δεν καταχωρήθηκε.")))
        << e.Message().toStdString();
    EXPECT_FALSE(e.Message().contains(QStringLiteral("Χρήστης:"))) << "nobody holds it now";
  }
  EXPECT_EQ(changed->State(), dsEdit);
  EXPECT_EQ(changed->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("του Νίκου"));
  // Nobody touched the other record: it goes through.
  untouched->Post();
  EXPECT_EQ(Stored(), (QStringList{QStringLiteral("1 πρώτη"), QStringLiteral("2 της Μαρίας"), QStringLiteral("3 επίσης του Νίκου")}));
  // Refused again, not written the second time either.
  EXPECT_EQ(EngineCode([&] { changed->Post(); }), DbiErr::LockLost);
  // Opened again, the record shows the other user's change and takes the user's.
  changed->Cancel();
  changed->Edit();
  EXPECT_EQ(changed->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("της Μαρίας"));
  changed->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("ξανά του Νίκου"));
  changed->Post();
  EXPECT_EQ(Stored().value(1), QStringLiteral("2 ξανά του Νίκου"));
}

TEST_F(PgRestartTest, ADeleteOfARecordAnotherUserChangedWhileTheServerRestartedIsRefusedAndAnUntouchedOneGoes) {
  MakeGroupsApart();
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  TTable* t = Table(db.get());
  ASSERT_EQ(t->RecordCount(), 3);
  // A record the program itself wrote since it read it counts as read.
  ASSERT_TRUE(t->Locate(QStringLiteral("GrId"), 3));
  t->Edit();
  t->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("γραμμένη πριν"));
  t->Post();
  // The record being edited and one only shown, both changed by another user.
  TTable* editing = Table(db.get());
  ASSERT_TRUE(editing->Locate(QStringLiteral("GrId"), 1));
  editing->Edit();
  FServer->Restart();
  ChangeApart(1, QStringLiteral("Μαρία"), QStringLiteral("της Μαρίας"));
  ChangeApart(2, QStringLiteral("Ελένη"), QStringLiteral("της Ελένης"));
  ASSERT_TRUE(t->Locate(QStringLiteral("GrId"), 2));
  for (int grId : {1, 2}) {
    TTable* cursor = grId == 1 ? editing : t;
    ASSERT_EQ(cursor->FieldByName(QStringLiteral("GrId"))->AsInteger(), grId);
    try {
      cursor->Delete();
      ADD_FAILURE() << "deleted over the other user's change " << grId;
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), DbiErr::LockLost) << grId;
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Η εγγραφή, όπως διαβάστηκε πριν χαθεί η σύνδεση με τον "
                                                        "διακομιστή, άλλαξε ή διαγράφηκε στο μεταξύ, και δεν διαγράφηκε.")))
          << e.Message().toStdString();
    }
  }
  // The record only shown shows as stored now; the edited one once cancelled.
  EXPECT_EQ(t->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("της Ελένης"));
  EXPECT_EQ(editing->State(), dsEdit);
  editing->Cancel();
  EXPECT_EQ(editing->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("της Μαρίας"));
  ASSERT_TRUE(t->Locate(QStringLiteral("GrId"), 3));
  t->Delete();
  EXPECT_EQ(Stored(), (QStringList{QStringLiteral("1 της Μαρίας"), QStringLiteral("2 της Ελένης")}));
}

TEST_F(PgFaultsTest, ARecordTheProgramItselfWroteWithoutItsLockStillPostsAsBefore) {
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  MakeGroups(db.get());
  TTable* t = Table(db.get());
  ASSERT_TRUE(t->Locate(QStringLiteral("GrId"), 2));
  t->Edit();
  TQuery q;
  q.SetDatabase(db.get());
  q.SetSQLText(QStringLiteral("UPDATE FDrGroup SET Description = 'με εντολή' WHERE GrId = 1 OR GrId = 2"));
  q.ExecSQL();
  t->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("από τη φόρμα"));
  t->Post();
  EXPECT_EQ(Stored(), (QStringList{QStringLiteral("1 με εντολή"), QStringLiteral("2 από τη φόρμα"), QStringLiteral("3 τρίτη")}));
}

// Changed since it was read before the lapse, by the program itself (a
// statement) or by a user who let it go: the refusal names no user, and the
// cancel shows what is stored now, a record deleted meanwhile gone.
TEST_F(PgRestartTest, ARecordChangedMeanwhileIsToldWithoutAUserAndItsCancelShowsItAsStoredNow) {
  MakeGroupsApart();
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  TTable* edited = Table(db.get());
  ASSERT_TRUE(edited->Locate(QStringLiteral("GrId"), 2));
  edited->Edit();
  edited->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("του Νίκου"));
  TTable* gone = Table(db.get());
  ASSERT_TRUE(gone->Locate(QStringLiteral("GrId"), 3));
  gone->Edit();
  gone->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("κι αυτή του Νίκου"));
  FServer->Restart();
  {
    // Another user deletes the third record and lets it go.
    std::unique_ptr<TDatabase> other = Connect(QStringLiteral("Μαρία"));
    TTable theirs;
    theirs.SetDatabase(other.get());
    theirs.SetTableName(QStringLiteral("FDrGroup"));
    theirs.Open();
    ASSERT_TRUE(theirs.Locate(QStringLiteral("GrId"), 3));
    theirs.Delete();
  }
  // The program itself changes the second through a statement of its own.
  TQuery q;
  q.SetDatabase(db.get());
  q.SetSQLText(QStringLiteral("UPDATE FDrGroup SET Description = 'με εντολή' WHERE GrId = 2"));
  q.ExecSQL();
  for (TTable* t : {edited, gone}) {
    try {
      t->Post();
      ADD_FAILURE() << "posted over a record changed meanwhile";
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), DbiErr::LockLost);
      EXPECT_EQ(e.Message(), QStringLiteral("Η εγγραφή, όπως διαβάστηκε πριν χαθεί η σύνδεση με τον διακομιστή, άλλαξε ή "
                                            "διαγράφηκε στο μεταξύ, και η αλλαγή σας δεν καταχωρήθηκε. Οι τιμές που "
                                            "γράψατε μένουν στο παράθυρο· με την ακύρωσή τους το παράθυρο δείχνει την "
                                            "εγγραφή όπως είναι καταχωρημένη τώρα.\nΑρχείο: ") +
                                  t->FileName());
    }
    EXPECT_EQ(t->State(), dsEdit);
  }
  EXPECT_EQ(edited->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("του Νίκου")) << "the typed value stays";
  edited->Cancel();
  EXPECT_EQ(edited->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("με εντολή"));
  EXPECT_EQ(edited->RecordCount(), 2);
  gone->Cancel();
  EXPECT_EQ(gone->RecordCount(), 2) << "the record deleted meanwhile is no longer shown";
  EXPECT_FALSE(gone->Locate(QStringLiteral("GrId"), 3));
  EXPECT_EQ(Stored(), (QStringList{QStringLiteral("1 πρώτη"), QStringLiteral("2 με εντολή")}));
  // Read anew, the record takes the user's change.
  ASSERT_TRUE(edited->Locate(QStringLiteral("GrId"), 2));
  edited->Edit();
  edited->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("ξανά του Νίκου"));
  edited->Post();
  EXPECT_EQ(Stored().value(1), QStringLiteral("2 ξανά του Νίκου"));
}

// A view read before the lapse changed when another user added a record to
// its range, or took one away, even one it had not read yet; a view whose
// range nobody touched did not.
TEST_F(PgRestartTest, ARecordAnotherUserAddedToAViewWhileTheServerRestartedIsAChangeOfIt) {
  {
    std::unique_ptr<TDatabase> setup = Connect(QStringLiteral("Νίκος"));
    MakeTable(setup.get(), QStringLiteral("FDrGroup.db"), {{"GrId", ftInteger, 0, true}, {"Description", ftString, 60}},
              {{"", "GrId", ixPrimary}});
    TTable t;
    t.SetDatabase(setup.get());
    t.SetTableName(QStringLiteral("FDrGroup"));
    t.Open();
    QList<QVariantList> rows;
    for (int i = 1; i <= 130; ++i)
      if ((i < 11 || i > 20) && i != 55) rows << QVariantList{i, QStringLiteral("ομάδα %1").arg(i)};
    AppendRows(&t, rows);
  }
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  auto view = [&](int from, int to) {
    TTable* t = Table(db.get());
    t->SetRange({from}, {to});
    return t;
  };
  TTable* added = view(1, 20);       // ten records, all read
  TTable* partly = view(1, 130);     // read in part: the first records only
  TTable* takenAway = view(100, 130);
  TTable* untouched = view(50, 60);
  ASSERT_EQ(partly->RecordCount(), 119);
  FServer->Restart();
  {
    std::unique_ptr<TDatabase> other = Connect(QStringLiteral("Μαρία"));
    TTable theirs;
    theirs.SetDatabase(other.get());
    theirs.SetTableName(QStringLiteral("FDrGroup"));
    theirs.Open();
    AppendRows(&theirs, {{15, QStringLiteral("της Μαρίας")}});
    ASSERT_TRUE(theirs.Locate(QStringLiteral("GrId"), 120));
    theirs.Delete();
  }
  EXPECT_TRUE(added->ChangedMeanwhile(true));
  EXPECT_TRUE(partly->ChangedMeanwhile(true));
  EXPECT_TRUE(takenAway->ChangedMeanwhile(true));
  EXPECT_FALSE(untouched->ChangedMeanwhile(true));
  EXPECT_FALSE(added->ChangedMeanwhile()) << "its current record is as it was read";
  // Read anew, a view is as stored.
  added->Refresh();
  EXPECT_FALSE(added->ChangedMeanwhile(true));
  // Once found unchanged, the view counts as read now: what the program adds
  // to it itself from then on is no change of another.
  AppendRows(Table(db.get()), {{55, QStringLiteral("του Νίκου")}});
  EXPECT_FALSE(untouched->ChangedMeanwhile(true));
}

// A grid reads a row's memo; a call queued meanwhile frees the table: the
// read stops without a word and touches nothing of the table after.
TEST_F(PgFaultsTest, AMemoReadOfATableAQueuedCallFreesDuringTheWaitTouchesNothingAfter) {
  std::unique_ptr<TDatabase> db = Connect(QStringLiteral("Νίκος"));
  MakeTable(db.get(), QStringLiteral("FNotes.db"), {{"Id", ftInteger, 0, true}, {"Note", ftMemo}}, {{"", "Id", ixPrimary}});
  {
    TTable t;
    t.SetDatabase(db.get());
    t.SetTableName(QStringLiteral("FNotes"));
    t.Open();
    AppendRows(&t, {{1, QStringLiteral("πρώτη σημείωση")}, {2, QStringLiteral("δεύτερη σημείωση")}});
  }
  auto* t = new TTable;
  t->SetDatabase(db.get());
  t->SetTableName(QStringLiteral("FNotes"));
  t->Open();  // the rows read, their memos left for their first use
  QPointer<TTable> watch(t);
  TField* note = t->FieldByName(QStringLiteral("Note"));
  TWaits waits;
  bool aborted = false;
  {
    dbtest::TStopped stopped({BackendPid(db.get())});
    QObject context;
    FreeInsideTheWait(context, t, stopped);
    try {
      t->RowValue(1, note);
      ADD_FAILURE() << "the memo of a freed table was read";
    } catch (const EAbort&) {
      aborted = true;
    }
  }
  ASSERT_GT(TWaits::Count(), 0);
  EXPECT_FALSE(watch);
  EXPECT_TRUE(aborted);
  // The connection goes on.
  TTable again;
  again.SetDatabase(db.get());
  again.SetTableName(QStringLiteral("FNotes"));
  again.Open();
  EXPECT_EQ(again.RowValue(1, again.FieldByName(QStringLiteral("Note"))).toString(), QStringLiteral("δεύτερη σημείωση"));
}
