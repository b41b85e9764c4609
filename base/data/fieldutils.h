#pragma once
// Field helpers: the system's display and edit formats, integer fields shown
// through text lists, required values, and the program's start-up formats.

#include <QString>
#include <QStringList>

#include "platform/db/dataset.h"

// "0." with Decimals (at most 9) zeros, or '#' with UseHash; the display
// format adds "," for thousands and a quoted " %" for Percent.
void BuildNumericFormat(int Decimals, bool Percent, bool Thousands, QString& EditFormat, QString& DisplayFormat,
                        bool UseHash = false);
// Sets the formats and marks the field's tag: bit 8, and the decimals from bit 9 up.
void SetNumericFieldFormat(TNumericField* Field, int Decimals, bool Percent, bool Thousands);
void SetDateFieldFormat(TField* Field);
// The index of the first item equal to Text (Latin letters without regard
// to case) into Field; no match clears it.
void SetFieldFromList(TField* Field, const QStringList& List, const QString& Text);
// The item at the index the field holds; empty when null or outside the list.
void GetListTextOfField(TField* Field, const QStringList& List, QString& Text);
// Raises message 65259 with the field's label when the field is null, after
// asking the control that edits it to take the focus.
void RequireFieldValue(TField* Field);

// The date and time formats the programs use whatever the machine's
// settings: dd/mm/yyyy, hh:mm, '/'; and the hint pause of 200 ms.
void ApplyStartupFormats();

// A persistent field of a closed dataset, owned by it; Size for strings.
template <typename F>
F* NewField(TDataSet* DataSet, const QString& Name, int Size = 0, TFieldKind Kind = fkData) {
  auto* f = new F(DataSet);
  f->SetFieldName(Name);
  if (Size > 0) f->SetSize(Size);
  f->SetFieldKind(Kind);
  f->SetDataSet(DataSet);
  return f;
}

// A lookup field: ResultField of the LookupDataSet record whose LookupKeys
// equal this dataset's Keys.
template <typename F>
F* NewLookupField(TDataSet* DataSet, const QString& Name, TDataSet* LookupDataSet, const QString& Keys,
                  const QString& LookupKeys, const QString& ResultField, int Size = 0) {
  F* f = NewField<F>(DataSet, Name, Size, fkLookup);
  f->SetLookupDataSet(LookupDataSet);
  f->SetKeyFields(Keys);
  f->SetLookupKeyFields(LookupKeys);
  f->SetLookupResultField(ResultField);
  return f;
}
