/*
 * Lays out the analytic table on top of TBarTableReport, with one length column per (type,
 * thickness) kept sorted in cdsColumns. NoteRow registers each row's column and length figure;
 * BuildColumns measures them, lists the columns in FKeys, splits them into passes grouped by type
 * and has BuildPass place each pass's heads, cells, rules and type groups. Each value cell carries
 * its column's ColumnKey as tag, a type total the bare type. While printing, detail cells add
 * lengths into their column, sum cells read them, the summary's weight cells store each column's
 * weight and the type totals add those stored weights.
 */
#include "reports/printanal2.h"

#include <algorithm>
#include <climits>

#include "platform/core/format.h"
#include "platform/report/textmetrics.h"
#include "takeoff/dmanal.h"
#include "takeoff/rowcalc.h"

namespace {

constexpr double kColumnsLeft = 561;
constexpr double kSumsHeight = 18;
// A value cell stands this far right of its column's edge: in the bands of
// the sums no rule of their own stands at its left, but the rules of the
// bands above and below end there.
constexpr double kFigureLeftClearance = 1.5;

// These undo ColumnKey for a type below 65536 and a non-negative thickness: type 2 with thickness
// 12 gives 786434, read back as 2 and 12.
int KeyType(int Key) { return Key & 0xFFFF; }
int KeyThickness(int Key) { return Key >> 16; }

}  // namespace

TFrmPrintAnal2::TFrmPrintAnal2(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options)
    : TBarTableReport(Owner, SheetDataSet, Options) {
  PrintAnal->SetReportTitle(QStringLiteral("Εκτύπωση αναλυτικού πίνακα οπλισμού"));
  const auto& s = Options.PStr;
  QFont bold = BaseFont();
  bold.setBold(true);
  // Three summary lines at 0, 16 and 32: total length, weight per metre and weight per column.
  SummaryBand1->SetHeight(50);
  SummaryBand1->Frame().DrawTop = true;
  QRLabel12 = AddLabel(SummaryBand1, 28, 0, 306, kLineHeight, s[12], taLeftJustify);
  QRLabel9 = AddLabel(SummaryBand1, 28, 16, 306, kLineHeight, s[13], taLeftJustify);
  QRLabel15 = AddLabel(SummaryBand1, 28, 32, 306, kLineHeight, s[14], taLeftJustify);
  SummaryBand1->AfterPrint = [this](QObject*, bool printed) {
    if (printed) SummaryPrinted = true;
  };
  // The per-type weights follow the summary in a child band kept with the last detail, which also
  // carries the sheet line and the signatures.
  ChildBand2 = SummaryBand1->AddChild();
  ChildBand2->SetKeptWithLastDetail(true);
  ChildBand2->SetHeight(36);
  ChildBand2->Frame().DrawTop = ChildBand2->Frame().DrawBottom = true;
  QRLabel16 = AddLabel(ChildBand2, 28, 2, 306, kLineHeight, s[15], taLeftJustify);
  QRLabel16->SetFont(bold);
  AddSheetLine(ChildBand2, 20, QRLabel11n, QRSysData2, QRSysData3);
  AddSignatureBand(ChildBand2);
}

// An existing column keeps its sums; only a new (type, thickness) gets an empty one.
void TFrmPrintAnal2::AddThicknessColumn(int Type, int Thickness) { cdsColumns.try_emplace({Type, Thickness}); }

void TFrmPrintAnal2::NoteRow() {
  TDmAnal* r = Rows();
  const std::pair<int, int> key{r->fDrQuSuAnaType->AsInteger(), r->fDrQuSuAnaThickness->AsInteger()};
  AddThicknessColumn(key.first, key.second);
  FFigures[key].Add(r->fDrQuSuAnaTotalLength);
}

