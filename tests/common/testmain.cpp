// Entry point of every test program: a QApplication on the offscreen platform
// (widgets and fonts need one), and the child-process mode used by tests that
// need a second program on the same data folder.

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/vcl/application.h"

#include "tests/common/testsupport.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TQtApplication app(argc, argv);
  const int child = testsupport::RunChildIfAsked(argc, argv);
  if (child >= 0) return child;
  // An error that reaches the application's handler would open a modal box
  // and stall the test; it fails the test instead. Tests of the handler
  // itself set their own.
  Application->OnException = [](const std::exception& e) {
    const auto* ex = dynamic_cast<const Exception*>(&e);
    ADD_FAILURE() << "unhandled error: " << (ex ? ex->Message().toStdString() : std::string(e.what()));
  };
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
