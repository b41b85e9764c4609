// Saved report files: written, read back and drawn as the original; damaged,
// cut or hostile files refused whole; a saved report turned onto the other
// orientation.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <limits>

#include <QPainter>

#include "platform/report/pagerender.h"
#include "platform/report/picturerecorder.h"
#include "platform/report/qrpfile.h"
#include "tests/common/qtprinters.h"
#include "tests/platform/report/reporttest.h"

using namespace reporttest;

namespace {

// The sheet report with a picture in its title and a vector picture (lines,
// a box, an ellipse, an arc, a text) on every row.
TReportDocumentPtr RichSheet() {
  // 80 rows, with the fixture's default signature lines.
  TSheetReport sheet(80);
  // A half-transparent red 48 x 24 image, stretched into a 24 x 24 box in the title.
  QImage logo(48, 24, QImage::Format_ARGB32);
  logo.fill(QColor(200, 30, 30, 180));
  auto* image = sheet.Report.Band(rbTitle)->Add<TQRImage>();
  image->SetBounds(370, 0, 24, 24);
  image->SetPicture(logo);
  image->SetStretch(true);
  // Records a 100 x 40 picture. The painter's scope ends the painting before Picture() reads it.
  TPictureRecorder recorder(QSizeF(100, 40));
  {
    QPainter p(recorder.Device());
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(5, 35), QPointF(95, 35));
    p.setBrush(Qt::yellow);
    p.drawRect(QRectF(2, 2, 20, 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(70, 5, 20, 20));
    p.setPen(Qt::blue);
    p.drawArc(QRectF(10, 5, 80, 50), 0, 180 * 16);
    p.drawText(QPointF(30, 30), QStringLiteral("α=250"));
  }
  const TReportPicturePtr shape = recorder.Picture();
  // The same recorded picture goes on every detail row, so the saved file should hold it once, as
  // the load test expects.
  auto* pic = sheet.Report.Band(rbDetail)->Add<TQRImage>();
  pic->SetBounds(560, 1, 40, 16);
  pic->SetVectorPicture(shape);
  pic->SetStretch(true);
  // Prepare lays out every page before the document is handed back.
  sheet.Report.Prepare();
  return sheet.Report.Document();
}

TEST(SavedReports, AFileReadBackDrawsAsTheOriginal) {
  const TReportDocumentPtr doc = RichSheet();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("πίνακας.qrp"));
  // The Greek file name checks that such a name survives saving and loading.
  SaveReportFile(*doc, file);
  const TReportDocumentPtr back = LoadReportFile(file);
  EXPECT_EQ(PageListText(*back), PageListText(*doc));
  EXPECT_EQ(back->Images().size(), 1u);
  EXPECT_EQ(back->Pictures().size(), 1u) << "one vector picture for every row";
  // Only the first and last pages are rendered and compared, and each must equal the original's
  // image.
  for (int page : {0, int(doc->Pages.size()) - 1})
    EXPECT_EQ(RenderPageImage(*back, page, 72), RenderPageImage(*doc, page, 72)) << "page " << page + 1;
  SavePagePictures(*back, QStringLiteral("saved"));
}

TEST(SavedReports, TruncatedFilesAreRefused) {
  // Every cut below must be refused. Sizes 0, 5 and 16 stop inside or at the 16-byte head. 47 is
  // one byte short of head plus 32-byte hash. size - 33 drops the whole hash and one body byte,
  // and size - 1 drops one hash byte.
  const QByteArray bytes = WriteReportFile(*RichSheet());
  for (qsizetype size : {qsizetype(0), qsizetype(5), qsizetype(16), qsizetype(47), bytes.size() / 2,
                         bytes.size() - 33, bytes.size() - 1})
    EXPECT_THROW(ReadReportFile(bytes.left(size), QStringLiteral("x.qrp")), EReportFileError) << size;
  EXPECT_THROW(ReadReportFile(bytes + 'x', QStringLiteral("x.qrp")), EReportFileError) << "a byte too many";
}

