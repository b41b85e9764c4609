#pragma once
// The program on fresh folders for a benchmark: its settings, the files
// beside the program and a data folder behind the alias VelunorDB with
// every data file made, the main data module and Globals.

#include <QTemporaryDir>
#include <QVariant>

#include "base/data/datafiles.h"
#include "base/data/ddb.h"
#include "base/data/uglo.h"
#include "platform/core/settingsstore.h"
#include "platform/db/sqlitestore.h"

struct TBenchProgram {
  QTemporaryDir Config, Program, Data;

  TBenchProgram() {
    qputenv("TAVRIMEKO_CONFIG_HOME", Config.path().toUtf8());
    ResetSettingsStore();
    SetProgramDataFolder(Program.path());
    Session().AddStandardAlias(QStringLiteral("VelunorDB"), Data.path());
    CreateComponent<TDmDbMain>(nullptr);
    CreateGlobals();
    CreateDataFiles(*DmDbMain->dbMain);
  }

  // Appends one record with these field values.
  static void Add(const QString& table, const QList<std::pair<const char*, QVariant>>& values) {
    auto t = DmDbMain->dbMain->NewTable(table, true);
    t->Append();
    for (const auto& [f, v] : values) t->FieldByName(QLatin1String(f))->SetValue(v);
    t->Post();
  }
};
