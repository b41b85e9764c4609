// Entry point of every test program: a QApplication on the offscreen platform
// (widgets and fonts need one), and the child-process mode used by tests that
// need a second program on the same data folder.

#include <QApplication>
#include <gtest/gtest.h>

#include "tests/common/testsupport.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int child = testsupport::RunChildIfAsked(argc, argv);
  if (child >= 0) return child;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
