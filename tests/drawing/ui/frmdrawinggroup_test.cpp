// The drawing groups window on a real data folder: one window at a time, the
// navigator following the grid with the focus, members added through the
// picker or by their number, a drawing refused the second time in a group,
// and the close question over what is still typed in the grids.

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "drawing/dmdrawinggroup.h"
#include "drawing/ui/frmdrawinggroup.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/vcl/dbctrls.h"
#include "tests/common/uitestsupport.h"
#include "tests/drawing/data/programtest.h"

using namespace programtest;
using testsupport::AnswerNextMessage;
using testsupport::WhenModalShows;

namespace {

// Another program on the same data folder adds drawing args[3] to group
// args[4] and says whether it could.
TV_TEST_CHILD(group_member_adder) {
  // Arguments 0 to 2 start the program on the same folders; 3 is the drawing and 4 the group.
  StartProgram(args.value(0), args.value(1), args.value(2));
  QString answer = QStringLiteral("added");
  {
    // The child uses its own module; any refusal of the group's lookup or of the post becomes the
    // answer, so the parent reads the message instead of the child failing.
    auto* dm = CreateComponent<TDmDrawingGroup>(nullptr);
    try {
      if (!dm->FDrGroup->Locate(QStringLiteral("GrId"), args.value(4).toInt())) throw Exception(QStringLiteral("no group"));
      dm->FDrRel->Append();
      dm->FDrRelDrId->SetAsInteger(args.value(3).toInt());
      dm->FDrRel->Post();
    } catch (const Exception& e) {
      answer = e.Message();
    }
    dm->Free();
  }
  // The one line the parent reads back with ReadLine.
  Say(answer);
  StopProgram();
  return 0;
}

class DrawingGroupTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Drawings 3, 5 and 7 exist; only 5 is put in a group.
    for (int id : {3, 5, 7}) AddDrawing(id, QString(), {{"line", "a"}});
    // Through the numbering, as the window will number its own.
    auto* groups = NewModule<TDmDrawingGroup>();
    for (const QString& name : {QStringLiteral("Συνδετήρες"), QStringLiteral("Αναβολείς")}) {
      groups->FDrGroup->Append();
      groups->FDrGroupDescription->SetAsString(name);
      groups->FDrGroup->Post();
    }
    // The tests count on the first group appended getting number 1; it is given drawing 5 as its
    // one member.
    ASSERT_TRUE(groups->FDrGroup->Locate(QStringLiteral("GrId"), 1));
    groups->FDrRel->Append();
    groups->FDrRelDrId->SetAsInteger(5);
    groups->FDrRel->Post();
    // The module is freed before the window opens its own.
    FreeModule(groups);
    ShowDrawingGroups();
    Form = DrawingGroupsWindow();
    ASSERT_TRUE(Form);
    QApplication::setActiveWindow(Form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    Dm = Form->DmDrawingGroup();
    // The window's module starts on group 1, so its member grid shows drawing 5.
    ASSERT_TRUE(Dm->FDrGroup->Locate(QStringLiteral("GrId"), 1));
  }
  void TearDown() override {
    // The window is freed only if still open; a test that closed it leaves nothing to free.
    if (TFrmDrawingGroup* w = DrawingGroupsWindow()) w->Free();
    ProgramTest::TearDown();
  }
  // A new member row of the current group, its number cell in the editor.
  void InsertMember() {
    Form->EnhDBGrid2->setFocus();
    QTest::keyClick(Form->EnhDBGrid2, Qt::Key_Insert);
    ASSERT_EQ(Dm->FDrRel->State(), dsInsert);
    // Column 0 is the drawing number; editor mode shows the in-place editor and its ellipsis
    // button.
    Form->EnhDBGrid2->SetSelectedIndex(0);
    Form->EnhDBGrid2->SetEditorMode(true);
  }
  // The ellipsis of the current cell, the picker answering with `number`.
  void PickThroughEllipsis(int number) {
    // The handler is registered before the click that opens the picker; it moves the picker to the
    // number and selects it.
    WhenModalShows<TFrmSelectDrawing>([number](TFrmSelectDrawing* p) {
      EXPECT_TRUE(p->GotoNumber(number));
      p->actSelect->Execute();
    });
    QToolButton* ellipsis = Form->EnhDBGrid2->InplaceEditor()->Button();
    ASSERT_TRUE(ellipsis->isVisible());
    ellipsis->click();
  }
  // A click on a navigator button, as the user gives it.
  void Nav(TNavigateBtn button) {
    QToolButton* b = Form->DBNavigator1->Button(button);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  }
  // A click on a row of a grid (the focus goes there; a question asked
  // meanwhile may have had the activation).
  void ClickRow(TEnhDBGrid* grid, int row) {
    QApplication::setActiveWindow(Form);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->GridModel()->index(row, 0)).center());
  }
  QString Cell(TEnhDBGrid* grid, int row, int col) { return grid->GridModel()->index(row, col).data().toString(); }
  // The text a refused duplicate is expected to carry, built from resource string 65191 with the
  // drawing number.
  QString Duplicate(int number) { return Exception(LoadStr(65191), {number}).Message(); }

  TFrmDrawingGroup* Form = nullptr;
  TDmDrawingGroup* Dm = nullptr;
};

