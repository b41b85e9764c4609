#pragma once
// The row calculation: the length rule of each segment class, and a bar
// row's Length, TotalLength and TotalWeight from its length formula, its
// segments' letters and lengths, its counts and the weight per metre of its
// thickness, rounded to two decimals at every step.

#include <QList>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <optional>

inline const QString kLineDrawClass = QStringLiteral("TLineDraw");
inline const QString kAngleLineDrawClass = QStringLiteral("TAngleLineDraw");
inline const QString kTangentArcClass = QStringLiteral("TTangentArc");

// Two decimals, halves up: the rounding of every computed length and weight.
double RoundRowValue(double Value);

// The length a segment's first two values give (an empty value counts 0),
// or nothing where the class has no rule: an angle line with neither width
// nor height, or a class of no segment. AngleRadians is an angle line's
// direction (its angle plus a quarter turn). Class names match without
// regard to case.
std::optional<double> SegmentLengthByRule(const QString& ClassId, const QVariant& First, const QVariant& Second,
                                          double AngleRadians = 0);
// A stored length matches its rule when it is within 0.000001 of it.
bool SegmentLengthMatches(double Stored, double RuleValue);

struct TSegmentLength {
  QString Letter;
  double Length = 0;
};

struct TRowValues {
  double Length = 0;
  double TotalLength = 0;
  double TotalWeight = 0;
};

// The length of one bar: the formula over the segments' letters (a later
// segment of the same letter wins), or without a formula the sum of the
// lengths in centimetres as metres; rounded. Formula errors are raised as
// the formula language's errors.
double CalcRowLength(const QString& Formula, const QList<TSegmentLength>& Segments);
// Reads a drawing's length formula over its segment letters as the row
// calculation will, and raises the formula language's error when it cannot
// (a syntax error, a letter the drawing lacks); nothing is evaluated.
void CheckLengthFormula(const QString& Formula, const QStringList& Letters);
// Length, then TotalLength = Length x count x identicals (each 1 when null),
// then TotalWeight = TotalLength x weight per metre, each rounded.
TRowValues CalcRowValues(const QString& Formula, const QList<TSegmentLength>& Segments, const QVariant& Count,
                         const QVariant& Identicals, double WeightPerMetre);
// The multiplier a count field stands for: 1 when null.
double CountFactor(const QVariant& Value);
