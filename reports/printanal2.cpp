#include "reports/printanal2.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "platform/core/format.h"
#include "platform/report/textmetrics.h"
#include "takeoff/dmanal.h"
#include "takeoff/rowcalc.h"

namespace {

constexpr double kColumnsLeft = 561;
constexpr double kSumsHeight = 18;
// The smallest size a figure of the table is read at without effort.
constexpr double kReadableSize = 6;
// What a value cell and a type's total give up to keep clear of the 3-pixel
// rules at their sides.
constexpr double kCellInset = 2, kGroupInset = 6;
// A value cell stands this far right of its column's edge: in the bands of
// the sums no rule of their own stands at its left, but the rules of the
// bands above and below end there.
constexpr double kFigureLeftClearance = 1.5;

int KeyType(int Key) { return Key & 0xFFFF; }
int KeyThickness(int Key) { return Key >> 16; }

}  // namespace

TFrmPrintAnal2::TFrmPrintAnal2(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options)
    : TBarTableReport(Owner, SheetDataSet, Options) {
  PrintAnal->SetReportTitle(QStringLiteral("Εκτύπωση αναλυτικού πίνακα οπλισμού"));
  const auto& s = Options.PStr;
  QFont bold = BaseFont();
  bold.setBold(true);
  SummaryBand1->SetHeight(50);
  SummaryBand1->Frame().DrawTop = true;
  QRLabel12 = AddLabel(SummaryBand1, 28, 0, 306, kLineHeight, s[12], taLeftJustify);
  QRLabel9 = AddLabel(SummaryBand1, 28, 16, 306, kLineHeight, s[13], taLeftJustify);
  QRLabel15 = AddLabel(SummaryBand1, 28, 32, 306, kLineHeight, s[14], taLeftJustify);
  SummaryBand1->AfterPrint = [this](QObject*, bool printed) {
    if (printed) SummaryPrinted = true;
  };
  ChildBand2 = SummaryBand1->AddChild();
  ChildBand2->SetHeight(36);
  ChildBand2->Frame().DrawTop = ChildBand2->Frame().DrawBottom = true;
  QRLabel16 = AddLabel(ChildBand2, 28, 2, 306, kLineHeight, s[15], taLeftJustify);
  QRLabel16->SetFont(bold);
  AddSheetLine(ChildBand2, 20, QRLabel11n, QRSysData2, QRSysData3);
  AddSignatureBand(ChildBand2);
}

void TFrmPrintAnal2::AddThicknessColumn(int Type, int Thickness) { cdsColumns.try_emplace({Type, Thickness}); }

void TFrmPrintAnal2::NoteRow() {
  TDmAnal* r = Rows();
  const std::pair<int, int> key{r->fDrQuSuAnaType->AsInteger(), r->fDrQuSuAnaThickness->AsInteger()};
  AddThicknessColumn(key.first, key.second);
  TColumnFigures& figures = FFigures[key];
  figures.Texts << r->fDrQuSuAnaTotalLength->DisplayText();
  if (!r->fDrQuSuAnaTotalLength->IsNull()) {
    AddToSum(figures.Sum, r->fDrQuSuAnaTotalLength->AsFloat());
    figures.Texts << SumText(figures.Sum);
  }
}

void TFrmPrintAnal2::MeasureFigures() {
  TPageFont font = PageFontOf(BaseFont());
  font.Size = kReadableSize;
  TPageFont bold = font;
  bold.Bold = true;
  FColumnNeeds.clear();
  FTypeTotalNeeds.clear();
  std::map<int, double> typeWeights;
  for (const auto& [key, column] : cdsColumns) {
    double need = 0;
    const auto wider = [&](const QString& text) { need = qMax(need, TextWidth(font, text)); };
    const auto it = FFigures.find(key);
    if (it != FFigures.end())
      for (const QString& text : it->second.Texts) wider(text);
    QVariant title;
    if (const auto perMetre = Rows()->TypeDetWeight(key.first, key.second, &title)) {
      wider(title.toString());
      wider(Format(QStringLiteral("%.3n"), {*perMetre}));
      const std::optional<double> sum = it != FFigures.end() ? it->second.Sum : std::nullopt;
      const double weight = RoundRowValue(sum.value_or(0) * *perMetre);
      wider(Format(QStringLiteral("%.2n"), {weight}));
      typeWeights[key.first] = RoundRowValue(typeWeights[key.first] + weight);
    } else {
      typeWeights.try_emplace(key.first, 0);
    }
    FColumnNeeds[key] = need + kCellInset;
  }
  for (const auto& [type, weight] : typeWeights)
    FTypeTotalNeeds[type] = TextWidth(bold, Format(QStringLiteral("%.2n"), {weight})) + kGroupInset;
}

