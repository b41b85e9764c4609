#include "shell/data/shelldb.h"

#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

void RunInTransaction(TDatabase& Database, const std::function<void()>& Work) {
  if (Database.InTransaction()) {
    Work();
    return;
  }
  Database.StartTransaction();
  try {
    Work();
  } catch (...) {
    try {
      Database.Rollback();
    } catch (const Exception&) {
      // The first error is the one to report.
    }
    throw;
  }
  Database.Commit();
}

void SetAutoIncCounter(TTable& Counters, const QString& TableName, int Value, bool OnlyRaise) {
  TField* counter = Counters.FieldByName(QStringLiteral("AUTOINC"));
  if (Counters.FindKey({TableName})) {
    if (OnlyRaise && counter->AsInteger() >= Value) return;
    Counters.Edit();
  } else {
    Counters.Append();
    Counters.FieldByName(QStringLiteral("TABLENAME"))->SetAsString(TableName);
  }
  counter->SetAsInteger(Value);
  Counters.Post();
}
