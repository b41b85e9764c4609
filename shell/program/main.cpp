// The main program Tavrimeko32.

#include "platform/vcl/application.h"
#include "shell/shellstart.h"

int main(int argc, char** argv) {
  TQtApplication app(argc, argv);
  // QCoreApplication::arguments needs the application object, so it is made first.
  return RunMainProgram(QCoreApplication::arguments());
}
