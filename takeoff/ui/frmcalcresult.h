#pragma once
// The result of recalculating a whole sheet ("Συνοπτική κατάσταση
// υπολογισμού"): total length and weight per steel type and thickness, the
// totals of the current row's type and the grand totals. It reads the
// totals stream the recalculation returns, handed over in memory.

#include <QHash>

#include "base/forms/fbasic.h"

class QGroupBox;
class TDBGroupedGrid;
class TDBNavigator;
class TEnhClientDataset;
class TEnhDataSource;
class TNumEdit;

class TFrmCalcResult : public TFrmBasic {
  Q_OBJECT
 public:
  // A result that cannot be read raises the data packet's error.
  TFrmCalcResult(QObject* Owner, const QString& Result);

  TEnhClientDataset* cdsCalc;
  TEnhDataSource* dsCalc;
  TDBGroupedGrid* grdCalc;
  TDBNavigator* DBNavigator1;
  QGroupBox* grpType;
  TNumEdit* edtTypeLength;
  TNumEdit* edtTypeWeight;
  QGroupBox* grpTotal;
  TNumEdit* edtTotalLength;
  TNumEdit* edtTotalWeight;

  void LoadResult();
  // The totals of the current type and the grand totals.
  void ShowTotals();

 private:
  QString FResult;
  QHash<int, QString> FTypeAbbreviations;
  QHash<QPair<int, int>, QString> FThicknessTitles;
};

// Shows the result of a recalculation modally with Owner as owner.
void ShowCalcResult(QObject* Owner, const QString& Result);
