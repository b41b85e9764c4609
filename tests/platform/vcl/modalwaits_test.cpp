// The tests' wait for a modal window (WhenModalShows): one whose window
// never came, ended, answers no window of a later step.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "platform/vcl/dialogs.h"
#include "tests/common/qtprinters.h"
#include "tests/common/uitestsupport.h"

TEST(ModalWaits, AnEndedWaitAnswersNoLaterWindow) {
  QStringList acted;
  testsupport::WhenModalShows<TMessageForm>([&acted](TMessageForm* d) {
    acted << QStringLiteral("stale");
    d->reject();
  });
  // The step that was to show the window showed none.
  testsupport::RunEventLoop(20);
  testsupport::StopModalWaits();
  // The next window is closed by the user, a while after it came.
  QTimer::singleShot(300, [&acted] {
    if (auto* d = dynamic_cast<TMessageForm*>(QApplication::activeModalWidget())) {
      acted << QStringLiteral("user");
      d->reject();
    }
  });
  CreateMessageDialog(QStringLiteral("Να αποθηκευτούν οι αλλαγές;"), TMsgDlgType::mtConfirmation,
                      TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo)
      ->ShowModal();
  EXPECT_EQ(acted, QStringList{QStringLiteral("user")});
}
