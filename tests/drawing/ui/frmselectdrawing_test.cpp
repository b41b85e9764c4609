// The drawing picker: the modal entry points, its keys, the group filter
// and its columns and rows kept per user in the program ini file.

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTest>

#include "base/data/uglo.h"
#include "drawing/ui/frmselectdrawing.h"
#include "drawing/dmdrawing.h"
#include "platform/classes/colors.h"
#include "platform/core/inifiles.h"
#include "platform/db/table.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/forms.h"
#include "tests/common/uitestsupport.h"
#include "tests/drawing/data/programtest.h"

using namespace programtest;
using testsupport::WhenModalShows;

namespace {

class PickerTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (int id : {3, 5, 7, 9, 11, 13, 15})
      AddDrawing(id, QString(), {{"line", "a"}, {"line", "b"}});
  }
  void TearDown() override {
    // The form is freed before the base fixture tears down, so it never outlives the drawings it
    // was opened on.
    Picker.reset();
    ProgramTest::TearDown();
  }
  TFrmSelectDrawing* Open(int start) {
    // Each call replaces the form of the previous call, which the reset frees; the second argument
    // is the drawing number to start on.
    Picker.reset(CreateForm<TFrmSelectDrawing>(nullptr, start, nullptr));
    return Picker.get();
  }
  void Key(int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    // Keys are sent straight to the thumbnail grid, so these tests do not depend on where the
    // focus is.
    QApplication::sendEvent(Picker->DBCtrlGrid1, &e);
  }
  TFormPtr<TFrmSelectDrawing> Picker;
};

// Drawing 9 exists and is kept; 10 lies between 9 and 11 and is absent, so the first record, 3, is
// taken; -1 starts on Globals->LastDrawingId, here 13.
TEST_F(PickerTest, StartsOnTheGivenDrawingOrTheFirstWhenItIsMissing) {
  EXPECT_EQ(Open(9)->CurrentNumber(), 9);
  EXPECT_EQ(Open(10)->CurrentNumber(), 3);
  Globals->LastDrawingId = 13;
  EXPECT_EQ(Open(-1)->CurrentNumber(), 13);
  EXPECT_EQ(Picker->Caption(), QStringLiteral("Επιλογή Σχήματος-σχεδίου"));
}

TEST_F(PickerTest, OpensWithTheThumbnailsTakingTheKeys) {
  Open(3)->Show();
  QApplication::processEvents();
  // The grid is the active control only once the form is shown and its pending events are
  // processed.
  EXPECT_EQ(Picker->ActiveControl(), Picker->DBCtrlGrid1);
  Picker->Hide();
}

TEST_F(PickerTest, ArrowsMoveByOneOrByARowOfThumbnails) {
  Open(3);
  // With three columns the grid reads 3 5 7 / 9 11 13 / 15. Right from 3 gives 5, Down a row of
  // three gives 11, Left gives 9 and Up gives 3. A second Up on the top row stays on 3.
  Picker->SetColCount(3);
  const struct {
    int Key;
    int Expected;
  } steps[] = {{Qt::Key_Right, 5}, {Qt::Key_Down, 11}, {Qt::Key_Left, 9}, {Qt::Key_Up, 3}, {Qt::Key_Up, 3}};
  for (const auto& s : steps) {
    Key(s.Key);
    EXPECT_EQ(Picker->CurrentNumber(), s.Expected) << s.Key;
  }
}

TEST_F(PickerTest, SelectDrawingHandsBackTheDocumentAndRemembersTheNumber) {
  Globals->LastDrawingId = 7;
  // Runs while SelectDrawing's modal form is up: it starts on LastDrawingId 7, Right moves to 9
  // and Return picks it.
  WhenModalShows<TFrmSelectDrawing>([](TFrmSelectDrawing* p) {
    EXPECT_FALSE(p->actStayOnTop->Visible());
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(p->DBCtrlGrid1, &right);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(p->DBCtrlGrid1, &enter);
  });
  QString stream;
  int number = 0;
  ASSERT_TRUE(SelectDrawing(nullptr, stream, number));
  EXPECT_EQ(number, 9);
  EXPECT_EQ(Globals->LastDrawingId, 9);
  // The returned stream is the document built from the same two segments that SetUp gave every
  // drawing.
  EXPECT_EQ(stream, DrawingDocument(QString(), {{"line", "a"}, {"line", "b"}}));
}

