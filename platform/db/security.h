#pragma once
// Table protection. A data file may hold, beside its table, the table
// tvsecurity with the table's master password (entry 0) and auxiliary
// passwords (entries 1, 2 ...) with their rights. Passwords are kept only as
// salted hashes of their OEM form with the Latin letters in upper case. A
// protected table opens only for a session that holds one of its passwords;
// one that does not give the right to change it opens read-only; its
// structure changes only with full rights. This guards the program's own
// access; it does not encrypt the file.

#include <QList>
#include <QString>

class TDatabase;

enum TTableRights { prvNone = 0, prvReadOnly = 1, prvModify = 3, prvInsert = 7, prvInsDel = 0x0F, prvFull = 0x1F };

struct TSecurityEntry {
  int Number = 0;  // 0 the master password
  int TableRights = prvFull;
  int FamilyRights = 0;
  QList<int> FieldRights;
  QString PasswordHash;
};

namespace tvdb {

// The form in which passwords are hashed and compared.
QString NormalizeTablePassword(const QString& password);
QString HashTablePassword(const QString& password);
// Whether `password` is the one hashed in `hash` (answers are remembered).
bool TablePasswordMatches(const QString& password, const QString& hash);

// The entries of a data file (empty when it is not protected).
QList<TSecurityEntry> ReadSecurity(TDatabase* db, const QString& path);
// Replaces the entries of a data file; an empty list removes the protection.
void WriteSecurity(TDatabase* db, const QString& path, const QList<TSecurityEntry>& entries);
// The rights the session's passwords give on a data file: -1 when it is not
// protected, prvNone when no password of the session opens it.
int SessionTableRights(TDatabase* db, const QString& path);
// Raises the engine's password error unless the session may read the file
// (and change it when `writes`, and change its structure when `full`).
void CheckTableAccess(TDatabase* db, const QString& path, bool writes, bool full = false);

}  // namespace tvdb
