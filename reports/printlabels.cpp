/*
 * Builds the label report: one page per row of the sheet that has a drawing and a rendered image.
 * The constructor opens the sheet's rows and lays out header bands for the ΚΥΡΙΟΣ and ΕΡΓΟ texts
 * and the title, and a detail band of description, shape and values. Before printing,
 * RenderRowImages lists the rows; OnNeedData walks that list by locating each row,
 * DetailBand1BeforePrint sizes the description, shape and band for it, and AfterPrint breaks the
 * page after each label.
 */
#include "reports/printlabels.h"

#include <cmath>

#include "platform/classes/classtypes.h"
#include "platform/core/format.h"
#include "platform/db/dataset.h"
#include "platform/report/textmetrics.h"
#include "takeoff/dmanal.h"
#include "takeoff/dmkeimena.h"

namespace {

// The least height of a description line, and the step between the stacked values.
constexpr double kLine = 14;
constexpr double kValueLine = 16;
// The narrowest value column.
constexpr double kMinValueWidth = 90;

QFont ValueFont(bool bold = false) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(9);
  f.setBold(bold);
  return f;
}

}  // namespace

TFrmPrintLabels::TFrmPrintLabels(QObject* Owner, TDataSet* SheetDataSet, const TLabelsPrintOptions& Options)
    : QObject(Owner), FSheet(SheetDataSet), FOptions(Options) {
  // The rows must be open before LayoutReport, which binds its fields to their table.
  FQsId = FSheet->FieldByName(QStringLiteral("QsId"))->AsInteger();
  QRPrintLabel = new TQuickRep(this);
  QRPrintLabel->SetReportTitle(QStringLiteral("Εκτύπωση Labels"));
  QRPrintLabel->SetFont(ValueFont());
  QRPrintLabel->SetPrintIfEmpty(false);
  OpenRows();
  RowsRemain = true;
  LayoutReport();
}

TFrmPrintLabels::~TFrmPrintLabels() = default;

// The index is chosen while the table is closed, then the range keeps only the sheet's rows.
void TFrmPrintLabels::OpenRows() {
  FRows = CreateComponent<TDmAnal>(this, FQsId);
  TEnhTable* t = FRows->fDrQuSuAna;
  t->Close();
  if (!FOptions.RowIndexName.isEmpty()) t->SetIndexName(FOptions.RowIndexName);
  t->SetRange({FQsId}, {FQsId});
  t->Open();
  FImages = std::make_unique<TRowImages>(FRows);
}

// Off clears the value; otherwise a non-empty unit follows after a space, so 12.5 with unit m
// prints "12.5 m".
void TFrmPrintLabels::WithUnit(TQRCustomLabel* Element, bool On, const QString& Unit) {
  Element->OnPrint = [On, Unit](QObject*, QString& value) {
    if (!On)
      value.clear();
    else if (!Unit.isEmpty())
      value += u' ' + Unit;
  };
}