TEST_F(PickerTest, PickDrawingReturnsTheChosenNumberOrNothingOnCancel) {
  // Executing actSelect straight away picks the start drawing, so the 11 passed in comes back
  // unchanged.
  WhenModalShows<TFrmSelectDrawing>([](TFrmSelectDrawing* p) { p->actSelect->Execute(); });
  int number = 11;
  ASSERT_TRUE(PickDrawing(nullptr, number));
  EXPECT_EQ(number, 11);
  // Closing without selecting makes PickDrawing return false and leaves the number as it was.
  WhenModalShows<TFrmSelectDrawing>([](TFrmSelectDrawing* p) { p->Close(); });
  EXPECT_FALSE(PickDrawing(nullptr, number));
  EXPECT_EQ(number, 11);
}

TEST_F(PickerTest, WithoutDrawingsSelectIsDisabledAndEnterDoesNothing) {
  auto t = Table(QStringLiteral("FDrawing"));
  while (!t->IsEmpty()) t->Delete();
  Open(3);
  // The action's Enabled state is only recomputed by Update, so it is read after forcing one.
  Picker->actSelect->Update();
  EXPECT_FALSE(Picker->actSelect->Enabled());
  Key(Qt::Key_Return);
  EXPECT_EQ(Picker->ModalResult(), mrNone);
}

TEST_F(PickerTest, TheGroupListLimitsTheDrawings) {
  // Group 1 holds drawings 7 and 13 through two FDrRel rows. Setting the key value and then
  // calling OnClick by hand cuts fDrawing down to those 2. Delete in the combo clears the group
  // and brings back all 7.
  AddRecord(QStringLiteral("FDrGroup"), {{"GrId", 1}, {"Description", QStringLiteral("Συνδετήρες")}});
  AddRecord(QStringLiteral("FDrRel"), {{"RelId", 1}, {"GrId", 1}, {"DrId", 7}});
  AddRecord(QStringLiteral("FDrRel"), {{"RelId", 2}, {"GrId", 1}, {"DrId", 13}});
  Open(3);
  Picker->DBLookupComboBox1->SetKeyValue(1);
  Picker->DBLookupComboBox1->OnClick(Picker->DBLookupComboBox1);
  EXPECT_EQ(Picker->DmDrawing()->fDrawing->RecordCount(), 2);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(Picker->DBLookupComboBox1, &del);
  EXPECT_EQ(Picker->DmDrawing()->fDrawing->RecordCount(), 7);
}

