/*
 * Converts numbers and dates to and from text under a TFormatSettings. A float first goes through
 * FloatToDecimal into a TFloatDecimal (digit string, decimal exponent, sign), which RoundDecimal
 * rounds and the text helpers lay out. The layout follows either a named style (FloatToStrF) or a
 * ';'-separated picture (FormatFloat through SplitSections, ParsePattern and ApplyPattern). Dates
 * are written by AppendDateTime walking a format whose d, c and t codes may expand to the
 * settings' own formats. Dates are read by splitting the text at the separators with ScanNumbers.
 * Parsing failures return false in the Try forms and raise EConvertError in the others.
 */
#include "platform/core/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

// ---------------------------------------------------------------------------
// Decimal digits

TFloatDecimal FloatToDecimal(double value, int precision) {
  // Zero, NaN and infinities come back with empty Digits, which the helpers below read as zero.
  TFloatDecimal d;
  if (value == 0 || !std::isfinite(value)) return d;
  precision = std::clamp(precision, 1, 17);
  char buf[64];
  // Scientific form with precision-1 places after the point gives exactly precision significant
  // digits, rounded by to_chars: 1234.56 at precision 4 gives "1.235e+03".
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                           precision - 1);
  std::string text(buf, res.ptr);
  const auto e = text.find('e');
  std::string mantissa = text.substr(0, e);
  for (char c : mantissa)
    if (c != '.') d.Digits.push_back(c);
  // The exponent is raised by one so the value reads 0.DIGITS × 10^Exponent, and trailing zeros
  // are dropped next: "1.235e+03" gives Digits "1235" and Exponent 4, while 100 gives Digits "1"
  // and Exponent 3, whose zeros IntegerDigits pads back.
  d.Exponent = std::atoi(text.c_str() + e + 1) + 1;
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  d.Negative = value < 0 && !d.Digits.empty();
  return d;
}

// keep counts the digits before the cut at `decimals` places after the point. For example, Digits
// "12345" with Exponent 2 (12.345) to 2 decimals gives keep 4, so "1234" is kept and the next
// digit 5 rounds it to 12.35.
TFloatDecimal RoundDecimal(const TFloatDecimal& d, int decimals) {
  const int keep = d.Exponent + decimals;
  if (keep >= static_cast<int>(d.Digits.size())) return d;
  TFloatDecimal r;
  // The cut lies left of the first digit, so the value rounds to zero: 0.0004 (Digits "4",
  // Exponent -3) to 2 decimals gives keep -3.
  if (keep < 0) return r;
  r.Negative = d.Negative;
  r.Exponent = d.Exponent;
  r.Digits = d.Digits.substr(0, keep);
  // Rounding is half up on the first dropped digit only. On a carry, trailing 9s become 0 and the
  // digit before them gains one.
  if (d.Digits[keep] >= '5') {
    int i = keep - 1;
    while (i >= 0 && r.Digits[i] == '9') r.Digits[i--] = '0';
    if (i >= 0) {
      ++r.Digits[i];
    } else {
      // All kept digits were 9s, or none were kept, so a leading 1 is added and the exponent
      // grows. For example, 9.96 to 1 decimal becomes "100" with Exponent 2, which is 10.0. With
      // 0.006 to 2 decimals, keep is 0, and the lone '1' gives 0.01.
      r.Digits.insert(r.Digits.begin(), '1');
      ++r.Exponent;
    }
  }
  while (!r.Digits.empty() && r.Digits.back() == '0') r.Digits.pop_back();
  // This also clears Negative, so a value that rounds to zero carries no minus sign.
  if (r.Digits.empty()) r = TFloatDecimal();
  return r;
}

