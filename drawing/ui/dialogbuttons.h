#pragma once
// The push buttons of the designer's dialogs.

#include "platform/vcl/actions.h"
#include "platform/vcl/stdctrls.h"

class QBoxLayout;

// A push button that runs an action (under the action's own guard) and
// follows its enabled state.
TButton* NewActionButton(QWidget* Parent, const char* Name, TAction* Action);
// The row of buttons at the foot of a dialog, to the right.
void AddButtonRow(QBoxLayout* Layout, std::initializer_list<TButton*> Buttons);
