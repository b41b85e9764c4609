// The users module's rules, the security codes and the login check.

#include <gtest/gtest.h>

#include "base/kernel/kernel.h"
#include "base/kernel/messages.h"
#include "platform/core/secrets.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "shell/data/dmusers.h"
#include "tests/shell/shelltest.h"

using shelltest::ShellTest;

namespace {

// The message a step raised, empty when it went through.
QString Refusal(const std::function<void()>& step) {
  // The step runs inside the try, so any Exception it throws becomes the return value; an
  // exception of another type is not caught and still fails the test.
  try {
    step();
  } catch (const Exception& e) {
    // Only the message text is kept, because the tests compare it with LoadStr of the expected id.
    return e.Message();
  }
  // An empty QString means nothing was thrown, and the cases compare it with QString() for allowed
  // steps.
  return {};
}

// Reads the column straight from FUSERS rather than through the module, so the tests see the value
// as stored, whether hashed, scrambled or null.
QVariant StoredCode(TDatabase& db, int id) {
  TQuery q;
  q.SetDatabase(&db);
  q.SetSQLText(QStringLiteral("select UsrPassword from FUSERS where UsrId = :Id"));
  q.ParamByName(QStringLiteral("Id")).SetAsInteger(id);
  q.Open();
  // The result is returned as a QVariant so that a null column can be told apart from an empty
  // string.
  return q.Fields(0)->Value();
}

// The fixture adds three users, then opens a users module over them for each test.
class UsersTest : public ShellTest {
 public:
  void SetUp() override {
    ShellTest::SetUp();
    // Boss is the one supervisor among the three users added here, and
    // TheLastSupervisorKeepsTheFlag depends on that.
    Boss = AddUser(QStringLiteral("BOSS"), QStringLiteral("b1"), true, QStringLiteral("Ο Προϊστάμενος"));
    Plain = AddUser(QStringLiteral("NIKOS"), QStringLiteral("n1"), false);
    // Other is added with an empty security code, which LoginCases uses for a user without a code.
    Other = AddUser(QStringLiteral("ELENI"), QString(), false);
    // The module is created after AddUser, so the FUsers it opens already holds the three users.
    Users.reset(CreateComponent<TDmUsers>(nullptr));
    Users->FUsers->Open();
  }
  void TearDown() override {
    // The module is freed before the base TearDown runs, while the database it reads is still
    // there.
    Users.reset();
    ShellTest::TearDown();
  }
  // ASSERT_TRUE inside a void helper returns only from Go, so a failed locate is reported but the
  // calling test goes on.
  void Go(int id) { ASSERT_TRUE(Users->FUsers->Locate(QStringLiteral("UsrId"), id)); }
  int Boss = 0, Plain = 0, Other = 0;
  TOwnedPtr<TDmUsers> Users;
};

}  // namespace

// Each rule for a supervisor and for a plain user: the message it gives,
// or none when the step is allowed.
TEST_F(UsersTest, RulesForSupervisorAndPlainUser) {
  struct Case {
    const char* name;
    std::function<void(UsersTest&)> step;
    int supervisor;  // message id, 0 allowed
    int plain;
    // The default is dsBrowse; the supervisor-box case sets dsEdit because its refusal comes from
    // a field set while the record is already in edit.
    TDataSetState refused = dsBrowse;  // the state a refusal leaves
  };
  const Case cases[] = {
      {"insert a user", [](UsersTest& t) { t.Users->FUsers->Append(); }, 0, 65180},
      {"edit another user", [](UsersTest& t) { t.Go(t.Other); t.Users->FUsers->Edit(); }, 0, 65244},
      {"edit the own record", [](UsersTest& t) { t.Go(Globals->UserId()); t.Users->FUsers->Edit(); }, 0, 0},
      {"tick the supervisor box of the own record",
       [](UsersTest& t) {
         t.Go(Globals->UserId());
         t.Users->FUsers->Edit();
         t.Users->FUsersUsrSupervisor->SetAsBoolean(true);
       },
       0, 65180, dsEdit},
      {"delete the own record", [](UsersTest& t) { t.Go(Globals->UserId()); t.Users->FUsers->Delete(); }, 65182, 65182},
      {"delete another user", [](UsersTest& t) { t.Go(t.Other); t.Users->FUsers->Delete(); }, 0, 65244},
  };
  // The plain user first: a step he may not take changes nothing for the
  // supervisor after him (the deletion of another user comes last).
  for (const Case& c : cases) {
    for (const bool supervisor : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (supervisor ? " as supervisor" : " as plain user"));
      // LogIn switches the current user between the two roles while the same module stays open.
      LogIn(supervisor ? Boss : Plain, supervisor);
      const int expected = supervisor ? c.supervisor : c.plain;
      // An expected id of 0 becomes an empty QString, the value Refusal returns when nothing was
      // thrown.
      EXPECT_EQ(Refusal([&] { c.step(*this); }), expected ? LoadStr(expected) : QString());
      if (expected) {
        EXPECT_EQ(Users->FUsers->State(), c.refused);
      }
      // An allowed Append or Edit would leave the dataset in insert or edit, so it is cancelled to
      // let the next case start from browse.
      if (Users->FUsers->State() != dsBrowse) Users->FUsers->Cancel();
    }
  }
}

