#include "shell/data/filecheck.h"

#include <QFileInfo>

#include "base/kernel/messages.h"
#include "platform/core/format.h"
#include "platform/db/database.h"
#include "platform/db/driver.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "shell/data/initialdata.h"
#include "takeoff/transactionscope.h"

namespace {

constexpr int kCodeWidth = 20;
const QString kWideSheets = QStringLiteral("_FDRQUSU_.DB");
const QString kOldSheets = QStringLiteral("_FDRQUSU_OLD.DB");

// A closed table on a data file of the catalogue.
void PointAt(TTable& Table, TDatabase& Database, TDataFile File) {
  Table.SetDatabase(&Database);
  Table.SetTableName(DataFileDef(File).Info.FileName);
}

// Reads a file's definitions; an error becomes message 65165 naming the file.
void Examine(TTable& Table, TDataFile File) {
  try {
    Table.FieldDefs().Update();
  } catch (const Exception& e) {
    const TDataFileInfo& info = DataFileDef(File).Info;
    throw Exception(Format(LoadStr(65165), {info.Description, info.FileName, e.Message()}));
  }
}

}  // namespace

TDataFileCheck::TDataFileCheck(TDatabase& Database, bool IsSupervisor)
    : FDatabase(Database), FIsSupervisor(IsSupervisor) {}

void TDataFileCheck::Notify(int MessageId) {
  if (OnNotify) OnNotify(LoadStr(MessageId));
}

int TDataFileCheck::Run() {
  Notify(65162);
  int result = CheckMissingFiles();
  if (result == 1) CheckServerNumbering();
  if (result == 1) result = CheckNewFields();
  if (result == 1) result = CheckCodeWidth();
  return result;
}

int TDataFileCheck::ConfirmConversion() {
  if (FConversionConfirmed) return 1;
  const int answer = OnConfirm ? OnConfirm(FIsSupervisor ? 1 : 0) : 2;
  if (answer != 1) return 2;
  FConversionConfirmed = true;
  Notify(65163);
  return 1;
}

bool TDataFileCheck::HasField(TDataFile File, const QString& FieldName) {
  TTable table;
  PointAt(table, FDatabase, File);
  Examine(table, File);
  return table.FieldDefs().IndexOf(FieldName) >= 0;
}

int TDataFileCheck::CheckMissingFiles() {
  QList<TDataFile> missing;
  for (int i = 0; i < kDataFileCount; ++i)
    if (!FDatabase.TableExists(DataFileDef(TDataFile(i)).Info.FileName)) missing << TDataFile(i);
  if (missing.isEmpty()) return 1;
  if (ConfirmConversion() != 1) return 2;
  for (TDataFile f : missing) CreateDataFileWithData(FDatabase, f);
  return 1;
}

void TDataFileCheck::CheckServerNumbering() { FDatabase.Driver().PrepareNumbering(); }

void TDataFileCheck::AddFields(TDataFile File, const QStringList& Fields, const QVariantList& Fill) {
  const TDataFileDef& def = DataFileDef(File);
  TTransactionScope transaction(&FDatabase);
  TTable table;
  PointAt(table, FDatabase, File);
  for (qsizetype i = 0; i < Fields.size(); ++i) {
    const auto f = std::find_if(def.Fields.begin(), def.Fields.end(),
                                [&](const TFieldDef& d) { return d.Name == Fields[i]; });
    table.AddColumn(f->Name, f->DataType, f->Size);
    TQuery fill;
    fill.SetDatabase(&FDatabase);
    fill.SetSQLText(QStringLiteral("update \"%1\" set %2 = :Value").arg(def.Info.FileName, f->Name));
    fill.ParamByName(QStringLiteral("Value")).SetValue(Fill[i]);
    fill.ExecSQL();
  }
  transaction.Commit();
}

int TDataFileCheck::CheckNewFields() {
  // Each field on its own: a file may have one of the two and lack the other.
  QStringList fields;
  QVariantList fill;
  // Every sheet of an older version is a detailed sheet needing no recalculation.
  if (!HasField(dfDrQuSu, QStringLiteral("IsAnal"))) {
    fields << QStringLiteral("IsAnal");
    fill << true;
  }
  if (!HasField(dfDrQuSu, QStringLiteral("RecalcNeeded"))) {
    fields << QStringLiteral("RecalcNeeded");
    fill << false;
  }
  if (!fields.isEmpty()) {
    if (ConfirmConversion() != 1) return 2;
    AddFields(dfDrQuSu, fields, fill);
  }
  // No row of an older version has user-entered totals.
  if (!HasField(dfDrQuSuAna, QStringLiteral("UserValues"))) {
    if (ConfirmConversion() != 1) return 2;
    AddFields(dfDrQuSuAna, {QStringLiteral("UserValues")}, {0});
  }
  return 1;
}

int TDataFileCheck::CheckCodeWidth() {
  TTable sheets;
  PointAt(sheets, FDatabase, dfDrQuSu);
  Examine(sheets, dfDrQuSu);
  const int code = sheets.FieldDefs().IndexOf(QStringLiteral("Code"));
  // Only a narrower field is widened: a wider one would lose text.
  if (code < 0 || sheets.FieldDefs().Items(code).Size >= kCodeWidth) return 1;
  if (ConfirmConversion() != 1) return 2;
  WidenCode(code);
  return 1;
}

void TDataFileCheck::WidenCode(int FieldIndex) {
  TTable sheets;
  PointAt(sheets, FDatabase, dfDrQuSu);
  sheets.FieldDefs().Update();
  const QString fileName = QFileInfo(sheets.FileName()).fileName();

  // The copy with the wider field and every row; the sheets stay as they
  // are until it is complete.
  TTable wide;
  wide.SetDatabase(&FDatabase);
  wide.SetTableName(kWideSheets);
  if (wide.Exists()) wide.DeleteTable();  // left by a conversion that failed
  wide.FieldDefs().Assign(sheets.FieldDefs());
  wide.FieldDefs().Items(FieldIndex).Size = kCodeWidth;
  wide.IndexDefs().Assign(sheets.IndexDefs());
  wide.CreateTable();
  try {
    // The fields by name: the store's own columns (a server's row ids) are
    // not copied, so that the copy numbers its rows itself.
    QStringList fields;
    for (const TFieldDef& f : sheets.FieldDefs().List()) fields << QStringLiteral("\"%1\"").arg(f.Name);
    const QString list = fields.join(QStringLiteral(", "));
    TQuery copy;
    copy.SetDatabase(&FDatabase);
    copy.SetSQLText(QStringLiteral("insert into \"%1\" (%2) select %2 from \"%3\"").arg(kWideSheets, list, fileName));
    copy.ExecSQL();
    // The copy takes the file's name; the old file goes last.
    TTable old;
    old.SetDatabase(&FDatabase);
    old.SetTableName(kOldSheets);
    if (old.Exists()) old.DeleteTable();
    sheets.RenameTable(kOldSheets);
    try {
      wide.RenameTable(fileName);
    } catch (...) {
      sheets.RenameTable(fileName);
      throw;
    }
  } catch (...) {
    try {
      wide.DeleteTable();
    } catch (const Exception&) {
      // The first error is the one to report; the copy goes next time.
    }
    throw;
  }
  sheets.DeleteTable();
}
