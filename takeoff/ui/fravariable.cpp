/*
 * Builds one segment's value panel and keeps its length consistent with its other two values. The
 * constructor chooses the class by casting the drawing object, then builds one group of three
 * TDBEdit bound through dsVariable to the segment's FldNN1 to FldNN3, and aborts for any other
 * class. The editor hooks FieldChange and ValidateWidthHeight onto the dataset's fields. A change
 * to value 1 or 2 recomputes the length with SegmentLengthByRule. A change to the length is
 * checked against the rule, and FSettingLength stops the second pass that SetLength's own write
 * would start.
 */
#include "takeoff/ui/fravariable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <tuple>

#include "base/kernel/messages.h"
#include "drawing/udrawing.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/vcl/dbctrls.h"
#include "takeoff/rowcalc.h"
#include "takeoff/rowvariables.h"

namespace {

// The short part of a "short|long" hint.
QString ShortHint(const QString& hint) { return hint.section(QLatin1Char('|'), 0, 0); }

}  // namespace

TFraVariable::TFraVariable(QWidget* Parent, TDataSet* Rows, TDataSet* Vars, int Number,
                           TCustomDrawingObject* Object)
    : QFrame(Parent), FRows(Rows), FVars(Vars), FNumber(Number), FObject(Object) {
  setObjectName(QStringLiteral("FraVariable"));
  FOptional = Object->Optional();
  dsVariable = new TDataSource(this);
  dsVariable->setObjectName(QStringLiteral("dsVariable"));
  dsVariable->SetDataSet(Vars);
  const QString letter = Object->LabelName();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The group box of the segment's class, with its captions and hint.
  const QString width = QStringLiteral("Πλάτος"), height = QStringLiteral("Υψος"), length = QStringLiteral("Μήκος");
  // BuildGroup fills this array, which is then copied to the class's three named members, so in
  // every panel only one trio among DBEdit1 to DBEdit9 is set.
  TDBEdit* edits[3] = {};
  if (qobject_cast<TLineDraw*>(Object)) {
    FClassName = kLineDrawClass;
    grpLine = BuildGroup("grpLine", Format(QStringLiteral("Τμήμα %s "), {letter}), {width, height, length},
                         QStringLiteral("Συμπληρώνοντας το Πλάτος και το Υψος,\nτο Μήκος θα υπολογιστεί αυτόματα|"),
                         1, edits);
    std::tie(DBEdit1, DBEdit2, DBEdit3) = std::tie(edits[0], edits[1], edits[2]);
  } else if (auto* angle = qobject_cast<TAngleLineDraw*>(Object)) {
    FClassName = kAngleLineDrawClass;
    grpAngleLine = BuildGroup("grpAngleLine", Format(QStringLiteral("Τμήμα %s (γωνία=%f)"), {letter, angle->Angle()}),
                              {width, height, length},
                              QStringLiteral("Συμπληρώστε μόνο το Πλάτος ή το Υψος.\nΤο Μήκος θα υπολογιστεί σε σχέση "
                                             "με την γωνία|"),
                              7, edits);
    std::tie(DBEdit7, DBEdit8, DBEdit9) = std::tie(edits[0], edits[1], edits[2]);
  } else if (qobject_cast<TTangentArc*>(Object)) {
    FClassName = kTangentArcClass;
    grpTangent = BuildGroup("grpTangent", Format(QStringLiteral("Τμήμα %s "), {letter}),
                            {QStringLiteral("Ακτίνα"), QStringLiteral("Επίκ. γωνία"), length},
                            QStringLiteral("Συμπληρώνοντας την Ακτίνα και την Επίκ. γωνία,\nτο Μήκος θα υπολογιστεί "
                                           "αυτόματα|"),
                            4, edits);
    std::tie(DBEdit4, DBEdit5, DBEdit6) = std::tie(edits[0], edits[1], edits[2]);
  } else {
    // Abort raises the silent EAbort, which BuildVariableFrames catches to end the row's panels at
    // this segment.
    Abort();
  }
  setFixedHeight(kHeight);
}

TFraVariable::~TFraVariable() = default;

TCustomDrawingObject* TFraVariable::Object() const { return FObject; }

