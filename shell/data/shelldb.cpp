/*
 * Writes one table's counter in FAUTOINC: finds its row by key, then edits it or appends a new
 * one.
 */
#include "shell/data/shelldb.h"

#include "platform/db/table.h"

void SetAutoIncCounter(TTable& Counters, const QString& TableName, int Value, bool OnlyRaise) {
  TField* counter = Counters.FieldByName(QStringLiteral("AUTOINC"));
  if (Counters.FindKey({TableName})) {
    // With OnlyRaise, a counter of 7 asked for 5 stays 7, while one of 3 becomes 5.
    if (OnlyRaise && counter->AsInteger() >= Value) return;
    Counters.Edit();
  } else {
    Counters.Append();
    Counters.FieldByName(QStringLiteral("TABLENAME"))->SetAsString(TableName);
  }
  counter->SetAsInteger(Value);
  Counters.Post();
}
