// Files written into a shared folder: only as regular files inside it, never
// through a symbolic link at their name or at a folder on the way, even one
// swapped in while the file is being written.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>

#include "platform/core/exceptions.h"
#include "platform/core/inifiles.h"
#include "platform/core/safefiles.h"
#include "platform/core/systemerrors.h"
#include "tests/common/testsupport.h"
#include "tests/common/hostilefolders.h"

// args: a folder. With files limited to 1,000 bytes (as a full disk stops
// a write), writes a file through TFileInside and an ini file there, and
// prints what each failure said, one a line.
TV_TEST_CHILD(write_past_the_limit) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{1000, 1000};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const QString folder = args.value(0);
  QTextStream out(stdout);
  try {
    TFileInside file(folder, folder + "/BIG.DB");
    file.Open();
    file.Write(QByteArray(5000, 'x'));
    file.Commit();
    out << "written\n";
  } catch (const Exception& e) {
    out << e.Message() << '\n';
  }
  try {
    TIniFile(folder + "/big.ini").WriteString("S", "k", QString(5000, u'x'));
    out << "written\n";
  } catch (const Exception& e) {
    out << e.Message() << '\n';
  }
  return 0;
}

namespace {

class SafeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    QDir().mkpath(Root());
    QDir().mkpath(Outside());
  }
  QString Root(const QString& name = {}) const { return Temp.filePath("root") + (name.isEmpty() ? "" : "/" + name); }
  QString Outside(const QString& name = {}) const {
    return Temp.filePath("home") + (name.isEmpty() ? "" : "/" + name);
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The error CheckFileInside raises; empty when it lets the file be written.
  QString CheckError(const QString& path) {
    try {
      CheckFileInside(Root(), path);
    } catch (const EInOutError& e) {
      return e.Message();
    }
    return {};
  }
  QTemporaryDir Temp;
};

TEST_F(SafeFilesTest, WhatMayStandAtAFilesName) {
  Write(Root("FILE.DB"), "x");
  Write(Outside("profile"), "mine");
  QDir().mkpath(Root("SUB"));
  QDir().mkpath(Root("INNER"));
  ASSERT_TRUE(QFile::link(Outside("profile"), Root("LINK.DB")));
  ASSERT_TRUE(QFile::link(Outside("missing"), Root("DANGLING.DB")));
  ASSERT_TRUE(QFile::link(Root("FILE.DB"), Root("INSIDE.DB")));
  ASSERT_TRUE(QFile::link(Outside(), Root("OUT")));
  ASSERT_TRUE(QFile::link(Root("INNER"), Root("IN")));
  ASSERT_TRUE(QFile::link(Outside("nowhere"), Root("LOST")));
  struct Case {
    const char* Name;
    const char* Error;  // a part of the message; empty: allowed
  };
  const Case cases[] = {
      {"FILE.DB", ""},
      {"NEW.DB", ""},
      {"SUB/NEW.DB", ""},
      {"IN/NEW.DB", "σύνδεσμος"},  // a folder link is never gone through, even one that stays inside
      {"LINK.DB", "σύνδεσμος"},
      {"DANGLING.DB", "σύνδεσμος"},
      {"INSIDE.DB", "σύνδεσμος"},  // a link is never written through, wherever it leads
      {"SUB", "δεν είναι αρχείο"},
      {"OUT/profile", "οδηγεί έξω"},
      {"OUT/NEW.DB", "οδηγεί έξω"},
      {"LOST/NEW.DB", "οδηγεί έξω"},
      {"MISSING/NEW.DB", "δεν υπάρχει"},
      {"../home/profile", "οδηγεί έξω"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString error = CheckError(Root(QString::fromUtf8(c.Name)));
    if (*c.Error == 0) {
      EXPECT_EQ(error, QString());
    } else {
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.Error))) << error.toStdString();
    }
  }
}

TEST_F(SafeFilesTest, FoldersStillToBeMadeAndARootReachedThroughALink) {
  EXPECT_NO_THROW(CheckFolderInside(Root("NEW"), Root("NEW/DEEPER")));
  EXPECT_NO_THROW(CheckFolderInside(Root(), Root("A/B/C")));
  ASSERT_TRUE(QFile::link(Outside(), Root("OUT")));
  EXPECT_THROW(CheckFolderInside(Root(), Root("OUT/A/B")), EInOutError);
  EXPECT_THROW(CheckFolderInside(Root(), Root("OUT")), EInOutError);  // the folder itself a link
  EXPECT_THROW(TFolderInside(Root(), Root("OUT/NEW"), true), EInOutError);
  EXPECT_FALSE(QFileInfo::exists(Outside("NEW")));
  // Folders made on the way, outermost first.
  QStringList created;
  TFolderInside made(Root(), Root("A/B"), true, &created);
  EXPECT_EQ(created, QStringList({Root("A"), Root("A/B")}));
  EXPECT_TRUE(QFileInfo(Root("A/B")).isDir());
  // The root's own link is the root.
  const QString share = Temp.filePath("share");
  ASSERT_TRUE(QFile::link(Root(), share));
  EXPECT_NO_THROW(CheckFileInside(share, share + "/FILE.DB"));
  EXPECT_THROW(CheckFileInside(share, share + "/OUT/FILE.DB"), EInOutError);
}

