/*
 * Builds, checks, reads and saves the row variables stream, a one-record client dataset saved as a
 * packet. Field names come from a segment's child index in hex through SegmentFieldNumber, and
 * NumberOfName parses them back. CheckLayout holds every loaded packet to five fields per segment
 * with Formula last. LoadRowVariables is the single entry for outside text: it bounds the size,
 * loads, checks the layout and the record count, and closes the dataset on any failure, so
 * ReadRowVariables can then decode by position. PrepareRowVariables makes the editor's dataset
 * from the drawing's segments and then copies in the matching values of a stored stream.
 */
#include "takeoff/rowvariables.h"


#include "platform/db/clientdataset.h"

namespace {

const QString kVarName = QStringLiteral("VarName");
const QString kClassId = QStringLiteral("ClassId");
const QString kFld = QStringLiteral("Fld");

// Every refusal goes through here, so callers see only ERowVariablesError, with the reason
// appended to a fixed message.
[[noreturn]] void Refuse(const QString& why) {
  throw ERowVariablesError(QStringLiteral("Οι τιμές τμημάτων της γραμμής δεν διαβάζονται: %1").arg(why));
}

// Value fields accept float, currency or any integer type, so a packet made elsewhere may store
// them in any of these; text fields must be ftString.
bool IsNumberType(TFieldType t) { return t == ftFloat || t == ftCurrency || IsIntegerFieldType(t); }

// The hex number of a segment field name with the given prefix and tail
// (two to four hex digits between them), or -1.
int NumberOfName(const QString& name, const QString& prefix, const QString& tail) {
  // With an empty tail the digits run to the end of the name, so VarName and ClassId names are
  // matched by prefix and digits alone.
  if (!name.startsWith(prefix) || !name.endsWith(tail)) return -1;
  // Example: "Fld0A3" with prefix "Fld" and tail "3" leaves 2 digits, "0A". Fewer than 2 or more
  // than 4 is refused, which also keeps the number far below int's limit.
  const qsizetype digits = name.size() - prefix.size() - tail.size();
  if (digits < 2 || digits > 4) return -1;
  int number = 0;
  for (qsizetype i = prefix.size(); i < prefix.size() + digits; ++i) {
    const char16_t c = name[i].unicode();
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else return -1;
    // Most significant digit first: "0A" gives 0*16+10 = 10, and "12C" gives (1*16+2)*16+12 = 300.
    number = number * 16 + d;
  }
  return number;
}

// The field list must be the groups of five and Formula last.
void CheckLayout(const TFieldDefs& defs) {
  const int n = defs.Count();
  // The count must be Formula plus whole groups: 11 fields (two segments) passes, while 10 or 0
  // fails.
  if (n == 0 || (n - 1) % kRowVarFieldsPerSegment != 0)
    Refuse(QStringLiteral("λάθος αριθμός πεδίων (%1)").arg(n));
  const TFieldDef& formula = defs.Items(n - 1);
  // The last field is checked before the groups, so a packet that ends in any other field is
  // refused at once.
  if (formula.Name != kFormulaFieldName || formula.DataType != ftString)
    Refuse(QStringLiteral("το τελευταίο πεδίο δεν είναι ο τύπος μήκους"));
  for (int r = 0; r + 1 < n; r += kRowVarFieldsPerSegment) {
    // The group's number comes from its first field. Every one of its five fields, VarName
    // included, must carry that same number, so a group that mixes segments is refused.
    const int number = NumberOfName(defs.Items(r).Name, kVarName, QString());
    // The expected prefix, tail and kind for the five positions: VarNameNN and ClassIdNN as text,
    // then FldNN1 to FldNN3 as numbers.
    const struct {
      QString prefix, tail;
      bool text;
    } expected[kRowVarFieldsPerSegment] = {{kVarName, {}, true},
                                           {kClassId, {}, true},
                                           {kFld, QStringLiteral("1"), false},
                                           {kFld, QStringLiteral("2"), false},
                                           {kFld, QStringLiteral("3"), false}};
    for (int k = 0; k < kRowVarFieldsPerSegment; ++k) {
      const TFieldDef& d = defs.Items(r + k);
      const bool typeOk = expected[k].text ? d.DataType == ftString : IsNumberType(d.DataType);
      // number < 0 catches a first field that is not VarName followed by 2 to 4 hex digits. The
      // name quoted in the message is cut to 40 characters.
      if (number < 0 || NumberOfName(d.Name, expected[k].prefix, expected[k].tail) != number || !typeOk)
        Refuse(QStringLiteral("μη αναμενόμενο πεδίο «%1»").arg(d.Name.left(40)));
    }
  }
}

}  // namespace

