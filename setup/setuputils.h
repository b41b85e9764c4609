#pragma once
// The setup program's file and shell helpers: file dates, copies, running a
// program and waiting for it, the client-dataset library, and the menu and
// desktop entries of the installed system (desktop entries in the user's
// applications folder and on the desktop).

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// The files the entries of the installed system point to, beside the program.
inline const QString HelpFileName = QStringLiteral("Tavrimeko32.html");
inline const QString ManualFileName = QStringLiteral("Tavrimeko32.pdf");
// The setup program's own name beside the main program, where the web
// update starts it on the packages it brought.
inline const QString SetupProgramName = QStringLiteral("setup");
// The name of the program's icon in the user's icon theme.
inline const QString ProgramIconName = QStringLiteral("tavrimeko32");

// Sets the modification time of a file from a packed MS-DOS date and time
// (nothing when it is 0 or less, not a date, or the file cannot be opened).
void SetFileDateByName(const QString& FileName, qint32 FileDate);
// The same from a date and time; false when the file could not be changed.
bool SetFileModified(const QString& FileName, const QDateTime& Time);

// Copies SourceDir/SourceName onto TargetDir/TargetName (replacing it),
// keeping the source's date and permissions (as SafeFileMode lets them:
// never set-ID bits, sticky or others' write, masked by the umask); with
// ClearReadOnly the target can be written afterwards. Root is the trusted folder TargetDir lies in
// (TargetDir itself when empty): the copy is written only as a regular file
// reached from it through real folders (safefiles.h). False on failure, with
// the reason in ErrorText.
bool CopyOneFile(const QString& SourceName, const QString& TargetName, const QString& SourceDir,
                 bool ClearReadOnly, const QString& TargetDir, QString* ErrorText = nullptr,
                 const QString& Root = QString());
// CopyOneFile unless NewerOnly and the target is not older than the source;
// a failure raises "Σφάλμα αντιγραφής του αρχείου ...".
void CopyFileIfNewer(const QString& SourceName, const QString& TargetName, const QString& SourceDir,
                     bool NewerOnly, bool ClearReadOnly, const QString& TargetDir, const QString& Root = QString());
// Every file of SourceDir whose name matches Mask (without regard to case,
// hidden files included) onto TargetDir under its own name; TargetDir is
// made when missing.
void CopyFilesByMask(const QString& Mask, const QString& SourceDir, const QString& TargetDir, bool NewerOnly,
                     bool ClearReadOnly);

// Runs a program with its arguments (passed as they are, through no shell)
// and waits for it without a time limit. True when it ended with exit code 0;
// otherwise LastError gets the exit code + 8192, or -1 when it could not be
// started or did not end normally.
bool RunAndWait(const QString& Program, const QStringList& Arguments, int* LastError = nullptr);

// Registration of the client-dataset library, the main application's
// after-install step.
void RegisterMidas();

// The user's applications menu folder; empty when the system gives none.
QString ProgramsFolder();

// A desktop entry LinkName.desktop in the subfolder Folder of the
// applications menu folder (and on the desktop when Desktop is set) that runs
// Target with Arguments in WorkingDir, with the program's icon and the menu
// categories given (";"-separated).
void CreateShellLink(const QString& Target, const QString& WorkingDir, const QStringList& Arguments, bool Desktop,
                     const QString& Folder, const QString& LinkName, const QString& Categories = QString());

// The entries of the installed system in the menu folder MenuFolder: the
// program (also on the desktop when DesktopLink), its help and its manual;
// with them the program's icon in the user's icon theme, and the menu folder
// as a submenu of the applications menu (a directory entry per level under
// desktop-directories, a menu file under menus/applications-merged).
void CreateShortcuts(const QString& ProgramDir, const QString& ExeName, const QString& ProductName,
                     const QString& MenuFolder, bool DesktopLink);

// An argument of an Exec line of a desktop entry, quoted where the desktop
// entry rules ask for it.
QString QuoteExecArgument(const QString& Argument);

// A backup of a folder: where it is, and whether everything that was to be
// copied is in it.
struct TBackup {
  QString Path;
  bool Complete = true;
};
// Copies the folder (without its NET subfolder, which holds only the locks
// of running programs) beside it as "<folder>.backup-<date>-<time>"; raises
// on failure. The folder is opened from the folder holding it, never
// through a link at its name that another user could have left there (a
// link of root's or of this user's is followed). Only regular files and
// folders are copied, each opened without following a link, names as they
// are on disk: anything else there (a link, a FIFO, a device) is passed
// over with a line to Log. What was listed to be copied and could not be
// (moved, removed or swapped meanwhile), and a folder too deep below the
// folder, are left out with a line to Log, and the backup is then not
// Complete.
// The copy is written only through handles from the folder holding it: it
// is private (0700, without the ACL that folder hands down) until it is
// whole, and a folder of it swapped meanwhile fails the backup. Each copy
// then takes its source's owner, group and mode; where one cannot (the
// setup is not run by root), the whole copy stays private. A file system
// that keeps no modes or owners (a FAT disk or a share mounted for one
// user, a share without unix extensions, a FUSE mount with fixed ones) is
// taken as it is: the folders made show the owner it shows for every file,
// private means that owner's alone, and where nothing can be made private
// the backup is kept only if no copy reads wider than its source (a copy's
// other group no more than everyone reads the source). A failed backup leaves
// nothing under a backup's name: what it made is removed through its
// handles, or renamed "...-ελλιπές", and the message says which.
// OnFolderMade is called with each folder of the copy as it is made (tests
// swap it there).
TBackup BackupFolder(const QString& Folder, const std::function<void(const QString& Line)>& Log = {},
                     const std::function<void(const QString& Made)>& OnFolderMade = {});
