/*
 * Sets a field's display, edit and date formats, maps integer fields to and from text lists, and
 * checks required values. ApplyStartupFormats fixes the process-wide date and time formats and the
 * hint pause.
 */
#include "base/data/fieldutils.h"

#include "base/kernel/messages.h"
#include "platform/classes/windowhooks.h"
#include "platform/core/exceptions.h"
#include "platform/core/formatsettings.h"
#include "platform/db/fields.h"

void BuildNumericFormat(int Decimals, bool Percent, bool Thousands, QString& EditFormat, QString& DisplayFormat,
                        bool UseHash) {
  // Out-of-range decimals are clamped, so -1 gives "0." and 12 gives nine digits. Example: 2
  // decimals with Thousands and Percent give the edit format "0.00" and the display format "0.00,"
  // followed by the quoted " %".
  Decimals = std::clamp(Decimals, 0, 9);
  DisplayFormat = QStringLiteral("0.") + QString(Decimals, QLatin1Char(UseHash ? '#' : '0'));
  EditFormat = DisplayFormat;
  if (Thousands) DisplayFormat += QLatin1Char(',');
  if (Percent) DisplayFormat += QStringLiteral("\" %\"");
}

void SetNumericFieldFormat(TNumericField* Field, int Decimals, bool Percent, bool Thousands) {
  QString edit, display;
  BuildNumericFormat(Decimals, Percent, Thousands, edit, display, false);
  Field->SetDisplayFormat(display);
  Field->SetEditFormat(edit);
  // Example: 2 decimals give 2*512+256 = 1280, which sets bit 8 and holds 2 from bit 9 up; the
  // bits are OR-ed into whatever the tag already holds.
  Field->SetTag(Field->Tag() | (Decimals * 512 + 256));
}

void SetDateFieldFormat(TField* Field) {
  if (!Field) return;
  Field->SetEditMask(QStringLiteral("!99/99/9999;1; "));
  if (auto* date = dynamic_cast<TDateTimeField*>(Field)) date->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
}

namespace {

// Equal with the Latin letters a to z compared without case; Greek letters must match exactly.
bool SameLatinCase(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    QChar x = a[i], y = b[i];
    // Only characters below 128 are lowered, so letters above that range, Greek included, keep
    // their case.
    if (x.unicode() < 128) x = x.toLower();
    if (y.unicode() < 128) y = y.toLower();
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void SetFieldFromList(TField* Field, const QStringList& List, const QString& Text) {
  for (int i = 0; i < List.size(); ++i)
    if (SameLatinCase(List[i], Text)) {
      Field->SetAsInteger(i);
      return;
    }
  // With no match, including an empty list, the field becomes null rather than keeping its old
  // value.
  Field->Clear();
}

void GetListTextOfField(TField* Field, const QStringList& List, QString& Text) {
  Text.clear();
  if (Field->IsNull()) return;
  bool ok = false;
  // A value that does not convert to an integer, or that lies outside the list, leaves Text empty.
  const int i = Field->Value().toInt(&ok);
  if (ok && i >= 0 && i < List.size()) Text = List[i];
}

void RequireFieldValue(TField* Field) {
  if (!Field->IsNull()) return;
  Field->FocusControl();
  QString label = Field->DisplayLabel();
  // Tildes in the label become spaces before the label fills the message.
  label.replace(QLatin1Char('~'), QLatin1Char(' '));
  throw Exception(LoadStr(65259), {label});
}

void ApplyStartupFormats() {
  TFormatSettings& fs = FormatSettings();
  fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  fs.ShortTimeFormat = QStringLiteral("hh:mm");
  fs.LongTimeFormat = QStringLiteral("hh:mm");
  fs.DateSeparator = QLatin1Char('/');
  SetHintPause(200);
}
