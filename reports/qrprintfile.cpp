/*
 * Prints a summary print file as a report. The constructor reads and decodes the file's lines and
 * builds the bands. OnNeedData hands out one line per detail record, and the band events either
 * obey a control line or print the text. Strips are planned once per run, after the first column
 * header band, when the band's width is known: CutsOf marks where a cut would split a figure or
 * follow a rule, PlanStrips picks each strip's end, and NeedData slices every text line to the
 * current strip, rereading the file from a new page for each further strip. The footer counts
 * pages within a strip from the NewStrip flag that NeedData raises.
 */
#include "reports/qrprintfile.h"

#include <QFile>
#include <initializer_list>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/report/textmetrics.h"
#include "takeoff/prnparams.h"

namespace {

constexpr double kHeaderTitlesHeight = 15;
constexpr double kDetailHeight = 16;
constexpr double kFooterHeight = 16;
constexpr double kIconHeight = 10;

// What cutting the text lines between two characters would do.
struct TCut {
  bool Figure = false;  // splits a figure (a run of characters with a digit)
  bool Rule = false;    // follows a column rule "|"
};

// The cuts after 1, 2, ... characters of the lines (index: characters
// before the cut).
std::vector<TCut> CutsOf(const QStringList& Lines, int Longest) {
  // One entry for every cut from 0 to Longest characters, so cuts[b] is valid for any b a strip
  // can end on; the cuts of lines shorter than b stay unmarked.
  std::vector<TCut> cuts(size_t(qMax(Longest, 0)) + 1);
  const auto blank = [](QChar c) { return c.isSpace(); };
  for (const QString& line : Lines) {
    // Only text lines are cut to strips; control lines are obeyed whole, so they constrain no cut.
    if (ClassifyPrintLine(line) != TPrintLineKind::Text) continue;
    // The figure runs: between blanks and rules, holding a digit.
    std::vector<bool> inFigure(size_t(line.size()), false);
    for (qsizetype i = 0; i < line.size();) {
      if (blank(line[i]) || line[i] == u'|') {
        ++i;
        continue;
      }
      qsizetype j = i;
      bool digit = false;
      // A run ends at a blank, a rule or the line's end, and one digit anywhere makes the whole
      // run a figure, e.g. "-37,098" together with its sign, while a word without digits stays
      // free to cut.
      for (; j < line.size() && !blank(line[j]) && line[j] != u'|'; ++j) digit = digit || line[j].isDigit();
      for (qsizetype k = i; k < j; ++k) inFigure[size_t(k)] = digit;
      i = j;
    }
    // The cut after a line's last character needs no mark, since nothing of that line follows it.
    for (qsizetype b = 1; b < line.size(); ++b) {
      TCut& cut = cuts[size_t(b)];
      if (line[b - 1] == u'|') cut.Rule = true;
      // Blanks and rules end a figure run, so both sides in one means a split.
      if (inFigure[size_t(b - 1)] && inFigure[size_t(b)]) cut.Figure = true;
    }
  }
  return cuts;
}

}  // namespace

