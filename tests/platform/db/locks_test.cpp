// Two programs on one data folder (or one server schema): the test program
// starts itself again as a child that holds locks, writes, or watches.

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#ifdef Q_OS_LINUX
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn below passes this process's environment to the child through this pointer.
extern char** environ;
#endif

#include "tests/common/testsupport.h"
#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

// The store of a locator (teststore.h): a folder's path or a server schema's.
std::unique_ptr<TDatabase> OpenFolder(const QString& store) {
  // Each child opens its own TDatabase with a unique name, connected to the store the parent
  // passes as a locator.
  auto db = std::make_unique<TDatabase>();
  db->SetDatabaseName(UniqueName("child"));
  testsupport::TTestStore::Connect(*db, store);
  return db;
}

std::unique_ptr<TTable> OpenTable(TDatabase* db, const QString& name) {
  auto t = std::make_unique<TTable>();
  t->SetDatabase(db);
  t->SetTableName(name);
  t->Open();
  return t;
}

// End of input counts as "quit", so a child whose parent closes its pipe leaves its loop instead
// of spinning on empty reads. Trimming drops the line end.
QString ReadCommand() {
  std::string line;
  if (!std::getline(std::cin, line)) return QStringLiteral("quit");
  return QString::fromStdString(line).trimmed();
}

// std::endl flushes, so the parent's ReadLine sees each answer as soon as it is said.
void Say(const QString& s) { std::cout << s.toStdString() << std::endl; }

}  // namespace

// Holds the lock of the first record of a table, or of the record whose Id
// is the third argument, until told to let it go.
TV_TEST_CHILD(lockholder) {
  // The lock error that the parent checks names this user as the holder.
  Session().SetUserName(QStringLiteral("child-user"));
  auto db = OpenFolder(args.value(0));
  auto table = OpenTable(db.get(), args.value(1));
  TTable& t = *table;
  // With an Id argument, the child moves to that record and exits with 2, before locking anything,
  // if the record is missing. Without one, it locks the first record.
  if (args.size() > 2 && !t.Locate(QStringLiteral("Id"), args.value(2).toInt())) return 2;
  // "locked" is said only after Edit has returned, so the parent never races the lock.
  t.Edit();
  Say(QStringLiteral("locked"));
  for (;;) {
    const QString cmd = ReadCommand();
    if (cmd == u"release") {
      t.Cancel();
      Say(QStringLiteral("released"));
    } else if (cmd == u"release-later") {
      // The 700 ms sleep makes an edit the parent starts meanwhile wait for the lock, not find it
      // free.
      QThread::msleep(700);
      t.Cancel();
      Say(QStringLiteral("released"));
    } else if (cmd == u"quit") {
      return 0;
    }
  }
}

// Answers "check <id>" with whether a fresh look at the table shows that record.
TV_TEST_CHILD(watcher) {
  auto db = OpenFolder(args.value(0));
  auto table = OpenTable(db.get(), args.value(1));
  TTable& t = *table;
  Say(QStringLiteral("ready"));
  for (;;) {
    const QString cmd = ReadCommand();
    if (cmd.startsWith(QLatin1String("check "))) {
      // Refresh before each check makes the answer reflect the store now, not rows this view read
      // earlier.
      t.Refresh();
      // Skips the six characters of "check ".
      const int id = cmd.mid(6).toInt();
      Say(QStringLiteral("%1 %2").arg(t.Locate(QStringLiteral("Id"), id) ? QStringLiteral("seen") : QStringLiteral("missing")).arg(id));
    } else if (cmd == u"quit") {
      return 0;
    }
  }
}

