#pragma once
// Exports of laid-out report pages, each writing the whole document into one
// file (whole or not at all) and raising EReportFileError when it cannot:
//  PDF         every page as drawn, fonts embedded, text searchable;
//  RTF         one page per page: every text line in a frame at its place,
//              pictures at theirs, rules and boxes as drawing objects;
//  spreadsheet the texts as cells (strings, never formulas) on a grid made
//              from the texts' places, pages one under the other with page
//              breaks between them, pictures placed over the cells;
//  plain text  the texts on a character grid, a form feed between pages.

#include <QPageLayout>
#include <QString>
#include <QStringList>

#include "platform/report/qrpfile.h"
#include "platform/report/reportpages.h"

enum class TExportFormat { Pdf, Rtf, Xlsx, Text };

void ExportPdf(const TReportDocument& doc, const QString& fileName);
void ExportRtf(const TReportDocument& doc, const QString& fileName);
void ExportXlsx(const TReportDocument& doc, const QString& fileName);
void ExportText(const TReportDocument& doc, const QString& fileName);
void ExportReport(const TReportDocument& doc, TExportFormat format, const QString& fileName);

// The file dialog's filter ("description|*.ext") and the extension of a format.
QString ExportFilter(TExportFormat format);
QString ExportExtension(TExportFormat format);

// The printer's page for the report's sheet: its size and orientation, no margins.
QPageLayout ReportPageLayout(const TQRPage& setup);

// The plain-text pages, as ExportText writes them.
QString ReportPlainText(const TReportDocument& doc);
