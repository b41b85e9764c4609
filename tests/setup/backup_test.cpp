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

// The file systems that keep no modes or no owners the backup meets on an
// office's disks: a FAT image, as it is or mounted for one user, and FUSE
// mounts that show every file with the same fixed mode, and with it the
// same fixed owner, as a share without unix extensions mounted for the
// office's user does, ignoring changes of mode and owner or refusing them,
// as a FAT disk does; one that keeps modes but shows one owner for all; and
// one whose fixed mode lets the group alone read.
enum class TOutcome {
  Whole,
  WholeForShownOwner,  // a copy of another group's file reads wider: the whole copy is its shown owner's alone
  Refused,             // such a copy reads wider, and nothing can be made private
};

struct TShare {
  const char* Name;
  bool Fat;
  QStringList Options;  // of mount for a FAT image, else of bindfs
  TOutcome Outcome = TOutcome::Whole;
};

const QStringList kFixedModesIgnoring = {"--perms=0755", "--chmod-ignore", "--chown-ignore", "--chgrp-ignore"};
const QStringList kFixedModesRefusing = {"--perms=0755", "--chmod-deny", "--chown-deny", "--chgrp-deny"};
const QStringList kForcedOwner = {"--force-user=65534", "--force-group=65534"};

const TShare kShares[] = {
    {"Fat", true, {"-o", "loop"}},
    {"FatOfAnotherUser", true, {"-o", "loop,uid=65534,gid=65534"}},
    {"FixedModesIgnoringChanges", false, kFixedModesIgnoring},
    {"FixedModesRefusingChanges", false, kFixedModesRefusing},
    {"FixedOwnerIgnoringChanges", false, kFixedModesIgnoring + kForcedOwner},
    {"FixedOwnerRefusingChanges", false, kFixedModesRefusing + kForcedOwner},
    {"FixedOwnerKeepingModes", false, {"--force-user=65534", "--chown-ignore", "--chgrp-ignore"},
     TOutcome::WholeForShownOwner},
    {"FixedModesForTheGroup", false, {"--perms=0750", "--chmod-ignore", "--chown-ignore", "--chgrp-ignore"},
     TOutcome::Refused},
};

void PrintTo(const TShare& Share, std::ostream* Out) { *Out << Share.Name; }

class BackupOnAShare : public ::testing::TestWithParam<TShare> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    ASSERT_TRUE(Temp.isValid());
    Mount = Temp.filePath("share");
    QDir().mkpath(Mount);
    const QString image = Temp.filePath("fat.img");
    Plain = Temp.filePath("plain");
    QString why;
    if (GetParam().Fat) {
      QFile f(image);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(32 * 1024 * 1024));
      f.close();
      why = RunProgram("mkfs.vfat", {image});
      if (why.isEmpty()) why = RunProgram("mount", GetParam().Options + QStringList{image, Mount});
      Plain.clear();
    } else {
      QDir().mkpath(Plain);
      why = RunProgram("bindfs", GetParam().Options + QStringList{Plain, Mount});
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
  QString Plain;  // the folder a FUSE mount shows; empty for a FAT image
  bool Mounted = false;
};

