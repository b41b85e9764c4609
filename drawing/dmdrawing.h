#pragma once
// The library of bar shapes in the database: the drawings (FDrawing.DB, one
// record per drawing with its document and its thumbnail), and the groups
// and their members through which the picker filters them. The designer,
// its save-as dialog and each drawing picker own one; the owner opens
// fDrawing itself (read-write or read-only).
//
// The module runs without windows. Its owner reaches in through hooks:
// OnThumbnailRequest, asked synchronously as each drawing is posted to fill
// or clear the Image field with the thumbnail of the drawing it shows (only
// the designer sets it; otherwise the field stays as it is), and
// CurrentRowDrawing, by which the picker beside the sheet editor has the
// editor's current row's drawing shown whatever the group filter.

#include <QSet>
#include <QVariant>
#include <functional>

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"

class TDmDrawing : public TDataModule {
  Q_OBJECT
 public:
  explicit TDmDrawing(QObject* Owner);
  ~TDmDrawing() override;

  TEnhTable* fDrawing;
  TIntegerField* fDrawingID;
  TStringField* fDrawingDescription;
  TIntegerField* fDrawingUserId;
  TIntegerField* fDrawingGroupId;
  TMemoField* fDrawingData;
  TGraphicField* fDrawingImage;
  TEnhTable* FDrGroup;
  TEnhDataSource* dsFDrGroup;
  TEnhTable* FDrRel;

  std::function<void(TField* Image)> OnThumbnailRequest;
  // The DrawingId of the sheet editor's current row (0: none).
  std::function<int()> CurrentRowDrawing;

  // A null group shows every drawing; a group shows its members (read
  // anew at each call).
  void SetGroupFilter(const QVariant& Group);
  const QVariant& GroupFilter() const { return FGroup; }

  void fDrawingNewRecord(TDataSet* DataSet);
  void fDrawingBeforePost(TDataSet* DataSet);
  void fDrawingFilterRecord(TDataSet* DataSet, bool& Accept);

 private:
  QVariant FGroup;
  QSet<int> FMembers;  // the drawings of the filter's group
};
