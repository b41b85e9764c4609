// The segment length rules and the row values, as one table of golden
// figures; the row variables stream's form, its checks and its round trip.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/db/clientdataset.h"
#include "takeoff/enhparser.h"
#include "takeoff/rowcalc.h"
#include "takeoff/rowvariables.h"
#include "tests/common/qtprinters.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
// A default QVariant is null and stands for a value the segment does not have.
const QVariant kNull;

struct SegmentCase {
  const char* what;
  QString classId;
  QVariant first, second;
  double angleDegrees;  // the user's angle a of an angle line; its direction is a + 90
  // Empty means no rule applies to the class or the values given.
  std::optional<double> length;
};

TEST(SegmentLengthRule, GoldenFigures) {
  // The figures follow: the line is hypot(30, 40) = 50; at angle 30, width 86.60 gives 86.60 / cos
  // 30° = 100 and height 50 gives 50 / sin 30° = 100; an arc of radius 10 over 90 degrees is 10 *
  // pi / 2 = 15.71. Class ids match without regard to case.
  const SegmentCase cases[] = {
      {"line 30 x 40", QStringLiteral("TLineDraw"), 30.0, 40.0, 0, 50.0},
      {"line width only", QStringLiteral("TLineDraw"), 30.0, kNull, 0, 30.0},
      {"line height only", QStringLiteral("tlinedraw"), kNull, 12.5, 0, 12.5},
      {"line rounds 1.005 up", QStringLiteral("TLineDraw"), 1.005, kNull, 0, 1.01},
      {"line rounds 2.675 up", QStringLiteral("TLineDraw"), 2.675, kNull, 0, 2.68},
      {"angle 30, width 86.60", QStringLiteral("TAngleLineDraw"), 86.60, kNull, 30, 100.0},
      {"angle 90, width", QStringLiteral("TAngleLineDraw"), 50.0, kNull, 90, 0.0},
      {"angle 30, height 50", QStringLiteral("TAngleLineDraw"), kNull, 50.0, 30, 100.0},
      {"angle 0, height", QStringLiteral("TAngleLineDraw"), kNull, 50.0, 0, 0.0},
      {"angle, width wins over height", QStringLiteral("TAngleLineDraw"), 86.60, 50.0, 30, 100.0},
      {"angle without values", QStringLiteral("TAngleLineDraw"), kNull, kNull, 30, std::nullopt},
      {"arc r10 90 degrees", QStringLiteral("TTangentArc"), 10.0, 90.0, 0, 15.71},
      {"arc r25 180 degrees", QStringLiteral("TTANGENTARC"), 25.0, 180.0, 0, 78.54},
      {"arc without angle", QStringLiteral("TTangentArc"), 10.0, kNull, 0, 0.0},
      {"no such class", QStringLiteral("TLabel"), 10.0, 10.0, 0, std::nullopt},
  };
  for (const SegmentCase& c : cases) {
    // The rule takes the direction in radians: angle 30 becomes 120 degrees, about 2.094.
    const double direction = (c.angleDegrees + 90) * kDeg;
    const std::optional<double> got = SegmentLengthByRule(c.classId, c.first, c.second, direction);
    // ASSERT stops the test before *got is read when no value came back.
    ASSERT_EQ(got.has_value(), c.length.has_value()) << c.what;
    if (c.length) {
      EXPECT_DOUBLE_EQ(*got, *c.length) << c.what;
    }
  }
}

TEST(SegmentLengthRule, AStoredLengthMatchesWithinAMillionth) {
  // A difference of 0.0000009 counts as equal; 0.01 does not, in either direction.
  EXPECT_TRUE(SegmentLengthMatches(50.0, 50.0000009));
  EXPECT_FALSE(SegmentLengthMatches(50.0, 50.01));
  EXPECT_FALSE(SegmentLengthMatches(49.99, 50.0));
}

struct RowCase {
  const char* what;
  QString formula;
  QList<TSegmentLength> segments;
  QVariant count, identicals;
  double weight;
  double length, totalLength, totalWeight;
};

