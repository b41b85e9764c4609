#pragma once
// The one painter of report pages: the preview, the printer, PDF and PNG
// pages all draw through RenderPage.

#include <QImage>
#include <QPainter>

#include "platform/report/reportpages.h"

// Draws page `index` (from 0) with the painter's units taken as report
// pixels and the sheet's top-left corner at the painter's origin.
void RenderPage(QPainter& painter, const TReportDocument& doc, int index);

// Draws picture `index` of the document scaled into box.
void RenderPicture(QPainter& painter, const TReportDocument& doc, int index, const QRectF& box);

// Scales the painter so that report pixels land on a device of `dpi`.
void ScaleToDevice(QPainter& painter, double dpi);

// The page as a picture of `dpi` dots to the inch on white paper.
QImage RenderPageImage(const TReportDocument& doc, int index, double dpi = ReportPixelsPerInch);
