#pragma once
// The database configuration the setup program writes: the alias
// "velunordb" (driver and data folder) in the settings store and the data
// folder's NET subfolder, where the programs on one data folder keep their
// shared locks.
//
// The old engine took 22 settings beside the alias; none has a counterpart
// here, so none is written:
//  - SAVECONFIG (where the configuration lives): the settings store is
//    always the settings file of the machine.
//  - LANGDRIVER of the engine and of its table driver: texts are stored as
//    Unicode and compared with the Greek-aware collation built into storage.
//  - DEFAULT DRIVER: a database without a driver uses the one storage driver.
//  - LOCAL SHARE: locks are always shared through the NET subfolder.
//  - the 15 date, time and number formats: stored values never depend on
//    formats, and the programs format for display with their own settings.
//  - the table level and block size of new tables: data files are SQLite
//    files with the library's own page layout.

#include <QString>

class TFrmInform;

inline const QString SetupAliasName = QStringLiteral("velunordb");

// The data folder of the alias when the alias has been written to the
// settings store (the default alias counts only once written); else empty.
QString ConfiguredAliasPath(const QString& AliasName);

// Makes the folder that holds the shared locks of a data folder.
void SetParadoxNetDir(const QString& Directory);

// Points an existing alias at Folder (only its PATH changes) or adds it
// with the storage driver; a settings store that cannot be written raises.
void SetDatabaseAlias(const QString& AliasName, const QString& Folder);

// The whole step: the NET subfolder of DataFolder and the alias, with the
// progress window shown.
void UpdateDatabaseParameters(const QString& DataFolder);
