/*
 * Builds a banded print report of one sheet's rows. The constructor opens the rows for the sheet's
 * QsId and lays out the title, column header, detail, page footer and summary bands with their
 * fixed columns. FormShow, reached once through Prepare, walks the rows and then calls
 * BuildColumns, PlaceToWidth and ApplyLineColor. When columns are split into passes, BuildPasses
 * records the elements each pass adds, and BeforePass enables only that pass's elements and resets
 * the row counter and SummaryPrinted. While printing, DetailBand1BeforePrint sizes each row to its
 * shape and description.
 */
#include "reports/bartable.h"

#include <cmath>
#include <set>

#include "platform/classes/colors.h"
#include "platform/core/format.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/report/textmetrics.h"
#include "takeoff/dmanal.h"
#include "takeoff/dmkeimena.h"
#include "takeoff/rowcalc.h"

namespace {

// The fixed columns (left, width) of the column header and the detail band.
struct TFixedColumn {
  double Left, Width;
};
// Each column ends before the next rule in kFixedRules; kDescr, for example, runs from 28 to 173,
// before the rule at 176.
constexpr TFixedColumn kAA{0, 24}, kDescr{28, 145}, kShape{179, 161}, kTypeTitle{345, 45}, kLength{396, 37},
    kCount{439, 38}, kIdenticals{484, 29}, kPieces{517, 40};
// How far the shape stands from the line above and below its row.
constexpr double kRowLineClearance = 1;
// How far the print title's lowest glyphs stand above the table.
constexpr double kTitleClearance = 3;
// The smallest size a figure of the tables is read at without effort.
constexpr double kReadableSize = 6;
// What a value cell and a text spanning columns give up to keep clear of
// the rules at their sides.
constexpr double kCellInset = 2, kGroupInset = 7;
// The pieces' group caption over count, identicals and pieces.
constexpr TFixedColumn kPiecesGroup{438, 122};
// Rules between the fixed columns: x and pen width.
constexpr std::pair<double, double> kFixedRules[] = {{26, 1},  {176, 1}, {342.5, 1}, {393, 1},
                                                     {436, 2}, {480, 1}, {515, 1},   {560, 2}};

int RoundHalfEven(double v) { return int(std::nearbyint(v)); }

// Lines starting with '#' or '@' are left out, while empty lines are kept.
QStringList TitleLines(const QString& PrnTitle) {
  QStringList lines;
  QStringList all = TDmKeimena::LinesOfText(PrnTitle);
  if (!all.isEmpty() && all.last().isEmpty()) all.removeLast();  // the text's last line break
  for (const QString& line : all)
    if (line.isEmpty() || (line[0] != u'#' && line[0] != u'@')) lines << line;
  return lines;
}

}  // namespace

TBarTableReport::TBarTableReport(QObject* Owner, TDataSet* SheetDataSet, const TTablePrintOptions& Options)
    : QObject(Owner), FSheet(SheetDataSet), FOptions(Options) {
  // QsId sets the range of rows that OpenRows reads, so it must be read first.
  FQsId = FSheet->FieldByName(QStringLiteral("QsId"))->AsInteger();
  RowCounter = 1;
  PrintAnal = new TQuickRep(this);
  PrintAnal->SetFont(BaseFont());
  FLineColor = ColorToQColor(FOptions.LineColor);
  // OpenRows must precede SetupReport, because the detail fields and the pieces expression built
  // there bind to FRows.
  OpenRows();
  SetupReport();
}

TBarTableReport::~TBarTableReport() = default;

QFont TBarTableReport::BaseFont() const {
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(8);
  return f;
}

// The rows are limited to the sheet's QsId by a range on the table's index, which
// FOptions.IndexName may replace; the table is closed while the index and range change.
void TBarTableReport::OpenRows() {
  FRows = CreateComponent<TDmAnal>(this, FQsId);
  TEnhTable* t = FRows->fDrQuSuAna;
  t->Close();
  if (!FOptions.IndexName.isEmpty()) t->SetIndexName(FOptions.IndexName);
  t->SetRange({FQsId}, {FQsId});
  t->Open();
  PrintAnal->SetDataSet(t);
  FImages = std::make_unique<TRowImages>(FRows);
}

