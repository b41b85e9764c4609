#pragma once
// Shared fixtures of the test programs: child processes and test data.
// Widget helpers are in uitestsupport.h.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>

namespace testsupport {

// A routine that the test program runs instead of its tests when started as
// "<program> --tv-child <name> <args...>"; its result is the exit code.
using ChildMain = std::function<int(const QStringList& args)>;

// Registers a child routine; use through TV_TEST_CHILD.
bool RegisterChild(const QString& name, ChildMain main);

// Runs a registered child routine when argv asks for one; -1 when it does not.
int RunChildIfAsked(int argc, char** argv);

// Turns an error that reached the exception handler into a test failure.
void FailOnException(const std::exception& e);

// Runs the tests of the program (after RunChildIfAsked).
int RunTests(int argc, char** argv);

// Path of this test program, for starting it again as a child.
QString ProgramPath();

// Arguments that make a QProcess of ProgramPath() run child routine `name`.
QStringList ChildArguments(const QString& name, const QStringList& args = {});

// Folder of the committed test data (tests/data).
QString DataPath(const QString& relative = {});

// Expects `bytes` to equal the committed file tests/data/<relative> byte
// for byte; TV_REWRITE_GOLDEN set writes the file instead (read it before
// committing it).
void ExpectSameAsDataFile(const QString& relative, const QByteArray& bytes);

// Runs the event loop for `ms` milliseconds, idle time included (the idle
// work of the program runs when the loop waits).
void RunEventLoop(int ms);

}  // namespace testsupport

#define TV_TEST_CHILD_CAT2(a, b) a##b
#define TV_TEST_CHILD_CAT(a, b) TV_TEST_CHILD_CAT2(a, b)
// TV_TEST_CHILD(name) { ... return exitCode; }  -- body gets `const QStringList& args`.
#define TV_TEST_CHILD(name)                                                              \
  static int TV_TEST_CHILD_CAT(tvChild_, name)(const QStringList& args);                  \
  static const bool TV_TEST_CHILD_CAT(tvChildReg_, name) =                                \
      ::testsupport::RegisterChild(QStringLiteral(#name), &TV_TEST_CHILD_CAT(tvChild_, name)); \
  static int TV_TEST_CHILD_CAT(tvChild_, name)(const QStringList& args)
