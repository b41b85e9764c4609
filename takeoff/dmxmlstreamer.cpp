/*
 * Moves measurement sheets between the database and an XML document, with each record written as
 * the attributes of one element. BuildDocument gathers a sheet and its rows. For a file it also
 * adds the work with its texts and the drawings and types the rows use. ExportQs writes the
 * document to a file, and CopyQs keeps a sheet-only document as the clipboard, whose text in
 * Globals is parsed again when the module is made. ImportQs and PasteQs go through ImportDocument,
 * which checks the document and then, in one transaction, adds the texts, drawings and types the
 * database lacks. It records the document-to-local number maps in TImport and creates the sheet
 * and rows through them.
 */
#include "takeoff/dmxmlstreamer.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <optional>

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "drawing/drawingsurfacecontroller.h"
#include "platform/core/format.h"
#include "platform/core/numtext.h"
#include "platform/xml/xmldocument.h"
#include "takeoff/rowvariables.h"
#include "takeoff/transactionscope.h"
#include "takeoff/xmlrecords.h"

namespace {

const QString kRoot = QStringLiteral("Tavrimeko32Export");
// No reader checks either value; the version is the program's.
const QString kMakerAddress = QStringLiteral("https://www.nordaxel.gr");
const QString kVersion = QStringLiteral("1.37 /15-12-24");

// Each ...ROWDATA element holds the ...ROW elements of one record kind. TImport finds the ROW
// elements by name at any depth.
const QString kWorkData = QStringLiteral("fqsergROWDATA");
const QString kWork = QStringLiteral("fqsergROW");
const QString kTextData = QStringLiteral("fqstextROWDATA");
const QString kText = QStringLiteral("fqstextROW");
const QString kDrawingData = QStringLiteral("fdrawingROWDATA");
const QString kDrawing = QStringLiteral("fdrawingROW");
const QString kTypeData = QStringLiteral("fdrtypeROWDATA");
const QString kType = QStringLiteral("fdrtypeROW");
const QString kTypeDetData = QStringLiteral("fdrtypedetROWDATA");
const QString kTypeDet = QStringLiteral("fdrtypedetROW");
const QString kSheetData = QStringLiteral("fdrqusuROWDATA");
const QString kSheet = QStringLiteral("fdrqusuROW");
const QString kRowData = QStringLiteral("fdrqusuanaROWDATA");
const QString kRow = QStringLiteral("fdrqusuanaROW");

// The one message for the malformed-file cases found by CheckDocument and by the type import.
[[noreturn]] void BadFile() { throw Exception(LoadStr(65141)); }

// An integer attribute: the class library's conversion error for another text.
int IntAttribute(const QString& Text) { return StrToInt(Text); }

// Opens a table of the module for one operation and closes it on every way
// out, a record being inserted cancelled first. The range the operation set
// goes with it: the module's tables serve every later operation, whose
// lookups would otherwise miss what lies outside it.
class TTableUse {
 public:
  explicit TTableUse(TIndexedDataSet* Table) : FTable(Table) { FTable->Open(); }
  ~TTableUse() {
    try {
      // An operation that threw may leave a record being inserted or edited; it is cancelled
      // before the table closes.
      if (FTable->State() == dsInsert || FTable->State() == dsEdit) FTable->Cancel();
      FTable->Close();
    } catch (...) {
      // The error that left the operation is the one to report.
    }
    // In a try of its own, so the range is still dropped when Cancel or Close failed.
    try {
      FTable->CancelRange();
    } catch (...) {
      // Likewise.
    }
  }
  TTableUse(const TTableUse&) = delete;
  TTableUse& operator=(const TTableUse&) = delete;

 private:
  TIndexedDataSet* FTable;
};

// The values of the one column of a query, nulls left out.
QList<int> QueryColumn(const QString& Sql, const QList<std::pair<QString, int>>& Params) {
  auto query = DmDbMain->dbMain->NewQuery();
  query->SetSQLText(Sql);
  for (const auto& [name, value] : Params) query->ParamByName(name).SetAsInteger(value);
  query->Open();
  QList<int> values;
  // An empty result gives an empty list. A lone null, such as max over an empty table, gives an
  // empty list too.
  for (; !query->Eof(); query->Next())
    if (!query->Fields(0)->IsNull()) values << query->Fields(0)->AsInteger();
  return values;
}

}  // namespace

