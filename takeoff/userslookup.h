#pragma once
// The users table (FUSERS.DB) a module keeps for the lookup of user names
// in its records: owned by the module and opened whenever Master opens.

class QObject;
class TDataSet;
class TEnhTable;

TEnhTable* NewUsersLookup(QObject* Owner, TDataSet* Master);
