// The backup of the data folder where offices keep it: on a file system
// that keeps no modes (a FAT disk, a FUSE mount with fixed modes, as a share
// without unix extensions), beside a folder a group shares, while folders
// of it are moved; and what a backup that fails leaves behind.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "setup/setuputils.h"
#include "tests/common/hostilefolders.h"
#include "tests/common/testsupport.h"
#include "tests/setup/setuptest.h"

using namespace setuptest;

namespace {

// Runs a program to its end; empty when it ended well, else what it said.
QString RunProgram(const QString& Program, const QStringList& Arguments) {
  if (QStandardPaths::findExecutable(Program).isEmpty()) return Program + QStringLiteral(" is not installed");
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Program, Arguments);
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return Program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()).trimmed();
  return {};
}

// The file systems that keep no modes the backup meets on an office's
// disks: a FAT image, and FUSE mounts that show every file with the same
// fixed mode and ignore changes of mode and owner, as a share without unix
// extensions does, or refuse them, as a FAT disk does.
enum class TShare { Fat, FixedModesIgnoringChanges, FixedModesRefusingChanges };

std::string ShareName(TShare Share) {
  switch (Share) {
    case TShare::Fat: return "Fat";
    case TShare::FixedModesIgnoringChanges: return "FixedModesIgnoringChanges";
    case TShare::FixedModesRefusingChanges: return "FixedModesRefusingChanges";
  }
  return "";
}
void PrintTo(TShare Share, std::ostream* Out) { *Out << ShareName(Share); }

class BackupOnAShare : public ::testing::TestWithParam<TShare> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    ASSERT_TRUE(Temp.isValid());
    Mount = Temp.filePath("share");
    QDir().mkpath(Mount);
    const QString image = Temp.filePath("fat.img"), plain = Temp.filePath("plain");
    QString why;
    if (GetParam() == TShare::Fat) {
      QFile f(image);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(32 * 1024 * 1024));
      f.close();
      why = RunProgram("mkfs.vfat", {image});
      if (why.isEmpty()) why = RunProgram("mount", {"-o", "loop", image, Mount});
    } else {
      QDir().mkpath(plain);
      const QString changes = GetParam() == TShare::FixedModesIgnoringChanges ? "ignore" : "deny";
      why = RunProgram("bindfs", {"--perms=0755", "--chmod-" + changes, "--chown-" + changes, "--chgrp-" + changes,
                                  plain, Mount});
    }
    if (!why.isEmpty()) GTEST_SKIP() << "no such file system can be mounted here: " << why.toStdString();
    Mounted = true;
  }
  void TearDown() override {
    if (!Mounted) return;
    const QString why = RunProgram("umount", {Mount});
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
  }

  QTemporaryDir Temp;
  QString Mount;
  bool Mounted = false;
};

