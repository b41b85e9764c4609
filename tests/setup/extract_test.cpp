// Package extraction on real package and index files in a temporary folder:
// the keep masks over an existing installation, names at and past the
// limit, hostile names, sizes and offsets, and what stays of the old files
// when an extraction fails.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/codepages.h"
#include "platform/core/exceptions.h"
#include "platform/core/safefiles.h"
#include "setup/mergefiles.h"
#include "setup/package.h"
#include "tests/setup/setuptest.h"

using namespace setuptest;

namespace {

class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    QDir().mkpath(Source());
    QDir().mkpath(Target());
  }
  QString Source() const { return Temp.filePath("src"); }
  QString Target(const QString& name = {}) const {
    return name.isEmpty() ? Temp.filePath("target") : QDir(Temp.filePath("target")).filePath(name);
  }
  // Extracts src/Pack into the target folder; the names passed to OnFile go to Written.
  int Extract(const QString& masks, const QString& pack = "Pack") {
    TMergeFiles merge;
    merge.PackagePath = QDir(Source()).filePath(pack + ".pak");
    merge.IndexPath = QDir(Source()).filePath(pack + ".INF");
    merge.OnFile = [this](TMergeFiles*, const QString& name) { Written << name; };
    return merge.ExtractPackage(Target(), masks);
  }
  // The message of the error an extraction raises (empty when none).
  QString ExtractError(const QString& masks) {
    try {
      Extract(masks);
    } catch (const Exception& e) {
      return e.Message();
    }
    return {};
  }
  QStringList TargetFiles() const { return QDir(Target()).entryList(QDir::Files, QDir::Name); }

  QTemporaryDir Temp;
  QStringList Written;
};

TEST_F(ExtractTest, WritesEachFileWithItsBytesAndDate) {
  WriteRawPackage(Source(), "Pack",
                  {{"ONE.DB", "first file", Dos(2024, 12, 15, 10, 30, 24)},
                   {"TWO.TXT", QByteArray(150000, 'x'), Dos(2001, 2, 3, 4, 5, 6)},
                   {"EMPTY.DB", "", Dos(2020, 1, 1, 0, 0, 0)}});
  EXPECT_EQ(Extract("fusers.*;fQSErg.*"), 3);
  EXPECT_EQ(Written, QStringList({"ONE.DB", "TWO.TXT", "EMPTY.DB"}));
  EXPECT_EQ(ReadAll(Target("ONE.DB")), QByteArray("first file"));
  EXPECT_EQ(ReadAll(Target("TWO.TXT")), QByteArray(150000, 'x'));
  EXPECT_TRUE(QFileInfo(Target("EMPTY.DB")).exists());
  EXPECT_EQ(QFileInfo(Target("EMPTY.DB")).size(), 0);
  EXPECT_EQ(QFileInfo(Target("ONE.DB")).lastModified(), QDateTime(QDate(2024, 12, 15), QTime(10, 30, 24)));
  EXPECT_EQ(QFileInfo(Target("EMPTY.DB")).lastModified(), QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0)));
  // Nothing is left beside the files.
  EXPECT_EQ(TargetFiles(), QStringList({"EMPTY.DB", "ONE.DB", "TWO.TXT"}));
}

TEST_F(ExtractTest, KeepMasksOverAnExistingInstallation) {
  struct Case {
    const char* Masks;
    QStringList Replaced;  // of the existing files; the others keep their old bytes
  };
  const QStringList existing = {"FUSERS.DB", "FUSERS.PX", "FQSERG.DB", "FQSERG.PX", "FDRAWING.DB", "NOTES.TXT"};
  const Case cases[] = {
      {"*.*", {}},
      {"fusers.*;fQSErg.*", {"FDRAWING.DB", "NOTES.TXT"}},
      {"notes.txt", {"FUSERS.DB", "FUSERS.PX", "FQSERG.DB", "FQSERG.PX", "FDRAWING.DB"}},
      {"fdrawing.db;*.*", {"FUSERS.DB", "FUSERS.PX", "FQSERG.DB", "FQSERG.PX", "NOTES.TXT"}},
      {"", existing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Masks);
    QDir(Target()).removeRecursively();
    QDir().mkpath(Target());
    std::vector<TRawEntry> entries;
    for (const QString& name : existing) {
      WriteFile(Target(name), "old");
      entries.push_back({name.toLatin1(), "new " + name.toLatin1()});
    }
    entries.push_back({"NEWFILE.DB", "brand new"});
    WriteRawPackage(Source(), "Pack", entries);
    Written.clear();
    EXPECT_EQ(Extract(c.Masks), c.Replaced.size() + 1);
    for (const QString& name : existing)
      EXPECT_EQ(ReadAll(Target(name)), c.Replaced.contains(name) ? "new " + name.toLatin1() : QByteArray("old"))
          << name.toStdString();
    EXPECT_EQ(ReadAll(Target("NEWFILE.DB")), QByteArray("brand new"));
  }
}