void CheckNewSheetCode(int PreId, const QString& Code) {
  auto query = DmDbMain->dbMain->NewQuery();
  // The works kind, the work and the code together form the key, so the same code is accepted in
  // another work or works kind.
  query->SetSQLText(QStringLiteral("Select QsId from FDRQUSU where ErgaKind=:Kind and PreId=:PreId and Code=:Code"));
  query->ParamByName(QStringLiteral("Kind")).SetAsInteger(Globals->ProjectSource());
  query->ParamByName(QStringLiteral("PreId")).SetAsInteger(PreId);
  query->ParamByName(QStringLiteral("Code")).SetAsString(Code);
  query->Open();
  if (!query->IsEmpty()) throw Exception(LoadStr(65246));
}

// The two hidden surfaces a drawing of a file is compared on.
class TDmXmlStreamer::TDrawingComparison {
 public:
  // Members are built in declaration order, surfaces before controllers, so each controller gets a
  // surface that already exists.
  TDrawingComparison() : FLocalController(&FLocal), FFileController(&FFile) {}

  // Loads a document; an empty one leaves the surface empty.
  static void Load(TDrawingSurface& Surface, TSimpleDrawingSurfaceController& Controller, const QString& Document) {
    // One comparison object serves every drawing of an import, so the previous drawing is cleared
    // first.
    Surface.ClearDrawing();
    // An error of the drawing reader passes on to the caller; LoadLocal is the one that catches
    // it.
    if (!Document.isEmpty()) Controller.LoadFromStream(Document);
    // No move or resize handles on a surface nobody edits.
    Surface.SetReadOnly(true);
  }
  // The file's drawing: a document the drawing reader refuses stops the import.
  void LoadFile(const QString& Document) { Load(FFile, FFileController, Document); }
  // The local drawing: one that cannot be read is no match.
  bool LoadLocal(const QString& Document) {
    try {
      Load(FLocal, FLocalController, Document);
      return true;
    } catch (const Exception&) {
      return false;
    }
  }
  bool Same() const {
    // Drawings match when they have the same number of controls and, position by position, the
    // same class name (case ignored). Angle lines must also have the same angle and lines the same
    // direction. Nothing else is compared.
    if (FLocal.ControlCount() != FFile.ControlCount()) return false;
    for (int i = 0; i < FLocal.ControlCount(); ++i) {
      const TLightControl* a = FLocal.Controls(i);
      const TLightControl* b = FFile.Controls(i);
      if (QString::fromLatin1(a->metaObject()->className())
              .compare(QString::fromLatin1(b->metaObject()->className()), Qt::CaseInsensitive) != 0)
        return false;
      const auto* angleA = qobject_cast<const TAngleLineDraw*>(a);
      const auto* angleB = qobject_cast<const TAngleLineDraw*>(b);
      if (angleA && angleB && angleA->Angle() != angleB->Angle()) return false;
      const auto* lineA = qobject_cast<const TLineDraw*>(a);
      const auto* lineB = qobject_cast<const TLineDraw*>(b);
      if (lineA && lineB && lineA->LineDirection() != lineB->LineDirection()) return false;
    }
    return true;
  }

 private:
  TDrawingSurface FLocal, FFile;
  TSimpleDrawingSurfaceController FLocalController, FFileController;
};

// The elements of a document by kind, taken by name wherever they stand,
// and the maps of the document's drawing numbers and type codes to ours.
struct TDmXmlStreamer::TImport {
  QList<const TXmlNode*> Works, Texts, Drawings, Types, TypeDets, Sheets, Rows;
  // The type element holding each thickness element (its grandparent), or nullptr.
  QList<const TXmlNode*> TypeOfDet;
  QHash<int, int> DrawingMap, TypeMap;

  explicit TImport(const TXmlDocument& Document) {
    std::vector<const TXmlNode*> path;
    // A document without a root leaves every list empty.
    if (const TXmlNode* root = Document.Root()) Collect(*root, path);
  }

