// The data-aware memo on the texts table: caret line and column events, the
// question before Esc throws an edit away, and the automatic edit menu.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

#include "base/controls/uedbmemo.h"
#include "base/data/datafiles.h"
#include "base/kernel/messages.h"
#include "platform/vcl/forms.h"
#include "tests/base/data/datatest.h"
#include "tests/common/uitestsupport.h"

namespace {

// Puts one record into the FQSTEXT table and binds a TEnhDBMemo to its KeimText field through a
// data source, on a form that is shown and active. Every line event is recorded in Events as
// "L<n>" and every column event as "C<n>". Each test drains Events with TakeEvents, so it checks
// only what its own keys caused; the first drain also holds the events from showing the form.
// TearDown destroys the form and its child controls before the table they are bound to.
class MemoTest : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // The FQSTEXT file has to exist in the test database before Table looks it up by name.
    CreateDataFile(*Db, dfQsText);
    T = Table(QStringLiteral("FQSTEXT"));
    T->Append();
    T->FieldByName("PreId")->SetAsInteger(1);
    T->FieldByName("KeimCode")->SetAsString("ΤΙΤΛΟΣ");
    // CR LF divides the stored text into two lines, which the memo shows as two paragraphs:
    // LineCount is 2, and the plain text holds a single \n.
    T->FieldByName("KeimText")->SetAsString(QStringLiteral("Πρώτη γραμμή\r\nδεύτερη"));
    T->Post();
    Form.reset(CreateForm<TForm>(nullptr));
    Source = new TDataSource(Form.get());
    Source->SetDataSet(T.get());
    auto* layout = new QVBoxLayout(Form.get());
    Memo = new TEnhDBMemo(Form.get());
    // The automatic popup menu takes its name from this one: "pcl" followed by the object name, so
    // "pcldmeText".
    Memo->setObjectName(QStringLiteral("dmeText"));
    Memo->SetDataSource(Source);
    Memo->SetDataField(QStringLiteral("KeimText"));
    layout->addWidget(Memo);
    // Both handlers only record what they receive, so the tests can compare the events as a list
    // of strings.
    Memo->OnLineChanged = [this](QObject*, int line) { Events << QStringLiteral("L%1").arg(line); };
    Memo->OnColumnChanged = [this](QObject*, int column) { Events << QStringLiteral("C%1").arg(column); };
    Form->resize(400, 200);
    Form->Show();
    // The window must be active, and the memo must have focus, before the keys QTest sends will
    // reach the memo.
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Memo->setFocus();
  }
  void TearDown() override {
    Form.reset();
    T.reset();
    DataTest::TearDown();
  }
  // Returns the events gathered so far and empties the list, so the next check starts from
  // nothing.
  QStringList TakeEvents() {
    QStringList out = Events;
    Events.clear();
    return out;
  }
  std::unique_ptr<TEnhTable> T;
  TFormPtr<TForm> Form;
  TDataSource* Source = nullptr;
  TEnhDBMemo* Memo = nullptr;
  QStringList Events;
};

TEST_F(MemoTest, ReportsLineAndColumnOnceWhenShownThenOnlyChanges) {
  EXPECT_EQ(TakeEvents(), QStringList({"L1", "C1"}));
  EXPECT_EQ(Memo->LineCount(), 2);
  QTest::keyClick(Memo, Qt::Key_Right);
  QTest::keyClick(Memo, Qt::Key_Right);
  EXPECT_EQ(TakeEvents(), QStringList({"C2", "C3"}));  // within a line: the column only
  QTest::keyClick(Memo, Qt::Key_Down);
  EXPECT_EQ(TakeEvents(), QStringList({"L2"}));  // same column on the next line
  QTest::keyClick(Memo, Qt::Key_End);
  // "δεύτερη" has 7 characters, so End puts the caret after the 7th one, which is column 8.
  EXPECT_EQ(TakeEvents(), QStringList({"C8"}));
  testsupport::TypeText(Memo, QStringLiteral("ς"));
  // One more character moves the caret to column 9, and the edit puts the table into edit state.
  EXPECT_EQ(TakeEvents(), QStringList({"C9"}));
  EXPECT_EQ(T->State(), dsEdit);
}

TEST_F(MemoTest, LinesAreParagraphsNotWrappedScreenLines) {
  Memo->SetWordWrap(true);
  // At 60 pixels wide with word wrap on, the 12-character first line wraps onto more than one
  // screen line.
  Memo->resize(60, 200);
  TakeEvents();
  // The end of the first stored line lies on a lower screen line.
  QTextCursor c = Memo->textCursor();
  c.setPosition(12);
  Memo->setTextCursor(c);
  // A key press on the memo that moves nothing; the events are read after it, and only the column
  // change is expected.
  QTest::keyClick(Memo, Qt::Key_Shift);
  EXPECT_EQ(TakeEvents(), QStringList({"C13"}));
  // LineCount still counts the 2 stored lines, not the screen lines the wrapping makes.
  EXPECT_EQ(Memo->LineCount(), 2);
}

TEST_F(MemoTest, EscAfterAnEditAsksAndNoKeepsEditing) {
  Memo->moveCursor(QTextCursor::End);
  testsupport::TypeText(Memo, QStringLiteral(" τέλος"));
  // Typing at the end marks the memo modified, and it is this that makes Esc ask its question.
  ASSERT_TRUE(Memo->Modified());
  QString asked;
  // The next question is answered No, and its text is kept in asked for the check below.
  testsupport::AnswerNextMessage(mrNo, &asked);
  QTest::keyClick(Memo, Qt::Key_Escape);
  EXPECT_EQ(asked, LoadStr(65256));
  // Answering No keeps the typed text, and the table stays in edit state.
  EXPECT_EQ(Memo->toPlainText(), QStringLiteral("Πρώτη γραμμή\nδεύτερη τέλος"));
  EXPECT_EQ(T->State(), dsEdit);

  // Answering Yes throws the edit away: the text goes back to the stored record and Modified
  // clears.
  testsupport::AnswerNextMessage(mrYes, &asked);
  QTest::keyClick(Memo, Qt::Key_Escape);
  EXPECT_EQ(Memo->toPlainText(), QStringLiteral("Πρώτη γραμμή\nδεύτερη"));
  EXPECT_FALSE(Memo->Modified());
}

