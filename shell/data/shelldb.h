#pragma once
// Storage helpers of the shell's data work.

#include <QString>
#include <functional>

class TDatabase;
class TTable;

// Runs Work in one transaction of the database: committed when it returns,
// rolled back when it raises, so that a failed step leaves the files as
// they were. Inside a transaction already running it only runs Work.
void RunInTransaction(TDatabase& Database, const std::function<void()>& Work);

// The counter of a numbered table in an open FAUTOINC table: its row gets
// Value (made when missing); with OnlyRaise a higher counter stays.
void SetAutoIncCounter(TTable& Counters, const QString& TableName, int Value, bool OnlyRaise = false);