TEST(SavedReports, AlteredFilesAreRefusedWithAClearMessage) {
  const QByteArray bytes = WriteReportFile(*RichSheet());
  // Every part but the version (a newer one has its own message, below).
  for (qsizetype at : {qsizetype(0), qsizetype(7), qsizetype(13), qsizetype(20), qsizetype(200), bytes.size() / 2,
                       bytes.size() - 40, bytes.size() - 1}) {
    QByteArray altered = bytes;
    // XOR with 0x20 flips one bit of the byte. The offsets skip byte 8, which holds the version,
    // as the newer-version case below shows.
    altered[at] = char(altered[at] ^ 0x20);
    try {
      ReadReportFile(altered, QStringLiteral("πίνακας.qrp"));
      ADD_FAILURE() << "an altered byte at " << at << " was taken";
    } catch (const EReportFileError& e) {
      // Every altered byte gets the same message, with the file's own name in it.
      EXPECT_EQ(e.Message(),
                QStringLiteral("Το αρχείο «πίνακας.qrp» δεν είναι αποθηκευμένη εκτύπωση ή είναι κατεστραμμένο."));
    }
  }
}

// A file made on purpose: its checksum fits its body, but the body lies.
QByteArray Resealed(QByteArray file) {
  // The file is a 16-byte head, then the body, then a 32-byte SHA-256 of the body. The body is
  // everything between, and the last 32 bytes are replaced by its fresh hash.
  const QByteArray body = file.mid(16, file.size() - 48);
  file.replace(file.size() - 32, 32, QCryptographicHash::hash(body, QCryptographicHash::Sha256));
  return file;
}

// Writes the value little-endian over sizeof(T) bytes at bodyOffset, counted 16 bytes past the
// file's start, then reseals the file. Only the body's meaning can then make the reader refuse it.
// For example, a quint32 at body offset 92 overwrites file bytes 108 to 111.
template <typename T>
QByteArray Patched(const QByteArray& file, qsizetype bodyOffset, T value) {
  QByteArray f = file;
  char b[sizeof(T)];
  qToLittleEndian(value, b);
  f.replace(16 + bodyOffset, sizeof(T), QByteArray(b, sizeof(T)));
  return Resealed(f);
}

TEST(SavedReports, HostileContentIsRefusedBeforeAnythingIsUsed) {
  // One page with one text: the body's places are known.
  TReportDocument doc;
  // A default font makes the text's index 0 name a font. With no images or pictures, the offsets
  // listed below stay fixed.
  doc.AddFont(TPageFont());
  TPageItem text;
  text.Index = 0;
  text.Box = QRectF(10, 10, 50, 14);
  text.Text = QStringLiteral("ΑΒΓ");
  doc.Pages.push_back({{text}});
  const QByteArray file = WriteReportFile(doc);
  // The untouched file must load, so each refusal below comes from its one patch.
  ASSERT_NO_THROW(ReadReportFile(file, QStringLiteral("x.qrp")));
  // body: paper 0, orientation 1, six sizes 2.., scale 50, title 58 (empty), fonts 62, "Arial" 66,
  // size 75, style 83, images 84, pictures 88, pages 92, items 96, kind 100, align 101, flags 102,
  // font index 103, pen 107, box 115, colours 147, text 155
  const struct {
    const char* What;
    QByteArray File;
  } cases[] = {
      {"unknown paper", Patched<quint8>(file, 0, 9)},
      {"margins wider than the sheet", Patched<double>(file, 34, 2000)},
      {"content scale not a number", Patched<double>(file, 50, std::numeric_limits<double>::quiet_NaN())},
      {"title longer than the file", Patched<quint32>(file, 58, 0x7fffffff)},
      {"font size of zero", Patched<double>(file, 75, 0)},
      {"four thousand million pages", Patched<quint32>(file, 92, 0xffffffff)},
      {"more items than bytes", Patched<quint32>(file, 96, 1000)},
      {"unknown item", Patched<quint8>(file, 100, 42)},
      {"font that is not there", Patched<qint32>(file, 103, 1)},
      {"negative font index", Patched<qint32>(file, 103, -1)},
      {"coordinate out of bounds", Patched<double>(file, 115, 1e300)},
      {"infinite coordinate", Patched<double>(file, 115, std::numeric_limits<double>::infinity())},
      {"text not UTF-8", Patched<quint8>(file, 159, 0xff)},
      {"text past the end", Patched<quint32>(file, 155, 100)},
      {"image index in a text", Patched<quint8>(file, 100, quint8(TItemKind::Image))},
  };
  // Each case changes one field and reseals the file. Offset 34 is the fifth of the six sizes and
  // 50 the scale after them. Offset 159 is the first text byte after its four-byte length at 155,
  // and 0xff never occurs in UTF-8. The Image kind keeps index 0, which points at an image the
  // document does not have.
  for (const auto& c : cases) EXPECT_THROW(ReadReportFile(c.File, QStringLiteral("x.qrp")), EReportFileError) << c.What;

  // Setting byte 8 of the head to 2 reads as a newer format version, which has its own message.
  // The head lies outside the hashed body, so the checksum still fits.
  QByteArray newer = file;
  newer[8] = 2;
  try {
    ReadReportFile(newer, QStringLiteral("νέο.qrp"));
    ADD_FAILURE() << "a newer version was taken";
  } catch (const EReportFileError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("νεότερη έκδοση"))) << e.Message().toStdString();
  }
}

