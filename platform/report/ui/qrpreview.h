#pragma once
// The report preview: the laid-out pages of a report, zoomed to the whole
// page, the page width or 100%, paged through from the toolbar or the keys
// (PgUp, PgDn, Home, End), printed through the print dialog on the report's
// own paper and orientation, saved as a ".qrp" file, or exported as PDF,
// RTF, spreadsheet or plain text. Shown modally: the caller waits until it
// is closed. A report still being laid out shows from its first page: the
// rest are laid out while the preview is up and the page count grows with
// them; printing, saving and exporting take the whole report (they wait for
// the layout to end), and closing the preview stops the layout.

#include <QPointer>
#include <QPrinter>
#include <QScrollArea>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <exception>

#include "platform/report/exports.h"
#include "platform/report/quickrep.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/forms.h"

enum class TPreviewZoom { WholePage, PageWidth, Actual };

// The page shown, drawn at the zoom.
class TPreviewPage : public QWidget {
  Q_OBJECT
 public:
  explicit TPreviewPage(QWidget* parent);
  void SetPage(TReportDocumentPtr doc, int index, double zoom);
  double Zoom() const { return FZoom; }
  int PageIndex() const { return FIndex; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TReportDocumentPtr FDoc;
  int FIndex = 0;
  double FZoom = 1;
};

class TFrmReportPreview : public TForm {
  Q_OBJECT
 public:
  TFrmReportPreview(QObject* Owner, TReportDocumentPtr Doc);
  // The pages of Report, whose run may still be going (BeginPrepare).
  TFrmReportPreview(QObject* Owner, TQuickRep* Report);
  ~TFrmReportPreview() override;

  // The whole report: a layout still going is finished first.
  const TReportDocumentPtr& Document();
  // The pages the preview shows so far.
  int PageCount() const;
  // The rest of the report is still being laid out.
  bool LayingOut() const;
  // Lays out the rest of the report now; false when that failed (the
  // preview then closes and LayoutError() holds the error).
  bool FinishLayout();
  std::exception_ptr LayoutError() const { return FLayoutError; }
  int PageIndex() const { return FPage; }
  void ShowPage(int index);
  TPreviewZoom ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TPreviewZoom mode);
  TPreviewPage* PageView() const { return FView; }

  TToolBar* tlbPreview;
  TActionList* alPreview;
  TAction* actZoomPage;
  TAction* actZoomWidth;
  TAction* actZoom100;
  TAction* actFirstPage;
  TAction* actPriorPage;
  TAction* actNextPage;
  TAction* actLastPage;
  TAction* actPrint;
  TAction* actSave;
  TAction* actExportPdf;
  TAction* actExportRtf;
  TAction* actExportXlsx;
  TAction* actExportText;
  TAction* actClose;
  QSpinBox* edtPage;

  // The steps behind the actions, for a caller that already has the file name.
  void SaveTo(const QString& FileName);
  void ExportTo(TExportFormat Format, const QString& FileName);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Build();
  void Export(TExportFormat format);
  void ApplyZoom();
  void UpdateActions(QObject* Sender);
  // Lays out more pages, for a while; on a failure the preview closes.
  void LayOutMore();
  bool Continue(int Pages);
  void ShowPageCount();
  TReportDocumentPtr FDoc;
  QPointer<TQuickRep> FReport;
  QTimer* FLayoutTimer = nullptr;
  std::exception_ptr FLayoutError;
  int FPage = 0;
  TPreviewZoom FZoomMode = TPreviewZoom::WholePage;
  QScrollArea* FScroll;
  TPreviewPage* FView;
  QLabel* lblPages;
};

// Lays out the report's first page, shows the preview modally while the rest
// is laid out, and returns when it is closed. An error of the layout closes
// the preview and passes on from here.
void PreviewReport(TQuickRep& Report, QObject* Owner = nullptr);
// Shows laid-out pages modally.
void PreviewDocument(TReportDocumentPtr Doc, QObject* Owner = nullptr);

// The printer set to the report's paper and orientation, edge to edge.
void SetupPrinter(QPrinter& Printer, const TReportDocument& Doc);
// Prints the pages Printer's range asks for (all when it asks for none).
void PrintDocument(const TReportDocument& Doc, QPrinter& Printer);
// Runs the print dialog on the report's paper and orientation and prints
// what it asks for; false when the dialog was cancelled.
bool PrintWithDialog(const TReportDocument& Doc, QWidget* Parent = nullptr);
