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

using TCounters = std::map<QString, int>;

// A database on a folder, and tables of it.
class FolderDb {
 public:
  explicit FolderDb(const QString& folder) {
    QDir().mkpath(folder);
    Db.SetDriverName("STANDARD");
    Db.SetParams({"PATH=" + folder});
  }
  std::unique_ptr<TTable> Table(const QString& name) {
    auto t = std::make_unique<TTable>();
    t->SetDatabase(&Db);
    t->SetTableName(name);
    t->Open();
    return t;
  }
  TDatabase Db;
};

void WriteCounters(const QString& folder, const QString& fileName, const TCounters& counters) {
  QDir().mkpath(folder);
  ASSERT_TRUE(CreateDataFile(folder, dfAutoInc));
  if (fileName.compare("FAUTOINC.DB", Qt::CaseInsensitive) != 0)
    ASSERT_TRUE(QFile::rename(QDir(folder).filePath("FAUTOINC.DB"), QDir(folder).filePath(fileName)));
  FolderDb db(folder);
  auto t = db.Table(fileName);
  for (const auto& [name, value] : counters) {
    t->Append();
    t->FieldByName("TABLENAME")->SetAsString(name);
    t->FieldByName("AUTOINC")->SetAsInteger(value);
    t->Post();
  }
}

TCounters ReadCounters(const QString& folder, const QString& fileName = "FAUTOINC.DB") {
  FolderDb db(folder);
  auto t = db.Table(fileName);
  TCounters out;
  for (t->First(); !t->Eof(); t->Next()) out[t->FieldByName("TABLENAME")->AsString()] = t->FieldByName("AUTOINC")->AsInteger();
  return out;
}

class CounterMergeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Temp.isValid()); }
  QString Data() const { return Temp.filePath("data"); }
  // Packs a FAUTOINC with these counters (and one more data file) as `pack`.
  void Ship(const TCounters& counters, const QString& pack = "DB1") {
    const QString shipped = Temp.filePath("shipped");
    QDir(shipped).removeRecursively();
    WriteCounters(shipped, "FAUTOINC.DB", counters);
    WriteFile(QDir(shipped).filePath("README.TXT"), "new");
    WritePackage(Temp.filePath("src"), pack,
                 {QDir(shipped).filePath("FAUTOINC.DB"), QDir(shipped).filePath("README.TXT")});
  }
  int Extract(const QString& pack = "DB1") {
    TMergeFiles merge;
    merge.PackagePath = Temp.filePath("src/" + pack + ".pak");
    merge.IndexPath = Temp.filePath("src/" + pack + ".INF");
    return merge.ExtractPackage(Data(), "fusers.*;fQSErg.*");
  }
  QStringList DataFiles() const { return QDir(Data()).entryList(QDir::Files, QDir::Name); }
  QTemporaryDir Temp;
};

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
    QDir(Data()).removeRecursively();
    WriteCounters(Data(), "FAUTOINC.DB", c.Existing);
    Ship(c.Shipped);
    EXPECT_EQ(Extract(), 2);
    EXPECT_EQ(ReadCounters(Data()), c.Merged);
    EXPECT_EQ(DataFiles(), QStringList({"FAUTOINC.DB", "README.TXT"}));
  }
}

TEST_F(CounterMergeTest, WithoutAnExistingTableTheShippedOneIsTakenAsItIs) {
  Ship({{"FDRQUSU", 3}});
  Extract();
  EXPECT_EQ(ReadCounters(Data()), TCounters({{"FDRQUSU", 3}}));
}

TEST_F(CounterMergeTest, TheUpdaterPackageLeavesTheShippedTableBeside) {
  WriteCounters(Data(), "FAUTOINC.DB", {{"FDRQUSU", 1}});
  Ship({{"FDRQUSU", 99}}, "anath");
  Extract("anath");
  EXPECT_EQ(DataFiles(), QStringList({"FAUTOINC.DB", "README.TXT", "_FAUTOINC.DB"}));
  EXPECT_EQ(ReadCounters(Data()), TCounters({{"FDRQUSU", 1}}));
  EXPECT_EQ(ReadCounters(Data(), "_FAUTOINC.DB"), TCounters({{"FDRQUSU", 99}}));
}

