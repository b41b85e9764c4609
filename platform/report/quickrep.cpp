/*
 * Lays a banded report out into a TReportDocument, page by page. TQuickRep owns its bands as Qt
 * children. BeginPrepare starts a run, and PrepareUntil advances it until enough pages are
 * complete, so pages can be produced on demand; Prepare runs a run to the end. For each record,
 * sub-detail bands and the detail chain print into the body, and a new page starts when a band
 * would run into the room kept for footers. After the last record, the summary prints, the page
 * closes, and any further pass restarts the dataset; EndRun and FailRun hand the dataset's
 * controls back.
 */
#include "platform/report/quickrep.h"

#include <limits>

#include "platform/core/exceptions.h"
#include "platform/db/dataset.h"

// Parented to the report, so the report deletes its bands.
TQRBand::TQRBand(TQuickRep* Report, TQRBandType Type, TQRBand* Parent)
    : QObject(Report), FReport(Report), FType(Type), FParent(Parent) {}

double TQRBand::Width() const { return FReport->BandWidth(); }

TQRBand* TQRBand::AddChild() {
  // One child per band; longer chains are built by calling AddChild on the last band.
  if (FChild) throw EInvalidOperation(QStringLiteral("The band has a child band already"));
  FChild = new TQRBand(FReport, rbChild, this);
  return FChild;
}

void TQRBand::Adopt(TQRPrintable* e) {
  // Labels and rich texts take the report's font when adopted.
  if (auto* text = qobject_cast<TQRCustomLabel*>(e)) text->SetFont(FReport->Font());
  if (auto* rich = qobject_cast<TQRRichText*>(e)) rich->SetFont(FReport->Font());
}

std::vector<TQRPrintable*> TQRBand::Elements() const {
  std::vector<TQRPrintable*> list;
  for (QObject* o : children())
    if (auto* e = qobject_cast<TQRPrintable*>(o)) list.push_back(e);
  return list;
}

TQuickRep::TQuickRep(QObject* Owner) : QObject(Owner), FFont(QStringLiteral("Arial")) {
  FFont.setPointSize(10);
}

TQuickRep::~TQuickRep() {
  // A run left going: its dataset's controls come back; the report's own
  // hooks are not called any more.
  if (FRunning) EndRun();
}

TQRBand* TQuickRep::AddBand(TQRBandType Type) {
  // Child bands come only through AddChild.
  if (Type == rbChild) throw EInvalidOperation(QStringLiteral("A child band is made by its parent band"));
  auto* band = new TQRBand(this, Type);
  if (Type == rbSubDetail) {
    FSubDetails.emplace_back(band);
  } else {
    // A second band of the same kind is deleted before the throw, so nothing leaks.
    if (FBands[Type]) {
      delete band;
      throw EInvalidOperation(QStringLiteral("The report has a band of this kind already"));
    }
    FBands[Type] = band;
  }
  return band;
}

// Types at rbChild and above give null.
TQRBand* TQuickRep::Band(TQRBandType Type) const { return Type < rbChild ? FBands[Type].data() : nullptr; }

std::vector<TQRBand*> TQuickRep::SubDetails() const {
  std::vector<TQRBand*> list;
  // Entries whose band has since been deleted are skipped.
  for (const auto& b : FSubDetails)
    if (b) list.push_back(b);
  return list;
}

void TQuickRep::Prepare() {
  BeginPrepare();
  PrepareUntil(std::numeric_limits<int>::max());
}

namespace {

bool HasRecords(TDataSet* ds) { return ds && ds->Active() && !ds->IsEmpty(); }

// Keeps the controls of a dataset still while the report walks it.
class TControlsDisabled {
 public:
  // Controls are disabled for the guard's lifetime; QPointer keeps a deleted dataset from being
  // touched on release.
  explicit TControlsDisabled(TDataSet* ds) : FDataSet(ds) {
    if (FDataSet) FDataSet->DisableControls();
  }
  ~TControlsDisabled() {
    if (FDataSet) FDataSet->EnableControls();
  }
  TControlsDisabled(const TControlsDisabled&) = delete;
  TControlsDisabled& operator=(const TControlsDisabled&) = delete;

 private:
  QPointer<TDataSet> FDataSet;
};

}  // namespace

