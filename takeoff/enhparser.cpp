/*
 * Turns a formula text into a flat list of operations on double cells and evaluates it.
 * BuildOperationList uppercases and trims the text, refuses inner blanks and unequal bracket
 * counts, and then lets TTermClassifier decide the form of every piece. The classifier remembers
 * each (start, end) result, runs on an explicit stack and charges a work budget. TOperationBuilder
 * then turns the root piece into operations, each writing its own cell, and they are sorted
 * deepest first so that TOperationList::Run can compute them in one pass. TCustomParser owns the
 * variables, the function tables and the list that GetValue runs.
 */
#include "takeoff/enhparser.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/core/numtext.h"
#include "takeoff/parserfunctions.h"

// ---------------------------------------------------------------------------
// Operations

enum class TOperationKind : std::uint8_t {
  // NoOp copies its operand; it is used only when the whole formula is a single constant or
  // variable.
  NoOp,
  Negation,
  Sum,
  Difference,
  Product,
  Quotient,
  // IntPower reads its exponent from TOperation::Exponent, and Square, Cube and FourthPower need
  // none, so none of these four reads Operand2.
  IntPower,
  RealPower,
  Square,
  Cube,
  FourthPower,
  UnaryCall,
  BinaryCall,
};

namespace {

// One step of a run: reads Operand1 (and Operand2 for the kinds HasSecondOperand names) and writes
// Destination. Depth is the nesting level that sets the order of the run.
struct TOperation {
  TOperationKind Kind = TOperationKind::NoOp;
  int Depth = 0;
  const double* Operand1 = nullptr;
  const double* Operand2 = nullptr;
  double* Destination = nullptr;
  TUnaryFunction Unary = nullptr;
  TBinaryFunction Binary = nullptr;
  double Exponent = 0;  // of an integer power
};

// BuildOperationList checks every built operation against this: Operand2 must be set exactly for
// these kinds.
bool HasSecondOperand(TOperationKind Kind) {
  switch (Kind) {
    case TOperationKind::Sum:
    case TOperationKind::Difference:
    case TOperationKind::Product:
    case TOperationKind::Quotient:
    case TOperationKind::RealPower:
    case TOperationKind::BinaryCall:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// Works in long double; the caller narrows the result to double and checks that it is finite.
inline long double Compute(const TOperation& Op) {
  const long double x = *Op.Operand1;
  switch (Op.Kind) {
    case TOperationKind::NoOp:
      return x;
    case TOperationKind::Negation:
      return -x;
    case TOperationKind::Sum:
      return x + static_cast<long double>(*Op.Operand2);
    case TOperationKind::Difference:
      return x - static_cast<long double>(*Op.Operand2);
    case TOperationKind::Product:
      return x * static_cast<long double>(*Op.Operand2);
    case TOperationKind::Quotient:
      return x / static_cast<long double>(*Op.Operand2);
    case TOperationKind::IntPower:
      return IntPowerOf(x, Op.Exponent);
    case TOperationKind::RealPower:
      return GeneralPower(x, *Op.Operand2);
    case TOperationKind::Square:
      return x * x;
    case TOperationKind::Cube:
      return x * x * x;
    case TOperationKind::FourthPower: {
      const long double s = x * x;
      return s * s;
    }
    case TOperationKind::UnaryCall:
      return Op.Unary(x);
    case TOperationKind::BinaryCall:
      return Op.Binary(x, *Op.Operand2);
  }
  // Reached only for a kind the switch does not list.
  return x;
}

const QString kZeroDivide = QStringLiteral("Floating point division by zero");
const QString kOverflow = QStringLiteral("Floating point overflow");
const QString kInvalidOp = QStringLiteral("Invalid floating point operation");

// Runs the operation again with the floating-point flags cleared to tell
// which fault gave the non-finite result.
[[noreturn]] void RaiseArithmeticError(const TOperation& Op) {
  // Clearing first means that only the flags raised by this one recomputation are tested.
  std::feclearexcept(FE_ALL_EXCEPT);
  // volatile forces the computation and the narrowing to double to actually run, because narrowing
  // can raise overflow by itself: 1e200 * 1e200 fits a long double but not a double.
  volatile long double r = Compute(Op);
  volatile double d = static_cast<double>(r);
  const int flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  std::feclearexcept(FE_ALL_EXCEPT);
  // Invalid is reported before division by zero, and division by zero before overflow, when
  // several flags are set.
  if (flags & FE_INVALID) throw EFormulaMathError(kInvalidOp);
  if (flags & FE_DIVBYZERO) throw EFormulaMathError(kZeroDivide);
  if (flags & FE_OVERFLOW) throw EFormulaMathError(kOverflow);
  // A non-finite value that came in through a variable.
  throw EFormulaMathError(std::isnan(d) ? kInvalidOp : kOverflow);
}

}  // namespace

// Owns the constant and result cells. Operations point into Cells and into variable cells owned by
// the parser, so values set on variables are seen by the next Run without parsing again.
class TOperationList {
 public:
  std::vector<TOperation> Operations;
  std::deque<double> Cells;  // constants and destinations; a deque keeps their addresses

  double* NewCell(double Value = 0) {
    Cells.push_back(Value);
    return &Cells.back();
  }

  // Relies on the order BuildOperationList gives: deeper operations first, so the root, the only
  // one of depth 1, comes last and its destination is the formula's value. The first non-finite
  // result raises an error, and its cell is not written.
  double Run() {
    for (TOperation& op : Operations) {
      const double d = static_cast<double>(Compute(op));
      if (!std::isfinite(d)) RaiseArithmeticError(op);
      *op.Destination = d;
    }
    return *Operations.back().Destination;
  }
};

// ---------------------------------------------------------------------------
// Decomposition

namespace {

// tkUnknown (0) marks a piece not yet classified in the memo. The other values double as bit
// positions for the sets below.
enum TTermKind : std::uint8_t {
  tkUnknown = 0,
  tkInvalid,
  tkConstant,
  tkVariable,
  tkBracketed,
  tkNegation,
  tkSum,
  tkDifference,
  tkProduct,
  tkQuotient,
  tkPower,
  tkCall1,
  tkCall2,
};

constexpr unsigned Bit(TTermKind k) { return 1u << k; }
constexpr unsigned kAtom = Bit(tkConstant) | Bit(tkVariable) | Bit(tkBracketed);
constexpr unsigned kCall = Bit(tkCall1) | Bit(tkCall2);
// A negation may apply to a bracket, a variable, a power or a call. A signed number such as "-2"
// is already a constant, and "-2^2" is a negation of the power 2^2, giving -4.
constexpr unsigned kNegationOperand = Bit(tkBracketed) | Bit(tkVariable) | Bit(tkPower) | kCall;

// The forms each side of an operator may have. A sum or a product takes the
// rest of a chain on its right; differences and quotients group from the
// left; a power does not chain.
struct TSplitRule {
  char16_t Operator;
  TTermKind Kind;
  unsigned Left;
  unsigned Right;
};

// Step tries these rules in this order, each from its first candidate position. For "A-B-C" the
// split at the first "-" gives the right side "B-C", which a difference may not have, so the
// second "-" is chosen: (A-B)-C. For "A+B+C" the first "+" already fits: A+(B+C).
constexpr TSplitRule kSplitRules[] = {
    {u'+', tkSum,
     kAtom | Bit(tkNegation) | Bit(tkDifference) | Bit(tkProduct) | Bit(tkQuotient) | Bit(tkPower) | kCall,
     kAtom | Bit(tkSum) | Bit(tkDifference) | Bit(tkProduct) | Bit(tkQuotient) | Bit(tkPower) | kCall},
    {u'-', tkDifference,
     kAtom | Bit(tkNegation) | Bit(tkDifference) | Bit(tkProduct) | Bit(tkQuotient) | Bit(tkPower) | kCall,
     kAtom | Bit(tkProduct) | Bit(tkQuotient) | Bit(tkPower) | kCall},
    {u'*', tkProduct, kAtom | Bit(tkNegation) | Bit(tkQuotient) | Bit(tkPower) | kCall,
     kAtom | Bit(tkProduct) | Bit(tkQuotient) | Bit(tkPower) | kCall},
    {u'/', tkQuotient, kAtom | Bit(tkNegation) | Bit(tkQuotient) | Bit(tkPower) | kCall,
     kAtom | Bit(tkPower) | kCall},
    {u'^', tkPower, kAtom | kCall, kAtom | kCall},
};
constexpr int kSplitRuleCount = int(std::size(kSplitRules));

inline bool InSet(TTermKind k, unsigned set) { return (set & Bit(k)) != 0; }

inline bool IsIdentChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// An identifier is nonempty, uses only ASCII letters, digits and "_", and does not start with a
// digit.
bool IsValidIdent(const QString& Name) {
  if (Name.isEmpty()) return false;
  const char16_t first = Name.at(0).unicode();
  if (!IsIdentChar(first) || (first >= u'0' && first <= u'9')) return false;
  for (QChar c : Name)
    if (!IsIdentChar(c.unicode())) return false;
  return true;
}

// Decides the form of every piece of one formula text. The form of a piece
// depends only on its text, so each (start, end) pair is classified once and
// remembered: the split search stays polynomial where trying every split of
// every side afresh is exponential. Classification runs on an explicit stack
// so that deeply bracketed text cannot exhaust the call stack, and its work
// is counted so that a huge crafted text is refused quickly.
class TTermClassifier {
 public:
  TTermClassifier(const QString& Text, const TCustomParser& Parser);

  // Memoised. A piece not yet known is classified through FStack rather than by recursion.
  TTermKind Kind(int b, int e);
  const QChar* Data() const { return s; }
  QString Piece(int b, int e) const { return QString(s + b, e - b); }
  // Compares only the net bracket counts of the two prefixes, so it does not check that the count
  // never drops below zero in between.
  bool Balanced(int b, int e) const { return FBalance[e] == FBalance[b]; }
  // Next position at or after i of what Which names (n when there is none).
  int NextOf(int Which, int i) const {
    // FNext holds n + 1 entries per kind of search, laid out kind after kind.
    return i > n ? n : FNext[std::size_t(Which) * std::size_t(n + 1) + std::size_t(i)];
  }
  bool ReadNumber(int b, int e, double& Value) const;
  double* VariableCell(int b, int e) const;
  TUnaryFunction UnaryFunction(int b, int e) const;
  TBinaryFunction BinaryFunction(int b, int e) const;

  // What NextOf finds: 0 .. 4 the operators of kSplitRules and kSeparator
  // the separators "," and ";", each only where a valid piece could end
  // before it and begin after it (no other position can split); kOpenBracket
  // every "(".
  static constexpr int kOpenBracket = kSplitRuleCount;
  static constexpr int kSeparator = kSplitRuleCount + 1;

  // Position of the split that made the piece a sum ... power, or the
  // separator of a two-argument call.
  int SplitPosition(int b, int e, TTermKind k);

 private:
  int FirstSplitCandidate(int r, int b, int e) const;
  int FirstSeparatorCandidate(int p, int e) const;
  // Stage is the case of Step being tried (0 .. 9), and Pos is the candidate split or separator
  // position of stages 3 .. 9, with -1 meaning the search has not started.
  struct TFrame {
    int b, e;
    int Stage;
    int Pos;
  };

  bool Step(TFrame& f, TTermKind& Result);
  void Spend();
  // On a miss, stores the wanted piece in FNeedB/FNeedE so that Kind pushes a frame for it.
  bool Known(int b, int e, TTermKind& k);
  TTermKind Get(int b, int e) const;
  void Put(int b, int e, TTermKind k);
  bool IsConstant(int b, int e) const;
  // FIdentEnd[b] >= e means every character of the piece is an identifier character.
  bool IsIdent(int b, int e) const { return b < e && FIdentEnd[b] >= e && !(s[b] >= u'0' && s[b] <= u'9'); }

  // Points into the text given to the constructor, so that string must stay alive and unchanged
  // while the classifier is used.
  const QChar* s;
  int n;
  const TCustomParser& FParser;
  const TFormatSettings& FNumberSettings;
  // FBalance[i] is the count of "(" minus ")" in the first i characters.
  std::vector<int> FBalance;
  std::vector<int> FNext;
  // FIdentEnd[i] is the end of the run of identifier characters starting at i. FNumberEnd[i] does
  // the same for digits, decimal point, "E", "e" and signs.
  std::vector<int> FIdentEnd;
  std::vector<int> FNumberEnd;
  std::vector<std::uint8_t> FDense;  // a kind for every b <= e, for texts of ordinary length
  // Used instead of FDense for long texts, keyed by b in the high 32 bits and e in the low.
  std::unordered_map<std::uint64_t, std::uint8_t> FSparse;
  std::vector<TFrame> FStack;
  std::uint64_t FWork = 0;
  int FNeedB = 0, FNeedE = 0;
};

// Beyond this length FSparse is used.
constexpr int kDenseLimit = 4096;  // 8 MB of kinds at most

// A triangular layout: every pair with b <= e has its own slot. For example (1, 3) is at 3 * 4 / 2
// + 1 = 7, and (0, n + 1) is one past the last pair with e = n.
inline std::size_t DenseIndex(int b, int e) { return std::size_t(e) * std::size_t(e + 1) / 2 + std::size_t(b); }

// Deciding a text costs at most cubic time in its length; a text that would
// take longer than a small fraction of a second (far beyond any bar-shape
// formula) is refused as too complex instead of holding up the program.
constexpr std::uint64_t kWorkBudget = 20'000'000;

// Step calls this once per run of a frame and once per candidate position it skips past, so both
// the frames and the search loops count against kWorkBudget.
void TTermClassifier::Spend() {
  if (++FWork > kWorkBudget) throw EExpressionTooComplex(QStringLiteral("Expression is too complex"));
}

// With PointNumberformat numbers are read with the invariant settings, otherwise with
// FormatSettings, and the decimal separator used below follows that choice.
TTermClassifier::TTermClassifier(const QString& Text, const TCustomParser& Parser)
    : s(Text.constData()),
      n(int(Text.size())),
      FParser(Parser),
      FNumberSettings(Parser.PointNumberformat() ? InvariantFormatSettings() : FormatSettings()) {
  // Prefix bracket counts, so Balanced answers in constant time.
  FBalance.resize(std::size_t(n) + 1);
  FBalance[0] = 0;
  for (int i = 0; i < n; ++i)
    FBalance[i + 1] = FBalance[i] + (s[i] == u'(' ? 1 : s[i] == u')' ? -1 : 0);

  // A valid piece begins with a digit, a decimal point, a sign, a letter,
  // "_" or "(", and ends with a digit, a decimal point, a letter, "_" or ")".
  const char16_t point = FNumberSettings.DecimalSeparator.unicode();
  auto inner = [&](char16_t c) { return IsIdentChar(c) || c == u'.' || c == point; };
  auto canEnd = [&](int i) { return inner(s[i].unicode()) || s[i] == u')'; };
  auto canBegin = [&](int i) {
    const char16_t c = s[i].unicode();
    return inner(c) || c == u'(' || c == u'+' || c == u'-';
  };
  const int kinds = kSeparator + 1;
  FNext.resize(std::size_t(kinds) * std::size_t(n + 1));
  // For each kind, a backward scan fills next[i] with the first hit at or after i. An operator or
  // separator counts only if it is neither the first nor the last character and its neighbours can
  // end and begin a piece. In "A*(B)" the "*" qualifies, but not in "A*)".
  for (int w = 0; w < kinds; ++w) {
    int* next = &FNext[std::size_t(w) * std::size_t(n + 1)];
    next[n] = n;
    for (int i = n - 1; i >= 0; --i) {
      const char16_t c = s[i].unicode();
      bool hit;
      if (w == kOpenBracket)
        hit = c == u'(';
      else
        hit = (w < kSplitRuleCount ? c == kSplitRules[w].Operator : (c == u',' || c == u';')) && i > 0 &&
              i < n - 1 && canEnd(i - 1) && canBegin(i + 1);
      next[i] = hit ? i : next[i + 1];
    }
  }

  FIdentEnd.resize(std::size_t(n) + 1);
  FNumberEnd.resize(std::size_t(n) + 1);
  FIdentEnd[n] = FNumberEnd[n] = n;
  for (int i = n - 1; i >= 0; --i) {
    const char16_t c = s[i].unicode();
    FIdentEnd[i] = IsIdentChar(c) ? FIdentEnd[i + 1] : i;
    // Signs and exponent letters belong to the numeric run, so "1E-5" is one run. Whether a run
    // really is a number is decided later by TryStrToFloat.
    const bool numeric = (c >= u'0' && c <= u'9') || c == point || c == u'E' || c == u'e' ||
                         c == u'+' || c == u'-';
    FNumberEnd[i] = numeric ? FNumberEnd[i + 1] : i;
  }

  // A single allocation of (n + 1)(n + 2) / 2 kinds, all tkUnknown.
  if (n <= kDenseLimit) FDense.assign(DenseIndex(0, n + 1), tkUnknown);
}

TTermKind TTermClassifier::Get(int b, int e) const {
  if (!FDense.empty()) return TTermKind(FDense[DenseIndex(b, e)]);
  const auto it = FSparse.find((std::uint64_t(std::uint32_t(b)) << 32) | std::uint32_t(e));
  return it == FSparse.end() ? tkUnknown : TTermKind(it->second);
}

void TTermClassifier::Put(int b, int e, TTermKind k) {
  if (!FDense.empty())
    FDense[DenseIndex(b, e)] = k;
  else
    FSparse[(std::uint64_t(std::uint32_t(b)) << 32) | std::uint32_t(e)] = k;
}

bool TTermClassifier::Known(int b, int e, TTermKind& k) {
  k = Get(b, e);
  if (k != tkUnknown) return true;
  FNeedB = b;
  FNeedE = e;
  return false;
}

// Runs the frame on top of FStack. A frame that finishes stores its kind and is popped, and one
// that misses pushes the piece it needs and is run again later from its saved Stage and Pos. Every
// piece a frame asks for lies strictly inside its own, so the stack cannot cycle and is at most
// about as deep as the text is long.
TTermKind TTermClassifier::Kind(int b, int e) {
  TTermKind k = Get(b, e);
  if (k != tkUnknown) return k;
  FStack.push_back({b, e, 0, -1});
  while (!FStack.empty()) {
    TTermKind result = tkUnknown;
    if (Step(FStack.back(), result)) {
      Put(FStack.back().b, FStack.back().e, result);
      FStack.pop_back();
    } else {
      FStack.push_back({FNeedB, FNeedE, 0, -1});
    }
  }
  return Get(b, e);
}

// The whole piece must be one numeric run before TryStrToFloat is asked, so "2*3" is not read as a
// number.
bool TTermClassifier::ReadNumber(int b, int e, double& Value) const {
  if (b >= e || FNumberEnd[b] < e) return false;
  return TryStrToFloat(Piece(b, e), Value, FNumberSettings);
}

bool TTermClassifier::IsConstant(int b, int e) const {
  const int len = e - b;
  // The text has been uppercased, so "pi" and "-pi" also match here.
  if (len == 2 && s[b] == u'P' && s[b + 1] == u'I') return true;
  if (len == 3 && s[b] == u'-' && s[b + 1] == u'P' && s[b + 2] == u'I') return true;
  double v;
  return ReadNumber(b, e, v);
}

// Null when the piece is not an identifier or no variable of that name exists. Names are looked up
// exactly, and both the text and the stored names are uppercase.
double* TTermClassifier::VariableCell(int b, int e) const {
  if (!IsIdent(b, e)) return nullptr;
  return FParser.FindVariable(Piece(b, e));
}

TUnaryFunction TTermClassifier::UnaryFunction(int b, int e) const {
  return IsIdent(b, e) ? FParser.FindUnaryFunction(Piece(b, e)) : nullptr;
}

TBinaryFunction TTermClassifier::BinaryFunction(int b, int e) const {
  return IsIdent(b, e) ? FParser.FindBinaryFunction(Piece(b, e)) : nullptr;
}

// One step of classifying the piece [b, e). Returns False when it needs the
// form of a smaller piece that is not known yet; the frame keeps its stage
// and search position and is run again once that piece is known.
bool TTermClassifier::Step(TFrame& f, TTermKind& Result) {
  Spend();
  const int b = f.b, e = f.e;
  TTermKind k;
  switch (f.Stage) {
    case 0:  // one bracketed expression
      // "(A)" is a bracket only if "A" is valid. For "(A)+(B)" the inner text "A)+(B" is invalid,
      // so the piece falls through to the splits.
      if (e - b >= 2 && s[b] == u'(' && s[e - 1] == u')') {
        if (!Known(b + 1, e - 1, k)) return false;
        if (k != tkInvalid) {
          Result = tkBracketed;
          return true;
        }
      }
      f.Stage = 1;
      [[fallthrough]];
    case 1:  // constant, number, variable
      // A constant is tried before a variable, so "PI" is always the constant.
      if (IsConstant(b, e)) {
        Result = tkConstant;
        return true;
      }
      if (VariableCell(b, e)) {
        Result = tkVariable;
        return true;
      }
      f.Stage = 2;
      [[fallthrough]];
    case 2:  // negation
      if (e - b >= 2 && s[b] == u'-') {
        if (!Known(b + 1, e, k)) return false;
        if (InSet(k, kNegationOperand)) {
          Result = tkNegation;
          return true;
        }
      }
      f.Stage = 3;
      f.Pos = -1;
      [[fallthrough]];
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:  // sum, difference, product, quotient, power
      // Stages 3 .. 7 are the rules 0 .. 4 of kSplitRules, in order.
      while (f.Stage < 3 + kSplitRuleCount) {
        const int r = f.Stage - 3;
        const TSplitRule& rule = kSplitRules[r];
        if (f.Pos < 0) f.Pos = FirstSplitCandidate(r, b, e);
        while (f.Pos < e - 1) {
          const int p = f.Pos;
          if (Balanced(b, p)) {  // the whole piece balances, so the right side does too
            // Returning here leaves Pos at p, so the same candidate is checked again once the left
            // side is known.
            if (!Known(b, p, k)) return false;
            if (InSet(k, rule.Left)) {
              if (!Known(p + 1, e, k)) return false;
              if (InSet(k, rule.Right)) {
                Result = rule.Kind;
                return true;
              }
            }
          }
          f.Pos = NextOf(r, p + 1);
          Spend();
        }
        ++f.Stage;
        f.Pos = -1;
      }
      [[fallthrough]];
    case 8: {  // one-argument call
      // The name is the text before the first "(". For "SQRT(A+B)" the name is SQRT and "(A+B)"
      // must be a bracketed piece.
      const int p = NextOf(kOpenBracket, b);
      if (p < e && s[e - 1] == u')' && UnaryFunction(b, p)) {
        if (!Known(p, e, k)) return false;
        if (k == tkBracketed) {
          Result = tkCall1;
          return true;
        }
      }
      f.Stage = 9;
      f.Pos = -1;
    }
      [[fallthrough]];
    case 9: {  // two-argument call
      const int p = NextOf(kOpenBracket, b);
      if (p < e && s[e - 1] == u')' && BinaryFunction(b, p)) {
        // For "MAX(A,B)" each "," or ";" is tried in turn; both arguments must balance, so a
        // separator inside nested brackets is skipped.
        if (f.Pos < 0) f.Pos = FirstSeparatorCandidate(p, e);
        while (f.Pos < e - 2) {
          const int q = f.Pos;
          if (Balanced(p + 1, q) && Balanced(q + 1, e - 1)) {
            if (!Known(p + 1, q, k)) return false;
            if (k != tkInvalid) {
              if (!Known(q + 1, e - 1, k)) return false;
              if (k != tkInvalid) {
                Result = tkCall2;
                return true;
              }
            }
          }
          f.Pos = NextOf(kSeparator, q + 1);
          Spend();
        }
      }
      // No rule accepted the piece.
      Result = tkInvalid;
      return true;
    }
  }
  Result = tkInvalid;
  return true;
}

// Returning e ends the search loop before it starts: "+A" is never a sum. For "-" the scan begins
// one character later, so "-A-B" splits at its second minus.
int TTermClassifier::FirstSplitCandidate(int r, int b, int e) const {
  const char16_t op = kSplitRules[r].Operator;
  if (op == u'-') return NextOf(r, b + 1);  // a leading minus is no split
  return s[b] == op ? e : NextOf(r, b);    // an operator first ends the search
}

// A separator right after "(" means an empty first argument, so the search is skipped.
int TTermClassifier::FirstSeparatorCandidate(int p, int e) const {
  const char16_t c = s[p + 1].unicode();
  return c == u',' || c == u';' ? e : NextOf(kSeparator, p + 1);
}

// Repeats Step's search in the same order, so it finds the same split Step accepted, and every
// Kind call is answered from the memo. The error is raised only when k is not the piece's kind.
int TTermClassifier::SplitPosition(int b, int e, TTermKind k) {
  if (k == tkCall2) {
    const int p = NextOf(kOpenBracket, b);
    for (int q = FirstSeparatorCandidate(p, e); q < e - 2; q = NextOf(kSeparator, q + 1))
      if (Balanced(p + 1, q) && Balanced(q + 1, e - 1) && Kind(p + 1, q) != tkInvalid &&
          Kind(q + 1, e - 1) != tkInvalid)
        return q;
  } else {
    for (int r = 0; r < kSplitRuleCount; ++r) {
      const TSplitRule& rule = kSplitRules[r];
      if (rule.Kind != k) continue;
      for (int p = FirstSplitCandidate(r, b, e); p < e - 1; p = NextOf(r, p + 1))
        if (Balanced(b, p) && InSet(Kind(b, p), rule.Left) && InSet(Kind(p + 1, e), rule.Right)) return p;
    }
  }
  throw EParserInternalError(QStringLiteral("TParser internal error"));
}

// Turns the classified pieces into operations, walking each term's first
// operand before its second and counting operations per depth.
class TOperationBuilder {
 public:
  TOperationBuilder(TTermClassifier& Classifier, TOperationList& List) : C(Classifier), L(List) {}

  // Returns the cell that holds the piece's value after a run: a variable's own cell, a constant
  // cell, or the destination of the piece's operation.
  double* Term(int b, int e, int TermDepth);
  void RootNoOp(double* Operand);

 private:
  std::size_t NewOperation(TOperationKind Kind, int Depth);
  double* Leaf(int b, int e, TTermKind k);

  TTermClassifier& C;
  TOperationList& L;
  // The number of operations created at each depth, checked against kMaxPerDepth.
  std::vector<int> FPerDepth;
};

// Nesting beyond 1000 levels, or more than 50 operations at one level, is refused.
constexpr int kMaxDepth = 1000;
constexpr int kMaxPerDepth = 50;

// Returns an index rather than a pointer because the recursive Term calls that follow append to
// Operations and may reallocate it.
std::size_t TOperationBuilder::NewOperation(TOperationKind Kind, int Depth) {
  if (Depth > kMaxDepth) throw ETooManyNestings(QStringLiteral("Expression contains too many nestings"));
  if (int(FPerDepth.size()) <= Depth) FPerDepth.resize(std::size_t(Depth) + 1, 0);
  if (++FPerDepth[Depth] > kMaxPerDepth) throw EExpressionTooComplex(QStringLiteral("Expression is too complex"));
  TOperation op;
  op.Kind = Kind;
  op.Depth = Depth;
  op.Destination = L.NewCell();
  L.Operations.push_back(op);
  return L.Operations.size() - 1;
}

double* TOperationBuilder::Leaf(int b, int e, TTermKind k) {
  // The variable's own cell, so later values set on the variable reach the run.
  if (k == tkVariable) return C.VariableCell(b, e);
  const QChar* s = C.Data();
  double v = 0;
  // The classifier has already accepted the piece as a constant, so a two-character piece starting
  // with "P" can only be "PI", and a three-character one with "P" second can only be "-PI".
  if (e - b == 2 && s[b] == u'P')
    v = std::numbers::pi;
  else if (e - b == 3 && s[b + 1] == u'P')
    v = -std::numbers::pi;
  else
    C.ReadNumber(b, e, v);
  return L.NewCell(v);
}

// Writes the operand onto itself so that Run has a last destination to return, even for a formula
// such as "X" or "5".
void TOperationBuilder::RootNoOp(double* Operand) {
  const std::size_t i = NewOperation(TOperationKind::NoOp, 1);
  L.Operations[i].Operand1 = Operand;
  L.Operations[i].Destination = Operand;
}

double* TOperationBuilder::Term(int b, int e, int TermDepth) {
  TTermKind k = C.Kind(b, e);
  // Outer brackets add no operation, so "((A))" is treated as "A".
  while (k == tkBracketed) {
    ++b;
    --e;
    k = C.Kind(b, e);
  }
  if (k == tkConstant || k == tkVariable) return Leaf(b, e, k);

  const int depth = TermDepth + 1;
  std::size_t i;
  switch (k) {
    case tkNegation: {
      // The operation is created before its operands, but the depth sort still runs it after them.
      i = NewOperation(TOperationKind::Negation, depth);
      double* x = Term(b + 1, e, depth);
      L.Operations[i].Operand1 = x;
      break;
    }
    case tkSum:
    case tkDifference:
    case tkProduct:
    case tkQuotient: {
      static const TOperationKind kinds[] = {TOperationKind::Sum, TOperationKind::Difference,
                                             TOperationKind::Product, TOperationKind::Quotient};
      const int p = C.SplitPosition(b, e, k);
      // Relies on tkSum .. tkQuotient being consecutive and in the order of this array.
      i = NewOperation(kinds[k - tkSum], depth);
      double* x = Term(b, p, depth);
      double* y = Term(p + 1, e, depth);
      L.Operations[i].Operand1 = x;
      L.Operations[i].Operand2 = y;
      break;
    }
    case tkPower: {
      const int p = C.SplitPosition(b, e, k);
      // The exponent as stored: without its outer brackets.
      int eb = p + 1, ee = e;
      while (C.Kind(eb, ee) == tkBracketed) {
        ++eb;
        --ee;
      }
      double n = 0;
      // A whole-number exponent needs no operand cell: "A^2" becomes Square, "A^(3)" Cube, "A^4"
      // FourthPower, "A^5" IntPower with Exponent 5, while "A^2.5" or "A^B" become RealPower with
      // the exponent built as a term.
      const bool whole = C.ReadNumber(eb, ee, n) && std::trunc(n) == n;
      TOperationKind kind = TOperationKind::RealPower;
      if (whole) {
        kind = n == 2 ? TOperationKind::Square
               : n == 3 ? TOperationKind::Cube
               : n == 4 ? TOperationKind::FourthPower
                        : TOperationKind::IntPower;
      }
      i = NewOperation(kind, depth);
      double* x = Term(b, p, depth);
      L.Operations[i].Operand1 = x;
      if (kind == TOperationKind::IntPower) {
        L.Operations[i].Exponent = n;
      } else if (kind == TOperationKind::RealPower) {
        double* y = Term(p + 1, e, depth);
        L.Operations[i].Operand2 = y;
      }
      break;
    }
    case tkCall1: {
      const int p = C.NextOf(TTermClassifier::kOpenBracket, b);
      i = NewOperation(TOperationKind::UnaryCall, depth);
      L.Operations[i].Unary = C.UnaryFunction(b, p);
      // The argument is the text inside the call's brackets.
      double* x = Term(p + 1, e - 1, depth);
      L.Operations[i].Operand1 = x;
      break;
    }
    case tkCall2: {
      const int p = C.NextOf(TTermClassifier::kOpenBracket, b);
      const int q = C.SplitPosition(b, e, k);
      i = NewOperation(TOperationKind::BinaryCall, depth);
      L.Operations[i].Binary = C.BinaryFunction(b, p);
      double* x = Term(p + 1, q, depth);
      double* y = Term(q + 1, e - 1, depth);
      L.Operations[i].Operand1 = x;
      L.Operations[i].Operand2 = y;
      break;
    }
    default:
      throw EParserInternalError(QStringLiteral("TParser internal error"));
  }
  return L.Operations[i].Destination;
}

const QString kSyntaxError = QStringLiteral("Error parsing expression:");

// The message of a term no rule classifies: the pieces the rules recorded
// while they searched it (the last ones win), or the term itself.
[[noreturn]] void RaiseSyntaxError(TTermClassifier& C, int b, int e) {
  const QChar* s = C.Data();
  struct TPiece {
    int b = -1, e = -1;
  } left, right;
  bool recorded = false;
  for (const TSplitRule& rule : kSplitRules) {
    // A minus at the start is a sign, so its scan begins one character later.
    for (int p = rule.Operator == u'-' ? b + 1 : b; p < e; ++p) {
      if (s[p] != rule.Operator) continue;
      if (p == b || p == e - 1) break;
      recorded = true;
      right = {p + 1, e};
      if (rule.Operator != u'+' || (C.Balanced(b, p) && C.Balanced(p + 1, e))) left = {b, p};
    }
  }
  const int p = C.NextOf(TTermClassifier::kOpenBracket, b);
  // For a call, its argument, or its two arguments around the last separator, are recorded
  // instead.
  if (p < e && s[e - 1] == u')') {
    if (C.UnaryFunction(b, p)) {
      recorded = true;
      left = {p + 1, e - 1};
    }
    if (C.BinaryFunction(b, p)) {
      for (int q = p + 1; q < e - 1; ++q) {
        if (s[q] != u',' && s[q] != u';') continue;
        if (q == p + 1 || q == e - 2) break;
        recorded = true;
        left = {p + 1, q};
        right = {q + 1, e - 1};
      }
    }
  }
  const QChar cr = QLatin1Char('\r');
  if (!recorded) throw ESyntaxError(kSyntaxError + cr + C.Piece(b, e));
  // A piece never recorded is a single blank.
  auto text = [&](const TPiece& x) { return x.b < 0 ? QStringLiteral(" ") : C.Piece(x.b, x.e); };
  throw ESyntaxError(kSyntaxError + cr + text(left) + cr + text(right));
}

// Removes leading and trailing characters up to and including space, which covers control
// characters as well.
QString TrimBlanks(const QString& Text) {
  qsizetype b = 0, e = Text.size();
  while (b < e && Text.at(b).unicode() <= u' ') ++b;
  while (e > b && Text.at(e - 1).unicode() <= u' ') --e;
  return Text.mid(b, e - b);
}

std::unique_ptr<TOperationList> BuildOperationList(const QString& Expression, const TCustomParser& Parser) {
  // Uppercasing makes variable names, function names and PI case-insensitive.
  const QString text = TrimBlanks(Expression.toUpper());
  if (text.contains(QLatin1Char(' '))) throw EExpressionHasBlanks(QStringLiteral("Expression has blanks"));

  // Only the total counts are compared here; an order such as ")(" passes and is left to
  // classification.
  int balance = 0;
  for (QChar c : text) balance += c == u'(' ? 1 : c == u')' ? -1 : 0;
  if (balance > 0)
    throw EMissMatchingBracket(QStringLiteral("Missing brackets in expression (%1)").arg(QStringLiteral("\")\"")));
  if (balance < 0)
    throw EMissMatchingBracket(QStringLiteral("Missing brackets in expression (%1)").arg(QStringLiteral("\"(\"")));

  TTermClassifier classifier(text, Parser);
  int b = 0, e = int(text.size());
  TTermKind k = classifier.Kind(b, e);
  while (k == tkBracketed) {
    ++b;
    --e;
    k = classifier.Kind(b, e);
  }
  // The check uses the text with its outer brackets stripped, so the message shows the inner part.
  if (k == tkInvalid) RaiseSyntaxError(classifier, b, e);

  auto list = std::make_unique<TOperationList>();
  TOperationBuilder builder(classifier, *list);
  double* result = builder.Term(b, e, 0);
  // A lone constant or variable creates no operation, yet Run needs at least one.
  if (list->Operations.empty()) builder.RootNoOp(result);

  // Deepest first, so every operand is computed before it is used.
  std::stable_sort(list->Operations.begin(), list->Operations.end(),
                   [](const TOperation& x, const TOperation& y) { return x.Depth > y.Depth; });
  // Every operation must have a second operand exactly when its kind reads one.
  for (const TOperation& op : list->Operations)
    if (HasSecondOperand(op.Kind) != (op.Operand2 != nullptr))
      throw EParserInternalError(QStringLiteral("TParser internal error"));
  return list;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomParser

TCustomParser::TCustomParser(QObject* Owner) : QObject(Owner) {}

TCustomParser::~TCustomParser() = default;

// Discards the previous list first, so an empty text or a failed parse leaves none and GetValue
// gives 0. A parser error sets FParseError and is raised again unless OnParserError is set, in
// which case the handler gets it instead.
void TCustomParser::ParseExpression(const QString& Text) {
  FOperations.reset();
  FExpression = Text;
  FParseError = false;
  if (Text.isEmpty()) return;
  try {
    FOperations = BuildOperationList(Text, *this);
  } catch (EMathParserError& E) {
    FParseError = true;
    if (!OnParserError) throw;
    OnParserError(this, E);
  }
}

// Run can raise EFormulaMathError on a non-finite result.
double TCustomParser::GetValue() const { return FOperations ? FOperations->Run() : 0.0; }

// A known name has its existing cell overwritten, which lists already built see at once. A new
// name is checked, and the parser keeps its cell in FOwnedCells.
double* TCustomParser::SetVariable(const QString& Name, double Value) {
  const QString name = Name.toUpper();
  auto it = FVariables.find(name);
  if (it != FVariables.end()) {
    *it->second = Value;
    return it->second;
  }
  if (!IsValidIdent(name)) throw EBadName(name);
  auto cell = std::make_unique<double>(Value);
  double* p = cell.get();
  FOwnedCells.emplace(name, std::move(cell));
  FVariables.emplace(name, p);
  return p;
}

// The caller's cell is used as it is and must outlive every list that reads it. No name check is
// made here.
void TCustomParser::AddVariable(const QString& Name, double* Cell) { FVariables.emplace(Name.toUpper(), Cell); }

// Exact lookup; callers pass uppercase names.
double* TCustomParser::FindVariable(const QString& Name) const {
  const auto it = FVariables.find(Name);
  return it == FVariables.end() ? nullptr : it->second;
}

static const QString kDuplicateName = QStringLiteral("String list does not allow duplicates");

// The name is checked before uppercasing, and registering a name twice raises an error.
void TCustomParser::RegisterUnaryFunction(const QString& Name, TUnaryFunction Evaluator) {
  if (!IsValidIdent(Name)) throw EBadName(Name);
  const QString name = Name.toUpper();
  if (FUnaryFunctions.contains(name)) throw Exception(kDuplicateName);
  FUnaryFunctions.insert(name, Evaluator);
}

void TCustomParser::RegisterBinaryFunction(const QString& Name, TBinaryFunction Evaluator) {
  if (!IsValidIdent(Name)) throw EBadName(Name);
  const QString name = Name.toUpper();
  if (FBinaryFunctions.contains(name)) throw Exception(kDuplicateName);
  FBinaryFunctions.insert(name, Evaluator);
}

// Replaces both tables whole, with no name check.
void TCustomParser::SetFunctionTables(const QMap<QString, TUnaryFunction>& Unary,
                                      const QMap<QString, TBinaryFunction>& Binary) {
  FUnaryFunctions = Unary;
  FBinaryFunctions = Binary;
}

// Removes only the space character, not other blanks.
QString TCustomParser::RemoveBlanks(const QString& Text) {
  QString result = Text;
  result.remove(QLatin1Char(' '));
  return result;
}
