/*
 * Builds the small pieces the take-off dialogs share: push buttons bound to an action, named edits
 * and labels, the OK and Cancel row, fixed-size window flags, and a group box of radio buttons.
 * Each widget takes its object name from the Latin-1 Name passed in, so it can be found by name.
 * In the radio group, a button's id is its item index, so the checked id is the group's ItemIndex.
 */
#include "takeoff/ui/takeoffwidgets.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>

#include "platform/classes/windowhooks.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/stdctrls.h"

TButton* NewActionButton(QWidget* Parent, const char* Name, TAction* Action, const QString& Caption) {
  auto* button = new TButton(Parent, Caption.isEmpty() ? Action->Caption() : Caption);
  button->setObjectName(QString::fromLatin1(Name));
  // The connection below has the button as its context, so it ends when the button is destroyed.
  // The first call sets the enabled state and tool tip before the action ever signals a change.
  auto follow = [button, Action] {
    button->setEnabled(Action->isEnabled());
    button->setToolTip(Action->toolTip());
  };
  follow();
  QObject::connect(Action, &QAction::changed, button, follow);
  // The action runs with its own guard, so an error of it reaches the handler.
  QObject::connect(button, &QPushButton::clicked, Action, [Action] { Action->trigger(); });
  return button;
}

QLineEdit* NewEdit(QWidget* Parent, const char* Name, int MaxLength) {
  auto* edit = new QLineEdit(Parent);
  edit->setObjectName(QString::fromLatin1(Name));
  edit->setMaxLength(MaxLength);
  return edit;
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Caption) {
  auto* label = new QLabel(Caption, Parent);
  label->setObjectName(QString::fromLatin1(Name));
  return label;
}

void AddDialogButtons(QBoxLayout* Layout, TButton* Ok, TButton* Cancel) {
  Ok->SetDefault(true);
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
  for (TButton* b : {Ok, Cancel}) b->setMinimumWidth(75);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(Ok);
  row->addWidget(Cancel);
  Layout->addLayout(row);
}

void MakeFixedDialog(QWidget* Dialog) {
  Dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint);
  // Call this only once the dialog has its layout, because the size constraint is set on
  // Dialog->layout().
  Dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TRadioGroup::TRadioGroup(QWidget* Parent, const char* Name, const QString& Caption, const QStringList& Items,
                         int Columns)
    : QGroupBox(Caption, Parent), FButtons(new QButtonGroup(this)) {
  setObjectName(QString::fromLatin1(Name));
  auto* grid = new QGridLayout(this);
  // The row count is rounded up. For example, 5 items in 2 columns give (5 + 1) / 2 = 3 rows, so
  // items 0 to 2 fill column 0 and items 3 and 4 fill column 1. Columns must be at least 1.
  const int rows = int((Items.size() + Columns - 1) / Columns);
  for (int i = 0; i < Items.size(); ++i) {
    auto* button = new QRadioButton(Items[i], this);
    FButtons->addButton(button, i);
    // Filled column by column, as the class library's radio groups are.
    grid->addWidget(button, i % rows, i / rows);
  }
}

int TRadioGroup::ItemIndex() const { return FButtons->checkedId(); }

void TRadioGroup::SetItemIndex(int Index) {
  if (QAbstractButton* b = FButtons->button(Index)) {
    b->setChecked(true);
    return;
  }
  // No item: every button off.
  FButtons->setExclusive(false);
  for (QAbstractButton* b : FButtons->buttons()) b->setChecked(false);
  FButtons->setExclusive(true);
}

int TRadioGroup::Count() const { return int(FButtons->buttons().size()); }
