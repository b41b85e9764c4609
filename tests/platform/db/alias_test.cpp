// Aliases written by several programs at once: each program reads an alias
// whole, as one writer left it, never a part of one.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "platform/core/settingsstore.h"
#include "platform/db/database.h"
#include "tests/common/testsupport.h"

namespace {

// The alias "Shared" as writer `n` sets it: its folder and its user agree.
QStringList AliasOf(int n) {
  return {QStringLiteral("PATH=/data/office%1").arg(n), QStringLiteral("USER=user%1").arg(n),
          QStringLiteral("SCHEMA=s%1").arg(n)};
}

void UseConfig(const QString& folder) {
  qputenv("TAVRIMEKO_CONFIG_HOME", folder.toUtf8());
  ResetSettingsStore();
}

}  // namespace

// args: configuration folder, writer number, how many times.
TV_TEST_CHILD(alias_writer) {
  UseConfig(args.value(0));
  const int n = args.value(1).toInt();
  TSession session;
  for (int i = 0, times = args.value(2).toInt(); i < times; ++i) session.AddAlias(QStringLiteral("Shared"), {}, AliasOf(n));
  return 0;
}

// args: configuration folder, the file whose presence ends the reading.
// Reads the alias over and over; the exit code is the number of reads that
// found it other than as one writer wrote it (at most 100).
TV_TEST_CHILD(alias_reader) {
  UseConfig(args.value(0));
  TSession session;
  int half = 0;
  QElapsedTimer clock;
  clock.start();
  while (!QFileInfo::exists(args.value(1)) && clock.elapsed() < 60000) {
    if (!session.IsStoredAlias(QStringLiteral("Shared"))) continue;
    const QStringList params = session.GetAliasParams(QStringLiteral("Shared"));
    const int n = params.value(0).section(QStringLiteral("office"), 1).toInt();
    if (params != AliasOf(n) || session.GetAliasDriverName(QStringLiteral("Shared")) != u"STANDARD") ++half;
  }
  return std::min(half, 100);
}

TEST(AliasSettings, ProgramsWritingOneAliasAtOnceLeaveItWhole) {
  QTemporaryDir config;
  const QByteArray saved = qgetenv("TAVRIMEKO_CONFIG_HOME");
  const QString stop = config.filePath("stop");
  auto start = [&](const QString& name, const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    p->start(testsupport::ProgramPath(), testsupport::ChildArguments(name, args));
    EXPECT_TRUE(p->waitForStarted());
    return p;
  };
  std::vector<std::unique_ptr<QProcess>> readers, writers;
  for (int r = 0; r < 2; ++r) readers.push_back(start("alias_reader", {config.path(), stop}));
  for (int w = 1; w <= 4; ++w) writers.push_back(start("alias_writer", {config.path(), QString::number(w), "150"}));
  for (auto& p : writers) {
    EXPECT_TRUE(p->waitForFinished(120000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  QFile(stop).open(QIODevice::WriteOnly);
  for (auto& p : readers) {
    EXPECT_TRUE(p->waitForFinished(120000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << "reads that found half an alias";
  }
  // The alias is the one of one writer.
  UseConfig(config.path());
  TSession session;
  const QStringList params = session.GetAliasParams(QStringLiteral("Shared"));
  const int n = params.value(0).section(QStringLiteral("office"), 1).toInt();
  EXPECT_EQ(params, AliasOf(n));
  if (saved.isEmpty())
    qunsetenv("TAVRIMEKO_CONFIG_HOME");
  else
    qputenv("TAVRIMEKO_CONFIG_HOME", saved);
  ResetSettingsStore();
}
