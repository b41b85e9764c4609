// The outlook bar of the main window: items run their actions, the owner's
// veto, the group switch on a timer, scrolling, caption editing and the
// stored list.

#include <gtest/gtest.h>

#include <QTest>

#include "base/controls/gx_outlook.h"
#include "platform/core/exceptions.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/forms.h"
#include "tests/common/uitestsupport.h"

namespace {

// The fixture is a 140 by 520 form holding a 130 by 520 bar with two groups: five main items and
// seven other items. Each item is tied to an action that appends its name to Runs. Five solid 38
// by 38 images are shared, and the other items reuse them through i % 5.
class OutlookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateForm<TForm>(nullptr));
    Images = new TImageList(Form.get(), 38, 38);
    for (const QColor c : {Qt::darkBlue, Qt::darkGreen, Qt::darkRed, Qt::darkCyan, Qt::darkMagenta}) {
      QPixmap pm(38, 38);
      pm.fill(c);
      Images->Add(pm);
    }
    Actions = new TActionList(Form.get());
    Bar = new TFEGXOutlookBar(Form.get());
    Bar->SetImages(Images);
    Bar->SetWordWrap(true);
    // Groups and items are added between SetLoading(true) and Loaded().
    Bar->SetLoading(true);
    TGXOutlookItems* main = Bar->AddGroup(QStringLiteral("Κύριες εργασίες"));
    const QStringList mainCaptions = {"Εργα", "Σχέδια", "Οδηγίες - Βοήθεια", "Περί", "Κλείσιμο - έξοδος"};
    const QStringList mainNames = {"actErga", "actDesign", "actHelp", "actAbout", "actClose"};
    for (int i = 0; i < mainCaptions.size(); ++i) AddItem(main, mainNames[i], mainCaptions[i], i);
    TGXOutlookItems* other = Bar->AddGroup(QStringLiteral("Λοιπές εργασίες"));
    const QStringList otherCaptions = {"Τοπικά έργα", "Τύποι - Πάχη", "Ομάδες σχημάτων", "Χρήστες",
                                       "Συντήρηση αρχείων", "Ενημέρωση απο το Internet",
                                       "Προεπισκόπηση αποθηκευμένων εκτυπώσεων"};
    for (int i = 0; i < otherCaptions.size(); ++i)
      AddItem(other, QStringLiteral("actOther%1").arg(i), otherCaptions[i], i % 5);
    Bar->Loaded();
    Bar->setGeometry(0, 0, 130, 520);
    Form->resize(140, 530);
    Form->Show();
    // Waits until the window is shown, so UpdateLayout computes the real item rectangles that the
    // tests click on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Bar->UpdateLayout();
  }
  // The form owns the images, the actions and the bar, so resetting it frees all of them.
  void TearDown() override { Form.reset(); }
  void AddItem(TGXOutlookItems* group, const QString& name, const QString& caption, int image) {
    auto* a = new TAction(Actions, name);
    a->SetCaption(caption);
    a->OnExecute = [this, name](QObject*) { Runs << name; };
    TGXOutlookItem* item = group->Add();
    item->SetAction(a);
    item->SetImageIndex(image);
  }
  // The layout is updated after each click, so the rectangles read next reflect the new selection
  // or scroll position.
  void Click(const QPoint& p) {
    QTest::mouseClick(Bar, Qt::LeftButton, {}, p);
    Bar->UpdateLayout();
  }
  TGXOutlookItem* Item(int group, int index) { return Bar->Groups(group)->Items(index); }

  TFormPtr<TForm> Form;
  TImageList* Images = nullptr;
  TActionList* Actions = nullptr;
  TFEGXOutlookBar* Bar = nullptr;
  QStringList Runs;
};

TEST_F(OutlookTest, OpensTheFirstGroupWithItemsTakenFromTheirActions) {
  EXPECT_EQ(Bar->SelectedButton(), 0);
  // No item is selected at the start.
  EXPECT_EQ(Bar->SelectedItem(), -1);
  EXPECT_EQ(Item(0, 0)->Caption(), QStringLiteral("Εργα"));
  EXPECT_FALSE(Item(0, 0)->ImageRect().isEmpty());
  EXPECT_TRUE(Item(1, 0)->ImageRect().isEmpty());  // a closed group is not laid out
  testsupport::SavePicture(Bar, QStringLiteral("outlook_main"));
}

