// The rows of a detailed sheet: numbering on insert and delete, the row
// rules, the calculated fields, the editor's store and the recalculation of
// sheets with their totals.

#include <QXmlStreamReader>

#include "base/kernel/messages.h"
#include "platform/db/clientdataset.h"
#include "takeoff/dmanal.h"
#include "takeoff/rowvariables.h"
#include "platform/db/driver.h"
#include "platform/db/query.h"
#include "platform/db/serverwait.h"
#include "tests/common/serverfaults.h"
#include "tests/common/testsupport.h"
#include "tests/takeoff/data/takeofftest.h"

using namespace takeofftest;

namespace {

// A null QVariant used for the segment values and row fields that a case leaves empty.
const QVariant kNull;

// Holds row args[4] of sheet args[3] in edit state, as another program's
// editor or recalculation does, until told to quit.
TV_TEST_CHILD(row_holder) {
  // The child starts its own program from the first three args, so its edit is held apart from the
  // test's session.
  StartProgram(args.value(0), args.value(1), args.value(2));
  {
    auto* dm = CreateComponent<TDmAnal>(nullptr, args.value(3).toInt());
    // Exit code 2 means the row was not found; "locked" is then never written, and the parent's
    // ReadLine sees no such line.
    if (!dm->fDrQuSuAna->Locate(QStringLiteral("AnalId"), args.value(4).toInt())) return 2;
    dm->fDrQuSuAna->Edit();
    // This is written only after Edit succeeded, so the parent goes on only once the row is held.
    Say(QStringLiteral("locked"));
    // Any line other than quit is read and ignored, which keeps the row in edit.
    while (ReadCommand() != QStringLiteral("quit")) {
    }
    // Cancel comes before Free, which ends the edit the child held.
    dm->fDrQuSuAna->Cancel();
    dm->Free();
  }
  StopProgram();
  return 0;
}

// One segment: Child is its position in the drawing, Letter its variable and Class its segment
// class; First, Second and Length fill value fields 1, 2 and 3.
struct SegmentValues {
  int Child;
  QString Letter;
  QString Class;
  QVariant First, Second, Length;
};

// A row's stream with these segments and formula.
QString Stream(const QList<SegmentValues>& segments, const QString& formula) {
  TClientDataSet vars;
  QList<TSegmentInfo> info;
  for (const SegmentValues& s : segments) info.append({s.Child, s.Letter, s.Class});
  // The fields for every segment are built from its child number, letter and class before any
  // value is set.
  PrepareRowVariables(&vars, info, formula, QString());
  vars.Edit();
  for (const SegmentValues& s : segments) {
    vars.FieldByName(SegmentValueFieldName(s.Child, 1))->SetValue(s.First);
    vars.FieldByName(SegmentValueFieldName(s.Child, 2))->SetValue(s.Second);
    vars.FieldByName(SegmentValueFieldName(s.Child, 3))->SetValue(s.Length);
  }
  // The result is the text a row's Variables column holds.
  return SaveRowVariables(&vars);
}

// Three straight segments in metres with the formula a+b+c.
QString MetreStream(double a, double b, double c) {
  // The segments are children 0, 2 and 4; for straight lines the length equals First, and Second
  // stays null.
  return Stream({{0, "a", "TLineDraw", a, kNull, a}, {2, "b", "TLineDraw", b, kNull, b}, {4, "c", "TLineDraw", c, kNull, c}},
                QStringLiteral("a+b+c"));
}

// Each test runs on both database engines; when an engine is skipped, SetUp returns before adding
// any data.
class AnalTest : public testsupport::TOnBothEngines<RowsTest> {
 protected:
  void SetUp() override {
    RowsTest::SetUp();
    if (IsSkipped()) return;
    // Type 1 has thicknesses 8, 10 and 12 with these weights per metre, and type 2 has only 10;
    // the weight traces below use these figures.
    AddType(1, QStringLiteral("B500C"), {{8, 0.395}, {10, 0.617}, {12, 0.888}});
    AddType(2, QStringLiteral("S220"), {{10, 0.617}});
    // Drawing 5 has three straight lines and the formula a+b+c; drawing 6 has a line, an angle
    // line at 30 and an arc, with no formula.
    AddDrawing(5, QStringLiteral("a+b+c"), {{"line", "a"}, {"line", "b"}, {"line", "c"}});
    AddDrawing(6, QString(), {{"line", "a"}, {"angle", "b", 30}, {"arc", "c"}});
  }
  TDmAnal* Open(int qsId) { return NewModule<TDmAnal>(qsId); }
  void AddRow(int qsId, int analId, int id, const QList<std::pair<QString, QVariant>>& values = {}) {
    QList<std::pair<QString, QVariant>> all = {{"QsId", qsId}, {"AnalId", analId}, {"Id", id}};
    // The keys go first and the given values after them; the tests expect a later value to stand,
    // as when AddBar's extras repeat Type or Thickness.
    AddRecord(QStringLiteral("FDrQuSuAna"), all + values);
  }
  // A bar row of drawing 5 with type 1, thickness 10.
  void AddBar(int qsId, int analId, int id, const QString& stream, const QList<std::pair<QString, QVariant>>& more = {}) {
    AddRow(qsId, analId, id,
           QList<std::pair<QString, QVariant>>{{"DrawingId", 5}, {"Type", 1}, {"Thickness", 10}, {"Variables", stream}} + more);
  }
  QList<int> Ids(int qsId) {
    QList<int> ids;
    for (const QVariant& v : SheetColumn(qsId, QStringLiteral("Id"))) ids << v.toInt();
    return ids;
  }
  QList<int> AnalIds(int qsId) {
    QList<int> ids;
    for (const QVariant& v : SheetColumn(qsId, QStringLiteral("AnalId"))) ids << v.toInt();
    return ids;
  }
  // Locates by AnalId, the row's key within the sheet, not by Id, the number that renumbering
  // changes.
  bool Locate(TDmAnal* dm, int analId) { return dm->fDrQuSuAna->Locate(QStringLiteral("AnalId"), analId); }
};
TV_ON_BOTH_ENGINES(AnalTest);

// ---- numbering ----

TEST_P(AnalTest, AppendingGivesTheNextNumber) {
  TDmAnal* dm = Open(7);
  for (int n = 1; n <= 2; ++n) {
    // Last is called before each Append, so every new row follows the last one shown.
    dm->fDrQuSuAna->Last();
    dm->fDrQuSuAna->Append();
    dm->fDrQuSuAnaDescription->SetAsString(QStringLiteral("κείμενο %1").arg(n));
    dm->fDrQuSuAna->Post();
  }
  EXPECT_EQ(Ids(7), QList<int>({1, 2}));
  // Key and number are separate: the numbers start at 1, while the keys are expected to come out
  // as 101 and 102.
  EXPECT_EQ(AnalIds(7), QList<int>({101, 102}));
}

TEST_P(AnalTest, AppendingWhileAnotherIndexShowsTheRowsTakesTheHighestNumberPlusOne) {
  AddRow(7, 1, 1, {{"Description", "x"}});
  AddBar(7, 2, 2, QString(), {{"Type", 2}});
  AddBar(7, 3, 3, QString());
  TDmAnal* dm = Open(7);
  // In type order row 2, of type 2, comes last rather than row 3, yet the new number must still be
  // 3 + 1.
  dm->fDrQuSuAna->SetIndexName(QStringLiteral("IType"));
  dm->fDrQuSuAna->Last();
  ASSERT_EQ(dm->fDrQuSuAnaType->AsInteger(), 2);  // the row numbered 2 is last in type order
  dm->fDrQuSuAna->Append();
  dm->fDrQuSuAna->Post();
  EXPECT_EQ(Ids(7), QList<int>({1, 2, 3, 4}));
}

struct InsertCase {
  const char* what;
  QList<int> ids;   // the sheet's numbers, AnalId = position + 1
  int before;       // the number the new row goes before
  QList<int> after; // the numbers in AnalId order, the new row last
};

TEST_P(AnalTest, InsertingBeforeARowMovesTheRowsAfterIt) {
  // In the second case, rows numbered 5 and 9 become 6 and 7, which closes the gap once the new
  // row takes 5.
  const InsertCase cases[] = {
      {"rows 1..5, before 3", {1, 2, 3, 4, 5}, 3, {1, 2, 4, 5, 6, 3}},
      {"gaps 1,2,5,9, before 5", {1, 2, 5, 9}, 5, {1, 2, 6, 7, 5}},
      {"before the first", {1, 2}, 1, {2, 3, 1}},
  };
  int qs = 10;
  for (const InsertCase& c : cases) {
    // Each case uses its own sheet, 11 to 13, so rows from an earlier case do not mix in.
    ++qs;
    for (int i = 0; i < c.ids.size(); ++i) AddRow(qs, i + 1, c.ids[i], {{"Description", "x"}});
    TDmAnal* dm = Open(qs);
    ASSERT_TRUE(dm->fDrQuSuAna->Locate(QStringLiteral("Id"), c.before)) << c.what;
    dm->fDrQuSuAna->Insert();
    dm->fDrQuSuAna->Post();
    QList<int> byAnalId;
    auto t = Table(QStringLiteral("FDrQuSuAna"));
    // The range limits the read to sheet qs; rows come in key order, so the new row, with the
    // highest AnalId, comes last.
    t->SetRange({qs}, {qs});
    for (t->First(); !t->Eof(); t->Next()) byAnalId << t->FieldByName("Id")->AsInteger();
    EXPECT_EQ(byAnalId, c.after) << c.what;
    // After the post the current row is the new one, carrying the number it was inserted before.
    EXPECT_EQ(dm->fDrQuSuAnaId->AsInteger(), c.before) << c.what << ": the view shows the new row, renumbered rows read anew";
    EXPECT_EQ(dm->fDrQuSuAna->RecordCount(), c.ids.size() + 1);
  }
}

TEST_P(AnalTest, ARefusedInsertBeforeARowLeavesNoGap) {
  for (int i = 1; i <= 3; ++i) AddRow(7, i, i, {{"Description", "x"}});
  TDmAnal* dm = Open(7);
  ASSERT_TRUE(dm->fDrQuSuAna->Locate(QStringLiteral("Id"), 2));
  // Inserting before row 2 would move rows 2 and 3 to 3 and 4.
  dm->fDrQuSuAna->Insert();
  dm->fDrQuSuAnaDrawingId->SetAsInteger(5);
  dm->fDrQuSuAnaType->SetAsInteger(1);
  dm->fDrQuSuAnaThickness->SetAsInteger(10);
  // The key of another row: the store refuses the record.
  dm->fDrQuSuAnaAnalId->SetAsInteger(3);
  EXPECT_THROW(dm->fDrQuSuAna->Post(), EDatabaseError);
  // No number moved: the renumbering for the insert does not stay when the post fails.
  EXPECT_EQ(Ids(7), QList<int>({1, 2, 3}));
  dm->fDrQuSuAna->Cancel();
}

TEST_P(AnalTest, DeletingRenumbersWithoutGaps) {
  for (int i = 1; i <= 4; ++i) AddRow(7, i, i, {{"Description", "x"}});
  TDmAnal* dm = Open(7);
  int deleted = 0;
  // Counts the deletes the module reports; a refused delete must not call it.
  dm->OnRowDeleted = [&] { ++deleted; };
  ASSERT_TRUE(Locate(dm, 2));
  dm->fDrQuSuAna->Delete();
  EXPECT_EQ(Ids(7), QList<int>({1, 2, 3}));
  // Key 2 is gone, and rows 3 and 4 took the numbers 2 and 3.
  EXPECT_EQ(AnalIds(7), QList<int>({1, 3, 4}));
  dm->fDrQuSuAna->Last();
  dm->fDrQuSuAna->Delete();
  EXPECT_EQ(Ids(7), QList<int>({1, 2}));
  EXPECT_EQ(deleted, 2);
}

TEST_P(AnalTest, ADeleteThatCannotRenumberTheRowsAfterItChangesNothing) {
  for (int i = 1; i <= 5; ++i) AddRow(7, i, i, {{"Description", QStringLiteral("γραμμή %1").arg(i)}});
  // The child holds the row with AnalId 4 of sheet 7 in edit.
  QProcess* holder = StartChild("row_holder", {QStringLiteral("7"), QStringLiteral("4")});
  // The delete is tried only after the child reports that the row is held.
  ASSERT_EQ(ReadLine(holder), QStringLiteral("locked"));
  TDmAnal* dm = Open(7);
  int deleted = 0;
  dm->OnRowDeleted = [&] { ++deleted; };
  ASSERT_TRUE(Locate(dm, 2));
  // Deleting row 2 must renumber rows 3 to 5, and row 4 is held, so the whole delete is refused
  // with the message that the record is in use.
  EXPECT_TRUE(MessageOf([&] { dm->fDrQuSuAna->Delete(); }).startsWith(QStringLiteral("Η εγγραφή χρησιμοποιείται από άλλο χρήστη ή πρόγραμμα.")));
  EXPECT_EQ(AnalIds(7), QList<int>({1, 2, 3, 4, 5})) << "the row is kept";
  EXPECT_EQ(Ids(7), QList<int>({1, 2, 3, 4, 5})) << "and so are the numbers";
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(dm->fDrQuSuAna->RecordCount(), 5) << "the view still shows it";
  EXPECT_EQ(dm->fDrQuSuAnaAnalId->AsInteger(), 2);
  EXPECT_EQ(dm->fDrQuSuAna->State(), dsBrowse);
  // Deleting a row after the locked one needs no renumbering of it.
  ASSERT_TRUE(Locate(dm, 5));
  dm->fDrQuSuAna->Delete();
  EXPECT_EQ(AnalIds(7), QList<int>({1, 2, 3, 4}));

  holder->write("quit\n");
  // After quit the child cancels its edit and frees its module, which lets the held row go.
  holder->waitForFinished(20000);
  ASSERT_TRUE(Locate(dm, 2));
  dm->fDrQuSuAna->Delete();
  // Now key 2 goes, and rows 3 and 4 become numbers 2 and 3.
  EXPECT_EQ(AnalIds(7), QList<int>({1, 3, 4}));
  EXPECT_EQ(Ids(7), QList<int>({1, 2, 3}));
  EXPECT_EQ(deleted, 2);
}

TEST_P(AnalTest, DeleteSheetRowsEmptiesOnlyThatSheet) {
  for (int i = 1; i <= 30; ++i) AddRow(7, i, i, {{"Description", "x"}});
  // Sheet 8 has a row with the same AnalId and Id as sheet 7's first, and it must survive.
  AddRow(8, 1, 1);
  // Static, so it is called with no module open.
  TDmAnal::DeleteSheetRows(7);
  EXPECT_TRUE(SheetColumn(7, "Id").isEmpty());
  EXPECT_EQ(Ids(8), QList<int>({1}));
}

// ---- row rules ----

TEST_P(AnalTest, ANewRowTakesTheTypeAndThicknessPostedLast) {
  TDmAnal* dm = Open(7);
  dm->fDrQuSuAna->Append();
  EXPECT_TRUE(dm->fDrQuSuAnaType->IsNull()) << "the first row of the run";
  EXPECT_TRUE(dm->fDrQuSuAnaThickness->IsNull());
  // UserValues 0 means no total on the row is marked as the user's.
  EXPECT_EQ(dm->fDrQuSuAnaUserValues->AsInteger(), 0);
  dm->fDrQuSuAnaDrawingId->SetAsInteger(5);
  dm->fDrQuSuAnaType->SetAsInteger(1);
  dm->fDrQuSuAnaThickness->SetAsInteger(12);
  dm->fDrQuSuAna->Post();
  // The post keeps the row's type and thickness in static fields shared by all modules, and the
  // new row on sheet 8 takes them.
  EXPECT_EQ(TDmAnal::LastType, 1);
  EXPECT_EQ(TDmAnal::LastThickness, 12);
  TDmAnal* other = Open(8);
  other->fDrQuSuAna->Append();
  EXPECT_EQ(other->fDrQuSuAnaType->AsInteger(), 1);
  EXPECT_EQ(other->fDrQuSuAnaThickness->AsInteger(), 12);
  other->fDrQuSuAna->Cancel();
}

TEST_P(AnalTest, ABarRowNeedsTypeAndThickness) {
  TDmAnal* dm = Open(7);
  dm->fDrQuSuAna->Append();
  dm->fDrQuSuAnaDrawingId->SetAsInteger(5);
  // The type is checked before the thickness: with both missing the message names Τύπος, and once
  // the type is given it names Πάχος.
  EXPECT_EQ(MessageOf([&] { dm->fDrQuSuAna->Post(); }), QString(LoadStr(65259)).replace("%s", "Τύπος"));
  // A refused post leaves the row in insert, with what was typed.
  EXPECT_EQ(dm->fDrQuSuAna->State(), dsInsert);
  dm->fDrQuSuAnaType->SetAsInteger(1);
  EXPECT_EQ(MessageOf([&] { dm->fDrQuSuAna->Post(); }), QString(LoadStr(65259)).replace("%s", "Πάχος"));
  dm->fDrQuSuAna->Cancel();
}

TEST_P(AnalTest, ATextRowLosesItsFiguresButKeepsItsTexts) {
  // A null DrawingId makes this a text row; the other fields are figures it holds.
  AddBar(7, 1, 1, MetreStream(1, 2, 3),
         {{"DrawingId", kNull}, {"FormulaCount", "10/2"}, {"Length", 6.0}, {"Count", 5}, {"Identicals", 2},
          {"TotalLength", 60.0}, {"TotalWeight", 37.02}});
  TDmAnal* dm = Open(7);
  dm->fDrQuSuAna->Edit();
  dm->fDrQuSuAnaDescription->SetAsString(QStringLiteral("σίδερο"));
  dm->fDrQuSuAna->Post();
  auto t = Table("FDrQuSuAna");
  // Posting a row without a drawing empties all of these figures.
  for (const char* f : {"Type", "Thickness", "Length", "Count", "Identicals", "TotalLength", "TotalWeight"})
    EXPECT_TRUE(t->FieldByName(f)->IsNull()) << f;
  EXPECT_EQ(t->FieldByName("Description")->AsString(), QStringLiteral("σίδερο"));
  // FormulaCount and Variables are texts and stay as they were.
  EXPECT_EQ(t->FieldByName("FormulaCount")->AsString(), QStringLiteral("10/2"));
  EXPECT_FALSE(t->FieldByName("Variables")->IsNull()) << "the stream stays";
}

// A thickness given for the row stands while the row is typed, whatever
// its type, and the type may come or change after it; the post refuses a
// pair the types lack, naming both, and the row stays as typed. A
// thickness the row had before is emptied when the type changes under it.
TEST_P(AnalTest, AGivenThicknessStandsUntilThePostWhichRefusesAPairTheTypeLacks) {
  // Type 1 comes from AddBar; with length 2 and count 3 the total length is 6 m.
  AddBar(7, 1, 1, QString(), {{"Thickness", 12}, {"Length", 2.0}, {"Count", 3}});
  TDmAnal* dm = Open(7);
  const auto post = [dm] { dm->fDrQuSuAna->Post(); };
  dm->fDrQuSuAna->Edit();
  // Neither type has thickness 9; typed in, it stays, and since no weight is found the total
  // weight is 0.
  dm->fDrQuSuAnaThickness->SetAsInteger(9);
  EXPECT_EQ(dm->fDrQuSuAnaThickness->AsInteger(), 9) << "typed, it stays";
  EXPECT_DOUBLE_EQ(dm->fDrQuSuAnaTotalWeight->AsFloat(), 0);
  // The message names the type by its abbreviation and the thickness typed.
  EXPECT_EQ(MessageOf(post), QStringLiteral("Ο Τύπος B500C δεν έχει Πάχος 9"));
  EXPECT_EQ(dm->fDrQuSuAna->State(), dsEdit);
  dm->fDrQuSuAnaThickness->SetAsInteger(10);
  dm->fDrQuSuAnaType->SetAsInteger(2);  // S220 has 10
  dm->fDrQuSuAnaThickness->SetAsInteger(12);  // but not 12
  EXPECT_EQ(dm->fDrQuSuAnaType->AsInteger(), 2);
  EXPECT_EQ(dm->fDrQuSuAnaThickness->AsInteger(), 12);
  EXPECT_EQ(MessageOf(post), QStringLiteral("Ο Τύπος S220 δεν έχει Πάχος 12"));
  dm->fDrQuSuAnaType->SetAsInteger(1);  // the type changed after the thickness
  EXPECT_EQ(dm->fDrQuSuAnaThickness->AsInteger(), 12);
  // 2 m × 3 = 6 m at 0.888 for B500C thickness 12.
  EXPECT_DOUBLE_EQ(dm->fDrQuSuAnaTotalWeight->AsFloat(), 6.0 * 0.888) << "totals follow, unrounded";
  post();
  auto t = Table("FDrQuSuAna");
  EXPECT_EQ(t->FieldByName("Type")->AsInteger(), 1);
  EXPECT_EQ(t->FieldByName("Thickness")->AsInteger(), 12);

  // The row's own thickness, not given in this edit: the rule empties it.
  dm->fDrQuSuAna->Edit();
  dm->fDrQuSuAnaType->SetAsInteger(2);  // S220 has no 12
  EXPECT_TRUE(dm->fDrQuSuAnaThickness->IsNull());
  EXPECT_DOUBLE_EQ(dm->fDrQuSuAnaTotalWeight->AsFloat(), 0);
  // Given without a type, it waits for the type.
  dm->fDrQuSuAnaType->Clear();
  dm->fDrQuSuAnaThickness->SetAsInteger(8);
  dm->fDrQuSuAnaType->SetAsInteger(2);
  EXPECT_EQ(dm->fDrQuSuAnaThickness->AsInteger(), 8);
  EXPECT_EQ(MessageOf(post), QStringLiteral("Ο Τύπος S220 δεν έχει Πάχος 8"));
  dm->fDrQuSuAnaType->SetAsInteger(1);
  EXPECT_EQ(dm->fDrQuSuAnaThickness->AsInteger(), 8);
  // 6 m × 0.395 for B500C thickness 8.
  EXPECT_DOUBLE_EQ(dm->fDrQuSuAnaTotalWeight->AsFloat(), 6.0 * 0.395);
  dm->fDrQuSuAna->Cancel();
}

// A new row starts from the defaults alone: a thickness given for a row
// given up before it does not make its own stand.
TEST_P(AnalTest, ANewRowAfterOneGivenUpShowsNoThicknessItsTypeLacks) {
  TDmAnal* dm = Open(7);
  // Type 0 gives no last type; type 2 gives a last type that lacks thickness 8.
  for (const int type : {0, 2}) {
    SCOPED_TRACE(type);
    TDmAnal::LastType = type;
    TDmAnal::LastThickness = 0;
    dm->fDrQuSuAna->Append();
    // This thickness is typed in a row that is then cancelled.
    dm->fDrQuSuAnaThickness->SetAsInteger(8);
    dm->fDrQuSuAna->Cancel();
    dm->fDrQuSuAna->Append();
    // Neither the static defaults nor the cancelled row's thickness may reach the new row.
    EXPECT_TRUE(dm->fDrQuSuAnaThickness->IsNull()) << dm->fDrQuSuAnaThickness->AsString().toStdString();
    dm->fDrQuSuAna->Cancel();
  }
}

// A grid paints its rows' thickness titles and weights while the program
// waits for the server (for another window's statement): the thickness is
// found among those read, not refused for the wait.
TEST_P(AnalTest, AThicknessIsFoundWhileTheServerIsWaitedFor) {
  if (Engine() != QStringLiteral("POSTGRES")) GTEST_SKIP() << "only a server is waited for";
  TDmAnal* dm = Open(7);
  // The hook lambda captures nothing and reaches the module, the stop and the result through these
  // statics.
  static TDmAnal* module = nullptr;
  static testsupport::TStopped* stopped = nullptr;
  static QString found;
  module = dm;
  found = QStringLiteral("<no wait>");
  // The hook is called with true when the program starts waiting for the server, and it acts only
  // while a stop is set.
  tvdb::SetServerWaitHook([](bool waiting) {
    if (!waiting || !stopped) return;
    try {
      // The weight of type 1 thickness 10 is asked for during the wait; -1 stands for no value,
      // and 0.617 is expected.
      found = QString::number(module->TypeDetWeight(1, 10).value_or(-1));
    } catch (const Exception& e) {
      found = e.Message();
    }
    stopped->Resume();  // the answer comes once the server goes on
  });
  {
    // Stops the server session whose id is SessionId's text after its first three characters.
    testsupport::TStopped backend({Db()->Locks().SessionId().mid(3).toLongLong()});
    stopped = &backend;
    TQuery other;
    other.SetDatabase(Db());
    other.SetSQLText(QStringLiteral("SELECT 1 AS One"));
    // This statement waits on the stopped server, which calls the hook.
    other.Open();
    // Cleared before backend goes out of scope, so a later call of the hook cannot reach a
    // destroyed object.
    stopped = nullptr;
  }
  // The hook is removed, so later tests run without it.
  tvdb::SetServerWaitHook(nullptr);
  // "<no wait>" would remain if the hook never found a stop to act on.
  EXPECT_EQ(found, QStringLiteral("0.617"));
}

// A row without a drawing keeps no thickness: one given for it stops the
// post with the reason, and the row stays as typed; one it had by default
// goes as a text row's figures do.
TEST_P(AnalTest, ATextRowIsNotStoredOverAThicknessGivenForIt) {
  TDmAnal* dm = Open(7);
  dm->fDrQuSuAna->Append();
  dm->fDrQuSuAnaDescription->SetAsString(QStringLiteral("Σημείωση"));
  dm->fDrQuSuAnaType->SetAsInteger(1);
  dm->fDrQuSuAnaThickness->SetAsInteger(10);
  try {
    dm->fDrQuSuAna->Post();
    ADD_FAILURE() << "stored without its thickness";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Γραμμή χωρίς Σχέδιο δεν έχει Πάχος: δώστε το Σχέδιο της γραμμής ή σβήστε το Πάχος"));
  }
  // The post was refused before storing, and the row stays in insert with the thickness as typed.
  EXPECT_EQ(dm->fDrQuSuAna->State(), dsInsert);
  EXPECT_EQ(dm->fDrQuSuAnaThickness->AsInteger(), 10);
  dm->fDrQuSuAnaThickness->Clear();
  dm->fDrQuSuAna->Post();
  // The next new row takes type and thickness by default; stored as text, it drops them.
  TDmAnal::LastType = 1;
  TDmAnal::LastThickness = 10;
  dm->fDrQuSuAna->Append();
  EXPECT_EQ(dm->fDrQuSuAnaThickness->AsInteger(), 10);
  dm->fDrQuSuAnaDescription->SetAsString(QStringLiteral("Δεύτερη"));
  dm->fDrQuSuAna->Post();
  auto t = Table("FDrQuSuAna");
  ASSERT_TRUE(t->Locate("Description", QStringLiteral("Δεύτερη")));
  // A default thickness is dropped on post without a refusal, unlike a typed one.
  EXPECT_TRUE(t->FieldByName("Thickness")->IsNull());
}

TEST_P(AnalTest, TheCountFormulaSetsTheCountAndTheTotals) {
  // UserValues 2 marks the total weight as the user's, so the formula leaves 99.0 standing.
  AddBar(7, 1, 1, QString(), {{"Length", 2.5}, {"UserValues", 2}, {"TotalWeight", 99.0}});
  TDmAnal* dm = Open(7);
  dm->fDrQuSuAna->Edit();
  dm->fDrQuSuAnaFormulaCount->SetAsString(QStringLiteral("UP(5.50/0.20)"));
  EXPECT_EQ(dm->fDrQuSuAnaCount->AsInteger(), 29);
  // 29 × 2.5 m = 72.5 m.
  EXPECT_DOUBLE_EQ(dm->fDrQuSuAnaTotalLength->AsFloat(), 72.5);
  EXPECT_DOUBLE_EQ(dm->fDrQuSuAnaTotalWeight->AsFloat(), 99.0) << "a user's weight stays";
  // A formula that does not parse throws, and the count keeps 29.
  EXPECT_THROW(dm->fDrQuSuAnaFormulaCount->SetAsString(QStringLiteral("5/(")), Exception);
  EXPECT_EQ(dm->fDrQuSuAnaCount->AsInteger(), 29);
  dm->fDrQuSuAna->Cancel();
}

TEST_P(AnalTest, ChangingTheDrawingEmptiesTheRowsValuesAndTellsTheEditor) {
  AddBar(7, 1, 1, MetreStream(1, 2, 3), {{"Length", 6.0}, {"TotalLength", 6.0}, {"TotalWeight", 3.7}});
  TDmAnal* dm = Open(7);
  int told = 0;
  // Called when the drawing changes, after the row's values have been reset.
  dm->OnRowDrawingChanged = [&] {
    ++told;
    EXPECT_TRUE(dm->fDrQuSuAnaVariables->IsNull()) << "the row is reset before the editor hears of it";
  };
  dm->fDrQuSuAna->Edit();
  dm->fDrQuSuAnaDrawingId->SetAsInteger(5);
  EXPECT_EQ(told, 0) << "the same drawing changes nothing";
  // Drawing 77 does not exist, so it is refused with its message and the drawing stays 5.
  EXPECT_EQ(MessageOf([&] { dm->fDrQuSuAnaDrawingId->SetAsInteger(77); }), LoadStr(65172).replace("%d", "77"));
  EXPECT_EQ(dm->fDrQuSuAnaDrawingId->AsInteger(), 5);
  // Drawing 6 differs from 5: Variables and the totals are cleared, and the editor is told once.
  dm->fDrQuSuAnaDrawingId->SetAsInteger(6);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(dm->fDrQuSuAnaTotalLength->IsNull());
  EXPECT_TRUE(dm->fDrQuSuAnaTotalWeight->IsNull());
  EXPECT_DOUBLE_EQ(dm->fDrQuSuAnaLength->AsFloat(), 6.0) << "the length waits for the recalculation";
  dm->fDrQuSuAna->Cancel();
}

TEST_P(AnalTest, CalculatedFieldsShowTheThicknessAndTheLettersAToF) {
  // The segment order is b, x, a; the calculated fields hold letters a to f by name, not by
  // position, and x has no field.
  const QString stream =
      Stream({{0, "b", "TLineDraw", 2.0, kNull, 2.0}, {2, "x", "TLineDraw", 9.0, kNull, 9.0}, {4, "a", "TLineDraw", 1.5, kNull, 1.5}},
             QStringLiteral("a+b"));
  AddBar(7, 1, 1, stream, {{"Thickness", 12}});
  // Type 2 gains thickness 14 with the title Φ14, for the second row.
  AddRecord("FDrTypeDet", {{"Code", 2}, {"Thickness", 14}, {"Weight", 1.21}, {"Title", "Φ14"}});
  AddBar(7, 2, 2, QString(), {{"Type", 2}, {"Thickness", 14}});
  TDmAnal* dm = Open(7);
  // Row 1 has type 1 and thickness 12, which gives 0.888.
  EXPECT_DOUBLE_EQ(dm->fDrQuSuAnacalcTypeDetWeight->AsFloat(), 0.888);
  EXPECT_DOUBLE_EQ(dm->fDrQuSuAnacalcVar[0]->AsFloat(), 1.5) << "a, wherever it stands";
  EXPECT_DOUBLE_EQ(dm->fDrQuSuAnacalcVar[1]->AsFloat(), 2.0);
  // Letters c to f have no segment, so these fields are null.
  for (int i = 2; i < 6; ++i) EXPECT_TRUE(dm->fDrQuSuAnacalcVar[size_t(i)]->IsNull()) << i;
  EXPECT_EQ(dm->fDrQuSuAnaluTypeAbbreviation->AsString(), QStringLiteral("B500C"));
  dm->fDrQuSuAna->Next();
  EXPECT_EQ(dm->fDrQuSuAnacalcTypeDetTitle->AsString(), QStringLiteral("Φ14"));
  // Row 2 has no stream, so it has no letters.
  EXPECT_TRUE(dm->fDrQuSuAnacalcVar[0]->IsNull());
}

// ---- the editor's store ----

TEST_P(AnalTest, StoringChangedValuesRecalculatesTheRowAndOverwritesUserTotals) {
  // Count 10, and UserValues 3 marks both the total length and the total weight as the user's.
  AddBar(7, 1, 1, MetreStream(1.2, 2.5, 0.35), {{"Count", 10}, {"UserValues", 3}, {"TotalLength", 1.0}, {"TotalWeight", 1.0}});
  TDmAnal* dm = Open(7);
  TClientDataSet vars;
  LoadRowVariables(&vars, dm->fDrQuSuAnaVariables->AsString());
  vars.Edit();
  // The sums below show that this field is c's length, changed from 0.35 to 0.45.
  vars.FieldByName("Fld043")->SetAsFloat(0.45);
  vars.Post();
  // StoreVariables writes the stream, recalculates and posts, so the set is back in browse.
  dm->StoreVariables(&vars, QStringLiteral("a+b+c"));
  EXPECT_EQ(dm->fDrQuSuAna->State(), dsBrowse);
  auto t = Table("FDrQuSuAna");
  // 1.2 + 2.5 + 0.45 = 4.15 m; × count 10 = 41.5; × 0.617 = 25.6055, rounded to 25.61.
  EXPECT_DOUBLE_EQ(t->FieldByName("Length")->AsFloat(), 4.15);
  EXPECT_DOUBLE_EQ(t->FieldByName("TotalLength")->AsFloat(), 41.5);
  EXPECT_DOUBLE_EQ(t->FieldByName("TotalWeight")->AsFloat(), 25.61);
  // The totals were overwritten by the store although they were marked, and the marks themselves
  // stay 3.
  EXPECT_EQ(t->FieldByName("UserValues")->AsInteger(), 3) << "the bits stay";
}

TEST_P(AnalTest, AStreamThatDiffersOnlyInFormIsNotRewritten) {
  QString legacy = MetreStream(1.2, 2.5, 0.35);
  // Line breaks are put between tags: the same values in another layout.
  legacy.replace(QStringLiteral("><"), QStringLiteral(">\r\n<"));
  AddBar(7, 1, 1, legacy, {{"TotalLength", 99.0}, {"UserValues", 1}});
  TDmAnal* dm = Open(7);
  TClientDataSet vars;
  LoadRowVariables(&vars, legacy);
  // The values stored are the ones read from the same legacy text.
  dm->StoreVariables(&vars, QStringLiteral("a+b+c"));
  EXPECT_EQ(dm->fDrQuSuAna->State(), dsBrowse);
  auto t = Table("FDrQuSuAna");
  // The text is unchanged and the total length not recalculated, so nothing was written.
  EXPECT_EQ(t->FieldByName("Variables")->AsString(), legacy);
  EXPECT_DOUBLE_EQ(t->FieldByName("TotalLength")->AsFloat(), 99.0);
}

// ---- the recalculation ----

struct RecalcCase {
  const char* what;
  QString stream;
  QList<std::pair<QString, QVariant>> row;
  double length, totalLength, totalWeight;
};

TEST_P(AnalTest, RecalculationGoldenFigures) {
  // 100 + 250 + 50 = 400 cm gives 4.0 m; × count 10 = 40; × 0.617 = 24.68.
  const QString cmNoFormula =
      Stream({{0, "a", "TLineDraw", 100.0, kNull, 100.0}, {2, "b", "TLineDraw", 250.0, kNull, 250.0}, {4, "c", "TLineDraw", 50.0, kNull, 50.0}},
             QString());
  // The stored length 49.99 becomes 50.0, as checked below: 0.5 m, and 0.5 × 0.617 = 0.3085,
  // rounded to 0.31.
  const QString staleLine = Stream({{0, "a", "TLineDraw", 30.0, 40.0, 49.99}}, QString());
  // b and c are stored with length 0; the recalculation fills in 100 and 15.71 from drawing 6,
  // giving 215.71 cm, or 2.16 m.
  const QString angle = Stream({{0, "a", "TLineDraw", 100.0, kNull, 100.0}, {2, "b", "TAngleLineDraw", 86.60, kNull, 0.0},
                                {4, "c", "TTangentArc", 10.0, 90.0, 0.0}},
                               QString());
  const RecalcCase cases[] = {
      {"centimetres, count 10", cmNoFormula, {{"Count", 10}}, 4.0, 40.0, 24.68},
      {"formula in metres", MetreStream(1.2, 2.5, 0.35), {}, 4.05, 4.05, 2.5},
      {"stale length corrected", staleLine, {}, 0.5, 0.5, 0.31},
      {"angle and arc from the drawing", angle, {{"DrawingId", 6}}, 2.16, 2.16, 1.33},
      {"user length kept, weight from the computed length", MetreStream(1, 1, 1),
       {{"UserValues", 1}, {"TotalLength", 50.0}, {"Count", 2}}, 3.0, 50.0, 3.70},
      {"user weight kept", MetreStream(1, 1, 1), {{"UserValues", 2}, {"TotalWeight", 7.0}}, 3.0, 3.0, 7.0},
      {"rounding 1.005", MetreStream(1.005, 0, 0), {{"Thickness", 8}}, 1.01, 1.01, 0.40},
  };
  // Each case's AnalId and Id are its position, 1 to 7.
  int analId = 0;
  for (const RecalcCase& c : cases) {
    ++analId;
    AddBar(7, analId, analId, c.stream, c.row);
  }
  QString totals;
  // Recalculates every row of sheet 7 and writes the totals stream.
  TDmAnal::RecalcSheets(7, totals);
  auto t = Table("FDrQuSuAna");
  analId = 0;
  for (const RecalcCase& c : cases) {
    // FindKey takes (QsId, AnalId).
    ASSERT_TRUE(t->FindKey({7, ++analId}));
    EXPECT_DOUBLE_EQ(t->FieldByName("Length")->AsFloat(), c.length) << c.what;
    EXPECT_DOUBLE_EQ(t->FieldByName("TotalLength")->AsFloat(), c.totalLength) << c.what;
    EXPECT_DOUBLE_EQ(t->FieldByName("TotalWeight")->AsFloat(), c.totalWeight) << c.what;
  }
  // Row 3 is the stale-line case.
  ASSERT_TRUE(t->FindKey({7, 3}));
  EXPECT_DOUBLE_EQ(ReadRowVariables(t->FieldByName("Variables")->AsString()).Segments[0].Values[2].toDouble(), 50.0)
      << "the corrected length is stored";
  ASSERT_TRUE(t->FindKey({7, 4}));
  const TRowVariables angled = ReadRowVariables(t->FieldByName("Variables")->AsString());
  EXPECT_DOUBLE_EQ(angled.Segments[1].Values[2].toDouble(), 100.0);
  EXPECT_DOUBLE_EQ(angled.Segments[2].Values[2].toDouble(), 15.71);
}

TEST_P(AnalTest, RowsWhoseFiguresStandCountAsPostedByTheRecalculation) {
  AddBar(7, 1, 1, MetreStream(1, 1, 1), {{"Length", 3.0}, {"TotalLength", 3.0}, {"TotalWeight", 1.85}});
  AddBar(7, 2, 2, MetreStream(1, 1, 0), {{"Type", 2}, {"Length", 2.0}, {"TotalLength", 2.0}, {"TotalWeight", 1.23}});
  const QVariantList before = SheetColumn(7, "Variables");
  QString totals;
  TDmAnal::RecalcSheets(7, totals);
  // The statics take the type and thickness of the last row recalculated: row 2 has type 2 and
  // thickness 10.
  EXPECT_EQ(TDmAnal::LastType, 2);
  EXPECT_EQ(TDmAnal::LastThickness, 10);
  // Weights that are already right stay, and the streams are not rewritten.
  EXPECT_EQ(SheetColumn(7, "TotalWeight"), QVariantList({1.85, 1.23}));
  EXPECT_EQ(SheetColumn(7, "Variables"), before);
}

TEST_P(AnalTest, AnAngleLineTheDrawingNoLongerHasKeepsItsLength) {
  // Drawing 5 has a straight line where the stream has an angle line.
  const QString stream = Stream({{0, "a", "TLineDraw", 100.0, kNull, 100.0}, {2, "b", "TAngleLineDraw", 86.60, kNull, 123.0}}, QString());
  AddBar(7, 1, 1, stream);
  QString totals;
  TDmAnal::RecalcSheets(7, totals);
  auto t = Table("FDrQuSuAna");
  ASSERT_TRUE(t->FindKey({7, 1}));
  // 100 + 123 = 223 cm, or 2.23 m: the angle line's stored length is used.
  EXPECT_DOUBLE_EQ(t->FieldByName("Length")->AsFloat(), 2.23);
  EXPECT_EQ(t->FieldByName("Variables")->AsString(), stream) << "nothing corrected, nothing rewritten";
}

TEST_P(AnalTest, ARowInErrorStopsTheRecalculationWithTheRowsBeforeItStored) {
  // Row 1 is correct, and its total length is the user's.
  AddBar(7, 1, 1, MetreStream(1, 1, 1), {{"UserValues", 1}, {"TotalLength", 50.0}});
  // The formula uses q, which no segment has.
  AddBar(7, 2, 2, Stream({{0, "a", "TLineDraw", 1.0, kNull, 1.0}}, QStringLiteral("a+q")));
  AddBar(7, 3, 3, MetreStream(2, 2, 2));
  AddRow(7, 4, 4, {{"Description", "text row"}});
  QString totals = QStringLiteral("untouched");
  const QString message = MessageOf([&] { TDmAnal::RecalcSheets(7, totals); });
  // The message names the row by its number, 2.
  EXPECT_TRUE(message.startsWith(QStringLiteral("Σφάλμα υπολογισμού γραμμής 2 ("))) << message.toStdString();
  EXPECT_EQ(totals, QStringLiteral("untouched"));
  // Row 1 was stored with length 3.0 and its user total 50.0; the rows from row 2 on stay null.
  EXPECT_EQ(SheetColumn(7, "Length"), QVariantList({3.0, kNull, kNull, kNull}));
  EXPECT_EQ(SheetColumn(7, "TotalLength"), QVariantList({50.0, kNull, kNull, kNull}));
}

TEST_P(AnalTest, ABadStreamIsRefusedAndTheRowLeftAsItWas) {
  // A stream with a document type that declares an entity; reading it is refused.
  const QString bad = QStringLiteral(
      "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"1\">]><DATAPACKET Version=\"2.0\"/>");
  AddBar(7, 1, 1, bad, {{"Length", 1.0}});
  QString totals;
  const QString message = MessageOf([&] { TDmAnal::RecalcSheets(7, totals); });
  EXPECT_TRUE(message.contains(QStringLiteral("Οι τιμές τμημάτων της γραμμής δεν διαβάζονται"))) << message.toStdString();
  // The stream and the length are left as they were.
  EXPECT_EQ(SheetColumn(7, "Variables"), QVariantList{bad});
  EXPECT_EQ(SheetColumn(7, "Length"), QVariantList{1.0});
}

// The totals stream as (type, thickness) -> (weight, length).
QMap<std::pair<int, int>, std::pair<QVariant, QVariant>> Totals(const QString& stream) {
  TClientDataSet cds;
  cds.SetXMLData(stream);
  QMap<std::pair<int, int>, std::pair<QVariant, QVariant>> m;
  // One entry per type and thickness pair; if a pair repeats, the last row read wins.
  for (cds.First(); !cds.Eof(); cds.Next())
    m[{cds.FieldByName("Type")->AsInteger(), cds.FieldByName("Thickness")->AsInteger()}] = {
        cds.FieldByName("Weight")->Value(), cds.FieldByName("Length")->Value()};
  return m;
}

TEST_P(AnalTest, SummaryMembersAddSubtractOrOnlyShow) {
  AddBar(7, 1, 1, MetreStream(1, 1, 1));                      // 3 m of 1/10
  AddBar(7, 2, 2, MetreStream(1, 1, 0), {{"Thickness", 12}}); // 2 m of 1/12
  AddBar(8, 1, 1, MetreStream(0.5, 0.5, 0));                  // 1 m of 1/10
  AddBar(9, 1, 1, MetreStream(1, 0, 0), {{"Type", 2}});       // shown only
  QString totals;
  // Sheet 7, sign 0, adds; sheet 8, sign 1, subtracts; sheet 9, sign 2, only shows.
  TDmAnal::RecalcSheets(TSheetSignList{{7, 0}, {8, 1}, {9, 2}}, totals);
  const auto m = Totals(totals);
  ASSERT_EQ(m.size(), 3);
  // 3 × 0.617 = 1.851, rounded to 1.85, less 1 × 0.617, rounded to 0.62.
  EXPECT_DOUBLE_EQ(m.value({1, 10}).first.toDouble(), 1.85 - 0.62);
  // 3 m − 1 m.
  EXPECT_DOUBLE_EQ(m.value({1, 10}).second.toDouble(), 2.0);
  // 2 × 0.888 = 1.776, rounded to 1.78.
  EXPECT_DOUBLE_EQ(m.value({1, 12}).first.toDouble(), 1.78);
  // Type 2 is present in the totals, but its weight stays null.
  EXPECT_TRUE(m.value({2, 10}).first.isNull()) << "a shown member's sums stay empty";
  EXPECT_EQ(SheetColumn(9, "Length"), QVariantList{1.0}) << "its rows are still stored";
}

}  // namespace
