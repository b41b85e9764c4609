#pragma once
// The measurement sheets (FDrQuSu.DB) with their rules: a code unique within
// its work, no change between detailed and summary once a sheet has rows or
// members, a detailed sheet's rows deleted with it (one transaction), the
// print parameters, and the lock of the sheet a user is processing: a
// second cursor held in edit state, whose record lock keeps every other
// program (and cursor) from editing or deleting the sheet until it is
// released.

#include <memory>

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"
#include "takeoff/transactedtable.h"

class TDmQuSU : public TDataModule {
  Q_OBJECT
 public:
  explicit TDmQuSU(QObject* Owner);
  ~TDmQuSU() override;

  TTransactedTable* fDrQuSu;
  TIntegerField* fDrQuSuQsId;
  TSmallintField* fDrQuSuErgaKind;
  TIntegerField* fDrQuSuPreId;
  TStringField* fDrQuSuCode;
  TStringField* fDrQuSuDescr;
  TDateField* fDrQuSuDateProcessed;
  TIntegerField* fDrQuSuUserId;
  TMemoField* fDrQuSuPrnTitle;
  TStringField* fDrQuSuUserName;
  TStringField* fDrQuSuPrnParams;
  TBooleanField* fDrQuSuIsAnal;
  TBooleanField* fDrQuSuRecalcNeeded;
  TEnhTable* fUsers;

  // Locks the current sheet and gives the locked cursor, which the sheet's
  // editor or print dialog reads and writes; raises the lock error when
  // another holds the sheet (no lock is then held).
  TEnhTable* LockQs();
  // Writes the locked sheet and releases it; Processed: the sheet was
  // processed today, and a detailed sheet is recalculated.
  void UnlockQs(bool Processed);
  bool HasLock() const { return FLock != nullptr; }
  // Raises, in Greek and naming the user who took it when known, when the
  // lock of a sheet (the cursor LockQs gave) was lost while the connection
  // to the office server was away, or came back over a sheet another user
  // changed meanwhile (its record, or a row `Rows` read): nothing of the
  // sheet is written then. A sheet the program's own former connection
  // still holds is told so, to be tried again shortly.
  static void CheckSheetLock(TDataSet* Lock, TDataSet* Rows = nullptr);
  // Stores a summary sheet's print parameters through the lock.
  void SetPrnParams(const QString& Text);
  // The current sheet's print parameters into Globals->PrintParams.
  void LoadPrnParams();

  void fDrQuSuNewRecord(TDataSet* DataSet);
  void fDrQuSuAfterInsert(TDataSet* DataSet);
  void fDrQuSuAfterEdit(TDataSet* DataSet);
  void fDrQuSuBeforePost(TDataSet* DataSet);
  // Run as the sheet is deleted, in one transaction with the delete.
  void fDrQuSuBeforeDelete(TDataSet* DataSet);
  void fDrQuSuIsAnalValidate(TField* Sender);

 private:
  // Why the sheet of a lock cursor is lost (see CheckSheetLock); empty when it is not.
  static QString SheetLost(TDataSet* Lock, TDataSet* Rows);
  std::unique_ptr<TEnhTable> FLock;
};