TEST_F(OutlookTest, AnItemClickRunsItsActionOnce) {
  int itemClicks = 0;
  Bar->OnItemClick = [&](QObject*) { ++itemClicks; };
  Click(Item(0, 1)->ImageRect().center());
  EXPECT_EQ(Runs, QStringList({"actDesign"}));
  EXPECT_EQ(Bar->SelectedItem(), 1);
  EXPECT_EQ(itemClicks, 1);
  // A click on the caption selects without running.
  Click(Item(0, 2)->TextRect().center());
  // Runs still holds only actDesign.
  EXPECT_EQ(Runs.size(), 1);
  EXPECT_EQ(Bar->SelectedItem(), 2);
}

TEST_F(OutlookTest, ADisabledActionDoesNotRunButTheBarStillReportsTheClick) {
  Actions->Find("actHelp")->SetEnabled(false);
  EXPECT_FALSE(Item(0, 2)->Enabled());  // the item follows its action
  int itemClicks = 0;
  Bar->OnItemClick = [&](QObject*) { ++itemClicks; };
  Click(Item(0, 2)->ImageRect().center());
  EXPECT_TRUE(Runs.isEmpty());
  // A disabled item is not selected, yet OnItemClick still fires once.
  EXPECT_EQ(Bar->SelectedItem(), -1);
  EXPECT_EQ(itemClicks, 1);
  testsupport::SavePicture(Bar, QStringLiteral("outlook_disabled"));
}

TEST_F(OutlookTest, AnItemFollowsItsActionOnlyWhileItShowsTheActionsValue) {
  TAction* a = Actions->Find("actAbout");
  a->SetCaption(QStringLiteral("Πληροφορίες"));
  EXPECT_EQ(Item(0, 3)->Caption(), QStringLiteral("Πληροφορίες"));
  // A caption set on the item itself stops the item from following the action's caption.
  Item(0, 3)->SetCaption(QStringLiteral("Δική μου"));
  a->SetCaption(QStringLiteral("Περί"));
  EXPECT_EQ(Item(0, 3)->Caption(), QStringLiteral("Δική μου"));
  // An item with a click of its own runs that instead of the action.
  Item(0, 3)->OnClick = [this](QObject*) { Runs << QStringLiteral("own"); };
  Click(Item(0, 3)->ImageRect().center());
  EXPECT_EQ(Runs, QStringList({"own"}));
}

TEST_F(OutlookTest, TheOwnersVetoKeepsGroupAndItem) {
  Click(Item(0, 0)->ImageRect().center());
  Runs.clear();
  // The veto is installed after item 0 is selected. Both the item click and the group click are
  // then refused, and no action runs.
  Bar->OnChanging = [](QObject*, bool& can) { can = false; };
  Click(Item(0, 1)->ImageRect().center());
  Click(Bar->Groups(1)->ButtonRect().center());
  EXPECT_EQ(Bar->SelectedButton(), 0);
  EXPECT_EQ(Bar->SelectedItem(), 0);
  EXPECT_TRUE(Runs.isEmpty());
}

TEST_F(OutlookTest, SwitchingGroupsSlidesOnATimer) {
  int changes = 0;
  Bar->OnChange = [&](QObject*) { ++changes; };
  // A one-unit delay keeps the slide short, and the wait below allows up to 5000 ms.
  Bar->SetScrollDelay(1);
  Click(Bar->Groups(1)->ButtonRect().center());
  // The click returns at once; the bar slides while the program goes on.
  EXPECT_TRUE(Bar->Switching());
  // SelectedButton changes only when the slide ends, and OnChange fires once.
  EXPECT_EQ(Bar->SelectedButton(), 0);
  QTRY_VERIFY_WITH_TIMEOUT(!Bar->Switching(), 5000);
  EXPECT_EQ(Bar->SelectedButton(), 1);
  EXPECT_EQ(changes, 1);
  Bar->UpdateLayout();
  EXPECT_LT(Bar->Groups(1)->ButtonRect().top(), 40);  // its button went up under the first
  EXPECT_FALSE(Item(1, 0)->ImageRect().isEmpty());
  testsupport::SavePicture(Bar, QStringLiteral("outlook_other"));
}