// Adds records and bumps a shared counter, each step under the record lock.
TV_TEST_CHILD(writer) {
  auto db = OpenFolder(args.value(0));
  // The arguments are the store, the first Id to append and how many rows to append.
  const int first = args.value(1).toInt(), count = args.value(2).toInt();
  // A lock-retry wait of 10 lets the two writers queue on the counter's lock instead of failing.
  Session().SetLockRetry(10);
  TTable items, counter;
  items.SetDatabase(db.get());
  items.SetTableName(QStringLiteral("FItems"));
  counter.SetDatabase(db.get());
  counter.SetTableName(QStringLiteral("FCounter"));
  items.Open();
  counter.Open();
  Say(QStringLiteral("ready"));
  // Both writers block here until the parent says go, so their loops overlap.
  ReadCommand();  // go
  for (int i = 0; i < count; ++i) {
    items.Append();
    items.FieldByName(QStringLiteral("Id"))->SetAsInteger(first + i);
    items.Post();
    // Refresh and then Edit read the counter under its lock. Without that, two writers could both
    // read the same value and one increment would be lost.
    counter.Refresh();
    counter.Edit();
    counter.FieldByName(QStringLiteral("Value"))->SetAsInteger(counter.FieldByName(QStringLiteral("Value"))->AsInteger() + 1);
    counter.Post();
  }
  Say(QStringLiteral("done"));
  return 0;
}

// Holds a write transaction on a table for a while, then commits.
TV_TEST_CHILD(txnholder) {
  auto db = OpenFolder(args.value(0));
  auto table = OpenTable(db.get(), args.value(1));
  TTable& t = *table;
  // The appended Id 90 stays uncommitted for the number of milliseconds in the third argument. The
  // child then waits for a line so the parent decides when it exits.
  db->StartTransaction();
  t.Append();
  t.FieldByName(QStringLiteral("Id"))->SetAsInteger(90);
  t.Post();
  Say(QStringLiteral("holding"));
  QThread::msleep(uint(args.value(2).toInt()));
  db->Commit();
  Say(QStringLiteral("committed"));
  ReadCommand();
  return 0;
}

// Commits a transaction over FItems and FOther and dies where SQLite would
// remove the super-journal, the step that makes such a commit final.
TV_TEST_CHILD(diesincommit) {
  // These are static so the captureless lambda can reach them; only a captureless lambda converts
  // to the function pointer that xDelete needs.
  static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  static sqlite3_vfs dying = *real;
  dying.zName = "diesincommit";
  dying.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) -> int {
    // _Exit(3) ends the process at once, without destructors or SQLite's own cleanup. The parent
    // checks for exit code 3 to know the hook fired.
    if (std::strstr(name, "-mj")) std::_Exit(3);
    return real->xDelete(real, name, syncDir);
  };
  // Passing 1 makes this VFS the default, so the database opened next uses it.
  sqlite3_vfs_register(&dying, 1);
  auto db = OpenFolder(args.value(0));
  auto items = OpenTable(db.get(), QStringLiteral("FItems"));
  auto other = OpenTable(db.get(), QStringLiteral("FOther"));
  // The transaction spans two table files, so its commit goes through a super-journal, whose
  // deletion the hook intercepts.
  db->StartTransaction();
  AppendRows(items.get(), {{50, QStringLiteral("half")}});
  AppendRows(other.get(), {{50}});
  db->Commit();
  // This is reached only if the commit never deleted a super-journal.
  return 0;
}

namespace {

class LocksBase : public DbTest {
 protected:
  // The base table is FItems holding Ids 1 and 2. A lock-retry wait of 0 makes an edit that meets
  // a lock fail at once unless a test raises it.
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    MakeTable(FDb.get(), QStringLiteral("FItems.DB"), {{"Id", ftInteger}, {"Name", ftString, 20}}, {{"", "Id", ixPrimary}});
    AppendRows(Table(QStringLiteral("FItems")), {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}});
    FTables.clear();
    Session().SetLockRetry(0);
  }
  void TearDown() override {
    // Each child still running is asked to quit and killed if it has not finished within 5 s. Then
    // the lock-retry wait is reset for the next test.
    for (auto& p : FChildren) {
      if (p->state() != QProcess::NotRunning) {
        p->write("quit\n");
        if (!p->waitForFinished(5000)) p->kill();
        p->waitForFinished(5000);
      }
    }
    FChildren.clear();
    Session().SetLockRetry(0);
    DbTest::TearDown();
  }
  // On the server a killed program's locks go with its connection, which
  // the server ends a moment after the program: the next edit may wait.
  void ServerEndsTheConnectionSoon() {
    if (FStore.IsServer()) Session().SetLockRetry(5);
  }
  // Starts this same program again as the named child. Its stderr goes to the test's stderr, and
  // its stdout is read through ReadLine. FChildren owns the process so TearDown can stop it.
  QProcess* Start(const char* child, const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(testsupport::ProgramPath(), testsupport::ChildArguments(QString::fromLatin1(child), args));
    EXPECT_TRUE(p->waitForStarted(10000));
    FChildren.push_back(std::move(p));
    return FChildren.back().get();
  }
  static QString ReadLine(QProcess* p, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!p->canReadLine()) {
      // Returns "<timeout>" instead of blocking, so a silent child fails the comparison and does
      // not hang the test. Each wait is given only the time left.
      if (t.elapsed() > timeoutMs || !p->waitForReadyRead(int(timeoutMs - t.elapsed()))) return QStringLiteral("<timeout>");
    }
    return QString::fromUtf8(p->readLine()).trimmed();
  }
  std::vector<std::unique_ptr<QProcess>> FChildren;
};

