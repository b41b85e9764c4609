#pragma once
// TFrmPrintAnal2: the analytic reinforcement table of a detailed sheet
// ("Εκτύπωση αναλυτικού πίνακα οπλισμού"): one line per row with its shape,
// type and diameter, length, count, identicals and pieces, then one length
// column per (type, thickness) of the rows with a drawing, grouped under
// their type, each with its running total length brought forward, carried
// forward and totalled; the summary adds per column the weight per metre and
// the weight (total length x weight per metre, rounded), then per type the
// total weight.
//
// An upright page turns landscape when its value columns, narrowed to fit
// it, would print a figure of the table below a readable size (6 pt): the
// table exists for its figures. On the page it keeps, a figure shrinks only
// as far as its own cell needs, and prints as asterisks only when it fits
// its cell at no readable size at all.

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

 private:
  TColumn* Column(int Key);
  std::optional<double> WeightPerMetre(int Key);
  void AddTypeGroup(int Type, double Start, double End);
  // Whether every figure the table will print reads at 6 pt or more in value
  // columns `Width` wide.
  bool FiguresReadable(int Width) const;
  // The figures of each column as its cells will print them: the rows'
  // total lengths and every running sum, in the rows' order.
  struct TColumnFigures {
    QStringList Texts;
    std::optional<double> Sum;
  };
  std::map<std::pair<int, int>, TColumnFigures> FFigures;
};

TReportDocumentPtr PrepareAnalyticTable(TDataSet* SheetDataSet, const TTablePrintOptions& Options);
