/*
 * Edits the ten print values of a summary sheet, using three radio groups and seven whole-number
 * edits. The constructor parses the text stored on the sheets module's current sheet, with the
 * system defaults passed to the parser, and SetValues puts the result into the controls. Values
 * reads the controls back into the same TPrintParams slots. OK turns those values into text,
 * stores it in the module and has the module load it again. Save, Load and Defaults each ask for
 * confirmation first. They then write PrintSetup.ini from the controls, fill the controls from
 * that file, or fill them from the defaults in Globals. NumEditValidate refuses any value of zero
 * or below in every number edit.
 */
#include "takeoff/ui/frmprintsetup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/controls/uedit.h"
#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/stdctrls.h"
#include "takeoff/dmqusu.h"
#include "takeoff/ui/takeoffwidgets.h"

namespace {

// Runs in the base-class initializer, so an owner that is not a TDmQuSU, or is null, throws before
// any control is built. A valid owner is passed on unchanged.
QObject* SheetsModuleOwner(QObject* Owner) {
  if (!qobject_cast<TDmQuSU*>(Owner)) throw Exception(QStringLiteral("FPSetup:wrong Owner"));
  return Owner;
}

}  // namespace

TFrmPrintSetup::TFrmPrintSetup(QObject* Owner)
    : TEnhanceForm(SheetsModuleOwner(Owner)), FModule(qobject_cast<TDmQuSU*>(Owner)) {
  setObjectName(QStringLiteral("FrmPrintSetup"));
  SetCaption(QStringLiteral("Παράμετροι εκτύπωσης συγκεντρωτικής επιμέτρησης"));
  SetHelpContext(1030);
  SetPosition(TPosition::poScreenCenter);
  aclPrintSetup = new TActionList(this);
  aclPrintSetup->setObjectName(QStringLiteral("aclPrintSetup"));
  // Makes one action in aclPrintSetup whose OnExecute calls the given member function on this
  // form, so the four actions below differ only in their names, texts and handlers.
  auto action = [this](const char* name, const QString& caption, const QString& hint, void (TFrmPrintSetup::*run)(QObject*)) {
    auto* a = new TAction(aclPrintSetup, QString::fromLatin1(name));
    a->SetCaption(caption);
    a->SetHint(hint);
    a->OnExecute = [this, run](QObject* s) { (this->*run)(s); };
    return a;
  };
  actSave = action("actSave", QStringLiteral("Αποθήκευση"),
                   QStringLiteral("Αποθήκευση παραμέτρων στο εξωτερικό αρχείο PrintSetup.ini"),
                   &TFrmPrintSetup::actSaveExecute);
  actLoad = action("actLoad", QStringLiteral("Φόρτωση"),
                   QStringLiteral("Φόρτωση παραμέτρων από το εξωτερικό αρχείο PrintSetup.ini"),
                   &TFrmPrintSetup::actLoadExecute);
  actDefaults = action("actDefaults", QStringLiteral("Αρχικές τιμές"), QStringLiteral("Φόρτωση αρχικών τιμών"),
                       &TFrmPrintSetup::actDefaultsExecute);
  // OK has no hint. Its handler stores the values, and it has no update handler.
  actOK = action("actOK", QStringLiteral("OK"), QString(), &TFrmPrintSetup::actOKExecute);
  // Only the load depends on anything.
  actLoad->OnUpdate = [this](QObject* s) { aclPrintSetupUpdate(s); };

  rgrpOrientation = new TRadioGroup(this, "rgrpOrientation", QStringLiteral("Προσανατολισμός εκτύπωσης"),
                                    {QStringLiteral("Κατακόρυφη σελίδα"), QStringLiteral("Οριζόντια σελίδα")});
  rgrpPageSize = new TRadioGroup(this, "rgrpPageSize", QStringLiteral("Χαρτί"), {QStringLiteral("Α4"), QStringLiteral("Α3")});
  rgrpPPAEtext = new TRadioGroup(this, "rgrpPPAEtext", QStringLiteral("Κείμενο Υπογραφών"),
                                 {QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), QStringLiteral("ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ"),
                                  QStringLiteral("ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ 1"), QStringLiteral("ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ 2")},
                                 2);
  // All seven number edits share this setup: zero decimals and no thousands commas, so each edit
  // holds a whole number that GetAsInteger reads back.
  auto numEdit = [this](const char* name) {
    auto* e = new TNumEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->SetFieldType(TEditFieldType::eftWord);
    e->SetDecimals(0);
    e->SetCommas(false);
    e->SetAlignment(Qt::AlignRight);
    e->setFixedWidth(60);
    // Each edit's value passes through NumEditValidate, which throws for zero or a negative value.
    e->OnValidate = [this](QObject* s, double v) { NumEditValidate(s, v); };
    return e;
  };
  EdtLeftMargin = numEdit("EdtLeftMargin");
  EdtBottomMargin = numEdit("EdtBottomMargin");
  edtFontSize = numEdit("edtFontSize");
  edtKeimSep = numEdit("edtKeimSep");
  edtGrpCountWidth = numEdit("edtGrpCountWidth");
  edtGrpDescrWidth = numEdit("edtGrpDescrWidth");
  edtGrpQuantWidth = numEdit("edtGrpQuantWidth");

  auto* margins = new QGroupBox(QStringLiteral("Περιθώρια mm"), this);
  margins->setObjectName(QStringLiteral("grpMargins"));
  auto* marginGrid = new QGridLayout(margins);
  marginGrid->addWidget(NewLabel(margins, "lblLeftMargin", QStringLiteral("Αριστερό")), 0, 0);
  marginGrid->addWidget(EdtLeftMargin, 0, 1);
  marginGrid->addWidget(NewLabel(margins, "lblBottomMargin", QStringLiteral("Κάτω")), 1, 0);
  marginGrid->addWidget(EdtBottomMargin, 1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  auto* top = new QHBoxLayout;
  top->addWidget(rgrpOrientation);
  top->addWidget(rgrpPageSize);
  top->addWidget(margins);
  layout->addLayout(top);
  auto* values = new QGridLayout;
  int row = 0;
  // Each row pairs a new label with its edit, set as the label's buddy, in column 0 and column 1.
  // Rows are numbered 0 to 4 in the order listed.
  for (const auto& [name, caption, edit] :
       {std::tuple{"lblFontSize", QStringLiteral("Μέγεθος Γραμματοσειράς πίνακα"), edtFontSize},
        std::tuple{"lblKeimSep", QStringLiteral("Χαρακτήρες διαχωρισμού Κειμένων (ΚΥΡΙΟΣ- ΕΡΓΟ)"), edtKeimSep},
        std::tuple{"lblGrpCountWidth", QStringLiteral("Μήκος αύξουσας αρίθμησης"), edtGrpCountWidth},
        std::tuple{"lblGrpDescrWidth", QStringLiteral("Μήκος Περιγραφής Επιμέτρησης"), edtGrpDescrWidth},
        std::tuple{"lblGrpQuantWidth", QStringLiteral("Μήκος αριθμητικών τιμών"), edtGrpQuantWidth}}) {
    QLabel* label = NewLabel(this, name, caption);
    label->setBuddy(edit);
    values->addWidget(label, row, 0);
    values->addWidget(edit, row, 1, Qt::AlignLeft);
    ++row;
  }
  // An empty third column takes the spare width, so the fixed 60-pixel edits stay at the left.
  values->setColumnStretch(2, 1);
  layout->addLayout(values);
  layout->addWidget(rgrpPPAEtext);
  auto* files = new QHBoxLayout;
  btnSave = NewActionButton(this, "btnSave", actSave);
  btnLoad = NewActionButton(this, "btnLoad", actLoad);
  btnDefaults = NewActionButton(this, "btnDefaults", actDefaults, QStringLiteral("Προτεινόμενες τιμές"));
  for (TButton* b : {btnSave, btnLoad, btnDefaults}) files->addWidget(b);
  files->addStretch(1);
  layout->addSpacing(4);
  layout->addLayout(files);
  btnOk = NewActionButton(this, "btnOk", actOK);
  btnCancel = new TButton(this, QStringLiteral("Ακυρο"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  AddDialogButtons(layout, btnOk, btnCancel);
  MakeFixedDialog(this);

  // The current sheet's stored parameter text is parsed with the system defaults also passed in,
  // and the result fills every control.
  SetValues(ParsePrnParams(FModule->fDrQuSuPrnParams->AsString(), Globals->DefaultPrintParams));
  // Sets actLoad's enabled state once by hand, before any update pass has run.
  aclPrintSetupUpdate(nullptr);
}

// Radio groups give their item index, so for example A3 in rgrpPageSize is stored as 1 and a
// landscape page as 1 in ppOrientation. The edits give their whole value.
TPrintParams TFrmPrintSetup::Values() const {
  TPrintParams v;
  v[ppOrientation] = rgrpOrientation->ItemIndex();
  v[ppFontSize] = edtFontSize->GetAsInteger();
  v[ppKeimSep] = edtKeimSep->GetAsInteger();
  v[ppCountWidth] = edtGrpCountWidth->GetAsInteger();
  v[ppDescrWidth] = edtGrpDescrWidth->GetAsInteger();
  v[ppQuantWidth] = edtGrpQuantWidth->GetAsInteger();
  v[ppLeftMargin] = EdtLeftMargin->GetAsInteger();
  v[ppBottomMargin] = EdtBottomMargin->GetAsInteger();
  v[ppPageSize] = rgrpPageSize->ItemIndex();
  v[ppPPAEtext] = rgrpPPAEtext->ItemIndex();
  return v;
}

// The mirror of Values: each slot goes back to the control it was read from, with stored numbers
// used directly as radio item indexes.
void TFrmPrintSetup::SetValues(const TPrintParams& v) {
  rgrpOrientation->SetItemIndex(v[ppOrientation]);
  edtFontSize->SetAsInteger(v[ppFontSize]);
  edtKeimSep->SetAsInteger(v[ppKeimSep]);
  edtGrpCountWidth->SetAsInteger(v[ppCountWidth]);
  edtGrpDescrWidth->SetAsInteger(v[ppDescrWidth]);
  edtGrpQuantWidth->SetAsInteger(v[ppQuantWidth]);
  EdtLeftMargin->SetAsInteger(v[ppLeftMargin]);
  EdtBottomMargin->SetAsInteger(v[ppBottomMargin]);
  rgrpPageSize->SetItemIndex(v[ppPageSize]);
  rgrpPPAEtext->SetItemIndex(v[ppPPAEtext]);
}

void TFrmPrintSetup::actOKExecute(QObject*) {
  // The values are turned into text, stored in the module and then re-read by LoadPrnParams. The
  // modal result is set only after both calls return, so an exception in either one keeps the
  // dialog open.
  FModule->SetPrnParams(PrnParamsText(Values()));
  FModule->LoadPrnParams();
  SetModalResult(mrOk);
}

void TFrmPrintSetup::actSaveExecute(QObject*) {
  // The file is written only after the user confirms.
  if (ConfirmYesNo(LoadStr(65151))) SavePrintSetup(Values());
}

void TFrmPrintSetup::actLoadExecute(QObject*) {
  // After confirmation, LoadPrintSetup is given the system defaults along with the file, and its
  // result replaces every control's value.
  if (ConfirmYesNo(LoadStr(65120))) SetValues(LoadPrintSetup(Globals->DefaultPrintParams));
}

void TFrmPrintSetup::actDefaultsExecute(QObject*) {
  if (!ConfirmYesNo(LoadStr(65121))) return;
  TPrintParams defaults;
  // The default array is copied element by element into a fresh TPrintParams, because SetValues
  // takes that type.
  std::copy(std::begin(Globals->DefaultPrintParams), std::end(Globals->DefaultPrintParams), defaults.begin());
  SetValues(defaults);
}

// actLoad is enabled only while PrintSetupExists reports the file, so Load cannot be chosen when
// no file is there.
void TFrmPrintSetup::aclPrintSetupUpdate(QObject*) { actLoad->SetEnabled(PrintSetupExists()); }

void TFrmPrintSetup::NumEditValidate(QObject* Sender, double Value) {
  // Any value above zero passes. For 0 or a negative value, for example a font size of 0, the
  // sending edit gets focus back and the exception with the message is thrown.
  if (Value > 0) return;
  if (auto* w = qobject_cast<QWidget*>(Sender)) w->setFocus();
  throw Exception(LoadStr(65150));
}
