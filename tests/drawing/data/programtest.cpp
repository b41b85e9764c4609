/*
 * Brings the program up on temporary folders and a test data store for each data-module test, and
 * takes it down again. StartProgram and StopProgram set up and undo the folders, the main data
 * module, Globals and the data files. ProgramTest::SetUp makes the store and starts the program.
 * TearDown frees the test's data modules, ends any child programs, stops the program and drops the
 * store, in that order. The fixture helpers write records and drawing documents straight into the
 * tables. Child programs talk to the test one line at a time through ReadCommand, Say and
 * ReadLine.
 */
#include "tests/drawing/data/programtest.h"

#include <QElapsedTimer>
#include <iostream>
#include <string>

#include "base/data/datafiles.h"
#include "base/data/uglo.h"
#include "platform/core/settingsstore.h"
#include "tests/common/testsupport.h"

namespace programtest {

// The folders must be in place before the main data module is created. Globals come before the
// data files, which are made on that module's dbMain.
void StartProgram(const QString& config, const QString& program, const QString& data) {
  testsupport::UseProgramFolders(config, program, data);
  CreateComponent<TDmDbMain>(nullptr);
  CreateGlobals();
  CreateDataFiles(*DmDbMain->dbMain);
}

// Undoes StartProgram in reverse order. DmDbMain is checked because a start that failed part way
// may have left it unset.
void StopProgram() {
  FreeGlobals();
  if (DmDbMain) DmDbMain->Free();
  SetProgramDataFolder(QString());
  // Clearing this variable keeps one test's configuration folder from carrying over into the next
  // test.
  qunsetenv("TAVRIMEKO_CONFIG_HOME");
  ResetSettingsStore();
}

// End of input counts as "quit", so a child whose parent has closed its stdin finishes instead of
// waiting.
QString ReadCommand() {
  std::string line;
  if (!std::getline(std::cin, line)) return QStringLiteral("quit");
  return QString::fromStdString(line).trimmed();
}

// std::endl flushes, so the parent's ReadLine can see the line straight away.
void Say(const QString& text) { std::cout << text.toStdString() << std::endl; }

// Segments are laid left to right from x 20, and each label sits 30 pixels left of its segment's
// right end. For example, with a line then an angle: the line spans 20 to 120 with its label at
// 90, and the angle starts at 120, ends at 180 and has its label at 150. Lines use CRLF, as the
// stored documents do.
QString DrawingDocument(const QString& formula, const QList<FixtureSegment>& segments) {
  QString body;
  int left = 20;
  for (const FixtureSegment& s : segments) {
    QString props;
    if (s.Kind == QLatin1String("line")) {
      body += QStringLiteral("  object TLineDraw\r\n    Left = %1\r\n    Top = 60\r\n    Width = 100\r\n"
                             "    Height = 13\r\n    LineDirection = ldHorizontal\r\n").arg(left);
      left += 100;
    } else if (s.Kind == QLatin1String("angle")) {
      body += QStringLiteral("  object TAngleLineDraw\r\n    Left = %1\r\n    Top = 30\r\n    Width = 60\r\n"
                             "    Height = 30\r\n    AngleUnits = auDegrees\r\n    Angle = %2\r\n    Length = 70\r\n")
                  .arg(left)
                  .arg(s.Angle);
      left += 60;
    } else {
      body += QStringLiteral("  object TTangentArc\r\n    Left = %1\r\n    Top = 40\r\n    Width = 40\r\n"
                             "    Height = 40\r\n    CentralAngle = 90\r\n    Radius = 20\r\n").arg(left);
      left += 40;
    }
    body += QStringLiteral("    LabelName = '%1'\r\n    LabelLeft = %2\r\n    LabelTop = 10\r\n  end\r\n")
                .arg(s.Letter)
                .arg(left - 30);
  }
  // The header's creation date is fixed text, so every fixture drawing carries the same one.
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                        "<DrawingSurfaceDocument Version=\"0.01\">\r\n"
                        " <Params DrawingName=\"Σχέδιο\" Description=\"\" CreationDate=\"5/3/2007 14:7:9\" />\r\n"
                        " <DrawingSurfaceDesignTime>\r\n"
                        "object DrawingSurface: TDrawingSurface\r\n"
                        "  Color = clWhite\r\n"
                        "  Formula = '%1'\r\n"
                        "  ParentColor = False\r\n%2"
                        "end\r\n"
                        " </DrawingSurfaceDesignTime>\r\n"
                        "</DrawingSurfaceDocument>\r\n")
      .arg(formula, body);
}

