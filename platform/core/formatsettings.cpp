/*
 * Builds the two named settings objects and the two shared accessors over them. Greek() starts
 * from the member defaults of TFormatSettings (decimal comma, dd/mm/yyyy and the rest) and fills
 * only the name lists. Invariant() overwrites the separators, formats, AM/PM text and currency,
 * and supplies English names. FormatSettings() hands out one mutable object, so a change made
 * through it is seen by every later caller that relies on it, such as the default argument of
 * Format. InvariantFormatSettings() is const and fixed.
 */
#include "platform/core/formatsettings.h"

// Only the four name lists are set here; every separator, format and number keeps the default
// initialiser of the struct.
TFormatSettings TFormatSettings::Greek() {
  TFormatSettings fs;
  fs.ShortMonthNames = {QStringLiteral("Ιαν"), QStringLiteral("Φεβ"), QStringLiteral("Μαρ"),
                        QStringLiteral("Απρ"), QStringLiteral("Μαϊ"), QStringLiteral("Ιουν"),
                        QStringLiteral("Ιουλ"), QStringLiteral("Αυγ"), QStringLiteral("Σεπ"),
                        QStringLiteral("Οκτ"), QStringLiteral("Νοε"), QStringLiteral("Δεκ")};
  fs.LongMonthNames = {QStringLiteral("Ιανουάριος"), QStringLiteral("Φεβρουάριος"),
                       QStringLiteral("Μάρτιος"),    QStringLiteral("Απρίλιος"),
                       QStringLiteral("Μάιος"),      QStringLiteral("Ιούνιος"),
                       QStringLiteral("Ιούλιος"),    QStringLiteral("Αύγουστος"),
                       QStringLiteral("Σεπτέμβριος"), QStringLiteral("Οκτώβριος"),
                       QStringLiteral("Νοέμβριος"),  QStringLiteral("Δεκέμβριος")};
  fs.ShortDayNames = {QStringLiteral("Κυρ"), QStringLiteral("Δευ"), QStringLiteral("Τρι"),
                      QStringLiteral("Τετ"), QStringLiteral("Πεμ"), QStringLiteral("Παρ"),
                      QStringLiteral("Σαβ")};
  fs.LongDayNames = {QStringLiteral("Κυριακή"), QStringLiteral("Δευτέρα"),
                     QStringLiteral("Τρίτη"),   QStringLiteral("Τετάρτη"),
                     QStringLiteral("Πέμπτη"),  QStringLiteral("Παρασκευή"),
                     QStringLiteral("Σάββατο")};
  return fs;
}

// This also starts from the struct defaults, so TimeSeparator ':', CurrencyDecimals 2 and
// TwoDigitYearCenturyWindow 50 carry over unchanged.
TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings fs;
  fs.DecimalSeparator = QLatin1Char('.');
  fs.ThousandSeparator = QLatin1Char(',');
  fs.DateSeparator = QLatin1Char('-');
  fs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
  fs.LongDateFormat = QStringLiteral("yyyy-mm-dd");
  // In the date formatter 'n' always means minutes, while 'm' means minutes only after an hour
  // code.
  fs.ShortTimeFormat = QStringLiteral("hh:nn");
  fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
  fs.TimeAMString = QStringLiteral("AM");
  fs.TimePMString = QStringLiteral("PM");
  // An empty CurrencyString makes the currency form in numtext append no symbol and no space.
  fs.CurrencyString = QString();
  fs.ShortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                        QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                        QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                        QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
  fs.LongMonthNames = {QStringLiteral("January"), QStringLiteral("February"),
                       QStringLiteral("March"),   QStringLiteral("April"),
                       QStringLiteral("May"),     QStringLiteral("June"),
                       QStringLiteral("July"),    QStringLiteral("August"),
                       QStringLiteral("September"), QStringLiteral("October"),
                       QStringLiteral("November"), QStringLiteral("December")};
  fs.ShortDayNames = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                      QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                      QStringLiteral("Sat")};
  fs.LongDayNames = {QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                     QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                     QStringLiteral("Thursday"), QStringLiteral("Friday"),
                     QStringLiteral("Saturday")};
  return fs;
}

// This function-local static is built on the first call and returned by non-const reference, so
// callers can change the process-wide settings in place.
TFormatSettings& FormatSettings() {
  static TFormatSettings settings = TFormatSettings::Greek();
  return settings;
}

// It is const, so text written and read with it stays the same whatever is done through
// FormatSettings().
const TFormatSettings& InvariantFormatSettings() {
  static const TFormatSettings settings = TFormatSettings::Invariant();
  return settings;
}
