/*
 * Maintains the catalogue's data files: rebuilding or recreating their indexes, packing them, and
 * setting the FAUTOINC counters from the data. TFileMaintenance works on one database. Each index
 * method first opens a TPasswordScope, so the system's table password is in the session for that
 * file's work. RegenerateIndexes rebuilds in place and reports through Reason. RecreateIndexes
 * packs when asked, then drops and adds the catalogue's indexes in one transaction, announcing
 * each step through OnStatus.
 */
#include "shell/data/maintenance.h"

#include "base/data/tablepasswords.h"
#include "base/kernel/messages.h"
#include "platform/core/format.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "shell/data/shelldb.h"
#include "takeoff/transactionscope.h"

namespace {

// The system's table password joins the session for one file's work, unless
// the session holds it already (then it stays).
class TPasswordScope {
 public:
  explicit TPasswordScope(TDatabase& Database) : FSession(Database.Session()), FPassword(TablePassword()) {
    // Added only when there is a session and a non-empty password that the session lacks; the
    // destructor removes only what was added, so a password the session already held stays.
    FAdded = FSession && !FPassword.isEmpty() && !FSession->Passwords().contains(FPassword);
    if (FAdded) FSession->AddPassword(FPassword);
  }
  ~TPasswordScope() {
    if (FAdded) FSession->RemovePassword(FPassword);
  }
  TPasswordScope(const TPasswordScope&) = delete;
  TPasswordScope& operator=(const TPasswordScope&) = delete;

 private:
  TSession* FSession;
  QString FPassword;
  bool FAdded = false;
};

// Names the file on the table without opening it; callers choose exclusive mode and open it
// themselves.
void PointAt(TTable& Table, TDatabase& Database, TDataFile File) {
  Table.SetDatabase(&Database);
  Table.SetTableName(DataFileDef(File).Info.FileName);
}

}  // namespace

void CheckPackResult(int Code, const QString& Message) {
  // Code 0 is success. Each listed code throws its own exception type and any other code throws
  // EPackError, all with the text "Table Pack Error: code.  Message".
  if (Code == 0) return;
  const QString text = QStringLiteral("Table Pack Error: %1.  %2").arg(Code).arg(Message);
  switch (Code) {
    case 8452: throw EPack_NoConfigFile(text);
    case 9489: throw EPack_DBLimit(text);
    case 9986: throw EPack_InvalidParam(text);
    case 9990: throw EPack_InvalidHndl(text);
    case 9991: throw EPack_UnknownTblType(text);
    case 10014: throw EPack_UnknownDB(text);
    case 10024: throw EPack_NoSuchTable(text);
    case 10253: throw EPack_NeedExclAccess(text);
    case 12289: throw EPack_NotSupported(text);
    case 12545: throw EPack_InvalidDBSpec(text);
    default: throw EPackError(text);
  }
}

QStringList MaintenanceFileList() {
  // This item stands before the files, so item i + 1 names TDataFile(i): the catalogue's file 0 is
  // item 1.
  QStringList items{LoadStr(65154)};
  for (int i = 0; i < kDataFileCount; ++i) {
    const TDataFileInfo& info = DataFileDef(TDataFile(i)).Info;
    items << info.Description + QStringLiteral(" (") + info.FileName + QLatin1Char(')');
  }
  return items;
}

TFileMaintenance::TFileMaintenance(TDatabase& Database) : FDatabase(Database) {}

void TFileMaintenance::Status(const QString& Text) {
  if (OnStatus) OnStatus(Text);
}

bool TFileMaintenance::RegenerateIndexes(TDataFile File, QString& Reason) {
  Reason.clear();
  TPasswordScope password(FDatabase);
  TTable table;
  PointAt(table, FDatabase, File);
  // The rebuild needs the file exclusively; if the open is refused, that failure is reported
  // below.
  table.SetExclusive(true);
  try {
    table.Open();
  } catch (const EDBEngineError& e) {
    // Every engine message of the failed open, each on its own indented line.
    for (const TDBError& err : e.ErrorList()) Reason += QStringLiteral("\r\n  ") + err.Message;
    return false;
  }
  try {
    table.RegenerateIndexes();
  } catch (const EDBEngineError& e) {
    switch (e.ErrorCode()) {
      case DbiErr::InvalidHandle: Reason = QStringLiteral("Invalid table handle."); break;
      case DbiErr::NeedExclAccess: Reason = QStringLiteral("Table is open in shared mode."); break;
      case DbiErr::NotSupported: Reason = QStringLiteral("Remote indexes cannot be rebuilt."); break;
      default: Reason = QStringLiteral("Unexpected Error Returned by BDE (%1).").arg(e.ErrorCode()); break;
    }
  }
  table.Close();
  // Reason stays empty only when the rebuild succeeded, so true means success.
  return Reason.isEmpty();
}

