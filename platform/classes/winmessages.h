#pragma once
// Private window messages between windows, data modules and controls: a
// target implements IMessageTarget; SendMessage is synchronous, PostMessage
// runs once control is back in the event loop (and not at all when the
// target is gone by then).

#include <QObject>
#include <cstdint>

class IMessageTarget {
 public:
  virtual ~IMessageTarget() = default;
  virtual intptr_t Perform(unsigned Msg, intptr_t WParam, intptr_t LParam) = 0;
};

// 0 when the target does not take messages.
intptr_t SendMessage(QObject* target, unsigned Msg, intptr_t WParam = 0, intptr_t LParam = 0);
void PostMessage(QObject* target, unsigned Msg, intptr_t WParam = 0, intptr_t LParam = 0);