class LocksTest : public testsupport::TOnBothEngines<LocksBase> {};
TV_ON_BOTH_ENGINES(LocksTest);

// The embedded store's own files: its journals, its lock registry, a file
// that a transaction holds whole.
using EmbeddedLocksTest = LocksBase;

TEST_P(LocksTest, AnEditWaitsForAnotherProgramsLockThenFails) {
  // The child names the table in lower case here and with its extension at the second start, yet
  // both times it holds the record the parent edits.
  QProcess* child = Start("lockholder", {FStore.Locator(), QStringLiteral("fitems")});
  ASSERT_EQ(ReadLine(child), QStringLiteral("locked"));
  TTable* t = Table(QStringLiteral("FItems"));

  QElapsedTimer timer;
  timer.start();
  EXPECT_THROW(t->Edit(), EDBEngineError);
  // A lock-retry wait of 0 must fail quickly. 1000 ms leaves room for the engine's own round trip.
  EXPECT_LT(timer.elapsed(), 1000) << "no wait without a lock-retry wait";

  // A wait of 1 must hold the edit for about a second before RecLocked. The 900 ms bound allows
  // for timer slack.
  Session().SetLockRetry(1);
  timer.restart();
  try {
    t->Edit();
    FAIL() << "edited a record another program holds";
  } catch (const EDBEngineError& e) {
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_EQ(e.ErrorCode(), DbiErr::RecLocked);
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Η εγγραφή χρησιμοποιείται από άλλο χρήστη ή πρόγραμμα.")))
        << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("FItems.DB"))) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Χρήστης: child-user"))) << e.Message().toStdString();
  }
  // The failed edit leaves the table browsing. A delete needs the same lock and fails too, so both
  // rows remain.
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_THROW(t->Delete(), EDBEngineError) << "a delete needs the same lock";
  EXPECT_EQ(t->RecordCount(), 2);

  child->write("release\n");
  ASSERT_EQ(ReadLine(child), QStringLiteral("released"));
  t->Edit();
  t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("mine"));
  t->Post();

  // A lock released during the wait lets the edit through.
  child->write("quit\n");
  child->waitForFinished(5000);
  QProcess* second = Start("lockholder", {FStore.Locator(), QStringLiteral("FItems.DB")});
  ASSERT_EQ(ReadLine(second), QStringLiteral("locked"));
  // A wait of 10 outlasts the child's 700 ms sleep. waitForBytesWritten makes sure the command has
  // left before the timer starts, so the measured wait covers the child's sleep.
  Session().SetLockRetry(10);
  second->write("release-later\n");
  second->waitForBytesWritten(5000);
  timer.restart();
  t->Edit();
  EXPECT_GE(timer.elapsed(), 300);
  // The value posted by the earlier edit is what the record holds when the lock is finally won.
  EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("mine"));
  t->Cancel();
}

TEST_P(LocksTest, TheLockOfAKilledProgramIsReclaimed) {
  QProcess* child = Start("lockholder", {FStore.Locator(), QStringLiteral("FItems")});
  ASSERT_EQ(ReadLine(child), QStringLiteral("locked"));
  TTable* t = Table(QStringLiteral("FItems"));
  // The first edit shows the lock is really held before the kill.
  EXPECT_THROW(t->Edit(), EDBEngineError);
  child->kill();
  child->waitForFinished(5000);
  ServerEndsTheConnectionSoon();
  t->Edit();
  EXPECT_EQ(t->State(), dsEdit);
  t->Cancel();
}

