#pragma once
// Standard controls of the window layer that add behaviour to Qt's own.

#include <QPushButton>

#include "platform/vcl/vcltypes.h"

// A push button with a modal result and Default and Cancel flags: clicking a
// button with a modal result closes its modal window with that result, Esc
// in its window presses the Cancel button.
class TButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TButton(QWidget* parent = nullptr, const QString& caption = QString(), TModalResult result = mrNone);
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult value) { FModalResult = value; }
  bool Default() const { return isDefault(); }
  void SetDefault(bool value) { setDefault(value); }
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value) { FCancel = value; }

 private:
  TModalResult FModalResult;
  bool FCancel = false;
};

// An edit that checks its value when it is left; a window asks it before its
// default button answers Enter, so that a refused value cannot slip through.
class IValidatedEdit {
 public:
  virtual ~IValidatedEdit() = default;
  // False when the value was refused (the error has been shown).
  virtual bool ValidateBeforeDefault() = 0;
};

// The Cancel button among the buttons of a window, or null.
TButton* FindCancelButton(QWidget* window);
