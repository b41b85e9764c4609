// Record numbering through FAUTOINC on real files and through spAutoInc on
// the test server, with second programs drawing from the same counters.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>
#include <string>

#include "base/data/utables.h"
#include "tests/base/data/datatest.h"
#include "tests/common/testsupport.h"

namespace {

using datatest::DataTest;

// The numbering tests that hold on both engines.
class NumberingTest : public testsupport::TOnBothEngines<DataTest> {
 protected:
  bool OnServer() const { return Engine() == QLatin1String("POSTGRES"); }
};
TV_ON_BOTH_ENGINES(NumberingTest);

// Draws args[2] numbers for table args[1] on store args[0] and prints them.
TV_TEST_CHILD(draw_numbers) {
  auto db = datatest::OpenDatabase(args.value(0));
  const int count = args.value(2).toInt();
  for (int i = 0; i < count; ++i) std::cout << db->AutoIncrementProvider()->NextValue(args.value(1)) << std::endl;
  return 0;
}

// Holds the counter row of table args[1] in edit state until killed.
TV_TEST_CHILD(hold_counter) {
  auto db = datatest::OpenDatabase(args.value(0));
  TTable t;
  t.SetDatabase(db.get());
  t.SetTableName("FAUTOINC");
  t.Open();
  if (!t.FindKey({args.value(1)})) return 2;
  t.Edit();
  std::cout << "locked" << std::endl;
  QThread::sleep(60);
  return 0;
}

// Opens the stores args[1..], says "ready" and waits for "go <time> <step>";
// then at each moment time + i * step (ms since the epoch, the same for
// every program) draws one number for table args[0] in store i, and prints
// them (or the first error, with exit code 1).
TV_TEST_CHILD(first_numbers) {
  std::vector<std::unique_ptr<TEnhDatabase>> folders;
  for (const QString& folder : args.mid(1)) folders.push_back(datatest::OpenDatabase(folder));
  std::cout << "ready" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  const QStringList go = QString::fromStdString(line).split(' ');
  const qint64 start = go.value(1).toLongLong(), step = go.value(2).toLongLong();
  QStringList numbers;
  for (size_t i = 0; i < folders.size(); ++i) {
    while (QDateTime::currentMSecsSinceEpoch() < start + qint64(i) * step) {
    }
    try {
      numbers << QString::number(folders[i]->AutoIncrementProvider()->NextValue(args.value(0)));
    } catch (const Exception& e) {
      std::cout << "error in folder " << i << ": " << e.Message().toStdString() << std::endl;
      return 1;
    }
  }
  std::cout << numbers.join(' ').toStdString() << std::endl;
  return 0;
}

int Counter(TDatabase* db, const QString& key) {
  TTable t;
  t.SetDatabase(db);
  t.SetTableName("FAUTOINC");
  t.Open();
  return t.FindKey({key}) ? t.FieldByName("AUTOINC")->AsInteger() : -999;
}

void SetCounter(TDatabase* db, const QString& key, int value) {
  TTable t;
  t.SetDatabase(db);
  t.SetTableName("FAUTOINC");
  t.Open();
  if (t.FindKey({key}))
    t.Edit();
  else
    t.Append();
  t.FieldByName("TABLENAME")->SetAsString(key);
  t.FieldByName("AUTOINC")->SetAsInteger(value);
  t.Post();
}

TEST_P(NumberingTest, FirstNumberingCreatesTheTableAndTheRow) {
  EXPECT_FALSE(Db->TableExists("FAUTOINC"));
  TCustomAutoIncrement* p = Db->AutoIncrementProvider();
  if (OnServer()) ASSERT_NE(dynamic_cast<TMsSqlAutoIncrement*>(p), nullptr);
  else ASSERT_NE(dynamic_cast<TStandardAutoIncrement*>(p), nullptr);
  EXPECT_EQ(p->NextValue("FDrQuSuAna.DB"), 1);
  EXPECT_EQ(p->NextValue("fdrqusuana"), 2);  // the same counter
  EXPECT_EQ(p->NextValue("FQsErg"), 1);
  TTable t;
  t.SetDatabase(Db.get());
  t.SetTableName("FAUTOINC");
  t.Open();
  EXPECT_EQ(t.FieldCount(), 2);
  EXPECT_EQ(t.FieldByName("TABLENAME")->Size(), 32);
  EXPECT_EQ(t.IndexDefs().Count(), 1);
  EXPECT_TRUE(t.IndexDefs().Items(0).Options & ixPrimary);
  EXPECT_EQ(Counter(Db.get(), "FDRQUSUANA"), 2);
  EXPECT_EQ(Db->Session()->LockRetry(), 0);
}

TEST_P(NumberingTest, CountersAtZeroOrBelowStartAgainAtOneAndTheTopIsAnError) {
  Db->AutoIncrementProvider()->NextValue("FDRTYPE");
  const struct {
    int stored;
    int next;
  } cases[] = {{0, 1}, {-5, 1}, {41, 42}, {2147483646, 2147483647}};
  for (const auto& c : cases) {
    SetCounter(Db.get(), "FDRTYPE", c.stored);
    EXPECT_EQ(Db->AutoIncrementProvider()->NextValue("FDrType.DB"), c.next) << c.stored;
  }
  EXPECT_THROW(Db->AutoIncrementProvider()->NextValue("FDrType"), EDatabaseError);  // never wraps to 1
  EXPECT_EQ(Counter(Db.get(), "FDRTYPE"), 2147483647);
  EXPECT_EQ(Db->Session()->LockRetry(), 0);
}

TEST_F(DataTest, AnUnreadableNumberingFileIsReportedNotReplaced) {
  {
    QFile f(Dir.filePath("FAUTOINC.DB"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a database file, but someone's counters");
  }
  EXPECT_THROW(Db->AutoIncrementProvider()->NextValue("FDRTYPE"), Exception);
  QFile f(Dir.filePath("FAUTOINC.DB"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("this is not a database file, but someone's counters"));
}

TEST_P(NumberingTest, FourProgramsDrawDistinctConsecutiveNumbers) {
  Db->AutoIncrementProvider()->NextValue("FDRQUSUANA");  // the row exists: all contend for it
  SetCounter(Db.get(), "FDRQUSUANA", 0);
  constexpr int kPrograms = 4, kEach = 40;
  std::vector<std::unique_ptr<QProcess>> programs;
  for (int i = 0; i < kPrograms; ++i) {
    programs.push_back(std::make_unique<QProcess>());
    programs.back()->start(testsupport::ProgramPath(),
                           testsupport::ChildArguments("draw_numbers", {Store(), "FDrQuSuAna", QString::number(kEach)}));
  }
  QList<int> numbers;
  for (auto& p : programs) {
    ASSERT_TRUE(p->waitForFinished(60000));
    ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
      if (!line.trimmed().isEmpty()) numbers << line.trimmed().toInt();
  }
  std::sort(numbers.begin(), numbers.end());
  QList<int> expected;
  for (int i = 1; i <= kPrograms * kEach; ++i) expected << i;
  EXPECT_EQ(numbers, expected);
}

// Programs starting together on a new folder all make FAUTOINC at once:
// each one either makes the file or opens the one another made, and none
// meets a file that is not finished (on the server: the table, and the
// server objects of a new schema). Six programs race on each of many fresh
// folders in turn, all starting on the same clock tick.
TEST_P(NumberingTest, ProgramsStartingTogetherOnANewFolderAllGetNumbers) {
  constexpr int kPrograms = 6, kFolders = 12;
  std::vector<std::unique_ptr<QTemporaryDir>> dirs;
  std::vector<std::unique_ptr<testsupport::TTestStore>> stores;
  QStringList args{"FDrQuSuAna"};
  for (int i = 0; i < kFolders; ++i) {
    dirs.push_back(std::make_unique<QTemporaryDir>());
    ASSERT_TRUE(dirs.back()->isValid());
    stores.push_back(std::make_unique<testsupport::TTestStore>());
    ASSERT_TRUE(stores.back()->Make(Engine(), dirs.back()->path(), nullptr));
    args << stores.back()->Locator();
  }
  std::vector<std::unique_ptr<QProcess>> programs;
  for (int i = 0; i < kPrograms; ++i) {
    programs.push_back(std::make_unique<QProcess>());
    programs.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    programs.back()->start(testsupport::ProgramPath(), testsupport::ChildArguments("first_numbers", args));
  }
  for (auto& p : programs) {
    ASSERT_TRUE(p->waitForReadyRead(60000));
    ASSERT_EQ(p->readLine().trimmed(), QByteArray("ready"));
  }
  const QByteArray go = "go " + QByteArray::number(QDateTime::currentMSecsSinceEpoch() + 500) + " 40\n";
  for (auto& p : programs) {
    p->write(go);
    p->waitForBytesWritten(5000);
  }
  std::vector<QList<int>> perFolder(kFolders);
  for (auto& p : programs) {
    ASSERT_TRUE(p->waitForFinished(120000));
    const QByteArray out = p->readAllStandardOutput().trimmed();
    ASSERT_EQ(p->exitCode(), 0) << out.toStdString();
    const QList<QByteArray> numbers = out.split(' ');
    ASSERT_EQ(numbers.size(), kFolders) << out.toStdString();
    for (int i = 0; i < kFolders; ++i) perFolder[size_t(i)] << numbers[i].toInt();
  }
  for (int i = 0; i < kFolders; ++i) {
    std::sort(perFolder[size_t(i)].begin(), perFolder[size_t(i)].end());
    EXPECT_EQ(perFolder[size_t(i)], (QList<int>{1, 2, 3, 4, 5, 6})) << "folder " << i;
  }
}

TEST_F(DataTest, ACounterHeldTooLongGivesTheLockErrorAndChangesNothing) {
  Db->AutoIncrementProvider()->NextValue("FDRGROUP");
  QProcess holder;
  holder.start(testsupport::ProgramPath(), testsupport::ChildArguments("hold_counter", {Store(), "FDRGROUP"}));
  ASSERT_TRUE(holder.waitForReadyRead(20000));
  ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
  QElapsedTimer timer;
  timer.start();
  try {
    Db->AutoIncrementProvider()->NextValue("FDRGROUP");
    ADD_FAILURE() << "a locked counter gave a number";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::RecLocked);
    EXPECT_TRUE(e.Message().contains("FAUTOINC", Qt::CaseInsensitive)) << e.Message().toStdString();
  }
  EXPECT_GE(timer.elapsed(), 9000);  // it waited for the other program
  EXPECT_EQ(Db->Session()->LockRetry(), 0);
  holder.kill();
  holder.waitForFinished();
  EXPECT_EQ(Counter(Db.get(), "FDRGROUP"), 1);
  EXPECT_EQ(Db->AutoIncrementProvider()->NextValue("FDRGROUP"), 2);  // and works once released
}

class TFakeProcedure : public TMsSqlAutoIncrement {
 public:
  using TMsSqlAutoIncrement::TMsSqlAutoIncrement;
  QList<int> Answers;
  QStringList Calls;

 protected:
  int Exec(const QString& key, int command) override {
    Calls << QStringLiteral("%1:%2").arg(key).arg(command);
    if (command == 0) return 0;
    if (Answers.isEmpty()) throw EDatabaseError(QStringLiteral("no answer"));
    return Answers.takeFirst();
  }
};

TEST_F(DataTest, ServerNumberingCreatesAMissingCounterOnce) {
  TFakeProcedure p(Db.get());
  p.Answers = {-1, 7};
  EXPECT_EQ(p.NextValue("FDrQuSu.DB"), 7);
  EXPECT_EQ(p.Calls, (QStringList{"FDRQUSU.DB:1", "FDRQUSU.DB:0", "FDRQUSU.DB:1"}));
  p.Answers = {-1, -1};
  try {
    p.NextValue("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Error while geting the AutoIncField value");
  }
}

TEST(Numbering, TheDriverChoosesTheProvider) {
  const struct {
    const char* driver;
    bool server;
  } cases[] = {{"mssql", true}, {"MsSql", true}, {"POSTGRES", true}, {"postgres", true}, {"STANDARD", false}, {"", false}};
  for (const auto& c : cases) {
    TEnhDatabase db;
    db.SetDriverName(QString::fromUtf8(c.driver));
    EXPECT_EQ(dynamic_cast<TMsSqlAutoIncrement*>(db.AutoIncrementProvider()) != nullptr, c.server) << c.driver;
  }
}

}  // namespace
