/*
 * When a step is set, a post or delete runs the step and then the inherited write inside a
 * transaction scope, and commits only if both return; an exception skips Commit.
 */
#include "takeoff/transactedtable.h"

#include "takeoff/transactionscope.h"

void TTransactedTable::InternalPost(const TRecordPtr& rec, const TRecordData* old) {
  if (!OnWritePost) return TEnhTable::InternalPost(rec, old);
  TTransactionScope scope(Database());
  OnWritePost(this);
  TEnhTable::InternalPost(rec, old);
  scope.Commit();
}

void TTransactedTable::InternalDelete(TRecordData& rec) {
  if (!OnWriteDelete) return TEnhTable::InternalDelete(rec);
  TTransactionScope scope(Database());
  OnWriteDelete(this);
  TEnhTable::InternalDelete(rec);
  scope.Commit();
}
