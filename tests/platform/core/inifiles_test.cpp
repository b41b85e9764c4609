// The ini file class on real files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <memory>
#include <vector>

#include "platform/core/codepages.h"
#include "platform/core/exceptions.h"
#include "platform/core/inifiles.h"
#include "platform/core/settingsstore.h"
#include "tests/common/testsupport.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class IniFileTest : public ::testing::Test {
 protected:
  QTemporaryDir Dir;
  QString Path(const QString& name = QStringLiteral("test.ini")) { return Dir.filePath(name); }
  // Starts a program that takes the file's lock (the child `name`, which
  // holds it until killed unless told otherwise); true once it holds it.
  bool HoldLock(QProcess& holder, const QString& name = QStringLiteral("ini_lock_holder"), const QStringList& more = {}) {
    const QString held = Path("held");
    holder.start(testsupport::ProgramPath(), testsupport::ChildArguments(name, QStringList{Path(), held} + more));
    if (!holder.waitForStarted()) return false;
    QElapsedTimer wait;
    wait.start();
    while (!QFileInfo::exists(held) && wait.elapsed() < 30000) QThread::msleep(5);
    return QFileInfo::exists(held);
  }
};

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseGreekIncluded) {
  TIniFile ini(Path());
  ini.WriteString(QStringLiteral("ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ"), QStringLiteral("Στήλες"), QStringLiteral("ναι"));
  ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("Left"), 120);
  EXPECT_EQ(ini.ReadString(QStringLiteral("επιλογεσ οπλισμου"), QStringLiteral("ΣΤΉΛΕΣ"), QString()), "ναι");
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("left"), 0), 120);
  ini.WriteInteger(QStringLiteral("main"), QStringLiteral("LEFT"), 7);  // replaces, keeps one key
  EXPECT_EQ(ini.ReadSection(QStringLiteral("Main")), QStringList{"LEFT"});
  EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ"), QStringLiteral("Main")}));
}

TEST_F(IniFileTest, DefaultsForMissingOrBadValues) {
  WriteAll(Path(), "[S]\nnum = 12 \nhex=0x1F\nbad=12x\nquoted=\"  a b \"\nempty=\nflag=1\n");
  TIniFile ini(Path());
  const struct {
    const char* key;
    int def;
    int expected;
  } cases[] = {{"num", 0, 12}, {"hex", 0, 31}, {"bad", -1, -1}, {"missing", 5, 5}, {"empty", 9, 9}};
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("S", c.key, c.def), c.expected) << c.key;
  EXPECT_EQ(ini.ReadString("S", "quoted", ""), "  a b ");
  EXPECT_EQ(ini.ReadString("S", "missing", "def"), "def");
  EXPECT_EQ(ini.ReadString("T", "num", "def"), "def");
  EXPECT_TRUE(ini.ReadBool("S", "flag", false));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
  EXPECT_TRUE(ini.ValueExists("s", "EMPTY"));
  EXPECT_FALSE(ini.SectionExists("T"));
}

TEST_F(IniFileTest, WritesKeepOtherLinesAndLandAtOnce) {
  WriteAll(Path(), "; comment\n[A]\nx=1\n\n[B]\ny=2\n");
  {
    TIniFile ini(Path());
    ini.WriteString("a", "z", "3");
    ini.WriteString("C", "w", "4");
  }
  EXPECT_EQ(ReadAll(Path()), QByteArray("; comment\n[A]\nx=1\nz=3\n\n[B]\ny=2\n\n[C]\nw=4\n"));
  TIniFile ini(Path());
  ini.DeleteKey("A", "x");
  ini.EraseSection("b");
  EXPECT_EQ(ReadAll(Path()), QByteArray("; comment\n[A]\nz=3\n\n[C]\nw=4\n"));
  EXPECT_EQ(ini.ReadSectionValues("A"), QStringList{"z=3"});
}

