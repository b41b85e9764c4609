// The formula language: decomposition rules, error texts, evaluation and
// the count formulas of bar rows.

#include <gtest/gtest.h>

#include <QDate>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "base/kernel/kernel.h"
#include "platform/core/formatsettings.h"
#include "platform/core/numtext.h"
#include "platform/core/random.h"
#include "takeoff/countformula.h"
#include "takeoff/enhparser.h"

namespace {

using Vars = std::vector<std::pair<QString, double>>;

// One row of a case table: when message is empty the evaluation must succeed and give value,
// otherwise only the error text is compared and value is ignored.
struct FormulaCase {
  QString formula;
  Vars vars;
  double value;       // expected when message is empty
  QString message;    // expected error text
};

// Syntax errors carry this prefix followed by a fragment of the formula; several cases expect a
// second \r inside that fragment, as in "A+B\rF".
const QString kParse = QStringLiteral("Error parsing expression:\r");
const QString kZeroDivide = QStringLiteral("Floating point division by zero");
const QString kOverflow = QStringLiteral("Floating point overflow");
const QString kInvalidOp = QStringLiteral("Invalid floating point operation");
const QString kTooComplex = QStringLiteral("Expression is too complex");
const QString kNestings = QStringLiteral("Expression contains too many nestings");

// Turns a calendar day at midnight into the serial number the parser works with, so the MONTHDIF
// cases below can pass dates as plain variable values.
double Day(int y, int m, int d) { return DateTimeToSerial(QDateTime(QDate(y, m, d), QTime(0, 0))); }

// Sets the variables, then the expression, then reads the value, as every
// caller does; returns the error text, or an empty text and the value.
QString Evaluate(const QString& formula, const Vars& vars, double& value) {
  // A fresh parser per call keeps variables of one case from reaching the next, and its predefined
  // variables all start at 0.
  TEnhParser parser;
  // Variables must be set before SetExpression, because a name that is not yet a variable cannot
  // be decomposed.
  for (const auto& [name, v] : vars) parser.SetVariable(name, v);
  // Both steps can throw: decomposition errors come from SetExpression, arithmetic faults from
  // Value, and both are EMathParserError.
  try {
    parser.SetExpression(formula);
    value = parser.Value();
  } catch (const EMathParserError& e) {
    return e.Message();
  }
  return QString();
}

void CheckCases(const std::vector<FormulaCase>& cases) {
  for (const FormulaCase& c : cases) {
    // Starts at 0 so that value is defined even when the evaluation fails; it is not checked in
    // that case.
    double value = 0;
    const QString message = Evaluate(c.formula, c.vars, value);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(message.isEmpty()) << c.formula.toStdString() << ": " << message.toStdString();
      // EXPECT_DOUBLE_EQ allows only a few units in the last place, so results such as 2*pi must
      // match the library constants almost exactly.
      EXPECT_DOUBLE_EQ(value, c.value) << c.formula.toStdString();
    } else {
      EXPECT_EQ(message, c.message) << c.formula.toStdString();
    }
  }
}

// A perfect tree of sums, `height` levels of operations, whose operands at
// the bottom are negations (one operation each) for the first `negations`
// of them and the variable A otherwise.
QString SumTree(int height, int& negations) {
  if (height == 0) {
    // negations is shared by reference across the whole recursion, and each leaf that still finds
    // it positive takes one, so the negated leaves are the leftmost ones in the text.
    if (negations > 0) {
      --negations;
      return QStringLiteral("(-A)");
    }
    return QStringLiteral("A");
  }
  // Left before right, in separate statements, so the left subtree uses up the negations first;
  // for example SumTree(1, n) with n = 1 gives "((-A)+A)".
  const QString left = SumTree(height - 1, negations);
  const QString right = SumTree(height - 1, negations);
  return QLatin1Char('(') + left + QLatin1Char('+') + right + QLatin1Char(')');
}

QString NestedNegations(int count) {
  QString s = QStringLiteral("A");
  // Each pass wraps the text once more: NestedNegations(2) is "-(-(A))", and an even count gives
  // back the value of A.
  for (int i = 0; i < count; ++i) s = QStringLiteral("-(") + s + QLatin1Char(')');
  return s;
}

