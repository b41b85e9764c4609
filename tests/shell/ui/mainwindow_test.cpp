// The main window: works sources, the task list, the tasks, the divider
// and Alt+W.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "base/kernel/messages.h"
#include "platform/db/table.h"
#include "platform/vcl/application.h"
#include "shell/frmabout.h"
#include "shell/frmhelp.h"
#include "shell/frmmaint.h"
#include "shell/frmmain.h"
#include "shell/frmmorewindows.h"
#include "base/controls/gx_outlook.h"
#include "base/controls/uelv.h"
#include "tests/common/uitestsupport.h"
#include "tests/shell/shelltest.h"

using testsupport::WhenModalShows;

namespace {

// Each test starts with the user BOSS added and logged in, and with a new main window. Main is a
// QPointer, so it reads null once that window is destroyed.
class MainWindowTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    LogIn(AddUser(QStringLiteral("BOSS"), QStringLiteral("b1"), true), true);
    Main = CreateForm<TFrmMain>(static_cast<TApplication*>(Application));
  }
  // The hooks the tests install capture their locals by reference, so they are reset here before
  // the next test could call them.
  void TearDown() override {
    WorksWindowExists() = [] { return false; };
    TaskOpeners() = {};
    // The window frees Globals; the fixture expects to.
    if (Main) Main->Free();
    // Globals has to exist again before the base TearDown runs.
    CreateGlobals();
    ShellTest::TearDown();
  }
  // Marks the sibling programs' works present and makes Globals find them.
  void SiblingWorks(bool first, bool second) {
    // Every sibling file from dfPrErg up to dfFileCount is dropped first, so each case starts with
    // none. Only the siblings asked for (1 and 2) are then created, and DetectProjectSources reads
    // again which are present.
    for (int f = dfPrErg; f < dfFileCount; ++f) {
      TTable t;
      AssignDataFileDefs(t, Db(), TDataFile(f));
      if (t.Exists()) t.DeleteTable();
    }
    if (first) CreateSiblingFiles(Db(), 1);
    if (second) CreateSiblingFiles(Db(), 2);
    Globals->DetectProjectSources();
  }
  // Group headers and tasks are all top-level rows of lvMain, so a row number picks either kind.
  QTreeWidgetItem* Item(int row) const { return Main->lvMain->topLevelItem(row); }
  QPointer<TFrmMain> Main;
};

}  // namespace

