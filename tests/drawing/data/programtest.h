#pragma once
// Fixture of the data-module tests: the program's state on fresh folders
// (settings, the files beside the program, a data store behind the alias
// VelunorDB with all data files made: the folder Data, or a schema of the
// test server under TOnBothEngines), the main data module and Globals,
// helpers that put fixture records into the data files, and a second program
// on the same folders and store.

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/data/ddb.h"
#include "base/data/utables.h"
#include "platform/classes/datamodule.h"
#include "tests/common/qtprinters.h"
#include "tests/common/teststore.h"

namespace programtest {

// The program's state on these folders and the data store of that locator
// (teststore.h; the data files are made when missing); StopProgram undoes it.
void StartProgram(const QString& config, const QString& program, const QString& data);
void StopProgram();

// A segment of a fixture drawing: "line" (horizontal), "angle" (an angle
// line at Angle degrees) or "arc"; segments follow each other to the right.
struct FixtureSegment {
  QString Kind;
  QString Letter;
  double Angle = 0;
};
// A drawing document as the designer stores it.
QString DrawingDocument(const QString& formula, const QList<FixtureSegment>& segments);

// The message of the error `act` raises, or "<no error>".
template <typename F>
QString MessageOf(F act) {
  try {
    act();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

// A child program's line protocol: commands on stdin, answers on stdout.
QString ReadCommand();
void Say(const QString& text);

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The engine of the data store: STANDARD, or the test's parameter under
  // TOnBothEngines.
  virtual QString Engine() const { return QStringLiteral("STANDARD"); }
  // On the server: one of the test program's own, which a test may restart.
  virtual bool OwnServer() const { return false; }
  // The store's server (null on the embedded store).
  testsupport::TPgTestServer* Server() const { return FStore.Server(); }
  // The locator of the data store, as a child program gets it.
  QString Store() const { return FStore.Locator(); }
  bool OnServer() const { return FStore.IsServer(); }

  TEnhDatabase* Db() const;
  // A data module of the test, freed when the test ends.
  template <typename M, typename... Args>
  M* NewModule(Args&&... args) {
    M* m = CreateComponent<M>(nullptr, std::forward<Args>(args)...);
    FModules.push_back(m);
    return m;
  }
  // Frees one of them now (a window that closes).
  void FreeModule(TDataModule* module);
  // A table of the data folder, opened (primary index).
  std::unique_ptr<TEnhTable> Table(const QString& name);
  // Appends one record with these field values.
  void AddRecord(const QString& table, const QList<std::pair<QString, QVariant>>& values);
  // A drawing record with its document.
  void AddDrawing(int id, const QString& formula, const QList<FixtureSegment>& segments);

  // Starts this test program again as child routine `name` on the same
  // folders (its arguments: config, program and store locator, then `args`).
  QProcess* StartChild(const char* name, const QStringList& args = {});
  // The child's next line, or "<timeout>".
  static QString ReadLine(QProcess* child, int timeoutMs = 20000);

  QTemporaryDir Config, Program, Data;

 private:
  std::vector<std::unique_ptr<QProcess>> FChildren;
  std::vector<TDataModule*> FModules;
  testsupport::TTestStore FStore;
  bool FStarted = false;
};

}  // namespace programtest