// The description "Σχέδιο <id>" is what lookups of a drawing show, for example "Σχέδιο 5" in the
// group tests.
void ProgramTest::AddDrawing(int id, const QString& formula, const QList<FixtureSegment>& segments) {
  AddRecord(QStringLiteral("FDrawing"),
            {{"ID", id}, {"Description", QStringLiteral("Σχέδιο %1").arg(id)}, {"Data", DrawingDocument(formula, segments)}});
}

// GTEST_SKIP returns from here before FStarted is set, so TearDown does not stop a program that
// never started.
void ProgramTest::SetUp() {
  ASSERT_TRUE(Config.isValid() && Program.isValid() && Data.isValid());
  QString why;
  if (!FStore.Make(Engine(), Data.path(), &why, OwnServer())) GTEST_SKIP() << why.toStdString();
  StartProgram(Config.path(), Program.path(), Store());
  FStarted = true;
}

// Removed from FModules before being freed, so TearDown does not free it a second time.
void ProgramTest::FreeModule(TDataModule* module) {
  std::erase(FModules, module);
  module->Free();
}

// The data modules are freed while the program still runs. Each running child is sent "quit" and
// given 5 seconds, killed if it has not ended, and waited on again. The store is dropped only
// after the program is stopped.
void ProgramTest::TearDown() {
  for (TDataModule* m : FModules) m->Free();
  FModules.clear();
  for (auto& p : FChildren) {
    if (p->state() == QProcess::NotRunning) continue;
    p->write("quit\n");
    if (!p->waitForFinished(5000)) p->kill();
    p->waitForFinished(5000);
  }
  FChildren.clear();
  Session().SetLockRetry(0);
  if (FStarted) StopProgram();
  FStarted = false;
  FStore.Drop();
}

TEnhDatabase* ProgramTest::Db() const { return DmDbMain->dbMain; }

// Each call makes a new table object owned by the caller, so a test sees what has been posted, not
// a module's cached view.
std::unique_ptr<TEnhTable> ProgramTest::Table(const QString& name) { return Db()->NewTable(name, true); }

void ProgramTest::AddRecord(const QString& table, const QList<std::pair<QString, QVariant>>& values) {
  auto t = Table(table);
  t->Append();
  for (const auto& [field, value] : values) t->FieldByName(field)->SetValue(value);
  t->Post();
}

// The child's stderr goes to the test's own stderr, and its stdout is kept for ReadLine. A failed
// start is only a non-fatal expectation, and the process is still kept so TearDown handles it.
QProcess* ProgramTest::StartChild(const char* name, const QStringList& args) {
  auto p = std::make_unique<QProcess>();
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(testsupport::ProgramPath(),
           testsupport::ChildArguments(QString::fromLatin1(name), QStringList{Config.path(), Program.path(), Store()} + args));
  EXPECT_TRUE(p->waitForStarted(10000));
  FChildren.push_back(std::move(p));
  return FChildren.back().get();
}

// Waits until a whole line is there, handing waitForReadyRead only the time left. For example,
// with a 20000 ms limit and 15000 ms gone, it waits at most 5000 ms more. It gives "<timeout>" on
// running out of time, or when no further data comes before a full line.
QString ProgramTest::ReadLine(QProcess* child, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!child->canReadLine()) {
    if (t.elapsed() > timeoutMs || !child->waitForReadyRead(int(timeoutMs - t.elapsed()))) return QStringLiteral("<timeout>");
  }
  return QString::fromUtf8(child->readLine()).trimmed();
}

}  // namespace programtest
