/*
 * Computes bar row values. SegmentLengthByRule derives one segment's length from its class.
 * CalcRowLength evaluates the length formula over segment letters, or sums the lengths when there
 * is no formula. CalcRowValues chains that into totals, and every result passes through
 * RoundRowValue.
 */
#include "takeoff/rowcalc.h"

#include <cmath>
#include <memory>

#include "base/kernel/kernel.h"
#include "takeoff/enhparser.h"

namespace {

constexpr long double kPi = 3.1415926535897932385L;

long double ValueOrZero(const QVariant& v) { return v.isNull() ? 0.0L : static_cast<long double>(v.toDouble()); }

double Round(long double v) { return RoundRowValue(static_cast<double>(v)); }

}  // namespace

double RoundRowValue(double Value) { return RoundValue(2, true, Value); }

std::optional<double> SegmentLengthByRule(const QString& ClassId, const QVariant& First, const QVariant& Second,
                                          double AngleRadians) {
  const long double a = ValueOrZero(First);
  const long double b = ValueOrZero(Second);
  // The diagonal of the two values, for example 3 and 4 give 5.
  if (ClassId.compare(kLineDrawClass, Qt::CaseInsensitive) == 0) return Round(std::sqrt(a * a + b * b));
  if (ClassId.compare(kAngleLineDrawClass, Qt::CaseInsensitive) == 0) {
    const long double g = AngleRadians;
    if (!First.isNull()) {
      const long double s = std::fabs(std::sin(g));
      // The first value divided by |sin g|, for example 100 at g = π/2 gives 100. A zero sine
      // gives 0 instead of a division.
      return IsZeroValue(static_cast<double>(s)) ? 0.0 : Round(a / s);
    }
    if (!Second.isNull()) {
      const long double c = std::fabs(std::cos(g));
      return IsZeroValue(static_cast<double>(c)) ? 0.0 : Round(b / c);
    }
    return std::nullopt;
  }
  // The first value times the second converted from degrees to radians, for example 100 and 90
  // give 157.08.
  if (ClassId.compare(kTangentArcClass, Qt::CaseInsensitive) == 0) return Round(a * kPi * b / 180.0L);
  return std::nullopt;
}

bool SegmentLengthMatches(double Stored, double RuleValue) { return std::fabs(Stored - RuleValue) < 0.000001; }

double CountFactor(const QVariant& Value) { return Value.isNull() ? 1.0 : Value.toDouble(); }

double CalcRowLength(const QString& Formula, const QList<TSegmentLength>& Segments) {
  long double length = 0;
  if (!Formula.isEmpty()) {
    // The rows of a sheet share few formulas: the one read last is kept with
    // its letters and evaluated again on each row's lengths. Its variables
    // are the very same ones a new parser would have, each set anew.
    struct TLastFormula {
      QString Formula;
      QStringList Letters;
      std::unique_ptr<TEnhParser> Parser;
    };
    thread_local TLastFormula last;
    QStringList letters;
    letters.reserve(Segments.size());
    for (const TSegmentLength& s : Segments) letters << TCustomParser::RemoveBlanks(s.Letter);
    if (!last.Parser || last.Formula != Formula || last.Letters != letters) {
      // The old parser is dropped before the new one is built. If SetExpression throws, last holds
      // no parser and the next call builds one anew instead of reusing a stale formula.
      last.Parser.reset();
      auto parser = std::make_unique<TEnhParser>();
      parser->SetPointNumberformat(true);
      // Every letter must exist as a variable before the expression is set, so each one is entered
      // with 0 here.
      for (const QString& letter : letters) parser->SetVariable(letter, 0);
      parser->SetExpression(TCustomParser::RemoveBlanks(Formula));
      last.Formula = Formula;
      last.Letters = letters;
      last.Parser = std::move(parser);
    }
    // Where two segments share a letter, the later SetVariable overwrites the earlier one, so the
    // last segment's length counts.
    for (qsizetype i = 0; i < Segments.size(); ++i) last.Parser->SetVariable(letters[i], Segments[i].Length);
    length = last.Parser->Value();
  } else {
    // Lengths are centimetres summed as metres, for example 250 and 120 give 3.70.
    for (const TSegmentLength& s : Segments) length += static_cast<long double>(s.Length) / 100.0L;
  }
  return Round(length);
}

void CheckLengthFormula(const QString& Formula, const QStringList& Letters) {
  TEnhParser parser;
  parser.SetPointNumberformat(true);
  for (const QString& letter : Letters) parser.SetVariable(TCustomParser::RemoveBlanks(letter), 0);
  parser.SetExpression(TCustomParser::RemoveBlanks(Formula));
}

TRowValues CalcRowValues(const QString& Formula, const QList<TSegmentLength>& Segments, const QVariant& Count,
                         const QVariant& Identicals, double WeightPerMetre) {
  TRowValues r;
  r.Length = CalcRowLength(Formula, Segments);
  // For example, Length 3.70 with Count 4 and null Identicals gives 14.80, and at 0.888 per metre
  // TotalWeight is 13.1424, rounded to 13.14.
  r.TotalLength = Round(static_cast<long double>(r.Length) * CountFactor(Count) * CountFactor(Identicals));
  r.TotalWeight = Round(static_cast<long double>(r.TotalLength) * WeightPerMetre);
  return r;
}
