#pragma once
// What the two reinforcement tables of a detailed sheet share: the sheet's
// rows in the editor's order, their bar shapes, the page from the table
// options, the title (ΚΥΡΙΟΣ, ΕΡΓΟ and the print title), the fixed columns
// of the column header and the detail band (number, description, shape,
// type and diameter, length, count, identicals, pieces), the brought-forward
// line, the page footer and the signature text, and the band rules: the
// column header and the carried-forward line stop once the summary has
// printed, the brought-forward line prints from page 2 of each pass on, the
// signature text once, after the last pass. The summary stays on the page of
// the last row, and every page shows its number: the summary's page in the
// summary's own line, the others in the footer's. Each table adds its own
// value columns with their running sums (TFrmPrintAnal: weight per type;
// TFrmPrintAnal2: length per type and diameter).
//
// The tables exist for their figures: every figure prints whole at 6 pt or
// more. A value column is never narrower than its figures, its heading and
// the caption over it need at that size. Columns that the page cannot hold
// so continue on pages of their own, as a spreadsheet prints the pages
// across: the table is printed in passes, each with the row columns, the
// headings and the sums of its own columns. An upright page that would
// need more than one pass turns landscape first. A figure shrinks only as
// far as its own cell needs, and prints as asterisks only when it fits its
// cell at no readable size at all (a column wider than the page).
//
// A table is laid out without any window: Prepare() gives the pages, which
// the preview shows, prints, saves and exports. Positions are report pixels
// (96 to the inch).

#include <QColor>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/report/quickrep.h"
#include "reports/rowimages.h"
#include "reports/tableoptions.h"

class TDataSet;
class TDmAnal;
class TField;

class TBarTableReport : public QObject {
  Q_OBJECT
 public:
  // Opens the rows of the sheet record SheetDataSet (QsId, Descr, PrnTitle)
  // in Options.IndexName's order and lays the report out.
  TBarTableReport(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options);
  ~TBarTableReport() override;

  // Walks the rows once: the columns the rows need and a check that each
  // drawing they name reads, then the value columns (done once, before the
  // first run; Prepare does it when it has not been done). Each row's shape
  // is drawn as the row first prints and kept for later runs.
  void FormShow();
  // Runs the report; the pages are in PrintAnal->Document().
  TReportDocumentPtr Prepare();

  int QsId() const { return FQsId; }
  TDmAnal* Rows() const { return FRows; }
  const TRowImages& Images() const { return *FImages; }
  const TTablePrintOptions& Options() const { return FOptions; }

  TQuickRep* PrintAnal;
  TQRBand* TitleBand1;
  TQRBand* TitleChild;  // the print title
  TQRBand* ColumnHeaderBand1;
  TQRBand* ChildBand1;  // brought forward
  TQRBand* DetailBand1;
  TQRBand* PageFooterBand1;  // carried forward
  TQRBand* PageFooterLine;   // the sheet's description, the date and the page number
  TQRBand* SummaryBand1;
  TQRBand* SignatureBand;  // the signature text, last child of the summary
  TQRRichText* qmemKyrios;
  TQRRichText* qmemErgo;
  TQRMemo* QmemTitle;
  TQRRichText* qmemYpogr;
  TQRDBText* QRDBText8;  // the row's Id
  TQRLabel* QRLblAA;     // the running number
  TQRMemo* QRLDescr;
  TQRImage* QRImage;
  TQRDBText* QRDBText2;  // type and diameter
  TQRDBText* QRDBText3;  // length
  TQRDBText* QRDBText4;  // count
  TQRDBText* QRDBText5;  // identicals
  TQRExpr* QRExpr1;      // pieces
  TQRLabel* QRLabel10;   // "Από μεταφορά"
  TQRLabel* QRLabel14;   // "Σε μεταφορά"
  TQRLabel* QRLabel11;   // the sheet's description in the footer
  TQRSysData* QRSysData1;
  TQRSysData* QRSysData4;

  bool SummaryPrinted = false;
  int RowCounter = 1;
  // A value column: its left edge and width (report pixels, after any
  // narrowing to fit) and the pass of the report it prints in.
  struct TValueColumn {
    double Left = 0, Width = 0;
    int Pass = 0;
  };
  // The value columns by the tag their cells carry.
  std::map<int, TValueColumn> ValueColumns;

 protected:
  // The value columns of the table, made once the rows were walked.
  virtual void BuildColumns() = 0;
  // A row with a drawing, as the rows are walked.
  virtual void NoteRow() {}
  // The sums back to empty at the start of a run.
  virtual void ResetSums() = 0;
  // Shows the value columns of a pass (a table printed in several passes
  // shows only that pass's columns).
  virtual void ShowPass(int Pass);