// An unknown code gives an empty string.
QString TBarTableReport::TypeAbbreviation(int Code) const {
  return FRows->luDrType->FindKey({Code}) ? FRows->luDrType->FieldByName(QStringLiteral("Abbreviation"))->AsString()
                                          : QString();
}

TQRLabel* TBarTableReport::AddLabel(TQRBand* Band, double Left, double Top, double Width, double Height,
                                    const QString& Caption, TAlignment Align) {
  auto* l = Band->Add<TQRLabel>();
  l->SetAutoSize(false);
  l->SetTransparent(true);
  l->SetFont(BaseFont());
  l->SetAlignment(Align);
  l->SetBounds(Left, Top, Width, Height);
  l->SetCaption(Caption);
  return l;
}

// A data field starts 3 below the band's top and reads the current row of the rows table;
// DetailBand1BeforePrint later moves it to the row's middle.
TQRDBText* TBarTableReport::AddField(TQRBand* Band, double Left, double Width, const QString& Field,
                                     TAlignment Align) {
  auto* t = Band->Add<TQRDBText>();
  t->SetAutoSize(false);
  t->SetTransparent(true);
  t->SetFont(BaseFont());
  t->SetAlignment(Align);
  t->SetBounds(Left, 3, Width, kLineHeight);
  t->SetDataSet(FRows->fDrQuSuAna);
  t->SetDataField(Field);
  t->SetFigure(true);
  return t;
}

TQRLabel* TBarTableReport::AddFigure(TQRBand* Band, double Left, double Top, double Width, TAlignment Align) {
  TQRLabel* l = AddLabel(Band, Left, Top, Width, kLineHeight, QString(), Align);
  l->SetFigure(true);
  return l;
}

// The line is centred on X: its box is 2 wide and starts at X - 1.
TQRShape* TBarTableReport::AddRule(TQRBand* Band, double X, double Top, double Height, double PenWidth) {
  auto* r = Band->Add<TQRShape>();
  r->SetShape(TQRShapeType::qrsVertLine);
  r->SetPenWidth(PenWidth);
  r->SetBounds(X - 1, Top, 2, Height);
  return r;
}

TQRLabel* TBarTableReport::AddHeader(double Left, double Top, double Width, double Height, const QString& Caption) {
  TQRLabel* l = AddLabel(ColumnHeaderBand1, Left, Top, Width, Height, Caption, taCenter);
  l->SetWordWrap(true);
  return l;
}

// All three elements are given provisional bounds; PlaceToWidth spreads them across the band. Each
// line is therefore recorded in FSheetLines.
void TBarTableReport::AddSheetLine(TQRBand* Band, double Top, TQRLabel*& Descr, TQRSysData*& Page,
                                   TQRSysData*& Date) {
  Descr = AddLabel(Band, 4, Top, 100, kLineHeight, FSheet->FieldByName(QStringLiteral("Descr"))->AsString(),
                   taLeftJustify);
  QFont small(QStringLiteral("Arial"));
  small.setPointSize(7);
  Descr->SetFont(small);
  auto sysData = [&](TQRSysDataType kind, TAlignment align) {
    auto* d = Band->Add<TQRSysData>();
    d->SetData(kind);
    d->SetAutoSize(false);
    d->SetTransparent(true);
    d->SetFont(BaseFont());
    d->SetAlignment(align);
    d->SetBounds(0, Top, 100, kLineHeight);
    return d;
  };
  Date = sysData(TQRSysDataType::qrsDateTime, taCenter);
  Date->SetEnabled(FOptions.PrintDateTime);
  Page = sysData(TQRSysDataType::qrsPageNumber, taRightJustify);
  Page->SetText(FOptions.PStr[18]);
  FSheetLines.push_back({Descr, Date, Page});
}

