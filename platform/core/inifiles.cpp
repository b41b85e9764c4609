#include "platform/core/inifiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include "platform/core/codepages.h"
#include "platform/core/exceptions.h"
#include "platform/core/numtext.h"

struct TIniFile::TData {
  QStringList Lines;
  QDateTime Modified;
  qint64 Size = -1;
  bool Loaded = false;
  int UpdateDepth = 0;
  bool Changed = false;  // inside Update: lines not saved yet
};

// The lock of the file across programs: a lock file beside it, taken from a
// program that died without letting go when its process is gone.
class TIniFile::TLock {
 public:
  explicit TLock(const QString& fileName) : FLock(fileName + QStringLiteral(".lock")) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    if (!FLock.tryLock(10000)) throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η εγγραφή στο αρχείο %s"), {fileName});
  }

 private:
  QLockFile FLock;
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
  QDir().mkpath(QFileInfo(FFileName).absolutePath());
  QSaveFile f(FFileName);
  bool ok = f.open(QIODevice::WriteOnly);
  if (ok) {
    QString text = FData->Lines.join(QLatin1Char('\n'));
    if (!FData->Lines.isEmpty()) text += QLatin1Char('\n');
    ok = f.write(text.toUtf8()) >= 0 && f.commit();
  }
  if (!ok) {
    FData->Loaded = false;  // the next read sees the file as it is on disk
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η εγγραφή στο αρχείο %s"), {FFileName});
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
