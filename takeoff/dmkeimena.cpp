/*
 * Reads, writes and expands the texts of a work, kept per work and code in the own texts table or,
 * by project source, in a sibling program's text table. The static entry points each make a fresh
 * module for the work, open the table OpenWorkTexts chooses within the work's range and look the
 * code up; GetText then expands the placeholders in the lines found. A placeholder names another
 * text, a key of the work's DATA text or a date, and its value is fitted into the placeholder's
 * field; since that runs GetText again, the file-wide ExpandDepth and PlaceholdersLeft bound all
 * nested calls together. Rich texts are merged through TRichText, whose code lookups come back to
 * LookupCodeText.
 */
#include "takeoff/dmkeimena.h"

#include <QDate>
#include <QTextDocument>
#include <algorithm>

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/data/uglo.h"
#include "base/kernel/kernel.h"
#include "base/kernel/messages.h"
#include "base/kernel/numstrutils.h"
#include "platform/core/exceptions.h"
#include "platform/core/numtext.h"
#include "platform/richtext/rtfreader.h"
#include "takeoff/richtext.h"

namespace {

const QString kOwnTexts = QStringLiteral("fqstext.DB");
const QString kFirstSiblingTexts = QStringLiteral("ftext.db");
// The width that makes a placeholder's field the rest of its line.
constexpr int kWholeLine = 1000;

// The depth of the texts being expanded inside one another, and the
// placeholders the outermost expansion may still expand.
int ExpandDepth = 0;
// Shared by every nested ExpandText call: once it reaches 0, no level expands another placeholder.
int PlaceholdersLeft = 0;

class TExpandDepth {
 public:
  TExpandDepth() {
    // Only the outermost entry refills the count, so texts expanded inside one another draw on one
    // budget.
    if (ExpandDepth++ == 0) PlaceholdersLeft = TDmKeimena::kMaxPlaceholders;
  }
  ~TExpandDepth() { --ExpandDepth; }
  TExpandDepth(const TExpandDepth&) = delete;
  TExpandDepth& operator=(const TExpandDepth&) = delete;
};

int CurrentSource() { return Globals ? Globals->ProjectSource() : 0; }

using TKeimenaPtr = TOwnedPtr<TDmKeimena>;

TKeimenaPtr NewInstance(int PreId) { return TKeimenaPtr(CreateComponent<TDmKeimena>(nullptr, PreId)); }

QString DateValue(const QString& upperCode) {
  const QDateTime today(QDate::currentDate(), QTime());
  if (upperCode == u"DATE") return FormatDateTime(QStringLiteral("d/m/yyyy"), today);
  if (upperCode == u"DATE-") return FormatDateTime(QStringLiteral("d-m-yyyy"), today);
  if (upperCode == u"DATEF") {
    const QDate d = today.date();
    // DATEF gives the day, the month's name from MonthNames (month 1 at index 0) and the year
    // padded to four digits.
    return QStringLiteral("%1 %2 %3").arg(d.day()).arg(MonthNames[d.month() - 1]).arg(d.year(), 4, 10, QLatin1Char('0'));
  }
  return {};
}

}  // namespace

int WorkOfSheet(int QsId) {
  auto query = DmDbMain->dbMain->NewQuery();
  query->SetSQLText(QStringLiteral("Select PreId from FDrQuSu where QsId=:QsId"));
  query->ParamByName(QStringLiteral("QsId")).SetAsInteger(QsId);
  query->Open();
  // A sheet missing from FDrQuSu throws, so a caller given a sheet id fails before any text is
  // opened.
  if (query->IsEmpty()) throw Exception(QStringLiteral("Ergo not found"));
  return query->Fields(0)->AsInteger();
}

TDmKeimena::TDmKeimena(QObject* Owner) : TDmKeimena(Owner, 0) {}