// The data folder on such a file system, with a file of another user's in
// his own group where the file system keeps owners: its backup beside it
// is made, and whole, every copy shown with its source's mode; where a
// copy would read wider than its source and the disk keeps modes, the
// whole copy is kept for the owner the disk shows, and the log says so;
// where it keeps none, the backup is refused and removed. A folder of the
// copy, or the copy's own folder, swapped for another folder at the moment
// it is made is still refused: nothing goes into the folder swapped in,
// and nothing of the copy is left under a backup's name.
TEST_P(BackupOnAShare, TheBackupIsMadeWholeAndASwappedFolderIsStillRefused) {
  const QString office = Mount + "/office", from = office + "/DB";
  ASSERT_TRUE(QDir().mkpath(from + "/sub/deeper"));
  WriteFile(from + "/A.DB", "rows");
  WriteFile(from + "/sub/B.DB", "b");
  WriteFile(from + "/sub/deeper/C.DB", "c");
  if (!Plain.isEmpty()) {
    const QByteArray his = QFile::encodeName(Plain + "/office/DB/sub/HIS.DB");
    WriteFile(QFile::decodeName(his), "his");
    ASSERT_EQ(::chown(his.constData(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
    ASSERT_EQ(::chmod(his.constData(), 0640), 0);
  }
  QStringList log;
  TBackup backup;
  QString made, failed;
  try {
    backup = BackupFolder(
        from, [&](const QString& line) { log.append(line); },
        [&](const QString& folder) {
          if (made.isEmpty()) made = folder;
        });
  } catch (const Exception& e) {
    failed = e.Message();
  }
  if (GetParam().Outcome == TOutcome::Refused) {
    EXPECT_EQ(failed, QStringLiteral("Το αντίγραφο ασφαλείας %1 δεν φυλάχθηκε: στο δίσκο του τα αντίγραφα δεν παίρνουν "
                                     "τον κάτοχο, την ομάδα και τα δικαιώματα των αρχείων των δεδομένων, και θα "
                                     "μπορούσαν να τα διαβάσουν χρήστες που δεν διαβάζουν τα δεδομένα. Το ελλιπές "
                                     "αντίγραφο %1 διαγράφηκε.")
                          .arg(made));
    EXPECT_EQ(QDir(office).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"DB"});
    return;
  }
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  EXPECT_TRUE(backup.Complete);
  if (GetParam().Outcome == TOutcome::WholeForShownOwner) {
    EXPECT_EQ(log, QStringList{QStringLiteral("Το αντίγραφο ασφαλείας %1 είναι προσβάσιμο μόνο από τον κάτοχο που "
                                              "δείχνει ο δίσκος του για όλα τα αρχεία: κάποια αντίγραφα δεν μπόρεσαν "
                                              "να πάρουν τον κάτοχο και την ομάδα των αρχείων των δεδομένων.")
                                   .arg(backup.Path)});
  } else {
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
  }
  EXPECT_EQ(EntriesBelow(backup.Path), EntriesBelow(from));
  EXPECT_EQ(ReadAll(backup.Path + "/A.DB"), QByteArray("rows"));
  EXPECT_EQ(ReadAll(backup.Path + "/sub/deeper/C.DB"), QByteArray("c"));
  for (const QByteArray& entry : EntriesBelow(from)) {
    const QString path = QFile::decodeName(entry);
    EXPECT_EQ(ModeAt(backup.Path + path), ModeAt(from + path)) << path.toStdString();
  }
  struct stat top{}, source{};
  ASSERT_EQ(::stat(QFile::encodeName(backup.Path).constData(), &top), 0);
  ASSERT_EQ(::stat(QFile::encodeName(from).constData(), &source), 0);
  EXPECT_EQ(top.st_uid, source.st_uid);
  EXPECT_EQ(top.st_mode & 07777, GetParam().Outcome == TOutcome::WholeForShownOwner ? 0700u : source.st_mode & 07777);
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

INSTANTIATE_TEST_SUITE_P(Shares, BackupOnAShare, ::testing::ValuesIn(kShares),
                         [](const ::testing::TestParamInfo<TShare>& Info) { return std::string(Info.param.Name); });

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

// The backup's folder moved away while it is made, and another folder put
// at its name, so that the backup fails: what it copied is removed wherever
// the folder went, and the message says it was deleted only when it was.
// Where the moved folder holds what the walk did not make, it stays, and
// the message says where it went when that is known.
TEST_F(BackupTest, AMovedBackupIsSaidDeletedOnlyWhenItWas) {
  const QString office = Path("office"), from = office + "/DB", elsewhere = Path("elsewhere");
  ASSERT_TRUE(QDir().mkpath(from + "/sub"));
  WriteFile(from + "/A.DB", "rows");
  WriteFile(from + "/sub/B.DB", "b");
  const QString keep = QStringLiteral("διαγράψτε το και μην το χρησιμοποιήσετε για επαναφορά των δεδομένων");
  struct Case {
    const char* What;
    bool OutOfOffice;  // moved out of the folder holding the data folder, else beside it
    bool Intruder;     // a file the walk did not make left in it
    QString Then;      // the end of the message; %1 the top, %2 where it went
    bool Left;         // the moved folder, emptied of the copies, is still there
  };
  const Case cases[] = {
      {"beside it, all its own", false, false, QStringLiteral("ό,τι είχε αντιγραφεί διαγράφηκε"), false},
      {"beside it, with a file it did not make", false, true,
       QStringLiteral("το ελλιπές αντίγραφο μετακινήθηκε στη θέση %2 και δεν διαγράφηκε· ") + keep, true},
      {"out of the office folder, all its own", true, false, QStringLiteral("ό,τι είχε αντιγραφεί διαγράφηκε"), true},
      {"out of the office folder, with a file it did not make", true, true,
       QStringLiteral("το ελλιπές αντίγραφο μετακινήθηκε έξω από το φάκελο %3 και δεν διαγράφηκε· αν το βρείτε, ") + keep,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QString top, moved, message;
    try {
      BackupFolder(from, {}, [&](const QString& folder) {
        if (!top.isEmpty()) return;
        top = folder;
        moved = c.OutOfOffice ? elsewhere : top + ".aside";
        ASSERT_TRUE(QDir().rename(top, moved));
        ASSERT_TRUE(QDir().mkdir(top));
        if (c.Intruder) WriteFile(moved + "/left.txt", "not the backup's");
      });
      ADD_FAILURE() << "the backup was made";
    } catch (const EInOutError& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, QStringLiteral("Ο φάκελος %1 του αντιγράφου ασφαλείας αντικαταστάθηκε όσο γινόταν η αντιγραφή: "
                                      "το αντίγραφο δεν είναι έγκυρο. Ό,τι βρίσκεται στη θέση %1 δεν είναι αντίγραφο "
                                      "των δεδομένων· %2.")
                           .arg(top, QString(c.Then).replace("%2", moved).replace("%3", office)));
    EXPECT_EQ(QFileInfo::exists(moved), c.Left);
    EXPECT_EQ(EntriesBelow(moved), c.Intruder ? QList<QByteArray>{"/left.txt"} : QList<QByteArray>());
    QDir(moved).removeRecursively();
    QDir().rmdir(top);
  }
}

}  // namespace
