/*
 * Handles option lines of the form "[Key]value", where a key's first line wins. They are kept
 * either as a work text through TDmKeimena or as entries of an ini section. The ini helpers
 * convert each line to an entry and back. Typed readers parse integers and check boxes, collecting
 * unparsable keys for BadOptionsMessage. A font is four keys under a prefix.
 */
#include "reports/optionlines.h"

#include <cmath>

#include "platform/classes/colors.h"
#include "platform/core/inifiles.h"
#include "platform/core/numtext.h"
#include "takeoff/dmkeimena.h"

namespace {

// Values read are cut to 255 characters; values written to an ini are cut to 100.
constexpr int kMaxOptionValue = 255;
constexpr int kMaxIniValue = 100;

QString KeyMark(const QString& Key) { return u'[' + Key + u']'; }

}  // namespace

// The mark includes ']', so key "Page" never matches "[PageTop]120", while key "PageTop" gives
// "120".
QString OptionValue(const QStringList& Lines, const QString& Key) {
  const QString mark = KeyMark(Key);
  for (const QString& line : Lines)
    if (line.startsWith(mark)) return line.mid(mark.size(), kMaxOptionValue);
  return QString();
}

// Replaces the first matching line or appends one, so writing never adds a second line for a key.
void SetOptionValue(QStringList& Lines, const QString& Key, const QString& Value) {
  const QString mark = KeyMark(Key);
  for (QString& line : Lines)
    if (line.startsWith(mark)) {
      line = mark + Value;
      return;
    }
  Lines.append(mark + Value);
}

// An entry "{PageTop=120" becomes "[PageTop]120": the first '=' turns to ']' and the first
// character to '['.
QStringList ReadIniOptionLines(const TIniFile& Ini, const QString& Section) {
  QStringList lines;
  for (QString entry : Ini.ReadSectionValues(Section)) {
    const qsizetype eq = entry.indexOf(u'=');
    if (eq >= 0) entry[eq] = u']';
    if (!entry.isEmpty()) entry[0] = u'[';
    lines.append(entry);
  }
  return lines;
}

// The reverse of ReadIniOptionLines: "[PageTop]120" is written as name "{PageTop" with value
// "120". Lines without ']' are skipped, as are lines that start with it.
void WriteIniOptionLines(TIniFile& Ini, const QString& Section, const QStringList& Lines) {
  for (const QString& line : Lines) {
    const qsizetype close = line.indexOf(u']');
    if (close < 0) continue;
    QString name = line.left(close);
    if (name.isEmpty()) continue;
    name[0] = u'{';
    Ini.WriteString(Section, name, line.mid(close + 1, kMaxIniValue));
  }
}

QStringList WorkOptionLines(int QsId, const QString& Code) {
  QStringList lines;
  TDmKeimena::GetText(QsId, Code, false, lines);
  return lines;
}

// The work text wins unless IgnoreWork is set. When it is set or the text is empty, the ini
// section is read.
QStringList LoadOptionLines(int QsId, const QString& Code, const QString& IniFileName, bool IgnoreWork) {
  QStringList lines;
  if (!IgnoreWork) lines = WorkOptionLines(QsId, Code);
  if (lines.isEmpty()) {
    const TIniFile ini(IniFileName);
    lines = ReadIniOptionLines(ini, Code);
  }
  return lines;
}

void StoreOptionLines(int QsId, const QString& Code, const QString& IniFileName, bool ToIni,
                      const QStringList& Lines) {
  if (ToIni) {
    TIniFile ini(IniFileName);
    WriteIniOptionLines(ini, Code, Lines);
  } else {
    TDmKeimena::SaveText(QsId, Code, 2, Lines);
  }
}

// Returns false and leaves Value untouched when the key is absent or its value is not an integer.
// In the second case the key is also added to BadKeys.
bool ReadOptionInt(const QStringList& Lines, const QString& Key, int& Value, QStringList& BadKeys) {
  const QString text = OptionValue(Lines, Key);
  if (text.isEmpty()) return false;
  int v = 0;
  if (!TryStrToInt(text, v)) {
    BadKeys.append(Key);
    return false;
  }
  Value = v;
  return true;
}

// Only 1 checks the box; 2 reads as unchecked.
void ReadOptionCheck(const QStringList& Lines, const QString& Key, bool& Checked, QStringList& BadKeys) {
  int v = 0;
  if (ReadOptionInt(Lines, Key, v, BadKeys)) Checked = v == 1;
}

QString BadOptionsMessage(const QStringList& BadKeys) {
  return QStringLiteral("Οι αποθηκευμένες τιμές των επιλογών %1 δεν είναι ακέραιοι αριθμοί· ισχύουν οι αρχικές τους τιμές.")
      .arg(BadKeys.join(QStringLiteral(", ")));
}

// Style is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out. For example, 5 gives bold
// underlined. A Size of 0 or less gives 10 pt.
QFont TOptionFont::Font() const {
  QFont f(Name);
  f.setPointSize(Size > 0 ? Size : 10);
  f.setBold(Style & 1);
  f.setItalic(Style & 2);
  f.setUnderline(Style & 4);
  f.setStrikeOut(Style & 8);
  return f;
}

QColor TOptionFont::TextColor() const { return ColorToQColor(Color); }

// An empty name keeps the current one. Note the key spelling "Fontsize", which must match what
// WriteOptionFont stores.
void ReadOptionFont(const QStringList& Lines, const QString& Prefix, TOptionFont& Font, QStringList& BadKeys) {
  const QString name = OptionValue(Lines, Prefix + QStringLiteral("FontName"));
  if (!name.isEmpty()) Font.Name = name;
  ReadOptionInt(Lines, Prefix + QStringLiteral("FontColor"), Font.Color, BadKeys);
  ReadOptionInt(Lines, Prefix + QStringLiteral("Fontsize"), Font.Size, BadKeys);
  ReadOptionInt(Lines, Prefix + QStringLiteral("FontStyle"), Font.Style, BadKeys);
}

void WriteOptionFont(QStringList& Lines, const QString& Prefix, const TOptionFont& Font) {
  SetOptionValue(Lines, Prefix + QStringLiteral("FontName"), Font.Name);
  SetOptionValue(Lines, Prefix + QStringLiteral("FontColor"), IntToStr(Font.Color));
  SetOptionValue(Lines, Prefix + QStringLiteral("Fontsize"), IntToStr(Font.Size));
  SetOptionValue(Lines, Prefix + QStringLiteral("FontStyle"), IntToStr(Font.Style));
}

namespace {
const std::array<QString, 4> kFontPrefixes = {QStringLiteral("Kyr"), QStringLiteral("Erg"), QStringLiteral("Title"),
                                               QStringLiteral("Yp")};
}  // namespace

void ReadOptionFonts(const QStringList& Lines, const std::array<TOptionFont*, 4>& Fonts, QStringList& BadKeys) {
  for (size_t i = 0; i < Fonts.size(); ++i) ReadOptionFont(Lines, kFontPrefixes[i], *Fonts[i], BadKeys);
}

void WriteOptionFonts(QStringList& Lines, const std::array<const TOptionFont*, 4>& Fonts) {
  for (size_t i = 0; i < Fonts.size(); ++i) WriteOptionFont(Lines, kFontPrefixes[i], *Fonts[i]);
}

// 0.38 pixels per tenth of a millimetre approximates 96 pixels per 254 tenths. A 10 mm margin of
// 100 tenths becomes 38.
int TenthsToReportPixels(int Tenths) { return int(std::nearbyint(Tenths * 0.38)); }