TEST_F(UsersTest, UserCodesAreUniqueWithoutRegardToCase) {
  LogIn(Boss, true);
  // Each call appends, fills the code and name, and posts; a refused post leaves the record in
  // insert, which is why every call is followed by Cancel.
  auto add = [&](const QString& code) {
    return Refusal([&] {
      Users->FUsers->Append();
      Users->FUsersUsrLogName->SetAsString(code);
      Users->FUsersUsrName->SetAsString(QStringLiteral("x"));
      Users->FUsers->Post();
    });
  };
  EXPECT_EQ(add(QStringLiteral("O'Brien")), QString());
  Users->FUsers->Cancel();
  // Only the letter case differs from the code stored above, and the post is refused.
  EXPECT_EQ(add(QStringLiteral("o'brien")), LoadStr(65181));
  Users->FUsers->Cancel();
  // NIKOS is already stored for Plain, so the lower-case form counts as a duplicate.
  EXPECT_EQ(add(QStringLiteral("nikos")), LoadStr(65181));
  Users->FUsers->Cancel();
  // Greek: case and accents do not make another code.
  EXPECT_EQ(add(QStringLiteral("Άρης")), QString());
  Users->FUsers->Cancel();
  // This differs from Άρης in case and in the accent on its first letter, and it is still refused.
  EXPECT_EQ(add(QStringLiteral("ΑΡΗΣ")), LoadStr(65181));
  Users->FUsers->Cancel();
  // Changing the own code to another case of itself is no duplicate.
  Go(Plain);
  // The only stored code matching Nikos is the one on the record being edited, and the post is
  // expected to go through.
  Users->FUsers->Edit();
  Users->FUsersUsrLogName->SetAsString(QStringLiteral("Nikos"));
  EXPECT_EQ(Refusal([&] { Users->FUsers->Post(); }), QString());
}

TEST_F(UsersTest, TheLastSupervisorKeepsTheFlag) {
  LogIn(Boss, true);
  Go(Boss);
  Users->FUsers->Edit();
  Users->FUsersUsrSupervisor->SetAsBoolean(false);
  // Boss is the only supervisor, so clearing his flag is refused and the record stays in edit.
  EXPECT_EQ(Refusal([&] { Users->FUsers->Post(); }), LoadStr(65179));
  EXPECT_EQ(Users->FUsers->State(), dsEdit);
  Users->FUsers->Cancel();
  // With a second supervisor the first may give it up.
  Go(Other);
  Users->FUsers->Edit();
  Users->FUsersUsrSupervisor->SetAsBoolean(true);
  // Giving Other the flag first means that, after Boss's post, one supervisor still remains.
  Users->FUsers->Post();
  Go(Boss);
  Users->FUsers->Edit();
  Users->FUsersUsrSupervisor->SetAsBoolean(false);
  EXPECT_EQ(Refusal([&] { Users->FUsers->Post(); }), QString());
}

TEST_F(UsersTest, SecurityCodesAreKeptHashedAndCaseBlind) {
  LogIn(Plain, false);
  Go(Plain);
  Users->FUsers->Edit();
  // The code mixes upper and lower-case Greek with a digit; neither the typed form nor its
  // upper-case form may appear in the stored value.
  Users->SetSecurityCode(QStringLiteral("Κλειδί9"));
  Users->FUsers->Post();
  const QString stored = StoredCode(Db(), Plain).toString();
  EXPECT_TRUE(IsSecretHash(stored));
  EXPECT_FALSE(stored.contains(QStringLiteral("Κλειδί")));
  EXPECT_FALSE(stored.contains(QStringLiteral("ΚΛΕΙΔΊ")));
  // An empty code leaves the user without one.
  Users->FUsers->Edit();
  Users->SetSecurityCode(QString());
  Users->FUsers->Post();
  // The test expects null here, not an empty string; StoredCode's QVariant lets it tell the two
  // apart.
  EXPECT_TRUE(StoredCode(Db(), Plain).isNull());
}