namespace {

// Infinities and NaN get fixed texts that use no settings.
QString SpecialText(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Integer part of a decimal, digits only.
QString IntegerDigits(const TFloatDecimal& d) {
  // An Exponent of 0 or less means the value is below 1, so the integer part is a single zero.
  if (d.Exponent <= 0) return QStringLiteral("0");
  QString s;
  s.reserve(d.Exponent);
  // Positions past the stored digits are the trailing zeros that FloatToDecimal dropped.
  for (int i = 0; i < d.Exponent; ++i)
    s.append(QLatin1Char(i < static_cast<int>(d.Digits.size()) ? d.Digits[i] : '0'));
  return s;
}

// Fraction digits of a decimal, padded with zeros to `count`.
QString FractionDigits(const TFloatDecimal& d, int count) {
  QString s;
  s.reserve(count);
  for (int i = 0; i < count; ++i) {
    // pos is negative for values below 0.1: 0.05 (Digits "5", Exponent -1) with count 2 reads
    // positions -1 and 0, giving "05".
    const int pos = d.Exponent + i;
    s.append(QLatin1Char(pos >= 0 && pos < static_cast<int>(d.Digits.size()) ? d.Digits[pos] : '0'));
  }
  return s;
}

QString GroupThousands(const QString& digits, QChar sep) {
  // A null separator turns grouping off.
  if (sep.isNull()) return digits;
  QString out;
  const int n = digits.size();
  for (int i = 0; i < n; ++i) {
    // A separator goes before each digit that starts a group of three counted from the right:
    // "1234567" with '.' gives "1.234.567".
    if (i > 0 && (n - i) % 3 == 0) out.append(sep);
    out.append(digits[i]);
  }
  return out;
}

QString ExponentText(int exponent, bool alwaysSign, int minDigits) {
  // minDigits pads with zeros after the sign: -5 with 2 digits gives "-05".
  QString digits = QString::number(std::abs(exponent));
  while (digits.size() < minDigits) digits.prepend(QLatin1Char('0'));
  if (exponent < 0) return QLatin1Char('-') + digits;
  return alwaysSign ? QLatin1Char('+') + digits : digits;
}

QString FixedText(const TFloatDecimal& rounded, int decimals, bool group, const TFormatSettings& fs) {
  QString s = IntegerDigits(rounded);
  if (group) s = GroupThousands(s, fs.ThousandSeparator);
  // The fraction always has exactly `decimals` digits, padded with zeros.
  if (decimals > 0) s += fs.DecimalSeparator + FractionDigits(rounded, decimals);
  // The sign comes from the rounded value, so a negative number that rounds to zero prints with no
  // '-'.
  if (rounded.Negative) s.prepend(QLatin1Char('-'));
  return s;
}

QString GeneralText(double value, int precision, int digits, const TFormatSettings& fs) {
  const TFloatDecimal d = FloatToDecimal(value, precision);
  if (d.Digits.empty()) return QStringLiteral("0");
  QString s;
  // Exponent counts the integer digits, so scientific form is used when these exceed precision or
  // the value is below 0.0001. For example, 0.0001 (Exponent -3) prints "0,0001", but 0.00001
  // (Exponent -4) prints "1E-5".
  if (d.Exponent > precision || d.Exponent < -3) {
    s.append(QLatin1Char(d.Digits[0]));
    if (d.Digits.size() > 1) {
      s.append(fs.DecimalSeparator);
      s.append(QString::fromLatin1(d.Digits.data() + 1, static_cast<int>(d.Digits.size()) - 1));
    }
    // The printed exponent is one less than Exponent because one digit stands before the point,
    // and a positive exponent gets no '+'.
    s += QLatin1Char('E') + ExponentText(d.Exponent - 1, false, std::clamp(digits, 0, 4));
  } else {
    s = IntegerDigits(d);
    // Only significant digits follow the point, so the general form has no trailing zeros: 2.5
    // gives "2,5" and 3 gives "3".
    const int fraction = static_cast<int>(d.Digits.size()) - d.Exponent;
    if (fraction > 0) s += fs.DecimalSeparator + FractionDigits(d, fraction);
  }
  if (d.Negative) s.prepend(QLatin1Char('-'));
  return s;
}

// This always shows precision significant digits, padded with zeros, and a signed exponent:
// 1234.56 at precision 4 with digits 2 gives "1,235E+03" under the Greek settings.
QString ExponentFormText(double value, int precision, int digits, const TFormatSettings& fs) {
  precision = std::clamp(precision, 1, 17);
  TFloatDecimal d = FloatToDecimal(value, precision);
  // Zero gets exponent 0, so it prints as "0,000E+00" at precision 4 with digits 2.
  const int exponent = d.Digits.empty() ? 0 : d.Exponent - 1;
  QString s;
  s.append(QLatin1Char(d.Digits.empty() ? '0' : d.Digits[0]));
  if (precision > 1) {
    s.append(fs.DecimalSeparator);
    for (int i = 1; i < precision; ++i)
      s.append(QLatin1Char(i < static_cast<int>(d.Digits.size()) ? d.Digits[i] : '0'));
  }
  s += QLatin1Char('E') + ExponentText(exponent, true, std::clamp(digits, 0, 4));
  if (d.Negative) s.prepend(QLatin1Char('-'));
  return s;
}

}  // namespace

QString FloatToStr(double value, const TFormatSettings& fs) {
  // Using 15 significant digits hides binary noise past the 15th: 0.1 + 0.2 prints as "0,3".
  return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, fs);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& fs) {
  if (!std::isfinite(value)) return SpecialText(value);
  precision = std::clamp(precision, 1, 17);
  switch (format) {
    case TFloatFormat::ffGeneral:
      return GeneralText(value, precision, digits, fs);
    case TFloatFormat::ffExponent:
      return ExponentFormText(value, precision, digits, fs);
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      // For these forms, digits means the number of fraction places, at most 18.
      digits = std::clamp(digits, 0, 18);
      // At most 15 significant digits are taken. A value whose integer part needs more than
      // precision digits falls back to the general form: 1e20 in ffFixed at precision 15 has
      // Exponent 21, so it prints "1E20".
      const TFloatDecimal d = FloatToDecimal(value, std::min(precision, 15));
      if (d.Exponent > precision) return GeneralText(value, precision, 0, fs);
      const TFloatDecimal r = RoundDecimal(d, digits);
      if (format == TFloatFormat::ffFixed) return FixedText(r, digits, false, fs);
      if (format == TFloatFormat::ffNumber) return FixedText(r, digits, true, fs);
      // The grouped digits are built unsigned, and '-' goes before the whole text, symbol
      // included: -1234.5 with 2 digits gives "-1.234,50 €" under the Greek settings.
      TFloatDecimal positive = r;
      positive.Negative = false;
      QString s = FixedText(positive, digits, true, fs);
      if (!fs.CurrencyString.isEmpty()) s += QLatin1Char(' ') + fs.CurrencyString;
      return r.Negative ? QLatin1Char('-') + s : s;
    }
  }
  return QString();
}