// Joins terms copies of term with op between them: Chain("A", "-", 3) is "A-A-A".
QString Chain(const QString& term, const QString& op, int terms) {
  QStringList parts;
  for (int i = 0; i < terms; ++i) parts << term;
  return parts.join(op);
}

TEST(FormulaLanguage, DecompositionAndValues) {
  int neg50 = 50, neg51 = 51;
  // Height 6 gives 64 leaves and 63 additions; with A = 1 the 50 negated leaves and 14 plain ones
  // sum to 14 - 50 = -36, which is the expected 64 - 2 * 50.
  const QString wide50 = SumTree(6, neg50);  // 50 negations at depth 7: allowed
  const QString wide51 = SumTree(6, neg51);
  const Vars a1 = {{"A", 1}};
  const Vars abc = {{"A", 10}, {"B", 3}, {"C", 2}};
  const Vars abc12 = {{"A", 12}, {"B", 3}, {"C", 2}};

  // The chain cases show left grouping: with A=10, B=3, C=2, "A-B-C" is (10-3)-2 = 5 and "A-B+C"
  // is 9, and with A=12, "A/B*C" is (12/3)*2 = 8. A second operator sign is refused after * or +
  // or ^ before a variable ("A*-B", "A^-B") but accepted before a number ("A*-5" is -10, "A--5" is
  // 7). At the end, 1000 nested negations are accepted and 1001 are not, while 3000 plain brackets
  // are accepted.
  CheckCases({
      // empty text, blanks, brackets
      {"", {}, 0, {}},
      {"   ", {}, 0, kParse},
      {"  A+1  ", {{"A", 2}}, 3, {}},
      {"A +1", {{"A", 2}}, 0, "Expression has blanks"},
      {"(A+1", {{"A", 2}}, 0, "Missing brackets in expression (\")\")"},
      {"A+1)", {{"A", 2}}, 0, "Missing brackets in expression (\"(\")"},
      {"((A))", {{"A", 7}}, 7, {}},
      {"(A)+(B)", {{"A", 7}, {"B", 1}}, 8, {}},
      {"()", {}, 0, kParse + "()"},
      // constants and numbers
      {"PI", {}, std::numbers::pi, {}},
      {"-PI", {}, -std::numbers::pi, {}},
      {"pi*2", {}, 2 * std::numbers::pi, {}},
      {"-PI*2", {}, -2 * std::numbers::pi, {}},
      {"-5", {}, -5, {}},
      {"+5", {}, 5, {}},
      {".5+5.", {}, 5.5, {}},
      {"1E+5+A", a1, 100001, {}},
      {"A*1E-5", {{"A", 2}}, 2e-5, {}},
      {"1.2.3", {}, 0, kParse + "1.2.3"},
      {"1,5", {}, 0, kParse + "1,5"},
      // unary minus
      {"-A", {{"A", 4}}, -4, {}},
      {"-A^2", {{"A", 3}}, -9, {}},
      {"-(A+1)", {{"A", 3}}, -4, {}},
      {"-SQRT(A)", {{"A", 9}}, -3, {}},
      {"--A", a1, 0, kParse + "-\rA"},
      {"+A", a1, 0, kParse + "+A"},
      {"A*-B", a1, 0, kParse + "A\r-B"},
      {"A+-B", a1, 0, kParse + "A+\rB"},
      {"A*-5", {{"A", 2}}, -10, {}},
      {"A+-5", {{"A", 2}}, -3, {}},
      {"A--5", {{"A", 2}}, 7, {}},
      // grouping of chains
      {"A-B-C", abc, 5, {}},
      {"A-B+C", abc, 9, {}},
      {"A/B/C", abc12, 2, {}},
      {"A/B*C", abc12, 8, {}},
      {"A*B/C", abc12, 18, {}},
      {"A-B*C", abc, 4, {}},
      {"A+B+F", abc, 0, kParse + "A+B\rF"},
      // powers
      {"2^-1", {}, 0.5, {}},
      {"2^10", {}, 1024, {}},
      {"2^0", {}, 1, {}},
      {"A^2.0", {{"A", -3}}, 9, {}},
      {"A^3", {{"A", -2}}, -8, {}},
      {"A^4", {{"A", -2}}, 16, {}},
      {"A^(2)", {{"A", 5}}, 25, {}},
      {"A^B", {{"A", -3}, {"B", 2}}, 9, {}},
      {"A^0.5", {{"A", 9}}, 3, {}},
      {"A^B^C", abc, 0, kParse + "A^B\rC"},
      {"(A^B)^C", {{"A", 2}, {"B", 3}, {"C", 2}}, 64, {}},
      {"A^-B", {{"A", 2}, {"B", 1}}, 0, kParse + "A\r-B"},
      {"0^-1", {}, 0, kZeroDivide},
      {"(-8)^(1/3)", {}, 0, kInvalidOp},
      // function calls
      {"MAX(A,MIN(B;C))", {{"A", 1}, {"B", 5}, {"C", 3}}, 3, {}},
      {"max(min(B;C),A)", {{"A", 1}, {"B", 5}, {"C", 3}}, 3, {}},
      {"MAX(A)", a1, 0, kParse + "MAX(A)"},
      {"MAX(A,)", a1, 0, kParse + "MAX(A,)"},
      {"FOO(A)", a1, 0, kParse + "FOO(A)"},
      {"SIN(F)", a1, 0, kParse + "F\r "},
      {"SIN(A)(B)", a1, 0, kParse + "A)(B\r "},
      {"SQRT(16)+SQR(3)", {}, 13, {}},
      {"ABS(-2)*TRUNC(-2.7)", {}, -4, {}},
      {"INT(2.7)", {}, 2, {}},
      {"CEIL(2.5)+CEIL(-2.5)+CEIL(3)", {}, 3 - 2 + 3, {}},
      {"FLOOR(2.5)+FLOOR(-2.5)+FLOOR(3)", {}, 2 - 3 + 3, {}},
      {"HEAV(0)+HEAV(-1)", {}, 1, {}},
      {"SIGN(-3)+SIGN(0)*5+SIGN(2)*10", {}, 9, {}},
      {"ZERO(0)+ZERO(5)", {}, 1, {}},
      {"LOG10(1000)+LOG2(8)+LN(EXP(2))", {}, 8, {}},
      {"SINH(1)", {}, std::sinh(1.0), {}},
      {"COSH(1)", {}, std::cosh(1.0), {}},
      {"ARCTAN(1)*4", {}, std::numbers::pi, {}},
      {"COTAN(1)", {}, 1 / std::tan(1.0), {}},
      {"ARG(1,1)", {}, std::numbers::pi / 4, {}},
      {"ARG(-1,0)", {}, std::numbers::pi, {}},
      {"ARG(0,1)", {}, std::numbers::pi / 2, {}},
      {"ARG(0,-1)", {}, -std::numbers::pi / 2, {}},
      {"POWER(2,0.5)", {}, std::sqrt(2.0), {}},
      {"POWER(-2,3)", {}, -8, {}},
      {"INTPOWER(2,3.9)", {}, 8, {}},
      {"LOGN(2,8)", {}, 3, {}},
      {"ROUND(2.345,2)", {}, 2.35, {}},
      {"ROUND(-2.5;0)", {}, -2, {}},
      {"ROUND(1234,-2)", {}, 1200, {}},
      {"MONTHDIF(X,Y)", {{"X", Day(2024, 3, 20)}, {"Y", Day(2024, 1, 10)}}, 3, {}},
      {"MONTHDIF(X,Y)", {{"X", Day(2024, 3, 10)}, {"Y", Day(2024, 1, 10)}}, 2, {}},
      {"MONTHDIF(X,Y)", {{"X", Day(2024, 1, 10)}, {"Y", Day(2024, 3, 20)}}, -3, {}},
      {"MONTHDIF(X,Y)", {{"X", Day(2024, 1, 20)}, {"Y", Day(2024, 1, 10)}}, 1, {}},
      {"MONTHDIF(X,Y)", {{"X", Day(2024, 1, 10)}, {"Y", Day(2024, 1, 20)}}, 0, {}},
      {"MONTHDIF(X,Y)", {{"X", Day(2025, 2, 1)}, {"Y", Day(2023, 12, 31)}}, 14, {}},
      {"MONTHDIF(X,0)", {{"X", Day(2024, 3, 20)}}, 0, {}},
      // arithmetic faults
      {"1/0", {}, 0, kZeroDivide},
      {"A/B", {{"A", 1}, {"B", 0}}, 0, kZeroDivide},
      {"0/0", {}, 0, kInvalidOp},
      {"SQRT(-1)", {}, 0, kInvalidOp},
      {"LN(-1)", {}, 0, kInvalidOp},
      {"LN(0)", {}, 0, kZeroDivide},
      {"COTAN(0)", {}, 0, kZeroDivide},
      {"EXP(100000)", {}, 0, kOverflow},
      {"1E300*1E300", {}, 0, kOverflow},
      {"A*2", {{"A", std::numeric_limits<double>::infinity()}}, 0, kOverflow},
      // the predefined variables of a fresh parser are 0
      {"A+B+C+D+E+X+Y+T+1", {}, 1, {}},
      // limits: 50 operations at one depth, 1000 depths
      {wide50, a1, 64 - 2 * 50, {}},
      {wide51, a1, 0, kTooComplex},
      {NestedNegations(1000), {{"A", 2}}, 2, {}},
      {NestedNegations(1001), {{"A", 2}}, 0, kNestings},
      {QString(3000, QLatin1Char('(')) + "A" + QString(3000, QLatin1Char(')')), {{"A", 2}}, 2, {}},
  });
}