// The data folder on such a file system: its backup beside it is made, and
// whole. A folder of the copy, or the copy's own folder, swapped for
// another folder at the moment it is made is still refused: nothing goes
// into the folder swapped in, and nothing of the copy is left under a
// backup's name.
TEST_P(BackupOnAShare, TheBackupIsMadeWholeAndASwappedFolderIsStillRefused) {
  const QString office = Mount + "/office", from = office + "/DB";
  ASSERT_TRUE(QDir().mkpath(from + "/sub/deeper"));
  WriteFile(from + "/A.DB", "rows");
  WriteFile(from + "/sub/B.DB", "b");
  WriteFile(from + "/sub/deeper/C.DB", "c");
  QStringList log;
  TBackup backup;
  try {
    backup = BackupFolder(from, [&](const QString& line) { log.append(line); });
  } catch (const Exception& e) {
    FAIL() << e.Message().toStdString();
  }
  EXPECT_TRUE(backup.Complete);
  EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
  EXPECT_EQ(EntriesBelow(backup.Path), EntriesBelow(from));
  EXPECT_EQ(ReadAll(backup.Path + "/A.DB"), QByteArray("rows"));
  EXPECT_EQ(ReadAll(backup.Path + "/sub/deeper/C.DB"), QByteArray("c"));
  ASSERT_TRUE(QDir(backup.Path).removeRecursively());

  for (const QString& swapped : {QString(), QStringLiteral("/sub")}) {
    SCOPED_TRACE(swapped.isEmpty() ? "the copy's own folder" : "a folder of it");
    QString top, message;
    try {
      BackupFolder(from, {}, [&](const QString& folder) {
        if (top.isEmpty()) top = folder;
        if (folder != top + swapped) return;
        ASSERT_TRUE(QDir().rename(folder, folder + ".aside"));
        ASSERT_TRUE(QDir().mkdir(folder));
      });
      ADD_FAILURE() << "the backup was made";
    } catch (const EInOutError& e) {
      message = e.Message();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ο φάκελος %1 του αντιγράφου ασφαλείας αντικαταστάθηκε όσο γινόταν "
                                                  "η αντιγραφή").arg(top + swapped)))
        << message.toStdString();
    const QStringList left = QDir(office).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (swapped.isEmpty()) {
      // The folder put in its place stays, empty; the copy went.
      EXPECT_EQ(left, QStringList({"DB", QFileInfo(top).fileName()}));
      EXPECT_EQ(EntriesBelow(top), QList<QByteArray>());
      EXPECT_TRUE(message.endsWith(QStringLiteral("δεν είναι αντίγραφο των δεδομένων· ό,τι είχε αντιγραφεί διαγράφηκε.")))
          << message.toStdString();
      QDir().rmdir(top);
    } else {
      // The folder put in it is not the walk's: the copy is renamed around it.
      ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString() << " / " << message.toStdString();
      const QString renamed = office + u'/' + left.value(1);
      EXPECT_TRUE(renamed == top + QStringLiteral("-ελλιπές") || renamed == top + QStringLiteral("-incomplete"))
          << renamed.toStdString();
      EXPECT_EQ(EntriesBelow(renamed), QList<QByteArray>{"/sub"});
      EXPECT_TRUE(message.contains(QStringLiteral("Το ελλιπές αντίγραφο μετονομάστηκε σε %1").arg(renamed)))
          << message.toStdString();
      QDir(renamed).removeRecursively();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shares, BackupOnAShare,
                         ::testing::Values(TShare::Fat, TShare::FixedModesIgnoringChanges, TShare::FixedModesRefusingChanges),
                         [](const ::testing::TestParamInfo<TShare>& Info) { return ShareName(Info.param); });

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(Temp.path()).constData(), 0755), 0);
  }
  QString Path(const QString& Relative) const { return Temp.filePath(Relative); }
  QTemporaryDir Temp;
};