TDmKeimena::TDmKeimena(QObject* Owner, int PreId) : TDataModule(Owner), FPreId(PreId) {
  setObjectName(QStringLiteral("DmKeimena"));
  FData = new TEnhTable(this);
  FData->SetName(QStringLiteral("FData"));
  FData->SetDatabase(DmDbMain->dbMain);
  FData->SetTableName(kOwnTexts);
  FDataPreId = NewField<TIntegerField>(FData, QStringLiteral("PreId"));
  FDataKeimCode = NewField<TStringField>(FData, QStringLiteral("KeimCode"), 20);
  FDataKeimCode->SetDisplayLabel(QStringLiteral("Κωδικός"));
  FDataKeimText = NewField<TMemoField>(FData, QStringLiteral("KeimText"));
  FDataKeimText->SetDisplayLabel(QStringLiteral("Κείμενο"));
  FData->OnNewRecord = [this](TDataSet* ds) { FDataNewRecord(ds); };
  FData->BeforePost = [this](TDataSet* ds) { FDataBeforePost(ds); };
  FData->BeforeDelete = [this](TDataSet* ds) { FDataBeforeDelete(ds); };

  fYpText = new TEnhTable(this);
  fYpText->SetName(QStringLiteral("fYpText"));
  fYpText->SetDatabase(DmDbMain->dbMain);
  fYpText->SetTableName(QStringLiteral("fyptext.DB"));
  fYpTextProypId = NewField<TIntegerField>(fYpText, QStringLiteral("ProypId"));
  fYpTextKeimType = NewField<TSmallintField>(fYpText, QStringLiteral("KeimType"));
  fYpTextKeimCode = NewField<TStringField>(fYpText, QStringLiteral("KeimCode"), 20);
  fYpTextKeimText = NewField<TMemoField>(fYpText, QStringLiteral("KeimText"));
}

TDmKeimena::~TDmKeimena() = default;

// ---- the texts of a work ----

TEnhTable* TDmKeimena::OpenWorkTexts(int PreId) {
  const int source = CurrentSource();
  TEnhTable* table = source == 2 ? fYpText : FData;
  // Source 1 retargets FData itself to the first sibling's table for the rest of this module's
  // life; CheckCanEditTexts then skips its owner check.
  if (source == 1) FData->SetTableName(kFirstSiblingTexts);
  table->SetRange({PreId}, {PreId});
  table->Open();
  return table;
}

TEnhTable* TDmKeimena::FindWorkText(int PreId, const QString& Code) {
  const QString code = Code.toUpper();
  TEnhTable* table = OpenWorkTexts(PreId);
  if (table == fYpText) {
    // The second sibling keeps a code once per kind; the first kind found counts.
    for (int type = 0; type <= 2; ++type)
      if (table->FindKey({PreId, type, code})) return table;
    return nullptr;
  }
  return table->FindKey({PreId, code}) ? table : nullptr;
}

QStringList TDmKeimena::LinesOfText(const QString& Text) {
  if (Text.isEmpty()) return {};
  return NormalizeLineBreaks(Text).split(u'\n');
}

QString TDmKeimena::TextOfLines(const QStringList& Lines) {
  QString text;
  // Each line ends with CR LF, the last one too: lines "a" and "b" give "a\r\nb\r\n", and no lines
  // give an empty text.
  for (const QString& line : Lines) text += line + QStringLiteral("\r\n");
  return text;
}

bool TDmKeimena::GetText(int Id, const QString& Code, bool IdIsPreId, QStringList& Lines) {
  Lines.clear();
  // With IdIsPreId false, Id is a sheet and is mapped to its work; a code not found returns false
  // with Lines left empty.
  const int key = IdIsPreId ? Id : WorkOfSheet(Id);
  TKeimenaPtr dm = NewInstance(key);
  TEnhTable* table = dm->FindWorkText(key, Code);
  if (!table) return false;
  Lines = LinesOfText(table->FieldByName(QStringLiteral("KeimText"))->AsString());
  dm->ExpandText(key, Lines);
  return true;
}

void TDmKeimena::SaveText(int QsId, const QString& Code, int KeimType, const QStringList& Lines) {
  const int key = WorkOfSheet(QsId);
  TKeimenaPtr dm = NewInstance(key);
  // A system write: CheckCanEditTexts lets it through whoever the user is.
  dm->FSystemWrite = true;
  const QString code = Code.toUpper();
  TEnhTable* table = dm->OpenWorkTexts(key);
  if (table == dm->fYpText) {
    if (table->FindKey({key, KeimType, code})) {
      table->Edit();
    } else {
      table->Insert();
      dm->fYpTextProypId->SetAsInteger(key);
      dm->fYpTextKeimType->SetAsInteger(KeimType);
      dm->fYpTextKeimCode->SetAsString(code);
    }
  } else if (table->FindKey({key, code})) {
    table->Edit();
  } else {
    table->Insert();
    dm->FDataPreId->SetAsInteger(key);
    dm->FDataKeimCode->SetAsString(Code);
  }
  table->FieldByName(QStringLiteral("KeimText"))->SetAsString(TextOfLines(Lines));
  table->Post();
}

