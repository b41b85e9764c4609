/*
 * Packs files into a setup package pair: a .pak file holding the files' bytes one after another,
 * and a .INF file holding one entry per file with its name, MS-DOS date, size and offset in the
 * .pak. WritePackage checks every file and builds the index before it opens any output.
 * DataFolderFiles picks which files of a data folder are packed. BuildSetupFolder copies the setup
 * program into the output folder and then writes Main1 and DB1 through WritePackage.
 */
#include "setup/tools/packagewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include "platform/core/exceptions.h"
#include "setup/package.h"
#include "setup/setuputils.h"

// Each entry's offset is the sum of the sizes before it; for files of 100 and 50 bytes the entries
// get offsets 0 and 100.
void WritePackage(const QString& Folder, const QString& Name, const QStringList& Files) {
  QByteArray index;
  qint64 offset = 0;
  for (const QString& path : Files) {
    const QFileInfo info(path);
    const QByteArray name = PackageNameBytes(info.fileName());
    if (name.isEmpty()) throw EInvalidArgument(QStringLiteral("A package cannot hold the file name %s"), {info.fileName()});
    if (!info.isFile()) throw EInOutError(QStringLiteral("Not a file: %s"), {path});
    // Sizes and offsets are stored as qint32, so the running total must stay within INT32_MAX.
    if (offset + info.size() > INT32_MAX) throw EInvalidArgument(QStringLiteral("The package %s would reach 2 GiB"), {Name});
    index += EncodePackageEntry(name, DosDateTimeOf(info.lastModified()), qint32(info.size()), qint32(offset));
    offset += info.size();
  }
  QDir().mkpath(Folder);
  // QSaveFile writes to a temporary file, so an existing package keeps its old contents until
  // commit.
  QSaveFile pak(QDir(Folder).filePath(Name + QStringLiteral(".pak")));
  if (!pak.open(QIODevice::WriteOnly)) throw EInOutError(QStringLiteral("Cannot write %s: %s"), {pak.fileName(), pak.errorString()});
  for (const QString& path : Files) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) throw EInOutError(QStringLiteral("Cannot read %s: %s"), {path, in.errorString()});
    const QByteArray bytes = in.readAll();
    // A read shorter than the file's size, or a short write, fails the package.
    if (bytes.size() != in.size() || pak.write(bytes) != bytes.size())
      throw EInOutError(QStringLiteral("Cannot copy %s into %s"), {path, pak.fileName()});
  }
  // The .pak is committed only after the index has been written in full; a throw before then
  // leaves both earlier files as they were.
  QSaveFile inf(QDir(Folder).filePath(Name + QStringLiteral(".INF")));
  if (!inf.open(QIODevice::WriteOnly) || inf.write(index) != index.size() || !pak.commit() || !inf.commit())
    throw EInOutError(QStringLiteral("Cannot write the package %s in %s"), {Name, Folder});
}

QStringList DataFolderFiles(const QString& DataFolder) {
  QStringList files;
  const QDir dir(DataFolder);
  // Only plain files are listed, hidden ones included, sorted by name so the package order is
  // stable.
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (name.endsWith(QLatin1String("-journal")) || name.endsWith(QLatin1String("-wal")) ||
        name.endsWith(QLatin1String("-shm")))
      continue;
    files << dir.filePath(name);
  }
  return files;
}

void BuildSetupFolder(const QString& OutFolder, const QString& SetupProgram, const QStringList& MainFiles,
                      const QString& DataFolder) {
  QDir().mkpath(OutFolder);
  const QFileInfo setup(SetupProgram);
  QString reason;
  if (!CopyOneFile(setup.fileName(), setup.fileName(), setup.path(), true, OutFolder, &reason))
    throw EInOutError(QStringLiteral("Cannot copy %s: %s"), {SetupProgram, reason});
  // The main package carries the setup program too, under its own name, so
  // that it lands beside the main program: the web update starts it there.
  QStringList mainFiles = MainFiles;
  // The temporary folder lives to the end of the function, so the copy placed in it is still there
  // when Main1 is written.
  QTemporaryDir temp;
  bool carried = false;
  // A main file whose file name equals SetupProgramName already carries the setup program, so no
  // second copy is added.
  for (const QString& f : MainFiles) carried = carried || QFileInfo(f).fileName() == SetupProgramName;
  if (!carried) {
    if (!temp.isValid() || !CopyOneFile(setup.fileName(), SetupProgramName, setup.path(), true, temp.path(), &reason))
      throw EInOutError(QStringLiteral("Cannot copy %s: %s"), {SetupProgram, reason});
    mainFiles << temp.filePath(SetupProgramName);
  }
  WritePackage(OutFolder, QStringLiteral("Main1"), mainFiles);
  WritePackage(OutFolder, QStringLiteral("DB1"), DataFolderFiles(DataFolder));
}
