#pragma once
// The data files the setup program works on directly: a database on a
// folder, its tables, and one transaction around a merge.

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>

class TDatabase;
class TTable;

// Points a closed database at a folder of data files.
void UseDataFolder(TDatabase& Database, const QString& Folder);
// A closed table of the database, owned by the caller.
std::unique_ptr<TTable> CreateDataTable(TDatabase& Database, const QString& TableName);
// Runs Work in one transaction: committed when it returns; when it raises,
// the pending edits of Tables are cancelled and everything is rolled back.
void RunInTransaction(TDatabase& Database, std::initializer_list<TTable*> Tables, const std::function<void()>& Work);