void TFileMaintenance::RecreateIndexes(TDataFile File, bool Pack) {
  TPasswordScope password(FDatabase);
  const QString fileName = DataFileDef(File).Info.FileName;
  // A pack cannot run inside a transaction: it comes first.
  if (Pack) PackTable(File);
  // The pack has finished before this transaction starts; the drop and the add run inside it and
  // are kept only on Commit.
  TTransactionScope transaction(&FDatabase);
  Status(Format(LoadStr(65156), {fileName}));
  DropIndexesBySql(File);
  Status(Format(LoadStr(65158), {fileName}));
  CreateIndexes(File);
  transaction.Commit();
  // Clears the status line once done.
  Status(QString());
}

void TFileMaintenance::DropIndexesBySql(TDataFile File) {
  TTable table;
  PointAt(table, FDatabase, File);
  table.IndexDefs().Update();
  // IndexDefs is refreshed after each deletion, so the count and the last item always describe the
  // file as it is now.
  while (table.IndexDefs().Count() > 0) {
    // The last first; the primary index, listed first, goes last.
    table.DeleteIndex(table.IndexDefs().Items(table.IndexDefs().Count() - 1).Name);
    table.IndexDefs().Update();
  }
}

void TFileMaintenance::CreateIndexes(TDataFile File) {
  TTable table;
  PointAt(table, FDatabase, File);
  // The indexes are added in the order of the file's entry in DBIndexes, indexed by the file's
  // number.
  for (const TIndexDef& ix : IndexDefsOf(DBIndexes()[size_t(File)])) table.AddIndex(ix.Name, ix.Fields, ix.Options);
}

void TFileMaintenance::PackTable(TDataFile File) {
  Status(LoadStr(65157));
  TTable table;
  PointAt(table, FDatabase, File);
  table.SetExclusive(true);
  try {
    table.Open();
    // The table's passwords live inside its file and stay through the pack.
    table.Pack();
    table.Close();
  } catch (const EDBEngineError& e) {
    table.Close();
    // The first engine message when there is one, otherwise the exception's own text.
    QString text = e.ErrorCount() > 0 ? e.Errors(0).Message : e.Message();
    // An error without a code becomes DbiErr::General, because CheckPackResult returns quietly on
    // 0 and would let the failed pack pass.
    CheckPackResult(e.ErrorCode() == 0 ? DbiErr::General : e.ErrorCode(), text);
  }
}

void TFileMaintenance::UpdateAutoIncFile() {
  // Makes FAUTOINC when it is missing, so that it can be opened.
  CreateDataFile(FDatabase, dfAutoInc);
  TTable counters;
  AssignDataFileDefs(counters, FDatabase, dfAutoInc);
  counters.Open();
  for (int i = 0; i < kDataFileCount; ++i) {
    const TDataFileInfo& info = DataFileDef(TDataFile(i)).Info;
    if (info.AutoIncField.isEmpty()) continue;
    TQuery q;
    q.SetDatabase(&FDatabase);
    q.SetSQLText(QStringLiteral("select max(%1) from \"%2\"").arg(info.AutoIncField, info.FileName));
    q.Open();
    const int highest = q.IsEmpty() ? 0 : q.Fields(0)->AsInteger();
    q.Close();
    // A file whose highest number is 0 leaves its counter row untouched.
    if (highest == 0) continue;
    // There is no OnlyRaise here: a counter of 90 on a table whose highest number is 40 becomes
    // 40.
    SetAutoIncCounter(counters, TableNameOfFile(info.FileName).toUpper(), highest);
  }
  counters.Close();
}