TEST(SavedReports, HugePicturesAreRefusedBeforeTheyAreDecoded) {
  TReportDocument wide;
  // Only 40000 pixels in all, but one side is 20000 long, and that alone must be refused.
  QImage big(20000, 2, QImage::Format_Mono);
  big.fill(0);
  wide.AddImage(big);
  wide.Pages.emplace_back();
  EXPECT_THROW(ReadReportFile(WriteReportFile(wide), QStringLiteral("x.qrp")), EReportFileError);
  // Each within its bounds, together too many pixels.
  TReportDocument many;
  // Three 5000 x 5000 images, 75 million pixels together, filled with 0, 1 and 0 in turn.
  for (int i = 0; i < 3; ++i) {
    QImage img(5000, 5000, QImage::Format_Mono);
    img.fill(i % 2);
    many.AddImage(img);
  }
  many.Pages.emplace_back();
  EXPECT_THROW(ReadReportFile(WriteReportFile(many), QStringLiteral("x.qrp")), EReportFileError);
}

// The pixels of an area that are not white.
int InkIn(const QImage& page, const QRect& area) {
  int ink = 0;
  // The area is clipped to the page first, so an area reaching past the page edge never reads
  // outside the image.
  const QRect r = area.intersected(page.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) ink += page.pixel(x, y) != qRgb(255, 255, 255);
  return ink;
}

// A picture of 120 x 60 with a text, placed in a box of `box`.
TReportDocument PictureInABox(const QSizeF& box) {
  TReportDocument doc;
  auto pic = std::make_shared<TReportPicture>();
  pic->Size = QSizeF(120, 60);
  pic->Fonts.push_back(TPageFont());
  TPageItem text;
  text.Index = 0;
  text.Box = QRectF(10, 20, 100, 16);
  text.Text = QStringLiteral("α=250");
  pic->Items.push_back(text);
  TPageItem placed;
  placed.Kind = TItemKind::Picture;
  placed.Index = doc.AddPicture(pic);
  // The box sets the scale. For example, a 240 x 120 box doubles the 120 x 60 picture both ways.
  placed.Box = QRectF(QPointF(20, 30), box);
  doc.Pages.push_back({{placed}});
  return doc;
}