 private:
  void Collect(const TXmlNode& Node, std::vector<const TXmlNode*>& Path) {
    const QString& name = Node.Name();
    if (name == kWork) Works << &Node;
    else if (name == kText) Texts << &Node;
    else if (name == kDrawing) Drawings << &Node;
    else if (name == kType) Types << &Node;
    else if (name == kSheet) Sheets << &Node;
    else if (name == kRow) Rows << &Node;
    else if (name == kTypeDet) {
      TypeDets << &Node;
      // Path holds the ancestors of Node, so its second last entry is the grandparent. For a
      // thickness in a file that is the type ROW, above the thicknesses' ROWDATA.
      const TXmlNode* grandparent = Path.size() >= 2 ? Path[Path.size() - 2] : nullptr;
      // One entry is pushed for every thickness, so TypeOfDet[i] always belongs to TypeDets[i].
      TypeOfDet << (grandparent && grandparent->Name() == kType ? grandparent : nullptr);
    }
    Path.push_back(&Node);
    for (const TXmlNode* child : Node.ChildElements()) Collect(*child, Path);
    Path.pop_back();
  }
};

TDmXmlStreamer::TDmXmlStreamer(QObject* Owner) : TDataModule(Owner) {
  setObjectName(QStringLiteral("DmXmlStreamer"));
  // The sheet's fields in the order of the document's attributes.
  fDrQuSu = NewMainTable(this, QStringLiteral("fDrQuSu"), QStringLiteral("FDRQUSU.DB"));
  fDrQuSuQsId = NewField<TIntegerField>(fDrQuSu, QStringLiteral("QsId"));
  NewField<TSmallintField>(fDrQuSu, QStringLiteral("ErgaKind"));
  NewField<TIntegerField>(fDrQuSu, QStringLiteral("PreId"));
  NewField<TStringField>(fDrQuSu, QStringLiteral("Code"), 20);
  NewField<TStringField>(fDrQuSu, QStringLiteral("Descr"), 32);
  NewField<TDateField>(fDrQuSu, QStringLiteral("DateProcessed"));
  NewField<TIntegerField>(fDrQuSu, QStringLiteral("UserId"));
  NewField<TMemoField>(fDrQuSu, QStringLiteral("PrnTitle"));
  NewField<TStringField>(fDrQuSu, QStringLiteral("PrnParams"), 160);
  NewField<TBooleanField>(fDrQuSu, QStringLiteral("IsAnal"));
  NewField<TBooleanField>(fDrQuSu, QStringLiteral("RecalcNeeded"));
  // The sheet's id is assigned when the insert begins, and ImportSheet returns it after the post.
  fDrQuSu->SetAutoIncrement(fDrQuSuQsId);
  fDrQuSu->SetAutoIncrementOnInsert(true);
  // The others take the fields of their files, in the files' order.
  fDrQuSuAna = NewMainTable(this, QStringLiteral("fDrQuSuAna"), QStringLiteral("FDrQuSuAna.DB"));
  fQsErg = NewMainTable(this, QStringLiteral("fQsErg"), QStringLiteral("FQsErg.DB"));
  fQsText = NewMainTable(this, QStringLiteral("fQsText"), QStringLiteral("fqstext.DB"));
  fDrawing = NewMainTable(this, QStringLiteral("fDrawing"), QStringLiteral("FDrawing.DB"));
  fDrType = NewMainTable(this, QStringLiteral("fDrType"), QStringLiteral("FDrType.DB"));
  fDrtypeDet = NewMainTable(this, QStringLiteral("fDrtypeDet"), QStringLiteral("FDrTypeDet.DB"));

  // A sheet copied in an earlier works window can still be pasted.
  if (Globals && !Globals->QsClipboard.isEmpty()) {
    try {
      FClipboardDocument = std::make_unique<TXmlDocument>(ParseXml(Globals->QsClipboard));
    } catch (const Exception&) {
      FClipboardDocument.reset();
    }
  }
}

TDmXmlStreamer::~TDmXmlStreamer() = default;

// ---- building a document ----

std::unique_ptr<TXmlDocument> TDmXmlStreamer::BuildDocument(int QsId, bool IncludeAll) {
  auto document = std::make_unique<TXmlDocument>();
  TXmlNode& root = document->SetRoot(kRoot);
  root.SetAttribute(QStringLiteral("xmlns"), kMakerAddress);
  root.SetAttribute(QStringLiteral("version"), kVersion);
  TTableUse sheet(fDrQuSu);
  // The table is limited to the one sheet; an unknown id ends the build through Abort, before any
  // other element is written.
  fDrQuSu->SetRange({QsId}, {QsId});
  if (fDrQuSu->IsEmpty()) Abort();
  if (IncludeAll) {
    // The work and its texts are written only for works source 0.
    if (Globals->ProjectSource() == 0) AppendWork(root, fDrQuSu->FieldByName(QStringLiteral("PreId"))->AsInteger());
    AppendDrawings(root, QsId);
    AppendTypes(root, QsId);
  }
  // TTableUse keeps fDrQuSu open and limited until the return, so AppendSheet still reads the
  // sheet record here.
  AppendSheet(root, QsId);
  return document;
}

