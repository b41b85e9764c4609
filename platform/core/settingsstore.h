#pragma once
// The settings store: what the old platform kept in the registry (the
// engine's settings, database aliases, installation values) kept in ini files
// of the system's own, one per machine and one per user, in the user's
// configuration folder ($TAVRIMEKO_CONFIG_HOME when set, for tests and
// side-by-side installations).

#include <QString>

#include "platform/core/inifiles.h"

enum class TSettingsScope { Machine, User };

// The folder of the settings files (created when missing).
QString SettingsFolder();

// The process-wide settings file of a scope.
TIniFile& Settings(TSettingsScope scope);

// Forgets the open settings files, so that a changed $TAVRIMEKO_CONFIG_HOME
// takes effect (tests).
void ResetSettingsStore();

// The folder for files that belong beside the program: the program's folder
// when it can be written, otherwise the settings folder.
QString ProgramDataFolder();
// Puts those files elsewhere (tests); an empty folder restores the rule above.
void SetProgramDataFolder(const QString& folder);
