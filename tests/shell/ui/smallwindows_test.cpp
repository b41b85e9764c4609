// Notices, the file-check question, the about box, the window list and the
// security code dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QTest>

#include "base/kernel/messages.h"
#include "platform/core/secrets.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "shell/data/dmusers.h"
#include "shell/frmabout.h"
#include "shell/frmfilecheck.h"
#include "shell/frmmorewindows.h"
#include "shell/frmnotify.h"
#include "shell/frmpassword.h"
#include "tests/common/uitestsupport.h"

using testsupport::WhenModalShows;

namespace {

// Collects the errors the application would show.
struct ErrorCatcher {
  QStringList Messages;
  ErrorCatcher() {
    Application->OnException = [this](const std::exception& e) {
      const auto* ex = dynamic_cast<const Exception*>(&e);
      Messages << (ex ? ex->Message() : QString::fromUtf8(e.what()));
    };
  }
  ~ErrorCatcher() { Application->OnException = testsupport::FailOnException; }
};

TButton* ButtonNamed(QWidget* w, const QString& caption) {
  for (TButton* b : w->findChildren<TButton*>())
    if (b->text() == caption && b->isVisible()) return b;
  return nullptr;
}

}  // namespace

// The notice must refuse every way of closing it except CloseNotify: a close event sent directly,
// as the close box or Alt+F4 would send, and Close() both leave it shown.
TEST(Notice, OnlyCloseNotifyClosesIt) {
  TFrmNotify* notice = ShowNotify(QStringLiteral("Ελεγχος αρχείων"));
  ASSERT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->lblNotify->text(), QStringLiteral("Ελεγχος αρχείων"));
  EXPECT_FALSE(notice->windowFlags() & Qt::WindowCloseButtonHint);
  // The close box, Alt+F4: refused.
  QCloseEvent close;
  QApplication::sendEvent(notice, &close);
  notice->Close();
  EXPECT_TRUE(notice->isVisible());
  notice->SetText(QStringLiteral("Μετατροπή αρχείων"));
  EXPECT_EQ(notice->lblNotify->text(), QStringLiteral("Μετατροπή αρχείων"));
  QPointer<TFrmNotify> watch(notice);
  // CloseNotify sets the caller's pointer variable to null. The widget itself goes through
  // deferred deletion, so the QPointer is checked only after the posted DeferredDelete events are
  // processed.
  TFrmNotify::CloseNotify(notice);
  EXPECT_EQ(notice, nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
}

// Each case gives the notebook page passed to ExecuteFileCheck, the caption to click and the
// expected result. Page 0 offers only Κλείσιμο, while page 1 also offers Συνέχεια. For example,
// page 1 with Συνέχεια gives 1, and Κλείσιμο gives 2 on either page.
TEST(FileCheckDialog, PageZeroOnlyStopsPageOneMayGoOn) {
  struct Case {
    int page;
    const char* press;
    int result;
  };
  for (const Case& c : {Case{0, "Κλείσιμο", 2}, Case{1, "Κλείσιμο", 2}, Case{1, "Συνέχεια", 1}}) {
    SCOPED_TRACE(c.page);
    // The handler is registered before ExecuteFileCheck is called because the dialog runs modally.
    // The click inside the handler is what ends it.
    WhenModalShows<TFrmFileCheck>([c](TFrmFileCheck* d) {
      QWidget* page = d->nbkFCheck->currentWidget();
      const QList<TButton*> buttons = page->findChildren<TButton*>();
      EXPECT_EQ(buttons.size(), c.page == 0 ? 1 : 2);
      // "Κλείσιμο" is the default button.
      for (TButton* b : buttons) EXPECT_EQ(b->Default(), b->text() == QStringLiteral("Κλείσιμο"));
      EXPECT_TRUE(d->Memo1->toPlainText().contains(QStringLiteral("Μόνο χρήστες με δικαιώματα Supervisor")));
      // The caption is looked up only among the visible buttons of the current page.
      ButtonNamed(page, QString::fromUtf8(c.press))->click();
    });
    EXPECT_EQ(ExecuteFileCheck(c.page), c.result);
  }
}

TEST(AboutBox, VersionAndMemoryFigures) {
  // MemoryText groups thousands with a dot, so 523744 becomes "523.744 KB" and 980 gets no
  // separator.
  EXPECT_EQ(MemoryText(523744), QStringLiteral("523.744 KB"));
  EXPECT_EQ(MemoryText(980), QStringLiteral("980 KB"));
  TFormPtr<TFrmAbout> about(CreateForm<TFrmAbout>(static_cast<TApplication*>(Application)));
  EXPECT_EQ(about->Caption(), QStringLiteral("Περί Tavrimeko32"));
  EXPECT_EQ(about->Label4->text(), QStringLiteral("1.37 /15-12-24"));
  EXPECT_TRUE(about->lblAvailMemory->text().endsWith(QStringLiteral(" KB")));
  // The figure shown on the form is expected in the same dot-grouped form, with no comma.
  EXPECT_FALSE(about->lblAvailMemory->text().contains(u','));
}