TEST(RowValues, GoldenFigures) {
  const QList<TSegmentLength> cm = {{"a", 100}, {"b", 250}, {"c", 50}};
  const QList<TSegmentLength> m = {{"a", 1.2}, {"b", 2.5}, {"c", 0.35}};
  // Without a formula the segments are read as centimetres: 100+250+50 = 4.00, times count 10 =
  // 40.00, times weight 0.617 = 24.68. With count 4 and identicals 3, 2.5 gives 30.0 and 26.64; an
  // empty count and identicals count as 1, so 2.0 * 0.617 = 1.234 rounds to 1.23. For 333, 3.33 *
  // 3 = 9.99 and 9.99 * 0.395 = 3.946 gives 3.95. Count 0 zeroes both totals even with identicals
  // 5.
  const RowCase cases[] = {
      {"centimetres without formula", {}, cm, 10, kNull, 0.617, 4.00, 40.00, 24.68},
      {"no segments", {}, {}, 10, kNull, 0.617, 0, 0, 0},
      {"formula a+b+c", QStringLiteral("a+b+c"), m, 1, 1, 1.0, 4.05, 4.05, 4.05},
      {"formula with blanks", QStringLiteral(" a + b + c "), m, kNull, kNull, 1.0, 4.05, 4.05, 4.05},
      {"formula of blanks", QStringLiteral("   "), m, 3, kNull, 1.0, 0, 0, 0},
      {"letter with blanks", QStringLiteral("a*2"), {{" a ", 1.5}}, kNull, kNull, 1.0, 3.0, 3.0, 3.0},
      {"a later letter wins", QStringLiteral("a"), {{"a", 1.0}, {"a", 2.0}}, kNull, kNull, 1.0, 2.0, 2.0, 2.0},
      {"predefined letters count 0", QStringLiteral("a+X+T"), {{"a", 1.0}}, kNull, kNull, 1.0, 1.0, 1.0, 1.0},
      {"count 0", QStringLiteral("a"), {{"a", 2.0}}, 0, 5, 0.617, 2.0, 0, 0},
      {"empty counts are 1", QStringLiteral("a"), {{"a", 2.0}}, kNull, kNull, 0.617, 2.0, 2.0, 1.23},
      {"count and identicals", QStringLiteral("a"), {{"a", 2.5}}, 4, 3, 0.888, 2.5, 30.0, 26.64},
      {"length 1.005 rounds up", QStringLiteral("a"), {{"a", 1.005}}, kNull, kNull, 0, 1.01, 1.01, 0},
      {"total 2.675 rounds up", QStringLiteral("a*b"), {{"a", 1.07}, {"b", 2.5}}, kNull, kNull, 1.0, 2.68, 2.68, 2.68},
      {"weight rounds each step", {}, {{"a", 333}}, 3, kNull, 0.395, 3.33, 9.99, 3.95},
      {"no weight", {}, {{"a", 100}}, 2, kNull, 0, 1.0, 2.0, 0},
  };
  for (const RowCase& c : cases) {
    const TRowValues v = CalcRowValues(c.formula, c.segments, c.count, c.identicals, c.weight);
    EXPECT_DOUBLE_EQ(v.Length, c.length) << c.what;
    EXPECT_DOUBLE_EQ(v.TotalLength, c.totalLength) << c.what;
    EXPECT_DOUBLE_EQ(v.TotalWeight, c.totalWeight) << c.what;
  }
}

TEST(RowValues, FormulaErrorsReachTheCaller) {
  // An unknown letter and a division by zero both reach the caller as exceptions, not as a zero
  // length.
  EXPECT_THROW(CalcRowLength(QStringLiteral("a+q"), {{"a", 1.0}}), EMathParserError);
  EXPECT_THROW(CalcRowLength(QStringLiteral("a/(b-b)"), {{"a", 1.0}, {"b", 2.0}}), EMathParserError);
}

TEST(RowValues, ALengthFormulaIsCheckedOverTheDrawingsLetters) {
  const QStringList letters = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("aa")};
  // Only the decomposition is checked: "a/(b-b)" passes although evaluating it divides by zero,
  // and "aa" is a letter in its own right.
  for (const char* good : {"a+b", "2*(a + aa)/b", "a/(b-b)", "1.5*a"})
    EXPECT_NO_THROW(CheckLengthFormula(QString::fromLatin1(good), letters)) << good;
  for (const char* bad : {"a+q", "a+", "(a+b", "q"})
    EXPECT_THROW(CheckLengthFormula(QString::fromLatin1(bad), letters), EMathParserError) << bad;
}

