#pragma once
// Fixture of the data-module tests: an enhanced database on a fresh folder.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "base/data/ddb.h"
#include "base/data/utables.h"
#include "tests/common/qtprinters.h"


namespace datatest {

// An enhanced database on `folder` under a name of its own.
std::unique_ptr<TEnhDatabase> OpenDatabase(const QString& folder);

// Makes a table file: fields as (name, type, size) and a primary index on the first field.
void MakeTable(TDatabase* db, const QString& name, const QList<std::tuple<QString, TFieldType, int>>& fields,
               bool primaryOnFirst = true);

// Appends `count` records with Id 1..count to an open table.
void AppendRowsForTest(TDataSet* table, int count);

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TEnhTable> Table(const QString& name, bool open = true);

  QTemporaryDir Dir;
  std::unique_ptr<TEnhDatabase> Db;
};

// The program's state on fresh folders: settings, the files beside the
// program, and a data folder behind the alias VelunorDB with the main data
// module connected to it; Globals made by Start().
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Start();
  void Touch(const QString& name);

  QTemporaryDir Config, Program, Data;
  TDmDbMain* Module = nullptr;
};

}  // namespace datatest
