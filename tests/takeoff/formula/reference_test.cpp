// The decomposition against a literal reading of its rules: a plain
// recursive split search without any memory, exponential but fine for short
// texts. Every short formula must be accepted or refused alike and, when
// accepted, group the same way (same value).

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "takeoff/enhparser.h"

namespace {

// The enumerators double as bit positions in the sets below; Invalid is 0 and is never put in a
// set.
enum RefKind { Invalid, Constant, Variable, Bracketed, Negation, Sum, Difference, Product, Quotient, Power, Call1, Call2 };

// Builds a bit mask of kinds: Set({Constant, Variable}) is 0b110.
unsigned Set(std::initializer_list<RefKind> kinds) {
  unsigned s = 0;
  for (RefKind k : kinds) s |= 1u << k;
  return s;
}

// One binary rule: the operator character, the kind it produces, and masks of the kinds allowed as
// its left and right operand.
struct Rule {
  char Op;
  RefKind Kind;
  unsigned Left, Right;
};

const unsigned kAtomCall = Set({Constant, Variable, Bracketed, Call1, Call2});
// The order is the order Kind tries them in. A Difference may not have a Sum or Difference on its
// right, so for "A-B-C" the split after the first A fails ("B-C" is a Difference) and the one
// after "A-B" succeeds, giving left grouping. ^ takes atoms only on both sides, so "A^B^C" has no
// split.
const Rule kRules[] = {
    {'+', Sum, kAtomCall | Set({Negation, Difference, Product, Quotient, Power}),
     kAtomCall | Set({Sum, Difference, Product, Quotient, Power})},
    {'-', Difference, kAtomCall | Set({Negation, Difference, Product, Quotient, Power}),
     kAtomCall | Set({Product, Quotient, Power})},
    {'*', Product, kAtomCall | Set({Negation, Quotient, Power}), kAtomCall | Set({Product, Quotient, Power})},
    {'/', Quotient, kAtomCall | Set({Negation, Quotient, Power}), kAtomCall | Set({Power})},
    {'^', Power, kAtomCall, kAtomCall},
};

// Accepts an optional sign, digits with at most one point, and an optional upper-case E with
// optional sign and at least one digit: ".5" and "5." pass, while "1.2.3", "." and "1E" fail.
bool IsNumber(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(s[i])))
      digits = true;
    else if (s[i] == '.' && !point)
      point = true;
    else
      break;
  }
  if (!digits) return false;
  if (i == s.size()) return true;
  if (s[i] != 'E') return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// Compares counts only, so ")(" also counts as balanced here.
bool Balanced(const std::string& s) {
  return std::count(s.begin(), s.end(), '(') == std::count(s.begin(), s.end(), ')');
}

RefKind Kind(const std::string& s);

// The first qualifying position of a rule, or npos.
std::size_t SplitAt(const std::string& s, const Rule& r) {
  // The search for - starts at 1 so a leading minus is never a split point; an operator found at
  // the very start or end stops the search, so "+A+B" gets no Sum split.
  for (std::size_t p = s.find(r.Op, r.Op == '-' ? 1 : 0); p != std::string::npos; p = s.find(r.Op, p + 1)) {
    if (p == 0 || p == s.size() - 1) break;
    const std::string left = s.substr(0, p), right = s.substr(p + 1);
    // Both halves must be balanced and of kinds the rule allows on their side; the first such
    // position wins.
    if (Balanced(left) && Balanced(right) && (r.Left >> Kind(left) & 1u) && (r.Right >> Kind(right) & 1u))
      return p;
  }
  return std::string::npos;
}

// Finds the first comma or semicolon with a valid expression on both sides, as in "A,MIN(B;C)"
// splitting at the comma; a separator at either end stops the search.
std::size_t SeparatorAt(const std::string& between) {
  for (std::size_t q = between.find_first_of(",;"); q != std::string::npos; q = between.find_first_of(",;", q + 1)) {
    if (q == 0 || q == between.size() - 1) break;
    if (Kind(between.substr(0, q)) != Invalid && Kind(between.substr(q + 1)) != Invalid) return q;
  }
  return std::string::npos;
}