// ---- the stream ----

QString ThreeSegmentStream() {
  TClientDataSet vars;
  // Field names are Fld, the child index as two hex digits, and the value number 1 to 3; Fld022 is
  // child 2's second value.
  PrepareRowVariables(&vars,
                      {{0, QStringLiteral("a"), QStringLiteral("TLineDraw")},
                       {2, QStringLiteral("b"), QStringLiteral("TAngleLineDraw")},
                       {4, QStringLiteral("c"), QStringLiteral("TTangentArc")}},
                      QStringLiteral("a+b+c"), QString());
  vars.Edit();
  vars.FieldByName("Fld001")->SetAsFloat(30);
  vars.FieldByName("Fld002")->SetAsFloat(40);
  vars.FieldByName("Fld003")->SetAsFloat(50);
  // The angle line gets only values 2 and 3, so Fld021 stays null, which the round trip below
  // expects.
  vars.FieldByName("Fld022")->SetAsFloat(50);
  vars.FieldByName("Fld023")->SetAsFloat(100);
  vars.FieldByName("Fld041")->SetAsFloat(10);
  vars.FieldByName("Fld042")->SetAsFloat(90);
  vars.FieldByName("Fld043")->SetAsFloat(15.71);
  return SaveRowVariables(&vars);
}

TEST(RowVariablesStream, FieldsPerSegmentInChildOrderThenTheFormula) {
  TClientDataSet vars;
  LoadRowVariables(&vars, ThreeSegmentStream());
  QStringList names;
  for (TField* f : vars.FieldList()) names << f->FieldName();
  // Each segment contributes its name, class and three values in child order, and the formula
  // comes last.
  EXPECT_EQ(names, QStringList({"VarName00", "ClassId00", "Fld001", "Fld002", "Fld003", "VarName02", "ClassId02",
                                "Fld021", "Fld022", "Fld023", "VarName04", "ClassId04", "Fld041", "Fld042", "Fld043",
                                "Formula"}));
  EXPECT_EQ(vars.FieldDefs().Items(0).Size, 64);
  EXPECT_TRUE(vars.FieldDefs().Items(1).Required);
  EXPECT_EQ(vars.FieldDefs().Items(2).DataType, ftFloat);
  EXPECT_EQ(vars.FieldDefs().Items(15).Size, 64);
  // Child indexes are written in upper-case hex with at least two digits.
  EXPECT_EQ(SegmentFieldNumber(10), QStringLiteral("0A"));
  EXPECT_EQ(SegmentFieldNumber(0x7CE), QStringLiteral("7CE"));
}

TEST(RowVariablesStream, RoundTripOfEverySegmentClass) {
  const QString text = ThreeSegmentStream();
  // ReadRowVariables parses the text straight into plain structs, without a dataset.
  const TRowVariables v = ReadRowVariables(text);
  ASSERT_EQ(v.Segments.size(), 3);
  const struct {
    int child;
    const char* letter;
    const char* cls;
    QVariant a, b, len;
  } expected[] = {{0, "a", "TLineDraw", 30.0, 40.0, 50.0},
                  {2, "b", "TAngleLineDraw", kNull, 50.0, 100.0},
                  {4, "c", "TTangentArc", 10.0, 90.0, 15.71}};
  for (int i = 0; i < 3; ++i) {
    const TSegmentVariables& s = v.Segments[i];
    EXPECT_EQ(s.ChildIndex, expected[i].child);
    EXPECT_EQ(s.VarName, QLatin1String(expected[i].letter));
    EXPECT_EQ(s.ClassId, QLatin1String(expected[i].cls));
    // Values[0] to Values[2] hold the FldXX1 to FldXX3 fields, a null QVariant where a field was
    // never set.
    EXPECT_EQ(s.Values[0], expected[i].a) << i;
    EXPECT_EQ(s.Values[1], expected[i].b) << i;
    EXPECT_EQ(s.Values[2], expected[i].len) << i;
  }
  EXPECT_EQ(v.Formula, QVariant(QStringLiteral("a+b+c")));
  // Written again, the same text.
  TClientDataSet vars;
  LoadRowVariables(&vars, text);
  // Loading and saving again gives the identical text.
  EXPECT_EQ(SaveRowVariables(&vars), text);
}

