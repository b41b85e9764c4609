// The totals of a summary sheet: the stored signed sums of the recalculated
// member rows, their replacement as a whole, and the rounded breakdown per
// member sheet that the print reads.

#include "base/kernel/messages.h"
#include "platform/core/format.h"
#include "takeoff/dmqsgroup.h"
#include "takeoff/dmqsgroupcalc.h"
#include "tests/takeoff/summary/summarytest.h"

using namespace summarytest;
using workstest::ErrorOf;

namespace {

class QsGroupCalcTest : public testsupport::TOnBothEngines<SummaryTest> {
 protected:
  TSheetSignList MemberList() {
    auto* members = NewModule<TDmQsGroup>(kWork, kSummary);
    return members->GetMemberList();
  }
  // "UsedQsId/Type/Thickness: Length, Weight" of the breakdown in its order.
  static QStringList Breakdown(TDmQsGroupCalc* dm) {
    QStringList out;
    TDataSet* c = dm->cdsAnalData;
    for (c->First(); !c->Eof(); c->Next()) {
      auto text = [&](const char* name) {
        TField* f = c->FieldByName(QLatin1String(name));
        return f->IsNull() ? QStringLiteral("-") : QString::number(f->AsFloat(), 'g', 15);
      };
      out << QStringLiteral("%1/%2/%3: %4, %5")
                 .arg(c->FieldByName(QStringLiteral("UsedQsId"))->AsString(), c->FieldByName(QStringLiteral("Type"))->AsString(),
                      c->FieldByName(QStringLiteral("Thickness"))->AsString(), text("Length"), text("Weight"));
    }
    return out;
  }
};
TV_ON_BOTH_ENGINES(QsGroupCalcTest);

}  // namespace

TEST_P(QsGroupCalcTest, TheTotalsAreTheSignedSumsOfTheRecalculatedMemberRows) {
  AddStandardMembers();
  // Totals of an earlier calculation, and of another sheet, which stays.
  AddRecord(QStringLiteral("FDrQuSuGrpCalc"), {{"QsId", kSummary}, {"Type", 2}, {"Thickness", 8}, {"Weight", 5.0}, {"Length", 1.0}});
  AddRecord(QStringLiteral("FDrQuSuGrpCalc"), {{"QsId", kOtherSummary}, {"Type", 1}, {"Thickness", 8}, {"Weight", 5.0}, {"Length", 1.0}});
  auto* dm = NewModule<TDmQsGroupCalc>(kSummary);
  EXPECT_EQ(dm->fDrQuSuGrpCalc->RecordCount(), 1);
  dm->Calculate(MemberList());
  EXPECT_EQ(StoredTotals(), (QStringList{"1/8: 19, 7.51", "1/10: 22.4, 13.82", "1/12: -, -", "2/12: 4.9, 4.35"}));
  EXPECT_EQ(StoredTotals(kOtherSummary), QStringList{"1/8: 1, 5"});
  // The member rows were recalculated and stored on the way; the sheet that
  // is not a member was not.
  EXPECT_EQ(SheetColumn(kAdded, QStringLiteral("TotalWeight")), (QVariantList{9.88, QVariant(), 13.82, 6.13}));
  EXPECT_EQ(SheetColumn(kShown, QStringLiteral("TotalLength")), (QVariantList{8.0, 5.0}));
  EXPECT_EQ(SheetColumn(kOther, QStringLiteral("TotalLength")), QVariantList{999.0});
  // The module shows them from the first, with their names.
  EXPECT_EQ(dm->fDrQuSuGrpCalc->RecordCount(), 4);
  EXPECT_EQ(dm->fDrQuSuGrpCalcType->AsInteger(), 1);
  EXPECT_EQ(dm->fDrQuSuGrpCalcluType->AsString(), QStringLiteral("Χάλυβας B500C"));
  EXPECT_EQ(dm->fDrQuSuGrpCalcluThickness->AsString(), QStringLiteral("Φ8"));
  EXPECT_EQ(dm->fDrQuSuGrpCalcWeight->DisplayText(), QStringLiteral("7,51"));
  dm->fDrQuSuGrpCalc->Next();
  dm->fDrQuSuGrpCalc->Next();
  EXPECT_EQ(dm->fDrQuSuGrpCalcluThickness->AsString(), QStringLiteral("Φ12 B5")) << "a title of 6 characters";
}

TEST_P(QsGroupCalcTest, SignsCountOnTheirLowEightBits) {
  // 256 adds, 257 subtracts, 3 only shows; the same sheet added and
  // subtracted cancels out.
  AddMember(101, kAdded, 256);
  AddMember(102, kSubtracted, 257);
  AddMember(103, kSubtracted, 256);
  AddMember(104, kShown, 3);
  auto* dm = NewModule<TDmQsGroupCalc>(kSummary);
  dm->Calculate(MemberList());
  EXPECT_EQ(StoredTotals(), (QStringList{"1/8: 25, 9.88", "1/10: 22.4, 13.82", "1/12: -, -", "2/12: 6.9, 6.13"}));
}

