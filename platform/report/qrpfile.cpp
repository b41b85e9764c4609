/*
 * Turns a report document into the saved-file byte layout and back, and turns a document's sheet
 * the other way. TWriter appends little-endian fields to a growing byte array. WriteReportFile
 * fills that array with the setup, title, fonts, PNG images, pictures and pages, then wraps the
 * body in magic, version, body length and a SHA-256 of the body. ReadReportFile checks that
 * envelope first, then walks the body with a TReader that fails on any read past the body's end,
 * any out-of-range number and any bad enum, index or count. Item indexes are checked against
 * images and pictures already read, so the write order and the read order must stay the same.
 */
#include "platform/report/qrpfile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

const QByteArray Magic("TVQRP\r\n\x1a", 8);
// Magic 8 bytes, version 4 and body length 4: the body starts at offset 16, and the version and
// length are read at offsets 8 and 12.
constexpr qsizetype HeaderSize = 16;
constexpr qsizetype HashSize = 32;
// Bounds that no real report comes near; beyond them a file is refused
// before anything is allocated for it.
constexpr qint64 MaxFileSize = qint64(256) << 20;
constexpr quint32 MaxPages = 100000;
// Every double read through TReader::F64 is held to this magnitude, so it bounds font sizes,
// margins, the content scale and picture sizes as well as coordinates.
constexpr double MaxCoordinate = 1e6;
constexpr int MaxPictureSide = 8192;
constexpr qint64 MaxPicturePixels = qint64(64) << 20;  // all pictures of a file together
// A vector picture is drawn into its box scaled by at most this much either
// way, and its width scaled at most this much more than its height (or the
// other way): reports stretch bar shapes into their cells, never so far.
constexpr double MaxPictureScale = 1000;
constexpr double MaxPictureAspect = 1000;

// ---------------------------------------------------------------- writing

class TWriter {
 public:
  void U8(quint8 v) { FOut.append(char(v)); }
  void U32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    FOut.append(b, 4);
  }
  // Stored as the u32 bit pattern; TReader::I32 casts it back, so -1 round-trips as 0xFFFFFFFF.
  void I32(qint32 v) { U32(quint32(v)); }
  void F64(double v) {
    char b[8];
    qToLittleEndian(v, b);
    FOut.append(b, 8);
  }
  // A u32 length prefix, then the raw bytes; Str passes UTF-8, so the prefix counts bytes, not
  // characters.
  void Bytes(const QByteArray& b) {
    U32(quint32(b.size()));
    FOut.append(b);
  }
  void Str(const QString& s) { Bytes(s.toUtf8()); }
  void Rect(const QRectF& r) {
    F64(r.x());
    F64(r.y());
    F64(r.width());
    F64(r.height());
  }
  // An invalid colour is written as 0; the item flags record whether a colour is valid, so the
  // reader never interprets this value for one.
  void Color(const QColor& c) { U32(c.isValid() ? c.rgba() : 0); }
  QByteArray& Out() { return FOut; }

 private:
  QByteArray FOut;
};

// Bits of an item's flag byte; the reader fails a file with any other bit set.
enum TItemFlag : quint8 { ifClip = 1, ifColor = 2, ifFill = 4 };

// Style byte bits 1, 2, 4 and 8 for bold, italic, underline and strike-out; ReadFonts refuses
// values above 15.
void WriteFonts(TWriter& w, const std::vector<TPageFont>& fonts) {
  w.U32(quint32(fonts.size()));
  for (const TPageFont& f : fonts) {
    w.Str(f.Family);
    w.F64(f.Size);
    w.U8((f.Bold ? 1 : 0) | (f.Italic ? 2 : 0) | (f.Underline ? 4 : 0) | (f.StrikeOut ? 8 : 0));
  }
}

