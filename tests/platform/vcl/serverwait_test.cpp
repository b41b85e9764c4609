// A window while the program waits for the office server: it paints, its
// action updates wait, and what the user types meanwhile reaches the control
// that had the focus once the wait is over, all of it and in order.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "platform/db/driver.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dbgrids.h"
#include "platform/vcl/dialogs.h"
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
  // Reads the rows of T to the last from the server, which hangs until
  // `done` says that what the test does during the wait is done.
  void ReadToTheLastWhileTheServerHangs(const std::function<bool()>& done) {
    dbtest::TWaits waits;
    {
      dbtest::TStopped stopped({BackendPid()});
      dbtest::TResumeWhen resume(stopped, done);
      T->Last();
      EXPECT_EQ(T->FieldByName(QStringLiteral("Id"))->AsInteger(), 120);
    }
    ASSERT_GT(dbtest::TWaits::Count(), 0) << "the read waited for the hanging server";
  }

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
  bool typed = false;
  QMetaObject::invokeMethod(
      &context,
      [&] {
        QTest::keyClicks(Count, QStringLiteral("12,5"));
        QTest::keyClick(Count, Qt::Key_Backspace);
        QTest::keyClicks(Count, QStringLiteral("75"));
        Painter->update();
        typed = true;
      },
      Qt::QueuedConnection);
  ReadToTheLastWhileTheServerHangs([&] { return typed && Painter->Inside > 0; });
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

// Counts the paintings of a widget outside the waits for the server.
class TPaintsAfter : public QObject {
 public:
  explicit TPaintsAfter(QWidget* w) { w->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && !tvdb::ServerWaiting()) ++Count;
    return false;
  }
};

TEST_F(ServerWaitWindowTest, AValuePaintedEmptyDuringTheWaitIsNeitherKeptNorLeftOnTheScreen) {
  // Another cursor on the rows, in a grid of its own, with a value looked up
  // in a third one, which has not read all its rows yet.
  TTable* names = Table("Rows");
  TTable rows;
  rows.SetDatabase(FDb.get());
  rows.SetTableName(QStringLiteral("Rows"));
  for (const char* n : {"Id", "Name"}) {
    TField* f = n == std::string("Id") ? static_cast<TField*>(new TIntegerField(&rows)) : new TStringField(&rows);
    f->SetFieldName(QString::fromLatin1(n));
    f->SetDataSet(&rows);
  }
  auto* looked = new TStringField(&rows);
  looked->SetFieldName(QStringLiteral("luName"));
  looked->SetFieldKind(fkLookup);
  looked->SetSize(20);
  looked->SetLookupDataSet(names);
  looked->SetKeyFields(QStringLiteral("Id"));
  looked->SetLookupKeyFields(QStringLiteral("Id"));
  looked->SetLookupResultField(QStringLiteral("Name"));
  looked->SetDataSet(&rows);
  // In the order of the names: a row it has read whose name the third
  // cursor has not read yet, below those the grid shows at first.
  rows.SetIndexFieldNames(QStringLiteral("Name"));
  rows.Open();
  int row = 30;
  while (rows.RowValue(row, rows.FieldByName(QStringLiteral("Id"))).toInt() <= 65) ++row;
  const int id = rows.RowValue(row, rows.FieldByName(QStringLiteral("Id"))).toInt();
  auto* source = new TDataSource(Form.get());
  source->SetDataSet(&rows);
  auto* grid = new TDBGrid(Form.get());
  grid->SetDataSource(source);
  Form->layout()->addWidget(grid);
  QCoreApplication::processEvents();
  TPaintsAfter paints(grid->viewport());
  // During the wait the grid paints, and a row's look-up it had not shown
  // yet is worked out, finding nothing yet.
  QVariant duringWait = QStringLiteral("unread");
  QObject context;
  QMetaObject::invokeMethod(
      &context,
      [&] {
        grid->viewport()->repaint();
        duringWait = rows.RowValue(row, looked);
      },
      Qt::QueuedConnection);
  ReadToTheLastWhileTheServerHangs([&] { return duringWait != QVariant(QStringLiteral("unread")); });
  EXPECT_TRUE(duringWait.isNull()) << "painted empty meanwhile";
  // Not kept: read again after the wait, and the grid painted anew.
  EXPECT_EQ(rows.RowValue(row, looked).toString(), QStringLiteral("Γραμμή %1").arg(id));
  paints.Count = 0;
  QCoreApplication::processEvents();
  EXPECT_GT(paints.Count, 0) << "what was painted empty is painted again";
  source->SetDataSet(nullptr);
}

TEST_F(ServerWaitWindowTest, AModalWindowThatACallOpensDuringTheWaitTakesTheUsersAnswer) {
  TModalResult answer = mrNone;
  QPointer<TMessageForm> box;
  QObject context;
  QMetaObject::invokeMethod(
      &context,
      [&] {
        auto dlg = CreateMessageDialog(QStringLiteral("Να συνεχιστεί;"), TMsgDlgType::mtConfirmation,
                                       TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo);
        box = dlg.get();
        // The user presses Enter in it while the program still waits; a box
        // that took no input is taken away next, so that the test goes on.
        QMetaObject::invokeMethod(
            &context, [&] { if (box) QTest::keyClick(box, Qt::Key_Return); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            &context, [&] { if (box && box->isVisible()) box->hide(); }, Qt::QueuedConnection);
        answer = dlg->ShowModal();
      },
      Qt::QueuedConnection);
  ReadToTheLastWhileTheServerHangs([&] { return answer != mrNone; });
  EXPECT_EQ(answer, mrYes);
  // Nothing else of the user's reached the window inside the wait.
  EXPECT_TRUE(Count->text().isEmpty());
}

TEST_F(ServerWaitWindowTest, AWindowActivatedDuringTheWaitDoesItsActivationWorkAfterIt) {
  // A second window whose activation reads the rows anew, as the works window's does.
  std::unique_ptr<TForm> second(CreateForm<TForm>(nullptr));
  int activations = 0, inside = 0;
  second->OnActivate = [&](QObject*) {
    ++activations;
    if (tvdb::ServerWaiting()) ++inside;
    T->Refresh();
  };
  second->Show();
  QApplication::setActiveWindow(Form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  activations = 0;
  // The window system activates it while the program waits.
  QObject context;
  bool activated = false;
  QMetaObject::invokeMethod(
      &context,
      [&] {
        QApplication::setActiveWindow(second.get());
        activated = true;
      },
      Qt::QueuedConnection);
  ReadToTheLastWhileTheServerHangs([&] { return activated; });
  EXPECT_EQ(activations, 0) << "its work waits for the end of the wait";
  QCoreApplication::processEvents();
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(T->RecordCount(), 120);
}

}  // namespace
