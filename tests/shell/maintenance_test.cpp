// The repair of the data files: indexes and record numbering, on both
// engines.

#include <gtest/gtest.h>

#include "base/kernel/messages.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "shell/data/maintenance.h"
#include "tests/shell/shelltest.h"

using shelltest::ShellTest;

namespace {

// Every test starts on a fresh folder on each engine, holding the catalogue's data files from
// ShellTest::SetUp. Exec runs a statement that returns no rows. Counters reads the record
// numbering back for comparison.
class MaintenanceTest : public testsupport::TOnBothEngines<ShellTest> {
 protected:
  void Exec(const QString& sql) {
    TQuery q;
    q.SetDatabase(&Db());
    q.SetSQLText(sql);
    q.ExecSQL();
  }
  // Reads every FAUTOINC row into a map from table name to counter. QString keys compare
  // case-sensitively, so 'FDrawing' and 'FDRQUSU' keep the case they were stored with.
  QMap<QString, int> Counters() {
    TQuery q;
    q.SetDatabase(&Db());
    q.SetSQLText(QStringLiteral("select TABLENAME, AUTOINC from FAUTOINC"));
    q.Open();
    QMap<QString, int> out;
    for (q.First(); !q.Eof(); q.Next()) out[q.Fields(0)->AsString()] = q.Fields(1)->AsInteger();
    return out;
  }
  // The rows file with a missing and an extra index.
  void DamageRowIndexes() {
    // Dropping IType and adding IExtra over Description makes FDRQUSUANA differ from its
    // definition in both directions: one index is missing and one is extra. Recreation must
    // therefore both remove and add indexes to pass.
    TTable t;
    AssignDataFileDefs(t, Db(), dfDrQuSuAna);
    t.DeleteIndex(QStringLiteral("IType"));
    t.AddIndex(QStringLiteral("IExtra"), QStringLiteral("Description"), 0);
  }
};
TV_ON_BOTH_ENGINES(MaintenanceTest);

}  // namespace

// There are 14 entries. The first stands for all files, each file follows with its file name in
// brackets, and FAUTOINC comes last.
TEST_P(MaintenanceTest, TheFileListNamesEveryFile) {
  const QStringList items = MaintenanceFileList();
  ASSERT_EQ(items.size(), 14);
  EXPECT_EQ(items[0], QStringLiteral("<Ολα τα αρχεία>"));
  EXPECT_EQ(items[1], QStringLiteral("Σχέδια (FDRAWING.DB)"));
  EXPECT_EQ(items[13], QStringLiteral("Αρίθμηση εγγραφών (FAUTOINC.DB)"));
}

TEST_P(MaintenanceTest, RecreatingEndsWithExactlyTheDefinedIndexes) {
  // Two rows go in first, so the final count of 2 shows that recreating the indexes, with or
  // without pack, keeps the records.
  Exec(QStringLiteral("insert into FDRQUSUANA (QsId, AnalId, Id, Description) values (1, 1, 1, 'α'), (1, 2, 2, 'β')"));
  // Each pass damages the indexes again, because the pass before restored them.
  for (const bool pack : {false, true}) {
    SCOPED_TRACE(pack ? "with pack" : "without pack");
    DamageRowIndexes();
    // Without this check the equality after recreation would prove nothing if the damage had not
    // taken.
    ASSERT_NE(shelltest::IndexShape(Db(), QStringLiteral("FDRQUSUANA.DB")), shelltest::DefinedIndexShape(dfDrQuSuAna));
    TFileMaintenance maintenance(Db());
    QStringList status;
    maintenance.OnStatus = [&](const QString& s) { status << s; };
    maintenance.RecreateIndexes(dfDrQuSuAna, pack);
    EXPECT_EQ(shelltest::IndexShape(Db(), QStringLiteral("FDRQUSUANA.DB")), shelltest::DefinedIndexShape(dfDrQuSuAna));
    EXPECT_TRUE(status.contains(QStringLiteral("Διαγραφή δεικτών του αρχείου FDRQUSUANA.DB...")));
    EXPECT_TRUE(status.contains(QStringLiteral("Αναδημιουργία δεικτών του αρχείου FDRQUSUANA.DB...")));
    // The message of LoadStr(65157) is reported only when a pack is asked for.
    EXPECT_EQ(status.contains(LoadStr(65157)), pack);
  }
  TQuery q;
  q.SetDatabase(&Db());
  q.SetSQLText(QStringLiteral("select count(*) from FDRQUSUANA"));
  q.Open();
  EXPECT_EQ(q.Fields(0)->AsInteger(), 2);
}

