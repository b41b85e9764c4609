#include "platform/core/inifiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>

#include "platform/core/codepages.h"
#include "platform/core/exceptions.h"
#include "platform/core/numtext.h"
#include "platform/core/safefiles.h"
#include "platform/core/systemerrors.h"

struct TIniFile::TData {
  QStringList Lines;
  QDateTime Modified;
  qint64 Size = -1;
  bool Loaded = false;
  int UpdateDepth = 0;
  bool Changed = false;  // inside Update: lines not saved yet
};

// The lock of the file across programs: an advisory lock on a lock file
// beside it, held by the open file and so ended by the system when its
// holder ends, killed or not. What the lock file holds, and whether it is
// there, means nothing. A writer waits while others write, asking again
// every few milliseconds, with the program's windows painting. Others
// writing one after another may keep it waiting long, each write putting
// the file anew in place; a lock held a few seconds with no write landing
// is someone's who does not let go, and the failure names him when the
// system tells.
class TIniFile::TLock {
 public:
  explicit TLock(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    const TFolderInside dir(folder, folder, true);
    const QString lockName = info.fileName() + QStringLiteral(".lock");
    struct stat st{};
    FHandle = OpenLockFile(dir, lockName, &st);
    if (FHandle < 0 && errno != ELOOP) Fail(fileName, errno);
    if (FHandle < 0)
      Fail(fileName, 0,
           QStringLiteral("στη θέση του αρχείου κλειδώματος %1 υπάρχει σύνδεσμος ή κάτι άλλο από αρχείο")
               .arg(QDir::toNativeSeparators(QDir(folder).filePath(lockName))));
    QElapsedTimer waited;
    waited.start();
    QByteArray written = WriteMark(dir, info.fileName());
    while (::flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) Fail(fileName, errno);
      // Another write landed: its writer let go, and the wait is for the next.
      if (const QByteArray mark = WriteMark(dir, info.fileName()); mark != written) {
        written = mark;
        waited.restart();
      }
      if (waited.elapsed() > kLongestWait) Fail(fileName, EWOULDBLOCK, LockHolder(st));  // who, when known
      // The program's windows paint meanwhile; what the user types waits.
      QCoreApplication* app = QCoreApplication::instance();
      if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      QThread::usleep(1000 + QRandomGenerator::global()->bounded(2000));
    }
  }
  ~TLock() { ::close(FHandle); }  // the lock ends with the file
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;

 private:
  static constexpr qint64 kLongestWait = 4000;
  // What tells one write of the file from the next: each puts a new file in
  // place (a user's own link at the name is followed to his file).
  static QByteArray WriteMark(const TFolderInside& dir, const QString& name) {
    struct stat st{};
    if (::fstatat(dir.Handle(), QFile::encodeName(name).constData(), &st, 0) != 0) return {};
    QByteArray mark;
    for (const qint64 v : {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                           qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec)})
      mark += QByteArray::number(v) + ':';
    return mark;
  }
  // The reason is Said when given, else the system's for code.
  [[noreturn]] void Fail(const QString& fileName, int code, const QString& said = QString()) {
    if (FHandle >= 0) ::close(FHandle);
    QString why = said.isEmpty() ? SystemErrorText(code) : said;
    if (code == EWOULDBLOCK) {
      const QString holder = said;
      why = QStringLiteral("το αρχείο γράφεται από άλλο πρόγραμμα");
      if (!holder.isEmpty()) why += QStringLiteral(": ") + holder;
    }
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου %s (%s)."), {QDir::toNativeSeparators(fileName), why});
  }
  // Who holds the lock of the file File, from the system's table of locks:
  // "«program», διεργασία N του χρήστη name"; empty when it does not say.
  static QString LockHolder(const struct stat& File) {
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return {};
    const QByteArray id = QByteArray::number(major(File.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(minor(File.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(qulonglong(File.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
      // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters are marked "->".
      const QList<QByteArray> f = line.simplified().split(' ');
      if (f.size() < 6 || f.value(1) == "->" || f.value(1) != "FLOCK" || f.value(5) != id) continue;
      bool ok = false;
      const int pid = f.value(4).toInt(&ok);
      if (!ok || pid <= 0) return {};
      const QString proc = QStringLiteral("/proc/%1").arg(pid);
      QFile comm(proc + QStringLiteral("/comm"));
      const QString program = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
      struct stat owner{};
      QString user;
      if (::stat(QFile::encodeName(proc).constData(), &owner) == 0) {
        struct passwd pw{};
        struct passwd* found = nullptr;
        char buffer[1024];
        if (::getpwuid_r(owner.st_uid, &pw, buffer, sizeof buffer, &found) == 0 && found)
          user = QString::fromLocal8Bit(found->pw_name);
        else
          user = QString::number(owner.st_uid);
      }
      QString text = program.isEmpty() ? QString() : QStringLiteral("«%1», ").arg(program);
      text += QStringLiteral("διεργασία %1").arg(pid);
      if (!user.isEmpty()) text += QStringLiteral(" του χρήστη %1").arg(user);
      return text;
    }
    return {};
  }
  int FHandle = -1;
};

namespace {

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Section name of a header line, or a null string for any other line.
QString SectionOf(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return QString();
  const int end = t.indexOf(QLatin1Char(']'));
  return (end < 0 ? t.mid(1) : t.mid(1, end - 1)).trimmed();
}

bool SplitKey(const QString& line, QString& key, QString& value) {
  const int eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return false;
  key = line.left(eq).trimmed();
  value = line.mid(eq + 1).trimmed();
  return !key.isEmpty();
}

// Line range [begin, end) of a section's body; begin = -1 when it is absent.
void FindSection(const QStringList& lines, const QString& section, int& header, int& end) {
  header = -1;
  end = lines.size();
  for (int i = 0; i < lines.size(); ++i) {
    const QString name = SectionOf(lines[i]);
    if (name.isNull()) continue;
    if (header >= 0) {
      end = i;
      return;
    }
    if (SameName(name, section)) header = i;
  }
}

int FindKey(const QStringList& lines, int header, int end, const QString& ident) {
  QString key, value;
  for (int i = header + 1; i < end; ++i)
    if (SplitKey(lines[i], key, value) && SameName(key, ident)) return i;
  return -1;
}

QString Unquote(const QString& v) {
  if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
    return v.mid(1, v.size() - 2);
  return v;
}

}  // namespace

TIniFile::TIniFile(const QString& fileName, TIniLinks links)
    : FFileName(fileName), FLinks(links), FData(std::make_unique<TData>()) {}

QString TIniFile::Target() const {
  if (FLinks != TIniLinks::FollowOwn) return FFileName;
  // The user's own link in a folder of his own that no one else may write:
  // he made it, and no one can have swapped it since.
  const QFileInfo info(FFileName);
  struct stat link{}, folder{};
  if (::lstat(QFile::encodeName(FFileName).constData(), &link) != 0 || !S_ISLNK(link.st_mode)) return FFileName;
  if (link.st_uid != ::geteuid()) return FFileName;
  if (::stat(QFile::encodeName(info.absolutePath()).constData(), &folder) != 0 || folder.st_uid != ::geteuid() ||
      (folder.st_mode & (S_IWGRP | S_IWOTH)))
    return FFileName;
  const QString to = info.symLinkTarget();
  return to.isEmpty() ? FFileName : to;
}

TIniFile::~TIniFile() = default;

void TIniFile::Load() const {
  // Inside Update the lines are this program's until they are saved.
  if (FData->Loaded && FData->UpdateDepth > 0) return;
  const QString target = Target();
  const QFileInfo info(target);
  // A link at the name (other than the user's own, above) is not read either.
  const bool exists = info.exists() && !info.isSymLink();
  const QDateTime modified = exists ? info.lastModified() : QDateTime();
  const qint64 size = exists ? info.size() : -1;
  if (FData->Loaded && modified == FData->Modified && size == FData->Size) return;
  FData->Lines.clear();
  if (exists) {
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st{};
    QFile f;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      QString text = DecodeText(f.readAll());
      text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
      FData->Lines = text.split(QLatin1Char('\n'));
      if (!FData->Lines.isEmpty() && FData->Lines.back().isEmpty()) FData->Lines.removeLast();
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  FData->Modified = modified;
  FData->Size = size;
  FData->Loaded = true;
}

void TIniFile::Modify(const std::function<bool(QStringList&)>& change) {
  if (FData->UpdateDepth > 0) {
    Load();
    if (change(FData->Lines)) FData->Changed = true;
    return;
  }
  TLock lock(FFileName);
  FData->Loaded = false;  // what another program wrote meanwhile counts
  Load();
  if (change(FData->Lines)) Save();
}

void TIniFile::Update(const std::function<void()>& changes) {
  if (FData->UpdateDepth > 0) {
    changes();
    return;
  }
  TLock lock(FFileName);
  FData->Loaded = false;
  Load();
  FData->UpdateDepth = 1;
  FData->Changed = false;
  try {
    changes();
  } catch (...) {
    FData->UpdateDepth = 0;
    FData->Loaded = false;  // the lines as they are on disk again
    throw;
  }
  FData->UpdateDepth = 0;
  if (FData->Changed) Save();
  FData->Changed = false;
}

void TIniFile::Save() {
  // Written whole beside the file and renamed over it, so a reader never
  // meets half a file; as a regular file of its folder, through the
  // folder's handle, never through a link at its name.
  const QFileInfo target(Target());
  const QString folder = target.absolutePath();
  QString text = FData->Lines.join(QLatin1Char('\n'));
  if (!FData->Lines.isEmpty()) text += QLatin1Char('\n');
  try {
    const TFolderInside dir(folder, folder, true);
    TFileInside file(dir, target.fileName());
    file.KeepOwnMode();
    file.Open();
    file.Write(text.toUtf8());
    file.Commit();
  } catch (const EInOutError&) {
    FData->Loaded = false;  // the next read sees the file as it is on disk
    throw;
  }
  const QFileInfo info(target.filePath());
  FData->Modified = info.lastModified();
  FData->Size = info.size();
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const {
  Load();
  int header, end;
  FindSection(FData->Lines, section, header, end);
  if (header < 0) return def;
  const int line = FindKey(FData->Lines, header, end, ident);
  if (line < 0) return def;
  QString key, value;
  SplitKey(FData->Lines[line], key, value);
  return Unquote(value);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int def) const {
  const QString s = ReadString(section, ident, QString());
  return s.isEmpty() ? def : StrToIntDef(s, def);
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& ident, double def) const {
  const QString s = ReadString(section, ident, QString());
  return s.isEmpty() ? def : StrToFloatDef(s, def);
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  Modify([&](QStringList& lines) {
    const QString entry = ident + QLatin1Char('=') + value;
    int header, end;
    FindSection(lines, section, header, end);
    if (header < 0) {
      if (!lines.isEmpty() && !lines.back().trimmed().isEmpty()) lines << QString();
      lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
      const int line = FindKey(lines, header, end, ident);
      if (line >= 0) {
        lines[line] = entry;
      } else {
        int at = end;  // after the last non-blank line of the section
        while (at > header + 1 && lines[at - 1].trimmed().isEmpty()) --at;
        lines.insert(at, entry);
      }
    }
    return true;
  });
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
  WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
  WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString& section, const QString& ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

bool TIniFile::SectionExists(const QString& section) const {
  Load();
  int header, end;
  FindSection(FData->Lines, section, header, end);
  return header >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const {
  Load();
  int header, end;
  FindSection(FData->Lines, section, header, end);
  return header >= 0 && FindKey(FData->Lines, header, end, ident) >= 0;
}

QStringList TIniFile::ReadSection(const QString& section) const {
  QStringList keys;
  for (const QString& line : ReadSectionValues(section)) keys << line.left(line.indexOf(QLatin1Char('=')));
  return keys;
}

QStringList TIniFile::ReadSections() const {
  Load();
  QStringList sections;
  for (const QString& line : FData->Lines) {
    const QString name = SectionOf(line);
    if (name.isNull()) continue;
    bool seen = false;
    for (const QString& s : sections) seen = seen || SameName(s, name);
    if (!seen) sections << name;
  }
  return sections;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
  Load();
  QStringList values;
  int header, end;
  FindSection(FData->Lines, section, header, end);
  if (header < 0) return values;
  QString key, value;
  for (int i = header + 1; i < end; ++i)
    if (SplitKey(FData->Lines[i], key, value)) values << key + QLatin1Char('=') + Unquote(value);
  return values;
}

void TIniFile::DeleteKey(const QString& section, const QString& ident) {
  Modify([&](QStringList& lines) {
    int header, end;
    FindSection(lines, section, header, end);
    if (header < 0) return false;
    const int line = FindKey(lines, header, end, ident);
    if (line < 0) return false;
    lines.removeAt(line);
    return true;
  });
}

void TIniFile::EraseSection(const QString& section) {
  Modify([&](QStringList& lines) {
    int header, end;
    FindSection(lines, section, header, end);
    if (header < 0) return false;
    lines.erase(lines.begin() + header, lines.begin() + end);
    return true;
  });
}
