/*
 * Supplies the widgets and builders shared by the print-parameter dialogs. TFontButton pairs a
 * push button that opens a font dialog with a tool button that opens a colour dialog. Both edit
 * one TOptionFont, and each change goes through SetReportFont, which redraws the button's font and
 * colour icon. TRestorableEdit returns to its initial text on double click. The free functions
 * create preset check boxes, spin boxes, the margins group and the preview, save and cancel button
 * row with its connections.
 */
#include "reports/ui/printdialogparts.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/controls/uecmb.h"
#include "platform/classes/windowhooks.h"

TFontButton::TFontButton(const QString& Caption, QWidget* Parent)
    : QPushButton(Caption, Parent), FColorButton(new QToolButton(Parent)) {
  FColorButton->setToolTip(QStringLiteral("Χρώμα γραμμάτων: %1").arg(Caption.trimmed()));
  FColorButton->setAccessibleName(FColorButton->toolTip());
  FColorButton->setIconSize(QSize(20, 14));
  connect(this, &QPushButton::clicked, this, [this] { ChooseFont(); });
  connect(FColorButton, &QToolButton::clicked, this, Guard([this] { ChooseColor(); }));
  // Run once so the colour icon exists from the start, drawn from the default font.
  SetReportFont(FFont);
}

void TFontButton::SetReportFont(const TOptionFont& Font) {
  FFont = Font;
  QFont shown = Font.Font();
  // The clamp affects only the display: a 20-point font shows as 14, while FFont keeps 20.
  shown.setPointSize(qBound(6, Font.Size, 14));  // the button keeps its size
  setFont(shown);
  // The colour box of the colour combo boxes, filling the icon (it leaves
  // its entry's margins).
  QPixmap box(FColorButton->iconSize());
  box.fill(Qt::transparent);
  QPainter p(&box);
  // For a 20x14 icon the rectangle becomes x -2, y -2, width 25, height 18.
  TEnhColorComboBox::DrawColorBox(p, box.rect().adjusted(-2, -2, 3, 2), Font.Color, false, Font.TextColor());
  p.end();
  FColorButton->setIcon(QIcon(box));
}

void TFontButton::ChooseColor() {
  QColorDialog dialog(FFont.TextColor(), this);
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  dialog.setWindowTitle(FColorButton->toolTip());
  // Cancelling leaves the font untouched.
  if (dialog.exec() != QDialog::Accepted) return;
  TOptionFont f = FFont;
  // Only the colour changes; name, size and style are kept.
  f.Color = QColorToColor(dialog.currentColor());
  SetReportFont(f);
}

QLayout* TFontButton::WithColorButton() {
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  // The font button takes the spare width; the colour button stays at its natural size.
  row->addWidget(this, 1);
  row->addWidget(FColorButton);
  return row;
}

void TFontButton::ChooseFont() {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, FFont.Font(), this);
  if (!ok) return;
  TOptionFont f = FFont;
  f.Name = chosen.family();
  // pointSize is -1 for pixel-sized fonts, in which case the previous size is kept.
  f.Size = chosen.pointSize() > 0 ? chosen.pointSize() : FFont.Size;
  // Style bits: bold 1, italic 2, underline 4, strike-out 8, so bold italic gives 3.
  f.Style = (chosen.bold() ? 1 : 0) | (chosen.italic() ? 2 : 0) | (chosen.underline() ? 4 : 0) |
            (chosen.strikeOut() ? 8 : 0);
  SetReportFont(f);
}

TRestorableEdit::TRestorableEdit(const QString& Initial, QWidget* Parent) : QLineEdit(Initial, Parent), FInitial(Initial) {
  setToolTip(QStringLiteral("Επαναφορά του Αρχικού Λεκτικού\nΜε Διπλο Κλικ"));
}

void TRestorableEdit::mouseDoubleClickEvent(QMouseEvent* e) {
  // The text is restored before the base handler runs, so the normal double-click handling applies
  // to the restored text.
  setText(FInitial);
  QLineEdit::mouseDoubleClickEvent(e);
}

TCheckBox95* NewCheckBox95(QWidget* Parent, const char* Name, const QString& Caption) {
  auto* box = new TCheckBox95(Parent, Caption);
  box->setObjectName(QLatin1String(Name));
  box->SetAlignment(Qt::AlignLeft);
  box->SetAlignmentBtn(Qt::AlignLeft);
  box->SetVerticalAlignment(TVAlignment::vaCenter);
  box->SetWordWrap(true);
  return box;
}

QSpinBox* NewSpinEdit(QWidget* Parent, int Min, int Max, int Step, int Value) {
  auto* s = new QSpinBox(Parent);
  // The range is set before the value; with QSpinBox's default range of 0..99, a value such as 980
  // would otherwise be clamped to 99.
  s->setRange(Min, Max);
  s->setSingleStep(Step);
  s->setValue(Value);
  return s;
}

// Top and bottom range 8..800, left and right 3..500, all step 5 with default 100. Row 0 holds top
// and left, row 1 holds bottom and right.
QGroupBox* NewMarginsGroup(QWidget* Parent, QSpinBox*& Top, QSpinBox*& Left, QSpinBox*& Right, QSpinBox*& Bottom) {
  auto* g = new QGroupBox(QStringLiteral("Περιθώρια σελίδας mm/10"), Parent);
  Top = NewSpinEdit(g, 8, 800, 5, 100);
  Left = NewSpinEdit(g, 3, 500, 5, 100);
  Right = NewSpinEdit(g, 3, 500, 5, 100);
  Bottom = NewSpinEdit(g, 8, 800, 5, 100);
  auto* l = new QGridLayout(g);
  l->addWidget(new QLabel(QStringLiteral("Πάνω"), g), 0, 0);
  l->addWidget(Top, 0, 1);
  l->addWidget(new QLabel(QStringLiteral("Αριστερά"), g), 0, 2);
  l->addWidget(Left, 0, 3);
  l->addWidget(new QLabel(QStringLiteral("Κάτω"), g), 1, 0);
  l->addWidget(Bottom, 1, 1);
  l->addWidget(new QLabel(QStringLiteral("Δεξιά"), g), 1, 2);
  l->addWidget(Right, 1, 3);
  return g;
}

// The Preview and save callbacks leave the dialog open; only Cancel sets a modal result. Preview
// is the default button and Cancel answers Esc.
TDialogButtons AddDialogButtons(TForm* Form, QBoxLayout* Layout, std::function<void()> OnPreview,
                                std::function<void()> OnSaveDefaults) {
  auto button = [Form](const QString& caption) {
    auto* b = new TButton(Form);
    b->setText(caption);
    return b;
  };
  TDialogButtons b{button(QStringLiteral("Προεπισκόπηση")),
                   button(QStringLiteral("Αποθήκευση Επιλογών Στις Γενικές Παραμέτρους")),
                   button(QStringLiteral("Ακυρο"))};
  b.Preview->setDefault(true);
  b.Cancel->SetCancel(true);  // Esc closes the dialog
  auto* row = new QHBoxLayout;
  row->addWidget(b.Preview);
  row->addWidget(b.SaveDefaults);
  row->addStretch();
  row->addWidget(b.Cancel);
  Layout->addLayout(row);
  // Form is the context object, so these connections end when the form is destroyed.
  QObject::connect(b.Preview, &QPushButton::clicked, Form, Guard(std::move(OnPreview)));
  QObject::connect(b.SaveDefaults, &QPushButton::clicked, Form, Guard(std::move(OnSaveDefaults)));
  QObject::connect(b.Cancel, &QPushButton::clicked, Form, [Form] { Form->SetModalResult(mrCancel); });
  return b;
}
