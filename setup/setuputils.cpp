#include "setup/setuputils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <set>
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

// The ACLs of a file and a folder, as the kernel keeps them.
const char kAccessAcl[] = "system.posix_acl_access";
const char kDefaultAcl[] = "system.posix_acl_default";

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
                                   "αντίγραφο δεν είναι έγκυρο.")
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

// A file or folder by its device and inode: the walk knows what it made so.
using TInode = std::pair<dev_t, ino_t>;
TInode InodeOf(const struct stat& St) { return {St.st_dev, St.st_ino}; }

bool HasAccessAcl(int Fd) { return ::fgetxattr(Fd, kAccessAcl, nullptr, 0) >= 0; }

// The source's status as its copy may take it: without the group's bits
// where an ACL of its own says who else may read it (the copy gets no ACL).
struct stat AsCopied(int Fd, struct stat St) {
  if (HasAccessAcl(Fd)) St.st_mode &= ~mode_t(S_IRWXG);
  return St;
}

// How a copy stands to its source (as AsCopied gives it).
enum class TCopyAccess {
  // Owned by the source's owner or by the setup user, the group's bits for
  // the source's group alone, no bit the source lacks, no ACL of its own.
  AsSource,
  // The same, but with the group's bits for another group: no more than the
  // source gives its owner and everyone, so no one reads the copy who does
  // not read the source (a disk that keeps no modes shows all files so).
  NoWider,
  Wider,
};

TCopyAccess AccessOfCopy(int Fd, const struct stat& Source) {
  struct stat copy{};
  if (::fstat(Fd, &copy) != 0 || HasAccessAcl(Fd)) return TCopyAccess::Wider;
  if (copy.st_uid != Source.st_uid && copy.st_uid != ::geteuid()) return TCopyAccess::Wider;
  if ((copy.st_mode & (S_IRWXG | S_IRWXO) & ~Source.st_mode) != 0) return TCopyAccess::Wider;
  const mode_t group = (copy.st_mode & S_IRWXG) >> 3;
  if (group == 0 || copy.st_gid == Source.st_gid) return TCopyAccess::AsSource;
  const mode_t everyone = (Source.st_mode & S_IRWXO) & ((Source.st_mode & S_IRWXU) >> 6);
  return (group & ~everyone) == 0 ? TCopyAccess::NoWider : TCopyAccess::Wider;
}

// Gives the copy open as Fd its source's owner, group and mode (Mode: the
// source's as SafeFileMode or SafeFolderMode let it), and tells how it then
// stands. A file system that keeps no owners or modes (a FAT disk, a share
// without unix extensions, a FUSE mount with fixed ones) refuses or ignores
// them: the copy has what it gives every file, as its source has where it
// lies on it too.
TCopyAccess TakeSourcesAccess(int Fd, const struct stat& Source, mode_t Mode) {
  (void)!::fchown(Fd, Source.st_uid, Source.st_gid);
  (void)!::fchmod(Fd, Mode);
  return AccessOfCopy(Fd, Source);
}

// Whether the file system of the folder open as Fd, this user's own, keeps
// the mode it is given: found by making the folder private.
bool KeepsModes(int Fd) {
  struct stat st{};
  return ::fchmod(Fd, kPrivateFolderMode) == 0 && ::fstat(Fd, &st) == 0 && (st.st_mode & 077) == 0;
}

