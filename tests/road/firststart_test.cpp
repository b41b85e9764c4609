// First start on a new data folder: the program asks for the first
// supervisor, then for the login, and opens the main window with its task
// list; the next start goes to the login at once.

#include <QTreeWidget>

#include "base/controls/uelv.h"
#include "platform/vcl/application.h"
#include "shell/frmfirstuser.h"
#include "shell/frmmain.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/road/roadtest.h"

namespace {

TV_TEST_CHILD(road_first_start) {
  return road::Walk(args, [](TFrmMain* main) {
    EXPECT_EQ(main->lvMain->headerItem()->text(0), QStringLiteral("Κατάλογος εργασιών Tavrimeko32"));
    // A supervisor has every task of the list.
    for (int t : {0, 5, 6, 8, 9}) EXPECT_TRUE(main->TaskAction(t)->Enabled()) << t;
  });
}

TV_TEST_CHILD(road_second_start) {
  testsupport::WhenModalShows<TFrmFirstUser>([](TFrmFirstUser* d) {
    ADD_FAILURE() << "the first supervisor asked for again";
    d->close();
  });
  return road::Walk(args, [](TFrmMain* main) { EXPECT_TRUE(main->TaskAction(0)->Enabled()); });
}

class FirstStart : public road::RoadTest {};

TEST_F(FirstStart, TheFirstSupervisorThenTheLoginThenTheMainWindow) {
  Run(QStringLiteral("road_first_start"));
  Run(QStringLiteral("road_second_start"));
}

}  // namespace
