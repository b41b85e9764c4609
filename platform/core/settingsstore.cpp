/*
 * Keeps one settings ini file per scope, opened lazily and held in function-local statics, in a
 * folder taken from the environment or else from the generic configuration location. It also picks
 * the folder for program data, which can be overridden.
 */
#include "platform/core/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <memory>

namespace {

// Both slots live until ResetSettingsStore empties them, after which the next Settings call opens
// its file again under the folder as it is then.
std::unique_ptr<TIniFile>& Slot(TSettingsScope scope) {
  static std::unique_ptr<TIniFile> machine, user;
  return scope == TSettingsScope::Machine ? machine : user;
}

}  // namespace

QString SettingsFolder() {
  QString folder = qEnvironmentVariable("TAVRIMEKO_CONFIG_HOME");
  if (folder.isEmpty())
    folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                 .filePath(QStringLiteral("Tavrimeko32"));
  // Run on every call; a failure to create the folder is not reported here.
  QDir().mkpath(folder);
  return folder;
}

TIniFile& Settings(TSettingsScope scope) {
  auto& slot = Slot(scope);
  if (!slot) {
    const QString name = scope == TSettingsScope::Machine ? QStringLiteral("machine.ini") : QStringLiteral("user.ini");
    // The user's own files: a link he made in his own folder is followed.
    slot = std::make_unique<TIniFile>(QDir(SettingsFolder()).filePath(name), TIniLinks::FollowOwn);
  }
  return *slot;
}

void ResetSettingsStore() {
  Slot(TSettingsScope::Machine).reset();
  Slot(TSettingsScope::User).reset();
}

static QString& ProgramDataOverride() {
  static QString folder;
  return folder;
}

void SetProgramDataFolder(const QString& folder) { ProgramDataOverride() = folder; }

// Nothing is cached. Unless overridden, each call probes the program folder again by creating a
// temporary file, which is removed when the probe goes out of scope. An empty application path or
// a failed create falls back to the settings folder.
QString ProgramDataFolder() {
  if (!ProgramDataOverride().isEmpty()) return ProgramDataOverride();
  const QString dir = QCoreApplication::applicationDirPath();
  if (!dir.isEmpty()) {
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".write-probe-XXXXXX")));
    if (probe.open()) return dir;
  }
  return SettingsFolder();
}
