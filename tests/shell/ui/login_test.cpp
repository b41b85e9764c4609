// The login window: the codes, the start-up check behind it and the
// maintenance start's supervisor.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include "base/data/ddb.h"
#include "base/kernel/messages.h"
#include "platform/db/table.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "shell/frmfilecheck.h"
#include "shell/frmlogin.h"
#include "tests/common/uitestsupport.h"
#include "tests/shell/shelltest.h"

using testsupport::WhenModalShows;

namespace {

// The fixture has two users: BOSS, a supervisor with code b1, and NIKOS with code n1. Application
// exceptions are collected into Errors instead of failing the test, so each test can check the
// messages a refused login raised. TearDown puts FailOnException back.
class LoginTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    Boss = AddUser(QStringLiteral("BOSS"), QStringLiteral("b1"), true);
    Plain = AddUser(QStringLiteral("NIKOS"), QStringLiteral("n1"), false);
    // Exception subclasses give their Message(); any other std::exception gives what().
    Application->OnException = [this](const std::exception& e) {
      const auto* ex = dynamic_cast<const Exception*>(&e);
      Errors << (ex ? ex->Message() : QString::fromUtf8(e.what()));
    };
  }
  void TearDown() override {
    Application->OnException = testsupport::FailOnException;
    ShellTest::TearDown();
  }
  // Types the codes and presses OK, once for each pair.
  void Attempts(const QList<std::pair<QString, QString>>& Tries, std::function<void(TFrmLogin*)> Between = {}) {
    // The handler runs once the login window goes modal; Tries and Between are captured by value
    // because it runs later. A successful OK hides the window and ends the loop. Between runs
    // after each refused try, and Cancel is clicked if every try fails so ExecuteLogin can return.
    WhenModalShows<TFrmLogin>([Tries, Between](TFrmLogin* login) {
      for (const auto& [name, code] : Tries) {
        login->edtLogName->setText(name);
        login->edtPassword->setText(code);
        login->btnBitOk->click();
        if (!login->isVisible()) return;
        if (Between) Between(login);
      }
      if (login->isVisible()) login->btnbitCancel->click();
    });
  }
  // An older folder: the sheets lack RecalcNeeded.
  void MakeOldSheets() {
    TTable t;
    AssignDataFileDefs(t, Db(), dfDrQuSu);
    // The file is deleted and made again from field definitions only, with every defined field
    // except RecalcNeeded. Its records and its indexes are not carried over.
    t.DeleteTable();
    t.FieldDefs().Clear();
    for (const TFieldDef& f : DataFileDef(dfDrQuSu).Fields)
      if (f.Name != u"RecalcNeeded") t.FieldDefs().Add(f.Name, f.DataType, f.Size, f.Required);
    t.CreateTable();
  }
  int Boss = 0, Plain = 0;
  QStringList Errors;
};

}  // namespace

// The three tries are a wrong code, then an unknown name, then the right pair in other letter
// case. Name and code are therefore matched without regard to case. Each refusal raises
// LoadStr(65166), and no user is set in between.
TEST_F(LoginTest, AWrongCodeKeepsTheWindowOpenAndTheRightOneLogsIn) {
  Attempts({{QStringLiteral("boss"), QStringLiteral("b2")}, {QStringLiteral("nobody"), QStringLiteral("b1")},
            {QStringLiteral("Boss"), QStringLiteral("B1")}},
           [](TFrmLogin*) { EXPECT_EQ(Globals->UserId(), 0); });
  EXPECT_TRUE(ExecuteLogin());
  EXPECT_EQ(Errors, (QStringList{LoadStr(65166), LoadStr(65166)}));
  EXPECT_EQ(Globals->UserId(), Boss);
  EXPECT_TRUE(Globals->IsSupervisor);
}