// The 14 rows are 2 group headers plus 12 tasks.
TEST_F(MainWindowTest, TheTaskListHoldsTheTwoGroupsAndTwelveTasks) {
  ASSERT_EQ(Main->lvMain->topLevelItemCount(), 14);
  const QStringList expected{QStringLiteral("Κύριες εργασίες"),
                             QStringLiteral("Επιμετρήσεις"),
                             QStringLiteral("Σχήματα - Μορφές"),
                             QStringLiteral("Οδηγίες - Βοήθεια"),
                             QStringLiteral("Περί"),
                             QStringLiteral("Κλείσιμο - έξοδος"),
                             QStringLiteral("Λοιπές εργασίες"),
                             QStringLiteral("Τοπικά έργα"),
                             QStringLiteral("Τύποι - Πάχη"),
                             QStringLiteral("Ομάδες σχημάτων"),
                             QStringLiteral("Χρήστες"),
                             QStringLiteral("Συντήρηση αρχείων"),
                             QStringLiteral("Ενημέρωση από το Internet"),
                             QStringLiteral("Προεπισκόπηση αποθηκευμένων εκτυπώσεων")};
  // TaskOfItem gives -1 for the headers at rows 0 and 6. A task row past the second header maps to
  // row minus 2, so row 13 gives task 11.
  const QList<int> tasks{-1, 0, 1, 2, 3, 4, -1, 5, 6, 7, 8, 9, 10, 11};
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(Item(i)->text(0), expected[i]);
    EXPECT_EQ(TFrmMain::TaskOfItem(Item(i)), tasks[i]);
  }
  EXPECT_EQ(Main->lvMain->headerItem()->text(0), QStringLiteral("Κατάλογος εργασιών Tavrimeko32"));
  // Tooltips come from the message resources; a header row has none.
  EXPECT_EQ(Item(1)->toolTip(0), LoadStr(65218));
  EXPECT_EQ(Item(5)->toolTip(0), LoadStr(65222));
  EXPECT_EQ(Item(0)->toolTip(0), QString());
  // The actions' own captions.
  EXPECT_EQ(Main->actErga->Caption(), QStringLiteral("Εργα"));
  EXPECT_EQ(Main->actDesign->Caption(), QStringLiteral("Σχέδια"));
  // The caption says "απο" while the hint says "από". The list row of this task (row 12) shows the
  // hint's spelling, and the bar item shows the caption's.
  EXPECT_EQ(Main->actWebUpdate->Caption(), QStringLiteral("Ενημέρωση απο το Internet"));
  EXPECT_EQ(Main->actWebUpdate->Hint(), QStringLiteral("Ενημέρωση από το Internet"));
  // The bar: five tasks in the first group, seven in the second.
  ASSERT_EQ(Main->obMain->GroupCount(), 2);
  EXPECT_EQ(Main->obMain->Groups(0)->Caption(), QStringLiteral("Κύριες εργασίες"));
  EXPECT_EQ(Main->obMain->Groups(1)->Caption(), QStringLiteral("Λοιπές εργασίες"));
  EXPECT_EQ(Main->obMain->Groups(0)->Count(), 5);
  ASSERT_EQ(Main->obMain->Groups(1)->Count(), 7);
  // Each entry is group, position in the group, action, caption and image index. The image indices
  // do not follow task order: the two local-data items use 22 and 23.
  struct {
    int Group, Index;
    TAction* Action;
    const char* Caption;
    int Image;
  } const bar[] = {
      {0, 0, Main->actErga, "Επιμετρήσεις", 0},
      {0, 1, Main->actDesign, "Σχήματα - Μορφές", 1},
      {0, 2, Main->actHelp, "Οδηγίες - Βοήθεια", 2},
      {0, 3, Main->actAbout, "Περί", 3},
      {0, 4, Main->actClose, "Κλείσιμο - έξοδος", 4},
      {1, 0, Main->actLocalErga, "Τοπικά έργα", 22},
      {1, 1, Main->actTypes, "Τύποι - Πάχη", 5},
      {1, 2, Main->actDrawingGroup, "Ομάδες σχημάτων", 23},
      {1, 3, Main->actUsers, "Χρήστες", 6},
      {1, 4, Main->actMaint, "Συντήρηση αρχείων", 7},
      {1, 5, Main->actWebUpdate, "Ενημέρωση απο το Internet", 8},
      {1, 6, Main->actPrintPreview, "Προεπισκόπηση αποθηκευμένων εκτυπώσεων", 9},
  };
  for (const auto& b : bar) {
    TGXOutlookItem* item = Main->obMain->Groups(b.Group)->Items(b.Index);
    EXPECT_EQ(item->Action(), b.Action) << b.Caption;
    EXPECT_EQ(item->Caption(), QString::fromUtf8(b.Caption));
    EXPECT_EQ(item->ImageIndex(), b.Image) << b.Caption;
  }
  // The first group is the one open at the start.
  EXPECT_EQ(Main->obMain->SelectedButton(), 0);
}

