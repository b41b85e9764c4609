#include "platform/vcl/application.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QProxyStyle>
#include <QThread>
#include <QTranslator>
#include <QWindow>

#include "platform/core/exceptions.h"
#include "platform/db/serverwait.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"

namespace {

// Applies the hint pause to tooltips.
class THintStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return Application->HintPause();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// The modal window on top when the outermost wait for the server began.
QPointer<QWidget>& ModalAtWaitStart() {
  static QPointer<QWidget> modal;
  return modal;
}

void WaitBegins() {
  const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance());
  ModalAtWaitStart() = widgets ? QApplication::activeModalWidget() : nullptr;
}

// A modal window that a call queued during the wait opened is answered
// inside the wait, which cannot end before it closes: its input goes on.
bool InputGoesOnDuringWait(QObject* receiver) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == ModalAtWaitStart()) return false;
  if (auto* w = qobject_cast<QWidget*>(receiver)) return w->window() == modal;
  if (auto* window = qobject_cast<QWindow*>(receiver)) return window == modal->windowHandle();
  return false;
}

// What was painted empty during the wait is painted anew from the data.
void RepaintAfterWait() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* w : QApplication::allWidgets())
    if (w->isVisible()) w->update();
}

}  // namespace

TApplication* TApplication::Instance() {
  static TApplication* instance = nullptr;
  static bool idleConnected = false;
  if (!instance) instance = new TApplication;
  // The event loop may start after the first use.
  if (!idleConnected) {
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, instance, [] { Instance()->Idle(); });
      idleConnected = true;
    }
  }
  return instance;
}

TApplication::TApplication() {
  TWindowHooks& hooks = WindowHooks();
  hooks.HandleException = [](const std::exception& e) { Instance()->HandleException(e); };
  hooks.SetHintPause = [](int ms) { Instance()->SetHintPause(ms); };
  tvdb::SetServerWaitWindows({&WaitBegins, &InputGoesOnDuringWait, &RepaintAfterWait});
  hooks.OpenWindows = [] {
    QList<TOpenWindow> windows;
    for (TForm* f : Instance()->Forms()) windows.append({f, f->Caption()});
    return windows;
  };
}

void TApplication::HandleException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  if (tvdb::ServerWaiting()) {
    // No message window inside a wait for the server: it would run the
    // program's work and the user's input there. It comes after the wait.
    const auto* ex = dynamic_cast<const Exception*>(&e);
    Exception later(ex ? ex->Message() : QString::fromUtf8(e.what()));
    if (ex) later.SetHelpContext(ex->HelpContext());
    tvdb::AfterServerWait(this, [later] { Instance()->HandleException(later); });
    return;
  }
  if (OnException) {
    OnException(e);
    return;
  }
  ShowException(e);
}

void TApplication::HandleUnknownException() { ::HandleUnknownException(); }

void TApplication::ShowException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  const auto* ex = dynamic_cast<const Exception*>(&e);
  QString msg = ex ? ex->Message() : QString::fromUtf8(e.what());
  // A sentence gets its full stop; one that ends otherwise keeps its own.
  static const QString kEnds = QStringLiteral(".;?!");
  if (!msg.isEmpty() && !kEnds.contains(msg.back())) msg += QLatin1Char('.');
  auto dlg = CreateMessageDialog(msg, TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
  if (!FTitle.isEmpty()) dlg->setWindowTitle(FTitle);
  if (ex) dlg->SetHelpContext(ex->HelpContext());
  const QPointer<TMessageForm> alive(dlg.get());
  dlg->ShowModal();
  // A window freed meanwhile took the box along with it.
  if (!alive) (void)dlg.release();
}

void TApplication::SetTitle(const QString& title) {
  FTitle = title;
  if (qApp) QApplication::setApplicationDisplayName(title);
}

bool TApplication::HelpContext(int context) {
  if (!HelpHandler()) return false;
  HelpHandler()(context);
  return true;
}

void TApplication::SetHintPause(int ms) {
  FHintPause = ms;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !dynamic_cast<THintStyle*>(QApplication::style()))
    QApplication::setStyle(new THintStyle);
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void TApplication::Terminate() {
  FTerminated = true;
  QCoreApplication::exit(0);
}

QList<TForm*> TApplication::Forms() const { return FForms; }

void TApplication::RegisterForm(TForm* form) { FForms.append(form); }

void TApplication::UnregisterForm(TForm* form) { FForms.removeAll(form); }

void TApplication::FormActivated(TForm* form) {
  FForms.removeAll(form);
  FForms.prepend(form);
}

void TApplication::RegisterActionList(TActionList* list) { FActionLists.append(list); }

void TApplication::UnregisterActionList(TActionList* list) { FActionLists.removeAll(list); }

void TApplication::UpdateActions() {
  if (FUpdating) return;
  FUpdating = true;
  const QList<TActionList*> lists = FActionLists;  // a handler may free a list
  for (TActionList* list : lists)
    if (FActionLists.contains(list)) list->UpdateActions();
  FUpdating = false;
}

void TApplication::Idle() {
  // Not inside a wait for the server: the updates read the windows' data,
  // which waits. They run when the program goes idle after it.
  if (tvdb::ServerWaiting()) return;
  try {
    UpdateActions();
  } catch (const std::exception& e) {
    FUpdating = false;
    HandleException(e);
  }
}

TQtApplication::TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Qt's own dialogs and menus (file dialogs, print dialogs, standard
  // buttons, an edit's menu) speak Greek like the rest of the program.
  auto* qtTexts = new QTranslator(this);
  if (qtTexts->load(QStringLiteral(":/translations/qtbase_el.qm"))) installTranslator(qtTexts);
  TApplication::Instance();
}

bool TQtApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    Application->HandleException(e);
  } catch (...) {
    Application->HandleUnknownException();
  }
  return false;
}
