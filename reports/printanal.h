#pragma once
// TFrmPrintAnal: the summary reinforcement table of a detailed sheet
// ("Εκτύπωση συνοπτικού πίνακα οπλισμού"): one line per row with its shape,
// type and diameter, length, count, identicals, pieces, total length and
// weight per metre, then one weight column per steel type of the rows with
// a drawing (ascending), each with its running sum brought forward, carried
// forward and totalled ("ΓΕΝΙΚΑ ΣΥΝΟΛΑ"), and the signature text. Two or
// more type columns turn the page to landscape; types that page cannot
// hold readable go on in passes (bartable.h).

#include "reports/bartable.h"

class TFrmPrintAnal : public TBarTableReport {
  Q_OBJECT
 public:
  TFrmPrintAnal(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options);

  TQRDBText* QRDBText7;  // total length
  TQRLabel* QRLabel17;   // weight per metre
  TQRLabel* QRLabel9;    // caption over the type columns
  TQRLabel* QRLabel12;   // "ΓΕΝΙΚΑ ΣΥΝΟΛΑ"
  TQRLabel* QRLabel11n;
  TQRSysData* QRSysData2;
  TQRSysData* QRSysData3;

  // The type codes of the rows with a drawing, ascending, and their sums.
  std::vector<int> TypeCodes;
  std::vector<std::optional<double>> TypeSums;

  void AddRowType(int Code);
  // A detail cell: the row's weight when the row is of the cell's type,
  // added to that type's sum.
  void PrintTypeWeight(TQRCustomLabel* Cell, QString& Value);
  // A sum cell: the type's sum so far.
  void PrintTypeSum(TQRCustomLabel* Cell, QString& Value);

 protected:
  void NoteRow() override;
  void BuildColumns() override;
  void ResetSums() override;
  void ShowPass(int Pass) override;

 private:
  int SumIndex(int Code) const;
  // The width the type columns of a pass take so that their figures,
  // headings and the caption over them read at 6 pt or more; 0 when the
  // page cannot hold them so.
  int PassColumnWidth(const TPassColumns& Columns) const;
  void BuildPass(const TPassColumns& Columns, int Pass);
  // The figures of each type's column as its cells will print them, and
  // the least width each column needs.
  std::map<int, TColumnFigures> FFigures;
  std::map<int, double> FTypeNeeds;
  // The width of the caption over the type columns of each pass.
  std::vector<double> FPassCaptionWidths;
};

// Lays the summary table of the sheet out (for tests and exports without a window).
TReportDocumentPtr PrepareSynopticTable(TDataSet* SheetDataSet, const TTablePrintOptions& Options);
