// The measurement sheets: the code and kind rules, the delete of a sheet
// with its rows, the print parameters, and the lock of a sheet seen from a
// second program.

#include <QDate>
#include <QThread>
#include <limits>

#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "platform/db/clientdataset.h"
#include "takeoff/dmqusu.h"
#include "takeoff/rowvariables.h"
#include "platform/db/driver.h"
#include "tests/common/serverfaults.h"
#include "tests/common/testsupport.h"
#include "tests/takeoff/works/workstest.h"

using namespace takeofftest;
using namespace workstest;

namespace {

// Locks sheet args[3] and holds it until told to unlock (as processed) or quit.
TV_TEST_CHILD(sheet_holder) {
  // The child starts its own program from the three arguments the parent passes, so the lock it
  // takes is held apart from the test's own connection.
  StartProgram(args.value(0), args.value(1), args.value(2));
  {
    auto* dm = CreateComponent<TDmQuSU>(nullptr);
    dm->fDrQuSu->Open();
    // Exit code 2 tells the parent that the sheet id in args[3] was not found, and in that case
    // nothing is locked.
    if (!dm->fDrQuSu->Locate(QStringLiteral("QsId"), args.value(3).toInt())) return 2;
    dm->LockQs();
    // The parent waits for this line before it touches the sheet, so it must be said only after
    // LockQs has returned.
    Say(QStringLiteral("locked"));
    // Any command other than "unlock" and "quit" is read and ignored, and the loop ends only on
    // "quit".
    for (QString cmd = ReadCommand(); cmd != u"quit"; cmd = ReadCommand()) {
      if (cmd == u"unlock") {
        dm->UnlockQs(true);
        Say(QStringLiteral("unlocked"));
      }
    }
    // The module is freed before StopProgram, while the program it belongs to is still running.
    dm->Free();
  }
  StopProgram();
  return 0;
}

class QuSuTest : public testsupport::TOnBothEngines<TakeoffTest> {
 protected:
  void SetUp() override {
    TakeoffTest::SetUp();
    if (IsSkipped()) return;
    // User 4 is set before the module is made, and the first test expects a new sheet's UserId to
    // be 4.
    Globals->SetUserId(4);
    Dm = NewModule<TDmQuSU>();
  }
  // The kind is stored as ErgaKind. The default 0 matches project source 0, which the first test
  // uses.
  void AddSheet(int qsId, int preId, const QString& code, bool isAnal, int kind = 0) {
    AddRecord(QStringLiteral("FDrQuSu"),
              {{"QsId", qsId}, {"ErgaKind", kind}, {"PreId", preId}, {"Code", code}, {"IsAnal", isAnal}});
  }
  // A bar of one segment a (metres, formula a) of type 1, thickness 10,
  // with a stale total length.
  void AddBar(int qsId, int analId, double a, int count) {
    // PrepareRowVariables builds the row's variable table with one segment, and both value fields
    // 1 and 3 of segment 0 are set to a.
    TClientDataSet vars;
    PrepareRowVariables(&vars, {{0, QStringLiteral("a"), QStringLiteral("TLineDraw")}}, QStringLiteral("a"), QString());
    vars.Edit();
    vars.FieldByName(SegmentValueFieldName(0, 1))->SetAsFloat(a);
    vars.FieldByName(SegmentValueFieldName(0, 3))->SetAsFloat(a);
    vars.Post();
    // TotalLength 99 differs from a times count (1.5 × 2 = 3), so a recalculation shows when the
    // column turns to 3. Id is given the same number as AnalId.
    AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", qsId}, {"AnalId", analId}, {"Id", analId}, {"DrawingId", 5},
                                             {"Type", 1}, {"Thickness", 10}, {"Count", count}, {"TotalLength", 99.0},
                                             {"Variables", SaveRowVariables(&vars)}});
  }
  void OpenAt(int qsId) {
    // The table is opened only when closed, so calls in a row keep the same cursor. The assertion
    // stops the test if the sheet is missing.
    if (!Dm->fDrQuSu->Active()) Dm->fDrQuSu->Open();
    ASSERT_TRUE(Dm->fDrQuSu->Locate(QStringLiteral("QsId"), qsId));
  }
  // Reads through a separate table cursor, so it shows what was posted, not the module's edit
  // buffer. "<gone>" marks a sheet that was deleted.
  QVariant Stored(int qsId, const QString& field) {
    auto t = Table(QStringLiteral("FDrQuSu"));
    return t->FindKey({qsId}) ? t->FieldByName(field)->Value() : QVariant(QStringLiteral("<gone>"));
  }
  int Count(const QString& table, int qsId) {
    auto t = Table(table);
    // The range on the first key field limits the count to the rows of that one sheet.
    t->SetRange({qsId}, {qsId});
    return t->RecordCount();
  }
  TDmQuSU* Dm = nullptr;
};
// Every test below runs once for each engine.
TV_ON_BOTH_ENGINES(QuSuTest);

}  // namespace