TEST(FormulaLanguage, PhaseFunctionRoundsHalvesToEven) {
  // PH(x) = (y - round(y)) * 2 pi with y = x / (2 / pi).
  const double k = 0.6366197723675813;
  // The rounding of y decides each sign: 2.5 rounds to 2 and leaves 0.5, 3.5 rounds to 4 and
  // leaves -0.5, and -2.5 rounds to -2 and leaves -0.5.
  const struct {
    double y, expected;
  } cases[] = {{1.0, 0}, {1.25, 0.25}, {0.75, -0.25}, {2.5, 0.5}, {3.5, -0.5}, {-2.5, -0.5}};
  for (const auto& c : cases) {
    TEnhParser parser;
    // X is y times k, so dividing X by k as in the formula above gives back y.
    parser.SetVariable("X", c.y * k);
    parser.SetExpression("PH(X)");
    // A tolerance instead of exact equality, since k is written with a limited number of digits
    // and y comes back only approximately.
    EXPECT_NEAR(parser.Value(), c.expected * 2 * std::numbers::pi, 1e-9) << c.y;
  }
}

TEST(FormulaLanguage, PointNumberformatOffReadsNumbersByTheFormatSettings) {
  TEnhParser parser;
  // With the point format off, numbers follow the format settings, so this test's results hold
  // only where those settings use a decimal comma.
  parser.SetPointNumberformat(false);
  parser.SetExpression("1,5*2");  // the Greek setting: decimal comma
  EXPECT_DOUBLE_EQ(parser.Value(), 3);
  // The same settings make a decimal point a syntax error.
  EXPECT_THROW(parser.SetExpression("1.5*2"), ESyntaxError);
}

