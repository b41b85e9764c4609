/*
 * A modal dialog for the labels print. It builds one page of orientation, margin, paper, size,
 * item and font controls and one page of unit texts, and moves values between those controls and a
 * TLabelsOptions struct. LoadOptions reads the option lines for the sheet's QsId through
 * ReadLabelsOptions and ApplyOptions; SaveOptions goes the other way through ControlsOptions and
 * WriteLabelsOptions. The preview button stores with ToIni false, merges the texts into two member
 * documents and previews the labels; the save-defaults button stores with ToIni true.
 */
#include "reports/ui/frmlabelsprintparams.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/data/uglo.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/db/dataset.h"
#include "reports/ui/reportpreview.h"
#include "takeoff/dmkeimena.h"

TFrmLabelsPrintparams::TFrmLabelsPrintparams(QObject* Owner, const QString& RowIndexName, TDataSet* SheetDataSet)
    : TEnhanceForm(Owner), FSheet(SheetDataSet), FRowIndexName(RowIndexName) {
  SetCaption(QStringLiteral("Παράμετροι εκτύπωσης Labels"));
  SetHelpContext(1060);
  SetPosition(TPosition::poOwnerFormCenter);
  // BuildWindow must run before LoadOptions, which writes into the controls it creates.
  BuildWindow();
  LoadOptions();
  // FBadKeys holds the keys LoadOptions could not read. The warning is given when the dialog is
  // shown, not during construction.
  OnShow = [this](QObject*) {
    if (!FBadKeys.isEmpty()) MessageOk(BadOptionsMessage(FBadKeys), TMsgDlgType::mtWarning);
  };
}

void TFrmLabelsPrintparams::BuildWindow() {
  auto* root = new QVBoxLayout(this);
  EnhPageCtrl1 = new TEnhPageCtrl(this);
  EnhPageCtrl1->setObjectName(QStringLiteral("EnhPageCtrl1"));
  root->addWidget(EnhPageCtrl1);
  auto* page1 = new TTabSheet(EnhPageCtrl1, QStringLiteral("Παράμετροι"));
  auto* grid = new QGridLayout(page1);

  rgrpOrientation = new TRadioGroup(page1, "rgrpOrientation", QStringLiteral("Προσανατολισμός εκτύπωσης"),
                                    {QStringLiteral("Οριζόντια "), QStringLiteral("Με Περιστροφή 90ο")});
  rgrpOrientation->SetItemIndex(0);
  grid->addWidget(rgrpOrientation, 0, 0);
  grid->addWidget(NewMarginsGroup(page1, SpinEditTop, SpinEditLeft, SpinEditRight, SpinEditBottom), 0, 1);

  auto* paper = new QGroupBox(QStringLiteral("Μέγεθος Χαρτιού"), page1);
  auto* pl = new QFormLayout(paper);
  cmbPaper = new QComboBox(paper);
  cmbPaper->addItems(LabelPapers());
  PaperW = NewSpinEdit(paper, 400, 2000, 5, 1050);
  PaperL = NewSpinEdit(paper, 400, 2000, 5, 650);
  pl->addRow(cmbPaper);
  pl->addRow(QStringLiteral("Πλάτος"), PaperW);
  pl->addRow(QStringLiteral("Υψος"), PaperL);
  grid->addWidget(paper, 1, 0);
  auto* sizes = new QFormLayout;
  ShapeW = NewSpinEdit(page1, 200, 800, 5, 600);
  DescrW = NewSpinEdit(page1, 200, 800, 5, 500);
  ErgoWidth = NewSpinEdit(page1, 150, 1500, 10, 600);
  sizes->addRow(QStringLiteral("Πλάτος  Σχεδίου "), ShapeW);
  sizes->addRow(QStringLiteral("Πλάτος Περιγραφής"), DescrW);
  sizes->addRow(QStringLiteral("Πλάτος Εργου"), ErgoWidth);
  grid->addLayout(sizes, 1, 1);

  auto* items = new QGroupBox(QStringLiteral("Στοιχεία Για Εκτύπωση"), page1);
  auto* il = new QGridLayout(items);
  int n = 0;
  // Boxes fill six rows per column in creation order. n = 5 (Σχήμα) lands in row 5 of column 0,
  // and n = 6 (Τύπος-Διάμετρος) in row 0 of column 1, so the twelve boxes form two columns;
  // reordering the lines below moves the boxes. Each box starts checked until options are applied.
  auto check = [&](const QString& caption) {
    auto* c = new QCheckBox(caption, items);
    c->setChecked(true);
    il->addWidget(c, n % 6, n / 6);
    ++n;
    return c;
  };
  ChkKyrios = check(QStringLiteral("Κύριος"));
  ChkErgo = check(QStringLiteral("Εργο"));
  ChkTitle = check(QStringLiteral("Τίτλος Εκτύπωσης"));
  ChkAA = check(QStringLiteral("Αρίθμησης"));
  ChkDescr = check(QStringLiteral("Περιγραφή"));
  ChkShape = check(QStringLiteral("Σχήμα"));
  ChkType = check(QStringLiteral("Τύπος-Διάμετρος"));
  ChkLength = check(QStringLiteral("Μήκος Τεμαχίου"));
  ChkItems = check(QStringLiteral("Τεμάχια"));
  ChkLengthTot = check(QStringLiteral("Συνολικό Μήκος"));
  ChkWperM = check(QStringLiteral("Βάρος ανά ΜΜ"));
  ChkWTotal = check(QStringLiteral("ΣΥΝΟΛΙΚΟ ΒΑΡΟΣ"));
  grid->addWidget(items, 2, 0, 1, 2);
  ChkPrintCalc =
      NewCheckBox95(page1, "ChkPrintCalc", QStringLiteral("Προσθήκη στη περιγραφή και του Υπολογισμού Πλήθους "));
  grid->addWidget(ChkPrintCalc, 3, 0, 1, 2);

  auto* fonts = new QGridLayout;
  FontSB0 = new TFontButton(QStringLiteral("Κύριος "), page1);
  FontSB1 = new TFontButton(QStringLiteral("Εργο"), page1);
  FontSB6 = new TFontButton(QStringLiteral("Τίτλου εκτύπωσης"), page1);
  FontSB2 = new TFontButton(QStringLiteral("Περιγραφής τεμαχίου"), page1);
  CenterTitle = new QCheckBox(QStringLiteral("Κεντράρισμα τίτλου"), page1);
  CenterTitle->setChecked(true);
  fonts->addLayout(FontSB0->WithColorButton(), 0, 0);
  fonts->addLayout(FontSB1->WithColorButton(), 0, 1);
  fonts->addLayout(FontSB6->WithColorButton(), 1, 0);
  fonts->addWidget(CenterTitle, 1, 1);
  fonts->addLayout(FontSB2->WithColorButton(), 2, 0);
  grid->addLayout(fonts, 4, 0, 1, 2);

  auto* page2 = new TTabSheet(EnhPageCtrl1, QStringLiteral("Λεκτικά"));
  auto* units = new QGridLayout(page2);
  // Each edit starts with the default unit text, which also becomes its label. DefaultLabelUnits
  // must hold at least as many entries as Edits.
  for (size_t i = 0; i < Edits.size(); ++i) {
    const QString initial = DefaultLabelUnits()[i];
    auto* label = new QLabel(initial, page2);
    label->setObjectName(QStringLiteral("Label_%1").arg(i + 1));
    Edits[i] = new TRestorableEdit(initial, page2);
    Edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    units->addWidget(Edits[i], int(i), 0);
    units->addWidget(label, int(i), 1);
  }
  // The stretch row after the last edit keeps the edits packed at the top of the page.
  units->setRowStretch(int(Edits.size()), 1);

  // The preview button runs Button1Click and the save-defaults button runs Button3Click.
  const TDialogButtons buttons = AddDialogButtons(this, root, [this] { Button1Click(); }, [this] { Button3Click(); });
  Button1 = buttons.Preview;
  Button3 = buttons.SaveDefaults;
  Button2 = buttons.Cancel;
}

