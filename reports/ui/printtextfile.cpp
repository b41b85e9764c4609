/*
 * Lays a summary print file out with the global print parameters and previews it, and fills the
 * summary sheet's printing hooks with lambdas that call the print file writer and this preview.
 */
#include "reports/ui/printtextfile.h"

#include "base/data/uglo.h"
#include "platform/report/ui/qrpreview.h"
#include "reports/qrprintfile.h"
#include "reports/qsgroupprint.h"
#include "takeoff/ui/frmqsgroup.h"

void PrintTextFile(const QString& FileName, QObject* Owner) {
  TQRPrintFile report(FileName, Globals->PrintParams);
  PreviewReport(report, Owner);
}

void InstallQsGroupPrinting() {
  QsGroupPrinting().WritePrintFile = [](TDmQsGroupCalc* Module, QIODevice* File, bool ByLength) {
    WritePrintFile(Module, File, ByLength);
  };
  QsGroupPrinting().PrintTextFile = [](const QString& FileName, QObject* Owner) { PrintTextFile(FileName, Owner); };
}
