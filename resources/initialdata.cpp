#include "resources/initialdata.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <mutex>

// Resources compiled into a static library are registered only when their
// initialiser runs; it must be called from outside any namespace.
static void InitInitialDataResources() {
  static std::once_flag once;
  std::call_once(once, [] { Q_INIT_RESOURCE(initialdata); });
}

QString InitialDataFile(const QString& name) {
  InitInitialDataResources();
  return QStringLiteral(":/initialdata/") + name;
}

QStringList InitialDrawingFiles() {
  InitInitialDataResources();
  QStringList files;
  const QDir dir(QStringLiteral(":/initialdata/drawings"));
  for (const QString& name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files)) files << dir.filePath(name);
  std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
    return QFileInfo(a).baseName().toInt() < QFileInfo(b).baseName().toInt();
  });
  return files;
}