// Under a umask that takes nothing away, the folders made on the way to a
// folder, its root and the folders above it included, are never writable
// by others (as root, an update's {DB}/SUB would be anyone's to fill).
TEST_F(SafeFilesTest, FoldersMadeAreNeverWritableByOthers) {
  const QString root = Temp.filePath("new/root");
  const mode_t saved = ::umask(0);
  QStringList created;
  try {
    TFolderInside(root, root + "/SUB/DEEP", true, &created);
  } catch (...) {
    ::umask(saved);
    throw;
  }
  ::umask(saved);
  EXPECT_EQ(created, QStringList({Temp.filePath("new"), root, root + "/SUB", root + "/SUB/DEEP"}));
  for (const QString& folder : created) {
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << folder.toStdString();
  }
}

TEST_F(SafeFilesTest, AFileIsWrittenWholeAndDroppedWhenNotCommitted) {
  Write(Root("FILE.DB"), "old");
  {
    TFileInside file(Root(), Root("FILE.DB"));
    file.Open();
    file.Write("new");
    EXPECT_EQ(Read(Root("FILE.DB")), "old") << "the old file stays until the commit";
    file.Commit();
  }
  EXPECT_EQ(Read(Root("FILE.DB")), "new");
  {
    TFileInside dropped(Root(), Root("FILE.DB"));
    dropped.Open();
    dropped.Write("never");
  }
  EXPECT_EQ(Read(Root("FILE.DB")), "new");
  EXPECT_EQ(QDir(Root()).entryList(QDir::Files | QDir::Hidden), QStringList({"FILE.DB"}));
}