void TDmKeimena::ListSignatureTexts(int PreId, QStringList& Items) {
  TKeimenaPtr dm = NewInstance(PreId);
  TEnhTable* table = dm->OpenWorkTexts(PreId);
  TField* code = table->FieldByName(QStringLiteral("KeimCode"));
  for (table->First(); !table->Eof(); table->Next())
    if (code->AsString().contains(QStringLiteral("ΥΠΟΓΡ"))) Items.append(code->AsString());
}

void TDmKeimena::CopyDefaultTexts(int PreId) {
  TKeimenaPtr dm = NewInstance(PreId);
  // The defaults are work 0's texts, always read from the own texts table whatever the project
  // source.
  dm->FData->SetRange({0}, {0});
  dm->FData->Open();
  std::unique_ptr<TEnhTable> target = DmDbMain->NewTable(kOwnTexts, true);
  TField* preId = target->FieldByName(QStringLiteral("PreId"));
  TField* code = target->FieldByName(QStringLiteral("KeimCode"));
  TField* text = target->FieldByName(QStringLiteral("KeimText"));
  for (dm->FData->First(); !dm->FData->Eof(); dm->FData->Next()) {
    target->Insert();
    try {
      preId->SetAsInteger(PreId);
      code->SetAsString(dm->FDataKeimCode->AsString());
      text->SetAsString(dm->FDataKeimText->AsString());
      target->Post();
    } catch (...) {
      // A record that fails is cancelled and the error passed on; the records posted before it
      // stay.
      target->Cancel();
      throw;
    }
  }
}

void TDmKeimena::DeleteWorkTexts(int PreId) {
  auto query = DmDbMain->dbMain->NewQuery();
  query->SetSQLText(QStringLiteral("Delete from fqstext where PreId=:PreId"));
  query->ParamByName(QStringLiteral("PreId")).SetAsInteger(PreId);
  query->ExecSQL();
}

// ---- rules of the texts table ----

void TDmKeimena::CheckCanEditTexts(int PreId) const {
  if (FSystemWrite || !Globals || FData->TableName().compare(kOwnTexts, Qt::CaseInsensitive) != 0) return;
  auto query = DmDbMain->dbMain->NewQuery();
  query->SetSQLText(QStringLiteral("Select UserId from FQsErg where PreId=:PreId"));
  query->ParamByName(QStringLiteral("PreId")).SetAsInteger(PreId);
  query->Open();
  // A work missing from FQsErg counts as owned by user 0; CanEditOwnedBy decides whether this user
  // may change it.
  const int owner = query->IsEmpty() ? 0 : query->Fields(0)->AsInteger();
  if (!Globals->CanEditOwnedBy(owner))
    throw Exception(QStringLiteral(
        "Τα κείμενα του έργου αλλάζουν μόνο από τον χρήστη που καταχώρησε το έργο ή από Supervisor."));
}

void TDmKeimena::FDataNewRecord(TDataSet* DataSet) { FDataPreId->SetAsInteger(FPreId); }

void TDmKeimena::FDataBeforePost(TDataSet* DataSet) {
  CheckCanEditTexts(FDataPreId->AsInteger());
  if (FDataKeimCode->IsNull()) throw Exception(LoadStr(65245), {FDataKeimCode->DisplayLabel()});
  FDataKeimCode->SetAsString(FDataKeimCode->AsString().toUpper());
  if (DataSet->State() == dsInsert) {
    // A clone does the search, so FData stays on the record being inserted; a code the work
    // already has throws 65246. Only inserts are checked.
    std::unique_ptr<TEnhTable> other(CloneTable(FData));
    if (other->FindKey({FDataPreId->AsInteger(), FDataKeimCode->AsString()})) throw Exception(LoadStr(65246));
  }
}

void TDmKeimena::FDataBeforeDelete(TDataSet* DataSet) { CheckCanEditTexts(FDataPreId->AsInteger()); }

// ---- placeholder expansion ----

QString TDmKeimena::LookupDataKey(const QStringList& Data, const QString& Key) {
  const QString head = u'[' + Key + u']';
  for (const QString& line : Data)
    if (line.startsWith(head)) return line.mid(head.size(), 255);
  return {};
}

