// The elements of a band: where their texts, pictures and rules land on the
// page, how texts wrap and stretch the band, and field-bound values.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>

#include "platform/db/fields.h"
#include "platform/report/quickrep.h"
#include "platform/report/textmetrics.h"
#include "tests/common/qtprinters.h"
#include "tests/platform/report/reporttest.h"

using namespace reporttest;

namespace {

// A report of one detail with no margins, so band and page coordinates agree.
struct TOneBand {
  // The four margins are zeroed through member pointers on the page.
  TOneBand() {
    for (auto set : {&TQRPage::SetTopMargin, &TQRPage::SetLeftMargin, &TQRPage::SetRightMargin,
                     &TQRPage::SetBottomMargin})
      (Report.Page().*set)(0);
    // more is true while the count before the decrement is positive: with Records at 2 it gives
    // two rows, then stops at 0.
    Report.OnNeedData = [this](QObject*, bool& more) { more = Records-- > 0; };
    Detail = Report.AddBand(rbDetail);
    Detail->SetHeight(30);
  }
  // Returns only the first page's items.
  const TPageItems& Run(int records = 1) {
    Records = records;
    Report.Prepare();
    return Report.Document()->Pages.at(0).Items;
  }
  TQuickRep Report;
  TQRBand* Detail;
  int Records = 0;
};

// Returns the first text item with exactly this text, or nullptr when there is none.
const TPageItem* FindText(const TPageItems& items, const QString& text) {
  for (const TPageItem& it : items)
    if (it.Kind == TItemKind::Text && it.Text == text) return &it;
  return nullptr;
}

struct TLabelCase {
  const char* Name;
  TAlignment Align;
  bool AutoSize;
  double ExpectedLeft;  // of the text's box; -1: the element's right edge less the text width
};

TEST(ReportElements, LabelsStandWhereTheirAlignmentAndAutoSizeSay) {
  const TPageFont font = PageFontOf(TQuickRep().Font());
  const double w = TextWidth(font, QStringLiteral("Σύνολο"));
  // The box spans 100 to 200, with its middle at 150. A sized right label ends at 200 and starts
  // at 200 − w; a sized centred label starts at 150 − w/2. Fixed boxes keep their left edge at
  // 100.
  const TLabelCase cases[] = {
      {"left, sized to its text", taLeftJustify, true, 100},
      {"right, sized: keeps its right edge", taRightJustify, true, 200 - w},
      {"centre, sized: keeps its middle", taCenter, true, 150 - w / 2},
      {"left, fixed box", taLeftJustify, false, 100},
      {"right, fixed box: the box stays, the text is aligned in it", taRightJustify, false, 100},
  };
  for (const TLabelCase& c : cases) {
    TOneBand r;
    auto* l = r.Detail->Add<TQRLabel>();
    l->SetAlignment(c.Align);
    l->SetAutoSize(c.AutoSize);
    l->SetBounds(100, 5, 100, 16);
    l->SetCaption(QStringLiteral("Σύνολο"));
    const TPageItem* t = FindText(r.Run(), QStringLiteral("Σύνολο"));
    ASSERT_TRUE(t) << c.Name;
    EXPECT_NEAR(t->Box.left(), c.ExpectedLeft, 0.01) << c.Name;
    EXPECT_EQ(t->Box.top(), 5) << c.Name;
    // Only fixed boxes clip their text.
    EXPECT_EQ(t->Clip, !c.AutoSize) << c.Name;
  }
}

// A figure too wide for its box is drawn smaller on the same baseline until
// it fits, and below 5 pt as asterisks filling the box; it is never cut. A
// text is still cut at its box.
TEST(ReportElements, FiguresAreDrawnSmallerOrAsAsterisksButNeverCut) {
  const TPageFont font = PageFontOf(TQuickRep().Font());
  const QString figure = QStringLiteral("22.477,50");
  const double whole = TextWidth(font, figure);
  const double star = TextWidth(font, QStringLiteral("*"));
  // The widths are fractions of the figure's full-size width, so each case falls on one side of
  // the fit and 5 pt limits whatever the font.
  const struct {
    const char* Name;
    double Width;
    bool Figure;
    const char* Drawn;  // "figure", "smaller", "asterisks", "cut"
  } cases[] = {
      {"fits", whole + 1, true, "figure"},
      {"a little too wide", whole * 0.8, true, "smaller"},
      {"much too wide: 5 pt at least", whole * 0.6, true, "smaller"},
      {"far too wide", whole * 0.3, true, "asterisks"},
      {"a text is cut", whole * 0.8, false, "cut"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOneBand r;
    auto* l = r.Detail->Add<TQRLabel>();
    l->SetAutoSize(false);
    l->SetAlignment(taRightJustify);
    l->SetBounds(100, 5, c.Width, 14);
    l->SetCaption(figure);
    l->SetFigure(c.Figure);
    l->SetTransparent(true);
    const TPageItems& items = r.Run();
    // Transparent and without a frame, the label gives a single item.
    ASSERT_EQ(items.size(), 1u);
    const TPageItem& t = items[0];
    // t.Index selects the font the item was drawn with from the document's font table.
    const TPageFont& drawn = r.Report.Document()->Fonts().at(size_t(t.Index));
    const QString kind = QString::fromLatin1(c.Drawn);
    EXPECT_EQ(t.Clip, kind == u"cut");
    EXPECT_DOUBLE_EQ(t.Box.left(), 100);
    EXPECT_DOUBLE_EQ(t.Box.width(), c.Width);
    if (kind == u"asterisks") {
      // As many whole asterisks as fit: int(width / one asterisk's width).
      EXPECT_EQ(t.Text, QString(int(c.Width / star), u'*'));
      EXPECT_EQ(drawn, font);
    } else {
      EXPECT_EQ(t.Text, figure);
    }
    if (kind == u"smaller") {
      EXPECT_LT(drawn.Size, font.Size);
      EXPECT_GE(drawn.Size, kMinFigureSize);
      // The largest size that fits, standing on the line the full size stands on.
      EXPECT_LE(TextWidth(drawn, figure), c.Width);
      TPageFont larger = drawn;
      larger.Size += 0.75;
      // One 0.75 pt step larger no longer fits, so the drawn size is the largest step that does.
      EXPECT_GT(TextWidth(larger, figure), c.Width);
      // The top moves down by the drop in ascent, so top + ascent stays at 5 + the full size's
      // ascent.
      EXPECT_NEAR(t.Box.top() + FontAscent(drawn), 5 + FontAscent(font), 0.01);
    } else {
      EXPECT_EQ(drawn, font);
      EXPECT_DOUBLE_EQ(t.Box.top(), 5);
    }
    if (kind != u"cut") {
      EXPECT_LE(TextWidth(drawn, t.Text), c.Width) << "drawn whole inside its box";
    }
  }
}

// A form sets a band's height from a label's height after changing its font.
TEST(ReportElements, SizedLabelsFollowTheirTextAndFont) {
  TOneBand r;
  auto* l = r.Detail->Add<TQRLabel>();
  l->SetBounds(10, 0, 300, 16);
  l->SetCaption(QStringLiteral("|  1|Πλάκα|"));
  QFont font(QStringLiteral("Courier New"), 10);
  for (int size : {8, 10, 14}) {
    font.setPointSize(size);
    l->SetFont(font);
    // While AutoSize is on, the height is one line of the font and the width is the caption's; the
    // left edge does not move.
    EXPECT_EQ(l->Height(), LineHeight(PageFontOf(font))) << size;
    EXPECT_EQ(l->Width(), TextWidth(PageFontOf(font), l->Caption())) << size;
    EXPECT_EQ(l->Left(), 10);
  }
  l->SetAutoSize(false);
  l->SetCaption(QStringLiteral("x"));
  // With AutoSize off, the width stays at the old caption's width at 14 pt, even though the
  // caption is now "x".
  EXPECT_EQ(l->Width(), TextWidth(PageFontOf(font), QStringLiteral("|  1|Πλάκα|"))) << "a fixed box stays";
}

TEST(ReportElements, OnPrintChangesTheTextAndOpaqueLabelsFillTheirBox) {
  TOneBand r;
  auto* l = r.Detail->Add<TQRLabel>();
  l->SetCaption(QStringLiteral("πριν"));
  l->SetColor(Qt::yellow);
  l->Frame().SetAll(true);
  // The handler gets the label as sender and can replace the text it prints.
  l->OnPrint = [](QObject* sender, QString& v) {
    EXPECT_TRUE(qobject_cast<TQRLabel*>(sender));
    v = QStringLiteral("μετά");
  };
  const TPageItems& items = r.Run();
  // The yellow fill comes first, then the text, then the four frame sides.
  ASSERT_EQ(items.size(), 6u) << "fill, text, four sides";
  EXPECT_EQ(items[0].Kind, TItemKind::Rect);
  EXPECT_EQ(items[0].Fill, QColor(Qt::yellow));
  EXPECT_EQ(items[1].Text, QStringLiteral("μετά"));
  l->SetTransparent(true);
  l->Frame().SetAll(false);
  EXPECT_EQ(r.Run().size(), 1u);
}

TEST(ReportElements, WrappedMemosGrowTheirBandAndOtherTextsAreCut) {
  TOneBand r;
  r.Detail->SetHeight(20);
  auto* memo = r.Detail->Add<TQRMemo>();
  memo->SetBounds(0, 4, 120, 16);
  memo->SetLines({QStringLiteral("Ράβδος Φ12 με άγκιστρα στα δύο άκρα και μάτισμα"), QStringLiteral("(2*3+1)")});
  memo->SetAutoStretch(true);
  // The summary's label lands just below the detail, so its top shows where the stretched detail
  // ends.
  auto* after = r.Report.AddBand(rbSummary);
  after->Add<TQRLabel>()->SetCaption(QStringLiteral("κάτω"));
  const TPageItems& items = r.Run();
  QStringList lines;
  double bottom = 0;
  for (const TPageItem& it : items)
    if (it.Kind == TItemKind::Text && it.Text != QStringLiteral("κάτω")) {
      lines << it.Text;
      EXPECT_LE(TextWidth(r.Report.Document()->Fonts()[size_t(it.Index)], it.Text), 120.01) << it.Text.toStdString();
      bottom = it.Box.bottom();
    }
  // The long first line wraps to at least three lines within 120, and "(2*3+1)" follows as the
  // last line.
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines.last(), QStringLiteral("(2*3+1)"));
  EXPECT_NEAR(FindText(items, QStringLiteral("κάτω"))->Box.top(), bottom, 0.01) << "the band grew by the memo";
  memo->SetAutoStretch(false);
  int shown = 0;
  for (const TPageItem& it : r.Run())
    if (it.Kind == TItemKind::Text && it.Text != QStringLiteral("κάτω")) ++shown;
  // Without stretching, the 16-high box shows a single line.
  EXPECT_EQ(shown, 1) << "a memo that does not stretch shows what fits its height";
}

TEST(ReportElements, FieldTextsShowTheFieldsDisplayFormat) {
  TClientDataSet rows;
  rows.FieldDefs().Add(QStringLiteral("TotalWeight"), ftFloat);
  rows.CreateDataSet();
  for (double w : {1234.5, 0.125}) {
    rows.Append();
    rows.Fields(0)->SetAsFloat(w);
    rows.Post();
  }
  static_cast<TNumericField*>(rows.Fields(0))->SetDisplayFormat(QStringLiteral("#,##0.00"));
  TOneBand r;
  r.Report.SetDataSet(&rows);
  auto* t = r.Detail->Add<TQRDBText>();
  t->SetDataSet(&rows);
  t->SetDataField(QStringLiteral("TotalWeight"));
  auto* e = r.Detail->Add<TQRExpr>();
  e->SetLeft(100);
  e->Expression = [&] { return QVariant(rows.Fields(0)->AsFloat() * 2); };
  e->SetMask(QStringLiteral("%.3n"));
  r.Report.Prepare();
  EXPECT_EQ(PageTexts(*r.Report.Document(), 0),
            (QStringList{"1.234,50", "2.469,000", "0,13", "0,250"}));
}

TEST(ReportElements, SystemDataGivesPageNumbersAndTheRunsDate) {
  TOneBand r;
  // Each detail is more than half the body high, so two rows make two pages.
  r.Detail->SetHeight(r.Report.Page().BodyPixels().height() / 2 + 1);  // one detail a page
  auto* page = r.Detail->Add<TQRSysData>();
  // With no data type set, the text is followed by the page number, giving "Σελίδα 2" on the
  // second page.
  page->SetText(QStringLiteral("Σελίδα "));
  auto* date = r.Detail->Add<TQRSysData>();
  date->SetData(TQRSysDataType::qrsDateTime);
  date->SetLeft(200);
  r.Run(2);
  const TReportDocument& doc = *r.Report.Document();
  ASSERT_EQ(doc.Pages.size(), 2u);
  EXPECT_EQ(PageTexts(doc, 1).first(), QStringLiteral("Σελίδα 2"));
  // The date is day/month/year, optionally followed by a time with or without seconds.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d?:\\d\\d(:\\d\\d)?)?$"))
                  .match(PageTexts(doc, 0).at(1))
                  .hasMatch())
      << PageTexts(doc, 0).at(1).toStdString();
}