TEST_F(PickerTest, EachPanelShowsItsThumbnailThroughThePictureBox) {
  // Drawing 5's thumbnail: a black rule across white.
  QImage thumb(60, 30, QImage::Format_RGB32);
  thumb.fill(Qt::white);
  for (int x = 0; x < 60; ++x) thumb.setPixel(x, 15, qRgb(0, 0, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The PNG bytes go into drawing 5's Image field, the field the grid's picture box is bound to.
  thumb.save(&buffer, "PNG");
  {
    auto t = Table(QStringLiteral("FDrawing"));
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 5));
    t->Edit();
    t->FieldByName(QStringLiteral("Image"))->SetAsBytes(png);
    t->Post();
  }
  Open(3);
  TDBTransparentImage* image = Picker->DBImage1;
  ASSERT_TRUE(image);
  EXPECT_EQ(image, Picker->DBCtrlGrid1->Image());
  EXPECT_EQ(image->DataField(), QStringLiteral("Image"));
  EXPECT_EQ(image->Color(), clWindow);
  EXPECT_EQ(image->FocusColor(), clBlue);
  // A fixed window size lets the grid lay out at least two panels for the pixel checks below.
  Picker->resize(720, 420);
  Picker->Show();
  QApplication::processEvents();
  // The window as the user sees it.
  const QImage shot = Picker->grab().toImage();
  testsupport::SavePicture(Picker.get(), QStringLiteral("picker"));
  QWidget* view = Picker->DBCtrlGrid1->viewport();
  // ImageRect gives viewport coordinates, but the shot is of the whole window, so each rectangle
  // is moved onto the form before its pixels are read.
  auto onWindow = [&](const QRect& r) { return QRect(view->mapTo(Picker.get(), r.topLeft()), r.size()); };
  // The second panel (drawing 5): the rule in the middle of its picture box, the
  // white around it showing the box's colour.
  const QRect box = onWindow(Picker->DBCtrlGrid1->ImageRect(1));
  ASSERT_FALSE(box.isEmpty());
  const QPoint middle = box.center();
  // The picture is expected centred vertically in the box: top + (height - 30) / 2 is its first
  // row, +15 the rule and +5 a white row. With a box 90 high the rule is at top + 45. White rows
  // are expected in clWindow, the box's colour, not in plain white.
  EXPECT_EQ(QColor(shot.pixel(middle.x(), box.top() + (box.height() - 30) / 2 + 15)), QColor(Qt::black));
  EXPECT_EQ(QColor(shot.pixel(box.left() + 1, box.top() + 1)), ColorToQColor(clWindow));
  EXPECT_EQ(QColor(shot.pixel(middle.x(), box.top() + (box.height() - 30) / 2 + 5)), ColorToQColor(clWindow));
  // The first (drawing 3) has no thumbnail: the box names its field.
  const QRect empty = onWindow(Picker->DBCtrlGrid1->ImageRect(0));
  bool text = false;
  // Any pixel in the first box that differs from clWindow counts as drawn text; the scan stops at
  // the first one.
  for (int y = empty.top(); y < empty.bottom() && !text; ++y)
    for (int x = empty.left(); x < empty.right() && !text; ++x)
      text = QColor(shot.pixel(x, y)) != ColorToQColor(clWindow);
  EXPECT_TRUE(text);
  Picker->Hide();
}

TEST_F(PickerTest, ColumnsAndRowsAreKeptPerUserInTheProgramIni) {
  // User 4 makes the ini section FDrSelect4, which the checks below read.
  Globals->SetUserId(4);
  Open(3);
  const int cols = Picker->ColCount(), rows = Picker->RowCount();
  // The defaults depend on the screen: wider than 800 gives 3 columns and 4 rows, otherwise 2 and
  // 3.
  EXPECT_EQ(cols, ScreenWidth() > 800 ? 3 : 2);
  EXPECT_EQ(rows, ScreenWidth() > 800 ? 4 : 3);
  Picker->edtColCount->setValue(4);
  Picker->edtRowCount->setValue(6);
  // A spin box change reaches the grid at once, without closing the form.
  EXPECT_EQ(Picker->DBCtrlGrid1->ColCount(), 4);
  // The ini is read only after the form is freed, so the values must be stored by then.
  Picker.reset();
  TIniFile ini(Globals->ProgramIniFileName());
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("FDrSelect4"), QStringLiteral("FDrSelectCols"), 0), 4);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("FDrSelect4"), QStringLiteral("FDrSelectRows"), 0), 6);
  Open(3);
  // A new form on the same user reads 4 and 6 back, and the grid takes the stored row count.
  EXPECT_EQ(Picker->ColCount(), 4);
  EXPECT_EQ(Picker->RowCount(), 6);
  EXPECT_EQ(Picker->DBCtrlGrid1->RowCount(), 6);
}

}  // namespace