void TFrmPrintLabels::LayoutReport() {
  const TLabelsOptions& o = FOptions.Options;
  TQRPage& page = QRPrintLabel->Page();
  page.SetOrientation(o.Orientation == 1 ? TQROrientation::poLandscape : TQROrientation::poPortrait);
  // This size stands when the paper is neither user-defined nor a known name.
  page.SetPaperWidth(1250);
  page.SetPaperLength(1000);
  TQRPaperSize paper;
  if (o.Paper == kUserPaper) {
    const bool turned = o.Orientation == 1;
    page.SetPaperWidth(turned ? o.PaperLength : o.PaperWidth);
    page.SetPaperLength(turned ? o.PaperWidth : o.PaperLength);
  } else if (PaperSizeFromName(o.Paper, paper)) {
    page.SetPaperSize(paper);
  }
  page.SetTopMargin(o.TopMargin);
  page.SetBottomMargin(o.BottomMargin);
  page.SetLeftMargin(o.LeftMargin);
  page.SetRightMargin(o.RightMargin);
  const double bandWidth = QRPrintLabel->BandWidth();

  double descrWidth = TenthsToReportPixels(o.DescrWidth);
  double imageWidth = TenthsToReportPixels(o.ShapeWidth);
  // Room for the 26-wide number at the left when it shows.
  const double descrLeft = o.AA ? 30 : 1;
  // On a label too small for the chosen widths the shape and the description
  // narrow so that the values keep their room on the paper.
  const double room = bandWidth - kMinValueWidth - 10;
  // With a band of 300, room is 200; shape 250 and description 150 + 30 want 250, so a scale of
  // 0.8 gives shape 200 and description floor(144) - 30 = 114.
  const double wanted = qMax(imageWidth, descrWidth + descrLeft);
  if (wanted > room && room > descrLeft) {
    const double scale = room / wanted;
    imageWidth = std::floor(imageWidth * scale);
    descrWidth = std::floor((descrWidth + descrLeft) * scale) - descrLeft;
  }
  // The values start 10 right of the wider of shape and description.
  ValueLeft = int(qMax(imageWidth, descrWidth + descrLeft));

  PageHeaderBand1 = QRPrintLabel->AddBand(rbPageHeader);
  PageHeaderBand1->SetHeight(2);
  PageHeaderBand1->SetEnabled(o.Kyrios || o.Ergo);
  // Header bands print only while labels remain, so the page break after the last label does not
  // open a page of headers alone.
  PageHeaderBand1->BeforePrint = [this](QObject*, bool& print) { print = RowsRemain; };
  qmemKyrios = PageHeaderBand1->Add<TQRRichText>();
  qmemKyrios->SetBounds(0, 0, bandWidth, 2);
  qmemKyrios->SetDocument(FOptions.reKyrios);
  qmemKyrios->SetFont(o.KyrFont.Font());
  qmemKyrios->SetFontColor(o.KyrFont.TextColor());
  qmemKyrios->SetAutoStretch(true);
  qmemKyrios->SetEnabled(o.Kyrios);

  ChildBand2 = PageHeaderBand1->AddChild();
  ChildBand2->SetHeight(2);
  ChildBand2->SetEnabled(o.Ergo);
  qmemErgo = ChildBand2->Add<TQRRichText>();
  const double ergoWidth = TenthsToReportPixels(o.ErgoWidth);
  // ΕΡΓΟ aims to end 70 right of the values' edge, kept within the band: ValueLeft 200 and width
  // 150 give a left of 120.
  const double ergoLeft = qBound(0.0, ValueLeft - ergoWidth + 70, bandWidth - 40);
  qmemErgo->SetBounds(ergoLeft, 0, qMin(ergoWidth, bandWidth - ergoLeft), 2);
  qmemErgo->SetDocument(FOptions.reErgo);
  qmemErgo->SetFont(o.ErgFont.Font());
  qmemErgo->SetFontColor(o.ErgFont.TextColor());
  qmemErgo->SetAutoStretch(true);
  ChildBand2->BeforePrint = [this](QObject*, bool& print) { print = RowsRemain; };

  ChildBand4 = ChildBand2->AddChild();
  ChildBand4->SetHeight(6);
  ChildBand4->SetEnabled(o.Title);
  QmemTitle = ChildBand4->Add<TQRMemo>();
  QmemTitle->SetTransparent(true);
  QmemTitle->SetAutoStretch(true);
  QmemTitle->SetFont(o.TitleFont.Font());
  QmemTitle->SetFontColor(o.TitleFont.TextColor());
  QmemTitle->SetBounds(0, 2, qMin(bandWidth, ValueLeft + 70.0), 2);
  QmemTitle->SetAlignment(o.CenterTitle ? taCenter : taLeftJustify);
  QStringList title = TDmKeimena::LinesOfText(FSheet->FieldByName(QStringLiteral("PrnTitle"))->AsString());
  if (!title.isEmpty() && title.last().isEmpty()) title.removeLast();
  QmemTitle->SetLines(title);
  ChildBand4->BeforePrint = [this](QObject*, bool& print) { print = RowsRemain; };

  DetailBand1 = QRPrintLabel->AddBand(rbDetail);
  DetailBand1->SetHeight(20);
  TEnhTable* rows = FRows->fDrQuSuAna;
  auto field = [&](const QString& name, double left, double top, double width, TAlignment align, bool bold = false) {
    auto* t = DetailBand1->Add<TQRDBText>();
    t->SetAutoSize(false);
    t->SetTransparent(true);
    t->SetFont(ValueFont(bold));
    t->SetAlignment(align);
    t->SetBounds(left, top, width, kValueLine);
    t->SetDataSet(rows);
    t->SetDataField(name);
    t->SetFigure(true);
    return t;
  };
  QRDBText8 = field(QStringLiteral("Id"), 0, 0, 26, taLeftJustify, true);
  WithUnit(QRDBText8, o.AA, QString());
  QRLDescr = DetailBand1->Add<TQRMemo>();
  QRLDescr->SetTransparent(true);
  QRLDescr->SetFont(o.DescrFont.Font());
  QRLDescr->SetFontColor(o.DescrFont.TextColor());
  QRLDescr->SetBounds(descrLeft, 0, descrWidth, kLine);
  QRLDescr->SetEnabled(o.Descr);
  // On a narrow label a word is never broken: one too long for the line is
  // drawn smaller.
  QRLDescr->SetShrinkWords(true);
  QRImage = DetailBand1->Add<TQRImage>();
  // The shape starts below one line; DetailBand1BeforePrint moves it below each row's description.
  QRImage->SetBounds(0, kLine, imageWidth, kMinImageHeight);
  QRImage->SetStretch(true);

  const double x = ValueLeft + 10;
  const double valueWidth = qMax(kMinValueWidth, bandWidth - x);
  // Values stack 16 apart: type at 0, length 16, pieces 32, total length 48, weight per metre 64,
  // then the total weight's caption at 84 and its value at 100.
  QRDBText2 = field(QStringLiteral("calcTypeDetTitle"), x, 0, valueWidth, taLeftJustify, true);
  WithUnit(QRDBText2, o.Type, QString());
  QRDBText3 = field(QStringLiteral("Length"), x, kValueLine, valueWidth, taLeftJustify);
  WithUnit(QRDBText3, o.Length, o.Units[0]);
  QRExpr1 = DetailBand1->Add<TQRExpr>();
  QRExpr1->SetAutoSize(false);
  QRExpr1->SetTransparent(true);
  QRExpr1->SetFont(ValueFont());
  QRExpr1->SetFigure(true);
  QRExpr1->SetBounds(x, 2 * kValueLine, valueWidth, kValueLine);
  TDmAnal* dm = FRows;
  // Pieces = identicals × count, each taken as 1 when 0 or less: 0 and 4 give 4, 3 and 5 give 15.
  QRExpr1->Expression = [dm]() -> QVariant {
    const int count = dm->fDrQuSuAnaCount->AsInteger();
    const int identicals = dm->fDrQuSuAnaIdenticals->AsInteger();
    return (identicals > 0 ? identicals : 1) * (count > 0 ? count : 1);
  };
  WithUnit(QRExpr1, o.Items, o.Units[2]);
  QRDBText7 = field(QStringLiteral("TotalLength"), x, 3 * kValueLine, valueWidth, taLeftJustify);
  WithUnit(QRDBText7, o.LengthTot, o.Units[4]);
  QRLabel17 = DetailBand1->Add<TQRLabel>();
  QRLabel17->SetAutoSize(false);
  QRLabel17->SetTransparent(true);
  QRLabel17->SetFont(ValueFont());
  QRLabel17->SetFigure(true);
  QRLabel17->SetBounds(x, 4 * kValueLine, valueWidth, kValueLine);
  QRLabel17->OnPrint = [dm, on = o.WperM, unit = o.Units[3]](QObject*, QString& value) {
    value.clear();
    if (!on) return;
    if (const auto w = dm->TypeDetWeight(dm->fDrQuSuAnaType->Value(), dm->fDrQuSuAnaThickness->Value()))
      value = Format(QStringLiteral("%.3n"), {*w}) + u' ' + unit;
  };
  QRLabel18 = DetailBand1->Add<TQRLabel>();
  QRLabel18->SetAutoSize(false);
  QRLabel18->SetTransparent(true);
  QRLabel18->SetFont(ValueFont(true));
  // The total weight stands at ValueLeft, left of the other values.
  QRLabel18->SetBounds(ValueLeft, 5 * kValueLine + 4, 70, kValueLine);
  QRLabel18->SetCaption(QStringLiteral("Συν.Βάρος"));
  QRLabel18->SetEnabled(o.WTotal);
  QRDBText4 = field(QStringLiteral("TotalWeight"), ValueLeft, 6 * kValueLine + 4, bandWidth - ValueLeft, taLeftJustify,
                    true);
  WithUnit(QRDBText4, o.WTotal, o.Units[1]);

  DetailBand1->BeforePrint = [this](QObject*, bool& print) {
    print = true;
    DetailBand1BeforePrint();
  };
  DetailBand1->AfterPrint = [this](QObject*, bool printed) {
    // NextLabel has already advanced FNext, so FNext at the end means this was the last label.
    if (FNext >= FLabelRows.size()) RowsRemain = false;
    if (printed) QRPrintLabel->NewPage();
  };
  // Images render only on the first prepare; each prepare restarts at the first label, and no
  // labels means no headers.
  QRPrintLabel->BeforePrint = [this](QObject*, bool&) {
    RenderRowImages();
    FNext = 0;
    RowsRemain = !FLabelRows.empty();
  };
  QRPrintLabel->OnNeedData = [this](QObject*, bool& more) { NextLabel(more); };
}

