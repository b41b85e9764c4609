#pragma once
// What the core asks of the window layer. The core links no widgets, so
// where a data module must reach a window (show an error, walk the open
// windows, set the hint pause) it goes through these hooks, which the window
// layer installs when the program's application object is made. In a
// program without windows they stay unset and the core goes without: errors
// are written to the log, there are no windows and no hints.
//
// No exception may cross Qt's event loop: every slot is wrapped with Guard().

#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class QObject;

// An open window as the core sees it.
struct TOpenWindow {
  QObject* Window = nullptr;
  QString Caption;
};

struct TWindowHooks {
  // Shows an error that escaped an event handler (never called for EAbort).
  std::function<void(const std::exception&)> HandleException;
  // The program's windows, the most recently active first.
  std::function<QList<TOpenWindow>()> OpenWindows;
  // Milliseconds before a hint shows.
  std::function<void(int ms)> SetHintPause;
};

// The process-wide hooks.
TWindowHooks& WindowHooks();

// Hands an error to the installed handler (nothing for EAbort).
void HandleException(const std::exception& e);
void HandleUnknownException();
// The open windows; none without a window layer.
QList<TOpenWindow> OpenWindows();
void SetHintPause(int ms);

namespace windowhooks_detail {
// Calls f with the arguments it takes, or with none. Both branches depend on
// the template's parameters, so only the taken one is instantiated.
template <typename F, typename... A>
void Call(F& f, A&&... args) {
  if constexpr (std::is_invocable_v<F&, A&&...>)
    f(std::forward<A>(args)...);
  else
    f();
}
}  // namespace windowhooks_detail

// Wraps a handler so that an exception it raises goes to the exception
// handler instead of into the event loop. A handler that takes no arguments
// may be connected to a signal that has some.
template <typename F>
auto Guard(F f) {
  return [f = std::move(f)](auto&&... args) mutable {
    try {
      windowhooks_detail::Call(f, std::forward<decltype(args)>(args)...);
    } catch (const std::exception& e) {
      HandleException(e);
    } catch (...) {
      HandleUnknownException();
    }
  };
}