void TQuickRep::BeginPrepare() {
  // A run in progress is ended first, with its AfterPrint.
  CancelPrepare();
  FDoc = std::make_shared<TReportDocument>();
  FDoc->Setup = FPage;
  FDoc->Title = FTitle;
  FPageNumber = 0;
  FY = FBodyTop = FFooterY = 0;
  FPendingNewPage = false;
  FAnyRecord = false;
  FRunDateTime = QDateTime::currentDateTime();
  bool print = true;
  if (BeforePrint) BeforePrint(this, print);
  // A veto from BeforePrint leaves FRunning false, so PrepareUntil returns true at once over an
  // empty document.
  if (!print) return;
  FRunning = true;
  try {
    if (FDataSet) {
      // Its controls stay still from here to the end of the run.
      FDataSet->DisableControls();
      // FStill records which dataset EndRun must re-enable, so it is re-enabled once.
      FStill = FDataSet;
    }
    StartPass(0);
  } catch (...) {
    FailRun();
    throw;
  }
}

bool TQuickRep::PrepareUntil(int Pages) {
  if (!FRunning) return true;
  try {
    while (CompletePages() < Pages) {
      if (FetchRecord()) {
        FAnyRecord = true;
        for (TQRBand* sub : SubDetails()) PrintSubDetail(sub);
        // True on the last record, for example RecNo 10 of RecordCount 10; it lets PrintOne keep
        // the summary with it.
        FLastDetail = FDataSet && FDataSet->RecNo() >= FDataSet->RecordCount();
        PrintChain(FBands[rbDetail], TRegion::Body);
        FLastDetail = false;
        // Without a dataset, OnNeedData is left to move to the next record itself.
        if (FDataSet) FDataSet->Next();
        continue;
      }
      // No record and no PrintIfEmpty: the document ends with no pages.
      if (!FAnyRecord && !FPrintIfEmpty) {
        FDoc->Pages.clear();
        FPageNumber = 0;
      } else {
        FInSummary = true;
        PrintChain(FBands[rbSummary], TRegion::Body);
        FInSummary = false;
        EndPage();
        // Page numbers carry on across passes, since StartPass takes FPageNumber + 1 as the pass's
        // first page.
        if (FPass + 1 < FPassCount) {
          StartPass(FPass + 1);
          continue;
        }
      }
      EndRun();
      if (AfterPrint) AfterPrint(this);
      return true;
    }
  } catch (...) {
    FailRun();
    throw;
  }
  // False: the requested pages are complete but the run is not; call again to continue.
  return false;
}

void TQuickRep::CancelPrepare() {
  if (!FRunning) return;
  EndRun();
  if (AfterPrint) AfterPrint(this);
}

void TQuickRep::EndRun() {
  FRunning = false;
  FInSummary = FLastDetail = false;
  if (TDataSet* ds = FStill) ds->EnableControls();
  FStill = nullptr;
}

// A run that failed leaves an empty document.
void TQuickRep::FailRun() {
  EndRun();
  FDoc = std::make_shared<TReportDocument>();
  FDoc->Setup = FPage;
  FDoc->Title = FTitle;
  try {
    if (AfterPrint) AfterPrint(this);
  } catch (...) {
  }
}

void TQuickRep::StartPass(int Pass) {
  FPass = Pass;
  FPassFirstPage = FPageNumber + 1;
  FSummaryPage = FKeptPage = 0;
  if (BeforePass) BeforePass(this, Pass);
  // Each pass rewinds an active dataset.
  if (FDataSet && FDataSet->Active()) FDataSet->First();
  StartPage();
}

bool TQuickRep::FetchRecord() {
  if (FDataSet) return FDataSet->Active() && !FDataSet->Eof();
  if (!OnNeedData) return false;
  bool more = false;
  OnNeedData(this, more);
  return more;
}

void TQuickRep::PrintSubDetail(TQRBand* band) {
  if (!band->Enabled()) return;
  TDataSet* ds = band->DataSet();
  if (HasRecords(ds)) {
    TControlsDisabled still(ds);
    // The sub-detail dataset's controls are re-enabled when the loop ends, even if a band throws.
    for (ds->First(); !ds->Eof(); ds->Next()) PrintChain(band, TRegion::Body);
  } else if (band->PrintIfEmpty()) {
    PrintChain(band, TRegion::Body);
  }
}

void TQuickRep::PrintChain(TQRBand* band, TRegion region) {
  for (TQRBand* b = band; b; b = b->ChildBand()) PrintOne(b, region);
}

