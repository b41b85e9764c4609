#pragma once
// Data-aware controls: a field data link through which a control follows
// one field of a data source; the data-aware edit, image, text, memo, check
// box and lookup list; and the navigator.

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "platform/db/dataset.h"
#include "platform/vcl/menus.h"

// The class library's question before a record is deleted (grid, navigator).
extern const QString SDeleteRecordQuestion;
// Asks SDeleteRecordQuestion with OK and Cancel; true unless cancelled.
bool ConfirmDeleteRecord();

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

// The text a key types into the editor of a field: the keypad's decimal key
// types the regional decimal separator in a numeric field, whatever the
// keyboard's layout gives it; other keys their own text.
QString FieldKeyText(const QKeyEvent* e, const TField* field);

// The data-aware edit: shows the field's display text, or its edit text
// while focused; typing puts the dataset into edit state; the text goes
// into the field when the control is left or the record is posted. Entered
// by Tab, by the window's keys or by a click, its value is selected, so the
// first key typed replaces it.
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
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void ApplyReadOnly();
  TFieldDataLink FDataLink;
  bool FReadOnly = false;
  bool FSetting = false;
  bool FSelectOnRelease = false;
  // The text was refused on leaving: it comes back selected, so that the
  // next key replaces it.
  bool FRefused = false;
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

// The data-aware label: the display text of its field.
class TDBText : public QLabel {
  Q_OBJECT
 public:
  explicit TDBText(QWidget* parent = nullptr);
  ~TDBText() override;
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TField* Field() const { return FDataLink.Field(); }

 private:
  TFieldDataLink FDataLink;
};

// The data-aware memo: the text of a memo or string field. Typing puts the
// dataset into edit state; the text goes into the field when the memo is
// left or the record is posted; Esc shows the stored text again. Lines are
// the stored text's lines (CR LF in the field).
class TDBMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TDBMemo(QWidget* parent = nullptr);
  ~TDBMemo() override;

  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TField* Field() const { return FDataLink.Field(); }
  TFieldDataLink& DataLink() { return FDataLink; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool on);
  // The memo's text differs from the field's.
  bool Modified() const { return FDataLink.Modified(); }
  // Long lines wrap at the memo's width (a vertical scroll bar only).
  bool WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
  void SetWordWrap(bool on);
  int LineCount() const { return document()->blockCount(); }
  // The context menu; none: the platform's own edit menu.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* menu) { FPopupMenu = menu; }
  // Writes the text into the field.
  void UpdateRecord();
  bool CanUndo() const { return FCanUndo; }
  bool HasSelection() const { return textCursor().hasSelection(); }
  // Deletes the selection (the edit control's clear).
  void ClearSelection();

 protected:
  virtual void DataChange();
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  bool BeginChange();
  void ApplyReadOnly();
  TFieldDataLink FDataLink;
  QPointer<TPopupMenu> FPopupMenu;
  bool FReadOnly = false;
  bool FSetting = false;
  bool FCanUndo = false;
};

// The data-aware check box: checked when the field holds ValueChecked
// (True for Boolean fields), unchecked for ValueUnchecked, greyed when null.
class TDBCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit TDBCheckBox(QWidget* parent = nullptr);
  ~TDBCheckBox() override;
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TField* Field() const { return FDataLink.Field(); }
  bool ReadOnly() const { return FDataLink.ReadOnly(); }
  void SetReadOnly(bool on) { FDataLink.SetReadOnly(on); }
  // ";"-separated alternatives; the first one is written. Defaults "True" and "False".
  QString ValueChecked() const { return FValueChecked; }
  void SetValueChecked(const QString& value) {
    FValueChecked = value;
    DataChange();
  }
  QString ValueUnchecked() const { return FValueUnchecked; }
  void SetValueUnchecked(const QString& value) {
    FValueUnchecked = value;
    DataChange();
  }

 protected:
  void nextCheckState() override;

 private:
  void DataChange();
  TFieldDataLink FDataLink;
  QString FValueChecked = QStringLiteral("True");
  QString FValueUnchecked = QStringLiteral("False");
};

