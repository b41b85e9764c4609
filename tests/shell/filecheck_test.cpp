// The start-up check on a folder of an older version; the conversions also
// on the test server.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/kernel/messages.h"
#include "platform/db/driver.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "shell/data/filecheck.h"
#include "tests/shell/shelltest.h"

using shelltest::ShellTest;

namespace {

// Sorts a copy, so that field lists can be compared without regard to their order.
QStringList Sorted(QStringList l) {
  l.sort();
  return l;
}

class FileCheckTest : public ShellTest {
 protected:
  // Remakes a file of the catalogue without some fields (and with other
  // sizes), as an older version had it.
  void MakeOldFile(TDataFile File, const QStringList& Without, const QMap<QString, int>& Sizes = {}) {
    // The file's table is dropped and rebuilt from the catalogue's fields, leaving out the names
    // in Without and taking sizes from Sizes, or the defined size when none is given.
    TTable t;
    AssignDataFileDefs(t, Db(), File);
    t.DeleteTable();
    t.FieldDefs().Clear();
    for (const TFieldDef& f : DataFileDef(File).Fields)
      if (!Without.contains(f.Name)) t.FieldDefs().Add(f.Name, f.DataType, Sizes.value(f.Name, f.Size), f.Required);
    t.CreateTable();
  }
  void DeleteFile(TDataFile File) {
    TTable t;
    AssignDataFileDefs(t, Db(), File);
    t.DeleteTable();
  }
  void Exec(const QString& sql) {
    TQuery q;
    q.SetDatabase(&Db());
    q.SetSQLText(sql);
    q.ExecSQL();
  }
  // Each row becomes its cells joined by '|', with "-" for a null cell; AsString is what makes
  // booleans read True/False and decimals use a comma in the expectations.
  QStringList Rows(const QString& sql) {
    TQuery q;
    q.SetDatabase(&Db());
    q.SetSQLText(sql);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) {
      QStringList cells;
      for (int i = 0; i < q.FieldCount(); ++i) cells << (q.Fields(i)->IsNull() ? QStringLiteral("-") : q.Fields(i)->AsString());
      out << cells.join(u'|');
    }
    return out;
  }
  // The folder of an older version: no group files, sheets without IsAnal
  // and RecalcNeeded and with a Code of 10, rows without UserValues.
  void MakeOldFolder() {
    DeleteFile(dfDrGroup);
    DeleteFile(dfDrRel);
    MakeOldFile(dfDrQuSu, {QStringLiteral("IsAnal"), QStringLiteral("RecalcNeeded")}, {{QStringLiteral("Code"), 10}});
    MakeOldFile(dfDrQuSuAna, {QStringLiteral("UserValues")});
    // 'ΔΟΚΟΣ 12' has 8 characters, so it fits the old Code size of 10 and must come through the
    // widening unchanged.
    Exec(QStringLiteral("insert into FDRQUSU (QsId, ErgaKind, PreId, Code, Descr) values (1, 0, 7, 'Α-1', 'Πλάκα'), "
                        "(2, 0, 7, 'ΔΟΚΟΣ 12', 'x')"));
    Exec(QStringLiteral("insert into FDRQUSUANA (QsId, AnalId, Id, DrawingId, Length) values (1, 1, 1, 3, 4.05), "
                        "(1, 2, 2, 3, 1.5)"));
  }
  int RunCheck(bool supervisor, int answer) {
    TDataFileCheck check(Db(), supervisor);
    // Every question is answered with the same value and its page is recorded. The tests use 1 to
    // go ahead and 2 to stop; Run returns 1 when the check is done or had nothing to do, and 2
    // when it stopped.
    check.OnConfirm = [&](int page) {
      Pages << page;
      return answer;
    };
    check.OnNotify = [&](const QString& text) { Notices << text; };
    return check.Run();
  }
  QList<int> Pages;
  QStringList Notices;
};

// The conversions, on both engines.
class FileCheckOnBothEngines : public testsupport::TOnBothEngines<FileCheckTest> {};
// The conversion tests below run once for each engine.
TV_ON_BOTH_ENGINES(FileCheckOnBothEngines);

}  // namespace

TEST_F(FileCheckTest, CurrentFilesNeedNoQuestionAndStayAsTheyAre) {
  const auto before = shelltest::FolderBytes(Data.path());
  // An answer of 2 would stop a conversion, but current files need none: no question is asked, one
  // notice is given, and the files' bytes stay the same.
  EXPECT_EQ(RunCheck(true, 2), 1);
  EXPECT_TRUE(Pages.isEmpty());
  EXPECT_EQ(Notices, QStringList{LoadStr(65162)});
  EXPECT_EQ(shelltest::FolderBytes(Data.path()), before);
}

