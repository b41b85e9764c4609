/*
 * Shows a laid-out report page by page in a modal window, and prints, saves or exports it.
 * TPreviewPage paints one page of the shared document at a zoom, inside a grey margin.
 * TFrmReportPreview holds the toolbar actions, the page spinner and the scroll area, and works the
 * zoom out again on every page change and resize. When it is made from a running report, it lays
 * out more pages on a zero-interval timer, about 20 ms per tick, so that earlier pages can be
 * viewed meanwhile. Print, save and export first finish the layout, and a layout error closes the
 * window and is rethrown by PreviewReport.
 */
#include "platform/report/ui/qrpreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "platform/report/pagerender.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace {

constexpr int PageMargin = 12;  // grey around the page

// The report's title as a file name to propose: characters no file name
// takes become "_", blanks at the ends go.
QString ProposedFileName(const QString& title) {
  // Control characters (below 32) and DEL also become "_": "a/b" gives "a_b". A title left empty,
  // "." or ".." after trimming becomes "_".
  static const QString kForbidden = QStringLiteral("\"*/:<>?\\|");
  QString name;
  for (QChar c : title) name += kForbidden.contains(c) || c.unicode() < 32 || c.unicode() == 127 ? QChar(u'_') : c;
  name = name.trimmed();
  return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ? QStringLiteral("_") : name;
}

// The wait cursor while a report is laid out.
class TWaitCursor {
 public:
  // Qt stacks override cursors and each destructor removes one, so the cursor comes back even when
  // the guarded layout throws.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// ---------------------------------------------------------------- page view

TPreviewPage::TPreviewPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PreviewPage"));
  // paintEvent fills every exposed rectangle itself, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewPage::SetPage(TReportDocumentPtr doc, int index, double zoom) {
  FDoc = std::move(doc);
  FIndex = index;
  FZoom = zoom;
  const QSizeF sheet = FDoc ? FDoc->Setup.SheetPixels() * zoom : QSizeF();
  // The widget size is the sheet at this zoom, rounded up, plus the margin on both sides, and is
  // kept fixed so that the scroll area scrolls over it; a null document gives only the margins.
  setFixedSize(int(std::ceil(sheet.width())) + 2 * PageMargin, int(std::ceil(sheet.height())) + 2 * PageMargin);
  update();
}

void TPreviewPage::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), palette().color(QPalette::Dark));
  if (!FDoc) return;
  const QSizeF sheet = FDoc->Setup.SheetPixels() * FZoom;
  const QRectF paper(PageMargin, PageMargin, sheet.width(), sheet.height());
  // A translucent black copy, 3 px down and to the right, shows as a shadow under the white sheet.
  p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 90));
  p.fillRect(paper, Qt::white);
  p.save();
  // The clip is set before the translate and scale, so it stays in widget pixels while RenderPage
  // draws in report pixels times FZoom.
  p.setClipRect(paper);
  p.translate(paper.topLeft());
  p.scale(FZoom, FZoom);
  RenderPage(p, *FDoc, FIndex);
  p.restore();
}

// ---------------------------------------------------------------- window

TFrmReportPreview::TFrmReportPreview(QObject* Owner, TReportDocumentPtr Doc) : TForm(Owner), FDoc(std::move(Doc)) {
  Build();
}

TFrmReportPreview::TFrmReportPreview(QObject* Owner, TQuickRep* Report)
    : TForm(Owner), FDoc(Report->Document()), FReport(Report) {
  Build();
  // Only a report still being laid out needs the timer; an interval of zero fires as soon as
  // pending events have been handled.
  if (Report->Running()) {
    // The rest of the pages come between the user's events.
    FLayoutTimer = new QTimer(this);
    FLayoutTimer->setInterval(0);
    connect(FLayoutTimer, &QTimer::timeout, this, [this] { LayOutMore(); });
    FLayoutTimer->start();
  }
}

TFrmReportPreview::~TFrmReportPreview() {
  // Closing mid-layout cancels the report's preparation. After an error LayingOut is false, so
  // nothing is cancelled.
  if (LayingOut()) FReport->CancelPrepare();
}

