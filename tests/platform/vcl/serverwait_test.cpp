// A window while the program waits for the office server: it paints, its
// action updates wait, and what the user types meanwhile reaches the control
// that had the focus once the wait is over, all of it and in order.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "platform/db/driver.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dbgrids.h"
#include "platform/vcl/forms.h"
#include "tests/common/uitestsupport.h"
#include "tests/platform/db/dbtestsupport.h"

namespace {

// Counts its paintings, and those inside a wait for the server.
class TPaintCounter : public QWidget {
 public:
  using QWidget::QWidget;
  int Inside = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (tvdb::ServerWaiting()) ++Inside;
  }
};

class ServerWaitWindowTest : public dbtest::DbTest {
 protected:
  QString Engine() const override { return QStringLiteral("POSTGRES"); }
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    dbtest::MakeTable(FDb.get(), "Rows", {{"Id", ftInteger}, {"Name", ftString, 20}}, {{"", "Id", ixPrimary}});
    T = Table("Rows");
    QList<QVariantList> rows;
    for (int i = 1; i <= 120; ++i) rows << QVariantList{i, QStringLiteral("Γραμμή %1").arg(i)};
    FDb->StartTransaction();
    dbtest::AppendRows(T, rows);
    FDb->Commit();
    // Read anew by a cursor of its own: its later rows come from the server.
    T = Table("Rows");
    Form.reset(CreateForm<TForm>(nullptr));
    auto* source = new TDataSource(Form.get());
    source->SetDataSet(T);
    auto* layout = new QVBoxLayout(Form.get());
    Grid = new TDBGrid(Form.get());
    Grid->SetDataSource(source);
    layout->addWidget(Grid);
    Count = new QLineEdit(Form.get());
    Count->setObjectName(QStringLiteral("Count"));
    layout->addWidget(Count);
    Other = new QLineEdit(Form.get());
    layout->addWidget(Other);
    Painter = new TPaintCounter(Form.get());
    Painter->setMinimumHeight(20);
    layout->addWidget(Painter);
    // An action whose update reads the current row, as the works window's do.
    Actions = new TActionList(Form.get());
    auto* action = new TAction(Actions, QStringLiteral("actShow"));
    action->OnUpdate = [this](QObject*) {
      ++Updates;
      if (tvdb::ServerWaiting()) ++UpdatesInside;
      T->FieldByName(QStringLiteral("Name"))->AsString();
    };
    Form->resize(420, 360);
    Form->Show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Count->setFocus();
  }
  void TearDown() override {
    Form.reset();
    DbTest::TearDown();
  }
  qint64 BackendPid() const { return FDb->Locks().SessionId().mid(3).toLongLong(); }

  TTable* T = nullptr;
  std::unique_ptr<TForm> Form;
  TDBGrid* Grid = nullptr;
  QLineEdit* Count = nullptr;
  QLineEdit* Other = nullptr;
  TPaintCounter* Painter = nullptr;
  TActionList* Actions = nullptr;
  int Updates = 0, UpdatesInside = 0;
};

TEST_F(ServerWaitWindowTest, KeysTypedWhileTheServerIsWaitedForComeAfterInOrderToTheControlThatHadTheFocus) {
  // The user types into "Count" while the rows are read from a server that
  // hangs a while; the program puts the focus elsewhere when the read ends.
  QObject context;
  QMetaObject::invokeMethod(
      &context,
      [this] {
        QTest::keyClicks(Count, QStringLiteral("12,5"));
        QTest::keyClick(Count, Qt::Key_Backspace);
        QTest::keyClicks(Count, QStringLiteral("75"));
        Painter->update();
      },
      Qt::QueuedConnection);
  dbtest::TWaits waits;
  {
    dbtest::TStopped stopped({BackendPid()});
    dbtest::TResumeLater resume(stopped, 1000);
    T->Last();
    EXPECT_EQ(T->FieldByName(QStringLiteral("Id"))->AsInteger(), 120);
  }
  ASSERT_GT(dbtest::TWaits::Count(), 0) << "the read waited for the hanging server";
  EXPECT_TRUE(Count->text().isEmpty()) << "nothing typed reached the window inside the wait";
  EXPECT_GT(Painter->Inside, 0) << "the window painted while the program waited";
  EXPECT_EQ(UpdatesInside, 0) << "no action update inside the wait";
  Other->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(Count->text(), QStringLiteral("12,75"));
  EXPECT_TRUE(Other->text().isEmpty());
  // The updates come once the program is idle again.
  const int before = Updates;
  Application->UpdateActions();
  EXPECT_GT(Updates, before);
  EXPECT_EQ(UpdatesInside, 0);
}

}  // namespace