void TDmXmlStreamer::AppendWork(TXmlNode& Root, int PreId) {
  TTableUse work(fQsErg), texts(fQsText);
  // A sheet whose work is missing stops the export with 65169 rather than writing a file without
  // it.
  if (!fQsErg->FindKey({PreId})) throw Exception(LoadStr(65169));
  TXmlNode& workData = Root.AppendElement(kWorkData);
  WriteRecordAttributes(fQsErg, workData.AppendElement(kWork), QString());
  fQsText->SetRange({PreId}, {PreId});
  // A work without texts gets no texts element.
  if (fQsText->IsEmpty()) return;
  TXmlNode& textData = workData.AppendElement(kTextData);
  for (fQsText->First(); !fQsText->Eof(); fQsText->Next())
    WriteRecordAttributes(fQsText, textData.AppendElement(kText), QString());
}

void TDmXmlStreamer::AppendDrawings(TXmlNode& Root, int QsId) {
  QList<int> numbers;
  QSet<int> seen;
  // Drawing numbers are kept in row order, each once, with 0 and null left out. For example, rows
  // with 5, 0, 3 and 5 give drawings 5 and 3.
  for (int id : QueryColumn(QStringLiteral("select DrawingId from FDrQuSuAna where QsId=:QsId order by AnalId"),
                            {{QStringLiteral("QsId"), QsId}}))
    if (id != 0 && !seen.contains(id)) {
      seen.insert(id);
      numbers << id;
    }
  // The drawings element is written even when no row has a drawing.
  TXmlNode& data = Root.AppendElement(kDrawingData);
  TTableUse drawings(fDrawing);
  for (int id : numbers) {
    if (!fDrawing->FindKey({id})) throw Exception(LoadStr(65172), {id});
    WriteRecordAttributes(fDrawing, data.AppendElement(kDrawing), QStringLiteral("Data"));
  }
}

void TDmXmlStreamer::AppendTypes(TXmlNode& Root, int QsId) {
  TXmlNode& data = Root.AppendElement(kTypeData);
  TTableUse types(fDrType), thicknesses(fDrtypeDet);
  // Each distinct type the rows use, in code order; null types are dropped by QueryColumn.
  for (int type : QueryColumn(QStringLiteral("select distinct Type from FDrQuSuAna where QsId=:QsId order by Type"),
                              {{QStringLiteral("QsId"), QsId}})) {
    if (!fDrType->FindKey({type})) throw Exception(LoadStr(65138), {type});
    TXmlNode& typeRow = data.AppendElement(kType);
    WriteRecordAttributes(fDrType, typeRow, QString());
    // A row of the type without thickness still opens the thicknesses' element.
    auto query = DmDbMain->dbMain->NewQuery();
    query->SetSQLText(QStringLiteral("select distinct Thickness from FDrQuSuAna where QsId=:QsId and Type=:Type "
                                     "order by Thickness"));
    query->ParamByName(QStringLiteral("QsId")).SetAsInteger(QsId);
    query->ParamByName(QStringLiteral("Type")).SetAsInteger(type);
    query->Open();
    if (query->IsEmpty()) continue;
    TXmlNode& detData = typeRow.AppendElement(kTypeDetData);
    for (; !query->Eof(); query->Next()) {
      // A null thickness adds nothing, though the thicknesses' element is already open.
      if (query->Fields(0)->IsNull()) continue;
      const int thickness = query->Fields(0)->AsInteger();
      // The thickness is looked up by type and thickness together; a missing one stops the export
      // with both numbers.
      if (!fDrtypeDet->FindKey({type, thickness})) throw Exception(LoadStr(65139), {type, thickness});
      WriteRecordAttributes(fDrtypeDet, detData.AppendElement(kTypeDet), QString());
    }
  }
}

