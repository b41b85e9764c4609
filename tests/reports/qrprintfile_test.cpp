// The report of a summary print file: vertical strips, each from a new page
// and cut at the same columns, the title block repeated on later pages of a
// strip, the page labels per strip, control lines obeyed whole and never
// printed, and the page of the print values.

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/db/clientdataset.h"
#include "platform/db/fields.h"
#include "platform/report/exports.h"
#include "reports/printfile.h"
#include "reports/qrprintfile.h"

namespace {

constexpr int kDefaults[kPrintParamCount] = {1, 10, 10, 4, 30, 15, 10, 10, 0, 0};

class QRPrintFileTest : public ::testing::Test {
 protected:
  QString WriteFile(const QStringList& lines) {
    const QString path = dir.filePath(QStringLiteral("PGRP%1.tmp").arg(++files));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& l : lines) f.write(EncodePrintLine(l));
    return path;
  }
  // The texts of a page from the top, the page label last.
  static QStringList PageTexts(const TReportDocument& doc, int page) {
    QStringList texts;
    for (const TPageItem& item : doc.Pages[page].Items)
      if (item.Kind == TItemKind::Text && !item.Text.isEmpty()) texts << item.Text;
    return texts;
  }
  // The characters of a strip of the page (report pixels of 96 to the inch).
  static int MeasuredStripChars(const int (&params)[kPrintParamCount]) {
    QTemporaryDir d;
    QFile f(d.filePath(QStringLiteral("one")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x\r\n");
    f.close();
    TQRPrintFile rep(f.fileName(), params);
    rep.Prepare();
    return rep.StripChars();
  }
  QTemporaryDir dir;
  int files = 0;
};

bool IsDirective(const QString& text) {
  return ClassifyPrintLine(text) != TPrintLineKind::Text || text == QLatin1String("@");
}

}  // namespace

TEST_F(QRPrintFileTest, AWideFileGoesInStripsThatLineUpAndRepeatTheirTitles) {
  const int c = MeasuredStripChars(kDefaults);
  ASSERT_GT(c, 100);  // A4 landscape, 10 points of Courier New
  const int width = c * 5 / 2;
  // A line of the grid: its number, then characters that tell their column.
  auto gridLine = [&](int k) {
    QString l = QStringLiteral("|%1|").arg(k, 4);
    for (int i = int(l.size()); i < width; ++i) l += QChar(u'A' + (i + k) % 26);
    return l;
  };
  const QString rule(width, u'-');
  QString title = QStringLiteral("|α/α |");
  while (title.size() < width) title += QStringLiteral("Τίτλος %1|").arg(title.size(), 3);
  title.truncate(width);
  // A column rule where the first strip is full: the strips end after rules.
  title[c - 1] = u'|';
  QStringList lines{QStringLiteral("@BOLDFONT"), QStringLiteral("ΔΗΜΟΣ ΑΘΗΝΑΙΩΝ          ΕΡΓΟ: Σχολείο"),
                    QStringLiteral("@RESETFONT"), QString(), QStringLiteral("@LINEFONT"), QStringLiteral("@TITLESON"),
                    rule, title, rule, QStringLiteral("@TITLESOFF")};
  // A text line whose second strip starts as a control line would.
  const QString trap = QString(c, u'=') + QStringLiteral("@NEWPAGE");
  lines << trap;
  for (int k = 1; lines.size() < 112; ++k) lines << gridLine(k);
  lines << rule << QStringLiteral("@RESETFONT") << QStringLiteral("@ENDGRID") << QStringLiteral("@ICON logo.bmp")
        << QStringLiteral("@ κείμενο, όχι οδηγία") << QString() << QStringLiteral("Ο ΣΥΝΤΑΞΑΣ") << QString();
  ASSERT_EQ(lines.size(), 120);

  TQRPrintFile rep(WriteFile(lines), kDefaults);
  EXPECT_EQ(rep.LongestLine(), width);
  rep.Prepare();
  EXPECT_EQ(rep.StripChars(), c);
  EXPECT_EQ(rep.StripCount(), 3);
  ASSERT_EQ(rep.StripStarts().size(), 4);
  EXPECT_EQ(rep.StripStarts().at(1), c + 1);
  EXPECT_EQ(rep.StripStarts().last(), width + 1);
  const TReportDocument& doc = *rep.Document();
  ASSERT_EQ(rep.PageCount() % 3, 0);
  const int perStrip = rep.PageCount() / 3;
  ASSERT_GE(perStrip, 2) << "the grid should need more than one page";

  const QRegularExpression label(QStringLiteral("^(\\d+) - Σελίδα (\\d+)$"));
  for (int strip = 1; strip <= 3; ++strip) {
    // The strip's slice of every printed line, in file order.
    const int from = rep.StripStarts().at(strip - 1), to = rep.StripStarts().at(strip);
    EXPECT_LE(to - from, c);
    if (strip > 1) {
      EXPECT_EQ(title.at(from - 2), u'|') << "strip " << strip << " does not start after a rule";
    }
    auto slice = [&](const QString& l) { return l.mid(from - 1, to - from); };
    QStringList expected, titleBlock;
    for (const QString& l : lines)
      if (ClassifyPrintLine(l) == TPrintLineKind::Text && !slice(l).isEmpty()) expected << slice(l);
    for (const QString& l : {rule, title, rule}) titleBlock << slice(l);

    QStringList printed;
    for (int p = 0; p < perStrip; ++p) {
      const int page = (strip - 1) * perStrip + p;
      QStringList texts = PageTexts(doc, page);
      ASSERT_FALSE(texts.isEmpty());
      const QRegularExpressionMatch m = label.match(texts.takeLast());
      ASSERT_TRUE(m.hasMatch()) << "page " << page + 1;
      EXPECT_EQ(m.captured(1).toInt(), strip);
      EXPECT_EQ(m.captured(2).toInt(), p + 1);
      for (const QString& t : texts) {
        if (t != slice(trap)) {
          EXPECT_FALSE(IsDirective(t)) << t.toStdString();
        }
      }
      if (p == 0) {
        // Each strip starts on a page of its own with the heading.
        EXPECT_EQ(texts.first(), expected.first());
      } else {
        // Later pages start with the title block (the grid lasts on them).
        ASSERT_GE(texts.size(), 3);
        EXPECT_EQ(texts.mid(0, 3), titleBlock) << "strip " << strip << " page " << p + 1;
        texts.remove(0, 3);
      }
      printed << texts;
    }
    EXPECT_EQ(printed, expected) << "strip " << strip;
  }

  // Every slice of a strip starts at the left margin in the same font, so
  // the columns of the strips line up character for character.
  double left = -1;
  std::set<int> fonts;
  for (int page = 0; page < rep.PageCount(); ++page)
    for (const TPageItem& item : doc.Pages[page].Items)
      if (item.Kind == TItemKind::Text && item.Text.startsWith(u'|')) {
        if (left < 0) left = item.Box.left();
        EXPECT_DOUBLE_EQ(item.Box.left(), left);
        fonts.insert(item.Index);
      }
  EXPECT_EQ(fonts.size(), 1u);
  EXPECT_EQ(doc.Fonts()[*fonts.begin()].Family, QStringLiteral("Courier New"));
  // The trap's second slice printed as text, with no page broken for it.
  EXPECT_TRUE(PageTexts(doc, perStrip).contains(QStringLiteral("@NEWPAGE")));
}

TEST_F(QRPrintFileTest, StripsEndBetweenColumnsAndAtFullWidthOnlyWhereNoColumnEnds) {
  const int c = MeasuredStripChars(kDefaults);
  // A grid of 13-character columns with a negative figure in every column,
  // and text before it whose blanks fall anywhere.
  QString grid = QStringLiteral("|  1|");
  while (grid.size() < 3 * c) grid += QStringLiteral("   -37.098,50|");
  const QString heading = QStringLiteral("ΚΥΡΙΟΣ ΕΡΓΟΥ ") + QString(c, u'x') + QStringLiteral(" τέλος");
  // A figure longer than a strip: no place to end between columns.
  const QString wide = QString(2 * c + 5, u'7');
  struct TCase {
    QStringList Lines;
    bool ColumnEnds;
  };
  for (const TCase& t : {TCase{{heading, grid, QString(grid.size(), u'-'), grid}, true}, TCase{{wide}, false}}) {
    TQRPrintFile rep(WriteFile(t.Lines), kDefaults);
    rep.Prepare();
    const QList<int> starts = rep.StripStarts();
    ASSERT_GE(starts.size(), 3);
    EXPECT_EQ(starts.first(), 1);
    EXPECT_EQ(starts.last(), rep.LongestLine() + 1);
    for (qsizetype i = 1; i < starts.size(); ++i) {
      EXPECT_GT(starts[i], starts[i - 1]);
      EXPECT_LE(starts[i] - starts[i - 1], c);
      if (i + 1 == starts.size()) continue;
      if (t.ColumnEnds) {
        EXPECT_EQ(grid.at(starts[i] - 2), u'|') << "strip " << i << " ends inside a column";
      } else {
        EXPECT_EQ(starts[i] - starts[i - 1], c) << "strip " << i << " narrower than the page";
      }
    }
  }
}

TEST_F(QRPrintFileTest, LinesThatFitPrintWholeAndTypedPageBreaksWork) {
  const QString path = WriteFile({QStringLiteral("πρώτη"), QStringLiteral("@NEWPAGE"), QStringLiteral("δεύτερη"),
                                  QStringLiteral("@ICON"), QStringLiteral("@NEWPAGE "), QStringLiteral("@newpage")});
  TQRPrintFile rep(path, kDefaults);
  rep.Prepare();
  EXPECT_EQ(rep.StripCount(), 1);
  ASSERT_EQ(rep.PageCount(), 3);
  EXPECT_EQ(PageTexts(*rep.Document(), 0), (QStringList{QStringLiteral("πρώτη"), QStringLiteral("1 - Σελίδα 1")}));
  EXPECT_EQ(PageTexts(*rep.Document(), 1), (QStringList{QStringLiteral("δεύτερη"), QStringLiteral("1 - Σελίδα 2")}));
  // Only the exact directive counts (the file keeps no trailing blank, so
  // "@NEWPAGE " reads back as the directive): other letter cases are text.
  EXPECT_EQ(PageTexts(*rep.Document(), 2), (QStringList{QStringLiteral("@newpage"), QStringLiteral("1 - Σελίδα 3")}));
}

TEST_F(QRPrintFileTest, TheIconBandTakesRoomOnlyForIconsAndControlLinesTakeNone) {
  const QString path = WriteFile({QStringLiteral("πρώτη"), QStringLiteral("@TITLESON"), QStringLiteral("@TITLESOFF"),
                                  QStringLiteral("δεύτερη"), QStringLiteral("@ENDGRID"), QStringLiteral("τρίτη")});
  // The lines' tops and the pictures' boxes of the first page.
  auto layout = [](const TReportDocument& doc) {
    std::pair<QList<double>, QList<QRectF>> out;
    for (const TPageItem& item : doc.Pages[0].Items)
      if (item.Kind == TItemKind::Text && !item.Text.contains(QStringLiteral("Σελίδα")))
        out.first << item.Box.top();
      else if (item.Kind == TItemKind::Image)
        out.second << item.Box;
    return out;
  };
  // Without icons the lines stand at the detail band's pitch, single-spaced.
  TQRPrintFile plain(path, kDefaults);
  EXPECT_EQ(plain.QRDBImage->DataSet(), nullptr);
  plain.Prepare();
  const auto [tops, none] = layout(*plain.Document());
  ASSERT_EQ(tops.size(), 3);
  EXPECT_DOUBLE_EQ(tops[1] - tops[0], 16);
  EXPECT_DOUBLE_EQ(tops[2] - tops[1], 16);
  EXPECT_TRUE(none.isEmpty());

  // With icons: the current record's picture, stretched to the band, above each line.
  QImage icon(32, 32, QImage::Format_RGB32);
  icon.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  icon.save(&buffer, "PNG");
  TClientDataSet icons;
  icons.FieldDefs().Add(QStringLiteral("ICON"), ftBlob);
  icons.CreateDataSet();
  icons.Append();
  icons.Fields(0)->SetAsBytes(png);
  icons.Post();
  TQRPrintFile withIcons(path, kDefaults, &icons);
  EXPECT_EQ(withIcons.QRDBImage->DataSet(), &icons);
  EXPECT_EQ(withIcons.QRDBImage->DataField(), QStringLiteral("ICON"));
  withIcons.Prepare();
  const auto [lineTops, pictures] = layout(*withIcons.Document());
  ASSERT_EQ(lineTops.size(), 3);
  EXPECT_DOUBLE_EQ(lineTops[0], tops[0] + 10);
  ASSERT_EQ(pictures.size(), 3) << "one before each line, none before a control line";
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(pictures[i].height(), 10);
    EXPECT_DOUBLE_EQ(pictures[i].bottom(), lineTops[i]) << i;
    if (i > 0) {
      EXPECT_DOUBLE_EQ(lineTops[i] - lineTops[i - 1], 16 + 10) << i;
    }
  }
}

