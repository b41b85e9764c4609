#include "platform/core/inifiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>

#include "platform/core/codepages.h"
#include "platform/core/exceptions.h"
#include "platform/core/numtext.h"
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
// every few milliseconds, for as long as a queue of writers may take.
class TIniFile::TLock {
 public:
  explicit TLock(const QString& fileName) {
    const QString folder = QFileInfo(fileName).absolutePath();
    QDir().mkpath(folder);
    const QByteArray lockName = QFile::encodeName(fileName + QStringLiteral(".lock"));
    FHandle = ::open(lockName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (FHandle < 0 && (errno == EACCES || errno == EROFS))
      FHandle = ::open(lockName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (FHandle < 0) Fail(fileName, errno);
    QElapsedTimer waited;
    waited.start();
    while (::flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) Fail(fileName, errno);
      if (waited.elapsed() > kLongestWait) Fail(fileName, EWOULDBLOCK);
      QThread::usleep(1000 + QRandomGenerator::global()->bounded(2000));
    }
  }
  ~TLock() { ::close(FHandle); }  // the lock ends with the file
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;

 private:
  static constexpr qint64 kLongestWait = 60000;
  [[noreturn]] void Fail(const QString& fileName, int code) {
    if (FHandle >= 0) ::close(FHandle);
    const QString why = code == EWOULDBLOCK ? QStringLiteral("το αρχείο γράφεται από άλλο πρόγραμμα") : SystemErrorText(code);
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου %s (%s)."), {QDir::toNativeSeparators(fileName), why});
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

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName), FData(std::make_unique<TData>()) {}

TIniFile::~TIniFile() = default;

void TIniFile::Load() const {
  // Inside Update the lines are this program's until they are saved.
  if (FData->Loaded && FData->UpdateDepth > 0) return;
  const QFileInfo info(FFileName);
  const bool exists = info.exists();
  const QDateTime modified = exists ? info.lastModified() : QDateTime();
  const qint64 size = exists ? info.size() : -1;
  if (FData->Loaded && modified == FData->Modified && size == FData->Size) return;
  FData->Lines.clear();
  if (exists) {
    QFile f(FFileName);
    if (f.open(QIODevice::ReadOnly)) {
      QString text = DecodeText(f.readAll());
      text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
      FData->Lines = text.split(QLatin1Char('\n'));
      if (!FData->Lines.isEmpty() && FData->Lines.back().isEmpty()) FData->Lines.removeLast();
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
  // Written whole beside the file and renamed over it (over what a link at
  // its name points to, as before), so a reader never meets half a file.
  QString target = FFileName;
  const QFileInfo named(target);
  if (named.isSymLink()) target = named.symLinkTarget();
  const QString folder = QFileInfo(target).absolutePath();
  QDir().mkpath(folder);
  const QByteArray finalName = QFile::encodeName(target);
  QByteArray tempName;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    tempName = QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(target).fileName() + u'.' +
                                 QString::number(QRandomGenerator::global()->generate(), 16));
    fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  auto fail = [this](int code) {
    FData->Loaded = false;  // the next read sees the file as it is on disk
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου %s (%s)."),
                      {QDir::toNativeSeparators(FFileName), SystemErrorText(code)});
  };
  if (fd < 0) fail(errno);
  QString text = FData->Lines.join(QLatin1Char('\n'));
  if (!FData->Lines.isEmpty()) text += QLatin1Char('\n');
  const QByteArray bytes = text.toUtf8();
  int code = 0;
  for (qsizetype done = 0; code == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) code = n < 0 ? errno : ENOSPC;
    else done += n;
  }
  // The file keeps its permissions.
  struct stat old{};
  if (code == 0 && ::stat(finalName.constData(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && ::rename(tempName.constData(), finalName.constData()) != 0) code = errno;
  if (code != 0) {
    ::unlink(tempName.constData());
    fail(code);
  }
  const QFileInfo info(FFileName);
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