void TDmKeimena::ExpandText(int Id, QStringList& Lines) {
  TExpandDepth depth;
  // Texts nested too deep refer to themselves: the whole expansion stops there.
  if (ExpandDepth > kMaxExpandDepth) PlaceholdersLeft = 0;
  TExpansion state;
  // Each pass expands at most the first placeholder of a line; further passes take the next ones
  // and any in inserted values, until none is left or the budget is spent. State, and with it
  // centring once switched on, lasts over all passes.
  for (;;) {
    QStringList output;
    for (QString line : std::as_const(Lines)) {
      line.replace(u'~', u' ');
      if (PlaceholdersLeft <= 0 || !line.contains(u'@')) {
        output << line;
        continue;
      }
      --PlaceholdersLeft;
      ExpandPlaceholderLine(Id, line, output, state);
    }
    Lines = output;
    if (PlaceholdersLeft <= 0) return;
    if (std::none_of(Lines.cbegin(), Lines.cend(), [](const QString& l) { return l.contains(u'@'); })) return;
  }
}

void TDmKeimena::ExpandPlaceholderLine(int Id, QString Line, QStringList& Output, TExpansion& State) {
  const qsizetype at = Line.indexOf(u'@');
  // The code ends at the next blank (or the line's end), "<@code>" at its ">".
  const auto codeEnd = [&Line](qsizetype from) {
    const qsizetype blank = Line.indexOf(u' ', from);
    return blank < 0 ? Line.size() : blank;
  };
  qsizetype p;
  QString code;
  qsizetype w;
  // Three forms, with the field width w counted from p: "<@code>" (code plus 3, so "<@ABC>" is 6),
  // "<@code" with no ">" after it (code plus 2) and "@code" (code plus 1).
  if (at > 0 && Line[at - 1] == u'<') {
    p = at - 1;
    const qsizetype close = Line.indexOf(u'>', at + 1);
    if (close >= 0) {
      code = Line.mid(at + 1, close - at - 1);
      w = code.size() + 3;
    } else {
      code = Line.mid(at + 1, codeEnd(at + 1) - at - 1);
      w = code.size() + 2;
    }
  } else {
    // "@[key]" is read as "@DATA[key]". The code still ends at the first blank: "@[a b]" gives
    // code "DATA[a" and, later, key "a".
    if (at + 1 < Line.size() && Line[at + 1] == u'[') Line.insert(at + 1, QStringLiteral("DATA"));
    p = at;
    code = Line.mid(at + 1, codeEnd(at + 1) - at - 1);
    w = code.size() + 1;
  }
  // Blanks after the field join it; then "!" pads, "#" centres (and turns
  // into a blank), and nothing at all makes the field the rest of the line.
  qsizetype next = p + w;
  // In "@AB   !x" the field is "@AB" (3), the three blanks make 6 and "!" makes 7, padded; in "@AB
  // " the blanks reach the end and the field takes the rest of the line.
  while (next < Line.size() && Line[next] == u' ') {
    ++next;
    ++w;
  }
  bool padding = false;
  if (next < Line.size() && Line[next] == u'!') {
    ++w;
    padding = true;
  } else if (next < Line.size() && Line[next] == u'#') {
    // The "#" stays behind as a blank after the field, and centring stays on for the rest of this
    // ExpandText call.
    Line[next] = u' ';
    State.Centre = true;
  } else if (next >= Line.size()) {
    w = kWholeLine;
  }
  InsertPlaceholderValue(Id, code, Line, int(p), padding, int(w), Output, State);
}