TEST_F(ExtractTest, ExistingFilesAreFoundWithoutRegardToCase) {
  WriteFile(Target("fusers.db"), "old users");
  WriteFile(Target("fdrawing.db"), "old drawings");
  WriteRawPackage(Source(), "Pack", {{"FUSERS.DB", "new users"}, {"FDRAWING.DB", "new drawings"}});
  EXPECT_EQ(Extract("fusers.*;fQSErg.*"), 1);
  // The replaced file keeps its name: one file per name, whatever its case.
  EXPECT_EQ(TargetFiles(), QStringList({"fdrawing.db", "fusers.db"}));
  EXPECT_EQ(ReadAll(Target("fusers.db")), QByteArray("old users"));
  EXPECT_EQ(ReadAll(Target("fdrawing.db")), QByteArray("new drawings"));
}

TEST_F(ExtractTest, AGreekNameOfThirtyFiveBytesIsReadWhole) {
  const QString name = QString::fromUtf8("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζη.ΤΧΤ");
  ASSERT_EQ(ToCodePage1253(name).size(), 35);
  WriteRawPackage(Source(), "Pack", {{ToCodePage1253(name), "greek"}});
  EXPECT_EQ(Extract(""), 1);
  EXPECT_EQ(TargetFiles(), QStringList({name}));
  EXPECT_EQ(ReadAll(Target(name)), QByteArray("greek"));
}

TEST_F(ExtractTest, HostileIndexesAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* What;
    std::vector<TRawEntry> Entries;
    int Trim;
    QByteArray Extra;
    const char* Error;
  };
  const Case cases[] = {
      {"parent folder", {{"GOOD.DB", "g"}, {"../EVIL.DB", "e"}}, 0, {}, "μη αποδεκτό όνομα"},
      {"two dots", {{"GOOD.DB", "g"}, {"..", "e"}}, 0, {}, "μη αποδεκτό όνομα"},
      {"slash", {{"GOOD.DB", "g"}, {"SUB/EVIL.DB", "e"}}, 0, {}, "μη αποδεκτό όνομα"},
      {"backslash", {{"GOOD.DB", "g"}, {"SUB\\EVIL.DB", "e"}}, 0, {}, "μη αποδεκτό όνομα"},
      {"colon", {{"GOOD.DB", "g"}, {"C:EVIL.DB", "e"}}, 0, {}, "μη αποδεκτό όνομα"},
      {"control character", {{"GOOD.DB", "g"}, {"EVIL\n.DB", "e"}}, 0, {}, "μη αποδεκτό όνομα"},
      {"empty name", {{"GOOD.DB", "g"}, {"", "e"}}, 0, {}, "μη αποδεκτό όνομα"},
      {"one dot", {{"GOOD.DB", "g"}, {".", "e"}}, 0, {}, "μη αποδεκτό όνομα"},
      {"name longer than 35 bytes", {{"GOOD.DB", "g"}, {QByteArray(36, 'A'), "e"}}, 0, {}, "μη αποδεκτό όνομα"},
      {"truncated package", {{"GOOD.DB", "g"}, {"TAIL.DB", "0123456789"}}, 4, {}, "δεν περιέχει ολόκληρο"},
      {"negative size", {{"GOOD.DB", "g"}, {"NEG.DB", "x", 0, -5}}, 0, {}, "δεν περιέχει ολόκληρο"},
      {"offset past the end", {{"GOOD.DB", "g"}, {"FAR.DB", "x", 0, 1, 1 << 30}}, 0, {}, "δεν περιέχει ολόκληρο"},
      {"partial last record", {{"GOOD.DB", "g"}}, 0, QByteArray(20, '\0'), "ελλιπές"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    WriteFile(Target("GOOD.DB"), "old and intact");
    WriteRawPackage(Source(), "Pack", c.Entries, c.Trim, c.Extra);
    EXPECT_TRUE(ExtractError("").contains(QString::fromUtf8(c.Error))) << ExtractError("").toStdString();
    EXPECT_EQ(TargetFiles(), QStringList({"GOOD.DB"}));
    EXPECT_EQ(ReadAll(Target("GOOD.DB")), QByteArray("old and intact"));
    EXPECT_FALSE(QFileInfo::exists(Temp.filePath("EVIL.DB")));
  }
}