#ifdef Q_OS_LINUX
// A killed program whose parent has not waited for it yet is a zombie: its
// locks count for nothing. The child is started without QProcess (which
// waits for its children at once) and is not waited for until the end.
TEST_P(LocksTest, TheLockOfAKilledProgramNotYetWaitedForIsReclaimed) {
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdin reads from toChild and its stdout writes into fromChild. The parent's ends
  // are closed in the child.
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  posix_spawn_file_actions_addclose(&actions, toChild[1]);
  posix_spawn_file_actions_addclose(&actions, fromChild[0]);
  std::vector<QByteArray> args{testsupport::ProgramPath().toLocal8Bit()};
  for (const QString& a : testsupport::ChildArguments(QStringLiteral("lockholder"), {FStore.Locator(), QStringLiteral("FItems")}))
    args.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be the full program path.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the child's ends, so a read on fromChild sees end-of-file once the child's
  // side is gone.
  close(toChild[0]);
  close(fromChild[1]);
  ASSERT_EQ(rc, 0);
  QByteArray said;
  char c = 0;
  while (!said.endsWith('\n') && read(fromChild[0], &c, 1) == 1) said += c;
  ASSERT_EQ(said.trimmed(), QByteArray("locked"));

  TTable* t = Table(QStringLiteral("FItems"));
  EXPECT_THROW(t->Edit(), EDBEngineError);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  QByteArray state;
  // Polls at most 500 × 10 ms = 5 s. The state letter follows the last ')' and a space in
  // /proc/<pid>/stat; lastIndexOf is used because the command name in parentheses may itself
  // contain ')'.
  for (int i = 0; i < 500 && !state.startsWith('Z'); ++i) {
    QThread::msleep(10);
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
      const QByteArray line = stat.readAll();
      state = line.mid(line.lastIndexOf(')') + 2, 1);
    }
  }
  ASSERT_EQ(state, QByteArray("Z")) << "the killed child is a zombie";
  ServerEndsTheConnectionSoon();
  t->Edit();
  EXPECT_EQ(t->State(), dsEdit);
  t->Cancel();
  // Closing the pipes and calling waitpid reaps the zombie only after the edit has succeeded.
  close(toChild[1]);
  close(fromChild[0]);
  waitpid(pid, nullptr, 0);
}
#endif

