/*
 * Converts the ten print values between the ";"-joined text of a summary sheet and the keys of
 * PrintSetup.ini. Both readers take a per-position Defaults array, so a partly written text or
 * file still yields ten values. Both writers emit all ten in the order of PrintParamNames, which
 * fixes the meaning of each position in the text and the key of each position in the ini file.
 */
#include "takeoff/prnparams.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "base/kernel/kernel.h"
#include "platform/core/inifiles.h"
#include "platform/core/numtext.h"
#include "platform/core/settingsstore.h"

const std::array<QString, kPrintParamCount>& PrintParamNames() {
  static const std::array<QString, kPrintParamCount> names = {
      QStringLiteral("Orientation"), QStringLiteral("FontSize"),   QStringLiteral("KeimSep"),
      QStringLiteral("CountWidth"),  QStringLiteral("DescrWidth"), QStringLiteral("QuantWidth"),
      QStringLiteral("LeftMargin"),  QStringLiteral("BottomMargin"), QStringLiteral("PageSize"),
      QStringLiteral("PPAEtext")};
  return names;
}

TPrintParams ParsePrnParams(const QString& Text, const int (&Defaults)[kPrintParamCount]) {
  TPrintParams values;
  QString rest = Text;
  for (int i = 0; i < kPrintParamCount; ++i) {
    QString item;
    CutToken(rest, QStringLiteral(";"), item);
    // Each pass cuts the next item off rest, so a text with fewer than ten items leaves the later
    // positions at their defaults, and anything after the tenth item is never read.
    values[i] = StrToIntDef(item, Defaults[i]);
  }
  return values;
}

QString PrnParamsText(const TPrintParams& Values) {
  QStringList items;
  for (int v : Values) items << IntToStr(v);
  return items.join(QLatin1Char(';'));
}

namespace {
const QString kSection = QStringLiteral("Group");
}  // namespace

QString PrintSetupIniFileName() { return QDir(ProgramDataFolder()).filePath(QStringLiteral("PrintSetup.ini")); }

bool PrintSetupExists() { return QFileInfo(PrintSetupIniFileName()).isFile(); }

void SavePrintSetup(const TPrintParams& Values) {
  TIniFile ini(PrintSetupIniFileName());
  // Every key is written on each save, so the file always holds all ten values after the first
  // save.
  for (int i = 0; i < kPrintParamCount; ++i) ini.WriteInteger(kSection, PrintParamNames()[i], Values[i]);
}

TPrintParams LoadPrintSetup(const int (&Defaults)[kPrintParamCount]) {
  const TIniFile ini(PrintSetupIniFileName());
  TPrintParams values;
  for (int i = 0; i < kPrintParamCount; ++i) values[i] = ini.ReadInteger(kSection, PrintParamNames()[i], Defaults[i]);
  return values;
}