TEST_F(UsersTest, LoginCases) {
  // The module is freed before the checks, which take the database directly.
  Users.reset();
  struct Case {
    const char* name;
    QString logName;
    QString code;
    // For a refused case the test also expects UsrId to stay 0.
    int user;  // 0: refused
  };
  // This user is added after SetUp and has Greek letters in both codes, for the last case.
  const int greek = AddUser(QStringLiteral("Μαρία"), QStringLiteral("Ωμέγα"), false);
  const Case cases[] = {
      {"exact", QStringLiteral("BOSS"), QStringLiteral("b1"), Boss},
      {"user code in another case", QStringLiteral("boss"), QStringLiteral("b1"), Boss},
      {"security code in another case", QStringLiteral("BOSS"), QStringLiteral("B1"), Boss},
      {"blanks around the user code", QStringLiteral(" Boss "), QStringLiteral("b1"), Boss},
      {"wrong security code", QStringLiteral("BOSS"), QStringLiteral("b2"), 0},
      {"empty security code of a user with one", QStringLiteral("BOSS"), QString(), 0},
      {"unknown user", QStringLiteral("NOBODY"), QStringLiteral("b1"), 0},
      {"empty user code", QString(), QString(), 0},
      {"user without a code, empty code", QStringLiteral("eleni"), QString(), Other},
      {"user without a code, any code", QStringLiteral("eleni"), QStringLiteral("x"), 0},
      {"Greek letters in both codes", QStringLiteral("ΜΑΡΊΑ"), QStringLiteral("ωμέγα"), greek},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh TLoginUser, so a success in an earlier case cannot leave its UsrId
    // behind.
    TLoginUser user;
    EXPECT_EQ(CheckUserCodes(&Db(), c.logName, c.code, user), c.user != 0);
    EXPECT_EQ(user.UsrId, c.user);
    // Boss is the only supervisor among the users, so the flag is checked only for his cases.
    if (c.user == Boss) {
      EXPECT_TRUE(user.Supervisor);
    }
  }
}

TEST_F(UsersTest, ACodeKeptTheOldWayIsAcceptedOnceAndRehashed) {
  Users.reset();
  // The old form: the scrambled upper-case code, padded with zero bytes.
  QString scrambled;
  // ScrambleText writes its result into scrambled through the reference.
  ScrambleText(QStringLiteral("OLD7"), scrambled);
  TQuery q;
  q.SetDatabase(&Db());
  q.SetSQLText(QStringLiteral("update FUSERS set UsrPassword = :Code where UsrId = :Id"));
  // Two zero characters are appended to the scrambled text, matching the padded form described
  // above.
  q.ParamByName(QStringLiteral("Code")).SetAsString(scrambled + QChar(0) + QChar(0));
  q.ParamByName(QStringLiteral("Id")).SetAsInteger(Plain);
  q.ExecSQL();

  TLoginUser user;
  // A wrong code is refused, and the old value is left as it was, still not a hash.
  EXPECT_FALSE(CheckUserCodes(&Db(), QStringLiteral("nikos"), QStringLiteral("old8"), user));
  EXPECT_FALSE(IsSecretHash(StoredCode(Db(), Plain).toString()));
  // The right code is accepted in lower case, and on this success the stored value is replaced
  // with a hash.
  EXPECT_TRUE(CheckUserCodes(&Db(), QStringLiteral("nikos"), QStringLiteral("old7"), user));
  EXPECT_EQ(user.UsrId, Plain);
  EXPECT_TRUE(IsSecretHash(StoredCode(Db(), Plain).toString()));
  // After the rehash the upper-case form also passes, and the wrong code is still refused.
  EXPECT_TRUE(CheckUserCodes(&Db(), QStringLiteral("nikos"), QStringLiteral("OLD7"), user));
  EXPECT_FALSE(CheckUserCodes(&Db(), QStringLiteral("nikos"), QStringLiteral("old8"), user));
}

// This uses the bare ShellTest fixture, so no users have been added.
TEST_F(ShellTest, TheFirstSupervisorIsAddedOnlyToAnEmptyUsersFile) {
  EXPECT_FALSE(HasUsers(&Db()));
  // With an empty name and an empty security code the call throws, and no user is stored.
  EXPECT_THROW(AddFirstSupervisor(&Db(), QStringLiteral("ADMIN"), QString(), QString()), Exception);
  EXPECT_FALSE(HasUsers(&Db()));
  EXPECT_TRUE(AddFirstSupervisor(&Db(), QStringLiteral("ADMIN"), QStringLiteral("Διαχειριστής"), QStringLiteral("s3cret")));
  EXPECT_TRUE(HasUsers(&Db()));
  // Once a user exists the call returns false instead of throwing, and OTHER cannot log in, as the
  // last check shows.
  EXPECT_FALSE(AddFirstSupervisor(&Db(), QStringLiteral("OTHER"), QString(), QStringLiteral("x")));
  TLoginUser user;
  // The login is checked with both codes in another case from the ones stored.
  ASSERT_TRUE(CheckUserCodes(&Db(), QStringLiteral("admin"), QStringLiteral("S3CRET"), user));
  EXPECT_TRUE(user.Supervisor);
  EXPECT_EQ(user.UsrName, QStringLiteral("Διαχειριστής"));
  EXPECT_FALSE(CheckUserCodes(&Db(), QStringLiteral("other"), QStringLiteral("x"), user));
}
