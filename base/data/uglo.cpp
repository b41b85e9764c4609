/*
 * Holds the single program-wide TGlobalData behind Globals, made by CreateGlobals and freed by
 * FreeGlobals. The constructor adds the stored table password to the session, sets the hint pause,
 * looks for the sibling programs' marker files in the main database, copies the catalogue and sets
 * the default print values. DmDbMain must already be connected; otherwise no sibling source is
 * found. The class also switches the number separators and back, builds the ini file names, and
 * checks that no other window holds a table.
 */
#include "base/data/uglo.h"

#include <QDir>

#include "base/data/ddb.h"
#include "base/data/tablepasswords.h"
#include "base/kernel/messages.h"
#include "platform/classes/windowhooks.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/formatsettings.h"
#include "platform/core/settingsstore.h"
#include "platform/db/table.h"

TGlobalData* Globals = nullptr;

TGlobalData::TGlobalData() {
  // The password of the protected data tables, so that they open without asking.
  const QString password = TablePassword();
  if (!password.isEmpty()) Session().AddPassword(password);
  SetHintPause(200);
  DetectProjectSources();
  FillTableList();
  FillDefaultPrintParams();
}

TGlobalData::~TGlobalData() = default;

void TGlobalData::SetUserId(int Id) {
  // Changing from one user to another is refused, but setting 0 clears the user, and any id may
  // follow that.
  if (FUserId != 0 && Id != 0) throw Exception(QStringLiteral("Globals.UserId already defined"));
  FUserId = Id;
}

namespace {

// Whether the main database holds the data file: a file of its folder
// (the name compared without regard to case) on the embedded store, a
// table on a server.
bool StoreHasFile(const QString& name) {
  // Without a connected main database no file counts as present.
  if (!DmDbMain || !DmDbMain->dbMain->Connected()) return false;
  try {
    return DmDbMain->dbMain->TableExists(name);
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

void TGlobalData::DetectProjectSources() {
  // Own works are always present. Each sibling file found adds its bit and becomes the selected
  // source, and the second wins when both exist: flags 7, source 2.
  FSourceFlags = 1;
  FProjectSource = 0;
  if (StoreHasFile(QStringLiteral("FARTICLE.DB"))) {
    FSourceFlags |= 2;
    FProjectSource = 1;
  }
  if (StoreHasFile(QStringLiteral("FYP.DB"))) {
    FSourceFlags |= 4;
    FProjectSource = 2;
  }
}

void TGlobalData::FillTableList() {
  // Entries are copied in enum order, so TableList[i] describes TDataFile(i).
  for (int i = 0; i < kDataFileCount; ++i) TableList[i] = DataFileDef(TDataFile(i)).Info;
}

void TGlobalData::FillDefaultPrintParams() {
  static const int kDefaults[kPrintParamCount] = {1, 10, 10, 4, 30, 15, 10, 10, 0, 0};
  std::copy(std::begin(kDefaults), std::end(kDefaults), DefaultPrintParams);
}

void TGlobalData::PushRegionalOptions() {
  // A second push without a pop throws, since it would overwrite the saved separators with the
  // switched ones.
  if (FPushCount != 0) throw Exception(QStringLiteral("Error in RegionalOptions (point 1)"));
  TFormatSettings& fs = FormatSettings();
  FSavedThousandSeparator = fs.ThousandSeparator;
  FSavedDecimalSeparator = fs.DecimalSeparator;
  fs.ThousandSeparator = QLatin1Char('.');
  fs.DecimalSeparator = QLatin1Char(',');
  FPushCount = 1;
}

void TGlobalData::PopRegionalOptions() {
  // A pop without a matching push throws instead of restoring separators that were never saved.
  if (FPushCount != 1) throw Exception(QStringLiteral("Error in RegionalOptions (point 2)"));
  TFormatSettings& fs = FormatSettings();
  fs.ThousandSeparator = FSavedThousandSeparator;
  fs.DecimalSeparator = FSavedDecimalSeparator;
  FPushCount = 0;
}

QString TGlobalData::MainIniFileName() const { return QDir(ProgramDataFolder()).filePath(QStringLiteral("Tavrimeko.ini")); }

QString TGlobalData::ProgramIniFileName() const {
  return QDir(ProgramDataFolder()).filePath(QStringLiteral("Tavrimeko32.INI"));
}

QString TGlobalData::UserIniFileName() const {
  // The user id becomes eight uppercase hex digits, and a negative id is written as its unsigned
  // bits. Example: user 26 gives the base name followed by 0000001A.INI.
  return QDir(ProgramDataFolder())
      .filePath(QStringLiteral("Tavrimeko") + QStringLiteral("%1").arg(static_cast<quint32>(FUserId), 8, 16, QLatin1Char('0')).toUpper() +
                QStringLiteral(".INI"));
}

namespace {

// A table among the window's components, its data modules' included (the
// windows own the data modules they work through); the caller's own
// components do not count.
bool HoldsTable(const QObject* Owner, const QObject* Caller) {
  for (const QObject* child : Owner->children()) {
    if (child == Caller) continue;
    // The search descends through every level of children but skips the caller's subtree, so
    // tables the caller owns, even through its data modules, do not count.
    if (dynamic_cast<const TTable*>(child) || HoldsTable(child, Caller)) return true;
  }
  return false;
}

}  // namespace

void TGlobalData::CheckNoDataWindows(const QObject* Form) const {
  for (const TOpenWindow& w : OpenWindows()) {
    // The first other window found holding a table is named in the message.
    if (w.Window == Form) continue;
    if (HoldsTable(w.Window, Form)) throw Exception(LoadStr(65155), {w.Caption});
  }
}

// Supervisors may edit anything; everyone else may edit only records whose owner id equals theirs,
// so with no user set (0) only records owned by 0.
bool TGlobalData::CanEditOwnedBy(int OwnerId) const { return IsSupervisor || OwnerId == FUserId; }

void CreateGlobals() {
  Globals = new TGlobalData;
  Globals->TextBuffer.clear();
}

void FreeGlobals() {
  delete Globals;
  Globals = nullptr;
}
