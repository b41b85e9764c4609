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

// A file of a folder inside a root, written beside its place and put there
// whole when committed, under the rules above; dropped when not committed.
// Unless told otherwise, a file it replaces keeps its permissions and a new
// one takes the process's default.
class TFileInside {
 public:
  TFileInside(const QString& Root, const QString& Path);
  // A file of a folder already open; the folder must outlive it.
  TFileInside(const TFolderInside& Folder, const QString& Name);
  ~TFileInside();
  TFileInside(const TFileInside&) = delete;
  TFileInside& operator=(const TFileInside&) = delete;

  // Checks the place and opens the new content for writing; raises EInOutError.
  void Open();
  // Writes the whole buffer; raises EInOutError with the cause.
  void Write(const char* Data, qint64 Size);
  void Write(const QByteArray& Data) { Write(Data.constData(), Data.size()); }
  // The permissions the file gets, instead of the ones it would keep.
  void SetPermissions(QFileDevice::Permissions Permissions);
  void SetMode(mode_t Mode);
  // Permissions added to the ones it gets.
  void AddPermissions(QFileDevice::Permissions Permissions);
  // Its modification time (none set when invalid).
  void SetModified(const QDateTime& Time);
  // Writes the content to disk with its mode and date and renames it into
  // place; raises EInOutError.
  void Commit();

  const QString& FilePath() const { return FPath; }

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
  bool FHasMode = false;
  mode_t FMode = 0;
  mode_t FAddMode = 0;
  QDateTime FModified;
};

// The permission bits of a Qt permission set, and back.
mode_t ModeOfPermissions(QFileDevice::Permissions Permissions);