void TDmXmlStreamer::AppendSheet(TXmlNode& Root, int QsId) {
  TXmlNode& data = Root.AppendElement(kSheetData);
  WriteRecordAttributes(fDrQuSu, data.AppendElement(kSheet), QString());
  TTableUse rows(fDrQuSuAna);
  fDrQuSuAna->SetRange({QsId}, {QsId});
  // A sheet without rows gets no rows element.
  if (fDrQuSuAna->IsEmpty()) return;
  TXmlNode& rowData = data.AppendElement(kRowData);
  for (fDrQuSuAna->First(); !fDrQuSuAna->Eof(); fDrQuSuAna->Next())
    WriteRecordAttributes(fDrQuSuAna, rowData.AppendElement(kRow), QStringLiteral("Variables"));
}

// ---- files and the clipboard ----

void TDmXmlStreamer::ExportQs(int QsId, const QString& FileName) {
  TRegionalOptionsScope regional;
  const QByteArray bytes = WriteXmlUtf8(*BuildDocument(QsId, true));
  // Written beside the target and put in its place at the end: no half file.
  QSaveFile file(FileName);
  // If the write is short or the commit fails, QSaveFile discards its temporary file, so the
  // target is left as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου «%1»: %2").arg(FileName, file.errorString()));
}

int TDmXmlStreamer::ImportQs(const QString& FileName, const QString& NewCode) {
  TRegionalOptionsScope regional;
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του αρχείου «%1»: %2").arg(FileName, file.errorString()));
  // Files over the limit are refused before reading. Shifting by 20 turns the byte limit into MB
  // for the message.
  if (file.size() > kMaxExchangeFileSize)
    throw Exception(LoadStr(65141) + QStringLiteral(": το αρχείο είναι μεγαλύτερο από %1 MB").arg(kMaxExchangeFileSize >> 20));
  // Reading stops one byte past the limit, so a file that grew after the size check is still
  // bounded.
  const QByteArray bytes = file.read(kMaxExchangeFileSize + 1);
  // An empty file is not an error: -1 tells the caller that nothing was imported.
  if (bytes.isEmpty()) return -1;
  const TXmlDocument document = ParseXml(bytes);
  return ImportDocument(document, NewCode, QString());
}

void TDmXmlStreamer::CopyQs(int QsId) {
  TRegionalOptionsScope regional;
  // Without IncludeAll the clipboard holds only the sheet and its rows, so pasting relies on the
  // drawings and types already in this database; ImportRows raises when one is missing.
  std::unique_ptr<TXmlDocument> document = BuildDocument(QsId, false);
  // The text in Globals lets a later module rebuild the document. The built document itself is
  // kept for pasting here.
  Globals->QsClipboard = WriteXml(*document);
  FClipboardDocument = std::move(document);
}

bool TDmXmlStreamer::GetClipboardInfo(QString& Code, QString& Descr) {
  if (!FClipboardDocument) return false;
  const TImport elements(*FClipboardDocument);
  // A clipboard document without exactly one sheet is an error, not a false return.
  if (elements.Sheets.size() != 1)
    throw Exception(QStringLiteral("Wrong # of Rows Found (%d)"), {int(elements.Sheets.size())});
  // A missing code or descr attribute leaves the caller's value untouched.
  if (const QString* code = elements.Sheets[0]->FindAttribute(QStringLiteral("code"))) Code = *code;
  if (const QString* descr = elements.Sheets[0]->FindAttribute(QStringLiteral("descr"))) Descr = *descr;
  return true;
}

int TDmXmlStreamer::PasteQs(const QString& NewCode, const QString& NewDescr) {
  // Returns 0 when there is nothing to paste, unlike the -1 of an empty file.
  if (!HasClipboard()) return 0;
  TRegionalOptionsScope regional;
  return ImportDocument(*FClipboardDocument, NewCode, NewDescr);
}

// ---- creating the sheet of a document ----

bool TDmXmlStreamer::Confirm(const QString& Question) { return OnConfirm && OnConfirm(Question); }