TQRPrintFile::TQRPrintFile(const QString& FileName, std::span<const int, kPrintParamCount> PrintParams,
                           TDataSet* IconDataSet, QObject* Owner)
    : TQuickRep(Owner), FFileName(FileName), FIconDataSet(IconDataSet) {
  std::copy(PrintParams.begin(), PrintParams.end(), FParams.begin());
  SetReportTitle(QStringLiteral("Αναλυτική Εκτύπωση Pimbolet"));
  SetPrintIfEmpty(false);
  QFont font(QStringLiteral("Courier New"));
  font.setPointSize(10);
  SetFont(font);

  QRHeaderTitlesBand = AddBand(rbPageHeader);
  QRHeaderTitlesBand->SetHeight(kHeaderTitlesHeight);
  HeaderTitles = QRHeaderTitlesBand->Add<TQRMemo>();
  HeaderTitles->SetBounds(0, 0, BandWidth(), kHeaderTitlesHeight);
  HeaderTitles->SetAutoStretch(true);
  HeaderTitles->SetTransparent(true);
  ColumnHeaderBand1 = AddBand(rbColumnHeader);
  ColumnHeaderBand1->SetHeight(20);
  // Before every line of the file that prints, the icon dataset's picture;
  // without an icon dataset the band takes no room (QRSubDetailBeforePrint).
  QRSubDetail = AddBand(rbSubDetail);
  QRSubDetail->SetHeight(kIconHeight);
  QRSubDetail->SetPrintIfEmpty(true);
  QRDBImage = QRSubDetail->Add<TQRDBImage>();
  QRDBImage->SetBounds(0, 0, kIconHeight, kIconHeight);
  QRDBImage->SetStretch(true);
  if (IconDataSet) {
    QRDBImage->SetDataSet(IconDataSet);
    QRDBImage->SetDataField(QStringLiteral("ICON"));
  }
  DetailBand = AddBand(rbDetail);
  DetailBand->SetHeight(kDetailHeight);
  lblLine = DetailBand->Add<TQRLabel>();
  lblLine->SetTransparent(true);
  PageFooterBand = AddBand(rbPageFooter);
  PageFooterBand->SetHeight(kFooterHeight);
  QRLabel1 = PageFooterBand->Add<TQRLabel>();
  QRLabel1->SetTransparent(true);
  QRLabel1->SetAlignment(taCenter);

  BeforePrint = [this](QObject* s, bool& p) { QRPrintFileBeforePrint(s, p); };
  OnNeedData = [this](QObject* s, bool& m) { QRPrintFileNeedData(s, m); };
  QRHeaderTitlesBand->BeforePrint = [this](QObject* s, bool& p) { QRHeaderTitlesBandBeforePrint(s, p); };
  ColumnHeaderBand1->BeforePrint = [this](QObject* s, bool& p) { ColumnHeaderBand1BeforePrint(s, p); };
  ColumnHeaderBand1->AfterPrint = [this](QObject* s, bool p) { ColumnHeaderBand1AfterPrint(s, p); };
  QRSubDetail->BeforePrint = [this](QObject* s, bool& p) { QRSubDetailBeforePrint(s, p); };
  QRSubDetail->AfterPrint = [this](QObject* s, bool p) { QRSubDetailAfterPrint(s, p); };
  DetailBand->BeforePrint = [this](QObject* s, bool& p) { DetailBandBeforePrint(s, p); };
  PageFooterBand->AfterPrint = [this](QObject* s, bool p) { PageFooterBandAfterPrint(s, p); };
  QRLabel1->OnPrint = [this](QObject* s, QString& v) { QRLabel1Print(s, v); };

  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
  FLines = DecodePrintLines(bytes);
  // FLongestLine, in characters, is the width PlanStrips splits; it is measured once, when the
  // file is read.
  for (const QString& line : FLines) FLongestLine = qMax(FLongestLine, int(line.size()));

  const auto& params = FParams;
  // A nonzero print value chooses landscape, and likewise A3.
  Page().SetOrientation(params[ppOrientation] != 0 ? TQROrientation::poLandscape : TQROrientation::poPortrait);
  Page().SetPaperSize(params[ppPageSize] != 0 ? TQRPaperSize::A3 : TQRPaperSize::A4);
  Page().SetTopMargin(100);
  Page().SetRightMargin(0);
  // The margins' print values are scaled by 10, the scale on which the top margin of 100 is the 10
  // mm given in the class comment.
  Page().SetLeftMargin(params[ppLeftMargin] * 10.0);
  Page().SetBottomMargin(params[ppBottomMargin] * 10.0);
  HeaderTitles->SetWidth(BandWidth());
  QRLabel1->SetBounds(0, 0, BandWidth(), kFooterHeight);
}

TQRPrintFile::~TQRPrintFile() = default;

void TQRPrintFile::OpenPrintFile() {
  FNextLine = 0;
  // Runs at the start of each run and of every further strip, so each strip collects its own slice
  // of the title block; the title band gets height 0 for the strip's first page, and
  // PageFooterBandAfterPrint gives it back.
  HeaderTitles->Lines().clear();
  TitleLines.clear();
  QRHeaderTitlesBand->SetHeight(0);
}

// Resets all run state so a later run starts over; StripsPending makes the next
// ColumnHeaderBand1AfterPrint measure the page and plan the strips again.
void TQRPrintFile::QRPrintFileBeforePrint(QObject*, bool& PrintReport) {
  QRHeaderTitlesBand->SetHeight(0);
  OpenPrintFile();
  SetLabelFont(Font());
  DetailBand->SetHeight(kDetailHeight);
  TitlesOn = false;
  FStripChars = 0;
  FStripCount = 0;
  FStripStarts.clear();
  StripFirstPage = 1;
  NewStrip = false;
  LabelStrip = 1;
  CurrentStrip = 0;
  StripStart = 1;
  StripsPending = true;
  PrintReport = true;
}

