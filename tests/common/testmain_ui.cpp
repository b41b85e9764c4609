// Entry point of the widget test programs: the window layer's application on
// the offscreen platform, and the child-process mode used by tests that need
// a second program on the same data folder. The screen is a small laptop's.

#include "platform/vcl/application.h"
#include "tests/common/testsupport.h"

int main(int argc, char** argv) {
  // The offscreen platform's one screen is 1366 x 768, the smallest the
  // program's windows are made to fit.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen")
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TV_SOURCE_DIR "/tests/common/screen1366x768.json");
  TQtApplication app(argc, argv);
  const int child = testsupport::RunChildIfAsked(argc, argv);
  if (child >= 0) return child;
  // An error that reaches the application's handler would open a modal box
  // and stall the test; it fails the test instead. Tests of the handler
  // itself set their own.
  Application->OnException = testsupport::FailOnException;
  return testsupport::RunTests(argc, argv);
}