TEST_F(CounterMergeTest, AFailedMergeChangesNoCounter) {
  WriteCounters(Data(), "FAUTOINC.DB", {{"FDRQUSU", 10}});
  // A shipped table whose second row cannot go in: its name is too long
  // for the existing table's field.
  Ship({{"AAA", 5}, {QString(40, u'B'), 6}});
  EXPECT_THROW(Extract(), Exception);
  EXPECT_EQ(ReadCounters(Data()), TCounters({{"FDRQUSU", 10}}));
  EXPECT_TRUE(QFileInfo::exists(QDir(Data()).filePath("_FAUTOINC.DB")));
}

// ---- new library drawings ----

struct TDrawing {
  int Id;
  QString Description;
  QString Data;
};

void AddDrawings(const QString& folder, const QString& fileName, const QList<TDrawing>& drawings) {
  if (!QFileInfo::exists(QDir(folder).filePath(fileName))) {
    QDir().mkpath(folder);
    ASSERT_TRUE(CreateDataFile(folder, dfDrawing));
    if (fileName != "FDRAWING.DB")
      ASSERT_TRUE(QFile::rename(QDir(folder).filePath("FDRAWING.DB"), QDir(folder).filePath(fileName)));
  }
  FolderDb db(folder);
  auto t = db.Table(fileName);
  for (const TDrawing& d : drawings) {
    t->Append();
    t->FieldByName("ID")->SetAsInteger(d.Id);
    t->FieldByName("Description")->SetAsString(d.Description);
    t->FieldByName("Data")->SetAsString(d.Data);
    t->FieldByName("Image")->SetAsBytes(("BM" + d.Data).toUtf8());
    t->FieldByName("GroupId")->SetAsInteger(d.Id * 10);
    t->FieldByName("UserId")->SetAsInteger(4);
    t->Post();
  }
}

QList<TDrawing> ReadDrawings(const QString& folder) {
  FolderDb db(folder);
  auto t = db.Table("FDrawing.DB");
  QList<TDrawing> out;
  for (t->First(); !t->Eof(); t->Next())
    out.push_back({t->FieldByName("ID")->AsInteger(), t->FieldByName("Description")->AsString(),
                   t->FieldByName("Data")->AsString()});
  return out;
}

class NewDrawingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Saved = QDir::currentPath();
    QDir::setCurrent(Temp.path());
    AddDrawings(Data(), "FDRAWING.DB", {{3, "Ευθύγραμμο", "<a/>"}, {7, "Συνδετήρας", "<b/>"}});
    WriteCounters(Data(), "FAUTOINC.DB", {{"FDrawing", 40}, {"FDRQUSU", 5}});
    AddDrawings(Temp.filePath("NEWDRAWS"), "_FDrawing.DB",
                {{1, "Συνδετήρας", "<dup/>"}, {2, "Γάντζος", "<hook/>"}, {5, "ευθύγραμμο", "<lower/>"}});
  }
  void TearDown() override { QDir::setCurrent(Saved); }
  QString Data() const { return Temp.filePath("data"); }
  QTemporaryDir Temp;
  QString Saved;
};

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
  FolderDb db(Data());
  auto t = db.Table("FDrawing.DB");
  ASSERT_TRUE(t->FindKey({8}));
  EXPECT_EQ(t->FieldByName("Image")->AsBytes(), QByteArray("BM<hook/>"));
  EXPECT_EQ(t->FieldByName("GroupId")->AsInteger(), 20);
  EXPECT_TRUE(t->FieldByName("UserId")->IsNull());
}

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

TEST_F(NewDrawingsTest, AKeyViolationRollsTheWholeMergeBack) {
  // A unique index on the group in the user's table, and two delivered
  // drawings of one group: the first goes in, the second clashes.
  {
    FolderDb db(Data());
    auto drawings = db.Table("FDRAWING.DB");
    drawings->Close();
    drawings->AddIndex("IGroup", "GroupId", ixUnique);
    FolderDb delivered(Temp.filePath("NEWDRAWS"));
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
