/*
 * Builds the drawing table with its fields, plus the group and member tables, and keeps an
 * optional group filter on the drawings. SetGroupFilter reads the chosen group's member ids into a
 * set once. The filter callback then accepts a drawing that is in that set, or that is the drawing
 * CurrentRowDrawing returns. A new record takes the current user. Posting an insert refuses an ID
 * of zero or one already stored, and every post then asks OnThumbnailRequest for the image.
 */
#include "drawing/dmdrawing.h"

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "drawing/dmdrawinggroup.h"


TDmDrawing::TDmDrawing(QObject* Owner) : TDataModule(Owner) {
  setObjectName(QStringLiteral("DmDrawing"));
  fDrawing = NewMainTable(this, QStringLiteral("fDrawing"), QStringLiteral("FDrawing.db"));
  fDrawingID = NewField<TIntegerField>(fDrawing, QStringLiteral("ID"));
  fDrawingID->SetDisplayLabel(QStringLiteral("Αριθμός~σχεδίου"));
  fDrawingID->SetDisplayFormat(QStringLiteral(" #"));
  fDrawingDescription = NewField<TStringField>(fDrawing, QStringLiteral("Description"), 20);
  fDrawingDescription->SetDisplayLabel(QStringLiteral("Περιγραφή"));
  fDrawingUserId = NewField<TIntegerField>(fDrawing, QStringLiteral("UserId"));
  fDrawingUserId->SetDisplayLabel(QStringLiteral("Χρήστης"));
  fDrawingGroupId = NewField<TIntegerField>(fDrawing, QStringLiteral("GroupId"));
  fDrawingData = NewField<TMemoField>(fDrawing, QStringLiteral("Data"));
  fDrawingImage = NewField<TGraphicField>(fDrawing, QStringLiteral("Image"));
  fDrawingImage->SetDisplayLabel(QStringLiteral("Σχέδιο"));
  fDrawing->BeforePost = [this](TDataSet* d) { fDrawingBeforePost(d); };
  fDrawing->OnNewRecord = [this](TDataSet* d) { fDrawingNewRecord(d); };

  // The group and member tables are opened here, while fDrawing is left closed for the owner to
  // open.
  NewGroupTables(this, FDrGroup, dsFDrGroup, FDrRel);

  FDrGroup->Open();
  FDrRel->Open();
}

TDmDrawing::~TDmDrawing() = default;

void TDmDrawing::SetGroupFilter(const QVariant& Group) {
  // A null group turns filtering off and drops the callback, so no stale member set is consulted.
  if (Group.isNull()) {
    FGroup = QVariant();
    FMembers.clear();
    fDrawing->OnFilterRecord = nullptr;
    fDrawing->SetFiltered(false);
    return;
  }
  // The filter's own group, whichever group the group table stands on.
  FGroup = Group.toInt();
  FMembers.clear();
  // The members are read straight from the database rather than through FDrRel, which, as a detail
  // table, shows only the group current in FDrGroup.
  TQuery members;
  members.SetDatabase(FDrRel->Database());
  members.SetSQLText(QStringLiteral("SELECT DrId FROM FDrRel WHERE GrId = :GrId"));
  members.ParamByName(QStringLiteral("GrId")).SetValue(FGroup);
  members.Open();
  for (members.First(); !members.Eof(); members.Next()) FMembers.insert(members.Fields(0)->AsInteger());
  fDrawing->OnFilterRecord = [this](TDataSet* d, bool& accept) { fDrawingFilterRecord(d, accept); };
  // Filtering anew when it was on already: the members may have changed.
  if (fDrawing->Filtered()) fDrawing->SetFiltered(false);
  fDrawing->SetFiltered(true);
}

// Accepts a record whose ID is in FMembers; when the hook is set, it also accepts the current
// row's drawing. A hook result of 0 never matches. Example: members {3, 7} and current row drawing
// 5 show IDs 3, 5 and 7.
void TDmDrawing::fDrawingFilterRecord(TDataSet*, bool& Accept) {
  const int id = fDrawingID->AsInteger();
  Accept = FMembers.contains(id);
  if (!Accept && CurrentRowDrawing) {
    const int current = CurrentRowDrawing();
    Accept = current != 0 && current == id;
  }
}

// Each new drawing is stamped with the current user before any field is typed in.
void TDmDrawing::fDrawingNewRecord(TDataSet*) { fDrawingUserId->SetAsInteger(Globals->UserId()); }

// Only inserts are checked. An empty ID counts as 0, and 0 is refused without a query; a non-zero
// ID is refused when a stored record has it. The thumbnail hook runs last, so a refused insert
// never reaches it.
void TDmDrawing::fDrawingBeforePost(TDataSet* DataSet) {
  if (DataSet->State() == dsInsert) {
    const int id = fDrawingID->IsNull() ? 0 : fDrawingID->AsInteger();
    bool taken = id == 0;
    if (!taken) {
      TQuery existing;
      existing.SetDatabase(fDrawing->Database());
      existing.SetSQLText(QStringLiteral("SELECT ID FROM FDrawing WHERE ID = :ID"));
      existing.ParamByName(QStringLiteral("ID")).SetValue(id);
      existing.Open();
      taken = !existing.IsEmpty();
    }
    if (taken) throw Exception(LoadStr(65191), {id});
  }
  if (OnThumbnailRequest) OnThumbnailRequest(fDrawingImage);
}
