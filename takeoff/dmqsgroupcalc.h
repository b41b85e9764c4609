#pragma once
// The totals of one summary sheet: the signed sums of its member sheets'
// bar rows per steel type and thickness. Calculate recalculates every row
// of every member and stores the unrounded sums as the sheet's totals
// (FDrQuSuGrpCalc.DB, which only it writes); BuildAnalData makes, for the
// print, a breakdown per member sheet, type and thickness from the rows'
// stored totals, rounded to 2 decimals at every step.
//
// A sign is read on its low 8 bits: 0 adds, 1 subtracts, anything else
// only lets the member's types and thicknesses appear.

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"
#include "takeoff/dmanal.h"

class TDmQsGroupCalc : public TDataModule {
  Q_OBJECT
 public:
  // The totals of summary sheet QsId, opened and limited to it.
  TDmQsGroupCalc(QObject* Owner, int QsId);
  ~TDmQsGroupCalc() override;

  int QsId() const { return FQsId; }

  TEnhTable* fDrQuSuGrpCalc;
  TIntegerField* fDrQuSuGrpCalcQsId;
  TIntegerField* fDrQuSuGrpCalcType;
  TIntegerField* fDrQuSuGrpCalcThickness;
  TFloatField* fDrQuSuGrpCalcWeight;
  TFloatField* fDrQuSuGrpCalcLength;
  TStringField* fDrQuSuGrpCalcluType;
  TStringField* fDrQuSuGrpCalcluThickness;
  TEnhTable* fDrType;
  TEnhTable* fDrTypeDet;
  // The breakdown: UsedQsId, Type, Thickness, Weight, Length.
  TEnhClientDataset* cdsAnalData;
  TEnhTable* fDrQuSuAna;
  TEnhTable* fDrQuSuGrp;
  TEnhTable* fDrQuSu;

  // Replaces the stored totals with those of the members (GetMemberList of
  // the members module). A row that fails stops with message 65173 and
  // leaves the stored totals as they were; the member rows recalculated
  // before it stay stored.
  void Calculate(const TSheetSignList& MemberList);
  // Fills cdsAnalData (index IdxPrimary: UsedQsId, Type, Thickness).
  void BuildAnalData();

  void fDrQuSuGrpCalcNewRecord(TDataSet* DataSet);

 private:
  void CreateAnalData();
  int FQsId;
};

// The sign as the totals read it: its low 8 bits.
inline int MemberSign(int StoredSign) { return StoredSign & 0xFF; }
