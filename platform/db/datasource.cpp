/*
 * Keeps the two-way registration between a dataset, its data sources and their links, and fans
 * each data event out along it. A source adds itself to its dataset's FDataSources and a link to
 * its source's FLinks; each removes itself on detach or destruction. TDataSource::DataEvent hands
 * an event to the links before its callbacks and signals. TDataLink::DataEvent recomputes Active
 * and Editing on deUpdateState and forwards other events only while active.
 */
#include "platform/db/datasource.h"

#include <algorithm>

#include "platform/db/dataset.h"

// ---- data sources ----

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource() {
  try {
    // Detaching sends deUpdateState, so links see dsInactive before the source goes; a handler
    // that raises is caught and the unregistration is repeated without events.
    SetDataSet(nullptr);
  } catch (...) {
    // A detail or control that fails to follow must not leave a destructor.
    if (FDataSet) {
      auto& list = FDataSet->FDataSources;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
      FDataSet = nullptr;
    }
  }
  // Each link still attached is left with a null source, so its later SetDataSource or destructor
  // does not reach this freed object.
  for (TDataLink* link : std::vector<TDataLink*>(FLinks)) link->FDataSource = nullptr;
}

// Setting the same dataset again removes and re-adds this source, moving it to the end of the
// dataset's order while still listing it once.
void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (FDataSet) {
    auto& list = FDataSet->FDataSources;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  FDataSet = dataSet;
  if (FDataSet) FDataSet->FDataSources.push_back(this);
  // State goes first so links know whether they are active; deDataSetChange then reaches only
  // active links and makes them show everything anew.
  DataEvent(TDataEvent::deUpdateState, 0);
  if (State() != dsInactive) DataEvent(TDataEvent::deDataSetChange, 0);
}

void TDataSource::SetEnabled(bool on) {
  if (FEnabled == on) return;
  FEnabled = on;
  DataEvent(TDataEvent::deUpdateState, 0);
}

// A dataset in dsEdit with the source disabled reads as dsInactive here.
TDataSetState TDataSource::State() const { return FDataSet && FEnabled ? FDataSet->State() : dsInactive; }

void TDataSource::Edit() {
  if (FAutoEdit && State() == dsBrowse) FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const { return dataSet && FDataSet == dataSet; }

void TDataSource::DataEvent(TDataEvent event, qintptr info) {
  if (event != TDataEvent::deUpdateState && !FEnabled) return;
  // A link's handler may detach links, so a copy is walked and links removed meanwhile are
  // skipped; links added during dispatch miss this event.
  const std::vector<TDataLink*> links = FLinks;
  for (TDataLink* link : links) {
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end()) continue;
    link->DataEvent(event, info);
  }
  // The pointer is meaningful only for field and record changes; for a scroll info is a row
  // distance, for focus a TField**.
  const auto field = reinterpret_cast<TField*>(info);
  switch (event) {
    case TDataEvent::deUpdateState:
      // Comparing with FLastState makes stateChanged fire only on a real change; returning skips
      // the signal switch.
      if (State() != FLastState) {
        FLastState = State();
        if (OnStateChange) OnStateChange(this);
        emit stateChanged(FLastState);
      }
      return;
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      if (OnDataChange) OnDataChange(this, field);
      break;
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case TDataEvent::deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
  switch (event) {
    case TDataEvent::deFieldChange: emit fieldChanged(field); break;
    case TDataEvent::deRecordChange: emit recordChanged(field); break;
    case TDataEvent::deDataSetChange: emit dataSetChanged(); break;
    case TDataEvent::deDataSetScroll: emit dataSetScrolled(int(info)); break;
    case TDataEvent::deLayoutChange: emit layoutChanged(); break;
    case TDataEvent::deUpdateRecord: emit updateRecord(); break;
    case TDataEvent::deCheckBrowseMode: emit checkBrowseMode(); break;
    case TDataEvent::deFocusControl: emit focusControl(reinterpret_cast<TField**>(info)); break;
    case TDataEvent::deUpdateState: break;
  }
}

// ---- data links ----

TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* source) {
  if (FDataSource == source) return;
  if (FDataSource) {
    auto& list = FDataSource->FLinks;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  FDataSource = source;
  if (FDataSource) FDataSource->FLinks.push_back(this);
  UpdateState();
}

void TDataLink::SetReadOnly(bool on) {
  if (FReadOnly == on) return;
  FReadOnly = on;
  UpdateState();
}

bool TDataLink::Edit() {
  if (!FReadOnly && FDataSource) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // While set, deFieldChange and deRecordChange do not call RecordChanged, so values a control
  // writes in UpdateData do not come back to it.
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TDataLink::UpdateState() {
  const bool active = FDataSource && FDataSource->State() != dsInactive;
  if (active != FActive) {
    FActive = active;
    ActiveChanged();
  }
  const TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
  // Active, not read-only and dsInsert gives true; dsBrowse or a read-only link gives false.
  const bool editing = FActive && !FReadOnly && (s == dsEdit || s == dsInsert || s == dsSetKey);
  if (editing != FEditing) {
    FEditing = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, qintptr info) {
  if (event == TDataEvent::deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case TDataEvent::deDataSetChange:
      DataSetChanged();
      break;
    case TDataEvent::deDataSetScroll:
      DataSetScrolled(int(info));
      break;
    case TDataEvent::deLayoutChange:
      LayoutChanged();
      break;
    case TDataEvent::deUpdateRecord:
      UpdateRecord();
      break;
    case TDataEvent::deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case TDataEvent::deFocusControl:
      FocusControl(reinterpret_cast<TField**>(info));
      break;
    default:
      break;
  }
}
