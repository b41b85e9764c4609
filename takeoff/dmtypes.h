#pragma once
// The catalogue of steel types (FDrType.DB) and the thicknesses of each type
// with their weight per metre (FDrTypeDet.DB), and the rules every user of
// the catalogue goes through: a type is numbered when it is first posted;
// while one of its thicknesses is changed the type stays in edit state, so
// its record lock keeps a second program off the type; a type with
// thicknesses and a thickness used by a sheet row cannot be deleted.
//
// The thicknesses follow the current type through the module's own link
// rather than a master link: a master link would post a pending thickness
// when the type's edit is cancelled, and cancelling the type must discard it.

#include <memory>

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"

class TDmTypes : public TDataModule {
  Q_OBJECT
 public:
  explicit TDmTypes(QObject* Owner);
  ~TDmTypes() override;

  TEnhTable* fDrType;
  TIntegerField* fDrTypeCode;
  TStringField* fDrTypeAbbreviation;
  TStringField* fDrTypeDescription;
  TEnhDataSource* dsFDrType;
  TEnhTable* fDrTypeDet;
  TIntegerField* fDrTypeDetCode;
  TIntegerField* fDrTypeDetThickness;
  TFloatField* fDrTypeDetWeight;
  TStringField* fDrTypeDetTitle;

  // Puts the current type into edit state (its record lock); a type not yet
  // posted is posted first, so that it has its code. Message 65193 when
  // there is no type.
  void EnsureTypeEditing();

  void fDrTypeDetBeforeInsert(TDataSet* DataSet);
  void fDrTypeDetBeforeEdit(TDataSet* DataSet);
  void fDrTypeDetNewRecord(TDataSet* DataSet);
  void fDrTypeBeforePost(TDataSet* DataSet);
  void fDrTypeBeforeCancel(TDataSet* DataSet);
  void fDrTypeBeforeDelete(TDataSet* DataSet);
  void fDrTypeDetBeforeDelete(TDataSet* DataSet);

 private:
  class TTypeLink;
  std::unique_ptr<TTypeLink> FTypeLink;
  QVariant FTypeCode;  // the type the thicknesses are limited to
  // Limits the thicknesses to the current type.
  void FollowType();
};
