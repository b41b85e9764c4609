#pragma once
// Storage helpers of the shell's data work.

#include <QString>

class TTable;

// The counter of a numbered table in an open FAUTOINC table: its row gets
// Value (made when missing); with OnlyRaise a higher counter stays.
void SetAutoIncCounter(TTable& Counters, const QString& TableName, int Value, bool OnlyRaise = false);