// A commit over several files that a kill interrupts leaves a super-journal
// in NET; a session that starts clears those no live commit uses, rolling
// back first the journals that still name them.
TEST_F(EmbeddedLocksTest, StaleSuperJournalsAreClearedWhenASessionStarts) {
  // FOther is the second file of the killed commit. FLive is the file a live transaction will
  // hold.
  MakeTable(FDb.get(), QStringLiteral("FOther.DB"), {{"Id", ftInteger}});
  MakeTable(FDb.get(), QStringLiteral("FLive.DB"), {{"Id", ftInteger}});
  const QDir net(FDir.filePath(QStringLiteral("NET")));
  auto superJournals = [&] { return net.entryList({QStringLiteral("*-mj*")}, QDir::Files).join(u' '); };
  // Counts rows with the given Id by opening the table file directly with SQLite, outside any
  // session. It returns −1 if the query yields no row.
  auto count = [&](const char* table, int id) {
    sqlite3* db = nullptr;
    sqlite3_open(FDir.filePath(QStringLiteral("%1.DB").arg(QLatin1String(table))).toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("SELECT count(*) FROM %1 WHERE Id = %2").arg(QLatin1String(table)).arg(id).toUtf8().constData(),
                       -1, &st, nullptr);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
  };

  // A commit killed at its last step; reading FItems rolls it back there,
  // and the super-journal stays for FOther, whose journal still names it.
  QProcess* child = Start("diesincommit", {FDir.path()});
  ASSERT_TRUE(child->waitForFinished(30000));
  // Exit code 3 means the child died inside xDelete on the super-journal, not elsewhere in the
  // commit.
  ASSERT_EQ(child->exitCode(), 3);
  const QString killed = superJournals();
  // Exactly one super-journal remains, with no space in the joined list.
  ASSERT_TRUE(killed.startsWith(QStringLiteral("SESSION.DB-mj")) && !killed.contains(u' ')) << killed.toStdString();
  EXPECT_EQ(count("FItems", 50), 0);
  ASSERT_EQ(superJournals(), killed);

  // One whose files have no journal left (the commit died before naming it in them).
  auto write = [&](const QString& name, const QStringList& files) {
    // The file holds journal paths, each ending in a NUL byte, which is the form SQLite's
    // super-journals take.
    QFile f(net.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& file : files) f.write(QFile::encodeName(FDir.filePath(file) + QStringLiteral("-journal")) + '\0');
  };
  // Neither file named here has a journal: FItems' was rolled back above, and FGone.DB was never
  // made.
  write(QStringLiteral("SESSION.DB-mj0A1B2C3D4"), {QStringLiteral("FItems.DB"), QStringLiteral("FGone.DB")});
  // One of a commit still running: a file it names is held by a transaction.
  write(QStringLiteral("SESSION.DB-mj5E6F7A8B9"), {QStringLiteral("FLive.DB")});
  sqlite3* live = nullptr;
  ASSERT_EQ(sqlite3_open(FDir.filePath(QStringLiteral("FLive.DB")).toUtf8().constData(), &live), SQLITE_OK);
  // BEGIN IMMEDIATE takes FLive's write lock, and the inserted row keeps the transaction open
  // until the rollback below.
  ASSERT_EQ(sqlite3_exec(live, "BEGIN IMMEDIATE; INSERT INTO FLive VALUES (7)", nullptr, nullptr, nullptr), SQLITE_OK);

  TDatabase next;
  next.SetDatabaseName(UniqueName("next"));
  next.SetDriverName(QStringLiteral("STANDARD"));
  next.SetParams({QStringLiteral("PATH=") + FDir.path()});
  // Opening a new session on the same folder is what clears the stale super-journals.
  next.Open();
  EXPECT_EQ(superJournals(), QStringLiteral("SESSION.DB-mj5E6F7A8B9"));
  // FOther's hot journal was rolled back before its super-journal went, so row 50 is absent and
  // the journal file is gone.
  EXPECT_EQ(count("FOther", 50), 0) << "the killed commit stays undone in every file";
  EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("FOther.DB-journal"))));
  sqlite3_exec(live, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(live);
}

TEST_F(EmbeddedLocksTest, LocksOfOtherHostsLiveWhileTheirHeartbeatDoes) {
  TTable* t = Table(QStringLiteral("FItems"));
  // The bookmark's Id is used as the record's rowid in the lock registry.
  const qint64 rowid = t->GetBookmark().Id();
  sqlite3* reg = nullptr;
  ASSERT_EQ(sqlite3_open(QDir(FDir.path()).filePath(QStringLiteral("NET/TVLOCKS.DB")).toUtf8().constData(), &reg), SQLITE_OK);
  auto exec = [&](const QString& sql) { ASSERT_EQ(sqlite3_exec(reg, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.toStdString(); };
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // A session row whose heartbeat is current, followed by a lock it holds on this record, must
  // stop the edit. The error names that session's user.
  exec(QStringLiteral("INSERT INTO Sessions VALUES ('far', 'another-host', 'boot', 4242, '1', 'far-user', %1)").arg(now));
  exec(QStringLiteral("INSERT INTO RecordLocks VALUES ('FITEMS.DB', %1, 'far', 1)").arg(rowid));
  try {
    t->Edit();
    FAIL() << "a live remote lock was ignored";
  } catch (const EDBEngineError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("far-user")));
  }
  // Setting the heartbeat an hour back makes the same lock count for nothing. The next edit
  // succeeds and clears the session row.
  exec(QStringLiteral("UPDATE Sessions SET Heartbeat = %1 WHERE Id = 'far'").arg(now - 3600));
  t->Edit();
  EXPECT_EQ(t->State(), dsEdit);
  t->Cancel();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(reg, "SELECT count(*) FROM Sessions WHERE Id = 'far'", -1, &st, nullptr);
  sqlite3_step(st);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "the dead session was cleared away";
  sqlite3_finalize(st);
  sqlite3_close(reg);
}

