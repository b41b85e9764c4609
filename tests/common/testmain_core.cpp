// Entry point of the core test programs: no widget application, so what they
// test is shown to run headless.

#include <QCoreApplication>

#include "platform/classes/windowhooks.h"
#include "tests/common/testsupport.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int child = testsupport::RunChildIfAsked(argc, argv);
  if (child >= 0) return child;
  WindowHooks().HandleException = testsupport::FailOnException;
  return testsupport::RunTests(argc, argv);
}
