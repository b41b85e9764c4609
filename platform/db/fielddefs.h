#pragma once
// Field and index definitions: what a dataset's source holds (a table's
// columns and indexes, a query's result columns, a client dataset's fields),
// read from the source (Update) or set before a table or client dataset is
// made. Names match without regard to case.

#include <QList>
#include <QObject>
#include <QString>

#include "platform/db/dbtypes.h"

class TDataSet;
class TField;

class TFieldDef {
 public:
  QString Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool Required = false;
  int FieldNo = 0;
  // A new field of the definition's class and settings, not yet in a dataset.
  TField* CreateField(QObject* owner) const;
};

// What the two lists of definitions share: the definitions in order, found
// by name without regard to case through a hash (so a source of thousands
// of fields costs time in proportion). A definition's name is not to be
// changed through the reference Items or Add gives.
template <class TDef>
class TDefinitions {
 public:
  explicit TDefinitions(TDataSet* owner) : FOwner(owner) {}
  void Clear();
  int Count() const { return int(FItems.size()); }
  const TDef& Items(int i) const { return FItems.at(i); }
  TDef& Items(int i) {
    Changed();
    return FItems[i];
  }
  // The first definition of that name; -1 when there is none.
  int IndexOf(const QString& name) const;
  const QList<TDef>& List() const { return FItems; }
  void Assign(const TDefinitions& other);
  // Changes with every change of the list (unique among all lists).
  quint64 Generation() const { return FGeneration; }
  // The positions of the definitions by name.
  const TNameIndex& NameIndex() const { return FByName; }

 protected:
  void Changed();
  TDef& Append(TDef def);
  // The definition of that name; raises "<kind> 'X' not found" when missing.
  const TDef& Find(const QString& name, const char* kind) const;
  TDataSet* FOwner;
  QList<TDef> FItems;

 private:
  TNameIndex FByName;
  quint64 FGeneration = 0;
};

class TFieldDefs : public TDefinitions<TFieldDef> {
 public:
  using TDefinitions::TDefinitions;
  TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
  // The definition of that name; raises "Field 'X' not found" when missing.
  const TFieldDef& Find(const QString& name) const { return TDefinitions::Find(name, "Field"); }
  // Reads the definitions from the dataset's source (a table's file).
  void Update();
};

class TIndexDef {
 public:
  QString Name;
  QString Fields;  // ';'-separated
  TIndexOptions Options = 0;
  int GroupingLevel = 0;  // client datasets: levels that aggregates can group by
};

class TIndexDefs : public TDefinitions<TIndexDef> {
 public:
  using TDefinitions::TDefinitions;
  TIndexDef& Add(const QString& name, const QString& fields, TIndexOptions options);
  const TIndexDef& Find(const QString& name) const { return TDefinitions::Find(name, "Index"); }  // raises "Index 'X' not found"
  // The index whose leading fields are `fields` (an exact match first, the primary index preferred).
  const TIndexDef* GetIndexForFields(const QString& fields, bool caseInsensitive) const;
  void Update();
};

extern template class TDefinitions<TFieldDef>;
extern template class TDefinitions<TIndexDef>;