TEST_F(EmbeddedLocksTest, LocksTakenAheadHoldUntilTheTransactionEndsAndAnotherProgramsLockStillStopsAnEdit) {
  {
    TTable* items = Table(QStringLiteral("FItems"));
    QList<QVariantList> rows;
    // This adds Ids 3..150, so the table has 150 rows and the lock-ahead of 64 covers less than
    // the whole table.
    for (int i = 3; i <= 150; ++i) rows << QVariantList{i, QStringLiteral("r%1").arg(i)};
    AppendRows(items, rows);
    FTables.clear();
  }
  // The child holds Id 40. The embedded store is reached by its folder path.
  QProcess* child = Start("lockholder", {FDir.path(), QStringLiteral("FItems"), QStringLiteral("40")});
  ASSERT_EQ(ReadLine(child), QStringLiteral("locked"));
  // This program's view has read every row when a second program (its own
  // session) changes one of them.
  TTable* t = Table(QStringLiteral("FItems"));
  for (t->First(); !t->Eof(); t->Next()) t->FieldByName(QStringLiteral("Name"))->AsString();
  auto otherDb = std::make_unique<TDatabase>();
  otherDb->SetDatabaseName(UniqueName("second"));
  otherDb->SetDriverName(QStringLiteral("STANDARD"));
  otherDb->SetParams({QStringLiteral("PATH=") + FDir.path()});
  TTable other;
  other.SetDatabase(otherDb.get());
  other.SetTableName(QStringLiteral("FItems"));
  other.Open();
  ASSERT_TRUE(other.FindKey({70}));
  // Id 70 changes after this view has read it. The later check "theirs*" shows the edit read the
  // row again when it locked it.
  other.Edit();
  other.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("theirs"));
  other.Post();

  FDb->StartTransaction();
  // Inside the transaction, each edit also locks records ahead of the cursor. The test passes 64.
  t->SetLockAhead(64);
  int refused = 0;
  for (t->First(); !t->Eof(); t->Next()) {
    const int id = t->FieldByName(QStringLiteral("Id"))->AsInteger();
    try {
      t->Edit();
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), DbiErr::RecLocked) << id;
      EXPECT_EQ(id, 40) << "only the record the other program holds";
      ++refused;
      // A refused edit skips Post. Only Id 40 may be refused, and exactly once.
      continue;
    }
    t->FieldByName(QStringLiteral("Name"))->SetAsString(t->FieldByName(QStringLiteral("Name"))->AsString() + u'*');
    t->Post();
    if (id == 20) {
      // Rows this program will edit next are locked already.
      ASSERT_TRUE(other.FindKey({50}));
      // Id 50 has not been edited yet but is already locked, 30 records ahead of Id 20.
      EXPECT_EQ(EngineCode([&] { other.Edit(); }), DbiErr::RecLocked);
    }
  }
  EXPECT_EQ(refused, 1);
  FDb->Commit();
  // The lock-ahead is turned off only after Commit.
  t->SetLockAhead(0);

  // The transaction over, every lock it took is free; the other program's stays.
  ASSERT_TRUE(other.FindKey({50}));
  // After Commit, Ids 50 and 130 can be edited. Id 40 is still refused because the child's lock
  // remains.
  other.Edit();
  other.Cancel();
  ASSERT_TRUE(other.FindKey({130}));
  other.Edit();
  other.Cancel();
  ASSERT_TRUE(other.FindKey({40}));
  EXPECT_EQ(EngineCode([&] { other.Edit(); }), DbiErr::RecLocked);
  other.Refresh();
  QStringList names;
  for (other.First(); !other.Eof(); other.Next()) names << other.FieldByName(QStringLiteral("Name"))->AsString();
  ASSERT_EQ(names.size(), 150);
  EXPECT_EQ(names[0], QStringLiteral("one*"));
  // Id 40 was never edited, so it keeps its original name without '*'.
  EXPECT_EQ(names[39], QStringLiteral("r40"));
  EXPECT_EQ(names[69], QStringLiteral("theirs*")) << "the row was read anew once locked";
  EXPECT_EQ(names[149], QStringLiteral("r150*"));
  child->write("release\n");
  ASSERT_EQ(ReadLine(child), QStringLiteral("released"));
}