TEST_P(QuSuTest, ANewSheetIsDetailedAndItsCodeUniqueInItsWork) {
  // Above the numbers new sheets take.
  AddSheet(101, 1, QStringLiteral("Α1"), true);
  AddSheet(102, 2, QStringLiteral("Β1"), true);
  // Source 0 makes every new sheet ErgaKind 0, as the loop checks.
  Globals->SetProjectSource(0);
  Dm->fDrQuSu->Open();
  // Only an exact code already used under the same PreId is refused. The same code under PreId 2,
  // a lower-case letter and a trailing space all post. An empty Error means the post must succeed.
  const struct {
    int PreId;
    const char* Code;
    const char* Error;
  } cases[] = {{1, "Α1", "Ο Κωδικός Α1 υπάρχει ήδη"}, {2, "Α1", ""}, {1, "α1", ""}, {1, "Α1 ", ""}};
  for (const auto& c : cases) {
    Dm->fDrQuSu->Insert();
    EXPECT_TRUE(Dm->fDrQuSuIsAnal->AsBoolean());
    EXPECT_EQ(Dm->fDrQuSuUserId->AsInteger(), 4);
    EXPECT_EQ(Dm->fDrQuSuErgaKind->AsInteger(), 0);
    Dm->fDrQuSuPreId->SetAsInteger(c.PreId);
    Dm->fDrQuSuCode->SetAsString(QString::fromUtf8(c.Code));
    // ErrorOf catches the exception from Post so the loop goes on, and it returns "<no error>"
    // when Post succeeds.
    const QString error = ErrorOf([&] { Dm->fDrQuSu->Post(); });
    EXPECT_EQ(error, *c.Error ? QString::fromUtf8(c.Error) : QStringLiteral("<no error>")) << c.Code;
    // A refused post leaves the dataset inserting, so it is cancelled before the next Insert. A
    // successful post has already left insert state.
    if (Dm->fDrQuSu->State() == dsInsert) Dm->fDrQuSu->Cancel();
  }
  // The same code under another works source is another sheet's.
  Globals->SetProjectSource(1);
  // Under source 1 a new sheet is ErgaKind 1, and "Α1" under PreId 1 posts although sheet 101
  // already has that code.
  Dm->fDrQuSu->Insert();
  EXPECT_EQ(Dm->fDrQuSuErgaKind->AsInteger(), 1);
  Dm->fDrQuSuPreId->SetAsInteger(1);
  Dm->fDrQuSuCode->SetAsString(QStringLiteral("Α1"));
  Dm->fDrQuSu->Post();

  // An unchanged code is not looked for, even when another sheet has it.
  AddSheet(109, 1, QStringLiteral("Α1"), true);
  // Sheet 109 now shares 101's code, yet an edit of 101 that leaves the code as it was must still
  // post.
  OpenAt(101);
  Dm->fDrQuSu->Edit();
  Dm->fDrQuSuDescr->SetAsString(QStringLiteral("Πλάκες"));
  Dm->fDrQuSu->Post();
  EXPECT_EQ(Stored(101, QStringLiteral("Descr")).toString(), QStringLiteral("Πλάκες"));
  Dm->fDrQuSu->Insert();
  // An insert without a code is refused on Post.
  EXPECT_THROW(Dm->fDrQuSu->Post(), Exception) << "a sheet needs a code";
  Dm->fDrQuSu->Cancel();
}