// The text sits in a child of Parent that is 4 high and stretches with the text.
TQRBand* TBarTableReport::AddSignatureBand(TQRBand* Parent) {
  SignatureBand = Parent->AddChild();
  SignatureBand->SetHeight(4);
  qmemYpogr = SignatureBand->Add<TQRRichText>();
  qmemYpogr->SetBounds(2, 2, 100, 2);
  qmemYpogr->SetDocument(FOptions.reYpogr);
  qmemYpogr->SetFont(FOptions.YpFont.Font());
  qmemYpogr->SetFontColor(FOptions.YpFont.TextColor());
  qmemYpogr->SetAutoStretch(true);
  // Once, after the last pass; an empty text takes no room, so that it
  // never begins a page of its own.
  SignatureBand->BeforePrint = [this](QObject*, bool& print) {
    // Prints only in the last pass (Pass counts from 0) and only when the text has something other
    // than whitespace.
    print = PrintAnal->Pass() + 1 == PrintAnal->PassCount() && FOptions.reYpogr &&
            !FOptions.reYpogr->toPlainText().trimmed().isEmpty();
  };
  return SignatureBand;
}

// Lays the title and sheet lines out on the final band width. ΕΡΓΟ takes ErgoWidth at the right
// edge, and ΚΥΡΙΟΣ the rest less 8, but at least 150; a band 500 wide with ergoWidth 200 gives
// ΚΥΡΙΟΣ 292.
void TBarTableReport::PlaceToWidth() {
  const double w = PrintAnal->BandWidth();
  const int ergoWidth = TenthsToReportPixels(FOptions.ErgoWidth);
  qmemErgo->SetBounds(w - ergoWidth, 0, ergoWidth, 4);
  qmemKyrios->SetWidth(qMax(150.0, w - ergoWidth - 8));
  QmemTitle->SetWidth(w - 4);
  qmemYpogr->SetWidth(w - 4);
  for (const TSheetLine& l : FSheetLines) {
    // The line is split 45%, 30% and 25%. On a band 600 wide, the description gets 266, the date
    // starts at 270 and is 180 wide, and the page number starts at 450 and is 146 wide.
    l.Descr->SetWidth(w * 0.45 - 4);
    l.Date->SetLeft(w * 0.45);
    l.Date->SetWidth(w * 0.3);
    l.Page->SetLeft(w * 0.75);
    l.Page->SetWidth(w * 0.25 - 4);
  }
}