TEST_F(DrawingGroupTest, OneWindowShowsTheGroupsAndTheDrawingsOfTheCurrentOne) {
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Ομάδες σχημάτων"));
  // A second call opens no second window; it brings back the one already open.
  ShowDrawingGroups();
  EXPECT_EQ(DrawingGroupsWindow(), Form) << "the open window is brought to the front";
  EXPECT_EQ(Form->EnhDBGrid1->GridModel()->rowCount(), 2);
  // The group named "Αναβολείς" was added second but is listed first, so the grid is sorted by
  // name.
  EXPECT_EQ(Cell(Form->EnhDBGrid1, 0, 0), QStringLiteral("Αναβολείς")) << "in name order";
  EXPECT_EQ(Form->EnhDBGrid1->Columns().Items(0)->Title().Caption(), QStringLiteral("Περιγραφή"));
  EXPECT_EQ(Form->EnhDBGrid2->Columns().Items(0)->Title().Caption(), QStringLiteral("Αριθμός~σχήματος"));
  EXPECT_EQ(Form->EnhDBGrid2->Columns().Items(1)->Title().Caption(), QStringLiteral("Σχήμα"));
  ASSERT_EQ(Form->EnhDBGrid2->GridModel()->rowCount(), 1);
  EXPECT_EQ(Cell(Form->EnhDBGrid2, 0, 0).trimmed(), QStringLiteral("5"));
  EXPECT_EQ(Cell(Form->EnhDBGrid2, 0, 1), QStringLiteral("Σχέδιο 5"));
  testsupport::SavePicture(Form, QStringLiteral("frmdrawinggroup"));
  // First moves to the group listed first, which has no members, so the lower grid empties.
  Dm->FDrGroup->First();
  EXPECT_EQ(Form->EnhDBGrid2->GridModel()->rowCount(), 0);
}

TEST_F(DrawingGroupTest, TheNavigatorServesTheGridWithTheFocus) {
  Form->EnhDBGrid2->setFocus();
  // The navigator's data source follows whichever grid has the focus.
  EXPECT_EQ(Form->DBNavigator1->DataSource(), Form->dsFDrRel);
  Form->EnhDBGrid1->setFocus();
  EXPECT_EQ(Form->DBNavigator1->DataSource(), Form->dsFDrGroup);
}