TEST_P(FileCheckOnBothEngines, ASupervisorConvertsAnOldFolderAfterOneQuestion) {
  MakeOldFolder();
  EXPECT_EQ(RunCheck(true, 1), 1);
  EXPECT_EQ(Pages, QList<int>{1});
  EXPECT_EQ(Notices, (QStringList{LoadStr(65162), LoadStr(65163)}));
  for (int i = 0; i < kDataFileCount; ++i) {
    const TDataFile f = TDataFile(i);
    SCOPED_TRACE(DataFileDef(f).Info.FileName.toStdString());
    // Added fields come last; the set of fields is the definition's.
    EXPECT_EQ(Sorted(shelltest::FieldShape(Db(), DataFileDef(f).Info.FileName)), Sorted(shelltest::DefinedFieldShape(f)));
    EXPECT_EQ(shelltest::IndexShape(Db(), DataFileDef(f).Info.FileName), shelltest::DefinedIndexShape(f));
  }
  // Copied rows get the added fields filled: IsAnal True and RecalcNeeded False for sheets, and
  // UserValues 0 for rows.
  EXPECT_EQ(Rows(QStringLiteral("select QsId, PreId, Code, Descr, IsAnal, RecalcNeeded from FDRQUSU order by QsId")),
            (QStringList{QStringLiteral("1|7|Α-1|Πλάκα|True|False"), QStringLiteral("2|7|ΔΟΚΟΣ 12|x|True|False")}));
  EXPECT_EQ(Rows(QStringLiteral("select AnalId, Length, UserValues from FDRQUSUANA order by AnalId")),
            (QStringList{QStringLiteral("1|4,05|0"), QStringLiteral("2|1,5|0")}));
  // A second start finds nothing to do.
  Pages.clear();
  // The second run asks nothing, and no tables of the two underscore names are left behind.
  EXPECT_EQ(RunCheck(true, 2), 1);
  EXPECT_TRUE(Pages.isEmpty());
  EXPECT_FALSE(Db().TableExists(QStringLiteral("_FDRQUSU_.DB")));
  EXPECT_FALSE(Db().TableExists(QStringLiteral("_FDRQUSU_OLD.DB")));
  // The widened sheets take new rows after the copied ones.
  Exec(QStringLiteral("insert into FDRQUSU (QsId, Code) values (3, 'Κ-3')"));
  EXPECT_EQ(Rows(QStringLiteral("select QsId from FDRQUSU order by QsId")), (QStringList{"1", "2", "3"}));
}

// The check makes a server's numbering function when it is missing, and
// numbering goes on from the counters as they stand.
TEST_P(FileCheckOnBothEngines, TheServersNumberingFunctionIsMadeWhenMissing) {
  // The counter stands at 41. On the server the numbering function is dropped first, so the check
  // has to make it again.
  Exec(QStringLiteral("insert into FAUTOINC (TABLENAME, AUTOINC) values ('FQSERG', 41)"));
  if (OnServer()) TestStore().Exec(QStringLiteral("DROP FUNCTION IF EXISTS spautoinc"));
  EXPECT_EQ(RunCheck(false, 2), 1);
  EXPECT_TRUE(Pages.isEmpty()) << "nothing to ask";
  if (OnServer()) {
    // The function's call uses up 42, so afterwards the provider gives 43 on the server; without a
    // server, 42 is still the next value.
    EXPECT_EQ(Rows(QStringLiteral("select spAutoInc('FQSERG', 1)")), QStringList{"42"});
  }
  EXPECT_EQ(Db().AutoIncrementProvider()->NextValue(QStringLiteral("FQsErg.DB")), OnServer() ? 43 : 42);
}

TEST_F(FileCheckTest, WithoutConsentNothingChanges) {
  struct Case {
    const char* name;
    bool supervisor;
    int page;
  };
  // A plain user is asked on page 0 and a supervisor on page 1. With an answer of 2, both cases
  // return 2 and leave every byte of the folder as it was.
  for (const Case& c : {Case{"a plain user", false, 0}, Case{"a supervisor who stops", true, 1}}) {
    SCOPED_TRACE(c.name);
    MakeOldFolder();
    const auto before = shelltest::FolderBytes(Data.path());
    Pages.clear();
    EXPECT_EQ(RunCheck(c.supervisor, 2), 2);
    EXPECT_EQ(Pages, QList<int>{c.page});
    EXPECT_EQ(shelltest::FolderBytes(Data.path()), before);
    // The data files are made again between cases, before the next case makes the folder old.
    CreateDataFiles(Db());
  }
}

TEST_P(FileCheckOnBothEngines, EachAddedFieldIsCheckedOnItsOwn) {
  // Only RecalcNeeded is missing, so IsAnal must keep the values the rows were given.
  MakeOldFile(dfDrQuSu, {QStringLiteral("RecalcNeeded")});
  Exec(QStringLiteral("insert into FDRQUSU (QsId, Code, IsAnal) values (1, 'S', 0), (2, 'Σ', 1)"));
  EXPECT_EQ(RunCheck(true, 1), 1);
  // IsAnal keeps its values; only the missing field is added and filled.
  EXPECT_EQ(Rows(QStringLiteral("select QsId, IsAnal, RecalcNeeded from FDRQUSU order by QsId")),
            (QStringList{QStringLiteral("1|False|False"), QStringLiteral("2|True|False")}));
}

