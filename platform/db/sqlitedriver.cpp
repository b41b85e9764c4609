#include "platform/db/sqlitedriver.h"
#include "platform/db/dbtexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/db/collation.h"
#include "platform/db/fielddefs.h"
#include "platform/db/locks.h"
#include "platform/db/sqlitestore.h"

namespace tvdb {

namespace {

// The primary index is always stored under this name; an empty index name stands for it as well.
const QString kPrimaryIndexName = QStringLiteral("PRIMARY");

QString CollateSuffix(bool ci) { return ci ? QStringLiteral(" COLLATE ") + QLatin1String(kNoCaseCollation) : QString(); }

// Each field gets the same collation and direction, because the options belong to the whole index.
// With ixCaseInsensitive and ixDescending, two fields give two quoted columns, each followed by
// COLLATE and the no-case collation, then DESC.
QString IndexColumns(const QString& fields, TIndexOptions options) {
  QStringList cols;
  for (const QString& f : SplitFieldNames(fields))
    cols << QuoteIdent(f) + CollateSuffix(options & ixCaseInsensitive) +
                ((options & ixDescending) ? QStringLiteral(" DESC") : QString());
  // An index with no fields is refused before any SQL runs.
  if (cols.isEmpty()) throw EDBEngineError(DbiErr::InvalidParam, dbtext::NoIndexFields());
  return cols.join(QStringLiteral(", "));
}

QString CreateIndexSql(const QString& inner, const QString& name, const QString& fields, TIndexOptions options) {
  // An index counts as primary when it is flagged, unnamed, or named PRIMARY in any letter case.
  // It is then always unique and stored as PRIMARY, the name by which ReadDefinitions and
  // DeleteIndex find it again.
  const bool primary = (options & ixPrimary) || name.isEmpty() || name.compare(kPrimaryIndexName, Qt::CaseInsensitive) == 0;
  const bool unique = primary || (options & ixUnique);
  return QStringLiteral("CREATE %1INDEX {S}.%2 ON %3 (%4)")
      .arg(unique ? QStringLiteral("UNIQUE ") : QString(), QuoteIdent(primary ? kPrimaryIndexName : name),
           QuoteIdent(inner), IndexColumns(fields, options));
}

// Only the last suffix goes: "FDrQuSu.DB" gives "FDrQuSu", and "a.b.DB" gives "a.b".
QString TableNameOf(const QString& path) { return QFileInfo(path).completeBaseName(); }

class TSqliteStatement final : public TDriverStatement {
 public:
  explicit TSqliteStatement(TStatement st) : FSt(std::move(st)) {}
  void Bind(int index, const QVariant& value) override { FSt.Bind(index, value); }
  int ParamCount() const override { return FSt.ParamCount(); }
  QString ParamName(int index) const override { return FSt.ParamName(index); }
  bool Step() override { return FSt.Step(); }
  int ColumnCount() const override { return FSt.ColumnCount(); }
  QString ColumnName(int col) const override { return FSt.ColumnName(col); }
  // False when the declared type of the column cannot be parsed; the caller then has no type and
  // size from it.
  bool ColumnFieldType(int col, TFieldType& type, int& size) const override {
    return ParseDeclaredType(FSt.ColumnDeclType(col), type, size);
  }
  qint64 Int64(int col) const override { return FSt.Int64(col); }
  QVariant Value(int col, TFieldType type) const override { return FSt.Value(col, type); }
  void MakeValues(const int* columns, const TFieldType* types, size_t count, QVariant* values,
                  size_t& made) const override {
    FSt.MakeValues(columns, types, count, values, made);
  }
  QVariant Native(int col) const override { return FSt.Native(col); }
  int Changes() const override { return FSt.Changes(); }
  qint64 InsertedId() const override { return FSt.LastInsertRowId(); }

