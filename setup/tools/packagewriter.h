#pragma once
// Builds the setup program's packages and the folder it installs from.

#include <QString>
#include <QStringList>

// Writes Folder/<Name>.pak and Folder/<Name>.INF holding Files (full paths)
// in their order, each under its own file name with its modification date.
// A name that a package cannot hold, or packages of 2 GiB or more, are
// refused before anything is written.
void WritePackage(const QString& Folder, const QString& Name, const QStringList& Files);

// The data files of a data folder that go into its package: its files
// without the engine's transient journals (NET and other folders stay out).
QStringList DataFolderFiles(const QString& DataFolder);

// The folder the setup program installs from: the program SetupProgram,
// Main1.pak/.INF from MainFiles and the setup program (as SetupProgramName,
// unless MainFiles hold a file of that name) and DB1.pak/.INF from DataFolder.
void BuildSetupFolder(const QString& OutFolder, const QString& SetupProgram, const QStringList& MainFiles,
                      const QString& DataFolder);
