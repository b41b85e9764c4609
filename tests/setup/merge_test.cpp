// The two merges of an installation over existing data, on real data files
// made by the system's own definitions: the counters of FAUTOINC and the new
// library drawings of an update.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "base/data/datafiles.h"
#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/db/fields.h"
#include "platform/db/table.h"
#include "setup/mergefiles.h"
#include "setup/newdrawings.h"
#include "setup/tools/packagewriter.h"
#include "tests/setup/setuptest.h"

using namespace setuptest;

namespace {

// Each test gets its own temporary folder: the data folder under "data", the packages under "src",
// and the files to be packed under "shipped".
class CounterMergeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Temp.isValid()); }
  QString Data() const { return Temp.filePath("data"); }
  // Packs a FAUTOINC with these counters (and one more data file) as `pack`.
  void Ship(const TCounters& counters, const QString& pack = "DB1") {
    // The shipped folder is emptied first, so a package holds only this call's FAUTOINC.DB and
    // README.TXT and never a table left from an earlier case.
    const QString shipped = Temp.filePath("shipped");
    QDir(shipped).removeRecursively();
    WriteCounters(shipped, "FAUTOINC.DB", counters);
    WriteFile(QDir(shipped).filePath("README.TXT"), "new");
    WritePackage(Temp.filePath("src"), pack,
                 {QDir(shipped).filePath("FAUTOINC.DB"), QDir(shipped).filePath("README.TXT")});
  }
  // Extracts the package named `pack` from "src" into the data folder and returns what
  // ExtractPackage returns. With the two files Ship packs, the tests expect 2.
  int Extract(const QString& pack = "DB1") {
    TMergeFiles merge;
    merge.PackagePath = Temp.filePath("src/" + pack + ".pak");
    merge.IndexPath = Temp.filePath("src/" + pack + ".INF");
    return merge.ExtractPackage(Data(), "fusers.*;fQSErg.*");
  }
  QStringList DataFiles() const { return QDir(Data()).entryList(QDir::Files, QDir::Name); }
  QTemporaryDir Temp;
};

