#include "platform/core/safefiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/exceptions.h"

namespace fs = std::filesystem;

namespace {

fs::path PathOf(const QString& p) { return fs::path(QDir::cleanPath(QDir(p).absolutePath()).toStdU16String()); }

QString Native(const QString& p) { return QDir::toNativeSeparators(QDir::cleanPath(QDir(p).absolutePath())); }

// True when `inner` is `outer` or lies below it (both clean, absolute).
bool IsInside(const QString& inner, const QString& outer) {
  if (inner == outer) return true;
  const QString base = outer.endsWith(u'/') ? outer : outer + u'/';
  return inner.startsWith(base);
}

QString Canonical(const fs::path& p) {
  std::error_code ec;
  const fs::path real = fs::canonical(p, ec);
  return ec ? QString() : QString::fromStdU16String(real.u16string());
}

[[noreturn]] void RefuseFolder(const QString& Folder, const QString& Root) {
  throw EInOutError(QStringLiteral("Ο φάκελος %1 οδηγεί έξω από το φάκελο %2 και δεν γράφεται.").arg(Native(Folder), Native(Root)));
}

}  // namespace

void CheckFolderInside(const QString& Root, const QString& Folder) {
  const QString root = QDir::cleanPath(QDir(Root).absolutePath());
  const QString folder = QDir::cleanPath(QDir(Folder).absolutePath());
  if (!IsInside(folder, root)) RefuseFolder(Folder, Root);
  // The deepest part that is there (a dangling link is there too).
  QString existing = folder;
  std::error_code ec;
  while (!fs::exists(fs::symlink_status(PathOf(existing), ec))) {
    if (existing == root) return;  // the root is still to be made, and all below it
    existing = QFileInfo(existing).path();
  }
  const QString real = Canonical(PathOf(existing));
  const QString realRoot = Canonical(PathOf(root));
  if (real.isEmpty() || realRoot.isEmpty() || !IsInside(real, realRoot)) RefuseFolder(existing, Root);
  if (!QFileInfo(real).isDir()) throw EInOutError(QStringLiteral("Το %1 δεν είναι φάκελος.").arg(Native(existing)));
}

void CheckFileInside(const QString& Root, const QString& Path) {
  const QFileInfo info(QDir::cleanPath(QDir(Path).absolutePath()));
  CheckFolderInside(Root, info.path());
  if (!QFileInfo(info.path()).isDir())
    throw EInOutError(QStringLiteral("Ο φάκελος %1 δεν υπάρχει.").arg(Native(info.path())));
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(PathOf(info.filePath()), ec);
  if (fs::is_symlink(status))
    throw EInOutError(QStringLiteral("Στη θέση του αρχείου %1 υπάρχει σύνδεσμος (symbolic link): το αρχείο δεν "
                                     "γράφεται. Διαγράψτε το σύνδεσμο και ξαναπροσπαθήστε.")
                          .arg(Native(info.filePath())));
  if (fs::exists(status) && !fs::is_regular_file(status))
    throw EInOutError(
        QStringLiteral("Το %1 δεν είναι αρχείο και δεν αντικαθίσταται.").arg(Native(info.filePath())));
}

void ReplaceWithFile(const QString& Temp, const QString& Path) {
  std::error_code ec;
  fs::rename(PathOf(Temp), PathOf(Path), ec);
  if (ec)
    throw EInOutError(QStringLiteral("Σφάλμα εγγραφής του αρχείου %1 (%2).")
                          .arg(Native(Path), QString::fromLocal8Bit(ec.message().c_str())));
}

TFileInside::TFileInside(const QString& Root, const QString& Path)
    : FRoot(Root), FPath(QDir::cleanPath(QDir(Path).absolutePath())) {}

TFileInside::~TFileInside() {
  FTemp.close();
  if (!FCommitted && !FTempName.isEmpty()) QFile::remove(FTempName);
}

void TFileInside::Open() {
  CheckFileInside(FRoot, FPath);
  const QFileInfo info(FPath);
  // A name of its own beside the file, made here and now (never an existing
  // name or a link); the process's default permissions.
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    FTempName = info.path() + QStringLiteral("/.") + info.fileName() + u'.' +
                QString::number(QRandomGenerator::global()->generate(), 16);
    fd = ::open(QFile::encodeName(FTempName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    FTempName.clear();
    throw EInOutError(QStringLiteral("Σφάλμα εγγραφής του αρχείου %1 (%2).").arg(QDir::toNativeSeparators(FPath), why));
  }
  if (!FTemp.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw EInOutError(
        QStringLiteral("Σφάλμα εγγραφής του αρχείου %1 (%2).").arg(QDir::toNativeSeparators(FPath), FTemp.errorString()));
  }
}

void TFileInside::Commit() {
  auto fail = [this](const QString& why) {
    return EInOutError(QStringLiteral("Σφάλμα εγγραφής του αρχείου %1 (%2).").arg(QDir::toNativeSeparators(FPath), why));
  };
  if (!FTemp.isOpen()) throw fail(QStringLiteral("not open"));
  if (!FTemp.flush()) throw fail(FTemp.errorString());
  // A regular file it replaces keeps its permissions.
  struct stat old{};
  if (::lstat(QFile::encodeName(FPath).constData(), &old) == 0 && S_ISREG(old.st_mode))
    ::fchmod(FTemp.handle(), old.st_mode & 07777);
  if (::fsync(FTemp.handle()) != 0) throw fail(QString::fromLocal8Bit(std::strerror(errno)));
  FTemp.close();
  CheckFileInside(FRoot, FPath);
  ReplaceWithFile(FTempName, FPath);
  FCommitted = true;
}
