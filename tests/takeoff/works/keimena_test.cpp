// The texts of works: reading and storing them in each works source, the
// rules of the texts table with the right to change them, and the
// placeholder expansion of plain texts.

#include <QDate>

#include "base/data/datafiles.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "takeoff/dmkeimena.h"
#include "tests/takeoff/works/workstest.h"

using namespace takeofftest;
using namespace workstest;

namespace {

// Seeds work 1, owned by user 7, and sheet 10 of kind 0 that refers to it, so a lookup by sheet 10
// ends at work 1.
class KeimenaTest : public testsupport::TOnBothEngines<WorksTest> {
 protected:
  void SetUp() override {
    WorksTest::SetUp();
    if (IsSkipped()) return;
    AddRecord(QStringLiteral("FQsErg"), {{"PreId", 1}, {"PreDescr", QStringLiteral("Σχολείο")}, {"UserId", 7}});
    AddRecord(QStringLiteral("FDrQuSu"), {{"QsId", 10}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", QStringLiteral("Α1")}});
  }
  // Starts the list with a stale line, so an empty result shows that GetText clears the list
  // instead of appending to it.
  QStringList Get(int id, const QString& code, bool idIsPreId = true) {
    QStringList lines{QStringLiteral("left over")};
    TDmKeimena::GetText(id, code, idIsPreId, lines);
    return lines;
  }
};
TV_ON_BOTH_ENGINES(KeimenaTest);

}  // namespace

// Texts of work 1 used by the cases below. ΕΡΓΟ ends in CR LF, which the expansion drops. DATA
// holds named values in [key]value lines.
TEST_P(KeimenaTest, ExpandText) {
  AddText(1, QStringLiteral("ΕΡΓΟ"), QStringLiteral("Ανέγερση κτιρίου\r\n"));
  AddText(1, QStringLiteral("ΔΥΟ"), QStringLiteral("Γραμμή 1\r\nΓραμμή 2"));
  AddText(1, QStringLiteral("ΜΑΚΡΥ"), QStringLiteral("ένα δύο τρία τέσσερα πέντε"));
  AddText(1, QStringLiteral("ΛΕΞΗ"), QStringLiteral("Αντισεισμικός"));
  AddText(1, QStringLiteral("ΑΛΛΟ"), QStringLiteral("@ΕΡΓΟ"));
  AddText(1, QStringLiteral("DATA"), QStringLiteral("[ΟΝΟΜΑΤΕΠΩΝΥΜΟ]Γιάννης Π.\r\n[ΟΝΟΜΑ]Παπαδόπουλος\r\n[ΑΦΜ] 123"));
  const QDate today = QDate::currentDate();
  const QString day = QString::number(today.day()), month = QString::number(today.month()),
                year = QString::number(today.year());
  static const char* const kGenitive[] = {"Ιανουαρίου", "Φεβρουαρίου", "Μαρτίου",    "Απριλίου",
                                          "Μαΐου",      "Ιουνίου",     "Ιουλίου",    "Αυγούστου",
                                          "Σεπτεμβρίου", "Οκτωβρίου",  "Νοεμβρίου", "Δεκεμβρίου"};
  // The field is the placeholder plus the blanks and the closing mark. "@ΕΡΓΟ", 20 blanks and "!"
  // make 26 columns. The 16-character value is padded with 10 blanks, while without "!" the blanks
  // are dropped.
  const QString blanks20(20, u' ');
  const struct {
    QStringList Text;
    QStringList Expanded;
  } cases[] = {
      {{"Χωρίς~θέσεις", "δεύτερη"}, {"Χωρίς θέσεις", "δεύτερη"}},
      {{"@ΕΡΓΟ"}, {"Ανέγερση κτιρίου"}},
      {{"Έργο: @Εργο"}, {"Έργο: Ανέγερση κτιρίου"}},
      // "!" pads the value to its field; without it a short value shortens the line.
      {{"@ΕΡΓΟ" + blanks20 + "!|"}, {"Ανέγερση κτιρίου" + QString(10, u' ') + "|"}},
      {{"@ΕΡΓΟ" + blanks20 + "|"}, {"Ανέγερση κτιρίου|"}},
      // "%" gives the value its own width and goes.
      {{"<@ΕΡΓΟ>%, τέλος"}, {"Ανέγερση κτιρίου, τέλος"}},
      // "#" centres this and every later placeholder.
      {{"@ΕΡΓΟ" + blanks20 + "#|", "@ΕΡΓΟ" + blanks20 + "!|"},
       {"    Ανέγερση κτιρίου      |", "     Ανέγερση κτιρίου     |"}},
      // Long values break after their last blank within the field, at its column.
      {{"Α: @ΜΑΚΡΥ      !|"}, {"Α: ένα δύο τρία |", "   τέσσερα πέντε"}},
      {{"@ΛΕΞΗ !|"}, {"Αντισει|", "σμικός "}},
      {{"<@ΕΡΓΟ> τέλος"}, {"Ανέγερσητέλος", " κτιρίου"}},
      // A text of two lines, and a text that refers to another.
      {{"Α: @ΔΥΟ"}, {"Α: Γραμμή 1", "   Γραμμή 2"}},
      {{"@ΑΛΛΟ"}, {"Ανέγερση κτιρίου"}},
      // Named values: the key matches whole, never as the beginning of another.
      {{"@[ΟΝΟΜΑ]"}, {"Παπαδόπουλος"}},
      {{"Α@[ΟΝΟΜ]  Β"}, {"ΑΒ"}},
      {{"ΑΦΜ:@[ΑΦΜ] !τέλος"}, {"ΑΦΜ: 123τέλος"}},
      // Dates.
      {{"@DATE"}, {day + "/" + month + "/" + year}},
      {{"@date-"}, {day + "-" + month + "-" + year}},
      {{"@DATEF"}, {day + " " + QString::fromUtf8(kGenitive[today.month() - 1]) + " " + year}},
      // A missing text keeps the columns after it in place.
      {{"Α @ΚΑΝΕΝΑ Β"}, {"Α         Β"}},
      // The whole-line form takes the rest of the line, however long.
      {{"Α @ΕΡΓΟ" + QString(300, u' ')}, {"Α Ανέγερση κτιρίου"}},
  };
  // A texts module for work 1; ExpandText rewrites each case's lines in place.
  auto* dm = CreateComponent<TDmKeimena>(nullptr, 1);
  for (const auto& c : cases) {
    QStringList lines = c.Text;
    dm->ExpandText(1, lines);
    EXPECT_EQ(lines, c.Expanded) << c.Text.join(u'|').toStdString();
  }
  dm->Free();
}

// The four texts refer to themselves directly or through each other. GetText still returns true
// for each, and an "@" left in the result shows that expansion stopped without replacing every
// placeholder.
TEST_P(KeimenaTest, ExpansionOfTextsThatReferToThemselvesEnds) {
  AddText(1, QStringLiteral("ΕΑΥΤΟΣ"), QStringLiteral("πριν @ΕΑΥΤΟΣ μετά"));
  AddText(1, QStringLiteral("ΔΙΠΛΟ"), QStringLiteral("@ΔΙΠΛΟ\r\n@ΔΙΠΛΟ"));
  AddText(1, QStringLiteral("Α"), QStringLiteral("@Β"));
  AddText(1, QStringLiteral("Β"), QStringLiteral("x @Α"));
  for (const char* code : {"ΕΑΥΤΟΣ", "ΔΙΠΛΟ", "Α"}) {
    QStringList lines;
    ASSERT_TRUE(TDmKeimena::GetText(1, QString::fromUtf8(code), true, lines));
    EXPECT_TRUE(lines.join(u'\n').contains(u'@')) << code << ": the rest stays as written";
  }
  // Each expansion has its own allowance.
  EXPECT_EQ(Get(1, QStringLiteral("ΕΑΥΤΟΣ")).first().left(5), QStringLiteral("πριν "));
}

// With no ΤΙΤΛΟΣ text, the result is empty and the stale line is gone. Once ΤΙΤΛΟΣ exists, the
// lower-case code finds it, and @DATE takes the work's own DATE text instead of today's date.
TEST_P(KeimenaTest, ADateTextOfTheWorkTakesPrecedence) {
  AddText(1, QStringLiteral("DATE"), QStringLiteral("1 Ιανουαρίου 2000"));
  EXPECT_EQ(Get(1, QStringLiteral("ΤΙΤΛΟΣ")), QStringList());
  AddText(1, QStringLiteral("ΤΙΤΛΟΣ"), QStringLiteral("Ημερομηνία: @DATE"));
  EXPECT_EQ(Get(1, QStringLiteral("τιτλος")), QStringList{QStringLiteral("Ημερομηνία: 1 Ιανουαρίου 2000")});
}

// With idIsPreId false the id is a sheet: sheet 10 leads to work 1, and the nested @ΠΟΛΗ is
// expanded. An unknown sheet 99 makes both GetText and SaveText throw "Ergo not found".
TEST_P(KeimenaTest, GetTextBySheetAndBySource) {
  AddText(1, QStringLiteral("ΕΡΓΟ"), QStringLiteral("Σχολείο @ΠΟΛΗ"));
  AddText(1, QStringLiteral("ΠΟΛΗ"), QStringLiteral("Λάρισα"));
  EXPECT_EQ(Get(10, QStringLiteral("ΕΡΓΟ"), false), QStringList{QStringLiteral("Σχολείο Λάρισα")});
  EXPECT_EQ(ErrorOf([&] { Get(99, QStringLiteral("ΕΡΓΟ"), false); }), QStringLiteral("Ergo not found"));
  EXPECT_EQ(ErrorOf([&] { TDmKeimena::SaveText(99, QStringLiteral("ΕΡΓΟ"), 0, {}); }), QStringLiteral("Ergo not found"));

  // The first sibling's texts.
  CreateSiblingFiles(*Db(), 1);
  AddText(1, QStringLiteral("ΕΡΓΟ"), QStringLiteral("Γέφυρα"), QStringLiteral("ftext"));
  // Source 1 reads the first sibling's ftext table, so the same key and code now give its text.
  Globals->SetProjectSource(1);
  EXPECT_EQ(Get(1, QStringLiteral("ΕΡΓΟ")), QStringList{QStringLiteral("Γέφυρα")});

  // The second sibling's: kind 0 before 1 before 2.
  CreateSiblingFiles(*Db(), 2);
  Globals->SetProjectSource(2);
  // In source 2, fyptext holds several kinds under one code. With kinds 1 and 2 present, kind 1 is
  // returned; once kind 0 is added, it wins.
  AddRecord(QStringLiteral("fyptext"), {{"ProypId", 1}, {"KeimType", 1}, {"KeimCode", "ΕΡΓΟ"}, {"KeimText", "Τύπος 1"}});
  AddRecord(QStringLiteral("fyptext"), {{"ProypId", 1}, {"KeimType", 2}, {"KeimCode", "ΕΡΓΟ"}, {"KeimText", "Τύπος 2"}});
  EXPECT_EQ(Get(1, QStringLiteral("ΕΡΓΟ")), QStringList{QStringLiteral("Τύπος 1")});
  AddRecord(QStringLiteral("fyptext"), {{"ProypId", 1}, {"KeimType", 0}, {"KeimCode", "ΕΡΓΟ"}, {"KeimText", "Τύπος 0"}});
  EXPECT_EQ(Get(1, QStringLiteral("ΕΡΓΟ")), QStringList{QStringLiteral("Τύπος 0")});

  // Saving through sheet 10 stores under ProypId 1 with the code in upper case. Each line ends
  // with CR LF: two lines become "[Α]1\r\n[Β]2\r\n". The count of 4 shows the ΕΡΓΟ of kind 1 was
  // replaced, not added.
  TDmKeimena::SaveText(10, QStringLiteral("επιλογες"), 2, {QStringLiteral("[Α]1"), QStringLiteral("[Β]2")});
  TDmKeimena::SaveText(10, QStringLiteral("ΕΡΓΟ"), 1, {QStringLiteral("Νέο")});
  auto t = Table(QStringLiteral("fyptext"));
  ASSERT_TRUE(t->FindKey({1, 2, QStringLiteral("ΕΠΙΛΟΓΕΣ")}));
  EXPECT_EQ(t->FieldByName(QStringLiteral("KeimText"))->AsString(), QStringLiteral("[Α]1\r\n[Β]2\r\n"));
  ASSERT_TRUE(t->FindKey({1, 1, QStringLiteral("ΕΡΓΟ")}));
  EXPECT_EQ(t->FieldByName(QStringLiteral("KeimText"))->AsString(), QStringLiteral("Νέο\r\n"));
  EXPECT_EQ(t->RecordCount(), 4);
}

TEST_P(KeimenaTest, SaveTextAndSignatureTexts) {
  Globals->SetUserId(3);  // neither the owner nor a supervisor: storing options is no edit of texts
  // Saving twice under one code keeps only the last lines. An empty list stores an empty text with
  // no line end.
  TDmKeimena::SaveText(10, QStringLiteral("επιλογες οπλισμου"), 2, {QStringLiteral("[ΚΛΙΜΑΚΑ]50")});
  TDmKeimena::SaveText(10, QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), 0, {QStringLiteral("Ο Μηχανικός"), QString()});
  TDmKeimena::SaveText(10, QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), 0, {QStringLiteral("Ο Επιβλέπων")});
  TDmKeimena::SaveText(10, QStringLiteral("ΤΕΛΙΚΗ ΥΠΟΓΡΑΦΗ"), 0, {});
  TDmKeimena::SaveText(10, QStringLiteral("ΕΡΓΟ"), 0, {QStringLiteral("Σχολείο")});
  TDmKeimena::SaveText(10, QStringLiteral("ΑΝΥΠΟΓΡΑΦΟ"), 0, {});
  // The stored list comes in code order, each entry as code=text.
  EXPECT_EQ(StoredTexts(1), (QStringList{"ΑΝΥΠΟΓΡΑΦΟ=", "ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ=[ΚΛΙΜΑΚΑ]50\r\n", "ΕΡΓΟ=Σχολείο\r\n",
                                    "ΤΕΛΙΚΗ ΥΠΟΓΡΑΦΗ=", "ΥΠΟΓΡΑΦΕΣ=Ο Επιβλέπων\r\n"}));
  QStringList items{QStringLiteral("πρώτο")};
  // The list keeps its first entry and appends ΑΝΥΠΟΓΡΑΦΟ, ΤΕΛΙΚΗ ΥΠΟΓΡΑΦΗ and ΥΠΟΓΡΑΦΕΣ, without
  // ΕΡΓΟ or ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ. Reading ΥΠΟΓΡΑΦΕΣ back drops its trailing line end.
  TDmKeimena::ListSignatureTexts(1, items);
  EXPECT_EQ(items, (QStringList{"πρώτο", "ΑΝΥΠΟΓΡΑΦΟ", "ΤΕΛΙΚΗ ΥΠΟΓΡΑΦΗ", "ΥΠΟΓΡΑΦΕΣ"}));
  EXPECT_EQ(Get(1, QStringLiteral("ΥΠΟΓΡΑΦΕΣ")), QStringList{QStringLiteral("Ο Επιβλέπων")});
}

