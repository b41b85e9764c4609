// The members of a summary sheet: their numbering and defaults, the sign
// texts, the member lists the window and the calculation take, and the
// move of a member by exchanging keys.

#include "base/data/uglo.h"
#include "takeoff/dmqsgroup.h"
#include "tests/takeoff/summary/summarytest.h"

using namespace summarytest;
using workstest::ErrorOf;

namespace {

// The fixture is parameterized through TV_ON_BOTH_ENGINES, so every TEST_P below runs once for
// each parameter it supplies, each on data built by the SummaryTest helpers.
class QsGroupTest : public testsupport::TOnBothEngines<SummaryTest> {
 protected:
  // Creates a member module for work kWork and sheet qsId, opens its member table and then ranges
  // it to that sheet's rows, which is why members of other summary sheets never count in
  // RecordCount.
  TDmQsGroup* OpenMembers(int qsId = kSummary) {
    auto* dm = NewModule<TDmQsGroup>(kWork, qsId);
    dm->fDrQuSuGrp->Open();
    dm->ApplySheetRange();
    return dm;
  }
};
TV_ON_BOTH_ENGINES(QsGroupTest);

}  // namespace

// New members take keys from the FDRQUSUGRP counter that SetUp starts at 200, so they become 201,
// 202 and 203 in the order given, with sign 0 and the current user 4. Sheet 11 is accepted
// although it is already a member, and 15 although it is a summary sheet.
TEST_P(QsGroupTest, InsertedMembersAreNumberedAndAddInTheOrderChosen) {
  AddMember(101, kAdded, 1);
  TDmQsGroup* dm = OpenMembers();
  dm->InsertMembers({QStringLiteral("13"), QStringLiteral("15"), QStringLiteral("11")});
  EXPECT_EQ(Members(), (QStringList{"101:11:1", "201:13:0", "202:15:0", "203:11:0"}));
  auto t = Table(QStringLiteral("FDrQuSuGrp"));
  for (t->First(); !t->Eof(); t->Next()) {
    if (t->FieldByName(QStringLiteral("AnalId"))->AsInteger() > 200) {
      EXPECT_EQ(t->FieldByName(QStringLiteral("UserId"))->AsInteger(), 4);
    }
  }
  // The range shows this sheet's members only.
  AddRecord(QStringLiteral("FDrQuSuGrp"), {{"QsId", kOtherSummary}, {"AnalId", 300}, {"UsedQsId", kAdded}});
  dm->fDrQuSuGrp->Refresh();
  EXPECT_EQ(dm->fDrQuSuGrp->RecordCount(), 4);

  // GetMemberIds appends each member's UsedQsId in AnalId order to what the list already holds
  // (here the sheet's own id 10), and the cursor stays on 203, where Last put it.
  QStringList ids{QString::number(kSummary)};
  dm->fDrQuSuGrp->Last();
  dm->GetMemberIds(ids);
  EXPECT_EQ(ids, (QStringList{"10", "11", "13", "15", "11"}));
  EXPECT_EQ(dm->fDrQuSuGrpAnalId->AsInteger(), 203) << "the members cursor does not move";

  // A text that is no number inserts nothing from there on.
  EXPECT_NE(ErrorOf([&] { dm->InsertMembers({QStringLiteral("x")}); }), QStringLiteral("<no error>"));
  // After the refused text the table is back in browse state and the four members are unchanged.
  EXPECT_EQ(dm->fDrQuSuGrp->State(), dsBrowse);
  EXPECT_EQ(Members().size(), 4);
}

// The lookups name only detailed sheets of work 1, as code and description joined by " - ". The
// other summary sheet 15, sheet 20 of work 2 and the missing sheet 99 all come out empty.
TEST_P(QsGroupTest, TheMemberGridNamesDetailedSheetsOfTheWorkOnly) {
  AddMember(101, kAdded, 0);
  AddMember(102, kOtherSummary, 0);
  AddMember(103, kElsewhere, 0);
  AddMember(104, 99, 0);
  TDmQsGroup* dm = OpenMembers();
  QStringList names;
  for (dm->fDrQuSuGrp->First(); !dm->fDrQuSuGrp->Eof(); dm->fDrQuSuGrp->Next())
    names << dm->fDrQuSuGrpluUsedQsId->AsString() + u'|' + dm->fDrQuSuGrpluUserName->AsString();
  EXPECT_EQ(names, (QStringList{"Α1 - Πλάκα ισογείου|", "|", "|", "|"}));
  // The query offers the work's detailed sheets but this one, in name order.
  QStringList offered;
  for (dm->qryQS->First(); !dm->qryQS->Eof(); dm->qryQS->Next()) offered << dm->qryQS->FieldByName(QStringLiteral("QS"))->AsString();
  EXPECT_EQ(offered, (QStringList{"Α1 - Πλάκα ισογείου", "Α2 - Αφαιρούμενα", "Α3 - Υποστυλώματα", "Β1 - Δοκοί"}));
}