TEST_P(QsGroupCalcTest, MembersWithoutRowsAddNothing) {
  auto* dm = NewModule<TDmQsGroupCalc>(kSummary);
  AddRecord(QStringLiteral("FDrQuSuGrpCalc"), {{"QsId", kSummary}, {"Type", 2}, {"Thickness", 8}, {"Weight", 5.0}, {"Length", 1.0}});
  // A summary sheet, a sheet that no longer exists: no totals at all.
  AddMember(101, kOtherSummary, 0);
  AddMember(102, 99, 0);
  dm->Calculate(MemberList());
  EXPECT_EQ(StoredTotals(), QStringList{});
  EXPECT_EQ(dm->fDrQuSuGrpCalc->RecordCount(), 0);
  dm->Calculate({});
  EXPECT_EQ(StoredTotals(), QStringList{});
}

TEST_P(QsGroupCalcTest, ARowErrorLeavesTheStoredTotals) {
  AddStandardMembers();
  auto* dm = NewModule<TDmQsGroupCalc>(kSummary);
  dm->Calculate(MemberList());
  const QStringList before = StoredTotals();
  AddBar(kSubtracted, 3, 1, 8, 1, 1, 1, QStringLiteral("a+"));
  AddBar(kAdded, 5, 1, 8, 100, 1);
  const QString error = ErrorOf([&] { dm->Calculate(MemberList()); });
  EXPECT_TRUE(error.startsWith(Format(LoadStr(65173), {3, QString()}).chopped(1))) << error.toStdString();
  EXPECT_EQ(StoredTotals(), before);
  // The members before the failing row were recalculated and stay so.
  EXPECT_EQ(SheetColumn(kAdded, QStringLiteral("TotalLength")), (QVariantList{25.0, QVariant(), 22.4, 6.9, 100.0}));
  EXPECT_EQ(dm->fDrQuSuGrpCalc->State(), dsBrowse);
  EXPECT_EQ(dm->fDrQuSuGrpCalc->RecordCount(), before.size());
}

TEST_P(QsGroupCalcTest, AFailedStoreOfTheNewTotalsKeepsTheOldOnes) {
  AddStandardMembers();
  auto* dm = NewModule<TDmQsGroupCalc>(kSummary);
  dm->Calculate(MemberList());
  const QStringList before = StoredTotals();
  AddBar(kAdded, 5, 2, 8, 3, 1);  // a new type and thickness
  int posts = 0;
  dm->fDrQuSuGrpCalc->BeforePost = [&](TDataSet*) {
    if (++posts == 3) throw Exception(QStringLiteral("disk full"));
  };
  EXPECT_EQ(ErrorOf([&] { dm->Calculate(MemberList()); }), QStringLiteral("disk full"));
  EXPECT_EQ(StoredTotals(), before);
  EXPECT_EQ(dm->fDrQuSuGrpCalc->State(), dsBrowse);
  EXPECT_EQ(dm->fDrQuSuGrpCalc->RecordCount(), before.size());
  EXPECT_FALSE(dm->fDrQuSuGrpCalc->ControlsDisabled());
}

TEST_P(QsGroupCalcTest, TheBreakdownSumsStoredRowTotalsPerMemberRoundedAtEachStep) {
  AddStandardMembers();
  // Stored totals as they are, user totals among them, nothing recalculated.
  auto rows = Table(QStringLiteral("FDrQuSuAna"));
  for (rows->First(); !rows->Eof(); rows->Next()) {
    if (rows->FieldByName(QStringLiteral("DrawingId"))->IsNull()) continue;
    rows->Edit();
    rows->FieldByName(QStringLiteral("TotalLength"))->SetAsFloat(rows->FieldByName(QStringLiteral("Id"))->AsInteger() + 0.333);
    rows->FieldByName(QStringLiteral("TotalWeight"))->SetAsFloat(0.005);
    rows->Post();
  }
  AddBar(kAdded, 5, 1, 8, 1, 1);  // its stale 999 stays
  auto* dm = NewModule<TDmQsGroupCalc>(kSummary);
  dm->BuildAnalData();
  EXPECT_EQ(Breakdown(dm), (QStringList{
                               "11//: 0, 0",              // the text row: an entry of its own
                               "11/1/8: 1000.33, 999.01",  // 1,333 -> 1,33, + 999 (row 5)
                               "11/1/10: 3.33, 0.01",
                               "11/2/12: 4.33, 0.01",
                               "12/1/8: -1.33, -0.01",
                               "12/2/12: -2.33, -0.01",
                               "13/1/10: -, -",
                               "13/1/12: -, -",
                           }));
  EXPECT_FALSE(dm->fDrQuSuGrp->Active());
  EXPECT_FALSE(dm->fDrQuSuAna->Active());
  // Nor do they keep the ranges of the breakdown for whoever opens them next.
  EXPECT_FALSE(dm->fDrQuSuGrp->RangeActive());
  EXPECT_FALSE(dm->fDrQuSuAna->RangeActive());
}