// The rules in their order; a bracketed expression is only tried when no
// rule applies, which also checks that the two never compete.
RefKind Kind(const std::string& s) {
  if (s == "PI" || s == "-PI" || IsNumber(s)) return Constant;
  // Any of the predefined single letters is a Variable here, even one the parser was not given.
  if (s.size() == 1 && std::string("ABCDEXYT").find(s[0]) != std::string::npos) return Variable;  // the predefined ones
  if (s.size() >= 2 && s[0] == '-') {
    const RefKind k = Kind(s.substr(1));
    // "-2" was already taken as a Constant; "--A" fails here because its inner "-A" is a Negation,
    // which may not be negated again.
    if (k == Bracketed || k == Variable || k == Power || k == Call1 || k == Call2) return Negation;
  }
  // Binary rules are tried before calls and brackets, so "(A)+(B)" is a Sum, not a bracketed text.
  for (const Rule& r : kRules)
    if (SplitAt(s, r) != std::string::npos) return r.Kind;
  const std::size_t p = s.find('(');
  if (p != std::string::npos && s.back() == ')') {
    const std::string name = s.substr(0, p);
    // The name is everything before the first bracket; the one-argument calls need the rest to be
    // a single bracketed expression.
    if ((name == "SQRT" || name == "SQR" || name == "ABS") && Kind(s.substr(p)) == Bracketed) return Call1;
    if ((name == "MAX" || name == "MIN") && SeparatorAt(s.substr(p + 1, s.size() - p - 2)) != std::string::npos)
      return Call2;
  }
  if (s.size() >= 2 && s[0] == '(' && s.back() == ')' && Kind(s.substr(1, s.size() - 2)) != Invalid)
    return Bracketed;
  return Invalid;
}

double Value(const std::string& s) {
  const RefKind k = Kind(s);
  switch (k) {
    case Constant:
      // std::stod reads the same forms IsNumber accepted, including a sign and an exponent.
      return s == "PI" ? M_PI : s == "-PI" ? -M_PI : std::stod(s);
    case Variable:
      // A = 3 and B = 5 match the variables Compare gives the parser; every other predefined
      // letter is 0.
      return s == "A" ? 3 : s == "B" ? 5 : 0;
    case Bracketed:
      return Value(s.substr(1, s.size() - 2));
    case Negation:
      return -Value(s.substr(1));
    case Call1: {
      const double x = Value(s.substr(s.find('(')));
      // SQRT must be tested before SQR, since "SQRT" also starts with "SQR".
      return s.starts_with("SQRT") ? std::sqrt(x) : s.starts_with("SQR") ? x * x : std::fabs(x);
    }
    case Call2: {
      const std::size_t p = s.find('(');
      const std::string between = s.substr(p + 1, s.size() - p - 2);
      const std::size_t q = SeparatorAt(between);
      const double x = Value(between.substr(0, q)), y = Value(between.substr(q + 1));
      // Returning NaN for any non-finite operand marks the whole text as a fault, which Compare
      // requires when the parser reports a math error.
      if (!std::isfinite(x) || !std::isfinite(y)) return NAN;  // the engine stops at the first fault
      // The second letter tells MAX from MIN.
      return s[1] == 'A' ? (x >= y ? x : y) : (x >= y ? y : x);
    }
    default:
      break;
  }
  for (const Rule& r : kRules) {
    if (r.Kind != k) continue;
    // SplitAt gives the same position Kind found, so the operands are the ones that decided the
    // kind.
    const std::size_t p = SplitAt(s, r);
    const double x = Value(s.substr(0, p)), y = Value(s.substr(p + 1));
    if (!std::isfinite(x) || !std::isfinite(y)) return NAN;
    switch (k) {
      case Sum: return x + y;
      case Difference: return x - y;
      case Product: return x * y;
      case Quotient: return x / y;
      default: return std::pow(x, y);
    }
  }
  // Reached only for Invalid, which no rule matches.
  return NAN;
}

