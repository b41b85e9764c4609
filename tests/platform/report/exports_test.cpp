// Exports of laid-out pages, read back by outside readers: the PDF's pages,
// texts and fonts (poppler), the spreadsheet's cells and pictures (the
// sheet's XML), the RTF's pages and texts, the plain text's grid.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/report/exports.h"
#include "platform/report/textmetrics.h"
#include "tests/common/qtprinters.h"
#include "tests/platform/report/reporttest.h"

using namespace reporttest;

namespace {

// The sheet report with a picture in its title and a text that looks like a formula.
TReportDocumentPtr SheetWithPicture(int rows = 120) {
  TSheetReport sheet(rows);
  // The picture is a plain 32 x 16 block placed beside the title at x 370, so every export has
  // exactly one image to carry.
  QImage logo(32, 16, QImage::Format_RGB32);
  logo.fill(Qt::darkGreen);
  auto* image = sheet.Report.Band(rbTitle)->Add<TQRImage>();
  image->SetBounds(370, 0, 32, 16);
  image->SetPicture(logo);
  auto* formula = sheet.Report.Band(rbTitle)->Add<TQRLabel>();
  // A caption starting with "=" checks that the spreadsheet keeps it as a text cell rather than a
  // formula.
  formula->SetCaption(QStringLiteral("=SUM(A1:A9)"));
  formula->SetBounds(370, 20, 80, 14);
  // The report is laid out before its document is handed back, so callers get the finished pages.
  sheet.Report.Prepare();
  return sheet.Report.Document();
}

QString ReadText(const QString& file) {
  QFile f(file);
  // A file that fails to open is recorded as a test failure and gives an empty string, so the
  // comparisons after it fail too.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
  return QString::fromUtf8(f.readAll());
}

TEST(ReportExports, PdfHoldsEveryPageWithItsTextsAndEmbeddedFonts) {
  const TReportDocumentPtr doc = SheetWithPicture();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("πίνακας.pdf"));
  ExportPdf(*doc, file);
  // When TV_PAGE_PNGS names a folder, the export is also copied there as sheet.pdf so it can be
  // looked at by hand.
  if (!qEnvironmentVariableIsEmpty("TV_PAGE_PNGS")) QFile::copy(file, qEnvironmentVariable("TV_PAGE_PNGS") + "/sheet.pdf");
  const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {file}));
  // Four pages, the same count the engine's sheet report lays out for 120 rows.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n")))) << info.toStdString();
  // The pattern lets the height be 841 or 842 with an optional fraction, so a small rounding
  // difference when the size is converted to points still matches.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Πίνακας οπλισμού"))) << "the title";
  const QStringList pages = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file,
                                                                                    QStringLiteral("-")}))
                                .split(QLatin1Char('\f'));
  ASSERT_GE(pages.size(), 4);
  EXPECT_TRUE(pages[0].contains(QStringLiteral("ΕΡΓΟ: Σχολείο Παγκρατίου")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Ράβδος πλάκας Π1 ")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Σελίδα 1")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Από μεταφορά")));
  EXPECT_TRUE(pages[2].contains(QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")));
  EXPECT_TRUE(pages[3].contains(QStringLiteral("Ο ΕΛΕΓΞΑΣ")));
  const QString fonts = QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {file}));
  // The first two lines of pdffonts output are the column names and a dashed rule, so they are
  // skipped.
  for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2)) {
    if (line.trimmed().isEmpty()) continue;
    // In the columns for embedded, subset and Unicode map, the first and last must be "yes" and
    // subset may be either.
    EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))))
        << "embedded, with its characters: " << line.toStdString();
  }
  // A landscape report makes landscape pages.
  TSheetReport wide(3, 0);
  wide.Report.Page().SetOrientation(TQROrientation::poLandscape);
  wide.Report.Page().SetPaperSize(TQRPaperSize::A3);
  wide.Report.Prepare();
  ExportPdf(*wide.Report.Document(), file);
  // A3 turned to landscape, with the same rounding allowance on both sides.
  EXPECT_TRUE(QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {file}))
                  .contains(QRegularExpression(QStringLiteral("Page size:\\s+119[01](\\.\\d+)? x 84[12](\\.\\d+)? pts"))));
}

// The shared strings of a workbook, and its sheet.
struct TWorkbook {
  QString Strings, Sheet, Drawing;
  QStringList Members;
};