TEST(SavedReports, APictureScaledBeyondReasonIsRefusedAndNeverDrawn) {
  QTemporaryDir dir;
  const struct {
    const char* What;
    QSizeF Box;
  } absurd[] = {
      {"wide and flat", {61440, 2.375}},
      {"flat and wide", {2.375, 61440}},
      {"blown up both ways", {500000, 250000}},
      {"shrunk to nothing", {0.001, 0.0005}},
  };
  // Scales against the 120 x 60 picture: the first box is 512 across and about 0.04 down. The
  // second is about 0.02 across and 1024 down. The third is about 4167 both ways, and the fourth
  // about 0.000008 both ways.
  for (const auto& c : absurd) {
    const TReportDocument doc = PictureInABox(c.Box);
    const QString file = dir.filePath(QStringLiteral("σχήμα.qrp"));
    {
      // The file is written as is and then loaded, so the refusal must come from LoadReportFile
      // with its user message.
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(WriteReportFile(doc));
    }
    try {
      LoadReportFile(file);
      ADD_FAILURE() << c.What << ": taken";
    } catch (const EReportFileError& e) {
      EXPECT_EQ(e.Message(),
                QStringLiteral("Το αρχείο «σχήμα.qrp» δεν είναι αποθηκευμένη εκτύπωση ή είναι κατεστραμμένο."))
          << c.What;
    }
    // A document made in the program is drawn without its text at such a scale.
    const QImage page = RenderPageImage(doc, 0, 96);
    // Only that an image comes back is checked, not what it shows.
    EXPECT_FALSE(page.isNull()) << c.What;
  }
  // Pictures stretched as reports stretch them are kept and drawn, their
  // texts too (the last one's as outlines).
  for (const QSizeF box : {QSizeF(120, 60), QSizeF(40, 16), QSizeF(600, 20), QSizeF(12, 60), QSizeF(700, 10)}) {
    // The scales here stay between 0.1 and about 5.83. 600 x 20 is 5 across by a third down, 12 x
    // 60 is 0.1 by 1, and 700 x 10 is about 5.83 by 0.17.
    const TReportDocument doc = PictureInABox(box);
    const TReportDocumentPtr back = ReadReportFile(WriteReportFile(doc), QStringLiteral("x.qrp"));
    const QImage page = RenderPageImage(*back, 0, 96);
    // Read back, the page must render identical to the document it was written from.
    EXPECT_EQ(page, RenderPageImage(doc, 0, 96)) << box.width() << "x" << box.height();
    // A non-white pixel inside the placed box shows that the text was drawn.
    EXPECT_GT(InkIn(page, QRectF(QPointF(20, 30), box).toAlignedRect()), 0)
        << box.width() << "x" << box.height() << ": the text is drawn";
    SavePagePictures(*back, QStringLiteral("stretched-%1x%2").arg(box.width()).arg(box.height()));
  }
}

TEST(SavedReports, SavingIntoAFolderThatIsNotThereFailsAndLeavesNothing) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("λείπει/α.qrp"));
  // Writing into a missing folder throws and leaves no file, and loading that path throws too.
  EXPECT_THROW(SaveReportFile(*RichSheet(), file), EReportFileError);
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_THROW(LoadReportFile(file), EReportFileError);
}

TEST(SavedReports, TurnedReportsKeepTheirSizeWhereTheyFitAndShrinkWhereNot) {
  TReportDocumentPtr doc = RichSheet();
  const QString before = PageListText(*doc);
  // TurnReport returns the factor the items are scaled by. 1 means nothing was scaled, as for a
  // report that is already portrait.
  EXPECT_EQ(TurnReport(*doc, TQROrientation::poPortrait), 1) << "already portrait";
  EXPECT_EQ(PageListText(*doc), before);
  const double k = TurnReport(*doc, TQROrientation::poLandscape);
  // The turned A4 sheet is 2970 by 2100 tenths, the portrait sizes swapped.
  EXPECT_EQ(doc->Setup.SheetTenths(), QSizeF(2970, 2100));
  EXPECT_LT(k, 1) << "a full portrait page is taller than a landscape sheet";
  const QSizeF sheet = doc->Setup.SheetPixels();
  for (const TReportPage& page : doc->Pages)
    for (const TPageItem& it : page.Items) {
      // Each box scaled by k must end within the sheet, allowing 0.01 for rounding. It is
      // normalized first because a box may have a negative width or height.
      const QRectF drawn(it.Box.topLeft() * k, it.Box.size() * k);
      EXPECT_LE(drawn.normalized().bottom(), sheet.height() + 0.01);
      EXPECT_LE(drawn.normalized().right(), sheet.width() + 0.01);
    }
  // A short portrait report turned to landscape fits as it is.
  TSheetReport small(3, 0);
  // Three rows and no signature lines make a report short enough to fit the landscape sheet
  // unscaled.
  small.Report.Prepare();
  TReportDocument& turned = *small.Report.Document();
  // The first line is dropped, and only what follows it must stay the same after the turn.
  const QString items = PageListText(turned).section(QLatin1Char('\n'), 1);
  EXPECT_EQ(TurnReport(turned, TQROrientation::poLandscape), 1);
  EXPECT_EQ(turned.Setup.Orientation(), TQROrientation::poLandscape);
  EXPECT_EQ(PageListText(turned).section(QLatin1Char('\n'), 1), items) << "nothing moved";
}

}  // namespace
