#pragma once
// Fixture of the shell tests: the program's state on fresh folders (the
// main data module on a data folder behind VelunorDB, Globals), with the
// data files of the catalogue and helpers to read them back.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include "base/data/datafiles.h"
#include "base/data/uglo.h"
#include "tests/base/data/datatest.h"

namespace shelltest {

class ShellTest : public datatest::AppTest {
 protected:
  void SetUp() override;
  // dbMain of the main data module.
  TEnhDatabase& Db() const;
  // Logs a user in as Globals knows him.
  void LogIn(int UserId, bool Supervisor);
  // Adds a user straight into FUSERS; returns his UsrId.
  int AddUser(const QString& LogName, const QString& Code, bool Supervisor, const QString& Name = {});
  QString DataPath(const QString& File) const { return Data.filePath(File); }
};

// The fields of a data file as "Name:type:size[:req]" and its indexes as
// "name|fields|options", read from the file.
QStringList FieldShape(TDatabase& Db, const QString& File);
QStringList IndexShape(TDatabase& Db, const QString& File);
// The same of the file's definition.
QStringList DefinedFieldShape(TDataFile File);
QStringList DefinedIndexShape(TDataFile File);
// The bytes of every file of a folder, by name (NET excluded).
QMap<QString, QByteArray> FolderBytes(const QString& Folder);

}  // namespace shelltest