TEST(WindowList, ListsTheOtherWindowsAndBringsTheChosenToTheFront) {
  // With no other window the list does not open.
  TFormPtr<TForm> active(CreateForm<TForm>(static_cast<TApplication*>(Application)));
  active->SetCaption(QStringLiteral("Ενεργό"));
  active->Show();
  Application->FormActivated(active.get());
  // When the active form is the only window open, creating the list throws EAbort instead of
  // showing an empty list.
  EXPECT_THROW(CreateForm<TFrmMoreWindows>(active.get()), EAbort);

  TFormPtr<TForm> one(CreateForm<TForm>(static_cast<TApplication*>(Application)));
  one->SetCaption(QStringLiteral("Εργα - Επιμετρήσεις"));
  one->Show();
  // The untitled form is shown but has no caption, and the hidden form is never shown. Neither
  // one, nor the active form, is expected in the list, which leaves exactly two captions.
  TFormPtr<TForm> untitled(CreateForm<TForm>(static_cast<TApplication*>(Application)));
  untitled->Show();
  TFormPtr<TForm> hidden(CreateForm<TForm>(static_cast<TApplication*>(Application)));
  hidden->SetCaption(QStringLiteral("Κρυφό"));
  TFormPtr<TForm> two(CreateForm<TForm>(static_cast<TApplication*>(Application)));
  two->SetCaption(QStringLiteral("Χρήστες εφαρμογής"));
  two->Show();
  // The active form is marked active again after the others were shown, and the list is expected
  // to leave it out.
  Application->FormActivated(active.get());

  WhenModalShows<TFrmMoreWindows>([&](TFrmMoreWindows* list) {
    QStringList captions;
    for (int i = 0; i < list->lstWindows->count(); ++i) captions << list->lstWindows->item(i)->text();
    EXPECT_EQ(captions.size(), 2);
    EXPECT_TRUE(captions.contains(QStringLiteral("Εργα - Επιμετρήσεις")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Χρήστες εφαρμογής")));
    EXPECT_EQ(list->lstWindows->currentRow(), 0);
    // The row is found by caption because the test does not fix the order of the two entries.
    const int row = int(captions.indexOf(QStringLiteral("Χρήστες εφαρμογής")));
    list->lstWindows->setCurrentRow(row);
    EXPECT_EQ(list->WindowOf(row), two.get());
    // Return in the list is expected to end the modal loop with mrOk.
    QTest::keyClick(list->lstWindows, Qt::Key_Return);
  });
  EXPECT_EQ(ShowModalForm<TFrmMoreWindows>(active.get()), mrOk);
}

TEST(PasswordDialog, TheCodeTwiceOrItsDeletion) {
  // The catcher collects the error raised by the OK click, which would otherwise reach
  // FailOnException and fail the test.
  ErrorCatcher errors;
  // Two different codes: 65152, the dialog stays.
  TFormPtr<TFrmPassword> dialog(CreateForm<TFrmPassword>(static_cast<TApplication*>(Application)));
  dialog->edtPsw1->setText(QStringLiteral("abc"));
  dialog->edtPsw2->setText(QStringLiteral("ABC"));
  // "abc" and "ABC" are refused as different even though the stored code is later matched
  // case-blind. The two edits are therefore compared case-sensitively.
  dialog->btnbitOk->click();
  EXPECT_EQ(errors.Messages, QStringList{LoadStr(65152)});
  EXPECT_EQ(dialog->edtPsw1->maxLength(), 10);
  EXPECT_EQ(dialog->edtPsw1->echoMode(), QLineEdit::Password);

  // A code: its stored form, case-blind.
  WhenModalShows<TFrmPassword>([](TFrmPassword* d) {
    testsupport::TypeText(d->edtPsw1, QStringLiteral("Κωδ1"));
    testsupport::TypeText(d->edtPsw2, QStringLiteral("Κωδ1"));
    d->btnbitOk->click();
  });
  QString code;
  ASSERT_TRUE(ExecutePasswordDialog(code));
  // The code written back is the stored hash, not the typed text.
  EXPECT_TRUE(IsSecretHash(code));
  EXPECT_TRUE(SecurityCodeMatches(QStringLiteral("κΩΔ1"), code));

  // Both empty: question 65153; No keeps the dialog, Yes deletes the code.
  for (const bool yes : {false, true}) {
    WhenModalShows<TFrmPassword>([yes](TFrmPassword* d) {
      // The question box opens modally from inside the OK click, so its handler must be registered
      // within the password dialog's handler, before that click.
      WhenModalShows<TMessageForm>([yes](TMessageForm* m) {
        EXPECT_EQ(m->Message(), LoadStr(65153));
        // The button is chosen by its ModalResult rather than by caption.
        for (TButton* b : m->Buttons())
          if (b->ModalResult() == (yes ? mrYes : mrNo)) b->click();
      });
      d->btnbitOk->click();
      if (!yes) {
        EXPECT_TRUE(d->isVisible());
        // After No the dialog is still open, and Cancel closes it, so ExecutePasswordDialog
        // returns false.
        d->btnbitCancel->click();
      }
    });
    // The sentinel shows that No followed by Cancel leaves the code untouched, while Yes replaces
    // it with an empty QString.
    code = QStringLiteral("unchanged");
    EXPECT_EQ(ExecutePasswordDialog(code), yes);
    EXPECT_EQ(code, yes ? QString() : QStringLiteral("unchanged"));
  }
}