// Walks the whole table, leaving the cursor moved; NextLabel locates each row again. Rows without
// a drawing or without a rendered image get no label.
void TFrmPrintLabels::RenderRowImages() {
  if (FRendered) return;
  FRendered = true;
  TEnhTable* t = FRows->fDrQuSuAna;
  for (t->First(); !t->Eof(); t->Next()) {
    if (FRows->fDrQuSuAnaDrawingId->IsNull()) continue;
    FImages->RenderRowImage();
    const int analId = FRows->fDrQuSuAnaAnalId->AsInteger();
    if (FImages->Image(analId)) FLabelRows.push_back(analId);
  }
}

void TFrmPrintLabels::NextLabel(bool& MoreData) {
  // A row that can no longer be located ends the labels too.
  MoreData = FNext < FLabelRows.size() &&
             FRows->fDrQuSuAna->Locate(QStringLiteral("AnalId"), FLabelRows[FNext]);
  if (MoreData) ++FNext;
}

void TFrmPrintLabels::DetailBand1BeforePrint() {
  const TLabelsOptions& o = FOptions.Options;
  const TRowImage* image = FImages->Image(FRows->fDrQuSuAnaAnalId->AsInteger());
  ShowRowImage(QRImage, image);
  // The shape keeps its aspect at the set width: width 200 and an image of 400 by 300 give 150.
  if (image && image->Size.width() > 0)
    QRImage->SetHeight(int(QRImage->Width() * image->Size.height() / image->Size.width()));
  QRImage->SetEnabled(image && o.Shape);

  QString text = FRows->fDrQuSuAnaDescription->AsString();
  const QString formula = FRows->fDrQuSuAnaFormulaCount->AsString();
  // The count formula follows the description on a line of its own, in brackets.
  if (o.PrintCalc && !formula.isEmpty()) text += QStringLiteral("\n(") + formula + u')';
  QStringList lines;
  if (o.Descr)
    for (const TFittedLine& l : BreakWords(PageFontOf(QRLDescr->Font()), text, QRLDescr->Width())) lines << l.Text;
  QRLDescr->SetLines(lines);
  // Lines of at least 14 pixels, more in a larger font.
  const double line = qMax(kLine, LineHeight(PageFontOf(QRLDescr->Font())));
  QRLDescr->SetTop(0);
  // At least 1 high when there are no lines; the shape sits 2 below the last line: three lines of
  // 14 put it at 44.
  QRLDescr->SetHeight(qMax(1.0, line * lines.size()));
  QRImage->SetTop(line * lines.size() + 2);
  // A hidden shape adds no height, so the band reaches at least the total weight's bottom at 116,
  // plus 4.
  const double imageBottom = QRImage->Enabled() ? QRImage->Top() + QRImage->Height() : QRImage->Top();
  DetailBand1->SetHeight(qMax(imageBottom, QRDBText4->Top() + kValueLine) + 4);
}

TReportDocumentPtr TFrmPrintLabels::Prepare() {
  QRPrintLabel->Prepare();
  return QRPrintLabel->Document();
}

TReportDocumentPtr PrepareLabels(TDataSet* SheetDataSet, const TLabelsPrintOptions& Options) {
  TFrmPrintLabels form(nullptr, SheetDataSet, Options);
  return form.Prepare();
}
