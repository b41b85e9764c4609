#pragma once
// Small shared types of components (windows and data modules alike).

#include <functional>
#include <memory>
#include <utility>

class QObject;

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

// A component freed through its own destruction steps (Free: the destruction
// hook first, then the object), as windows and data modules are.
class IFreeable {
 public:
  virtual ~IFreeable() = default;
  virtual void Free() = 0;
};

// Frees a component with Free() (its destruction hook first) when it goes out of scope.
struct TFreeDeleter {
  template <typename T>
  void operator()(T* c) const {
    if (c) c->Free();
  }
};
template <typename T>
using TOwnedPtr = std::unique_ptr<T, TFreeDeleter>;
