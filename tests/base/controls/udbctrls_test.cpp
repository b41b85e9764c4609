// The data-aware dialog and date edits and the transparent picture box on a
// real table.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "base/controls/dbtransparentimage.h"
#include "base/controls/udbctrls.h"
#include "base/data/fieldutils.h"
#include "platform/vcl/forms.h"
#include "tests/base/data/datatest.h"
#include "tests/common/uitestsupport.h"

namespace {

// The fixture is a table FD holding one record with Id 1, whose Day, Name and Image are null. The
// form has a data source on that table, plus a second line edit to move the focus to.
class DbControlsTest : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    datatest::MakeTable(Db.get(), "FD", {{"Id", ftInteger, 0}, {"Day", ftDate, 0}, {"Name", ftString, 20},
                                        {"Image", ftGraphic, 0}});
    T = Table("FD");
    T->Append();
    T->FieldByName("Id")->SetAsInteger(1);
    T->Post();
    // This is set before any edit binds to the field, so the edits use the Day field's date
    // format.
    SetDateFieldFormat(T->FieldByName("Day"));
    Form.reset(CreateForm<TForm>(nullptr));
    Source = new TDataSource(Form.get());
    Source->SetDataSet(T.get());
    Other = new QLineEdit(Form.get());
    Layout = new QVBoxLayout(Form.get());
    Layout->addWidget(Other);
  }
  void TearDown() override {
    // The form and the controls bound through Source go first, then the table, then the database.
    Form.reset();
    T.reset();
    DataTest::TearDown();
  }
  void ShowForm() {
    Form->Show();
    // The form must be the active window for focus changes and key clicks to reach the edits.
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }
  std::unique_ptr<TEnhTable> T;
  TFormPtr<TForm> Form;
  TDataSource* Source = nullptr;
  QLineEdit* Other = nullptr;
  QVBoxLayout* Layout = nullptr;
};

TEST_F(DbControlsTest, AltDownEditsTheRecordAndRunsTheHandler) {
  auto* edit = new TDBDlgEdit(Form.get());
  Layout->addWidget(edit);
  edit->SetDataSource(Source);
  edit->SetDataField("Name");
  ShowForm();
  Other->setFocus();
  // Alt+Down with no OnButtonClick handler only moves the focus, and the record stays in browse
  // state.
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(edit->hasFocus());  // no handler: only the focus moves
  EXPECT_EQ(T->State(), dsBrowse);
  int runs = 0;
  edit->OnButtonClick = [&](QObject* sender) {
    EXPECT_EQ(sender, edit);
    // The record is put into edit state before the handler runs.
    EXPECT_EQ(T->State(), dsEdit);
    ++runs;
  };
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(runs, 1);
  T->Cancel();
  edit->SetReadOnly(true);  // a read-only binding stays in browse state
  edit->OnButtonClick = [&](QObject*) { ++runs; };
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(T->State(), dsBrowse);
}

TEST_F(DbControlsTest, TypingEditsAndLeavingWritesTheField) {
  auto* edit = new TDBDlgEdit(Form.get());
  Layout->addWidget(edit);
  edit->SetDataSource(Source);
  edit->SetDataField("Name");
  ShowForm();
  edit->setFocus();
  // Typing puts the record into edit state, and moving the focus away writes the text into the
  // field.
  testsupport::TypeText(edit, QStringLiteral("Δοκός"));
  EXPECT_EQ(T->State(), dsEdit);
  Other->setFocus();
  EXPECT_EQ(T->FieldByName("Name")->AsString(), QStringLiteral("Δοκός"));
  T->Post();
  // The right text margin leaves room for the button panel.
  EXPECT_GE(edit->textMargins().right(), TDBDlgEdit::PanelWidth);
}

TEST_F(DbControlsTest, DateEditCalendarOpensClosesAndWritesTheDate) {
  auto* edit = new TEnhDBDateEdit(Form.get());
  Layout->addWidget(edit);
  edit->SetDataSource(Source);
  edit->SetDataField("Day");
  ShowForm();
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  ASSERT_NE(edit->Calendar(), nullptr);
  EXPECT_TRUE(edit->Calendar()->Dropped());
  EXPECT_EQ(edit->Calendar()->Date(), QDate::currentDate());  // a blank date opens on today
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  EXPECT_FALSE(edit->Calendar()->Dropped());  // the button closes an open calendar
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  EXPECT_TRUE(edit->Calendar()->Dropped());
  edit->Calendar()->setSelectedDate(QDate(2024, 3, 5));
  // Enter picks the selected date, closes the calendar and shows the date in the edit.
  QTest::keyClick(edit, Qt::Key_Return);  // the edit forwards its keys: Enter picks
  EXPECT_FALSE(edit->Calendar()->Dropped());
  EXPECT_EQ(edit->text(), "05/03/2024");
  Other->setFocus();
  // The date reaches the field only when the focus leaves the edit.
  EXPECT_EQ(T->FieldByName("Day")->AsDateTime().date(), QDate(2024, 3, 5));
}

