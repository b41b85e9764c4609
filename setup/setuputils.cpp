#include "setup/setuputils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/safefiles.h"
#include "platform/core/systemerrors.h"
#include "resources/glyphs.h"
#include "setup/package.h"

void SetFileDateByName(const QString& FileName, qint32 FileDate) {
  const QDateTime time = DateTimeOfDos(FileDate);
  if (time.isValid()) SetFileModified(FileName, time);
}

bool SetFileModified(const QString& FileName, const QDateTime& Time) {
  QFile f(FileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly)) return false;
  return f.setFileTime(Time, QFileDevice::FileModificationTime);
}

bool CopyOneFile(const QString& SourceName, const QString& TargetName, const QString& SourceDir,
                 bool ClearReadOnly, const QString& TargetDir, QString* ErrorText, const QString& Root) {
  const QString source = QDir(SourceDir).filePath(SourceName);
  const QString target = QDir(TargetDir).filePath(TargetName);
  auto fail = [ErrorText](const QString& reason) {
    if (ErrorText) *ErrorText = reason;
    return false;
  };
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return fail(in.errorString());
  // Written beside the target and renamed into place: a failed copy leaves
  // the old target as it was, and a link at its name or on the way to its
  // folder is refused. Its date and permissions go on the open copy.
  TFileInside file(Root.isEmpty() ? TargetDir : Root, target);
  try {
    file.Open();
    char buffer[64000];
    for (;;) {
      const qint64 n = in.read(buffer, sizeof buffer);
      if (n < 0) return fail(in.errorString());
      if (n == 0) break;
      file.Write(buffer, n);
    }
    QFileDevice::Permissions perms = in.permissions();
    if (ClearReadOnly) perms |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    file.SetPermissions(perms);
    file.SetModified(QFileInfo(source).lastModified());
    file.Commit();
  } catch (const EInOutError& e) {
    return fail(e.Message());
  }
  return true;
}

void CopyFileIfNewer(const QString& SourceName, const QString& TargetName, const QString& SourceDir,
                     bool NewerOnly, bool ClearReadOnly, const QString& TargetDir, const QString& Root) {
  if (NewerOnly) {
    const QFileInfo target(QDir(TargetDir).filePath(TargetName));
    if (target.exists() && target.lastModified() >= QFileInfo(QDir(SourceDir).filePath(SourceName)).lastModified())
      return;
  }
  QString reason;
  if (!CopyOneFile(SourceName, TargetName, SourceDir, ClearReadOnly, TargetDir, &reason, Root))
    throw EInOutError(QStringLiteral("Σφάλμα αντιγραφής του αρχείου %s%s(%s)."),
                      {SourceName, QStringLiteral("\r\n"), reason});
}

void CopyFilesByMask(const QString& Mask, const QString& SourceDir, const QString& TargetDir, bool NewerOnly,
                     bool ClearReadOnly) {
  MakeFolderPath(TargetDir);
  const QStringList names =
      QDir(SourceDir).entryList({Mask}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) CopyFileIfNewer(name, name, SourceDir, NewerOnly, ClearReadOnly, TargetDir);
}

bool RunAndWait(const QString& Program, const QStringList& Arguments, int* LastError) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(Program, Arguments, QIODevice::NotOpen);
  const bool ended = process.waitForStarted(-1) && process.waitForFinished(-1);
  if (!ended || process.exitStatus() != QProcess::NormalExit) {
    if (LastError) *LastError = -1;
    return false;
  }
  if (process.exitCode() == 0) return true;
  if (LastError) *LastError = process.exitCode() + 8192;
  return false;
}

// The client datasets are part of the storage layer linked into the main
// program: there is no library to register on this platform.
void RegisterMidas() {}

QString ProgramsFolder() { return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation); }

QString QuoteExecArgument(const QString& Argument) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  QString arg = Argument;
  arg.replace(u'%', QLatin1String("%%"));
  bool quote = arg.isEmpty();
  for (QChar c : arg) quote = quote || reserved.contains(c);
  if (!quote) return arg;
  QString out = QStringLiteral("\"");
  for (QChar c : arg) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += u'\\';
    out += c;
  }
  return out + u'"';
}

