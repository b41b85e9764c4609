/*
 * Keeps a record file in a folder opened as TFolderInside. It holds a State, a Private value, the
 * folders made, and for each file its names with the size and SHA-256 of the new and any old
 * content. RecordText writes one key=value line per item with percent-encoded fields, closed by a
 * Sum line over all bytes before it. ParseRecord accepts a text only when that sum matches and
 * every line is known. ReadRecord opens the record without following links and sorts the outcome
 * into TRecordRead cases. LockRecord takes an exclusive flock on a separate lock file, and the
 * remaining functions check files and remove folders.
 */
#include "platform/update/updaterecord.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>

#include "platform/core/exceptions.h"
#include "platform/core/safefiles.h"

namespace updaterecord {

namespace {

// Percent-encoding leaves only unreserved characters, so '|', '=' and newlines inside a value
// cannot split a line or a field.
QByteArray Encoded(const QString& v) { return QUrl::toPercentEncoding(v); }
QString Decoded(const QByteArray& v) { return QUrl::fromPercentEncoding(v); }

QByteArray RecordText(const TRecord& r) {
  QByteArray t = "State=" + Encoded(r.State) + "\nPrivate=" + Encoded(r.Private) + '\n';
  for (const auto& [root, folder] : r.Made) t += "Made=" + Encoded(root) + '|' + Encoded(folder) + '\n';
  for (const TRecordFile& f : r.Files)
    t += "File=" + Encoded(f.Root) + '|' + Encoded(f.Folder) + '|' + Encoded(f.Name) + '|' + Encoded(f.New) + '|' +
         Encoded(f.Old) + '|' + QByteArray::number(f.Size) + '|' + f.Sha256.toHex() + '|' +
         (f.HadOld ? QByteArray::number(f.OldSize) + '|' + f.OldSha256.toHex() : QByteArray("|")) + '\n';
  // Sum is the hex SHA-256 of every byte above it, so a truncated or edited record fails
  // ParseRecord.
  return t + "Sum=" + QCryptographicHash::hash(t, QCryptographicHash::Sha256).toHex() + '\n';
}

// A size and a SHA-256 as the record writes them.
bool ParseDigest(const QByteArray& SizeText, const QByteArray& ShaText, qint64& Size, QByteArray& Sha256) {
  bool sized = false;
  Size = SizeText.toLongLong(&sized);
  Sha256 = QByteArray::fromHex(ShaText);
  // fromHex skips characters that are not hex digits, so the round trip through toHex catches text
  // such as "zz" and insists on exactly 64 digits.
  return sized && Size >= 0 && Sha256.size() == 32 && Sha256.toHex() == ShaText.toLower();
}

// The record in Text, when it reads whole: its sum right, every line known.
bool ParseRecord(const QByteArray& Text, TRecord& r) {
  const qsizetype sum = Text.lastIndexOf("Sum=");
  // The last "Sum=" must start a line, and the text must end with '\n', whose chop leaves only the
  // hex to compare.
  if (sum < 0 || (sum > 0 && Text[sum - 1] != '\n') || !Text.endsWith('\n')) return false;
  const QByteArray body = Text.left(sum);
  if (Text.mid(sum + 4).chopped(1) != QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()) return false;
  QList<QByteArray> lines = body.split('\n');
  lines.removeLast();  // after the last line's end
  bool state = false, privateFolder = false;
  for (const QByteArray& line : lines) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) return false;
    const QByteArray key = line.left(eq);
    const QList<QByteArray> v = line.mid(eq + 1).split('|');
    // State and Private may each appear once; a second one falls to the else branch and fails.
    // State must be one of the four listed words, while Made and File lines may repeat.
    if (key == "State" && !state && v.size() == 1) {
      r.State = Decoded(v[0]);
      state = QStringList{"download", "write", "move", "undo"}.contains(r.State);
      if (!state) return false;
    } else if (key == "Private" && !privateFolder && v.size() == 1) {
      r.Private = Decoded(v[0]);
      privateFolder = true;
    } else if (key == "Made" && v.size() == 2) {
      r.Made.append({Decoded(v[0]), Decoded(v[1])});
    } else if (key == "File" && v.size() == 9) {
      TRecordFile f;
      f.Root = Decoded(v[0]);
      f.Folder = Decoded(v[1]);
      f.Name = Decoded(v[2]);
      f.New = Decoded(v[3]);
      f.Old = Decoded(v[4]);
      if (!ParseDigest(v[5], v[6], f.Size, f.Sha256)) return false;
      f.HadOld = !v[7].isEmpty() || !v[8].isEmpty();
      if (f.HadOld && !ParseDigest(v[7], v[8], f.OldSize, f.OldSha256)) return false;
      r.Files.append(f);
    } else {
      return false;
    }
  }
  return state && privateFolder;
}

}  // namespace

