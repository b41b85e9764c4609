#pragma once
// Ini files with the profile semantics of the old platform: sections and keys
// compared without case (Greek included), plain key=value lines, values read
// with defaults, every write saved to disk at once. Files are written as
// UTF-8; files in code page 1253 are read too.
//
// Several programs may write one file at once (the machine settings with
// the aliases): each write takes the file's lock (an advisory lock on a
// lock file beside it, which ends with its holder, killed or not),
// reads the file anew, changes it and writes it whole, a temporary file
// renamed into place, so a reader sees the file before a write or after it,
// never a part of it. Update() makes several changes one such write.
//
// The files lie in folders others may write in (the program's folder, the
// data folder): a file is written only as a regular file of its folder,
// through the folder's handle (safefiles.h), and a symbolic link at its name
// is refused, never written through, nor read. Only a user's own settings
// in his own settings folder may follow a link he made there.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

enum class TIniLinks {
  Refuse,     // a link at the file's name is refused
  FollowOwn,  // followed when the link and its folder are the user's own and no one else may write there
};

class TIniFile {
 public:
  explicit TIniFile(const QString& fileName, TIniLinks links = TIniLinks::Refuse);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const QString& FileName() const { return FFileName; }

  QString ReadString(const QString& section, const QString& ident, const QString& def) const;
  // Decimal or hexadecimal ("0x..", "$..") text; `def` when absent or not a number.
  int ReadInteger(const QString& section, const QString& ident, int def) const;
  bool ReadBool(const QString& section, const QString& ident, bool def) const;
  // Floats follow the process-wide format settings, as the old files did.
  double ReadFloat(const QString& section, const QString& ident, double def) const;

  void WriteString(const QString& section, const QString& ident, const QString& value);
  void WriteInteger(const QString& section, const QString& ident, int value);
  void WriteBool(const QString& section, const QString& ident, bool value);
  void WriteFloat(const QString& section, const QString& ident, double value);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& ident) const;
  // Keys of a section in file order.
  QStringList ReadSection(const QString& section) const;
  QStringList ReadSections() const;
  // "key=value" lines of a section in file order.
  QStringList ReadSectionValues(const QString& section) const;

  void DeleteKey(const QString& section, const QString& ident);
  void EraseSection(const QString& section);

  // Runs `changes` (writes and reads of this file) under the file's lock and
  // saves what they changed once, when they are done; a change that raises
  // saves nothing. Calls inside it join it.
  void Update(const std::function<void()>& changes);

 private:
  struct TData;
  class TLock;
  void Load() const;
  void Save();
  // Applies `change` (true when it changed the lines) to the file as it is
  // on disk, and saves it, under the lock; inside Update, to the lines only.
  void Modify(const std::function<bool(QStringList&)>& change);
  // The file read and written: the file itself, or what a link of the
  // user's own at its name points to.
  QString Target() const;
  QString FFileName;
  TIniLinks FLinks;
  std::unique_ptr<TData> FData;
};