mode_t ModeOf(const QString& path) {
  struct stat st{};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Another user's set-user-ID, set-group-ID, sticky file open to all stands at
// the name: the new file takes none of it, whoever writes it (root too).
TEST_F(SafeFilesTest, ANewFilesModeIsItsOwnNeverTheReplacedOnes) {
  const mode_t umask = ProcessUmask();
  struct Case {
    const char* What;
    QByteArray Content;
    mode_t Asked;  // 0: the default
    bool KeepOwn;
    mode_t Expected;
  };
  const Case cases[] = {
      {"data", "data", 0, false, 0644 & ~umask},
      {"program", QByteArray("\x7F" "ELF\x02\x01", 6), 0, false, 0755 & ~umask},
      {"script", "#!/bin/sh\n", 0, false, 0755 & ~umask},
      {"asked for everything", "data", 07777, false, 0775 & ~umask},
      {"asked for less", "data", 0600, false, 0600},
      {"another's file passes nothing on", "data", 0, true, 0644 & ~umask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Write(Root("FILE"), "theirs");
    ASSERT_EQ(::chmod(QFile::encodeName(Root("FILE")).constData(), 06777), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(QFile::encodeName(Root("FILE")).constData(), 65534, 65534), 0);
    }
    TFileInside file(Root(), Root("FILE"));
    if (c.Asked) file.SetMode(c.Asked);
    if (c.KeepOwn && ::geteuid() == 0) file.KeepOwnMode();
    file.Open();
    file.Write(c.Content);
    file.Commit();
    EXPECT_EQ(ModeOf(Root("FILE")), c.Expected);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(Root("FILE")).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
  // A file of one's own passes its mode on when asked, never its set-ID bits
  // or others' write.
  ASSERT_EQ(::chmod(QFile::encodeName(Root("FILE")).constData(), 04662), 0);
  TFileInside own(Root(), Root("FILE"));
  own.KeepOwnMode();
  own.Open();
  own.Write("again");
  own.Commit();
  EXPECT_EQ(ModeOf(Root("FILE")), 0660u);
}

// Names up to the system's limit of 255 bytes are written, Greek ones (two
// bytes a letter) too: the temporary name beside them stays within it.
TEST_F(SafeFilesTest, NamesAtTheSystemsLimitAreWritten) {
  const QString names[] = {QString(246, u'a'), QString(255, u'b'), QString(127, u'λ') + u'x'};
  for (const QString& name : names) {
    SCOPED_TRACE(name.size());
    ASSERT_LE(QFile::encodeName(name).size(), 255);
    TFileInside file(Root(), Root(name));
    file.Open();
    EXPECT_LE(QFile::encodeName(file.TempName()).size(), 255);
    file.Write("x");
    file.Commit();
    EXPECT_EQ(Read(Root(name)), "x");
  }
  EXPECT_EQ(QDir(Root()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(SafeFilesTest, ALinkSlippedInAfterTheCheckIsReplacedNotFollowed) {
  for (const bool dangling : {true, false}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    QFile::remove(Root("FILE.DB"));
    QFile::remove(Outside("profile"));
    if (!dangling) Write(Outside("profile"), "mine");
    TFileInside file(Root(), Root("FILE.DB"));
    file.Open();
    file.Write("new");
    ASSERT_TRUE(QFile::link(Outside("profile"), Root("FILE.DB")));
    // Refused at the commit; one slipped in after that check is replaced by
    // the rename, never followed.
    EXPECT_THROW(file.Commit(), EInOutError);
    EXPECT_EQ(QFileInfo::exists(Outside("profile")), !dangling);
    if (!dangling) {
      EXPECT_EQ(Read(Outside("profile")), "mine");
    }
    QFile::remove(Root("FILE.DB"));
  }
}

// A write the disk refuses names the cause in Greek, never "(Unknown error)".
TEST_F(SafeFilesTest, AFailedWriteSaysWhyInGreek) {
  const std::pair<int, const char*> causes[] = {
      {ENOSPC, "ο δίσκος είναι γεμάτος"},
      {EROFS, "ο φάκελος είναι μόνο για ανάγνωση"},
      {EACCES, "δεν υπάρχει δικαίωμα πρόσβασης"},
      {EDQUOT, "ο χώρος του χρήστη στο δίσκο έχει εξαντληθεί"},
      {EFBIG, "το αρχείο είναι πολύ μεγάλο για το δίσκο"},
  };
  for (const auto& [code, text] : causes) EXPECT_EQ(SystemErrorText(code), QString::fromUtf8(text)) << code;
  EXPECT_TRUE(SystemErrorText(EPROTO).startsWith(QStringLiteral("σφάλμα συστήματος %1: ").arg(EPROTO)));

  QProcess child;
  child.start(testsupport::ProgramPath(), testsupport::ChildArguments("write_past_the_limit", {Root()}));
  ASSERT_TRUE(child.waitForFinished(60000));
  const QStringList said = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(said.size(), 2) << said.join(u'\n').toStdString();
  EXPECT_EQ(said[0], QStringLiteral("Σφάλμα εγγραφής του αρχείου %1 (το αρχείο είναι πολύ μεγάλο για το δίσκο).")
                         .arg(Root("BIG.DB")));
  EXPECT_EQ(said[1], QStringLiteral("Σφάλμα εγγραφής του αρχείου %1 (το αρχείο είναι πολύ μεγάλο για το δίσκο).")
                         .arg(Root("big.ini")));
  // Nothing half written is left, and no file took the place of the old one.
  EXPECT_EQ(QDir(Root()).entryList(QDir::Files | QDir::Hidden), QStringList({"big.ini.lock"}));
}

TEST_F(SafeFilesTest, ModeAndDateGoOnTheFileNotOnWhatHoldsItsNameLater) {
  Write(Outside("profile"), "mine");
  QFile::setPermissions(Outside("profile"), QFile::ReadOwner | QFile::WriteOwner);
  TFileInside file(Root(), Root("FILE.DB"));
  file.Open();
  file.Write("new");
  file.SetPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ReadOther);
  const QDateTime when(QDate(2011, 11, 11), QTime(11, 11, 12));
  file.SetModified(when);
  file.Commit();
  EXPECT_EQ(QFileInfo(Root("FILE.DB")).lastModified(), when);
  struct stat st{};
  ASSERT_EQ(::stat(QFile::encodeName(Root("FILE.DB")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0744u);
  ASSERT_EQ(::stat(QFile::encodeName(Outside("profile")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A shared folder swapped for a link to a folder outside, and back, again
// and again while files are written into it: each file lands in the real
// folder or is refused, never outside.
TEST_F(SafeFilesTest, AFolderSwappedForALinkWhileWritingIsNeverGoneThrough) {
  QDir().mkpath(Root("SUB"));
  testsupport::TLinkSwapper swapper(testsupport::TLinkSwapper::TKind::Folder, Root("SUB"), Outside());
  int written = 0, refused = 0;
  for (int i = 0; i < 3000 || swapper.Rounds() < 100; ++i) {
    try {
      TFileInside file(Root(), Root("SUB/FILE.DB"));
      file.Open();
      file.Write("data");
      file.Commit();
      ++written;
    } catch (const EInOutError&) {
      ++refused;
    }
    if (i > 100000) break;
  }
  swapper.Stop();
  EXPECT_EQ(QDir(Outside()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
  EXPECT_GT(written, 0);
  EXPECT_GT(swapper.Rounds(), 0);
  EXPECT_GT(refused, 0) << "the swaps were met";
}

}  // namespace