namespace {

// A value of a desktop entry line: backslashes, line breaks, tabs and a
// leading blank escaped.
QString EntryValue(const QString& value) {
  QString out;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == u'\\') out += QLatin1String("\\\\");
    else if (c == u'\n') out += QLatin1String("\\n");
    else if (c == u'\t') out += QLatin1String("\\t");
    else if (c == u'\r') out += QLatin1String("\\r");
    else if (c == u' ' && i == 0) out += QLatin1String("\\s");
    else out += c;
  }
  return out;
}

void WriteEntry(const QString& path, const QByteArray& text) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η δημιουργία του εικονιδίου %s (%s)."), {path, f.errorString()});
  // Desktops start an entry from the desktop only when it is executable.
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// The menu subfolder named by the user, kept inside the menu folder
// ('\' read as a separator, as the old folder names were written).
QString MenuSubFolder(const QString& programs, const QString& folder) {
  QString rel = folder;
  rel.replace(u'\\', u'/');
  const QString dir = QDir::cleanPath(programs + u'/' + rel);
  if (rel.startsWith(u'/') || !(dir + u'/').startsWith(QDir::cleanPath(programs) + u'/'))
    throw EInvalidArgument(QStringLiteral("Ο φάκελος \"%s\" δεν μπορεί να χρησιμοποιηθεί για τα εικονίδια της εφαρμογής."),
                           {folder});
  return dir;
}

QString XmlText(const QString& text) { return text.toHtmlEscaped(); }

// A file of the user's menus, written whole.
void WriteMenuFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η δημιουργία του φακέλου εικονιδίων %s (%s)."), {path, f.errorString()});
}

// The program's icon in the user's icon theme, at the sizes desktops ask for.
void InstallProgramIcon() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString folder = QStringLiteral("%1/icons/hicolor/%2x%2/apps").arg(data).arg(size);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(ProgramIconName + QStringLiteral(".png"));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !ProgramIconGlyph(size).save(&f, "PNG") || !f.commit())
      throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του εικονιδίου %s (%s)."), {path, f.errorString()});
  }
}

// The menu folder as a submenu, the way desktop menus read one: a directory
// entry for each level and a menu file merged into the applications menu
// that puts the entries there (and takes them out of the Office menu their
// category would put them in too).
void InstallMenuFolder(const QString& programs, const QString& folder, const QStringList& entryIds) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (data.isEmpty() || config.isEmpty()) return;
  const QStringList levels = QDir(programs).relativeFilePath(folder).split(u'/', Qt::SkipEmptyParts);
  if (levels.isEmpty()) return;
  QString menu = QStringLiteral(
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
      "<Menu>\n  <Name>Applications</Name>\n");
  QString indent = QStringLiteral("  ");
  QStringList chain;
  for (qsizetype i = 0; i < levels.size(); ++i) {
    chain << levels[i];
    const QString directory = chain.join(u'-') + QStringLiteral(".directory");
    QString entry = QStringLiteral("[Desktop Entry]\nType=Directory\nVersion=1.0\n");
    entry += QStringLiteral("Name=") + EntryValue(levels[i]) + u'\n';
    entry += QStringLiteral("Icon=") + (i + 1 == levels.size() ? ProgramIconName : QStringLiteral("folder")) + u'\n';
    WriteMenuFile(QDir(data).filePath(QStringLiteral("desktop-directories/") + directory), entry.toUtf8());
    menu += indent + QStringLiteral("<Menu>\n");
    indent += QStringLiteral("  ");
    menu += indent + QStringLiteral("<Name>%1</Name>\n").arg(XmlText(levels[i]));
    menu += indent + QStringLiteral("<Directory>%1</Directory>\n").arg(XmlText(directory));
  }
  menu += indent + QStringLiteral("<Include>\n");
  for (const QString& id : entryIds) menu += indent + QStringLiteral("  <Filename>%1</Filename>\n").arg(XmlText(id));
  menu += indent + QStringLiteral("</Include>\n");
  for (qsizetype i = levels.size(); i > 0; --i) {
    indent.chop(2);
    menu += indent + QStringLiteral("</Menu>\n");
  }
  menu += QStringLiteral("  <Menu>\n    <Name>Office</Name>\n    <Exclude>\n");
  for (const QString& id : entryIds) menu += QStringLiteral("      <Filename>%1</Filename>\n").arg(XmlText(id));
  menu += QStringLiteral("    </Exclude>\n  </Menu>\n</Menu>\n");
  WriteMenuFile(QDir(config).filePath(QStringLiteral("menus/applications-merged/") + chain.join(u'-') +
                                      QStringLiteral(".menu")),
                menu.toUtf8());
}

}  // namespace