TEST_F(MainWindowTest, TasksWithoutTheirWindowAreDisabledAndOpenersEnableThem) {
  // Without a registered opener these tasks are disabled, while help, about, close and task 9 need
  // none. Task 8 is in neither list.
  for (int t : {0, 1, 5, 6, 7, 10, 11}) EXPECT_FALSE(Main->TaskAction(t)->Enabled()) << t;
  for (int t : {2, 3, 4, 9}) EXPECT_TRUE(Main->TaskAction(t)->Enabled()) << t;
  EXPECT_FALSE(Item(1)->flags() & Qt::ItemIsEnabled);
  int opened = -1;
  // The openers are set before a second window is created, and that window's actions are then
  // enabled. Main, built in SetUp, stays as it was.
  for (int t = 0; t < kTaskCount; ++t) TaskOpeners()[size_t(t)] = [&opened, t] { opened = t; };
  TFormPtr<TFrmMain> other(CreateForm<TFrmMain>(static_cast<TApplication*>(Application)));
  for (int t : {0, 1, 5, 6, 7, 8, 10, 11}) {
    EXPECT_TRUE(other->TaskAction(t)->Enabled()) << t;
    other->ExecuteTask(t);
    EXPECT_EQ(opened, t);
  }
  // Numbers that are no task do nothing.
  opened = -1;
  // 12, 255 and -1 lie outside tasks 0 to 11, so no opener runs and opened stays -1.
  other->ExecuteTask(12);
  other->ExecuteTask(255);
  other->ExecuteTask(-1);
  EXPECT_EQ(opened, -1);
  // The window frees Globals when it goes; the fixture's copy comes back.
  other.reset();
  // The new Globals needs a login again, because Main and TearDown still use it.
  CreateGlobals();
  LogIn(1, true);
}

// All four combinations of the two siblings' data being present are checked.
TEST_F(MainWindowTest, SourceButtonsFollowTheSourcesAndTheWorksWindow) {
  struct Case {
    bool first, second;
  };
  bool worksOpen = false;
  WorksWindowExists() = [&worksOpen] { return worksOpen; };
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(QStringLiteral("flags %1%2").arg(c.first).arg(c.second).toStdString());
    SiblingWorks(c.first, c.second);
    const quint8 flags = Globals->SourceFlags();
    // Bit 0 (the local source) is always set, bit 1 marks the first sibling and bit 2 the second.
    // For example, the first sibling alone gives 3 and both give 7.
    EXPECT_EQ(flags, quint8(1 | (c.first ? 2 : 0) | (c.second ? 4 : 0)));
    Main->InitMainWindow();
    // The source of the last sibling found is down.
    EXPECT_EQ(Main->actVelunor->Checked(), Globals->ProjectSource() == 1);
    EXPECT_EQ(Main->actSorbelan->Checked(), Globals->ProjectSource() == 2);
    EXPECT_EQ(Main->actLocal->Checked(), Globals->ProjectSource() == 0);
    // The works window is reported open and then closed again. UpdateActions makes the actions ask
    // WorksWindowExists afresh each time. While that window is open every source button is
    // disabled; once it is closed, a sibling's button needs its sibling's data.
    for (const bool open : {false, true, false}) {
      worksOpen = open;
      Application->UpdateActions();
      EXPECT_EQ(Main->actVelunor->Enabled(), !open && c.first);
      EXPECT_EQ(Main->actSorbelan->Enabled(), !open && c.second);
      EXPECT_EQ(Main->actLocal->Enabled(), !open);
    }
  }
  // Pressing a button sets the source.
  Main->ToolButton7->click();
  EXPECT_EQ(Globals->ProjectSource(), 0);
  Main->ToolButton6->click();
  EXPECT_EQ(Globals->ProjectSource(), 1);
  EXPECT_FALSE(Main->actLocal->Checked());
}

TEST_F(MainWindowTest, HeadersNeverStaySelectedAndEnterOpensATask) {
  Main->Show();
  // At show the first header is current but not selected.
  EXPECT_EQ(Main->lvMain->currentItem(), Item(0));
  EXPECT_TRUE(Main->lvMain->selectedItems().isEmpty());
  // Selecting a header is undone at once, for both groups.
  Item(0)->setSelected(true);
  EXPECT_TRUE(Main->lvMain->selectedItems().isEmpty());
  Item(6)->setSelected(true);
  EXPECT_TRUE(Main->lvMain->selectedItems().isEmpty());
  int opened = -1;
  TaskOpeners()[11] = [&opened] { opened = 11; };
  // Row 13 is task 11, which was disabled when Main was created without its opener. It is enabled
  // by hand so that Enter reaches it.
  Item(13)->setFlags(Item(13)->flags() | Qt::ItemIsEnabled);
  Main->lvMain->setCurrentItem(Item(13));
  QTest::keyClick(Main->lvMain, Qt::Key_Return);
  EXPECT_EQ(opened, 11);
  // The about box by Enter on its task.
  Main->lvMain->setCurrentItem(Item(4));
  // The handler closes the about box once it shows modally. Enter on row 4 (task 3) opens it, and
  // the key click returns only after it closes.
  WhenModalShows<TFrmAbout>([](TFrmAbout* about) { about->BitBtn1->click(); });
  QTest::keyClick(Main->lvMain, Qt::Key_Return);
  Main->Hide();
}

