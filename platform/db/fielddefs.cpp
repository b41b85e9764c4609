/*
 * Keeps the ordered lists of field and index definitions and turns a field definition into a field
 * object. Each list holds its items next to a name index that maps each name to its position, so
 * every change has to update both together. Every change also takes a new generation number from
 * one counter shared by all lists. TFieldDefs::Add numbers fields from 1, and
 * TIndexDefs::GetIndexForFields searches the index list by leading fields.
 */
#include "platform/db/fielddefs.h"
#include "platform/db/dbtexts.h"

#include <atomic>

#include "platform/db/dataset.h"

TField* TFieldDef::CreateField(QObject* owner) const {
  TField* f = CreateFieldOfType(DataType, owner);
  f->SetFieldName(Name);
  // Only strings and blob types take the definition's Size; other classes keep the size their
  // constructor gives.
  if (DataType == ftString || IsBlobFieldType(DataType)) f->SetSize(Size);
  f->SetRequired(Required);
  if (DataType == ftAutoInc) f->SetReadOnly(true);
  return f;
}

namespace {
// Shared by every list, so no two changes anywhere get the same generation; the atomic keeps
// concurrent increments distinct.
std::atomic<quint64> DefinitionsGeneration{0};
}

template <class TDef>
void TDefinitions<TDef>::Changed() {
  // The increment comes before the read, so the first change gives 1 and never the initial 0.
  FGeneration = ++DefinitionsGeneration;
}

template <class TDef>
void TDefinitions<TDef>::Clear() {
  Changed();
  FItems.clear();
  FByName.Clear();
}

template <class TDef>
int TDefinitions<TDef>::IndexOf(const QString& name) const {
  return FByName.IndexOf(name);
}

template <class TDef>
void TDefinitions<TDef>::Assign(const TDefinitions& other) {
  Changed();
  FItems = other.FItems;
  FByName = other.FByName;
}

template <class TDef>
TDef& TDefinitions<TDef>::Append(TDef def) {
  Changed();
  // The position is taken before the append, so it is the new item's index: with two items, the
  // new one goes in at 2.
  FByName.Add(def.Name, int(FItems.size()));
  FItems.append(std::move(def));
  return FItems.last();
}

template <class TDef>
const TDef& TDefinitions<TDef>::Find(const QString& name, const char* kind) const {
  const int i = IndexOf(name);
  if (i < 0)
    DatabaseError(dbtext::DefinitionNotFound());
  return FItems[i];
}

// The template's members are defined only here, and these instantiations supply the two kinds the
// header declares extern.
template class TDefinitions<TFieldDef>;
template class TDefinitions<TIndexDef>;

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
  if (IndexOf(name) >= 0) throw EDatabaseError(dbtext::DuplicateFieldName());
  TFieldDef d;
  d.Name = name;
  d.DataType = type;
  // A string with no size gets 20, so Add("Name", ftString) has Size 20; other types keep the size
  // as given.
  d.Size = (type == ftString && size <= 0) ? 20 : size;
  d.Required = required;
  // 1-based in order of adding: the third field gets 3.
  d.FieldNo = int(FItems.size()) + 1;
  return Append(std::move(d));
}

void TFieldDefs::Update() {
  if (FOwner) FOwner->InitFieldDefs();
}

void TIndexDefs::Update() {
  if (FOwner) FOwner->InitIndexDefs();
}

TIndexDef& TIndexDefs::Add(const QString& name, const QString& fields, TIndexOptions options) {
  // Unnamed indexes skip the duplicate check, so several may exist.
  if (!name.isEmpty() && IndexOf(name) >= 0)
    throw EDatabaseError(dbtext::DuplicateIndexName());
  TIndexDef d;
  d.Name = name;
  d.Fields = fields;
  d.Options = options;
  return Append(std::move(d));
}

const TIndexDef* TIndexDefs::GetIndexForFields(const QString& fields, bool caseInsensitive) const {
  const QStringList wanted = SplitFieldNames(fields);
  if (wanted.isEmpty()) return nullptr;
  // True when the index's fields start with the wanted ones, compared without regard to case; an
  // exact match also needs the same count. When caseInsensitive is asked for, the index must also
  // carry ixCaseInsensitive.
  auto leading = [&](const TIndexDef& d, bool exact) {
    const QStringList have = SplitFieldNames(d.Fields);
    if (have.size() < wanted.size() || (exact && have.size() != wanted.size())) return false;
    for (int i = 0; i < wanted.size(); ++i)
      if (have[i].compare(wanted[i], Qt::CaseInsensitive) != 0) return false;
    return !caseInsensitive || (d.Options & ixCaseInsensitive);
  };
  // The exact pass comes first, with primary indexes before the others. With wanted "A", a primary
  // "A;B" and a secondary "A", the secondary wins.
  for (bool exact : {true, false}) {
    for (const TIndexDef& d : FItems)
      if ((d.Options & ixPrimary) && leading(d, exact)) return &d;
    for (const TIndexDef& d : FItems)
      if (leading(d, exact)) return &d;
  }
  return nullptr;
}
