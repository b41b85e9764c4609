#pragma once
// TMergeFiles: extracts a package (see package.h) into a folder, keeping the
// existing files that the keep masks name, and merges the record-numbering
// table FAUTOINC that the package brings with the one the folder already has,
// so that no counter goes back.

#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/safefiles.h"
#include "setup/package.h"

class TMergeFiles {
 public:
  TMergeFiles() = default;
  TMergeFiles(const TMergeFiles&) = delete;
  TMergeFiles& operator=(const TMergeFiles&) = delete;

  QString PackagePath;
  QString IndexPath;
  // Called with the name a file is about to be written under.
  std::function<void(TMergeFiles* Sender, const QString& FileName)> OnFile;
  // The state of the current extraction.
  QStringList KeepMasks;
  bool MergeCounters = false;
  int FilesWritten = 0;

  // Extracts PackagePath by IndexPath into Folder; Masks is a ';'-separated
  // list of keep-existing masks: an existing file is kept when a mask equals
  // its name, or is "<its name without extension>.*"; a first mask "*.*"
  // keeps every existing file. An existing FAUTOINC file is not replaced: the
  // shipped one is merged into it (except for packages named "anath.pak",
  // whose FAUTOINC stays beside the old one as "_FAUTOINC..."). Each file is
  // written beside its target and renamed into place, so a failure leaves
  // the old file whole; a symbolic link at a name to be written is refused
  // (safefiles.h). Root is the trusted folder Folder lies in (Folder itself
  // when empty): every folder between them must be a real folder. Returns
  // FilesWritten.
  int ExtractPackage(const QString& Folder, const QString& Masks, const QString& Root = QString());

 private:
  void OpenPackage(const QString& Masks);
  void ExtractEntry(const QString& Folder, const PackageEntry& Entry);
  void MergeAutoIncTable(const QString& Folder);
  void ClosePackage();
  bool KeepsExisting(const QString& Name) const;

  QFile FPackage;
  std::unique_ptr<TFolderInside> FFolder;
  std::vector<PackageEntry> FEntries;
  QByteArray FBuffer;
};

// The name in Folder that Name stands for without regard to case (a file,
// or a link or folder at a file's name), or an empty text when there is none.
QString ExistingFileName(const QString& Folder, const QString& Name);