void TFrmLabelsPrintparams::ApplyOptions(const TLabelsOptions& o) {
  rgrpOrientation->SetItemIndex(o.Orientation);
  // On a combo box that is not editable, setCurrentText only selects a matching item, so a paper
  // missing from the list leaves the selection unchanged.
  cmbPaper->setCurrentText(o.Paper);
  PaperW->setValue(o.PaperWidth);
  PaperL->setValue(o.PaperLength);
  ShapeW->setValue(o.ShapeWidth);
  DescrW->setValue(o.DescrWidth);
  FontSB0->SetReportFont(o.KyrFont);
  FontSB1->SetReportFont(o.ErgFont);
  FontSB6->SetReportFont(o.TitleFont);
  FontSB2->SetReportFont(o.DescrFont);
  ErgoWidth->setValue(o.ErgoWidth);
  CenterTitle->setChecked(o.CenterTitle);
  ChkKyrios->setChecked(o.Kyrios);
  ChkErgo->setChecked(o.Ergo);
  ChkTitle->setChecked(o.Title);
  ChkDescr->setChecked(o.Descr);
  ChkAA->setChecked(o.AA);
  ChkShape->setChecked(o.Shape);
  ChkType->setChecked(o.Type);
  ChkLength->setChecked(o.Length);
  ChkItems->setChecked(o.Items);
  ChkLengthTot->setChecked(o.LengthTot);
  ChkWperM->setChecked(o.WperM);
  ChkWTotal->setChecked(o.WTotal);
  SpinEditTop->setValue(o.TopMargin);
  SpinEditLeft->setValue(o.LeftMargin);
  SpinEditRight->setValue(o.RightMargin);
  SpinEditBottom->setValue(o.BottomMargin);
  ChkPrintCalc->setChecked(o.PrintCalc);
  for (size_t i = 0; i < Edits.size(); ++i) Edits[i]->setText(o.Units[i]);
}

