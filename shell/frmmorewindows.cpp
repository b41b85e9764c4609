/*
 * Lists the program's other visible, captioned windows so that one of them can be brought forward.
 * The constructor builds the list, an OK action with its button, and then fills the list at once.
 * Each item carries its window as a QObject pointer under a private data role, and WindowOf turns
 * a row back into that window. OK, the button and a double click all go through actOK, which is
 * enabled only while a row is current and runs SelectWindow.
 */
#include "shell/frmmorewindows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/vcl/application.h"
#include "shell/shellwidgets.h"

namespace {
// The item data role that carries the window pointer, one above Qt::UserRole so it stays apart
// from the display text.
constexpr int kWindowRole = Qt::UserRole + 1;
}

TFrmMoreWindows::TFrmMoreWindows(QObject* Owner) : TEnhanceForm(Owner) {
  setObjectName(QStringLiteral("FrmMoreWindows"));
  SetCaption(QStringLiteral("Επιλογή παράθυρου"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  SetPosition(TPosition::poOwnerFormCenter);
  resize(320, 260);
  auto* layout = new QVBoxLayout(this);
  lstWindows = new QListWidget(this);
  lstWindows->setObjectName(QStringLiteral("lstWindows"));
  layout->addWidget(lstWindows, 1);
  aclWindows = new TActionList(this);
  aclWindows->setObjectName(QStringLiteral("aclWindows"));
  actOK = new TAction(aclWindows, QStringLiteral("actOK"));
  actOK->SetCaption(QStringLiteral("OK"));
  actOK->OnExecute = [this](QObject* Sender) { actOKExecute(Sender); };
  actOK->OnUpdate = [this](QObject* Sender) { aclWindowsUpdate(Sender); };
  const TOkCancel buttons = OkCancelButtons(this, "btnOk", "btnCancel");
  btnOk = buttons.Ok;
  btnCancel = buttons.Cancel;
  connect(btnOk, &QPushButton::clicked, this, Guard([this] { actOK->Execute(); }));
  // The button is not linked to the action: each change of actOK copies its enabled state to
  // btnOk, so the button greys out along with the action.
  connect(actOK, &QAction::changed, btnOk, [this] { btnOk->setEnabled(actOK->isEnabled()); });
  layout->addLayout(ButtonRow({btnOk, btnCancel}));
  connect(lstWindows, &QListWidget::itemDoubleClicked, this, Guard([this] { lstWindowsDblClick(); }));
  // Re-evaluates actOK on every change of the current row, so OK is enabled as soon as a row
  // becomes current.
  connect(lstWindows, &QListWidget::currentRowChanged, this, [this] { aclWindowsUpdate(this); });
  FillWindowList();
}

void TFrmMoreWindows::FillWindowList() {
  lstWindows->clear();
  const QList<TForm*> forms = Application->Forms();
  // Index 0 of the form list is never listed, whatever it is.
  for (qsizetype i = 1; i < forms.size(); ++i) {
    TForm* f = forms[i];
    if (f == this || !f->isVisible() || f->Caption().isEmpty()) continue;
    auto* item = new QListWidgetItem(f->Caption(), lstWindows);
    item->setData(kWindowRole, QVariant::fromValue<QObject*>(f));
  }
  // When no entry qualifies, the window is never finished, so row 0 below always exists.
  if (lstWindows->count() == 0) Abort();
  // The first entry starts selected, so OK picks it without a click.
  lstWindows->setCurrentRow(0);
  aclWindowsUpdate(this);
}

QWidget* TFrmMoreWindows::WindowOf(int Row) const {
  const QListWidgetItem* item = lstWindows->item(Row);
  // Null when the row is out of range (currentRow() is -1 with nothing selected) or when the
  // stored object is not a widget.
  return item ? qobject_cast<QWidget*>(item->data(kWindowRole).value<QObject*>()) : nullptr;
}

void TFrmMoreWindows::aclWindowsUpdate(QObject*) { actOK->SetEnabled(lstWindows->currentRow() >= 0); }

void TFrmMoreWindows::actOKExecute(QObject*) { SelectWindow(); }

void TFrmMoreWindows::lstWindowsDblClick() {
  // Goes through the action, so a disabled OK also blocks a double click.
  if (actOK->Enabled()) actOK->Execute();
}

void TFrmMoreWindows::SelectWindow() {
  QWidget* window = WindowOf(lstWindows->currentRow());
  // With no window for the row, the list stays open and no modal result is set.
  if (!window) return;
  // Brought to the front as the list closes: raised while the list is up,
  // it would go behind the window the list returns to.
  SetNextActiveWindow(window);
  SetModalResult(mrOk);
}
