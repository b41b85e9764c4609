#pragma once
// The thicknesses of a steel type ("Πάχοι τύπου %s"), from which the sheet
// editor takes the thickness of its current row.

#include "base/forms/fbasic.h"

class TButton;
class TDBNavigator;
class TDmTypes;
class TEnhDBGrid;
class TEnhDataSource;

class TFrmSelectTypeDet : public TFrmBasic {
  Q_OBJECT
 public:
  // A type that does not exist stops the construction silently (EAbort).
  TFrmSelectTypeDet(QObject* Owner, int TypeCode, const QVariant& Thickness);

  TDmTypes* DmTypes;
  TEnhDataSource* dsDrTypeDet;
  TEnhDBGrid* dgrDrTypeDet;
  TDBNavigator* DBNavigator1;
  TAction* actSelect;
  TButton* Button1;
  TButton* Button2;

  // The thickness of the chosen record.
  QVariant ChosenThickness() const;

 private:
  int FTypeCode;
};

// Lets the user pick a thickness of the type; true with Thickness set on
// "Επιλογή", false with Thickness left alone otherwise.
bool ShowSelectThickness(QObject* Owner, int TypeCode, QVariant& Thickness);
