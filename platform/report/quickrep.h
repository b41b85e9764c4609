#pragma once
// The banded report engine.
//
// How a report form uses it
// -------------------------
// Build. A TQuickRep holds the page (paper, orientation, margins in tenths of
// a millimetre), the title (the print job's name), the default font, and its
// bands, one of each kind: rbTitle (first page only), rbPageHeader (top of
// every page), rbColumnHeader (every page, below the header and, on page 1,
// the title), rbDetail (once per record), rbSubDetail (any number, each
// printed before every detail), rbPageFooter (bottom of every page) and
// rbSummary (after the last record). Any band may have a chain of child
// bands (AddChild), printed right after it in the same region; a child gets
// its turn whether or not its parent printed, and decides for itself.
//
//   TQuickRep rep;
//   rep.Page().SetPaperSize(TQRPaperSize::A4);
//   rep.Page().SetLeftMargin(100);                 // 10 mm
//   TQRBand* detail = rep.AddBand(rbDetail);
//   detail->SetHeight(20);
//   auto* cell = detail->Add<TQRDBText>();          // or TQRLabel, TQRMemo, TQRRichText,
//   cell->SetBounds(396, 3, 37, 14);                // TQRImage, TQRDBImage, TQRShape,
//   cell->SetDataSet(rows); cell->SetDataField("Length");  // TQRSysData, TQRExpr
//   cell->SetAlignment(taRightJustify);
//
// Positions are report pixels (96 to the inch) from the band's top-left
// corner; the band spans BandWidth() between the side margins. Elements may
// be added or removed at any time between runs (columns built from data).
// A picture set on a TQRImage is kept once however many rows show it; a
// drawing painted into a TPictureRecorder (picturerecorder.h) becomes a
// vector picture that stays sharp in print and PDF (SetVectorPicture).
//
// Data. Set DataSet (one detail per record, from First to Eof), or leave it
// empty and answer OnNeedData (MoreData true for one more detail). With
// PrintIfEmpty off a report without any record makes no pages at all.
//
// Events, in the order a band prints:
//   1. band->BeforePrint(Sender, PrintBand): may change the band's height,
//      its elements and their content, or refuse the band (PrintBand false;
//      AfterPrint then runs with BandPrinted false);
//   2. the band is measured: its height, grown by stretching memos, rich
//      texts and wrapped labels;
//   3. a body band (title, details, sub-details, summary and their children)
//      that does not fit above the page footer ends the page: the footer
//      chain prints at the bottom, a new page starts with the page header,
//      column header and their children;
//   4. each element makes its value and runs OnPrint(Sender, Value), which
//      may change the text (a running sum is added here, after the page
//      break, so a page's footer carries exactly the rows above it);
//   5. the band is emitted onto the page;
//   6. band->AfterPrint(Sender, BandPrinted).
// The report's BeforePrint(Sender, PrintReport) runs first in every run and
// may refuse it; AfterPrint runs at its end (also when the run failed).
// NewPage() from any hook breaks the page before the next body band prints;
// on a page without body bands yet, or at the end of the report, it changes
// nothing, so no empty page is made. PageNumber() is the page being laid out.
//
// The end of the data. Bands of the summary chain marked KeptWithLastDetail
// print on the page of the last record's detail: when they and that detail do
// not fit below what the page holds, the last detail begins a new page with
// them, so that no closing line stands alone on a page (a report walking a
// DataSet). Footer bands marked not PrintOnSummaryPage print on no page on
// which the summary chain printed (nor on the page its kept last detail
// holds); there the summary and the last detail take their room. The
// footer chain stands at the page's bottom from its first band that prints.
//
// Pages across. A report whose columns need more than one page's width may
// print its data in passes (SetPassCount), as a spreadsheet prints the
// pages of columns that follow the first, down, then over: each pass walks
// the data from the first record on pages of its own, opens with the title
// and ends with the summary. BeforePass(Sender, Pass) runs before each pass
// (from 0; after the report's BeforePrint for the first) and shows that
// pass's columns; with OnNeedData it also starts the data again. Page
// numbers run on across the passes; PassPageNumber() counts the pass's own.
// TextWidth(PageFontOf(font), text) (textmetrics.h) is a text's width in
// report pixels, the same on every device (strip and column widths).
//
// Run. Prepare() lays the report out; every run starts from nothing (page
// number, pages, pending page break), so it may run any number of times and
// a run that failed leaves no half document behind. A run may also go in
// steps, for a preview that shows the first pages while the rest are laid
// out: BeginPrepare() starts it, PrepareUntil(n) lays out until n pages are
// whole (or the report ends) and may be called again, from the event loop,
// until it says the run ended; CompletePages() counts the whole pages so
// far (the page being laid out is not one of them) and CancelPrepare() stops
// a run that is not to be finished. Document() holds the
// pages as display lists (reportpages.h): preview them with the preview
// window (platform/report/ui/qrpreview.h: PreviewReport(rep)), print them
// through its print dialog, save them as a ".qrp" file (qrpfile.h), export
// them as PDF, RTF, XLSX or plain text (exports.h), or draw a page with
// RenderPage (pagerender.h).

