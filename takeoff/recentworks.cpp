/*
 * Keeps a most-recent-first list of work keys per user and works source in an ini file. Both
 * functions derive the same section and key prefix, so whatever SaveRecentWork writes, RecentWorks
 * reads back in the same order.
 */
#include "takeoff/recentworks.h"

#include <QStringList>

#include "platform/core/inifiles.h"

namespace {
constexpr int kRecentCount = 10;
}  // namespace

QString RecentWorksPrefix(int Source) {
  switch (Source) {
    case 1:
      return QStringLiteral("RecentVelunor");
    case 2:
      return QStringLiteral("RecentSorbelan");
    default:
      return QStringLiteral("RecentErgoLocal");
  }
}

QString RecentWorksSection(int UserId) { return QStringLiteral("User%1").arg(UserId); }

// The list is rebuilt rather than shifted: all ten keys are read and deleted, and the new order is
// written back. For example, 5,7,9 saved with Key 7 becomes 7,5,9. Empty entries are dropped on
// reading, so gaps close up.
void SaveRecentWork(TIniFile& Ini, int UserId, int Source, int Key) {
  const QString section = RecentWorksSection(UserId);
  const QString prefix = RecentWorksPrefix(Source);
  QStringList keys;
  for (int i = 0; i < kRecentCount; ++i) {
    const QString ident = prefix + QString::number(i);
    const QString value = Ini.ReadString(section, ident, QString());
    if (!value.isEmpty()) keys << value;
    Ini.DeleteKey(section, ident);
  }
  const QString current = QString::number(Key);
  keys.removeAll(current);
  keys.prepend(current);
  for (int i = 0; i < keys.size() && i < kRecentCount; ++i) Ini.WriteString(section, prefix + QString::number(i), keys[i]);
}

QList<int> RecentWorks(const TIniFile& Ini, int UserId, int Source) {
  const QString section = RecentWorksSection(UserId);
  const QString prefix = RecentWorksPrefix(Source);
  QList<int> keys;
  // Always ten entries come back, whatever number of keys the file holds.
  for (int i = 0; i < kRecentCount; ++i) keys << Ini.ReadInteger(section, prefix + QString::number(i), 0);
  return keys;
}
