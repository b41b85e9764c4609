// The works modules: own works with their default texts and the rules of
// posting and deleting, each one transaction; the siblings' works read only.

#include <QDate>

#include "base/data/datafiles.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "takeoff/dmerga.h"
#include "tests/takeoff/works/workstest.h"

using namespace takeofftest;
using namespace workstest;

namespace {

// Runs on both database engines. SetUp returns early when the current engine is skipped, so
// nothing is seeded for it.
class ErgaTest : public testsupport::TOnBothEngines<WorksTest> {
 protected:
  void SetUp() override {
    WorksTest::SetUp();
    if (IsSkipped()) return;
    // The user record gives the lookup field luUsrName the name that a new work of user 1 is
    // expected to show.
    AddRecord(QStringLiteral("FUSERS"), {{"UsrLogName", "nikos"}, {"UsrName", QStringLiteral("Νίκος Π.")}});
    Globals->SetUserId(1);
    // Three default texts under key 0, which each new work is expected to receive as copies.
    for (const auto& [code, text] : {std::pair{"ΚΥΡΙΟΣ", "Δήμος"}, {"ΕΡΓΟ", "@ΕΡΓΟ"}, {"ΥΠΟΓΡΑΦΕΣ", "Ο Μηχανικός"}})
      AddText(0, QString::fromUtf8(code), QString::fromUtf8(text));
    Dm = CreateComponent<TDmLocalErga>(nullptr);
    Dm->FData->Open();
  }
  void TearDown() override {
    Dm->Free();
    WorksTest::TearDown();
  }
  // Looks the work up by its key in a separate FQsErg table, so the result reflects what is stored
  // and not the module's buffer.
  bool WorkStored(int preId) { return Table(QStringLiteral("FQsErg"))->FindKey({preId}); }
  // Inserts and posts a work with only a description and returns the key it was given.
  int NewWork(const QString& descr) {
    Dm->FData->Insert();
    Dm->FDataPreDescr->SetAsString(descr);
    Dm->FData->Post();
    return Dm->FDataPreId->AsInteger();
  }
  TDmLocalErga* Dm = nullptr;
};
TV_ON_BOTH_ENGINES(ErgaTest);

}  // namespace

