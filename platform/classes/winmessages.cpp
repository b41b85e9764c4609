/*
 * Delivers private messages. SendMessage calls Perform at once on a target that implements
 * IMessageTarget. PostMessage defers the call twice: first to the event loop, then past any server
 * wait in progress.
 */
#include "platform/classes/winmessages.h"

#include <QPointer>
#include <QTimer>

#include "platform/classes/windowhooks.h"
#include "platform/db/serverwait.h"

intptr_t SendMessage(QObject* target, unsigned Msg, intptr_t WParam, intptr_t LParam) {
  auto* t = dynamic_cast<IMessageTarget*>(target);
  return t ? t->Perform(Msg, WParam, LParam) : 0;
}

void PostMessage(QObject* target, unsigned Msg, intptr_t WParam, intptr_t LParam) {
  if (!target) return;
  QPointer<QObject> guard(target);
  // The QPointer is checked at each step because the target may be destroyed in between; a null
  // target posts nothing.
  QTimer::singleShot(0, target, Guard([guard, Msg, WParam, LParam] {
                       if (!guard) return;
                       // Its turn comes after a wait for the server that is in progress.
                       tvdb::AfterServerWait(guard, Guard([guard, Msg, WParam, LParam] {
                                               if (guard) SendMessage(guard, Msg, WParam, LParam);
                                             }));
                     }));
}
