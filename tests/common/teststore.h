#pragma once
// The data store of one test on either engine, so that a suite runs on the
// embedded store and on the office server from one fixture: a data folder
// (STANDARD), or a schema of its own on the throwaway test server
// (POSTGRES, see pgtestserver.h), dropped when the test ends.
//
// A child program reaches the same store through its locator: the folder's
// path, or "POSTGRES:" and the alias parameters separated by ';'.

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>

class TDatabase;

namespace testsupport {

class TPgTestServer;

inline constexpr const char* kEngines[] = {"STANDARD", "POSTGRES"};

class TTestStore {
 public:
  TTestStore() = default;
  ~TTestStore();
  TTestStore(const TTestStore&) = delete;
  TTestStore& operator=(const TTestStore&) = delete;

  // The store of `engine` (on `folder` for STANDARD; with `ownServer` on a
  // server of the test program's own, which a test may restart); false,
  // with `why` saying so, when the engine's server programs are not installed.
  bool Make(const QString& engine, const QString& folder, QString* why, bool ownServer = false);
  // Drops the server schema now (the destructor does it otherwise).
  void Drop();

  const QString& Driver() const { return FDriver; }
  const QStringList& Params() const { return FParams; }
  bool IsServer() const { return FDriver == QLatin1String("POSTGRES"); }
  // The server of a store on the server.
  TPgTestServer* Server() const { return FServer; }
  QString Locator() const { return Locator(FDriver, FParams); }
  // Runs statements on the server schema as the server's superuser (what
  // the programs cannot do: drop a server function ...).
  void Exec(const QString& sql) const;

  static QString Locator(const QString& driver, const QStringList& params);
  // The driver and alias parameters of a locator (a plain path: STANDARD).
  static void Parse(const QString& locator, QString& driver, QStringList& params);
  // Opens a database on the store of a locator.
  static void Connect(TDatabase& db, const QString& locator);

 private:
  QString FDriver;
  QStringList FParams;
  TPgTestServer* FServer = nullptr;
};

// The program's folders as a test or a child program sets them: its
// settings in `config`, the folder beside the program, and the alias
// VelunorDB on the data store of that locator.
void UseProgramFolders(const QString& config, const QString& program, const QString& store);

// A fixture whose tests run once per engine: the fixture's virtual
// Engine() answers the test's parameter. Its SetUp skips, saying why, when
// the engine cannot run here; a SetUp built on it returns when IsSkipped().
template <class Fixture>
class TOnBothEngines : public Fixture, public ::testing::WithParamInterface<const char*> {
 protected:
  QString Engine() const override { return QString::fromLatin1(this->GetParam()); }
};

inline std::string EngineName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

}  // namespace testsupport

// Runs the TEST_P tests of `fixture` (a TOnBothEngines) on both engines.
#define TV_ON_BOTH_ENGINES(fixture) \
  INSTANTIATE_TEST_SUITE_P(Engines, fixture, ::testing::ValuesIn(::testsupport::kEngines), ::testsupport::EngineName)
