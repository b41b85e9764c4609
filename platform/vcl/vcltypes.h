#pragma once
// Small shared types of the window layer.

#include <QString>
#include <memory>
#include <utility>
#include <functional>

class QObject;

// Results of a modal window or message dialog.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

// Help context numbers of windows and dialogs.
using THelpContext = int;

// A notification without arguments but its sender.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// Makes a component of the system (a window or a data module): constructs it,
// then runs its creation hook (AfterConstruction) on the finished object. A
// failure in either frees what was built and propagates.
template <typename T, typename... Args>
T* CreateComponent(Args&&... args) {
  T* component = new T(std::forward<Args>(args)...);
  try {
    component->AfterConstruction();
  } catch (...) {
    delete component;
    throw;
  }
  return component;
}

// Frees a component with Free() (its destruction hook first) when it goes out of scope.
struct TFreeDeleter {
  template <typename T>
  void operator()(T* c) const {
    if (c) c->Free();
  }
};
template <typename T>
using TOwnedPtr = std::unique_ptr<T, TFreeDeleter>;
