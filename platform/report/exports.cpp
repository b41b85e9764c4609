/*
 * Writes laid-out report documents to files and maps each export format to its writer, dialog
 * description and extension through the Exports table. ExportReport dispatches through that table.
 * ExportPdf draws every page with the shared page renderer onto a PDF writer. The helpers here
 * serve the other writers: checking for pages, writing a whole file at once through QSaveFile,
 * scaling item boxes and rendering picture items to bitmaps. Every failure leaves through
 * ExportFailed as an EReportFileError.
 */
#include "platform/report/exports.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>

#include "platform/report/exportsupport.h"
#include "platform/report/pagerender.h"

QPageLayout ReportPageLayout(const TQRPage& setup) {
  // The sheet size is held in tenths of a millimetre. For example, 2970×2100 gives 297×210 mm,
  // which is landscape, so the page size is passed as 210×297 with Landscape orientation.
  // FuzzyMatch lets a size close to a standard one take that standard size.
  const QSizeF sheet = setup.SheetTenths() / 10.0;
  const bool landscape = sheet.width() > sheet.height();
  const QPageSize size(landscape ? sheet.transposed() : sheet, QPageSize::Millimeter, QString(),
                       QPageSize::FuzzyMatch);
  return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}

void ExportPdf(const TReportDocument& doc, const QString& fileName) {
  CheckExportPages(doc, fileName);
  QSaveFile file(fileName);
  // QSaveFile writes to a temporary file, and only commit() replaces the target, so a failed
  // export leaves any existing file untouched.
  if (!file.open(QIODevice::WriteOnly)) ExportFailed(fileName, file.errorString());
  {
    constexpr int dpi = 1200;
    QPdfWriter pdf(&file);
    pdf.setResolution(dpi);
    pdf.setTitle(doc.Title);
    pdf.setCreator(QStringLiteral("Tavrimeko32"));
    pdf.setPageLayout(ReportPageLayout(doc.Setup));
    QPainter painter(&pdf);
    ScaleToDevice(painter, dpi);
    for (int i = 0; i < int(doc.Pages.size()); ++i) {
      // Every page after the first starts a new PDF page, which avoids a blank leading page.
      if (i > 0) pdf.newPage();
      RenderPage(painter, doc, i);
    }
  }
  if (!file.commit()) ExportFailed(fileName, file.errorString());
}

namespace {

struct TExportInfo {
  TExportFormat Format;
  void (*Write)(const TReportDocument&, const QString&);
  const char* Description;  // UTF-8
  const char* Extension;
};

constexpr TExportInfo Exports[] = {
    {TExportFormat::Pdf, ExportPdf, "Έγγραφο PDF", "pdf"},
    {TExportFormat::Rtf, ExportRtf, "Έγγραφο RTF", "rtf"},
    {TExportFormat::Xlsx, ExportXlsx, "Λογιστικό φύλλο Excel", "xlsx"},
    {TExportFormat::Text, ExportText, "Απλό κείμενο", "txt"},
};

const TExportInfo& Info(TExportFormat format) {
  for (const TExportInfo& e : Exports)
    if (e.Format == format) return e;
  // A format that is not in the table falls back to the first entry.
  return Exports[0];
}

}  // namespace

void ExportReport(const TReportDocument& doc, TExportFormat format, const QString& fileName) {
  Info(format).Write(doc, fileName);
}

QString ExportFilter(TExportFormat format) {
  const QString ext = ExportExtension(format);
  // The description is UTF-8, hence fromUtf8. The result reads as "description (*.ext)|*.ext".
  return QStringLiteral("%1 (*.%2)|*.%2").arg(QString::fromUtf8(Info(format).Description), ext);
}

QString ExportExtension(TExportFormat format) { return QString::fromLatin1(Info(format).Extension); }

[[noreturn]] void ExportFailed(const QString& fileName, const QString& why) {
  throw EReportFileError(QStringLiteral("Δεν ήταν δυνατή η εξαγωγή στο αρχείο «%1»: %2").arg(fileName, why));
}

void CheckExportPages(const TReportDocument& doc, const QString& fileName) {
  if (doc.Pages.empty()) ExportFailed(fileName, QStringLiteral("η εκτύπωση δεν έχει σελίδες"));
}

void WriteExportFile(const QString& fileName, const QByteArray& data) {
  QSaveFile file(fileName);
  // The steps short-circuit, so errorString describes the step that failed.
  if (!file.open(QIODevice::WriteOnly) || file.write(data) < 0 || !file.commit())
    ExportFailed(fileName, file.errorString());
}

QRectF DrawnBox(const TReportDocument& doc, const QRectF& box) {
  const double k = doc.ContentScale;
  return {box.x() * k, box.y() * k, box.width() * k, box.height() * k};
}

QImage ItemBitmap(const TReportDocument& doc, const TPageItem& item) {
  if (item.Kind == TItemKind::Image) {
    const QImage& img = doc.Images().at(size_t(item.Index));
    const QRect part = item.Source.toAlignedRect();
    // The stored image is returned as it is when the item shows all of it. Otherwise only the part
    // it shows is copied.
    return part == img.rect() ? img : img.copy(part);
  }
  constexpr double dpi = 200;
  const QRectF box = DrawnBox(doc, item.Box);
  // Pictures are rendered at 200 dpi, so a box one inch wide in report pixels gives a bitmap 200
  // pixels wide. Each side is rounded up and is at least one pixel.
  const double k = dpi / ReportPixelsPerInch;
  QImage img(qMax(1, int(std::ceil(box.width() * k))), qMax(1, int(std::ceil(box.height() * k))),
             QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  p.scale(k, k);
  RenderPicture(p, doc, item.Index, QRectF(QPointF(0, 0), box.size()));
  return img;
}
