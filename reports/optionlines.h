#pragma once
// Report options kept as lines "[Key]value" in a text of the sheet's work,
// or as entries "{Key=value" of a section of the per-user ini file (the
// user's defaults). Keys compare case-sensitively; lines of any other form
// are kept as they are and take no part.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <array>

class TIniFile;

// The rest of the first line that begins with "[Key]", at most 255
// characters; empty when there is none (empty means "not set").
QString OptionValue(const QStringList& Lines, const QString& Key);
// Replaces the first line of the key, or appends one.
void SetOptionValue(QStringList& Lines, const QString& Key, const QString& Value);

// The entries of an ini section as option lines ("{Key=v" gives "[Key]v").
QStringList ReadIniOptionLines(const TIniFile& Ini, const QString& Section);
// Every line holding "]" as an entry: "{" + the key, the first 100
// characters after the "]".
void WriteIniOptionLines(TIniFile& Ini, const QString& Section, const QStringList& Lines);

// The work text Code of sheet QsId as lines (none when the work has no such text).
QStringList WorkOptionLines(int QsId, const QString& Code);
// The option lines of a report: the work text Code of sheet QsId unless
// IgnoreWork (Shift and Ctrl held); when that gives nothing, the ini
// section of the same name. The two are never merged.
QStringList LoadOptionLines(int QsId, const QString& Code, const QString& IniFileName, bool IgnoreWork);
// Stores option lines: into the ini section (ToIni; the work text stays),
// or as the work text Code of kind 2.
void StoreOptionLines(int QsId, const QString& Code, const QString& IniFileName, bool ToIni,
                      const QStringList& Lines);

// Reads the integer of a key; an empty value leaves Value unchanged. A
// value that is not a whole number counts as unset and its key is added to
// BadKeys (stored texts are edited by hand).
bool ReadOptionInt(const QStringList& Lines, const QString& Key, int& Value, QStringList& BadKeys);
// A check box's key: checked exactly when 1, unchecked for any other whole
// number; unchanged when empty. A value that is not a whole number counts as
// unset and its key is added to BadKeys.
void ReadOptionCheck(const QStringList& Lines, const QString& Key, bool& Checked, QStringList& BadKeys);
// The message that names the keys whose values were not whole numbers.
QString BadOptionsMessage(const QStringList& BadKeys);

// A font of the report options: name, colour (a colour value of the stored
// form: red in the low byte), size in points and style bits (1 bold,
// 2 italic, 4 underline, 8 strike-out).
struct TOptionFont {
  QString Name = QStringLiteral("Courier New");
  int Color = 0;
  int Size = 10;
  int Style = 0;
  QFont Font() const;
  QColor TextColor() const;
  bool operator==(const TOptionFont&) const = default;
};
// The four keys Prefix+"FontName", "FontColor", "Fontsize", "FontStyle".
void ReadOptionFont(const QStringList& Lines, const QString& Prefix, TOptionFont& Font, QStringList& BadKeys);
void WriteOptionFont(QStringList& Lines, const QString& Prefix, const TOptionFont& Font);
// The four fonts of a report, under the prefixes "Kyr" (ΚΥΡΙΟΣ), "Erg"
// (ΕΡΓΟ), "Title" (the print title) and "Yp" (the signatures or the
// description), in that order.
void ReadOptionFonts(const QStringList& Lines, const std::array<TOptionFont*, 4>& Fonts, QStringList& BadKeys);
void WriteOptionFonts(QStringList& Lines, const std::array<const TOptionFont*, 4>& Fonts);

// The report's width of a size given in tenths of a millimetre: x 0.38,
// halves to the even number.
int TenthsToReportPixels(int Tenths);
