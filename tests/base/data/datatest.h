#pragma once
// Fixture of the data-module tests: an enhanced database on a fresh folder,
// or on a schema of the test server under TOnBothEngines.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "base/data/ddb.h"
#include "base/data/utables.h"
#include "tests/common/qtprinters.h"
#include "tests/common/teststore.h"


namespace datatest {

// An enhanced database on the store of that locator (a folder's path, or a
// server schema's, see teststore.h) under a name of its own.
std::unique_ptr<TEnhDatabase> OpenDatabase(const QString& store);

// Makes a table file: fields as (name, type, size) and a primary index on the first field.
void MakeTable(TDatabase* db, const QString& name, const QList<std::tuple<QString, TFieldType, int>>& fields,
               bool primaryOnFirst = true);

// Appends `count` records with Id 1..count to an open table.
void AppendRowsForTest(TDataSet* table, int count);

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // STANDARD, or the test's parameter under TOnBothEngines.
  virtual QString Engine() const { return QStringLiteral("STANDARD"); }
  // The locator of the store, as a child program gets it.
  QString Store() const { return FStore.Locator(); }
  std::unique_ptr<TEnhTable> Table(const QString& name, bool open = true);

  QTemporaryDir Dir;
  std::unique_ptr<TEnhDatabase> Db;

 private:
  testsupport::TTestStore FStore;
};

// The program's state on fresh folders: settings, the files beside the
// program, and a data folder (or under TOnBothEngines a schema of the test
// server) behind the alias VelunorDB with the main data module connected to
// it; Globals made by Start().
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // STANDARD, or the test's parameter under TOnBothEngines.
  virtual QString Engine() const { return QStringLiteral("STANDARD"); }
  bool OnServer() const { return FStore.IsServer(); }
  const testsupport::TTestStore& TestStore() const { return FStore; }
  void Start();
  void Touch(const QString& name);

  QTemporaryDir Config, Program, Data;
  TDmDbMain* Module = nullptr;

 private:
  testsupport::TTestStore FStore;
};

}  // namespace datatest