// The band takes no room; its AfterPrint is where the strips are measured.
void TQRPrintFile::ColumnHeaderBand1BeforePrint(QObject*, bool&) { ColumnHeaderBand1->SetHeight(0); }

void TQRPrintFile::ColumnHeaderBand1AfterPrint(QObject*, bool) {
  if (!StripsPending) return;
  // The strip is as many characters of the grid's font as the band holds.
  FStripChars = 0;
  TPageFont font = PageFontOf(lblLine->Font());
  font.Size = FParams[ppFontSize];
  font.Bold = false;
  const double width = DetailBand->Width();
  // Finds the first count of 'Q's, from 10 up, wider than the band and keeps one less: if 95 fit
  // and 96 do not, FStripChars is 95. If even 1000 fit, FStripChars stays 0 and CurrentStrip stays
  // 0, so every line prints whole.
  for (int i = 10; i <= 1000; ++i) {
    if (TextWidth(font, QString(i, u'Q')) > width) {
      FStripChars = i - 1;
      PlanStrips();
      CurrentStrip = 1;
      break;
    }
  }
  StripsPending = false;
}

void TQRPrintFile::PlanStrips() {
  const std::vector<TCut> cuts = CutsOf(FLines, FLongestLine);
  FStripStarts = {1};
  // Each pass ends one strip at the best cut within FStripChars characters of its start. For
  // example, 250-character lines, 100 characters per strip and rule cuts at 95 and 190 give starts
  // {1, 96, 191, 251}, which is three strips.
  for (int start = 0; start < FLongestLine;) {
    const int widest = start + FStripChars;
    int end = widest;
    if (widest < FLongestLine) {
      // The widest strip that ends after a column rule with no figure split
      // (a word of a heading may be); else on a blank before a figure; else
      // the page's full width.
      const auto last = [&](auto good) {
        // Searches downward from the widest cut, so the strip is as wide as the rule allows; b
        // never reaches start, so 0 means no cut qualifies.
        for (int b = widest; b > start; --b)
          if (good(cuts[size_t(b)])) return b;
        return 0;
      };
      // First a cut after a rule that splits no figure, then any cut that splits no figure; when
      // neither exists, end stays at widest.
      for (const auto& good : std::initializer_list<bool (*)(const TCut&)>{
               [](const TCut& c) { return c.Rule && !c.Figure; }, [](const TCut& c) { return !c.Figure; }})
        if (const int b = last(good)) {
          end = b;
          break;
        }
    }
    start = qMin(end, FLongestLine);
    FStripStarts << start + 1;
  }
  // FStripStarts holds one entry more than there are strips.
  FStripCount = int(FStripStarts.size()) - 1;
}

void TQRPrintFile::QRPrintFileNeedData(QObject*, bool& MoreData) {
  // Once CurrentStrip passes FStripCount no data comes, even if lines remain.
  MoreData = CurrentStrip <= FStripCount && FNextLine < FLines.size();
  CurrentLine = MoreData ? FLines[FNextLine++] : QString();
  FCurrentKind = ClassifyPrintLine(CurrentLine);
  FSkipLine = false;
  // Control lines, and every line of an unstripped run, keep the whole line. A text line gets the
  // characters from StripStart up to just before the next strip's start: StripStart 96 with next
  // start 191 gives mid(95, 95), which is characters 96 to 190.
  if (FCurrentKind != TPrintLineKind::Text || FStripChars == 0)
    FLineText = CurrentLine;
  else
    FLineText = CurrentLine.mid(StripStart - 1, FStripStarts.value(CurrentStrip) - StripStart);
  // The page breaks as soon as the line is read, before any band of it prints.
  if (FCurrentKind == TPrintLineKind::NewPage) NewPage();
  // The title block collects the strip's slices, not the whole lines.
  if (TitlesOn && FCurrentKind == TPrintLineKind::Text) TitleLines << FLineText;
  if (MoreData) return;
  // At the file's end with strips left, the file is rewound and the next strip begins on a new
  // page. One more record is requested, and FSkipLine makes it print nothing.
  if (CurrentStrip < FStripCount) {
    // The next strip runs through the whole file again from a new page.
    NewStrip = true;
    OpenPrintFile();
    ++CurrentStrip;
    StripStart = FStripStarts.value(CurrentStrip - 1);
    MoreData = true;
    FSkipLine = true;
    NewPage();
  } else {
    // After the last strip, CurrentStrip passes FStripCount, so the next call returns no data;
    // NewStrip still lets the last footer advance the label.
    ++CurrentStrip;
    NewStrip = true;
  }
}