// ---------------------------------------------------------------------------
// Pattern formats

namespace {

// Prefix and Suffix hold the literal text before and after the placeholders. MinInt counts the
// integer placeholders from the first '0' on. MinFrac and MaxFrac are the fraction digits always
// shown and the most shown. ExpDigits is the minimum exponent width.
struct TFloatPattern {
  QString Prefix, Suffix;
  bool HasDigits = false;
  int MinInt = 0;
  int MinFrac = 0, MaxFrac = 0;
  bool Group = false;
  bool Scientific = false;
  bool ExpAlwaysSign = false;
  int ExpDigits = 0;
  QString ExpChar;
};

// Splits at each ';' outside quotes, keeping the quotes for ParsePattern to strip. The result
// always holds at least one section.
QStringList SplitSections(const QString& format) {
  QStringList sections;
  QString cur;
  QChar quote;
  for (QChar c : format) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      cur += c;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
      cur += c;
    } else if (c == QLatin1Char(';')) {
      sections << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  sections << cur;
  return sections;
}

TFloatPattern ParsePattern(const QString& section) {
  TFloatPattern p;
  bool inFraction = false, seenFirstZero = false;
  // Only the placeholders from the first '0' on count toward MinInt, so "#,##0.00" gives MinInt 1,
  // MinFrac 2 and MaxFrac 2, with grouping on.
  int intPlaceholdersFromZero = 0;
  for (int i = 0; i < section.size(); ++i) {
    const QChar c = section[i];
    // Quoted text joins the prefix until a placeholder has been seen, and the suffix after that;
    // an unclosed quote takes the rest of the section.
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const int end = section.indexOf(c, i + 1);
      const QString lit = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
      (p.HasDigits ? p.Suffix : p.Prefix) += lit;
      i = end < 0 ? section.size() : end;
      continue;
    }
    if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      p.HasDigits = true;
      if (inFraction) {
        ++p.MaxFrac;
        // MinFrac becomes the position of the last '0' in the fraction: ".0##" gives MinFrac 1 and
        // MaxFrac 3.
        if (c == QLatin1Char('0')) p.MinFrac = p.MaxFrac;
      } else {
        if (c == QLatin1Char('0')) seenFirstZero = true;
        if (seenFirstZero) ++intPlaceholdersFromZero;
      }
      continue;
    }
    // A second '.', or a '.' after an exponent, falls through to literal text.
    if (c == QLatin1Char('.') && !inFraction && !p.Scientific) {
      inFraction = true;
      p.HasDigits = true;
      continue;
    }
    if (c == QLatin1Char(',')) {  // a comma anywhere asks for grouping
      p.Group = true;
      continue;
    }
    // 'E' or 'e' starts an exponent only after a placeholder and before a sign. The '0's after the
    // sign set the minimum exponent width, and the final --i undoes the loop's own step.
    if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && p.HasDigits && i + 1 < section.size() &&
        (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
      p.Scientific = true;
      p.ExpChar = c;
      p.ExpAlwaysSign = section[i + 1] == QLatin1Char('+');
      i += 2;
      while (i < section.size() && section[i] == QLatin1Char('0')) {
        ++p.ExpDigits;
        ++i;
      }
      --i;
      continue;
    }
    // Any other character is literal text.
    if (p.HasDigits) {
      p.Suffix += c;
    } else {
      p.Prefix += c;
    }
  }
  p.MinInt = intPlaceholdersFromZero;
  return p;
}

