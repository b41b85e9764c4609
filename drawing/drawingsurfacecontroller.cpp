/*
 * Reads and writes a drawing document: XML whose root holds a Params element with the header
 * attributes and a DrawingSurfaceDesignTime element with the surface's component text.
 * SaveToStream stamps the creation or modification date, builds the text by hand with its own
 * escaping, and takes a snapshot. LoadFromStream parses the text, reads the body into the surface,
 * then replaces the header as a whole. Any fault of shape, or one of three body errors, becomes
 * one exception carrying a position number. IsModified compares the header flag, and the surface
 * text written now, with the snapshot.
 */
#include "drawing/drawingsurfacecontroller.h"

#include "drawing/drawingres.h"
#include "platform/classes/componentstream.h"
#include "platform/core/numtext.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/xml/xmldocument.h"

namespace {

const QString kEol = QStringLiteral("\r\n");
const QString kRootName = QStringLiteral("DrawingSurfaceDocument");
const QString kParamsName = QStringLiteral("Params");
const QString kDesignTimeName = QStringLiteral("DrawingSurfaceDesignTime");

// Dates of the header: day/month/year with '/', time with ':', whatever the
// regional settings of the machine are.
const TFormatSettings& DocumentFormatSettings() {
  // Built once, so saved dates use the same separators and order on every machine and read back
  // the same way.
  static const TFormatSettings fs = [] {
    TFormatSettings s = TFormatSettings::Greek();
    s.DateSeparator = QLatin1Char('/');
    s.TimeSeparator = QLatin1Char(':');
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    return s;
  }();
  return fs;
}

// An attribute value: the markup characters as entities, CR, LF and TAB as
// character references (so they come back), other control characters left out.
QString EscapeAttribute(const QString& value) {
  QString out;
  for (QChar ch : value) {
    switch (ch.unicode()) {
      case u'&': out += QStringLiteral("&amp;"); break;
      case u'<': out += QStringLiteral("&lt;"); break;
      case u'"': out += QStringLiteral("&quot;"); break;
      case u'\r': out += QStringLiteral("&#13;"); break;
      case u'\n': out += QStringLiteral("&#10;"); break;
      case u'\t': out += QStringLiteral("&#9;"); break;
      default:
        if (ch.unicode() >= 32) out += ch;
    }
  }
  return out;
}

// The component text as character data: & and < as entities, and the '>'
// of a "]]>", which character data may not hold, as well (a caption or a
// formula may contain it).
QString EscapeText(const QString& text) {
  QString out = text;
  // '&' is replaced first; otherwise the '&' of each "&lt;" and "&gt;" added next would become
  // "&amp;".
  out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  out.replace(QStringLiteral("]]>"), QStringLiteral("]]&gt;"));
  return out;
}

QString DateText(const QDateTime& value) {
  return FormatDateTime(QStringLiteral("d/m/yyyy h:n:s"), value, DocumentFormatSettings());
}

[[noreturn]] void InvalidDocument(int position) {
  // The position fills the %d of the error text, telling which check failed.
  throw Exception(DrawingResStr(sInvalidDrawingFile), {position});
}

// The header a document gives, before it is taken over.
struct THeader {
  QString DrawingName;
  QString Description;
  QDateTime CreationDate;
  QDateTime ModificationDate;
  int UserId = 0;
};

void ReadParams(const TXmlNode& element, THeader& header) {
  // Attributes not listed here are ignored, and a repeated one overrides the earlier value. Empty
  // dates stay invalid, and a UserId that will not parse gives 0.
  for (const TXmlAttribute& a : element.Attributes()) {
    auto is = [&a](const char* name) { return a.Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("DrawingName"))
      header.DrawingName = a.Value;
    else if (is("Description"))
      header.Description = a.Value;
    else if (is("CreationDate") && !a.Value.isEmpty())
      header.CreationDate = StrToDateTime(a.Value, DocumentFormatSettings());
    else if (is("ModificationDate") && !a.Value.isEmpty())
      header.ModificationDate = StrToDateTime(a.Value, DocumentFormatSettings());
    else if (is("UserId") && !a.Value.isEmpty())
      header.UserId = StrToIntDef(a.Value, 0);
  }
}

void LoadDocument(TDrawingSurfaceController& controller, const TXmlDocument& doc) {
  const auto& nodes = doc.Nodes();
  const TXmlNode* root = nodes.empty() ? nullptr : nodes.front().get();
  // Position 1 is used by LoadFromStream for empty text, 2 for a missing or wrong root, 3 for no
  // child elements and 4 for only one.
  if (!root || !root->IsElement() || root->Name().compare(kRootName, Qt::CaseInsensitive) != 0) InvalidDocument(2);
  const QList<const TXmlNode*> elements = root->ChildElements();
  if (elements.size() < 1) InvalidDocument(3);
  if (elements.size() < 2) InvalidDocument(4);

  // The first two elements, in either order; the header starts empty, so
  // nothing of the drawing shown before carries over.
  THeader header;
  header.DrawingName = DrawingResStr(sUntitledDrawing);
  const TXmlNode* body = nullptr;
  int bodyPosition = 0;
  // Only the first two elements are looked at, and elements after them are ignored. If neither is
  // the design-time element, the drawing is cleared. A body that is the second element reports
  // position 4.
  for (int i = 0; i < 2; ++i) {
    const TXmlNode* e = elements[i];
    if (e->Name().compare(kParamsName, Qt::CaseInsensitive) == 0) {
      ReadParams(*e, header);
    } else if (e->Name().compare(kDesignTimeName, Qt::CaseInsensitive) == 0) {
      body = e;
      bodyPosition = 3 + i;
    }
  }

  TDrawingSurface* surface = controller.Surface();
  if (body) {
    try {
      // Only these three errors are turned into a position; any other exception passes on as it
      // is.
      surface->ReadDrawing(body->Text());
    } catch (const EClassNotFound&) {
      InvalidDocument(bodyPosition);
    } catch (const EPropertyNotFound&) {
      InvalidDocument(bodyPosition);
    } catch (const EDrawingTooLarge&) {
      InvalidDocument(bodyPosition);
    }
  } else {
    surface->ClearDrawing();
  }

  // The header is applied only after the body has been read, so a refused body leaves the old
  // header in place.
  TDrawingSurfaceParams* params = controller.Params();
  params->Clear();
  params->SetDrawingName(header.DrawingName);
  params->SetDescription(header.Description);
  params->SetCreationDate(header.CreationDate);
  params->SetModificationDate(header.ModificationDate);
  params->SetUserId(header.UserId);
  params->TakeSnapshot();
}

}  // namespace