void TQRPrintFile::QRSubDetailBeforePrint(QObject*, bool& PrintBand) {
  // The lines stand at the detail band's pitch: no room for an icon that
  // cannot come, and none before a control line, which prints nothing.
  PrintBand = FIconDataSet && !FSkipLine &&
              (FCurrentKind == TPrintLineKind::Text || FCurrentKind == TPrintLineKind::Icon);
}

void TQRPrintFile::QRSubDetailAfterPrint(QObject*, bool BandPrinted) {
  if (BandPrinted) QRSubDetail->SetHeight(kIconHeight);
}

void TQRPrintFile::SaveFont() {
  SavedFontSize = lblLine->Font().pointSizeF();
  SavedBandHeight = DetailBand->Height();
}

void TQRPrintFile::SetLabelFont(const QFont& Font) {
  lblLine->SetFont(Font);
  HeaderTitles->SetFont(Font);
}

// The height of one line in the label's current font, used to fit the detail band after a font
// change.
double TQRPrintFile::LabelHeight() const { return LineHeight(PageFontOf(lblLine->Font())); }

void TQRPrintFile::DetailBandBeforePrint(QObject*, bool& PrintBand) {
  // A control line prints nothing; only a text line sets PrintBand.
  PrintBand = false;
  if (FSkipLine) return;
  QFont font = lblLine->Font();
  switch (FCurrentKind) {
    case TPrintLineKind::LineFont:
      SaveFont();
      // The grid's size comes from the same print value the strips were measured with, so the
      // printed lines fit the strips.
      font.setPointSizeF(FParams[ppFontSize]);
      SetLabelFont(font);
      // The band follows the font only when the heights differ by more than one unit, so rounding
      // alone does not change the pitch.
      if (qAbs(LabelHeight() - DetailBand->Height()) > 1) DetailBand->SetHeight(LabelHeight());
      break;
    case TPrintLineKind::ResetFont:
      font.setPointSizeF(SavedFontSize);
      font.setBold(false);
      SetLabelFont(font);
      // Restores the size and height saved by the last LineFont or BoldFont line, and always
      // clears bold.
      if (DetailBand->Height() != SavedBandHeight) DetailBand->SetHeight(SavedBandHeight);
      break;
    case TPrintLineKind::BoldFont:
      SaveFont();
      font.setBold(true);
      SetLabelFont(font);
      break;
    case TPrintLineKind::TitlesOn:
      TitlesOn = true;
      break;
    case TPrintLineKind::TitlesOff:
      TitlesOn = false;
      // The memo takes the title block collected since TitlesOn; an EndGrid line empties it.
      HeaderTitles->SetLines(TitleLines);
      break;
    case TPrintLineKind::EndGrid:
      HeaderTitles->Lines().clear();
      break;
    case TPrintLineKind::NewPage:  // the page was broken when the line was read
    case TPrintLineKind::Icon:
      break;
    case TPrintLineKind::Text:
      lblLine->SetCaption(FLineText);
      PrintBand = true;
      break;
  }
}

void TQRPrintFile::QRLabel1Print(QObject*, QString& Value) {
  // Suppose strip 1 runs on pages 1 to 3. NeedData raises NewStrip at the file's end, so page 3
  // still reads "1 - Σελίδα 3". Then LabelStrip becomes 2 and StripFirstPage becomes 4, so page 4
  // reads "2 - Σελίδα 1".
  Value = QStringLiteral("%1 - Σελίδα %2").arg(LabelStrip).arg(PageNumber() - StripFirstPage + 1);
  if (NewStrip) {
    ++LabelStrip;
    StripFirstPage = PageNumber() + 1;
  }
  NewStrip = false;
}

// Restores the height that OpenPrintFile took away, so the pages after a strip's first can show
// the title block.
void TQRPrintFile::PageFooterBandAfterPrint(QObject*, bool) { QRHeaderTitlesBand->SetHeight(kHeaderTitlesHeight); }

// The band prints only once a title block has been collected.
void TQRPrintFile::QRHeaderTitlesBandBeforePrint(QObject*, bool& PrintBand) { PrintBand = !TitleLines.isEmpty(); }
