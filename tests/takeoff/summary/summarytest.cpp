/*
 * Builds the data of the summary tests on top of the works fixture and reads it back as text.
 * SetUp makes 4 the current user, starts the member counter at 200, and adds two steel types with
 * four thickness records and their weights per metre. It also adds seven sheets of works 1 and 2,
 * and bar rows whose stored totals stay 999 until a calculation replaces them. Bar and text rows
 * draw their AnalId from NextAnalId, which starts at 1000 and grows by one per row. StoredTotals
 * and Members range a table to one sheet and list its rows in the table's order.
 */
#include "tests/takeoff/summary/summarytest.h"

#include "base/data/uglo.h"
#include "platform/db/clientdataset.h"
#include "takeoff/rowvariables.h"

namespace summarytest {

namespace {

// Null gives "-"; otherwise the value is printed with up to 15 significant digits, so 7.51 reads
// "7.51" and 25 reads "25".
QString NumberOrDash(const QVariant& v) { return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'g', 15); }

}  // namespace

void SummaryTest::SetUp() {
  WorksTest::SetUp();
  // A skipped base setup adds no data here either.
  if (IsSkipped()) return;
  Globals->SetUserId(4);
  Globals->SetProjectSource(0);
  // The next member key is 201, as the insertion test expects.
  AddRecord(QStringLiteral("FAUTOINC"), {{"TABLENAME", "FDRQUSUGRP"}, {"AUTOINC", 200}});
  AddRecord(QStringLiteral("FDrType"), {{"Code", 1}, {"Abbreviation", "B500C"}, {"Description", "Χάλυβας B500C"}});
  AddRecord(QStringLiteral("FDrType"), {{"Code", 2}, {"Abbreviation", "S220"}, {"Description", "Χάλυβας S220"}});
  const struct {
    int Code, Thickness;
    double Weight;
    const char* Title;
  } thicknesses[] = {{1, 8, 0.395, "Φ8"}, {1, 10, 0.617, "Φ10"}, {1, 12, 0.888, "Φ12 B500C"}, {2, 12, 0.888, "Φ12"}};
  for (const auto& t : thicknesses)
    AddRecord(QStringLiteral("FDrTypeDet"), {{"Code", t.Code},
                                             {"Thickness", t.Thickness},
                                             {"Weight", t.Weight},
                                             {"Title", QString::fromUtf8(t.Title)}});
  // Sheets 10 and 15 are summary sheets (IsAnal false); sheet 20 is detailed but belongs to work
  // 2.
  AddSheet(kSummary, kWork, QStringLiteral("Σ1"), QStringLiteral("Σύνολο κτιρίου"), false);
  AddSheet(kAdded, kWork, QStringLiteral("Α1"), QStringLiteral("Πλάκα ισογείου"), true);
  AddSheet(kSubtracted, kWork, QStringLiteral("Α2"), QStringLiteral("Αφαιρούμενα"), true);
  AddSheet(kShown, kWork, QStringLiteral("Α3"), QStringLiteral("Υποστυλώματα"), true);
  AddSheet(kOther, kWork, QStringLiteral("Β1"), QStringLiteral("Δοκοί"), true);
  AddSheet(kOtherSummary, kWork, QStringLiteral("Σ2"), QStringLiteral("Άλλο σύνολο"), false);
  AddSheet(kElsewhere, 2, QStringLiteral("Γ1"), QStringLiteral("Άλλο έργο"), true);

  AddBar(kAdded, 1, 1, 8, 2.5, 10);          // 25 m, 9,875 -> 9,88 kg
  AddTextRow(kAdded, 2, QStringLiteral("Οπλισμός πλάκας"));
  AddBar(kAdded, 3, 1, 10, 3.2, 7);          // 22,4 m, 13,8208 -> 13,82 kg
  AddBar(kAdded, 4, 2, 12, 1.15, 3, 2);      // 6,9 m, 6,1272 -> 6,13 kg
  AddBar(kSubtracted, 1, 1, 8, 1.5, 4);      // 6 m, 2,37 kg
  AddBar(kSubtracted, 2, 2, 12, 2, 1);       // 2 m, 1,776 -> 1,78 kg
  AddBar(kShown, 1, 1, 10, 4, 2);            // 8 m, 4,936 -> 4,94 kg
  AddBar(kShown, 2, 1, 12, 5, 1);            // 5 m, 4,44 kg
  // Sheet 14 is no member, so the calculation never touches this bar and its stale 999 stays.
  AddBar(kOther, 1, 1, 8, 1, 1);
}