std::pair<int, int> TFrmPrintAnal2::LastColumnOf(int Type) const {
  return std::prev(cdsColumns.upper_bound({Type, INT_MAX}))->first;
}

int TFrmPrintAnal2::PassColumnWidth(const TPassColumns& Columns) const {
  if (Columns.empty()) return 0;
  const int n = int(Columns.size());
  double need = 0;
  std::map<int, int> typeColumns;
  for (const auto& key : Columns) {
    need = qMax(need, FColumnNeeds.at(key));
    ++typeColumns[key.first];
  }
  // A type's total stands over its columns of the pass where they end.
  for (const auto& [type, count] : typeColumns)
    if (std::find(Columns.begin(), Columns.end(), LastColumnOf(type)) != Columns.end())
      need = qMax(need, FTypeTotalNeeds.at(type) / count - 4);
  const int w = qMax(FittedColumnWidth(kColumnsLeft, n), int(std::ceil(need)));
  return w <= FittingColumnWidth(kColumnsLeft, n) ? w : 0;
}

std::vector<TFrmPrintAnal2::TPassColumns> TFrmPrintAnal2::SplitColumns() const {
  std::vector<TPassColumns> passes;
  TPassColumns current;
  const auto joined = [&](const TPassColumns& more) {
    TPassColumns columns = current;
    columns.insert(columns.end(), more.begin(), more.end());
    return columns;
  };
  for (auto it = cdsColumns.begin(); it != cdsColumns.end();) {
    TPassColumns type;
    for (const int code = it->first.first; it != cdsColumns.end() && it->first.first == code; ++it)
      type.push_back(it->first);
    if (PassColumnWidth(joined(type)) > 0) {
      current = joined(type);
    } else if (!current.empty() && PassColumnWidth(type) > 0) {
      passes.push_back(current);
      current = type;
    } else {
      // A type wider than a page goes on column by column; a column that no
      // page holds readable stands alone.
      for (const auto& key : type) {
        if (current.empty() || PassColumnWidth(joined({key})) > 0) {
          current = joined({key});
        } else {
          passes.push_back(current);
          current = {key};
        }
      }
    }
  }
  if (!current.empty()) passes.push_back(current);
  return passes;
}

void TFrmPrintAnal2::ResetSums() {
  for (auto& [key, column] : cdsColumns) column = TColumn();
}

TFrmPrintAnal2::TColumn* TFrmPrintAnal2::Column(int Key) {
  const auto it = cdsColumns.find({KeyType(Key), KeyThickness(Key)});
  return it == cdsColumns.end() ? nullptr : &it->second;
}

std::optional<double> TFrmPrintAnal2::WeightPerMetre(int Key) {
  return Rows()->TypeDetWeight(KeyType(Key), KeyThickness(Key));
}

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

void TFrmPrintAnal2::PrintColumnWeight(TQRCustomLabel* Cell, QString& Value) {
  Value.clear();
  TColumn* c = Column(Cell->Tag());
  const auto w = WeightPerMetre(Cell->Tag());
  if (!c || !w) return;
  c->TotalPerType = RoundRowValue(c->TotalLength.value_or(0) * *w);
  Value = Format(QStringLiteral("%.2n"), {*c->TotalPerType});
}

void TFrmPrintAnal2::PrintTypeWeight(TQRCustomLabel* Cell, QString& Value) {
  double sum = 0;
  for (const auto& [key, column] : cdsColumns)
    if (key.first == Cell->Tag() && column.TotalPerType) sum = RoundRowValue(sum + *column.TotalPerType);
  Value = Format(QStringLiteral("%.2n"), {sum});
}

