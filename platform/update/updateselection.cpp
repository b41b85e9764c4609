/*
 * Works out, from the data folder's setting, the folders a web update may touch and where its
 * record lies, and applies the wizard's rules to the offered entries. Entry names are matched
 * against the files on disk without regard to case. Version and revision-date text is taken from
 * the entry descriptions. Failures in these rules come back as empty or invalid values rather than
 * errors. Only WriteSelectionFile writes anything, and only inside a folder opened from its root.
 */
#include "platform/update/updateselection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/exceptions.h"
#include "platform/core/formatsettings.h"
#include "platform/core/numtext.h"
#include "platform/core/safefiles.h"

namespace {

// Stops at one character, so "/" stays "/" while "a//" becomes "a".
QString WithoutTrailingSeparator(QString folder) {
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  return folder;
}

// The files of a folder, matched without case as the data files are.
QFileInfoList FolderFiles(const QString& folder) {
  return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
}

// The stem is the name before its last dot: for "DATA.DBF" the stem "DATA" matches "data" and
// "Data.idx", but not "DATA2.DBF".
bool HasFileUnderAnyExtension(const QString& folder, const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString stem = dot < 0 ? fileName : fileName.left(dot);
  for (const QFileInfo& f : FolderFiles(folder)) {
    const QString name = f.fileName();
    if (name.compare(stem, Qt::CaseInsensitive) == 0) return true;
    if (name.size() > stem.size() && name[stem.size()] == u'.' &&
        name.left(stem.size()).compare(stem, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

// The first file whose name matches without case gives the time; an invalid QDateTime means no
// such file.
QDateTime ModifiedTime(const QString& folder, const QString& fileName) {
  for (const QFileInfo& f : FolderFiles(folder))
    if (f.fileName().compare(fileName, Qt::CaseInsensitive) == 0) return f.lastModified();
  return {};
}

// Undated revisions get this date so they compare later than the file times PreselectedFiles
// checks them against.
const QDate kUndatedRevision(2050, 12, 31);

}  // namespace

// "/home/u/data/" is trimmed to "/home/u/data" and gives "/home/u/"; "data" has no slash and gives
// an empty string; "/data" gives "/".
QString UpdateBaseFolder(const QString& DatabaseDir) {
  const QString d = WithoutTrailingSeparator(QDir::fromNativeSeparators(DatabaseDir));
  const qsizetype slash = d.lastIndexOf(u'/');
  return slash < 0 ? QString() : d.left(slash + 1);
}

// The data folder comes first and its parent last, without a trailing slash except for "/":
// "/data" gives {"/data", "/"}.
QStringList UpdateTrustedRoots(const QString& DatabaseDir) {
  QStringList roots;
  const QString d = WithoutTrailingSeparator(QDir::fromNativeSeparators(DatabaseDir));
  if (!d.isEmpty()) roots << d;
  const QString b = WithoutTrailingSeparator(UpdateBaseFolder(DatabaseDir));
  if (!b.isEmpty()) roots << b;
  return roots;
}

QString UpdateRecordFolder(const QString& DatabaseDir) {
  const QStringList roots = UpdateTrustedRoots(DatabaseDir);
  return roots.isEmpty() ? QString() : roots.last();
}

// Only a whole path equal to a prefix is expanded, so "{DB}/x" comes back as is; the base already
// ends in "/", so "DOCS" is appended directly.
QString ExpandUpdatePrefix(const QString& Path, const QString& DatabaseDir) {
  const QString b = UpdateBaseFolder(DatabaseDir);
  const QString d = WithoutTrailingSeparator(QDir::fromNativeSeparators(DatabaseDir));
  const QString p = Path.toUpper();
  if (p == u"{DOCS}") return b + QStringLiteral("DOCS");
  if (p == u"{TEMP}") return b + QStringLiteral("TEMP");
  if (p == u"{DB}") return d;
  if (p == u"{DBTEMP}") return d + QStringLiteral("/TEMP");
  if (p == u"{DBTEMPTIMES}") return b + QStringLiteral("TEMP/TIMES");
  if (p == u"{DBTEMPDATA}") return b + QStringLiteral("TEMP/DATA");
  if (p == u"{GDTK}") return b + QStringLiteral("TEMP/GDTK");
  if (p == u"{ANA}") return QFileInfo(d + QStringLiteral("/ANA")).isDir() ? d + QStringLiteral("/ANA") : d;
  return Path;
}

bool IsRevision(const QString& Descr) { return Descr.startsWith(QStringLiteral("Αναθεω")); }

// Only the 20 characters after "(" are searched for ")". The format is set on the local copy fs,
// so the program's own settings stay unchanged.
QDate RevisionDate(const QString& Descr) {
  const qsizetype open = Descr.indexOf(u'(');
  if (open < 0) return kUndatedRevision;
  const QString after = Descr.mid(open + 1, 20);
  const qsizetype close = after.indexOf(u')');
  if (close < 0) return kUndatedRevision;
  const QString text = after.left(close).trimmed();
  TFormatSettings fs = FormatSettings();
  fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  fs.DateSeparator = u'/';
  QDate date;
  if (text.isEmpty() || !TryStrToDate(text, date, fs)) return kUndatedRevision;
  return date;
}

// With no ":", the version runs from the start: "1.38 / 10-01-25" gives "1.38"; "a/b: c" gives an
// empty string.
QString OfferedVersion(const QString& Descr) {
  const qsizetype colon = Descr.indexOf(u':');
  const qsizetype slash = Descr.indexOf(u'/');
  if (slash < 0 || (colon >= 0 && slash < colon)) return {};
  const qsizetype start = colon < 0 ? 0 : colon + 1;
  return Descr.mid(start, slash - start).trimmed();
}

QString VersionOf(const QString& VersionText) { return VersionText.section(u'/', 0, 0).trimmed(); }

bool IsNewerVersion(const QString& Own, const QString& Offered) {
  return !Own.isEmpty() && !Offered.isEmpty() && QString::compare(Own, Offered, Qt::CaseSensitive) < 0;
}

// Entries without a folder stay unchecked. A revision whose file exists only under another
// extension has no exact match, so its time is invalid and it is checked. A revision dated
// 05/03/2024 is compared at midnight: against a file modified 04/03/2024 14:00 it is checked;
// against 05/03/2024 09:00 it is not.
QList<bool> PreselectedFiles(const QList<TOfferedFile>& Files) {
  QList<bool> checked;
  for (const TOfferedFile& f : Files) {
    bool check = false;
    if (!f.Folder.isEmpty()) {
      check = !HasFileUnderAnyExtension(f.Folder, f.FileName);
      if (!check && IsRevision(f.Descr)) {
        const QDateTime modified = ModifiedTime(f.Folder, f.FileName);
        check = !modified.isValid() || QDateTime(RevisionDate(f.Descr), QTime(0, 0)) > modified;
      }
    }
    checked.append(check);
  }
  return checked;
}

QStringList RevisionLines(const QStringList& CheckedDescrs) {
  QStringList lines;
  for (const QString& d : CheckedDescrs)
    if (IsRevision(d)) lines.append(d);
  return lines;
}

bool IsTimesEntry(const QString& Descr) { return Descr.contains(QStringLiteral("Τιμαριθ")); }

// "…/f_abc.zip" becomes "F_ABC.db": upper-cased, cut at 20 characters from "F_", truncated after
// the dot, then "db" appended. Without "F_" the name starts at the address's beginning.
QString TimesFileLine(const QString& TimesFolder, const QString& Url) {
  const QString url = Url.toUpper();
  QString name = url.mid(std::max<qsizetype>(url.indexOf(QStringLiteral("F_")), 0), 20);
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot + 1);
  return QDir::toNativeSeparators(WithoutTrailingSeparator(TimesFolder) + u'/' + name + QStringLiteral("db"));
}

// With an empty Root, the file's folder is its own root. The lines are joined by newlines, with
// one at the end, and written as UTF-8.
void WriteSelectionFile(const QString& FileName, const QStringList& Lines, const QString& Root) {
  const QFileInfo info(FileName);
  try {
    // Only a real folder below the root, and only as a regular file of it.
    const TFolderInside folder(Root.isEmpty() ? info.path() : Root, info.path());
    // A file left from earlier checks would name entries no longer chosen.
    if (Lines.isEmpty()) {
      if (folder.CheckName(info.fileName())) folder.Remove(info.fileName());
      return;
    }
    TFileInside file(folder, info.fileName());
    file.Open();
    file.Write((Lines.join(u'\n') + u'\n').toUtf8());
    file.Commit();
  } catch (const EInOutError&) {
    // The files only follow the checks: without their folder there are none.
  }
}
