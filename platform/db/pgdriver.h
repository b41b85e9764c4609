#pragma once
// The POSTGRES driver: an office server reached through libpq. The alias
// holds HOST (a name or a socket folder), PORT, DATABASE, USER and
// optionally SCHEMA (public) and the TLS settings SSLMODE and SSLROOTCERT,
// given to libpq as they stand (libpq's default sslmode without them); the
// password comes from the user's libpq password file or from the password
// prompt (asked again when the server refuses it), and is never written.
// TIMEOUT (seconds, 15 by default) bounds the wait for the server: a
// connection or a statement without an answer for that long is given up
// (the statement cancelled) with an error, and the program's windows keep
// painting while it waits (serverwait.h). A connection that was lost is
// made again by the next statement, with the session's record locks and
// settings; a transaction it cut off is lost as a whole.
//
// Each data file is a table of the schema named after the file in lower
// case; the table's comment keeps the file's name, each column's comment
// its field name and declared type as the embedded store writes them
// (VARCHAR(40), WORD, GRAPHIC BLOB ...), each index's comment its name,
// fields and options. Text columns compare binary (collation "C"). A
// case-insensitive comparison, order or index works on the server function
// tvfold, the text without accents in capitals compared by code point, so
// that the server orders and matches texts exactly as the embedded store and
// the in-memory datasets do (a dataset searches the rows the server ordered);
// nulls come before every value, as there. Records are told apart by the
// column tv_rowid. Booleans
// are stored as 0/1 and dates and times as ISO text, as on the embedded
// store, so the SQL the datasets and data modules write means the same on
// both engines.
//
// Record locks are session advisory locks (the table's oid and the
// record's tv_rowid), which the server drops by itself when a program dies;
// the table tv_sessions keeps the user of each server session for the lock
// message: a session's row goes with its normal end, and the rows of
// sessions the server no longer runs go at the next start of any program. No transaction is held while a record is edited.

#include <functional>
#include <memory>

#include "platform/db/driver.h"

namespace tvdb {

// Asks the user for the password of `user` on `server` (`again` when the
// server refused the one given before); false when cancelled. The window
// layer installs it; without it a missing password fails.
using TPasswordPrompt =
    std::function<bool(const QString& server, const QString& user, QString& password, bool again)>;
void SetPasswordPrompt(TPasswordPrompt prompt);

// Connects to the server the alias parameters name (KEY=value lines).
std::unique_ptr<TDriver> CreatePgDriver(const QStringList& params, const QString& userName);

}  // namespace tvdb
