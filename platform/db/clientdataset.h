#pragma once
// TClientDataSet: records held in memory, with field definitions made at
// run time, indexes, aggregates per group and overall, a change log that
// can be switched off, and the XML data packet (DATAPACKET version 2.0) as
// its saved form, read tolerantly: unknown attributes and elements are
// ignored, a DTD or an entity of one is refused, and the size is bounded.

#include <QIODevice>
#include <memory>

#include "platform/db/indexeddataset.h"

class TClientDataSet;

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// An aggregate: sum, count, min, max or avg of a field (count(*) counts
// records) over all records, or over the records of the current record's
// group: those sharing the first GroupingLevel fields of the index IndexName,
// which must be the dataset's current index.
class TAggregate {
 public:
  explicit TAggregate(TClientDataSet* dataSet) : FDataSet(dataSet) {}
  QString AggregateName;
  QString Expression;
  int GroupingLevel = 0;
  QString IndexName;
  bool Active = false;
  bool Visible = true;
  // Null when inactive, when the dataset is closed or has no records to add.
  QVariant Value() const;

 private:
  TClientDataSet* FDataSet;
};

class TAggregates {
 public:
  explicit TAggregates(TClientDataSet* dataSet) : FDataSet(dataSet) {}
  TAggregate* Add();
  int Count() const { return int(FItems.size()); }
  TAggregate* Items(int i) const { return FItems.at(size_t(i)).get(); }
  TAggregate* Find(const QString& name) const;
  void Clear() { FItems.clear(); }

 private:
  TClientDataSet* FDataSet;
  std::vector<std::unique_ptr<TAggregate>> FItems;
};

class TClientDataSet : public TIndexedDataSet {
 public:
  explicit TClientDataSet(QObject* owner = nullptr);
  ~TClientDataSet() override;

  // Opens an empty dataset on FieldDefs (made from the persistent fields when empty).
  void CreateDataSet();
  void EmptyDataSet();

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool on) { FReadOnly = on; }

  // The change log.
  bool LogChanges() const { return FLogChanges; }
  void SetLogChanges(bool on);
  int ChangeCount() const;
  void MergeChangeLog();
  TUpdateStatus UpdateStatus() const;

  TAggregates& Aggregates() { return FAggregates; }
  bool AggregatesActive() const { return FAggregatesActive; }
  void SetAggregatesActive(bool on) { FAggregatesActive = on; }

  // The XML data packet.
  QString XMLData() const;
  void SetXMLData(const QString& text);
  void SaveToStream(QIODevice* device) const;
  void LoadFromStream(QIODevice* device);
  void SaveToFile(const QString& fileName) const;
  void LoadFromFile(const QString& fileName);

  // The largest data packet read (characters).
  static constexpr qsizetype kMaxPacketSize = 64 * 1024 * 1024;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalLoad(std::vector<TRecordPtr>& rows) override;
  void InternalPost(const TRecordPtr& rec, const TRecordData* old) override;
  void InternalDelete(TRecordData& rec) override;
  bool InsertsAtCursor() const override { return true; }
  bool InternalCanModify() const override { return !FReadOnly; }
  const TIndexDef* DefaultIndex() const override { return nullptr; }
  QStringList ExtraDataFields() const override;

 private:
  friend class TAggregate;
  void CheckUnique(const TRecordData& rec) const;
  QVariant AggregateValue(const TAggregate& a) const;

  std::vector<TRecordPtr> FStore;    // the records in their own order
  std::vector<TRecordPtr> FDeleted;  // deleted records kept by the change log
  qint64 FSerial = 0;
  bool FHasData = false;
  bool FReadOnly = false;
  bool FLogChanges = true;
  bool FAggregatesActive = false;
  TAggregates FAggregates{this};
  // A packet read while closed: the rows by field definition, with their row state.
  struct TPacketRow {
    std::vector<QVariant> Values;
    std::vector<bool> Present;
    int RowState = 0;
  };
  struct TPacket;
  static TPacket ParsePacket(const QString& text);
  void ApplyPacketRows();
  std::vector<TPacketRow> FPacketRows;
  bool FLoadingPacket = false;
};