int TDmXmlStreamer::ImportDocument(const TXmlDocument& Document, const QString& NewCode, const QString& NewDescr) {
  TImport import(Document);
  // Checked before the transaction, so a refused or malformed document stores nothing.
  CheckDocument(import);
  // The drawings are compared on surfaces made once for the import.
  FComparison = std::make_unique<TDrawingComparison>();
  struct TEnd {
    std::unique_ptr<TDrawingComparison>& Comparison;
    // Runs on every way out, a throw included, so SameDrawing outside an import makes surfaces of
    // its own.
    ~TEnd() { Comparison.reset(); }
  } end{FComparison};

  TTransactionScope transaction(DmDbMain->dbMain);
  // Declared after the transaction, so these tables close before it ends, with pending inserts
  // cancelled.
  TTableUse texts(fQsText), drawings(fDrawing), types(fDrType), thicknesses(fDrtypeDet), sheets(fDrQuSu),
      rows(fDrQuSuAna);
  // Texts, drawings and types come first, since ImportRows maps and checks each row's numbers
  // against what they added.
  ImportTexts(import);
  ImportDrawings(import);
  ImportTypes(import);
  const int qsId = ImportSheet(import, NewCode, NewDescr);
  ImportRows(import, qsId);
  transaction.Commit();
  return qsId;
}

void TDmXmlStreamer::CheckDocument(TImport& Import) {
  // More than one work element makes the file malformed. A work element marks a file export, which
  // needs exactly one sheet whose ergakind is a whole number from 0 to 2.
  if (Import.Works.size() > 1) BadFile();
  if (Import.Works.size() == 1) {
    if (Import.Sheets.size() != 1) BadFile();
    // Without its works source the file cannot be told apart from ours.
    const QString* kindText = Import.Sheets[0]->FindAttribute(QStringLiteral("ergakind"));
    bool whole = false;
    // A missing attribute gives -1, and text that is not a whole number leaves whole false; both
    // are rejected.
    const int kind = kindText ? kindText->toInt(&whole) : -1;
    if (!whole || kind < 0 || kind > 2) BadFile();
    const TXmlNode* work = Import.Works[0];
    if (kind == Globals->ProjectSource()) {
      const QString* preId = work->FindAttribute(QStringLiteral("preid"));
      const QString* preDescr = work->FindAttribute(QStringLiteral("predescr"));
      // Asks only when the file's work differs from the current one, and only if both preid and
      // predescr are present.
      if (preId && preDescr && preId->toInt() != Globals->CurrentPreId &&
          !Confirm(Format(LoadStr(65143), {*preDescr})))
        Abort();
    } else if (!Confirm(Format(LoadStr(65142), {LoadStr(65144 + kind)}))) {
      Abort();
    }
  }
  // Checked for every document, the clipboard's included.
  if (Import.Sheets.size() != 1) throw Exception(LoadStr(65137), {int(Import.Sheets.size())});
  // The streams are read before anything is stored.
  for (const TXmlNode* row : Import.Rows)
    if (const QString* stream = row->FindAttribute(QStringLiteral("variables")); stream && !stream->isEmpty())
      CheckRowVariables(*stream);
}

void TDmXmlStreamer::ImportTexts(TImport& Import) {
  const int preId = Globals->CurrentPreId;
  // Texts are added only for works source 0 and only when the document has texts.
  if (Globals->ProjectSource() != 0 || Import.Texts.isEmpty()) return;
  TTableUse work(fQsErg);
  // Without a current work record the texts are skipped silently.
  if (!fQsErg->FindKey({preId})) return;
  TField* textPreId = fQsText->FieldByName(QStringLiteral("PreId"));
  for (const TXmlNode* text : Import.Texts) {
    const QString* code = text->FindAttribute(QStringLiteral("keimcode"));
    // A text the work has keeps its content.
    if (!code || fQsText->FindKey({preId, *code})) continue;
    fQsText->Append();
    // PreId is skipped when the element is read and set to the current work, so the texts land on
    // this work whichever work they came from.
    ReadRecordAttributes(fQsText, *text, QStringLiteral("PreId"), QString());
    textPreId->SetAsInteger(preId);
    fQsText->Post();
  }
}

bool TDmXmlStreamer::SameDrawing(const TXmlNode& Element) {
  std::unique_ptr<TDrawingComparison> own;
  TDrawingComparison* comparison = FComparison.get();
  if (!comparison) {
    own = std::make_unique<TDrawingComparison>();
    comparison = own.get();
  }
  const QString* data = Element.FindAttribute(QStringLiteral("data"));
  // The file's drawing is loaded before the id is checked, so an unreadable file drawing stops the
  // import even without an id.
  comparison->LoadFile(data ? *data : QString());
  const QString* id = Element.FindAttribute(QStringLiteral("id"));
  if (!id) return false;
  std::optional<TTableUse> use;
  // The drawings are opened only when closed, and closed again on return. During an import they
  // are already open and stay so.
  if (!fDrawing->Active()) use.emplace(fDrawing);
  // IntAttribute raises when the id is not a number.
  if (!fDrawing->FindKey({IntAttribute(*id)})) return false;
  // A local drawing that cannot be read counts as different, so the file's drawing is then added
  // under a new number.
  return comparison->LoadLocal(fDrawing->FieldByName(QStringLiteral("Data"))->AsString()) && comparison->Same();
}