TEST_P(QuSuTest, TheKindChangesOnlyWithoutRowsOrMembers) {
  const QString refused =
      QStringLiteral("Δεν μπορεί να αλλάξει η τιμή του πεδίου \"Αναλυτική Επιμέτρηση\" γιατί έχουν οριστεί στοιχεία επιμέτρησης");
  AddSheet(1, 1, QStringLiteral("Α"), true);
  AddSheet(2, 1, QStringLiteral("Σ"), false);
  // Sheet 1 is detailed with one row. Sheet 2 is a summary whose member record uses sheet 1.
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", 1}, {"AnalId", 1}, {"Id", 1}});
  AddRecord(QStringLiteral("FDrQuSuGrp"), {{"QsId", 2}, {"AnalId", 2}, {"UsedQsId", 1}, {"Sign", 0}});

  Dm->fDrQuSu->Open();
  Dm->fDrQuSu->Insert();
  // Setting the field while inserting raises nothing.
  Dm->fDrQuSuIsAnal->SetAsBoolean(false);  // a new sheet changes freely
  Dm->fDrQuSu->Cancel();

  for (int qsId : {1, 2}) {
    OpenAt(qsId);
    Dm->fDrQuSu->Edit();
    Dm->fDrQuSuPrnParams->SetAsString(QStringLiteral("1;2"));
    const bool was = Dm->fDrQuSuIsAnal->AsBoolean();
    // The change is refused inside the field's setter, and the next check shows the old value
    // kept.
    EXPECT_EQ(ErrorOf([&] { Dm->fDrQuSuIsAnal->SetAsBoolean(!was); }), refused);
    EXPECT_EQ(Dm->fDrQuSuIsAnal->AsBoolean(), was);
    Dm->fDrQuSu->Cancel();
  }
  // Without its rows the detailed sheet may become a summary; its print
  // parameters go with the change.
  Table(QStringLiteral("FDrQuSuAna"))->Delete();
  // The single row of sheet 1 was deleted through a fresh cursor just before this, so sheet 1 now
  // has no rows.
  OpenAt(1);
  Dm->fDrQuSu->Edit();
  Dm->fDrQuSuPrnParams->SetAsString(QStringLiteral("1;2|3"));
  // Print parameters set in this same edit are cleared to null by the change of kind, before the
  // post.
  Dm->fDrQuSuIsAnal->SetAsBoolean(false);
  EXPECT_TRUE(Dm->fDrQuSuPrnParams->IsNull());
  Dm->fDrQuSu->Post();
  EXPECT_FALSE(Stored(1, QStringLiteral("IsAnal")).toBool());
}

TEST_P(QuSuTest, ADetailedSheetGoesWithItsRowsASummaryAlone) {
  AddSheet(1, 1, QStringLiteral("Α"), true);
  AddSheet(2, 1, QStringLiteral("Σ"), false);
  AddSheet(3, 1, QStringLiteral("Β"), true);
  // Sheet 3's row has AnalId 9 but Id 1, an Id a row of sheet 1 also has. The delete of sheet 1
  // must therefore keep to its own sheet.
  for (int analId : {1, 2, 3}) AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", 1}, {"AnalId", analId}, {"Id", analId}});
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", 3}, {"AnalId", 9}, {"Id", 1}});
  AddRecord(QStringLiteral("FDrQuSuGrp"), {{"QsId", 2}, {"AnalId", 4}, {"UsedQsId", 1}, {"Sign", 0}});
  AddRecord(QStringLiteral("FDrQuSuGrpCalc"), {{"QsId", 2}, {"Type", 1}, {"Thickness", 10}});

  OpenAt(1);
  // Deleting detailed sheet 1 removes the sheet and its three rows, while sheet 3 keeps its one
  // row.
  Dm->fDrQuSu->Delete();
  EXPECT_EQ(Stored(1, QStringLiteral("Code")).toString(), QStringLiteral("<gone>"));
  EXPECT_EQ(Count(QStringLiteral("FDrQuSuAna"), 1), 0);
  EXPECT_EQ(Count(QStringLiteral("FDrQuSuAna"), 3), 1);

  OpenAt(2);
  // Deleting summary sheet 2 leaves its FDrQuSuGrp and FDrQuSuGrpCalc records, each count staying
  // at 1.
  Dm->fDrQuSu->Delete();
  EXPECT_EQ(Count(QStringLiteral("FDrQuSuGrp"), 2), 1);
  EXPECT_EQ(Count(QStringLiteral("FDrQuSuGrpCalc"), 2), 1);
}

