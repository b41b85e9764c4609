// The setup helpers on real files and processes: copies with their dates,
// running a program and its exit code, and desktop entries that are read
// back the way a desktop reads them and run.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QXmlStreamReader>
#include <QProcess>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/exceptions.h"
#include "setup/setuputils.h"
#include "tests/common/hostilefolders.h"
#include "tests/setup/setuptest.h"

using namespace setuptest;

namespace {

// A desktop entry as a desktop reads it: the [Desktop Entry] keys with
// their string escapes undone.
QMap<QString, QString> ReadDesktopEntry(const QString& path) {
  QMap<QString, QString> keys;
  const QStringList lines = QString::fromUtf8(ReadAll(path)).split(u'\n');
  EXPECT_EQ(lines.value(0), "[Desktop Entry]");
  for (const QString& line : lines.mid(1)) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    QString value;
    const QString raw = line.mid(eq + 1);
    for (qsizetype i = 0; i < raw.size(); ++i) {
      if (raw[i] != u'\\' || i + 1 == raw.size()) {
        value += raw[i];
        continue;
      }
      const QChar c = raw[++i];
      value += c == u's' ? QChar(u' ') : c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c == u'r' ? QChar(u'\r') : c;
    }
    keys.insert(line.left(eq), value);
  }
  return keys;
}

// The arguments of an Exec value by the desktop entry rules: blanks
// separate them, a double-quoted one takes \" \` \$ \\ as the character,
// and %% is a percent sign.
QStringList SplitExec(const QString& exec) {
  QStringList args;
  QString cur;
  bool inArg = false, quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == u'\\' && i + 1 < exec.size()) cur += exec[++i];
      else if (c == u'"') quoted = false;
      else cur += c;
    } else if (c == u'"') {
      quoted = inArg = true;
    } else if (c == u' ') {
      if (inArg) args << cur;
      cur.clear();
      inArg = false;
    } else {
      cur += c;
      inArg = true;
    }
  }
  if (inArg) args << cur;
  for (QString& a : args) a.replace("%%", "%");
  return args;
}

class ShortcutTest : public HomeTest {};

