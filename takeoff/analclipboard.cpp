#include "takeoff/analclipboard.h"

#include <algorithm>

#include "base/data/uglo.h"
#include "platform/xml/xmldocument.h"
#include "takeoff/dmanal.h"
#include "takeoff/rowvariables.h"
#include "takeoff/transactionscope.h"
#include "takeoff/xmlrecords.h"

namespace {

const QString kRoot = QStringLiteral("Tavrimeko32AnalCopyPaste");
const QString kRowData = QStringLiteral("fdrqusuanaROWDATA");
const QString kRow = QStringLiteral("fdrqusuanaROW");
const QString kTextField = QStringLiteral("Variables");

void CollectRows(const TXmlNode& node, QList<const TXmlNode*>& rows) {
  for (const TXmlNode* child : node.ChildElements()) {
    if (child->Name() == kRow) rows.append(child);
    CollectRows(*child, rows);
  }
}

// A cursor of its own on the module's sheet, by primary key.
std::unique_ptr<TEnhTable> SheetCursor(TDmAnal* module) {
  auto rows = std::make_unique<TEnhTable>();
  rows->SetDatabase(module->fDrQuSuAna->Database());
  rows->SetTableName(module->fDrQuSuAna->TableName());
  rows->SetRange({module->QsId()}, {module->QsId()});
  rows->Open();
  return rows;
}

}  // namespace

TAnalClipboard::TAnalClipboard(TDmAnal* Module) : FModule(Module) {}

TAnalClipboard::~TAnalClipboard() = default;

const TXmlDocument* TAnalClipboard::Document() {
  const QString& text = Globals->AnalClipboard;
  if (text.isEmpty()) {
    FDocument.reset();
    FDocumentText.clear();
    return nullptr;
  }
  if (!FDocument || text != FDocumentText) {
    FDocument.reset();
    FDocumentText.clear();
    FDocument = std::make_unique<TXmlDocument>(ParseXml(text));
    FDocumentText = text;
  }
  return FDocument.get();
}

bool TAnalClipboard::HasData() {
  try {
    return Document() != nullptr;
  } catch (const Exception&) {
    return false;
  }
}

void TAnalClipboard::Copy(const QStringList& AnalIds) {
  TRegionalOptionsScope regional;
  FIds = AnalIds;
  auto document = std::make_unique<TXmlDocument>();
  TXmlNode& rowData = document->SetRoot(kRoot).AppendElement(kRowData);
  auto rows = SheetCursor(FModule);
  for (const QString& id : FIds) {
    if (!rows->FindKey({FModule->QsId(), id.trimmed().toInt()})) continue;
    WriteRecordAttributes(rows.get(), rowData.AppendElement(kRow), kTextField);
  }
  const QString text = WriteXml(*document);
  Globals->AnalClipboard = text;
  FDocument = std::move(document);
  FDocumentText = text;
}

void TAnalClipboard::Cut(const QStringList& AnalIds) {
  Copy(AnalIds);
  DeleteRows();
}

void TAnalClipboard::Delete(const QStringList& AnalIds) {
  FIds = AnalIds;
  DeleteRows();
}

void TAnalClipboard::DeleteRows() {
  {
    auto rows = SheetCursor(FModule);
    TTransactionScope transaction(rows->Database());
    for (const QString& id : FIds)
      if (rows->FindKey({FModule->QsId(), id.trimmed().toInt()})) rows->Delete();
    transaction.Commit();
  }
  FModule->fDrQuSuAna->Refresh();
  FModule->RenumberRows();
}

void TAnalClipboard::Paste(QList<int>& NewAnalIds) {
  const TXmlDocument* document = Document();
  if (!document || !document->Root()) return;
  TRegionalOptionsScope regional;
  NewAnalIds.clear();
  QList<const TXmlNode*> elements;
  CollectRows(*document->Root(), elements);
  // The streams are outside input: all are checked before a row is stored.
  for (const TXmlNode* element : elements)
    if (const QString* stream = element->FindAttribute(kTextField.toLower()); stream && !stream->isEmpty())
      CheckRowVariables(*stream);

  TDmAnal* m = FModule;
  m->fDrQuSuAna->CheckBrowseMode();
  const int qsId = m->QsId();
  const int before = m->fDrQuSuAna->IsEmpty() ? 0 : m->fDrQuSuAnaAnalId->AsInteger();

  auto rows = SheetCursor(m);
  TTransactionScope transaction(rows->Database());
  // The rows go before the current row and take its number on; the rows
  // from it on move up past them. The sheet is read as stored now, within
  // the transaction: another program may have numbered it anew since the
  // view was read. A current row that is gone meanwhile leaves the rows
  // after the sheet's last; a view that showed no row puts them first.
  const QList<std::pair<int, int>> sheet = m->SheetRowsFrom(qsId, 0);
  qsizetype at = 0;
  if (before != 0) {
    while (at < sheet.size() && sheet[at].first != before) ++at;
  }
  // Without a number of its own to take, they follow the highest number
  // before them: numbers may have gaps, and none is given twice.
  int firstId = 1;
  if (at < sheet.size() && sheet[at].second > 0) {
    firstId = sheet[at].second;
  } else {
    for (qsizetype k = 0; k < at; ++k) firstId = std::max(firstId, sheet[k].second + 1);
  }
  const QList<std::pair<int, int>> moved = sheet.mid(at);
  rows->SetAutoIncrement(rows->FieldByName(QStringLiteral("AnalId")));
  rows->SetAutoIncrementOnInsert(true);
  for (const char* name : {"Type", "Thickness"})
    rows->FieldByName(QLatin1String(name))->SetDisplayLabel(m->fDrQuSuAna->FieldByName(QLatin1String(name))->DisplayLabel());
  TField* analId = rows->FieldByName(QStringLiteral("AnalId"));
  TField* id = rows->FieldByName(QStringLiteral("Id"));
  const int count = int(elements.size());
  std::exception_ptr failure;
  // From the document's last row to its first, each before the one pasted last.
  for (int i = count - 1; i >= 0; --i) {
    try {
      rows->Append();
      m->ApplyRowDefaults(rows.get());
      ReadRecordAttributes(rows.get(), *elements[i], QStringLiteral("AnalId"), kTextField);
      rows->FieldByName(QStringLiteral("QsId"))->SetAsInteger(qsId);
      id->SetAsInteger(firstId + i);
      m->ApplyRowRules(rows.get());
      rows->Post();
      NewAnalIds.append(analId->AsInteger());
    } catch (...) {
      rows->Cancel();
      failure = std::current_exception();
      break;
    }
  }
  const int stored = int(NewAnalIds.size());
  if (stored < count) {
    // The rows stored before the refused one are numbered from the current row's number on.
    for (int k = 0; k < stored; ++k) {
      if (!rows->FindKey({qsId, NewAnalIds[k]})) continue;
      rows->Edit();
      id->SetAsInteger(id->AsInteger() - (count - stored));
      rows->Post();
    }
  }
  m->NumberRows(qsId, moved, firstId + stored);
  transaction.Commit();
  rows.reset();
  m->fDrQuSuAna->Refresh();
  if (failure) std::rethrow_exception(failure);
}
