/*
 * Builds the works modules on the main database: the program's own works with their fields,
 * defaults and write rules, and the read-only works of the two sibling programs. Each module keeps
 * its records in the transacted FData that the base constructor makes. Writing a new own work
 * copies the default texts through TDmKeimena, and deleting one first counts the work's sheets in
 * FDrQuSu and then deletes its texts.
 */
#include "takeoff/dmerga.h"

#include <QDate>

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "platform/core/exceptions.h"
#include "takeoff/dmkeimena.h"
#include "takeoff/userslookup.h"

TDmBasicErga::TDmBasicErga(QObject* Owner) : TDataModule(Owner) {
  FData = new TTransactedTable(this);
  FData->SetName(QStringLiteral("FData"));
  FData->SetDatabase(DmDbMain->dbMain);
  // Numbering on insert stays off here; only the own works turn it on, after making PreId the
  // auto-increment field.
  FData->SetAutoIncrementOnInsert(false);
}

TDmBasicErga::~TDmBasicErga() = default;

// ---- own works ----

TDmLocalErga::TDmLocalErga(QObject* Owner) : TDmBasicErga(Owner) {
  setObjectName(QStringLiteral("DmLocalErga"));
  fUsers = NewUsersLookup(this, FData);
  FData->SetTableName(QStringLiteral("FQsErg.DB"));
  FData->SetIndexName(QStringLiteral("IPreDescr"));
  FDataPreId = NewField<TIntegerField>(FData, QStringLiteral("PreId"));
  FDataPreId->SetDisplayLabel(QStringLiteral("Κωδικός"));
  FDataPreDescr = NewField<TStringField>(FData, QStringLiteral("PreDescr"), 40);
  FDataPreDescr->SetDisplayLabel(QStringLiteral("Περιγραφή Εργου"));
  // The user's name is found by looking the row's UserId up as UsrId in the users lookup.
  FDataluUsrName = NewLookupField<TStringField>(FData, QStringLiteral("luUsrName"), fUsers, QStringLiteral("UserId"),
                                                QStringLiteral("UsrId"), QStringLiteral("UsrName"), 30);
  FDataluUsrName->SetDisplayLabel(QStringLiteral("Χρήστης"));
  FDataPreDate = NewField<TDateField>(FData, QStringLiteral("PreDate"));
  FDataPreDate->SetDisplayLabel(QStringLiteral("Ημερομηνία Καταχώρησης"));
  FDataUserId = NewField<TIntegerField>(FData, QStringLiteral("UserId"));
  FDataUserId->SetDisplayLabel(QStringLiteral("Χρήστης"));
  FData->SetAutoIncrement(FDataPreId);
  FData->SetAutoIncrementOnInsert(true);
  FData->SetAutoCalcFields(false);
  SetDateFieldFormat(FDataPreDate);

  FData->OnNewRecord = [this](TDataSet* ds) { FDataNewRecord(ds); };
  FData->BeforePost = [this](TDataSet* ds) { FDataBeforePost(ds); };
  // The text copy and the delete check hang on the write events, so each runs within the write of
  // the work itself.
  FData->OnWritePost = [this](TDataSet* ds) { FDataWriteNewWork(ds); };
  FData->OnWriteDelete = [this](TDataSet* ds) { FDataBeforeDelete(ds); };
}

TDmLocalErga::~TDmLocalErga() = default;

void TDmLocalErga::FDataNewRecord(TDataSet*) {
  // Without Globals a new work belongs to user 0; its date is today at midnight.
  FDataUserId->SetAsInteger(Globals ? Globals->UserId() : 0);
  FDataPreDate->SetAsDateTime(QDateTime(QDate::currentDate(), QTime()));
}

void TDmLocalErga::FDataBeforePost(TDataSet* DataSet) {
  // A new work carries the day it was first posted, whatever was typed.
  if (DataSet->State() == dsInsert) FDataPreDate->SetAsDateTime(QDateTime(QDate::currentDate(), QTime()));
  RequireFieldValue(FDataPreDescr);
}

void TDmLocalErga::FDataWriteNewWork(TDataSet* DataSet) {
  if (DataSet->State() == dsInsert) TDmKeimena::CopyDefaultTexts(FDataPreId->AsInteger());
}

void TDmLocalErga::FDataBeforeDelete(TDataSet*) {
  auto query = DmDbMain->dbMain->NewQuery();
  // Only sheets of ErgaKind 0 count; a single one refuses the delete with message 65196 before any
  // text is removed.
  query->SetSQLText(QStringLiteral("Select count(*) from FDrQuSu where ErgaKind=:ErgaKind and PreId=:PreId"));
  query->ParamByName(QStringLiteral("ErgaKind")).SetAsInteger(0);
  query->ParamByName(QStringLiteral("PreId")).SetAsInteger(FDataPreId->AsInteger());
  query->Open();
  if (query->Fields(0)->AsInteger() > 0) throw Exception(LoadStr(65196));
  TDmKeimena::DeleteWorkTexts(FDataPreId->AsInteger());
}

// ---- the sibling programs' works ----

TDmSiblingErga::TDmSiblingErga(QObject* Owner, const QString& TableName) : TDmBasicErga(Owner) {
  FData->SetTableName(TableName);
  FData->SetReadOnly(true);
  FData->AfterOpen = [this](TDataSet* ds) { FDataAfterOpen(ds); };
}

// Runs on every open, as the fields exist only then: the labels come from messages 65197 and
// 65198, and a table lacking Flags is shown unfiltered.
void TDmSiblingErga::FDataAfterOpen(TDataSet* DataSet) {
  DataSet->FieldByName(QStringLiteral("PreDescr"))->SetDisplayLabel(LoadStr(65197));
  TField* date = DataSet->FieldByName(QStringLiteral("PreDate"));
  date->SetDisplayLabel(LoadStr(65198));
  SetDateFieldFormat(date);
  if (DataSet->FindField(QStringLiteral("Flags"))) {
    DataSet->SetFilter(QStringLiteral("Flags=0"));
    DataSet->SetFiltered(true);
  }
}

TDmVelunorErga::TDmVelunorErga(QObject* Owner) : TDmSiblingErga(Owner, QStringLiteral("Fprerg.DB")) {
  setObjectName(QStringLiteral("DmVelunorErga"));
}

TDmSorbelanErga::TDmSorbelanErga(QObject* Owner) : TDmSiblingErga(Owner, QStringLiteral("Fyperg.DB")) {
  setObjectName(QStringLiteral("DmSorbelanErga"));
}
