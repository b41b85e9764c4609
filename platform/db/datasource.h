#pragma once
// TDataSource and TDataLink: how controls, grids, item models and detail
// datasets follow a dataset.
//
// A dataset sends each data event to its data sources, in the order they
// were attached; a source passes it to its links first (TDataLink: the
// class library's controls and master-detail links), then to its callbacks
// (OnStateChange, OnDataChange, OnUpdateData), then emits the Qt signal of
// that event, synchronously, in the dataset's thread:
//
//   fieldChanged(TField* field)     deFieldChange: a field of the record
//                                   being edited or inserted took a value.
//   recordChanged(TField* field)    deRecordChange: the current record
//                                   changed (field nullptr: the whole record,
//                                   as when Edit read it anew).
//   dataSetChanged()                deDataSetChange: the rows or the current
//                                   row changed at large (open, post, cancel,
//                                   delete, refresh, First, Last, a search,
//                                   a range or filter): show everything anew.
//   dataSetScrolled(int distance)   deDataSetScroll: the cursor moved by
//                                   `distance` rows (Next, Prior, MoveBy).
//   layoutChanged()                 deLayoutChange: fields came, went, or
//                                   were shown or hidden.
//   updateRecord()                  deUpdateRecord: controls put what is
//                                   typed in them into the fields now (before
//                                   a post).
//   checkBrowseMode()               deCheckBrowseMode: the dataset is about
//                                   to post, cancel or move; editors finish.
//   focusControl(TField** field)    deFocusControl: the control showing
//                                   *field takes the focus and sets *field to
//                                   nullptr, so that no other one does.
//   stateChanged(TDataSetState)     deUpdateState, when the state the source
//                                   shows changed (dsInactive while the
//                                   dataset is closed, the source disabled or
//                                   without a dataset), as OnStateChange.
//
// While the dataset's controls are disabled (DisableControls) no event comes;
// EnableControls then sends deUpdateState (when the state changed meanwhile)
// and deDataSetChange. A source with Enabled false passes state changes only.
// A slot or callback that raises stops the dataset's operation as a failing
// event handler does. Rows are read for display without moving the cursor
// through TDataSet::RowValue and TDataSet::TRowScope.

#include <QObject>
#include <functional>
#include <vector>

#include "platform/db/dbtypes.h"
#include "platform/db/fields.h"

class TDataSet;
class TDataLink;
class TDataSource;

using TDataChangeEvent = std::function<void(TDataSource* Sender, TField* Field)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

class TDataSource : public QObject {
  Q_OBJECT

 public:
  explicit TDataSource(QObject* owner = nullptr);
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  virtual void SetDataSet(TDataSet* dataSet);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool on);
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool on) { FAutoEdit = on; }
  // The dataset's state, dsInactive without a dataset or while disabled.
  TDataSetState State() const;
  // Editing requested by a control: puts the dataset into edit state when AutoEdit.
  void Edit();
  bool IsLinkedTo(TDataSet* dataSet) const;

  TDataChangeEvent OnDataChange;
  TNotifyEvent OnStateChange;
  TNotifyEvent OnUpdateData;

 signals:
  void fieldChanged(TField* field);
  void recordChanged(TField* field);
  void dataSetChanged();
  void dataSetScrolled(int distance);
  void layoutChanged();
  void updateRecord();
  void checkBrowseMode();
  void focusControl(TField** field);
  void stateChanged(TDataSetState state);

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, qintptr info);
  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TDataSetState FLastState = dsInactive;
  std::vector<TDataLink*> FLinks;
};

// What a control keeps to follow a dataset through a data source.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool on);
  // Editing requested: true when the dataset is (now) in edit or insert state.
  bool Edit();
  // Asks the dataset to collect the controls' pending values.
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void RecordChanged(TField* field) {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int distance) { DataSetChanged(); }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void UpdateData() {}
  virtual void FocusControl(TField** field) {}
  virtual void CheckBrowseMode() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, qintptr info);
  void UpdateState();
  TDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
};