void TFrmReportPreview::Build() {
  setObjectName(QStringLiteral("FrmReportPreview"));
  SetCaption(FDoc && !FDoc->Title.isEmpty() ? QStringLiteral("Προεπισκόπηση - ") + FDoc->Title
                                            : QStringLiteral("Προεπισκόπηση"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
  QStyle* style = QApplication::style();
  alPreview = new TActionList(this);
  // SP_CustomBase stands for no icon and an empty key sequence for no shortcut; run is copied into
  // the handler because it must outlive Build.
  auto action = [&](const char* name, const QString& caption, const QString& hint, QStyle::StandardPixmap icon,
                    const QKeySequence& key, std::function<void()> run) {
    auto* a = new TAction(alPreview, QString::fromLatin1(name));
    a->SetCaption(caption);
    a->SetHint(hint);
    if (icon != QStyle::SP_CustomBase) a->setIcon(style->standardIcon(icon));
    if (!key.isEmpty()) a->SetShortCut(key);
    a->OnExecute = [run](QObject*) { run(); };
    return a;
  };
  const auto none = QStyle::SP_CustomBase;
  actZoomPage = action("actZoomPage", QStringLiteral("Σελίδα"), QStringLiteral("Ολόκληρη η σελίδα"), none, {},
                       [this] { SetZoomMode(TPreviewZoom::WholePage); });
  actZoomWidth = action("actZoomWidth", QStringLiteral("Πλάτος"), QStringLiteral("Πλάτος σελίδας"), none, {},
                        [this] { SetZoomMode(TPreviewZoom::PageWidth); });
  actZoom100 = action("actZoom100", QStringLiteral("100%"), QStringLiteral("Πραγματικό μέγεθος"), none, {},
                      [this] { SetZoomMode(TPreviewZoom::Actual); });
  actFirstPage = action("actFirstPage", QStringLiteral("Πρώτη"), QStringLiteral("Πρώτη σελίδα"),
                        QStyle::SP_MediaSkipBackward, QKeySequence(Qt::Key_Home), [this] { ShowPage(0); });
  actPriorPage = action("actPriorPage", QStringLiteral("Προηγούμενη"), QStringLiteral("Προηγούμενη σελίδα"),
                        QStyle::SP_MediaSeekBackward, QKeySequence(Qt::Key_PageUp), [this] { ShowPage(FPage - 1); });
  actNextPage = action("actNextPage", QStringLiteral("Επόμενη"), QStringLiteral("Επόμενη σελίδα"),
                       QStyle::SP_MediaSeekForward, QKeySequence(Qt::Key_PageDown), [this] { ShowPage(FPage + 1); });
  actLastPage = action("actLastPage", QStringLiteral("Τελευταία"), QStringLiteral("Τελευταία σελίδα"),
                       QStyle::SP_MediaSkipForward, QKeySequence(Qt::Key_End),
                       [this] { ShowPage(PageCount() - 1); });
  actPrint = action("actPrint", QStringLiteral("Εκτύπωση"), QStringLiteral("Εκτύπωση της αναφοράς"), none,
                    QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
                      if (FinishLayout()) PrintWithDialog(*FDoc, this);
                    });
  actSave = action("actSave", QStringLiteral("Αποθήκευση"), QStringLiteral("Αποθήκευση της εκτύπωσης σε αρχείο"),
                   QStyle::SP_DialogSaveButton, QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
                     QString name = ProposedFileName(FDoc->Title);
                     if (PromptForFileName(name, QStringLiteral("Αποθηκευμένες εκτυπώσεις (*.qrp)|*.qrp"),
                                           QStringLiteral("qrp"), QStringLiteral("Αποθήκευση εκτύπωσης"), QString(),
                                           true))
                       SaveTo(name);
                   });
  actExportPdf = action("actExportPdf", QStringLiteral("PDF"), QStringLiteral("Εξαγωγή σε PDF"), none, {},
                        [this] { Export(TExportFormat::Pdf); });
  actExportRtf = action("actExportRtf", QStringLiteral("RTF"), QStringLiteral("Εξαγωγή σε RTF"), none, {},
                        [this] { Export(TExportFormat::Rtf); });
  actExportXlsx = action("actExportXlsx", QStringLiteral("Λογιστικό φύλλο (XLSX)"),
                         QStringLiteral("Εξαγωγή σε λογιστικό φύλλο"), none, {}, [this] { Export(TExportFormat::Xlsx); });
  actExportText = action("actExportText", QStringLiteral("Απλό κείμενο"), QStringLiteral("Εξαγωγή σε απλό κείμενο"),
                         none, {}, [this] { Export(TExportFormat::Text); });
  actClose = action("actClose", QStringLiteral("Κλείσιμο"), QStringLiteral("Κλείσιμο της προεπισκόπησης"),
                    QStyle::SP_DialogCloseButton, {}, [this] { Close(); });
  for (TAction* a : {actZoomPage, actZoomWidth, actZoom100}) a->setCheckable(true);
  // Every action asks UpdateActions with itself as sender, so one method decides the enabling and
  // checking for all of them.
  for (TAction* a : alPreview->Actions()) a->OnUpdate = [this](QObject* s) { UpdateActions(s); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tlbPreview = new TToolBar(this, 23);
  tlbPreview->setObjectName(QStringLiteral("tlbPreview"));
  tlbPreview->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tlbPreview->AddButton(actZoomPage);
  tlbPreview->AddButton(actZoomWidth);
  tlbPreview->AddButton(actZoom100);
  tlbPreview->addSeparator();
  for (TAction* a : {actFirstPage, actPriorPage}) {
    tlbPreview->AddButton(a);
    static_cast<QToolButton*>(tlbPreview->widgetForAction(a))->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
  edtPage = new QSpinBox(tlbPreview);
  edtPage->setObjectName(QStringLiteral("edtPage"));
  // The range starts at 1 even with no pages, so its minimum never passes its maximum;
  // ShowPageCount raises the maximum as pages arrive.
  edtPage->setRange(1, qMax(1, PageCount()));
  edtPage->setToolTip(QStringLiteral("Σελίδα"));
  // Spinner values count from 1 and pages from 0.
  connect(edtPage, &QSpinBox::valueChanged, this, Guard([this](int v) { ShowPage(v - 1); }));
  tlbPreview->addWidget(edtPage);
  lblPages = new QLabel(tlbPreview);
  lblPages->setObjectName(QStringLiteral("lblPages"));

  tlbPreview->addWidget(lblPages);
  for (TAction* a : {actNextPage, actLastPage}) {
    tlbPreview->AddButton(a);
    static_cast<QToolButton*>(tlbPreview->widgetForAction(a))->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
  tlbPreview->addSeparator();
  tlbPreview->AddButton(actPrint);
  tlbPreview->AddButton(actSave);
  auto* exportButton = new QToolButton(tlbPreview);
  exportButton->setObjectName(QStringLiteral("tlbtnExport"));
  exportButton->setText(QStringLiteral("Εξαγωγή"));
  exportButton->setToolTip(QStringLiteral("Εξαγωγή σε PDF, RTF, λογιστικό φύλλο ή απλό κείμενο"));
  exportButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(exportButton);
  for (TAction* a : {actExportPdf, actExportRtf, actExportXlsx, actExportText}) menu->addAction(a);
  exportButton->setMenu(menu);
  tlbPreview->addWidget(exportButton);
  tlbPreview->addSeparator();
  tlbPreview->AddButton(actClose);
  layout->addWidget(tlbPreview);

  FScroll = new QScrollArea(this);
  FScroll->setObjectName(QStringLiteral("sbxPages"));
  FScroll->setAlignment(Qt::AlignCenter);
  FScroll->setBackgroundRole(QPalette::Dark);
  FView = new TPreviewPage(FScroll);
  FScroll->setWidget(FView);
  layout->addWidget(FScroll, 1);

  resize(900, 700);
  SetPosition(TPosition::poScreenCenter);
  ShowPageCount();
  ShowPage(0);
}

// A report that failed may still count as running; FLayoutError makes the window treat it as
// stopped, so no more layout or cancelling is tried.
bool TFrmReportPreview::LayingOut() const { return FReport && FReport->Running() && !FLayoutError; }

int TFrmReportPreview::PageCount() const {
  // Only the pages the report calls complete are counted, so a page still being filled is not
  // shown.
  if (LayingOut()) return FReport->CompletePages();
  return FDoc ? int(FDoc->Pages.size()) : 0;
}

const TReportDocumentPtr& TFrmReportPreview::Document() {
  FinishLayout();
  return FDoc;
}

bool TFrmReportPreview::Continue(int Pages) {
  try {
    // Returns false only when the report throws.
    FReport->PrepareUntil(Pages);
  } catch (...) {
    // Nothing of a report that failed is shown or printed as if whole: the
    // preview closes and its caller hands the error on.
    FLayoutError = std::current_exception();
    if (FLayoutTimer) FLayoutTimer->stop();
    // The document is taken from the report again once layout has failed, so FDoc holds the pages
    // that were made.
    FDoc = FReport->Document();
    // Closing is queued rather than done at once, because Continue may be running inside a timer
    // tick or an action handler of this same window.
    QTimer::singleShot(0, this, [this] { Close(); });
    return false;
  }
  if (!FReport->Running()) {
    if (FLayoutTimer) FLayoutTimer->stop();
    // A finished report hands over its final document here.
    FDoc = FReport->Document();
  }
  return true;
}

void TFrmReportPreview::LayOutMore() {
  if (!LayingOut()) {
    FLayoutTimer->stop();
    return;
  }
  // A few pages at a time: the window stays quick to answer meanwhile.
  QElapsedTimer slice;
  slice.start();
  // Each pass asks for one page more than are complete, and passes repeat until 20 ms have gone; a
  // single page that takes longer still finishes before the check. The loop stops at the first
  // failure, after Continue has already shut the window down.
  while (LayingOut() && slice.elapsed() < 20)
    if (!Continue(FReport->CompletePages() + 1)) return;
  ShowPageCount();
}

bool TFrmReportPreview::FinishLayout() {
  // True when the document is whole, whether it was already finished or is finished now under a
  // wait cursor; false after any layout error, earlier or now.
  if (FLayoutError) return false;
  if (!LayingOut()) return true;
  bool done;
  {
    TWaitCursor wait;
    // Asking for the largest int runs the report to its end.
    done = Continue(std::numeric_limits<int>::max());
  }
  ShowPageCount();
  return done;
}

void TFrmReportPreview::ShowPageCount() {
  const int count = PageCount();
  edtPage->setMaximum(qMax(1, count));
  // While the rest is laid out the count says it is not the last word.
  lblPages->setText(QStringLiteral(" από %1%2 ").arg(count).arg(LayingOut() ? QStringLiteral("…") : QString()));
  alPreview->UpdateActions();
}

void TFrmReportPreview::ShowPage(int index) {
  const int count = PageCount();
  // Clamps the index: with 5 pages, 7 gives 4 and -1 gives 0; with no pages, 0.
  FPage = qBound(0, index, qMax(0, count - 1));
  if (edtPage->value() != FPage + 1) {
    // The spinner's signals are blocked while it is set here, so valueChanged does not call
    // ShowPage again.
    const QSignalBlocker quiet(edtPage);
    edtPage->setValue(FPage + 1);
  }
  ApplyZoom();
  // Each newly shown page starts scrolled to its top.
  FScroll->verticalScrollBar()->setValue(0);
  alPreview->UpdateActions();
}

void TFrmReportPreview::SetZoomMode(TPreviewZoom mode) {
  FZoomMode = mode;
  ApplyZoom();
  alPreview->UpdateActions();
}

void TFrmReportPreview::ApplyZoom() {
  if (!FDoc) return;
  const QSizeF sheet = FDoc->Setup.SheetPixels();
  // room is the viewport less the grey margin on both sides. Whole page takes the smaller of the
  // two ratios, so the sheet fits both ways.
  const QSize room = FScroll->maximumViewportSize() - QSize(2 * PageMargin, 2 * PageMargin);
  double zoom = 1;
  if (FZoomMode == TPreviewZoom::WholePage)
    zoom = qMin(room.width() / sheet.width(), room.height() / sheet.height());
  else if (FZoomMode == TPreviewZoom::PageWidth)
    zoom = (room.width() - FScroll->verticalScrollBar()->sizeHint().width()) / sheet.width();
  // The zoom is never below 0.05, however small the window.
  FView->SetPage(FDoc, FPage, qMax(0.05, zoom));
}

void TFrmReportPreview::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  ApplyZoom();
}

void TFrmReportPreview::UpdateActions(QObject* Sender) {
  const int count = PageCount();
  auto* a = static_cast<TAction*>(Sender);
  // Navigation is enabled by position, the zoom actions are checked by mode, and every other
  // action except Close needs at least one page.
  if (a == actFirstPage || a == actPriorPage) a->SetEnabled(FPage > 0);
  else if (a == actNextPage || a == actLastPage) a->SetEnabled(FPage + 1 < count);
  else if (a == actZoomPage) a->SetChecked(FZoomMode == TPreviewZoom::WholePage);
  else if (a == actZoomWidth) a->SetChecked(FZoomMode == TPreviewZoom::PageWidth);
  else if (a == actZoom100) a->SetChecked(FZoomMode == TPreviewZoom::Actual);
  else if (a != actClose) a->SetEnabled(count > 0);
}

void TFrmReportPreview::SaveTo(const QString& FileName) {
  if (FinishLayout()) SaveReportFile(*FDoc, FileName);
}

void TFrmReportPreview::ExportTo(TExportFormat Format, const QString& FileName) {
  if (FinishLayout()) ExportReport(*FDoc, Format, FileName);
}

void TFrmReportPreview::Export(TExportFormat format) {
  if (!FinishLayout()) return;
  QString name = ProposedFileName(FDoc->Title);
  if (PromptForFileName(name, ExportFilter(format), ExportExtension(format), QStringLiteral("Εξαγωγή εκτύπωσης"),
                        QString(), true))
    ExportTo(format, name);
}

// ---------------------------------------------------------------- entry points

void PreviewDocument(TReportDocumentPtr Doc, QObject* Owner) {
  TFormPtr<TFrmReportPreview> form(CreateForm<TFrmReportPreview>(Owner, std::move(Doc)));
  form->ShowModal();
}

void PreviewReport(TQuickRep& Report, QObject* Owner) {
  {
    TWaitCursor wait;
    // The first page is laid out before the window opens, so the preview has a page to show; an
    // error here reaches the caller directly.
    Report.BeginPrepare();
    Report.PrepareUntil(1);
  }
  std::exception_ptr error;
  {
    TFormPtr<TFrmReportPreview> form(CreateForm<TFrmReportPreview>(Owner, &Report));
    form->ShowModal();
    // The error is read before the form is destroyed and rethrown only after, so the window is
    // gone when the caller sees it.
    error = form->LayoutError();
  }
  if (error) std::rethrow_exception(error);
}

void SetupPrinter(QPrinter& Printer, const TReportDocument& Doc) {
  Printer.setFullPage(true);
  Printer.setPageLayout(ReportPageLayout(Doc.Setup));
  Printer.setDocName(Doc.Title);
  // Clears any page range, so that without a range chosen in the dialog every page is printed.
  Printer.setFromTo(0, 0);
}

void PrintDocument(const TReportDocument& Doc, QPrinter& Printer) {
  const int count = int(Doc.Pages.size());
  if (count == 0) return;
  int from = 1, to = count;
  // A from-page of 0 means no range, so all pages print; otherwise the range is clamped to the
  // document: 2 to 0 of 10 pages gives 2 to 10, and 3 to 50 gives 3 to 10.
  if (Printer.fromPage() > 0) {
    from = qBound(1, Printer.fromPage(), count);
    to = qBound(from, Printer.toPage() > 0 ? Printer.toPage() : count, count);
  }
  QPainter painter(&Printer);
  if (!painter.isActive()) throw Exception(QStringLiteral("Ο εκτυπωτής δεν είναι διαθέσιμος."));
  ScaleToDevice(painter, Printer.resolution());
  for (int i = from - 1; i < to; ++i) {
    // Each page after the first starts a new sheet.
    if (i > from - 1) Printer.newPage();
    RenderPage(painter, Doc, i);
  }
}

bool PrintWithDialog(const TReportDocument& Doc, QWidget* Parent) {
  QPrinter printer(QPrinter::HighResolution);
  SetupPrinter(printer, Doc);
  QPrintDialog dialog(&printer, Parent);
  dialog.setWindowTitle(QStringLiteral("Εκτύπωση"));
  // The dialog's range runs from 1 to the page count, and is at least 1, so an empty document
  // still gives a valid range.
  dialog.setMinMax(1, qMax(1, int(Doc.Pages.size())));
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  PrintDocument(Doc, printer);
  return true;
}
