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
// The table exists for its figures: every figure prints whole at 6 pt or
// more. A value column is never narrower than its figures need at that size.
// Columns that the page cannot hold so continue on pages of their own,
// as a spreadsheet prints the pages across: the table is printed in passes,
// each with the row columns, the headings and the sums of its own columns,
// and the type totals where a type's columns end; a type stays whole on one
// pass where a pass can hold it. An upright page that would need more than
// one pass turns landscape first. A figure shrinks only as far as its own
// cell needs, and prints as asterisks only when it fits its cell at no
// readable size at all (a column wider than the page).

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
  // The columns of one pass, in the table's order.
  using TPassColumns = std::vector<std::pair<int, int>>;
  // The width the columns of a pass take so that each of its figures reads
  // at 6 pt or more; 0 when the page cannot hold them so.
  int PassColumnWidth(const TPassColumns& Columns) const;
  // The columns split into the passes of the table.
  std::vector<TPassColumns> SplitColumns() const;
  // The last column of a type that has columns.
  std::pair<int, int> LastColumnOf(int Type) const;
  void BuildPass(const TPassColumns& Columns, int Pass);
  // The least width each column's figures, and each type's total, read in
  // at 6 pt.
  void MeasureFigures();
  // The figures of each column as its cells will print them: the rows'
  // total lengths and every running sum, in the rows' order.
  struct TColumnFigures {
    QStringList Texts;
    std::optional<double> Sum;
  };
  std::map<std::pair<int, int>, TColumnFigures> FFigures;
  std::map<std::pair<int, int>, double> FColumnNeeds;
  std::map<int, double> FTypeTotalNeeds;
  // The value elements each pass shows, and whether a type total ends in it.
  std::vector<std::vector<TQRPrintable*>> FPassElements;
  std::vector<bool> FPassTypeTotals;
};

TReportDocumentPtr PrepareAnalyticTable(TDataSet* SheetDataSet, const TTablePrintOptions& Options);
