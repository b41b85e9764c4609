#pragma once
// Number and date text. Every conversion between numbers or dates and text
// goes through here so that it follows the format settings: floats get at
// most 15 significant digits, fixed decimals round halves away from zero.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <string>

#include "platform/core/formatsettings.h"

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// A float as decimal digits: value = 0.Digits x 10^Exponent; Digits is empty
// for zero and has neither leading nor trailing zeros otherwise.
struct TFloatDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

// The value rounded to `precision` significant digits (1..17).
TFloatDecimal FloatToDecimal(double value, int precision = 15);
// The value rounded to `decimals` places, halves away from zero, after it was
// first taken to 15 significant digits (so 2.675 gives 2.68).
TFloatDecimal RoundDecimal(const TFloatDecimal& d, int decimals);

QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& fs = FormatSettings());
// Pattern formats: 0 # . , E+ E- 'text' "text" and up to three ';' sections.
QString FormatFloat(const QString& format, double value, const TFormatSettings& fs = FormatSettings());

// Reading floats: blanks around the text, a sign, the decimal separator of
// fs and an exponent are accepted; no grouping, no inf or nan.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs = FormatSettings());
double StrToFloat(const QString& text, const TFormatSettings& fs = FormatSettings());  // EConvertError
double StrToFloatDef(const QString& text, double def, const TFormatSettings& fs = FormatSettings());

// Whether a character typed into the number `text` may go in: digits, a
// sign once, and for a fraction the decimal separator of fs and an
// exponent once.
bool NumberCharAllowed(QChar c, bool fraction, const QString& text, const TFormatSettings& fs = FormatSettings());

QString IntToStr(qint64 value);
QString IntToHex(qint64 value, int digits);
// Decimal, or hexadecimal after '$' or "0x"; blanks around the text are ignored.
bool TryStrToInt64(const QString& text, qint64& value);
bool TryStrToInt(const QString& text, int& value);
int StrToInt(const QString& text);        // EConvertError
qint64 StrToInt64(const QString& text);   // EConvertError
int StrToIntDef(const QString& text, int def);

// Date formats: d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn
// s ss z zzz t tt c am/pm a/p ampm / : and quoted text ('...' or "...").
QString FormatDateTime(const QString& format, const QDateTime& value,
                       const TFormatSettings& fs = FormatSettings());
QString DateToStr(const QDate& value, const TFormatSettings& fs = FormatSettings());
QString TimeToStr(const QTime& value, const TFormatSettings& fs = FormatSettings());
QString DateTimeToStr(const QDateTime& value, const TFormatSettings& fs = FormatSettings());

// Reading dates in the order of ShortDateFormat; a missing year is this
// year, a two-digit year follows TwoDigitYearCenturyWindow.
bool TryStrToDate(const QString& text, QDate& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToTime(const QString& text, QTime& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToDateTime(const QString& text, QDateTime& value, const TFormatSettings& fs = FormatSettings());
QDate StrToDate(const QString& text, const TFormatSettings& fs = FormatSettings());          // EConvertError
QTime StrToTime(const QString& text, const TFormatSettings& fs = FormatSettings());          // EConvertError
QDateTime StrToDateTime(const QString& text, const TFormatSettings& fs = FormatSettings());  // EConvertError

// The date-time serial of the old platform (days since 30/12/1899, the time
// as the fraction of a day), for the values stored that way.
double DateTimeToSerial(const QDateTime& value);
QDateTime SerialToDateTime(double serial);
