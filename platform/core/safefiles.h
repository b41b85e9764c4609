#pragma once
// Files written into a folder that others share (the data folder, the
// program folder, the folders of a web update). Anyone who can write there
// can leave a symbolic link at a file's name; writing through it would
// write, or create, the file it points to, anywhere the user may write. So a
// file is written only as a regular file inside its folder: a link at its
// name is refused, never followed, and no folder between the root and the
// file may be a link that leads out of the root. The new content is written
// beside the file and renamed into place, which replaces a name itself and
// never what a link there points to, so a link slipped in after the check
// is replaced too.

#include <QFile>
#include <QString>

// Raises EInOutError unless the folder Folder, at or below Root, lies inside
// Root (the root's own links count as the root): the deepest part of it that
// exists, when at or below Root, must be a folder whose real place is inside
// Root's. Parts that do not exist yet may still be made.
void CheckFolderInside(const QString& Root, const QString& Folder);

// Raises EInOutError unless Path may be written as a file inside Root: its
// folder passes CheckFolderInside and exists, and its name holds nothing or
// a regular file (a link, dangling or not, a folder or a device is refused).
void CheckFileInside(const QString& Root, const QString& Path);

// Puts the finished file Temp (in Path's folder) in Path's place by a rename
// that replaces the name itself. Raises EInOutError.
void ReplaceWithFile(const QString& Temp, const QString& Path);

// A file of Root written beside its place and put there whole when
// committed, under the rules above; dropped when not committed. A file it
// replaces keeps its permissions; a new one takes the process's default.
class TFileInside {
 public:
  TFileInside(const QString& Root, const QString& Path);
  ~TFileInside();
  TFileInside(const TFileInside&) = delete;
  TFileInside& operator=(const TFileInside&) = delete;

  // Checks the place and opens the new content for writing; raises EInOutError.
  void Open();
  QFile& Device() { return FTemp; }
  // Writes the content to disk and renames it into place; raises EInOutError.
  void Commit();

 private:
  QString FRoot;
  QString FPath;
  QString FTempName;
  QFile FTemp;
  bool FCommitted = false;
};
