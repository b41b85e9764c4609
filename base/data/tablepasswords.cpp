/*
 * Manages the password entries that tvdb reads, writes and hashes in a table's own file: entry
 * number 0 is the master password, and numbers above 0 are auxiliary passwords with their rights.
 * Adding an entry needs the table open exclusively; all entries are then rewritten while the table
 * is closed, and the table is opened again. The password the program adds to its own session is
 * kept as a machine setting, scrambled and stored as hexadecimal text.
 */
#include "base/data/tablepasswords.h"

#include "base/kernel/kernel.h"
#include "platform/core/settingsstore.h"
#include "platform/db/table.h"

namespace {

void CheckExclusive(TTable* Table) {
  if (!Table->Active() || !Table->Exclusive())
    throw EDatabaseError(QStringLiteral("Table must be opened in exclusive mode to add passwords"));
}

// Closes the table, writes its new entries, adds the password to the
// session and opens the table again.
void Restructure(TTable* Table, const QList<SECDesc>& Entries, const QString& Password = QString()) {
  TDatabase* db = Table->Database();
  const QString path = Table->FileName();
  tvdb::CheckTableAccess(db, path, true, true);
  Table->Close();
  tvdb::WriteSecurity(db, path, Entries);
  // The password joins the session before Open, so the table, now protected, can be reopened with
  // it.
  if (!Password.isEmpty()) db->Session()->AddPassword(Password);
  Table->Open();
}

QList<SECDesc> Entries(TTable* Table) { return tvdb::ReadSecurity(Table->Database(), Table->FileName()); }

}  // namespace

void ListSecurityDescriptors(TTable* Table, QList<SECDesc>& Descriptors) {
  // The master entry (0) is left out; auxiliary entries are appended after whatever Descriptors
  // already holds.
  for (const SECDesc& e : Entries(Table))
    if (e.Number > 0) Descriptors << e;
}

void AddTableMasterPassword(TTable* Table, const QString& Password) {
  CheckExclusive(Table);
  QList<SECDesc> entries = Entries(Table);
  // Any existing master entry is dropped, so the new one, put first, is the only entry numbered 0.
  entries.removeIf([](const SECDesc& e) { return e.Number == 0; });
  SECDesc master;
  master.Number = 0;
  master.PasswordHash = tvdb::HashTablePassword(Password);
  entries.prepend(master);
  Restructure(Table, entries, Password);
}

void AddTableAuxPassword(TTable* Table, const QString& MasterPassword, const QString& AuxPassword, int TableRights) {
  // The master password joins the session before the exclusive check, so it is added even when
  // that check throws.
  if (TDatabase* db = Table->Database()) db->Session()->AddPassword(MasterPassword);
  CheckExclusive(Table);
  QList<SECDesc> entries = Entries(Table);
  SECDesc aux;
  // The new entry's number is one above the highest present; for example, entries numbered 0, 1
  // and 3 give 4.
  for (const SECDesc& e : entries) aux.Number = std::max(aux.Number, e.Number);
  ++aux.Number;
  aux.TableRights = TableRights;
  aux.FamilyRights = 0;
  // One rights value of 31 is given to each field definition of the table.
  aux.FieldRights = QList<int>(Table->FieldDefs().Count(), 31);
  aux.PasswordHash = tvdb::HashTablePassword(AuxPassword);
  entries << aux;
  Restructure(Table, entries);
}

int FindPasswordEntry(TDatabase* Database, const QString& TableName, const QString& Password) {
  for (const SECDesc& e : tvdb::ReadSecurity(Database, Database->TableFilePath(TableName)))
    if (e.Number > 0 && tvdb::TablePasswordMatches(Password, e.PasswordHash)) return e.Number;
  return 0;
}

bool TableHasPassword(TTable* Table, const QString& Password) {
  return FindPasswordEntry(Table->Database(), Table->TableName(), Password) != 0;
}

namespace {

// The scrambled password as hexadecimal UTF-16 units (it may hold any character).
QString ToHex(const QString& s) {
  // The raw bytes of each UTF-16 unit become four hex digits; on a little-endian machine 'A'
  // (0x0041) is written as "4100", and FromHex reads it back the same way.
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2).toHex());
}

QString FromHex(const QString& hex) {
  const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  // An odd trailing byte is dropped by the division by 2.
  return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

}  // namespace

QString TablePassword() {
  const QString stored = Settings(TSettingsScope::Machine).ReadString(QStringLiteral("Database"),
                                                                        QStringLiteral("TablePassword"), QString());
  if (stored.isEmpty()) return QString();
  QString plain;
  // The stored text goes through SetTablePassword's steps in reverse order: hex decoding first,
  // then ScrambleText.
  ScrambleText(FromHex(stored), plain);
  return plain;
}

void SetTablePassword(const QString& Password) {
  QString scrambled;
  ScrambleText(Password, scrambled);
  Settings(TSettingsScope::Machine).WriteString(QStringLiteral("Database"), QStringLiteral("TablePassword"),
                                                ToHex(scrambled));
}