TEST_F(ShortcutTest, EntriesForAFolderWithBlanksReadBackAndRunThatProgram) {
  // A folder name with the characters the Exec rules care about.
  const QString program = Home(QString::fromUtf8("Προγράμματα μου/it's $HOME `x` \"q\" 100%\\b"));
  ASSERT_TRUE(QDir().mkpath(program));
  const QString marker = Home("ran.txt");
  WriteFile(QDir(program).filePath("Tavrimeko32"),
            QString("#!/bin/sh\nprintf '%s\\n' \"$(pwd)\" \"$0\" > '%1'\n").arg(marker).toUtf8());
  QFile::setPermissions(QDir(program).filePath("Tavrimeko32"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);

  CreateShortcuts(program + "/", "Tavrimeko32", "Tavrimeko32", "Nordaxel/Tavrimeko32", true);

  const QString menu = QDir(Applications()).filePath("Nordaxel/Tavrimeko32");
  EXPECT_EQ(QDir(menu).entryList(QDir::Files, QDir::Name),
            QStringList({"Tavrimeko32.desktop", "Tavrimeko32.html.desktop", "Tavrimeko32.pdf.desktop"}));
  EXPECT_EQ(QDir(Desktop()).entryList(QDir::Files), QStringList({"Tavrimeko32.desktop"}));
  EXPECT_EQ(ReadAll(QDir(Desktop()).filePath("Tavrimeko32.desktop")), ReadAll(QDir(menu).filePath("Tavrimeko32.desktop")));

  const auto entry = ReadDesktopEntry(QDir(menu).filePath("Tavrimeko32.desktop"));
  EXPECT_EQ(entry.value("Type"), "Application");
  EXPECT_EQ(entry.value("Name"), "Tavrimeko32");
  EXPECT_EQ(entry.value("Path"), program);
  const QStringList exec = SplitExec(entry.value("Exec"));
  ASSERT_EQ(exec, QStringList({QDir(program).filePath("Tavrimeko32")}));
  QProcess run;
  run.setWorkingDirectory(entry.value("Path"));
  run.start(exec.first(), exec.mid(1));
  ASSERT_TRUE(run.waitForFinished(10000));
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_EQ(QString::fromUtf8(ReadAll(marker)), program + "\n" + QDir(program).filePath("Tavrimeko32") + "\n");

  // Kept for a look (desktop-file-validate) when TV_SHOTS names a folder.
  if (const QString keep = qEnvironmentVariable("TV_SHOTS"); !keep.isEmpty())
    for (const QString& name : QDir(menu).entryList(QDir::Files)) QFile::copy(QDir(menu).filePath(name), QDir(keep).filePath(name));

  const auto manual = ReadDesktopEntry(QDir(menu).filePath("Tavrimeko32.pdf.desktop"));
  EXPECT_EQ(SplitExec(manual.value("Exec")), QStringList({"xdg-open", QDir(program).filePath("Tavrimeko32.pdf")}));
  const auto help = ReadDesktopEntry(QDir(menu).filePath("Tavrimeko32.html.desktop"));
  EXPECT_EQ(SplitExec(help.value("Exec")), QStringList({"xdg-open", QDir(program).filePath("Tavrimeko32.html")}));
}

// Every entry names the program's icon, which is installed in the user's icon
// theme, and has its menu categories; the menu folder is a submenu the way
// desktop menus read one: a directory entry per level and a merged menu file
// that puts the three entries in it.
TEST_F(ShortcutTest, TheEntriesHaveTheProgramsIconTheirCategoriesAndTheirSubmenu) {
  CreateShortcuts(Home("prog"), "Tavrimeko32", "Tavrimeko32", "Nordaxel/Tavrimeko32", true);
  const QString menu = QDir(Applications()).filePath("Nordaxel/Tavrimeko32");
  QStringList entries;
  for (const QString& name : QDir(menu).entryList(QDir::Files)) entries << QDir(menu).filePath(name);
  entries << QDir(Desktop()).filePath("Tavrimeko32.desktop");
  for (const QString& path : entries) {
    SCOPED_TRACE(path.toStdString());
    const auto entry = ReadDesktopEntry(path);
    EXPECT_EQ(entry.value("Icon"), "tavrimeko32");
    EXPECT_TRUE(entry.value("Categories").startsWith("Office;")) << entry.value("Categories").toStdString();
  }
  EXPECT_EQ(ReadDesktopEntry(QDir(menu).filePath("Tavrimeko32.desktop")).value("Categories"), "Office;Science;Engineering;");
  for (const int size : {16, 32, 48, 256}) {
    QImage icon(Home(QString(".local/share/icons/hicolor/%1x%1/apps/tavrimeko32.png").arg(size)));
    EXPECT_EQ(icon.size(), QSize(size, size)) << size;
  }
  const auto top = ReadDesktopEntry(Home(".local/share/desktop-directories/Nordaxel.directory"));
  EXPECT_EQ(top.value("Type"), "Directory");
  EXPECT_EQ(top.value("Name"), "Nordaxel");
  const auto sub = ReadDesktopEntry(Home(".local/share/desktop-directories/Nordaxel-Tavrimeko32.directory"));
  EXPECT_EQ(sub.value("Name"), "Tavrimeko32");
  EXPECT_EQ(sub.value("Icon"), "tavrimeko32");

  // The merged menu, read as XML: Applications > Nordaxel > Tavrimeko32 with the three entries.
  QXmlStreamReader xml(ReadAll(Home(".config/menus/applications-merged/Nordaxel-Tavrimeko32.menu")));
  QStringList path, directories, included;
  QString inside;  // the element whose text is read next
  bool include = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == u"Include") include = true;
      inside = xml.name().toString();
    } else if (xml.isEndElement()) {
      if (xml.name() == u"Menu") path.removeLast();
      if (xml.name() == u"Include") include = false;
      inside.clear();
    } else if (xml.isCharacters() && !xml.isWhitespace()) {
      if (inside == u"Name") path << xml.text().toString();
      if (inside == u"Directory") directories << path.join('/') + " " + xml.text().toString();
      if (inside == u"Filename" && include) included << path.join('/') + " " + xml.text().toString();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(directories, QStringList({"Applications/Nordaxel Nordaxel.directory",
                                      "Applications/Nordaxel/Tavrimeko32 Nordaxel-Tavrimeko32.directory"}));
  EXPECT_EQ(included, QStringList({"Applications/Nordaxel/Tavrimeko32 Nordaxel-Tavrimeko32-Tavrimeko32.desktop",
                                   "Applications/Nordaxel/Tavrimeko32 Nordaxel-Tavrimeko32-Tavrimeko32.html.desktop",
                                   "Applications/Nordaxel/Tavrimeko32 Nordaxel-Tavrimeko32-Tavrimeko32.pdf.desktop"}));
}