// Two digits at least, upper-case hex: child 10 gives "0A" and child 300 gives "12C". NumberOfName
// accepts 2 to 4 digits, so only indexes up to 0xFFFF read back.
QString SegmentFieldNumber(int ChildIndex) {
  return QStringLiteral("%1").arg(ChildIndex, 2, 16, QLatin1Char('0')).toUpper();
}

QString VarNameFieldName(int ChildIndex) { return kVarName + SegmentFieldNumber(ChildIndex); }

QString ClassIdFieldName(int ChildIndex) { return kClassId + SegmentFieldNumber(ChildIndex); }

// The value number is appended in decimal after the hex number: child 4, value 3 gives "Fld043".
QString SegmentValueFieldName(int ChildIndex, int Value) {
  return kFld + SegmentFieldNumber(ChildIndex) + QString::number(Value);
}

int SegmentChildIndex(const QString& VarNameField) { return NumberOfName(VarNameField, kVarName, QString()); }

// CheckLayout and ReadRowVariables read groups by position, so each child's five fields are added
// together in the list's order, with Formula after all of them.
void DefineRowVariableFields(TFieldDefs& Defs, const QList<int>& ChildIndexes) {
  for (int child : ChildIndexes) {
    Defs.Add(VarNameFieldName(child), ftString, kRowVarNameSize, true);
    Defs.Add(ClassIdFieldName(child), ftString, kRowVarNameSize, true);
    for (int v = 1; v <= 3; ++v) Defs.Add(SegmentValueFieldName(child, v), ftFloat);
  }
  Defs.Add(kFormulaFieldName, ftString, kRowVarNameSize);
}

// The size is checked before parsing, so oversized text never reaches SetXMLData.
void LoadRowVariables(TClientDataSet* Vars, const QString& Text) {
  if (Text.size() > kMaxRowVariablesSize) Refuse(QStringLiteral("το κείμενο είναι πολύ μεγάλο"));
  try {
    Vars->SetXMLData(Text);
    // With the change log off, edits change the one record directly.
    Vars->SetLogChanges(false);
    CheckLayout(Vars->FieldDefs());
    // Exactly one record is required, because ReadRowVariables decodes the current record after
    // First.
    if (Vars->RecordCount() != 1) Refuse(QStringLiteral("%1 εγγραφές αντί για μία").arg(Vars->RecordCount()));
    Vars->First();
  } catch (const ERowVariablesError&) {
    Vars->Close();
    throw;
  } catch (const Exception& e) {
    Vars->Close();
    Refuse(e.Message());
  }
}

// The temporary dataset is discarded; only whether LoadRowVariables raises matters.
void CheckRowVariables(const QString& Text) {
  TClientDataSet vars;
  LoadRowVariables(&vars, Text);
}

QString SaveRowVariables(TClientDataSet* Vars) {
  // A pending edit is posted and the log merged before XMLData is taken, so the packet holds the
  // record's current values.
  Vars->CheckBrowseMode();
  if (Vars->ChangeCount() > 0) Vars->MergeChangeLog();
  return Vars->XMLData();
}

