// The recent works of the works window in a real main ini file.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/core/inifiles.h"
#include "takeoff/recentworks.h"

namespace {

class RecentWorksTest : public ::testing::Test {
 protected:
  // The file sits in a temporary directory owned by the fixture, so each test starts without one.
  QString IniName() const { return Dir.filePath(QStringLiteral("Tavrimeko.ini")); }
  // Reads eleven keys, 0 to 10, one more than a list holds, so a trailing "-" shows that key 10 is
  // never written.
  QString Keys(int user, int source) {
    const TIniFile ini(IniName());
    QStringList keys;
    for (int i = 0; i < 11; ++i)
      keys << ini.ReadString(RecentWorksSection(user), RecentWorksPrefix(source) + QString::number(i), QStringLiteral("-"));
    return keys.join(QLatin1Char(','));
  }
  QTemporaryDir Dir;
};

TEST_F(RecentWorksTest, TheLastOpenedComesFirstTenAtMostWithoutRepeats) {
  {
    TIniFile ini(IniName());
    // After twelve saves, saving 3 again moves it to the front without a repeat. Keys 2 and 1 fall
    // off, and ten are kept.
    for (int key = 1; key <= 12; ++key) SaveRecentWork(ini, 2, 0, key);
    SaveRecentWork(ini, 2, 0, 3);
  }
  EXPECT_EQ(Keys(2, 0), "3,12,11,10,9,8,7,6,5,4,-");
  const TIniFile ini(IniName());
  EXPECT_EQ(RecentWorks(ini, 2, 0), QList<int>({3, 12, 11, 10, 9, 8, 7, 6, 5, 4}));
  QFile f(IniName());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.contains("[User2]")) << text.constData();
  // User 2's section is "[User2]", and source 0's keys use the prefix "RecentErgoLocal", numbered
  // from 0.
  EXPECT_TRUE(text.contains("RecentErgoLocal0=3")) << text.constData();
}

TEST_F(RecentWorksTest, SourcesAndUsersKeepTheirOwnLists) {
  {
    TIniFile ini(IniName());
    SaveRecentWork(ini, 2, 0, 5);
    SaveRecentWork(ini, 2, 1, 7);
    SaveRecentWork(ini, 2, 2, 9);
    SaveRecentWork(ini, 3, 0, 11);
    SaveRecentWork(ini, 2, 1, 8);
  }
  EXPECT_EQ(Keys(2, 0), "5,-,-,-,-,-,-,-,-,-,-");
  EXPECT_EQ(Keys(2, 1), "8,7,-,-,-,-,-,-,-,-,-");
  EXPECT_EQ(Keys(2, 2), "9,-,-,-,-,-,-,-,-,-,-");
  EXPECT_EQ(Keys(3, 0), "11,-,-,-,-,-,-,-,-,-,-");
  EXPECT_EQ(RecentWorksPrefix(1), "RecentVelunor");
  EXPECT_EQ(RecentWorksPrefix(2), "RecentSorbelan");
  const TIniFile ini(IniName());
  // A user with no list gets ten zeros.
  EXPECT_EQ(RecentWorks(ini, 4, 0), QList<int>(10, 0)) << "a user without a list";
}

TEST_F(RecentWorksTest, GapsAreClosedUp) {
  {
    TIniFile ini(IniName());
    ini.WriteString("User2", "RecentErgoLocal0", "4");
    ini.WriteString("User2", "RecentErgoLocal3", "6");
    ini.WriteString("User2", "RecentErgoLocal7", "5");
    // Saving 6, already at key 3, puts it first, and the remaining 4 and 5 close up without gaps:
    // "6,4,5".
    SaveRecentWork(ini, 2, 0, 6);
  }
  EXPECT_EQ(Keys(2, 0), "6,4,5,-,-,-,-,-,-,-,-");
}

}  // namespace
