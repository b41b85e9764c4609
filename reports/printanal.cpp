/*
 * Lays out the summary table on top of TBarTableReport. The constructor places the fixed
 * total-length and weight-per-metre columns, the caption over the type columns and the summary
 * band. NoteRow gathers each row's type and weight figure, which BuildColumns measures to size one
 * column per type, split into passes laid out by BuildPass. While printing, detail cells add
 * weights into TypeSums at the type's index in TypeCodes, sum cells read them, and ResetSums
 * empties them.
 */
#include "reports/printanal.h"

#include <algorithm>

#include "platform/core/format.h"
#include "takeoff/dmanal.h"

namespace {

// Positions in report units: total length spans 564 to 614, weight per metre 615 to 653, and the
// type columns start at 655.
constexpr double kTotalLengthLeft = 564, kTotalLengthWidth = 50;
constexpr double kWeightLeft = 615, kWeightWidth = 38;
constexpr double kTypesLeft = 655;
constexpr double kSumsHeight = 18;
// The caption over the type columns takes the header's first line; the type
// heads and the rules between them start below it, clear of its glyphs.
constexpr double kTypesCaptionHeight = 13, kTypeHeadTop = 15;

}  // namespace

TFrmPrintAnal::TFrmPrintAnal(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options)
    : TBarTableReport(Owner, SheetDataSet, Options) {
  PrintAnal->SetReportTitle(QStringLiteral("Εκτύπωση συνοπτικού πίνακα οπλισμού"));
  const auto& s = Options.PStr;
  AddHeader(kTotalLengthLeft, 2, kTotalLengthWidth, kHeaderHeight - 4, s[9]);
  AddHeader(kWeightLeft, 2, kWeightWidth, kHeaderHeight - 4, s[10]);
  // The caption starts 1 left of the type columns at width 1; BuildColumns and ShowPass widen it
  // over the columns of the shown pass.
  QRLabel9 = AddHeader(kTypesLeft - 1, 0, 1, kTypesCaptionHeight, s[11]);
  QRLabel9->SetWordWrap(false);
  // Drawn smaller where its columns are narrow, never cut.
  QRLabel9->SetFigure(true);
  // Rules 2 wide at 614.5 and 653.5 close the weight column on both sides, in both the header and
  // the detail bands.
  for (double x : {kWeightLeft - 0.5, kTypesLeft - 1.5}) {
    AddRule(ColumnHeaderBand1, x, 0, kHeaderHeight, 2);
    AddRule(DetailBand1, x, 0, kDetailHeight, 2);
  }
  QRDBText7 = AddField(DetailBand1, kTotalLengthLeft, kTotalLengthWidth, QStringLiteral("TotalLength"), taRightJustify);
  QRLabel17 = AddLabel(DetailBand1, kWeightLeft, 3, kWeightWidth, kLineHeight, QString(), taRightJustify);
  QRLabel17->SetFigure(true);
  TDmAnal* rows = Rows();
  // Prints only on rows with a drawing whose type and thickness TypeDetWeight knows; otherwise the
  // cell stays blank.
  QRLabel17->OnPrint = [rows](QObject*, QString& value) {
    value.clear();
    if (rows->fDrQuSuAnaDrawingId->IsNull()) return;
    if (const auto w = rows->TypeDetWeight(rows->fDrQuSuAnaType->Value(), rows->fDrQuSuAnaThickness->Value()))
      value = Format(QStringLiteral("%.3n"), {*w});
  };

  SummaryBand1->SetHeight(36);
  SummaryBand1->Frame().DrawTop = SummaryBand1->Frame().DrawBottom = true;
  QRLabel12 = AddLabel(SummaryBand1, 28, 2, 306, kLineHeight, s[19], taLeftJustify);
  QFont bold = BaseFont();
  bold.setBold(true);
  QRLabel12->SetFont(bold);
  AddSheetLine(SummaryBand1, 20, QRLabel11n, QRSysData2, QRSysData3);
  SummaryBand1->AfterPrint = [this](QObject*, bool printed) {
    if (printed) SummaryPrinted = true;
  };
  AddSignatureBand(SummaryBand1);
}

// Keeps TypeCodes sorted and without duplicates: rows of types 3, 1, 3 give [1, 3].
void TFrmPrintAnal::AddRowType(int Code) {
  if (std::find(TypeCodes.begin(), TypeCodes.end(), Code) != TypeCodes.end()) return;
  TypeCodes.push_back(Code);
  std::sort(TypeCodes.begin(), TypeCodes.end());
}

void TFrmPrintAnal::NoteRow() {
  const int code = Rows()->fDrQuSuAnaType->AsInteger();
  AddRowType(code);
  FFigures[code].Add(Rows()->fDrQuSuAnaTotalWeight);
}

// Also the index into TypeSums, which is sized from TypeCodes; -1 for a code never noted.
int TFrmPrintAnal::SumIndex(int Code) const {
  const auto it = std::find(TypeCodes.begin(), TypeCodes.end(), Code);
  return it == TypeCodes.end() ? -1 : int(it - TypeCodes.begin());
}

void TFrmPrintAnal::ResetSums() { TypeSums.assign(TypeCodes.size(), std::nullopt); }

