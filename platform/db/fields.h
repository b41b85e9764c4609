#pragma once
// Fields of a dataset: TField and its subclasses per type. A field reads and
// writes the active record of its dataset (the current record, the record
// being edited or inserted, the record whose calculated fields are being
// computed, or a row read for a grid) and converts between the stored value
// and text through the format settings.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

#include "platform/db/dbtypes.h"

class TDataSet;
class TField;

using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TFieldGetTextEvent = std::function<void(TField* Sender, QString& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const QString& Text)>;

class TField : public QObject {
 public:
  TField(QObject* owner, TFieldType type);
  ~TField() override;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  // The dataset the field belongs to; setting it adds the field to the
  // dataset's field list (the dataset must be closed).
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* dataSet);

  const QString& FieldName() const { return FFieldName; }
  void SetFieldName(const QString& name);
  TFieldType DataType() const { return FDataType; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind kind);
  bool Calculated() const { return FFieldKind == fkCalculated; }
  bool Lookup() const { return FFieldKind == fkLookup; }
  int Size() const { return FSize; }
  void SetSize(int size);
  // Number of the field in the stored record (1-based); 0 for calculated and lookup fields.
  int FieldNo() const { return FFieldNo; }
  // Position in the dataset's field list.
  int Index() const;

  QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const QString& label);
  QString DisplayName() const { return DisplayLabel(); }
  // The label as a message names the field: a '~' of the label is a blank.
  QString MessageName() const;
  int DisplayWidth() const;
  void SetDisplayWidth(int width) {
    FDisplayWidth = width;
    Touch();
  }
  const QString& EditMask() const { return FEditMask; }
  void SetEditMask(const QString& mask) {
    FEditMask = mask;
    Touch();
  }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment a) {
    FAlignment = a;
    Touch();
  }
  qintptr Tag() const { return FTag; }
  void SetTag(qintptr tag) {
    FTag = tag;
    Touch();
  }
  bool Required() const { return FRequired; }
  void SetRequired(bool required) {
    FRequired = required;
    Touch();
  }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly) {
    FReadOnly = readOnly;
    Touch();
  }
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);

  // Lookup fields: the value of LookupResultField of the record of
  // LookupDataSet whose LookupKeyFields equal this dataset's KeyFields.
  // Null once the lookup dataset is gone.
  TDataSet* LookupDataSet() const;
  void SetLookupDataSet(TDataSet* dataSet);
  const QString& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const QString& names) {
    FKeyFields = names;
    Touch();
  }
  const QString& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const QString& names) {
    FLookupKeyFields = names;
    Touch();
  }
  const QString& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const QString& name) {
    FLookupResultField = name;
    Touch();
  }

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  // Values. Reading a field of a closed dataset gives null.
  QVariant Value() const;
  void SetValue(const QVariant& value);
  // The value of the current record as it was read (before the pending edit).
  QVariant OldValue() const;
  bool IsNull() const;
  void Clear() { SetValue(QVariant()); }

  virtual QString AsString() const;
  virtual void SetAsString(const QString& text);
  virtual int AsInteger() const;
  virtual void SetAsInteger(int value);
  virtual qint64 AsLargeInt() const;
  virtual void SetAsLargeInt(qint64 value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  double AsCurrency() const { return AsFloat(); }
  void SetAsCurrency(double value) { SetAsFloat(value); }
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual QDateTime AsDateTime() const;
  virtual void SetAsDateTime(const QDateTime& value);
  virtual QByteArray AsBytes() const;
  virtual void SetAsBytes(const QByteArray& value);
  QVariant AsVariant() const { return Value(); }
  void SetAsVariant(const QVariant& value) { SetValue(value); }

  // Text for editing and for display: OnGetText when assigned, else the
  // type's own formatting (EditFormat/DisplayFormat).
  QString Text() const { return TextFor(false); }
  QString DisplayText() const { return TextFor(true); }
  // Text typed by the user: OnSetText when assigned, else SetAsString.
  void SetText(const QString& text);

  bool CanModify() const;
  bool IsBlob() const { return IsBlobFieldType(FDataType); }
  // Asks the controls showing this field to take the focus.
  void FocusControl();

  // The value converted to this field's stored form (int, double, QString,
  // QDate ...); null stays null. Raises EConvertError / EDatabaseError.
  virtual QVariant ConvertValue(const QVariant& value) const;

 protected:
  virtual QString GetText(bool displayText) const;
  // The value where the record keeps it (no copy), valid until the dataset
  // moves or the record changes.
  const QVariant& ValueRef() const;
  // Every setter of a setting notes that the field is no longer as its
  // dataset made it (so that the dataset never reuses it for another open).
  void Touch() { FTouched = true; }
  // Whether the field has the settings its dataset made it with and no handlers.
  bool KeepsDefaultSettings() const;
  // Raises EConvertError with text(value as text, the field's message name).
  [[noreturn]] void ConvertError(QString (*text)(const QString&, const QString&), const QVariant& value) const;
  QString TextFor(bool displayText) const;
  void CheckRange(double value, double min, double max) const;

 private:
  friend class TDataSet;
  TDataSet* FDataSet = nullptr;
  QString FFieldName;
  TFieldType FDataType;
  TFieldKind FFieldKind = fkData;
  int FSize = 0;
  int FFieldNo = 0;
  QString FDisplayLabel;
  int FDisplayWidth = 0;
  QString FEditMask;
  TAlignment FAlignment = taLeftJustify;
  qintptr FTag = 0;
  bool FRequired = false;
  bool FReadOnly = false;
  bool FVisible = true;
  QPointer<QObject> FLookupDataSet;
  QString FKeyFields;
  QString FLookupKeyFields;
  QString FLookupResultField;
  // Binding to the dataset's record buffers while it is open.
  int FSlot = -1;           // data slot or calculated slot
  bool FDefaultField = false;  // made by the dataset from its field definitions
  bool FTouched = false;       // a setting changed since the dataset made it
  const QVariant* FValidating = nullptr;  // the value being validated (OnValidate sees it)
};

