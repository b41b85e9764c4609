#pragma once
// Table passwords: a table's master password and its auxiliary passwords
// with their rights, kept by the storage engine as salted hashes in the
// table's own file (platform/db/security.h). The file maintenance window
// puts them back after it has rebuilt a table.

#include <QList>
#include <QString>

#include "platform/db/security.h"

class TDatabase;
class TTable;

// A security descriptor of a table (its password is never read back).
using SECDesc = TSecurityEntry;

// Appends the table's auxiliary password entries to Descriptors.
void ListSecurityDescriptors(TTable* Table, QList<SECDesc>& Descriptors);
// The table must be open exclusively ("Table must be opened in exclusive
// mode to add passwords"); it is closed, protected and opened again, and the
// password joins the session.
void AddTableMasterPassword(TTable* Table, const QString& Password);
// Adds an auxiliary password after the existing ones; MasterPassword joins
// the session first.
void AddTableAuxPassword(TTable* Table, const QString& MasterPassword, const QString& AuxPassword, int TableRights);
// The number of the first auxiliary entry of the table whose password is
// Password (Latin letters without regard to case); 0 when none is.
int FindPasswordEntry(TDatabase* Database, const QString& TableName, const QString& Password);
bool TableHasPassword(TTable* Table, const QString& Password);

// The password that the program adds to its session at start: a machine
// setting, kept scrambled; empty when there is none.
QString TablePassword();
void SetTablePassword(const QString& Password);
