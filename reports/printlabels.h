#pragma once
// TFrmPrintLabels: the labels report of a detailed sheet ("Εκτύπωση
// Labels"): one page per row that has a bar shape, with the row number,
// the description, the shape drawn with its values, the type and
// thickness, the length of a piece, the pieces, the total length, the
// weight per metre and the total weight, each followed by its unit text,
// under the work's texts ΚΥΡΙΟΣ and ΕΡΓΟ and the sheet's print title.
// Rows without a shape give no label; no page follows the last label.

#include <QObject>
#include <memory>
#include <vector>

#include "platform/report/quickrep.h"
#include "reports/labeloptions.h"
#include "reports/rowimages.h"

class TDataSet;
class TDmAnal;

class TFrmPrintLabels : public QObject {
  Q_OBJECT
 public:
  TFrmPrintLabels(QObject* Owner, TDataSet* SheetDataSet, const TLabelsPrintOptions& Options);
  ~TFrmPrintLabels() override;

  // Renders the shapes of the rows (once).
  void RenderRowImages();
  TReportDocumentPtr Prepare();

  TDmAnal* Rows() const { return FRows; }

  TQuickRep* QRPrintLabel;
  TQRBand* PageHeaderBand1;
  TQRBand* ChildBand2;
  TQRBand* ChildBand4;
  TQRBand* DetailBand1;
  TQRRichText* qmemKyrios;
  TQRRichText* qmemErgo;
  TQRMemo* QmemTitle;
  TQRDBText* QRDBText8;  // Id
  TQRMemo* QRLDescr;
  TQRImage* QRImage;
  TQRDBText* QRDBText2;  // type and thickness
  TQRDBText* QRDBText3;  // length
  TQRExpr* QRExpr1;      // pieces
  TQRDBText* QRDBText7;  // total length
  TQRLabel* QRLabel17;   // weight per metre
  TQRLabel* QRLabel18;   // "Συν.Βάρος"
  TQRDBText* QRDBText4;  // total weight

  int ValueLeft = 0;
  bool RowsRemain = true;

 private:
  void OpenRows();
  void LayoutReport();
  void NextLabel(bool& MoreData);
  void DetailBand1BeforePrint();
  // A value element: its text with a blank and the unit, or empty when its option is off.
  void WithUnit(TQRCustomLabel* Element, bool On, const QString& Unit);

  TDataSet* FSheet;
  TLabelsPrintOptions FOptions;
  int FQsId = 0;
  TDmAnal* FRows = nullptr;
  std::unique_ptr<TRowImages> FImages;
  bool FRendered = false;
  // The rows that get a label, in the rows' order, and the next one.
  std::vector<int> FLabelRows;
  size_t FNext = 0;
};

TReportDocumentPtr PrepareLabels(TDataSet* SheetDataSet, const TLabelsPrintOptions& Options);