TEST_F(IniFileTest, SeesChangesMadeByAnotherWriter) {
  TIniFile a(Path()), b(Path());
  a.WriteString("S", "k", "one");
  EXPECT_EQ(b.ReadString("S", "k", ""), "one");
  b.WriteString("S", "k", "two-longer");
  EXPECT_EQ(a.ReadString("S", "k", ""), "two-longer");
}

TEST_F(IniFileTest, ReadsLegacyCodePage1253Files) {
  WriteAll(Path(), ToCodePage1253(QStringLiteral("[ΕΠΙΛΟΓΕΣ LABELS]\nΤίτλος=Άλφα\n")));
  TIniFile ini(Path());
  EXPECT_EQ(ini.ReadString(QStringLiteral("επιλογες labels"), QStringLiteral("ΤΊΤΛΟΣ"), QString()),
            QStringLiteral("Άλφα"));
  ini.WriteString("X", "y", "z");  // rewritten as UTF-8
  EXPECT_TRUE(ReadAll(Path()).contains(QStringLiteral("Άλφα").toUtf8()));
}

TEST_F(IniFileTest, UnwritableFileRaisesAndKeepsNothingHalfWritten) {
  WriteAll(Path("blocker"), "a file where a folder should be");
  TIniFile ini(Path("blocker/x.ini"));
  EXPECT_THROW(ini.WriteString("A", "b", "c"), EInOutError);
  EXPECT_EQ(ini.ReadString("A", "b", "none"), "none");
}

// args: ini file, the file that says the lock is held. Takes the ini file's
// lock and holds it until killed.
TV_TEST_CHILD(ini_lock_holder) {
  TIniFile ini(args.value(0));
  ini.Update([&] {
    QFile(args.value(1)).open(QIODevice::WriteOnly);
    for (;;) QThread::sleep(1);
  });
  return 1;
}

// args: ini file, writer number, how many writes. Each write a key of its own
// in the writer's own section, as the aliases are written.
TV_TEST_CHILD(ini_writer) {
  TIniFile ini(args.value(0));
  for (int i = 0, times = args.value(2).toInt(); i < times; ++i)
    ini.WriteString(QStringLiteral("Alias W%1").arg(args.value(1)), QStringLiteral("Key%1").arg(i), QString::number(i));
  return 0;
}

// A writer killed while it holds the lock, after it made the lock file and
// before it wrote anything into it: the next write goes through at once.
TEST_F(IniFileTest, AWriterKilledHoldingTheLockStallsNoOther) {
  WriteAll(Path("test.ini.lock"), "");  // as a killed writer left it
  QProcess holder;
  ASSERT_TRUE(HoldLock(holder));
  // While it holds the lock, another writer waits.
  TIniFile ini(Path());
  ::kill(pid_t(holder.processId()), SIGKILL);
  EXPECT_NO_THROW(ini.WriteString("S", "after", "kept"));
  EXPECT_EQ(TIniFile(Path()).ReadString("S", "after", ""), "kept");
  holder.waitForFinished();
  EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit);
}

