// Printing a summary print file from the summary sheet window: the report
// of the file in the preview, laid out by the sheet's print values, and the
// window's print installed.

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/data/uglo.h"
#include "platform/report/ui/qrpreview.h"
#include "reports/printfile.h"
#include "reports/ui/printtextfile.h"
#include "takeoff/ui/frmqsgroup.h"
#include "tests/common/uitestsupport.h"
#include "tests/drawing/data/programtest.h"

using testsupport::WhenModalShows;

namespace {
// The program fixture is used as it is.
class PrintTextFileTest : public programtest::ProgramTest {};
}  // namespace

TEST_F(PrintTextFileTest, ThePreviewShowsTheFileOnThePageOfThePrintValues) {
  // The expected page setup below (A3, portrait, left margin 250) comes from these ten print
  // values.
  const int params[kPrintParamCount] = {0, 10, 10, 4, 30, 15, 25, 10, 1, 0};
  std::copy(std::begin(params), std::end(params), Globals->PrintParams);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("PGRP1.tmp"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Lines beginning with "@" switch fonts and print no text. The empty line gives no text item
  // either, so only the two data lines appear (see the filter below).
  for (const char* line : {"@BOLDFONT", "ΔΗΜΟΣ ΑΘΗΝΑΙΩΝ", "@RESETFONT", "", "@LINEFONT", "|   1|Πλάκα ισογείου|  25,00|"})
    f.write(EncodePrintLine(QString::fromUtf8(line)));
  f.close();

  TReportDocumentPtr shown;
  WhenModalShows<TFrmReportPreview>([&](TFrmReportPreview* preview) {
    shown = preview->Document();
    const QString png = qEnvironmentVariable("TV_SHOT_DIR");
    if (!png.isEmpty()) preview->grab().save(png + QStringLiteral("/printtextfile-preview.png"));
    preview->actClose->Execute();
  });
  // PrintTextFile opens the preview modally. The handler keeps its document and closes it.
  PrintTextFile(path);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->Pages.size(), 1u);
  EXPECT_EQ(shown->Setup.PaperSize(), TQRPaperSize::A3);
  EXPECT_EQ(shown->Setup.Orientation(), TQROrientation::poPortrait);
  EXPECT_EQ(shown->Setup.LeftMargin(), 250);
  QStringList texts;
  for (const TPageItem& item : shown->Pages[0].Items)
    if (item.Kind == TItemKind::Text && !item.Text.isEmpty()) texts << item.Text;
  // The page footer "1 - Σελίδα 1" is the third text item.
  EXPECT_EQ(texts, (QStringList{QStringLiteral("ΔΗΜΟΣ ΑΘΗΝΑΙΩΝ"), QStringLiteral("|   1|Πλάκα ισογείου|  25,00|"),
                                QStringLiteral("1 - Σελίδα 1")}));
}

TEST_F(PrintTextFileTest, TheSummaryWindowGetsItsPrintInstalled) {
  // Cleared before and after, so the hooks can only have been set by InstallQsGroupPrinting and no
  // other test sees them.
  QsGroupPrinting() = {};
  InstallQsGroupPrinting();
  EXPECT_TRUE(QsGroupPrinting().WritePrintFile);
  EXPECT_TRUE(QsGroupPrinting().PrintTextFile);
  QsGroupPrinting() = {};
}