TEST_F(OutlookTest, AShortBarScrollsItsItemsOneByOne) {
  // With smooth scrolling off, a click on a scroll arrow moves TopItem by one at once.
  Bar->SetSmoothScrolling(false);
  Bar->SetSelectedButton(1);
  // At 300 pixels high, the seven other items do not fit, so a down arrow appears.
  Bar->resize(130, 300);
  Bar->UpdateLayout();
  ASSERT_FALSE(Bar->DownScrollRect().isEmpty());
  EXPECT_TRUE(Bar->UpScrollRect().isEmpty());
  Click(Bar->DownScrollRect().center());
  EXPECT_EQ(Bar->TopItem(), 1);
  EXPECT_FALSE(Bar->UpScrollRect().isEmpty());
  // Item 0 is now above the view, so it has no image rectangle.
  EXPECT_TRUE(Item(1, 0)->ImageRect().isEmpty());
  testsupport::SavePicture(Bar, QStringLiteral("outlook_scrolled"));
  Click(Bar->UpScrollRect().center());
  EXPECT_EQ(Bar->TopItem(), 0);
  // Selecting a hidden item scrolls it into view.
  Bar->SetSelectedItem(6);
  EXPECT_GT(Bar->TopItem(), 0);
}

TEST_F(OutlookTest, CaptionsEditWithASecondClickWhenAllowed) {
  Bar->SetAllowEditing(true);
  int edits = 0;
  Bar->OnItemTextChange = [&](QObject*) { ++edits; };
  Click(Item(0, 3)->TextRect().center());
  // The first click on a caption only selects the item. The second click on the same caption
  // starts the editor.
  EXPECT_FALSE(Bar->Editing());
  Click(Item(0, 3)->TextRect().center());
  ASSERT_TRUE(Bar->Editing());
  EXPECT_EQ(Bar->CaptionEdit()->parent(), Bar);  // the bar owns its editor
  Bar->CaptionEdit()->setText(QStringLiteral("Νέο όνομα"));
  QTest::keyClick(Bar->CaptionEdit(), Qt::Key_Return);
  EXPECT_FALSE(Bar->Editing());
  EXPECT_EQ(Item(0, 3)->Caption(), QStringLiteral("Νέο όνομα"));
  EXPECT_EQ(edits, 1);
  Click(Item(0, 3)->TextRect().center());
  Bar->CaptionEdit()->setText(QStringLiteral("Άλλο"));
  // Escape discards the typed text, so neither the caption nor the edit count changes.
  QTest::keyClick(Bar->CaptionEdit(), Qt::Key_Escape);
  EXPECT_EQ(Item(0, 3)->Caption(), QStringLiteral("Νέο όνομα"));
  EXPECT_EQ(edits, 1);
}

TEST_F(OutlookTest, TheStoredListReadsBackAsWritten) {
  TFEGXOutlookBar empty;
  // A bar without groups writes an empty list.
  EXPECT_TRUE(empty.WriteList().isEmpty());

  // A tag above 65535 and a hidden item and a disabled item all have to survive the round trip.
  Item(0, 1)->SetTag(70000);
  Item(0, 4)->SetVisible(false);
  Item(1, 2)->SetEnabled(false);
  const QByteArray list = Bar->WriteList();
  // Group captions in the window code page, after the list marker.
  EXPECT_EQ(list.left(2), QByteArray("\x01\x06", 2));

  TFEGXOutlookBar copy;
  // The callback turns each stored action name back into the action.
  copy.ReadList(list, [this](const QString& name) { return Actions->Find(name); });
  ASSERT_EQ(copy.GroupCount(), 2);
  for (int g = 0; g < 2; ++g) {
    EXPECT_EQ(copy.Groups(g)->Caption(), Bar->Groups(g)->Caption());
    ASSERT_EQ(copy.Groups(g)->Count(), Bar->Groups(g)->Count());
    for (int i = 0; i < copy.Groups(g)->Count(); ++i) {
      const TGXOutlookItem* a = Bar->Groups(g)->Items(i);
      const TGXOutlookItem* b = copy.Groups(g)->Items(i);
      EXPECT_EQ(b->Action(), a->Action());
      EXPECT_EQ(b->Caption(), a->Caption());
      EXPECT_EQ(b->Enabled(), a->Enabled());
      EXPECT_EQ(b->Visible(), a->Visible());
      EXPECT_EQ(b->ImageIndex(), a->ImageIndex());
      EXPECT_EQ(b->Tag(), a->Tag());
    }
  }
  // Writing the copy again gives the same bytes.
  EXPECT_EQ(copy.WriteList(), list);
  // A damaged list is refused.
  TFEGXOutlookBar broken;
  // Cutting the last three bytes leaves a list that ReadList must reject with an Exception.
  EXPECT_THROW(broken.ReadList(list.left(list.size() - 3), [this](const QString& n) { return Actions->Find(n); }),
               Exception);
}

}  // namespace
