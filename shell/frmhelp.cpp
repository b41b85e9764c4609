#include "shell/frmhelp.h"

#include <QApplication>
#include <QFile>
#include <QVBoxLayout>
#include <mutex>

#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "shell/shellimages.h"

// Resources compiled into a static library are registered only when their
// initialiser runs; it must be called from outside any namespace.
static void InitShellResources() {
  static std::once_flag once;
  std::call_once(once, [] { Q_INIT_RESOURCE(shell); });
}

TFrmHelp* FrmHelp = nullptr;

QString HelpDocument() {
  InitShellResources();
  QFile f(QStringLiteral(":/help/Tavrimeko32.html"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

QString HelpAnchor(int Context) {
  static const QString document = HelpDocument();
  const QString anchor = QStringLiteral("ctx%1").arg(Context);
  return document.contains(QStringLiteral("name=\"%1\"").arg(anchor)) ? anchor : QStringLiteral("ctx1000");
}

TFrmHelp::TFrmHelp(QObject* Owner) : TForm(Owner) {
  setObjectName(QStringLiteral("FrmHelp"));
  SetCaption(QStringLiteral("Tavrimeko32 - Οδηγίες - Βοήθεια"));
  setWindowIcon(ProgramIcon());
  resize(640, 560);
  SetPosition(TPosition::poDefault);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  brwHelp = new QTextBrowser(this);
  brwHelp->setObjectName(QStringLiteral("brwHelp"));
  brwHelp->setOpenExternalLinks(true);
  brwHelp->setHtml(HelpDocument());
  layout->addWidget(brwHelp);
  OnClose = [](QObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
  if (!Owner || !Owner->isWidgetType()) FrmHelp = this;
}

TFrmHelp::~TFrmHelp() {
  if (FrmHelp == this) FrmHelp = nullptr;
}

void TFrmHelp::GoToContext(int Context) { brwHelp->scrollToAnchor(HelpAnchor(Context)); }

void ShowHelp(int Context) {
  // Over a modal dialog the help is a window of that dialog, which the
  // dialog does not block; it goes with the dialog.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    auto* help = new TFrmHelp(modal);
    help->Show();
    help->GoToContext(Context);
    return;
  }
  if (!FrmHelp) CreateForm<TFrmHelp>(static_cast<TApplication*>(Application));
  FrmHelp->Show();
  FrmHelp->GoToContext(Context);
}

void InstallHelp() { HelpHandler() = [](int Context) { ShowHelp(Context); }; }