// ---------------------------------------------------------------------------
// TDrawingSurfaceParams

TDrawingSurfaceParams::TDrawingSurfaceParams(TDrawingSurfaceController* AController)
    : FController(AController), FDrawingName(DrawingResStr(sUntitledDrawing)) {}

void TDrawingSurfaceParams::Clear() {
  FDrawingName = DrawingResStr(sUntitledDrawing);
  FDescription.clear();
  FCreationDate = QDateTime();
  FModificationDate = QDateTime();
  FUserId = 0;
  FHeaderChanged = false;
  // A snapshot is taken even here, so the state right after clearing counts as unmodified.
  TakeSnapshot();
}

QString TDrawingSurfaceParams::GetSurfaceText() const {
  TDrawingSurface* surface = FController ? FController->Surface() : nullptr;
  // Without a controller or surface the text is empty.
  return surface ? surface->WriteDrawing() : QString();
}

// Fields are set between Edit and Post. An empty name, an invalid date or a UserId of 0 or less
// leaves that field as it was; Description is always written.
void TDrawingSurfaceParams::AssignToDataset(TDataSet* dataset) const {
  dataset->Edit();
  if (!FDrawingName.isEmpty()) dataset->FieldByName(QStringLiteral("DrawingName"))->SetAsString(FDrawingName);
  dataset->FieldByName(QStringLiteral("Description"))->SetAsString(FDescription);
  if (FCreationDate.isValid()) dataset->FieldByName(QStringLiteral("CreationDate"))->SetAsDateTime(FCreationDate);
  if (FModificationDate.isValid())
    dataset->FieldByName(QStringLiteral("ModificationDate"))->SetAsDateTime(FModificationDate);
  if (FUserId > 0) dataset->FieldByName(QStringLiteral("UserId"))->SetAsInteger(FUserId);
  dataset->Post();
}

