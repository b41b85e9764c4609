#pragma once
// A record as a dataset holds it: its values (an array of its own or a
// stretch of a block shared by the records read together), its calculated
// values, what is still to be fetched, its change-log state; and the
// bookmark that names a record by its identity.

#include <QVariant>
#include <memory>
#include <vector>

// The values of a record: an array of its own, or a stretch of a block that
// the records read together share (one allocation for many records). A copy
// always has its own array.
class TValues {
 public:
  TValues() = default;
  explicit TValues(size_t n) { resize(n); }
  // A stretch of a block that outlives the record (not owned).
  TValues(QVariant* data, size_t n) : FData(data), FSize(n) {}
  TValues(const TValues& o) { CopyFrom(o); }
  TValues(TValues&& o) noexcept : FOwn(std::move(o.FOwn)), FData(o.FData), FSize(o.FSize) {
    o.FData = nullptr;
    o.FSize = 0;
  }
  TValues& operator=(const TValues& o) {
    if (this == &o) return *this;
    if (FSize == o.FSize) {
      for (size_t i = 0; i < FSize; ++i) FData[i] = o.FData[i];
    } else {
      CopyFrom(o);
    }
    return *this;
  }
  TValues& operator=(TValues&& o) noexcept {
    if (this != &o) {
      FOwn = std::move(o.FOwn);
      FData = o.FData;
      FSize = o.FSize;
      o.FData = nullptr;
      o.FSize = 0;
    }
    return *this;
  }
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  QVariant& operator[](size_t i) { return FData[i]; }
  const QVariant& operator[](size_t i) const { return FData[i]; }
  void resize(size_t n) {
    std::unique_ptr<QVariant[]> a(new QVariant[n]);
    for (size_t i = 0; i < n && i < FSize; ++i) a[i] = std::move(FData[i]);
    FOwn = std::move(a);
    FData = FOwn.get();
    FSize = n;
  }

 private:
  void CopyFrom(const TValues& o) {
    std::unique_ptr<QVariant[]> a(new QVariant[o.FSize]);
    for (size_t i = 0; i < o.FSize; ++i) a[i] = o.FData[i];
    FOwn = std::move(a);
    FData = FOwn.get();
    FSize = o.FSize;
  }
  std::unique_ptr<QVariant[]> FOwn;
  QVariant* FData = nullptr;
  size_t FSize = 0;
};

// One record as the view holds it.
struct TRecordData {
  qint64 Id = 0;                   // identity: the row id of a table, a serial number in memory
  TValues Values;                  // data fields by slot
  std::vector<QVariant> Calc;      // calculated and lookup fields by slot
  quint64 CalcGeneration = 0;      // the dataset generation the Calc values belong to
  quint64 PendingBlobs = 0;        // data slots (below 64) still to be fetched from the store
  int UpdateStatus = 0;            // change log of client datasets (TUpdateStatus)
  // The stored row's version as its values were read (a server's row
  // version, which every write of the row changes), and the generation of
  // the connection they were read on (TDriver::Epoch); 0: not known.
  quint32 RowVersion = 0;
  quint32 RowEpoch = 0;
  // Only the identity and the keys of the view's order are read yet; the
  // other values are read when the record is first used.
  bool Unread = false;
  std::shared_ptr<TRecordData> Original;  // the record before its logged change
};
using TRecordPtr = std::shared_ptr<TRecordData>;

// A bookmark names a record by its identity.
class TBookmark {
 public:
  TBookmark() = default;
  explicit TBookmark(qint64 id) : FId(id), FValid(true) {}
  bool IsValid() const { return FValid; }
  qint64 Id() const { return FId; }
  bool operator==(const TBookmark& o) const { return FValid == o.FValid && FId == o.FId; }
  bool operator!=(const TBookmark& o) const { return !(*this == o); }

 private:
  qint64 FId = 0;
  bool FValid = false;
};
