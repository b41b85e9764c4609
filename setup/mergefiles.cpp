#include "setup/mergefiles.h"

#include <QDir>
#include <QFileInfo>

#include "base/kernel/kernel.h"
#include "platform/core/exceptions.h"
#include "platform/core/safefiles.h"
#include "platform/db/database.h"
#include "platform/db/fields.h"
#include "platform/db/table.h"
#include "setup/setupdata.h"
#include "setup/setuputils.h"

namespace {

// Name without its extension (the text before the last '.').
QString NamePart(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? name : name.left(dot);
}

QString ExtensionPart(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

// A replaced data file takes no rollback journal of the file it replaced.
void RemoveStaleJournals(const TFolderInside& folder, const QString& name) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) folder.Remove(name + QLatin1String(suffix));
}

}  // namespace

QString ExistingFileName(const QString& Folder, const QString& Name) {
  const QDir dir(Folder);
  // Whatever holds the name, a link (dangling or not) included: it is never looked through.
  const QFileInfo exact(dir.filePath(Name));
  if (exact.exists() || exact.isSymLink()) return Name;
  const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QString& n : names)
    if (n.compare(Name, Qt::CaseInsensitive) == 0) return n;
  return {};
}

int TMergeFiles::ExtractPackage(const QString& Folder, const QString& Masks, const QString& Root) {
  FilesWritten = 0;
  MergeCounters = false;
  struct TCloser {
    TMergeFiles* Self;
    ~TCloser() {
      Self->KeepMasks.clear();
      Self->ClosePackage();
    }
  } closer{this};
  OpenPackage(Masks);
  // The folder is opened once: every file goes through this one handle.
  if (!FEntries.empty()) FFolder = std::make_unique<TFolderInside>(Root.isEmpty() ? Folder : Root, Folder);
  for (const PackageEntry& entry : FEntries) ExtractEntry(Folder, entry);
  if (MergeCounters && !PackagePath.contains(QLatin1String("anath.pak"))) MergeAutoIncTable(Folder);
  return FilesWritten;
}

void TMergeFiles::OpenPackage(const QString& Masks) {
  KeepMasks.clear();
  QString rest = Masks, mask;
  while (!rest.isEmpty()) {
    CutToken(rest, QStringLiteral(";"), mask);
    KeepMasks << mask;
  }
  FBuffer.resize(64000);
  if (!QFileInfo(PackagePath).isFile()) throw EInOutError(QStringLiteral("Το αρχείο %s δεν υπάρχει"), {PackagePath});
  if (!QFileInfo(IndexPath).isFile()) throw EInOutError(QStringLiteral("Το αρχείο %s δεν υπάρχει"), {IndexPath});
  FPackage.setFileName(PackagePath);
  if (!FPackage.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του αρχείου %s (%s)."), {PackagePath, FPackage.errorString()});
  FEntries = ReadPackageIndex(IndexPath, PackagePath);
}

void TMergeFiles::ClosePackage() {
  FFolder.reset();
  FPackage.close();
  FEntries.clear();
  FBuffer.clear();
}

bool TMergeFiles::KeepsExisting(const QString& Name) const {
  for (const QString& mask : KeepMasks) {
    if (mask.compare(Name, Qt::CaseInsensitive) == 0) return true;
    if (ExtensionPart(mask) == QLatin1String(".*") && NamePart(mask).compare(NamePart(Name), Qt::CaseInsensitive) == 0)
      return true;
  }
  return !KeepMasks.isEmpty() && KeepMasks.first() == QLatin1String("*.*");
}

void TMergeFiles::ExtractEntry(const QString& Folder, const PackageEntry& Entry) {
  QString name = Entry.Name;
  const QString existing = ExistingFileName(Folder, name);
  if (!existing.isEmpty()) {
    if (KeepsExisting(name)) return;
    if (name.toUpper().startsWith(QLatin1String("FAUTOINC"))) {
      // The merge writes into the existing file: it must be a file of the folder too.
      CheckFileInside(Folder, QDir(Folder).filePath(existing));
      name = u'_' + name;
      MergeCounters = true;
      const QString old = ExistingFileName(Folder, name);
      if (!old.isEmpty()) name = old;
    } else {
      name = existing;  // one file per name, whatever its case
    }
  }
  if (OnFile) OnFile(this, name);
  const QString target = QDir(Folder).filePath(name);
  auto readError = [this, &Entry] {
    return EInOutError(QStringLiteral("Το πακέτο %s δεν περιέχει ολόκληρο το αρχείο %s."), {PackagePath, Entry.Name});
  };
  // Written as a file of the folder, never through a link at its name; its
  // mode and date are set on the open file. Packages carry no permissions:
  // the file takes the default mode, a program's when its first bytes are
  // one's, whatever the file it replaces had.
  TFileInside file(*FFolder, name);
  file.Open();
  if (!FPackage.seek(Entry.Offset)) throw readError();
  qint64 copied = 0;
  while (copied < Entry.Size) {
    const qint64 n = FPackage.read(FBuffer.data(), qMin<qint64>(FBuffer.size(), Entry.Size - copied));
    if (n <= 0) throw readError();
    file.Write(FBuffer.constData(), n);
    copied += n;
  }
  file.SetModified(DateTimeOfDos(Entry.FileDate));
  file.Commit();
  if (!existing.isEmpty()) RemoveStaleJournals(*FFolder, name);
  ++FilesWritten;
}

void TMergeFiles::MergeAutoIncTable(const QString& Folder) {
  TDatabase db;
  UseDataFolder(db, Folder);
  auto existing = CreateDataTable(db, QStringLiteral("fautoinc"));
  auto shipped = CreateDataTable(db, QStringLiteral("_fautoinc"));
  shipped->SetReadOnly(true);
  // The counters move into the existing table in one transaction: every
  // counter becomes the larger of the two, counters of either file alone stay.
  RunInTransaction(db, {existing.get()}, [&] {
    existing->Open();
    shipped->Open();
    TField* name = shipped->FieldByName(QStringLiteral("TABLENAME"));
    TField* value = shipped->FieldByName(QStringLiteral("AUTOINC"));
    for (shipped->First(); !shipped->Eof(); shipped->Next()) {
      if (existing->FindKey({name->Value()})) {
        TField* current = existing->FieldByName(QStringLiteral("AUTOINC"));
        if (current->AsLargeInt() >= value->AsLargeInt()) continue;
        existing->Edit();
        current->SetValue(value->Value());
      } else {
        existing->Append();
        existing->FieldByName(QStringLiteral("TABLENAME"))->SetValue(name->Value());
        existing->FieldByName(QStringLiteral("AUTOINC"))->SetValue(value->Value());
      }
      existing->Post();
    }
  });
  existing->Close();
  shipped->Close();
  shipped->DeleteTable();
}