// The data-aware lookup list: shows the ListField of the records of
// ListSource and writes the chosen record's KeyField into DataField (when
// bound to one). Without DataField it only chooses: KeyValue and OnClick.
class TDBLookupComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDBLookupComboBox(QWidget* parent = nullptr);
  ~TDBLookupComboBox() override;
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TDataSource* ListSource() const { return FListLink.DataSource(); }
  void SetListSource(TDataSource* source);
  const QString& KeyField() const { return FKeyField; }
  void SetKeyField(const QString& name);
  const QString& ListField() const { return FListField; }
  void SetListField(const QString& name);
  int DropDownRows() const { return maxVisibleItems(); }
  void SetDropDownRows(int rows) { setMaxVisibleItems(rows); }
  bool ReadOnly() const { return FDataLink.ReadOnly(); }
  void SetReadOnly(bool on) { FDataLink.SetReadOnly(on); }
  // The key of the shown record (null when none).
  QVariant KeyValue() const { return FKeyValue; }
  void SetKeyValue(const QVariant& value);
  // Reads the list again from ListSource.
  void RefreshList();

  // The user chose a record (or cleared the choice with Delete).
  std::function<void(QObject* Sender)> OnClick;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  class TListLink : public TDataLink {
   public:
    explicit TListLink(TDBLookupComboBox* owner) : FOwner(owner) {}

   protected:
    void ActiveChanged() override { FOwner->RefreshList(); }
    void DataSetChanged() override { FOwner->RefreshList(); }
    void DataSetScrolled(int) override {}
    void RecordChanged(TField*) override {}

   private:
    TDBLookupComboBox* FOwner;
  };
  void Choose(int index);
  void ShowKey();
  TFieldDataLink FDataLink;
  TListLink FListLink{this};
  QString FKeyField;
  QString FListField;
  QVariantList FKeys;
  QVariant FKeyValue;
  bool FSetting = false;
};

enum class TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
constexpr int kNavigateBtnCount = 10;

class TNavButtonSet {
 public:
  TNavButtonSet() = default;
  TNavButtonSet(std::initializer_list<TNavigateBtn> buttons) {
    for (TNavigateBtn b : buttons) FBits |= 1u << int(b);
  }
  bool Contains(TNavigateBtn b) const { return FBits & (1u << int(b)); }
  bool operator==(const TNavButtonSet& o) const { return FBits == o.FBits; }
  // Every button of the navigator.
  static TNavButtonSet All() {
    TNavButtonSet s;
    s.FBits = (1u << kNavigateBtnCount) - 1;
    return s;
  }

 private:
  unsigned FBits = 0;
};

// The navigator: a row of buttons that move, insert, delete, edit, post,
// cancel and refresh the data source's dataset. Its data source may be
// switched at any time; the buttons follow the dataset's position and state.
class TDBNavigator : public QWidget {
  Q_OBJECT
 public:
  explicit TDBNavigator(QWidget* parent = nullptr);
  ~TDBNavigator() override;

  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source);
  TNavButtonSet VisibleButtons() const { return FVisible; }
  void SetVisibleButtons(TNavButtonSet buttons);
  bool ConfirmDelete() const { return FConfirmDelete; }
  void SetConfirmDelete(bool value) { FConfirmDelete = value; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  // One hint per button, in button order; empty entries keep the default.
  void SetHints(const QStringList& hints);
  QToolButton* Button(TNavigateBtn button) const { return FButtons[int(button)]; }
  // What a click on the button does (raises what the dataset raises).
  void BtnClick(TNavigateBtn button);

  std::function<void(QObject* Sender, TNavigateBtn Button)> BeforeAction;
  std::function<void(QObject* Sender, TNavigateBtn Button)> OnClick;

  // The default hints, in button order.
  static QStringList DefaultHints();

 private:
  class TNavLink : public TDataLink {
   public:
    explicit TNavLink(TDBNavigator* owner) : FOwner(owner) {}

   protected:
    void ActiveChanged() override { FOwner->UpdateButtons(); }
    void EditingChanged() override { FOwner->UpdateButtons(); }
    void RecordChanged(TField*) override { FOwner->UpdateButtons(); }
    void DataSetChanged() override { FOwner->UpdateButtons(); }

   private:
    TDBNavigator* FOwner;
  };
  void UpdateButtons();
  TNavLink FDataLink{this};
  QToolButton* FButtons[kNavigateBtnCount];
  TNavButtonSet FVisible = TNavButtonSet::All();
  bool FConfirmDelete = true;
  bool FFlat = false;
};