// The current user owns work 1. Insert under the range fills PreId 1. An empty code is refused and
// the record stays in insert. "κύριος" is stored as "ΚΎΡΙΟΣ", keeping the accent.
TEST_P(KeimenaTest, TheTextsTableRules) {
  Globals->SetUserId(7);  // the work's owner
  auto* dm = CreateComponent<TDmKeimena>(nullptr, 1);
  dm->FData->Open();
  dm->FData->SetRange({1}, {1});
  dm->FData->Insert();
  EXPECT_EQ(dm->FDataPreId->AsInteger(), 1);
  EXPECT_EQ(ErrorOf([&] { dm->FData->Post(); }), QStringLiteral("Το πεδίο \"Κωδικός\" πρέπει να έχει τιμή"));
  EXPECT_EQ(dm->FData->State(), dsInsert);
  dm->FDataKeimCode->SetAsString(QStringLiteral("κύριος"));
  dm->FData->Post();
  EXPECT_EQ(dm->FDataKeimCode->AsString(), QStringLiteral("ΚΎΡΙΟΣ"));
  dm->FData->Insert();
  // "Κύριος" becomes the same upper-case code as the stored one, so Post is refused with the
  // LoadStr message. After Cancel, one text remains.
  dm->FDataKeimCode->SetAsString(QStringLiteral("Κύριος"));
  EXPECT_EQ(ErrorOf([&] { dm->FData->Post(); }), LoadStr(65246));
  dm->FData->Cancel();
  EXPECT_EQ(StoredTexts(1), QStringList{QStringLiteral("ΚΎΡΙΟΣ=")});
  dm->Free();
}

