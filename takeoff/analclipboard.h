#pragma once
// The row clipboard: chosen bar rows of a detailed sheet copied, cut or
// deleted, and pasted into the same or another detailed sheet during one
// run. The copied rows live as a document text in Globals (AnalClipboard),
// so they outlive the editor that copied them:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Tavrimeko32AnalCopyPaste><fdrqusuanaROWDATA><fdrqusuanaROW qsid="7" ...
//
// one row element per copied row in the order given, its attributes the
// record elements' (xmlrecords.h) with the variables stream as text. The
// text is read when first needed, so a text that cannot be read fails only
// the paste.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TDmAnal;
class TXmlDocument;

class TAnalClipboard {
 public:
  explicit TAnalClipboard(TDmAnal* Module);
  ~TAnalClipboard();
  TAnalClipboard(const TAnalClipboard&) = delete;
  TAnalClipboard& operator=(const TAnalClipboard&) = delete;

  // AnalIds as texts; a text that is not a number stands for no row.
  void Copy(const QStringList& AnalIds);
  void Cut(const QStringList& AnalIds);
  void Delete(const QStringList& AnalIds);
  // Deletes the rows of the ids last given, then renumbers the sheet.
  void DeleteRows();
  // Inserts the held rows before the module's current row (numbered 1 .. n
  // in an empty sheet), in the document's order, with new AnalIds, which
  // NewAnalIds receives from the document's last row to its first. A row
  // with a drawing but without type or thickness stops the paste with
  // message 65259; the rows pasted before it stay.
  void Paste(QList<int>& NewAnalIds);
  // A document is held (a copy in this run that can be read).
  bool HasData();

 private:
  // The held document, read from Globals when its text changed; nullptr
  // when there is none. A text that cannot be read raises the reader's error.
  const TXmlDocument* Document();

  TDmAnal* FModule;
  QStringList FIds;
  std::unique_ptr<TXmlDocument> FDocument;
  QString FDocumentText;  // the text FDocument was read from
};
