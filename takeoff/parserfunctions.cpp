// The predefined functions of the formula language and the two parser
// classes that enter them.

#include "takeoff/parserfunctions.h"

#include <QDate>
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "base/kernel/kernel.h"
#include "base/kernel/numstrutils.h"
#include "platform/core/numtext.h"
#include "platform/core/random.h"
#include "takeoff/enhparser.h"

// Binary exponentiation. For Base 3 and Exponent 5 (binary 101), result becomes 3, factor becomes
// 9 then 81, and result ends as 3·81 = 243. With Exponent 0 the loop never runs, so any base, 0
// included, gives 1.
long double IntPowerOf(long double Base, long double Exponent) {
  // Beyond this the squarings overflow or vanish anyway; the general power
  // gives the same value without walking the bits of a huge number.
  if (!(std::fabs(Exponent) <= 4.6e18L)) return std::pow(Base, Exponent);
  const qint64 e = static_cast<qint64>(Exponent);
  // The bound above keeps e and its negation within qint64.
  quint64 n = e < 0 ? quint64(-e) : quint64(e);
  long double result = 1.0L;
  long double factor = Base;
  while (n > 0) {
    if (n & 1u) result *= factor;
    n >>= 1;
    // The factor is squared only while bits remain, so the last step cannot overflow a factor that
    // is no longer used.
    if (n > 0) factor *= factor;
  }
  return e < 0 ? 1.0L / result : result;
}

long double GeneralPower(long double Base, long double Exponent) {
  if (Exponent == 0) return 1.0L;
  // A whole exponent is multiplied out, which keeps the sign of a negative base, for example
  // (-2)^3 = -8. A fractional exponent of a negative base is left to std::pow.
  if (std::trunc(Exponent) == Exponent && std::fabs(Exponent) <= INT_MAX) return IntPowerOf(Base, Exponent);
  return std::pow(Base, Exponent);
}

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

long double FTan(long double x) { return std::tan(x); }
long double FSin(long double x) { return std::sin(x); }
long double FCos(long double x) { return std::cos(x); }
long double FSinh(long double x) { return (std::exp(x) - std::exp(-x)) / 2; }
long double FCosh(long double x) { return (std::exp(x) + std::exp(-x)) / 2; }
long double FArcTan(long double x) { return std::atan(x); }
long double FCoTan(long double x) { return 1.0L / std::tan(x); }
long double FExp(long double x) { return std::exp(x); }
long double FLn(long double x) { return std::log(x); }
long double FLog10(long double x) { return std::log10(x); }
long double FLog2(long double x) { return std::log2(x); }
long double FSqr(long double x) { return x * x; }
long double FSqrt(long double x) { return std::sqrt(x); }
long double FAbs(long double x) { return std::fabs(x); }
long double FTrunc(long double x) { return std::trunc(x); }
// For 2.3 the fraction is positive and the result is trunc(3.3) = 3. For -2.3 it is not, so the
// result is trunc(-2.3) = -2.
long double FCeil(long double x) { return x - std::trunc(x) > 0 ? std::trunc(x + 1) : std::trunc(x); }
// For -2.3 the fraction is negative, giving trunc(-3.3) = -3. For 2.3 the result is 2.
long double FFloor(long double x) { return x - std::trunc(x) >= 0 ? std::trunc(x) : std::trunc(x - 1); }
long double FHeav(long double x) { return x >= 0 ? 1 : 0; }
long double FSign(long double x) { return x > 0 ? 1 : x == 0 ? 0 : -1; }
long double FZero(long double x) { return x == 0 ? 0 : 1; }
long double FPh(long double x) {
  const long double y = x / 0.6366197723675813L;
  return (y - std::nearbyint(y)) * 2 * kPi;  // nearest whole number, halves to even
}
long double FRnd(long double x) { return std::trunc(x * RandomFloat()); }
long double FRandom(long double) { return RandomFloat(); }

// A negative x adds π. For example, (-1, 1) gives -π/4 + π = 3π/4, and (-1, -1) gives 5π/4. With x
// = 0 the result is ±π/2 by the sign of y, and -π/2 when y is 0 too.
long double FArg(long double x, long double y) {
  if (x > 0) return std::atan(y / x);
  if (x < 0) return std::atan(y / x) + kPi;
  return y > 0 ? kPi / 2 : -kPi / 2;
}
long double FMax(long double x, long double y) { return x >= y ? x : y; }
long double FMin(long double x, long double y) { return x >= y ? y : x; }
long double FPower(long double x, long double y) { return GeneralPower(x, y); }
long double FIntPower(long double x, long double y) { return IntPowerOf(x, std::trunc(y)); }
// The logarithm of y to base x, for example LOGN(2, 8) = 3.
long double FLogN(long double x, long double y) { return std::log(y) / std::log(x); }