TEST_F(DbControlsTest, DateEditCalendarClosesOnAClickElsewhereInTheWindow) {
  auto* label = new QLabel(QStringLiteral("Ημερομηνία"), Form.get());
  Layout->addWidget(label);
  auto* edit = new TEnhDBDateEdit(Form.get());
  Layout->addWidget(edit);
  edit->SetDataSource(Source);
  edit->SetDataField("Day");
  Layout->addSpacing(40);  // some of the window's own background
  ShowForm();
  // There are two places to click outside the edit: a label, and the bare background of the form,
  // which the assertion below checks has no child widget.
  const struct {
    const char* where;
    QWidget* widget;
    QPoint at;
  } clicks[] = {{"label", label, label->rect().center()},
                {"background", Form.get(), QPoint(Form->width() / 2, Form->height() - 10)}};
  ASSERT_EQ(Form->childAt(clicks[1].at), nullptr);
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.where);
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    ASSERT_TRUE(edit->Calendar()->Dropped());
    QTest::mouseClick(c.widget, Qt::LeftButton, {}, c.at);
    EXPECT_FALSE(edit->Calendar()->Dropped());
    EXPECT_FALSE(edit->Calendar()->isVisible());
    // Closing the calendar by a click elsewhere writes no date.
    EXPECT_TRUE(T->FieldByName("Day")->IsNull());
  }
  // The button still closes it, and opens it again.
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  // The click just above opens the calendar, and this click closes it.
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  EXPECT_FALSE(edit->Calendar()->Dropped());
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  EXPECT_TRUE(edit->Calendar()->Dropped());
}

// A 40 by 40 white image with a black band across rows 18 to 21.
QPixmap BlackLineOnWhite() {
  QImage img(40, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.fillRect(0, 18, 40, 4, Qt::black);
  return QPixmap::fromImage(img);
}

TEST_F(DbControlsTest, TransparentPictureShowsTheBackgroundThroughWhite) {
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  BlackLineOnWhite().save(&buf, "PNG");
  T->Edit();
  T->FieldByName("Image")->SetAsBytes(png);
  T->Post();
  TDBTransparentImage image;
  image.resize(40, 40);
  image.SetDataSource(Source);
  image.SetDataField("Image");
  const QColor face = ColorToQColor(clBtnFace);
  QImage shown = image.grab().toImage();
  // With transparency on, white shows the button-face colour, while black stays black.
  EXPECT_EQ(QColor(shown.pixel(5, 5)), face);
  EXPECT_EQ(QColor(shown.pixel(5, 20)), QColor(Qt::black));
  image.SetTransparent(false);
  shown = image.grab().toImage();
  // With transparency off, the white of the picture is painted as it is.
  EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(Qt::white));
}

// A stretched picture keeps each of its one-pixel lines however far it is
// shrunk or pulled, and a shrunk line stays one pixel wide.
TEST_F(DbControlsTest, AStretchedPictureKeepsEveryLine) {
  // A frame of one-pixel lines on white, every seventh pixel across and down.
  QImage picture(211, 97, QImage::Format_RGB32);
  // The dark columns sit at x = 3, 10, ..., 206, which makes 30 lines across 211 pixels.
  picture.fill(Qt::white);
  for (int x = 3; x < picture.width(); x += 7)
    for (int y = 0; y < picture.height(); ++y) picture.setPixel(x, y, qRgb(0, 0, 0));
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  picture.save(&buf, "PNG");
  T->Edit();
  T->FieldByName("Image")->SetAsBytes(png);
  T->Post();
  TDBTransparentImage image;
  image.SetDataSource(Source);
  image.SetDataField("Image");
  image.SetStretch(true);
  image.SetColor(clWhite);
  // The sizes cover widths below 30, widths between 30 and the picture width, the exact width, and
  // a wider size.
  for (const QSize size : {QSize(60, 40), QSize(31, 13), QSize(20, 50), QSize(100, 200), QSize(211, 97), QSize(500, 30)}) {
    image.resize(size);
    const QImage shown = image.grab().toImage();
    // Each source line falls on its own column: as many dark columns as
    // lines fit (all of them when shrinking), each dark from top to bottom.
    int columns = 0, lines = 0;
    for (int x = 0; x < size.width(); ++x) {
      int dark = 0;
      for (int y = 0; y < size.height(); ++y) dark += qGray(shown.pixel(x, y)) < 128;
      if (dark == 0) continue;
      ++columns;
      EXPECT_EQ(dark, size.height()) << size.width() << "x" << size.height() << " column " << x;
    }
    for (int x = 3; x < picture.width(); x += 7) ++lines;
    // Here picture.width() / 7 is 30. A width under 30 has more lines than columns, so every
    // column must be dark. For example, a width of 20 gives 20 dark columns.
    if (size.width() < picture.width() / 7) {
      EXPECT_EQ(columns, size.width()) << size.width();  // every column takes a line
    } else if (size.width() <= picture.width()) {
      // Widths from 30 to 211 must show exactly the 30 lines, one column each.
      EXPECT_EQ(columns, lines) << size.width() << "x" << size.height();
    } else {
      // Widening may spread a line over more than one column, so 500 pixels wide must show at
      // least 30 dark columns.
      EXPECT_GE(columns, lines) << size.width() << "x" << size.height();
    }
  }
  // A null image stretched to any size stays null.
  EXPECT_TRUE(StretchKeepingLines(QImage(), QSize(5, 5)).isNull());
}

TEST_F(DbControlsTest, NoPictureShowsTheFieldLabel) {
  T->FieldByName("Image")->SetDisplayLabel(QStringLiteral("Εικόνα"));
  TDBTransparentImage image;
  image.resize(120, 40);
  image.SetDataSource(Source);
  image.SetDataField("Image");
  // The field holds no bytes, so there is no picture and the field's label is drawn instead.
  EXPECT_TRUE(image.Picture().isNull());
  QImage shown = image.grab().toImage();
  int dark = 0;
  for (int x = 0; x < shown.width(); ++x)
    for (int y = 0; y < shown.height(); ++y) dark += qGray(shown.pixel(x, y)) < 100;
  EXPECT_GT(dark, 20);  // "(Εικόνα)" is written
  int entered = 0;
  image.OnMouseEnter = [&entered](QObject*) { ++entered; };
  // The enter event is sent straight to the widget, and OnMouseEnter must fire once.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&image, &enter);
  EXPECT_EQ(entered, 1);
}

}  // namespace