#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "platform/report/pagesetup.h"
#include "platform/report/qrctrls.h"
#include "platform/report/reportpages.h"

#include "platform/db/dataset.h"

enum TQRBandType { rbTitle, rbPageHeader, rbColumnHeader, rbDetail, rbSubDetail, rbPageFooter, rbSummary, rbChild };

class TQRBand : public QObject {
  Q_OBJECT
 public:
  TQRBand(TQuickRep* Report, TQRBandType Type, TQRBand* Parent = nullptr);

  TQuickRep* Report() const { return FReport; }
  TQRBandType BandType() const { return FType; }
  double Height() const { return FHeight; }
  void SetHeight(double h) { FHeight = h; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool on) { FEnabled = on; }
  // A band of the summary chain kept with the last detail (see above).
  bool KeptWithLastDetail() const { return FKeptWithLastDetail; }
  void SetKeptWithLastDetail(bool on) { FKeptWithLastDetail = on; }
  // A band of the page footer chain that prints on a page of the summary.
  bool PrintOnSummaryPage() const { return FPrintOnSummaryPage; }
  void SetPrintOnSummaryPage(bool on) { FPrintOnSummaryPage = on; }
  TQRFrame& Frame() { return FFrame; }
  // The band's width: the page between its side margins.
  double Width() const;

  // The child chain: the band printed right after this one.
  TQRBand* ChildBand() const { return FChild; }
  TQRBand* ParentBand() const { return FParent; }
  // Makes this band's child (a band has at most one; a child may have its own).
  TQRBand* AddChild();

  // A sub-detail prints once per record of its own dataset before every
  // detail, or once when that dataset is missing or empty and PrintIfEmpty is set.
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* ds) { FDataSet = ds; }
  bool PrintIfEmpty() const { return FPrintIfEmpty; }
  void SetPrintIfEmpty(bool on) { FPrintIfEmpty = on; }

  // Makes an element on this band, in the report's font.
  template <typename T>
  T* Add() {
    auto* e = new T(this);
    Adopt(e);
    return e;
  }
  // The elements in printing order.
  std::vector<TQRPrintable*> Elements() const;

  std::function<void(QObject* Sender, bool& PrintBand)> BeforePrint;
  std::function<void(QObject* Sender, bool BandPrinted)> AfterPrint;

 private:
  void Adopt(TQRPrintable* e);
  TQuickRep* FReport;
  TQRBandType FType;
  TQRBand* FParent;
  QPointer<TQRBand> FChild;
  double FHeight = 20;
  bool FEnabled = true;
  bool FKeptWithLastDetail = false;
  bool FPrintOnSummaryPage = true;
  TQRFrame FFrame;
  QPointer<TDataSet> FDataSet;
  bool FPrintIfEmpty = true;
};

class TQuickRep : public QObject {
  Q_OBJECT
 public:
  explicit TQuickRep(QObject* Owner = nullptr);
  ~TQuickRep() override;

