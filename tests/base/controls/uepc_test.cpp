// The page control: the owner's veto, accelerators, hidden tabs, and
// changes made from code.

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "base/controls/uepc.h"
#include "platform/core/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "tests/common/uitestsupport.h"

namespace {

// Builds a page control with three sheets on an active form, the middle one with its tab hidden.
// OnNewTabSheet and OnChange write to Trace, and OnNewTabSheet records the page that is still
// active when it runs. OnNewTabSheet throws for the sheet held in Refused, which a test sets to
// make the owner refuse a change. AltKey and ClickTab are the two user paths: Alt with a letter
// sent to the form, and a click at the centre of a tab.
class PageCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateForm<TForm>(nullptr));
    auto* layout = new QVBoxLayout(Form.get());
    Pc = new TEnhPageCtrl(Form.get());
    layout->addWidget(Pc);
    Works = new TTabSheet(Pc, QStringLiteral("&Εργα"));
    Hidden = new TTabSheet(Pc, QStringLiteral("&Κρυφή"));
    Hidden->SetTabVisible(false);
    Sheets = new TTabSheet(Pc, QStringLiteral("Επι&μετρήσεις"));
    Pc->OnNewTabSheet = [this](QObject*, TTabSheet* page) {
      Trace << QStringLiteral("new ") + page->Caption() + QStringLiteral(" while ") + Pc->ActivePage()->Caption();
      if (page == Refused) throw Exception(QStringLiteral("Δεν επιτρέπεται"));
    };
    Pc->OnChange = [this](QObject*) { Trace << QStringLiteral("change ") + Pc->ActivePage()->Caption(); };
    Form->resize(400, 300);
    Form->Show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }
  void TearDown() override {
    // One test replaces the exception handler, so every test ends by setting it to
    // testsupport::FailOnException.
    Application->OnException = testsupport::FailOnException;
    Form.reset();
  }
  // Alt with a Greek letter (QTest::keyClick takes ASCII keys only).
  void AltKey(QChar letter) {
    // The key code is the upper-case letter's code point, and the event's text is the letter
    // itself.
    QTest::sendKeyEvent(QTest::Click, Form.get(), Qt::Key(letter.toUpper().unicode()), QString(letter),
                        Qt::AltModifier);
  }
  void ClickTab(int tab) {
    QTabBar* bar = Pc->TabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
  }

  TFormPtr<TForm> Form;
  TEnhPageCtrl* Pc = nullptr;
  TTabSheet *Works = nullptr, *Hidden = nullptr, *Sheets = nullptr, *Refused = nullptr;
  QStringList Trace;
};

TEST_F(PageCtrlTest, TabIndexesCountVisibleTabs) {
  // Only visible tabs are counted: PageIndex counts every page, so it gives 2, while TabIndex
  // gives 1, and -1 for the hidden page.
  EXPECT_EQ(Pc->TabBar()->count(), 2);
  EXPECT_EQ(Sheets->PageIndex(), 2);
  EXPECT_EQ(Sheets->TabIndex(), 1);
  EXPECT_EQ(Hidden->TabIndex(), -1);
  EXPECT_EQ(Pc->PageOfTab(1), Sheets);
  EXPECT_EQ(Pc->ActivePage(), Works);
}

TEST_F(PageCtrlTest, AClickAsksTheOwnerBeforeThePageChanges) {
  ClickTab(1);
  // OnNewTabSheet runs before the change, while the old page is still active, and OnChange runs
  // after it.
  EXPECT_EQ(Trace, QStringList({"new Επι&μετρήσεις while &Εργα", "change Επι&μετρήσεις"}));
  EXPECT_EQ(Pc->ActivePage(), Sheets);
  EXPECT_EQ(Pc->TabIndex(), 1);
  EXPECT_EQ(Pc->PreviousTabIndex(), 0);
  EXPECT_TRUE(Sheets->isVisible());
  testsupport::SavePicture(Form.get(), QStringLiteral("pagecontrol"));
}

TEST_F(PageCtrlTest, AnErrorOfTheOwnerKeepsThePreviousPage) {
  QString shown;
  // Catches the error thrown by OnNewTabSheet, so the test can check its text.
  Application->OnException = [&shown](const std::exception& e) {
    shown = QString::fromUtf8(e.what());
  };
  Refused = Sheets;
  ClickTab(1);
  EXPECT_EQ(shown, QStringLiteral("Δεν επιτρέπεται"));
  EXPECT_EQ(Pc->ActivePage(), Works);
  EXPECT_EQ(Pc->TabIndex(), 0);
  // The tab bar is also set back to the first tab, not only the active page.
  EXPECT_EQ(Pc->TabBar()->currentIndex(), 0);
  EXPECT_TRUE(Works->isVisible());
  EXPECT_EQ(Trace, QStringList({"new Επι&μετρήσεις while &Εργα"}));  // no change event
}

TEST_F(PageCtrlTest, TheOwnerCanRefuseBeforehand) {
  Pc->OnChanging = [](QObject*, bool& allow) { allow = false; };
  ClickTab(1);
  // A refusal in OnChanging stops the change before OnNewTabSheet, so nothing is traced.
  EXPECT_TRUE(Trace.isEmpty());
  EXPECT_EQ(Pc->ActivePage(), Works);
}

TEST_F(PageCtrlTest, AltWithACaptionsAcceleratorSwitchesToItsPage) {
  // μ is the accelerator of "Επι&μετρήσεις".
  AltKey(u'μ');
  EXPECT_EQ(Pc->ActivePage(), Sheets);
  EXPECT_EQ(Trace, QStringList({"new Επι&μετρήσεις while &Εργα", "change Επι&μετρήσεις"}));
  Trace.clear();
  // The current page's accelerator does nothing; a hidden page is never chosen.
  AltKey(u'μ');
  AltKey(u'κ');
  EXPECT_TRUE(Trace.isEmpty());
  EXPECT_EQ(Pc->ActivePage(), Sheets);
  // The lower-case ε chooses "&Εργα", whose accelerator is the capital Ε.
  AltKey(u'ε');
  EXPECT_EQ(Pc->ActivePage(), Works);
}

TEST_F(PageCtrlTest, ChangesFromCodeFireNothing) {
  Pc->SetActivePage(Sheets);
  EXPECT_EQ(Pc->TabIndex(), 1);
  Pc->SetActivePage(Hidden);  // a page without a tab can be shown from code
  EXPECT_TRUE(Hidden->isVisible());
  EXPECT_EQ(Pc->TabIndex(), -1);
  // SetTabIndex is also a change from code, so it fires nothing.
  Pc->SetTabIndex(0);
  EXPECT_EQ(Pc->ActivePage(), Works);
  EXPECT_TRUE(Trace.isEmpty());
}

TEST_F(PageCtrlTest, WithEveryTabHiddenThePagesChangeOnlyFromCode) {
  Works->SetTabVisible(false);
  Sheets->SetTabVisible(false);
  // With no visible tab left, the tab bar itself is hidden.
  EXPECT_FALSE(Pc->TabBar()->isVisible());
  // Index 2 is a page index, counted over every page.
  Pc->SetActivePageIndex(2);
  EXPECT_EQ(Pc->ActivePage(), Sheets);
  EXPECT_TRUE(Sheets->isVisible());
  testsupport::SavePicture(Form.get(), QStringLiteral("pagecontrol_hidden_tabs"));
}

}  // namespace
