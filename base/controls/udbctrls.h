#pragma once
// Data-aware edits with a "..." button: TDBDlgEdit (the button also answers
// Alt+Down) and TEnhDBDateEdit, whose button drops down a calendar and
// writes the picked date into the field.

#include <QToolButton>
#include <functional>

#include "base/controls/uecalendar.h"
#include "platform/vcl/dbctrls.h"

class TDBDlgEdit : public TDBEdit {
  Q_OBJECT
 public:
  explicit TDBDlgEdit(QWidget* parent = nullptr);
  QWidget* ButtonPanel() const { return FPanel; }
  QToolButton* Button() const { return FButton; }
  // The edit takes the focus; with a handler, the dataset is put into edit
  // state (unless the binding is read-only) and the handler runs.
  void ButtonClick();
  void SetMargins(bool Focused);

  std::function<void(QObject* Sender)> OnButtonClick;

  static constexpr int PanelWidth = 17;

 protected:
  void DataChange() override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QWidget* FPanel;
  QToolButton* FButton;
};

class TEnhDBDateEdit : public TDBDlgEdit {
  Q_OBJECT
 public:
  explicit TEnhDBDateEdit(QWidget* parent = nullptr);
  TEnhPopupCalendar* Calendar() const { return FCalendar; }
  // Opens the calendar on the edit's date (today when it cannot be read),
  // or closes it when it is open.
  void DropDown();
  // The calendar's pick: into the field, when the edit may change it.
  void DateSelected();

 protected:
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  TEnhPopupCalendar* FCalendar = nullptr;
  int FDateOrder = 1;
  int FYearDigits = 4;
};