TEST_F(MainWindowTest, TheColumnFillsTheListAndTheDividerHidesIt) {
  Main->Show();
  QApplication::processEvents();
  // The column should equal the list's width minus 6, and minus the scroll bar when that is
  // visible. For example, a 300-pixel list with a 17-pixel bar gives a 283-pixel column.
  auto columnFills = [this] {
    int width = Main->lvMain->width() - 6;
    if (Main->lvMain->verticalScrollBar()->isVisible()) width -= Main->lvMain->verticalScrollBar()->width();
    return Main->lvMain->header()->sectionSize(0) == width;
  };
  EXPECT_TRUE(columnFills());
  // A drag on the column's divider leaves it as it is.
  {
    QWidget* header = Main->lvMain->header()->viewport();
    // The press lands on the last pixel of the section, where a resizable column would start a
    // resize.
    const int edge = Main->lvMain->header()->sectionSize(0) - 1;
    const int before = Main->lvMain->header()->sectionSize(0);
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(edge, 5));
    // The move is built by hand so that it carries the held left button.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge - 60, 5), header->mapToGlobal(QPointF(edge - 60, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &move);
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(edge - 60, 5));
    EXPECT_EQ(Main->lvMain->header()->sectionSize(0), before);
  }
  Main->resize(400, 200);  // short enough for a scroll bar
  QApplication::processEvents();
  EXPECT_TRUE(columnFills());
  // The default size is restored and its width kept, so it can be compared after the task list
  // comes back.
  Main->resize(517, 564);
  const int shown = Main->width();
  Main->SetTaskListHidden(true);
  // The divider: 9 pixels, or as wide as its arrow needs.
  EXPECT_GE(Main->pnlDivider->width(), 9);
  // With the list hidden, the window ends at the divider's right edge. Equal minimum and maximum
  // widths keep it from being resized.
  EXPECT_EQ(Main->width(), Main->obMain->x() + Main->obMain->width() + Main->pnlDivider->width());
  EXPECT_EQ(Main->minimumWidth(), Main->maximumWidth());
  EXPECT_EQ(Main->pnlDivider->text(), QStringLiteral(">"));
  EXPECT_EQ(Main->pnlDivider->toolTip(), LoadStr(65216));
  Main->SetTaskListHidden(false);
  EXPECT_EQ(Main->width(), shown);
  EXPECT_EQ(Main->minimumWidth(), 0);
  EXPECT_EQ(Main->pnlDivider->text(), QStringLiteral("<"));
  EXPECT_EQ(Main->pnlDivider->toolTip(), LoadStr(65217));
  EXPECT_TRUE(columnFills());
  // A press on the divider switches.
  QTest::mouseClick(Main->pnlDivider, Qt::LeftButton);
  EXPECT_TRUE(Main->TaskListHidden());
  QTest::mouseClick(Main->pnlDivider, Qt::LeftButton);
  EXPECT_FALSE(Main->TaskListHidden());
  Main->Hide();
}