TEST(FormulaLanguage, VariablesKeepTheirCellsAcrossEvaluations) {
  TEnhParser parser;
  // SetVariable returns the variable's storage cell; writing through the pointer changes later
  // values without setting the expression again.
  double* a = parser.SetVariable("len", 2);
  parser.SetVariable("b", 3);
  // Names are matched without regard to case: "len" and "b" are set in lower case and found as LEN
  // and B.
  parser.SetExpression("2*(LEN+B)-1");
  EXPECT_DOUBLE_EQ(parser.Value(), 9);
  *a = 4;
  // The expression is not decomposed again: 2*(4+3)-1 = 13.
  EXPECT_DOUBLE_EQ(parser.Value(), 13);
  // The second SetVariable also stores 5 in the same cell, so after SetB(0) the value is 2*(5+0)-1
  // = 9.
  EXPECT_EQ(parser.SetVariable("LEN", 5), a);  // never entered twice
  parser.SetB(0);                             // the predefined B is the variable b
  EXPECT_DOUBLE_EQ(parser.Value(), 9);
  EXPECT_DOUBLE_EQ(parser.B(), 0);

  // A name that is not a variable yet cannot be decomposed.
  TEnhParser late;
  // W is unknown when the text is decomposed, so this fails and leaves no operations.
  EXPECT_THROW(late.SetExpression("W+1"), ESyntaxError);
  late.SetVariable("W", 1);
  // Creating W afterwards does not bring back the failed expression; Value gives 0 until
  // SetExpression is called again.
  EXPECT_DOUBLE_EQ(late.Value(), 0);
  late.SetExpression("W+1");
  EXPECT_DOUBLE_EQ(late.Value(), 2);
}