// The folder holding the data folder shared by a group, the two usual ways:
// its set-group-ID bit, or a default ACL. The setup, as root, backs up a
// data folder holding root's own files (0640, and 0600 in a 0700 folder)
// and files another user planted there: every copy takes its source's
// owner, group and mode and no ACL, so the group reads none of root's files
// in the backup, while the planter still reads his own.
TEST_F(BackupTest, AFolderSharedByAGroupHandsNothingDownToTheCopies) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: files of root's and of another user";
  const uid_t other = testsupport::kOtherUser;
  struct Case {
    const char* What;
    std::function<QString(const QString& Office)> Share;  // empty when shared
  };
  const Case cases[] = {
      {"set-group-ID", [other](const QString& office) {
         const QByteArray path = QFile::encodeName(office);
         return ::chown(path.constData(), 0, other) == 0 && ::chmod(path.constData(), 02775) == 0
                    ? QString()
                    : QStringLiteral("chmod failed");
       }},
      {"default ACL", [other](const QString& office) {
         const QString entry = QStringLiteral("g:%1:rwx").arg(other);
         return RunProgram("setfacl", {"-m", entry, "-d", "-m", entry, office});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const QString office = Path(c.What), from = office + "/DB";
    ASSERT_TRUE(QDir().mkpath(from + "/private"));
    ASSERT_TRUE(QDir().mkpath(from + "/his"));
    WriteFile(from + "/ROOT.DB", "root's");
    WriteFile(from + "/private/P.DB", "root's alone");
    WriteFile(from + "/HIS.DB", "his");
    WriteFile(from + "/his/H.DB", "his too");
    const QList<QPair<QString, mode_t>> modes = {{"", 0755},        {"/ROOT.DB", 0640}, {"/private", 0700},
                                                 {"/private/P.DB", 0600}, {"/HIS.DB", 0644}, {"/his", 0755},
                                                 {"/his/H.DB", 0640}};
    for (const auto& [path, mode] : modes) {
      const QByteArray p = QFile::encodeName(from + path);
      const uid_t owner = path.startsWith("/HIS") || path.startsWith("/his") ? other : 0;
      ASSERT_EQ(::chown(p.constData(), owner, owner), 0);
      ASSERT_EQ(::chmod(p.constData(), mode), 0);
    }
    const QString why = c.Share(office);
    if (why.contains("not installed")) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();

    const TBackup backup = BackupFolder(from);
    EXPECT_TRUE(backup.Complete);
    for (const auto& [path, mode] : modes) {
      SCOPED_TRACE(path.toStdString());
      struct stat source{}, copy{};
      ASSERT_EQ(::lstat(QFile::encodeName(from + path).constData(), &source), 0);
      ASSERT_EQ(::lstat(QFile::encodeName(backup.Path + path).constData(), &copy), 0);
      EXPECT_EQ(copy.st_uid, source.st_uid);
      EXPECT_EQ(copy.st_gid, source.st_gid);
      EXPECT_EQ(copy.st_mode & 07777, mode);
      EXPECT_LT(::lgetxattr(QFile::encodeName(backup.Path + path).constData(), "system.posix_acl_access", nullptr, 0), 0);
    }
    EXPECT_LT(::lgetxattr(QFile::encodeName(backup.Path).constData(), "system.posix_acl_default", nullptr, 0), 0);
    // The group's member reads his own copies, and none of root's.
    EXPECT_FALSE(ReadableByOtherUser(backup.Path + "/ROOT.DB"));
    EXPECT_FALSE(ReadableByOtherUser(backup.Path + "/private/P.DB"));
    EXPECT_TRUE(ReadableByOtherUser(backup.Path + "/HIS.DB"));
    EXPECT_TRUE(ReadableByOtherUser(backup.Path + "/his/H.DB"));
  }
}

// A link at the data folder's name, left by another user who may write the
// folder holding it, leading to a folder of root's alone: it is not
// followed, nothing is copied or made, and the message says why. A link of
// root's there (one the configuration may name) is followed.
TEST_F(BackupTest, ALinkAtTheDataFoldersNameIsFollowedOnlyWhenItIsRoots) {
  const QString office = Path("office"), from = office + "/DB", secret = Path("secret"), real = Path("real");
  ASSERT_TRUE(QDir().mkpath(office));
  ASSERT_TRUE(QDir().mkpath(secret));
  ASSERT_TRUE(QDir().mkpath(real));
  WriteFile(secret + "/S.DB", "root's alone");
  WriteFile(real + "/R.DB", "rows");
  ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0700), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(office).constData(), 0777), 0);
  if (::geteuid() == 0) {
    ASSERT_TRUE(testsupport::PutLinkAsOtherUser(from, secret));
    try {
      BackupFolder(from);
      ADD_FAILURE() << "the link was followed";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Ο φάκελος των δεδομένων %1 είναι σύνδεσμος (symbolic link) άλλου χρήστη και "
                                            "δεν ακολουθήθηκε: το αντίγραφο ασφαλείας δεν έγινε. Ελέγξτε ποιος άφησε "
                                            "το σύνδεσμο και ορίστε ως φάκελο των δεδομένων τον πραγματικό φάκελο.")
                                 .arg(from));
    }
    EXPECT_EQ(QDir(office).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{"DB"});
    ASSERT_TRUE(QFile::remove(from));
  }
  ASSERT_TRUE(QFile::link(real, from));
  const TBackup backup = BackupFolder(from);
  EXPECT_TRUE(QFileInfo(backup.Path).fileName().startsWith("DB.backup-"));
  EXPECT_EQ(QFileInfo(backup.Path).path(), office);
  EXPECT_EQ(EntriesBelow(backup.Path), QList<QByteArray>{"/R.DB"});
}

}  // namespace