TEST(ReportElements, ImagesStretchCentreOrAreCutAndAreKeptOnce) {
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  struct TCase {
    bool Stretch, Center;
    QRectF Box, Source;
  } cases[] = {
      {true, false, {10, 0, 30, 10}, {0, 0, 40, 20}},
      {false, true, {10, 0, 30, 10}, {5, 5, 30, 10}},  // centred on the 30 x 10 box and cut to it
      {false, false, {10, 0, 30, 10}, {0, 0, 30, 10}},
  };
  for (const TCase& c : cases) {
    TOneBand r;
    auto* image = r.Detail->Add<TQRImage>();
    image->SetBounds(10, 0, 30, 10);
    image->SetPicture(img);
    image->SetStretch(c.Stretch);
    image->SetCenter(c.Center);
    const TPageItems& items = r.Run(3);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Box, c.Box);
    EXPECT_EQ(items[0].Source, c.Source);
    // Three rows give three items but store one image.
    EXPECT_EQ(r.Report.Document()->Images().size(), 1u) << "three rows, one image kept";
  }
}

TEST(ReportElements, FieldImagesOfTheSameBytesShareOneImage) {
  QImage a(8, 8, QImage::Format_RGB32), b(16, 4, QImage::Format_RGB32);
  a.fill(Qt::blue);
  b.fill(Qt::green);
  auto png = [](const QImage& i) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    i.save(&buf, "PNG");
    return bytes;
  };
  TClientDataSet rows;
  rows.FieldDefs().Add(QStringLiteral("ICON"), ftBlob);
  rows.CreateDataSet();
  // Two records of a, two of b and one empty; the empty one is left null.
  for (const QByteArray& bytes : {png(a), png(a), png(b), QByteArray(), png(b)}) {
    rows.Append();
    if (!bytes.isEmpty()) rows.Fields(0)->SetAsBytes(bytes);
    rows.Post();
  }
  TOneBand r;
  r.Report.SetDataSet(&rows);
  auto* image = r.Detail->Add<TQRDBImage>();
  image->SetDataSet(&rows);
  image->SetDataField(QStringLiteral("ICON"));
  image->SetStretch(true);
  r.Report.Prepare();
  EXPECT_EQ(r.Report.Document()->Pages[0].Items.size(), 4u) << "the record without a picture prints none";
  // The four pictures share two stored images, one for each distinct byte string.
  EXPECT_EQ(r.Report.Document()->Images().size(), 2u);
}

