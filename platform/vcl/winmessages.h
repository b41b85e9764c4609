#pragma once
// Private window messages between windows, data modules and controls: a
// target implements IMessageTarget; SendMessage is synchronous, PostMessage
// runs once control is back in the event loop (and not at all when the
// target is gone by then).

#include <QObject>
#include <cstdint>

#include "platform/vcl/vcltypes.h"

class QWidget;

class IMessageTarget {
 public:
  virtual ~IMessageTarget() = default;
  virtual intptr_t Perform(unsigned Msg, intptr_t WParam, intptr_t LParam) = 0;
};

// 0 when the target does not take messages.
intptr_t SendMessage(QObject* target, unsigned Msg, intptr_t WParam = 0, intptr_t LParam = 0);
void PostMessage(QObject* target, unsigned Msg, intptr_t WParam = 0, intptr_t LParam = 0);

// Gives a modal window its modal result, which closes it (the window's close
// rules apply); used by buttons with a modal result.
void SetWindowModalResult(QWidget* window, TModalResult result);