void PutRecord(const TFolderInside& Folder, const TRecord& Record) {
  TFileInside file(Folder, kRecordName);
  file.Open();
  file.Write(RecordText(Record));
  file.Commit();
}

TRecordRead ReadRecord(const TFolderInside& Folder, TRecord& Record) {
  // With O_NOFOLLOW a symlink fails with ELOOP, reported as NotAFile; O_NONBLOCK keeps a FIFO from
  // blocking the open.
  const int fd = ::openat(Folder.Handle(), QFile::encodeName(kRecordName).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? TRecordRead::None : errno == ELOOP ? TRecordRead::NotAFile : TRecordRead::Damaged;
  struct stat st{};
  QFile file;
  TRecordRead read = TRecordRead::Read;
  if (::fstat(fd, &st) != 0) read = TRecordRead::Damaged;
  else if (!S_ISREG(st.st_mode)) read = TRecordRead::NotAFile;
  else if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) read = TRecordRead::NotOwn;
  else if (st.st_size > 16 * 1024 * 1024 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    read = TRecordRead::Damaged;
  // The descriptor is closed by hand only when QFile never took it over; after a successful open,
  // AutoCloseHandle closes it.
  if (read != TRecordRead::Read) {
    ::close(fd);
    return read;
  }
  const QByteArray text = file.readAll();
  return file.error() == QFileDevice::NoError && ParseRecord(text, Record) ? TRecordRead::Read : TRecordRead::Damaged;
}

// Between opening and locking, the lock file may have been removed or replaced, leaving the lock
// on a file no longer under that name. The device and inode check sees this and retries, up to 16
// times. The returned descriptor holds the lock as long as it stays open. When flock fails, its
// errno is kept, and EWOULDBLOCK means another process holds the lock.
int LockRecord(const TFolderInside& Folder) {
  const QByteArray name = QFile::encodeName(kRecordLockName);
  for (int tries = 0; tries < 16; ++tries) {
    struct stat held{};
    const int fd = OpenLockFile(Folder, kRecordLockName, &held);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      ::close(fd);
      errno = code;
      return -1;
    }
    struct stat named{};
    if (::fstatat(Folder.Handle(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      return fd;
    ::close(fd);
  }
  errno = EWOULDBLOCK;
  return -1;
}

bool FileDigest(const TFolderInside& Folder, const QString& Name, qint64& Size, QByteArray& Sha256,
                qint64 OnlyOfSize) {
  const int fd =
      ::openat(Folder.Handle(), QFile::encodeName(Name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  auto refuse = [fd](int code) {
    ::close(fd);
    errno = code;
    return false;
  };
  struct stat st{};
  if (::fstat(fd, &st) != 0) return refuse(errno);
  if (!S_ISREG(st.st_mode)) return refuse(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  // A size other than OnlyOfSize returns false with errno 0, so callers can tell a different file
  // from a failed read.
  if (OnlyOfSize >= 0 && st.st_size != OnlyOfSize) return refuse(0);
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return refuse(EIO);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file) || file.error() != QFileDevice::NoError) {
    errno = EIO;
    return false;
  }
  // What was read, should the file change meanwhile.
  Size = file.pos();
  Sha256 = hash.result();
  errno = 0;
  // The size read is checked again, since the file may change between fstat and the end of
  // reading.
  return OnlyOfSize < 0 || Size == OnlyOfSize;
}

bool IsInsideFolder(const QString& Inner, const QString& Outer) {
  // The appended slash keeps "/ab" from counting as inside "/a", while "/a" and "/a/b" both count.
  return Inner == Outer || Inner.startsWith(Outer.endsWith(u'/') ? Outer : Outer + u'/');
}

void RemoveMadeFolders(QList<QPair<QString, QString>> Made) {
  // Longest paths first, so "/r/a/b" is removed before "/r/a"; Made is taken by value, so sorting
  // touches only the copy.
  std::sort(Made.begin(), Made.end(), [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  for (const auto& [root, folder] : Made) {
    // A root listed as made is never removed.
    if (folder == root) continue;
    try {
      // Only a folder of this user's: one another made there since is his.
      const QFileInfo info(folder);
      // The parent is opened beneath the root, and the entry is checked without following links.
      const TFolderInside holder(root, info.path());
      struct stat st{};
      if (::fstatat(holder.Handle(), QFile::encodeName(info.fileName()).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
        holder.RemoveFolder(info.fileName());
    } catch (const EInOutError&) {
    }
  }
}

}  // namespace updaterecord
