#pragma once
// Controls the two report parameter dialogs share: a button that shows and
// chooses a report font, an edit that a double click sets back to its
// initial text, a titled group of radio items, and a spin edit with range
// and step.

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <QBoxLayout>
#include <functional>

#include "base/controls/addbtn95.h"
#include "base/controls/uepc.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "reports/optionlines.h"
#include "takeoff/ui/takeoffwidgets.h"

// The button of a report font, with the button of the font's colour that
// stands beside it (a box of the colour).
class TFontButton : public QPushButton {
  Q_OBJECT
 public:
  TFontButton(const QString& Caption, QWidget* Parent);
  const TOptionFont& ReportFont() const { return FFont; }
  // The font, shown on the button too, its colour on the colour button.
  void SetReportFont(const TOptionFont& Font);
  // The font dialog from the button's font; OK takes the chosen one.
  void ChooseFont();
  // The colour dialog from the font's colour; OK takes the chosen one.
  void ChooseColor();
  QToolButton* ColorButton() const { return FColorButton; }
  // The two buttons side by side, for the dialog's layout.
  QLayout* WithColorButton();

 private:
  TOptionFont FFont;
  QToolButton* FColorButton;
};

class TRestorableEdit : public QLineEdit {
  Q_OBJECT
 public:
  TRestorableEdit(const QString& Initial, QWidget* Parent);
  const QString& InitialText() const { return FInitial; }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  QString FInitial;
};

QSpinBox* NewSpinEdit(QWidget* Parent, int Min, int Max, int Step, int Value);
// The dialogs' option check box: text left of nothing, box at the left,
// centred in its height, the text wrapped.
TCheckBox95* NewCheckBox95(QWidget* Parent, const char* Name, const QString& Caption);

// The group "Περιθώρια σελίδας mm/10" with the four margin spin edits it makes.
QGroupBox* NewMarginsGroup(QWidget* Parent, QSpinBox*& Top, QSpinBox*& Left, QSpinBox*& Right, QSpinBox*& Bottom);

// The row of the dialog's buttons: "Προεπισκόπηση" (default), the store of
// the user's defaults and "Ακυρο", which closes the dialog.
struct TDialogButtons {
  TButton* Preview;
  TButton* SaveDefaults;
  TButton* Cancel;
};
TDialogButtons AddDialogButtons(TForm* Form, QBoxLayout* Layout, std::function<void()> OnPreview,
                                std::function<void()> OnSaveDefaults);