// Each row prints into every type column, but only the column tagged with the row's type shows and
// sums its weight; a null weight shows but adds nothing.
void TFrmPrintAnal::PrintTypeWeight(TQRCustomLabel* Cell, QString& Value) {
  Value.clear();
  TDmAnal* r = Rows();
  if (r->fDrQuSuAnaType->IsNull() || r->fDrQuSuAnaType->AsInteger() != Cell->Tag()) return;
  Value = r->fDrQuSuAnaTotalWeight->DisplayText();
  const int i = SumIndex(Cell->Tag());
  if (i >= 0 && !r->fDrQuSuAnaTotalWeight->IsNull()) AddToSum(TypeSums[size_t(i)], r->fDrQuSuAnaTotalWeight->AsFloat());
}

void TFrmPrintAnal::PrintTypeSum(TQRCustomLabel* Cell, QString& Value) {
  const int i = SumIndex(Cell->Tag());
  Value = i >= 0 ? SumText(TypeSums[size_t(i)]) : QString();
}

// The need is the caption spread over the n columns or the largest single column's need, whichever
// is more.
int TFrmPrintAnal::PassColumnWidth(const TPassColumns& Columns) const {
  if (Columns.empty()) return 0;
  const int n = int(Columns.size());
  double need = SpanNeed(ReadableWidth(QRLabel9->Caption()), n);
  for (const int c : Columns) need = qMax(need, FTypeNeeds.at(TypeCodes.at(size_t(c))));
  return ReadableColumnWidth(kTypesLeft, n, need);
}

void TFrmPrintAnal::BuildColumns() {
  // Two or more types turn the page before any width below is measured.
  if (TypeCodes.size() > 1) PrintAnal->Page().SetOrientation(TQROrientation::poLandscape);
  FTypeNeeds.clear();
  for (const int code : TypeCodes)
    FTypeNeeds[code] = ColumnNeed(QStringList(FFigures[code].Texts) << TypeAbbreviation(code));
  // Each type is a group of its own.
  std::vector<int> groups(TypeCodes.size());
  for (size_t i = 0; i < groups.size(); ++i) groups[i] = int(i);
  const std::vector<TPassColumns> passes =
      SplitPasses(groups, [this](const TPassColumns& columns) { return PassColumnWidth(columns) > 0; });
  FPassCaptionWidths.assign(passes.size(), 1);
  BuildPasses(int(passes.size()), [&](int p) { BuildPass(passes[size_t(p)], p); });
  QRLabel9->SetWidth(FPassCaptionWidths.empty() ? 1 : FPassCaptionWidths.front());
  TypeSums.assign(TypeCodes.size(), std::nullopt);
}

void TFrmPrintAnal::BuildPass(const TPassColumns& Columns, int Pass) {
  const int passWidth = PassColumnWidth(Columns);
  const double w = passWidth > 0 ? passWidth : FittedColumnWidth(kTypesLeft, int(Columns.size()));
  double x = kTypesLeft;
  for (size_t i = 0; i < Columns.size(); ++i) {
    const int code = TypeCodes.at(size_t(Columns[i]));
    const bool last = i + 1 == Columns.size();
    TQRLabel* head = AddLabel(ColumnHeaderBand1, x, kTypeHeadTop, w, kHeaderHeight - kTypeHeadTop - 2,
                              TypeAbbreviation(code), taCenter);
    head->SetTransparent(false);
    head->SetFigure(true);
    // Inner rules start below the caption; the last one runs the full height to close the caption
    // as well.
    const double ruleTop = last ? 0 : kTypeHeadTop;
    AddRule(ColumnHeaderBand1, x + w + 2, ruleTop, kHeaderHeight - ruleTop, 3);

    ValueColumns[code] = {x, w, Pass};
    TQRLabel* cell = AddFigure(DetailBand1, x, 3, w);
    cell->SetTag(code);
    cell->OnPrint = [this, cell](QObject*, QString& v) { PrintTypeWeight(cell, v); };
    AddRule(DetailBand1, x + w + 2, 0, kDetailHeight, 3);

    for (TQRBand* band : {ChildBand1, PageFooterBand1, SummaryBand1}) {
      TQRLabel* sum = AddFigure(band, x, 2, w);
      sum->SetTag(code);
      sum->OnPrint = [this, sum](QObject*, QString& v) { PrintTypeSum(sum, v); };
      AddRule(band, x + w + 2, -1, kSumsHeight + 1, 3);
    }
    // With w = 40 from 655, the rule stands at 697 and the next column starts at 699.
    x += w + 4;
  }
  // From the caption's left at 654 to the pass's end, clamped to the band and at least 1: two
  // columns of 40 end at 743, giving 89.
  FPassCaptionWidths[size_t(Pass)] = qMax(1.0, qMin(x, PrintAnal->BandWidth()) - QRLabel9->Left());
}

void TFrmPrintAnal::ShowPass(int Pass) {
  TBarTableReport::ShowPass(Pass);
  // The caption spans the type columns of the pass.
  if (size_t(Pass) < FPassCaptionWidths.size()) QRLabel9->SetWidth(FPassCaptionWidths[size_t(Pass)]);
}

TReportDocumentPtr PrepareSynopticTable(TDataSet* SheetDataSet, const TTablePrintOptions& Options) {
  TFrmPrintAnal form(nullptr, SheetDataSet, Options);
  return form.Prepare();
}