void TBarTableReport::SetupReport() {
  TQRPage& page = PrintAnal->Page();
  page.SetTopMargin(FOptions.TopMargin);
  page.SetBottomMargin(FOptions.BottomMargin);
  page.SetLeftMargin(FOptions.LeftMargin);
  page.SetRightMargin(FOptions.RightMargin);
  // An Orientation of 1 means landscape; any other value means portrait.
  page.SetOrientation(FOptions.Orientation == 1 ? TQROrientation::poLandscape : TQROrientation::poPortrait);
  TQRPaperSize paper = TQRPaperSize::A4;
  // The paper is set only when its name is in TablePapers and PaperSizeFromName knows it;
  // otherwise the page keeps its own size.
  if (TablePapers().contains(FOptions.Paper) && PaperSizeFromName(FOptions.Paper, paper)) page.SetPaperSize(paper);
  // Title: ΚΥΡΙΟΣ on the left, ΕΡΓΟ on the right, then the print title.
  TitleBand1 = PrintAnal->AddBand(rbTitle);
  TitleBand1->SetHeight(4);
  qmemErgo = TitleBand1->Add<TQRRichText>();
  qmemErgo->SetDocument(FOptions.reErgo);
  qmemErgo->SetFont(FOptions.ErgFont.Font());
  qmemErgo->SetFontColor(FOptions.ErgFont.TextColor());
  qmemErgo->SetAutoStretch(true);
  qmemKyrios = TitleBand1->Add<TQRRichText>();
  qmemKyrios->SetBounds(0, 0, 100, 4);
  qmemKyrios->SetDocument(FOptions.reKyrios);
  qmemKyrios->SetFont(FOptions.KyrFont.Font());
  qmemKyrios->SetFontColor(FOptions.KyrFont.TextColor());
  qmemKyrios->SetAutoStretch(true);
  TitleChild = TitleBand1->AddChild();
  TitleChild->SetHeight(4);
  QmemTitle = TitleChild->Add<TQRMemo>();
  QmemTitle->SetAutoStretch(true);
  QmemTitle->SetTransparent(true);
  QmemTitle->SetFont(FOptions.TitleFont.Font());
  QmemTitle->SetFontColor(FOptions.TitleFont.TextColor());
  QmemTitle->SetBounds(2, 2, 100, 2);
  if (FOptions.CenterTitle) QmemTitle->SetAlignment(taCenter);
  QmemTitle->SetLines(TitleLines(FSheet->FieldByName(QStringLiteral("PrnTitle"))->AsString()));
  // The title's descenders stand clear of the table's top line below it.
  TitleChild->BeforePrint = [this](QObject*, bool&) {
    TitleChild->SetHeight(QmemTitle->NeededHeight() + kTitleClearance);
  };

  ColumnHeaderBand1 = PrintAnal->AddBand(rbColumnHeader);
  ColumnHeaderBand1->SetHeight(kHeaderHeight);
  ColumnHeaderBand1->Frame().SetAll(true);
  // While SummaryPrinted is set the header is left out; BeforePass clears it for each pass.
  ColumnHeaderBand1->BeforePrint = [this](QObject*, bool& print) { print = !SummaryPrinted; };
  ChildBand1 = ColumnHeaderBand1->AddChild();
  ChildBand1->SetHeight(18);
  ChildBand1->Frame().DrawBottom = true;
  QRLabel10 = AddLabel(ChildBand1, kDescr.Left, 2, kDescr.Width + kShape.Width, kLineHeight, FOptions.PStr[16],
                       taLeftJustify);
  ChildBand1->BeforePrint = [this](QObject*, bool& print) {
    print = PrintAnal->PassPageNumber() >= 2 && !SummaryPrinted;
  };

  DetailBand1 = PrintAnal->AddBand(rbDetail);
  DetailBand1->SetHeight(kDetailHeight);
  DetailBand1->Frame().DrawBottom = true;
  DetailBand1->BeforePrint = [this](QObject*, bool& print) { DetailBand1BeforePrint(print); };
  // RowCounter is the running number shown in QRLblAA. It grows after each printed row and is
  // reset by BeforePass.
  DetailBand1->AfterPrint = [this](QObject*, bool) { ++RowCounter; };

  // The footer: the sums carried forward, then the line with the page
  // number, which the summary's page has in the summary's own line and a
  // page the signature text goes on to has alone.
  PageFooterBand1 = PrintAnal->AddBand(rbPageFooter);
  PageFooterBand1->SetHeight(18);
  PageFooterBand1->Frame().DrawTop = true;
  PageFooterBand1->SetPrintOnSummaryPage(false);
  PageFooterBand1->BeforePrint = [this](QObject*, bool& print) { print = !SummaryPrinted; };
  QRLabel14 = AddLabel(PageFooterBand1, kDescr.Left, 2, kDescr.Width + kShape.Width, kLineHeight, FOptions.PStr[17],
                       taLeftJustify);
  PageFooterLine = PageFooterBand1->AddChild();
  PageFooterLine->SetHeight(18);
  PageFooterLine->SetPrintOnSummaryPage(false);
  // Alone under a signature text gone on to a page of its own, it is
  // closed at its top.
  PageFooterLine->BeforePrint = [this](QObject*, bool&) { PageFooterLine->Frame().DrawTop = SummaryPrinted; };
  // The order of the out parameters is description, page, date.
  AddSheetLine(PageFooterLine, 2, QRLabel11, QRSysData1, QRSysData4);

  // The closing lines stay on the page of the last row.
  SummaryBand1 = PrintAnal->AddBand(rbSummary);
  SummaryBand1->SetKeptWithLastDetail(true);
  PrintAnal->BeforePrint = [this](QObject*, bool&) { ResetSums(); };
  // Every pass numbers its rows from the first and prints its own header,
  // footer and summary; the sums of its columns are its own.
  PrintAnal->BeforePass = [this](QObject*, int Pass) {
    SummaryPrinted = false;
    RowCounter = 1;
    ShowPass(Pass);
  };
  BuildFixedColumns();
}