void CreateShellLink(const QString& Target, const QString& WorkingDir, const QStringList& Arguments, bool Desktop,
                     const QString& Folder, const QString& LinkName, const QString& Categories) {
  const QString programs = ProgramsFolder();
  if (programs.isEmpty())
    throw EInOutError(QStringLiteral("Δεν βρέθηκε ο φάκελος των εφαρμογών του χρήστη."));
  QStringList exec{QuoteExecArgument(Target)};
  for (const QString& a : Arguments) exec << QuoteExecArgument(a);
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
  text += QStringLiteral("Name=") + EntryValue(LinkName) + u'\n';
  text += QStringLiteral("Exec=") + EntryValue(exec.join(u' ')) + u'\n';
  if (!WorkingDir.isEmpty()) text += QStringLiteral("Path=") + EntryValue(WorkingDir) + u'\n';
  text += QStringLiteral("Icon=") + ProgramIconName + u'\n';
  if (!Categories.isEmpty()) text += QStringLiteral("Categories=") + EntryValue(Categories) + u'\n';
  text += QStringLiteral("Terminal=false\n");
  const QByteArray bytes = text.toUtf8();
  const QString file = LinkName + QStringLiteral(".desktop");
  const QString dir = MenuSubFolder(programs, Folder);
  QDir().mkpath(dir);
  WriteEntry(QDir(dir).filePath(file), bytes);
  if (Desktop) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty()) throw EInOutError(QStringLiteral("Δεν βρέθηκε η επιφάνεια εργασίας του χρήστη."));
    QDir().mkpath(desktop);
    WriteEntry(QDir(desktop).filePath(file), bytes);
  }
}

void CreateShortcuts(const QString& ProgramDir, const QString& ExeName, const QString& ProductName,
                     const QString& MenuFolder, bool DesktopLink) {
  const QString programs = ProgramsFolder();
  if (programs.isEmpty()) return;
  QDir().mkpath(QDir(programs).filePath(QStringLiteral("Nordaxel")));
  const QString dir = QDir::cleanPath(ProgramDir);
  const QDir program(dir);
  InstallProgramIcon();
  CreateShellLink(program.filePath(ExeName), dir, {}, DesktopLink, MenuFolder, ProductName,
                  QStringLiteral("Office;Science;Engineering;"));
  // Documents open in the desktop's program for their kind.
  const QString opener = QStringLiteral("xdg-open");
  CreateShellLink(opener, dir, {program.filePath(HelpFileName)}, false, MenuFolder, HelpFileName,
                  QStringLiteral("Office;"));
  CreateShellLink(opener, dir, {program.filePath(ManualFileName)}, false, MenuFolder, ManualFileName,
                  QStringLiteral("Office;"));
  // The desktop-file ids of the entries: their path in the menu folder, '/' as '-'.
  const QString folder = MenuSubFolder(programs, MenuFolder);
  QStringList ids;
  for (const QString& name : {ProductName, HelpFileName, ManualFileName})
    ids << QDir(programs).relativeFilePath(QDir(folder).filePath(name + QStringLiteral(".desktop"))).replace(u'/', u'-');
  InstallMenuFolder(programs, folder, ids);
}