  TQRPage& Page() { return FPage; }
  const TQRPage& Page() const { return FPage; }
  QString ReportTitle() const { return FTitle; }
  void SetReportTitle(const QString& t) { FTitle = t; }
  bool PrintIfEmpty() const { return FPrintIfEmpty; }
  void SetPrintIfEmpty(bool on) { FPrintIfEmpty = on; }
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* ds) { FDataSet = ds; }
  // The font new elements start with.
  const QFont& Font() const { return FFont; }
  void SetFont(const QFont& f) { FFont = f; }
  double BandWidth() const { return FPage.BodyPixels().width(); }

  // Makes the band of a kind (raises when the report has one already;
  // sub-details may be many). Children are made with TQRBand::AddChild.
  TQRBand* AddBand(TQRBandType Type);
  // The band of a kind, or null.
  TQRBand* Band(TQRBandType Type) const;
  std::vector<TQRBand*> SubDetails() const;

  // Lays the report out into a new Document().
  void Prepare();
  // The same in steps: a new Document() is begun (the report's BeforePrint
  // may refuse the run, which then has ended at once with no pages) ...
  void BeginPrepare();
  // ... and laid out until Pages pages are whole or the report has ended;
  // true when it has ended (AfterPrint has run). An error ends the run as
  // Prepare's does and passes on.
  bool PrepareUntil(int Pages);
  // Ends a run that is still going; its pages so far stay in Document().
  void CancelPrepare();
  int PassCount() const { return FPassCount; }
  void SetPassCount(int n) { FPassCount = qMax(1, n); }
  const TReportDocumentPtr& Document() const { return FDoc; }
  int PageCount() const { return FDoc ? int(FDoc->Pages.size()) : 0; }
  // The pages laid out whole: all of them once the run has ended.
  int CompletePages() const { return FRunning ? qMax(0, PageCount() - 1) : PageCount(); }

  // While a run lays the report out:
  bool Running() const { return FRunning; }
  int PageNumber() const { return FPageNumber; }
  int Pass() const { return FPass; }
  int PassPageNumber() const { return FPageNumber - FPassFirstPage + 1; }
  QDateTime RunDateTime() const { return FRunDateTime; }
  void NewPage() { FPendingNewPage = true; }

  std::function<void(QObject* Sender, bool& PrintReport)> BeforePrint;
  std::function<void(QObject* Sender)> AfterPrint;
  std::function<void(QObject* Sender, bool& MoreData)> OnNeedData;
  std::function<void(QObject* Sender, int Pass)> BeforePass;

 private:
  friend class TQRBand;
  enum class TRegion { Header, Body, Footer };
  void StartPass(int Pass);
  void FailRun();
  void EndRun();
  bool FetchRecord();
  void PrintSubDetail(TQRBand* band);
  void PrintChain(TQRBand* band, TRegion region);
  void PrintOne(TQRBand* band, TRegion region);
  double MeasureBand(TQRBand* band) const;
  void EmitBand(TQRBand* band, double y, double height);
  void StartPage();
  void EndPage();
  double PageBottom() const;
  // The room the footer chain takes on the page: without the bands that
  // do not print on a page of the summary when SummaryPage.
  double FooterReserve(bool SummaryPage = false) const;
  // The height of the summary bands kept with the last detail.
  double KeptSummaryHeight() const;
  bool IsSummaryPage() const { return FPageNumber == FSummaryPage || FPageNumber == FKeptPage; }

  TQRPage FPage;
  QString FTitle;
  bool FPrintIfEmpty = true;
  QPointer<TDataSet> FDataSet;
  QFont FFont;
  QPointer<TQRBand> FBands[rbChild];
  std::vector<QPointer<TQRBand>> FSubDetails;

  TReportDocumentPtr FDoc;
  bool FRunning = false;
  int FPageNumber = 0;
  int FPassCount = 1;
  int FPass = 0;
  int FPassFirstPage = 1;
  double FY = 0;
  double FBodyTop = 0;
  double FFooterY = 0;
  bool FPendingNewPage = false;
  bool FAnyRecord = false;
  // While the summary chain prints; while the last record's detail chain does.
  bool FInSummary = false;
  bool FLastDetail = false;
  // The pass's page the summary chain printed on, and the page its kept
  // last detail holds (0: none yet).
  int FSummaryPage = 0;
  int FKeptPage = 0;
  // The footer chain has begun on the page being ended.
  bool FFooterStarted = false;
  // The dataset whose controls are kept still while a run walks it.
  QPointer<TDataSet> FStill;
  QDateTime FRunDateTime;
};