TEST(FormulaLanguage, NamesMustBeIdentifiers) {
  TEnhParser parser;
  try {
    parser.SetVariable("1a", 1);
    FAIL() << "no error";
  } catch (const EBadName& e) {
    // The error message is the offending name, shown in upper case.
    EXPECT_EQ(e.Message(), "1A");
  }
  EXPECT_THROW(parser.SetVariable("a b", 1), EBadName);
  EXPECT_THROW(parser.SetVariable(QString::fromUtf8("α"), 1), EBadName);
  EXPECT_NO_THROW(parser.SetVariable("_x1", 1));
  // Function names follow the same identifier rule as variable names.
  EXPECT_THROW(parser.RegisterUnaryFunction("2F", [](long double x) { return x; }), EBadName);
  try {
    // "sqrt" clashes with the built-in SQRT because names are compared without case, and the
    // duplicate is reported by the name list with its own message.
    parser.RegisterUnaryFunction("sqrt", [](long double x) { return x; });
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }
  parser.RegisterBinaryFunction("Hyp", [](long double x, long double y) { return std::hypot(x, y); });
  // The registered name is found in lower case, and a semicolon works as an argument separator
  // just as a comma does.
  parser.SetExpression("hyp(3;4)");
  EXPECT_DOUBLE_EQ(parser.Value(), 5);
  // Functions of one parser are not seen by another.
  TEnhParser other;
  // Registered functions belong to one parser instance only.
  EXPECT_THROW(other.SetExpression("HYP(3,4)"), ESyntaxError);
}

TEST(FormulaLanguage, FailedDecompositionLeavesNoOperations) {
  TEnhParser parser;
  parser.SetExpression("2+3");
  EXPECT_DOUBLE_EQ(parser.Value(), 5);
  EXPECT_FALSE(parser.ParseError());
  // A failed SetExpression still stores the text and sets ParseError, and Value then gives 0
  // instead of the old result 5.
  EXPECT_THROW(parser.SetExpression("2+"), ESyntaxError);
  EXPECT_TRUE(parser.ParseError());
  EXPECT_EQ(parser.Expression(), "2+");
  EXPECT_DOUBLE_EQ(parser.Value(), 0);

  QString seen;
  QObject* sender = nullptr;
  // With a handler set, errors go to it instead of being thrown, and the parser passes itself as
  // the sender.
  parser.OnParserError = [&](QObject* s, EMathParserError& e) {
    sender = s;
    seen = e.Message();
  };
  EXPECT_NO_THROW(parser.SetExpression("A B"));
  EXPECT_EQ(seen, "Expression has blanks");
  EXPECT_EQ(sender, &parser);
  EXPECT_TRUE(parser.ParseError());
  // The empty text is not an error: it clears ParseError and evaluates to 0.
  parser.SetExpression("");
  EXPECT_FALSE(parser.ParseError());
  EXPECT_DOUBLE_EQ(parser.Value(), 0);
}