// Whole months from date y to date x (day numbers), counting a month begun
// when the day of x lies past the day of y.
long double FMonthDif(long double x, long double y) {
  // A day number that IsZeroValue treats as zero on either side gives 0.
  if (IsZeroValue(double(x)) || IsZeroValue(double(y))) return 0;
  // Day numbers whose time in milliseconds no longer fits a 64-bit count.
  if (!(std::fabs(x) <= 1e11L && std::fabs(y) <= 1e11L))
    throw EFormulaMathError(QStringLiteral("Invalid floating point operation"));
  const QDate d1 = SerialToDateTime(double(x)).date();
  const QDate d2 = SerialToDateTime(double(y)).date();
  const qint64 m1 = 12 * qint64(d1.year()) + d1.month();
  const qint64 m2 = 12 * qint64(d2.year()) + d2.month();
  qint64 r = m1 - m2;
  // A day in the later date's month past the earlier date's day counts an extra month. For
  // example, months two apart with days 20 and 10 give 3.
  if (m1 >= m2 && d1.day() > d2.day()) ++r;
  // When x lies before y, the same rule counts one more month in the negative direction.
  if (m1 < m2 && d1.day() < d2.day()) --r;
  return static_cast<long double>(r);
}

long double FRound(long double x, long double y) {
  if (std::isnan(y)) return y;
  // The digit count is truncated and clamped to the int range so the cast is defined. For example,
  // 2.7 becomes 2.
  const long double n = std::clamp(std::trunc(y), static_cast<long double>(INT_MIN),
                                   static_cast<long double>(INT_MAX));
  return RoundTo(static_cast<int>(n), double(x));
}

// Built on first use and shared by every parser. TRUNC and INT name the same evaluator.
const QMap<QString, TUnaryFunction>& StandardUnaryFunctions() {
  static const QMap<QString, TUnaryFunction> table = {
      {QStringLiteral("TAN"), FTan},     {QStringLiteral("SIN"), FSin},       {QStringLiteral("COS"), FCos},
      {QStringLiteral("SINH"), FSinh},   {QStringLiteral("COSH"), FCosh},     {QStringLiteral("ARCTAN"), FArcTan},
      {QStringLiteral("COTAN"), FCoTan}, {QStringLiteral("EXP"), FExp},       {QStringLiteral("LN"), FLn},
      {QStringLiteral("LOG10"), FLog10}, {QStringLiteral("LOG2"), FLog2},     {QStringLiteral("SQR"), FSqr},
      {QStringLiteral("SQRT"), FSqrt},   {QStringLiteral("ABS"), FAbs},       {QStringLiteral("TRUNC"), FTrunc},
      {QStringLiteral("INT"), FTrunc},   {QStringLiteral("CEIL"), FCeil},     {QStringLiteral("FLOOR"), FFloor},
      {QStringLiteral("HEAV"), FHeav},   {QStringLiteral("SIGN"), FSign},     {QStringLiteral("ZERO"), FZero},
      {QStringLiteral("PH"), FPh},       {QStringLiteral("RND"), FRnd},       {QStringLiteral("RANDOM"), FRandom},
  };
  return table;
}

const QMap<QString, TBinaryFunction>& StandardBinaryFunctions() {
  static const QMap<QString, TBinaryFunction> table = {
      {QStringLiteral("ARG"), FArg},           {QStringLiteral("MAX"), FMax},
      {QStringLiteral("MIN"), FMin},           {QStringLiteral("POWER"), FPower},
      {QStringLiteral("INTPOWER"), FIntPower}, {QStringLiteral("LOGN"), FLogN},
  };
  return table;
}

const QMap<QString, TBinaryFunction>& EnhancedBinaryFunctions() {
  // A copy of the standard table with two entries added, so the standard table itself stays
  // without MONTHDIF and ROUND.
  static const QMap<QString, TBinaryFunction> table = [] {
    QMap<QString, TBinaryFunction> t = StandardBinaryFunctions();
    t.insert(QStringLiteral("MONTHDIF"), FMonthDif);
    t.insert(QStringLiteral("ROUND"), FRound);
    return t;
  }();
  return table;
}

}  // namespace

// The tables are built once and shared until a parser registers a function
// of its own, so creating a parser for every evaluation stays cheap.
TParser::TParser(QObject* Owner) : TCustomParser(Owner) {
  // Each variable points at its member field, so SetA and the other setters change what an already
  // decomposed formula reads, with no new decomposition.
  AddVariable(QStringLiteral("A"), &FA);
  AddVariable(QStringLiteral("B"), &FB);
  AddVariable(QStringLiteral("C"), &FC);
  AddVariable(QStringLiteral("D"), &FD);
  AddVariable(QStringLiteral("E"), &FE);
  AddVariable(QStringLiteral("X"), &FX);
  AddVariable(QStringLiteral("Y"), &FY);
  AddVariable(QStringLiteral("T"), &FT);
  SetFunctionTables(StandardUnaryFunctions(), StandardBinaryFunctions());
}

TEnhParser::TEnhParser(QObject* Owner) : TParser(Owner) {
  // Keeps the unary table TParser entered and replaces only the binary one.
  SetFunctionTables(UnaryFunctions(), EnhancedBinaryFunctions());
}
