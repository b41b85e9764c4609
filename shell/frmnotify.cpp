#include "shell/frmnotify.h"

#include <QVBoxLayout>

#include "base/kernel/ui/kerneldialogs.h"
#include "platform/vcl/application.h"

TFrmNotify::TFrmNotify(QObject* Owner) : TForm(Owner) {
  setObjectName(QStringLiteral("FrmNotify"));
  // A thin border and a title without any button: no close box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  SetCaption(QStringLiteral("Tavrimeko32"));
  setFixedSize(285, 126);
  move(30, 30);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 20, 12, 20);
  Label1 = new QLabel(QStringLiteral("Παρακαλώ περιμένετε..."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont big = Label1->font();
  big.setPixelSize(19);
  Label1->setFont(big);
  Label1->setAlignment(Qt::AlignCenter);
  lblNotify = new QLabel(this);
  lblNotify->setObjectName(QStringLiteral("lblNotify"));
  QFont small = lblNotify->font();
  small.setPixelSize(13);
  lblNotify->setFont(small);
  lblNotify->setAlignment(Qt::AlignCenter);
  layout->addWidget(Label1);
  layout->addWidget(lblNotify);
  OnCloseQuery = [this](QObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
}

void TFrmNotify::FormCloseQuery(QObject*, bool& CanClose) { CanClose = FCanClose; }

void TFrmNotify::SetText(const QString& Text) {
  SetWaitCursor(true);
  lblNotify->setText(Text);
  repaint();
}

void TFrmNotify::CloseNotify(TFrmNotify*& Notify) {
  if (!Notify) return;
  Notify->FCanClose = true;
  Notify->Close();
  Application->ProcessMessages();
  // Gone at once: a message that follows (a failed start's) must not find
  // it still among the windows, nor have it go during its own wait.
  Notify->Free();
  Notify = nullptr;
  SetWaitCursor(false);
}

TFrmNotify* ShowNotify(const QString& Text) {
  SetWaitCursor(true);
  auto* notify = CreateForm<TFrmNotify>(static_cast<TApplication*>(Application));
  notify->lblNotify->setText(Text);
  notify->Show();
  notify->repaint();
  return notify;
}
