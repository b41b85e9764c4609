// Number text and Format under the Greek setting and the invariant setting.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/numtext.h"

namespace {

// Pairs a value with its expected FloatToStr text under the default settings.
struct FloatCase {
  double value;
  const char* text;
};

// With the default settings the decimal separator is a comma. The exponent form starts at 1E15 and
// below 1E-4. 0.1+0.2 is 0.30000000000000004, which rounds to 0,3 at 15 digits, and 2.675, stored
// just below, still prints as 2,675.
TEST(FloatText, FloatToStrTakesAtMost15SignificantDigits) {
  const FloatCase cases[] = {
      {0, "0"},
      {-0.5, "-0,5"},
      {1e-7, "1E-7"},
      {1e15, "1E15"},
      {1e14, "100000000000000"},
      {0.0001, "0,0001"},
      {0.00001, "1E-5"},
      {0.1 + 0.2, "0,3"},
      {1.0 / 3.0, "0,333333333333333"},
      {2.675, "2,675"},
      {123456.789, "123456,789"},
      {-1.5e20, "-1,5E20"},
      {999999999999999.0, "999999999999999"},
      {65535, "65535"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.text)) << c.value;
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
}

// 2.675 and 1.005 are stored just below their halves yet round up, so rounding follows the decimal
// text rather than the exact binary value. -0.004 loses its sign at 0,00, 999.995 carries into
// 1000,00, and ffNumber groups thousands with a point.
TEST(FloatText, FixedRoundsHalvesAwayFromZero) {
  const struct {
    double value;
    int decimals;
    const char* fixed;
    const char* number;
  } cases[] = {
      {2.675, 2, "2,68", "2,68"},
      {1.005, 2, "1,01", "1,01"},
      {-2.5, 0, "-3", "-3"},
      {0.5, 0, "1", "1"},
      {-0.004, 2, "0,00", "0,00"},
      {1234567.891, 2, "1234567,89", "1.234.567,89"},
      {999.995, 2, "1000,00", "1.000,00"},
      {0, 3, "0,000", "0,000"},
      {-1234.5, 1, "-1234,5", "-1.234,5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStrF(c.value, TFloatFormat::ffFixed, 15, c.decimals), QString::fromUtf8(c.fixed)) << c.value;
    EXPECT_EQ(FloatToStrF(c.value, TFloatFormat::ffNumber, 15, c.decimals), QString::fromUtf8(c.number)) << c.value;
  }
}

// In the patterns, '0' forces a digit and '#' adds one only when needed, so ",25" has no leading
// zero. A comma anywhere turns grouping on, ';' separates the negative and zero sections, and the
// negative section gets no sign. 0.001 takes the zero section because it rounds to 0,00; "0."
// rounds 12.5 up to 13; an empty format gives the FloatToStr text.
TEST(FloatText, PatternFormats) {
  const struct {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"0.00", 2.675, "2,68"},
      {"#,##0.00", 1234567.5, "1.234.567,50"},
      {"#,##0.000", 0.5, "0,500"},
      {"0.###", 1.5, "1,5"},
      {"0.###", 2, "2"},
      {"#.##", 0.25, ",25"},
      {"000", 7, "007"},
      {"0.00;(0.00)", -3.14159, "(3,14)"},
      {"0.00;-0.00;'zero'", 0.001, "zero"},
      {"0.00 'm'", 12.3, "12,30 m"},
      {"0.00, %", 1234.5, "1.234,50 %"},
      {"0.", 12.5, "13"},
      {"0.00E+00", 12345, "1,23E+04"},
      {"0.0", -0.04, "0,0"},
      {"", 0.1, "0,1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text)) << c.format;
}

// The invariant settings swap the separators: a point for decimals and a comma for thousands.
TEST(FloatText, InvariantSettingsUseThePoint) {
  const auto& inv = InvariantFormatSettings();
  EXPECT_EQ(FloatToStr(-0.5, inv), "-0.5");
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffNumber, 15, 2, inv), "1,234.50");
  EXPECT_DOUBLE_EQ(StrToFloat("3.25", inv), 3.25);
}

// Only the setting's decimal separator is accepted, with no grouping, and blanks around the number
// are allowed. Overflow is refused while underflow gives 0, and the words inf and nan are refused.
TEST(FloatText, ReadingFloats) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"3,25", true, 3.25},   {" -0,5 ", true, -0.5}, {"+2", true, 2},     {"1E-7", true, 1e-7},
      {"1,5e3", true, 1500},  {",5", true, 0.5},      {"5,", true, 5},     {"3.25", false, 0},
      {"", false, 0},         {"-", false, 0},        {"1e", false, 0},    {"1.000,5", false, 0},
      {"1e999", false, 0},    {"1e-999", true, 0},    {"inf", false, 0},   {"nan", false, 0},
      {"1 2", false, 0},      {"--1", false, 0},
  };
  for (const auto& c : cases) {
    // Starts at -99 so a success must overwrite it; failed cases are not checked for their value.
    double v = -99;
    EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_THROW(StrToFloat("abc"), EConvertError);
  EXPECT_EQ(StrToFloatDef("x", 7.5), 7.5);
}