// magnitude is never negative here, because FormatFloat supplies the sign; a section with no
// placeholders gives only its literal text.
QString ApplyPattern(const TFloatPattern& p, double magnitude, const TFormatSettings& fs) {
  if (!p.HasDigits) return p.Prefix + p.Suffix;
  QString number;
  if (p.Scientific) {
    const TFloatDecimal d = FloatToDecimal(magnitude, 15);
    // The mantissa keeps MinInt integer digits (at least one), and the exponent drops by the same
    // count. For example, 12345 with "00.0E+0" becomes 12.345 with exponent 3, and prints
    // "12,3E+3".
    const int intDigits = std::max(1, p.MinInt);
    int exponent = d.Digits.empty() ? 0 : d.Exponent - intDigits;
    TFloatDecimal m = d;
    m.Exponent = d.Digits.empty() ? 0 : intDigits;
    TFloatDecimal r = RoundDecimal(m, p.MaxFrac);
    // The carry is undone by keeping MinInt integer digits and raising the exponent, so 9.99 with
    // "0.0E+0" prints "1,0E+1".
    if (r.Exponent > intDigits) {  // 9.99 rounded up to 10.0
      r.Exponent = intDigits;
      ++exponent;
    }
    QString intPart = IntegerDigits(r);
    // Trailing zeros are dropped down to MinFrac digits.
    QString frac = FractionDigits(r, p.MaxFrac);
    while (frac.size() > p.MinFrac && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    number = intPart;
    if (!frac.isEmpty()) number += fs.DecimalSeparator + frac;
    number += p.ExpChar + ExponentText(exponent, p.ExpAlwaysSign, p.ExpDigits);
  } else {
    const TFloatDecimal r = RoundDecimal(FloatToDecimal(magnitude, 15), p.MaxFrac);
    // Values below 1 get integer digits only from '0' placeholders: 0.5 with "#.##" gives ",5",
    // and with "0.##" gives "0,5".
    QString intPart = r.Exponent > 0 ? IntegerDigits(r) : QString();
    while (intPart.size() < p.MinInt) intPart.prepend(QLatin1Char('0'));
    if (p.Group) intPart = GroupThousands(intPart, fs.ThousandSeparator);
    QString frac = FractionDigits(r, p.MaxFrac);
    while (frac.size() > p.MinFrac && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    number = intPart;
    if (!frac.isEmpty()) number += fs.DecimalSeparator + frac;
    // When nothing is shown, as for 0 with "#.##", at least "0" appears.
    if (number.isEmpty()) number = QStringLiteral("0");
  }
  return p.Prefix + number + p.Suffix;
}

bool RoundsToZero(const TFloatPattern& p, double value) {
  // A scientific section shows leading digits at any size, so only an exact zero counts as zero.
  if (p.Scientific) return value == 0;
  // Otherwise the value is zero when nothing is left after rounding to the section's MaxFrac
  // places: 0.004 with "0.00" counts as zero.
  return RoundDecimal(FloatToDecimal(value, 15), p.MaxFrac).Digits.empty();
}

}  // namespace

QString FormatFloat(const QString& format, double value, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return SpecialText(value);
  // An empty format falls back to the general 15-digit form.
  if (format.isEmpty()) return FloatToStr(value, fs);
  const QStringList sections = SplitSections(format);
  const TFloatPattern positive = ParsePattern(sections[0]);
  // A non-empty third section is used for values that round to zero under the first section, and
  // it is chosen before the sign: -0.001 with "0.00;(0.00);-" gives "-".
  if (sections.size() > 2 && !sections[2].isEmpty() && RoundsToZero(positive, value))
    return ApplyPattern(ParsePattern(sections[2]), 0, fs);
  // The negative section gets the magnitude and supplies its own sign text; no '-' is added.
  if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
    return ApplyPattern(ParsePattern(sections[1]), -value, fs);
  QString s = ApplyPattern(positive, std::fabs(value), fs);
  // With no negative section, '-' is added unless the value rounds to zero, so -0.001 with "0.00"
  // prints "0,00".
  if (value < 0 && !RoundsToZero(positive, value)) s.prepend(QLatin1Char('-'));
  return s;
}

// ---------------------------------------------------------------------------
// Reading numbers

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs) {
  // Builds ASCII text for from_chars: the settings' decimal separator becomes '.', and a '+' is
  // dropped. Any other character, such as a thousands separator or an inner space, makes the text
  // invalid.
  const QString t = text.trimmed();
  std::string s;
  s.reserve(t.size());
  bool digit = false, point = false, exponent = false, expDigit = false, expNegative = false;
  for (int i = 0; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      (exponent ? expDigit : digit) = true;
      s.push_back(c.toLatin1());
    } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) &&
               (i == 0 || (exponent && (t[i - 1] == QLatin1Char('e') || t[i - 1] == QLatin1Char('E'))))) {
      // A sign is accepted only as the first character or right after the exponent letter.
      if (c == QLatin1Char('-')) {
        s.push_back('-');
        if (exponent) expNegative = true;
      }
    } else if (c == fs.DecimalSeparator && !point && !exponent) {
      point = true;
      s.push_back('.');
    } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digit && !exponent) {
      // An exponent letter needs a mantissa digit before it, so "E5" fails; a leading separator
      // with no digit before it, as in ",5", is read.
      exponent = true;
      s.push_back('e');
    } else {
      return false;
    }
  }
  // "1e" and "1e+" fail here, since the exponent letter has no digit after it.
  if (!digit || (exponent && !expDigit)) return false;
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ptr != s.data() + s.size()) return false;
  // An out-of-range exponent fails when it is positive and reads as zero when it is negative:
  // "1e400" fails, and "1e-400" gives 0.
  if (res.ec == std::errc::result_out_of_range) {
    if (!expNegative) return false;
    v = 0;  // underflow reads as zero
  } else if (res.ec != std::errc()) {
    return false;
  }
  // value is written only here, so every failed path leaves it unchanged.
  value = v;
  return true;
}

