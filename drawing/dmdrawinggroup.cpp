/*
 * Builds the drawing groups and their members as a master and detail pair, and enforces the groups
 * window's rules on them. NewGroupTables makes the shared table layout, which the drawing module
 * uses too; this module adds the fields, the numbering and the event hooks. Before any member
 * change, a pending group edit is posted and the group is put into edit state. The after-hooks
 * cancel that edit again when nothing in the group itself changed. Posting a member refuses a
 * drawing already in its group, and deleting a group that has any member is aborted.
 */
#include "drawing/dmdrawinggroup.h"

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/kernel/messages.h"


// Members is tied by GrId to the current record of Groups through GroupSource, so it shows only
// that group's rows; its GrId index serves the master link.
void NewGroupTables(QObject* Owner, TEnhTable*& Groups, TEnhDataSource*& GroupSource, TEnhTable*& Members) {
  Groups = NewMainTable(Owner, QStringLiteral("FDrGroup"), QStringLiteral("FDrGroup.db"));
  Groups->SetIndexName(QStringLiteral("IDescr"));
  GroupSource = new TEnhDataSource(Owner);
  GroupSource->setObjectName(QStringLiteral("dsFDrGroup"));
  GroupSource->SetDataSet(Groups);
  Members = NewMainTable(Owner, QStringLiteral("FDrRel"), QStringLiteral("FDrRel.db"));
  Members->SetIndexFieldNames(QStringLiteral("GrId"));
  Members->SetMasterFields(QStringLiteral("GrId"));
  Members->SetMasterSource(GroupSource);
}

TDmDrawingGroup::TDmDrawingGroup(QObject* Owner) : TDataModule(Owner) {
  setObjectName(QStringLiteral("DmDrawingGroup"));
  // This table serves here only as the lookup source for each member's drawing number and
  // description.
  FDrawing = NewMainTable(this, QStringLiteral("FDrawing"), QStringLiteral("FDrawing.DB"));

  NewGroupTables(this, FDrGroup, dsFDrGroup, FDrRel);
  FDrGroupGrId = NewField<TIntegerField>(FDrGroup, QStringLiteral("GrId"));
  FDrGroupGrId->SetRequired(true);
  FDrGroupDescription = NewField<TStringField>(FDrGroup, QStringLiteral("Description"), 60);
  FDrGroupDescription->SetRequired(true);
  FDrGroupDescription->SetDisplayLabel(QStringLiteral("Περιγραφή"));
  // Group and member keys are filled in on insert, so a new row has its number before it is
  // posted.
  FDrGroup->SetAutoIncrement(FDrGroupGrId);
  FDrGroup->SetAutoIncrementOnInsert(true);
  FDrGroup->BeforeDelete = [this](TDataSet* d) { FDrGroupBeforeDelete(d); };
  FDrRelRelId = NewField<TIntegerField>(FDrRel, QStringLiteral("RelId"));
  FDrRelGrId = NewField<TIntegerField>(FDrRel, QStringLiteral("GrId"));
  FDrRelDrId = NewField<TIntegerField>(FDrRel, QStringLiteral("DrId"));
  FDrRelDrId->SetRequired(true);
  FDrRelDrId->SetDisplayLabel(QStringLiteral("Σχήμα"));
  // Both lookups match the member's DrId against the drawing ID; one shows that ID, the other the
  // drawing's description.
  FDrRelluId = NewLookupField<TIntegerField>(FDrRel, QStringLiteral("luId"), FDrawing, QStringLiteral("DrId"),
                                             QStringLiteral("ID"), QStringLiteral("ID"));
  FDrRelluId->SetDisplayLabel(QStringLiteral("Αριθμός σχήματος"));
  FDrRelluDrawing = NewLookupField<TStringField>(FDrRel, QStringLiteral("luDrawing"), FDrawing, QStringLiteral("DrId"),
                                                 QStringLiteral("ID"), QStringLiteral("Description"), 20);
  FDrRelluDrawing->SetDisplayLabel(QStringLiteral("Σχήμα"));
  FDrRel->SetAutoIncrement(FDrRelRelId);
  FDrRel->SetAutoIncrementOnInsert(true);
  FDrRel->BeforeInsert = [this](TDataSet* d) { FDrRelBeforeChange(d); };
  FDrRel->BeforeEdit = [this](TDataSet* d) { FDrRelBeforeChange(d); };
  FDrRel->BeforeDelete = [this](TDataSet* d) { FDrRelBeforeChange(d); };
  FDrRel->BeforePost = [this](TDataSet* d) { FDrRelBeforePost(d); };
  FDrRel->AfterPost = [this](TDataSet* d) { FDrRelAfterChange(d); };
  FDrRel->AfterDelete = [this](TDataSet* d) { FDrRelAfterChange(d); };
  FDrRel->AfterCancel = [this](TDataSet* d) { FDrRelAfterChange(d); };

  // The lookup source is opened before the member table whose lookups read it.
  FDrawing->Open();
  FDrGroup->Open();
  FDrRel->Open();
}