TEST(RowVariablesStream, SameValuesInAnotherFormAreTheSame) {
  const QString text = ThreeSegmentStream();
  QString other = text;
  // Extra line breaks between elements and an exponent form of 30 change the text but not the
  // values, and SameRowVariables compares values.
  other.replace(QStringLiteral("><"), QStringLiteral(">\r\n  <"));
  other.replace(QStringLiteral("Fld001=\"30\""), QStringLiteral("Fld001=\"3.0E1\""));
  ASSERT_NE(other, text);
  EXPECT_TRUE(SameRowVariables(text, other));
  QString changed = text;
  changed.replace(QStringLiteral("Fld001=\"30\""), QStringLiteral("Fld001=\"31\""));
  EXPECT_FALSE(SameRowVariables(text, changed));
  // Text that cannot be read gives false here rather than an exception.
  EXPECT_FALSE(SameRowVariables(text, QStringLiteral("<broken")));
}

TEST(RowVariablesStream, OutsideInputIsRefused) {
  const QString good = ThreeSegmentStream();
  QString renamed = good;
  // Each variant breaks one rule of the stream: a field for no segment, a formula field with
  // another name, a second row, a value field of text type, a DOCTYPE with an entity, and a text
  // longer than kMaxRowVariablesSize.
  renamed.replace(QStringLiteral("Fld022"), QStringLiteral("Fld032"));
  QString formulaFirst = good;
  formulaFirst.replace(QStringLiteral("attrname=\"Formula\""), QStringLiteral("attrname=\"Formulae\""));
  QString twoRows = good;
  twoRows.replace(QStringLiteral("</ROWDATA>"), QStringLiteral("<ROW VarName00=\"x\"/></ROWDATA>"));
  QString textLength = good;
  textLength.replace(QStringLiteral("attrname=\"Fld003\" fieldtype=\"r8\""),
                     QStringLiteral("attrname=\"Fld003\" fieldtype=\"string\" WIDTH=\"20\""));
  const QString entity = QStringLiteral(
      "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"boom\">]><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"Formula\" fieldtype=\"string\" WIDTH=\"64\"/></FIELDS></METADATA>"
      "<ROWDATA><ROW Formula=\"&e;\"/></ROWDATA></DATAPACKET>");
  const QString huge = good + QString(kMaxRowVariablesSize, QLatin1Char(' '));
  // Confirms that each replace took effect, so a refusal cannot come from the unchanged good text.
  ASSERT_TRUE(textLength != good && renamed != good && formulaFirst != good);
  for (const QString& bad : {renamed, formulaFirst, twoRows, textLength, entity, huge, QStringLiteral("not xml")}) {
    TClientDataSet vars;
    EXPECT_THROW(LoadRowVariables(&vars, bad), ERowVariablesError) << bad.left(200).toStdString();
    // A refused stream must leave the dataset inactive.
    EXPECT_FALSE(vars.Active());
  }
}

TEST(RowVariablesStream, TheEditorsDatasetKeepsTheValuesOfSegmentsStillThere) {
  const QString stored = ThreeSegmentStream();
  TClientDataSet vars;
  // The drawing lost its arc and gained a segment numbered 06.
  PrepareRowVariables(&vars,
                      {{0, QStringLiteral("a"), QStringLiteral("TLineDraw")},
                       {2, QStringLiteral("b"), QStringLiteral("TAngleLineDraw")},
                       {6, QStringLiteral("d"), QStringLiteral("TLineDraw")}},
                      QStringLiteral("a+b+d"), stored);
  // Values of segments 0 and 2 come over from the stored stream, the new segment 06 starts null,
  // and the arc's fields are gone.
  EXPECT_DOUBLE_EQ(vars.FieldByName("Fld003")->AsFloat(), 50);
  EXPECT_DOUBLE_EQ(vars.FieldByName("Fld023")->AsFloat(), 100);
  EXPECT_TRUE(vars.FieldByName("Fld063")->IsNull());
  EXPECT_EQ(vars.FieldByName("VarName06")->AsString(), QStringLiteral("d"));
  EXPECT_FALSE(vars.FindField("Fld043"));
  // The formula comes from the stream, not from the a+b+d passed in.
  EXPECT_EQ(vars.FieldByName("Formula")->AsString(), QStringLiteral("a+b+c")) << "the stream's formula stays";
}

}  // namespace