void TDmXmlStreamer::ImportDrawings(TImport& Import) {
  TField* number = fDrawing->FieldByName(QStringLiteral("ID"));
  for (const TXmlNode* drawing : Import.Drawings) {
    const QString* idText = drawing->FindAttribute(QStringLiteral("id"));
    const int id = idText ? IntAttribute(*idText) : 0;
    // A missing id or id 0 is skipped; 0 is the rows' value for no drawing.
    if (id == 0) continue;
    if (fDrawing->FindKey({id})) {
      // A local drawing with the same number and the same content is kept and not mapped, so rows
      // keep that number.
      if (SameDrawing(*drawing)) continue;
    } else {
      // Not compared, but read all the same: the drawing reader decides.
      const QString* data = drawing->FindAttribute(QStringLiteral("data"));
      FComparison->LoadFile(data ? *data : QString());
    }
    const QList<int> highest = QueryColumn(QStringLiteral("select max(ID) from FDrawing"), {});
    // The new number is one past the highest. For example, highest 41 gives 42. An empty table
    // gives 1, because max is null and QueryColumn drops it.
    const int newId = highest.isEmpty() ? 1 : highest[0] + 1;
    fDrawing->Append();
    // ID is skipped when the element is read and replaced by the new number.
    ReadRecordAttributes(fDrawing, *drawing, QStringLiteral("ID"), QStringLiteral("Data"));
    number->SetAsInteger(newId);
    fDrawing->Post();
    // Maps the file's number to the new one, for example 7 to 42, for ImportRows.
    Import.DrawingMap.insert(id, newId);
  }
}

void TDmXmlStreamer::ImportTypes(TImport& Import) {
  fDrType->SetAutoIncrement(fDrType->FieldByName(QStringLiteral("Code")));
  // A type added here is numbered on insert, so its new code can be read after the post.
  fDrType->SetAutoIncrementOnInsert(true);
  TField* typeCode = fDrType->FieldByName(QStringLiteral("Code"));
  TField* detCode = fDrtypeDet->FieldByName(QStringLiteral("Code"));
  // The local code of a type of the document; a type we lack is added from its element.
  auto localCode = [&](int code, const TXmlNode* typeElement) {
    // A type already mapped gives its mapping. A code that exists locally counts as the same type,
    // and its content is not compared.
    if (const auto it = Import.TypeMap.constFind(code); it != Import.TypeMap.cend()) return it.value();
    if (fDrType->FindKey({code})) return code;
    // Adding a type needs its element. An unknown code on a thickness outside a type element makes
    // the file malformed.
    if (!typeElement) BadFile();
    fDrType->Append();
    // Code is skipped when the element is read; the table numbers the new type.
    ReadRecordAttributes(fDrType, *typeElement, QStringLiteral("Code"), QString());
    fDrType->Post();
    const int local = typeCode->AsInteger();
    Import.TypeMap.insert(code, local);
    return local;
  };
  // Thicknesses go first, each adding its type when the type is missing.
  for (qsizetype i = 0; i < Import.TypeDets.size(); ++i) {
    const TXmlNode* det = Import.TypeDets[i];
    const QString* codeText = det->FindAttribute(QStringLiteral("code"));
    if (!codeText) continue;
    const int local = localCode(IntAttribute(*codeText), Import.TypeOfDet[i]);
    const QString* thickness = det->FindAttribute(QStringLiteral("thickness"));
    // An existing local thickness keeps its weight and title. A thickness without its attribute is
    // always appended.
    if (thickness && fDrtypeDet->FindKey({local, IntAttribute(*thickness)})) continue;
    fDrtypeDet->Append();
    ReadRecordAttributes(fDrtypeDet, *det, QStringLiteral("Code"), QString());
    // The thickness is put under the local code, for example file type 3 mapped to 9 gives code 9.
    detCode->SetAsInteger(local);
    fDrtypeDet->Post();
  }
  // A type the rows use comes along even when the file holds none of its thicknesses.
  QSet<int> used;
  for (const TXmlNode* row : Import.Rows)
    if (const QString* type = row->FindAttribute(QStringLiteral("type"))) used.insert(IntAttribute(*type));
  for (const TXmlNode* type : Import.Types) {
    const QString* codeText = type->FindAttribute(QStringLiteral("code"));
    // Only types that rows name are added here, so a type that no row uses and that has no
    // thickness in the file stays out.
    if (codeText && used.contains(IntAttribute(*codeText))) localCode(IntAttribute(*codeText), type);
  }
}