// Each column's need covers its length figures, its head and, when a weight per metre exists, the
// weight per metre and weight texts the summary will print, worked as PrintColumnWeight does:
// 120.5 m at 0.888 gives 107.004 before rounding.
void TFrmPrintAnal2::MeasureFigures() {
  FColumnNeeds.clear();
  FTypeTotalWidths.clear();
  std::map<int, double> typeWeights;
  for (const auto& [key, column] : cdsColumns) {
    const auto it = FFigures.find(key);
    QStringList texts = it != FFigures.end() ? it->second.Texts : QStringList();
    QVariant title;
    if (const auto perMetre = Rows()->TypeDetWeight(key.first, key.second, &title)) {
      texts << title.toString();
      texts << Format(QStringLiteral("%.3n"), {*perMetre});
      const std::optional<double> sum = it != FFigures.end() ? it->second.Sum : std::nullopt;
      const double weight = RoundRowValue(sum.value_or(0) * *perMetre);
      texts << Format(QStringLiteral("%.2n"), {weight});
      typeWeights[key.first] = RoundRowValue(typeWeights[key.first] + weight);
    } else {
      // A type without weights still gets a 0 total, so that PassColumnWidth finds a width for
      // every type.
      typeWeights.try_emplace(key.first, 0);
    }
    FColumnNeeds[key] = ColumnNeed(texts);
  }
  for (const auto& [type, weight] : typeWeights)
    FTypeTotalWidths[type] = ReadableWidth(Format(QStringLiteral("%.2n"), {weight}), true);
}

// For keys (1, 8), (1, 12), (2, 10), upper_bound of (1, INT_MAX) is (2, 10) and the step back
// gives (1, 12).
std::pair<int, int> TFrmPrintAnal2::LastColumnOf(int Type) const {
  return std::prev(cdsColumns.upper_bound({Type, INT_MAX}))->first;
}

std::vector<std::pair<int, int>> TFrmPrintAnal2::PassKeys(const TPassColumns& Columns) const {
  std::vector<std::pair<int, int>> keys;
  for (const int c : Columns) keys.push_back(FKeys.at(size_t(c)));
  return keys;
}

// The largest column need, raised where a type's caption or total, spread over its columns in this
// pass, needs more.
int TFrmPrintAnal2::PassColumnWidth(const TPassColumns& Columns) const {
  if (Columns.empty()) return 0;
  const std::vector<std::pair<int, int>> keys = PassKeys(Columns);
  double need = 0;
  std::map<int, int> typeColumns;
  for (const auto& key : keys) {
    need = qMax(need, FColumnNeeds.at(key));
    ++typeColumns[key.first];
  }
  // A type's caption stands over its columns of each pass, its total over
  // those of the pass where they end.
  for (const auto& [type, count] : typeColumns) {
    need = qMax(need, SpanNeed(ReadableWidth(TypeAbbreviation(type)), count));
    if (std::find(keys.begin(), keys.end(), LastColumnOf(type)) != keys.end())
      need = qMax(need, SpanNeed(FTypeTotalWidths.at(type), count));
  }
  return ReadableColumnWidth(kColumnsLeft, int(keys.size()), need);
}

// Empties both the running lengths and the stored weights of every column.
void TFrmPrintAnal2::ResetSums() {
  for (auto& [key, column] : cdsColumns) column = TColumn();
}

// Decodes a cell's tag; nullptr when no column has that key.
TFrmPrintAnal2::TColumn* TFrmPrintAnal2::Column(int Key) {
  const auto it = cdsColumns.find({KeyType(Key), KeyThickness(Key)});
  return it == cdsColumns.end() ? nullptr : &it->second;
}

std::optional<double> TFrmPrintAnal2::WeightPerMetre(int Key) {
  return Rows()->TypeDetWeight(KeyType(Key), KeyThickness(Key));
}

