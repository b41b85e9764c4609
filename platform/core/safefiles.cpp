/*
 * Writes files and folders under a root folder without following links below it. Walk first checks
 * by cleaned path that the folder lies inside the root, then opens the root and each folder from
 * its parent's handle with O_NOFOLLOW. TFolderInside keeps such a handle for name checks, renames
 * and removals. TFileInside writes into a fresh side name there; Finish sets mode and time, syncs
 * and closes it, and Commit renames it to the target name. The order is Open, Write, then Commit
 * or Release; the destructor removes an uncommitted side file.
 */
#include "platform/core/safefiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/exceptions.h"
#include "platform/core/systemerrors.h"

namespace fs = std::filesystem;

namespace {

// Cleaning is textual, so '/r/a/../b' becomes '/r/b' without looking at the disk.
QString Clean(const QString& p) { return QDir::cleanPath(QDir(p).absolutePath()); }

QString Native(const QString& p) { return QDir::toNativeSeparators(Clean(p)); }

QByteArray Encoded(const QString& name) { return QFile::encodeName(name); }

// True when `inner` is `outer` or lies below it (both clean, absolute).
bool IsInside(const QString& inner, const QString& outer) {
  if (inner == outer) return true;
  // The trailing slash keeps a sibling out: '/data/rootx' starts with '/data/root' but not with
  // '/data/root/'.
  const QString base = outer.endsWith(u'/') ? outer : outer + u'/';
  return inner.startsWith(base);
}

QString Canonical(const QString& p) {
  std::error_code ec;
  const fs::path real = fs::canonical(fs::path(p.toStdU16String()), ec);
  return ec ? QString() : QString::fromStdU16String(real.u16string());
}

[[noreturn]] void RefuseFolder(const QString& Folder, const QString& Root) {
  throw EInOutError(QStringLiteral("Ο φάκελος %1 οδηγεί έξω από το φάκελο %2 και δεν γράφεται.").arg(Native(Folder), Native(Root)));
}

// A link where a folder should be: refused wherever it leads; the message
// says when it leads out.
[[noreturn]] void RefuseFolderLink(const QString& Folder, const QString& Root) {
  const QString real = Canonical(Folder);
  const QString realRoot = Canonical(Root);
  if (real.isEmpty() || realRoot.isEmpty() || !IsInside(real, realRoot)) RefuseFolder(Folder, Root);
  throw EInOutError(QStringLiteral("Ο φάκελος %1 είναι σύνδεσμος (symbolic link) και δεν γράφεται.").arg(Native(Folder)));
}

[[noreturn]] void NotAFolder(const QString& Folder) {
  throw EInOutError(QStringLiteral("Το %1 δεν είναι φάκελος.").arg(Native(Folder)));
}

[[noreturn]] void FolderError(const QString& Folder, int Code) {
  throw EInOutError(QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του φακέλου %1 (%2).").arg(Native(Folder), SystemErrorText(Code)));
}

// Check stops quietly at the first missing folder, Open throws on it, Create makes it.
enum class TWalk { Check, Open, Create };

// Opens Root, then each folder below it from its parent's handle. Returns
// the folder's handle, or -1 in Check mode when a part is still to be made.
int Walk(const QString& Root, const QString& Folder, TWalk Mode, QStringList* Created) {
  const QString root = Clean(Root);
  const QString folder = Clean(Folder);
  // Checked on the cleaned text before anything is opened, so a Folder such as Root + '/../x' is
  // refused outright.
  if (!IsInside(folder, root)) RefuseFolder(Folder, Root);
  // Only the root is opened by path; each part below is opened relative to its parent's handle.
  int fd = ::open(Encoded(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (Mode == TWalk::Check) return -1;  // the root is still to be made, and all below it
    if (Mode == TWalk::Open) throw EInOutError(QStringLiteral("Ο φάκελος %1 δεν υπάρχει.").arg(Native(root)));
    // The root is the folder its settings name: made as named.
    QStringList missing;
    // Collects the missing folders from the root upward, outermost first: root /a/b/c with only /a
    // present gives /a/b, /a/b/c. It stops at anything existing, a dangling link, or the top.
    for (QString f = root; !QFileInfo::exists(f) && !QFileInfo(f).isSymLink(); f = QFileInfo(f).path()) {
      missing.prepend(f);
      if (QFileInfo(f).path() == f) break;
    }
    // On failure errno is the one MakeFolderPath left, possibly ENOTDIR.
    if (!MakeFolderPath(root)) FolderError(root, errno);
    if (Created) *Created += missing;
    fd = ::open(Encoded(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) {
    if (errno == ENOTDIR) NotAFolder(root);
    FolderError(root, errno);
  }
  // The rest of folder after root, split by slash: root '/r' and folder '/r/x/y' give x and y.
  const QStringList parts = folder == root ? QStringList() : folder.mid(root.size() + (root.endsWith(u'/') ? 0 : 1)).split(u'/');
  QString path = root;
  for (const QString& part : parts) {
    path = path.endsWith(u'/') ? path + part : path + u'/' + part;
    const QByteArray name = Encoded(part);
    bool made = false;
    // At most two passes per part: open, and after making the folder, open once more.
    for (;;) {
      // O_NOFOLLOW makes a link at this name fail here instead of being entered; the fstatat below
      // then says what it was.
      const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next >= 0) {
        ::close(fd);
        fd = next;
        break;
      }
      const int code = errno;
      struct stat st{};
      if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        ::close(fd);
        if (S_ISLNK(st.st_mode)) RefuseFolderLink(path, Root);
        if (!S_ISDIR(st.st_mode)) NotAFolder(path);
        FolderError(path, code);
      }
      // errno here comes from fstatat; only ENOENT means the name is really missing and may be
      // made.
      if (errno != ENOENT) {
        const int why = errno;
        ::close(fd);
        FolderError(path, why);
      }
      if (Mode == TWalk::Check) {
        ::close(fd);
        return -1;  // the rest may still be made
      }
      if (Mode == TWalk::Open || made) {
        ::close(fd);
        throw EInOutError(QStringLiteral("Ο φάκελος %1 δεν υπάρχει.").arg(Native(path)));
      }
      // EEXIST means another process made it meanwhile; the next pass opens it like any other.
      // Created gets only folders this call made.
      if (::mkdirat(fd, name.constData(), kDefaultFolderMode) == 0) {
        if (Created) Created->append(path);
      } else if (errno != EEXIST) {
        const int why = errno;
        ::close(fd);
        throw EInOutError(QStringLiteral("Δεν δημιουργήθηκε ο φάκελος %1 (%2).").arg(Native(path), SystemErrorText(why)));
      }
      made = true;
    }
  }
  return fd;
}

}  // namespace

mode_t ProcessUmask() {
  // Read from the kernel's account of the process: umask() itself would
  // change it for a moment under the other threads.
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    // A line such as 'Umask: 0022' gives ' 0022' after mid(6), trimmed and read as octal 022.
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (!line.startsWith("Umask:")) continue;
      bool ok = false;
      const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
      if (ok) return mode_t(mask) & 0777;
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask & 0777;
}

// Keeps only permission bits, applies the umask and always drops others-write: 0666 under umask 0
// gives 0664, 0777 under umask 022 gives 0755.
mode_t SafeFileMode(mode_t Mode) { return Mode & 0777 & ~ProcessUmask() & ~mode_t(S_IWOTH); }

mode_t SafeFolderMode(mode_t Mode) { return Mode & kDefaultFolderMode & ~ProcessUmask(); }

// mkdir also gives EEXIST for a file at the name, so the final stat decides, setting ENOTDIR when
// the path is not a folder.
bool MakeFolderPath(const QString& Path) {
  const QString path = Clean(Path);
  QString made;
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
    made += u'/' + part;
    if (::mkdir(Encoded(made).constData(), kDefaultFolderMode) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  if (::stat(Encoded(path).constData(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// The ELF magic or a '#!' line; both fit in the four bytes Write keeps in FHead.
bool LooksLikeProgram(const QByteArray& Head) { return Head.startsWith("\x7F" "ELF") || Head.startsWith("#!"); }

// Trims name one character at a time until the encoded result fits 255 bytes; a high surrogate
// left at the end goes too, so no pair is split.
QString SideName(const QString& Name, const QString& Tag) {
  constexpr qsizetype kNameMax = 255;
  const QString tail = Tag + QString::number(QRandomGenerator::global()->generate(), 16);
  QString name = Name;
  while (!name.isEmpty() && Encoded(u'.' + name + tail).size() > kNameMax) {
    name.chop(1);
    if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
  }
  return u'.' + name + tail;
}

// Falls back to reading an existing file on EACCES or EROFS. O_NONBLOCK keeps a FIFO from blocking
// the open; anything not a regular file is closed and reported as ELOOP.
int OpenLockFile(const TFolderInside& Folder, const QString& Name, struct stat* St) {
  const QByteArray name = Encoded(Name);
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::openat(Folder.Handle(), name.constData(), O_RDWR | O_CREAT | flags, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::openat(Folder.Handle(), name.constData(), O_RDONLY | flags);
  if (fd < 0) return -1;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ELOOP;
    return -1;
  }
  if (St) *St = st;
  return fd;
}

// Appends one UTF-8 line with a newline; a file that cannot be opened, or is not regular, gets
// nothing and no error is raised.
void AppendLogLine(const QString& FileName, const QString& Line) {
  const int fd = ::open(Encoded(FileName).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        0644);
  if (fd < 0) return;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const QByteArray text = (Line + u'\n').toUtf8();
    if (::write(fd, text.constData(), size_t(text.size())) < 0) {
      // A line the log cannot take is dropped.
    }
  }
  ::close(fd);
}

mode_t ModeOfPermissions(QFileDevice::Permissions p) {
  mode_t m = 0;
  if (p & (QFileDevice::ReadOwner | QFileDevice::ReadUser)) m |= S_IRUSR;
  if (p & (QFileDevice::WriteOwner | QFileDevice::WriteUser)) m |= S_IWUSR;
  if (p & (QFileDevice::ExeOwner | QFileDevice::ExeUser)) m |= S_IXUSR;
  if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
  if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
  if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
  if (p & QFileDevice::ReadOther) m |= S_IROTH;
  if (p & QFileDevice::WriteOther) m |= S_IWOTH;
  if (p & QFileDevice::ExeOther) m |= S_IXOTH;
  return m;
}

void CheckFolderInside(const QString& Root, const QString& Folder) {
  const int fd = Walk(Root, Folder, TWalk::Check, nullptr);
  if (fd >= 0) ::close(fd);
}

void CheckFileInside(const QString& Root, const QString& Path) {
  const QFileInfo info(Clean(Path));
  const int fd = Walk(Root, info.path(), TWalk::Check, nullptr);
  if (fd < 0) throw EInOutError(QStringLiteral("Ο φάκελος %1 δεν υπάρχει.").arg(Native(info.path())));
  ::close(fd);
  TFolderInside(Root, info.path()).CheckName(info.fileName());
}

TFolderInside::TFolderInside(const QString& Root, const QString& Folder, bool Create, QStringList* Created)
    : FPath(Clean(Folder)) {
  // Open and Create modes return a handle or throw, so a constructed object always holds an open
  // folder.
  FHandle = Walk(Root, Folder, Create ? TWalk::Create : TWalk::Open, Created);
}

TFolderInside::~TFolderInside() {
  if (FHandle >= 0) ::close(FHandle);
}

QString TFolderInside::FilePath(const QString& Name) const { return FPath + u'/' + Name; }

// Returns false for a missing name, true with the mode bits for a regular file, and throws for
// anything else.
bool TFolderInside::CheckName(const QString& Name, mode_t* Mode) const {
  struct stat st{};
  if (::fstatat(FHandle, Encoded(Name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η πρόσβαση στο αρχείο %1 (%2).")
                          .arg(Native(FilePath(Name)), SystemErrorText(errno)));
  }
  if (S_ISLNK(st.st_mode))
    throw EInOutError(QStringLiteral("Στη θέση του αρχείου %1 υπάρχει σύνδεσμος (symbolic link): το αρχείο δεν "
                                     "γράφεται. Διαγράψτε το σύνδεσμο και ξαναπροσπαθήστε.")
                          .arg(Native(FilePath(Name))));
  if (!S_ISREG(st.st_mode))
    throw EInOutError(QStringLiteral("Το %1 δεν είναι αρχείο και δεν αντικαθίσταται.").arg(Native(FilePath(Name))));
  if (Mode) *Mode = st.st_mode & 07777;
  return true;
}

// Both names are relative to the same folder; false comes with errno set. Without NoReplace an
// existing To is replaced in one step.
bool RenameWithin(int Folder, const QString& From, const QString& To, bool NoReplace) {
  const QByteArray from = Encoded(From), to = Encoded(To);
  if (NoReplace) {
    if (::renameat2(Folder, from.constData(), Folder, to.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: the name is checked just before.
    struct stat st{};
    if (::fstatat(Folder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return false;
    }
  }
  return ::renameat(Folder, from.constData(), Folder, to.constData()) == 0;
}

bool TFolderInside::Rename(const QString& From, const QString& To, bool NoReplace) const {
  return RenameWithin(FHandle, From, To, NoReplace);
}

bool TFolderInside::Remove(const QString& Name) const { return ::unlinkat(FHandle, Encoded(Name).constData(), 0) == 0; }

bool TFolderInside::RemoveFolder(const QString& Name) const {
  return ::unlinkat(FHandle, Encoded(Name).constData(), AT_REMOVEDIR) == 0;
}

void TFolderInside::Sync() const { ::fsync(FHandle); }

TFileInside::TFileInside(const QString& Root, const QString& Path) : FRoot(Root), FPath(Clean(Path)) {
  FName = QFileInfo(FPath).fileName();
}

// Folder is borrowed and must outlive this object.
TFileInside::TFileInside(const TFolderInside& Folder, const QString& Name)
    : FFolder(&Folder), FPath(Folder.FilePath(Name)), FName(Name) {}

TFileInside::~TFileInside() {
  if (FHandle >= 0) ::close(FHandle);
  // An unfinished or failed write leaves no side file behind; Commit and Release set FCommitted to
  // keep it.
  if (!FCommitted && !FTempName.isEmpty() && FFolder) FFolder->Remove(FTempName);
}

void TFileInside::Fail(int Code) const {
  throw EInOutError(QStringLiteral("Σφάλμα εγγραφής του αρχείου %1 (%2).").arg(QDir::toNativeSeparators(FPath), SystemErrorText(Code)));
}

void TFileInside::Open(const QString& TempName) {
  if (!FFolder) {
    const QString folder = QFileInfo(FPath).path();
    const int fd = Walk(FRoot, folder, TWalk::Check, nullptr);
    if (fd < 0) throw EInOutError(QStringLiteral("Ο φάκελος %1 δεν υπάρχει.").arg(Native(folder)));
    ::close(fd);
    FOwnFolder = std::make_unique<TFolderInside>(FRoot, folder);
    FFolder = FOwnFolder.get();
  }
  FFolder->CheckName(FName);
  // A name of its own beside the file, made here and now inside the folder's
  // handle (never an existing name or a link); read by no one else until its
  // mode is set.
  for (int attempt = 0; FHandle < 0 && attempt < 100; ++attempt) {
    FTempName = TempName.isEmpty() ? SideName(FName) : TempName;
    FHandle = ::openat(FFolder->Handle(), Encoded(FTempName).constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a clash of a random name is retried, up to 100 times; a given TempName gets one try.
    if (FHandle < 0 && (errno != EEXIST || !TempName.isEmpty())) break;
  }
  if (FHandle < 0) {
    const int code = errno;
    // Cleared so the destructor does not remove a name this object never made.
    FTempName.clear();
    Fail(code);
  }
}

// Loops over short writes and retries on EINTR; a write of zero bytes is taken as a full disk.
void TFileInside::Write(const char* Data, qint64 Size) {
  if (FHandle < 0) Fail(EBADF);
  while (Size > 0) {
    const ssize_t n = ::write(FHandle, Data, size_t(Size));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (n == 0) Fail(ENOSPC);
    // The first four bytes are gathered across calls: Write('#') then Write('!/bin/sh') leaves
    // '#!/b'.
    if (FHead.size() < 4) FHead += QByteArray(Data, qMin<qsizetype>(n, 4 - FHead.size()));
    Data += n;
    Size -= n;
  }
}

void TFileInside::SetPermissions(QFileDevice::Permissions Permissions) {
  FHasMode = true;
  FMode = ModeOfPermissions(Permissions);
}

void TFileInside::SetMode(mode_t Mode) {
  FHasMode = true;
  FMode = Mode & 07777;
}

void TFileInside::SetModified(const QDateTime& Time) { FModified = Time; }

void TFileInside::Finish() {
  if (FFinished) return;
  if (FHandle < 0) Fail(EBADF);
  // Mode and date on the open file: nothing is looked up by name again.
  mode_t mode = LooksLikeProgram(FHead) ? kDefaultProgramMode : kDefaultFileMode;
  if (FHasMode) mode = FMode;
  mode = SafeFileMode(mode);
  // With FKeepOwnMode and no explicit mode, an existing regular file owned by this user passes on
  // its bits minus others-write, unmasked: a 0755 target stays 0755 under umask 077.
  if (FKeepOwnMode && !FHasMode) {
    struct stat st{};
    if (::fstatat(FFolder->Handle(), Encoded(FName).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      mode = st.st_mode & 0777 & ~mode_t(S_IWOTH);
  }
  if (::fchmod(FHandle, mode) != 0) Fail(errno);
  if (FModified.isValid()) {
    const qint64 ms = FModified.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    // Floor division for times before 1970: ms = -1500 gives -2 seconds plus 500000000
    // nanoseconds; the access time is left as it is.
    times[1].tv_sec = time_t(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    times[1].tv_nsec = long(((ms % 1000) + 1000) % 1000) * 1000000L;
    if (::futimens(FHandle, times) != 0) Fail(errno);
  }
  if (::fsync(FHandle) != 0) Fail(errno);
  // Marked closed before close so a failing close is not repeated by the destructor.
  const int handle = FHandle;
  FHandle = -1;
  if (::close(handle) != 0) Fail(errno);
  FFinished = true;
}

void TFileInside::Commit() {
  Finish();
  // A link slipped in at the name meanwhile is refused; one slipped in after
  // this check is replaced by the rename, never followed.
  FFolder->CheckName(FName);
  // A failed rename leaves FCommitted false, so the destructor removes the side file.
  if (!FFolder->Rename(FTempName, FName)) Fail(errno);
  FCommitted = true;
  FFolder->Sync();
}

void TFileInside::Release() {
  Finish();
  // The finished data stays under FTempName, which the destructor now leaves in place.
  FCommitted = true;
}
