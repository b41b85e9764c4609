// Steel types and thicknesses: numbering at post, the type's lock while its
// thicknesses change, the refusals, and the lock seen from a second program.

#include <QThread>

#include "base/kernel/messages.h"
#include "platform/core/numtext.h"
#include "takeoff/dmtypes.h"
#include "takeoff/waitcursor.h"
#include "tests/common/testsupport.h"
#include "tests/takeoff/data/takeofftest.h"

using namespace takeofftest;

namespace {

// Holds type args[3] in edit state through one of its thicknesses until told to quit.
TV_TEST_CHILD(types_holder) {
  // Runs in a child process. The first three arguments are the folders the parent passes, so the
  // child starts a program on the same data as the test. args[3] is the code of the type to hold.
  StartProgram(args.value(0), args.value(1), args.value(2));
  {
    auto* dm = CreateComponent<TDmTypes>(nullptr);
    dm->fDrType->Open();
    dm->fDrTypeDet->Open();
    // If the type is missing, the child ends with code 2 before printing anything, so the parent's
    // ReadLine gets no "locked".
    if (!dm->fDrType->Locate(QStringLiteral("Code"), args.value(3).toInt())) return 2;
    // Editing a thickness also puts its type into edit. The line printed therefore reports the
    // type's state, and that state is what the parent then finds locked.
    dm->fDrTypeDet->Edit();
    Say(dm->fDrType->State() == dsEdit ? QStringLiteral("locked") : QStringLiteral("not locked"));
    // The child keeps the edit, and with it the lock, until the parent writes "quit".
    while (ReadCommand() != QStringLiteral("quit")) {
    }
    dm->Free();
  }
  StopProgram();
  return 0;
}

class TypesTest : public testsupport::TOnBothEngines<TakeoffTest> {
 protected:
  void SetUp() override {
    TakeoffTest::SetUp();
    // When the base setup skips this engine, no module is created.
    if (IsSkipped()) return;
    Dm = NewModule<TDmTypes>();
  }
  void OpenBoth() {
    Dm->fDrType->Open();
    Dm->fDrTypeDet->Open();
  }
  // Runs `act`, which must raise message `id`.
  template <typename F>
  void ExpectMessage(int id, F act) {
    // The raised message is compared with the text loaded for the id, so the check does not hang
    // on the wording.
    EXPECT_EQ(MessageOf(act), LoadStr(id));
  }
  TDmTypes* Dm = nullptr;
};
TV_ON_BOTH_ENGINES(TypesTest);

// With no type at all, inserting a thickness is refused with message 65193, and neither dataset
// leaves browse.
TEST_P(TypesTest, WithoutTypesNoThicknessIsStarted) {
  OpenBoth();
  ExpectMessage(65193, [&] { Dm->fDrTypeDet->Insert(); });
  EXPECT_EQ(Dm->fDrTypeDet->State(), dsBrowse);
  EXPECT_EQ(Dm->fDrType->State(), dsBrowse);
}

TEST_P(TypesTest, ANewTypeIsNumberedWhenPosted) {
  OpenBoth();
  Dm->fDrType->Append();
  Dm->fDrTypeAbbreviation->SetAsString(QStringLiteral("B500C"));
  // Code stays null until Post. The two posts then give 1 and 2 in turn, and FAUTOINC's FDrType
  // row is left holding the last code given, 2.
  EXPECT_TRUE(Dm->fDrTypeCode->IsNull());
  Dm->fDrType->Post();
  EXPECT_EQ(Dm->fDrTypeCode->AsInteger(), 1);
  Dm->fDrType->Append();
  Dm->fDrTypeAbbreviation->SetAsString(QStringLiteral("S220"));
  Dm->fDrType->Post();
  EXPECT_EQ(Dm->fDrTypeCode->AsInteger(), 2);
  auto counter = Table(QStringLiteral("FAUTOINC"));
  // The counter row is looked up without regard to the case of the table name.
  ASSERT_TRUE(counter->Locate(QStringLiteral("TABLENAME"), QStringLiteral("FDrType"), loCaseInsensitive));
  EXPECT_EQ(counter->FieldByName(QStringLiteral("AUTOINC"))->AsInteger(), 2);
}

TEST_P(TypesTest, AThicknessOfAnUnpostedTypePostsTheTypeFirst) {
  OpenBoth();
  Dm->fDrType->Append();
  Dm->fDrTypeAbbreviation->SetAsString(QStringLiteral("B500C"));
  Dm->fDrTypeDet->Append();
  // Appending a thickness while its type is still being inserted posts the type first, giving it
  // code 1, and leaves it in edit. The new thickness therefore carries code 1.
  EXPECT_EQ(Dm->fDrType->State(), dsEdit);
  EXPECT_EQ(Dm->fDrTypeDetCode->AsInteger(), 1);
  Dm->fDrTypeDetThickness->SetAsInteger(12);
  Dm->fDrTypeDetWeight->SetAsFloat(0.888);
  // One Post on the type also posts the pending thickness, which then exists on disk under key (1,
  // 12).
  Dm->fDrType->Post();
  EXPECT_EQ(Dm->fDrTypeDet->State(), dsBrowse);
  auto det = Table(QStringLiteral("FDrTypeDet"));
  ASSERT_TRUE(det->FindKey({1, 12}));
  EXPECT_DOUBLE_EQ(det->FieldByName(QStringLiteral("Weight"))->AsFloat(), 0.888);
}

TEST_P(TypesTest, ThicknessChangesFollowTheirType) {
  AddType(1, QStringLiteral("B500C"), {{8, 0.395}, {10, 0.617}});
  OpenBoth();
  // Editing the first thickness (8) puts the type into edit. Posting the type writes the weight
  // 0.4.
  Dm->fDrTypeDet->Edit();
  EXPECT_EQ(Dm->fDrType->State(), dsEdit);
  Dm->fDrTypeDetWeight->SetAsFloat(0.4);
  Dm->fDrType->Post();
  EXPECT_EQ(Dm->fDrTypeDet->State(), dsBrowse);

  Dm->fDrTypeDet->Last();
  Dm->fDrTypeDet->Edit();
  Dm->fDrTypeDetWeight->SetAsFloat(9.9);
  // Cancel on the type drops the pending edit of the last thickness (10), so its weight stays
  // 0.617 and not 9.9.
  Dm->fDrType->Cancel();
  EXPECT_EQ(Dm->fDrTypeDet->State(), dsBrowse);

  auto det = Table(QStringLiteral("FDrTypeDet"));
  ASSERT_TRUE(det->FindKey({1, 8}));
  EXPECT_DOUBLE_EQ(det->FieldByName(QStringLiteral("Weight"))->AsFloat(), 0.4);
  ASSERT_TRUE(det->FindKey({1, 10}));
  EXPECT_DOUBLE_EQ(det->FieldByName(QStringLiteral("Weight"))->AsFloat(), 0.617);
}

TEST_P(TypesTest, ATypeWithThicknessesIsNotDeleted) {
  AddType(1, QStringLiteral("B500C"), {{8, 0.395}});
  OpenBoth();
  // A type that still has a thickness is refused with 65194. Once its only thickness is deleted,
  // the type goes too, and the table is empty on disk.
  ExpectMessage(65194, [&] { Dm->fDrType->Delete(); });
  EXPECT_EQ(Dm->fDrType->RecordCount(), 1);
  Dm->fDrTypeDet->Delete();
  Dm->fDrType->Delete();
  EXPECT_TRUE(Dm->fDrType->IsEmpty());
  EXPECT_TRUE(Table(QStringLiteral("FDrType"))->IsEmpty());
}

// The hook lambda captures nothing, so it records its calls into these file-level values. The test
// resets them before use.
int gWaitCalls = 0;
bool gWaiting = false;

TEST_P(TypesTest, AThicknessUsedByARowIsNotDeleted) {
  AddType(1, QStringLiteral("B500C"), {{10, 0.617}});
  AddType(2, QStringLiteral("S220"), {{10, 0.617}});
  // A row of sheet 7 uses type 1 with thickness 10. Type 2's thickness 10 is used by no row.
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", 7}, {"AnalId", 1}, {"Id", 1}, {"Type", 1}, {"Thickness", 10}});
  gWaitCalls = 0;
  gWaiting = false;
  SetWaitCursorHook([](bool wait) {
    ++gWaitCalls;
    gWaiting = wait;
  });
  OpenBoth();
  // The refusal (65195) turns the wait cursor on and off again. That makes two hook calls, the
  // last with false.
  ExpectMessage(65195, [&] { Dm->fDrTypeDet->Delete(); });
  EXPECT_FALSE(gWaiting) << "the refusal gives the normal cursor back";
  EXPECT_EQ(gWaitCalls, 2);
  EXPECT_EQ(Dm->fDrTypeDet->RecordCount(), 1);
  ASSERT_TRUE(Dm->fDrType->Locate(QStringLiteral("Code"), 2));
  Dm->fDrTypeDet->Delete();
  EXPECT_FALSE(Table(QStringLiteral("FDrTypeDet"))->FindKey({2, 10}));
  // Clearing the hook stops later tests from counting into gWaitCalls.
  SetWaitCursorHook(nullptr);
}

TEST_P(TypesTest, WeightKeepsItsPrecisionAndShowsThreeDecimals) {
  AddType(1, QStringLiteral("B500C"), {{32, 6313.0123456}});
  OpenBoth();
  // The stored weight keeps every decimal; only the display rounds to three, with dot thousands
  // and comma decimals. 6313.0123456 therefore shows as 6.313,012.
  EXPECT_DOUBLE_EQ(Dm->fDrTypeDetWeight->AsFloat(), 6313.0123456);
  EXPECT_EQ(Dm->fDrTypeDetWeight->DisplayText(), QStringLiteral("6.313,012"));
  EXPECT_EQ(Dm->fDrTypeDetThickness->DisplayLabel(), QStringLiteral("No-Πάχος"));
}

TEST_P(TypesTest, ATypeLockedByAnotherProgramCannotBeChanged) {
  AddType(1, QStringLiteral("B500C"), {{8, 0.395}, {10, 0.617}});
  AddType(2, QStringLiteral("S220"), {{8, 0.395}});
  // The argument "1" becomes args[3] in the child, the type it holds. Waiting for "locked" makes
  // sure the lock exists before this program opens the tables.
  QProcess* other = StartChild("types_holder", {QStringLiteral("1")});
  ASSERT_EQ(ReadLine(other), QStringLiteral("locked"));
  OpenBoth();
  // While the child holds type 1, editing or inserting its thicknesses throws EDBEngineError, and
  // so does editing the type itself. The thickness dataset stays in browse each time.
  EXPECT_THROW(Dm->fDrTypeDet->Edit(), EDBEngineError);
  EXPECT_EQ(Dm->fDrTypeDet->State(), dsBrowse);
  EXPECT_THROW(Dm->fDrTypeDet->Insert(), EDBEngineError);
  EXPECT_EQ(Dm->fDrTypeDet->State(), dsBrowse);
  EXPECT_THROW(Dm->fDrType->Edit(), EDBEngineError);
  // Another type is free.
  ASSERT_TRUE(Dm->fDrType->Locate(QStringLiteral("Code"), 2));
  Dm->fDrTypeDet->Edit();
  EXPECT_EQ(Dm->fDrType->State(), dsEdit);
  // Cancel ends the edit of type 2 that editing its thickness started.
  Dm->fDrType->Cancel();
}

}  // namespace