void TFrmPrintAnal2::AddTypeGroup(int Type, double Start, double End, bool Total) {
  QString abbreviation;
  if (Rows()->luDrType->FindKey({Type})) abbreviation = Rows()->luDrType->FieldByName(QStringLiteral("Abbreviation"))->AsString();
  AddLabel(ColumnHeaderBand1, Start, 1, End - Start + 1, 13, abbreviation, taCenter);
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

void TFrmPrintAnal2::BuildColumns() {
  MeasureFigures();
  // An upright page that cannot hold every column readable turns landscape,
  // as the summary table per type does for more than one type.
  TQRPage& page = PrintAnal->Page();
  if (page.Orientation() == TQROrientation::poPortrait && SplitColumns().size() > 1)
    page.SetOrientation(TQROrientation::poLandscape);
  const std::vector<TPassColumns> passes = SplitColumns();
  const std::vector<TQRBand*> bands = {ColumnHeaderBand1, DetailBand1, ChildBand1,
                                       PageFooterBand1,   SummaryBand1, ChildBand2};
  FPassElements.assign(passes.size(), {});
  FPassTypeTotals.assign(passes.size(), false);
  for (size_t p = 0; p < passes.size(); ++p) {
    std::set<TQRPrintable*> before;
    for (TQRBand* band : bands)
      for (TQRPrintable* e : band->Elements()) before.insert(e);
    BuildPass(passes[p], int(p));
    for (TQRBand* band : bands)
      for (TQRPrintable* e : band->Elements())
        if (!before.count(e)) FPassElements[p].push_back(e);
  }
  PrintAnal->SetPassCount(int(passes.size()));
}

void TFrmPrintAnal2::BuildPass(const TPassColumns& Columns, int Pass) {
  const int passWidth = PassColumnWidth(Columns);
  const double w = passWidth > 0 ? passWidth : FittedColumnWidth(kColumnsLeft, int(Columns.size()));
  double x = kColumnsLeft;
  TDmAnal* rows = Rows();
  int groupType = Columns.front().first;
  double groupStart = x, groupEnd = x;
  const auto closeGroup = [&] {
    const bool total = std::find(Columns.begin(), Columns.end(), LastColumnOf(groupType)) != Columns.end();
    AddTypeGroup(groupType, groupStart, groupEnd, total);
    if (total) FPassTypeTotals[size_t(Pass)] = true;
  };
  for (const auto& [type, thickness] : Columns) {
    if (type != groupType) {
      closeGroup();
      groupType = type;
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
    AddRule(DetailBand1, x + w + 2, 0, kDetailHeight, 1);
    for (TQRBand* band : {ChildBand1, PageFooterBand1}) {
      cell(band, 2, &TFrmPrintAnal2::PrintColumnLength);
      AddRule(band, x + w + 2, -1, kSumsHeight + 1, 1);
    }
    cell(SummaryBand1, 0, &TFrmPrintAnal2::PrintColumnLength);
    cell(SummaryBand1, 16, &TFrmPrintAnal2::PrintWeightPerMetre);
    cell(SummaryBand1, 32, &TFrmPrintAnal2::PrintColumnWeight);
    AddRule(SummaryBand1, x + w + 2, -1, 51, 1);
    groupEnd = x + w + 2;
    x += w + 4;
  }
  closeGroup();
}

void TFrmPrintAnal2::ShowPass(int Pass) {
  for (size_t p = 0; p < FPassElements.size(); ++p)
    for (TQRPrintable* e : FPassElements[p]) e->SetEnabled(int(p) == Pass);
  // The caption of the type totals stands where a type's total does.
  if (size_t(Pass) < FPassTypeTotals.size()) QRLabel16->SetEnabled(FPassTypeTotals[size_t(Pass)]);
}

TReportDocumentPtr PrepareAnalyticTable(TDataSet* SheetDataSet, const TTablePrintOptions& Options) {
  TFrmPrintAnal2 form(nullptr, SheetDataSet, Options);
  return form.Prepare();
}
