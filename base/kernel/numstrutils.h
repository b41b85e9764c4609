#pragma once
// Number and string helpers: the decimal rounding of the formula language and
// the centring of a text in a fixed width.

#include <QChar>
#include <QString>

// X rounded to N decimals through its fixed-point text (N < 0 rounds to
// tens, hundreds, ...); a small amount added first pulls halves of negative
// values toward zero.
double RoundTo(int N, double X);
// S trimmed and centred in Width characters (the extra blank of an odd
// difference goes to the right); cut to Width when longer.
QString CenterText(const QString& S, int Width);
QString ReplicateChar(int Count, QChar Ch);
// S without trailing blanks and control characters.
QString TrimRightCopy(const QString& S);
