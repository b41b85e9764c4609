#include "reports/ui/printtextfile.h"

#include "base/data/uglo.h"
#include "platform/report/ui/qrpreview.h"
#include "reports/qrprintfile.h"

void PrintTextFile(const QString& FileName, QObject* Owner) {
  TQRPrintFile report(FileName, Globals->PrintParams);
  PreviewReport(report, Owner);
}
