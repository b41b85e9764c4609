// The setup program: the wizard as the main window; closing it ends the program.

#include "platform/vcl/application.h"
#include "setup/frmsetup.h"

int main(int argc, char** argv) {
  TQtApplication app(argc, argv);
  Application->SetHintPause(200);
  TFrmSetup* form = nullptr;
  try {
    form = CreateForm<TFrmSetup>(static_cast<TApplication*>(Application));
  } catch (const std::exception& e) {
    Application->ShowException(e);
    return 1;
  }
  Application->SetMainForm(form);
  form->Show();
  return app.exec();
}
