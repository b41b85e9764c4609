#pragma once
// Saved report files (".qrp"): the laid-out pages of a report in a format of
// the system's own, to be shown and printed again later, also on a page
// turned the other way. A file holds the page setup, the title, the fonts,
// the pictures (as PNG) and every page's display list; no data references
// and nothing that runs.
//
//   "TVQRP\r\n\x1a"  magic, 8 bytes
//   u32 version, u32 length of the body      (little-endian)
//   body                                      (setup, fonts, images, pictures, pages)
//   SHA-256 of the body, 32 bytes
//
// A file is outside input: its size, magic, version, checksum, every count,
// length, index, number and picture are checked before anything is used,
// within bounds no report comes near (256 MB, 100,000 pages, pictures of at
// most 8192 pixels a side and 64 million pixels in all), and a file that
// fails any check is refused as a whole.

#include <QString>

#include "platform/core/exceptions.h"
#include "platform/report/reportpages.h"

// A saved report that cannot be read, or a file that cannot be written.
TV_DECLARE_EXCEPTION(EReportFileError, Exception)

constexpr quint32 ReportFileVersion = 1;

// Writes the document to fileName (whole or not at all).
void SaveReportFile(const TReportDocument& doc, const QString& fileName);
// Reads a saved report; raises EReportFileError for a file that is not one,
// is damaged, or was written by a newer version.
TReportDocumentPtr LoadReportFile(const QString& fileName);
// The same for the bytes of a file; name is the file's name for the message.
TReportDocumentPtr ReadReportFile(const QByteArray& bytes, const QString& name);
QByteArray WriteReportFile(const TReportDocument& doc);

// Lays the pages on the sheet turned to `orientation` (nothing happens when
// the sheet already lies that way). The content keeps its size where it fits
// the turned sheet; otherwise it is scaled down until it fits, and the scale
// is returned (1 when nothing was scaled).
double TurnReport(TReportDocument& doc, TQROrientation orientation);
