#include "takeoff/countformula.h"

#include <cmath>
#include <memory>

#include "base/kernel/kernel.h"
#include "takeoff/enhparser.h"

namespace {

// One more bar, rounded.
long double CountUR(long double x) { return RoundValue(0, true, double(x + 1)); }

// One more bar, and a fractional count raised to the next whole one.
long double CountUP(long double x) {
  long double t = x + 1;
  if (!IsZeroValue(double(t - std::trunc(t)))) t += 0.5L;
  return RoundValue(0, true, double(t));
}

}  // namespace

std::optional<int> CountFromFormula(const QString& Formula) {
  QString text = Formula.toUpper();
  const QString up = QStringLiteral("UP(");
  int extra = 0;
  for (qsizetype i = text.indexOf(up); i >= 0; i = text.indexOf(up, i + up.size())) ++extra;
  // Each UP( counted one bar already; what is left in brackets is the plain count.
  text.remove(QStringLiteral("UP"));
  if (text.isEmpty()) return std::nullopt;

  auto parser = std::make_unique<TEnhParser>();
  parser->SetPointNumberformat(true);
  parser->RegisterUnaryFunction(QStringLiteral("UR"), CountUR);
  parser->RegisterUnaryFunction(QStringLiteral("UP"), CountUP);
  parser->SetExpression(TCustomParser::RemoveBlanks(text));
  const double v = parser->Value();

  // A count a hair above a whole number is that number.
  const double whole = std::trunc(v);
  const double count = (v - whole <= 0.0001 ? whole : std::trunc(v + 1)) + extra;
  if (count > 2147483647.0 || count < -2147483648.0)
    throw EFormulaMathError(QStringLiteral("Integer overflow"));
  return static_cast<int>(count);
}
