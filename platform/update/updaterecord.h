#pragma once
// The record of a web update in progress, kept beside the installation
// (WUPDATE.RUN in the record folder) from the moment its downloads begin
// until it has ended, shared by the update that writes it (webupdate.cpp)
// and the recovery that acts on it after a cut (updaterecovery.cpp):
//
//   State=download|write|move|undo
//   Private=<the downloads' folder>
//   Made=<root>|<folder>              a folder the update may have made
//   File=<root>|<folder>|<name>|<new>|<old>|<size>|<sha256>|<oldsize>|<oldsha256>
//                                      <new>: the new file beside <name>;
//                                      <old>: the name the old file takes;
//                                      <size>, <sha256>: the new file's;
//                                      <oldsize>, <oldsha256>: the file at
//                                      <name> when the update began, both
//                                      empty when there was none
//   Sum=<the SHA-256 of the lines above>
//
// each value percent-encoded. "write": new files are being written beside
// their places, nothing else changed; "move": every new file is whole
// beside its place and the old ones are being moved aside; "undo": a failed
// update put back all but the files named, which are still to go back. A
// record that does not read whole, its sum right, is never acted on: it
// stays, and the user is told.
//
// The update that writes the record holds the lock of kRecordLockName
// beside it until it removes the record; a record whose lock is held is
// another running update's own, never cut off.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TFolderInside;

namespace updaterecord {

inline const QString kRecordName = QStringLiteral("WUPDATE.RUN");
inline const QString kRecordLockName = QStringLiteral("WUPDATE.RUN.lock");

struct TRecordFile {
  QString Root, Folder, Name, New, Old;
  qint64 Size = 0;
  QByteArray Sha256;  // the new content's, from the list
  // The file at Name before anything was moved: the only one the recovery
  // may move aside as the old file.
  bool HadOld = false;
  qint64 OldSize = 0;
  QByteArray OldSha256;
};

struct TRecord {
  QString State;
  QString Private;
  QList<QPair<QString, QString>> Made;
  QList<TRecordFile> Files;
};

// Writes the record in Folder, whole or not at all; raises EInOutError.
void PutRecord(const TFolderInside& Folder, const TRecord& Record);

// What the record at its place in a folder is, read.
enum class TRecordRead { None, Read, NotAFile, NotOwn, Damaged };
// Reads the record in Folder: only a regular file of this user's that no
// one else may write, and only whole.
TRecordRead ReadRecord(const TFolderInside& Folder, TRecord& Record);

// Takes the lock of the record in Folder at once: the open lock file, or -1
// with errno set (EWOULDBLOCK while another holds it). A lock file removed
// meanwhile by the update that held it is locked anew under its name.
int LockRecord(const TFolderInside& Folder);

// The size and SHA-256 of the regular file Name of Folder, read through a
// handle that never follows a link at its name. False with errno set when
// nothing is there (ENOENT), it is not a regular file, or it does not read
// whole; also (errno 0) when OnlyOfSize is given and the size differs, the
// content then left unread.
bool FileDigest(const TFolderInside& Folder, const QString& Name, qint64& Size, QByteArray& Sha256,
                qint64 OnlyOfSize = -1);

bool IsInsideFolder(const QString& Inner, const QString& Outer);
// Removes the folders an update made, innermost first, those left empty.
void RemoveMadeFolders(QList<QPair<QString, QString>> Made);

}  // namespace updaterecord