void TDrawingSurfaceParams::AssignFromDataset(TDataSet* dataset) {
  const QString name = dataset->FieldByName(QStringLiteral("DrawingName"))->AsString();
  const QString description = dataset->FieldByName(QStringLiteral("Description"))->AsString();
  const QDateTime created = dataset->FieldByName(QStringLiteral("CreationDate"))->AsDateTime();
  const QDateTime modified = dataset->FieldByName(QStringLiteral("ModificationDate"))->AsDateTime();
  const int userId = dataset->FieldByName(QStringLiteral("UserId"))->AsInteger();
  // This is an assignment, so a header that matches clears an earlier true.
  FHeaderChanged = name != FDrawingName || description != FDescription || created != FCreationDate ||
                   modified != FModificationDate || userId != FUserId;
  FDrawingName = name;
  FDescription = description;
  FCreationDate = created;
  FModificationDate = modified;
  FUserId = userId;
}

// ---------------------------------------------------------------------------
// TDrawingSurfaceController

TDrawingSurfaceController::TDrawingSurfaceController(TDrawingSurface* ASurface)
    : FSurface(ASurface), FParams(std::make_unique<TDrawingSurfaceParams>(this)) {}

TDrawingSurfaceController::~TDrawingSurfaceController() = default;

void TDrawingSurfaceController::ResetDocument() { FInUse = false; }

QDateTime TDrawingSurfaceController::CurrentDateTime() const {
  const QDateTime now = QDateTime::currentDateTime();
  // Milliseconds are dropped, since the saved header holds whole seconds, so a written date reads
  // back equal.
  return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

namespace {

void CheckSurface(const TDrawingSurface* surface) {
  if (!surface) throw EInvalidOperation(QStringLiteral("The drawing surface of the controller is gone"));
}

}  // namespace

void TDrawingSurfaceController::SaveToStream(QString& Stream, bool IsNew) {
  CheckSurface(FSurface);
  // A new document stamps its creation date; any other save stamps its modification date.
  if (IsNew)
    FParams->SetCreationDate(CurrentDateTime());
  else
    FParams->SetModificationDate(CurrentDateTime());
  const QString surfaceText = FParams->GetSurfaceText();

  QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-7\" ?>") + kEol;
  doc += QStringLiteral("<DrawingSurfaceDocument Version=\"0.01\">") + kEol;
  doc += QStringLiteral(" <Params");
  auto attribute = [&doc](const char* name, const QString& value) {
    doc += QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + EscapeAttribute(value) + QLatin1Char('"');
  };
  if (!FParams->DrawingName().isEmpty()) attribute("DrawingName", FParams->DrawingName());
  if (!FParams->Description().isEmpty()) attribute("Description", FParams->Description());
  if (FParams->CreationDate().isValid()) attribute("CreationDate", DateText(FParams->CreationDate()));
  if (FParams->ModificationDate().isValid()) attribute("ModificationDate", DateText(FParams->ModificationDate()));
  doc += QStringLiteral(" />") + kEol;
  doc += QStringLiteral(" <DrawingSurfaceDesignTime>") + kEol;
  doc += EscapeText(surfaceText);
  doc += QStringLiteral(" </DrawingSurfaceDesignTime>") + kEol;
  doc += QStringLiteral("</DrawingSurfaceDocument>") + kEol;
  Stream = doc;

  // The snapshot and the cleared flag make IsModified false right after a save.
  FParams->TakeSnapshot();
  FParams->SetHeaderChanged(false);
}

void TDrawingSurfaceController::LoadFromStream(const QString& Stream) {
  CheckSurface(FSurface);
  // Text that is empty or only whitespace fails as position 1, before parsing.
  if (Stream.trimmed().isEmpty()) InvalidDocument(1);
  LoadDocument(*this, ParseXml(Stream));
}

void TDrawingSurfaceController::LoadFromStream(const QByteArray& Stream) {
  CheckSurface(FSurface);
  if (Stream.trimmed().isEmpty()) InvalidDocument(1);
  LoadDocument(*this, ParseXml(Stream));
}

void TDrawingSurfaceController::NewDocument() {
  // Only the header and the target flag are reset; the surface keeps its drawing.
  FParams->Clear();
  FHasTarget = false;
}

bool TDrawingSurfaceController::IsModified() const {
  // Writes out the whole drawing on each call to compare it with the snapshot.
  return FParams->HeaderChanged() || FParams->GetSurfaceText() != FParams->Snapshot();
}
