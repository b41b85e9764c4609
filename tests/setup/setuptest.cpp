/*
 * Shared helpers for the setup tests: they write packages byte by byte, read and write whole
 * files, and build data files from the system's own definitions so that counters and drawings can
 * be written and read back. Other helpers check what another user may open, list folder trees with
 * POSIX calls, save window pictures, and run a writer many times while links are swapped under it.
 * HomeTest points HOME and the XDG and Tavrimeko settings variables at a temporary folder for each
 * test and puts them back afterwards. In both SetUp and TearDown the settings store is reset after
 * the variables change.
 */
#include "tests/setup/setuptest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QPixmap>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "base/data/datafiles.h"
#include "platform/core/exceptions.h"
#include "platform/core/settingsstore.h"
#include "platform/db/fields.h"
#include "setup/setupdata.h"
#include "setup/package.h"
#include "tests/common/hostilefolders.h"

namespace setuptest {

// Each entry's offset defaults to the package's size so far, and its size to its data's length.
// Either can be given to point anywhere. The record is encoded with an empty name, then the length
// byte takes the whole name's size while at most 35 name bytes are copied. TrimPackage cuts bytes
// off the end of the package, and ExtraIndexBytes follow the last record.
void WriteRawPackage(const QString& Folder, const QString& Name, const std::vector<TRawEntry>& Entries,
                     int TrimPackage, const QByteArray& ExtraIndexBytes) {
  QByteArray pak, inf;
  for (const TRawEntry& e : Entries) {
    const qint64 offset = e.Offset.value_or(pak.size());
    const qint64 size = e.Size.value_or(e.Data.size());
    QByteArray rec = EncodePackageEntry(QByteArray(), e.FileDate, qint32(size), qint32(offset));
    // The name bytes exactly as given, even where no writer would put them.
    rec[0] = char(e.Name.size());
    for (int i = 0; i < e.Name.size() && i < 35; ++i) rec[1 + i] = e.Name[i];
    inf += rec;
    pak += e.Data;
  }
  pak.chop(TrimPackage);
  inf += ExtraIndexBytes;
  WriteFile(QDir(Folder).filePath(Name + ".pak"), pak);
  WriteFile(QDir(Folder).filePath(Name + ".INF"), inf);
}

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT returns from this helper only, so the calling test goes on after a failed open.
void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
  f.write(Bytes);
}

qint32 Dos(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  return DosDateTimeOf(QDateTime(QDate(Year, Month, Day), QTime(Hour, Minute, Second)));
}

// lstat reports on a link itself rather than its target. The result keeps the setuid, setgid and
// sticky bits with the permissions, and a missing path gives 0.
mode_t ModeAt(const QString& Path) {
  struct stat st{};
  return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Paths are relative to Folder and start with '/', for example "/a" and then "/a/b". Only entries
// reported as DT_DIR are descended into, so links to folders are listed but not followed.
QList<QByteArray> EntriesBelow(const QByteArray& Folder, const QByteArray& Below) {
  QList<QByteArray> entries;
  DIR* dir = ::opendir((Folder + Below).constData());
  if (!dir) return entries;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name == "." || name == "..") continue;
    entries.append(Below + '/' + name);
    if (e->d_type == DT_DIR) entries += EntriesBelow(Folder, Below + '/' + name);
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end());
  return entries;
}

QList<QByteArray> EntriesBelow(const QString& Folder) { return EntriesBelow(QFile::encodeName(Folder)); }

// A forked child tries the open. When running as root it first becomes kOtherUser and exits with 2
// if it cannot; otherwise it tests as the current user. O_NOFOLLOW makes a link fail, and
// O_NONBLOCK keeps a FIFO from blocking. The result is true only if the child exited with 0, so a
// failed fork gives false.
bool ReadableByOtherUser(const QString& Path) {
  const QByteArray path = QFile::encodeName(Path);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls that are safe in a child of a process with threads.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(testsupport::kOtherUser, testsupport::kOtherUser,
                                                                          testsupport::kOtherUser) != 0 ||
                             ::setresuid(testsupport::kOtherUser, testsupport::kOtherUser, testsupport::kOtherUser) != 0))
      ::_exit(2);
    ::_exit(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK) >= 0 ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The folder is created first so a table can be opened in a folder that did not exist yet.
TFolderDb::TFolderDb(const QString& Folder) {
  QDir().mkpath(Folder);
  UseDataFolder(Db, Folder);
}

std::unique_ptr<TTable> TFolderDb::Table(const QString& Name) {
  auto t = CreateDataTable(Db, Name);
  t->Open();
  return t;
}

// A new data file of the system's shape under another name.
static void MakeDataFileAs(const QString& Folder, TDataFile File, const QString& FileName) {
  // An existing file is kept as it is, which lets WriteCounters and AddDrawings add rows to it. A
  // new file is created under its definition's name and then renamed.
  if (QFileInfo::exists(QDir(Folder).filePath(FileName))) return;
  QDir().mkpath(Folder);
  ASSERT_TRUE(CreateDataFile(Folder, File));
  const QString made = DataFileDef(File).Info.FileName;
  if (made != FileName) {
    ASSERT_TRUE(QFile::rename(QDir(Folder).filePath(made), QDir(Folder).filePath(FileName)));
  }
}

void WriteCounters(const QString& Folder, const QString& FileName, const TCounters& Counters) {
  MakeDataFileAs(Folder, dfAutoInc, FileName);
  TFolderDb db(Folder);
  auto t = db.Table(FileName);
  for (const auto& [name, value] : Counters) {
    t->Append();
    t->FieldByName("TABLENAME")->SetAsString(name);
    t->FieldByName("AUTOINC")->SetAsInteger(value);
    t->Post();
  }
}