void SummaryTest::AddSheet(int qsId, int preId, const QString& code, const QString& descr, bool isAnal) {
  AddRecord(QStringLiteral("FDrQuSu"), {{"QsId", qsId},
                                        {"ErgaKind", 0},
                                        {"PreId", preId},
                                        {"Code", code},
                                        {"Descr", descr},
                                        {"IsAnal", isAnal}});
}

// Writes a drawing row (DrawingId 5), unlike a text row. Its variables hold one TLineDraw segment
// named a under the given formula, with a written into value slots 1 and 3. A row given "a+" makes
// the calculation fail in the error test. TotalLength and TotalWeight start at 999 so that
// recalculated rows can be told apart.
void SummaryTest::AddBar(int qsId, int id, int type, int thickness, double a, int count, int identicals,
                         const QString& formula) {
  TClientDataSet vars;
  PrepareRowVariables(&vars, {{0, QStringLiteral("a"), QStringLiteral("TLineDraw")}}, formula, QString());
  vars.Edit();
  vars.FieldByName(SegmentValueFieldName(0, 1))->SetAsFloat(a);
  vars.FieldByName(SegmentValueFieldName(0, 3))->SetAsFloat(a);
  vars.Post();
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", qsId},
                                           {"AnalId", NextAnalId++},
                                           {"Id", id},
                                           {"DrawingId", 5},
                                           {"Type", type},
                                           {"Thickness", thickness},
                                           {"Count", count},
                                           {"Identicals", identicals},
                                           {"TotalLength", 999.0},
                                           {"TotalWeight", 999.0},
                                           {"UserValues", 0},
                                           {"Variables", SaveRowVariables(&vars)}});
}

// With no DrawingId, type, thickness or totals, the breakdown lists this row as an entry of its
// own with zeros.
void SummaryTest::AddTextRow(int qsId, int id, const QString& text) {
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", qsId}, {"AnalId", NextAnalId++}, {"Id", id}, {"Description", text}});
}

// Every member goes to kSummary with user 4; a negative sign stores null, which GetMemberList
// gives as 0.
void SummaryTest::AddMember(int analId, int usedQsId, int sign) {
  AddRecord(QStringLiteral("FDrQuSuGrp"), {{"QsId", kSummary},
                                           {"AnalId", analId},
                                           {"UsedQsId", usedQsId},
                                           {"Sign", sign < 0 ? QVariant() : QVariant(sign)},
                                           {"UserId", 4}});
}

void SummaryTest::AddStandardMembers() {
  AddMember(101, kAdded, 0);
  AddMember(102, kSubtracted, 1);
  AddMember(103, kShown, 2);
}

// The range is on the sheet key, so only the totals of qsId are read; null sums show as "-".
QStringList SummaryTest::StoredTotals(int qsId) {
  auto t = Table(QStringLiteral("FDrQuSuGrpCalc"));
  t->SetRange({qsId}, {qsId});
  QStringList out;
  for (t->First(); !t->Eof(); t->Next())
    out << QStringLiteral("%1/%2: %3, %4")
               .arg(t->FieldByName(QStringLiteral("Type"))->AsString(),
                    t->FieldByName(QStringLiteral("Thickness"))->AsString(),
                    NumberOrDash(t->FieldByName(QStringLiteral("Length"))->Value()),
                    NumberOrDash(t->FieldByName(QStringLiteral("Weight"))->Value()));
  return out;
}

// Ranged the same way; each row reads as AnalId, UsedQsId and Sign, for example "101:11:0".
QStringList SummaryTest::Members(int qsId) {
  auto t = Table(QStringLiteral("FDrQuSuGrp"));
  t->SetRange({qsId}, {qsId});
  QStringList out;
  for (t->First(); !t->Eof(); t->Next())
    out << QStringLiteral("%1:%2:%3")
               .arg(t->FieldByName(QStringLiteral("AnalId"))->AsString(),
                    t->FieldByName(QStringLiteral("UsedQsId"))->AsString(),
                    t->FieldByName(QStringLiteral("Sign"))->AsString());
  return out;
}

}  // namespace summarytest
