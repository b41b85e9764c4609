#pragma once
// Small pieces the take-off's dialogs share.

#include <QGroupBox>
#include <QString>
#include <QStringList>

class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QWidget;
class TAction;
class TButton;

// A push button that stands for an action: its caption, hint and enabled
// state follow the action, and a click runs it.
TButton* NewActionButton(QWidget* Parent, const char* Name, TAction* Action, const QString& Caption = QString());
// A one-line edit of at most MaxLength characters.
QLineEdit* NewEdit(QWidget* Parent, const char* Name, int MaxLength);
QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Caption);
// The OK and cancel buttons of a dialog, at its bottom right; the cancel
// button closes it with the modal result Cancel.
void AddDialogButtons(QBoxLayout* Layout, TButton* Ok, TButton* Cancel);
// A fixed-size dialog with a system menu only.
void MakeFixedDialog(QWidget* Dialog);

// A group box of radio buttons, one of them chosen (ItemIndex; -1 none).
class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(QWidget* Parent, const char* Name, const QString& Caption, const QStringList& Items, int Columns = 1);
  int ItemIndex() const;
  void SetItemIndex(int Index);
  int Count() const;
  QButtonGroup* Buttons() const { return FButtons; }

 private:
  QButtonGroup* FButtons;
};