TWorkbook ReadWorkbook(const QString& file) {
  TWorkbook book;
  // "unzip -Z1" lists the archive's member names one per line.
  book.Members = QString::fromUtf8(RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file}))
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  auto member = [&](const char* name) {
    // "unzip -p" writes a single member to standard output.
    return QString::fromUtf8(RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QString::fromLatin1(name)}));
  };
  book.Strings = member("xl/sharedStrings.xml");
  book.Sheet = member("xl/worksheets/sheet1.xml");
  // The drawing is read only if the archive has one, so Drawing stays empty for a workbook without
  // pictures.
  if (book.Members.contains(QStringLiteral("xl/drawings/drawing1.xml"))) book.Drawing = member("xl/drawings/drawing1.xml");
  return book;
}

TEST(ReportExports, SpreadsheetHoldsTheTextsAsCellsNeverFormulas) {
  const TReportDocumentPtr doc = SheetWithPicture();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("πίνακας.xlsx"));
  ExportXlsx(*doc, file);
  if (!qEnvironmentVariableIsEmpty("TV_PAGE_PNGS")) QFile::copy(file, qEnvironmentVariable("TV_PAGE_PNGS") + "/sheet.xlsx");
  const TWorkbook book = ReadWorkbook(file);
  // The trailing "<" in "Π1<" makes the match end at the closing tag, so longer ids such as Π10 do
  // not count.
  for (const char* text : {"ΓΕΝΙΚΑ ΣΥΝΟΛΑ", "Ράβδος πλάκας Π1<", "Από μεταφορά", "Σελίδα 2", "1,76", "=SUM(A1:A9)"})
    EXPECT_TRUE(book.Strings.contains(QString::fromUtf8(text))) << text;
  EXPECT_FALSE(book.Sheet.contains(QStringLiteral("<f>"))) << "no formulas";
  // Four pages give three row breaks.
  EXPECT_TRUE(book.Sheet.contains(QStringLiteral("<rowBreaks count=\"3\""))) << "a page break between pages";
  EXPECT_TRUE(book.Members.contains(QStringLiteral("xl/media/image1.png")));
  EXPECT_TRUE(book.Drawing.contains(QStringLiteral("<xdr:pic>")));
  // Every row's description stands in one column, every weight in another.
  const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+)\\d+\"[^>]*t=\"s\"[^>]*><v>(\\d+)</v>"));
  // The strings are listed in the order of their <si> entries, so a cell's index can be looked up
  // in the list directly.
  const QStringList strings = [&] {
    QStringList list;
    const QRegularExpression si(QStringLiteral("<si><t[^>]*>([^<]*)</t></si>"));
    for (auto m = si.globalMatch(book.Strings); m.hasNext();) list << m.next().captured(1);
    return list;
  }();
  QSet<QString> descrColumns, weightColumns;
  for (auto m = cell.globalMatch(book.Sheet); m.hasNext();) {
    const auto match = m.next();
    // An index past the end gives an empty text, which matches neither check.
    const QString text = strings.value(match.captured(2).toInt());
    if (text.startsWith(QStringLiteral("Ράβδος"))) descrColumns << match.captured(1);
    if (text == QStringLiteral("1,76")) weightColumns << match.captured(1);
  }
  EXPECT_EQ(descrColumns.size(), 1);
  EXPECT_EQ(weightColumns.size(), 1);
  EXPECT_NE(descrColumns, weightColumns);
}

TEST(ReportExports, RtfHasOnePagePerPageWithItsTextsAndPictures) {
  const TReportDocumentPtr doc = SheetWithPicture();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("πίνακας.rtf"));
  ExportRtf(*doc, file);
  if (!qEnvironmentVariableIsEmpty("TV_PAGE_PNGS")) QFile::copy(file, qEnvironmentVariable("TV_PAGE_PNGS") + "/sheet.rtf");
  const QString rtf = ReadText(file);
  // The header names the Windows Greek code page.
  EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg1253")));
  // Each page after the first opens a new section, so four pages give three breaks.
  EXPECT_EQ(rtf.count(QStringLiteral("\\sect\\sectd\\sbkpage\r\n")), 3) << "a section a page";
  EXPECT_TRUE(rtf.contains(QStringLiteral("\\paperw11906\\paperh16838")));
  EXPECT_EQ(rtf.count(QStringLiteral("\\pngblip")), 1);
  // "ΓΕΝΙΚΑ" as RTF writes it.
  QString greek;
  for (QChar c : QStringLiteral("ΓΕΝΙΚΑ")) greek += QStringLiteral("\\u%1?").arg(c.unicode());
  EXPECT_TRUE(rtf.contains(greek));
  EXPECT_TRUE(rtf.contains(QStringLiteral("\\dpline"))) << "the rules";
  EXPECT_EQ(rtf.count(QLatin1Char('{')), rtf.count(QLatin1Char('}'))) << "groups balance";
}