double StrToFloat(const QString& text, const TFormatSettings& fs) {
  double v = 0;
  if (!TryStrToFloat(text, v, fs))
    throw EConvertError(QStringLiteral("Το '%s' δεν είναι έγκυρος αριθμός"), {text});
  return v;
}

double StrToFloatDef(const QString& text, double def, const TFormatSettings& fs) {
  double v = 0;
  return TryStrToFloat(text, v, fs) ? v : def;
}

// A sign, and an 'E' or 'e' when fractions are allowed, may join the text only if that same
// character is not in it yet. Digits must be ASCII, and the decimal separator is allowed only with
// fractions.
bool NumberCharAllowed(QChar c, bool fraction, const QString& text, const TFormatSettings& fs) {
  const bool once = c == QLatin1Char('+') || c == QLatin1Char('-') ||
                    (fraction && (c == QLatin1Char('E') || c == QLatin1Char('e')));
  if (once) return !text.contains(c);
  return (c.isDigit() && c.unicode() < 128) || (fraction && c == fs.DecimalSeparator);
}

QString IntToStr(qint64 value) { return QString::number(value); }

QString IntToHex(qint64 value, int digits) {
  // A negative value prints as its 64-bit two's complement: -1 gives sixteen 'F's. digits sets a
  // minimum width and never cuts.
  QString s = QString::number(static_cast<quint64>(value), 16).toUpper();
  while (s.size() < digits) s.prepend(QLatin1Char('0'));
  return s;
}

bool TryStrToInt64(const QString& text, qint64& value) {
  QString t = text.trimmed();
  bool negative = false;
  // One sign comes first, then an optional '$' or "0x" prefix, so "-$FF" and "+0x1a" are read but
  // "$-1" is not.
  if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
    negative = t[0] == QLatin1Char('-');
    t.remove(0, 1);
  }
  int base = 10;
  if (t.startsWith(QLatin1Char('$'))) {
    base = 16;
    t.remove(0, 1);
  } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    t.remove(0, 2);
  }
  // A sign or prefix with no digits after it fails.
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (!(c.isDigit() && c.unicode() < 128) &&
        !(base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))
      return false;
  bool ok = false;
  if (base == 16) {
    // Up to 16 hex digits are read as unsigned, so "$FFFFFFFFFFFFFFFF" gives -1.
    const quint64 u = t.toULongLong(&ok, 16);
    if (!ok) return false;
    // Negated as the bit pattern, so "-$8000000000000000" is the smallest value.
    value = static_cast<qint64>(negative ? 0 - u : u);
    return true;
  }
  // The sign is put back and toLongLong reads the text, so out-of-range decimal text fails instead
  // of wrapping.
  const qint64 v = (negative ? QLatin1Char('-') + t : t).toLongLong(&ok, 10);
  if (!ok) return false;
  value = v;
  return true;
}