TEST_F(DrawingGroupTest, AMemberIsAddedThroughThePicker) {
  InsertMember();
  // Starting a member puts its group into edit as well.
  EXPECT_EQ(Dm->FDrGroup->State(), dsEdit) << "the group counts as changed";
  PickThroughEllipsis(7);
  EXPECT_EQ(Dm->FDrRelDrId->AsInteger(), 7);
  EXPECT_EQ(Cell(Form->EnhDBGrid2, 0, 0).trimmed(), QStringLiteral("7"));
  EXPECT_EQ(Cell(Form->EnhDBGrid2, 0, 1), QStringLiteral("Σχέδιο 7"));
  EXPECT_EQ(Form->EnhDBGrid2->InplaceEditor()->text().trimmed(), QStringLiteral("7"));
  testsupport::SavePicture(Form, QStringLiteral("frmdrawinggroup-member"));
  Form->DBNavigator1->BtnClick(TNavigateBtn::nbPost);
  auto members = Table(QStringLiteral("FDrRel"));
  EXPECT_TRUE(members->Locate(QStringLiteral("GrId;DrId"), QVariantList{1, 7}));
  // Two rows: the member posted and the one added in SetUp.
  EXPECT_EQ(members->RecordCount(), 2);
}

TEST_F(DrawingGroupTest, AMemberPostedLeavesTheGroupFreeForOtherPrograms) {
  InsertMember();
  PickThroughEllipsis(7);
  Form->DBNavigator1->BtnClick(TNavigateBtn::nbPost);
  ASSERT_EQ(Dm->FDrRel->State(), dsBrowse);
  EXPECT_EQ(Dm->FDrGroup->State(), dsBrowse);
  EXPECT_EQ(Dm->FDrRelDrId->AsInteger(), 7) << "the grid stays on the new member";
  // A child program can add to group 1 at once, so posting left the group out of edit and free for
  // others.
  EXPECT_EQ(ReadLine(StartChild("group_member_adder", {QStringLiteral("3"), QStringLiteral("1")})),
            QStringLiteral("added"));
  // Removing one leaves it free too.
  AnswerNextMessage(mrOk);
  // The delete question is answered OK; the current member, drawing 7, goes, leaving two rows.
  Form->DBNavigator1->BtnClick(TNavigateBtn::nbDelete);
  EXPECT_EQ(Table(QStringLiteral("FDrRel"))->RecordCount(), 2);
  EXPECT_EQ(ReadLine(StartChild("group_member_adder", {QStringLiteral("7"), QStringLiteral("1")})),
            QStringLiteral("added"));
  // So does a member begun and given up.
  InsertMember();
  Form->DBNavigator1->BtnClick(TNavigateBtn::nbCancel);
  // A member begun and then cancelled leaves group 2 free too; the rows are (1,5), (1,3), (1,7)
  // and (2,3).
  EXPECT_EQ(ReadLine(StartChild("group_member_adder", {QStringLiteral("3"), QStringLiteral("2")})),
            QStringLiteral("added"));
  EXPECT_EQ(Table(QStringLiteral("FDrRel"))->RecordCount(), 4);
}

