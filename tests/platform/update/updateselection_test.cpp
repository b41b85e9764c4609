/*
 * Checks the helpers behind choosing which offered update files to fetch, each called directly
 * with literal inputs. They expand folder prefixes below a data folder, read revision dates and
 * offered versions out of descriptions, preselect offered files against what is on disk, and write
 * the selection files. Where files matter, a temporary folder holds files that Touch makes with a
 * chosen modification time.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/update/updateselection.h"
#include "tests/platform/update/updateserver.h"

namespace {

using testsupport::FileBytes;

// Writes a one-byte file and makes its folder. The default, invalid time leaves the modification
// time as the write set it.
void Touch(const QString& path, const QDateTime& modified = {}) { testsupport::WriteTestFile(path, "x", modified); }

// With the data folder d, {DBTEMPTIMES}, {DBTEMPDATA} and {GDTK} land below d's parent rather than
// d. An unknown prefix, or a prefix with more path after it, comes back unchanged.
TEST(UpdateSelectionTest, PrefixesExpandBelowTheDataFolderAndItsParent) {
  const QString d = QStringLiteral("/data/Prog/DB/");
  const struct {
    const char* Path;
    const char* Folder;
  } cases[] = {
      {"{DOCS}", "/data/Prog/DOCS"},          {"{temp}", "/data/Prog/TEMP"},
      {"{DB}", "/data/Prog/DB"},              {"{DBTEMP}", "/data/Prog/DB/TEMP"},
      {"{DBTEMPTIMES}", "/data/Prog/TEMP/TIMES"}, {"{DBTEMPDATA}", "/data/Prog/TEMP/DATA"},
      {"{GDTK}", "/data/Prog/TEMP/GDTK"},     {"{ANA}", "/data/Prog/DB"},
      {"{HOME}", "{HOME}"},                   {"{DB}/x", "{DB}/x"},
  };
  // Streaming c.Path names the failing case in the gtest message.
  for (const auto& c : cases)
    EXPECT_EQ(ExpandUpdatePrefix(QString::fromLatin1(c.Path), d), QString::fromLatin1(c.Folder)) << c.Path;
  // Without the trailing separator the parent is still /data/Prog, so {TEMP} still becomes its
  // sibling TEMP.
  EXPECT_EQ(ExpandUpdatePrefix(QStringLiteral("{TEMP}"), QStringLiteral("/data/Prog/DB")), u"/data/Prog/TEMP");
  // A bare name has no parent part, so the base is empty and {TEMP} expands to the bare TEMP.
  EXPECT_EQ(UpdateBaseFolder(QStringLiteral("DB")), QString());
  EXPECT_EQ(ExpandUpdatePrefix(QStringLiteral("{TEMP}"), QStringLiteral("DB")), u"TEMP");  // relative: the engine refuses it

  // {ANA} gave d itself in the table above, where no ANA folder exists; once d/ANA exists it
  // resolves there, so this case needs a real folder.
  QTemporaryDir temp;
  const QString db = temp.path() + QStringLiteral("/DB");
  QDir().mkpath(db + QStringLiteral("/ANA"));
  EXPECT_EQ(ExpandUpdatePrefix(QStringLiteral("{ANA}"), db), db + QStringLiteral("/ANA"));
}

// RevisionDate reads dd/mm/yyyy inside parentheses and trims spaces. An impossible date, an
// unclosed or empty bracket, or too much text before the date all give the undated sentinel.
TEST(UpdateSelectionTest, RevisionDatesAndOfferedVersions) {
  const QDate undated(2050, 12, 31);
  EXPECT_EQ(RevisionDate(QStringLiteral("Αναθεωρηση τιμών (10/01/2025)")), QDate(2025, 1, 10));
  EXPECT_EQ(RevisionDate(QStringLiteral("Αναθεωρηση τιμών ( 05/11/2024 ) νέα")), QDate(2024, 11, 5));
  for (const char* d : {"Αναθεωρηση", "Αναθεωρηση ()", "Αναθεωρηση (31/02/2025)", "Αναθεωρηση (χθες)",
                        "Αναθεωρηση (10/01/2025", "Αναθεωρηση (πολύ μεγάλο κείμενο πριν 10/01/2025)"})
    EXPECT_EQ(RevisionDate(QString::fromUtf8(d)), undated) << d;
  // Only a description that begins with the word counts; the second one has it after another word.
  EXPECT_TRUE(IsRevision(QStringLiteral("Αναθεωρημένες τιμές")));
  EXPECT_FALSE(IsRevision(QStringLiteral("Νέα Αναθεωρηση")));

  EXPECT_EQ(OfferedVersion(QStringLiteral("Νέα έκδοση: 1.38 / 10-01-25")), u"1.38");
  EXPECT_EQ(OfferedVersion(QStringLiteral("1.40 / 10-01-25")), u"1.40");
  EXPECT_EQ(OfferedVersion(QStringLiteral("Ώρα 10/01: τίποτα")), QString());
  EXPECT_EQ(OfferedVersion(QStringLiteral("Νέα έκδοση: 1.38")), QString());
  EXPECT_EQ(VersionOf(QStringLiteral("1.37 /15-12-24")), u"1.37");
  EXPECT_TRUE(IsNewerVersion(QStringLiteral("1.37"), QStringLiteral("1.38")));
  // At the third character '1' sorts below '3', so 1.100 is not taken as newer than 1.37.
  EXPECT_FALSE(IsNewerVersion(QStringLiteral("1.37"), QStringLiteral("1.100")));  // by character codes
  EXPECT_FALSE(IsNewerVersion(QStringLiteral("1.37"), QStringLiteral("1.37")));
  // An empty offer is never newer.
  EXPECT_FALSE(IsNewerVersion(QStringLiteral("1.37"), QString()));
}

TEST(UpdateSelectionTest, PreselectsMissingFilesAndNewerRevisions) {
  QTemporaryDir temp;
  const QString f = temp.path();
  const QDateTime jan2025(QDate(2025, 1, 1), QTime(12, 0));
  Touch(f + QStringLiteral("/f_have.px"));                   // the same name under another extension
  Touch(f + QStringLiteral("/F_OLD.db"), jan2025);
  Touch(f + QStringLiteral("/F_NEW.db"), jan2025);
  Touch(f + QStringLiteral("/F_SAME.DB"), jan2025);
  const QList<TOfferedFile> files = {
      {QStringLiteral("Αρχείο"), f, QStringLiteral("F_MISSING.db")},
      {QStringLiteral("Αρχείο"), f, QStringLiteral("F_HAVE.db")},
      {QStringLiteral("Αναθεωρηση (10/01/2025)"), f, QStringLiteral("F_OLD.db")},
      {QStringLiteral("Αναθεωρηση (10/12/2024)"), f, QStringLiteral("F_NEW.db")},
      {QStringLiteral("Αναθεωρηση (01/01/2025)"), f, QStringLiteral("f_same.db")},  // not later than the file
      {QStringLiteral("Αναθεωρηση (κάποτε)"), f, QStringLiteral("F_NEW.db")},
      {QStringLiteral("Αναθεωρηση (10/12/2024)"), f, QStringLiteral("F_HAVE.db")},  // only F_HAVE.px is there
      {QStringLiteral("Χωρίς φάκελο"), QString(), QStringLiteral("F_MISSING.db")},
  };
  // In order: F_MISSING is absent; F_HAVE counts as present through f_have.px; 10/01/2025 is after
  // the 1 Jan 2025 file; 10/12/2024 is before it; 01/01/2025 is not later, with names matched
  // ignoring case; the undated revision falls in 2050, after the file; the revision wants
  // F_HAVE.db itself; an empty folder is never preselected.
  EXPECT_EQ(PreselectedFiles(files), (QList<bool>{true, false, true, false, false, true, true, false}));
}

TEST(UpdateSelectionTest, SelectionFilesFollowTheChecks) {
  // Only descriptions starting with the revision word are kept, in their order.
  EXPECT_EQ(RevisionLines({QStringLiteral("Αναθεωρηση Α"), QStringLiteral("Τιμάριθμος"), QStringLiteral("Αναθεωρηση Β")}),
            QStringList({QStringLiteral("Αναθεωρηση Α"), QStringLiteral("Αναθεωρηση Β")}));
  EXPECT_TRUE(IsTimesEntry(QStringLiteral("Νέοι Τιμαριθμικοί")));
  EXPECT_FALSE(IsTimesEntry(QStringLiteral("Τιμάριθμος")));

  const QString times = QStringLiteral("/p/TEMP/TIMES");
  // The URL's file name goes into the times folder uppercased, cut at its first dot, with .db
  // after it.
  EXPECT_EQ(TimesFileLine(times, QStringLiteral("https://h/updates/f_times2025.zip")), u"/p/TEMP/TIMES/F_TIMES2025.db");
  EXPECT_EQ(TimesFileLine(times, QStringLiteral("https://h/u/F_A.B.C")), u"/p/TEMP/TIMES/F_A.db");
  // "F_" plus A to R makes 20 characters, and "db" follows without its dot.
  EXPECT_EQ(TimesFileLine(times, QStringLiteral("https://h/F_ABCDEFGHIJKLMNOPQRSTUVWXYZ.zip")),
            u"/p/TEMP/TIMES/F_ABCDEFGHIJKLMNOPQRdb");  // 20 characters at most

  QTemporaryDir temp;
  const QString file = temp.path() + QStringLiteral("/Anath.txt");
  // Written as UTF-8, one line per entry, each ending in \n.
  WriteSelectionFile(file, {QStringLiteral("Αναθεωρηση Α"), QStringLiteral("Αναθεωρηση Β")});
  EXPECT_EQ(FileBytes(file), QStringLiteral("Αναθεωρηση Α\nΑναθεωρηση Β\n").toUtf8());
  // An empty list removes the file instead of leaving it empty.
  WriteSelectionFile(file, {});
  EXPECT_FALSE(QFile::exists(file));
  // A missing parent folder is not made, so nothing is written.
  WriteSelectionFile(temp.path() + QStringLiteral("/NOTEMP/timar.txt"), {QStringLiteral("x")});
  EXPECT_FALSE(QFileInfo::exists(temp.path() + QStringLiteral("/NOTEMP")));
}

}  // namespace
