#pragma once
// The drawing document and the controllers that bind a surface to where its
// drawings are kept.
//
// A drawing document is a small XML text: a header (name, description,
// dates) and, as the text of one element, the component text of the surface
// with its segments:
//
//   <?xml version="1.0" encoding="iso-8859-7" ?>
//   <DrawingSurfaceDocument Version="0.01">
//    <Params DrawingName="..." Description="..." CreationDate="5/3/2007 14:7:9" />
//    <DrawingSurfaceDesignTime>
//   object DrawingSurface: TDrawingSurface
//   ...
//   end
//    </DrawingSurfaceDesignTime>
//   </DrawingSurfaceDocument>
//
// every line ending with CR LF. Documents are kept as text; bytes declared
// iso-8859-7 are read as code page 1253, the code page they were written in.
//
// The controllers here have no window: the take-off and the reports read
// stored drawings through TSimpleDrawingSurfaceController. The designer's
// controller, which lets the user pick a drawing and a number to save under
// (dialogs), belongs with the designer in drawing/ui; what it stores goes
// through the drawings data module.

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <memory>

#include "drawing/udrawing.h"

class TDataSet;
class TDrawingSurfaceController;

// The header of a drawing, and what the drawing looked like when it was
// last loaded, stored or cleared.
class TDrawingSurfaceParams {
 public:
  explicit TDrawingSurfaceParams(TDrawingSurfaceController* AController);

  TDrawingSurfaceController* Controller() const { return FController; }
  const QString& DrawingName() const { return FDrawingName; }
  void SetDrawingName(const QString& value) { FDrawingName = value; }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& value) { FDescription = value; }
  // An invalid date-time is the zero date: not set.
  const QDateTime& CreationDate() const { return FCreationDate; }
  void SetCreationDate(const QDateTime& value) { FCreationDate = value; }
  const QDateTime& ModificationDate() const { return FModificationDate; }
  void SetModificationDate(const QDateTime& value) { FModificationDate = value; }
  // The header was changed in the properties dialog since it was last stored or cleared.
  bool HeaderChanged() const { return FHeaderChanged; }
  void SetHeaderChanged(bool value) { FHeaderChanged = value; }
  const QString& Snapshot() const { return FSnapshot; }
  void TakeSnapshot() { FSnapshot = GetSurfaceText(); }
  // The user who last confirmed the properties dialog; 0 for none.
  int UserId() const { return FUserId; }
  void SetUserId(int value) { FUserId = value; }

  // Back to a new drawing's header ("Ατιτλο"), with a fresh snapshot.
  void Clear();
  // The surface's current component text.
  QString GetSurfaceText() const;
  // The header into the properties dialog's one record (fields DrawingName,
  // Description, CreationDate, ModificationDate, UserId), which is posted.
  void AssignToDataset(TDataSet* dataset) const;
  // The header from that record; HeaderChanged tells whether any field differed.
  void AssignFromDataset(TDataSet* dataset);

 private:
  TDrawingSurfaceController* FController;
  QString FDrawingName;
  QString FDescription;
  QDateTime FCreationDate;
  QDateTime FModificationDate;
  bool FHeaderChanged = false;
  QString FSnapshot;
  int FUserId = 0;
};

class TDrawingSurfaceController {
 public:
  explicit TDrawingSurfaceController(TDrawingSurface* ASurface);
  virtual ~TDrawingSurfaceController();
  TDrawingSurfaceController(const TDrawingSurfaceController&) = delete;
  TDrawingSurfaceController& operator=(const TDrawingSurfaceController&) = delete;

  // The surface, or nullptr once it is gone (the controller does not own it).
  TDrawingSurface* Surface() const { return FSurface; }
  TDrawingSurfaceParams* Params() const { return FParams.get(); }
  // The drawing has a place where it is kept.
  bool HasTarget() const { return FHasTarget; }
  void SetHasTarget(bool value) { FHasTarget = value; }
  // The loaded drawing is used by rows of measurement sheets.
  bool InUse() const { return FInUse; }
  void SetInUse(bool value) { FInUse = value; }

  virtual void ResetDocument();
  // Lets the user choose a stored drawing and gives its document.
  virtual bool SelectAndLoad(QString& Stream) = 0;
  // Lets the user choose a new place to keep the drawing.
  virtual bool SelectSaveTarget() = 0;
  virtual void StoreDocument(const QString& Stream, bool IsNew) = 0;

  // Stamps the header (CreationDate when IsNew, else ModificationDate),
  // writes the document, then takes the snapshot. EInvalidOperation once
  // the surface is gone.
  void SaveToStream(QString& Stream, bool IsNew);
  // Reads a document into the header and the surface. Errors: the XML
  // reader's; 64984 with the position 1 to 4 for a document of the wrong
  // shape (also for a segment class or property that does not exist, or a
  // drawing too large, with the position of the element holding the
  // drawing); the component text's reading errors; a date that does not
  // convert. A document refused leaves the header and the drawing as they were.
  // EInvalidOperation once the surface is gone.
  void LoadFromStream(const QString& Stream);
  void LoadFromStream(const QByteArray& Stream);
  void NewDocument();
  bool IsModified() const;

 protected:
  // The time the header is stamped with (whole seconds).
  virtual QDateTime CurrentDateTime() const;

 private:
  QPointer<TDrawingSurface> FSurface;
  std::unique_ptr<TDrawingSurfaceParams> FParams;
  bool FHasTarget = false;
  bool FInUse = false;
};

// A controller without storage: the take-off and the reports load stored
// drawings through it.
class TSimpleDrawingSurfaceController : public TDrawingSurfaceController {
 public:
  using TDrawingSurfaceController::TDrawingSurfaceController;
  void ResetDocument() override {}
  bool SelectAndLoad(QString&) override { return false; }
  bool SelectSaveTarget() override { return false; }
  void StoreDocument(const QString&, bool) override {}
};