TEST_F(MainWindowTest, MaintenanceNeedsASupervisorAndNoOtherDataWindow) {
  QStringList errors;
  // Each exception's message is collected instead of being shown.
  Application->OnException = [&errors](const std::exception& e) {
    errors << static_cast<const Exception&>(e).Message();
  };
  // Another window holding a table: 65155, the window does not open.
  TFormPtr<TForm> works(CreateForm<TForm>(static_cast<TApplication*>(Application)));
  works->SetCaption(QStringLiteral("Εργα"));
  // The table is owned by the other window, so resetting works closes it along with that window.
  auto* table = new TTable(works.get());
  AssignDataFileDefs(*table, Db(), dfQsErg);
  table->Open();
  Main->actMaint->trigger();
  works.reset();
  // A plain user: 65244.
  Globals->IsSupervisor = false;
  Main->actMaint->trigger();
  Globals->IsSupervisor = true;
  // Only this third attempt, as supervisor with no other window, opens the maintenance dialog, and
  // BitBtn2 closes it. That is why exactly two errors are expected.
  WhenModalShows<TFrmMaint>([](TFrmMaint* m) { m->BitBtn2->click(); });
  Main->actMaint->trigger();
  // The collecting handler captures errors by reference, so it is replaced before the assertions
  // can end the test.
  Application->OnException = testsupport::FailOnException;
  ASSERT_EQ(errors.size(), 2);
  EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Δεν επιτρέπεται να υπάρχουν ενεργά παράθυρα")));
  EXPECT_EQ(errors[1], LoadStr(65244));
}

TEST_F(MainWindowTest, AltWShowsTheOtherWindowsUnlessAModalIsUp) {
  Main->Show();
  QApplication::setActiveWindow(Main);
  Application->FormActivated(Main);
  // Only the main window: nothing opens.
  QTest::keyClick(Main, Qt::Key_W, Qt::AltModifier);
  TFormPtr<TForm> other(CreateForm<TForm>(static_cast<TApplication*>(Application)));
  other->SetCaption(QStringLiteral("Χρήστες εφαρμογής"));
  other->Show();
  QApplication::setActiveWindow(Main);
  Application->FormActivated(Main);
  bool listed = false;
  // The list must hold only the other window; the main window itself is not listed.
  WhenModalShows<TFrmMoreWindows>([&listed](TFrmMoreWindows* list) {
    listed = list->lstWindows->count() == 1 && list->lstWindows->item(0)->text() == QStringLiteral("Χρήστες εφαρμογής");
    // Alt+W on the list itself does nothing.
    QTest::keyClick(list, Qt::Key_W, Qt::AltModifier);
    list->btnCancel->click();
  });
  QTest::keyClick(Main->lvMain, Qt::Key_W, Qt::AltModifier);
  EXPECT_TRUE(listed);
  // Over a modal dialog: nothing.
  WhenModalShows<TFrmAbout>([](TFrmAbout* about) {
    QTest::keyClick(about, Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(QApplication::activeModalWidget(), about);
    about->BitBtn1->click();
  });
  ShowAppModalForm<TFrmAbout>();
  Main->Hide();
}

TEST_F(MainWindowTest, HelpOpensAtTheContextOfTheWindow) {
  InstallHelp();
  Main->actHelp->trigger();
  ASSERT_NE(FrmHelp, nullptr);
  // Known contexts map to "ctx" plus their number, and an unknown one such as 4242 falls back to
  // ctx1000.
  EXPECT_EQ(HelpAnchor(1100), QStringLiteral("ctx1100"));
  EXPECT_EQ(HelpAnchor(3100), QStringLiteral("ctx3100"));
  EXPECT_EQ(HelpAnchor(4242), QStringLiteral("ctx1000"));
  for (int context : {1000, 1030, 1040, 1060, 1100, 1200, 1300, 1310, 1400, 1410, 2100, 3100, 3260})
    EXPECT_EQ(HelpAnchor(context), QStringLiteral("ctx%1").arg(context));
  FrmHelp->Free();
  // F1 in the main window: its context.
  Main->Show();
  QTest::keyClick(Main, Qt::Key_F1);
  EXPECT_TRUE(FrmHelp->isVisible());
  FrmHelp->Free();
  // Freeing the help window also clears FrmHelp.
  EXPECT_EQ(FrmHelp, nullptr);
  Main->Hide();
}