TEST_P(FileCheckOnBothEngines, OnlyANarrowerCodeIsWidened) {
  // Sizes 10 and 19 are under 20, so each asks once and is widened to 20; sizes 20 and 30 ask
  // nothing and keep their size. For example, 30 expects Code:String:30:req. In every case the row
  // and the defined indexes survive.
  for (const int size : {10, 19, 20, 30}) {
    SCOPED_TRACE(size);
    MakeOldFile(dfDrQuSu, {}, {{QStringLiteral("Code"), size}});
    Exec(QStringLiteral("insert into FDRQUSU (QsId, Code) values (5, 'ΚΟΛΩΝΑ')"));
    Pages.clear();
    EXPECT_EQ(RunCheck(true, 1), 1);
    EXPECT_EQ(Pages.size(), size < 20 ? 1 : 0);
    const QStringList fields = shelltest::FieldShape(Db(), QStringLiteral("FDRQUSU.DB"));
    EXPECT_TRUE(fields.contains(QStringLiteral("Code:String:%1:req").arg(std::max(size, 20))));
    EXPECT_EQ(Rows(QStringLiteral("select QsId, Code from FDRQUSU")), QStringList{QStringLiteral("5|ΚΟΛΩΝΑ")});
    EXPECT_EQ(shelltest::IndexShape(Db(), QStringLiteral("FDRQUSU.DB")), shelltest::DefinedIndexShape(dfDrQuSu));
  }
}

TEST_F(FileCheckTest, AFileInUseElsewhereFailsAndStaysAsItWas) {
  MakeOldFolder();
  // The rows file is open (another window, another program): the step that
  // adds UserValues fails with the engine's error and changes nothing there.
  TTable rows;
  AssignDataFileDefs(rows, Db(), dfDrQuSuAna);
  // Holding the rows file open makes the step that changes it fail.
  rows.Open();
  const QByteArray rowsBefore = shelltest::FolderBytes(Data.path()).value(QStringLiteral("FDRQUSUANA.DB"));
  // The engine's error reaches the caller of Run and is not turned into an answer.
  EXPECT_THROW(RunCheck(true, 1), EDBEngineError);
  rows.Close();
  EXPECT_EQ(shelltest::FolderBytes(Data.path()).value(QStringLiteral("FDRQUSUANA.DB")), rowsBefore);
  // The steps before it stay done; the next start finishes the work.
  EXPECT_TRUE(Db().TableExists(QStringLiteral("FDrGroup.db")));
  EXPECT_EQ(RunCheck(true, 1), 1);
  EXPECT_EQ(Sorted(shelltest::FieldShape(Db(), QStringLiteral("FDRQUSUANA.DB"))), Sorted(shelltest::DefinedFieldShape(dfDrQuSuAna)));
}

TEST_F(FileCheckTest, AWideningThatFailsLeavesTheSheetsAsTheyWere) {
  MakeOldFile(dfDrQuSu, {}, {{QStringLiteral("Code"), 10}});
  Exec(QStringLiteral("insert into FDRQUSU (QsId, Code) values (5, 'ΚΟΛΩΝΑ')"));
  TTable sheets;
  AssignDataFileDefs(sheets, Db(), dfDrQuSu);
  // With the sheets open the widening fails, and the old file keeps its bytes; no working copy
  // named _FDRQUSU_.DB is left behind.
  sheets.Open();
  const QByteArray before = shelltest::FolderBytes(Data.path()).value(QStringLiteral("FDRQUSU.DB"));
  EXPECT_THROW(RunCheck(true, 1), EDBEngineError);
  sheets.Close();
  EXPECT_EQ(shelltest::FolderBytes(Data.path()).value(QStringLiteral("FDRQUSU.DB")), before);
  EXPECT_FALSE(QFile::exists(DataPath(QStringLiteral("_FDRQUSU_.DB"))));
}

TEST_F(FileCheckTest, AFileThatCannotBeExaminedIsNamed) {
  QFile bad(DataPath(QStringLiteral("FDRQUSU.DB")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The file has enough bytes to be read as a data file but is not one, so examining it fails.
  bad.write("not a data file at all, but long enough to be read as one");
  bad.close();
  try {
    RunCheck(true, 1);
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The error names the file's description and file name and then quotes the engine's own
    // description.
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Σφάλμα στο αρχείο Επιμετρήσεις - FDRQUSU.DB.\r\nΠεριγραφή σφάλματος: \"")))
        << e.Message().toStdString();
  }
}