// Eight programs writing their own aliases into one file at once: every
// write of every one is kept.
TEST_F(IniFileTest, EightWritersAtOnceLoseNothing) {
  constexpr int kWriters = 8, kWrites = 25;
  std::vector<std::unique_ptr<QProcess>> writers;
  for (int w = 0; w < kWriters; ++w) {
    auto p = std::make_unique<QProcess>();
    p->start(testsupport::ProgramPath(),
             testsupport::ChildArguments("ini_writer", {Path(), QString::number(w), QString::number(kWrites)}));
    ASSERT_TRUE(p->waitForStarted());
    writers.push_back(std::move(p));
  }
  for (auto& p : writers) {
    EXPECT_TRUE(p->waitForFinished(120000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  TIniFile ini(Path());
  for (int w = 0; w < kWriters; ++w) {
    const QStringList values = ini.ReadSectionValues(QStringLiteral("Alias W%1").arg(w));
    EXPECT_EQ(values.size(), kWrites) << w;
    for (int i = 0; i < kWrites; ++i) EXPECT_TRUE(values.contains(QStringLiteral("Key%1=%1").arg(i))) << w << " " << i;
  }
}

// args: ini file, the file that says the lock is held, how many writes.
// Writers that follow one another with no pause between them: the lock is
// never free, yet a new file lands in place every quarter of a second.
TV_TEST_CHILD(ini_writers_in_a_row) {
  const int lock = ::open(QFile::encodeName(args.value(0) + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return 2;
  QFile(args.value(1)).open(QIODevice::WriteOnly);
  for (int i = 1, times = args.value(2).toInt(); i <= times; ++i) {
    QThread::msleep(250);
    QSaveFile ini(args.value(0));
    if (!ini.open(QIODevice::WriteOnly)) return 3;
    ini.write("[Relay]\nLast=" + QByteArray::number(i) + "\n");
    if (!ini.commit()) return 4;
  }
  return 0;  // the lock ends with the program
}

// Others writing one after another longer than a held lock is waited for:
// the writer waits for its turn and its write lands on theirs.
TEST_F(IniFileTest, WritersInARowKeepAWriterWaitingNotFailing) {
  QProcess relay;
  ASSERT_TRUE(HoldLock(relay, QStringLiteral("ini_writers_in_a_row"), {QStringLiteral("24")}));
  TIniFile ini(Path());
  EXPECT_NO_THROW(ini.WriteString("S", "k", "v"));
  EXPECT_TRUE(relay.waitForFinished(120000));
  EXPECT_EQ(relay.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(relay.exitCode(), 0);
  TIniFile after(Path());
  EXPECT_EQ(after.ReadString("Relay", "Last", ""), "24");
  EXPECT_EQ(after.ReadString("S", "k", ""), "v");
}

// A held lock: the writer waits a few seconds with the program's timers and
// windows going on, then says who holds the file, never freezing a minute.
TEST_F(IniFileTest, AHeldLockFailsWithinSecondsNamingItsHolder) {
  QProcess holder;
  ASSERT_TRUE(HoldLock(holder));
  bool timerRan = false;
  QTimer::singleShot(200, [&] { timerRan = true; });
  TIniFile ini(Path());
  QElapsedTimer wait;
  wait.start();
  QString said;
  try {
    ini.WriteString("S", "k", "v");
  } catch (const EInOutError& e) {
    said = e.Message();
  }
  const qint64 took = wait.elapsed();
  const qint64 pid = holder.processId();
  ::kill(pid_t(pid), SIGKILL);
  holder.waitForFinished();
  EXPECT_GE(took, 2000);
  EXPECT_LT(took, 15000);
  EXPECT_TRUE(timerRan) << "the event loop went on while waiting";
  EXPECT_TRUE(said.startsWith(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου %1 (το αρχείο γράφεται από άλλο "
                                             "πρόγραμμα: ").arg(Path())))
      << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("διεργασία %1 του χρήστη ").arg(pid))) << said.toStdString();
  EXPECT_EQ(TIniFile(Path()).ReadString("S", "k", "none"), "none");
}

// The files beside the program and in the data folder: a link at the name,
// to another user's file or to nothing, is refused in Greek; nothing is
// written where it leads, nor read from it.
TEST_F(IniFileTest, ALinkAtTheNameOfASharedFileIsRefused) {
  QTemporaryDir elsewhere;
  const QString theirs = elsewhere.filePath("theirs.ini");
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to another user's file");
    QFile::remove(Path());
    QFile::remove(theirs);
    if (!dangling) {
      WriteAll(theirs, "[Theirs]\nSequence=99\n");
      ::chmod(QFile::encodeName(theirs).constData(), 0644);
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
      }
    }
    ASSERT_TRUE(QFile::link(theirs, Path()));
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("Theirs", "Sequence", "none"), "none") << "not read through the link";
    QString said;
    try {
      ini.WriteString("WebUpdate", "ListSequence", "5");
    } catch (const EInOutError& e) {
      said = e.Message();
    }
    EXPECT_TRUE(said.contains(QStringLiteral("σύνδεσμος (symbolic link)"))) << said.toStdString();
    EXPECT_TRUE(QFileInfo(Path()).isSymLink());
    if (dangling) {
      EXPECT_FALSE(QFileInfo::exists(theirs));
    } else {
      EXPECT_EQ(ReadAll(theirs), "[Theirs]\nSequence=99\n");
      struct stat st{};
      ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0644u);
      if (::geteuid() == 0) {
        EXPECT_EQ(st.st_uid, 65534u);
      }
    }
  }
}

