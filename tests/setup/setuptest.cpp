#include "tests/setup/setuptest.h"

#include <QDir>
#include <QFile>

#include "platform/core/settingsstore.h"
#include "setup/package.h"

namespace setuptest {

void WriteRawPackage(const QString& Folder, const QString& Name, const std::vector<TRawEntry>& Entries,
                     int TrimPackage, const QByteArray& ExtraIndexBytes) {
  QByteArray pak, inf;
  for (const TRawEntry& e : Entries) {
    const qint64 offset = e.Offset >= 0 ? e.Offset : pak.size();
    const qint64 size = e.Size >= 0 ? e.Size : e.Data.size();
    QByteArray rec = EncodePackageEntry(QByteArray(), e.FileDate, qint32(size), qint32(offset));
    // The name bytes exactly as given, even where no writer would put them.
    rec[0] = char(e.Name.size());
    for (int i = 0; i < e.Name.size() && i < 35; ++i) rec[1 + i] = e.Name[i];
    inf += rec;
    pak += e.Data;
  }
  pak.chop(TrimPackage);
  inf += ExtraIndexBytes;
  WriteFile(QDir(Folder).filePath(Name + ".pak"), pak);
  WriteFile(QDir(Folder).filePath(Name + ".INF"), inf);
}

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
  f.write(Bytes);
}

qint32 Dos(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  return DosDateTimeOf(QDateTime(QDate(Year, Month, Day), QTime(Hour, Minute, Second)));
}

void HomeTest::SetUp() {
  ASSERT_TRUE(Temp.isValid());
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TAVRIMEKO_CONFIG_HOME"})
    FSaved.emplace_back(name, qgetenv(name));
  qputenv("HOME", Home().toUtf8());
  qputenv("XDG_DATA_HOME", Home(".local/share").toUtf8());
  qputenv("XDG_CONFIG_HOME", Home(".config").toUtf8());
  qputenv("TAVRIMEKO_CONFIG_HOME", Home(".config/Tavrimeko32").toUtf8());
  ResetSettingsStore();
}

void HomeTest::TearDown() {
  for (const auto& [name, value] : FSaved) {
    if (value.isNull()) qunsetenv(name.constData());
    else qputenv(name.constData(), value);
  }
  ResetSettingsStore();
}

QString HomeTest::Home(const QString& Relative) const {
  return Relative.isEmpty() ? Temp.path() : QDir(Temp.path()).filePath(Relative);
}

QString HomeTest::Applications() const { return Home(".local/share/applications"); }
QString HomeTest::Desktop() const { return Home("Desktop"); }

}  // namespace setuptest