// For each table name the merged counter is the larger of the existing and the shipped value, and
// a name known to one side only is kept. Names are compared with case, so "FDRAWING" 5 and
// "FDrawing" 31 stay two rows. Example: existing FDRQUSU 120 against shipped 3 gives 120.
TEST_F(CounterMergeTest, EveryCounterBecomesTheLargerOfTheTwo) {
  struct Case {
    const char* What;
    TCounters Existing, Shipped, Merged;
  };
  const Case cases[] = {
      {"existing higher", {{"FDRQUSU", 120}, {"FDRTYPE", 9}}, {{"FDRQUSU", 3}, {"FDRTYPE", 1}},
       {{"FDRQUSU", 120}, {"FDRTYPE", 9}}},
      {"shipped higher", {{"FDRQUSU", 2}}, {{"FDRQUSU", 50}}, {{"FDRQUSU", 50}}},
      {"only one side knows a table", {{"FDRQUSU", 7}, {"OLDTABLE", 4}}, {{"FDRQUSU", 7}, {"FDrawing", 31}},
       {{"FDRQUSU", 7}, {"OLDTABLE", 4}, {"FDrawing", 31}}},
      {"names differ in case", {{"FDRAWING", 5}}, {{"FDrawing", 31}}, {{"FDRAWING", 5}, {"FDrawing", 31}}},
      {"nothing shipped", {{"FDRQUSU", 7}}, {}, {{"FDRQUSU", 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The folder is removed because WriteCounters leaves an existing file as it is and only
    // appends rows, so without this the cases would pile up in one table.
    QDir(Data()).removeRecursively();
    WriteCounters(Data(), "FAUTOINC.DB", c.Existing);
    Ship(c.Shipped);
    EXPECT_EQ(Extract(), 2);
    EXPECT_EQ(ReadCounters(Data()), c.Merged);
    // Only the two shipped files remain, so no "_FAUTOINC.DB" is left after a normal merge.
    EXPECT_EQ(DataFiles(), QStringList({"FAUTOINC.DB", "README.TXT"}));
  }
}

// The data folder exists but holds no FAUTOINC.DB, so there is nothing to merge with.
TEST_F(CounterMergeTest, WithoutAnExistingTableTheShippedOneIsTakenAsItIs) {
  QDir().mkpath(Data());
  Ship({{"FDRQUSU", 3}});
  Extract();
  EXPECT_EQ(ReadCounters(Data()), TCounters({{"FDRQUSU", 3}}));
}

// With the package "anath" the existing counters stay as they were (1, not 99), and the shipped
// table is kept under the name "_FAUTOINC.DB".
TEST_F(CounterMergeTest, TheUpdaterPackageLeavesTheShippedTableBeside) {
  WriteCounters(Data(), "FAUTOINC.DB", {{"FDRQUSU", 1}});
  Ship({{"FDRQUSU", 99}}, "anath");
  Extract("anath");
  EXPECT_EQ(DataFiles(), QStringList({"FAUTOINC.DB", "README.TXT", "_FAUTOINC.DB"}));
  EXPECT_EQ(ReadCounters(Data()), TCounters({{"FDRQUSU", 1}}));
  EXPECT_EQ(ReadCounters(Data(), "_FAUTOINC.DB"), TCounters({{"FDRQUSU", 99}}));
}

// The shipped AAA 5 goes in first. BBB 10 then clashes with the existing FDRQUSU 10 on the unique
// AUTOINC index. The throw must leave FDRQUSU alone and take AAA out again, while the shipped
// table stays as "_FAUTOINC.DB".
TEST_F(CounterMergeTest, AFailedMergeChangesNoCounter) {
  WriteCounters(Data(), "FAUTOINC.DB", {{"FDRQUSU", 10}});
  // A unique index on the existing counters: the second shipped row clashes
  // after the first went in.
  {
    TFolderDb db(Data());
    auto t = db.Table("FAUTOINC.DB");
    // Table opens the table, so it is closed before AddIndex changes its structure.
    t->Close();
    t->AddIndex("IValue", "AUTOINC", ixUnique);
  }
  Ship({{"AAA", 5}, {"BBB", 10}});
  EXPECT_THROW(Extract(), Exception);
  EXPECT_EQ(ReadCounters(Data()), TCounters({{"FDRQUSU", 10}}));
  EXPECT_TRUE(QFileInfo::exists(QDir(Data()).filePath("_FAUTOINC.DB")));
}

// ---- new library drawings ----

class NewDrawingsTest : public ::testing::Test {
 protected:
  // The current folder is set to the temporary one because the delivered table is looked for in a
  // NEWDRAWS folder relative to it. The user's table has drawings 3 and 7, and the FDrawing
  // counter is 40. The delivered set has a duplicate description (Συνδετήρας), a new one, and
  // "ευθύγραμμο", which differs from "Ευθύγραμμο" only in case.
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Saved = QDir::currentPath();
    QDir::setCurrent(Temp.path());
    AddDrawings(Data(), "FDRAWING.DB", {{3, "Ευθύγραμμο", "<a/>"}, {7, "Συνδετήρας", "<b/>"}});
    WriteCounters(Data(), "FAUTOINC.DB", {{"FDrawing", 40}, {"FDRQUSU", 5}});
    AddDrawings(Temp.filePath("NEWDRAWS"), "_FDrawing.DB",
                {{1, "Συνδετήρας", "<dup/>"}, {2, "Γάντζος", "<hook/>"}, {5, "ευθύγραμμο", "<lower/>"}});
  }
  // Restores the current folder so that later tests do not resolve paths inside a folder that is
  // about to be deleted.
  void TearDown() override { QDir::setCurrent(Saved); }
  QString Data() const { return Temp.filePath("data"); }
  QTemporaryDir Temp;
  QString Saved;
};

// Trace: the highest ID is 7. Συνδετήρας already exists and is skipped. Γάντζος gets 8, and
// "ευθύγραμμο" gets 9 because descriptions are compared with case. The counter goes from 40 to 42,
// up by the two rows appended rather than set to the new highest ID.
TEST_F(NewDrawingsTest, NewDescriptionsAreAppendedAboveTheHighestNumber) {
  ImportNewDrawings(Data());
  const QList<TDrawing> all = ReadDrawings(Data());
  ASSERT_EQ(all.size(), 4);
  EXPECT_EQ(all[2].Id, 8);
  EXPECT_EQ(all[2].Description, "Γάντζος");
  EXPECT_EQ(all[2].Data, "<hook/>");
  EXPECT_EQ(all[3].Id, 9);
  EXPECT_EQ(all[3].Description, "ευθύγραμμο");
  // The user's drawings keep what they had.
  EXPECT_EQ(all[1].Data, "<b/>");
  EXPECT_EQ(ReadCounters(Data()), TCounters({{"FDrawing", 42}, {"FDRQUSU", 5}}));
  EXPECT_FALSE(QFileInfo::exists(QDir(Data()).filePath("_FDrawing.DB")));
  // The thumbnail and group come along; the user stays empty.
  TFolderDb db(Data());
  auto t = db.Table("FDrawing.DB");
  ASSERT_TRUE(t->FindKey({8}));
  EXPECT_EQ(t->FieldByName("Image")->AsBytes(), QByteArray("BM<hook/>"));
  // 20 is the delivered drawing 2's group, since AddDrawings sets GroupId to ten times the ID. The
  // delivered UserId 4 is not carried over.
  EXPECT_EQ(t->FieldByName("GroupId")->AsInteger(), 20);
  EXPECT_TRUE(t->FieldByName("UserId")->IsNull());
}

// The only counter row is named "FDRAWING", not "FDrawing". Its lookup fails, so nothing is
// appended and the delivered table is still removed.
TEST_F(NewDrawingsTest, WithoutTheCounterRowNothingIsAppended) {
  QFile::remove(QDir(Data()).filePath("FAUTOINC.DB"));
  WriteCounters(Data(), "FAUTOINC.DB", {{"FDRAWING", 40}});
  ImportNewDrawings(Data());
  EXPECT_EQ(ReadDrawings(Data()).size(), 2);
  EXPECT_EQ(ReadCounters(Data()), TCounters({{"FDRAWING", 40}}));
  EXPECT_FALSE(QFileInfo::exists(QDir(Data()).filePath("_FDrawing.DB")));
}

TEST_F(NewDrawingsTest, NoDeliveredTableChangesNothing) {
  QDir(Temp.filePath("NEWDRAWS")).removeRecursively();
  ImportNewDrawings(Data());
  EXPECT_EQ(ReadDrawings(Data()).size(), 2);
  EXPECT_EQ(ReadCounters(Data()), TCounters({{"FDrawing", 40}, {"FDRQUSU", 5}}));
}

// The user's groups are 30 and 70 and the delivered drawing 2 has group 20. Drawing 5 is moved
// into group 20 too, so it collides after drawing 2 has gone in. After the throw the table, the
// counter and "_FDrawing.DB" must be as before.
TEST_F(NewDrawingsTest, AKeyViolationRollsTheWholeMergeBack) {
  // A unique index on the group in the user's table, and two delivered
  // drawings of one group: the first goes in, the second clashes.
  {
    TFolderDb db(Data());
    auto drawings = db.Table("FDRAWING.DB");
    drawings->Close();
    drawings->AddIndex("IGroup", "GroupId", ixUnique);
    TFolderDb delivered(Temp.filePath("NEWDRAWS"));
    auto t = delivered.Table("_FDrawing.DB");
    ASSERT_TRUE(t->FindKey({5}));
    t->Edit();
    t->FieldByName("GroupId")->SetAsInteger(20);
    t->Post();
  }
  EXPECT_THROW(ImportNewDrawings(Data()), Exception);
  EXPECT_EQ(ReadDrawings(Data()).size(), 2);
  EXPECT_EQ(ReadCounters(Data()), TCounters({{"FDrawing", 40}, {"FDRQUSU", 5}}));
  EXPECT_TRUE(QFileInfo::exists(QDir(Data()).filePath("_FDrawing.DB")));
}

}  // namespace
