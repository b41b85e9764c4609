#pragma once
// TFrmPrintAnal2: the analytic reinforcement table of a detailed sheet
// ("Εκτύπωση αναλυτικού πίνακα οπλισμού"): one line per row with its shape,
// type and diameter, length, count, identicals and pieces, then one length
// column per (type, thickness) of the rows with a drawing, grouped under
// their type, each with its running total length brought forward, carried
// forward and totalled; the summary adds per column the weight per metre and
// the weight (total length x weight per metre, rounded), then per type the
// total weight. Its passes (bartable.h) keep a type whole where a pass can
// hold it and have the totals of the types whose columns end in them.

#include <map>

#include "reports/bartable.h"

class TFrmPrintAnal2 : public TBarTableReport {
  Q_OBJECT
 public:
  TFrmPrintAnal2(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options);

  // A column: its running total length and, once the summary printed, its weight.
  struct TColumn {
    std::optional<double> TotalLength;
    std::optional<double> TotalPerType;
  };
  // The columns by (type, thickness), in that order.
  std::map<std::pair<int, int>, TColumn> cdsColumns;
  // A column's key as its cells carry it: the type in the low 16 bits, the
  // thickness in the high.
  static int ColumnKey(int Type, int Thickness) { return Type + 65536 * Thickness; }

  TQRLabel* QRLabel12;  // "Ολικό Μήκος"
  TQRLabel* QRLabel9;   // "Βάρος ανά μέτρο"
  TQRLabel* QRLabel15;  // "Βάρος ανά διάμετρο"
  TQRLabel* QRLabel16;  // "Συνολικό βάρος ανά τύπο"
  TQRBand* ChildBand2;  // the weights per type
  TQRLabel* QRLabel11n;
  TQRSysData* QRSysData2;
  TQRSysData* QRSysData3;

  void AddThicknessColumn(int Type, int Thickness);
  void PrintRowLength(TQRCustomLabel* Cell, QString& Value);
  void PrintColumnLength(TQRCustomLabel* Cell, QString& Value);
  void PrintWeightPerMetre(TQRCustomLabel* Cell, QString& Value);
  void PrintColumnWeight(TQRCustomLabel* Cell, QString& Value);
  void PrintTypeWeight(TQRCustomLabel* Cell, QString& Value);

 protected:
  void NoteRow() override;
  void BuildColumns() override;
  void ResetSums() override;
  void ShowPass(int Pass) override;

 private:
  TColumn* Column(int Key);
  std::optional<double> WeightPerMetre(int Key);
  // A type's caption and rule over its columns of a pass, with its total
  // when its columns end there.
  void AddTypeGroup(int Type, double Start, double End, bool Total);
  // The columns of a pass by their keys, in the table's order.
  std::vector<std::pair<int, int>> PassKeys(const TPassColumns& Columns) const;
  // The width the columns of a pass take so that each of its figures reads
  // at 6 pt or more; 0 when the page cannot hold them so.
  int PassColumnWidth(const TPassColumns& Columns) const;
  // The last column of a type that has columns.
  std::pair<int, int> LastColumnOf(int Type) const;
  void BuildPass(const TPassColumns& Columns, int Pass);
  // The least width each column's figures need, and the width each type's
  // total takes, at 6 pt.
  void MeasureFigures();
  // The figures of each column as its cells will print them.
  std::map<std::pair<int, int>, TColumnFigures> FFigures;
  std::map<std::pair<int, int>, double> FColumnNeeds;
  std::map<int, double> FTypeTotalWidths;
  // The columns in the table's order; whether a type total ends in a pass.
  std::vector<std::pair<int, int>> FKeys;
  std::vector<bool> FPassTypeTotals;
};

TReportDocumentPtr PrepareAnalyticTable(TDataSet* SheetDataSet, const TTablePrintOptions& Options);
