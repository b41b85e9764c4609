/*
 * Adds modal results to push buttons: a click on a TButton with a result other than mrNone hands
 * it to its window through SetWindowModalResult; FindCancelButton picks the Esc target.
 */
#include "platform/vcl/stdctrls.h"

#include "platform/vcl/forms.h"

TButton::TButton(QWidget* parent, const QString& caption, TModalResult result)
    : QPushButton(caption, parent), FModalResult(result) {
  setAutoDefault(true);
  connect(this, &QPushButton::clicked, this, [this] {
    if (FModalResult != mrNone) SetWindowModalResult(window(), FModalResult);
  });
}

TButton* FindCancelButton(QWidget* window) {
  if (!window) return nullptr;
  for (TButton* b : window->findChildren<TButton*>())
    if (b->Cancel() && b->isVisible() && b->isEnabled() && b->window() == window) return b;
  return nullptr;
}