void TBarTableReport::BuildFixedColumns() {
  const auto& s = FOptions.PStr;
  // The five single columns' headers fill the band's height less 4. The pieces' group caption
  // takes one line at the top, and a line at 14 divides it from its three columns' headers, which
  // start at 17.
  AddHeader(kAA.Left, 2, kAA.Width, kHeaderHeight - 4, s[0]);
  AddHeader(kDescr.Left, 2, kDescr.Width, kHeaderHeight - 4, s[1]);
  AddHeader(kShape.Left, 2, kShape.Width, kHeaderHeight - 4, s[2]);
  AddHeader(kTypeTitle.Left, 2, kTypeTitle.Width, kHeaderHeight - 4, s[3]);
  AddHeader(kLength.Left, 2, kLength.Width, kHeaderHeight - 4, s[4]);
  AddHeader(kPiecesGroup.Left, 1, kPiecesGroup.Width, kLineHeight, s[5]);
  auto* groupLine = ColumnHeaderBand1->Add<TQRShape>();
  groupLine->SetShape(TQRShapeType::qrsHorLine);
  groupLine->SetBounds(kPiecesGroup.Left - 2, 14, kPiecesGroup.Width, 2);
  AddHeader(kCount.Left, 17, kCount.Width, kHeaderHeight - 19, s[6]);
  AddHeader(kIdenticals.Left, 17, kIdenticals.Width, kHeaderHeight - 19, s[7]);
  AddHeader(kPieces.Left, 17, kPieces.Width, kHeaderHeight - 19, s[8]);
  for (const auto& [x, pen] : kFixedRules) {
    // Only the rules strictly inside the pieces' group, at 480 and 515, start below its caption
    // line. The group's edges at 436 and 560 run the full height, since 560 is not below 438 + 122
    // - 4 = 556.
    const bool inGroup = x > kPiecesGroup.Left && x < kPiecesGroup.Left + kPiecesGroup.Width - 4;
    const double top = inGroup ? 15 : 0;
    AddRule(ColumnHeaderBand1, x, top, kHeaderHeight - top, pen);
    // Detail rules are stretched to each row's height in DetailBand1BeforePrint.
    AddRule(DetailBand1, x, 0, kDetailHeight, pen);
  }

  QRDBText8 = AddField(DetailBand1, kAA.Left, kAA.Width, QStringLiteral("Id"), taCenter);
  // Depending on PrintAA, either the row's Id or the running number shows, never both.
  QRDBText8->SetEnabled(!FOptions.PrintAA);
  QRLblAA = AddLabel(DetailBand1, kAA.Left, 0, kAA.Width, kLineHeight, QString(), taCenter);
  QRLblAA->SetEnabled(FOptions.PrintAA);
  QRLblAA->SetFigure(true);
  QRLDescr = DetailBand1->Add<TQRMemo>();
  QRLDescr->SetTransparent(true);
  QRLDescr->SetFont(BaseFont());
  QRLDescr->SetBounds(kDescr.Left, 0, kDescr.Width, kLineHeight);
  QRImage = DetailBand1->Add<TQRImage>();
  QRImage->SetBounds(kShape.Left, 0, kShape.Width, kMinImageHeight);
  QRImage->SetStretch(true);
  // With a fixed drawing height, the image is at least kMinImageHeight high; with VariableHeight
  // its height is set per row.
  if (!FOptions.VariableHeight) QRImage->SetHeight(qMax(kMinImageHeight, FOptions.DrawingHeight));
  QRDBText2 = AddField(DetailBand1, kTypeTitle.Left, kTypeTitle.Width, QStringLiteral("calcTypeDetTitle"), taCenter);
  QRDBText3 = AddField(DetailBand1, kLength.Left, kLength.Width, QStringLiteral("Length"), taRightJustify);
  QRDBText4 = AddField(DetailBand1, kCount.Left, kCount.Width, QStringLiteral("Count"), taRightJustify);
  QRDBText5 = AddField(DetailBand1, kIdenticals.Left, kIdenticals.Width, QStringLiteral("Identicals"), taRightJustify);
  QRExpr1 = DetailBand1->Add<TQRExpr>();
  QRExpr1->SetAutoSize(false);
  QRExpr1->SetTransparent(true);
  QRExpr1->SetFont(BaseFont());
  QRExpr1->SetAlignment(taRightJustify);
  QRExpr1->SetFigure(true);
  QRExpr1->SetBounds(kPieces.Left, 3, kPieces.Width, kLineHeight);
  TDmAnal* rows = FRows;
  // Pieces is count times identicals, each counted as 1 when zero or less; count 0 with identicals
  // 3 gives 3. The lambda captures the rows pointer, not this.
  QRExpr1->Expression = [rows]() -> QVariant {
    const int count = rows->fDrQuSuAnaCount->AsInteger();
    const int identicals = rows->fDrQuSuAnaIdenticals->AsInteger();
    return (count > 0 ? count : 1) * (identicals > 0 ? identicals : 1);
  };
}

