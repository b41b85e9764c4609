#pragma once
// The value panel of one segment of the sheet editor's current row: three
// edits bound to the segment's fields in the editor's variables dataset
// (width and height, or radius and central angle, and the length). A
// changed width, height, radius or angle sets the length by the segment's
// rule; a typed length that the rule contradicts is replaced by the rule's
// value; an angle line takes a width or a height, never both.

#include <QFrame>
#include <QPointer>
#include <QStringList>

class QGroupBox;
class TCustomDrawingObject;
class TDataSet;
class TDataSource;
class TDBEdit;
class TField;

class TFraVariable : public QFrame {
  Q_OBJECT
 public:
  // Rows: the editor's rows table; Vars: its variables dataset; Number: the
  // segment's index among the drawing surface's children. A segment of a
  // class without a panel stops the construction silently (EAbort).
  TFraVariable(QWidget* Parent, TDataSet* Rows, TDataSet* Vars, int Number, TCustomDrawingObject* Object);
  ~TFraVariable() override;

  static constexpr int kHeight = 65;

  int Number() const { return FNumber; }
  TCustomDrawingObject* Object() const;
  bool Optional() const { return FOptional; }
  // The class name of the segment ("TLineDraw" ...).
  const QString& ClassName() const { return FClassName; }
  // The edit of the segment's length (DBEdit3, DBEdit9 or DBEdit6).
  TDBEdit* LengthEdit() const;
  // What value 1, 2 or 3 of the segment is called in messages ("Μήκος
  // τμήματος a").
  QString ValueLabel(int Value) const;
  // Lets go of the variables dataset (the panel is about to be freed).
  void Detach();
  // The edits show their fields again (after the fields' formats were set).
  void ShowValues();

  // Change handler of the segment's three value fields.
  void FieldChange(TField* Sender);
  // Validation handler of an angle line's width and height.
  void ValidateWidthHeight(TField* Sender);
  // The length from the first two values by the segment's rule.
  void SetLength();

  QGroupBox* grpLine = nullptr;
  QGroupBox* grpAngleLine = nullptr;
  QGroupBox* grpTangent = nullptr;
  TDBEdit* DBEdit1 = nullptr;
  TDBEdit* DBEdit2 = nullptr;
  TDBEdit* DBEdit3 = nullptr;
  TDBEdit* DBEdit4 = nullptr;
  TDBEdit* DBEdit5 = nullptr;
  TDBEdit* DBEdit6 = nullptr;
  TDBEdit* DBEdit7 = nullptr;
  TDBEdit* DBEdit8 = nullptr;
  TDBEdit* DBEdit9 = nullptr;
  TDataSource* dsVariable;

 private:
  // Builds the shown group box with its three edits (named from
  // DBEdit<FirstEdit>) on Fld<nn>1..3.
  QGroupBox* BuildGroup(const char* Name, const QString& Caption, const QStringList& Labels, const QString& Hint,
                        int FirstEdit, TDBEdit** Edits);
  TField* ValueField(int Value) const;
  double AngleRadians() const;

  TDataSet* FRows;
  TDataSet* FVars;
  int FNumber;
  QPointer<TCustomDrawingObject> FObject;
  QString FClassName;
  bool FOptional = false;
  bool FSettingLength = false;
  QStringList FLabels;
};