bool TryStrToInt(const QString& text, int& value) {
  qint64 v = 0;
  if (!TryStrToInt64(text, v)) return false;
  // Hex text within 32 bits is taken as an int bit pattern, so "$FFFFFFFF" gives -1. Both
  // "$100000000" and the decimal "4294967295" fail the range check.
  const bool hex = text.contains(QLatin1Char('$')) || text.contains(QLatin1String("0x"), Qt::CaseInsensitive);
  if (hex && v >= 0 && v <= 0xFFFFFFFFLL) v = static_cast<qint32>(static_cast<quint32>(v));
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(const QString& text) {
  int v = 0;
  if (!TryStrToInt(text, v)) throw EConvertError(QStringLiteral("Το '%s' δεν είναι έγκυρος ακέραιος αριθμός"), {text});
  return v;
}

qint64 StrToInt64(const QString& text) {
  qint64 v = 0;
  if (!TryStrToInt64(text, v)) throw EConvertError(QStringLiteral("Το '%s' δεν είναι έγκυρος ακέραιος αριθμός"), {text});
  return v;
}

int StrToIntDef(const QString& text, int def) {
  int v = 0;
  return TryStrToInt(text, v) ? v : def;
}

// ---------------------------------------------------------------------------
// Dates

namespace {

QString Pad(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); }

// Returns the length of the run of the same letter at i, in any case.
int CountRun(const QString& f, int i, QChar lower) {
  int n = 0;
  while (i + n < f.size() && f[i + n].toLower() == lower) ++n;
  return n;
}

void AppendDateTime(QString& out, const QString& f, const QDateTime& v, const TFormatSettings& fs, int depth);

void AppendDateTimeFormat(QString& out, const QString& f, const QDateTime& v, const TFormatSettings& fs,
                          int depth) {
  // A settings format that names itself, such as "c" inside ShortDateFormat, nests at most three
  // levels and then adds nothing, so the expansion ends.
  if (depth < 3) AppendDateTime(out, f, v, fs, depth + 1);
}

void AppendDateTime(QString& out, const QString& f, const QDateTime& v, const TFormatSettings& fs, int depth) {
  const QDate d = v.date();
  const QTime t = v.time();
  bool lastWasHour = false;
  for (int i = 0; i < f.size();) {
    const QChar c = f[i];
    const QChar lc = c.toLower();
    // Quoted text is copied as it is, and an unclosed quote takes the rest of the format.
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const int end = f.indexOf(c, i + 1);
      out += f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
      i = end < 0 ? f.size() : end + 1;
      continue;
    }
    if (lc == QLatin1Char('a')) {
      // "am/pm" and "a/p" give English letters in the case of the format's first letter. "ampm"
      // uses the settings' strings. An 'a' that matches none of these is copied as a literal.
      if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
        const bool up = f[i].isUpper();
        out += QLatin1String(t.hour() < 12 ? (up ? "AM" : "am") : (up ? "PM" : "pm"));
        i += 5;
        continue;
      }
      if (f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
        const bool up = f[i].isUpper();
        out += QLatin1Char(t.hour() < 12 ? (up ? 'A' : 'a') : (up ? 'P' : 'p'));
        i += 3;
        continue;
      }
      if (f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
        out += t.hour() < 12 ? fs.TimeAMString : fs.TimePMString;
        i += 4;
        continue;
      }
    }
    const int run = CountRun(f, i, lc);
    if (lc == QLatin1Char('d')) {
      switch (run) {
        case 1: out += QString::number(d.day()); break;
        case 2: out += Pad(d.day(), 2); break;
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so % 7 puts Sunday at index 0.
        case 3: out += fs.ShortDayNames.value(d.dayOfWeek() % 7); break;
        case 4: out += fs.LongDayNames.value(d.dayOfWeek() % 7); break;
        // "ddddd" gives the short date format, and six or more d's give the long one.
        case 5: AppendDateTimeFormat(out, fs.ShortDateFormat, v, fs, depth); break;
        default: AppendDateTimeFormat(out, fs.LongDateFormat, v, fs, depth); break;
      }
      // Letters past the sixth start a new code, so "dddddddd" gives the long date and then "dd".
      i += std::min(run, 6);
      lastWasHour = false;
      continue;
    }
    if (lc == QLatin1Char('m')) {
      const int n = std::min(run, 4);
      // 'm' or 'mm' after an hour code gives minutes, otherwise the month. Only date codes clear
      // lastWasHour, so "hh:mm" gives minutes across the ':'.
      if (lastWasHour && n <= 2) {
        out += n == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2);
      } else {
        switch (n) {
          case 1: out += QString::number(d.month()); break;
          case 2: out += Pad(d.month(), 2); break;
          case 3: out += fs.ShortMonthNames.value(d.month() - 1); break;
          // A run of four or more gives the long month name, but each code uses only four letters.
          default: out += fs.LongMonthNames.value(d.month() - 1); break;
        }
      }
      i += n;
      lastWasHour = false;
      continue;
    }
    if (lc == QLatin1Char('y')) {
      // One or two y's give two digits, and three or more give four; the whole run is used.
      out += run <= 2 ? Pad(d.year() % 100, 2) : Pad(d.year(), 4);
      i += run;
      lastWasHour = false;
      continue;
    }
    if (lc == QLatin1Char('h')) {
      const int n = std::min(run, 2);
      int hour = t.hour();
      // A 12-hour clock when an am/pm marker follows.
      const QString rest = f.mid(i).toLower();
      // The marker may appear anywhere after the hour, and hour 0 shows as 12: 00:30 with "h:nn
      // am/pm" gives "12:30 am".
      if (rest.contains(QLatin1String("am/pm")) || rest.contains(QLatin1String("a/p")) ||
          rest.contains(QLatin1String("ampm"))) {
        hour %= 12;
        if (hour == 0) hour = 12;
      }
      out += n == 1 ? QString::number(hour) : Pad(hour, 2);
      i += n;
      lastWasHour = true;
      continue;
    }
    if (lc == QLatin1Char('n')) {
      const int n = std::min(run, 2);
      out += n == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2);
      i += n;
      continue;
    }
    if (lc == QLatin1Char('s')) {
      const int n = std::min(run, 2);
      out += n == 1 ? QString::number(t.second()) : Pad(t.second(), 2);
      i += n;
      continue;
    }
    if (lc == QLatin1Char('z')) {
      // Three or more z's give three padded digits. Shorter runs use one letter at a time, each
      // giving the bare milliseconds.
      const int n = run >= 3 ? 3 : 1;
      out += n == 1 ? QString::number(t.msec()) : Pad(t.msec(), 3);
      i += n;
      continue;
    }
    if (lc == QLatin1Char('t')) {
      const int n = std::min(run, 2);
      AppendDateTimeFormat(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, v, fs, depth);
      i += n;
      continue;
    }
    if (lc == QLatin1Char('c')) {
      AppendDateTimeFormat(out, fs.ShortDateFormat, v, fs, depth);
      // 'c' gives the short date, plus the long time only when the time is not midnight.
      if (t != QTime(0, 0)) {
        out += QLatin1Char(' ');
        AppendDateTimeFormat(out, fs.LongTimeFormat, v, fs, depth);
      }
      ++i;
      continue;
    }
    // '/' and ':' stand for the settings' separators, and every other character is copied.
    if (c == QLatin1Char('/')) {
      out += fs.DateSeparator;
    } else if (c == QLatin1Char(':')) {
      out += fs.TimeSeparator;
    } else {
      out += c;
    }
    ++i;
  }
}