TEST(ReportElements, RulesRunThroughTheMiddleOfTheirBox) {
  TOneBand r;
  auto* v = r.Detail->Add<TQRShape>();
  v->SetShape(TQRShapeType::qrsVertLine);
  v->SetBounds(100, -1, 3, 31);
  v->SetPenWidth(2);
  auto* h = r.Detail->Add<TQRShape>();
  h->SetShape(TQRShapeType::qrsHorLine);
  h->SetBounds(0, 10, 50, 1);
  const TPageItems& items = r.Run();
  ASSERT_EQ(items.size(), 2u);
  // The vertical line runs through x = 100 + 3/2 = 101.5, from −1 to −1 + 31 = 30.
  EXPECT_EQ(items[0].Box, QRectF(QPointF(101.5, -1), QPointF(101.5, 30)));
  EXPECT_EQ(items[0].PenWidth, 2);
  // The horizontal line runs through y = 10 + 1/2 = 10.5.
  EXPECT_EQ(items[1].Box, QRectF(QPointF(0, 10.5), QPointF(50, 10.5)));
}

TEST(ReportElements, RichTextRunsKeepTheirFontsOnOneBaseline) {
  QTextDocument doc;
  doc.setHtml(QStringLiteral("Ο <b>ΚΥΡΙΟΣ</b> <span style='font-size:14pt'>του</span> έργου"));
  TOneBand r;
  auto* rich = r.Detail->Add<TQRRichText>();
  rich->SetBounds(0, 0, 400, 20);
  rich->SetDocument(&doc);
  const TPageItems& items = r.Run();
  const TReportDocument& rd = *r.Report.Document();
  // The four runs are "Ο ", the bold word, the 14 pt word and " έργου".
  ASSERT_EQ(items.size(), 4u);
  EXPECT_TRUE(rd.Fonts()[size_t(items[1].Index)].Bold);
  EXPECT_EQ(rd.Fonts()[size_t(items[2].Index)].Size, 14);
  double baseline = -1;
  double right = 0;
  for (const TPageItem& it : items) {
    // Each run's baseline is its top plus its font's ascent, and all runs must share the first
    // run's baseline.
    const double b = it.Box.top() + FontAscent(rd.Fonts()[size_t(it.Index)]);
    if (baseline < 0) baseline = b;
    EXPECT_NEAR(b, baseline, 0.01) << it.Text.toStdString();
    EXPECT_GE(it.Box.left(), right - 0.01) << "runs follow each other";
    right = it.Box.right();
  }
  // Laying out the runs leaves the source document unchanged.
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("Ο ΚΥΡΙΟΣ του έργου")) << "the shown document is left as it was";
}

}  // namespace