// The owner the file system of the folder open as Folder shows for what
// this user makes there: this user, unless it keeps no owners as given (a
// FAT disk or a share mounted for one user, a FUSE mount forcing one).
// Found from an empty file made there and removed at once, named after
// Near where the file system makes no nameless ones; this user when none
// can be made.
uid_t OwnerOfNewFiles(int Folder, const QByteArray& Near) {
  THandle fd(::openat(Folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  QByteArray name;
  for (int n = 1; fd.Fd < 0 && n <= 10; ++n) {
    name = Near + ".owner-" + QByteArray::number(n);
    fd.Fd = ::openat(Folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd.Fd < 0 && errno != EEXIST) break;
  }
  struct stat made{};
  if (fd.Fd < 0 || ::fstat(fd.Fd, &made) != 0) return ::geteuid();
  struct stat named{};
  if (!name.isEmpty() && ::fstatat(Folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      InodeOf(named) == InodeOf(made))
    ::unlinkat(Folder, name.constData(), 0);
  return made.st_uid;
}

// Opens the folder Name just made in Parent as the walk's own, never
// through a link: a folder on the file system of Parent, this user's (or,
// where that file system keeps no owners, shown with the owner it shows
// for Parent and for what this user makes: ShownOwner, found once), and
// private as it was made, unless that file system keeps no modes (it shows
// every folder alike). Anything else means it was swapped; a folder of
// this user's shown open on a file system that keeps modes is made private
// on the way. It loses the ACL the folder holding it handed down, so
// nothing made in it inherits one.
int OpenMadeFolder(int Parent, const QByteArray& Name, const QString& Target, std::optional<uid_t>& ShownOwner) {
  THandle fd(::openat(Parent, Name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Fd < 0 && errno != ELOOP && errno != ENOTDIR && errno != ENOENT) BackupError(Target, errno);
  struct stat st{}, parent{};
  if (fd.Fd < 0 || ::fstat(fd.Fd, &st) != 0 || ::fstat(Parent, &parent) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_dev != parent.st_dev)
    BackupReplaced(Target);
  if (st.st_uid != ::geteuid()) {
    if (st.st_uid != parent.st_uid) BackupReplaced(Target);
    if (!ShownOwner) ShownOwner = OwnerOfNewFiles(Parent, Name);
    if (st.st_uid != *ShownOwner) BackupReplaced(Target);
  }
  if ((st.st_mode & 077) != 0 && KeepsModes(fd.Fd)) BackupReplaced(Target);
  ::fremovexattr(fd.Fd, kDefaultAcl);
  ::fremovexattr(fd.Fd, kAccessAcl);
  return fd.Take();
}

[[noreturn]] void FolderNotOpened(const QString& Path, int Code) {
  throw EInOutError(QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του φακέλου %s (%s)."),
                    {QDir::toNativeSeparators(Path), SystemErrorText(Code)});
}

// Opens a folder by the path the settings give it.
int OpenFolderByPath(const QString& Path) {
  const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) FolderNotOpened(Path, errno);
  return fd;
}

// Opens the data folder Path from Holder, the folder holding it: never
// through a link at its name that another user could have left there; a
// link of root's or of the setup user's own (the configuration's) is
// followed, as the text it had when its owner was checked.
int OpenDataFolder(int Holder, const QString& Path) {
  const QByteArray name = QFile::encodeName(QFileInfo(Path).fileName());
  auto refused = [&Path]() {
    return EInOutError(QStringLiteral("Ο φάκελος των δεδομένων %1 είναι σύνδεσμος (symbolic link) άλλου χρήστη και "
                                      "δεν ακολουθήθηκε: το αντίγραφο ασφαλείας δεν έγινε. Ελέγξτε ποιος άφησε το "
                                      "σύνδεσμο και ορίστε ως φάκελο των δεδομένων τον πραγματικό φάκελο.")
                           .arg(QDir::toNativeSeparators(Path)));
  };
  struct stat link{};
  if (::fstatat(Holder, name.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
    if (link.st_uid != 0 && link.st_uid != ::geteuid()) throw refused();
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(Holder, name.constData(), target.data(), size_t(target.size()));
    struct stat again{};
    // A link is never changed in place: the same one still there said this.
    if (n <= 0 || n >= target.size() || ::fstatat(Holder, name.constData(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(again.st_mode) || InodeOf(again) != InodeOf(link) || again.st_uid != link.st_uid)
      throw refused();
    target.truncate(n);
    const int fd = ::openat(Holder, target.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) FolderNotOpened(Path, errno);
    return fd;
  }
  const int fd = ::openat(Holder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ELOOP) throw refused();
  if (fd < 0) FolderNotOpened(Path, errno);
  return fd;
}

// An entry of a folder being copied, as its listing found it.
struct TListed {
  QByteArray Name;  // as bytes: a name need not be valid text
  bool Copied;      // a regular file or a folder then: what the backup is to hold
};

// A folder of the data folder being copied, and its copy.
struct TBackupFrame {
  THandle From, To;
  int ToParent = -1;  // the handle of the copy's own folder, held below it on the stack
  QByteArray ToName;  // the copy's name there
  struct stat Source{};  // the folder's, as AsCopied gives it to the copy once that is full
  QString Path, Target;
  std::vector<TListed> Entries;
  size_t Next = 0;
  int Depth = 0;
};

// The entries of the folder open as Handle, sorted by name; at the top
// without the NET folder, which holds only the locks of running programs.
std::vector<TListed> ListFolder(int Handle, const QString& Path, bool Top) {
  const int own = ::openat(Handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
  if (!dir) {
    const int code = errno;
    if (own >= 0) ::close(own);
    BackupError(Path, code);
  }
  std::vector<TListed> entries;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (!e) break;
    const QByteArray name(e->d_name);
    if (name == "." || name == "..") continue;
    if (Top && name.compare("NET", Qt::CaseInsensitive) == 0) continue;
    bool copied = e->d_type == DT_DIR || e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN) {
      // One gone already is looked for again in its turn.
      struct stat st{};
      copied = ::fstatat(Handle, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode) || S_ISREG(st.st_mode);
    }
    entries.push_back({name, copied});
  }
  const int code = errno;
  ::closedir(dir);
  if (code != 0) BackupError(Path, code);
  std::sort(entries.begin(), entries.end(), [](const TListed& a, const TListed& b) { return a.Name < b.Name; });
  return entries;
}

// The walk of one backup: the copy of the data folder, made only through
// the handles of the folders it made.
class TBackupWalk {
 public:
  TBackupWalk(const std::function<void(const QString&)>& Log, const std::function<void(const QString&)>& OnFolderMade)
      : FLog(Log), FOnFolderMade(OnFolderMade), FBuffer(64 * 1024, Qt::Uninitialized) {}

  // Copies the data folder open as From (its status St) into the folder
  // Name just made in Holder. Raises on failure, leaving what it made for
  // RemoveMade; Complete tells whether everything listed went in.
  void Run(int From, const struct stat& St, int Holder, const QByteArray& Name, const QString& Source,
           const QString& Target);
  bool Complete() const { return FComplete; }
  // Removes what a failed walk made, through its handles; what it cannot
  // remove it renames to say that it is incomplete. Returns what it did,
  // for the message.
  QString RemoveMade(int Holder, const QByteArray& Name, const QString& Target);

 private:
  void Push(THandle& From, const struct stat& St, int ToParent, const QByteArray& ToName, const QString& Path,
            const QString& Target, int Depth);
  void CopyEntry(TBackupFrame& F);
  void CopyFile(int From, const struct stat& St, int To, const QByteArray& Name, const QString& Path,
                const QString& Target);
  void Finish(const TBackupFrame& F, bool Top);
  void KeepPrivate(const TBackupFrame& F);
  void Took(TCopyAccess Access);
  void Said(const QString& Path, const QString& Why);
  bool RemoveMadeIn(int Folder);

  const std::function<void(const QString&)>& FLog;
  const std::function<void(const QString&)>& FOnFolderMade;
  QByteArray FBuffer;
  std::vector<std::unique_ptr<TBackupFrame>> FStack;  // depth first, so that a deep tree needs no deep calls
  std::set<TInode> FMade;
  std::optional<TInode> FTop;  // the backup's own folder, once opened
  bool FComplete = true;
  bool FPrivate = false;  // a copy could not take its source's owner and group: the whole stays the setup user's
  bool FWider = false;    // and one of them reads wider than its source
  std::optional<uid_t> FShownOwner;  // the owner the disk shows for what the setup user makes, once looked at
};

void TBackupWalk::Took(TCopyAccess Access) {
  FPrivate = FPrivate || Access != TCopyAccess::AsSource;
  FWider = FWider || Access == TCopyAccess::Wider;
}

void TBackupWalk::Said(const QString& Path, const QString& Why) {
  if (FLog) FLog(QStringLiteral("Δεν αντιγράφηκε στο αντίγραφο ασφαλείας το %1: %2.").arg(QDir::toNativeSeparators(Path), Why));
}

void TBackupWalk::Push(THandle& From, const struct stat& St, int ToParent, const QByteArray& ToName,
                       const QString& Path, const QString& Target, int Depth) {
  auto f = std::make_unique<TBackupFrame>();
  f->From.Fd = From.Take();
  f->To.Fd = OpenMadeFolder(ToParent, ToName, Target, FShownOwner);
  struct stat made{};
  if (::fstat(f->To.Fd, &made) != 0) BackupError(Target, errno);
  FMade.insert(InodeOf(made));
  if (Depth == 0) FTop = InodeOf(made);
  f->ToParent = ToParent;
  f->ToName = ToName;
  f->Source = AsCopied(f->From.Fd, St);
  f->Path = Path;
  f->Target = Target;
  f->Depth = Depth;
  FStack.push_back(std::move(f));
  TBackupFrame& frame = *FStack.back();
  if (FOnFolderMade) FOnFolderMade(Target);
  frame.Entries = ListFolder(frame.From.Fd, Path, Depth == 0);
}

void TBackupWalk::Run(int From, const struct stat& St, int Holder, const QByteArray& Name, const QString& Source,
                      const QString& Target) {
  THandle from(From);
  Push(from, St, Holder, Name, Source, Target, 0);
  while (!FStack.empty()) {
    TBackupFrame& f = *FStack.back();
    if (f.Next < f.Entries.size()) {
      CopyEntry(f);
      continue;
    }
    Finish(f, FStack.size() == 1);
    FStack.pop_back();
  }
}

void TBackupWalk::CopyEntry(TBackupFrame& F) {
  const TListed& entry = F.Entries[F.Next++];
  const QString path = F.Path + u'/' + QFile::decodeName(entry.Name);
  const QString target = F.Target + u'/' + QFile::decodeName(entry.Name);
  // What the listing found to copy and is not there to be copied any more
  // was moved, or swapped, meanwhile: its files are not in the backup.
  auto changed = [&](const QString& why) {
    Said(path, why);
    FComplete = false;
  };
  const QString gone = QStringLiteral("μετακινήθηκε ή διαγράφηκε όσο γινόταν η αντιγραφή");
  auto swapped = [](mode_t mode) {
    return QStringLiteral("αντικαταστάθηκε όσο γινόταν η αντιγραφή και τώρα %1").arg(NotCopiedBecause(mode));
  };
  struct stat st{};
  if (::fstatat(F.From.Fd, entry.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) BackupError(path, errno);
    if (entry.Copied) changed(gone);
    return;
  }
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
    if (entry.Copied) changed(swapped(st.st_mode));
    else Said(path, NotCopiedBecause(st.st_mode));
    return;
  }
  if (S_ISDIR(st.st_mode) && F.Depth >= kMaxBackupDepth) {
    changed(QStringLiteral("είναι φάκελος πάνω από %1 επίπεδα βαθιά μέσα στο φάκελο των δεδομένων").arg(kMaxBackupDepth));
    return;
  }
  // Opened without following a link and without waiting on a special
  // file; what is open is looked at again, in case the name changed hands.
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
  THandle fd(::openat(F.From.Fd, entry.Name.constData(), flags));
  if (fd.Fd < 0) {
    if (errno != ELOOP && errno != ENOTDIR && errno != ENOENT) BackupError(path, errno);
    if (::fstatat(F.From.Fd, entry.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) changed(swapped(st.st_mode));
    else changed(gone);
    return;
  }
  if (::fstat(fd.Fd, &st) != 0) BackupError(path, errno);
  if (S_ISREG(st.st_mode)) {
    CopyFile(fd.Fd, st, F.To.Fd, entry.Name, path, target);
    return;
  }
  if (!S_ISDIR(st.st_mode)) {
    changed(swapped(st.st_mode));
    return;
  }
  if (::mkdirat(F.To.Fd, entry.Name.constData(), kPrivateFolderMode) != 0) BackupError(target, errno);
  Push(fd, st, F.To.Fd, entry.Name, path, target, F.Depth + 1);
}

// Copies the regular file open as From into the new file Name of the copy's
// folder To, with its owner, group, mode and date.
void TBackupWalk::CopyFile(int From, const struct stat& St, int To, const QByteArray& Name, const QString& Path,
                           const QString& Target) {
  const THandle out(::openat(To, Name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  struct stat made{};
  if (out.Fd < 0 || ::fstat(out.Fd, &made) != 0) BackupError(Target, errno);
  FMade.insert(InodeOf(made));
  for (;;) {
    const ssize_t n = ::read(From, FBuffer.data(), size_t(FBuffer.size()));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) BackupError(Path, errno);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.Fd, FBuffer.constData() + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) BackupError(Target, w < 0 ? errno : ENOSPC);
      done += w;
    }
  }
  const struct stat source = AsCopied(From, St);
  Took(TakeSourcesAccess(out.Fd, source, SafeFileMode(source.st_mode)));
  const struct timespec times[2] = {{0, UTIME_OMIT}, St.st_mtim};
  if (::futimens(out.Fd, times) != 0 || ::fsync(out.Fd) != 0) BackupError(Target, errno);
}

// A copy whose content is whole: still at its name (a folder swapped
// meanwhile fails the backup, and stays private), then given its folder's
// owner, group and mode. The backup's own folder stays private when a copy
// in it could not take its source's.
void TBackupWalk::Finish(const TBackupFrame& F, bool Top) {
  struct stat own{}, named{};
  if (::fstat(F.To.Fd, &own) != 0 || ::fstatat(F.ToParent, F.ToName.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      InodeOf(own) != InodeOf(named))
    BackupReplaced(F.Target);
  if (!Top || !FPrivate) Took(TakeSourcesAccess(F.To.Fd, F.Source, SafeFolderMode(F.Source.st_mode)));
  if (Top && FPrivate) KeepPrivate(F);
  if (::fsync(F.To.Fd) != 0) BackupError(F.Target, errno);
}

// Keeps the backup's own folder, open as F.To, for the setup user alone, or
// for the owner its disk shows for every file where it keeps no owners.
// Where the disk keeps no modes either, the copies are taken as it shows
// them if none reads wider than its source; else the backup fails.
void TBackupWalk::KeepPrivate(const TBackupFrame& F) {
  const QString target = QDir::toNativeSeparators(F.Target);
  (void)!::fchown(F.To.Fd, ::geteuid(), ::getegid());
  (void)!::fchmod(F.To.Fd, kPrivateFolderMode);
  struct stat st{};
  if (::fstat(F.To.Fd, &st) != 0) BackupError(F.Target, errno);
  const bool shown = st.st_uid != ::geteuid() && FShownOwner && st.st_uid == *FShownOwner;
  if ((st.st_uid == ::geteuid() || shown) && (st.st_mode & 077) == 0 && !HasAccessAcl(F.To.Fd)) {
    if (FLog)
      FLog(QStringLiteral("Το αντίγραφο ασφαλείας %1 είναι προσβάσιμο μόνο από %2: κάποια αντίγραφα δεν μπόρεσαν να "
                          "πάρουν τον κάτοχο και την ομάδα των αρχείων των δεδομένων.")
               .arg(target, shown ? QStringLiteral("τον κάτοχο που δείχνει ο δίσκος του για όλα τα αρχεία")
                                  : QStringLiteral("το χρήστη της εγκατάστασης")));
    return;
  }
  if (!FWider && AccessOfCopy(F.To.Fd, F.Source) != TCopyAccess::Wider) return;
  throw EInOutError(QStringLiteral("Το αντίγραφο ασφαλείας %1 δεν φυλάχθηκε: στο δίσκο του τα αντίγραφα δεν "
                                   "παίρνουν τον κάτοχο, την ομάδα και τα δικαιώματα των αρχείων των δεδομένων, "
                                   "και θα μπορούσαν να τα διαβάσουν χρήστες που δεν διαβάζουν τα δεδομένα.")
                        .arg(target));
}

// Removes from the folder open as Folder what the walk made there, folders
// emptied first; true when nothing else was there.
bool TBackupWalk::RemoveMadeIn(int Folder) {
  std::vector<TListed> entries;
  try {
    entries = ListFolder(Folder, QString(), false);
  } catch (const EInOutError&) {
    return false;
  }
  bool whole = true;
  for (const TListed& e : entries) {
    struct stat st{};
    if (::fstatat(Folder, e.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !FMade.count(InodeOf(st))) {
      whole = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      const THandle sub(::openat(Folder, e.Name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct stat open{};
      if (sub.Fd < 0 || ::fstat(sub.Fd, &open) != 0 || InodeOf(open) != InodeOf(st) || !RemoveMadeIn(sub.Fd) ||
          ::unlinkat(Folder, e.Name.constData(), AT_REMOVEDIR) != 0)
        whole = false;
    } else if (::unlinkat(Folder, e.Name.constData(), 0) != 0) {
      whole = false;
    }
  }
  return whole;
}

// The name of what is at Inode in the folder open as Folder; empty when none.
QByteArray NameOf(int Folder, const TInode& Inode) {
  std::vector<TListed> entries;
  try {
    entries = ListFolder(Folder, QString(), false);
  } catch (const EInOutError&) {
    return {};
  }
  for (const TListed& e : entries) {
    struct stat st{};
    if (::fstatat(Folder, e.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && InodeOf(st) == Inode) return e.Name;
  }
  return {};
}

QString TBackupWalk::RemoveMade(int Holder, const QByteArray& Name, const QString& Target) {
  const QString target = QDir::toNativeSeparators(Target);
  auto notACopy = [&target](const QString& Then) {
    return QStringLiteral("Ό,τι βρίσκεται στη θέση %1 δεν είναι αντίγραφο των δεδομένων· %2.").arg(target, Then);
  };
  // The backup's folder was never its own: nothing was copied.
  if (!FTop) return notACopy(QStringLiteral("δεν αντιγράφηκε τίποτα"));
  // Each folder still being copied, through its handle, the deepest first:
  // a folder moved meanwhile is reached all the same.
  bool whole = true;
  for (auto it = FStack.rbegin(); it != FStack.rend(); ++it) whole = RemoveMadeIn((*it)->To.Fd) && whole;
  // The backup's own folder: at its name, or wherever in Holder it was moved.
  struct stat named{};
  const bool atName = ::fstatat(Holder, Name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && InodeOf(named) == *FTop;
  const QByteArray name = atName ? Name : NameOf(Holder, *FTop);
  const bool removed = whole && !name.isEmpty() && ::unlinkat(Holder, name.constData(), AT_REMOVEDIR) == 0;
  if (atName && removed) return QStringLiteral("Το ελλιπές αντίγραφο %1 διαγράφηκε.").arg(target);
  if (!atName) {
    // Moved away meanwhile. Emptied, it is gone, or left empty wherever out
    // of Holder it went; else what is left of it is said, and where.
    if (removed || (whole && name.isEmpty())) return notACopy(QStringLiteral("ό,τι είχε αντιγραφεί διαγράφηκε"));
    const QString keep = QStringLiteral("διαγράψτε το και μην το χρησιμοποιήσετε για επαναφορά των δεδομένων");
    if (name.isEmpty())
      return notACopy(QStringLiteral("το ελλιπές αντίγραφο μετακινήθηκε έξω από το φάκελο %1 και δεν διαγράφηκε· "
                                     "αν το βρείτε, %2")
                          .arg(QDir::toNativeSeparators(QFileInfo(Target).path()), keep));
    return notACopy(QStringLiteral("το ελλιπές αντίγραφο μετακινήθηκε στη θέση %1 και δεν διαγράφηκε· %2")
                        .arg(QDir::toNativeSeparators(QDir(QFileInfo(Target).path()).filePath(QFile::decodeName(name))),
                             keep));
  }
  // What cannot go keeps a name that says what it is.
  for (const QString& suffix : {QStringLiteral("-ελλιπές"), QStringLiteral("-incomplete")}) {
    const QString renamed = Target + suffix;
    if (RenameWithin(Holder, QFile::decodeName(Name), QFileInfo(renamed).fileName(), true))
      return QStringLiteral("Το ελλιπές αντίγραφο μετονομάστηκε σε %1· μην το χρησιμοποιήσετε για επαναφορά των "
                            "δεδομένων.")
          .arg(QDir::toNativeSeparators(renamed));
  }
  return QStringLiteral("Το ελλιπές αντίγραφο %1 δεν διαγράφηκε· διαγράψτε το και μην το χρησιμοποιήσετε για "
                        "επαναφορά των δεδομένων.")
      .arg(target);
}

}  // namespace

TBackup BackupFolder(const QString& Folder, const std::function<void(const QString&)>& Log,
                     const std::function<void(const QString&)>& OnFolderMade) {
  const QString source = QDir::cleanPath(Folder);
  const QString holder = QFileInfo(source).path();
  // The folder holding the data folder, as its settings name it, where the
  // copy goes; the data folder and everything below them only from their handles.
  THandle parent(OpenFolderByPath(holder));
  THandle from(OpenDataFolder(parent.Fd, source));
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
  TBackupWalk walk(Log, OnFolderMade);
  try {
    walk.Run(from.Take(), st, parent.Fd, name, source, backup.Path);
  } catch (Exception& e) {
    // Nothing is left under a good backup's name.
    e.SetMessage(e.Message() + u' ' + walk.RemoveMade(parent.Fd, name, backup.Path));
    throw;
  }
  backup.Complete = walk.Complete();
  return backup;
}