int TDmXmlStreamer::ImportSheet(TImport& Import, const QString& NewCode, const QString& NewDescr) {
  fDrQuSu->Append();
  // QsId and PreId are skipped: QsId is numbered on insert, and PreId is set to the current work
  // below.
  ReadRecordAttributes(fDrQuSu, *Import.Sheets[0], QStringLiteral("QsId;PreId"), QString());
  if (!NewCode.isEmpty()) fDrQuSu->FieldByName(QStringLiteral("Code"))->SetAsString(NewCode);
  if (!NewDescr.isEmpty()) fDrQuSu->FieldByName(QStringLiteral("Descr"))->SetAsString(NewDescr);
  fDrQuSu->FieldByName(QStringLiteral("UserId"))->SetAsInteger(Globals->UserId());
  fDrQuSu->FieldByName(QStringLiteral("PreId"))->SetAsInteger(Globals->CurrentPreId);
  TField* isAnal = fDrQuSu->FieldByName(QStringLiteral("IsAnal"));
  // A document without IsAnal gives true.
  if (isAnal->IsNull()) isAnal->SetAsBoolean(true);
  // The works kind is that of the current project, not the file's.
  fDrQuSu->FieldByName(QStringLiteral("ErgaKind"))->SetAsInteger(Globals->ProjectSource());
  fDrQuSu->Post();
  return fDrQuSuQsId->AsInteger();
}

void TDmXmlStreamer::ImportRows(TImport& Import, int QsId) {
  // Limited to the new sheet, which every appended row belongs to.
  fDrQuSuAna->SetRange({QsId}, {QsId});
  fDrQuSuAna->SetAutoIncrement(fDrQuSuAna->FieldByName(QStringLiteral("AnalId")));
  fDrQuSuAna->SetAutoIncrementOnInsert(true);
  TField* qsId = fDrQuSuAna->FieldByName(QStringLiteral("QsId"));
  TField* drawingId = fDrQuSuAna->FieldByName(QStringLiteral("DrawingId"));
  TField* type = fDrQuSuAna->FieldByName(QStringLiteral("Type"));
  // The drawings and types found once need not be looked up again.
  QSet<int> drawingsThere, typesThere;
  for (const TXmlNode* row : Import.Rows) {
    fDrQuSuAna->Append();
    // DrawingId is skipped and set below through the map. Type is read as it stands and mapped
    // afterwards.
    ReadRecordAttributes(fDrQuSuAna, *row, QStringLiteral("QsId;AnalId;DrawingId"), QStringLiteral("Variables"));
    qsId->SetAsInteger(QsId);
    if (const QString* drawing = row->FindAttribute(QStringLiteral("drawingid"))) {
      int id = IntAttribute(*drawing);
      // A number missing from the map stays as in the file. For example, with 7 mapped to 42, a
      // row's 7 becomes 42 and a 3 stays 3.
      id = Import.DrawingMap.value(id, id);
      // 0 is written without a lookup, and every other number is checked only once.
      if (id != 0 && !drawingsThere.contains(id)) {
        if (!fDrawing->FindKey({id})) throw Exception(LoadStr(65172), {id});
        drawingsThere.insert(id);
      }
      drawingId->SetAsInteger(id);
    }
    if (!type->IsNull()) {
      // Mapped the same way as drawings, then checked once against the local types.
      const int code = Import.TypeMap.value(type->AsInteger(), type->AsInteger());
      if (!typesThere.contains(code)) {
        if (!fDrType->FindKey({code})) throw Exception(LoadStr(65138), {code});
        typesThere.insert(code);
      }
      type->SetAsInteger(code);
    }
    fDrQuSuAna->Post();
  }
}