TEST_F(DrawingGroupTest, GroupsAndMembersAreAddedAndRemovedThroughTheGridsAndTheNavigator) {
  // A group typed into the upper grid.
  ClickRow(Form->EnhDBGrid1, 0);
  ASSERT_EQ(Form->DBNavigator1->DataSource(), Form->dsFDrGroup);
  Nav(TNavigateBtn::nbInsert);
  ASSERT_EQ(Dm->FDrGroup->State(), dsInsert);
  // The new group's row opens its editor on insert, so the typed name goes into the focused
  // widget.
  testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("Τσέρκια"));
  Nav(TNavigateBtn::nbPost);
  EXPECT_EQ(Dm->FDrGroup->State(), dsBrowse);
  // Appended as the third row, since its name sorts last.
  ASSERT_EQ(Form->EnhDBGrid1->GridModel()->rowCount(), 3);
  EXPECT_EQ(Cell(Form->EnhDBGrid1, 2, 0), QStringLiteral("Τσέρκια"));
  EXPECT_EQ(Dm->FDrGroupDescription->AsString(), QStringLiteral("Τσέρκια"));

  // Its first drawing typed by number into the lower grid.
  ClickRow(Form->EnhDBGrid2, 0);
  ASSERT_EQ(Form->DBNavigator1->DataSource(), Form->dsFDrRel);
  Nav(TNavigateBtn::nbInsert);
  ASSERT_EQ(Dm->FDrRel->State(), dsInsert);
  Form->EnhDBGrid2->SetSelectedIndex(0);
  Form->EnhDBGrid2->SetEditorMode(true);
  testsupport::TypeText(Form->EnhDBGrid2->InplaceEditor(), QStringLiteral("3"));
  Nav(TNavigateBtn::nbPost);
  ASSERT_EQ(Dm->FDrRel->State(), dsBrowse);
  EXPECT_EQ(Cell(Form->EnhDBGrid2, 0, 1), QStringLiteral("Σχέδιο 3"));
  // The group's generated number, read from the module to find its member in the table.
  const int group = Dm->FDrGroupGrId->AsInteger();
  EXPECT_TRUE(Table(QStringLiteral("FDrRel"))->Locate(QStringLiteral("GrId;DrId"), QVariantList{group, 3}));

  // Removed again; then the group, now empty, goes too.
  AnswerNextMessage(mrOk);
  Nav(TNavigateBtn::nbDelete);
  EXPECT_EQ(Form->EnhDBGrid2->GridModel()->rowCount(), 0);
  EXPECT_EQ(Table(QStringLiteral("FDrRel"))->RecordCount(), 1);
  // Emptied, the new group is deleted, leaving the two from SetUp.
  ClickRow(Form->EnhDBGrid1, 2);
  AnswerNextMessage(mrOk);
  Nav(TNavigateBtn::nbDelete);
  EXPECT_EQ(Table(QStringLiteral("FDrGroup"))->RecordCount(), 2);

  // A group that still has drawings stays, and nothing is said.
  ClickRow(Form->EnhDBGrid1, 1);
  ASSERT_EQ(Dm->FDrGroupGrId->AsInteger(), 1);
  // Answered OK in case a question comes; the group still has drawing 5, so it stays and its
  // member with it.
  AnswerNextMessage(mrOk);
  Nav(TNavigateBtn::nbDelete);
  EXPECT_EQ(Table(QStringLiteral("FDrGroup"))->RecordCount(), 2);
  EXPECT_EQ(Form->EnhDBGrid2->GridModel()->rowCount(), 1);
}

TEST_F(DrawingGroupTest, TheEllipsisOfAStoredMemberStartsOnItsDrawingAndChangesIt) {
  Form->EnhDBGrid2->setFocus();
  Form->EnhDBGrid2->SetEditorMode(true);
  int shown = 0;
  WhenModalShows<TFrmSelectDrawing>([&shown](TFrmSelectDrawing* p) {
    // The picker is expected to start on the member's stored drawing, 5; picking 3 puts the member
    // into edit.
    shown = p->CurrentNumber();
    p->GotoNumber(3);
    p->actSelect->Execute();
  });
  Form->EnhDBGrid2->InplaceEditor()->Button()->click();
  EXPECT_EQ(shown, 5);
  EXPECT_EQ(Dm->FDrRel->State(), dsEdit);
  EXPECT_EQ(Cell(Form->EnhDBGrid2, 0, 1), QStringLiteral("Σχέδιο 3"));
  // Cancelled in the picker, the member stays as it was.
  Dm->FDrRel->Cancel();
  WhenModalShows<TFrmSelectDrawing>([](TFrmSelectDrawing* p) { p->Close(); });
  Form->EnhDBGrid2->SetEditorMode(true);
  Form->EnhDBGrid2->InplaceEditor()->Button()->click();
  EXPECT_EQ(Dm->FDrRel->State(), dsBrowse);
  EXPECT_EQ(Dm->FDrRelDrId->AsInteger(), 5);
}