TEST_F(QRPrintFileTest, AnEmptyFilePrintsNothing) {
  TQRPrintFile rep(WriteFile({}), kDefaults);
  rep.Prepare();
  EXPECT_EQ(rep.PageCount(), 0);
  // A second run of the same report is the same.
  rep.Prepare();
  EXPECT_EQ(rep.PageCount(), 0);
}

TEST_F(QRPrintFileTest, AReportRunsAgainFromTheStart) {
  QStringList lines;
  for (int i = 0; i < 60; ++i) lines << QString(300, QChar(u'a' + i % 26));
  TQRPrintFile rep(WriteFile(lines), kDefaults);
  rep.Prepare();
  const QString first = PageListText(*rep.Document());
  rep.Prepare();
  EXPECT_EQ(PageListText(*rep.Document()), first);
}

TEST_F(QRPrintFileTest, ThePageFollowsThePrintValues) {
  int params[kPrintParamCount];
  std::copy(std::begin(kDefaults), std::end(kDefaults), params);
  params[0] = 2;   // any value but 0 is landscape
  params[6] = 20;  // left margin
  params[7] = 15;  // bottom margin
  params[8] = 1;   // A3
  TQRPrintFile rep(WriteFile({QStringLiteral("γραμμή")}), params);
  rep.Prepare();
  const TQRPage& page = rep.Document()->Setup;
  EXPECT_EQ(page.PaperSize(), TQRPaperSize::A3);
  EXPECT_EQ(page.Orientation(), TQROrientation::poLandscape);
  EXPECT_EQ(page.LeftMargin(), 200);
  EXPECT_EQ(page.BottomMargin(), 150);
  EXPECT_EQ(page.TopMargin(), 100);
  EXPECT_EQ(page.RightMargin(), 0);
  EXPECT_EQ(rep.Document()->Title, QStringLiteral("Αναλυτική Εκτύπωση Pimbolet"));
  // The exported document has that page: A3 landscape, 1190.55 x 841.89 points.
  const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
  ExportPdf(*rep.Document(), pdf);
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QRegularExpressionMatch box =
      QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(f.readAll()));
  ASSERT_TRUE(box.hasMatch());
  EXPECT_NEAR(box.captured(1).toDouble(), 1190.55, 1);
  EXPECT_NEAR(box.captured(2).toDouble(), 841.89, 1);

  // Portrait A4 holds fewer characters a strip, a smaller grid font more.
  params[0] = 0;
  params[8] = 0;
  const int portrait = MeasuredStripChars(params);
  EXPECT_LT(portrait, MeasuredStripChars(kDefaults));
  params[1] = 8;
  EXPECT_GT(MeasuredStripChars(params), portrait);
}

TEST_F(QRPrintFileTest, AFileThatCannotBeReadIsAnError) {
  EXPECT_THROW(TQRPrintFile(dir.filePath(QStringLiteral("missing.tmp")), kDefaults), EInOutError);
}