TEST_P(QuSuTest, LoadPrnParams) {
  // INT_MIN cannot be a parsed value here, so it marks a place expected to hold DefaultPrintParams
  // of that index.
  constexpr int D = std::numeric_limits<int>::min();  // the default of its place
  // Places past a case's Values list are read as D. So the empty text expects every default, and
  // "x" and the empty item each expect the default of their place.
  const struct {
    const char* Text;
    QList<int> Values;  // the rest are defaults
  } cases[] = {
      {"", {}},
      {"2;12", {2, 12}},
      {"1;2|3;4", {1, D, 4}},  // a detailed sheet's layout: "2|3" is no whole number
      {"0;9;8;7;6;5;4;3;2;1;99", {0, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"x;;-3", {D, D, -3}},
  };
  AddSheet(1, 1, QStringLiteral("Σ"), false);
  OpenAt(1);
  for (const auto& c : cases) {
    {
      // The text is written through a separate cursor into the stored record, which LoadPrnParams
      // then reads.
      auto t = Table(QStringLiteral("FDrQuSu"));
      t->Edit();
      t->FieldByName(QStringLiteral("PrnParams"))->SetAsString(QString::fromUtf8(c.Text));
      t->Post();
    }
    // Filling with -100 first shows that LoadPrnParams writes every place, rather than leaving
    // values from the case before.
    std::fill(std::begin(Globals->PrintParams), std::end(Globals->PrintParams), -100);
    Dm->LoadPrnParams();
    for (int i = 0; i < kPrintParamCount; ++i) {
      // QList::value gives D for any index beyond the case's list.
      const int v = c.Values.value(i, D);
      EXPECT_EQ(Globals->PrintParams[i], v == D ? Globals->DefaultPrintParams[i] : v) << c.Text << " item " << i + 1;
    }
  }
}

TEST_P(QuSuTest, TheLockWithinOneProgram) {
  AddSheet(1, 1, QStringLiteral("Σ"), false);
  AddSheet(2, 1, QStringLiteral("Τ"), false);
  // UnlockQs without a lock raises "Bad call", and the message is matched exactly.
  EXPECT_EQ(ErrorOf([&] { Dm->UnlockQs(false); }), QStringLiteral("Bad call in TDmQuSU.UnlockQs"));
  OpenAt(1);
  // LockQs returns the table it holds in edit state on the current sheet.
  TEnhTable* locked = Dm->LockQs();
  EXPECT_EQ(locked->State(), dsEdit);
  EXPECT_EQ(locked->FieldByName(QStringLiteral("QsId"))->AsInteger(), 1);
  // A second LockQs while the lock is held raises its own "Bad call" message.
  EXPECT_EQ(ErrorOf([&] { Dm->LockQs(); }), QStringLiteral("Bad call in TDmQuSu.LockQs"));
  // The lock keeps every other cursor off the sheet.
  auto other = Table(QStringLiteral("FDrQuSu"));
  // The separate cursor can still find and read the sheet, but its Edit throws.
  ASSERT_TRUE(other->FindKey({1}));
  EXPECT_THROW(other->Edit(), Exception);

  // With the lock held, SetPrnParams stores the text at once and loads it into
  // Globals->PrintParams, whose second place becomes 11. The locked table is back in edit
  // afterwards.
  Dm->SetPrnParams(QStringLiteral("2;11;9"));
  EXPECT_EQ(Stored(1, QStringLiteral("PrnParams")).toString(), QStringLiteral("2;11;9"));
  EXPECT_EQ(Globals->PrintParams[1], 11);
  EXPECT_EQ(locked->State(), dsEdit) << "locked again";
  locked->FieldByName(QStringLiteral("Descr"))->SetAsString(QStringLiteral("Σύνολο"));
  // UnlockQs(false) posts the pending Descr change and releases the lock, leaving DateProcessed
  // null.
  Dm->UnlockQs(false);
  EXPECT_FALSE(Dm->HasLock());
  EXPECT_EQ(Stored(1, QStringLiteral("Descr")).toString(), QStringLiteral("Σύνολο"));
  EXPECT_TRUE(Stored(1, QStringLiteral("DateProcessed")).isNull()) << "not processed";
  EXPECT_EQ(Dm->fDrQuSuDescr->AsString(), QStringLiteral("Σύνολο")) << "the sheets table shows it";
  // Edit on the other cursor now succeeds, which shows the lock is gone.
  other->Edit();
  other->Cancel();

  // Processed: today; a summary sheet is not recalculated.
  OpenAt(2);
  Dm->LockQs();
  // UnlockQs(true) stamps today's date, also for a summary sheet.
  Dm->UnlockQs(true);
  EXPECT_EQ(Stored(2, QStringLiteral("DateProcessed")).toDate(), QDate::currentDate());
  // After the unlock, SetPrnParams stores nothing.
  Dm->SetPrnParams(QStringLiteral("1"));  // without a lock: nothing
  EXPECT_TRUE(Stored(2, QStringLiteral("PrnParams")).isNull());
}

TEST_P(QuSuTest, UnlockingRecalculatesTheLockedSheetWhereverTheTableStands) {
  // Type 1 at thickness 10 has the factor 0.617. The bar's recalculated length is 1.5 × 2 = 3.0,
  // and its weight is 3.0 × 0.617 = 1.851, expected as 1.85.
  AddType(1, QStringLiteral("B500C"), {{10, 0.617}});
  AddDrawing(5, QStringLiteral("a"), {{"line", "a"}});
  AddSheet(5, 1, QStringLiteral("Α"), true);
  AddSheet(6, 1, QStringLiteral("Β"), true);
  AddBar(5, 1, 1.5, 2);
  AddBar(6, 2, 1.5, 2);
  OpenAt(5);
  Dm->LockQs();
  // The table is moved to sheet 6 before the unlock. Only sheet 5, the locked one, is recalculated
  // and stamped, and sheet 6 keeps its 99.
  OpenAt(6);
  Dm->UnlockQs(true);
  EXPECT_EQ(SheetColumn(5, QStringLiteral("TotalLength")), QVariantList{3.0});
  EXPECT_EQ(SheetColumn(5, QStringLiteral("TotalWeight")), QVariantList{1.85});
  EXPECT_EQ(SheetColumn(6, QStringLiteral("TotalLength")), QVariantList{99.0});
  EXPECT_EQ(Stored(5, QStringLiteral("DateProcessed")).toDate(), QDate::currentDate());
  EXPECT_TRUE(Stored(6, QStringLiteral("DateProcessed")).isNull());
}

TEST_P(QuSuTest, TwoProgramsOnOneSheet) {
  AddType(1, QStringLiteral("B500C"), {{10, 0.617}});
  AddDrawing(5, QStringLiteral("a"), {{"line", "a"}});
  AddSheet(5, 1, QStringLiteral("Α"), true);
  AddBar(5, 1, 1.5, 2);
  // The child holds sheet 5 from its own program, and ReadLine waits until it says "locked".
  QProcess* holder = StartChild("sheet_holder", {QStringLiteral("5")});
  ASSERT_EQ(ReadLine(holder), QStringLiteral("locked"));

  OpenAt(5);
  // A refused LockQs leaves no lock behind, so the second attempt is refused in the same way.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_TRUE(ErrorOf([&] { Dm->LockQs(); }).startsWith(QStringLiteral("Η εγγραφή χρησιμοποιείται από άλλο χρήστη ή πρόγραμμα.")));
    EXPECT_FALSE(Dm->HasLock());
  }
  // Deleting a sheet another program holds fails, and both the sheet and its row remain.
  EXPECT_TRUE(ErrorOf([&] { Dm->fDrQuSu->Delete(); }).startsWith(QStringLiteral("Η εγγραφή χρησιμοποιείται από άλλο χρήστη ή πρόγραμμα.")));
  EXPECT_EQ(Stored(5, QStringLiteral("Code")).toString(), QStringLiteral("Α"));
  EXPECT_EQ(SheetColumn(5, QStringLiteral("Id")), QVariantList{1}) << "the rows are back";

  // The child's UnlockQs(true) stamped and recalculated sheet 5 in its own program, and the checks
  // below see that here.
  holder->write("unlock\n");
  ASSERT_EQ(ReadLine(holder), QStringLiteral("unlocked"));
  EXPECT_EQ(Stored(5, QStringLiteral("DateProcessed")).toDate(), QDate::currentDate());
  EXPECT_EQ(SheetColumn(5, QStringLiteral("TotalLength")), QVariantList{3.0}) << "recalculated";
  // Refresh re-reads the sheet the child posted before this program locks it.
  Dm->fDrQuSu->Refresh();
  Dm->LockQs();
  Dm->UnlockQs(false);
}

