// The data files made from their definitions in a real folder: what the
// files hold when read back, how their keys, required fields and
// case-insensitive indexes behave, and that making them again (or from
// several programs at once) keeps what is there.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "base/data/datafiles.h"
#include "platform/core/secrets.h"
#include "tests/base/data/datatest.h"
#include "tests/common/testsupport.h"

namespace {

using datatest::DataTest;

// Makes the catalogue's files in folder args[0].
TV_TEST_CHILD(create_data_folder) {
  // With no argument, args.value(0) gives an empty string.
  CreateDataFolder(args.value(0));
  return 0;
}

// Fields become one "Name Type(Size)" string, with "!" after a required field, so that a mismatch
// shows the whole list.
QString Describe(const QList<TFieldDef>& defs) {
  QStringList parts;
  for (const TFieldDef& d : defs)
    parts << QStringLiteral("%1 %2(%3)%4").arg(d.Name, FieldTypeName(d.DataType)).arg(d.Size).arg(d.Required ? "!" : "");
  return parts.join(QStringLiteral(", "));
}

QString Describe(const QList<TIndexDef>& defs) {
  QStringList parts;
  // Each index becomes "'Name' Fields Options", with the options as a number.
  for (const TIndexDef& d : defs) parts << QStringLiteral("'%1' %2 %3").arg(d.Name, d.Fields).arg(d.Options);
  return parts.join(QStringLiteral(", "));
}

// The fields and indexes read back from the file equal its definitions.
void ExpectShape(TDatabase* db, TDataFile file) {
  const TDataFileDef& def = DataFileDef(file);
  SCOPED_TRACE(def.Info.FileName.toStdString());
  TTable t;
  t.SetDatabase(db);
  t.SetTableName(def.Info.FileName);
  ASSERT_TRUE(t.Exists());
  // Update reads the definitions from the file itself, not from the catalogue.
  t.FieldDefs().Update();
  t.IndexDefs().Update();
  EXPECT_EQ(Describe(t.FieldDefs().List()), Describe(def.Fields));
  // The catalogue keeps its indexes as texts, so IndexDefsOf turns them into definitions before
  // the two can be compared.
  EXPECT_EQ(Describe(t.IndexDefs().List()), Describe(IndexDefsOf(def.Indexes)));
  t.Open();  // and the file opens
}

std::unique_ptr<TTable> OpenTable(TDatabase* db, TDataFile file) {
  auto t = std::make_unique<TTable>();
  t->SetDatabase(db);
  t->SetTableName(DataFileDef(file).Info.FileName);
  t->Open();
  return t;
}

// Appends a record, sets each named field and posts it; when Post throws, the callers Cancel the
// record.
void Post(TTable* t, const QList<std::pair<const char*, QVariant>>& values) {
  t->Append();
  for (const auto& [name, value] : values) t->FieldByName(QString::fromLatin1(name))->SetValue(value);
  t->Post();
}

TEST_F(DataTest, EveryDataFileReadsBackAsDefined) {
  CreateDataFolder(Dir.path());
  CreateSiblingFiles(*Db, 1);
  CreateSiblingFiles(*Db, 2);
  for (int f = 0; f < dfFileCount; ++f) ExpectShape(Db.get(), TDataFile(f));
  QStringList files = QDir(Dir.path()).entryList(QDir::Files);
  // The names differ in case (such as "Fprerg.DB" and "ftext.db"), so they are sorted without
  // case; each keeps the case it was made with.
  files.sort(Qt::CaseInsensitive);
  EXPECT_EQ(files, (QStringList{"FARTICLE.DB", "FAUTOINC.DB", "FDRAWING.DB", "FDRGROUP.DB", "FDRQUSU.DB",
                                "FDRQUSUANA.DB", "FDRQUSUGRP.DB", "FDRQUSUGRPCALC.DB", "FDRREL.DB", "FDRTYPE.DB",
                                "FDRTYPEDET.DB", "Fprerg.DB", "FQSERG.DB", "FQSTEXT.DB", "ftext.db", "FUSERS.DB",
                                "FYP.DB", "Fyperg.DB", "fyptext.DB"}));
}

TEST_F(DataTest, TheNumberingTableItMakesItselfIsTheDefinedOne) {
  // The first number asked for under a file name is 1, and the table that holds the numbers is
  // then checked against its definition.
  EXPECT_EQ(Db->AutoIncrementProvider()->NextValue("FDrQuSu.DB"), 1);
  ExpectShape(Db.get(), dfAutoInc);
}

TEST_F(DataTest, EightFieldsAreRequiredAndARecordLackingOneIsRefused) {
  QStringList required;
  for (int f = 0; f < dfFileCount; ++f)
    for (const TFieldDef& d : DataFileDef(TDataFile(f)).Fields)
      if (d.Required) required << DataFileDef(TDataFile(f)).Info.FileName + '.' + d.Name;
  // The required fields, listed in the order of the catalogue.
  EXPECT_EQ(required, (QStringList{"FDRQUSU.DB.Code", "FDRQUSUGRP.DB.UsedQsId", "FDRTYPE.DB.Abbreviation",
                                   "FDRTYPEDET.DB.Thickness", "FQSERG.DB.PreDescr", "FDRGROUP.DB.GrId",
                                   "FDRGROUP.DB.Description", "FDRREL.DB.DrId"}));
  CreateDataFolder(Dir.path());
  struct Case {
    TDataFile File;
    QList<std::pair<const char*, QVariant>> Values;  // all but the required field
  } cases[] = {
      {dfDrQuSu, {{"QsId", 1}}},
      {dfDrQuSuGrp, {{"QsId", 1}, {"AnalId", 1}}},
      {dfDrType, {{"Code", 1}}},
      {dfDrTypeDet, {{"Code", 1}}},
      {dfQsErg, {{"PreId", 1}}},
      {dfDrGroup, {{"GrId", 1}}},
      {dfDrGroup, {{"Description", "Πλάκες"}}},
      {dfDrRel, {{"RelId", 1}, {"GrId", 1}}},
  };
  // Each case leaves out one required field: the post throws EDatabaseError, and after Cancel the
  // table holds no rows. The two dfDrGroup cases each leave out one of its two required fields.
  for (const Case& c : cases) {
    SCOPED_TRACE(DataFileDef(c.File).Info.FileName.toStdString());
    auto t = OpenTable(Db.get(), c.File);
    EXPECT_THROW(Post(t.get(), c.Values), EDatabaseError);
    t->Cancel();
    EXPECT_EQ(t->RecordCount(), 0);
  }
}

TEST_F(DataTest, PrimaryKeysRefuseADuplicateAndSecondaryIndexesIgnoreCase) {
  CreateDataFolder(Dir.path());
  auto det = OpenTable(Db.get(), dfDrTypeDet);
  Post(det.get(), {{"Code", 1}, {"Thickness", 8}, {"Weight", 0.395}, {"Title", "Φ8"}});
  Post(det.get(), {{"Code", 2}, {"Thickness", 8}});  // the same thickness under another type
  // A record with the same Code and Thickness as the first one is refused by the engine.
  EXPECT_THROW(Post(det.get(), {{"Code", 1}, {"Thickness", 8}}), EDBEngineError);
  det->Cancel();
  EXPECT_EQ(det->RecordCount(), 2);

  auto users = OpenTable(Db.get(), dfUsers);
  Post(users.get(), {{"UsrLogName", "μαρια"}, {"UsrName", "Μαρία Π."}});
  Post(users.get(), {{"UsrLogName", "Admin"}, {"UsrName", "Διαχειριστής"}});
  users->SetIndexName("IUsrLogName");
  users->First();
  // In the IUsrLogName order, "Admin" comes before "μαρια".
  EXPECT_EQ(users->FieldByName("UsrLogName")->AsString(), "Admin");
  // Upper-case keys find both names, so the index ignores case, Greek included.
  ASSERT_TRUE(users->FindKey({"ΜΑΡΙΑ"}));
  EXPECT_EQ(users->FieldByName("UsrName")->AsString(), "Μαρία Π.");
  EXPECT_TRUE(users->FindKey({"ADMIN"}));
}

TEST_F(DataTest, FieldsKeepWhatTheSystemStoresInThem) {
  CreateDataFolder(Dir.path());
  auto users = OpenTable(Db.get(), dfUsers);
  const QString hash = HashSecret("ΚΩΔΙΚΟΣ", 1000);
  Post(users.get(), {{"UsrLogName", "A"}, {"UsrPassword", hash}});
  Post(users.get(), {{"UsrLogName", "B"}});
  users->First();
  EXPECT_EQ(users->FieldByName("UsrId")->AsInteger(), 1);  // numbered by the engine
  // The hash string is read back exactly as it was stored.
  EXPECT_EQ(users->FieldByName("UsrPassword")->AsString(), hash);
  users->Next();
  EXPECT_EQ(users->FieldByName("UsrId")->AsInteger(), 2);

  auto sheets = OpenTable(Db.get(), dfDrQuSu);
  Post(sheets.get(), {{"QsId", 1}, {"Code", QString(25, u'Κ')}, {"PrnParams", QString(160, u'9')}});
  // A 25-character Code is cut to 20, while PrnParams holds all 160 characters.
  EXPECT_EQ(sheets->FieldByName("Code")->AsString(), QString(20, u'Κ'));
  EXPECT_EQ(sheets->FieldByName("PrnParams")->AsString().size(), 160);
}

TEST_F(DataTest, MakingTheFilesAgainKeepsThemWithTheirRows) {
  CreateDataFolder(Dir.path());
  {
    auto works = OpenTable(Db.get(), dfQsErg);
    Post(works.get(), {{"PreId", 7}, {"PreDescr", "Γέφυρα"}});
  }
  CreateDataFolder(Dir.path());
  // CreateDataFile returns false for a file that already exists, whether it is given the database
  // or the folder.
  EXPECT_FALSE(CreateDataFile(*Db, dfQsErg));
  EXPECT_FALSE(CreateDataFile(Dir.path(), dfQsErg));
  auto works = OpenTable(Db.get(), dfQsErg);
  ASSERT_EQ(works->RecordCount(), 1);
  EXPECT_EQ(works->FieldByName("PreDescr")->AsString(), "Γέφυρα");
  works->Close();

  TTable rel;
  rel.SetDatabase(Db.get());
  // The lower-case name still finds the file FDRREL.DB.
  rel.SetTableName("fdrrel");
  rel.DeleteTable();
  EXPECT_TRUE(CreateDataFile(Dir.path(), dfDrRel));  // only the missing one is made
  ExpectShape(Db.get(), dfDrRel);
}

TEST_F(DataTest, ProgramsMakingTheSameFolderAtOnceAllSucceed) {
  for (int round = 0; round < 3; ++round) {
    const QString folder = Dir.filePath(QStringLiteral("round%1").arg(round));
    // Three processes each make the same new folder at once, in each of three rounds.
    QProcess programs[3];
    for (QProcess& p : programs)
      p.start(testsupport::ProgramPath(), testsupport::ChildArguments("create_data_folder", {folder}));
    for (QProcess& p : programs) {
      ASSERT_TRUE(p.waitForFinished(60000));
      // A failure shows the child's standard error.
      EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    auto db = datatest::OpenDatabase(folder);
    for (int f = 0; f < kDataFileCount; ++f) ExpectShape(db.get(), TDataFile(f));
  }
}

TEST(DataFiles, FoundByNameInAnyCaseWithOrWithoutExtension) {
  struct Case {
    const char* Name;
    TDataFile File;
  } cases[] = {{"FDrQuSuAna.DB", dfDrQuSuAna}, {"fdrqusuana", dfDrQuSuAna}, {"FDrGroup.db", dfDrGroup},
               {" FAUTOINC ", dfAutoInc},      {"fyptext.db", dfYpText},   {"FPRERG", dfPrErg}};
  for (const Case& c : cases) {
    const TDataFileDef* def = FindDataFileDef(c.Name);
    ASSERT_NE(def, nullptr) << c.Name;
    EXPECT_EQ(def->File, c.File) << c.Name;
  }
  EXPECT_EQ(FindDataFileDef("FDrQuSuAnaX.DB"), nullptr);
  // An empty name finds no definition.
  EXPECT_EQ(FindDataFileDef(""), nullptr);
}

TEST(DataFiles, IndexTextsReadAsTheMaintenanceWindowReadsThem) {
  struct Case {
    TDBIndexInfo Texts;
    QString Expected;
  } cases[] = {
      {{"", "ID", "0;1;"}, "'' ID 3"},
      {{"|IKindPreIdCode", "QsId|ErgaKind;PreId;Code", "0;1;|3;"}, "'' QsId 3, 'IKindPreIdCode' ErgaKind;PreId;Code 8"},
      {{"|IA|IB", "K|A|B", "0;1;|2;3;|1;"}, "'' K 3, 'IA' A 12, 'IB' B 2"},
      {{"|IA", "K|A", "0;1;"}, "'' K 3, 'IA' A 0"},  // an index without options
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(IndexDefsOf(c.Texts)), c.Expected) << c.Texts.Names.toStdString();
  // The texts the catalogue keeps for two of its files.
  EXPECT_EQ(DBIndexes()[dfDrQuSuAna].Names, "|IId|IType|IThickness|IDrawing");
  EXPECT_EQ(DBIndexes()[dfDrRel].Fields, "RelId|GrId;DrId");
}

}  // namespace
