#include "takeoff/transactionscope.h"

#include "platform/db/database.h"

TTransactionScope::TTransactionScope(TDatabase* Database)
    : FDatabase(Database), FOwn(!Database->InTransaction()) {
  if (FOwn) FDatabase->StartTransaction();
}

TTransactionScope::~TTransactionScope() {
  if (!FOwn) return;
  try {
    FDatabase->Rollback();
  } catch (...) {
    // The error that left the scope is the one to report.
  }
}

void TTransactionScope::Commit() {
  if (!FOwn) return;
  FDatabase->Commit();
  FOwn = false;
}
