/*
 * Keeps one set of hooks in a function-local static. Each wrapper calls its hook when one is set
 * and otherwise falls back to the debug log, an empty window list, or nothing.
 */
#include "platform/classes/windowhooks.h"

#include <QtDebug>

#include "platform/core/exceptions.h"

TWindowHooks& WindowHooks() {
  static TWindowHooks hooks;
  return hooks;
}

void HandleException(const std::exception& e) {
  // EAbort and its subclasses stay silent even when a handler is installed.
  if (dynamic_cast<const EAbort*>(&e)) return;
  if (WindowHooks().HandleException) {
    WindowHooks().HandleException(e);
    return;
  }
  const auto* ex = dynamic_cast<const Exception*>(&e);
  qWarning().noquote() << (ex ? ex->Message() : QString::fromUtf8(e.what()));
}

void HandleUnknownException() { HandleException(Exception(QStringLiteral("Άγνωστο σφάλμα"))); }

QList<TOpenWindow> OpenWindows() {
  return WindowHooks().OpenWindows ? WindowHooks().OpenWindows() : QList<TOpenWindow>();
}

void SetHintPause(int ms) {
  if (WindowHooks().SetHintPause) WindowHooks().SetHintPause(ms);
}