// A backup made by another user than root; args: the data folder. Prints
// the log's lines, then "made <backup> whole|not whole", or the error.
TV_TEST_CHILD(backup_as_user) {
  QTextStream out(stdout);
  try {
    const TBackup backup = BackupFolder(args.value(0), [&out](const QString& line) { out << line << '\n'; });
    out << "made " << backup.Path << (backup.Complete ? " whole" : " not whole") << '\n';
    return 0;
  } catch (const Exception& e) {
    out << e.Message() << '\n';
    return 1;
  }
}

namespace {

// The data folder's owner, not root, backs it up; a file of root's in it,
// for all to read, cannot take root's owner and group in the copy, where
// the maker's group would read it as the source's group does not: the
// whole copy stays its maker's alone (0700), whole, and the log says so.
TEST_F(BackupTest, ACopyThatCannotTakeItsSourcesOwnerKeepsTheWholeBackupPrivate) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a file of root's in another user's data folder";
  const uid_t other = testsupport::kOtherUser;
  const QString office = Path("office"), from = office + "/DB";
  ASSERT_TRUE(QDir().mkpath(from + "/sub"));
  WriteFile(from + "/HIS.DB", "his");
  WriteFile(from + "/sub/ROOT.DB", "root's, for all to read");
  for (const QString& path : {office, from, from + "/HIS.DB", from + "/sub"})
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), other, other), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(from + "/sub/ROOT.DB").constData(), 0644), 0);
  QProcess child;
  child.start("setpriv", QStringList{"--reuid=" + QString::number(other), "--regid=" + QString::number(other),
                                     "--clear-groups", testsupport::ProgramPath()} +
                             testsupport::ChildArguments("backup_as_user", {from}));
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString said = QString::fromUtf8(child.readAllStandardOutput());
  const QStringList backups = QDir(office).entryList({"DB.backup-*"}, QDir::Dirs);
  ASSERT_EQ(backups.size(), 1) << said.toStdString() << child.readAllStandardError().toStdString();
  const QString backup = office + u'/' + backups[0];
  EXPECT_EQ(said, QStringLiteral("Το αντίγραφο ασφαλείας %1 είναι προσβάσιμο μόνο από το χρήστη της εγκατάστασης: "
                                 "κάποια αντίγραφα δεν μπόρεσαν να πάρουν τον κάτοχο και την ομάδα των αρχείων των "
                                 "δεδομένων.\nmade %1 whole\n")
                      .arg(backup));
  struct stat st{};
  ASSERT_EQ(::lstat(QFile::encodeName(backup).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, other);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(ReadAll(backup + "/sub/ROOT.DB"), QByteArray("root's, for all to read"));
}

