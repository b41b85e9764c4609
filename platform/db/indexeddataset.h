#pragma once
// What tables and client datasets share beyond TDataSet: index definitions
// and the current index (by name or by field list, switching keeps the
// current record), ranges on the leading index fields, key search
// (FindKey, FindNearest, SetKey/GotoKey) and master-detail links.

#include <memory>

#include "platform/db/dataset.h"

class TIndexedDataSet : public TDataSet {
 public:
  explicit TIndexedDataSet(QObject* owner = nullptr);
  ~TIndexedDataSet() override;

  TIndexDefs& IndexDefs() { return FIndexDefs; }
  const TIndexDefs& IndexDefs() const { return FIndexDefs; }
  const QString& IndexName() const { return FIndexName; }
  void SetIndexName(const QString& name);
  const QString& IndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const QString& names);
  // The key fields of the current index (null for a key field that is not among the dataset's fields).
  int IndexFieldCount() const { return int(FKeyNames.size()); }
  TField* IndexFields(int i) const { return FindField(FKeyNames.at(i)); }
  const QStringList& KeyFieldNames() const { return FKeyNames; }

  // Ranges on the leading key fields (both ends included); fewer values than
  // key fields limit the first fields only.
  void SetRange(const QVariantList& startValues, const QVariantList& endValues);
  void CancelRange();
  bool RangeActive() const { return EffectiveRange().Active; }

  // Key search on the current index.
  bool FindKey(const QVariantList& keyValues);
  void FindNearest(const QVariantList& keyValues);
  // Set-key state: assignments to the key fields go to the search key.
  void SetKey();
  bool GotoKey();
  void GotoNearest();

  // Master-detail: the leading key fields follow MasterFields of the master.
  TDataSource* MasterSource() const;
  void SetMasterSource(TDataSource* source);
  const QString& MasterFields() const { return FMasterFields; }
  void SetMasterFields(const QString& names);

 protected:
  struct TKeyRange {
    bool Active = false;
    QVariantList Start;
    QVariantList End;
  };
  // The range the view applies: the master's when linked, else SetRange's.
  const TKeyRange& EffectiveRange() const;
  bool RecordInView(const TRecordData& rec) const override;
  void PrepareView() override;
  QStringList ExtraDataFields() const override;
  void DoOnNewRecord() override;
  // Rebuilds FOrder from the index settings (the fields must be bound).
  void ResolveIndex();
  // Natural order of the view when no index applies (the primary index by default).
  virtual const TIndexDef* DefaultIndex() const;
  // The slot type of the key part i, for converting search values.
  QVariant ConvertKeyValue(int part, const QVariant& value) const;
  QVariantList ConvertKey(const QVariantList& values) const;

 private:
  class TMasterLink;
  friend class TMasterLink;
  void MasterChanged();
  QVariantList MasterValues() const;
  void ApplyViewChange(bool keepPosition);
  int KeySearch(const QVariantList& key, bool nearest, bool* found) const;
  QVariantList TakeSearchKey();

  TIndexDefs FIndexDefs{this};
  QString FIndexName;
  QString FIndexFieldNames;
  QStringList FKeyNames;
  TKeyRange FRange;
  TKeyRange FMasterRange;
  std::unique_ptr<TMasterLink> FMasterLink;
  QString FMasterFields;
  TRecordPtr FKeyBuffer;
};
