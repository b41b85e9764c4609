#pragma once
// The drawing groups (FDrGroup.db) and their members (FDrRel.db) as the
// groups window keeps them: both numbered on insert; a member is changed
// only under its group, which goes into edit state while the member is
// being changed; a drawing is a member of a group once; a group with
// members is not deleted.

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"

// The groups in name order (FDrGroup) with their data source, and the
// members of the current group (FDrRel, its detail by GrId), owned by Owner.
void NewGroupTables(QObject* Owner, TEnhTable*& Groups, TEnhDataSource*& GroupSource, TEnhTable*& Members);

class TDmDrawingGroup : public TDataModule {
  Q_OBJECT
 public:
  explicit TDmDrawingGroup(QObject* Owner);
  ~TDmDrawingGroup() override;

  TEnhTable* FDrGroup;
  TIntegerField* FDrGroupGrId;
  TStringField* FDrGroupDescription;
  TEnhDataSource* dsFDrGroup;
  TEnhTable* FDrRel;
  TIntegerField* FDrRelRelId;
  TIntegerField* FDrRelGrId;
  TIntegerField* FDrRelDrId;
  TIntegerField* FDrRelluId;
  TStringField* FDrRelluDrawing;
  TEnhTable* FDrawing;

  void FDrGroupBeforeDelete(TDataSet* DataSet);
  // Before a member is inserted, edited or deleted.
  void FDrRelBeforeChange(TDataSet* DataSet);
  void FDrRelBeforePost(TDataSet* DataSet);
  // After a member is posted, deleted or given up.
  void FDrRelAfterChange(TDataSet* DataSet);
};
