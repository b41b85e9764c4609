#pragma once
// The rules the web-update wizard applies to the offered entries: the folder
// prefixes of the update list, which entries are checked beforehand, the
// program's version against the one offered, and the two selection files
// that follow the checks.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The data folder's parent with a trailing "/"; empty when the data folder
// has no parent part.
QString UpdateBaseFolder(const QString& DatabaseDir);

// The folders a web update may write in: the data folder and its parent
// (the folder base of the prefixes), as the data folder's setting names them.
QStringList UpdateTrustedRoots(const QString& DatabaseDir);
// Where the record of an update in progress lies, beside the installation:
// the data folder's parent, or the data folder when it has none; empty
// without a data folder.
QString UpdateRecordFolder(const QString& DatabaseDir);

// "{DOCS}", "{TEMP}", "{DB}", "{DBTEMP}", "{DBTEMPTIMES}", "{DBTEMPDATA}",
// "{GDTK}" and "{ANA}" (case ignored) become their folders under the data
// folder or its parent; any other path comes back unchanged.
QString ExpandUpdatePrefix(const QString& Path, const QString& DatabaseDir);

// The date between the parentheses of a revision's description. A
// description without "(" or with empty parentheses dates 31/12/2050; so
// does one without a ")" in the 20 characters after the "(" or with a date
// that is not dd/mm/yyyy: an entry whose date cannot be told is offered.
QDate RevisionDate(const QString& Descr);
bool IsRevision(const QString& Descr);

// The version in a description like "Νέα έκδοση: 1.38 / 10-01-25" (the
// text between the ":" and the "/"), empty when the "/" does not come after
// the ":".
QString OfferedVersion(const QString& Descr);
// The version part of a version text like "1.37 /15-12-24".
QString VersionOf(const QString& VersionText);
// Compared by character codes, so "1.100" is not newer than "1.37".
bool IsNewerVersion(const QString& Own, const QString& Offered);

// What PreselectFiles needs of one offered entry.
struct TOfferedFile {
  QString Descr;
  QString Folder;    // the expanded target folder; empty when it has none
  QString FileName;  // the last part of the entry's address
};
// An entry is checked when no file of its name under any extension is in
// its folder, and a revision also when its date is later than the time of
// its file there (a missing file counts as older).
QList<bool> PreselectedFiles(const QList<TOfferedFile>& Files);

// The lines of "Anath.txt": the checked revisions' descriptions.
QStringList RevisionLines(const QStringList& CheckedDescrs);
// A line of "timar.txt" for an index entry's address: the folder, then the
// file name from its first "F_" (20 characters at most) up to its first ".",
// upper case, followed by "db".
QString TimesFileLine(const QString& TimesFolder, const QString& Url);
bool IsTimesEntry(const QString& Descr);

// Writes Lines to the file, one a line; removes the file when there are no
// lines. Nothing is written when the folder does not exist, or is not a
// real folder below Root (the file's folder itself when empty), or when a
// link stands at the file's name.
void WriteSelectionFile(const QString& FileName, const QStringList& Lines, const QString& Root = QString());
