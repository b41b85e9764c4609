/*
 * Builds and tears down one test's data store, and turns it into a locator string and back. Make
 * picks the engine: a folder path for STANDARD, or a fresh schema from the shared or the program's
 * own test server for POSTGRES, which Drop and the destructor give back. Locator and Parse undo
 * each other for both forms, so Connect and UseProgramFolders in a child program reach the store
 * the parent made.
 */
#include "tests/common/teststore.h"

#include "platform/core/settingsstore.h"
#include "platform/db/database.h"
#include "tests/common/pgtestserver.h"

#include <stdexcept>

namespace testsupport {

namespace {
const QString kServerPrefix = QStringLiteral("POSTGRES:");
}

TTestStore::~TTestStore() {
  try {
    // A destructor must not throw, so a drop that fails is swallowed here.
    Drop();
  } catch (const std::exception&) {
    // A server already gone takes its schemas with it.
  }
}

bool TTestStore::Make(const QString& engine, const QString& folder, QString* why, bool ownServer) {
  // A store already in use gives back its old schema first, so one object can be made again on
  // either engine.
  Drop();
  if (engine != QLatin1String("POSTGRES")) {
    FDriver = QStringLiteral("STANDARD");
    FParams = {QStringLiteral("PATH=") + folder};
    return true;
  }
  TPgTestServer* server = ownServer ? TPgTestServer::Own(why) : TPgTestServer::Get(why);
  if (!server) return false;
  FParams = server->NewSchema();
  FDriver = engine;
  FServer = server;
  return true;
}

void TTestStore::Drop() {
  if (IsServer()) {
    // The fields are copied and cleared before DropSchema runs, so if it throws the store is
    // already empty and the destructor does not drop the same schema again.
    const QStringList params = FParams;
    TPgTestServer* server = FServer;
    FDriver.clear();
    FParams.clear();
    FServer = nullptr;
    if (server) server->DropSchema(params);
  }
}

void TTestStore::Exec(const QString& sql) const {
  QString schema;
  for (const QString& p : FParams)
    if (p.startsWith(QLatin1String("SCHEMA="))) schema = p.mid(7);
  if (!FServer) throw std::runtime_error("no test server");
  TPgTestServer* server = FServer;
  server->Exec(QStringLiteral("SET search_path TO %1; %2").arg(schema, sql));
}

QString TTestStore::Locator(const QString& driver, const QStringList& params) {
  // E.g. params {"A=1", "B=2"} give "POSTGRES:A=1;B=2", while a folder store gives just the path
  // after PATH=.
  if (driver == QLatin1String("POSTGRES")) return kServerPrefix + params.join(u';');
  for (const QString& p : params)
    if (p.startsWith(QLatin1String("PATH="))) return p.mid(5);
  return {};
}

void TTestStore::Parse(const QString& locator, QString& driver, QStringList& params) {
  if (locator.startsWith(kServerPrefix)) {
    driver = QStringLiteral("POSTGRES");
    params = locator.mid(kServerPrefix.size()).split(u';', Qt::SkipEmptyParts);
  } else {
    driver = QStringLiteral("STANDARD");
    params = {QStringLiteral("PATH=") + locator};
  }
}

void UseProgramFolders(const QString& config, const QString& program, const QString& store) {
  qputenv("TAVRIMEKO_CONFIG_HOME", config.toUtf8());
  ResetSettingsStore();
  SetProgramDataFolder(program);
  QString driver;
  QStringList params;
  TTestStore::Parse(store, driver, params);
  Session().AddAlias(TSession::DefaultAliasName(), driver, params);
}

void TTestStore::Connect(TDatabase& db, const QString& locator) {
  QString driver;
  QStringList params;
  Parse(locator, driver, params);
  db.SetDriverName(driver);
  db.SetParams(params);
  db.Open();
}

}  // namespace testsupport
