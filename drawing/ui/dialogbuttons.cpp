/*
 * Builds dialog push buttons that drive actions and places them in a right-aligned row at the foot
 * of a layout.
 */
#include "drawing/ui/dialogbuttons.h"

#include <QBoxLayout>

TButton* NewActionButton(QWidget* Parent, const char* Name, TAction* Action) {
  auto* button = new TButton(Parent, Action->Caption());
  button->setObjectName(QString::fromLatin1(Name));
  button->setEnabled(Action->isEnabled());
  QObject::connect(button, &QPushButton::clicked, Action, &QAction::trigger);
  // Re-read on every change of the action, so the button follows later enabling and disabling, not
  // only the state it had when made.
  QObject::connect(Action, &QAction::changed, button, [button, Action] { button->setEnabled(Action->isEnabled()); });
  return button;
}

void AddButtonRow(QBoxLayout* Layout, std::initializer_list<TButton*> Buttons) {
  auto* row = new QHBoxLayout;
  // The stretch before the buttons pushes them to the right edge.
  row->addStretch(1);
  for (TButton* b : Buttons) {
    b->setMinimumWidth(88);
    row->addWidget(b);
  }
  Layout->addLayout(row);
}
