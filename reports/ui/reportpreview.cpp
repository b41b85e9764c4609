#include "reports/ui/reportpreview.h"

#include "base/kernel/ui/kerneldialogs.h"
#include "platform/report/ui/qrpreview.h"
#include "reports/printanal.h"
#include "reports/printanal2.h"
#include "reports/printlabels.h"

namespace {

template <typename F>
void Preview(QObject* Owner, F prepare) {
  // The hourglass also goes by itself when an error ends the layout.
  SetWaitCursor(true);
  const TReportDocumentPtr doc = prepare();
  SetWaitCursor(false);
  PreviewDocument(doc, Owner);
}

}  // namespace

// A reinforcement table shows from its first page; the rest is laid out
// while the preview is up (the table lives until the preview closes).
template <typename T>
void PreviewTable(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options) {
  SetWaitCursor(true);
  T table(nullptr, SheetDataSet, Options);
  table.FormShow();
  SetWaitCursor(false);
  PreviewReport(*table.PrintAnal, Owner);
}

void PreviewSynopticTable(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options) {
  PreviewTable<TFrmPrintAnal>(Owner, SheetDataSet, Options);
}

void PreviewAnalyticTable(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options) {
  PreviewTable<TFrmPrintAnal2>(Owner, SheetDataSet, Options);
}

void PreviewLabels(QObject* Owner, TDataSet* SheetDataSet, const TLabelsPrintOptions& Options) {
  Preview(Owner, [&] { return PrepareLabels(SheetDataSet, Options); });
}
