#pragma once
// Shared steps of the exports (not for callers outside the exports).

#include <QByteArray>
#include <QImage>
#include <QString>

#include "platform/report/reportpages.h"

[[noreturn]] void ExportFailed(const QString& fileName, const QString& why);
// Refuses a document without pages.
void CheckExportPages(const TReportDocument& doc, const QString& fileName);
// Writes data into fileName whole or not at all.
void WriteExportFile(const QString& fileName, const QByteArray& data);
// An item's box as drawn (the document's content scale applied).
QRectF DrawnBox(const TReportDocument& doc, const QRectF& box);
// The picture of an Image or Picture item as a bitmap for formats without
// vector pictures (a vector picture drawn at 200 dots to the inch).
QImage ItemBitmap(const TReportDocument& doc, const TPageItem& item);
