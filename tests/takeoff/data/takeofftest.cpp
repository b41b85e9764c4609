#include "tests/takeoff/data/takeofftest.h"

#include "takeoff/dmanal.h"

namespace takeofftest {

void TakeoffTest::AddType(int code, const QString& abbreviation, const QList<std::pair<int, double>>& thicknesses) {
  AddRecord(QStringLiteral("FDrType"), {{"Code", code}, {"Abbreviation", abbreviation}});
  for (const auto& [thickness, weight] : thicknesses)
    AddRecord(QStringLiteral("FDrTypeDet"), {{"Code", code}, {"Thickness", thickness}, {"Weight", weight}});
}

QVariantList TakeoffTest::SheetColumn(int qsId, const QString& field) {
  auto t = Table(QStringLiteral("FDrQuSuAna"));
  t->SetIndexName(QStringLiteral("IId"));
  t->SetRange({qsId}, {qsId});
  QVariantList values;
  for (t->First(); !t->Eof(); t->Next()) values << t->FieldByName(field)->Value();
  return values;
}

void RowsTest::SetUp() {
  TakeoffTest::SetUp();
  if (IsSkipped()) return;
  TDmAnal::LastType = 0;
  TDmAnal::LastThickness = 0;
  AddRecord(QStringLiteral("FAUTOINC"), {{"TABLENAME", "FDRQUSUANA"}, {"AUTOINC", 100}});
}

}  // namespace takeofftest
