// The types and thicknesses window on a real data folder: the two grids on
// the catalogue, the navigator following the grid that has the focus, and a
// thickness typed in through the grid under the type's lock.

#include <gtest/gtest.h>

#include <QTest>

#include "takeoff/dmtypes.h"
#include "takeoff/ui/frmtypes.h"
#include "tests/common/uitestsupport.h"
#include "tests/takeoff/data/takeofftest.h"

using namespace takeofftest;

namespace {

// Fixture that fills the catalogue with two types: B500C (code 1) with three thicknesses and S220
// (code 2) with one. It then shows the window and makes it the active one, so that focus and key
// clicks reach its grids.
class TypesWindowTest : public TakeoffTest {
 protected:
  void SetUp() override {
    TakeoffTest::SetUp();
    // B500C's three rows make the detail grid show 3 rows while it is the current type. S220's
    // single row then shows the detail grid following the master when it moves.
    AddType(1, QStringLiteral("B500C"), {{8, 0.395}, {10, 0.617}, {12, 0.888}});
    AddType(2, QStringLiteral("S220"), {{6, 0.222}});
    Form.reset(CreateForm<TFrmTypes>(nullptr));
    Form->Show();
    // Key clicks go to QApplication::focusWidget(), which is set only for an active window. The
    // ASSERT stops the test if activation times out, instead of letting later keys go nowhere.
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }
  void TearDown() override {
    // The form and its data module are released before the base fixture's TearDown runs.
    Form.reset();
    TakeoffTest::TearDown();
  }
  // Sends to whatever has the focus at the moment, so the cell editors that Insert and Tab open in
  // a grid receive the keys.
  void Key(int key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
  }
  TFormPtr<TFrmTypes> Form;
};

// Weights are shown with a decimal comma: 0.888 appears as "0,888". Moving the master to S220
// leaves one thickness row.
TEST_F(TypesWindowTest, ShowsTheTypesAndTheThicknessesOfTheCurrentOne) {
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Τύποι - Πάχη"));
  EXPECT_EQ(Form->EnhDBGrid1->GridModel()->rowCount(), 2);
  EXPECT_EQ(Form->EnhDBGrid2->GridModel()->rowCount(), 3);
  EXPECT_EQ(Form->EnhDBGrid2->Columns().Items(0)->Title().Caption(), QStringLiteral("Νο-Πάχος"));
  EXPECT_EQ(Form->EnhDBGrid2->GridModel()->index(2, 1).data().toString(), QStringLiteral("0,888"));
  testsupport::SavePicture(Form.get(), QStringLiteral("frmtypes"));
  Form->DmTypes()->fDrType->Next();
  EXPECT_EQ(Form->EnhDBGrid2->GridModel()->rowCount(), 1);
}

// The navigator's DataSource is switched on each focus change, first to the detail source and then
// back to the master source.
TEST_F(TypesWindowTest, TheNavigatorServesTheGridWithTheFocus) {
  Form->EnhDBGrid2->setFocus();
  EXPECT_EQ(Form->DBNavigator1->DataSource(), Form->dsFDrTypeDet);
  Form->EnhDBGrid1->setFocus();
  EXPECT_EQ(Form->DBNavigator1->DataSource(), Form->dsFDrType);
}

// Insert in the detail grid puts the detail in insert and the master type in edit. The three typed
// values fill the columns in Tab order. The weight "1,208" is read with a decimal comma and is
// found as 1.208 under type code 1 with thickness 14.
TEST_F(TypesWindowTest, AThicknessTypedInTheGridIsStoredUnderItsType) {
  TDmTypes* dm = Form->DmTypes();
  Form->EnhDBGrid2->setFocus();
  Key(Qt::Key_Insert);
  EXPECT_EQ(dm->fDrTypeDet->State(), dsInsert);
  EXPECT_EQ(dm->fDrType->State(), dsEdit);  // the type's lock
  testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("14"));
  Key(Qt::Key_Tab);
  testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("1,208"));
  Key(Qt::Key_Tab);
  testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("Φ14"));
  dm->fDrType->Post();  // posts the thickness first
  EXPECT_EQ(dm->fDrTypeDet->State(), dsBrowse);
  auto det = Table(QStringLiteral("FDrTypeDet"));
  ASSERT_TRUE(det->Locate(QStringLiteral("Code;Thickness"), QVariantList{1, 14}));
  EXPECT_DOUBLE_EQ(det->FieldByName(QStringLiteral("Weight"))->AsFloat(), 1.208);
  EXPECT_EQ(det->FieldByName(QStringLiteral("Title"))->AsString(), QStringLiteral("Φ14"));
}

}  // namespace