// Each row prints into every column; only the one tagged with the row's type and thickness shows
// the length and adds it to the running total, and a null length adds nothing.
void TFrmPrintAnal2::PrintRowLength(TQRCustomLabel* Cell, QString& Value) {
  Value.clear();
  TDmAnal* r = Rows();
  if (r->fDrQuSuAnaType->IsNull() || r->fDrQuSuAnaThickness->IsNull()) return;
  if (ColumnKey(r->fDrQuSuAnaType->AsInteger(), r->fDrQuSuAnaThickness->AsInteger()) != Cell->Tag()) return;
  Value = r->fDrQuSuAnaTotalLength->DisplayText();
  if (TColumn* c = Column(Cell->Tag()); c && !r->fDrQuSuAnaTotalLength->IsNull())
    AddToSum(c->TotalLength, r->fDrQuSuAnaTotalLength->AsFloat());
}

void TFrmPrintAnal2::PrintColumnLength(TQRCustomLabel* Cell, QString& Value) {
  const TColumn* c = Column(Cell->Tag());
  Value = c ? SumText(c->TotalLength) : QString();
}

void TFrmPrintAnal2::PrintWeightPerMetre(TQRCustomLabel* Cell, QString& Value) {
  const auto w = WeightPerMetre(Cell->Tag());
  Value = w ? Format(QStringLiteral("%.3n"), {*w}) : QString();
}

// Also stores the column's weight for PrintTypeWeight; a column with no length weighs 0, and one
// without weight per metre prints blank and stores nothing.
void TFrmPrintAnal2::PrintColumnWeight(TQRCustomLabel* Cell, QString& Value) {
  Value.clear();
  TColumn* c = Column(Cell->Tag());
  const auto w = WeightPerMetre(Cell->Tag());
  if (!c || !w) return;
  c->TotalPerType = RoundRowValue(c->TotalLength.value_or(0) * *w);
  Value = Format(QStringLiteral("%.2n"), {*c->TotalPerType});
}

// The tag is the bare type; the sum takes that type's columns of all passes, skipping any whose
// weight is not stored yet.
void TFrmPrintAnal2::PrintTypeWeight(TQRCustomLabel* Cell, QString& Value) {
  double sum = 0;
  for (const auto& [key, column] : cdsColumns)
    if (key.first == Cell->Tag() && column.TotalPerType) sum = RoundRowValue(sum + *column.TotalPerType);
  Value = Format(QStringLiteral("%.2n"), {sum});
}

// Start is the type's first column and End its closing rule; the caption spans rows 1 to 14 with a
// line at 13.
void TFrmPrintAnal2::AddTypeGroup(int Type, double Start, double End, bool Total) {
  // Drawn smaller over narrow columns, never cut.
  AddLabel(ColumnHeaderBand1, Start, 1, End - Start + 1, 13, TypeAbbreviation(Type), taCenter)->SetFigure(true);
  auto* line = ColumnHeaderBand1->Add<TQRShape>();
  line->SetShape(TQRShapeType::qrsHorLine);
  line->SetBounds(Start, 13, End - Start + 1, 2);
  AddRule(ColumnHeaderBand1, End, 0, kHeaderHeight, 3);
  if (!Total) return;
  QFont bold = BaseFont();
  bold.setBold(true);
  TQRLabel* total = AddFigure(ChildBand2, Start, 2, End - Start + 1, taCenter);
  total->SetFont(bold);
  total->SetTag(Type);
  total->OnPrint = [this, total](QObject*, QString& v) { PrintTypeWeight(total, v); };
  AddRule(ChildBand2, End, -1, kSumsHeight + 1, 3);
}

// Each column's type serves as its group, so SplitPasses can keep a type's columns together.
void TFrmPrintAnal2::BuildColumns() {
  MeasureFigures();
  FKeys.clear();
  std::vector<int> types;
  for (const auto& [key, column] : cdsColumns) {
    FKeys.push_back(key);
    types.push_back(key.first);
  }
  const std::vector<TPassColumns> passes =
      SplitPasses(types, [this](const TPassColumns& columns) { return PassColumnWidth(columns) > 0; });
  FPassTypeTotals.assign(passes.size(), false);
  BuildPasses(int(passes.size()), [&](int p) { BuildPass(passes[size_t(p)], p); });
}

