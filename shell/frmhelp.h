#pragma once
// The program's help: one HTML document with a section per help context
// (the anchor "ctx" and the number), shown in a help window. F1 in a window
// and the help task open it at the window's context; a context without a
// section of its own opens the contents (1000).

#include <QTextBrowser>

#include "platform/vcl/forms.h"

class TFrmHelp : public TForm {
  Q_OBJECT
 public:
  explicit TFrmHelp(QObject* Owner);
  ~TFrmHelp() override;

  QTextBrowser* brwHelp;
  // Shows the section of the context.
  void GoToContext(int Context);
};

// The help document (HTML).
QString HelpDocument();
// The anchor of a context's section: "ctx" and the number, or the contents'
// anchor when the document has no such section.
QString HelpAnchor(int Context);
// Opens the help window (one for the program) at the context.
void ShowHelp(int Context);
// Makes ShowHelp the program's help.
void InstallHelp();
// The help window while it is open.
extern TFrmHelp* FrmHelp;