// Parses with the engine and compares with the reference.
void Compare(const std::string& text) {
  TEnhParser parser;
  parser.SetVariable("A", 3);
  parser.SetVariable("B", 5);
  const QString q = QString::fromStdString(text);
  // Unbalanced texts must fail with the bracket error, whatever the reference would say about
  // them.
  if (!Balanced(text)) {
    EXPECT_THROW(parser.SetExpression(q), EMissMatchingBracket) << text;
    return;
  }
  // The parser accepts the empty text (value 0), so it is handled apart from the reference, which
  // treats it as Invalid.
  const bool valid = !text.empty() && Kind(text) != Invalid;
  double value = 0;
  try {
    parser.SetExpression(q);
    value = parser.Value();
  } catch (const ESyntaxError&) {
    EXPECT_FALSE(valid) << text;
    return;
  } catch (const EFormulaMathError&) {
    EXPECT_TRUE(valid) << text;
    EXPECT_FALSE(std::isfinite(Value(text))) << text;
    return;
  } catch (const EMathParserError& e) {
    ADD_FAILURE() << text << ": " << e.Message().toStdString();
    return;
  }
  if (text.empty()) return;
  EXPECT_TRUE(valid) << text;
  if (!valid) return;
  const double expected = Value(text);
  // Values are compared only when the reference is finite, with a relative tolerance of 1e-9 that
  // becomes absolute below magnitude 1.
  if (std::isfinite(expected)) {
    EXPECT_NEAR(value, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << text;
  }
}

TEST(FormulaReference, EveryShortTextOverOperatorsAndBrackets) {
  const std::vector<std::string> alphabet = {"A", "2", "-", "+", "*", "/", "^", "(", ")"};
  std::vector<std::string> level = {""};
  // Each length extends every text of the previous length by each of the 9 symbols, so all 9 + 81
  // + 729 + 6561 + 59049 = 66429 texts of length 1 to 5 are compared.
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> next;
    for (const std::string& s : level)
      for (const std::string& a : alphabet) next.push_back(s + a);
    for (const std::string& s : next) Compare(s);
    level.swap(next);
  }
}

// Random formulas built from the grammar, half of them then damaged by one
// deleted, inserted or doubled character.
std::string RandomFormula(std::mt19937& random, int depth) {
  static const char* const kLeaves[] = {"A", "B", "2", "0.5", "1E-1", "-3", "PI", "-PI", "1E+2"};
  static const char* const kOps[] = {"+", "-", "*", "/", "^"};
  // At depth 0 only leaves are chosen; above that, choices 5 and 6 both fall to the binary case,
  // so 2 of 7 draws join two subformulas.
  const int choice = depth <= 0 ? 0 : int(random() % 7);
  switch (choice) {
    case 0: return kLeaves[random() % std::size(kLeaves)];
    case 1: return "(" + RandomFormula(random, depth - 1) + ")";
    case 2: return "-" + RandomFormula(random, depth - 1);
    case 3: return (random() % 2 ? "SQRT(" : "ABS(") + RandomFormula(random, depth - 1) + ")";
    case 4:
      return std::string(random() % 2 ? "MAX(" : "MIN(") + RandomFormula(random, depth - 1) +
             (random() % 2 ? "," : ";") + RandomFormula(random, depth - 1) + ")";
    default:
      return RandomFormula(random, depth - 1) + kOps[random() % std::size(kOps)] + RandomFormula(random, depth - 1);
  }
}

TEST(FormulaReference, RandomFormulasAndDamagedOnes) {
  // sizeof minus 1 leaves out the terminating NUL when picking a character.
  static const char kChars[] = "AB2.E+-*/^(),;";
  // A fixed seed makes the same 20000 formulas on every run.
  std::mt19937 random(20241215);
  for (int i = 0; i < 20000; ++i) {
    std::string s = RandomFormula(random, 1 + int(random() % 4));
    if (s.size() > 24) continue;  // the reference search is exponential
    if (random() % 2 && !s.empty()) {
      const std::size_t at = random() % s.size();
      // One edit at a random position: delete a character, insert a random one from kChars, or
      // double the character already there.
      switch (random() % 3) {
        case 0: s.erase(at, 1); break;
        case 1: s.insert(at, 1, kChars[random() % (sizeof(kChars) - 1)]); break;
        default: s.insert(at, 1, s[at]); break;
      }
    }
    Compare(s);
  }
}

}  // namespace