TEST_P(QuSuTest, ASheetAnotherUserTookWhileTheConnectionWasAwayIsNeitherStampedNorRecalculated) {
  // Runs only on the server engine.
  if (!OnServer()) GTEST_SKIP() << "a connection that is lost and made again is the office server's";
  AddType(1, QStringLiteral("B500C"), {{10, 0.617}});
  AddDrawing(5, QStringLiteral("a"), {{"line", "a"}});
  AddSheet(5, 1, QStringLiteral("Α"), true);
  AddBar(5, 1, 1.5, 2);
  OpenAt(5);
  Dm->LockQs();
  // Another user holds sheet 5 as if it had been taken while the connection was lost. That holder
  // is kept in other.
  auto other = TakeSheetMeanwhile(5, QStringLiteral("Μαρία"));
  // UnlockQs(true) raises. Its message names the other user on its last line.
  const QString error = ErrorOf([&] { Dm->UnlockQs(true); });
  EXPECT_TRUE(error.startsWith(QStringLiteral("Ο πίνακας πάρθηκε από άλλο χρήστη όσο είχε χαθεί η σύνδεση με τον διακομιστή")))
      << error.toStdString();
  EXPECT_TRUE(error.endsWith(QStringLiteral("\nΧρήστης: Μαρία."))) << error.toStdString();
  // The lock is released even though the unlock failed, and nothing is stamped or recalculated.
  EXPECT_FALSE(Dm->HasLock()) << "the user can leave the sheet";
  EXPECT_TRUE(Stored(5, QStringLiteral("DateProcessed")).isNull());
  EXPECT_EQ(SheetColumn(5, QStringLiteral("TotalLength")), QVariantList{99.0}) << "not recalculated";
  // The other user's work goes on; the sheet is the program's again once left.
  other->Sheets->Post();
  other.reset();
  Dm->fDrQuSu->Refresh();
  OpenAt(5);
  Dm->LockQs();
  Dm->UnlockQs(true);
  EXPECT_EQ(SheetColumn(5, QStringLiteral("TotalLength")), QVariantList{3.0});
}