TLabelsOptions TFrmLabelsPrintparams::ControlsOptions() const {
  TLabelsOptions o;
  // An ItemIndex of -1, meaning nothing chosen, is stored as 0.
  o.Orientation = qMax(0, rgrpOrientation->ItemIndex());
  o.Paper = cmbPaper->currentText();
  o.PaperWidth = PaperW->value();
  o.PaperLength = PaperL->value();
  o.ShapeWidth = ShapeW->value();
  o.DescrWidth = DescrW->value();
  o.KyrFont = FontSB0->ReportFont();
  o.ErgFont = FontSB1->ReportFont();
  o.TitleFont = FontSB6->ReportFont();
  o.DescrFont = FontSB2->ReportFont();
  o.ErgoWidth = ErgoWidth->value();
  o.CenterTitle = CenterTitle->isChecked();
  o.Kyrios = ChkKyrios->isChecked();
  o.Ergo = ChkErgo->isChecked();
  o.Title = ChkTitle->isChecked();
  o.Descr = ChkDescr->isChecked();
  o.AA = ChkAA->isChecked();
  o.Shape = ChkShape->isChecked();
  o.Type = ChkType->isChecked();
  o.Length = ChkLength->isChecked();
  o.Items = ChkItems->isChecked();
  o.LengthTot = ChkLengthTot->isChecked();
  o.WperM = ChkWperM->isChecked();
  o.WTotal = ChkWTotal->isChecked();
  o.TopMargin = SpinEditTop->value();
  o.LeftMargin = SpinEditLeft->value();
  o.RightMargin = SpinEditRight->value();
  o.BottomMargin = SpinEditBottom->value();
  o.PrintCalc = ChkPrintCalc->isChecked();
  // This mirrors ApplyOptions field by field; a field added to one and not the other is lost
  // between load and save.
  for (size_t i = 0; i < Edits.size(); ++i) o.Units[i] = Edits[i]->text();
  return o;
}

void TFrmLabelsPrintparams::LoadOptions() {
  const int qsId = FSheet->FieldByName(QStringLiteral("QsId"))->AsInteger();
  TLabelsOptions o;
  // Cleared first so the show-time warning lists only the keys of this load.
  FBadKeys.clear();
  ReadLabelsOptions(LoadOptionLines(qsId, kLabelsOptionsCode, Globals->UserIniFileName(), ShiftAndCtrlDown()), o,
                    FBadKeys);
  ApplyOptions(o);
}

void TFrmLabelsPrintparams::SaveOptions(bool ToIni) {
  const int qsId = FSheet->FieldByName(QStringLiteral("QsId"))->AsInteger();
  // With Shift and Ctrl held, the lines are built from an empty list instead of the current option
  // lines for this QsId.
  QStringList lines = ShiftAndCtrlDown() ? QStringList() : WorkOptionLines(qsId, kLabelsOptionsCode);
  WriteLabelsOptions(ControlsOptions(), lines);
  StoreOptionLines(qsId, kLabelsOptionsCode, Globals->UserIniFileName(), ToIni, lines);
}

void TFrmLabelsPrintparams::Button1Click() {
  // The current settings are stored with ToIni false before the preview is built.
  SaveOptions(false);
  // The documents are members and are cleared before each merge, so a repeated preview starts from
  // empty texts. Their addresses go into options, so they must outlive PreviewLabels, which runs
  // while the dialog exists.
  reMemKyrios.clear();
  reMemErgo.clear();
  // The null last argument means no signature text is merged for the labels.
  TDmKeimena::MergeRichTexts(FSheet->FieldByName(QStringLiteral("PreId"))->AsInteger(), QString(), &reMemKyrios,
                             &reMemErgo, nullptr);
  TLabelsPrintOptions options;
  options.RowIndexName = FRowIndexName;
  options.Options = ControlsOptions();
  // The default fonts come from the font buttons as just read, which may differ from the lines
  // loaded at start.
  reMemKyrios.setDefaultFont(options.Options.KyrFont.Font());
  reMemErgo.setDefaultFont(options.Options.ErgFont.Font());
  options.reKyrios = &reMemKyrios;
  options.reErgo = &reMemErgo;
  PreviewLabels(this, FSheet, options);
}

void TFrmLabelsPrintparams::Button3Click() {
  SaveOptions(true);
  MessageOk(QStringLiteral("Εγινε αποθήκευση"), TMsgDlgType::mtInformation);
}

void ShowLabelsPrintParams(QObject* Owner, TDataSet* SheetDataSet, const QString& RowIndexName) {
  SetWaitCursor(true);
  // TFormPtr owns the dialog for this scope, and ShowModal returns when it closes.
  TFormPtr<TFrmLabelsPrintparams> dialog(CreateForm<TFrmLabelsPrintparams>(Owner, RowIndexName, SheetDataSet));
  dialog->ShowModal();
}