 private:
  TStatement FSt;
};

}  // namespace

TSqliteDriver::TSqliteDriver(const QString& folder, const QString& userName) {
  const QString net = QDir(folder).filePath(QStringLiteral("NET"));
  // The NET subfolder must exist before the session file and the lock registry are placed in it;
  // if it cannot be made, the constructor raises.
  if (!QDir().mkpath(net))
    throw EDBEngineError(DbiErr::InvalidParam, dbtext::CannotMakeFolder(net));
  FConnection = std::make_unique<TConnection>(QDir(net).filePath(QStringLiteral("SESSION.DB")));
  FLocks = std::make_unique<TLockRegistry>(net, userName);
  FFolder = QFileInfo(folder).absoluteFilePath();
  // Last, because the cleanup uses FFolder and asks FLocks whether sessions are alive.
  ClearStaleFiles();
}

TSqliteDriver::~TSqliteDriver() {
  // An open transaction is rolled back, and its errors are swallowed so that the destructor does
  // not throw.
  if (FConnection && FConnection->InTransaction()) {
    try {
      FConnection->Rollback();
    } catch (const Exception&) {
    }
  }
}

void TSqliteDriver::ClearStaleFiles() {
  try {
    ClearStaleSuperJournals(QDir(FFolder).filePath(QStringLiteral("NET")));
    const QDir dir(FFolder);
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.tvnew")}, QDir::Files | QDir::Hidden)) {
      const QString session = SessionOfUnfinishedFile(fi.fileName());
      // An unfinished file is removed, with its journal, only when its name yields a session and
      // that session is no longer alive.
      if (session.isEmpty() || FLocks->SessionAlive(session)) continue;
      QFile::remove(fi.absoluteFilePath());
      QFile::remove(fi.absoluteFilePath() + QStringLiteral("-journal"));
    }
  } catch (const Exception&) {
    // What cannot be cleared now is left for the next session.
  }
}

QString TSqliteDriver::FolderTablePath(const QString& folder, const QString& tableName) {
  const QString name = TableFileName(tableName);
  const QDir dir(folder);
  // Matches existing files without regard to letter case, so a name in the wrong case still finds
  // the file on a case-sensitive file system; when none matches, the path is built from the name
  // as TableFileName gives it.
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  return dir.filePath(name);
}

void TSqliteDriver::FolderTableNames(const QString& folder, QStringList& names, bool withExtensions) {
  names.clear();
  const QDir dir(folder);
  // Only files ending in DB, in any case, sorted by name without regard to case.
  for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
    if (fi.suffix().compare(QLatin1String("DB"), Qt::CaseInsensitive) != 0) continue;
    names << (withExtensions ? fi.fileName() : fi.completeBaseName());
  }
}

bool TSqliteDriver::TableExists(const QString& path) { return QFileInfo::exists(path); }

// ---- definitions and schema ----