  // The figures a value column prints: each row's value and the running
  // sum after it, in the rows' order.
  struct TColumnFigures {
    QStringList Texts;
    std::optional<double> Sum;
    void Add(TField* Value);
  };
  // The width a text takes at the smallest size a figure reads at (6 pt).
  double ReadableWidth(const QString& Text, bool Bold = false) const;
  // The least width of a value column whose cells print Texts: the widest
  // at 6 pt, clear of the rules at its sides.
  double ColumnNeed(const QStringList& Texts) const;
  // The least width of each of Count columns under a text spanning them
  // (a type's caption or total) that takes Width at 6 pt.
  static double SpanNeed(double Width, int Count);
  // The width Count value columns from X on take so that each is at least
  // Need wide: the designed width, narrowed where the page needs it, but
  // never below Need; 0 when the page cannot hold them so.
  int ReadableColumnWidth(double X, int Count, double Need) const;
  // The value columns (indices, in the table's order) of one pass.
  using TPassColumns = std::vector<int>;
  // The columns, each in the group of Groups (its type), split into
  // passes whose columns Fits: a group stays whole on one pass where a pass
  // can hold it, a group no page holds goes on column by column, and a
  // column no page holds stands alone. An upright page that would need
  // more than one pass turns landscape first.
  std::vector<TPassColumns> SplitPasses(const std::vector<int>& Groups,
                                        const std::function<bool(const TPassColumns&)>& Fits);
  // Builds the value columns of each pass with Build, noting the elements
  // each adds, which then print in that pass alone.
  void BuildPasses(int Count, const std::function<void(int Pass)>& Build);
  // The sheet's description, the date and time and the page number on a
  // line of a closing band.
  void AddSheetLine(TQRBand* Band, double Top, TQRLabel*& Descr, TQRSysData*& Page, TQRSysData*& Date);
  // The signature text in a child of Parent.
  TQRBand* AddSignatureBand(TQRBand* Parent);

  // The abbreviation of a steel type, empty when the types table lacks it.
  QString TypeAbbreviation(int Code) const;
  // Elements made in the table's font, in report pixels.
  TQRLabel* AddLabel(TQRBand* Band, double Left, double Top, double Width, double Height, const QString& Caption,
                     TAlignment Align);
  // A field of the row: a figure, never cut at its box.
  TQRDBText* AddField(TQRBand* Band, double Left, double Width, const QString& Field, TAlignment Align);
  // A value cell of a value column: a figure in the table's font, drawn
  // smaller only as far as its own box needs.
  TQRLabel* AddFigure(TQRBand* Band, double Left, double Top, double Width, TAlignment Align = taRightJustify);
  // A vertical rule through x (the detail band's rules follow its height).
  TQRShape* AddRule(TQRBand* Band, double X, double Top, double Height, double PenWidth = 1);
  // A header caption over a column, broken into lines.
  TQRLabel* AddHeader(double Left, double Top, double Width, double Height, const QString& Caption);
  // The width n value columns from x on take: the design's width, or less
  // where they would run off the paper.
  int FittedColumnWidth(double X, int Count) const;
  // The most a value column may be wide for n of them from x on to stay on the paper.
  int FittingColumnWidth(double X, int Count) const;
  QFont BaseFont() const;
  // Every frame and rule of the bands takes the line colour.
  void ApplyLineColor();
  // A running sum as it prints: "%.2n", empty while unset.
  static QString SumText(const std::optional<double>& Sum);
  static void AddToSum(std::optional<double>& Sum, double Value);
  // Heights of the bands as designed.
  static constexpr double kHeaderHeight = 42;
  static constexpr double kDetailHeight = 20;
  static constexpr double kLineHeight = 14;

 private:
  void OpenRows();
  void SetupReport();
  // Every band of the table, children included.
  std::vector<TQRBand*> Bands() const;
  void BuildFixedColumns();
  void DetailBand1BeforePrint(bool& PrintBand);
  // Places what spans the band once its width is final (the summary table
  // may turn the page).
  void PlaceToWidth();
  struct TSheetLine {
    TQRLabel* Descr;
    TQRSysData* Date;
    TQRSysData* Page;
  };
  std::vector<TSheetLine> FSheetLines;

  TDataSet* FSheet;
  TTablePrintOptions FOptions;
  int FQsId = 0;
  TDmAnal* FRows = nullptr;
  std::unique_ptr<TRowImages> FImages;
  bool FShown = false;
  QColor FLineColor;
  QStringList FDescrLines;
  // The value elements each pass shows.
  std::vector<std::vector<TQRPrintable*>> FPassElements;
};