double TQuickRep::MeasureBand(TQRBand* band) const {
  double h = band->Height();
  for (TQRPrintable* e : band->Elements())
    if (e->Enabled()) h = qMax(h, e->NeededHeight());
  return h;
}

double TQuickRep::KeptSummaryHeight() const {
  double h = 0;
  // Only the leading run of summary bands marked KeptWithLastDetail counts; the first unmarked
  // band ends it.
  for (TQRBand* b = FBands[rbSummary]; b && b->KeptWithLastDetail(); b = b->ChildBand())
    if (b->Enabled()) h += MeasureBand(b);
  return h;
}

void TQuickRep::PrintOne(TQRBand* band, TRegion region) {
  if (!band->Enabled()) return;
  if (region == TRegion::Footer && !band->PrintOnSummaryPage() && IsSummaryPage()) {
    if (band->AfterPrint) band->AfterPrint(band, false);
    return;
  }
  bool print = true;
  if (band->BeforePrint) band->BeforePrint(band, print);
  if (!print) {
    if (band->AfterPrint) band->AfterPrint(band, false);
    return;
  }
  const double h = MeasureBand(band);
  double y = FY;
  switch (region) {
    case TRegion::Body: {
      // A band on an empty body is placed even if it overflows, so a band taller than the page
      // cannot start pages endlessly.
      const bool used = FY > FBodyTop;
      // The last detail goes with the summary bands kept with it, into the
      // room of the footer bands that the summary's page does without.
      const double kept = FLastDetail && band == FBands[rbDetail] ? KeptSummaryHeight() : 0;
      const bool summaryRoom = kept > 0 || IsSummaryPage() || (FInSummary && FSummaryPage == 0);
      // Example: PageBottom 1000, reserve 50, FY 900, h 60: 960 > 950, so the page ends and the
      // band moves to a new one.
      if (used && (FPendingNewPage || FY + h + kept > PageBottom() - FooterReserve(summaryRoom))) {
        EndPage();
        StartPage();
      }
      FPendingNewPage = false;
      y = FY;
      FY += h;
      if (kept > 0) FKeptPage = FPageNumber;
      if (FInSummary && FSummaryPage == 0) FSummaryPage = FPageNumber;
      break;
    }
    case TRegion::Header:
      FY += h;
      break;
    case TRegion::Footer: {
      // The first band of the chain that prints stands as far up as the
      // chain from it needs.
      if (!FFooterStarted) {
        // Children are counted by their set heights, not measured ones.
        double rest = 0;
        for (TQRBand* c = band->ChildBand(); c; c = c->ChildBand())
          if (c->Enabled()) rest += c->Height();
        FFooterY = PageBottom() - h - rest;
        FFooterStarted = true;
      }
      y = FFooterY;
      FFooterY += h;
      break;
    }
  }
  EmitBand(band, y, h);
  if (band->AfterPrint) band->AfterPrint(band, true);
}

void TQuickRep::EmitBand(TQRBand* band, double y, double height) {
  // Writes into the last page, the one StartPage added.
  TQRPageWriter out(*FDoc, FDoc->Pages.back().Items);
  const QRectF box(FPage.BodyPixels().left(), y, BandWidth(), height);
  for (TQRPrintable* e : band->Elements())
    if (e->Enabled()) e->Print(out, box.topLeft());
  out.Frame(box, band->Frame());
}

double TQuickRep::PageBottom() const { return FPage.BodyPixels().bottom(); }

double TQuickRep::FooterReserve(bool SummaryPage) const {
  double h = 0;
  for (TQRBand* b = FBands[rbPageFooter]; b; b = b->ChildBand())
    if (b->Enabled() && (!SummaryPage || b->PrintOnSummaryPage())) h += b->Height();
  return h;
}

void TQuickRep::StartPage() {
  ++FPageNumber;
  FDoc->Pages.emplace_back();
  FY = FPage.BodyPixels().top();
  PrintChain(FBands[rbPageHeader], TRegion::Header);
  // The title prints only on the first page of each pass.
  if (PassPageNumber() == 1) PrintChain(FBands[rbTitle], TRegion::Header);
  PrintChain(FBands[rbColumnHeader], TRegion::Header);
  FBodyTop = FY;
  FPendingNewPage = false;
}

void TQuickRep::EndPage() {
  // FFooterStarted is reset so that the first footer band that prints fixes the footer's top.
  FFooterY = PageBottom() - FooterReserve();
  FFooterStarted = false;
  PrintChain(FBands[rbPageFooter], TRegion::Footer);
}