TEST(ReportExports, PlainTextPutsTheTextsOnACharacterGrid) {
  // Fixed-pitch lines as the summary print makes them: the grid is exact.
  TQuickRep rep;
  QFont mono(QStringLiteral("Courier New"), 10);
  rep.SetFont(mono);
  // Each column of the grid is the width of one digit in this fixed-pitch font.
  const double cw = TextWidth(PageFontOf(mono), QStringLiteral("0"));
  const QStringList lines{QStringLiteral("|α/α|Επιμέτρηση     |    12,50|"), QStringLiteral("|  1|Πλάκα          |     3,25|")};
  int row = 0;
  TQRBand* detail = rep.AddBand(rbDetail);
  detail->SetHeight(16);
  auto* line = detail->Add<TQRLabel>();
  auto* right = detail->Add<TQRLabel>();
  right->SetAlignment(taRightJustify);
  // The right label covers columns 40 to 50, so its right-aligned text "Σελ.N" (5 characters)
  // starts at column 45.
  right->SetBounds(40 * cw, 0, 10 * cw, 16);
  right->SetAutoSize(false);
  rep.OnNeedData = [&](QObject*, bool& more) {
    more = row < 4;
    line->SetCaption(lines[row % 2]);
    right->SetCaption(QStringLiteral("Σελ.%1").arg(row + 1));
    // The third call asks for a new page before its row prints, so rows 1 and 2 go on page one and
    // rows 3 and 4 on page two; the fifth call sets more to false.
    if (row++ == 2) rep.NewPage();
  };
  rep.Prepare();
  ASSERT_EQ(rep.PageCount(), 2);
  // The right-aligned text ends at column 50.
  auto row2 = [&](int n) { return lines[(n - 1) % 2].leftJustified(45) + QStringLiteral("Σελ.%1\r\n").arg(n); };
  EXPECT_EQ(ReportPlainText(*rep.Document()), row2(1) + row2(2) + QLatin1Char('\f') + row2(3) + row2(4));
  QTemporaryDir dir;
  ExportText(*rep.Document(), dir.filePath(QStringLiteral("a.txt")));
  // The exported file must match the in-memory text exactly.
  EXPECT_EQ(ReadText(dir.filePath(QStringLiteral("a.txt"))), ReportPlainText(*rep.Document()));
  // The sheet report: one form feed between each two pages, the texts of a row on one line.
  const QString sheet = ReportPlainText(*SheetWithPicture());
  EXPECT_EQ(sheet.count(QLatin1Char('\f')), 3);
  // The row's number, description and values must stand on a single line ending in CR.
  EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("\\n\\s*1 Ράβδος πλάκας Π1\\s+0,50\\s+1,76\\r"))))
      << sheet.left(2000).toStdString();
}

TEST(ReportExports, AReportWithoutPagesOrAFolderThatIsNotThereIsRefused) {
  TReportDocument empty;
  QTemporaryDir dir;
  for (TExportFormat f : {TExportFormat::Pdf, TExportFormat::Rtf, TExportFormat::Xlsx, TExportFormat::Text}) {
    const QString file = dir.filePath(QStringLiteral("α.") + ExportExtension(f));
    // A document with no pages is refused for every format, and no file is created.
    EXPECT_THROW(ExportReport(empty, f, file), EReportFileError) << file.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    // A path inside a folder that does not exist is refused as well.
    EXPECT_THROW(ExportReport(*SheetWithPicture(3), f, dir.filePath(QStringLiteral("λείπει/α.") + ExportExtension(f))),
                 EReportFileError);
  }
  // Hidden entries are included, so no temporary or partial file may remain in the folder.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      << "nothing left behind";
}

}  // namespace