TTableShape TSqliteDriver::ReadDefinitions(const QString& path, TFieldDefs& fields, TIndexDefs& indexes) {
  TConnection& conn = *FConnection;
  TTableShape shape;
  shape.Inner = InnerTableName(conn, path);
  fields.Clear();
  {
    auto st = conn.Prepare(path, QStringLiteral("PRAGMA {S}.table_info(%1)").arg(QuoteIdent(shape.Inner)));
    while (st.Step()) {
      const QString name = st.Text(1);
      const QString decl = st.Text(2);
      TFieldType type;
      int size;
      // An empty declared type becomes a blob; any other type that cannot be parsed becomes a
      // string of 255. Column 3 of table_info is the NOT NULL flag.
      if (!ParseDeclaredType(decl, type, size)) {
        type = decl.trimmed().isEmpty() ? ftBlob : ftString;
        size = 255;
      }
      fields.Add(name, type, size, st.Int(3) != 0);
    }
  }
  // Records are told apart by SQLite's row number, under the first of its
  // names that no field of the table hides.
  for (const QString& alias : {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")})
    if (shape.RowId.isEmpty() && fields.IndexOf(alias) < 0) shape.RowId = alias;
  // When fields hide all three aliases of the row number, records cannot be told apart and the
  // table is refused.
  if (shape.RowId.isEmpty())
    throw EDBEngineError(DbiErr::InvalidParam,
                         dbtext::OnTable(dbtext::BadLayout(), path));
  indexes.Clear();
  struct IndexRow {
    QString name;
    bool unique;
    QString origin;
  };
  QList<IndexRow> rows;
  {
    auto st = conn.Prepare(path, QStringLiteral("PRAGMA {S}.index_list(%1)").arg(QuoteIdent(shape.Inner)));
    while (st.Step()) rows.append(IndexRow{st.Text(1), st.Int(2) != 0, st.Text(3)});
  }
  std::reverse(rows.begin(), rows.end());  // creation order
  QList<TIndexDef> defs;
  bool hasPrimary = false;
  for (const IndexRow& ix : rows) {
    auto st = conn.Prepare(path, QStringLiteral("PRAGMA {S}.index_xinfo(%1)").arg(QuoteIdent(ix.name)));
    QStringList names;
    bool allDesc = true, allCi = true;
    while (st.Step()) {
      // In index_xinfo, column 5 marks the key columns and column 2 is null for the row id or an
      // expression; both kinds are skipped. Column 3 is the direction and column 4 the collation.
      if (st.Int(5) == 0 || st.IsNull(2)) continue;
      names << st.Text(2);
      allDesc = allDesc && st.Int(3) != 0;
      allCi = allCi && st.Text(4).compare(QLatin1String(kNoCaseCollation), Qt::CaseInsensitive) == 0;
    }
    // An index with no named key column, such as one made only of expressions, is not reported.
    if (names.isEmpty()) continue;
    // Only the first index named PRIMARY, or made by a PRIMARY KEY constraint, becomes the primary
    // index.
    const bool primary = !hasPrimary && (ix.name.compare(kPrimaryIndexName, Qt::CaseInsensitive) == 0 || ix.origin == u"pk");
    TIndexDef d;
    d.Name = primary ? QString() : ix.name;
    d.Fields = names.join(u';');
    if (primary) d.Options |= ixPrimary | ixUnique;
    if (ix.unique) d.Options |= ixUnique;
    // Descending and case-insensitive are set only when every column has them, so a mixed index
    // reports neither.
    if (allDesc) d.Options |= ixDescending;
    if (allCi) d.Options |= ixCaseInsensitive;
    if (primary) {
      hasPrimary = true;
      defs.prepend(d);  // the primary index first, as the definitions list it
    } else {
      defs.append(d);
    }
  }
  for (const TIndexDef& d : defs) indexes.Add(d.Name, d.Fields, d.Options);
  return shape;
}

void TSqliteDriver::CreateTable(const QString& path, const TFieldDefs& fields, const TIndexDefs& indexes) {
  if (QFileInfo::exists(path))
    throw EDBEngineError(DbiErr::TableExists, dbtext::OnTable(dbtext::TableExists(), path));
  const QString inner = TableNameOf(path);
  QStringList cols;
  for (const TFieldDef& d : fields.List())
    cols << QuoteIdent(d.Name) + u' ' + DeclaredType(d.DataType, d.Size) + (d.Required ? QStringLiteral(" NOT NULL") : QString());
  // The table takes its inner name from the file's base name, and its indexes follow in the order
  // of the definitions.
  QStringList statements{QStringLiteral("CREATE TABLE {S}.%1 (%2)").arg(QuoteIdent(inner), cols.join(QStringLiteral(", ")))};
  for (const TIndexDef& ix : indexes.List()) statements << CreateIndexSql(inner, ix.Name, ix.Fields, ix.Options);
  CreateDataFile(path, statements, FLocks->SessionId());
}

void TSqliteDriver::DeleteTable(const QString& path) {
  // Detaching first lets go of the file; if it cannot be removed, the call raises TableBusy, while
  // a failed removal of the journal is ignored.
  FConnection->Detach(path);
  if (!QFile::remove(path))
    throw EDBEngineError(DbiErr::TableBusy, dbtext::OnTable(dbtext::CannotDeleteTable(), path));
  QFile::remove(path + QStringLiteral("-journal"));
}

void TSqliteDriver::RenameTable(const QString& path, const QString& target) {
  TConnection& conn = *FConnection;
  // An existing target is refused unless it is the same file, as in a rename that only changes
  // letter case on a file system that ignores case.
  if (QFileInfo::exists(target) && QFileInfo(target).canonicalFilePath() != QFileInfo(path).canonicalFilePath())
    throw EDBEngineError(DbiErr::TableExists, dbtext::OnTable(dbtext::TableExists(), target));
  // Reading the file first lets SQLite roll back a journal left by a crash.
  const QString oldInner = InnerTableName(conn, path);
  conn.Detach(path);
  if (!QFile::rename(path, target))
    throw EDBEngineError(DbiErr::TableBusy, dbtext::OnTable(dbtext::CannotRenameTable(), path));
  const QString newInner = TableNameOf(target);
  // The table inside the file is renamed to the new base name, so that TableNameOf still matches
  // it.
  if (oldInner != newInner) {
    auto rename = [&](const QString& from, const QString& to) {
      conn.Prepare(target, QStringLiteral("ALTER TABLE {S}.%1 RENAME TO %2").arg(QuoteIdent(from), QuoteIdent(to))).Exec();
    };
    try {
      // A rename that only changes letter case goes through a temporary name, because SQLite
      // compares table names without regard to case: "Orders" to "ORDERS" passes through
      // "ORDERS_tmp_".
      if (newInner.compare(oldInner, Qt::CaseInsensitive) == 0) {
        const QString temp = newInner + QStringLiteral("_tmp_");
        rename(oldInner, temp);
        rename(temp, newInner);
      } else {
        rename(oldInner, newInner);
      }
    } catch (...) {
      try {
        conn.Detach(target);
      } catch (const Exception&) {
      }
      QFile::rename(target, path);
      throw;
    }
  }
  // Detached afterwards, so the next use attaches the renamed file anew.
  conn.Detach(target);
}

void TSqliteDriver::AddColumn(const QString& path, const TTableShape& shape, const QString& name, TFieldType type, int size) {
  FConnection
      ->Prepare(path, QStringLiteral("ALTER TABLE {S}.%1 ADD COLUMN %2 %3")
                          .arg(QuoteIdent(shape.Inner), QuoteIdent(name), DeclaredType(type, size)))
      .Exec();
}

void TSqliteDriver::AddIndex(const QString& path, const TTableShape& shape, const QString& name, const QString& fields,
                             TIndexOptions options) {
  FConnection->Prepare(path, CreateIndexSql(shape.Inner, name, fields, options)).Exec();
}

void TSqliteDriver::DeleteIndex(const QString& path, const TTableShape&, const QString& name) {
  // An empty name drops PRIMARY, the name that CreateIndexSql gives the primary index.
  FConnection->Prepare(path, QStringLiteral("DROP INDEX {S}.%1").arg(QuoteIdent(name.isEmpty() ? kPrimaryIndexName : name))).Exec();
}

// Packing is a VACUUM of the attached file; the table shape is not needed.
void TSqliteDriver::Pack(const QString& path, const TTableShape&) { FConnection->Vacuum(path); }

void TSqliteDriver::RegenerateIndexes(const QString& path, const TTableShape& shape) {
  FConnection->Prepare(path, QStringLiteral("REINDEX {S}.%1").arg(QuoteIdent(shape.Inner))).Exec();
}

// ---- statements ----

std::unique_ptr<TDriverStatement> TSqliteDriver::Prepare(const QString& path, const QString& sql) {
  return std::make_unique<TSqliteStatement>(FConnection->Prepare(path, sql));
}

QString TSqliteDriver::Collate(bool caseInsensitive, TFieldType) const { return CollateSuffix(caseInsensitive); }

// Attaches the file and returns its schema and inner table name, quoted and joined by a dot, for
// use in query text; the inner name is also written to the caller's string.
QString TSqliteDriver::QueryTableRef(const QString& path, QString* inner) {
  const QString schema = FConnection->Attach(path);
  *inner = InnerTableName(*FConnection, path);
  return QuoteIdent(schema) + u'.' + QuoteIdent(*inner);
}

std::unique_ptr<TDriverStatement> TSqliteDriver::PrepareQuery(const QString& sql) {
  return std::make_unique<TSqliteStatement>(FConnection->PrepareOnce(sql));
}

// ---- transactions and locks ----

bool TSqliteDriver::InTransaction() const { return FConnection->InTransaction(); }
void TSqliteDriver::Begin() { FConnection->Begin(); }
void TSqliteDriver::Commit() { FConnection->Commit(); }
void TSqliteDriver::Rollback() { FConnection->Rollback(); }
// The write wait becomes SQLite's busy timeout, in milliseconds.
void TSqliteDriver::SetWriteWait(int ms) { FConnection->SetBusyTimeout(ms); }

TRecordLocks& TSqliteDriver::Locks() { return *FLocks; }

}  // namespace tvdb
