/*
 * ShellTest::SetUp starts the program and creates the catalogue's data files on the test folder.
 * The other helpers turn a file's fields and indexes into one text line each, both as read from
 * the file and as defined. A file and its definition can then be compared with plain list
 * equality. FolderBytes takes a byte snapshot of a folder's files.
 */
#include "tests/shell/shelltest.h"

#include <QDir>
#include <QFile>

#include "platform/db/query.h"
#include "platform/db/table.h"
#include "shell/data/dmusers.h"

namespace shelltest {

void ShellTest::SetUp() {
  AppTest::SetUp();
  if (IsSkipped()) return;
  Start();
  CreateDataFiles(Db());
}

TEnhDatabase& ShellTest::Db() const { return *Module->dbMain; }

void ShellTest::LogIn(int UserId, bool Supervisor) {
  // Setting 0 first makes the user pass through "no user" before the new id is set, even when it
  // equals the current one.
  Globals->SetUserId(0);
  Globals->SetUserId(UserId);
  Globals->IsSupervisor = Supervisor;
}

int ShellTest::AddUser(const QString& LogName, const QString& Code, bool Supervisor, const QString& Name) {
  TTable t;
  AssignDataFileDefs(t, Db(), dfUsers);
  t.Open();
  t.Append();
  t.FieldByName(QStringLiteral("UsrLogName"))->SetAsString(LogName);
  t.FieldByName(QStringLiteral("UsrName"))->SetAsString(Name.isEmpty() ? LogName : Name);
  // Only a non-empty stored code is written; otherwise UsrPassword keeps whatever Append gave it.
  const QString stored = StoredSecurityCode(Code);
  if (!stored.isEmpty()) t.FieldByName(QStringLiteral("UsrPassword"))->SetAsString(stored);
  t.FieldByName(QStringLiteral("UsrSupervisor"))->SetAsBoolean(Supervisor);
  t.Post();
  // UsrId is never set here, so this reads the value the file assigned when the record was posted.
  return t.FieldByName(QStringLiteral("UsrId"))->AsInteger();
}

namespace {

QString FieldText(const TFieldDef& f) {
  // For example, a required field Name of size 20 gives "Name:<type name>:20:req", and an optional
  // one drops the ":req".
  return QStringLiteral("%1:%2:%3%4").arg(f.Name, FieldTypeName(f.DataType)).arg(f.Size).arg(f.Required ? ":req" : "");
}

QString IndexText(const TIndexDef& ix) {
  return QStringLiteral("%1|%2|%3").arg(ix.Name, ix.Fields).arg(ix.Options);
}

}  // namespace

QStringList FieldShape(TDatabase& Db, const QString& File) {
  TTable t;
  t.SetDatabase(&Db);
  t.SetTableName(File);
  // The definitions are read from the file itself; the table is never opened.
  t.FieldDefs().Update();
  QStringList out;
  for (const TFieldDef& f : t.FieldDefs().List()) out << FieldText(f);
  return out;
}

QStringList IndexShape(TDatabase& Db, const QString& File) {
  TTable t;
  t.SetDatabase(&Db);
  t.SetTableName(File);
  t.IndexDefs().Update();
  QStringList out;
  for (const TIndexDef& ix : t.IndexDefs().List()) out << IndexText(ix);
  return out;
}

QStringList DefinedFieldShape(TDataFile File) {
  QStringList out;
  for (const TFieldDef& f : DataFileDef(File).Fields) out << FieldText(f);
  return out;
}

QStringList DefinedIndexShape(TDataFile File) {
  QStringList out;
  for (const TIndexDef& ix : IndexDefsOf(DataFileDef(File).Indexes)) out << IndexText(ix);
  return out;
}

QMap<QString, QByteArray> FolderBytes(const QString& Folder) {
  QMap<QString, QByteArray> out;
  // Only plain files are taken. A file that cannot be opened is left out of the map rather than
  // stored with no bytes.
  for (const QString& name : QDir(Folder).entryList(QDir::Files)) {
    QFile f(QDir(Folder).filePath(name));
    if (f.open(QIODevice::ReadOnly)) out[name] = f.readAll();
  }
  return out;
}

}  // namespace shelltest
