#pragma once
// TDataModule: the base of the data modules, which hold datasets and their
// rules. Made with CreateComponent<T>(...) and freed with Free(), like a
// window; the owner is the QObject parent, and an owner frees its windows
// and data modules through their own destruction steps.

#include <QObject>
#include <functional>

#include "platform/classes/classtypes.h"
#include "platform/classes/winmessages.h"

class TDataModule : public QObject, public IMessageTarget, public IFreeable {
  Q_OBJECT
 public:
  explicit TDataModule(QObject* Owner);
  ~TDataModule() override;

  QObject* Owner() const { return parent(); }
  virtual void AfterConstruction();
  virtual void BeforeDestruction();
  void Free() override;

  intptr_t Perform(unsigned Msg, intptr_t WParam, intptr_t LParam) override;

  std::function<void(QObject* Sender)> OnCreate;
  std::function<void(QObject* Sender)> OnDestroy;

 protected:
  virtual void DoCreate();

 private:
  bool FDestroying = false;
};

// The destruction step of a window or data module: once only, OnDestroy
// (an error in it goes to the exception handler, not raised), then its owned components.
void RunDestructionStep(QObject* component, bool& destroying,
                        const std::function<void(QObject* Sender)>& onDestroy);

// Closes the datasets that `owner` owns directly (cancelling a pending
// change, with their events), then frees the windows and data modules it
// owns, each with its own destruction steps; the rest goes with the owner.
void FreeOwnedComponents(QObject* owner);