TDmDrawingGroup::~TDmDrawingGroup() {
  // The groups table goes before its members: a member closed after it
  // must not reach it.
  FDrRel->AfterPost = nullptr;
  FDrRel->AfterDelete = nullptr;
  FDrRel->AfterCancel = nullptr;
}

// Aborts the delete without a message when any stored member row carries the group's GrId. The
// query reads the table itself, not the detail view, and stops at the first hit.
void TDmDrawingGroup::FDrGroupBeforeDelete(TDataSet*) {
  TQuery members;
  members.SetDatabase(FDrRel->Database());
  members.SetSQLText(QStringLiteral("SELECT RelId FROM FDrRel WHERE GrId = :GrId LIMIT 1"));
  members.ParamByName(QStringLiteral("GrId")).SetValue(FDrGroupGrId->Value());
  members.Open();
  if (!members.IsEmpty()) Abort();
}

// A pending group insert or edit is posted first, so the group has its GrId before a member takes
// it. With no group at all, the member change is aborted. Otherwise the group goes into edit
// state, holding its record while the member is changed.
void TDmDrawingGroup::FDrRelBeforeChange(TDataSet*) {
  if (FDrGroup->State() == dsEdit || FDrGroup->State() == dsInsert) FDrGroup->Post();
  if (FDrGroup->IsEmpty()) Abort();
  FDrGroup->Edit();
}

// A group the user has actually edited (Modified) stays in edit state for them to post or cancel.
void TDmDrawingGroup::FDrRelAfterChange(TDataSet*) {
  // The group was put into edit state only for its member's sake: with the
  // member done, its record lock goes, or no other program could change
  // the group or its members while this window stays on it.
  if (FDrGroup->State() == dsEdit && !FDrGroup->Modified()) FDrGroup->Cancel();
}

// A new member has no RelId, so it is compared as -1, which matches no stored row; it is therefore
// checked against every row of its group, while an edited member is checked against all rows but
// its own. Example: group 2 holds drawing 7 as RelId 10; adding 7 again, or changing RelId 11 to
// drawing 7, raises the message with 7.
void TDmDrawingGroup::FDrRelBeforePost(TDataSet*) {
  // A drawing is a member of a group once, also when a member is changed.
  TQuery same;
  same.SetDatabase(FDrRel->Database());
  same.SetSQLText(QStringLiteral("SELECT RelId FROM FDrRel WHERE GrId = :GrId AND DrId = :DrId AND RelId <> :RelId LIMIT 1"));
  same.ParamByName(QStringLiteral("GrId")).SetValue(FDrRelGrId->Value());
  same.ParamByName(QStringLiteral("DrId")).SetValue(FDrRelDrId->Value());
  same.ParamByName(QStringLiteral("RelId")).SetValue(FDrRelRelId->IsNull() ? -1 : FDrRelRelId->AsInteger());
  same.Open();
  if (!same.IsEmpty()) throw Exception(LoadStr(65191), {FDrRelDrId->AsInteger()});
}
