/*
 * Writes the database configuration: the lock folder under the data folder and the alias in the
 * machine's settings store. UpdateDatabaseParameters does both, in that order, while a progress
 * window is shown.
 */
#include "setup/dbconfig.h"

#include <QDir>

#include "platform/core/exceptions.h"
#include "platform/core/settingsstore.h"
#include "platform/db/database.h"
#include "setup/setupdialogs.h"

QString ConfiguredAliasPath(const QString& AliasName) {
  TSession session;
  // An alias that was never stored gives an empty path, which callers read as no configured data
  // folder.
  return session.IsStoredAlias(AliasName) ? session.GetAliasPath(AliasName) : QString();
}

void SetParadoxNetDir(const QString& Directory) {
  if (!QDir().mkpath(QDir::cleanPath(Directory)))
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η δημιουργία του καταλόγου %s."), {Directory});
}

void SetDatabaseAlias(const QString& AliasName, const QString& Folder) {
  TSession session;
  try {
    // Read and written as one change of the settings file.
    Settings(TSettingsScope::Machine).Update([&] {
      if (session.IsStoredAlias(AliasName)) {
        const QStringList params = session.GetAliasParams(AliasName);
        bool hasPath = false;
        // Only a PATH entry counts, matched on the key before '=' with spaces trimmed and case
        // ignored; a stored alias without one is left unchanged.
        for (const QString& p : params) hasPath = hasPath || p.section(u'=', 0, 0).trimmed().compare(QLatin1String("PATH"), Qt::CaseInsensitive) == 0;
        if (hasPath) session.ModifyAlias(AliasName, {QStringLiteral("PATH=") + QDir::cleanPath(Folder)});
      } else {
        session.AddStandardAlias(AliasName, QDir::cleanPath(Folder));
      }
    });
  } catch (const EInOutError& e) {
    // Any write failure is raised again naming the settings folder, with the original message kept
    // on the next line.
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατή η εγγραφή των ρυθμίσεων της βάσης δεδομένων στον κατάλογο %s.\r\n%s"),
                      {SettingsFolder(), e.Message()});
  }
}

void UpdateDatabaseParameters(const QString& DataFolder) {
  TFrmInform* inform = ShowInform(QStringLiteral("Παράμετροι βάσης δεδομένων"));
  struct TCloser {
    TFrmInform*& Form;
    // The destructor closes the progress window whether the two steps finish or throw.
    ~TCloser() { CloseInform(Form); }
  } closer{inform};
  SetParadoxNetDir(QDir(DataFolder).filePath(QStringLiteral("NET")));
  SetDatabaseAlias(SetupAliasName, DataFolder);
}