TEST_F(LoginTest, CancelEndsWithoutAUser) {
  Attempts({});
  EXPECT_FALSE(ExecuteLogin());
  EXPECT_EQ(Globals->UserId(), 0);
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(LoginTest, TheLayoutOfTheWindow) {
  TFormPtr<TFrmLogin> login(CreateForm<TFrmLogin>(static_cast<TApplication*>(Application)));
  EXPECT_EQ(login->Caption(), QStringLiteral("Εισαγωγή στην εφαρμογή"));
  EXPECT_EQ(login->lblVersion->text(), QStringLiteral("Εκδοση 1.37 /15-12-24"));
  EXPECT_EQ(login->edtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(login->EnhSpeedButton1->toolTip(), QStringLiteral("Πληροφορίες"));
  // The system's speed button: image 23 of the shared button images, no caption, never the focus.
  EXPECT_EQ(login->EnhSpeedButton1->Images(), DmDbMain->imlButtons);
  EXPECT_EQ(login->EnhSpeedButton1->ImageIndex(), 23);
  EXPECT_FALSE(login->EnhSpeedButton1->ShowCaption());
  EXPECT_EQ(login->EnhSpeedButton1->focusPolicy(), Qt::NoFocus);
  const QString info = TFrmLogin::InfoText();
  EXPECT_TRUE(info.startsWith(QStringLiteral("Εκτελέσιμο Πρόγραμμα : ")));
  // The data folder is expected in native separators after the label text.
  EXPECT_TRUE(info.contains(QStringLiteral("\nΚατάλογος  Δεδομένων : ") + QDir::toNativeSeparators(Data.path())))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QDir::toNativeSeparators(QCoreApplication::applicationFilePath())));
}

// The information box of the login shows both paths whole, broken only
// between folders.
TEST_F(LoginTest, TheInformationBoxBreaksItsPathsBetweenFolders) {
  bool shown = false;
  // Inside the login window, a second handler waits for the message box the speed button opens.
  // The box keeps InfoText as its message, while its label shows BreakablePaths of it, with a
  // zero-width space after each slash. Cancel then ends the login with false.
  WhenModalShows<TFrmLogin>([&shown](TFrmLogin* login) {
    WhenModalShows<TMessageForm>([&shown](TMessageForm* box) {
      shown = true;
      auto* label = box->findChild<QLabel*>(QStringLiteral("Message"));
      ASSERT_TRUE(label);
      EXPECT_EQ(box->Message(), TFrmLogin::InfoText());
      EXPECT_EQ(label->text(), BreakablePaths(TFrmLogin::InfoText()));
      EXPECT_TRUE(label->text().contains(QStringLiteral("/") + QChar(0x200B))) << "the folders may part";
      testsupport::ExpectWindowFits(box, QStringLiteral("login-info"));
      box->reject();
    });
    QTest::mouseClick(login->EnhSpeedButton1, Qt::LeftButton);
    login->btnbitCancel->click();
  });
  EXPECT_FALSE(ExecuteLogin());
  EXPECT_TRUE(shown);
}

TEST_F(LoginTest, APlainUserCannotConvertAnOldFolder) {
  MakeOldSheets();
  // For a plain user the file check opens on page 0. Closing it ends the login without a user and
  // leaves FDRQUSU without RecalcNeeded.
  WhenModalShows<TFrmFileCheck>([](TFrmFileCheck* d) {
    EXPECT_EQ(d->nbkFCheck->currentIndex(), 0);
    d->btnClose0->click();
  });
  Attempts({{QStringLiteral("nikos"), QStringLiteral("n1")}});
  EXPECT_FALSE(ExecuteLogin());
  EXPECT_EQ(Globals->UserId(), 0);
  EXPECT_FALSE(shelltest::FieldShape(Db(), QStringLiteral("FDRQUSU.DB")).join(u' ').contains(QStringLiteral("RecalcNeeded")));
}