// Each item has a fixed 55-byte part (MinItemSize), then a tail by kind: a string for text, a
// source rect for an image, or 17-byte elements for a path.
void WriteItems(TWriter& w, const TPageItems& items) {
  w.U32(quint32(items.size()));
  for (const TPageItem& it : items) {
    w.U8(quint8(it.Kind));
    w.U8(quint8(it.Align));
    w.U8((it.Clip ? ifClip : 0) | (it.Color.isValid() ? ifColor : 0) | (it.Fill.isValid() ? ifFill : 0));
    w.I32(it.Index);
    w.F64(it.PenWidth);
    w.Rect(it.Box);
    w.Color(it.Color);
    w.Color(it.Fill);
    switch (it.Kind) {
      case TItemKind::Text:
        w.Str(it.Text);
        break;
      case TItemKind::Image:
        w.Rect(it.Source);
        break;
      case TItemKind::Path:
        w.U32(quint32(it.Path.elementCount()));
        // Elements are written as the path stores them, so a cubic appears as a CurveTo followed
        // by two CurveToData elements, the triple ReadItems expects.
        for (int i = 0; i < it.Path.elementCount(); ++i) {
          const QPainterPath::Element e = it.Path.elementAt(i);
          w.U8(quint8(e.type));
          w.F64(e.x);
          w.F64(e.y);
        }
        break;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------- reading

class TReader {
 public:
  // Reads span [from, to) of bytes, which is held by reference and must outlive the reader; name
  // only goes into the failure message.
  TReader(const QByteArray& bytes, qsizetype from, qsizetype to, const QString& name)
      : FData(bytes), FPos(from), FEnd(to), FName(name) {}

  [[noreturn]] void Fail() const {
    throw EReportFileError(
        QStringLiteral("Το αρχείο «%1» δεν είναι αποθηκευμένη εκτύπωση ή είναι κατεστραμμένο.").arg(FName));
  }
  // Every read calls this before touching data, so no read passes FEnd; a negative n also fails.
  void Need(qsizetype n) const {
    if (n < 0 || FEnd - FPos < n) Fail();
  }
  qsizetype Left() const { return FEnd - FPos; }
  bool AtEnd() const { return FPos == FEnd; }

  quint8 U8() {
    Need(1);
    return quint8(FData[FPos++]);
  }
  quint32 U32() {
    Need(4);
    const quint32 v = qFromLittleEndian<quint32>(FData.constData() + FPos);
    FPos += 4;
    return v;
  }
  qint32 I32() { return qint32(U32()); }
  double F64() {
    Need(8);
    const double v = qFromLittleEndian<double>(FData.constData() + FPos);
    FPos += 8;
    // NaN, infinities and values beyond MaxCoordinate fail the whole file, not just the field.
    if (!std::isfinite(v) || std::abs(v) > MaxCoordinate) Fail();
    return v;
  }
  double NonNegative() {
    const double v = F64();
    if (v < 0) Fail();
    return v;
  }
  // A count of records each at least `minSize` bytes long, which the rest
  // of the body must be able to hold.
  quint32 Count(qsizetype minSize) {
    const quint32 n = U32();
    // For example, a count of 1,000,000 items at 55 bytes each needs 55,000,000 bytes left; with
    // fewer, the file fails before any reserve. The product is taken in 64 bits, so no count can
    // overflow it.
    if (qint64(n) * minSize > Left()) Fail();
    return n;
  }
  QByteArray Bytes() {
    const quint32 n = U32();
    Need(qsizetype(n));
    const QByteArray b = FData.mid(FPos, qsizetype(n));
    FPos += qsizetype(n);
    return b;
  }
  QString Str() {
    // A decoder error on invalid UTF-8 fails the file rather than accepting the substituted text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = decoder(Bytes());
    if (decoder.hasError()) Fail();
    return s;
  }
  QRectF Rect() {
    const double x = F64(), y = F64(), w = F64(), h = F64();
    return {x, y, w, h};
  }
  // The four bytes are consumed even when the flag says the colour is absent, keeping later fields
  // in place.
  QColor Color(bool valid) {
    const quint32 v = U32();
    return valid ? QColor::fromRgba(v) : QColor();
  }
  // Any value in first..last inclusive is cast to E; values outside fail.
  template <typename E>
  E Enum(quint8 first, quint8 last) {
    const quint8 v = U8();
    if (v < first || v > last) Fail();
    return E(v);
  }

 private:
  const QByteArray& FData;
  qsizetype FPos, FEnd;
  QString FName;
};

// The smallest item: kind, align, flags, index, pen, box, two colours.
constexpr qsizetype MinItemSize = 3 + 4 + 8 + 32 + 8;

// The fonts of a document or a picture, each once.
void ReadFonts(TReader& r, std::vector<TPageFont>& fonts) {
  // A font record is at least 13 bytes: the string length, the size and the style byte.
  for (quint32 i = 0, n = r.Count(4 + 8 + 1); i < n; ++i) {
    TPageFont f;
    f.Family = r.Str();
    f.Size = r.F64();
    const quint8 style = r.U8();
    if (f.Family.isEmpty() || f.Size <= 0 || f.Size > 1000 || style > 15) r.Fail();
    f.Bold = style & 1;
    f.Italic = style & 2;
    f.Underline = style & 4;
    f.StrikeOut = style & 8;
    // A repeated font fails the file, so each font is stored once and a text item's index names
    // exactly one.
    if (std::find(fonts.begin(), fonts.end(), f) != fonts.end()) r.Fail();
    fonts.push_back(f);
  }
}

// Items of a page (or of a picture, which holds no pictures or images),
// whose texts name `fonts` fonts.
void ReadItems(TReader& r, const TReportDocument& doc, size_t fonts, bool inPicture, TPageItems& items) {
  // Count has already matched n against the remaining bytes, so reserve asks for no more than the
  // body can back.
  const quint32 n = r.Count(MinItemSize);
  items.reserve(n);
  for (quint32 i = 0; i < n; ++i) {
    TPageItem it;
    it.Kind = r.Enum<TItemKind>(quint8(TItemKind::Text), quint8(TItemKind::Picture));
    it.Align = r.Enum<TTextAlign>(quint8(TTextAlign::Left), quint8(TTextAlign::Center));
    const quint8 flags = r.U8();
    if (flags & ~(ifClip | ifColor | ifFill)) r.Fail();
    it.Clip = flags & ifClip;
    it.Index = r.I32();
    it.PenWidth = r.NonNegative();
    it.Box = r.Rect();
    it.Color = r.Color(flags & ifColor);
    it.Fill = r.Color(flags & ifFill);
    // Negative indexes and those at or past count fail. For text, count is the picture's own fonts
    // inside a picture and the document's fonts on a page.
    auto checkIndex = [&](size_t count) {
      if (it.Index < 0 || size_t(it.Index) >= count) r.Fail();
    };
    switch (it.Kind) {
      case TItemKind::Text:
        checkIndex(fonts);
        it.Text = r.Str();
        break;
      case TItemKind::Image:
        // Images and pictures may stand only on pages, so pictures never nest.
        if (inPicture) r.Fail();
        checkIndex(doc.Images().size());
        it.Source = r.Rect();
        break;
      case TItemKind::Picture: {
        if (inPicture) r.Fail();
        checkIndex(doc.Pictures().size());
        // Pictures are all read before any page, and picture items inside pictures fail, so this
        // index names a picture already added.
        const QSizeF natural = doc.Pictures()[size_t(it.Index)]->Size;
        const double sx = std::abs(it.Box.width()), sy = std::abs(it.Box.height());
        if (natural.isEmpty() || sx == 0 || sy == 0) break;  // nothing is drawn
        // Example: a 100 by 20 picture in a 500 by 10 box gives kx 5 and ky 0.5, both within
        // 1/1000..1000, and a ratio of 10. A 200,000-wide box for that picture gives kx 2000 and
        // fails.
        const double kx = sx / natural.width(), ky = sy / natural.height();
        for (const double k : {kx, ky})
          if (!(k >= 1 / MaxPictureScale && k <= MaxPictureScale)) r.Fail();
        if (!(kx / ky <= MaxPictureAspect && ky / kx <= MaxPictureAspect)) r.Fail();
        break;
      }
      case TItemKind::Path: {
        // Each element is 17 bytes: a type byte and two doubles.
        const quint32 count = r.Count(17);
        for (quint32 e = 0; e < count; ++e) {
          // 0..3 are QPainterPath's MoveTo, LineTo, CurveTo and CurveToData.
          const auto type = r.Enum<QPainterPath::ElementType>(0, 3);
          const double x = r.F64(), y = r.F64();
          switch (type) {
            case QPainterPath::MoveToElement:
              it.Path.moveTo(x, y);
              break;
            case QPainterPath::LineToElement:
              it.Path.lineTo(x, y);
              break;
            case QPainterPath::CurveToElement: {
              // A curve is its three points: this one and two data points.
              if (e + 2 >= count) r.Fail();
              // Both following records must be of type 3; their types are read only to be checked.
              const auto t1 = r.Enum<QPainterPath::ElementType>(3, 3);
              const double x1 = r.F64(), y1 = r.F64();
              const auto t2 = r.Enum<QPainterPath::ElementType>(3, 3);
              const double x2 = r.F64(), y2 = r.F64();
              Q_UNUSED(t1);
              Q_UNUSED(t2);
              it.Path.cubicTo(x, y, x1, y1, x2, y2);
              // Skips the two data elements already consumed, keeping e in step with the records
              // read.
              e += 2;
              break;
            }
            case QPainterPath::CurveToDataElement:
              // A data element that does not follow a CurveTo fails the file.
              r.Fail();
          }
        }
        break;
      }
      default:
        break;
    }
    items.push_back(std::move(it));
  }
}

// A picture, whose size counts against the pixels the file may still hold.
QImage ReadImage(TReader& r, qint64& pixelsLeft) {
  const quint32 width = r.U32(), height = r.U32();
  const QByteArray png = r.Bytes();
  if (width == 0 || height == 0 || width > MaxPictureSide || height > MaxPictureSide) r.Fail();
  // The budget is shared by every image of the file: with 67,108,864 pixels left, one 8192×8192
  // image uses it all, and any further image fails.
  pixelsLeft -= qint64(width) * height;
  if (pixelsLeft < 0) r.Fail();
  QBuffer buf;
  buf.setData(png);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf, "png");
  // size() reads only the PNG header, so a PNG whose declared size differs from the recorded size
  // fails before it is decoded.
  if (reader.size() != QSize(int(width), int(height))) r.Fail();
  QImage img = reader.read();
  // A decode failure yields a null image; the decoded size must match again.
  if (img.isNull() || img.size() != QSize(int(width), int(height))) r.Fail();
  return img;
}

}  // namespace

// The body order is paper size, orientation, six doubles, scale, title, fonts, images, pictures,
// pages; ReadReportFile reads in the same order.
QByteArray WriteReportFile(const TReportDocument& doc) {
  TWriter w;
  const TQRPage& s = doc.Setup;
  w.U8(quint8(s.PaperSize()));
  w.U8(quint8(s.Orientation()));
  w.F64(s.PaperWidth());
  w.F64(s.PaperLength());
  w.F64(s.TopMargin());
  w.F64(s.BottomMargin());
  w.F64(s.LeftMargin());
  w.F64(s.RightMargin());
  w.F64(doc.ContentScale);
  w.Str(doc.Title);
  WriteFonts(w, doc.Fonts());
  w.U32(quint32(doc.Images().size()));
  for (const QImage& img : doc.Images()) {
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // Width and height precede the PNG so the reader can check them against its budget before
    // decoding.
    w.U32(quint32(img.width()));
    w.U32(quint32(img.height()));
    w.Bytes(png);
  }
  w.U32(quint32(doc.Pictures().size()));
  for (const TReportPicturePtr& pic : doc.Pictures()) {
    w.F64(pic->Size.width());
    w.F64(pic->Size.height());
    WriteFonts(w, pic->Fonts);
    WriteItems(w, pic->Items);
  }
  w.U32(quint32(doc.Pages.size()));
  for (const TReportPage& page : doc.Pages) WriteItems(w, page.Items);

  // Envelope: magic, version, body length, body, then the SHA-256 of the body.
  const QByteArray body = w.Out();
  TWriter file;
  file.Out().append(Magic);
  file.U32(ReportFileVersion);
  file.U32(quint32(body.size()));
  file.Out().append(body);
  file.Out().append(QCryptographicHash::hash(body, QCryptographicHash::Sha256));
  return file.Out();
}

TReportDocumentPtr ReadReportFile(const QByteArray& bytes, const QString& name) {
  // This reader serves only to raise the failure message before the body's bounds are known.
  TReader head(bytes, 0, bytes.size(), name);
  // At least 48 bytes: header and hash around an empty body.
  if (bytes.size() < HeaderSize + HashSize || !bytes.startsWith(Magic)) head.Fail();
  const quint32 version = qFromLittleEndian<quint32>(bytes.constData() + 8);
  // A newer version gets its own message and is checked before the length and the hash.
  if (version > ReportFileVersion)
    throw EReportFileError(
        QStringLiteral("Το αρχείο «%1» γράφτηκε από νεότερη έκδοση του προγράμματος και δεν μπορεί να διαβαστεί.")
            .arg(name));
  const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + 12);
  // The length must be exactly the file size minus 48; for example, a 1000-byte file needs length
  // 952. Version 0 is refused.
  if (version == 0 || qint64(length) != bytes.size() - HeaderSize - HashSize) head.Fail();
  const QByteArray body = bytes.mid(HeaderSize, length);
  // The hash is compared before any body field is interpreted.
  if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != bytes.right(HashSize)) head.Fail();

  // The body reader ends before the trailing hash, so the hash bytes are never read as fields.
  TReader r(bytes, HeaderSize, HeaderSize + length, name);
  auto doc = std::make_shared<TReportDocument>();
  TQRPage& s = doc->Setup;
  const auto paper = r.Enum<TQRPaperSize>(quint8(TQRPaperSize::A4), quint8(TQRPaperSize::Custom));
  s.SetOrientation(r.Enum<TQROrientation>(0, 1));
  const double paperWidth = r.NonNegative(), paperLength = r.NonNegative();
  // For other paper sizes, width and length are read and discarded, only keeping the fields in
  // place; custom sizes need at least 10 each.
  if (paper == TQRPaperSize::Custom) {
    if (paperWidth < 10 || paperLength < 10) r.Fail();
    s.SetPaperWidth(paperWidth);
    s.SetPaperLength(paperLength);
  }
  s.SetPaperSize(paper);
  s.SetTopMargin(r.NonNegative());
  s.SetBottomMargin(r.NonNegative());
  s.SetLeftMargin(r.NonNegative());
  s.SetRightMargin(r.NonNegative());
  const QSizeF sheet = s.SheetTenths();
  // Opposite margins together must be smaller than the sheet from SheetTenths in that direction.
  if (s.TopMargin() + s.BottomMargin() >= sheet.height() || s.LeftMargin() + s.RightMargin() >= sheet.width())
    r.Fail();
  doc->ContentScale = r.F64();
  // The scale must lie in (0, 1].
  if (doc->ContentScale <= 0 || doc->ContentScale > 1) r.Fail();
  doc->Title = r.Str();
  std::vector<TPageFont> fonts;
  ReadFonts(r, fonts);
  for (const TPageFont& f : fonts) doc->AddFont(f);
  qint64 pixelsLeft = MaxPicturePixels;
  // An image record is at least 12 bytes: width, height and PNG length.
  for (quint32 i = 0, n = r.Count(12); i < n; ++i)
    if (doc->AddImage(ReadImage(r, pixelsLeft)) != int(i)) r.Fail();
  // A picture record is at least 24 bytes: two doubles and the two counts of fonts and items.
  for (quint32 i = 0, n = r.Count(24); i < n; ++i) {
    auto pic = std::make_shared<TReportPicture>();
    const double width = r.NonNegative();
    pic->Size = QSizeF(width, r.NonNegative());
    ReadFonts(r, pic->Fonts);
    ReadItems(r, *doc, pic->Fonts.size(), true, pic->Items);
    doc->AddPicture(pic);
  }
  // A page record is at least its 4-byte item count.
  const quint32 pages = r.Count(4);
  if (pages > MaxPages) r.Fail();
  doc->Pages.resize(pages);
  // Page texts are checked against the document's fonts, read earlier.
  for (TReportPage& page : doc->Pages) ReadItems(r, *doc, doc->Fonts().size(), false, page.Items);
  // Bytes left over in the body fail the file.
  if (!r.AtEnd()) r.Fail();
  return doc;
}

