/*
 * Reads and writes the labels report's options as option lines. Two tables pair each stored key
 * with a member pointer of TLabelsOptions, so reading and writing walk the same list in the same
 * order. One table holds the check boxes; the other holds the integers, each with the range it is
 * clamped to. Fonts, paper and unit texts are handled beside them. Reading changes only members
 * whose key is present and readable, so defaults survive absent keys. Writing replaces each key's
 * line or appends it.
 */
#include "reports/labeloptions.h"

#include <QtGlobal>

#include "platform/core/numtext.h"

// A paper read back must be one of these, or it resets to A5.
const QStringList& LabelPapers() {
  static const QStringList papers = {QStringLiteral("A5"), QStringLiteral("A4"), QStringLiteral("A3"),
                                     QStringLiteral("B4"), QStringLiteral("B5"), kUserPaper};
  return papers;
}

const std::array<QString, 5>& DefaultLabelUnits() {
  static const std::array<QString, 5> units = {QStringLiteral("m/τεμ."), QStringLiteral("Kg"), QStringLiteral("Τεμ."),
                                               QStringLiteral("Kg/m"), QStringLiteral("m")};
  return units;
}

namespace {

struct TCheckKey {
  const char* Key;
  bool TLabelsOptions::*Flag;
};
// The check boxes in the order they are written.
constexpr TCheckKey kChecks[] = {
    {"ChkKyrios", &TLabelsOptions::Kyrios}, {"ChkErgo", &TLabelsOptions::Ergo},
    {"ChkTitle", &TLabelsOptions::Title},   {"ChkDescr", &TLabelsOptions::Descr},
    {"ChkAA", &TLabelsOptions::AA},         {"ChkShape", &TLabelsOptions::Shape},
    {"ChkType", &TLabelsOptions::Type},     {"ChkLength", &TLabelsOptions::Length},
    {"ChkItems", &TLabelsOptions::Items},   {"ChkLengthTot", &TLabelsOptions::LengthTot},
    {"ChkWperM", &TLabelsOptions::WperM},   {"ChkWTotal", &TLabelsOptions::WTotal}};

struct TIntKey {
  const char* Key;
  int TLabelsOptions::*Value;
  int Low, High;
};
// Keys are stored exactly as spelled here, so renaming one loses saved values. Each value read is
// clamped to Low..High: a stored PageTop of 2 becomes 8, and 900 becomes 800.
constexpr TIntKey kInts[] = {{"ErgoWidth", &TLabelsOptions::ErgoWidth, 150, 1500},
                             {"ShapeWidth", &TLabelsOptions::ShapeWidth, 200, 800},
                             {"DescrWidth", &TLabelsOptions::DescrWidth, 200, 800},
                             {"PageTop", &TLabelsOptions::TopMargin, 8, 800},
                             {"PageLeft", &TLabelsOptions::LeftMargin, 3, 500},
                             {"PageBottom", &TLabelsOptions::BottomMargin, 8, 800},
                             {"PageRight", &TLabelsOptions::RightMargin, 3, 500},
                             {"PaperOrientation", &TLabelsOptions::Orientation, 0, 1},
                             {"PaperWidth", &TLabelsOptions::PaperWidth, 400, 2000},
                             {"PaperLegth", &TLabelsOptions::PaperLength, 400, 2000}};

// Only "1" reads back as checked, so any other stored integer means unchecked.
QString Check(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
// Index 0 gives "LStr1", and so on up to "LStr5" for the five units.
QString UnitKey(size_t i) { return QStringLiteral("LStr%1").arg(i + 1); }

}  // namespace

void ReadLabelsOptions(const QStringList& Lines, TLabelsOptions& O, QStringList& BadKeys) {
  // Fonts map by position to the prefixes Kyr, Erg, Title and Yp, so DescrFont is stored under
  // "Yp".
  ReadOptionFonts(Lines, {&O.KyrFont, &O.ErgFont, &O.TitleFont, &O.DescrFont}, BadKeys);
  ReadOptionCheck(Lines, QStringLiteral("CenterTitle"), O.CenterTitle, BadKeys);
  ReadOptionCheck(Lines, QStringLiteral("ChkPrintCalc"), O.PrintCalc, BadKeys);
  // Clamping runs only when ReadOptionInt succeeds. An absent or non-integer value keeps the
  // current value, and a non-integer also lands in BadKeys.
  for (const TIntKey& k : kInts)
    if (ReadOptionInt(Lines, QLatin1String(k.Key), O.*k.Value, BadKeys)) O.*k.Value = qBound(k.Low, O.*k.Value, k.High);
  // Only the text before the first ';' counts, so "A4;x" reads as A4. An absent or unknown paper
  // resets to A5 even when O held another.
  const QString paper = OptionValue(Lines, QStringLiteral("PaperSize")).section(u';', 0, 0);
  O.Paper = LabelPapers().contains(paper) ? paper : QStringLiteral("A5");
  for (const TCheckKey& k : kChecks) ReadOptionCheck(Lines, QLatin1String(k.Key), O.*k.Flag, BadKeys);
  // An empty unit text keeps the unit already in O.
  for (size_t i = 0; i < O.Units.size(); ++i) {
    const QString unit = OptionValue(Lines, UnitKey(i));
    if (!unit.isEmpty()) O.Units[i] = unit;
  }
}

void WriteLabelsOptions(const TLabelsOptions& O, QStringList& Lines) {
  WriteOptionFonts(Lines, {&O.KyrFont, &O.ErgFont, &O.TitleFont, &O.DescrFont});
  SetOptionValue(Lines, QStringLiteral("CenterTitle"), Check(O.CenterTitle));
  SetOptionValue(Lines, QStringLiteral("ChkPrintCalc"), Check(O.PrintCalc));
  for (const TIntKey& k : kInts) SetOptionValue(Lines, QLatin1String(k.Key), IntToStr(O.*k.Value));
  SetOptionValue(Lines, QStringLiteral("PaperSize"), O.Paper);
  for (const TCheckKey& k : kChecks) SetOptionValue(Lines, QLatin1String(k.Key), Check(O.*k.Flag));
  for (size_t i = 0; i < O.Units.size(); ++i) SetOptionValue(Lines, UnitKey(i), O.Units[i]);
}
