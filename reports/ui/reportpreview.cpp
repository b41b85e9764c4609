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

void PreviewSynopticTable(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options) {
  Preview(Owner, [&] { return PrepareSynopticTable(SheetDataSet, Options); });
}

void PreviewAnalyticTable(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options) {
  Preview(Owner, [&] { return PrepareAnalyticTable(SheetDataSet, Options); });
}

void PreviewLabels(QObject* Owner, TDataSet* SheetDataSet, const TLabelsPrintOptions& Options) {
  Preview(Owner, [&] { return PrepareLabels(SheetDataSet, Options); });
}