QGroupBox* TFraVariable::BuildGroup(const char* Name, const QString& Caption, const QStringList& Labels,
                                    const QString& Hint, int FirstEdit, TDBEdit** Edits) {
  auto* group = new QGroupBox(Caption, this);
  group->setObjectName(QLatin1String(Name));
  layout()->addWidget(group);
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(6, 0, 6, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(0);
  for (int i = 0; i < 3; ++i) {
    // FLabels gets one entry per value, in order 1 to 3, which ValueLabel reads with Value - 1.
    FLabels << Labels[i] + QStringLiteral(" τμήματος ") + FObject->LabelName();
    auto* label = new QLabel(Labels[i], group);
    // Only the third caption, the length's, is bold.
    if (i == 2) {
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
    }
    auto* edit = new TDBEdit(group);
    edit->setObjectName(QStringLiteral("DBEdit%1").arg(FirstEdit + i));
    edit->SetDataSource(dsVariable);
    // The field is named by FNumber, the child index, so the edit finds its field only once the
    // variables dataset holds this segment's group.
    edit->SetDataField(SegmentValueFieldName(FNumber, i + 1));
    edit->setAlignment(Qt::AlignRight);
    // Only values 1 and 2 get a tooltip, and only the text before '|'.
    if (i < 2) edit->setToolTip(ShortHint(Hint));
    label->setBuddy(edit);
    grid->addWidget(label, 0, i);
    grid->addWidget(edit, 1, i);
    Edits[i] = edit;
  }
  return group;
}

// Only one trio is set per panel, so the first non-null of DBEdit3, DBEdit9 and DBEdit6 is this
// class's length edit.
TDBEdit* TFraVariable::LengthEdit() const {
  if (DBEdit3) return DBEdit3;
  if (DBEdit9) return DBEdit9;
  return DBEdit6;
}

// A value outside 1 to 3 gives an empty string through QStringList::value.
QString TFraVariable::ValueLabel(int Value) const { return FLabels.value(Value - 1); }

void TFraVariable::Detach() { dsVariable->SetDataSet(nullptr); }

void TFraVariable::ShowValues() {
  // Resetting each data link makes the edits read their fields again, with the display formats set
  // after they were bound.
  for (TDBEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit7, DBEdit8, DBEdit9})
    if (e) e->DataLink().Reset();
}

TField* TFraVariable::ValueField(int Value) const {
  return FVars->FieldByName(SegmentValueFieldName(FNumber, Value));
}

double TFraVariable::AngleRadians() const {
  // The QPointer turns null once the drawing object is deleted; then, as for a segment that is not
  // an angle line, the angle is 0.
  auto* angle = qobject_cast<TAngleLineDraw*>(FObject.data());
  return angle ? angle->GetAngleRadians() : 0.0;
}

void TFraVariable::FieldChange(TField* Sender) {
  // Nothing is done while the rows table computes its calculated fields.
  if (FRows && FRows->State() == dsCalcFields) return;
  const QString name = Sender->FieldName();
  // A six-character name such as "Fld0A3" (two hex digits) gives its value number from its last
  // character, here 3; names of any other length are ignored.
  if (name.size() != 6) return;
  const int n = name.back().digitValue();
  // A changed first or second value always resets the length by the rule.
  if (n == 1 || n == 2) {
    SetLength();
    return;
  }
  // The write in SetLength comes back here through the field's change event, and the flag ends
  // that second pass.
  if (n != 3 || FSettingLength) return;
  const QVariant first = ValueField(1)->Value();
  const QVariant second = ValueField(2)->Value();
  if (first.isNull() && second.isNull()) return;  // a length typed alone stands
  const std::optional<double> rule = SegmentLengthByRule(FClassName, first, second, AngleRadians());
  // If the rule gives no value, the typed length stays. A typed length that SegmentLengthMatches
  // accepts against the rule's value also stays.
  if (!rule || (!Sender->IsNull() && SegmentLengthMatches(Sender->AsFloat(), *rule))) return;
  FSettingLength = true;
  // The flag is cleared on both exits, so an exception from SetLength does not leave later length
  // changes unchecked.
  try {
    SetLength();
  } catch (...) {
    FSettingLength = false;
    throw;
  }
  FSettingLength = false;
}

void TFraVariable::SetLength() {
  const std::optional<double> rule =
      SegmentLengthByRule(FClassName, ValueField(1)->Value(), ValueField(2)->Value(), AngleRadians());
  // When the rule gives no value, the length is left as it is, not cleared.
  if (rule) ValueField(3)->SetAsFloat(*rule);
}

void TFraVariable::ValidateWidthHeight(TField* Sender) {
  // The field shows the value being entered while it is validated.
  TField* other = ValueField(Sender == ValueField(1) ? 2 : 1);
  // Entering one value while the other is set is refused. Clearing either value never raises,
  // because a null Sender passes.
  if (!Sender->IsNull() && !other->IsNull()) throw Exception(LoadStr(65147));
}