TEST_P(MaintenanceTest, IndexesThatCannotBeMadeLeaveTheOldOnes) {
  // Two users of one number: the primary index cannot be made again.
  TTable t;
  AssignDataFileDefs(t, Db(), dfUsers);
  // Deleting the primary index (the empty name) lets two rows with UsrId 1 in. Recreating it then
  // must throw EDBEngineError. The shape taken before must still be there afterwards, so a failed
  // recreation does not leave the file stripped of its indexes.
  t.DeleteIndex(QString());
  Exec(QStringLiteral("insert into FUSERS (UsrId, UsrLogName) values (1, 'A'), (1, 'B')"));
  const QStringList before = shelltest::IndexShape(Db(), QStringLiteral("FUSERS.DB"));
  ASSERT_EQ(before.size(), 1);
  TFileMaintenance maintenance(Db());
  EXPECT_THROW(maintenance.RecreateIndexes(dfUsers, false), EDBEngineError);
  EXPECT_EQ(shelltest::IndexShape(Db(), QStringLiteral("FUSERS.DB")), before);
}

TEST_P(MaintenanceTest, RegenerationAndItsRefusal) {
  TFileMaintenance maintenance(Db());
  QString reason;
  // With no one else holding FDRQUSUANA, regeneration succeeds and leaves reason empty.
  EXPECT_TRUE(maintenance.RegenerateIndexes(dfDrQuSuAna, reason));
  EXPECT_TRUE(reason.isEmpty());
  // Open elsewhere: the file cannot be had exclusively.
  TTable other;
  AssignDataFileDefs(other, Db(), dfDrQuSuAna);
  // Keeping the file open in another table denies exclusive access. The refusal's reason then
  // begins with a line break and two spaces.
  other.Open();
  EXPECT_FALSE(maintenance.RegenerateIndexes(dfDrQuSuAna, reason));
  EXPECT_TRUE(reason.startsWith(QStringLiteral("\r\n  "))) << reason.toStdString();
}

TEST_P(MaintenanceTest, APackErrorNamesItsCode) {
  TTable other;
  AssignDataFileDefs(other, Db(), dfQsErg);
  // Holding FQSERG open makes PackTable throw EPackError whose message starts with the code 10243
  // and two spaces.
  other.Open();
  TFileMaintenance maintenance(Db());
  try {
    maintenance.PackTable(dfQsErg);
    FAIL() << "no error";
  } catch (const EPackError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Table Pack Error: 10243.  "))) << e.Message().toStdString();
  }
  struct Case {
    int code;
    const char* cls;
  };
  // CheckPackResult maps 10253 to EPack_NeedExclAccess and 10024 to EPack_NoSuchTable. Any other
  // nonzero code, such as 42, becomes a plain EPackError. Every message reads "Table Pack Error:
  // <code>.  " followed by the reason given, and code 0 throws nothing.
  for (const Case& c : {Case{10253, "EPack_NeedExclAccess"}, Case{10024, "EPack_NoSuchTable"}, Case{42, "EPackError"}}) {
    try {
      CheckPackResult(c.code, QStringLiteral("why"));
      FAIL() << c.code;
    } catch (const EPackError& e) {
      const bool isNeed = dynamic_cast<const EPack_NeedExclAccess*>(&e) != nullptr;
      const bool isNoSuch = dynamic_cast<const EPack_NoSuchTable*>(&e) != nullptr;
      EXPECT_EQ(isNeed, c.code == 10253);
      EXPECT_EQ(isNoSuch, c.code == 10024);
      EXPECT_EQ(e.Message(), QStringLiteral("Table Pack Error: %1.  why").arg(c.code));
    }
  }
  EXPECT_NO_THROW(CheckPackResult(0, QString()));
}

// UpdateAutoIncFile sets each counter to its file's largest key. FQSERG had no counter and gets
// 12. FDRQUSU falls from 50 to 9, its largest QsId. FDRQUSUANA rises from 7 to 30, the AnalId of
// its one row rather than its Id of 1. FDRTYPE and FDrawing have no rows and keep 5 and 8.
TEST_P(MaintenanceTest, CountersBecomeTheLargestKeys) {
  // Works up to 12 without a counter; sheets with a counter above their
  // largest key; rows with one below; types without rows keep theirs.
  Exec(QStringLiteral("insert into FQSERG (PreId, PreDescr) values (3, 'α'), (12, 'β')"));
  Exec(QStringLiteral("insert into FDRQUSU (QsId, Code) values (4, 'a'), (9, 'b')"));
  Exec(QStringLiteral("insert into FDRQUSUANA (QsId, AnalId, Id) values (4, 30, 1)"));
  Exec(QStringLiteral("insert into FAUTOINC (TABLENAME, AUTOINC) values ('FDRQUSU', 50), ('FDRQUSUANA', 7), "
                      "('FDRTYPE', 5), ('FDrawing', 8)"));
  TFileMaintenance maintenance(Db());
  maintenance.UpdateAutoIncFile();
  const QMap<QString, int> expected{{QStringLiteral("FDRQUSU"), 9},  {QStringLiteral("FDRQUSUANA"), 30},
                                    {QStringLiteral("FDRTYPE"), 5},  {QStringLiteral("FDrawing"), 8},
                                    {QStringLiteral("FQSERG"), 12}};
  EXPECT_EQ(Counters(), expected);
}