// Work 1 belongs to user 7 and key 0 holds the defaults. The owner and a supervisor may change
// work 1; user 3 may not. The defaults are refused even to user 7 and allowed to a supervisor.
// Edit, insert and delete are each checked.
TEST_P(KeimenaTest, OnlyTheOwnerOrASupervisorChangesTexts) {
  AddText(1, QStringLiteral("ΕΡΓΟ"), QStringLiteral("Σχολείο"));
  AddText(0, QStringLiteral("ΕΡΓΟ"), QStringLiteral("Προεπιλογή"));
  const QString refused = QStringLiteral(
      "Τα κείμενα του έργου αλλάζουν μόνο από τον χρήστη που καταχώρησε το έργο ή από Supervisor.");
  const struct {
    int User;
    bool Supervisor;
    int Work;
    bool Allowed;
  } cases[] = {{7, false, 1, true}, {3, false, 1, false}, {3, true, 1, true},
               {7, false, 0, false}, {3, true, 0, true}};
  for (const auto& c : cases) {
    Globals->SetUserId(0);
    Globals->SetUserId(c.User);
    Globals->IsSupervisor = c.Supervisor;
    auto* dm = CreateComponent<TDmKeimena>(nullptr, c.Work);
    dm->FData->Open();
    dm->FData->SetRange({c.Work}, {c.Work});
    const QString where = QStringLiteral("user %1 work %2").arg(c.User).arg(c.Work);
    dm->FData->Edit();
    dm->FDataKeimText->SetAsString(QStringLiteral("αλλαγή"));
    // ErrorOf yields "<no error>" when Post throws nothing.
    EXPECT_EQ(ErrorOf([&] { dm->FData->Post(); }), c.Allowed ? QStringLiteral("<no error>") : refused)
        << where.toStdString();
    // A refused Post leaves the dataset in edit, so only then is it cancelled before the Insert.
    if (dm->FData->State() == dsEdit) dm->FData->Cancel();
    dm->FData->Insert();
    dm->FDataKeimCode->SetAsString(QStringLiteral("ΝΕΟ"));
    EXPECT_EQ(ErrorOf([&] { dm->FData->Post(); }), c.Allowed ? QStringLiteral("<no error>") : refused)
        << where.toStdString();
    if (dm->FData->State() == dsInsert) dm->FData->Cancel();
    EXPECT_EQ(ErrorOf([&] { dm->FData->Delete(); }), c.Allowed ? QStringLiteral("<no error>") : refused)
        << where.toStdString();
    dm->Free();
    // Each case ends with exactly one text under the work: refused changes leave the original, and
    // an allowed insert is matched by the delete.
    EXPECT_EQ(StoredTexts(c.Work).size(), 1) << where.toStdString();
  }
}
