// The message dialogs on the offscreen platform: which button answers Enter
// and Esc, and the modal results.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>

#include "base/kernel/kernel.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "tests/common/uitestsupport.h"

namespace {

// Registers act for the next modal dialog of type D. It must be called before the call that opens
// that dialog.
template <typename D = TMessageForm>
void WhenDialogShows(std::function<void(D*)> act) {
  testsupport::WhenModalShows<D>(std::move(act));
}

// The key goes to the focused widget, or to the dialog when nothing has focus. That way Enter
// reaches the default button and Esc the cancel button.
void PressKey(Qt::Key key) {
  WhenDialogShows<TMessageForm>([key](TMessageForm* dlg) {
    QWidget* target = dlg->focusWidget() ? dlg->focusWidget() : dlg;
    QTest::keyClick(target, key);
  });
}

// Returns the first button with that modal result, or null when there is none; the tests
// dereference it directly.
TButton* FindButton(TMessageForm* dlg, TModalResult result) {
  for (TButton* b : dlg->Buttons())
    if (b->ModalResult() == result) return b;
  return nullptr;
}

// With default false, No is the default button, so both Enter and Esc answer no.
TEST(Dialogs, ConfirmDefaultNoAnswersNoOnEnterAndEsc) {
  PressKey(Qt::Key_Return);
  EXPECT_FALSE(ConfirmDefault(QStringLiteral("Ερώτηση;"), false));
  PressKey(Qt::Key_Escape);
  EXPECT_FALSE(ConfirmDefault(QStringLiteral("Ερώτηση;"), false));
}

// Yes is the default, so Enter answers yes while Esc still answers no.
TEST(Dialogs, ConfirmYesNoDefaultsToYesAndEscIsNo) {
  PressKey(Qt::Key_Return);
  EXPECT_TRUE(ConfirmYesNo(QStringLiteral("Ερώτηση;")));
  PressKey(Qt::Key_Escape);
  EXPECT_FALSE(ConfirmYesNo(QStringLiteral("Ερώτηση;")));
  PressKey(Qt::Key_Return);
  EXPECT_TRUE(ConfirmDefault(QStringLiteral("Ερώτηση;"), true));
}

TEST(Dialogs, ConfirmFmtFormatsTheQuestion) {
  QString shown;
  WhenDialogShows<TMessageForm>([&shown](TMessageForm* dlg) {
    shown = dlg->Message();
    FindButton(dlg, mrYes)->click();
  });
  // The arguments are put into the format before the box shows, so the handler sees the finished
  // text.
  EXPECT_TRUE(ConfirmDefaultFmt(QStringLiteral("Το σχέδιο %d υπάρχει ήδη"), {12}, false));
  EXPECT_EQ(shown, QStringLiteral("Το σχέδιο 12 υπάρχει ήδη"));
}

// Help has modal result mrNone, so clicking it calls HelpHandler with context 77 and leaves the
// dialog open. Esc then gives mrNo, the button marked Cancel, not the default Cancel button. The
// handler is reset at the end so later dialogs do not call it.
TEST(Dialogs, MessageDialogExMarksDefaultCancelAndHelp) {
  int helpAsked = 0;
  HelpHandler() = [&helpAsked](int ctx) { helpAsked = ctx; };
  WhenDialogShows<TMessageForm>([](TMessageForm* dlg) {
    ASSERT_EQ(dlg->Buttons().size(), 4);  // Yes No Cancel Help, in that order
    EXPECT_EQ(dlg->Buttons()[0]->ModalResult(), mrYes);
    EXPECT_EQ(dlg->Buttons()[3]->ModalResult(), mrNone);
    EXPECT_TRUE(FindButton(dlg, mrCancel)->Default());
    EXPECT_FALSE(FindButton(dlg, mrYes)->Default());
    EXPECT_TRUE(FindButton(dlg, mrNo)->Cancel());
    EXPECT_FALSE(FindButton(dlg, mrCancel)->Cancel());
    EXPECT_EQ(dlg->focusWidget(), FindButton(dlg, mrCancel));
    dlg->Buttons()[3]->click();  // help keeps the dialog open
    QTest::keyClick(dlg->focusWidget(), Qt::Key_Escape);
  });
  EXPECT_EQ(MessageDialogEx("?", TMsgDlgType::mtWarning, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo | TMsgDlgBtn::mbCancel,
                            TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, 77),
            mrNo);
  EXPECT_EQ(helpAsked, 77);
  HelpHandler() = nullptr;
}

// Both calls return false. With mbNo as default and mbYes as cancel, the Yes button loses Default
// and gains Cancel.
TEST(Dialogs, ApplyDialogButtonsOnlyTouchesGivenKinds) {
  auto dlg = CreateMessageDialog("x", TMsgDlgType::mtConfirmation, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo);
  TButton* yes = FindButton(dlg.get(), mrYes);
  ASSERT_TRUE(yes->Default());  // the platform's default
  // A default kind that is not among the buttons leaves the flags alone.
  EXPECT_FALSE(ApplyDialogButtons(yes, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo, TMsgDlgBtn::mbOK, TMsgDlgBtn::mbAbort));
  EXPECT_TRUE(yes->Default());
  EXPECT_FALSE(ApplyDialogButtons(yes, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYes));
  EXPECT_FALSE(yes->Default());
  EXPECT_TRUE(yes->Cancel());
}

// Closing the window instead of pressing a button gives mrCancel.
TEST(Dialogs, MessageOkReturnsOkAndClosingIsCancel) {
  PressKey(Qt::Key_Return);
  EXPECT_EQ(MessageOkFmt(QStringLiteral("Εγγραφή %s"), {QStringLiteral("Α")}, TMsgDlgType::mtInformation), mrOk);
  PressKey(Qt::Key_Escape);  // OK is also the Cancel button of an OK box
  EXPECT_EQ(MessageOk(QStringLiteral("x"), TMsgDlgType::mtError), mrOk);
  WhenDialogShows<TMessageForm>([](TMessageForm* dlg) { dlg->close(); });
  EXPECT_EQ(MessageOk(QStringLiteral("x"), TMsgDlgType::mtError), mrCancel);
}

// A second SetWaitCursor(true) does not stack. The cursor goes away by itself at the next event
// processing, and SetWaitCursor(false) removes it at once.
TEST(Dialogs, WaitCursorReturnsByItself) {
  SetWaitCursor(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetWaitCursor(true);  // not counted
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  SetWaitCursor(true);
  SetWaitCursor(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The filter text is split on '|' into name and pattern pairs, and ';' between patterns becomes a
// space. Accepting a save dialog joins the folder and name and adds the default extension "xml". A
// rejected dialog returns false and leaves name as it was. With no filter text, the catalogue's
// all-files filter of 65260 is offered.
TEST(FileDialog, SaveAddsTheDefaultExtensionAndCancelKeepsTheName) {
  QTemporaryDir dir;
  QStringList filters;
  WhenDialogShows<QFileDialog>([&filters](QFileDialog* dlg) {
    filters = dlg->nameFilters();
    static_cast<QDialog*>(dlg)->accept();
  });
  QString name = QStringLiteral("Επιμέτρηση 1");
  ASSERT_TRUE(ExecuteFileDialog(name, QStringLiteral("Αρχεία XML (*.xml)|*.xml|Ολα|*.a;*.b"), QStringLiteral("xml"), true,
                                dir.path(), QStringLiteral("Αποθήκευση")));
  EXPECT_EQ(name, dir.filePath(QStringLiteral("Επιμέτρηση 1.xml")));
  EXPECT_EQ(filters, (QStringList{QStringLiteral("Αρχεία XML (*.xml)"), QStringLiteral("Ολα (*.a *.b)")}));

  WhenDialogShows<QFileDialog>([&filters](QFileDialog* dlg) {
    filters = dlg->nameFilters();
    dlg->reject();
  });
  name = QStringLiteral("keep");
  EXPECT_FALSE(ExecuteFileDialog(name, QString(), QString(), false, dir.path(), QString()));
  EXPECT_EQ(name, QStringLiteral("keep"));
  EXPECT_EQ(filters, QStringList{QStringLiteral("Ολα τα ερχεία (*.*)")});
}

}  // namespace