void SaveReportFile(const TReportDocument& doc, const QString& fileName) {
  // QSaveFile replaces the target only on commit, so a failed save leaves any old file as it was.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(WriteReportFile(doc)) < 0 || !file.commit())
    throw EReportFileError(
        QStringLiteral("Δεν ήταν δυνατή η αποθήκευση του αρχείου «%1»: %2").arg(fileName, file.errorString()));
}

TReportDocumentPtr LoadReportFile(const QString& fileName) {
  QFile file(fileName);
  // Messages show only the file name, not its directory.
  const QString name = QFileInfo(fileName).fileName();
  if (!file.open(QIODevice::ReadOnly))
    throw EReportFileError(QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του αρχείου «%1»: %2").arg(name, file.errorString()));
  // The size is checked before readAll, so no more than 256 MiB is read into memory.
  if (file.size() > MaxFileSize)
    throw EReportFileError(
        QStringLiteral("Το αρχείο «%1» δεν είναι αποθηκευμένη εκτύπωση ή είναι κατεστραμμένο.").arg(name));
  return ReadReportFile(file.readAll(), name);
}

namespace {

QRectF ItemBounds(const TPageItem& it) {
  // A path is measured by its points; other items by their box, normalized so negative widths and
  // heights still count.
  if (it.Kind == TItemKind::Path) return it.Path.boundingRect();
  return it.Box.normalized();
}

}  // namespace

double TurnReport(TReportDocument& doc, TQROrientation orientation) {
  const QSizeF sheet = doc.Setup.SheetTenths();
  // A square sheet counts as portrait.
  const bool landscape = sheet.width() > sheet.height();
  if (landscape == (orientation == TQROrientation::poLandscape)) return 1;
  doc.Setup = doc.Setup.Rotated();
  QRectF content;
  // The union over all pages' items.
  for (const TReportPage& page : doc.Pages)
    for (const TPageItem& it : page.Items) content |= ItemBounds(it);
  // The content as it stood, from the sheet's corner, against the turned sheet.
  const double right = content.right() * doc.ContentScale, bottom = content.bottom() * doc.ContentScale;
  const QSizeF turned = doc.Setup.SheetPixels();
  double k = 1;
  // Example: right 1200 against a width of 1000 gives k 0.833; bottom 900 against a height of 800
  // gives 0.889. The smaller, 0.833, is kept so that both fit.
  if (right > turned.width()) k = turned.width() / right;
  if (bottom > turned.height()) k = qMin(k, turned.height() / bottom);
  // k multiplies the existing scale, so successive turns compound.
  doc.ContentScale *= k;
  return k;
}