TEST_F(ShortcutTest, WithoutTheDesktopFlagNothingGoesOnTheDesktop) {
  CreateShortcuts(Home("prog"), "Tavrimeko32", "Tavrimeko32", "Nordaxel\\Tavrimeko32", false);
  EXPECT_FALSE(QFileInfo::exists(Desktop()) && !QDir(Desktop()).isEmpty());
  EXPECT_EQ(QDir(QDir(Applications()).filePath("Nordaxel/Tavrimeko32")).entryList(QDir::Files).size(), 3);
}

TEST_F(ShortcutTest, AMenuFolderOutsideTheMenuIsRefused) {
  for (const char* folder : {"../../evil", "/tmp/evil", "Nordaxel/../../evil"}) {
    SCOPED_TRACE(folder);
    EXPECT_THROW(CreateShellLink("/bin/true", "/", {}, false, folder, "X"), Exception);
  }
  EXPECT_FALSE(QFileInfo::exists(Home("evil")));
}

TEST(ExecQuoting, ArgumentsAreQuotedOnlyWhereTheRulesAsk) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/prog", "/usr/bin/prog"},
      {"/a b/prog", "\"/a b/prog\""},
      {"50%", "50%%"},
      {"a\"b", "\"a\\\"b\""},
      {"$x`y`\\z", "\"\\$x\\`y\\`\\\\z\""},
      {"", "\"\""},
      {"it's", "\"it's\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(QuoteExecArgument(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(RunAndWait, ExitCodesAndPrograms) {
  int error = 0;
  EXPECT_TRUE(RunAndWait("/bin/sh", {"-c", "exit 0"}, &error));
  EXPECT_FALSE(RunAndWait("/bin/sh", {"-c", "exit 3"}, &error));
  EXPECT_EQ(error, 8195);
  // Arguments reach the program as they are, through no shell.
  EXPECT_TRUE(RunAndWait("/bin/sh", {"-c", "test \"$1\" = 'a b;c'", "sh", "a b;c"}, &error));
  EXPECT_FALSE(RunAndWait("/nonexistent/program", {}, &error));
  EXPECT_EQ(error, -1);
}

class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    QDir().mkpath(Temp.filePath("from"));
    WriteFile(Temp.filePath("from/A.DB"), "source");
    SetFileModified(Temp.filePath("from/A.DB"), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 10)));
  }
  QTemporaryDir Temp;
};

TEST_F(CopyTest, ACopyKeepsTheDateAndReplacesTheTarget) {
  QDir().mkpath(Temp.filePath("to"));
  WriteFile(Temp.filePath("to/A.DB"), "older target");
  CopyFileIfNewer("A.DB", "A.DB", Temp.filePath("from"), false, true, Temp.filePath("to"));
  EXPECT_EQ(ReadAll(Temp.filePath("to/A.DB")), QByteArray("source"));
  EXPECT_EQ(QFileInfo(Temp.filePath("to/A.DB")).lastModified(), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 10)));
}

TEST_F(CopyTest, NewerOnlyLeavesAnUpToDateTarget) {
  QDir().mkpath(Temp.filePath("to"));
  WriteFile(Temp.filePath("to/A.DB"), "up to date");
  CopyFileIfNewer("A.DB", "A.DB", Temp.filePath("from"), true, true, Temp.filePath("to"));
  EXPECT_EQ(ReadAll(Temp.filePath("to/A.DB")), QByteArray("up to date"));
  SetFileModified(Temp.filePath("to/A.DB"), QDateTime(QDate(2019, 1, 1), QTime(0, 0)));
  CopyFileIfNewer("A.DB", "A.DB", Temp.filePath("from"), true, true, Temp.filePath("to"));
  EXPECT_EQ(ReadAll(Temp.filePath("to/A.DB")), QByteArray("source"));
}

