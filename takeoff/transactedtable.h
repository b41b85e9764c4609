#pragma once
// A table whose module writes more than the record: the step it gives runs
// as the record is written, in one transaction with it, so that the step's
// changes and the record are stored together or not at all. A step that
// raises leaves everything as it was and the record in its state.

#include <functional>

#include "base/data/utables.h"

class TTransactedTable : public TEnhTable {
 public:
  using TEnhTable::TEnhTable;
  // Runs just before a new or changed record is written (the dataset still
  // in insert or edit state).
  TDataSetNotifyEvent OnWritePost;
  // Runs just before the current record is deleted.
  TDataSetNotifyEvent OnWriteDelete;

 protected:
  void InternalPost(const TRecordPtr& rec, const TRecordData* old) override;
  void InternalDelete(TRecordData& rec) override;
};
