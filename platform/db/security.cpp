/*
 * Reads, writes and checks the table protection that SQLite data files carry in their tvsecurity
 * table. Passwords are brought to one form before they are hashed or verified, and each
 * verification answer is kept for the run under the hash and that form. ReadSecurity gives nothing
 * for a server driver or for a file without the table. SessionTableRights reduces the session's
 * passwords against the entries to a single rights number, which CheckTableAccess turns into the
 * engine's errors. WriteSecurity replaces the whole table within one transaction.
 */
#include "platform/db/security.h"
#include "platform/db/dbtexts.h"

#include <QHash>

#include "platform/core/codepages.h"
#include "platform/core/secrets.h"
#include "platform/db/database.h"
#include "platform/db/sqlitedriver.h"
#include "platform/db/sqlitestore.h"

namespace tvdb {

namespace {

// Table passwords are opened often; their hashes take fewer rounds than
// security codes, and each answer is remembered for the run.
constexpr int kTablePasswordRounds = 10000;

bool HasSecurityTable(TConnection& conn, const QString& path) {
  // Step gives a row only when the file's schema lists a table named tvsecurity.
  auto st = conn.Prepare(path, QStringLiteral("SELECT 1 FROM {S}.sqlite_master WHERE type = 'table' AND name = 'tvsecurity'"));
  return st.Step();
}

}  // namespace

QString NormalizeTablePassword(const QString& password) {
  QString s = TextToOem(password);
  // Only a to z are raised, so other OEM letters keep their case; "secret" and "SECRET" hash
  // alike.
  for (QChar& c : s)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = c.toUpper();
  return s;
}

QString HashTablePassword(const QString& password) {
  return HashSecret(NormalizeTablePassword(password), kTablePasswordRounds);
}

bool TablePasswordMatches(const QString& password, const QString& hash) {
  // Kept for the whole run: one entry for each distinct pair of hash and normalized password.
  static QHash<QString, bool> answers;
  // The 0x1F character separates the hash from the password within the key.
  const QString key = hash + QChar(0x1F) + NormalizeTablePassword(password);
  auto it = answers.constFind(key);
  if (it != answers.constEnd()) return *it;
  const bool match = VerifySecret(NormalizeTablePassword(password), hash);
  answers.insert(key, match);
  return match;
}

// Table passwords guard the files of a data folder; a server guards its
// tables through its own roles and rights.
static bool KeepsTablePasswords(TDatabase* db) { return dynamic_cast<TSqliteDriver*>(&db->Driver()) != nullptr; }

QList<TSecurityEntry> ReadSecurity(TDatabase* db, const QString& path) {
  QList<TSecurityEntry> entries;
  // For a server this gives no entries, so SessionTableRights answers -1 and CheckTableAccess lets
  // every access through.
  if (!KeepsTablePasswords(db)) return entries;
  TConnection& conn = db->Connection();
  conn.Attach(path);
  if (!HasSecurityTable(conn, path)) return entries;
  auto st = conn.Prepare(path, QStringLiteral("SELECT Number, TableRights, FamilyRights, FieldRights, Password "
                                              "FROM {S}.tvsecurity ORDER BY Number"));
  while (st.Step()) {
    TSecurityEntry e;
    e.Number = st.Int(0);
    e.TableRights = st.Int(1);
    e.FamilyRights = st.Int(2);
    // Field rights are stored as comma-separated integers; empty text gives an empty list.
    for (const QString& r : st.Text(3).split(QLatin1Char(','), Qt::SkipEmptyParts)) e.FieldRights << r.toInt();
    e.PasswordHash = st.Text(4);
    entries << e;
  }
  return entries;
}

void WriteSecurity(TDatabase* db, const QString& path, const QList<TSecurityEntry>& entries) {
  if (!KeepsTablePasswords(db))
    throw EDBEngineError(DbiErr::NotSupported,
                         dbtext::OnTable(dbtext::NoServerPasswords(), path));
  TConnection& conn = db->Connection();
  conn.Attach(path);
  TTransaction txn(conn);
  // Dropping and then recreating makes this a full replacement; with an empty list no table is
  // left, and the file reads as unprotected.
  conn.Prepare(path, QStringLiteral("DROP TABLE IF EXISTS {S}.tvsecurity")).Exec();
  if (!entries.isEmpty()) {
    conn.Prepare(path, QStringLiteral("CREATE TABLE {S}.tvsecurity (Number INTEGER PRIMARY KEY, TableRights INTEGER, "
                                      "FamilyRights INTEGER, FieldRights TEXT, Password TEXT NOT NULL)"))
        .Exec();
    for (const TSecurityEntry& e : entries) {
      QStringList rights;
      for (int r : e.FieldRights) rights << QString::number(r);
      conn.Prepare(path, QStringLiteral("INSERT INTO {S}.tvsecurity VALUES (?, ?, ?, ?, ?)"))
          .Bind(1, e.Number)
          .Bind(2, e.TableRights)
          .Bind(3, e.FamilyRights)
          .Bind(4, rights.join(QLatin1Char(',')))
          .Bind(5, e.PasswordHash)
          .Exec();
    }
  }
  txn.Commit();
}

int SessionTableRights(TDatabase* db, const QString& path) {
  const QList<TSecurityEntry> entries = ReadSecurity(db, path);
  if (entries.isEmpty()) return -1;
  // Starts at prvNone (0), so a protected file opened by none of the session's passwords answers
  // 0.
  int best = prvNone;
  for (const QString& password : db->Session()->Passwords())
    for (const TSecurityEntry& e : entries)
      if (TablePasswordMatches(password, e.PasswordHash))
        best = std::max(best, e.Number == 0 ? int(prvFull) : e.TableRights);
  return best;
}

void CheckTableAccess(TDatabase* db, const QString& path, bool writes, bool full) {
  const int rights = SessionTableRights(db, path);
  if (rights < 0) return;
  if (rights == prvNone)
    throw EDBEngineError(DbiErr::InvalidPassword, dbtext::OnTable(dbtext::BadPassword(), path));
  // The rights are bit masks. prvReadOnly (1) with writes: 1 & 3 is 1, not 3, so it is refused.
  // prvInsert (7) passes writes but fails full, since 7 & 0x1F is not 0x1F.
  if ((full && (rights & prvFull) != prvFull) || (writes && (rights & prvModify) != prvModify))
    throw EDBEngineError(DbiErr::InsufficientRights,
                         dbtext::OnTable(dbtext::NoRights(), path));
}

}  // namespace tvdb