TEST_F(ExtractTest, AMissingPackageOrIndexIsNamed) {
  WriteRawPackage(Source(), "Pack", {{"A.DB", "a"}});
  QFile::remove(QDir(Source()).filePath("Pack.INF"));
  EXPECT_EQ(ExtractError(""), QString("Το αρχείο %1 δεν υπάρχει").arg(QDir(Source()).filePath("Pack.INF")));
  QFile::remove(QDir(Source()).filePath("Pack.pak"));
  EXPECT_EQ(ExtractError(""), QString("Το αρχείο %1 δεν υπάρχει").arg(QDir(Source()).filePath("Pack.pak")));
  EXPECT_TRUE(TargetFiles().isEmpty());
}

// Another user's set-user-ID files open to all stand at the names: what
// replaces them takes the mode of what it is, never theirs.
TEST_F(ExtractTest, ProgramsBecomeExecutableAndDataFilesDoNotWhateverStoodThere) {
  for (const char* name : {"Tavrimeko32", "FDRAWING.DB"}) {
    WriteFile(Target(name), "theirs");
    const QByteArray path = QFile::encodeName(Target(name));
    ASSERT_EQ(::chmod(path.constData(), 06777), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    }
  }
  WriteRawPackage(Source(), "Pack",
                  {{"Tavrimeko32", QByteArray("\x7F" "ELF\x02\x01\x01", 7)}, {"run.sh", "#!/bin/sh\nexit 0\n"},
                   {"FDRAWING.DB", "SQLite format 3"}});
  Extract("");
  const mode_t umask = ProcessUmask();
  const std::pair<const char*, mode_t> expected[] = {
      {"Tavrimeko32", 0755 & ~umask}, {"run.sh", 0755 & ~umask}, {"FDRAWING.DB", 0644 & ~umask}};
  for (const auto& [name, mode] : expected) {
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(Target(name)).constData(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, mode) << name;
    EXPECT_EQ(st.st_uid, ::geteuid()) << name;
  }
}

TEST_F(ExtractTest, AReplacedDataFileLosesTheJournalOfTheOldOne) {
  WriteFile(Target("FDRAWING.DB"), "old");
  WriteFile(Target("FDRAWING.DB-journal"), "hot journal of the old file");
  WriteRawPackage(Source(), "Pack", {{"FDRAWING.DB", "new"}});
  Extract("");
  EXPECT_EQ(TargetFiles(), QStringList({"FDRAWING.DB"}));
}

TEST(PackageIndex, DosDatesRoundTrip) {
  const QDateTime t(QDate(2024, 12, 15), QTime(23, 59, 58));
  EXPECT_EQ(DateTimeOfDos(DosDateTimeOf(t)), t);
  EXPECT_EQ(DosDateTimeOf(QDateTime(QDate(1979, 12, 31), QTime(0, 0))), 0);
  EXPECT_FALSE(DateTimeOfDos(0).isValid());
  EXPECT_FALSE(DateTimeOfDos(-5).isValid());
  // Month 13 is no date.
  EXPECT_FALSE(DateTimeOfDos(qint32((quint32(44) << 25) | (13u << 21) | (1u << 16))).isValid());
}

}  // namespace