// Reads the unsigned numbers of a date or time text split at `separator`.
bool ScanNumbers(const QString& text, QChar separator, QList<int>& numbers, QList<int>& lengths) {
  // Each part must be 1 to 4 ASCII digits. lengths keeps the digit counts so that a two-digit year
  // can be told apart.
  const QStringList parts = text.split(separator);
  for (QString part : parts) {
    part = part.trimmed();
    if (part.isEmpty() || part.size() > 4) return false;
    for (QChar c : part)
      if (!(c.isDigit() && c.unicode() < 128)) return false;
    numbers << part.toInt();
    lengths << part.size();
  }
  return true;
}

}  // namespace

QString FormatDateTime(const QString& format, const QDateTime& value, const TFormatSettings& fs) {
  QString out;
  // An empty format is treated as "c".
  AppendDateTime(out, format.isEmpty() ? QStringLiteral("c") : format, value, fs, 0);
  return out;
}

QString DateToStr(const QDate& value, const TFormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, QDateTime(value, QTime(0, 0)), fs);
}

QString TimeToStr(const QTime& value, const TFormatSettings& fs) {
  // A time alone is placed on the serial base day.
  return FormatDateTime(fs.LongTimeFormat, QDateTime(QDate(1899, 12, 30), value), fs);
}

QString DateTimeToStr(const QDateTime& value, const TFormatSettings& fs) {
  return FormatDateTime(QStringLiteral("c"), value, fs);
}

bool TryStrToDate(const QString& text, QDate& value, const TFormatSettings& fs) {
  QList<int> n, len;
  if (!ScanNumbers(text.trimmed(), fs.DateSeparator, n, len)) return false;
  // Two numbers give a day and month in the current year, and three include the year.
  if (n.size() < 2 || n.size() > 3) return false;
  // The order of day, month and year follows the short date format.
  QString order;
  // The order comes from the first d, m and y of the short date format: "dd/mm/yyyy" gives "dmy",
  // and a format lacking one of them falls back to "dmy".
  for (QChar c : fs.ShortDateFormat.toLower())
    if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
      order += c;
  if (order.size() != 3) order = QStringLiteral("dmy");
  int y = QDate::currentDate().year(), m = 0, d = 0, yearLength = 4;
  if (n.size() == 3) {
    for (int i = 0; i < 3; ++i) {
      if (order[i] == QLatin1Char('d')) d = n[i];
      if (order[i] == QLatin1Char('m')) m = n[i];
      if (order[i] == QLatin1Char('y')) {
        y = n[i];
        yearLength = len[i];
      }
    }
  } else {
    const QString dm = QString(order).remove(QLatin1Char('y'));
    d = dm[0] == QLatin1Char('d') ? n[0] : n[1];
    m = dm[0] == QLatin1Char('m') ? n[0] : n[1];
  }
  // A year of one or two digits is placed in the hundred years that start
  // TwoDigitYearCenturyWindow years back. For example, if the current year is 2025 with window 50,
  // the base is 1975, so "80" reads as 1980 and "30" as 2030.
  if (yearLength <= 2) {
    const int current = QDate::currentDate().year();
    if (fs.TwoDigitYearCenturyWindow > 0) {
      const int base = current - fs.TwoDigitYearCenturyWindow;
      y += base / 100 * 100;
      if (y < base) y += 100;
    } else {
      y += current / 100 * 100;
    }
  }
  // This also refuses days the calendar lacks, such as 31/02, and year 0.
  if (y < 1 || y > 9999 || !QDate::isValid(y, m, d)) return false;
  value = QDate(y, m, d);
  return true;
}