TEST_F(CopyTest, AFailedCopyNamesTheFileAndTheReason) {
  try {
    CopyFileIfNewer("MISSING.DB", "MISSING.DB", Temp.filePath("from"), false, true, Temp.filePath("to"));
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Σφάλμα αντιγραφής του αρχείου MISSING.DB\r\n(")) << e.Message().toStdString();
  }
}

TEST_F(CopyTest, ALinkAtTheTargetsNameIsRefusedNeverFollowed) {
  // The delivered drawings are copied into the data folder this way.
  for (const bool dangling : {true, false}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    QDir(Temp.filePath("to")).removeRecursively();
    QDir(Temp.filePath("home")).removeRecursively();
    QDir().mkpath(Temp.filePath("to"));
    QDir().mkpath(Temp.filePath("home"));
    const QString outside = Temp.filePath("home/.profile");
    if (!dangling) WriteFile(outside, "mine");
    ASSERT_TRUE(QFile::link(outside, Temp.filePath("to/A.DB")));
    try {
      CopyFileIfNewer("A.DB", "A.DB", Temp.filePath("from"), false, true, Temp.filePath("to"));
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains("σύνδεσμος")) << e.Message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(Temp.filePath("to/A.DB")).isSymLink());
    EXPECT_EQ(QFileInfo::exists(outside), !dangling);
    if (!dangling) {
      EXPECT_EQ(ReadAll(outside), QByteArray("mine"));
    }
    EXPECT_EQ(QDir(Temp.filePath("to")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"A.DB"}));
  }
}

// Another user of the data folder swaps the target's folder for a link to
// his own folder, or puts a link to a file of his at the target's name,
// while copies run: nothing appears in his folder, and his file keeps its
// content, mode and time.
TEST_F(CopyTest, CopiesRacingALinkSwappedInNeverWriteOrChangeAnythingOutside) {
  QDir().mkpath(Temp.filePath("to/SUB"));
  RaceLinksAgainst(Temp.filePath("home"),
                   {{"the folder", true, Temp.filePath("to/SUB"), Temp.filePath("to/SUB")},
                    {"the name", false, Temp.filePath("to/A.DB"), Temp.filePath("to")}},
                   1500, [this](const QString& folder) {
                     CopyFileIfNewer("A.DB", "A.DB", Temp.filePath("from"), false, true, folder, Temp.filePath("to"));
                   });
}

TEST_F(CopyTest, CopyByMaskMakesTheFolderAndMatchesWithoutCase) {
  WriteFile(Temp.filePath("from/_fdrawing.db"), "x");
  WriteFile(Temp.filePath("from/OTHER.DB"), "y");
  CopyFilesByMask("_FDrawing.DB", Temp.filePath("from"), Temp.filePath("to/sub"), false, true);
  EXPECT_EQ(QDir(Temp.filePath("to/sub")).entryList(QDir::Files), QStringList({"_fdrawing.db"}));
}

TEST_F(CopyTest, FileDatesFromThePackedForm) {
  SetFileDateByName(Temp.filePath("from/A.DB"), Dos(2011, 11, 11, 11, 11, 12));
  EXPECT_EQ(QFileInfo(Temp.filePath("from/A.DB")).lastModified(), QDateTime(QDate(2011, 11, 11), QTime(11, 11, 12)));
  // No date, or no file: nothing happens.
  SetFileDateByName(Temp.filePath("from/A.DB"), 0);
  SetFileDateByName(Temp.filePath("from/NONE.DB"), Dos(2011, 11, 11, 11, 11, 12));
  EXPECT_EQ(QFileInfo(Temp.filePath("from/A.DB")).lastModified(), QDateTime(QDate(2011, 11, 11), QTime(11, 11, 12)));
  EXPECT_FALSE(QFileInfo::exists(Temp.filePath("from/NONE.DB")));
}

