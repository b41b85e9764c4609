#pragma once
// The works of the three works sources: the program's own works
// (FQsErg.DB, TDmLocalErga) with their rules, and the sibling programs'
// works (Fprerg.DB, Fyperg.DB), which this system only reads. Every user of
// a works module holds it as TDmBasicErga and uses its FData.

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"
#include "takeoff/transactedtable.h"

class TDmBasicErga : public TDataModule {
  Q_OBJECT
 public:
  explicit TDmBasicErga(QObject* Owner);
  ~TDmBasicErga() override;
  TTransactedTable* FData;
};

// The own works. A new work is numbered as soon as it is inserted and gets
// a copy of the default texts (those of work 0) as it is first written; a
// work that has sheets cannot be deleted, one without is deleted with its
// texts. Each of the two is one transaction.
class TDmLocalErga : public TDmBasicErga {
  Q_OBJECT
 public:
  explicit TDmLocalErga(QObject* Owner);
  ~TDmLocalErga() override;

  TIntegerField* FDataPreId;
  TStringField* FDataPreDescr;
  TStringField* FDataluUsrName;
  TDateField* FDataPreDate;
  TIntegerField* FDataUserId;
  TEnhTable* fUsers;

  void FDataNewRecord(TDataSet* DataSet);
  void FDataBeforePost(TDataSet* DataSet);
  // Run as the work is deleted, in one transaction with the delete.
  void FDataBeforeDelete(TDataSet* DataSet);

 private:
  // Run as a new work is first written, in one transaction with it.
  void FDataWriteNewWork(TDataSet* DataSet);
};

// The works of a sibling program, read only; a works table with a field
// Flags holds works in its records with Flags 0 only.
class TDmSiblingErga : public TDmBasicErga {
  Q_OBJECT
 public:
  TDmSiblingErga(QObject* Owner, const QString& TableName);
  void FDataAfterOpen(TDataSet* DataSet);
};

class TDmVelunorErga : public TDmSiblingErga {
  Q_OBJECT
 public:
  explicit TDmVelunorErga(QObject* Owner);
};

class TDmSorbelanErga : public TDmSiblingErga {
  Q_OBJECT
 public:
  explicit TDmSorbelanErga(QObject* Owner);
};