// Operations run deepest first, and within one depth in the order they
// arose; the random functions show it by the order of their draws.
TEST(FormulaLanguage, OperationsRunDeepestFirst) {
  const struct {
    const char* formula;
    bool deeperRightRunsFirst;
  } cases[] = {{"RANDOM(0)-RANDOM(0)", false}, {"RANDOM(0)-(RANDOM(0)*1)", true}, {"(RANDOM(0)*1)-RANDOM(0)", false}};
  for (const auto& c : cases) {
    // RandSeed() gives a seed that can be assigned, and RandomFloat draws from it; resetting the
    // seed before Value makes the parser's two RANDOM calls see first and second in that order.
    RandSeed() = 12345;
    const double first = RandomFloat();
    const double second = RandomFloat();
    TEnhParser parser;
    parser.SetExpression(c.formula);
    RandSeed() = 12345;
    // "RANDOM(0)-RANDOM(0)": both calls sit at one depth and the left one arose first, so it draws
    // first and the result is first - second; in the bracketed forms the deeper call draws first
    // whichever side it is on.
    EXPECT_DOUBLE_EQ(parser.Value(), c.deeperRightRunsFirst ? second - first : first - second) << c.formula;
  }
}

TEST(FormulaLanguage, RemoveBlanks) {
  EXPECT_EQ(TCustomParser::RemoveBlanks(" a + b * 2 "), "a+b*2");
  // Text made only of blanks becomes empty, which then evaluates to 0.
  EXPECT_EQ(TCustomParser::RemoveBlanks("   "), "");
}

TEST(FormulaLanguage, ParentOwnsTheParser) {
  QObject owner;
  auto* parser = new TEnhParser(&owner);
  EXPECT_EQ(parser->parent(), &owner);
}

// Long formulas from imported files: each is decided as the rules say, and
// the decision does not take exponential time (measured in bench/formula).
TEST(FormulaLanguage, LongAdversarialFormulas) {
  const Vars a = {{"A", 1}};
  QString deepSum = "A";
  // Builds "(A-(A-(...A)))" with 200 A's; with A = 1 the inner values alternate 1, 0, 1, ..., so
  // the even count of 200 gives 0.
  for (int i = 1; i < 200; ++i) deepSum = "(A-" + deepSum + ")";
  QString deepBrackets = QString(200, QLatin1Char('(')) + "A" + QString(200, QLatin1Char(')'));
  QStringList mixed;
  // Of 200 terms, 67 are A*-2 = -2, 67 are -A/2 = -0.5 and 66 are (A) = 1.
  for (int i = 0; i < 200; ++i) mixed << (i % 3 == 0 ? "A*-2" : i % 3 == 1 ? "-A/2" : "(A)");
  // With A = 2, the left grouping of 200 divisions gives 2/2/.../2 = 2^(1-199) = 2^-198. In the
  // mixed sum, 66 full triples give -1.5 each and the two leftover terms at i = 198 and 199 add -2
  // and -0.5, giving 66 * -1.5 - 2.5. Chain("-A", "-", 2) is "-A--A", which is refused.
  CheckCases({
      {Chain("A", "-", 200), a, 1 - 199, {}},
      {Chain("A", "+", 200), a, 200, {}},
      {Chain("A", "/", 200), {{"A", 2}}, std::ldexp(1.0, -198), {}},
      {Chain("A", "*", 200), {{"A", 2}}, std::ldexp(1.0, 200), {}},
      {Chain("A", "-", 200) + "-", a, 0, kParse + Chain("A", "-", 199) + "\rA-"},
      {Chain("A", "-", 199) + "-F", a, 0, kParse + Chain("A", "-", 199) + "\rF"},
      {Chain("A", "^", 200), a, 0, kParse + Chain("A", "^", 199) + "\rA"},
      {"-" + Chain("A", "-", 200), a, -200, {}},
      {Chain("-A", "-", 2), a, 0, kParse + "-A-\rA"},
      {Chain("A", "--", 200), a, 0, kParse + Chain("A", "--", 199) + "-\rA"},
      {deepSum, a, 0, {}},
      {deepBrackets, a, 1, {}},
      {Chain("(A-A)", "*", 200), a, 0, {}},
      {mixed.join("+"), a, 66 * -1.5 - 2.5, {}},
      // Texts far beyond any bar-shape formula: brackets alone cost little
      // (and do not exhaust the call stack); a long chain whose search would
      // take more than a moment is refused.
      {QString(100000, QLatin1Char('(')) + "A" + QString(100000, QLatin1Char(')')), a, 1, {}},
      {Chain("A", "-", 3000), a, 0, kTooComplex},
  });
}

