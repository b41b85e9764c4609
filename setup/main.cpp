// The setup program: the wizard as the main window; closing it ends the program.

#include "platform/vcl/application.h"
#include "setup/frmsetup.h"

int main(int argc, char** argv) {
  TQtApplication app(argc, argv);
  return RunSetupProgram(QCoreApplication::arguments().mid(1));
}
