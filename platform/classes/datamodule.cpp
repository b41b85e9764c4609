/*
 * Gives data modules their creation and destruction steps: AfterConstruction runs OnCreate, and
 * Free runs the destruction step and then deletes the object. The destruction step runs once,
 * reports an error from OnDestroy through HandleException and then frees the owned components.
 */
#include "platform/classes/datamodule.h"

#include <QPointer>

#include "platform/classes/windowhooks.h"
#include "platform/db/dataset.h"

TDataModule::TDataModule(QObject* Owner) : QObject(Owner) {}

TDataModule::~TDataModule() = default;

void TDataModule::AfterConstruction() { DoCreate(); }

void TDataModule::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TDataModule::BeforeDestruction() { RunDestructionStep(this, FDestroying, OnDestroy); }

void RunDestructionStep(QObject* component, bool& destroying,
                        const std::function<void(QObject* Sender)>& onDestroy) {
  if (destroying) return;
  // The flag is set before OnDestroy, so a Free reached again from a handler or from a sibling's
  // step returns at once.
  destroying = true;
  if (onDestroy) {
    try {
      onDestroy(component);
    } catch (const std::exception& e) {
      HandleException(e);
    }
  }
  FreeOwnedComponents(component);
}

void TDataModule::Free() {
  BeforeDestruction();
  delete this;
}

intptr_t TDataModule::Perform(unsigned, intptr_t, intptr_t) { return 0; }

void FreeOwnedComponents(QObject* owner) {
  // Owned datasets close (a pending change cancelled) while the owner whose
  // handlers they call is still whole; their destructors close quietly.
  for (QObject* child : owner->children()) {
    auto* ds = dynamic_cast<TDataSet*>(child);
    if (!ds || !ds->Active()) continue;
    try {
      if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
      ds->Close();
    } catch (const std::exception& e) {
      HandleException(e);
    }
  }
  QList<QPointer<QObject>> children;
  for (QObject* child : owner->children()) children << child;
  for (const QPointer<QObject>& child : children) {  // a destruction step may free a sibling
    if (!child) continue;
    // Only children that implement IFreeable are freed here; other children stay and are deleted
    // together with the owner.
    if (auto* component = dynamic_cast<IFreeable*>(child.data())) component->Free();
  }
}
