#pragma once
// Fixtures of the setup program's tests: a home of its own (settings,
// applications menu, desktop, data location) and packages written byte by
// byte, so that broken ones can be made too.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <sys/types.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/table.h"

#include "tests/common/qtprinters.h"

namespace setuptest {

// One file of a package as its index record will say it.
struct TRawEntry {
  QByteArray Name;  // stored bytes (code page 1253)
  QByteArray Data;
  qint32 FileDate = 0;
  // Overrides of the record's size and offset.
  std::optional<qint64> Size = std::nullopt;
  std::optional<qint64> Offset = std::nullopt;
};

// Writes <Folder>/<Name>.pak and .INF; TrimPackage drops bytes from the end
// of the package, ExtraIndexBytes appends a partial record.
void WriteRawPackage(const QString& Folder, const QString& Name, const std::vector<TRawEntry>& Entries,
                     int TrimPackage = 0, const QByteArray& ExtraIndexBytes = {});

QByteArray ReadAll(const QString& Path);
void WriteFile(const QString& Path, const QByteArray& Bytes);
// The packed MS-DOS form of a local date and time.
qint32 Dos(int Year, int Month, int Day, int Hour, int Minute, int Second);

// Renders a window and, when TV_SHOTS names a folder, saves it there as
// <Name>.png for a look.
void SaveShot(QWidget* Window, const QString& Name);

// A database on a folder of data files, and open tables of it.
class TFolderDb {
 public:
  explicit TFolderDb(const QString& Folder);
  std::unique_ptr<TTable> Table(const QString& Name);
  TDatabase Db;
};

// FAUTOINC rows by table name, written into a new numbering file of the
// system's shape (named FileName) and read back.
using TCounters = std::map<QString, int>;
void WriteCounters(const QString& Folder, const QString& FileName, const TCounters& Counters);
TCounters ReadCounters(const QString& Folder, const QString& FileName = "FAUTOINC.DB");

// Drawings appended to a drawings file of the system's shape (made when
// missing under FileName), and the drawings of a folder's FDrawing.DB.
struct TDrawing {
  int Id;
  QString Description;
  QString Data;
};
void AddDrawings(const QString& Folder, const QString& FileName, const QList<TDrawing>& Drawings);
QList<TDrawing> ReadDrawings(const QString& Folder);

// Another user of a shared folder at work while the setup writes (see
// hostilefolders.h): Home holds one file of his, "private" (0600, "mine", an
// old time). For each case in turn, Write runs Times times into the case's
// folder while the case's place is swapped for a link into Home (a folder)
// or to his file (a name); afterwards Home holds his file alone, whole, with
// its mode and time, and, when a folder was swapped, some writes went through.
struct TLinkRace {
  const char* What;
  bool Folder;     // the folder Swapped becomes a link to Home; else Swapped becomes a link to his file
  QString Swapped;
  QString WriteFolder;
};
void RaceLinksAgainst(const QString& Home, const std::vector<TLinkRace>& Cases, int Times,
                      const std::function<void(const QString& Folder)>& Write);

// The permission bits of what is at Path (a link itself, not what it leads to).
mode_t ModeAt(const QString& Path);
// Every entry below Folder, as the bytes of its path below it.
QList<QByteArray> EntriesBelow(const QByteArray& Folder, const QByteArray& Below = {});
QList<QByteArray> EntriesBelow(const QString& Folder);
// Whether the other user of the tests (testsupport::kOtherUser, in his own
// group alone) may open Path for reading; as the test's own user when it
// is not root.
bool ReadableByOtherUser(const QString& Path);

// A user of their own: HOME, the XDG folders and the settings folder in a
// temporary folder for each test.
class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  QString Home(const QString& Relative = {}) const;
  QString Applications() const;  // the user's applications menu folder
  QString Desktop() const;

  QTemporaryDir Temp;

 private:
  std::vector<std::pair<QByteArray, QByteArray>> FSaved;
};

}  // namespace setuptest