TEST_F(CopyTest, ABackupCopiesTheFolderButItsLocks) {
  QDir().mkpath(Temp.filePath("from/NET"));
  WriteFile(Temp.filePath("from/NET/SESSION.DB"), "locks");
  QDir().mkpath(Temp.filePath("from/sub"));
  WriteFile(Temp.filePath("from/sub/keep.txt"), "kept");
  const QString backup = BackupFolder(Temp.filePath("from") + "/").Path;
  EXPECT_TRUE(QFileInfo(backup).fileName().startsWith("from.backup-"));
  EXPECT_EQ(ReadAll(QDir(backup).filePath("A.DB")), QByteArray("source"));
  EXPECT_EQ(ReadAll(QDir(backup).filePath("sub/keep.txt")), QByteArray("kept"));
  EXPECT_FALSE(QFileInfo::exists(QDir(backup).filePath("NET")));
  // A second backup in the same second goes beside the first.
  EXPECT_NE(BackupFolder(Temp.filePath("from")).Path, backup);
}

// What is not a regular file or folder in the data folder is passed over
// with a line in the log, and the backup goes on: a FIFO would hang it, a
// link to /dev/zero fill the disk, a link to a file outside copy that file.
TEST_F(CopyTest, ABackupCopiesFilesAndFoldersOnlyAndLogsTheRest) {
  const QString from = Temp.filePath("from");
  QDir().mkpath(from + "/sub");
  WriteFile(from + "/sub/keep.txt", "kept");
  WriteFile(Temp.filePath("secret"), "not the data folder's");
  QDir().mkpath(Temp.filePath("outside"));
  WriteFile(Temp.filePath("outside/other.DB"), "outside");
  ASSERT_EQ(::mkfifo(QFile::encodeName(from + "/pipe").constData(), 0644), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(from + "/sub/pipe2").constData(), 0644), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", from + "/ZERO.DB"));
  ASSERT_TRUE(QFile::link(Temp.filePath("secret"), from + "/SECRET.DB"));
  ASSERT_TRUE(QFile::link(Temp.filePath("outside"), from + "/linked"));
  ASSERT_TRUE(QFile::link(Temp.filePath("none"), from + "/DANGLING.DB"));
  QStringList log;
  const QString backup = BackupFolder(from, [&](const QString& line) { log.append(line); }).Path;
  QStringList copied;
  QDirIterator it(backup, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) copied.append(QDir(backup).relativeFilePath(it.next()));
  copied.sort();
  EXPECT_EQ(copied, QStringList({"A.DB", "sub", "sub/keep.txt"}));
  EXPECT_EQ(ReadAll(QDir(backup).filePath("A.DB")), QByteArray("source"));
  EXPECT_EQ(QFileInfo(QDir(backup).filePath("A.DB")).lastModified(), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 10)));
  const QString line = QStringLiteral("Δεν αντιγράφηκε στο αντίγραφο ασφαλείας το %1: %2.");
  EXPECT_EQ(log, QStringList({line.arg(from + "/DANGLING.DB", "είναι σύνδεσμος (symbolic link)"),
                              line.arg(from + "/SECRET.DB", "είναι σύνδεσμος (symbolic link)"),
                              line.arg(from + "/ZERO.DB", "είναι σύνδεσμος (symbolic link)"),
                              line.arg(from + "/linked", "είναι σύνδεσμος (symbolic link)"),
                              line.arg(from + "/pipe", "είναι αρχείο επικοινωνίας (FIFO)"),
                              line.arg(from + "/sub/pipe2", "είναι αρχείο επικοινωνίας (FIFO)")}));
}