// A user's own settings: a link he made in his own folder is followed; the
// same link in a folder others may write, or a link of another user's, is not.
TEST_F(IniFileTest, AUsersOwnLinkInHisOwnFolderIsFollowed) {
  QTemporaryDir elsewhere;
  const QString kept = elsewhere.filePath("dotfiles-user.ini");
  const QString folder = Dir.path();
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
  ASSERT_TRUE(QFile::link(kept, Path("user.ini")));
  TIniFile(Path("user.ini"), TIniLinks::FollowOwn).WriteString("Recent", "Work", "7");
  EXPECT_TRUE(QFileInfo(Path("user.ini")).isSymLink());
  EXPECT_EQ(TIniFile(kept).ReadString("Recent", "Work", ""), "7");
  EXPECT_EQ(TIniFile(Path("user.ini"), TIniLinks::FollowOwn).ReadString("Recent", "Work", ""), "7");

  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
  EXPECT_THROW(TIniFile(Path("user.ini"), TIniLinks::FollowOwn).WriteString("Recent", "Work", "8"), EInOutError);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(QFile::encodeName(Path("user.ini")).constData(), 65534, 65534), 0);
    EXPECT_THROW(TIniFile(Path("user.ini"), TIniLinks::FollowOwn).WriteString("Recent", "Work", "9"), EInOutError);
  }
  EXPECT_EQ(TIniFile(kept).ReadString("Recent", "Work", ""), "7");
}

TEST(SettingsStore, MachineAndUserFilesLiveInTheConfigFolder) {
  QTemporaryDir dir;
  qputenv("TAVRIMEKO_CONFIG_HOME", dir.path().toUtf8());
  ResetSettingsStore();
  Settings(TSettingsScope::Machine).WriteString("Alias VelunorDB", "PATH", "/data");
  Settings(TSettingsScope::User).WriteString("Recent", "Work", "1");
  EXPECT_TRUE(QFile::exists(dir.filePath("machine.ini")));
  EXPECT_TRUE(QFile::exists(dir.filePath("user.ini")));
  EXPECT_EQ(TIniFile(dir.filePath("machine.ini")).ReadString("alias velunordb", "path", ""), "/data");
  qunsetenv("TAVRIMEKO_CONFIG_HOME");
  ResetSettingsStore();
}

TEST(CodePages, GreekRoundTripsAndOem) {
  const QString text = QStringLiteral("Άλφα ωμέγα ΪΫ");
  EXPECT_EQ(FromCodePage1253(ToCodePage1253(text)), text);
  EXPECT_EQ(ToCodePage1253(QStringLiteral("Ά")), QByteArray("\xA2"));
  EXPECT_EQ(FromCodePage737(ToCodePage737(text)), text);
  EXPECT_EQ(ToCodePage737(QStringLiteral("Αα")), QByteArray("\x80\x98"));
  EXPECT_EQ(TextToOem(QStringLiteral("abc")), "abc");
  EXPECT_EQ(TextToOem(QStringLiteral("Α")).size(), 1);
  EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBF") + QStringLiteral("ά").toUtf8()), QStringLiteral("ά"));
  EXPECT_TRUE(IsCodePage1253Char(QChar(0x03AC)));
  EXPECT_FALSE(IsCodePage1253Char(QChar(0x4E2D)));
}

}  // namespace
