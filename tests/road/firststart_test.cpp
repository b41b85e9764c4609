// First start on a new data folder: the program asks for the first
// supervisor, then for the login, and opens the main window with its task
// list; the next start goes to the login at once, where a wrong code is
// refused and typed again over.

#include <QTreeWidget>

#include "base/controls/uelv.h"
#include "base/kernel/messages.h"
#include "platform/vcl/application.h"
#include "shell/frmfirstuser.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"

namespace {

TV_TEST_CHILD(road_first_start) {
  return road::Walk(args, [](TFrmMain* main) {
    EXPECT_EQ(main->lvMain->headerItem()->text(0), QStringLiteral("Κατάλογος εργασιών Tavrimeko32"));
    // A supervisor has every task of the list.
    for (int t : {0, 5, 6, 8, 9}) EXPECT_TRUE(main->TaskAction(t)->Enabled()) << t;
  });
}

// A wrong security code is refused and stays selected: the code typed
// again replaces it.
TV_TEST_CHILD(road_second_start) {
  testsupport::WhenModalShows<TFrmFirstUser>([](TFrmFirstUser* d) {
    ADD_FAILURE() << "the first supervisor asked for again";
    d->close();
  });
  return road::Walk(
      args, [](TFrmMain* main) { EXPECT_TRUE(main->TaskAction(0)->Enabled()); },
      [](TFrmLogin* login) {
        hands::Click(login->edtLogName);
        hands::Type(road::kUser);
        hands::Key(Qt::Key_Tab);
        hands::Type(road::kPassword + QStringLiteral("8"));
        EXPECT_EQ(hands::ErrorsShown([] { hands::Key(Qt::Key_Return); }), QStringList{LoadStr(65166) + u'.'});
        // Back on the login, as the message box leaves it.
        login->activateWindow();
        EXPECT_TRUE(road::WaitUntil([login] { return QApplication::focusWidget() == login->edtPassword; }));
        hands::Type(road::kPassword);
        EXPECT_EQ(login->edtPassword->text(), road::kPassword) << "typed after a wrong code";
        hands::Click(login->btnBitOk);
      });
}

class FirstStart : public road::RoadTest {};

TEST_F(FirstStart, TheFirstSupervisorThenTheLoginThenTheMainWindow) {
  Run(QStringLiteral("road_first_start"));
  Run(QStringLiteral("road_second_start"));
}

}  // namespace
