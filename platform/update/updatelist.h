#pragma once
// The update list ("tavrimeko.inf"): the system's own signed ini text.
//
//   [Update]
//   Format=1
//   Sequence=20250110093000       the list's number, higher for each list signed
//                                 (tv_updatesign writes the signing time)
//
//   [File1]                       one section per entry, in the order offered
//   descr=Αναθεώρηση ... (10/01/2025)
//   url=files/F_TIMES.db          https address, or relative to the list's
//   targetdir={DBTEMPTIMES}       a folder prefix, optionally with sub folders
//   size=12345                    bytes
//   sha256=<64 hex digits>
//   install=setup                 optional: a package of the setup program
//
//   [Signature]
//   ed25519=<base64>              over every byte before the "[Signature]" line
//
// Lines beginning with ';' or '#' are comments; keys are matched without
// case; a value is everything after the first '='.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/update/updatekeys.h"

struct TUpdateEntry {
  QString Section;
  QString Descr;
  QUrl Url;           // resolved against the list's address; always https
  QString TargetDir;  // as written, e.g. "{DB}" or "{TEMP}/SETUP"
  QString FileName;   // the last part of the url's path
  QString Folder;     // the expanded target folder, once the engine has offered the entry
  QString Root;       // the folder of its prefix then: nothing is written outside it
  qint64 Size = 0;
  QByteArray Sha256;  // 32 raw bytes
  bool Setup = false;
};

constexpr int kUpdateListFormat = 1;
// A list larger than this is refused before it is read.
constexpr qint64 kMaxUpdateListSize = 1024 * 1024;

// Checks the signature with PublicKey, then reads and checks every entry;
// the list's sequence number (always above 0) in *Sequence. Raises
// EWebUpdateError with the reason.
QList<TUpdateEntry> ReadUpdateList(const QByteArray& Data, const QUrl& ListUrl, const QByteArray& PublicKey,
                                   qint64* Sequence = nullptr);

// The list with its signature section replaced by a fresh signature.
QByteArray SignUpdateList(const QByteArray& Data, const QByteArray& PrivateKeyPem);

// The "Sequence" of the list's [Update] section as written (signed or not);
// 0 when there is none or it is not a number above 0.
qint64 UpdateListSequence(const QByteArray& Data);
// The list (without its signature) with Sequence set in its [Update]
// section; a list without that section is returned as it is.
QByteArray SetUpdateListSequence(const QByteArray& Data, qint64 Sequence);

// A plain file name: not empty, not "." or "..", no separator, drive or control character.
bool IsSafeFileName(const QString& Name);

// A target folder split into its prefix ("{DB}") and the folders below it.
struct TTargetDir {
  QString Prefix;
  QStringList SubFolders;
};
// Raises EWebUpdateError unless TargetDir is a prefix, optionally followed by
// sub folders that are plain names ("..", absolute paths and drives refused).
TTargetDir SplitTargetDir(const QString& TargetDir);
