#pragma once
// The storage engine and dataset framework.
//
// Store: a database's data folder holds one SQLite file per data file
// (FDrawing.DB, FAUTOINC.DB ...), found by name without regard to case. The
// file holds one table named after the file without its extension, plus its
// indexes; the primary index is the unique index named PRIMARY, and the
// case-insensitive indexes use the collation TVNOCASE on every key column.
// The field definitions are the columns' declared types, which SQLite keeps
// as written: VARCHAR(n) for a string of n characters, INTEGER, SMALLINT,
// WORD, AUTOINC, BIGINT, FLOAT, MONEY, BOOLEAN, DATE, TIME, TIMESTAMP,
// TEXT (memo), BLOB, GRAPHIC BLOB; NOT NULL marks a required field. Dates
// and times are stored as ISO text, booleans as 0/1.
//
// Locks: the folder's NET subfolder holds TVLOCKS.DB, the registry of
// sessions, record locks and table uses that every program on the folder
// honours (locks.h), and SESSION.DB, the empty main file of the session
// connections, beside which SQLite keeps the super-journal of a transaction
// over several files (sqlitestore.h).
//
// Durability: journal mode DELETE and synchronous FULL on every file; a
// post or delete is one SQLite transaction unless the database runs one
// (StartTransaction ... Commit); SQLite's busy wait is short but non-zero.
//
// Datasets: a table reads the records of its range into memory when it
// opens or refreshes (memo and blob values when first used), so other
// programs' changes show after Refresh; Edit locks the record and reads it
// anew. Subclasses hook the events through the virtual dispatchers
// (DoBeforePost ...) and DataEvent; see dataset.h.

#include "platform/db/clientdataset.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/dbdataset.h"
#include "platform/db/dbtypes.h"
#include "platform/db/fields.h"
#include "platform/db/indexeddataset.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
