/*
 * Delivers private messages synchronously through Perform, or later from the event loop, and
 * routes modal results to TForm or plain QDialog windows.
 */
#include "platform/vcl/winmessages.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"

intptr_t SendMessage(QObject* target, unsigned Msg, intptr_t WParam, intptr_t LParam) {
  auto* t = dynamic_cast<IMessageTarget*>(target);
  return t ? t->Perform(Msg, WParam, LParam) : 0;
}

void PostMessage(QObject* target, unsigned Msg, intptr_t WParam, intptr_t LParam) {
  if (!target) return;
  // The guard turns null if the target dies before the timer fires, so the message is dropped.
  QPointer<QObject> guard(target);
  QTimer::singleShot(0, target, Guard([guard, Msg, WParam, LParam] {
                       if (guard) SendMessage(guard, Msg, WParam, LParam);
                     }));
}

void SetWindowModalResult(QWidget* window, TModalResult result) {
  if (auto* form = qobject_cast<TForm*>(window)) {
    form->SetModalResult(result);
  } else if (auto* dlg = qobject_cast<QDialog*>(window)) {
    // A plain dialog closes at once with that result.
    dlg->done(result);
  }
}
