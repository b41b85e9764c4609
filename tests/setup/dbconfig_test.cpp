// The database configuration in a settings store of its own: a new alias,
// an existing one re-pointed, a second run, and a store that cannot be written.

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/settingsstore.h"
#include "platform/db/database.h"
#include "setup/dbconfig.h"
#include "tests/setup/setuptest.h"

using namespace setuptest;

namespace {

class DbConfigTest : public HomeTest {};

TEST_F(DbConfigTest, ANewAliasNamesTheDataFolderAndTheNetFolderIsMade) {
  const QString data = Home("Nordaxel/DB") + "/";
  EXPECT_EQ(ConfiguredAliasPath(SetupAliasName), "");
  UpdateDatabaseParameters(data);
  EXPECT_TRUE(QFileInfo(Home("Nordaxel/DB/NET")).isDir());
  TSession session;
  // The main program opens it under any case of its name.
  EXPECT_TRUE(session.IsStoredAlias("VelunorDB"));
  EXPECT_EQ(session.GetAliasParams("VelunorDB"), QStringList({"PATH=" + Home("Nordaxel/DB")}));
  EXPECT_EQ(session.GetAliasDriverName("VelunorDB"), "STANDARD");
  EXPECT_EQ(ConfiguredAliasPath(SetupAliasName), Home("Nordaxel/DB"));
  const QByteArray once = ReadAll(QDir(SettingsFolder()).filePath("machine.ini"));
  UpdateDatabaseParameters(data);
  EXPECT_EQ(ReadAll(QDir(SettingsFolder()).filePath("machine.ini")), once);
}

TEST_F(DbConfigTest, AnExistingAliasChangesOnlyItsPath) {
  TSession session;
  session.AddAlias("VelunorDB", "PARADOX", {"PATH=/old/place", "ENABLE BCD=FALSE"});
  SetDatabaseAlias(SetupAliasName, "/new/place/");
  EXPECT_EQ(session.GetAliasDriverName("VelunorDB"), "PARADOX");
  EXPECT_EQ(session.GetAliasParams("VelunorDB"), QStringList({"PATH=/new/place", "ENABLE BCD=FALSE"}));
  EXPECT_EQ(session.GetAliasPath("VelunorDB"), "/new/place");
  // An alias without a path is left as it is.
  session.AddAlias("Other", "STANDARD", {"MODE=1"});
  SetDatabaseAlias("other", "/x");
  EXPECT_EQ(session.GetAliasParams("Other"), QStringList({"MODE=1"}));
}

TEST_F(DbConfigTest, ASettingsStoreThatCannotBeWrittenIsReported) {
  // The settings folder lies under a file, so it can never be made.
  WriteFile(Home("blocker"), "x");
  qputenv("TAVRIMEKO_CONFIG_HOME", Home("blocker/config").toUtf8());
  ResetSettingsStore();
  try {
    SetDatabaseAlias(SetupAliasName, Home("DB"));
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Δεν ήταν δυνατή η εγγραφή των ρυθμίσεων της βάσης δεδομένων"))
        << e.Message().toStdString();
  }
}

}  // namespace
