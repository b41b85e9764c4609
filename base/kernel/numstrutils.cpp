/*
 * Rounding through fixed-point text, and padding of text to a width. CenterText trims with
 * TrimRightCopy, builds a blank field with ReplicateChar and writes the text into its middle.
 */
#include "base/kernel/numstrutils.h"

#include <cmath>

#include "platform/core/numtext.h"

double RoundTo(int N, double X) {
  // Invariant settings make the written and the read-back text use the same decimal separator
  // whatever the locale.
  const TFormatSettings& fs = InvariantFormatSettings();
  if (N >= 0) {
    static const double kNudge[] = {0.00001, 0.00001, 0.00001, 0.00001, 0.000001, 0.0000001, 1e-8,
                                    1e-9,    1e-10,   1e-11,   1e-12,   1e-13,    1e-14};
    // Any N above 12 uses the last nudge. E.g. RoundTo(2, 1.005): 1.00501 prints as "1.01", while
    // -1.005 becomes -1.00499 and prints as "-1.00".
    X += kNudge[std::min(N, 12)];
    double v = 0;
    if (!TryStrToFloat(FloatToStrF(X, TFloatFormat::ffFixed, 15, N, fs), v, fs)) return X;
    return v;
  }
  // No nudge on this path. E.g. N = -2: 1234 is scaled by 0.01 to 12.34, printed as "12" and
  // divided back to 1200.
  const double scale = std::pow(10.0, N);
  const double y = X * scale;
  double v = 0;
  if (!TryStrToFloat(FloatToStrF(y, TFloatFormat::ffFixed, 15, 0, fs), v, fs)) return y;
  return v / scale;
}

QString ReplicateChar(int Count, QChar Ch) { return Count <= 0 ? QString() : QString(Count, Ch); }

QString TrimRightCopy(const QString& S) {
  qsizetype e = S.size();
  while (e > 0 && S[e - 1].unicode() <= 32) --e;
  return S.left(e);
}

QString CenterText(const QString& S, int Width) {
  QString text = TrimRightCopy(S);
  qsizetype b = 0;
  while (b < text.size() && text[b] == QLatin1Char(' ')) ++b;
  text = text.mid(b);
  if (text.size() >= Width) return text.left(std::max(Width, 0));
  QString out = ReplicateChar(Width, QLatin1Char(' '));
  // E.g. Width 5 and "ab": the text starts at (5-2)/2 = 1, giving " ab  ".
  out.replace((Width - text.size()) / 2, text.size(), text);
  return out;
}
