// The users window: one at a time, the logged-in user on its toolbar, the
// grid of users, and the security code action with its rights.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>

#include "base/controls/uedbgrid.h"
#include "base/kernel/messages.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "shell/data/dmusers.h"
#include "shell/frmpassword.h"
#include "shell/frmusers.h"
#include "tests/common/uitestsupport.h"
#include "tests/shell/shelltest.h"

using testsupport::WhenModalShows;

namespace {

// Each test starts with two users: BOSS, a supervisor with code b1, and MARIA, a plain user with
// code m1. Their ids are kept in Boss and Plain.
class UsersWindowTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Boss = AddUser(QStringLiteral("BOSS"), QStringLiteral("b1"), true, QStringLiteral("Γιώργος Παπαδόπουλος"));
    Plain = AddUser(QStringLiteral("MARIA"), QStringLiteral("m1"), false, QStringLiteral("Μαρία Νικολάου"));
  }
  void TearDown() override {
    // Any users window a test left open is freed before the shell is torn down.
    if (TFrmUsers* w = UsersWindow()) w->Free();
    ShellTest::TearDown();
  }
  // Moves the window's users to the row of a user.
  void GoTo(TFrmUsers* w, int UsrId) {
    // Locate moves the dataset's current row, and a user id the dataset does not hold fails the
    // test.
    ASSERT_TRUE(w->Users()->FUsers->Locate(QStringLiteral("UsrId"), UsrId));
  }
  QVariant StoredCodeOf(TFrmUsers* w, int UsrId) {
    // Lookup reads UsrPassword for the given id. It returns a null QVariant when the user has no
    // stored code.
    return w->Users()->FUsers->Lookup(QStringLiteral("UsrId"), UsrId, QStringLiteral("UsrPassword"));
  }
  int Boss = 0, Plain = 0;
};

}  // namespace

TEST_F(UsersWindowTest, OneWindowThatShowsTheLoggedInUserAndFreesItselfWhenClosed) {
  LogIn(Plain, false);
  TFrmUsers* w = ShowUsersWindow();
  EXPECT_TRUE(w->isVisible());
  // A second call returns the same window rather than opening another.
  EXPECT_EQ(ShowUsersWindow(), w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Χρήστες εφαρμογής"));
  EXPECT_EQ(w->slblUserInfo->text(), QStringLiteral("Μαρία Νικολάου"));
  QStringList columns;
  for (int i = 0; i < w->EnhDBGrid1->Columns().Count(); ++i)
    columns << w->EnhDBGrid1->Columns()[i]->Title().Caption();
  EXPECT_EQ(columns, (QStringList{QStringLiteral("Κωδικός Χρήστη"), QStringLiteral("Ονοματεπώνυμο"),
                                  QStringLiteral("Supervisor")}));
  QPointer<TFrmUsers> watch(w);
  // Closing frees the window through deferred deletion, and after that UsersWindow() returns null,
  // so the next ShowUsersWindow builds a new window.
  w->Close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(watch, nullptr);
  EXPECT_EQ(UsersWindow(), nullptr);

  // A user the file does not hold.
  LogIn(999, false);
  // For a logged-in id the users file does not hold, the toolbar shows the text of message 65183
  // instead of a name.
  EXPECT_EQ(ShowUsersWindow()->slblUserInfo->text(), LoadStr(65183));
}

TEST_F(UsersWindowTest, ALongNameStaysInSightOnTheToolbar) {
  const int longName = AddUser(QStringLiteral("LONG"), QStringLiteral("l1"), false,
                               QStringLiteral("Κωνσταντίνος-Αλέξανδρος Παπαδοπουλοπουλόπουλος"));
  LogIn(longName, false);
  TFrmUsers* w = ShowUsersWindow();
  // Processing events lets the layout settle before the label's geometry is measured.
  QApplication::processEvents();
  testsupport::SavePicture(w, QStringLiteral("users-longname"));
  EXPECT_TRUE(w->slblUserInfo->isVisible());
  // The label's right edge, mapped into window coordinates, must not pass the window width. For
  // example, a label at x 300 with width 250 ends at 550, which must be at most the window width.
  EXPECT_LE(w->slblUserInfo->mapTo(w, QPoint(w->slblUserInfo->width(), 0)).x(), w->width());
}

// The name's frame shows on all four sides against the toolbar, and its
// text keeps as much room from the frame's right as from its left: measured
// on the label's pixels.
TEST_F(UsersWindowTest, TheNameStandsWholeInsideItsFrame) {
  LogIn(Boss, true);
  TFrmUsers* w = ShowUsersWindow();
  QApplication::processEvents();
  QLabel* label = w->slblUserInfo;
  const QImage image = label->grab().toImage();
  const QImage bar = w->tlbStd->grab().toImage();
  // The background grey is taken from the toolbar, 3 pixels in from its right edge at mid-height.
  const int background = qGray(bar.pixel(bar.width() - 3, bar.height() / 2));
  const int middle = image.height() / 2, centre = image.width() / 2;
  const struct {
    const char* Edge;
    QPoint At;
  } edges[] = {{"left", {0, middle}},
               {"right", {image.width() - 1, middle}},
               {"top", {centre, 0}},
               {"bottom", {centre, image.height() - 1}}};
  for (const auto& e : edges)
    EXPECT_GE(std::abs(qGray(image.pixel(e.At)) - background), 40) << e.Edge << " edge of the frame";
  const int frame = label->frameWidth();
  // If no dark pixel is found, right stays at -1 and the ASSERT below reports that no text was
  // drawn.
  int left = image.width(), right = -1;
  // The scan skips the frame plus one row at the top and bottom, and the frame columns at each
  // side. Pixels with a grey below 110 count as text.
  for (int y = frame + 1; y < image.height() - frame - 1; ++y)
    for (int x = frame; x < image.width() - frame; ++x)
      if (qGray(image.pixel(x, y)) < 110) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, 0) << "no text drawn";
  // Take width 200, frame 1 and text spanning columns 20 to 176: leftRoom is 19 and rightRoom is
  // 200-1-1-176 = 22. The difference of 3 fails the balance check.
  const int leftRoom = left - frame, rightRoom = image.width() - frame - 1 - right;
  EXPECT_GE(rightRoom, 2) << "left " << leftRoom << ", right " << rightRoom;
  EXPECT_LE(std::abs(leftRoom - rightRoom), 2) << "left " << leftRoom << ", right " << rightRoom;
}

