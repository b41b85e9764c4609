// The file maintenance after a normal login: refused while another window
// holds data, and once that window is closed, every file rebuilt and packed
// with what the user had stored still there.

#include <QCheckBox>
#include <QListWidget>
#include <QTest>

#include "base/controls/uedbgrid.h"
#include "base/kernel/messages.h"
#include "shell/frmmain.h"
#include "shell/frmmaint.h"
#include "shell/frmusers.h"
#include "takeoff/ui/frmerga.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"
#include "tests/road/worksteps.h"

namespace {

const QString kBridge = QStringLiteral("Γέφυρα Αχελώου");

// The rows of every sheet as stored, in key order.
QStringList AllRows() {
  return hands::Stored(QStringLiteral("FDrQuSuAna"), QString(), {},
                       {QStringLiteral("QsId"), QStringLiteral("AnalId"), QStringLiteral("Description"),
                        QStringLiteral("TotalWeight")});
}

TV_TEST_CHILD(road_maintenance) {
  return road::Walk(args, [](TFrmMain* main) {
    // Something stored first: a work and its sheet.
    worksteps::MakeWorks(main, {kBridge, QStringLiteral("Αποθήκη")});
    TFrmErga* works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    worksteps::ShowSheetsOf(works, kBridge);
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/piles.xml")), QStringLiteral("Π1"));
    works->close();
    ASSERT_TRUE(road::WaitUntil([] { return !ErgaWindow(); }));
    const QStringList rows = AllRows();
    ASSERT_EQ(rows.size(), 3);

    // With the users window open the maintenance is refused.
    hands::OpenTask(main, 8);
    TFrmUsers* users = road::OpenWindow<TFrmUsers>();
    ASSERT_TRUE(users) << "task 8 opened no users window";
    QStringList shown = hands::ErrorsShown([&] { hands::OpenTask(main, 9); });
    EXPECT_EQ(shown, QStringList{LoadStr(65155) + QLatin1Char('.')});
    EXPECT_FALSE(road::OpenWindow<TFrmMaint>()) << "the maintenance window opened anyway";

    // Closed, the maintenance packs every file.
    users->close();
    ASSERT_TRUE(road::WaitUntil([] { return !UsersWindow(); }));
    QStringList asked;
    bool packed = false;
    hands::WithModal<TFrmMaint>([&] { hands::OpenTask(main, 9); }, [&](TFrmMaint* m) {
      EXPECT_EQ(m->windowTitle(), QStringLiteral("Συντήρηση αρχείων"));
      ASSERT_EQ(m->lstFiles->count(), 14);
      EXPECT_EQ(m->lstFiles->item(0)->text(), LoadStr(65154));
      EXPECT_FALSE(m->btnbitRebuild->isEnabled());
      QTest::mouseClick(m->lstFiles->viewport(), Qt::LeftButton, {},
                        m->lstFiles->visualItemRect(m->lstFiles->item(0)).center());
      EXPECT_TRUE(m->btnbitRebuild->isEnabled());
      testsupport::SavePicture(m, QStringLiteral("road-maintenance"));
      hands::Click(m->chkRecreateIndexes);
      hands::Click(m->chkPackDB);
      EXPECT_TRUE(m->chkPackDB->isChecked());
      // The question first, then the notice that it is done.
      hands::Answers answers({mrYes, mrOk}, &asked);
      hands::Click(m->btnbitRebuild);
      packed = true;
      EXPECT_TRUE(m->sbMaint->currentMessage().isEmpty());
      // The record numbering brought up to the largest keys too.
      QStringList numbering;
      {
        hands::Answers yes({mrYes}, &numbering);
        hands::Click(m->btnbit);
      }
      EXPECT_EQ(numbering, QStringList{LoadStr(65164)});
      hands::Click(m->BitBtn2);
    });
    EXPECT_TRUE(packed);
    EXPECT_EQ(asked, (QStringList{LoadStr(65161), LoadStr(65160)}));

    // Everything is still there, and found through the rebuilt indexes.
    EXPECT_EQ(AllRows(), rows);
    works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    EXPECT_EQ(hands::ColumnTexts(works->dgrErga, 0), (QStringList{QStringLiteral("Αποθήκη"), kBridge}));
    worksteps::ShowSheetsOf(works, kBridge);
    EXPECT_EQ(hands::ColumnTexts(works->dgrErgQs, 0), QStringList{QStringLiteral("Π1")});
    // New sheets and rows are numbered on from there.
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/beams.xml")), QStringLiteral("Δ1"));
    EXPECT_EQ(hands::ColumnTexts(works->dgrErgQs, 0), (QStringList{QStringLiteral("Δ1"), QStringLiteral("Π1")}));
    const QStringList now = AllRows();
    ASSERT_EQ(now.size(), 5);
    EXPECT_EQ(now.mid(0, 3), rows);
    QStringList keys;
    for (const QString& r : now) keys << r.section(u'|', 1, 1);
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 5) << "row numbers given twice";
    works->close();
  });
}

class Maintenance : public road::RoadTest {};

TEST_F(Maintenance, RefusedWhileAWindowHoldsDataThenEveryFileIsPacked) { Run(QStringLiteral("road_maintenance")); }

}  // namespace
