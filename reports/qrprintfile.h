#pragma once
// The report of a summary print file (format: printfile.h): one detail a
// line of the file in a fixed-pitch font, the control lines changing the
// font, collecting the grid's title block (repeated at the top of every
// later page while the grid lasts) and breaking pages. When the longest
// line is wider than the page the file is printed once per vertical strip,
// each run showing the next columns of every line, so that the strips laid
// side by side give the whole grid. Every page is labelled with its strip
// and its page within the strip.
//
// A strip holds at most as many characters as the page is wide, and ends
// between columns: after a column rule, or else on a blank before a figure
// begins, so that every figure of the file prints whole on one strip (a
// "-37,098" split as "-" and "37,098" would read as a positive weight).
// Only where no such place exists, as in a figure wider than the page, does
// a strip end at the page's full width.
//
// A line is classified before it is cut to a strip: a control line is
// obeyed whole in every strip and never printed, and the slice of a text
// line is printed even when it happens to start with "@".
//
// With an icon dataset, the icon band stands before every line that prints
// (and every "@ICON" line, the place for a picture): the picture in the
// field "ICON" of each of its records. Without one the band takes no room,
// so that the lines stand at the detail band's pitch; a control line takes
// none either.

#include <QPointer>
#include <QStringList>
#include <array>
#include <span>

#include "base/data/uglo.h"
#include "platform/report/quickrep.h"
#include "reports/printfile.h"

class TQRPrintFile : public TQuickRep {
  Q_OBJECT
 public:
  // Reads the file (code page 1253; EInOutError when it cannot be read)
  // and lays its page out by the summary print values: orientation, paper,
  // left and bottom margins (top 10 mm, right 0); the grid's font size.
  TQRPrintFile(const QString& FileName, std::span<const int, kPrintParamCount> PrintParams,
               TDataSet* IconDataSet = nullptr, QObject* Owner = nullptr);
  ~TQRPrintFile() override;

  TQRBand* QRHeaderTitlesBand;
  TQRMemo* HeaderTitles;
  TQRBand* ColumnHeaderBand1;
  TQRBand* QRSubDetail;
  TQRDBImage* QRDBImage;
  TQRBand* DetailBand;
  TQRLabel* lblLine;
  TQRBand* PageFooterBand;
  TQRLabel* QRLabel1;

  // The title block of the current strip, as it prints.
  QStringList TitleLines;

  QString FileName() const { return FFileName; }
  TDataSet* IconDataSet() const { return FIconDataSet; }
  // Characters of the file's longest line.
  int LongestLine() const { return FLongestLine; }
  // Characters the page holds (0: lines print whole) and the number of
  // strips, as the last run measured them.
  int StripChars() const { return FStripChars; }
  int StripCount() const { return FStripCount; }
  // The first character (1-based) of each strip, with one more entry past
  // the last strip's end.
  const QList<int>& StripStarts() const { return FStripStarts; }

  void QRPrintFileBeforePrint(QObject* Sender, bool& PrintReport);
  void QRPrintFileNeedData(QObject* Sender, bool& MoreData);
  void ColumnHeaderBand1BeforePrint(QObject* Sender, bool& PrintBand);
  void ColumnHeaderBand1AfterPrint(QObject* Sender, bool BandPrinted);
  void QRSubDetailBeforePrint(QObject* Sender, bool& PrintBand);
  void QRSubDetailAfterPrint(QObject* Sender, bool BandPrinted);
  void DetailBandBeforePrint(QObject* Sender, bool& PrintBand);
  void QRLabel1Print(QObject* Sender, QString& Value);
  void PageFooterBandAfterPrint(QObject* Sender, bool BandPrinted);
  void QRHeaderTitlesBandBeforePrint(QObject* Sender, bool& PrintBand);

 private:
  // Back to the file's first line with an empty title block.
  void OpenPrintFile();
  // Remembers the label's font size and the detail band's height.
  void SaveFont();
  void SetLabelFont(const QFont& Font);
  double LabelHeight() const;
  // The starts of the strips of the file's text lines, at most StripChars
  // characters each.
  void PlanStrips();

  QString FFileName;
  QPointer<TDataSet> FIconDataSet;
  std::array<int, kPrintParamCount> FParams;
  QStringList FLines;
  qsizetype FNextLine = 0;
  QString CurrentLine;
  TPrintLineKind FCurrentKind = TPrintLineKind::Text;
  // The line that opens a new strip acts as nothing at all.
  bool FSkipLine = false;
  // What the current line prints: its slice of the strip.
  QString FLineText;
  bool TitlesOn = false;
  bool StripsPending = false;
  int FLongestLine = 0;
  int FStripChars = 0;
  int StripStart = 1;
  int FStripCount = 0;
  QList<int> FStripStarts;
  int CurrentStrip = 0;
  int LabelStrip = 1;
  // The page the current label's strip started on.
  int StripFirstPage = 1;
  bool NewStrip = false;
  double SavedFontSize = 10;
  double SavedBandHeight = 16;
};
