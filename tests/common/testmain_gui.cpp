// Entry point of the core test programs that paint: a QGuiApplication on the
// offscreen platform (pixmaps and fonts need one), no widgets.

#include <QGuiApplication>

#include "platform/classes/windowhooks.h"
#include "tests/common/testsupport.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int child = testsupport::RunChildIfAsked(argc, argv);
  if (child >= 0) return child;
  WindowHooks().HandleException = testsupport::FailOnException;
  return testsupport::RunTests(argc, argv);
}
