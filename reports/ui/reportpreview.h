#pragma once
// The previews of the sheet reports: each lays its report out, shows the
// preview modally (print, save, export from there) and returns when it is
// closed. Errors of the rows, texts or drawings propagate before any
// preview is shown.

#include "reports/labeloptions.h"
#include "reports/tableoptions.h"

class QObject;
class TDataSet;

// The summary table per type of the sheet record SheetDataSet.
void PreviewSynopticTable(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options);
// The analytic table per diameter.
void PreviewAnalyticTable(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options);
// The labels, one page per row with a shape.
void PreviewLabels(QObject* Owner, TDataSet* SheetDataSet, const TLabelsPrintOptions& Options);
