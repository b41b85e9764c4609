#pragma once
// The window in which the user keeps the catalogue of steel types and the
// thicknesses of each type (the rules are the data module's). The
// navigator serves the grid that has the focus.

#include "base/controls/uedbgrid.h"
#include "base/data/utables.h"
#include "base/forms/fbasic.h"
#include "platform/vcl/dbctrls.h"

class TDmTypes;

class TFrmTypes : public TFrmBasic {
  Q_OBJECT
 public:
  explicit TFrmTypes(QObject* Owner);

  TDBNavigator* DBNavigator1;
  TEnhDBGrid* EnhDBGrid1;  // types
  TEnhDBGrid* EnhDBGrid2;  // thicknesses of the current type
  TEnhDataSource* dsFDrType;
  TEnhDataSource* dsFDrTypeDet;
  TDmTypes* DmTypes() const { return FDmTypes; }

  void DBGridEnter(QObject* Sender);

 protected:
  void GetIniSection(QString& Section) override;

 private:
  TDmTypes* FDmTypes;
};