// Runs only once, however often Prepare is called. Rows without a DrawingId are skipped here; they
// print bold as text rows.
void TBarTableReport::FormShow() {
  if (FShown) return;
  FShown = true;
  TEnhTable* t = FRows->fDrQuSuAna;
  for (t->First(); !t->Eof(); t->Next()) {
    if (FRows->fDrQuSuAnaDrawingId->IsNull()) continue;
    NoteRow();
    FImages->CheckRowDrawing();
  }
  BuildColumns();
  PlaceToWidth();
  ApplyLineColor();
}

TReportDocumentPtr TBarTableReport::Prepare() {
  FormShow();
  PrintAnal->Prepare();
  return PrintAnal->Document();
}

// Texts collects every text the column must hold: each value as shown and, after each non-null
// value, the running sum, so that ColumnNeed also makes room for the widest total. A null value
// adds its text but leaves the sum alone.
void TBarTableReport::TColumnFigures::Add(TField* Value) {
  Texts << Value->DisplayText();
  if (Value->IsNull()) return;
  AddToSum(Sum, Value->AsFloat());
  Texts << SumText(Sum);
}

// Measured at kReadableSize rather than at the base font size, so widths are the least that keeps
// a figure readable.
double TBarTableReport::ReadableWidth(const QString& Text, bool Bold) const {
  TPageFont font = PageFontOf(BaseFont());
  font.Size = kReadableSize;
  font.Bold = Bold;
  return TextWidth(font, Text);
}

double TBarTableReport::ColumnNeed(const QStringList& Texts) const {
  double need = 0;
  for (const QString& text : Texts) need = qMax(need, ReadableWidth(text));
  // Texts measuring 20 and 31 need 33.
  return need + kCellInset;
}

// The width each of Count columns needs to hold a spanning text of Width together: the inset is
// added once and a gap of 4 is taken off each column. A caption 93 wide over 2 columns needs (93 +
// 7) / 2 - 4 = 46 each; a Count of 0 is treated as 1.
double TBarTableReport::SpanNeed(double Width, int Count) { return (Width + kGroupInset) / qMax(1, Count) - 4; }

// Widens the fitted width to Need; if the result no longer fits the band, 0 is returned instead.
int TBarTableReport::ReadableColumnWidth(double X, int Count, double Need) const {
  const int w = qMax(FittedColumnWidth(X, Count), int(std::ceil(Need)));
  return w <= FittingColumnWidth(X, Count) ? w : 0;
}