TEST_P(QuSuTest, ASheetTheProgramsFormerConnectionStillHoldsIsToldSoAndComesBackLater) {
  if (!OnServer()) GTEST_SKIP() << "a connection that is lost and made again is the office server's";
  AddSheet(5, 1, QStringLiteral("Α"), true);
  // The sheet's lock, as LockQs takes it, on a connection through the office
  // network that waits two seconds at most.
  QString driver;
  QStringList params;
  testsupport::TTestStore::Parse(Store(), driver, params);
  QString host;
  for (const QString& p : params)
    if (p.startsWith(QLatin1String("HOST="))) host = p.mid(5);
  testsupport::TServerPort port(host + QStringLiteral("/.s.PGSQL.5432"));
  params.removeIf([](const QString& p) { return p.startsWith(QLatin1String("HOST=")) || p.startsWith(QLatin1String("PORT=")); });
  params << QStringLiteral("HOST=127.0.0.1") << QStringLiteral("PORT=%1").arg(port.Port()) << QStringLiteral("SSLMODE=disable")
         << QStringLiteral("TIMEOUT=2");
  // A session and database of the test's own, not Db(), so the lock sits on a connection the port
  // can cut.
  TSession session;
  session.SetUserName(QStringLiteral("Νίκος"));
  TDatabase db(nullptr, &session);
  db.SetDatabaseName(QStringLiteral("throughport"));
  db.SetDriverName(driver);
  db.SetParams(params);
  db.Open();
  TTable lock;
  lock.SetDatabase(&db);
  lock.SetTableName(QStringLiteral("FDrQuSu"));
  lock.Open();
  ASSERT_TRUE(lock.Locate(QStringLiteral("QsId"), 5));
  // Edit takes the row's lock on that connection.
  lock.Edit();
  // The network cuts while the session's server process hangs, longer than the program waits.
  const qint64 former = db.Locks().SessionId().mid(3).toLongLong();
  {
    // former is the server process id, read from SessionId past its first three characters. While
    // stopped is in scope that process is held, and stopping and restarting the port cuts the
    // network under it.
    testsupport::TStopped stopped({former});
    port.Stop();
    port.Start();
    // While the former session still lives, CheckSheetLock raises the still-held message.
    EXPECT_EQ(ErrorOf([&] { TDmQuSU::CheckSheetLock(&lock); }),
              QStringLiteral("Ο πίνακας κρατιέται ακόμα από την προηγούμενη σύνδεση του προγράμματος με τον διακομιστή, "
                             "που ο διακομιστής δεν έχει τερματίσει ακόμα, και οι αλλαγές του δεν καταχωρούνται. "
                             "Δοκιμάστε ξανά σε λίγο."));
  }
  // Once the server has ended it, the sheet is the program's again.
  TQuery running;
  // Polls pg_stat_activity every 25 ms, up to 400 times (about 10 s), until the former process id
  // is gone after the scope has ended.
  running.SetDatabase(Db());
  running.SetSQLText(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(former));
  for (int i = 0; i < 400; ++i) {
    running.Close();
    running.Open();
    if (running.Fields(0)->AsInteger() == 0) break;
    QThread::msleep(25);
  }
  // Once the former process is gone, CheckSheetLock on the same table raises nothing.
  EXPECT_EQ(ErrorOf([&] { TDmQuSU::CheckSheetLock(&lock); }), QStringLiteral("<no error>"));
  lock.Cancel();
}

TEST_P(QuSuTest, TheLockOfAProgramThatDiedIsReclaimed) {
  AddSheet(5, 1, QStringLiteral("Α"), false);
  QProcess* holder = StartChild("sheet_holder", {QStringLiteral("5")});
  ASSERT_EQ(ReadLine(holder), QStringLiteral("locked"));
  OpenAt(5);
  // While the child holds the sheet, LockQs throws.
  EXPECT_THROW(Dm->LockQs(), Exception);
  // Killing the child ends it without an unlock. After waiting up to 5 s for it to finish, LockQs
  // succeeds on the dead program's lock.
  holder->kill();
  holder->waitForFinished(5000);
  TEnhTable* locked = Dm->LockQs();
  EXPECT_EQ(locked->State(), dsEdit);
  Dm->UnlockQs(false);
}