// Length formulas as the row calculation uses them: blanks removed, one
// variable per segment letter, the value rounded to 2 decimals.
TEST(FormulaLanguage, LengthFormulasRoundAsTheRowCalculationExpects) {
  const struct {
    const char* formula;
    Vars vars;
    double length;
  } cases[] = {
      {"a+b+c", {{"a", 1.2}, {"b", 2.5}, {"c", 0.35}}, 4.05},
      {" a + b + c ", {{"a", 1.2}, {"b", 2.5}, {"c", 0.35}}, 4.05},
      {"2*(a+b)+c-2*0.05", {{"a", 0.3}, {"b", 0.25}, {"c", 0.12}}, 1.12},
      {"SQRT(a^2+b^2)+c", {{"a", 0.3}, {"b", 0.4}, {"c", 0.1}}, 0.6},
      {"a*1.005", {{"a", 1}}, 1.01},
      {"a+b", {{"a", 1.3375}, {"b", 1.3375}}, 2.68},
      {"   ", {}, 0},
      {"a+E", {{"a", 1.5}}, 1.5},  // the predefined E counts 0
  };
  for (const auto& c : cases) {
    TEnhParser parser;
    parser.SetPointNumberformat(true);
    // Variable names go through the same blank removal as the formula before they are set.
    for (const auto& [name, v] : c.vars) parser.SetVariable(TCustomParser::RemoveBlanks(name), v);
    parser.SetExpression(TCustomParser::RemoveBlanks(c.formula));
    // RoundValue keeps 2 decimals, and the expected figures show a 5 in the third decimal rounding
    // up: 1.005 to 1.01 and 1.3375+1.3375 = 2.675 to 2.68.
    EXPECT_DOUBLE_EQ(RoundValue(2, true, parser.Value()), c.length) << c.formula;
  }
  TEnhParser parser;
  parser.SetVariable("a", 1);
  // f is neither set nor one of the predefined letters, unlike the E accepted above, so
  // decomposition fails.
  EXPECT_THROW(parser.SetExpression("a+f"), ESyntaxError);  // a letter the drawing lacks
}

// count empty with an empty message means CountFromFormula returns no count; a non-empty message
// means it must throw that text.
struct CountCase {
  QString formula;
  std::optional<int> count;
  QString message;
};

TEST(CountFormula, Cases) {
  // The figures go up at any fraction beyond a small margin (27.00005 gives 27, 27.0002 gives 28,
  // -2.5 gives -2), UP(3) gives 4, and UP(2.5)+UP(3.5) gives 8, two more than 2.5+3.5. Blanks
  // inside "U P" are ignored, the predefined A counts 0, and an empty text or a bare UP gives no
  // count and no error.
  const CountCase cases[] = {
      {"UP(5.50/0.20)", 29, {}},
      {"up(5.50/0.20)", 29, {}},
      {"5.50/0.20", 28, {}},
      {"UP(2.5)+UP(3.5)", 8, {}},
      {"UP(3)", 4, {}},
      {"27.00005", 27, {}},
      {"27.0002", 28, {}},
      {"-2.5", -2, {}},
      {"UR(27.4)", 28, {}},
      {"U P(3.2)", 5, {}},
      {" 2 * 3 ", 6, {}},
      {"A+1", 1, {}},
      {"", std::nullopt, {}},
      {"UP", std::nullopt, {}},
      {"upUP", std::nullopt, {}},
      {"2+", std::nullopt, kParse + "2+"},
      {"1/0", std::nullopt, kZeroDivide},
      {"1E20", std::nullopt, "Integer overflow"},
  };
  for (const CountCase& c : cases) {
    try {
      const std::optional<int> count = CountFromFormula(c.formula);
      // Reaching this line with an expected message fails the case, because the call was supposed
      // to throw.
      EXPECT_TRUE(c.message.isEmpty()) << c.formula.toStdString();
      EXPECT_EQ(count, c.count) << c.formula.toStdString();
    } catch (const EMathParserError& e) {
      // An unexpected throw fails too, since its message is compared against an empty text.
      EXPECT_EQ(e.Message(), c.message) << c.formula.toStdString();
    }
  }
}

}  // namespace