// Columns are indices into Groups, and each run of equal values is a group kept together where
// possible. A group joins the current pass if the pass still fits with it. Otherwise, if the group
// fits alone, it starts a new pass. Otherwise its columns are added one at a time, starting a new
// pass whenever one does not fit; a column is placed even when Fits rejects it alone.
std::vector<TBarTableReport::TPassColumns> TBarTableReport::SplitPasses(
    const std::vector<int>& Groups, const std::function<bool(const TPassColumns&)>& Fits) {
  const auto split = [&] {
    std::vector<TPassColumns> passes;
    TPassColumns current;
    const auto joined = [&](const TPassColumns& more) {
      TPassColumns columns = current;
      columns.insert(columns.end(), more.begin(), more.end());
      return columns;
    };
    for (size_t i = 0; i < Groups.size();) {
      TPassColumns group;
      // Groups {1, 1, 2} give the groups {0, 1} and {2}.
      for (const int g = Groups[i]; i < Groups.size() && Groups[i] == g; ++i) group.push_back(int(i));
      if (Fits(joined(group))) {
        current = joined(group);
      } else if (!current.empty() && Fits(group)) {
        passes.push_back(current);
        current = group;
      } else {
        for (const int column : group) {
          if (current.empty() || Fits(joined({column}))) {
            current = joined({column});
          } else {
            passes.push_back(current);
            current = {column};
          }
        }
      }
    }
    if (!current.empty()) passes.push_back(current);
    return passes;
  };
  std::vector<TPassColumns> passes = split();
  TQRPage& page = PrintAnal->Page();
  // A portrait page that needs several passes is switched to landscape and split once more;
  // landscape is kept even if several passes remain.
  if (page.Orientation() == TQROrientation::poPortrait && passes.size() > 1) {
    page.SetOrientation(TQROrientation::poLandscape);
    passes = split();
  }
  return passes;
}

std::vector<TQRBand*> TBarTableReport::Bands() const {
  std::vector<TQRBand*> bands;
  for (TQRBand* b : {TitleBand1, ColumnHeaderBand1, DetailBand1, PageFooterBand1, SummaryBand1})
    for (TQRBand* c = b; c; c = c->ChildBand()) bands.push_back(c);
  return bands;
}

// The elements that Build(p) adds to any band are found by comparing every band's elements before
// and after the call. ShowPass enables them only in pass p, while elements that existed before
// show in every pass.
void TBarTableReport::BuildPasses(int Count, const std::function<void(int Pass)>& Build) {
  FPassElements.assign(size_t(qMax(0, Count)), {});
  for (int p = 0; p < Count; ++p) {
    std::set<TQRPrintable*> before;
    for (TQRBand* band : Bands())
      for (TQRPrintable* e : band->Elements()) before.insert(e);
    Build(p);
    for (TQRBand* band : Bands())
      for (TQRPrintable* e : band->Elements())
        if (!before.count(e)) FPassElements[size_t(p)].push_back(e);
  }
  PrintAnal->SetPassCount(Count);
}

void TBarTableReport::ShowPass(int Pass) {
  for (size_t p = 0; p < FPassElements.size(); ++p)
    for (TQRPrintable* e : FPassElements[p]) e->SetEnabled(int(p) == Pass);
}

// The width of each of Count equal columns from X to the band's right edge, less 4 each; a band
// 760 wide from X 560 with 4 columns gives 46.
int TBarTableReport::FittingColumnWidth(double X, int Count) const {
  return int((PrintAnal->BandWidth() - X) / qMax(1, Count)) - 4;
}

// The designed width is used while it fits; otherwise the fitting width, never below 8.
int TBarTableReport::FittedColumnWidth(double X, int Count) const {
  const int designed = TenthsToReportPixels(FOptions.ColumnWidth);
  if (Count <= 0) return designed;
  // Columns that would run off the paper are narrowed to fit; each figure
  // then shrinks as far as its own cell needs.
  const int fitting = FittingColumnWidth(X, Count);
  return fitting < designed ? qMax(8, fitting) : designed;
}

void TBarTableReport::ApplyLineColor() {
  for (TQRBand* c : Bands()) {
    // Each band gets side lines, so the table's outer edges run down the page.
    c->Frame().DrawLeft = c->Frame().DrawRight = true;
    c->Frame().Color = FLineColor;
    for (TQRPrintable* e : c->Elements()) {
      e->Frame().Color = FLineColor;
      if (auto* r = qobject_cast<TQRShape*>(e)) r->SetPenColor(FLineColor);
    }
  }
}

