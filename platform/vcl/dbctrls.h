#pragma once
// Data-aware controls: a field data link through which a control follows
// one field of a data source, the data-aware edit and the data-aware image.

#include <QLineEdit>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "platform/db/dataset.h"

// Follows one field of a data source for a control.
class TFieldDataLink : public TDataLink {
 public:
  explicit TFieldDataLink(QWidget* control) : FControl(control) {}

  const QString& FieldName() const { return FFieldName; }
  void SetFieldName(const QString& name);
  // The field of the data source's dataset named FieldName, while active.
  TField* Field() const { return FField; }
  QWidget* Control() const { return FControl; }
  bool CanModify() const;
  // Puts the dataset into edit state when it can (and asks for it); true
  // when the field can then be changed.
  bool Edit();
  // The control's value differs from the field's.
  bool Modified() const { return FModified; }
  void SetModified() { FModified = true; }
  // Shows the field's value again and forgets the control's change.
  void Reset();

  std::function<void()> OnDataChange;
  std::function<void()> OnEditingChange;
  std::function<void()> OnUpdateData;
  std::function<void()> OnActiveChange;

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void EditingChanged() override;
  void UpdateData() override;
  void FocusControl(TField** field) override;

 private:
  void UpdateField();
  QWidget* FControl;
  QString FFieldName;
  TField* FField = nullptr;
  bool FModified = false;
};

// A Delphi edit mask ("!99/99/9999;1; ") in Qt's input-mask form.
QString EditMaskToInputMask(const QString& mask);

// The data-aware edit: shows the field's display text, or its edit text
// while focused; typing puts the dataset into edit state; the text goes
// into the field when the control is left or the record is posted.
class TDBEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TDBEdit(QWidget* parent = nullptr);
  ~TDBEdit() override;

  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TField* Field() const { return FDataLink.Field(); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool on);
  TFieldDataLink& DataLink() { return FDataLink; }
  // Writes the text into the field (the field may refuse it).
  void UpdateRecord();
  // Text put in by a control of the edit (a picked date ...): as if typed.
  void SetEditText(const QString& text);

 protected:
  // Shows the field again; a descendant may add to it (margins ...).
  virtual void DataChange();
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void ApplyReadOnly();
  TFieldDataLink FDataLink;
  bool FReadOnly = false;
  bool FSetting = false;
};

// The data-aware picture box of a graphic field.
class TDBImage : public QWidget {
  Q_OBJECT
 public:
  explicit TDBImage(QWidget* parent = nullptr);
  ~TDBImage() override;
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TField* Field() const { return FDataLink.Field(); }
  // The picture of the current record (null when none).
  const QPixmap& Picture() const { return FPicture; }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool on);
  bool Center() const { return FCenter; }
  void SetCenter(bool on);

 protected:
  virtual void PictureChanged() { update(); }
  void paintEvent(QPaintEvent* e) override;
  // Where the picture goes: the client area with Stretch, else its own size
  // at the top left or, with Center, in the middle.
  QRect PictureRect() const;
  QPixmap FPicture;

 private:
  void LoadPicture();
  TFieldDataLink FDataLink;
  bool FStretch = false;
  bool FCenter = true;
};
