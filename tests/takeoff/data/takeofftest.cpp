#include "tests/takeoff/data/takeofftest.h"

#include <QElapsedTimer>
#include <iostream>
#include <string>

#include "base/data/datafiles.h"
#include "base/data/uglo.h"
#include "platform/core/settingsstore.h"
#include "tests/common/testsupport.h"

namespace takeofftest {

void StartProgram(const QString& config, const QString& program, const QString& data) {
  qputenv("TAVRIMEKO_CONFIG_HOME", config.toUtf8());
  ResetSettingsStore();
  SetProgramDataFolder(program);
  Session().AddStandardAlias(QStringLiteral("VelunorDB"), data);
  CreateComponent<TDmDbMain>(nullptr);
  CreateGlobals();
  CreateDataFiles(*DmDbMain->dbMain);
}

void StopProgram() {
  FreeGlobals();
  if (DmDbMain) DmDbMain->Free();
  SetProgramDataFolder(QString());
  qunsetenv("TAVRIMEKO_CONFIG_HOME");
  ResetSettingsStore();
}

QString ReadCommand() {
  std::string line;
  if (!std::getline(std::cin, line)) return QStringLiteral("quit");
  return QString::fromStdString(line).trimmed();
}

void Say(const QString& text) { std::cout << text.toStdString() << std::endl; }

void TakeoffTest::SetUp() {
  ASSERT_TRUE(Config.isValid() && Program.isValid() && Data.isValid());
  StartProgram(Config.path(), Program.path(), Data.path());
}

void TakeoffTest::TearDown() {
  for (auto& p : FChildren) {
    if (p->state() == QProcess::NotRunning) continue;
    p->write("quit\n");
    if (!p->waitForFinished(5000)) p->kill();
    p->waitForFinished(5000);
  }
  FChildren.clear();
  Session().SetLockRetry(0);
  StopProgram();
}

TEnhDatabase* TakeoffTest::Db() const { return DmDbMain->dbMain; }

std::unique_ptr<TEnhTable> TakeoffTest::Table(const QString& name) { return Db()->NewTable(name, true); }

void TakeoffTest::AddRecord(const QString& table, const QList<std::pair<QString, QVariant>>& values) {
  auto t = Table(table);
  t->Append();
  for (const auto& [field, value] : values) t->FieldByName(field)->SetValue(value);
  t->Post();
}

void TakeoffTest::AddType(int code, const QString& abbreviation, const QList<std::pair<int, double>>& thicknesses) {
  AddRecord(QStringLiteral("FDrType"), {{"Code", code}, {"Abbreviation", abbreviation}});
  for (const auto& [thickness, weight] : thicknesses)
    AddRecord(QStringLiteral("FDrTypeDet"), {{"Code", code}, {"Thickness", thickness}, {"Weight", weight}});
}

QVariantList TakeoffTest::SheetColumn(int qsId, const QString& field) {
  auto t = Table(QStringLiteral("FDrQuSuAna"));
  t->SetIndexName(QStringLiteral("IId"));
  t->SetRange({qsId}, {qsId});
  QVariantList values;
  for (t->First(); !t->Eof(); t->Next()) values << t->FieldByName(field)->Value();
  return values;
}

QProcess* TakeoffTest::StartChild(const char* name, const QStringList& args) {
  auto p = std::make_unique<QProcess>();
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(testsupport::ProgramPath(),
           testsupport::ChildArguments(QString::fromLatin1(name), QStringList{Config.path(), Program.path(), Data.path()} + args));
  EXPECT_TRUE(p->waitForStarted(10000));
  FChildren.push_back(std::move(p));
  return FChildren.back().get();
}

QString TakeoffTest::ReadLine(QProcess* child, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!child->canReadLine()) {
    if (t.elapsed() > timeoutMs || !child->waitForReadyRead(int(timeoutMs - t.elapsed()))) return QStringLiteral("<timeout>");
  }
  return QString::fromUtf8(child->readLine()).trimmed();
}

}  // namespace takeofftest