TEST_F(MemoTest, EscWithoutAChangeAsksNothing) {
  QTest::keyClick(Memo, Qt::Key_Escape);  // a question would stall here
  // With nothing changed, Esc cancels at once and the table goes back to browsing.
  EXPECT_EQ(T->State(), dsBrowse);
}

TEST_F(MemoTest, TheEditedTextIsStoredWithItsLineBreaks) {
  Memo->moveCursor(QTextCursor::End);
  // Return starts a new paragraph in the memo.
  QTest::keyClick(Memo, Qt::Key_Return);
  testsupport::TypeText(Memo, QStringLiteral("τρίτη"));
  T->Post();
  // After Post, the field holds CR LF between the lines, just as the record set up in SetUp did.
  EXPECT_EQ(T->FieldByName("KeimText")->AsString(), QStringLiteral("Πρώτη γραμμή\r\nδεύτερη\r\nτρίτη"));
}

TEST_F(MemoTest, AutomaticMenuComesAndGoes) {
  Memo->SetAutoPopupMenu(true);
  // The menu is made as a child of the form and named after the memo.
  auto* menu = Form->findChild<TPopupMenu*>(QStringLiteral("pcldmeText"));
  ASSERT_TRUE(menu);
  EXPECT_EQ(Memo->PopupMenu(), menu);
  QStringList captions;
  for (QAction* a : menu->Items()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  // The second item is a separator, and its text is empty.
  EXPECT_EQ(menu->Items()[1]->text(), QString());
  // Separators are written as "-"; every other caption is a loaded text.
  EXPECT_EQ(captions, QStringList({LoadStr(65250), "-", LoadStr(65251), LoadStr(65252), LoadStr(65253),
                                   LoadStr(65254), "-", LoadStr(65255)}));
  // Turning the option off removes the menu from the form and clears the memo's PopupMenu.
  Memo->SetAutoPopupMenu(false);
  EXPECT_FALSE(Form->findChild<TPopupMenu*>(QStringLiteral("pcldmeText")));
  EXPECT_EQ(Memo->PopupMenu(), nullptr);
}

TEST_F(MemoTest, MenuStatesFollowTheDatasetAndTheSelection) {
  Memo->SetAutoPopupMenu(true);
  TPopupMenu* menu = Memo->AutoMenu();
  // Tag 6 lies outside 0 to 5, so this item does not appear in the states string.
  auto* own = new TMenuItem(menu, QStringLiteral("Δικό μου"), 6);
  Memo->AddPopupItem(own);
  int asked = 0;
  // The handler runs each time the menu is about to show, with the added item as its sender; asked
  // counts the runs.
  Memo->OnPopupMemoMenu = [&](QObject* sender) {
    EXPECT_EQ(sender, own);
    ++asked;
  };
  // The clipboard holds text, so paste can be enabled whenever the table allows editing.
  QApplication::clipboard()->setText(QStringLiteral("κείμενο"));
  const auto states = [&] {
    // Emitting aboutToShow makes the memo refresh the enabled states, as it would before a real
    // popup.
    emit menu->aboutToShow();
    QString s;
    for (QAction* a : menu->Items())
      if (auto* item = qobject_cast<TMenuItem*>(a); item && item->Tag() >= 0 && item->Tag() <= 5)
        s += item->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
  };
  Memo->selectAll();
  // Browsing with a selection: undo, cut, copy, paste, delete, select all.
  EXPECT_EQ(states(), QStringLiteral("001001"));
  EXPECT_EQ(asked, 1);
  T->Edit();
  // In edit state with a selection, every item except undo is enabled.
  EXPECT_EQ(states(), QStringLiteral("011111"));
  Memo->moveCursor(QTextCursor::End);
  // Moving to the end clears the selection, so cut, copy and delete go off, while paste and select
  // all stay on.
  EXPECT_EQ(states(), QStringLiteral("000101"));
  // The menu is really popped up for the saved picture, then hidden again.
  menu->Popup(Memo->mapToGlobal(QPoint(20, 20)));
  QTRY_VERIFY(menu->isVisible());
  testsupport::SavePicture(menu, QStringLiteral("memo_menu"));
  menu->hide();
}

TEST_F(MemoTest, MenuItemsActOnTheText) {
  Memo->SetAutoPopupMenu(true);
  // Triggers the automatic menu's items that carry the tag given, in the order shown in the states
  // comment: 5 is select all and 4 is delete.
  const auto click = [&](int tag) {
    for (QAction* a : Memo->AutoMenu()->Items())
      if (auto* item = qobject_cast<TMenuItem*>(a); item && item->Tag() == tag) item->trigger();
  };
  T->Edit();
  testsupport::SavePicture(Form.get(), QStringLiteral("memo"));
  click(5);
  // Select all covers the whole text.
  EXPECT_EQ(Memo->textCursor().selectedText().size(), Memo->toPlainText().size());
  click(4);
  EXPECT_EQ(Memo->toPlainText(), QString());
  // Delete empties the memo and marks it modified.
  EXPECT_TRUE(Memo->Modified());
}

}  // namespace
