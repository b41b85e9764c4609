/*
 * Expands a format string whose directives have the shape '%' [index ':'] ['-'] [width] ['.'
 * precision] type, with type one of d, u, x, s, e, f, g, n, m in either case. TFormatter walks the
 * format once and copies the literal text. Each directive goes to Directive, which reads its parts
 * through Number and then calls Convert to take an argument, check its type and render it.
 * ArgIndex is the shared cursor into the arguments: each conversion and each '*' advance it, and
 * an index sets it. A malformed directive, a missing argument or a wrong argument type throws
 * EConvertError naming the format.
 */
#include "platform/core/format.h"

#include "platform/core/exceptions.h"
#include "platform/core/numtext.h"

namespace {

bool IsIntegerVariant(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

bool IsFloatVariant(const QVariant& v) {
  // Integer arguments count as floats, so "%f" accepts an int.
  return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || IsIntegerVariant(v);
}

bool IsTextVariant(const QVariant& v) {
  return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar ||
         v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::Char;
}

bool Is64Bit(const QVariant& v) {
  return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::ULongLong;
}

class TFormatter {
 public:
  TFormatter(const QString& format, const QVariantList& args, const TFormatSettings& fs)
      : F(format), Args(args), FS(fs) {}

  QString Run() {
    QString out;
    out.reserve(F.size() + 16);
    int i = 0;
    while (i < F.size()) {
      const int pct = F.indexOf(QLatin1Char('%'), i);
      if (pct < 0) {
        out += QStringView(F).mid(i);
        break;
      }
      out += QStringView(F).mid(i, pct - i);
      i = pct + 1;
      // A '%' at the very end is an error, and "%%" gives one '%' without taking an argument.
      if (i >= F.size()) Invalid();
      if (F[i] == QLatin1Char('%')) {
        out += QLatin1Char('%');
        ++i;
        continue;
      }
      out += Directive(i);
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() const {
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(F));
  }

  const QVariant& NextArg() {
    if (ArgIndex >= Args.size())
      throw EConvertError(QStringLiteral("No argument for format '%1'").arg(F));
    return Args[ArgIndex++];
  }

  // Widths and precisions beyond this are refused, written or taken with '*'.
  static constexpr int kMaxNumber = 100000;

  // A number of the directive, or '*' taking it from the arguments; -1 when absent.
  int Number(int& i) {
    // A '*' takes an integer argument, advancing ArgIndex before the directive's own value is
    // taken; a value beyond ±100000 is refused.
    if (i < F.size() && F[i] == QLatin1Char('*')) {
      ++i;
      const QVariant& v = NextArg();
      if (!IsIntegerVariant(v)) Invalid();
      const double n = v.toDouble();  // exact for every value allowed
      if (!(n >= -kMaxNumber && n <= kMaxNumber)) Invalid();
      return static_cast<int>(n);
    }
    int n = -1;
    // Only ASCII digits are read, because isDigit also accepts digits of other scripts. The check
    // after each digit keeps n from overflowing.
    while (i < F.size() && F[i].isDigit() && F[i].unicode() < 128) {
      n = (n < 0 ? 0 : n * 10) + F[i].digitValue();
      if (n > kMaxNumber) Invalid();
      ++i;
    }
    return n;
  }

  QString Directive(int& i) {
    bool left = false;
    int width = Number(i);
    // This is an index: "%2:s" sets the argument cursor to 2, and later conversions go on from
    // there, while "%:s" means index 0. The number read was not a width, so the width is read
    // again after '-'.
    if (i < F.size() && F[i] == QLatin1Char(':')) {
      if (width < 0) width = 0;
      ArgIndex = width;
      width = -1;
      ++i;
    }
    if (i < F.size() && F[i] == QLatin1Char('-')) {
      left = true;
      ++i;
    }
    if (width < 0) width = Number(i);
    int precision = -1;
    if (i < F.size() && F[i] == QLatin1Char('.')) {
      ++i;
      precision = Number(i);
      // A '.' with no number means 0, so "%.s" gives an empty string.
      if (precision < 0) precision = 0;
    }
    if (i >= F.size()) Invalid();
    const QChar type = F[i++].toLower();
    QString s = Convert(type.toLatin1(), precision);
    // Width pads with spaces and never truncates: "%5d" with 42 gives "   42", and "%-5d" gives
    // "42   ".
    if (width > s.size()) s = left ? s.leftJustified(width) : s.rightJustified(width);
    return s;
  }

  QString Convert(char type, int precision) {
    switch (type) {
      case 'd':
      case 'u': {
        const QVariant& v = NextArg();
        if (!IsIntegerVariant(v)) Invalid();
        qint64 n = v.toLongLong();
        // A negative 32-bit value under 'u' is reread as unsigned, so -1 as Int prints 4294967295.
        // A negative 64-bit value goes to the next line instead and prints 18446744073709551615.
        if (type == 'u' && n < 0 && !Is64Bit(v)) n = static_cast<quint32>(static_cast<qint32>(n));
        QString digits = QString::number(n < 0 ? -static_cast<quint64>(n) : static_cast<quint64>(n));
        if (type == 'u' && n < 0) digits = QString::number(static_cast<quint64>(n));
        // Precision is a minimum number of digits: "%.4d" with -7 gives "-0007".
        if (precision > digits.size()) digits = digits.rightJustified(precision, QLatin1Char('0'));
        return (n < 0 && type == 'd') ? QLatin1Char('-') + digits : digits;
      }
      case 'x': {
        const QVariant& v = NextArg();
        if (!IsIntegerVariant(v)) Invalid();
        const qint64 n = v.toLongLong();
        // Uses the same 32/64-bit rule as 'u': -1 as Int gives FFFFFFFF, and the digits are upper
        // case.
        const quint64 u = Is64Bit(v) ? static_cast<quint64>(n) : static_cast<quint32>(static_cast<qint32>(n));
        QString digits = QString::number(u, 16).toUpper();
        if (precision > digits.size()) digits = digits.rightJustified(precision, QLatin1Char('0'));
        return digits;
      }
      case 's': {
        const QVariant& v = NextArg();
        if (!IsTextVariant(v)) Invalid();
        QString s = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
        // Precision cuts the text: "%.3s" with "abcdef" gives "abc".
        if (precision >= 0 && precision < s.size()) s.truncate(precision);
        return s;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        const QVariant& v = NextArg();
        if (!IsFloatVariant(v)) Invalid();
        const double x = v.toDouble();
        // Without a precision the defaults are 15 for 'e' and 'g', 2 for 'f' and 'n', and the
        // settings' CurrencyDecimals for 'm'. A precision for 'g' is raised to at least 1.
        switch (type) {
          case 'e':
            return FloatToStrF(x, TFloatFormat::ffExponent, precision < 0 ? 15 : precision, 3, FS);
          case 'f':
            return FloatToStrF(x, TFloatFormat::ffFixed, 18, precision < 0 ? 2 : precision, FS);
          case 'g':
            return FloatToStrF(x, TFloatFormat::ffGeneral, precision < 0 ? 15 : std::max(precision, 1), 0, FS);
          case 'n':
            return FloatToStrF(x, TFloatFormat::ffNumber, 18, precision < 0 ? 2 : precision, FS);
          default:
            return FloatToStrF(x, TFloatFormat::ffCurrency, 18, precision < 0 ? FS.CurrencyDecimals : precision, FS);
        }
      }
      default:
        // Unknown letters end here, and so do characters outside Latin-1, which toLatin1 turns
        // into 0.
        Invalid();
    }
  }

  const QString& F;
  const QVariantList& Args;
  const TFormatSettings& FS;
  int ArgIndex = 0;
};

}  // namespace

QString Format(const QString& format, const QVariantList& args, const TFormatSettings& fs) {
  return TFormatter(format, args, fs).Run();
}