TEST_P(QsGroupTest, SignsAreShownAndEnteredAsTheirTexts) {
  AddMember(101, kAdded, 0);
  TDmQsGroup* dm = OpenMembers();
  EXPECT_EQ(dm->SignTexts, (QStringList{"Πρόσθεση (+)", "Αφαίρεση (-)", "Εμφάνιση (!)"}));
  const struct {
    QVariant Stored;
    const char* Shown;
  } shown[] = {{0, "Πρόσθεση (+)"}, {1, "Αφαίρεση (-)"}, {2, "Εμφάνιση (!)"}, {3, ""}, {-1, ""}, {QVariant(), ""}};
  dm->fDrQuSuGrp->Edit();
  for (const auto& c : shown) {
    dm->fDrQuSuGrpSign->SetValue(c.Stored);
    EXPECT_EQ(dm->fDrQuSuGrpSign->DisplayText(), QString::fromUtf8(c.Shown)) << c.Stored.toString().toStdString();
  }
  const struct {
    const char* Entered;
    QVariant Stored;
  } entered[] = {{"Αφαίρεση (-)", 1},      {"Εμφάνιση (!)", 2}, {"αφαίρεση (-)", QVariant()},
                 {"ΠΡΌΣΘΕΣΗ (+)", QVariant()}, {"Αφαίρεση", QVariant()}, {"Πρόσθεση (+)", 0}};
  for (const auto& c : entered) {
    // Setting 7 before each text makes a cleared field visible: an entered text must match a sign
    // text exactly, case included, or the field becomes null instead of keeping 7.
    dm->fDrQuSuGrpSign->SetAsInteger(7);
    dm->fDrQuSuGrpSign->SetText(QString::fromUtf8(c.Entered));
    EXPECT_EQ(dm->fDrQuSuGrpSign->Value(), c.Stored) << c.Entered;
  }
  // Cancel drops every edit, so the member keeps its stored sign.
  dm->fDrQuSuGrp->Cancel();
}

// The list follows AnalId order (101, 103, 105), not the order in which members were added; a null
// sign comes out as 0, and 257 comes out as stored.
TEST_P(QsGroupTest, TheMemberListGivesSignsAsStoredAndEmptyAsAdded) {
  TDmQsGroup* dm = OpenMembers();
  EXPECT_TRUE(dm->GetMemberList().isEmpty());
  AddMember(105, kShown, 257);
  AddMember(101, kAdded, -1);
  AddMember(103, kSubtracted, 1);
  const TSheetSignList list = dm->GetMemberList();
  ASSERT_EQ(list.size(), 3);
  const int expected[3][2] = {{kAdded, 0}, {kSubtracted, 1}, {kShown, 257}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].QsId, expected[i][0]);
    EXPECT_EQ(list[i].Sign, expected[i][1]);
  }
}

// A move exchanges UsedQsId and Sign between the current member and its neighbour while each
// AnalId stays in place, and the cursor follows the moved data.
TEST_P(QsGroupTest, AMoveExchangesTheKeysOfNeighboursAndKeepsTheMovedMemberCurrent) {
  AddStandardMembers();
  TDmQsGroup* dm = OpenMembers();
  int posts = 0;
  dm->fDrQuSuGrp->AfterPost = [&](TDataSet*) { ++posts; };

  // Moving the first member up, like moving the last one down below, changes nothing and posts
  // nothing.
  dm->fDrQuSuGrp->First();
  dm->MoveMember(false);
  EXPECT_EQ(Members(), (QStringList{"101:11:0", "102:12:1", "103:13:2"})) << "the first one up";
  EXPECT_EQ(posts, 0);
  // One exchange of two neighbours shows up as three posts.
  dm->MoveMember(true);
  EXPECT_EQ(Members(), (QStringList{"101:12:1", "102:11:0", "103:13:2"}));
  EXPECT_EQ(posts, 3);
  // The cursor is now on AnalId 102, which holds the moved member's sheet 11 and sign 0.
  EXPECT_EQ(dm->fDrQuSuGrpUsedQsId->AsInteger(), kAdded);
  EXPECT_EQ(dm->fDrQuSuGrpAnalId->AsInteger(), 102);
  dm->MoveMember(true);
  EXPECT_EQ(Members(), (QStringList{"101:12:1", "102:13:2", "103:11:0"}));
  EXPECT_EQ(dm->fDrQuSuGrpAnalId->AsInteger(), 103);
  dm->MoveMember(true);
  EXPECT_EQ(Members(), (QStringList{"101:12:1", "102:13:2", "103:11:0"})) << "the last one down";
  EXPECT_EQ(dm->fDrQuSuGrpAnalId->AsInteger(), 103);
  dm->MoveMember(false);
  EXPECT_EQ(Members(), (QStringList{"101:12:1", "102:11:0", "103:13:2"}));
  EXPECT_EQ(dm->fDrQuSuGrpUsedQsId->AsInteger(), kAdded);
}

TEST_P(QsGroupTest, AMoveThatFailsIsUndoneWithoutAMessage) {
  AddStandardMembers();
  TDmQsGroup* dm = OpenMembers();
  dm->fDrQuSuGrp->First();
  // The second step fails: the first is undone with it.
  int posts = 0;
  // Only the second of the three posts of one exchange throws.
  dm->fDrQuSuGrp->BeforePost = [&](TDataSet*) {
    if (++posts == 2) throw Exception(QStringLiteral("refused"));
  };
  // MoveMember absorbs the failure: ErrorOf sees no error, both rows keep their old values, and
  // the table is left in browse state with three rows and its controls enabled again.
  EXPECT_EQ(ErrorOf([&] { dm->MoveMember(true); }), QStringLiteral("<no error>"));
  EXPECT_EQ(Members(), (QStringList{"101:11:0", "102:12:1", "103:13:2"}));
  EXPECT_EQ(dm->fDrQuSuGrp->State(), dsBrowse);
  EXPECT_EQ(dm->fDrQuSuGrp->RecordCount(), 3);
  EXPECT_FALSE(dm->fDrQuSuGrp->ControlsDisabled());
}