// Rows are read in table order. A name that appears twice keeps the value read last.
TCounters ReadCounters(const QString& Folder, const QString& FileName) {
  TFolderDb db(Folder);
  auto t = db.Table(FileName);
  TCounters out;
  for (t->First(); !t->Eof(); t->Next()) out[t->FieldByName("TABLENAME")->AsString()] = t->FieldByName("AUTOINC")->AsInteger();
  return out;
}

// Besides the given fields, each drawing gets an image of "BM" plus its data, GroupId ten times
// its ID and UserId 4. The NewDrawings tests check these values.
void AddDrawings(const QString& Folder, const QString& FileName, const QList<TDrawing>& Drawings) {
  MakeDataFileAs(Folder, dfDrawing, FileName);
  TFolderDb db(Folder);
  auto t = db.Table(FileName);
  for (const TDrawing& d : Drawings) {
    t->Append();
    t->FieldByName("ID")->SetAsInteger(d.Id);
    t->FieldByName("Description")->SetAsString(d.Description);
    t->FieldByName("Data")->SetAsString(d.Data);
    t->FieldByName("Image")->SetAsBytes(("BM" + d.Data).toUtf8());
    t->FieldByName("GroupId")->SetAsInteger(d.Id * 10);
    t->FieldByName("UserId")->SetAsInteger(4);
    t->Post();
  }
}

QList<TDrawing> ReadDrawings(const QString& Folder) {
  TFolderDb db(Folder);
  auto t = db.Table("FDrawing.DB");
  QList<TDrawing> out;
  for (t->First(); !t->Eof(); t->Next())
    out.push_back({t->FieldByName("ID")->AsInteger(), t->FieldByName("Description")->AsString(),
                   t->FieldByName("Data")->AsString()});
  return out;
}

// Pending events are processed first so the window is painted before it is grabbed. The picture is
// saved only when TV_SHOTS is set.
void SaveShot(QWidget* Window, const QString& Name) {
  QCoreApplication::processEvents();
  const QPixmap pixmap = Window->grab();
  EXPECT_FALSE(pixmap.isNull());
  const QString dir = qEnvironmentVariable("TV_SHOTS");
  if (!dir.isEmpty()) pixmap.save(QDir(dir).filePath(Name + ".png"));
}

// The private file is made readable and writable by its owner only, with a fixed time, so any
// write that went through a swapped link shows up. For each case a TLinkSwapper swaps links, at
// Home for folder cases and at the private file otherwise, while Write runs Times times. A thrown
// Exception counts as refused. Afterwards Home must hold only the private file, with its contents,
// permissions and time unchanged.
void RaceLinksAgainst(const QString& Home, const std::vector<TLinkRace>& Cases, int Times,
                      const std::function<void(const QString& Folder)>& Write) {
  const QString mine = QDir(Home).filePath("private");
  QDir().mkpath(Home);
  WriteFile(mine, "mine");
  QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner);
  const QDateTime time(QDate(2001, 1, 1), QTime(1, 1));
  {
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(time, QFileDevice::FileModificationTime);
  }
  for (const TLinkRace& c : Cases) {
    SCOPED_TRACE(c.What);
    int written = 0, refused = 0;
    {
      testsupport::TLinkSwapper swapper(
          c.Folder ? testsupport::TLinkSwapper::TKind::Folder : testsupport::TLinkSwapper::TKind::Name, c.Swapped,
          c.Folder ? Home : mine);
      for (int i = 0; i < Times; ++i) {
        try {
          Write(c.WriteFolder);
          ++written;
        } catch (const Exception&) {
          ++refused;
        }
      }
      EXPECT_GT(swapper.Rounds(), 0);
    }
    EXPECT_EQ(QDir(Home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"private"}));
    EXPECT_EQ(ReadAll(mine), QByteArray("mine"));
    EXPECT_EQ(QFile::permissions(mine) & 0x0777, QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QFileInfo(mine).lastModified(), time);
    if (c.Folder) {
      EXPECT_GT(written, 0);
    }
    EXPECT_EQ(written + refused, Times);
  }
}

// Unset variables are saved as null so that TearDown unsets them instead of setting them to empty.
void HomeTest::SetUp() {
  ASSERT_TRUE(Temp.isValid());
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TAVRIMEKO_CONFIG_HOME"})
    FSaved.emplace_back(name, qgetenv(name));
  qputenv("HOME", Home().toUtf8());
  qputenv("XDG_DATA_HOME", Home(".local/share").toUtf8());
  qputenv("XDG_CONFIG_HOME", Home(".config").toUtf8());
  qputenv("TAVRIMEKO_CONFIG_HOME", Home(".config/Tavrimeko32").toUtf8());
  ResetSettingsStore();
}

void HomeTest::TearDown() {
  for (const auto& [name, value] : FSaved) {
    if (value.isNull()) qunsetenv(name.constData());
    else qputenv(name.constData(), value);
  }
  ResetSettingsStore();
}

// An empty relative path gives the temporary folder itself.
QString HomeTest::Home(const QString& Relative) const {
  return Relative.isEmpty() ? Temp.path() : QDir(Temp.path()).filePath(Relative);
}

QString HomeTest::Applications() const { return Home(".local/share/applications"); }
QString HomeTest::Desktop() const { return Home("Desktop"); }

}  // namespace setuptest