void TFrmPrintAnal2::BuildPass(const TPassColumns& Columns, int Pass) {
  const std::vector<std::pair<int, int>> keys = PassKeys(Columns);
  const int passWidth = PassColumnWidth(Columns);
  const double w = passWidth > 0 ? passWidth : FittedColumnWidth(kColumnsLeft, int(keys.size()));
  double x = kColumnsLeft;
  TDmAnal* rows = Rows();
  int groupType = keys.front().first;
  double groupStart = x, groupEnd = x;
  // A type's total goes into this pass only when its last column is here, and marks the pass so
  // that ShowPass shows the caption of the type totals.
  const auto closeGroup = [&] {
    const bool total = std::find(keys.begin(), keys.end(), LastColumnOf(groupType)) != keys.end();
    AddTypeGroup(groupType, groupStart, groupEnd, total);
    if (total) FPassTypeTotals[size_t(Pass)] = true;
  };
  for (const auto& [type, thickness] : keys) {
    if (type != groupType) {
      closeGroup();
      groupType = type;
      // The last group ended at its rule, 2 before this column, so the new group starts exactly at
      // this column.
      groupStart = groupEnd + 2;
    }
    const int tag = ColumnKey(type, thickness);
    ValueColumns[tag] = {x, w, Pass};
    QVariant title;
    rows->TypeDetWeight(type, thickness, &title);
    TQRLabel* head = AddLabel(ColumnHeaderBand1, x, 15, w, kHeaderHeight - 17, title.toString(), taCenter);
    head->SetFigure(true);
    AddRule(ColumnHeaderBand1, x + w + 2, 15, kHeaderHeight - 15, 3);

    auto cell = [&](TQRBand* band, double top, void (TFrmPrintAnal2::*print)(TQRCustomLabel*, QString&)) {
      TQRLabel* l = AddFigure(band, x + kFigureLeftClearance, top, w - kFigureLeftClearance);
      l->SetTag(tag);
      l->OnPrint = [this, l, print](QObject*, QString& v) { (this->*print)(l, v); };
    };
    cell(DetailBand1, 3, &TFrmPrintAnal2::PrintRowLength);
    // Detail and sum columns get rules 1 wide; the header's rules are 3.
    AddRule(DetailBand1, x + w + 2, 0, kDetailHeight, 1);
    for (TQRBand* band : {ChildBand1, PageFooterBand1}) {
      cell(band, 2, &TFrmPrintAnal2::PrintColumnLength);
      AddRule(band, x + w + 2, -1, kSumsHeight + 1, 1);
    }
    cell(SummaryBand1, 0, &TFrmPrintAnal2::PrintColumnLength);
    cell(SummaryBand1, 16, &TFrmPrintAnal2::PrintWeightPerMetre);
    cell(SummaryBand1, 32, &TFrmPrintAnal2::PrintColumnWeight);
    // One rule of 51 from -1 crosses the 50-high summary band and all three of its lines.
    AddRule(SummaryBand1, x + w + 2, -1, 51, 1);
    groupEnd = x + w + 2;
    x += w + 4;
  }
  closeGroup();
}

void TFrmPrintAnal2::ShowPass(int Pass) {
  TBarTableReport::ShowPass(Pass);
  // The caption of the type totals stands where a type's total does.
  if (size_t(Pass) < FPassTypeTotals.size()) QRLabel16->SetEnabled(FPassTypeTotals[size_t(Pass)]);
}

TReportDocumentPtr PrepareAnalyticTable(TDataSet* SheetDataSet, const TTablePrintOptions& Options) {
  TFrmPrintAnal2 form(nullptr, SheetDataSet, Options);
  return form.Prepare();
}