TEST_P(LocksTest, APostIsOnDiskWhenAfterPostRuns) {
  QProcess* child = Start("watcher", {FStore.Locator(), QStringLiteral("FItems")});
  ASSERT_EQ(ReadLine(child), QStringLiteral("ready"));
  TTable* t = Table(QStringLiteral("FItems"));
  QStringList answers;
  // Each handler asks the watcher and waits for its answer before returning. The answer therefore
  // shows what the store held while the handler ran.
  t->AfterPost = [&](TDataSet* ds) {
    const int id = ds->FieldByName(QStringLiteral("Id"))->AsInteger();
    child->write(QStringLiteral("check %1\n").arg(id).toUtf8());
    answers << ReadLine(child);
  };
  t->AfterDelete = [&](TDataSet*) {
    child->write("check 2\n");
    answers << ReadLine(child);
  };
  AppendRows(t, {{42, QStringLiteral("new")}});
  // Deleting Id 2 fires AfterDelete, which checks that Id 2 is already gone from the store.
  t->Locate(QStringLiteral("Id"), 2);
  t->Delete();
  EXPECT_EQ(answers, (QStringList{QStringLiteral("seen 42"), QStringLiteral("missing 2")}));
}

TEST_P(LocksTest, ConcurrentWritersQueueAndCountersStayExact) {
  MakeTable(FDb.get(), QStringLiteral("FCounter.DB"), {{"Name", ftString, 10}, {"Value", ftInteger}}, {{"", "Name", ixPrimary}});
  // The counter is one row named "n" starting at 0.
  AppendRows(Table(QStringLiteral("FCounter")), {{QStringLiteral("n"), 0}});
  FTables.clear();
  // The writers append Ids 1000..1029 and 2000..2029, so the two sets never collide.
  QProcess* a = Start("writer", {FStore.Locator(), QStringLiteral("1000"), QStringLiteral("30")});
  QProcess* b = Start("writer", {FStore.Locator(), QStringLiteral("2000"), QStringLiteral("30")});
  ASSERT_EQ(ReadLine(a), QStringLiteral("ready"));
  ASSERT_EQ(ReadLine(b), QStringLiteral("ready"));
  a->write("go\n");
  b->write("go\n");
  // 60 s allows for the two writers queuing on each other's locks.
  EXPECT_EQ(ReadLine(a, 60000), QStringLiteral("done"));
  EXPECT_EQ(ReadLine(b, 60000), QStringLiteral("done"));
  a->waitForFinished(10000);
  b->waitForFinished(10000);
  EXPECT_EQ(a->exitCode(), 0);
  EXPECT_EQ(b->exitCode(), 0);
  // 2 + 30 + 30 = 62 rows. A counter of exactly 60 shows that no increment was lost.
  EXPECT_EQ(Table(QStringLiteral("FItems"))->RecordCount(), 62);
  EXPECT_EQ(Table(QStringLiteral("FCounter"))->FieldByName(QStringLiteral("Value"))->AsInteger(), 60);
}

// A write that meets another program's open transaction on the file waits
// like a locked record: for the lock-retry wait, then the busy table.
TEST_F(EmbeddedLocksTest, AWriteWaitsForAnotherProgramsTransactionForTheLockRetryWait) {
  TTable* t = Table(QStringLiteral("FItems"));
  // The child keeps its transaction, with Id 90, open for 7000 ms.
  QProcess* child = Start("txnholder", {FDir.path(), QStringLiteral("FItems"), QStringLiteral("7000")});
  ASSERT_EQ(ReadLine(child), QStringLiteral("holding"));
  Session().SetLockRetry(0);
  QElapsedTimer timer;
  timer.start();
  try {
    AppendRows(t, {{91, QStringLiteral("mine")}});
    FAIL() << "wrote into a file another program holds";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::TableBusy) << e.Message().toStdString();
  }
  // With a lock-retry wait of 0, the write fails as TableBusy well before the child commits.
  EXPECT_LT(timer.elapsed(), 5000);
  // Cancel drops the append that failed.
  t->Cancel();
  // A wait of 20 outlasts the rest of the child's 7 s hold, so this append waits for the commit
  // and then succeeds.
  Session().SetLockRetry(20);
  AppendRows(t, {{92, QStringLiteral("mine")}});
  EXPECT_EQ(ReadLine(child), QStringLiteral("committed"));
  // Refresh shows both the child's row 90 and this program's row 92.
  t->Refresh();
  EXPECT_TRUE(t->Locate(QStringLiteral("Id"), 90));
  EXPECT_TRUE(t->Locate(QStringLiteral("Id"), 92));
}

}  // namespace