// What the listing found and is gone, or is something else, when its turn
// comes: a folder moved away (or moved away before the listing and back
// after it, so that the listing has it under another name), swapped for a
// link or a FIFO, a file removed. It is not in the backup: the log names
// it, and the backup is not complete. What stood still is copied.
TEST_F(BackupTest, WhatMovedDuringTheBackupIsSaidAndTheBackupIsNotComplete) {
  const QString from = Path("DB"), outside = Path("outside");
  struct Case {
    const char* What;
    std::function<void()> BeforeListing, AfterListing;
    QString Named;  // below the data folder
    QString Why;
    bool FolderLeftOut = true;  // b's files are not in the backup
  };
  const QString gone = QStringLiteral("μετακινήθηκε ή διαγράφηκε όσο γινόταν η αντιγραφή");
  const Case cases[] = {
      {"a folder moved away", {}, [&] { ASSERT_TRUE(QDir().rename(from + "/b", from + "/zz")); }, "/b", gone},
      {"a folder moved away and back", [&] { ASSERT_TRUE(QDir().rename(from + "/b", from + "/b.away")); },
       [&] { ASSERT_TRUE(QDir().rename(from + "/b.away", from + "/b")); }, "/b.away", gone},
      {"a folder swapped for a link", {},
       [&] {
         ASSERT_TRUE(QDir().rename(from + "/b", outside));
         ASSERT_TRUE(QFile::link(outside, from + "/b"));
       },
       "/b", QStringLiteral("αντικαταστάθηκε όσο γινόταν η αντιγραφή και τώρα είναι σύνδεσμος (symbolic link)")},
      {"a folder swapped for a FIFO", {},
       [&] {
         ASSERT_TRUE(QDir().rename(from + "/b", outside));
         ASSERT_EQ(::mkfifo(QFile::encodeName(from + "/b").constData(), 0644), 0);
       },
       "/b", QStringLiteral("αντικαταστάθηκε όσο γινόταν η αντιγραφή και τώρα είναι αρχείο επικοινωνίας (FIFO)")},
      {"a file removed", {}, [&] { ASSERT_TRUE(QFile::remove(from + "/c.DB")); }, "/c.DB", gone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    for (const QString& folder : {from, outside}) QDir(folder).removeRecursively();
    for (const char* folder : {"/a", "/b"}) ASSERT_TRUE(QDir().mkpath(from + folder));
    WriteFile(from + "/a/a.txt", "a");
    WriteFile(from + "/b/b.txt", "b");
    WriteFile(from + "/c.DB", "c");
    WriteFile(from + "/d.DB", "d");
    QStringList log;
    QString top;
    // The top's folder is made before its listing, "a"'s after it.
    const TBackup backup = BackupFolder(from, [&](const QString& line) { log.append(line); }, [&](const QString& made) {
      if (top.isEmpty()) {
        top = made;
        if (c.BeforeListing) c.BeforeListing();
      } else if (made == top + "/a") {
        c.AfterListing();
      }
    });
    EXPECT_FALSE(backup.Complete);
    EXPECT_EQ(log, QStringList{QStringLiteral("Δεν αντιγράφηκε στο αντίγραφο ασφαλείας το %1: %2.").arg(from + c.Named, c.Why)});
    EXPECT_EQ(ReadAll(backup.Path + "/a/a.txt"), QByteArray("a"));
    EXPECT_EQ(ReadAll(backup.Path + "/d.DB"), QByteArray("d"));
    EXPECT_EQ(QFileInfo::exists(backup.Path + "/b/b.txt"), !c.FolderLeftOut);
    QFile::remove(from + "/b");
    QDir(backup.Path).removeRecursively();
  }
}

// A backup that fails part way (here where its third folder is made, as a
// full disk would fail it) leaves nothing under a backup's name: what it
// made is removed, and the message says so after the reason. Where its copy
// holds what it did not make (root, who alone may, left a file there), the
// copy is renamed to say that it is incomplete, keeps that file, and stays
// private.
TEST_F(BackupTest, AFailedBackupLeavesNothingUnderABackupsName) {
  const QString office = Path("office"), from = office + "/DB";
  for (const char* folder : {"/a", "/b", "/c"}) ASSERT_TRUE(QDir().mkpath(from + folder));
  for (const char* file : {"/A.DB", "/a/1", "/b/2", "/c/3"}) WriteFile(from + file, "rows");
  for (const bool intruder : {false, true}) {
    SCOPED_TRACE(intruder ? "a file it did not make" : "all its own");
    QString top, message;
    int made = 0;
    try {
      BackupFolder(from, {}, [&](const QString& folder) {
        if (top.isEmpty()) top = folder;
        if (++made == 2 && intruder) WriteFile(top + "/left.txt", "not the backup's");
        if (made == 3) throw EInOutError(QStringLiteral("Ο δίσκος γέμισε."));
      });
      ADD_FAILURE() << "the backup was made";
    } catch (const EInOutError& e) {
      message = e.Message();
    }
    const QStringList left = QDir(office).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (!intruder) {
      EXPECT_EQ(message, QStringLiteral("Ο δίσκος γέμισε. Το ελλιπές αντίγραφο %1 διαγράφηκε.").arg(top));
      EXPECT_EQ(left, QStringList{"DB"});
    } else {
      const QString renamed = top + QStringLiteral("-ελλιπές");
      EXPECT_EQ(message, QStringLiteral("Ο δίσκος γέμισε. Το ελλιπές αντίγραφο μετονομάστηκε σε %1· μην το "
                                        "χρησιμοποιήσετε για επαναφορά των δεδομένων.")
                             .arg(renamed));
      EXPECT_EQ(left, QStringList({"DB", QFileInfo(renamed).fileName()}));
      EXPECT_EQ(EntriesBelow(renamed), QList<QByteArray>{"/left.txt"});
      EXPECT_EQ(ModeAt(renamed), 0700u);
      QDir(renamed).removeRecursively();
    }
  }
}

}  // namespace
