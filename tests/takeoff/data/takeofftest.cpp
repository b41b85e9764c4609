/*
 * Helpers shared by the takeoff tests. They add bar types with their weights by thickness and read
 * one sheet's column in row order. They can also open a second session on a sheet, with its
 * FDrQuSu row held in edit, to act as another program. Two helpers interfere with the database:
 * one ends this test's server connection, the other restarts the server, before the other session
 * works. RowsTest resets TDmAnal's remembered type and thickness for each test and starts the
 * FDrQuSuAna counter at 100.
 */
#include "tests/takeoff/data/takeofftest.h"

#include "takeoff/dmanal.h"
#include "platform/db/driver.h"
#include "tests/common/pgtestserver.h"
#include "tests/common/teststore.h"

namespace takeofftest {

void TakeoffTest::AddType(int code, const QString& abbreviation, const QList<std::pair<int, double>>& thicknesses) {
  AddRecord(QStringLiteral("FDrType"), {{"Code", code}, {"Abbreviation", abbreviation}});
  // One FDrTypeDet row per thickness, each with its weight per unit for the code.
  for (const auto& [thickness, weight] : thicknesses)
    AddRecord(QStringLiteral("FDrTypeDet"), {{"Code", code}, {"Thickness", thickness}, {"Weight", weight}});
}

QVariantList TakeoffTest::SheetColumn(int qsId, const QString& field) {
  auto t = Table(QStringLiteral("FDrQuSuAna"));
  // The range on the IId index limits the table to one QsId and reads it in that index's order.
  t->SetIndexName(QStringLiteral("IId"));
  t->SetRange({qsId}, {qsId});
  QVariantList values;
  for (t->First(); !t->Eof(); t->Next()) values << t->FieldByName(field)->Value();
  return values;
}

std::unique_ptr<TakeoffTest::TOtherProgram> TakeoffTest::OtherProgramOnSheet(int qsId, const QString& user) {
  auto other = std::make_unique<TOtherProgram>();
  other->Session.SetUserName(user);
  other->Db = std::make_unique<TDatabase>(nullptr, &other->Session);
  other->Db->SetDatabaseName(QStringLiteral("other%1").arg(qsId));
  testsupport::TTestStore::Connect(*other->Db, Store());
  other->Sheets = std::make_unique<TTable>();
  other->Sheets->SetDatabase(other->Db.get());
  other->Sheets->SetTableName(QStringLiteral("FDrQuSu"));
  other->Sheets->Open();
  if (!other->Sheets->Locate(QStringLiteral("QsId"), qsId)) throw std::runtime_error("no such sheet");
  // The sheet row is left in edit for as long as the returned object lives.
  other->Sheets->Edit();
  return other;
}

std::unique_ptr<TakeoffTest::TOtherProgram> TakeoffTest::TakeSheetMeanwhile(int qsId, const QString& user) {
  // The connection's backend id is the number after the first three characters of the session id.
  const qint64 pid = Db()->Locks().SessionId().mid(3).toLongLong();
  testsupport::TPgTestServer* server = Server();
  if (!server) throw std::runtime_error("no test server");
  // PostgreSQL's pg_terminate_backend ends this test's connection, waiting up to 5000 ms, before
  // the other session takes the sheet.
  server->Exec(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pid));
  return OtherProgramOnSheet(qsId, user);
}

void TakeoffTest::ChangeSheetWhileRestarted(int qsId, const QString& user,
                                            const std::function<void(TTable& rows)>& change) {
  if (!Server()) throw std::runtime_error("no test server");
  // The restart drops every connection, including this test's, before the other session connects.
  Server()->Restart();
  const std::unique_ptr<TOtherProgram> other = OtherProgramOnSheet(qsId, user);
  TTable rows;
  rows.SetDatabase(other->Db.get());
  rows.SetTableName(QStringLiteral("FDrQuSuAna"));
  rows.Open();
  change(rows);
  // Cancel leaves the FDrQuSu row unwritten; only the row changes made in change are stored.
  other->Sheets->Cancel();
}

void TakeoffTest::ChangeSheetRowWhileRestarted(int qsId, int analId, const QString& user, const QString& description) {
  ChangeSheetWhileRestarted(qsId, user, [&](TTable& rows) {
    if (!rows.Locate(QStringLiteral("AnalId"), analId)) throw std::runtime_error("no such row");
    rows.Edit();
    rows.FieldByName(QStringLiteral("Description"))->SetAsString(description);
    rows.Post();
  });
}

void RowsTest::SetUp() {
  TakeoffTest::SetUp();
  if (IsSkipped()) return;
  // Static values, reset so that a test does not inherit the type or thickness a previous test
  // left.
  TDmAnal::LastType = 0;
  TDmAnal::LastThickness = 0;
  // The counter starts at 100, so the first pasted rows get AnalIds 101, 102 and 103.
  AddRecord(QStringLiteral("FAUTOINC"), {{"TABLENAME", "FDRQUSUANA"}, {"AUTOINC", 100}});
}

}  // namespace takeofftest