TEST_F(LoginTest, ASecondOkAfterAFailedCheckWorks) {
  MakeOldSheets();
  // The sheets are in use: the conversion fails and the login stays open.
  auto sheets = std::make_shared<TTable>();
  AssignDataFileDefs(*sheets, Db(), dfDrQuSu);
  sheets->Open();
  // The first check fails because the sheets are open. Between then sees one error and no user,
  // closes the table, and sets the file-check handler again for the second OK, which converts the
  // file and logs in.
  WhenModalShows<TFrmFileCheck>([](TFrmFileCheck* d) { d->btnContinue->click(); });
  Attempts({{QStringLiteral("boss"), QStringLiteral("b1")}, {QStringLiteral("boss"), QStringLiteral("b1")}},
           [this, sheets](TFrmLogin*) {
             EXPECT_EQ(Errors.size(), 1);
             EXPECT_EQ(Globals->UserId(), 0);
             sheets->Close();
             WhenModalShows<TFrmFileCheck>([](TFrmFileCheck* d) { d->btnContinue->click(); });
           });
  EXPECT_TRUE(ExecuteLogin());
  EXPECT_EQ(Globals->UserId(), Boss);
  EXPECT_TRUE(shelltest::FieldShape(Db(), QStringLiteral("FDRQUSU.DB")).join(u' ').contains(QStringLiteral("RecalcNeeded")));
}

TEST_F(LoginTest, TheMaintenanceStartLetsOnlyASupervisorIn) {
  MakeOldSheets();
  // In maintenance mode the plain user is refused with LoadStr(65244) and the supervisor is
  // admitted. No file check runs, so the sheets stay old.
  Globals->MaintenanceMode = true;
  Attempts({{QStringLiteral("nikos"), QStringLiteral("n1")}, {QStringLiteral("boss"), QStringLiteral("b1")}});
  EXPECT_TRUE(ExecuteLogin());
  EXPECT_EQ(Errors, QStringList{LoadStr(65244)});
  EXPECT_EQ(Globals->UserId(), Boss);
  // No start-up check: the old sheets are as they were.
  EXPECT_FALSE(shelltest::FieldShape(Db(), QStringLiteral("FDRQUSU.DB")).join(u' ').contains(QStringLiteral("RecalcNeeded")));
}

namespace {

// TearDown restores the session user name taken when the fixture was built, so a name set during a
// test does not carry into later tests.
class LoginOnBothEngines : public testsupport::TOnBothEngines<LoginTest> {
 protected:
  void TearDown() override {
    Session().SetUserName(FormerName);
    LoginTest::TearDown();
  }
  QString FormerName = Session().UserName();
};
TV_ON_BOTH_ENGINES(LoginOnBothEngines);

}  // namespace

// Sheet 7 is added in its own scope, so that table is closed before the login runs.
TEST_P(LoginOnBothEngines, ASheetTheProgramHoldsIsRefusedToAnotherProgramNamingItsUser) {
  {
    TTable add;
    AssignDataFileDefs(add, Db(), dfDrQuSu);
    add.Open();
    add.Append();
    add.FieldByName(QStringLiteral("QsId"))->SetAsInteger(7);
    add.FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("Π-7"));
    add.Post();
  }
  Attempts({{QStringLiteral("nikos"), QStringLiteral("n1")}});
  ASSERT_TRUE(ExecuteLogin());
  // The program holds the sheet open for change.
  TTable mine;
  AssignDataFileDefs(mine, Db(), dfDrQuSu);
  mine.Open();
  ASSERT_TRUE(mine.Locate(QStringLiteral("QsId"), 7));
  mine.Edit();
  // Another program on the same data, of another user.
  TSession other;
  other.SetUserName(QStringLiteral("maria"));
  TDatabase theirs(nullptr, &other);
  theirs.SetDatabaseName(QStringLiteral("dbOther"));
  theirs.SetAliasName(TSession::DefaultAliasName());
  TTable sheets;
  sheets.SetDatabase(&theirs);
  sheets.SetTableName(QStringLiteral("FDRQUSU.DB"));
  sheets.Open();
  ASSERT_TRUE(sheets.Locate(QStringLiteral("QsId"), 7));
  try {
    sheets.Edit();
    FAIL() << "the held sheet was given to another program";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::RecLocked);
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Χρήστης: NIKOS."))) << e.Message().toStdString();
  }
  // Cancel ends the edit and gives up the record this program held.
  mine.Cancel();
}