void PrepareRowVariables(TClientDataSet* Vars, const QList<TSegmentInfo>& Segments, const QString& DrawingFormula,
                         const QString& Stream) {
  // Closing and clearing the definitions first means every call starts from the given segments,
  // whatever the dataset held before.
  Vars->Close();
  Vars->FieldDefs().Clear();
  QList<int> children;
  for (const TSegmentInfo& s : Segments) children << s.ChildIndex;
  DefineRowVariableFields(Vars->FieldDefs(), children);
  Vars->CreateDataSet();
  Vars->Append();
  Vars->FieldByName(kFormulaFieldName)->SetAsString(DrawingFormula);
  // The letter and class come from the drawing; the stored group's VarName and ClassId text are
  // never copied over them.
  for (const TSegmentInfo& s : Segments) {
    Vars->FieldByName(VarNameFieldName(s.ChildIndex))->SetAsString(s.LabelName);
    Vars->FieldByName(ClassIdFieldName(s.ChildIndex))->SetAsString(s.ClassName);
  }
  if (!Stream.isEmpty()) {
    // An unreadable stream raises here, after Append and before Post, with the dataset still open;
    // the caller is left to close it.
    const TRowVariables stored = ReadRowVariables(Stream);
    for (const TSegmentVariables& g : stored.Segments) {
      // Matching is by child index only: a stored group whose VarName field does not exist in the
      // new layout is skipped.
      if (!Vars->FindField(VarNameFieldName(g.ChildIndex))) continue;
      for (int v = 0; v < 3; ++v) Vars->FieldByName(SegmentValueFieldName(g.ChildIndex, v + 1))->SetValue(g.Values[v]);
    }
    // Whenever a stream is given, its Formula replaces the drawing's formula set above.
    Vars->FieldByName(kFormulaFieldName)->SetValue(stored.Formula);
  }
  Vars->Post();
}

bool TSegmentVariables::operator==(const TSegmentVariables& o) const {
  return ChildIndex == o.ChildIndex && VarName == o.VarName && ClassId == o.ClassId && Values[0] == o.Values[0] &&
         Values[1] == o.Values[1] && Values[2] == o.Values[2];
}

bool TRowVariables::operator==(const TRowVariables& o) const {
  return Segments == o.Segments && Formula == o.Formula;
}

// Reads by position without checking names, so it relies on a layout that CheckLayout accepted or
// DefineRowVariableFields made. A null value field stays a null QVariant.
TRowVariables ReadRowVariables(TClientDataSet* Vars) {
  TRowVariables result;
  const int n = Vars->FieldCount();
  // r + 1 < n stops before the last field, Formula: with 11 fields r takes 0 and 5.
  for (int r = 0; r + 1 < n; r += kRowVarFieldsPerSegment) {
    TSegmentVariables s;
    s.ChildIndex = NumberOfName(Vars->Fields(r)->FieldName(), kVarName, QString());
    s.VarName = Vars->Fields(r)->AsString();
    s.ClassId = Vars->Fields(r + 1)->AsString();
    for (int v = 0; v < 3; ++v) {
      TField* f = Vars->Fields(r + 2 + v);
      if (!f->IsNull()) s.Values[v] = f->AsFloat();
    }
    result.Segments.append(s);
  }
  // The formula stays null when there are no fields or the field is null.
  if (n > 0 && !Vars->Fields(n - 1)->IsNull()) result.Formula = Vars->Fields(n - 1)->AsString();
  return result;
}

TRowVariables ReadRowVariables(const QString& Text) {
  // Empty text is never loaded, so an empty memo decodes to no segments and a null formula instead
  // of a refusal.
  if (Text.isEmpty()) return {};
  TClientDataSet vars;
  LoadRowVariables(&vars, Text);
  return ReadRowVariables(&vars);
}

bool SameRowVariables(const QString& A, const QString& B) {
  // Identical texts count as equal without being parsed.
  if (A == B) return true;
  try {
    // Otherwise both are decoded, so packets that differ only in form compare equal. Field names
    // are not compared as such, only child indexes, texts and values, group by group in order.
    return ReadRowVariables(A) == ReadRowVariables(B);
  } catch (const ERowVariablesError&) {
    return false;  // a stream that cannot be read is replaced
  }
}