// A sum adds the rows' values as they are; it is rounded only where it shows,
// so that rows with more decimals than they show add up right.
QString TBarTableReport::SumText(const std::optional<double>& Sum) {
  return Sum ? Format(QStringLiteral("%.2n"), {RoundRowValue(*Sum)}) : QString();
}

// An empty sum starts from 0 at the first value, so a column of only nulls keeps no sum, and
// SumText then shows nothing.
void TBarTableReport::AddToSum(std::optional<double>& Sum, double Value) { Sum = Sum.value_or(0) + Value; }

// The same controls serve every row, so sizes are reset to their base values first. The row's
// height is then the largest of the image's height, the description lines and kDetailHeight.
void TBarTableReport::DetailBand1BeforePrint(bool& PrintBand) {
  PrintBand = true;
  TDmAnal* r = FRows;
  const bool bar = !r->fDrQuSuAnaDrawingId->IsNull();
  QRImage->SetBounds(kShape.Left, 0, kShape.Width, kMinImageHeight);
  QRLblAA->SetTop(0);
  QRLblAA->SetCaption(QString::number(RowCounter));
  DetailBand1->SetHeight(kDetailHeight);

  // Each row's shape is drawn as the row first prints, so that the first
  // page does not wait for the shapes of the whole sheet.
  if (bar) FImages->RenderRowImage();
  // Image may be null; then only the text lines and kDetailHeight set the row's height.
  const TRowImage* image = FImages->Image(r->fDrQuSuAnaAnalId->AsInteger());
  ShowRowImage(QRImage, image);
  QRImage->SetHeight(PlacedImageHeight(image, FOptions.VariableHeight, FOptions.DrawingHeight, QRImage->Width()));

  QFont font = BaseFont();
  font.setBold(!bar);
  QRLDescr->SetFont(font);
  QStringList lines = BreakText(PageFontOf(font), r->fDrQuSuAnaDescription->AsString(), kDescr.Width);
  // An empty description still takes one line.
  if (lines.isEmpty()) lines << QString();
  const QString formula = r->fDrQuSuAnaFormulaCount->AsString();
  // With PrintCalc, a non-empty count formula follows the description in parentheses as one more
  // line.
  if (FOptions.PrintCalc && !formula.isEmpty()) lines << u'(' + formula + u')';
  QRLDescr->SetLines(lines);
  QRLDescr->SetHeight(kLineHeight * lines.size());

  double h = qMax<double>(image ? QRImage->Height() : 0, kDetailHeight);
  h = qMax(h, kLineHeight * lines.size());
  DetailBand1->SetHeight(h);
  // Single-line values sit at half the height less 7, so a row 40 high puts them at 13.
  const double middle = RoundHalfEven(h / 2) - 7;
  for (TQRPrintable* e : DetailBand1->Elements()) {
    if (qobject_cast<TQRShape*>(e)) {
      e->SetTop(0);
      e->SetHeight(h);
    } else if (e == QRImage) {
      e->SetTop(0);
    } else {
      e->SetTop(middle);
    }
  }
  QRLDescr->SetTop(RoundHalfEven((h - kLineHeight * lines.size()) / 2));
  // The pieces product shows only on rows that have a drawing.
  QRExpr1->SetEnabled(bar);
  // The shape keeps its own proportions inside the room the column gives it,
  // clear of the lines between the rows (half a line reaches into the band
  // at its top and at its bottom), so that neither its lines nor its values
  // are pulled out of shape or drawn over the table's lines.
  if (image) {
    // The room is the image's current bounds intersected with the shape column, less
    // kRowLineClearance at top and bottom; FittedImageBox places the image's own size inside it.
    const QRectF room = QRImage->Bounds().intersected(QRectF(kShape.Left, kRowLineClearance, kShape.Width,
                                                             h - 2 * kRowLineClearance));
    const QRectF fitted = FittedImageBox(room, QSizeF(image->Size));
    QRImage->SetBounds(fitted.left(), fitted.top(), fitted.width(), fitted.height());
  }
}