// The backup's folder, or a folder of it, swapped for a link while the copy
// runs (each at the moment it is made): the backup's folder by the other
// user, who may write the folder holding the data folder. The copy goes on
// only through the handles it holds: nothing lands where the link leads
// (a folder of root's alone, as /etc would be, whose cron.d runs what is in
// it as root), the backup fails and says so, and nothing of it is left
// under a backup's name: what it copied is removed, through its handles,
// wherever the swap moved it; a copy holding what the walk did not make (the
// link left in it) is renamed to say it is incomplete, and stays private.
TEST_F(CopyTest, ABackupFolderSwappedForALinkIsNeverWrittenThrough) {
  const QString office = Temp.filePath("office"), from = office + "/DB", etc = Temp.filePath("etc");
  QDir().mkpath(from + "/cron.d");
  WriteFile(from + "/A.DB", "rows");
  WriteFile(from + "/cron.d/job", "* * * * * root id > /tmp/owned\n");
  QDir().mkpath(etc + "/cron.d");
  ASSERT_EQ(::chmod(QFile::encodeName(etc).constData(), 0700), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(Temp.path()).constData(), 0755), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(QFile::encodeName(office).constData(), testsupport::kOtherUser, 0), 0);
  }
  struct Case {
    const char* What;
    QString Swapped;  // below the backup's folder
    QString LinkTo;
    bool ByOtherUser;
  };
  const Case cases[] = {
      {"the backup's folder", "", etc, true},
      {"a folder of it", "/cron.d", etc + "/cron.d", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QString top, swapped, message;
    mode_t made = 0;
    try {
      BackupFolder(from, {}, [&](const QString& folder) {
        if (top.isEmpty()) top = folder;
        if (folder != top + c.Swapped) return;
        made = ModeAt(folder);
        const QString aside = folder + ".aside";
        if (c.ByOtherUser ? testsupport::PutLinkAsOtherUser(folder, c.LinkTo, aside)
                          : QDir().rename(folder, aside) && QFile::link(c.LinkTo, folder))
          swapped = aside;
      });
      ADD_FAILURE() << "the backup was made";
    } catch (const EInOutError& e) {
      message = e.Message();
    }
    ASSERT_FALSE(swapped.isEmpty()) << "no swap";
    EXPECT_EQ(made, 0700u) << "made private";
    EXPECT_EQ(EntriesBelow(QFile::encodeName(etc)), QList<QByteArray>{"/cron.d"}) << "nothing where the link leads";
    EXPECT_FALSE(QFileInfo::exists(swapped)) << "what was copied is gone";
    const QString replaced = QStringLiteral("Ο φάκελος %1 του αντιγράφου ασφαλείας αντικαταστάθηκε όσο γινόταν η "
                                            "αντιγραφή: το αντίγραφο δεν είναι έγκυρο. ")
                                 .arg(top + c.Swapped);
    if (c.Swapped.isEmpty()) {
      EXPECT_EQ(message, replaced + QStringLiteral("Ό,τι βρίσκεται στη θέση %1 δεν είναι αντίγραφο των δεδομένων· ό,τι "
                                                   "είχε αντιγραφεί διαγράφηκε.")
                                        .arg(top));
      EXPECT_EQ(QDir(office).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                QStringList({"DB", QFileInfo(top).fileName()}));
      EXPECT_TRUE(QFileInfo(top).isSymLink());
      QFile::remove(top);
    } else {
      const QString renamed = top + QStringLiteral("-ελλιπές");
      EXPECT_EQ(message, replaced + QStringLiteral("Το ελλιπές αντίγραφο μετονομάστηκε σε %1· μην το χρησιμοποιήσετε "
                                                   "για επαναφορά των δεδομένων.")
                                        .arg(renamed));
      EXPECT_FALSE(QFileInfo::exists(top));
      EXPECT_EQ(ModeAt(renamed), 0700u);
      EXPECT_EQ(EntriesBelow(renamed), QList<QByteArray>{"/cron.d"});
      EXPECT_TRUE(QFileInfo(renamed + "/cron.d").isSymLink());
      QFile::remove(renamed + "/cron.d");
      QDir(renamed).removeRecursively();
    }
  }
}