bool TryStrToTime(const QString& text, QTime& value, const TFormatSettings& fs) {
  QString t = text.trimmed();
  int ampm = 0;  // 1 am, 2 pm
  const auto stripSuffix = [&](const QString& am, const QString& pm) {
    // The English am/pm are tried before the settings' strings, in any case. With a suffix, the
    // hour must then be from 1 to 12.
    if (!am.isEmpty() && t.endsWith(am, Qt::CaseInsensitive)) {
      ampm = 1;
      t.chop(am.size());
    } else if (!pm.isEmpty() && t.endsWith(pm, Qt::CaseInsensitive)) {
      ampm = 2;
      t.chop(pm.size());
    }
  };
  stripSuffix(QStringLiteral("am"), QStringLiteral("pm"));
  if (ampm == 0) stripSuffix(fs.TimeAMString, fs.TimePMString);
  t = t.trimmed();
  int msec = 0;
  // Milliseconds follow a '.' and are read as an integer up to 999, so "12:30:15.5" gives 5 ms.
  const int dot = t.indexOf(QLatin1Char('.'));
  if (dot >= 0) {
    bool ok = false;
    msec = t.mid(dot + 1).toInt(&ok);
    if (!ok || msec > 999) return false;
    t.truncate(dot);
  }
  QList<int> n, len;
  if (!ScanNumbers(t, fs.TimeSeparator, n, len) || n.size() < 2 || n.size() > 3) return false;
  int h = n[0];
  if (ampm) {
    if (h < 1 || h > 12) return false;
    // 12 am becomes hour 0, and 12 pm stays 12.
    h = h % 12 + (ampm == 2 ? 12 : 0);
  }
  // Seconds are 0 when only hours and minutes are given.
  const int s = n.size() > 2 ? n[2] : 0;
  if (!QTime::isValid(h, n[1], s, msec)) return false;
  value = QTime(h, n[1], s, msec);
  return true;
}

bool TryStrToDateTime(const QString& text, QDateTime& value, const TFormatSettings& fs) {
  const QString t = text.trimmed();
  // The first space divides the date from the time. Text with no space is tried as a date, then as
  // a time on the serial base day.
  const int space = t.indexOf(QLatin1Char(' '));
  QDate d;
  if (space < 0) {
    if (TryStrToDate(t, d, fs)) {
      value = QDateTime(d, QTime(0, 0));
      return true;
    }
    QTime tm;
    if (!TryStrToTime(t, tm, fs)) return false;
    value = QDateTime(QDate(1899, 12, 30), tm);
    return true;
  }
  QTime tm;
  if (!TryStrToDate(t.left(space), d, fs) || !TryStrToTime(t.mid(space + 1), tm, fs)) return false;
  value = QDateTime(d, tm);
  return true;
}

QDate StrToDate(const QString& text, const TFormatSettings& fs) {
  QDate d;
  if (!TryStrToDate(text, d, fs)) throw EConvertError(QStringLiteral("Το '%s' δεν είναι έγκυρη ημερομηνία"), {text});
  return d;
}

QTime StrToTime(const QString& text, const TFormatSettings& fs) {
  QTime t;
  if (!TryStrToTime(text, t, fs)) throw EConvertError(QStringLiteral("Το '%s' δεν είναι έγκυρη ώρα"), {text});
  return t;
}

QDateTime StrToDateTime(const QString& text, const TFormatSettings& fs) {
  QDateTime v;
  if (!TryStrToDateTime(text, v, fs))
    throw EConvertError(QStringLiteral("Το '%s' δεν είναι έγκυρη ημερομηνία και ώρα"), {text});
  return v;
}

// Serial day 0: whole days count from here, and the fraction is the time of day.
static const QDate kSerialBase(1899, 12, 30);

double DateTimeToSerial(const QDateTime& value) {
  const double days = static_cast<double>(kSerialBase.daysTo(value.date()));
  // Before the base the fraction is subtracted, so 1899-12-29 at 06:00 is -1.25, not -0.75.
  const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
  // The old serial counts the fraction away from zero for dates before the base.
  return days >= 0 ? days + fraction : days - fraction;
}

QDateTime SerialToDateTime(double serial) {
  // A damaged or hostile number gives no day rather than a made-up one.
  const auto refuse = [serial] {
    throw EConvertError(QStringLiteral("Το '%g' δεν είναι έγκυρη ημερομηνία και ώρα"), {serial});
  };
  // Written as !(x < 1e15) so that NaN is refused too.
  if (!(std::fabs(serial) < 1e15)) refuse();
  const double whole = std::trunc(serial);
  // The fraction is read as a positive part of a day whatever the sign, mirroring
  // DateTimeToSerial: -1.25 gives day -1 at 06:00.
  const double fraction = std::fabs(serial - whole);
  qint64 ms = std::llround(fraction * 86400000.0);
  qint64 days = static_cast<qint64>(whole);
  // Rounding to the millisecond can reach a whole day, which is carried into the day count away
  // from zero.
  if (ms >= 86400000) {
    ms -= 86400000;
    days += serial < 0 ? -1 : 1;
  }
  const QDate date = kSerialBase.addDays(days);
  // addDays beyond QDate's range gives an invalid date, which is refused.
  if (!date.isValid()) refuse();
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}
