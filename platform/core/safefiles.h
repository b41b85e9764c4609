#pragma once
// Files written into a folder that others share (the data folder, the
// program folder, the folders of a web update). Anyone who can write there
// can leave a symbolic link at a file's name or at a folder's, and swap one
// in at any moment; writing through it would write, create or change the
// file it points to, anywhere the user may write. So a file is written only
// as a regular file inside its folder, and only through handles: the trusted
// root (the program folder or the data folder, as the settings name them,
// its own links followed) is opened once, and every folder below it is
// opened from its parent's handle, never through a link and only when it is
// a real folder. The new content is made inside that handle under a name of
// its own, written, given its mode and date while open, and renamed into
// place within the same handle, which replaces a name itself and never what
// a link there points to. Nothing is looked up by its path twice.

#include <QDateTime>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>

// Raises EInOutError unless the folder Folder, at or below Root, may be
// written: every part of it below Root that exists is a real folder, not a
// link (wherever the link leads). Parts that do not exist yet may still be
// made, and so may Root itself.
void CheckFolderInside(const QString& Root, const QString& Folder);

// Raises EInOutError unless Path may be written as a file inside Root: its
// folder passes CheckFolderInside and exists, and its name holds nothing or
// a regular file (a link, dangling or not, a folder or a device is refused).
void CheckFileInside(const QString& Root, const QString& Path);

// A folder at or below a trusted root, open as a handle reached as above.
class TFolderInside {
 public:
  // Opens Root and walks down to Folder; with Create, the folders missing
  // on the way (Root included) are made and, when Created is given, their
  // paths appended to it, outermost first. Raises EInOutError.
  TFolderInside(const QString& Root, const QString& Folder, bool Create = false, QStringList* Created = nullptr);
  ~TFolderInside();
  TFolderInside(const TFolderInside&) = delete;
  TFolderInside& operator=(const TFolderInside&) = delete;

  int Handle() const { return FHandle; }
  const QString& Path() const { return FPath; }
  QString FilePath(const QString& Name) const;

  // What holds Name in the folder, never looked through: raises EInOutError
  // unless it is nothing or a regular file; true when a file is there, with
  // its permission bits in *Mode when given.
  bool CheckName(const QString& Name, mode_t* Mode = nullptr) const;
  // Renames within the folder (never replacing a file when NoReplace);
  // false with errno set on failure.
  bool Rename(const QString& From, const QString& To, bool NoReplace = false) const;
  // Removes a name (a link itself, never what it points to); false when it could not.
  bool Remove(const QString& Name) const;
  // Removes an empty folder of the folder; false when it could not.
  bool RemoveFolder(const QString& Name) const;
  // Puts what was renamed or removed in the folder on disk.
  void Sync() const;

 private:
  int FHandle = -1;
  QString FPath;
};

// Renames From to To within the folder open as Folder (never replacing
// what is at To when NoReplace, also where the file system knows no such
// rename); false with errno set on failure.
bool RenameWithin(int Folder, const QString& From, const QString& To, bool NoReplace = false);

// The mode a new file takes never comes from the file whose name it takes
// (another user's set-user-ID file, say): it is what installs it asks for,
// or 0644 (0755 when its first bytes are a program's or a script's), masked
// by the process's umask, and never set-user-ID, set-group-ID, sticky or
// writable by others.
constexpr mode_t kDefaultFileMode = 0644;
constexpr mode_t kDefaultProgramMode = 0755;
// The mode a file asked to have Mode gets, as above.
mode_t SafeFileMode(mode_t Mode);
// A new folder is made 0755 at most (0700 where it is private), masked by
// the umask: never writable by others, whatever the umask.
constexpr mode_t kDefaultFolderMode = 0755;
constexpr mode_t kPrivateFolderMode = 0700;
// The mode a folder asked to have Mode gets, as above.
mode_t SafeFolderMode(mode_t Mode);
// Makes the folder Path with those missing above it, each
// kDefaultFolderMode; false with errno set when it could not.
bool MakeFolderPath(const QString& Path);
// The process's umask (read without changing it).
mode_t ProcessUmask();
// Whether a file beginning with Head is a program or a script.
bool LooksLikeProgram(const QByteArray& Head);

// A name of its own beside Name in its folder: "." Name Tag and a random
// hexadecimal number, Name cut short where needed so that the whole stays
// within the file system's limit of 255 bytes.
QString SideName(const QString& Name, const QString& Tag = QStringLiteral("."));

// Appends a line to a log file of a shared folder: only to a regular file,
// never through a link at its name, never waiting on a special file. A
// line the log cannot take is dropped.
void AppendLogLine(const QString& FileName, const QString& Line);

// Opens the lock file Name of Folder for flock, made when missing: never
// through a link at its name nor waiting on a special file there, and only
// for reading where it may not be written (a lock needs no more). -1 with
// errno set when it cannot: ELOOP when something other than a regular file
// holds the name. Its status goes to *St when given.
int OpenLockFile(const TFolderInside& Folder, const QString& Name, struct stat* St = nullptr);

// A file of a folder inside a root, written beside its place and put there
// whole when committed, under the rules above; dropped when not committed.
class TFileInside {
 public:
  TFileInside(const QString& Root, const QString& Path);
  // A file of a folder already open; the folder must outlive it.
  TFileInside(const TFolderInside& Folder, const QString& Name);
  ~TFileInside();
  TFileInside(const TFileInside&) = delete;
  TFileInside& operator=(const TFileInside&) = delete;

  // Checks the place and opens the new content for writing under TempName
  // (made anew: never an existing name), or under a SideName of its own
  // when empty; raises EInOutError.
  void Open(const QString& TempName = QString());
  // Writes the whole buffer; raises EInOutError with the cause.
  void Write(const char* Data, qint64 Size);
  void Write(const QByteArray& Data) { Write(Data.constData(), Data.size()); }
  // The mode asked for (SafeFileMode applies), instead of the default.
  void SetPermissions(QFileDevice::Permissions Permissions);
  void SetMode(mode_t Mode);
  // A file it replaces that belongs to this process's user passes on its
  // mode (without the bits SafeFileMode takes away); another's never does.
  void KeepOwnMode() { FKeepOwnMode = true; }
  // Its modification time (none set when invalid).
  void SetModified(const QDateTime& Time);
  // Writes the content to disk with its mode and date and closes it; it
  // waits beside its place under TempName(). Raises EInOutError.
  void Finish();
  // Finishes the file and renames it into place; raises EInOutError.
  void Commit();
  // Leaves the finished content under TempName() for the caller to put in
  // place (it is no longer removed with the object).
  void Release();

  const QString& FilePath() const { return FPath; }
  const QString& TempName() const { return FTempName; }

 private:
  [[noreturn]] void Fail(int Code) const;

  std::unique_ptr<TFolderInside> FOwnFolder;
  const TFolderInside* FFolder = nullptr;
  QString FRoot;
  QString FPath;
  QString FName;
  QString FTempName;
  int FHandle = -1;
  bool FCommitted = false;
  bool FFinished = false;
  bool FHasMode = false;
  bool FKeepOwnMode = false;
  mode_t FMode = 0;
  QByteArray FHead;  // the first bytes written
  QDateTime FModified;
};

// The permission bits of a Qt permission set, and back.
mode_t ModeOfPermissions(QFileDevice::Permissions Permissions);