class TStringField : public TField {
 public:
  explicit TStringField(QObject* owner = nullptr);
  QVariant ConvertValue(const QVariant& value) const override;
};

class TNumericField : public TField {
 public:
  using TField::TField;
  const QString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const QString& f) {
    FDisplayFormat = f;
    Touch();
  }
  const QString& EditFormat() const { return FEditFormat; }
  void SetEditFormat(const QString& f) {
    FEditFormat = f;
    Touch();
  }
  // Blank text clears the field; other text is converted by ConvertValue.
  void SetAsString(const QString& text) override;

 protected:
  // The format of the text for display, or for editing (the display
  // format when there is no edit format); empty for the default text.
  const QString& TextFormat(bool displayText) const {
    return (displayText || FEditFormat.isEmpty()) ? FDisplayFormat : FEditFormat;
  }
  QString FDisplayFormat;
  QString FEditFormat;
};

class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(QObject* owner = nullptr) : TIntegerField(owner, ftInteger) {}
  QVariant ConvertValue(const QVariant& value) const override;
  QString AsString() const override;

 protected:
  TIntegerField(QObject* owner, TFieldType type);
  QString GetText(bool displayText) const override;
  qint64 FMinValue;
  qint64 FMaxValue;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(QObject* owner = nullptr);
};

class TWordField : public TIntegerField {
 public:
  explicit TWordField(QObject* owner = nullptr);
};

class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(QObject* owner = nullptr);
};

class TLargeintField : public TIntegerField {
 public:
  explicit TLargeintField(QObject* owner = nullptr);
};

class TFloatField : public TNumericField {
 public:
  explicit TFloatField(QObject* owner = nullptr) : TFloatField(owner, ftFloat) {}
  QVariant ConvertValue(const QVariant& value) const override;
  QString AsString() const override;
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool c) {
    FCurrency = c;
    Touch();
  }
  int Precision() const { return FPrecision; }
  void SetPrecision(int p) {
    FPrecision = p;
    Touch();
  }

 protected:
  TFloatField(QObject* owner, TFieldType type);
  QString GetText(bool displayText) const override;
  bool FCurrency = false;
  int FPrecision = 15;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(QObject* owner = nullptr);
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(QObject* owner = nullptr);
  QVariant ConvertValue(const QVariant& value) const override;
  void SetAsString(const QString& text) override;
  // "True text;False text".
  QString DisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const QString& values);

 protected:
  QString GetText(bool displayText) const override;

 private:
  QString FDisplayValues;
  QString FTrueText;
  QString FFalseText;
};

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(QObject* owner = nullptr) : TDateTimeField(owner, ftDateTime) {}
  QVariant ConvertValue(const QVariant& value) const override;
  void SetAsString(const QString& text) override;
  const QString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const QString& f) {
    FDisplayFormat = f;
    Touch();
  }

 protected:
  TDateTimeField(QObject* owner, TFieldType type);
  QString GetText(bool displayText) const override;
  QString FDisplayFormat;
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(QObject* owner = nullptr);
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(QObject* owner = nullptr);
};

class TBlobField : public TField {
 public:
  explicit TBlobField(QObject* owner = nullptr) : TBlobField(owner, ftBlob) {}
  QVariant ConvertValue(const QVariant& value) const override;

 protected:
  TBlobField(QObject* owner, TFieldType type);
  QString GetText(bool displayText) const override;
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(QObject* owner = nullptr);
  QVariant ConvertValue(const QVariant& value) const override;
  QByteArray AsBytes() const override;

 protected:
  QString GetText(bool displayText) const override;
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(QObject* owner = nullptr);
};

// A new field of the class that holds `type`.
TField* CreateFieldOfType(TFieldType type, QObject* owner);