TEST(FloatText, FloatTextReadsBack) {
  // 15 digits keep a relative error near 1e-14, so 1/7 cannot come back exactly and is compared
  // within that bound.
  for (double v : {0.1, 2.675, 1e-7, 123456789.125, -98765.4321, 1.0 / 7})
    EXPECT_NEAR(StrToFloat(FloatToStr(v)), v, std::fabs(v) * 1e-14) << v;
}

TEST(IntegerText, ReadingIntegers) {
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"42", true, 42},      {" -7 ", true, -7},       {"$FF", true, 255},
               {"0x10", true, 16},    {"2147483647", true, INT32_MAX}, {"2147483648", false, 0},
               {"", false, 0},        {"1.5", false, 0},        {"12a", false, 0}};
  for (const auto& c : cases) {
    int v = -1;
    EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_THROW(StrToInt("x"), EConvertError);
  EXPECT_EQ(StrToIntDef("x", 3), 3);
  EXPECT_EQ(IntToHex(255, 4), "00FF");
}

// A hex text is read as a 64-bit bit pattern, so $FFFFFFFFFFFFFFFF is -1, and a minus sign negates
// it, so -$8000000000000000 is the minimum. 17 hex digits are refused.
TEST(IntegerText, SixtyFourBitLimits) {
  const struct {
    const char* text;
    bool ok;
    qint64 value;
  } cases[] = {
      {"-$8000000000000000", true, std::numeric_limits<qint64>::min()},
      {"-0x8000000000000000", true, std::numeric_limits<qint64>::min()},
      {"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
      {"$7FFFFFFFFFFFFFFF", true, std::numeric_limits<qint64>::max()},
      {"9223372036854775807", true, std::numeric_limits<qint64>::max()},
      {"$FFFFFFFFFFFFFFFF", true, -1},  // hexadecimal is the bit pattern
      {"-$1", true, -1},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"$10000000000000000", false, 0},
      {"-0x10000000000000000", false, 0},
  };
  for (const auto& c : cases) {
    qint64 v = 0;
    EXPECT_EQ(TryStrToInt64(QString::fromLatin1(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  int i = 0;
  // The same text is out of range for a 32-bit int.
  EXPECT_FALSE(TryStrToInt("-$8000000000000000", i));
}

TEST(FormatDirectives, Table) {
  const struct {
    const char* format;
    QVariantList args;
    const char* text;
  } cases[] = {
      {"%s-%d", {QStringLiteral("a"), 5}, "a-5"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%.3d", {7}, "007"},
      {"%*d", {4, 7}, "   7"},
      {"%-*.*s|", {6, 2, QStringLiteral("abcdef")}, "ab    |"},
      {"%x %.4x", {255, 255}, "FF 00FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%g", {0.5}, "0,5"},
      {"%g", {1e-7}, "1E-7"},
      {"%g", {1e15}, "1E15"},
      {"%g", {-0.5}, "-0,5"},
      {"%f", {2.675}, "2,68"},
      {"%.0f", {-2.5}, "-3"},
      {"%.3f", {1.0}, "1,000"},
      {"%n", {1234567.891}, "1.234.567,89"},
      {"%.0n", {65535.0}, "65.535"},
      {"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, "b a b"},
      {"100%%", {}, "100%"},
      {"no placeholder", {QStringLiteral("unused")}, "no placeholder"},
      {"Το %g δεν είναι έγκυρη τιμή για το πεδίο '%s'. Το επιτρεπτό όριο τιμών είναι από %g μέχρι %g",
       {70000, QString(""), 0, 65535},
       "Το 70000 δεν είναι έγκυρη τιμή για το πεδίο ''. Το επιτρεπτό όριο τιμών είναι από 0 μέχρι 65535"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.text)) << c.format;
}

// Each case throws: a double for %d, an int for %s, too few arguments, a string for %g, a lone %,
// an unknown letter, an unfinished directive, and a string for *.
TEST(FormatDirectives, MismatchRaisesConvertError) {
  const struct {
    const char* format;
    QVariantList args;
  } cases[] = {
      {"%d", {1.5}},  {"%s", {1}},       {"%d", {}},       {"%g", {QStringLiteral("x")}},
      {"%", {}},      {"%q", {1}},       {"%5", {1}},      {"%*d", {QStringLiteral("x"), 1}},
  };
  for (const auto& c : cases) EXPECT_THROW(Format(QString::fromUtf8(c.format), c.args), EConvertError) << c.format;
}

// Width and precision above 100000 throw whether written or taken from *. 4294967297 is 2^32+1,
// which must not wrap to 1, and the minimum int must not pass as a width. 100000 itself still
// works.
TEST(FormatDirectives, WidthAndPrecisionAreCappedWrittenOrTaken) {
  const struct {
    const char* format;
    QVariantList args;
  } cases[] = {
      {"%100001d", {1}},           {"%*d", {100001, 1}},         {"%*d", {2147483647, 1}},
      {"%.*f", {100001, 1.0}},     {"%*d", {Q_INT64_C(4294967297), 1}},
      {"%*d", {std::numeric_limits<quint64>::max(), 1}}, {"%-*s", {-2147483647 - 1, QString()}},
  };
  for (const auto& c : cases) EXPECT_THROW(Format(QString::fromUtf8(c.format), c.args), EConvertError) << c.format;
  EXPECT_EQ(Format("%*d", {100000, 1}).size(), 100000);
}

// The message is formatted when the exception is made, and what() holds the same text as bytes;
// Abort throws EAbort.
TEST(FormatDirectives, ExceptionFormatsItsMessage) {
  const Exception e(QStringLiteral("Το πεδίο \"%s\" πρέπει να έχει τιμή"), {QStringLiteral("Κωδικός")});
  EXPECT_EQ(e.Message(), QStringLiteral("Το πεδίο \"Κωδικός\" πρέπει να έχει τιμή"));
  EXPECT_STREQ(e.what(), "Το πεδίο \"Κωδικός\" πρέπει να έχει τιμή");
  EXPECT_THROW(Abort(), EAbort);
}

// The default short date is d/m/yyyy. An "mm" after "hh" means minutes, mmmm gives the Greek month
// name, and am/pm switches to 12-hour time. When reading, the separator must be '/', and days
// outside the month, such as 29/2/2023, are refused.
TEST(DateText, FormatsAndReadsDates) {
  const QDateTime dt(QDate(2024, 12, 15), QTime(9, 5, 7));
  EXPECT_EQ(DateToStr(dt.date()), "15/12/2024");
  EXPECT_EQ(FormatDateTime("d/m/yy hh:nn:ss", dt), "15/12/24 09:05:07");
  EXPECT_EQ(FormatDateTime("hh:mm", dt), "09:05");
  EXPECT_EQ(FormatDateTime("dd mmmm yyyy 'έτος'", dt), "15 Δεκέμβριος 2024 έτος");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", QDateTime(QDate(2024, 1, 1), QTime(13, 30))), "1:30 pm");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", dt, InvariantFormatSettings()), "2024-12-15");

  const struct {
    const char* text;
    bool ok;
    QDate date;
  } cases[] = {
      {"15/12/2024", true, QDate(2024, 12, 15)},
      {"1/2/2003", true, QDate(2003, 2, 1)},
      {"29/2/2023", false, {}},
      {"29/02/2024", true, QDate(2024, 2, 29)},
      {"32/1/2024", false, {}},
      {"", false, {}},
      {"15-12-2024", false, {}},
      {"a/b/c", false, {}},
  };
  for (const auto& c : cases) {
    QDate d;
    EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), d), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(d, c.date) << c.text;
    }
  }
  QDate d;
  // A date without a year takes the current year.
  ASSERT_TRUE(TryStrToDate("5/6", d));
  EXPECT_EQ(d, QDate(QDate::currentDate().year(), 6, 5));
  ASSERT_TRUE(TryStrToDate("5/6/07", d));
  EXPECT_EQ(d.year() % 100, 7);
  EXPECT_THROW(StrToDate("31/4/2020"), EConvertError);
  EXPECT_EQ(StrToTime("13:45"), QTime(13, 45));
  EXPECT_EQ(StrToDateTime("1/2/2003 10:20:30"), QDateTime(QDate(2003, 2, 1), QTime(10, 20, 30)));
}

// A serial counts days from 30/12/1899 with the time as a fraction of the day: 2000-01-01 at noon
// is 36526.5.
TEST(DateText, SerialRoundTrip) {
  EXPECT_DOUBLE_EQ(DateTimeToSerial(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0);
  EXPECT_DOUBLE_EQ(DateTimeToSerial(QDateTime(QDate(2000, 1, 1), QTime(12, 0))), 36526.5);
  const QDateTime dt(QDate(2024, 12, 15), QTime(9, 5, 7));
  EXPECT_EQ(SerialToDateTime(DateTimeToSerial(dt)), dt);
}

TEST(DateText, SerialFarOutsideTheCalendarIsRefused) {
  // Values too large or not finite throw; 9.3e18 is just beyond the range of a 64-bit integer.
  for (double serial : {1e20, -1e20, 1e300, 9.3e18, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    EXPECT_THROW(SerialToDateTime(serial), EConvertError) << serial;
  // Far, but still a day of the calendar.
  EXPECT_TRUE(SerialToDateTime(1e11).isValid());
  EXPECT_TRUE(SerialToDateTime(-1e11).isValid());
  // 31/12/9999 at noon is serial 2958465.5.
  EXPECT_EQ(SerialToDateTime(2958465.5), QDateTime(QDate(9999, 12, 31), QTime(12, 0)));
}

}  // namespace