TEST_F(DrawingGroupTest, ADrawingAlreadyInTheGroupIsRefusedAndTheRowKept) {
  InsertMember();
  PickThroughEllipsis(5);
  // Drawing 5 is already in group 1, so the post is refused and the row stays in insert with
  // nothing stored.
  EXPECT_EQ(MessageOf([&] { Form->DBNavigator1->BtnClick(TNavigateBtn::nbPost); }), Duplicate(5));
  EXPECT_EQ(Dm->FDrRel->State(), dsInsert);
  EXPECT_EQ(Table(QStringLiteral("FDrRel"))->RecordCount(), 1);
  // Typed by its number in the other group, the same drawing is taken.
  Dm->FDrRel->Cancel();
  ASSERT_TRUE(Dm->FDrGroup->Locate(QStringLiteral("GrId"), 2));
  InsertMember();
  // In group 2 the same drawing is accepted, so the refusal concerns duplicates within one group
  // only.
  testsupport::TypeText(Form->EnhDBGrid2->InplaceEditor(), QStringLiteral("5"));
  Form->DBNavigator1->BtnClick(TNavigateBtn::nbPost);
  EXPECT_EQ(Cell(Form->EnhDBGrid2, 0, 1), QStringLiteral("Σχέδιο 5"));
  EXPECT_TRUE(Table(QStringLiteral("FDrRel"))->Locate(QStringLiteral("GrId;DrId"), QVariantList{2, 5}));
}

TEST_F(DrawingGroupTest, ClosingWithWhatIsTypedInAGridAsksWhetherToDiscardIt) {
  Form->EnhDBGrid2->setFocus();
  Form->EnhDBGrid2->SetEditorMode(true);
  testsupport::TypeText(Form->EnhDBGrid2->InplaceEditor(), QStringLiteral("7"));
  // The 7 is only in the editor; the field keeps 5 until the close question.
  ASSERT_EQ(Dm->FDrRelDrId->AsInteger(), 5) << "still only typed";
  QString asked;
  AnswerNextMessage(mrNo, &asked);
  Form->Close();
  EXPECT_EQ(asked, QStringLiteral("Εχουν γίνει αλλαγές. Να ακυρωθούν;"));
  ASSERT_EQ(DrawingGroupsWindow(), Form) << "No keeps the window";
  // After No, the typed value has gone into the record, which stays in edit with the window open.
  EXPECT_EQ(Dm->FDrRelDrId->AsInteger(), 7) << "what was typed is in the record";
  EXPECT_EQ(Dm->FDrRel->State(), dsEdit);

  AnswerNextMessage(mrYes);
  Form->Close();
  // The window is deleted later; the pending deletion is run so that DrawingGroupsWindow returns
  // null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(DrawingGroupsWindow(), nullptr) << "Yes discards and closes";
  auto members = Table(QStringLiteral("FDrRel"));
  EXPECT_TRUE(members->Locate(QStringLiteral("GrId;DrId"), QVariantList{1, 5}));
  // Yes discarded the edit: the table still holds only (1,5).
  EXPECT_EQ(members->RecordCount(), 1);
}

TEST_F(DrawingGroupTest, ANumberOfNoDrawingTypedBeforeClosingIsRefusedAndTheWindowStays) {
  Form->EnhDBGrid2->setFocus();
  Form->EnhDBGrid2->SetEditorMode(true);
  testsupport::TypeText(Form->EnhDBGrid2->InplaceEditor(), QStringLiteral("99"));
  // 99 is no drawing, so the lookup refuses it while closing, and the window stays with the field
  // still at 5.
  EXPECT_EQ(MessageOf([&] { Form->Close(); }),
            QStringLiteral("Η τιμή \"99\" δεν υπάρχει στη λίστα του πεδίου Αριθμός σχήματος"));
  EXPECT_EQ(DrawingGroupsWindow(), Form);
  EXPECT_EQ(Dm->FDrRelDrId->AsInteger(), 5);
}

TEST_F(DrawingGroupTest, ClosingWithoutChangesAsksNothing) {
  Form->EnhDBGrid1->setFocus();
  Form->Close();
  // With nothing changed the window closes without a question; the pending deletion is run before
  // checking it is gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(DrawingGroupsWindow(), nullptr);
}

}  // namespace