// The key is set at Insert. The year-2000 date typed in is replaced by today's date on Post. The
// date displays as dd/MM/yyyy, and the three defaults are copied, listed in code order.
TEST_P(ErgaTest, ANewWorkGetsTheDefaultTextsTodayAndTheUser) {
  Dm->FData->Insert();
  const int id = Dm->FDataPreId->AsInteger();
  EXPECT_GT(id, 0) << "numbered at insert";
  Dm->FDataPreDate->SetAsDateTime(QDateTime(QDate(2000, 1, 1), QTime()));
  Dm->FDataPreDescr->SetAsString(QStringLiteral("Νέο σχολείο"));
  Dm->FData->Post();
  EXPECT_EQ(Dm->FDataPreDate->AsDateTime().date(), QDate::currentDate());
  EXPECT_EQ(Dm->FDataUserId->AsInteger(), 1);
  EXPECT_EQ(Dm->FDataluUsrName->AsString(), QStringLiteral("Νίκος Π."));
  EXPECT_EQ(Dm->FDataPreDate->DisplayText(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
  EXPECT_EQ(StoredTexts(id), (QStringList{"ΕΡΓΟ=@ΕΡΓΟ", "ΚΥΡΙΟΣ=Δήμος", "ΥΠΟΓΡΑΦΕΣ=Ο Μηχανικός"}));

  // Default texts added later reach only the works made after them.
  AddText(0, QStringLiteral("DATA"), QStringLiteral("[Α]1"));
  EXPECT_EQ(StoredTexts(id).size(), 3);
  EXPECT_EQ(StoredTexts(NewWork(QStringLiteral("Άλλο"))).size(), 4);
}

// An empty description is refused with the required-field message. The record stays in insert, no
// texts are copied, and Cancel leaves no work under the number it was given.
TEST_P(ErgaTest, AnEmptyDescriptionIsRefusedAndCopiesNothing) {
  Dm->FData->Insert();
  const int id = Dm->FDataPreId->AsInteger();
  EXPECT_EQ(ErrorOf([&] { Dm->FData->Post(); }), QStringLiteral("Το πεδίο \"Περιγραφή Εργου\" πρέπει να έχει τιμή"));
  EXPECT_EQ(Dm->FData->State(), dsInsert);
  EXPECT_EQ(StoredTexts(id), QStringList());
  Dm->FData->Cancel();
  EXPECT_FALSE(WorkStored(id));
}

// A ΥΠΟΓΡΑΦΕΣ text placed under the new key in advance makes the copy of that default fail. Post
// throws and the work stays in insert.
TEST_P(ErgaTest, AFailedCopyOfTheTextsStoresNothing) {
  Dm->FData->Insert();
  const int id = Dm->FDataPreId->AsInteger();
  Dm->FDataPreDescr->SetAsString(QStringLiteral("Γέφυρα"));
  // A text left under the new key clashes with the last default text, after
  // the first two were copied.
  AddText(id, QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), QStringLiteral("παλιό"));
  EXPECT_THROW(Dm->FData->Post(), Exception);
  EXPECT_EQ(Dm->FData->State(), dsInsert);
  // Only the text placed in advance remains, so ΕΡΓΟ and ΚΥΡΙΟΣ, copied just before the failure,
  // were undone with the work. The defaults under key 0 are untouched.
  EXPECT_EQ(StoredTexts(id), QStringList{QStringLiteral("ΥΠΟΓΡΑΦΕΣ=παλιό")});
  EXPECT_FALSE(WorkStored(id));
  Dm->FData->Cancel();
  EXPECT_EQ(StoredTexts(0).size(), 3);
}

// A sheet of kind 0 refers to one work, so deleting that work is refused. A sheet of kind 1 with
// the other work's key belongs to a sibling, so that work is deleted along with its texts. The
// defaults stay in both cases.
TEST_P(ErgaTest, AWorkWithSheetsIsKeptOneWithoutGoesWithItsTexts) {
  const int used = NewWork(QStringLiteral("Α έργο"));
  const int unused = NewWork(QStringLiteral("Β έργο"));
  AddRecord(QStringLiteral("FDrQuSu"), {{"QsId", 1}, {"ErgaKind", 0}, {"PreId", used}, {"Code", "Σ"}, {"IsAnal", false}});
  // A sheet of a sibling's work with the same key is not a sheet of this work.
  AddRecord(QStringLiteral("FDrQuSu"), {{"QsId", 2}, {"ErgaKind", 1}, {"PreId", unused}, {"Code", "Α"}, {"IsAnal", true}});

  ASSERT_TRUE(Dm->FData->Locate(QStringLiteral("PreId"), used));
  // The refusal's message is compared with the string that LoadStr gives for this id; the work and
  // its 3 texts remain.
  EXPECT_EQ(ErrorOf([&] { Dm->FData->Delete(); }), LoadStr(65196));
  EXPECT_TRUE(WorkStored(used));
  EXPECT_EQ(StoredTexts(used).size(), 3);

  ASSERT_TRUE(Dm->FData->Locate(QStringLiteral("PreId"), unused));
  Dm->FData->Delete();
  EXPECT_FALSE(WorkStored(unused));
  EXPECT_EQ(StoredTexts(unused), QStringList());
  EXPECT_EQ(StoredTexts(0).size(), 3);
}

// Another table holds the work in edit, so Delete throws. The 3 texts survive, which shows they
// are removed only together with the work.
TEST_P(ErgaTest, ADeleteThatFailsKeepsTheTexts) {
  const int id = NewWork(QStringLiteral("Α έργο"));
  auto other = Table(QStringLiteral("FQsErg"));
  ASSERT_TRUE(other->FindKey({id}));
  other->Edit();  // holds the work's record lock
  ASSERT_TRUE(Dm->FData->Locate(QStringLiteral("PreId"), id));
  EXPECT_THROW(Dm->FData->Delete(), Exception);
  // Releases the other table's edit before the checks.
  other->Cancel();
  EXPECT_TRUE(WorkStored(id));
  EXPECT_EQ(StoredTexts(id).size(), 3);
}

// Creates the files of both siblings and adds a Flags column to Fprerg. Four rows are added to
// Fprerg and four to Fyperg.
TEST_P(ErgaTest, TheSiblingsWorksAreReadOnly) {
  CreateSiblingFiles(*Db(), 1);
  CreateSiblingFiles(*Db(), 2);
  {
    // The TTable lives only in this block, so it is gone before records are added.
    TTable t;
    t.SetDatabase(Db());
    t.SetTableName(QStringLiteral("Fprerg.DB"));
    t.AddColumn(QStringLiteral("Flags"), ftInteger);
  }
  // The last row's Flags is null. The expected count of 2 shows that only rows with Flags 0 count,
  // and null does not count as 0.
  const QVariant flags[] = {0, 1, 0, QVariant()};
  for (int i = 0; i < 4; ++i) {
    AddRecord(QStringLiteral("Fprerg"), {{"PreId", i + 1}, {"PreDescr", QStringLiteral("Έργο %1").arg(i + 1)}, {"Flags", flags[i]}});
    AddRecord(QStringLiteral("Fyperg"), {{"ProypId", i + 1}, {"PreDescr", QStringLiteral("Μελέτη %1").arg(i + 1)}});
  }
  auto* first = CreateComponent<TDmVelunorErga>(nullptr);
  first->FData->Open();
  EXPECT_EQ(first->FData->RecordCount(), 2) << "only the records with Flags 0";
  EXPECT_EQ(first->FData->FieldByName(QStringLiteral("PreDescr"))->DisplayLabel(), QStringLiteral("Ονομασία έργου"));
  EXPECT_EQ(first->FData->FieldByName(QStringLiteral("PreDate"))->DisplayLabel(), QStringLiteral("Ημερομηνία"));
  EXPECT_THROW(first->FData->Insert(), Exception);
  EXPECT_THROW(first->FData->Delete(), Exception);
  first->Free();

  // The second sibling's module shows all 4 rows, matching the four Fyperg rows, which have no
  // Flags. It also refuses Edit.
  TDmBasicErga* second = CreateComponent<TDmSorbelanErga>(nullptr);
  second->FData->Open();
  EXPECT_EQ(second->FData->RecordCount(), 4) << "without Flags every record is a work";
  EXPECT_THROW(second->FData->Edit(), Exception);
  second->Free();
}
