/*
 * Creates the users table on the main database and makes Master's BeforeOpen open it first.
 */
#include "takeoff/userslookup.h"

#include "base/data/ddb.h"

TEnhTable* NewUsersLookup(QObject* Owner, TDataSet* Master) {
  auto* users = new TEnhTable(Owner);
  users->SetName(QStringLiteral("fUsers"));
  users->SetDatabase(DmDbMain->dbMain);
  users->SetTableName(QStringLiteral("FUSERS.DB"));
  Master->BeforeOpen = [users](TDataSet*) {
    if (!users->Active()) users->Open();
  };
  return users;
}