// A tree far deeper than any the program makes (200 folders down): no
// crash; the folders down to the limit are copied, the first one past it is
// left out with a line for the log, and the backup says it is not complete.
TEST_F(CopyTest, ATreeTooDeepIsLeftOutAndSaidNotCrashedOn) {
  const QString from = Temp.filePath("from");
  auto down = [](int levels) { return QStringLiteral("/d").repeated(levels); };
  for (int level = 1; level <= 200; ++level) {
    ASSERT_TRUE(QDir().mkdir(from + down(level)));
    if (level == 10 || level == 64 || level == 65 || level == 200)
      WriteFile(from + down(level) + "/level.txt", QByteArray::number(level));
  }
  QStringList log;
  const TBackup backup = BackupFolder(from, [&](const QString& line) { log.append(line); });
  EXPECT_FALSE(backup.Complete);
  EXPECT_EQ(ReadAll(backup.Path + "/A.DB"), QByteArray("source"));
  EXPECT_EQ(ReadAll(backup.Path + down(10) + "/level.txt"), QByteArray("10"));
  EXPECT_EQ(ReadAll(backup.Path + down(64) + "/level.txt"), QByteArray("64"));
  EXPECT_FALSE(QFileInfo::exists(backup.Path + down(65)));
  EXPECT_EQ(log, QStringList{QStringLiteral("Δεν αντιγράφηκε στο αντίγραφο ασφαλείας το %1: είναι φάκελος πάνω από 64 "
                                            "επίπεδα βαθιά μέσα στο φάκελο των δεδομένων.")
                                 .arg(from + down(65))});
}

// Names on disk need not be valid text: files and a folder whose names are
// not UTF-8 are copied under the very same bytes, and the backup is whole.
TEST_F(CopyTest, NamesThatAreNotTextAreCopiedAsTheyAre) {
  const QByteArray from = QFile::encodeName(Temp.filePath("from"));
  auto write = [](const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path.toHex().toStdString();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
  };
  write(from + "/caf\xe9.DB", "latin");
  ASSERT_EQ(::mkdir(from + "/\xff\xfe", 0755), 0);
  write(from + "/\xff\xfe/x\x80.txt", "inside");
  QStringList log;
  const TBackup backup = BackupFolder(Temp.filePath("from"), [&](const QString& line) { log.append(line); });
  EXPECT_TRUE(backup.Complete);
  EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
  const QByteArray to = QFile::encodeName(backup.Path);
  EXPECT_EQ(EntriesBelow(to), EntriesBelow(from));
  auto read = [](const QByteArray& path) {
    QFile f;
    const int fd = ::open(path.constData(), O_RDONLY);
    return fd >= 0 && f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ? f.readAll() : QByteArray();
  };
  EXPECT_EQ(read(to + "/caf\xe9.DB"), QByteArray("latin"));
  EXPECT_EQ(read(to + "/\xff\xfe/x\x80.txt"), QByteArray("inside"));
  // Qt would read these names as other names, and leave them behind.
  for (const QByteArray& folder : {from, to}) std::filesystem::remove_all(folder.toStdString());
}

// Under a umask that takes nothing away: the backup is the setup's alone
// (0700) while it is made; once whole, its folders take their own folder's
// mode but never others' write (0755 at most), and its files keep theirs
// but others' write.
TEST_F(CopyTest, TheBackupsModesUnderAnEmptyUmask) {
  const QString from = Temp.filePath("from");
  QDir().mkpath(from + "/shared");
  QDir().mkpath(from + "/private");
  WriteFile(from + "/shared/S.DB", "s");
  WriteFile(from + "/private/P.DB", "p");
  const QList<QPair<QString, mode_t>> modes = {
      {from, 0777}, {from + "/shared", 0777}, {from + "/private", 0700}, {from + "/shared/S.DB", 0666},
      {from + "/private/P.DB", 0600}, {from + "/A.DB", 0640}};
  for (const auto& [path, mode] : modes) ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
  const mode_t saved = ::umask(0);
  QList<mode_t> whileMade;
  TBackup backup;
  try {
    backup = BackupFolder(from, {}, [&](const QString& folder) { whileMade.append(ModeAt(folder)); });
  } catch (...) {
    ::umask(saved);
    throw;
  }
  ::umask(saved);
  EXPECT_EQ(whileMade, QList<mode_t>({0700, 0700, 0700}));
  const QList<QPair<QString, mode_t>> expected = {
      {"", 0755}, {"/shared", 0755}, {"/private", 0700}, {"/shared/S.DB", 0664}, {"/private/P.DB", 0600}, {"/A.DB", 0640}};
  for (const auto& [path, mode] : expected) EXPECT_EQ(ModeAt(backup.Path + path), mode) << path.toStdString();
}

}  // namespace
