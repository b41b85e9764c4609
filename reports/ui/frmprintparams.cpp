/*
 * Builds and drives the print-parameters dialog for a sheet's reinforcement table. The constructor
 * lays out the controls; LoadOptions fills them from stored option lines and from the sheet's
 * PrnParams field; FormShow then picks the signature code and reports bad keys. ControlsOptions
 * and ControlsPageParams read the controls back, and SaveOptions writes them out: the options
 * through StoreOptionLines, the page parameters into PrnParams. Button1Click saves, merges the
 * rich texts into the three QTextDocument members and previews the synoptic or analytic table,
 * while Button3Click saves with ToIni set. FSynoptic, set from Kind == 1, selects both the
 * page-parameter list and the preview used.
 */
#include "reports/ui/frmprintparams.h"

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

namespace {

// Reads an integer field of the sheet's current record; LoadOptions, SaveOptions and Button1Click
// use it for QsId and PreId.
int SheetInt(TDataSet* sheet, const char* field) { return sheet->FieldByName(QLatin1String(field))->AsInteger(); }

}  // namespace

// Kind 1 makes the dialog synoptic and any other value analytic. BuildWindow must run before
// LoadOptions, which writes into the controls it creates. OnShow is hooked last, so FormShow sees
// the combo that LoadOptions filled.
TFrmPrintparams::TFrmPrintparams(QObject* Owner, int Kind, const QString& IndexName, TDataSet* SheetDataSet)
    : TEnhanceForm(Owner), FSheet(SheetDataSet), FIndexName(IndexName), FSynoptic(Kind == 1) {
  SetCaption(QStringLiteral("Παράμετροι %1 εκτύπωσης")
                 .arg(FSynoptic ? QStringLiteral("συνοπτικής") : QStringLiteral("αναλυτικής")));
  SetHelpContext(1060);
  SetPosition(TPosition::poOwnerFormCenter);
  BuildWindow();
  LoadOptions();
  OnShow = [this](QObject* s) { FormShow(s); };
}

