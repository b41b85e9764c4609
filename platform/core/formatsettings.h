#pragma once
// The format settings that number and date text follow. One process-wide
// object stands for the machine's regional settings and is set up for the
// Greek setting whatever the machine's locale; stored formats pass an
// explicit TFormatSettings (see InvariantFormatSettings) instead.

#include <QChar>
#include <QString>
#include <QStringList>

struct TFormatSettings {
  QChar DecimalSeparator = QLatin1Char(',');
  QChar ThousandSeparator = QLatin1Char('.');
  QChar DateSeparator = QLatin1Char('/');
  QChar TimeSeparator = QLatin1Char(':');
  QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, d mmmm yyyy");
  QString ShortTimeFormat = QStringLiteral("hh:mm");
  QString LongTimeFormat = QStringLiteral("hh:mm:ss");
  QString TimeAMString = QStringLiteral("πμ");
  QString TimePMString = QStringLiteral("μμ");
  QString CurrencyString = QStringLiteral("€");
  int CurrencyDecimals = 2;
  // Two-digit years within this many years back from now stay in this
  // century when text is read; 0 keeps the years of the current century.
  int TwoDigitYearCenturyWindow = 50;
  QStringList ShortMonthNames;
  QStringList LongMonthNames;
  QStringList ShortDayNames;  // Sunday first, as the date formats expect
  QStringList LongDayNames;

  // The Greek setting: decimal comma, thousands point, dd/mm/yyyy.
  static TFormatSettings Greek();
  // A fixed setting for stored formats: decimal point, no grouping, ISO-like dates.
  static TFormatSettings Invariant();
};

// The process-wide settings (initialised to TFormatSettings::Greek()).
TFormatSettings& FormatSettings();

// The setting every stored format uses.
const TFormatSettings& InvariantFormatSettings();
