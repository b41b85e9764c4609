#pragma once
// Shared pieces of the report engine's tests: golden page lists, the sheet
// report fixture (a bar list over several pages with carried sums), and the
// outside readers of exported files.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/db/clientdataset.h"
#include "platform/report/quickrep.h"

namespace reporttest {

// Compares text with the golden file tests/data/report/<relative>; with
// TV_REWRITE_GOLDEN=1 in the environment the file is written instead (read
// it by eye before committing it).
void ExpectGolden(const QString& relative, const QString& actual);

// A bar-list report as the reinforcement tables build theirs: a title with
// rich text and its child, a framed column header, a child bringing the
// running sum forward from page 2, one detail per row adding its weight to
// the sum as its cell prints, a footer carrying the sum with the page
// number, a summary with the grand total, and the signatures in the
// summary's child. Column header and footer stop once the summary printed.
class TSheetReport {
 public:
  explicit TSheetReport(int rows, int signatureLines = 60);
  TQuickRep Report;
  std::unique_ptr<TClientDataSet> Rows;
  std::unique_ptr<QTextDocument> Owner;
  double Sum = 0;       // the running weight sum of the run
  double RowsTotal = 0;  // the weights of all rows added up
  bool SummaryPrinted = false;
  QString SumText() const;
};

// The texts of a page, in order.
QStringList PageTexts(const TReportDocument& doc, int page);
// The text printed on the same line right of the text `label` on a page;
// empty when the label is not there.
QString ValueBeside(const TReportDocument& doc, int page, const QString& label);

// Writes the pages as PNG files into the folder named by TV_PAGE_PNGS (for a
// look at them), when it is set.
void SavePagePictures(const TReportDocument& doc, const QString& name);

// Runs a program and returns its standard output; fails the test when it
// cannot be run or fails.
QByteArray RunTool(const QString& program, const QStringList& args);

}  // namespace reporttest