// A link left in a shared folder at a packaged file's name (here one of the
// user's own files outside the folder, or a name that does not exist yet):
// the extraction stops at it, and nothing outside the folder is written.
TEST_F(ExtractTest, ALinkAtAPackagedFilesNameIsRefusedNeverFollowed) {
  struct Case {
    const char* What;
    const char* LinkName;
    bool Dangling;
    const char* Masks;
    QStringList Existing;  // regular files of the folder beforehand
    bool Refused;
  };
  const Case cases[] = {
      {"link to a file", "FDRGROUP.DB", false, "fusers.*;fQSErg.*", {}, true},
      {"dangling link", "FDRGROUP.DB", true, "fusers.*;fQSErg.*", {}, true},
      {"link in another case", "fdrgroup.db", false, "fusers.*;fQSErg.*", {}, true},
      {"dangling link in another case", "fdrgroup.db", true, "fusers.*;fQSErg.*", {}, true},
      {"link at the counters", "FAUTOINC.DB", false, "fusers.*;fQSErg.*", {}, true},
      {"link at the delivered counters", "_FAUTOINC.DB", true, "fusers.*;fQSErg.*", {"FAUTOINC.DB"}, true},
      // An update keeps whatever has the name: nothing is written there.
      {"dangling link kept by an update", "FDRGROUP.DB", true, "*.*", {}, false},
      {"link kept by an update", "FDRGROUP.DB", false, "*.*", {}, false},
  };
  const QString outside = Temp.filePath("home/.profile");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QDir(Target()).removeRecursively();
    QDir(Temp.filePath("home")).removeRecursively();
    QDir().mkpath(Target());
    QDir().mkpath(Temp.filePath("home"));
    if (!c.Dangling) WriteFile(outside, "export PATH\n");
    for (const QString& name : c.Existing) WriteFile(Target(name), "old");
    ASSERT_TRUE(QFile::link(outside, Target(c.LinkName)));
    WriteRawPackage(Source(), "Pack", {{"FDRAWING.DB", "drawings"}, {"FDRGROUP.DB", "groups"}, {"FAUTOINC.DB", "counters"}});
    const QString error = ExtractError(c.Masks);
    if (c.Refused) {
      EXPECT_TRUE(error.contains(QStringLiteral("σύνδεσμος"))) << error.toStdString();
      EXPECT_TRUE(error.contains(Target(c.LinkName))) << error.toStdString();
    } else {
      EXPECT_EQ(error, QString());
    }
    // The link is left as it was, and what it points to too.
    EXPECT_TRUE(QFileInfo(Target(c.LinkName)).isSymLink());
    EXPECT_EQ(QFileInfo(Target(c.LinkName)).symLinkTarget(), outside);
    if (c.Dangling) {
      EXPECT_FALSE(QFileInfo::exists(outside));
    } else {
      EXPECT_EQ(ReadAll(outside), QByteArray("export PATH\n"));
    }
    EXPECT_EQ(QDir(Temp.filePath("home")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              c.Dangling ? QStringList() : QStringList({".profile"}));
    // Nothing half written stays beside the files.
    for (const QString& name : QDir(Target()).entryList(QDir::Files | QDir::Hidden | QDir::System))
      EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
  }
}

TEST_F(ExtractTest, AFolderReachedThroughALinkIsStillTheFolder) {
  // The target folder itself may be a link (an office's share mounted elsewhere).
  const QString real = Temp.filePath("share/DB");
  QDir().mkpath(real);
  QDir(Target()).removeRecursively();
  ASSERT_TRUE(QFile::link(real, Target()));
  WriteRawPackage(Source(), "Pack", {{"FDRAWING.DB", "drawings"}});
  EXPECT_EQ(Extract("fusers.*;fQSErg.*"), 1);
  EXPECT_EQ(ReadAll(QDir(real).filePath("FDRAWING.DB")), QByteArray("drawings"));
  EXPECT_FALSE(QFileInfo(QDir(real).filePath("FDRAWING.DB")).isSymLink());
}

// Another user of the data folder swaps the folder being extracted into for
// a link to his own folder, or keeps putting a link to a file of his at the
// name of a program being extracted (one that is made executable), while
// extractions run: nothing appears in his folder and his file keeps its
// content and mode.
TEST_F(ExtractTest, ExtractionsRacingALinkSwappedInNeverWriteOrChangeAnythingOutside) {
  QDir().mkpath(Target("SUB"));
  WriteRawPackage(Source(), "Pack", {{"run.sh", "#!/bin/sh\nexit 0\n", Dos(2020, 1, 1, 0, 0, 0)}, {"DATA.DB", "data"}});
  RaceLinksAgainst(Temp.filePath("home"),
                   {{"the folder", true, Target("SUB"), Target("SUB")}, {"the name", false, Target("run.sh"), Target()}},
                   600, [this](const QString& folder) {
                     TMergeFiles merge;
                     merge.PackagePath = QDir(Source()).filePath("Pack.pak");
                     merge.IndexPath = QDir(Source()).filePath("Pack.INF");
                     merge.ExtractPackage(folder, "", Target());
                   });
}
