#pragma once
// The exchange of detailed sheets: a sheet written to an XML file with what
// it needs in another installation (for an own work the work and its texts,
// the drawings, types and thicknesses its rows use), such a file read back
// into the current work as a new sheet, and the sheet clipboard, the same
// document with the sheet and its rows only, kept in Globals (QsClipboard)
// so that a copied sheet can be pasted into any work during the run.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Tavrimeko32Export xmlns="..." version="1.37 /15-12-24">
//     <fqsergROWDATA><fqsergROW .../><fqstextROWDATA>...</fqstextROWDATA></fqsergROWDATA>
//     <fdrawingROWDATA><fdrawingROW ... data="(the drawing document)" image="(hex)"/>...</fdrawingROWDATA>
//     <fdrtypeROWDATA><fdrtypeROW ...><fdrtypedetROWDATA><fdrtypedetROW .../>...
//     <fdrqusuROWDATA><fdrqusuROW .../><fdrqusuanaROWDATA><fdrqusuanaROW ... variables="..."/>...
//   </Tavrimeko32Export>
//
// all on one line, each element with an end tag, records as xmlrecords.h
// writes them, every line break CR LF.
//
// A file is outside input: it is read bounded in size, without a DTD, its
// drawings by the drawing reader and its variables streams by the stream
// reader, and a value its field cannot hold whole is refused. An import or
// a paste is one transaction, so an error leaves nothing of it behind, and
// every row it stores points at a drawing and a type that exist.

#include <QString>
#include <functional>
#include <memory>

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"

class TXmlDocument;
class TXmlNode;

// The largest exchange file read (bytes).
constexpr qint64 kMaxExchangeFileSize = 256 * 1024 * 1024;

// The check of a new sheet's code before a paste or an import: message 65246
// when a sheet of work PreId under the current works source has the code
// (letter case counts).
void CheckNewSheetCode(int PreId, const QString& Code);

class TDmXmlStreamer : public TDataModule {
  Q_OBJECT
 public:
  explicit TDmXmlStreamer(QObject* Owner);
  ~TDmXmlStreamer() override;

  // Tables of the module's own: none of the other modules' rules run on them.
  TEnhTable* fDrQuSu;
  TIntegerField* fDrQuSuQsId;
  TEnhTable* fDrQuSuAna;
  TEnhTable* fQsErg;
  TEnhTable* fQsText;
  TEnhTable* fDrawing;
  TEnhTable* fDrType;
  TEnhTable* fDrtypeDet;

  // Writes the sheet's exchange document into the file, whole or not at all.
  void ExportQs(int QsId, const QString& FileName);
  // Reads a file into a new sheet of the current work: its QsId, or -1 for
  // an empty file.
  int ImportQs(const QString& FileName, const QString& NewCode);
  // Makes the sheet the clipboard document (and its text Globals->QsClipboard).
  void CopyQs(int QsId);
  bool HasClipboard() const { return FClipboardDocument != nullptr; }
  // The copied sheet's code and description, each when it has one; false
  // without a clipboard document.
  bool GetClipboardInfo(QString& Code, QString& Descr);
  // A new sheet of the current work from the clipboard document: its QsId,
  // 0 without one.
  int PasteQs(const QString& NewCode, const QString& NewDescr);

  // The sheet's document: the file form with IncludeAll, else the clipboard
  // form. A sheet that does not exist raises the silent abort.
  std::unique_ptr<TXmlDocument> BuildDocument(int QsId, bool IncludeAll);
  // Creates the sheet of a document in the current work; NewCode and
  // NewDescr replace the document's when not empty. Gives the new QsId.
  int ImportDocument(const TXmlDocument& Document, const QString& NewCode, const QString& NewDescr);
  // Whether a drawing element of a document has the segment chain of the
  // local drawing of its number (classes, directions and angles; lengths,
  // labels, formula and header are not compared).
  bool SameDrawing(const TXmlNode& Element);

  // Asks the user a question of the import (yes or no, no being the
  // default); the window that owns the module sets it. Unset, every
  // question is answered no.
  std::function<bool(const QString& Question)> OnConfirm;

 private:
  class TDrawingComparison;
  struct TImport;
  void AppendWork(TXmlNode& Root, int PreId);
  void AppendDrawings(TXmlNode& Root, int QsId);
  void AppendTypes(TXmlNode& Root, int QsId);
  void AppendSheet(TXmlNode& Root, int QsId);
  // The questions and checks before anything is written.
  void CheckDocument(TImport& Import);
  void ImportTexts(TImport& Import);
  void ImportDrawings(TImport& Import);
  void ImportTypes(TImport& Import);
  int ImportSheet(TImport& Import, const QString& NewCode, const QString& NewDescr);
  void ImportRows(TImport& Import, int QsId);
  bool Confirm(const QString& Question);

  std::unique_ptr<TXmlDocument> FClipboardDocument;
  std::unique_ptr<TDrawingComparison> FComparison;
};