namespace {

// How deep below the data folder the backup goes: the program makes no
// tree deeper than a few levels, and a folder below this is left out, and said.
constexpr int kMaxBackupDepth = 64;

// Why an entry of the data folder is not copied into its backup.
QString NotCopiedBecause(mode_t Mode) {
  if (S_ISLNK(Mode)) return QStringLiteral("είναι σύνδεσμος (symbolic link)");
  if (S_ISFIFO(Mode)) return QStringLiteral("είναι αρχείο επικοινωνίας (FIFO)");
  if (S_ISCHR(Mode) || S_ISBLK(Mode)) return QStringLiteral("είναι συσκευή");
  if (S_ISSOCK(Mode)) return QStringLiteral("είναι υποδοχή επικοινωνίας (socket)");
  return QStringLiteral("δεν είναι κανονικό αρχείο ή φάκελος");
}

[[noreturn]] void BackupError(const QString& Path, int Code) {
  throw EInOutError(QStringLiteral("Σφάλμα αντιγραφής του αρχείου %s%s(%s)."),
                    {QDir::toNativeSeparators(Path), QStringLiteral("\r\n"), SystemErrorText(Code)});
}

[[noreturn]] void BackupReplaced(const QString& Path) {
  throw EInOutError(QStringLiteral("Ο φάκελος %1 του αντιγράφου ασφαλείας αντικαταστάθηκε όσο γινόταν η αντιγραφή: το "
                                   "αντίγραφο δεν είναι έγκυρο και η εγκατάσταση σταμάτησε.")
                        .arg(QDir::toNativeSeparators(Path)));
}

struct THandle {
  int Fd = -1;
  THandle() = default;
  explicit THandle(int Handle) : Fd(Handle) {}
  ~THandle() {
    if (Fd >= 0) ::close(Fd);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  int Take() {
    const int fd = Fd;
    Fd = -1;
    return fd;
  }
};

// A folder of the data folder being copied, and its copy.
struct TBackupFrame {
  THandle From, To;
  int ToParent = -1;  // the handle of the copy's own folder, held below it on the stack
  QByteArray ToName;  // the copy's name there
  mode_t Mode = 0;    // the folder's, given to the copy once it is full
  QString Path, Target;
  std::vector<QByteArray> Names;  // as bytes: a name need not be valid text
  size_t Next = 0;
  int Depth = 0;
};

// The names in the folder open as Handle, sorted; at the top without the
// NET folder, which holds only the locks of running programs.
std::vector<QByteArray> EntryNames(int Handle, const QString& Path, bool Top) {
  const int own = ::openat(Handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
  if (!dir) {
    const int code = errno;
    if (own >= 0) ::close(own);
    BackupError(Path, code);
  }
  std::vector<QByteArray> names;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (!e) break;
    const QByteArray name(e->d_name);
    if (name == "." || name == "..") continue;
    if (Top && name.compare("NET", Qt::CaseInsensitive) == 0) continue;
    names.push_back(name);
  }
  const int code = errno;
  ::closedir(dir);
  if (code != 0) BackupError(Path, code);
  std::sort(names.begin(), names.end());
  return names;
}

// Opens the folder Name just made in Parent, never through a link, and only
// as this user's own private folder; anything else means it was swapped.
int OpenMadeFolder(int Parent, const QByteArray& Name, const QString& Target) {
  THandle fd(::openat(Parent, Name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Fd < 0 && errno != ELOOP && errno != ENOTDIR && errno != ENOENT) BackupError(Target, errno);
  struct stat st{};
  if (fd.Fd < 0 || ::fstat(fd.Fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    BackupReplaced(Target);
  return fd.Take();
}

// A copy whose content is whole: still at its name (a folder swapped
// meanwhile fails the backup, and stays private), then given its folder's mode.
void FinishCopiedFolder(const TBackupFrame& F) {
  struct stat own{}, named{};
  if (::fstat(F.To.Fd, &own) != 0 || ::fstatat(F.ToParent, F.ToName.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      own.st_dev != named.st_dev || own.st_ino != named.st_ino)
    BackupReplaced(F.Target);
  if (::fsync(F.To.Fd) != 0 || ::fchmod(F.To.Fd, SafeFolderMode(F.Mode)) != 0) BackupError(F.Target, errno);
}

// Copies the regular file open as From into the new file Name of the copy's
// folder To, with its mode (as SafeFileMode lets it) and date.
void CopyFileInto(int From, const struct stat& St, int To, const QByteArray& Name, const QString& Path,
                  const QString& Target, QByteArray& Buffer) {
  const THandle out(::openat(To, Name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.Fd < 0) BackupError(Target, errno);
  for (;;) {
    const ssize_t n = ::read(From, Buffer.data(), size_t(Buffer.size()));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) BackupError(Path, errno);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.Fd, Buffer.constData() + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) BackupError(Target, w < 0 ? errno : ENOSPC);
      done += w;
    }
  }
  const struct timespec times[2] = {{0, UTIME_OMIT}, St.st_mtim};
  if (::fchmod(out.Fd, SafeFileMode(St.st_mode)) != 0 || ::futimens(out.Fd, times) != 0 || ::fsync(out.Fd) != 0)
    BackupError(Target, errno);
}

}  // namespace

TBackup BackupFolder(const QString& Folder, const std::function<void(const QString&)>& Log,
                     const std::function<void(const QString&)>& OnFolderMade) {
  const QString source = QDir::cleanPath(Folder);
  const QString holder = QFileInfo(source).path();
  auto openFolder = [](const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      throw EInOutError(QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του φακέλου %s (%s)."),
                        {QDir::toNativeSeparators(path), SystemErrorText(errno)});
    return fd;
  };
  // The data folder as its settings name it, and the folder holding it where
  // the copy goes; everything below them only from their handles.
  THandle from(openFolder(source)), parent(openFolder(holder));
  struct stat st{};
  if (::fstat(from.Fd, &st) != 0) BackupError(source, errno);
  // The copy is made private, and opened up only once it is whole.
  TBackup backup;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QByteArray name;
  for (int n = 1;; ++n) {
    const QString candidate = QFileInfo(source).fileName() + QStringLiteral(".backup-") + stamp +
                              (n > 1 ? u'-' + QString::number(n) : QString());
    backup.Path = QDir(holder).filePath(candidate);
    name = QFile::encodeName(candidate);
    if (::mkdirat(parent.Fd, name.constData(), kPrivateFolderMode) == 0) break;
    if (errno != EEXIST)
      throw EInOutError(QStringLiteral("Δεν δημιουργήθηκε ο φάκελος %1 (%2).")
                            .arg(QDir::toNativeSeparators(backup.Path), SystemErrorText(errno)));
  }
  // Depth first with a stack of its own, so that a deep tree needs no deep calls.
  std::vector<std::unique_ptr<TBackupFrame>> stack;
  auto top = std::make_unique<TBackupFrame>();
  top->To.Fd = OpenMadeFolder(parent.Fd, name, backup.Path);
  top->From.Fd = from.Take();
  top->ToParent = parent.Fd;
  top->ToName = name;
  top->Mode = st.st_mode;
  top->Path = source;
  top->Target = backup.Path;
  if (OnFolderMade) OnFolderMade(backup.Path);
  top->Names = EntryNames(top->From.Fd, source, true);
  stack.push_back(std::move(top));
  QByteArray buffer(64 * 1024, Qt::Uninitialized);
  while (!stack.empty()) {
    TBackupFrame& f = *stack.back();
    if (f.Next == f.Names.size()) {
      FinishCopiedFolder(f);
      stack.pop_back();
      continue;
    }
    const QByteArray& entry = f.Names[f.Next++];
    const QString path = f.Path + u'/' + QFile::decodeName(entry);
    const QString target = f.Target + u'/' + QFile::decodeName(entry);
    auto skip = [&](const QString& why) {
      if (Log) Log(QStringLiteral("Δεν αντιγράφηκε στο αντίγραφο ασφαλείας το %1: %2.").arg(QDir::toNativeSeparators(path), why));
    };
    if (::fstatat(f.From.Fd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      BackupError(path, errno);
    }
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
      skip(NotCopiedBecause(st.st_mode));
      continue;
    }
    if (S_ISDIR(st.st_mode) && f.Depth >= kMaxBackupDepth) {
      skip(QStringLiteral("είναι φάκελος πάνω από %1 επίπεδα βαθιά μέσα στο φάκελο των δεδομένων").arg(kMaxBackupDepth));
      backup.Complete = false;
      continue;
    }
    // Opened without following a link and without waiting on a special
    // file; what is open is looked at again, in case the name changed hands.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
    THandle fd(::openat(f.From.Fd, entry.constData(), flags));
    if (fd.Fd < 0) {
      if (errno == ELOOP || errno == ENOTDIR) {
        if (::fstatat(f.From.Fd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) skip(NotCopiedBecause(st.st_mode));
        continue;
      }
      if (errno == ENOENT) continue;
      BackupError(path, errno);
    }
    if (::fstat(fd.Fd, &st) != 0) BackupError(path, errno);
    if (S_ISREG(st.st_mode)) {
      CopyFileInto(fd.Fd, st, f.To.Fd, entry, path, target, buffer);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      skip(NotCopiedBecause(st.st_mode));
      continue;
    }
    if (::mkdirat(f.To.Fd, entry.constData(), kPrivateFolderMode) != 0) BackupError(target, errno);
    auto child = std::make_unique<TBackupFrame>();
    child->To.Fd = OpenMadeFolder(f.To.Fd, entry, target);
    child->From.Fd = fd.Take();
    child->ToParent = f.To.Fd;
    child->ToName = entry;
    child->Mode = st.st_mode;
    child->Path = path;
    child->Target = target;
    child->Depth = f.Depth + 1;
    if (OnFolderMade) OnFolderMade(target);
    child->Names = EntryNames(child->From.Fd, path, false);
    stack.push_back(std::move(child));
  }
  return backup;
}