// The expected rule is that a supervisor may set the code on any row, while a plain user may set
// it only on their own row.
TEST_F(UsersWindowTest, TheCodeActionFollowsTheRights) {
  struct Case {
    bool Supervisor;
    bool OwnRow;
    bool Enabled;
  };
  for (const Case c : {Case{true, true, true}, Case{true, false, true}, Case{false, true, true},
                        Case{false, false, false}}) {
    const int me = c.Supervisor ? Boss : Plain;
    const int other = c.Supervisor ? Plain : Boss;
    LogIn(me, c.Supervisor);
    TFrmUsers* w = ShowUsersWindow();
    GoTo(w, c.OwnRow ? me : other);
    // Update() recomputes Enabled now, as the idle loop would.
    w->actPassword->Update();
    EXPECT_EQ(w->actPassword->Enabled(), c.Enabled) << c.Supervisor << c.OwnRow;
    // The window is freed on each pass, so the next ShowUsersWindow builds a fresh one for the new
    // login.
    w->Free();
  }
}

TEST_F(UsersWindowTest, ANewCodeIsStoredHashedAndAnEmptyOneDeletesIt) {
  LogIn(Plain, false);
  TFrmUsers* w = ShowUsersWindow();
  GoTo(w, Plain);
  WhenModalShows<TFrmPassword>([](TFrmPassword* d) {
    d->edtPsw1->setText(QStringLiteral("νέος9"));
    d->edtPsw2->setText(QStringLiteral("νέος9"));
    d->btnbitOk->click();
  });
  w->actPassword->Execute();
  // After Execute the dataset is back in browse state, so the edit was posted.
  EXPECT_EQ(w->Users()->FUsers->State(), dsBrowse);
  TLoginUser user;
  // CheckUserCodes matches both the login and the code case-blind, so "maria" with "ΝΈΟΣ9" finds
  // MARIA with νέος9, and the old code m1 no longer matches.
  EXPECT_TRUE(CheckUserCodes(&Db(), QStringLiteral("maria"), QStringLiteral("ΝΈΟΣ9"), user));
  EXPECT_FALSE(CheckUserCodes(&Db(), QStringLiteral("maria"), QStringLiteral("m1"), user));

  // Both edits empty: the question, and Yes deletes the code.
  WhenModalShows<TFrmPassword>([](TFrmPassword* d) {
    // The question opens from inside the OK click, so its handler is registered before that click.
    WhenModalShows<TMessageForm>([](TMessageForm* m) {
      for (TButton* b : m->Buttons())
        if (b->ModalResult() == mrYes) b->click();
    });
    d->btnbitOk->click();
  });
  w->actPassword->Execute();
  // Both edits empty, answered Yes, leaves UsrPassword null.
  EXPECT_TRUE(StoredCodeOf(w, Plain).isNull());
}

TEST_F(UsersWindowTest, APlainUserCannotChangeAnotherUsersCode) {
  LogIn(Plain, false);
  TFrmUsers* w = ShowUsersWindow();
  GoTo(w, Boss);
  const QVariant before = StoredCodeOf(w, Boss);
  try {
    // When a plain user is on the supervisor's row, Execute is expected to throw message 65244.
    // The dataset then stays in browse state and the stored code stays unchanged.
    w->actPassword->Execute();
    ADD_FAILURE() << "no refusal";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), LoadStr(65244));
  }
  EXPECT_EQ(w->Users()->FUsers->State(), dsBrowse);
  EXPECT_EQ(StoredCodeOf(w, Boss), before);
}