void TDmKeimena::InsertPlaceholderValue(int Id, const QString& Code, QString& Line, int P, bool Padding, int W,
                                        QStringList& Output, TExpansion& State) {
  // Starting as W blanks, a code with neither text nor date leaves blanks of the field's width.
  QString value(W, u' ');
  QStringList text;
  const QString upper = Code.toUpper();
  const bool data = upper.startsWith(QStringLiteral("DATA"));
  if (data) {
    QStringList lines;
    // The DATA text is read and expanded afresh for each DATA placeholder; a key not found gives
    // an empty value.
    GetText(Id, QStringLiteral("DATA"), true, lines);
    const qsizetype open = Code.indexOf(u'[');
    const qsizetype close = open < 0 ? -1 : Code.indexOf(u']', open + 1);
    const QString key = open < 0 ? QString() : Code.mid(open + 1, (close < 0 ? Code.size() : close) - open - 1);
    value = LookupDataKey(lines, key.trimmed());
  } else {
    GetText(Id, Code, true, text);
  }
  // A found text gives its first line here and its other lines below; a date code counts only when
  // no text of that code exists.
  if (!text.isEmpty()) {
    value = text.first();
  } else if (const QString date = DateValue(upper); !date.isEmpty()) {
    value = date;
  }

  if (W == kWholeLine) {
    Line.truncate(P);
    Line += value;
    Output << Line;
  } else {
    Line.remove(P, W);
    // A DATA value keeps its own length, never wrapped or padded; a "%" right after the field does
    // the same for any value and is removed.
    if (data) W = int(value.size());
    if (P < Line.size() && Line[P] == u'%') {
      W = int(value.size());
      Line.remove(P, 1);
    }
    // With W 10 and "alpha beta gamma", the first 10 characters break after their last blank:
    // "alpha " padded to 10 goes in the line, then "beta gamma" fits and goes on a new line
    // indented by P blanks.
    if (value.size() > W) {
      // Broken after the last blank within the width (a word longer than
      // the field is cut), each piece on a line of its own at the field's column.
      QString rest = value;
      for (bool first = true;; first = false) {
        const bool last = rest.size() <= W;
        qsizetype a = rest.size();
        if (!last) {
          const qsizetype blank = rest.left(W).lastIndexOf(u' ');
          a = blank >= 0 ? blank + 1 : W;
        }
        QString piece = rest.left(a);
        rest.remove(0, a);
        if (State.Centre) piece = CenterText(piece.trimmed(), int(a));
        piece = piece.leftJustified(W, u' ');
        if (first) {
          Line.insert(P, piece);
          Output << Line;
        } else {
          Output << QString(P, u' ') + piece;
        }
        if (last) break;
      }
    } else {
      if (State.Centre) value = CenterText(value, W);
      if (Padding) value = value.leftJustified(W, u' ');
      // A shorter value is centred or padded only when asked; otherwise the rest of the line moves
      // left by the difference.
      Line.insert(P, value.left(W));
      Output << Line;
    }
  }
  for (qsizetype i = 1; i < text.size(); ++i)
    Output << QString(P, u' ') + (State.Centre ? CenterText(text[i], W) : text[i]);
}

// ---- rich texts ----

void TDmKeimena::MergeRichTexts(int PreId, const QString& Code, QTextDocument* reKyrios, QTextDocument* reErgo,
                                QTextDocument* reText) {
  TKeimenaPtr dm = NewInstance(PreId);
  // LookupCodeText reads these, so codes nested in a rich text are looked up in the same work.
  dm->FLookupKey = PreId;
  dm->FLookupTable = dm->OpenWorkTexts(PreId);
  TField* textField = dm->FLookupTable->FieldByName(QStringLiteral("KeimText"));
  // The texts ΚΥΡΙΟΣ and ΕΡΓΟ and the given code, each merged into its document when both are
  // given; a code not found leaves its document as it is.
  const std::pair<QString, QTextDocument*> targets[] = {
      {QStringLiteral("ΚΥΡΙΟΣ"), reKyrios}, {QStringLiteral("ΕΡΓΟ"), reErgo}, {Code, reText}};
  for (const auto& [code, target] : targets) {
    if (!target || code.isEmpty()) continue;
    if (!dm->FLookupTable->Locate(QStringLiteral("KeimCode"), code, loCaseInsensitive)) continue;
    QStringList& buffer = Globals->TextBuffer;
    const QString text = textField->AsString();
    buffer = LinesOfText(text);
    // The empty test comes first, as an empty text gives no lines and buffer.first() must not be
    // reached.
    if (text.isEmpty() || IsRtfText(buffer.first())) {
      dm->MergeRichField(textField, target);
    } else {
      dm->ExpandText(PreId, buffer);
      TRichDocument(target).LoadPlainText(buffer.join(QStringLiteral("\r\n")));
    }
  }
}

void TDmKeimena::MergeRichField(TField* Field, QTextDocument* Target) {
  TRichText rich(Field);
  rich.OnLookupCode = [this](TRichText* Sender, const QString& Code, bool& Found, TField*& TextField) {
    LookupCodeText(Sender, Code, Found, TextField);
  };
  rich.MergePlaceholders(false);
  TRichDocument target(Target);
  if (rich.DocumentEdit.PlainText())
    target.LoadPlainText(rich.DocumentEdit.Text());
  else
    target.LoadRtf(rich.DocumentEdit.SaveRtf());
}

void TDmKeimena::LookupCodeText(TRichText*, const QString& Code, bool& Found, TField*& TextField) {
  if (!FLookupCursor) {
    // A cursor of its own, made on the first lookup and kept, so locating a nested code leaves
    // FLookupTable on the text being merged.
    FLookupCursor.reset(CloneTable(FLookupTable));
    FLookupCursor->SetRange({FLookupKey}, {FLookupKey});
  }
  Found = FLookupCursor->Locate(QStringLiteral("KeimCode"), Code, loCaseInsensitive);
  TextField = Found ? FLookupCursor->FieldByName(QStringLiteral("KeimText")) : nullptr;
}
