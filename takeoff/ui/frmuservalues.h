#pragma once
// The user values of a bar row ("Τιμές Χρήστη"): a check box per total of
// the sheet editor's current row marks it as entered by the user (the bits
// of UserValues), and only then can the total be typed. Marked totals
// survive the whole-sheet recalculation and the totals update.

#include "platform/vcl/forms.h"

class QCheckBox;
class QGroupBox;
class TButton;
class TDataSet;
class TDataSource;
class TDBEdit;

class TFrmUserValues : public TForm {
  Q_OBJECT
 public:
  TFrmUserValues(QObject* Owner, TDataSet* Rows);

  QGroupBox* GroupBox1;
  QCheckBox* chkTotalLength;
  TDBEdit* edtTotalLength;
  QGroupBox* GroupBox3;
  QCheckBox* chkTotalWeight;
  TDBEdit* edtTotalWeight;
  TButton* Button1;
  TDataSource* dsFDrQuSuAna;

  void chkTotalLengthClick();
  void chkTotalWeightClick();

 private:
  // Marks or unmarks the total of bit `Bit` and enables its edit.
  void UserValueClick(QCheckBox* Check, int Bit, const QString& Total, TDBEdit* Edit);
  TDataSet* FRows;
};

// Shows the dialog on the rows' current row; afterwards the values typed
// go into the row, which is not posted here.
void ShowUserValues(QObject* Owner, TDataSet* Rows);