// Creates two tabs. The first holds page setup, fonts, line colour, signature code and flags; the
// second holds one label and one restorable edit per caption. Every widget member is assigned
// here, so the Apply and Controls methods depend on this having run.
void TFrmPrintparams::BuildWindow() {
  auto* root = new QVBoxLayout(this);
  EnhPageCtrl1 = new TEnhPageCtrl(this);
  EnhPageCtrl1->setObjectName(QStringLiteral("EnhPageCtrl1"));
  root->addWidget(EnhPageCtrl1);

  auto* page1 = new TTabSheet(EnhPageCtrl1, QStringLiteral("Παράμετροι "));
  auto* grid = new QGridLayout(page1);
  auto* measure = new QGroupBox(QStringLiteral("Παράμετροι Επιμέτρησης"), page1);
  auto* ml = new QGridLayout(measure);
  rgrpOrientation = new TRadioGroup(measure, "rgrpOrientation", QStringLiteral("Προσανατολισμός εκτύπωσης"),
                                    {QStringLiteral("Κατακόρυφη σελίδα"), QStringLiteral("Οριζόντια σελίδα")});
  // Only a starting value; ApplyPageParams overwrites it during LoadOptions.
  rgrpOrientation->SetItemIndex(0);
  cmbPaper = new QComboBox(measure);
  cmbPaper->addItems(TablePapers());
  rgDrawShape = new TRadioGroup(measure, "rgDrawShape", QStringLiteral("Σχεδίαση σχήματος"),
                                {QStringLiteral("Μεταβλητό ύψος Σχεδίου"), QStringLiteral("Σταθερό ύψος Σχεδίου")});
  rgDrawShape->SetItemIndex(0);
  // Drawing height: range 70..500, step 5, default 90. It is enabled only while rgDrawShape is on
  // its second item (see rgDrawShapeClick).
  SpinEdit1 = NewSpinEdit(measure, 70, 500, 5, 90);
  // Column width: range 0..500, step 1, default 170.
  edtColWidth = NewSpinEdit(measure, 0, 500, 1, 170);
  ml->addWidget(rgrpOrientation, 0, 0);
  // NewMarginsGroup assigns the four margin spin pointers through its reference parameters, so
  // they are valid only after this call.
  ml->addWidget(NewMarginsGroup(measure, SpinEditTop, SpinEditLeft, SpinEditRight, SpinEditBottom), 0, 1);
  auto* paperForm = new QFormLayout;
  paperForm->addRow(QStringLiteral("Μέγεθος Χαρτιού"), cmbPaper);
  paperForm->addRow(QStringLiteral("Πλάτος αθροιστών mm/10"), edtColWidth);
  ml->addLayout(paperForm, 1, 0);
  auto* shapeBox = new QVBoxLayout;
  shapeBox->addWidget(rgDrawShape);
  shapeBox->addWidget(SpinEdit1);
  ml->addLayout(shapeBox, 1, 1);
  grid->addWidget(measure, 0, 0, 1, 2);

  auto* fonts = new QGridLayout;
  FontSB0 = new TFontButton(QStringLiteral("Κύριος "), page1);
  FontSB1 = new TFontButton(QStringLiteral("Εργο"), page1);
  FontSB6 = new TFontButton(QStringLiteral("Τίτλου εκτύπωσης"), page1);
  FontSB2 = new TFontButton(QStringLiteral("Κειμένου υπογραφών"), page1);
  CenterTitle = new QCheckBox(QStringLiteral("Κεντράρισμα τίτλου"), page1);
  CenterTitle->setChecked(true);
  // Range 300..1500, step 10, default 980.
  ErgoWidth = NewSpinEdit(page1, 300, 1500, 10, 980);
  fonts->addLayout(FontSB0->WithColorButton(), 0, 0);
  fonts->addLayout(FontSB1->WithColorButton(), 1, 0);
  fonts->addWidget(new QLabel(QStringLiteral("Πλάτος Εργου mm/10"), page1), 1, 1);
  fonts->addWidget(ErgoWidth, 1, 2);
  fonts->addLayout(FontSB6->WithColorButton(), 2, 0);
  fonts->addWidget(CenterTitle, 2, 1, 1, 2);
  fonts->addLayout(FontSB2->WithColorButton(), 3, 0);
  grid->addLayout(fonts, 1, 0);

  auto* right = new QFormLayout;
  EnhColorComboBox1 = new TEnhColorComboBox(page1);
  EnhColorComboBox1->SetColor(0);
  YpogCombo = new QComboBox(page1);
  right->addRow(QStringLiteral("Χρώμα Γραμμών Πίνακα"), EnhColorComboBox1);
  right->addRow(QStringLiteral("Κωδικός Υπογραφών"), YpogCombo);
  grid->addLayout(right, 1, 1);

  ChkPrintCalc =
      NewCheckBox95(page1, "ChkPrintCalc", QStringLiteral("Προσθήκη στη Περιγραφή και του Υπολογισμού Πλήθους "));
  ChkPrintDateTime = NewCheckBox95(page1, "ChkPrintDateTime", QStringLiteral("Εκτύπωση Ημερομηνίας ώρας στο υποσέλιδο"));
  ChkPrintAA = NewCheckBox95(page1, "ChkPrintAA", QStringLiteral("Αρίθμηση απο 1 (Αυτόματη)"));
  grid->addWidget(ChkPrintCalc, 2, 0, 1, 2);
  grid->addWidget(ChkPrintDateTime, 3, 0, 1, 2);
  grid->addWidget(ChkPrintAA, 4, 0, 1, 2);

  auto* page2 = new TTabSheet(EnhPageCtrl1, QStringLiteral("Λεκτικά"));
  auto* captions = new QGridLayout(page2);
  for (size_t i = 0; i < Edits.size(); ++i) {
    // DefaultTableCaptions() is indexed for every i below 20, so it must hold at least that many
    // entries. Each entry is both the label text and what a double click restores in the edit.
    const QString initial = DefaultTableCaptions()[i];
    auto* label = new QLabel(initial, page2);
    // Zero-padded to two digits: i = 0 gives "Label_01".
    label->setObjectName(QStringLiteral("Label_%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    Edits[i] = new TRestorableEdit(initial, page2);
    Edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    // Captions go in columns of ten. Items 0..9 use grid columns 0 and 1, items 10..19 use columns
    // 2 and 3. For example, i = 13 gives row 3, label in column 2 and edit in column 3.
    const int row = int(i % 10), col = int(i / 10) * 2;
    captions->addWidget(label, row, col);
    captions->addWidget(Edits[i], row, col + 1);
  }

  // Preview runs Button1Click and the save-defaults button runs Button3Click; Cancel only sets
  // mrCancel, so neither of the other two closes the dialog.
  const TDialogButtons buttons = AddDialogButtons(this, root, [this] { Button1Click(); }, [this] { Button3Click(); });
  Button1 = buttons.Preview;
  Button3 = buttons.SaveDefaults;
  Button2 = buttons.Cancel;
  // Each click on the draw-shape group re-evaluates whether SpinEdit1 is enabled.
  connect(rgDrawShape->Buttons(), &QButtonGroup::idClicked, this, [this] { rgDrawShapeClick(); });
}

// The signature code is only remembered in FSignatureCode, because LoadOptions fills YpogCombo
// after this call and FormShow selects the code later.
void TFrmPrintparams::ApplyOptions(const TTableOptions& o) {
  FontSB0->SetReportFont(o.KyrFont);
  FontSB1->SetReportFont(o.ErgFont);
  FontSB6->SetReportFont(o.TitleFont);
  FontSB2->SetReportFont(o.YpFont);
  // ApplyPageParams, which runs after this in LoadOptions, sets ErgoWidth and the line colour
  // again, so the page-parameter values win.
  ErgoWidth->setValue(o.ErgoWidth);
  EnhColorComboBox1->SetColor(o.LineColor);
  FSignatureCode = o.Ypografes;
  CenterTitle->setChecked(o.CenterTitle);
  ChkPrintCalc->setChecked(o.PrintCalc);
  ChkPrintAA->setChecked(o.PrintAA);
  ChkPrintDateTime->setChecked(o.PrintDateTime);
  for (size_t i = 0; i < Edits.size(); ++i) Edits[i]->setText(o.PStr[i]);
}

void TFrmPrintparams::ApplyPageParams(const TTablePageParams& p) {
  rgrpOrientation->SetItemIndex(p.Orientation);
  cmbPaper->setCurrentText(p.Paper);
  rgDrawShape->SetItemIndex(p.DrawShape);
  SpinEdit1->setValue(p.DrawingHeight);
  SpinEditTop->setValue(p.TopMargin);
  SpinEditLeft->setValue(p.LeftMargin);
  SpinEditRight->setValue(p.RightMargin);
  SpinEditBottom->setValue(p.BottomMargin);
  edtColWidth->setValue(p.ColumnWidth);
  ErgoWidth->setValue(p.ErgoWidth);
  EnhColorComboBox1->SetColor(p.LineColor);
  // Called last so that SpinEdit1's enabled state follows the DrawShape just loaded.
  rgDrawShapeClick();
}

void TFrmPrintparams::LoadOptions() {
  // When ShiftAndCtrlDown() is true, ignoreStored goes to LoadOptionLines and PrnParams is treated
  // as empty, so the page values come from parsing an empty list.
  const bool ignoreStored = ShiftAndCtrlDown();
  const int qsId = SheetInt(FSheet, "QsId");
  TTableOptions options;
  // Cleared first so FormShow reports only the keys found bad by this load.
  FBadKeys.clear();
  ReadTableOptions(LoadOptionLines(qsId, kTableOptionsCode, Globals->UserIniFileName(), ignoreStored), options,
                   FBadKeys);
  ApplyOptions(options);
  const QString prnParams = ignoreStored ? QString() : FSheet->FieldByName(QStringLiteral("PrnParams"))->AsString();
  // PageParamsList picks the synoptic or analytic part of PrnParams according to FSynoptic;
  // ParsePageParams then turns that part into values.
  ApplyPageParams(ParsePageParams(PageParamsList(prnParams, FSynoptic), FSynoptic));
  QStringList codes;
  TDmKeimena::ListSignatureTexts(SheetInt(FSheet, "PreId"), codes);
  // Cleared before refilling, so loading again does not duplicate the codes.
  YpogCombo->clear();
  YpogCombo->addItems(codes);
}

void TFrmPrintparams::FormShow(QObject*) {
  const int i = YpogCombo->findText(FSignatureCode);
  // If the stored code is missing from the list, the first entry is used, and an empty list leaves
  // no selection (-1). For example, codes {A, B} with stored C select index 0.
  YpogCombo->setCurrentIndex(i >= 0 ? i : (YpogCombo->count() ? 0 : -1));
  // The warning about unreadable keys comes once the window is shown.
  if (!FBadKeys.isEmpty()) MessageOk(BadOptionsMessage(FBadKeys), TMsgDlgType::mtWarning);
}

TTableOptions TFrmPrintparams::ControlsOptions() const {
  TTableOptions o;
  o.KyrFont = FontSB0->ReportFont();
  o.ErgFont = FontSB1->ReportFont();
  o.TitleFont = FontSB6->ReportFont();
  o.YpFont = FontSB2->ReportFont();
  o.Ypografes = YpogCombo->currentText();
  o.CenterTitle = CenterTitle->isChecked();
  o.PrintCalc = ChkPrintCalc->isChecked();
  o.PrintAA = ChkPrintAA->isChecked();
  o.PrintDateTime = ChkPrintDateTime->isChecked();
  o.ErgoWidth = ErgoWidth->value();
  o.LineColor = EnhColorComboBox1->GetColor();
  for (size_t i = 0; i < Edits.size(); ++i) o.PStr[i] = Edits[i]->text();
  return o;
}

TTablePageParams TFrmPrintparams::ControlsPageParams() const {
  TTablePageParams p;
  // qMax turns a no-selection index of -1 into 0, so the stored orientation and draw shape are
  // never negative.
  p.Orientation = qMax(0, rgrpOrientation->ItemIndex());
  p.Paper = cmbPaper->currentText();
  p.DrawShape = qMax(0, rgDrawShape->ItemIndex());
  p.DrawingHeight = SpinEdit1->value();
  p.TopMargin = SpinEditTop->value();
  p.LeftMargin = SpinEditLeft->value();
  p.RightMargin = SpinEditRight->value();
  p.BottomMargin = SpinEditBottom->value();
  p.ColumnWidth = edtColWidth->value();
  p.ErgoWidth = ErgoWidth->value();
  p.LineColor = EnhColorComboBox1->GetColor();
  return p;
}

void TFrmPrintparams::SaveOptions(bool ToIni) {
  // When fresh is true, writing starts from no option lines and an empty PrnParams instead of the
  // work's current ones.
  const bool fresh = ShiftAndCtrlDown();
  const int qsId = SheetInt(FSheet, "QsId");
  QStringList lines = fresh ? QStringList() : WorkOptionLines(qsId, kTableOptionsCode);
  WriteTableOptions(ControlsOptions(), lines);
  StoreOptionLines(qsId, kTableOptionsCode, Globals->UserIniFileName(), ToIni, lines);
  TField* prn = FSheet->FieldByName(QStringLiteral("PrnParams"));
  const QString old = fresh ? QString() : prn->AsString();
  // PrnParams can only be assigned while the dataset is editing, so a browsing sheet is put into
  // edit state here. Nothing posts the record.
  if (FSheet->State() == dsBrowse) FSheet->Edit();
  // The new page text is combined with the old PrnParams through ReplacePageParamsList, keyed by
  // FSynoptic.
  prn->SetAsString(ReplacePageParamsList(old, FSynoptic, PageParamsText(ControlsPageParams())));
}

// The result points at member documents, so it is usable only while the dialog exists and, for the
// texts, after Button1Click has merged them.
TTablePrintOptions TFrmPrintparams::TablePrintOptions() const {
  TTablePrintOptions t = MakeTablePrintOptions(FIndexName, ControlsPageParams(), ControlsOptions());
  t.reKyrios = &reMemKyrios;
  t.reErgo = &reMemErgo;
  t.reYpogr = &rememYpogr;
  return t;
}

void TFrmPrintparams::Button1Click() {
  // ToIni false: the options are stored without becoming the user's defaults.
  SaveOptions(false);
  // Cleared before merging, so nothing from a previous preview stays in the documents.
  for (QTextDocument* d : {&reMemKyrios, &reMemErgo, &rememYpogr}) d->clear();
  const QString code = YpogCombo->currentText();
  // With an empty signature code no document is passed for signatures, and rememYpogr stays empty.
  TDmKeimena::MergeRichTexts(SheetInt(FSheet, "PreId"), code, &reMemKyrios, &reMemErgo,
                             code.isEmpty() ? nullptr : &rememYpogr);
  // Each document's default font comes from its matching font button.
  reMemKyrios.setDefaultFont(FontSB0->ReportFont().Font());
  reMemErgo.setDefaultFont(FontSB1->ReportFont().Font());
  rememYpogr.setDefaultFont(FontSB2->ReportFont().Font());
  if (FSynoptic)
    PreviewSynopticTable(this, FSheet, TablePrintOptions());
  else
    PreviewAnalyticTable(this, FSheet, TablePrintOptions());
}

void TFrmPrintparams::Button3Click() {
  SaveOptions(true);
  MessageOk(QStringLiteral("Εγινε αποθήκευση"), TMsgDlgType::mtInformation);
}

// Enabled only for the second item of the draw-shape group.
void TFrmPrintparams::rgDrawShapeClick() { SpinEdit1->setEnabled(rgDrawShape->ItemIndex() == 1); }

void ShowPrintParams(QObject* Owner, TDataSet* SheetDataSet, int Kind, const QString& IndexName) {
  SetWaitCursor(true);
  // TFormPtr frees the dialog when it goes out of scope after ShowModal returns.
  TFormPtr<TFrmPrintparams> dialog(CreateForm<TFrmPrintparams>(Owner, Kind, IndexName, SheetDataSet));
  dialog->ShowModal();
}
