/*
 * Lets a test program start itself again as a child process, and compares output with committed
 * data files. RegisterChild fills a name-to-routine table during static initialization (through
 * TV_TEST_CHILD); each main calls RunChildIfAsked before the tests, and it runs the routine named
 * by argv[2] when argv[1] is --tv-child. ChildArguments builds that same argument shape for a
 * process started on ProgramPath.
 */
#include "tests/common/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

namespace testsupport {

static QHash<QString, ChildMain>& Children() {
  // A function-local static, so the table exists before any registering initializer in another
  // source file inserts into it.
  static QHash<QString, ChildMain> children;
  return children;
}

bool RegisterChild(const QString& name, ChildMain main) {
  Children().insert(name, std::move(main));
  return true;
}

int RunChildIfAsked(int argc, char** argv) {
  if (argc < 3 || QString::fromLocal8Bit(argv[1]) != QLatin1String("--tv-child")) return -1;
  const QString name = QString::fromLocal8Bit(argv[2]);
  QStringList args;
  for (int i = 3; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  auto it = Children().constFind(name);
  // An unknown child name exits with 125 rather than -1, so the caller does not go on to run the
  // tests.
  if (it == Children().constEnd()) return 125;
  return (*it)(args);
}

void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void FailOnException(const std::exception& e) {
  const auto* ex = dynamic_cast<const Exception*>(&e);
  ADD_FAILURE() << "unhandled error: " << (ex ? ex->Message().toStdString() : std::string(e.what()));
}

int RunTests(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

QString ProgramPath() { return QCoreApplication::applicationFilePath(); }

QStringList ChildArguments(const QString& name, const QStringList& args) {
  return QStringList{QStringLiteral("--tv-child"), name} + args;
}

void ExpectSameAsDataFile(const QString& relative, const QByteArray& bytes) {
  const QString path = DataPath(relative);
  // The file is written and then still read back and compared, so the check passes only when the
  // write took.
  if (qEnvironmentVariableIsSet("TV_REWRITE_GOLDEN")) {
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    out.write(bytes);
  }
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "no file " << path.toStdString() << " (TV_REWRITE_GOLDEN=1 writes it)";
  EXPECT_EQ(bytes, in.readAll()) << relative.toStdString();
}

QString DataPath(const QString& relative) {
  QString root = qEnvironmentVariable("TV_TEST_DATA");
  if (root.isEmpty()) root = QStringLiteral(TV_SOURCE_DIR "/tests/data");
  return relative.isEmpty() ? root : QDir(root).filePath(relative);
}

}  // namespace testsupport
