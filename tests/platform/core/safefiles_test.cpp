// Files written into a shared folder: only as regular files inside it, never
// through a symbolic link at their name or a folder link leading out.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/core/exceptions.h"
#include "platform/core/safefiles.h"

namespace {

class SafeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    QDir().mkpath(Root());
    QDir().mkpath(Outside());
  }
  QString Root(const QString& name = {}) const { return Temp.filePath("root") + (name.isEmpty() ? "" : "/" + name); }
  QString Outside(const QString& name = {}) const {
    return Temp.filePath("home") + (name.isEmpty() ? "" : "/" + name);
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The error CheckFileInside raises; empty when it lets the file be written.
  QString CheckError(const QString& path) {
    try {
      CheckFileInside(Root(), path);
    } catch (const EInOutError& e) {
      return e.Message();
    }
    return {};
  }
  QTemporaryDir Temp;
};

TEST_F(SafeFilesTest, WhatMayStandAtAFilesName) {
  Write(Root("FILE.DB"), "x");
  Write(Outside("profile"), "mine");
  QDir().mkpath(Root("SUB"));
  QDir().mkpath(Root("INNER"));
  ASSERT_TRUE(QFile::link(Outside("profile"), Root("LINK.DB")));
  ASSERT_TRUE(QFile::link(Outside("missing"), Root("DANGLING.DB")));
  ASSERT_TRUE(QFile::link(Root("FILE.DB"), Root("INSIDE.DB")));
  ASSERT_TRUE(QFile::link(Outside(), Root("OUT")));
  ASSERT_TRUE(QFile::link(Root("INNER"), Root("IN")));
  ASSERT_TRUE(QFile::link(Outside("nowhere"), Root("LOST")));
  struct Case {
    const char* Name;
    const char* Error;  // a part of the message; empty: allowed
  };
  const Case cases[] = {
      {"FILE.DB", ""},
      {"NEW.DB", ""},
      {"SUB/NEW.DB", ""},
      {"IN/NEW.DB", ""},  // a folder link that stays inside
      {"LINK.DB", "σύνδεσμος"},
      {"DANGLING.DB", "σύνδεσμος"},
      {"INSIDE.DB", "σύνδεσμος"},  // a link is never written through, wherever it leads
      {"SUB", "δεν είναι αρχείο"},
      {"OUT/profile", "οδηγεί έξω"},
      {"OUT/NEW.DB", "οδηγεί έξω"},
      {"LOST/NEW.DB", "οδηγεί έξω"},
      {"MISSING/NEW.DB", "δεν υπάρχει"},
      {"../home/profile", "οδηγεί έξω"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString error = CheckError(Root(QString::fromUtf8(c.Name)));
    if (*c.Error == 0) {
      EXPECT_EQ(error, QString());
    } else {
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.Error))) << error.toStdString();
    }
  }
}

TEST_F(SafeFilesTest, FoldersStillToBeMadeAndARootReachedThroughALink) {
  EXPECT_NO_THROW(CheckFolderInside(Root("NEW"), Root("NEW/DEEPER")));
  EXPECT_NO_THROW(CheckFolderInside(Root(), Root("A/B/C")));
  ASSERT_TRUE(QFile::link(Outside(), Root("OUT")));
  EXPECT_THROW(CheckFolderInside(Root(), Root("OUT/A/B")), EInOutError);
  // The root's own link is the root.
  const QString share = Temp.filePath("share");
  ASSERT_TRUE(QFile::link(Root(), share));
  EXPECT_NO_THROW(CheckFileInside(share, share + "/FILE.DB"));
  EXPECT_THROW(CheckFileInside(share, share + "/OUT/FILE.DB"), EInOutError);
}

TEST_F(SafeFilesTest, AFileIsWrittenWholeAndKeepsThePermissionsOfTheOneItReplaces) {
  Write(Root("FILE.DB"), "old");
  QFile::setPermissions(Root("FILE.DB"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  {
    TFileInside file(Root(), Root("FILE.DB"));
    file.Open();
    file.Device().write("new");
    EXPECT_EQ(Read(Root("FILE.DB")), "old") << "the old file stays until the commit";
    file.Commit();
  }
  EXPECT_EQ(Read(Root("FILE.DB")), "new");
  EXPECT_EQ(QFile::permissions(Root("FILE.DB")) & 0x7000, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  {
    TFileInside dropped(Root(), Root("FILE.DB"));
    dropped.Open();
    dropped.Device().write("never");
  }
  EXPECT_EQ(Read(Root("FILE.DB")), "new");
  EXPECT_EQ(QDir(Root()).entryList(QDir::Files | QDir::Hidden), QStringList({"FILE.DB"}));
}

TEST_F(SafeFilesTest, ALinkSlippedInAfterTheCheckIsReplacedNotFollowed) {
  for (const bool dangling : {true, false}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    QFile::remove(Root("FILE.DB"));
    QFile::remove(Outside("profile"));
    if (!dangling) Write(Outside("profile"), "mine");
    TFileInside file(Root(), Root("FILE.DB"));
    file.Open();
    file.Device().write("new");
    ASSERT_TRUE(QFile::link(Outside("profile"), Root("FILE.DB")));
    // Refused at the commit; had the check been passed, the rename would
    // still replace the link itself.
    EXPECT_THROW(file.Commit(), EInOutError);
    EXPECT_EQ(QFileInfo::exists(Outside("profile")), !dangling);
    if (!dangling) {
      EXPECT_EQ(Read(Outside("profile")), "mine");
    }
    ReplaceWithFile([&] {
      const QString temp = Root(".temp");
      Write(temp, "renamed");
      return temp;
    }(), Root("FILE.DB"));
    EXPECT_FALSE(QFileInfo(Root("FILE.DB")).isSymLink());
    EXPECT_EQ(Read(Root("FILE.DB")), "renamed");
    EXPECT_EQ(QFileInfo::exists(Outside("profile")), !dangling);
    if (!dangling) {
      EXPECT_EQ(Read(Outside("profile")), "mine");
    }
  }
}

}  // namespace
