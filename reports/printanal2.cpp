#include "reports/printanal2.h"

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

bool TFrmPrintAnal2::FiguresReadable(int Width) const {
  TPageFont font = PageFontOf(BaseFont());
  font.Size = kReadableSize;
  TPageFont bold = font;
  bold.Bold = true;
  const auto fits = [](const TPageFont& f, const QString& text, double room) { return TextWidth(f, text) <= room; };
  const double cell = Width - kCellInset;
  std::map<int, std::pair<int, double>> types;  // columns and total weight per type
  for (const auto& [key, column] : cdsColumns) {
    const auto it = FFigures.find(key);
    if (it != FFigures.end())
      for (const QString& text : it->second.Texts)
        if (!fits(font, text, cell)) return false;
    auto& type = types[key.first];
    ++type.first;
    const auto perMetre = Rows()->TypeDetWeight(key.first, key.second);
    if (!perMetre) continue;
    if (!fits(font, Rows()->fDrTypeDet->FieldByName(QStringLiteral("Title"))->AsString(), cell)) return false;
    if (!fits(font, Format(QStringLiteral("%.3n"), {*perMetre}), cell)) return false;
    const std::optional<double> sum = it != FFigures.end() ? it->second.Sum : std::nullopt;
    const double weight = RoundRowValue(sum.value_or(0) * *perMetre);
    if (!fits(font, Format(QStringLiteral("%.2n"), {weight}), cell)) return false;
    type.second = RoundRowValue(type.second + weight);
  }
  for (const auto& [code, type] : types)
    if (!fits(bold, Format(QStringLiteral("%.2n"), {type.second}), type.first * (Width + 4) - kGroupInset))
      return false;
  return true;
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

void TFrmPrintAnal2::AddTypeGroup(int Type, double Start, double End) {
  QString abbreviation;
  if (Rows()->luDrType->FindKey({Type})) abbreviation = Rows()->luDrType->FieldByName(QStringLiteral("Abbreviation"))->AsString();
  AddLabel(ColumnHeaderBand1, Start, 1, End - Start + 1, 13, abbreviation, taCenter);
  auto* line = ColumnHeaderBand1->Add<TQRShape>();
  line->SetShape(TQRShapeType::qrsHorLine);
  line->SetBounds(Start, 13, End - Start + 1, 2);
  AddRule(ColumnHeaderBand1, End, 0, kHeaderHeight, 3);
  QFont bold = BaseFont();
  bold.setBold(true);
  TQRLabel* total = AddFigure(ChildBand2, Start, 2, End - Start + 1, taCenter);
  total->SetFont(bold);
  total->SetTag(Type);
  total->OnPrint = [this, total](QObject*, QString& v) { PrintTypeWeight(total, v); };
  AddRule(ChildBand2, End, -1, kSumsHeight + 1, 3);
}

void TFrmPrintAnal2::BuildColumns() {
  // The rule the summary table per type has for more than one type, here
  // for figures that an upright page would print too small to read.
  TQRPage& page = PrintAnal->Page();
  if (page.Orientation() == TQROrientation::poPortrait &&
      !FiguresReadable(FittedColumnWidth(kColumnsLeft, int(cdsColumns.size()))))
    page.SetOrientation(TQROrientation::poLandscape);
  FitColumns(kColumnsLeft, int(cdsColumns.size()));
  if (cdsColumns.empty()) return;
  const double w = ColumnWidth();
  double x = kColumnsLeft;
  TDmAnal* rows = Rows();
  int groupType = cdsColumns.begin()->first.first;
  double groupStart = x, groupEnd = x;
  for (const auto& [key, column] : cdsColumns) {
    const auto [type, thickness] = key;
    if (type != groupType) {
      AddTypeGroup(groupType, groupStart, groupEnd);
      groupType = type;
      groupStart = groupEnd + 2;
    }
    const int tag = ColumnKey(type, thickness);
    ValueColumnLefts[tag] = x;
    QString title;
    if (rows->TypeDetWeight(type, thickness)) title = rows->fDrTypeDet->FieldByName(QStringLiteral("Title"))->AsString();
    TQRLabel* head = AddLabel(ColumnHeaderBand1, x, 15, w, kHeaderHeight - 17, title, taCenter);
    head->SetFigure(true);
    AddRule(ColumnHeaderBand1, x + w + 2, 15, kHeaderHeight - 15, 3);

    auto cell = [&](TQRBand* band, double top, void (TFrmPrintAnal2::*print)(TQRCustomLabel*, QString&)) {
      TQRLabel* l = AddFigure(band, x, top, w);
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
  AddTypeGroup(groupType, groupStart, groupEnd);
}

TReportDocumentPtr PrepareAnalyticTable(TDataSet* SheetDataSet, const TTablePrintOptions& Options) {
  TFrmPrintAnal2 form(nullptr, SheetDataSet, Options);
  return form.Prepare();
}
