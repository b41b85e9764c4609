/*
 * Runs a statement text against the database through TQuery. CREATE, ALTER and DROP are parsed by
 * DdlParser and carried out through a TTable. SELECT and the other data statements go to the
 * driver, with table names rewritten to the driver's table references. Opening calls InternalOpen,
 * which runs the statement into a pending TResult and defines the fields from its columns.
 * InternalLoad then takes that pending result, or runs the statement again when none is pending,
 * and turns its rows into records. TParams keeps parameter values by name, so values survive a
 * change of the SQL.
 */
#include "platform/db/query.h"
#include "platform/db/dbtexts.h"

#include "platform/db/security.h"

#include <QFileInfo>
#include <QHash>
#include <limits>

#include "platform/db/driver.h"
#include "platform/db/serverwait.h"
#include "platform/db/sqlitestore.h"
#include "platform/db/sqltext.h"
#include "platform/db/table.h"
#include "platform/db/values.h"

using tvdb::QuoteIdent;
using tvdb::TSqlToken;

// ---- parameters ----

void TParam::SetValue(const QVariant& v) {
  FValue = v;
  FBound = true;
}

void TParam::Clear() {
  // The parameter stays bound with a null value, so it binds NULL instead of failing for lack of a
  // value.
  FValue = QVariant();
  FBound = true;
}

TParam* TParams::FindParam(const QString& name) {
  // Names match without regard to case, and the first match wins.
  for (TParam& p : FItems)
    if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

TParam& TParams::ParamByName(const QString& name) {
  TParam* p = FindParam(name);
  if (!p) throw EDatabaseError(dbtext::NoParameter());
  return *p;
}

// The new list is built apart from FItems because FindParam searches the old list for each name's
// value and bound state. Names absent from the new SQL are dropped.
void TParams::ParseSQL(const QString& sql) {
  QList<TParam> items;
  for (const QString& name : tvdb::SqlParamNames(sql)) {
    TParam* old = FindParam(name);
    items.append(old ? *old : TParam(name));
  }
  FItems = items;
}

// ---- the query ----

struct TQuery::TResult {
  // Names, Types and Sizes are parallel per column. Each row holds one driver-native value per
  // column.
  QString Files;  // the data files the statement reads, for error messages
  QStringList Names;
  std::vector<TFieldType> Types;
  std::vector<int> Sizes;
  std::vector<std::vector<QVariant>> Rows;
};

TQuery::TQuery(QObject* owner) : TDBDataSet(owner) {}

TQuery::~TQuery() { CloseQuietly(); }

// Reparsing keeps the values of parameters whose names remain in the new text.
void TQuery::SetSQL(const QStringList& lines) {
  if (Active()) Close();
  FSql = lines;
  FPrepared = false;
  FParams.ParseSQL(SQLText());
}

void TQuery::ExecSQL() {
  CheckNotWaiting();
  CheckInactive();
  const tvdb::TWaitOwner owner(this);
  // With no result, rows are stepped and discarded, and only FRowsAffected is kept.
  Run(nullptr);
}

void TQuery::InternalOpen() {
  // A call queued during a wait may free the query: nothing of it is used after.
  const tvdb::TWaitOwner owner(this);
  // Kept in FPending so that InternalLoad uses these rows instead of running the statement a
  // second time.
  FPending = std::make_unique<TResult>();
  Run(FPending.get());
  FieldDefs().Clear();
  // Repeated names get a suffix, without regard to case: columns ID, id, ID become ID, id_1, ID_2.
  QHash<QString, int> seen;
  for (int c = 0; c < FPending->Names.size(); ++c) {
    QString name = FPending->Names[c];
    const int n = seen.value(name.toUpper(), 0);
    seen[name.toUpper()] = n + 1;
    if (n > 0) name += QStringLiteral("_%1").arg(n);
    TFieldType type = FPending->Types[size_t(c)];
    int size = FPending->Sizes[size_t(c)];
    // Any blob value makes a blob, then any text value makes text, then any double makes a float.
    // Otherwise the column is integer, or large integer when a value lies outside the int range. A
    // column of 1 and 2.5 becomes ftFloat. A 300-character text becomes ftMemo, since it is longer
    // than 255. A column with only nulls becomes ftInteger.
    if (type == ftUnknown) {
      // An expression: the type its values have.
      bool anyFloat = false, anyText = false, anyBlob = false, big = false;
      int longest = 1;
      for (const auto& row : FPending->Rows) {
        const QVariant& v = row[size_t(c)];
        if (v.isNull()) continue;
        switch (v.typeId()) {
          case QMetaType::LongLong: {
            const qint64 i = v.toLongLong();
            big = big || i > std::numeric_limits<int>::max() || i < std::numeric_limits<int>::min();
            break;
          }
          case QMetaType::Double: anyFloat = true; break;
          case QMetaType::QByteArray: anyBlob = true; break;
          default:
            anyText = true;
            longest = std::max(longest, int(v.toString().size()));
        }
      }
      if (anyBlob) type = ftBlob;
      else if (anyText) type = longest > 255 ? ftMemo : ftString, size = longest;
      else if (anyFloat) type = ftFloat;
      else type = big ? ftLargeint : ftInteger;
    }
    // Only ftString carries a size, which is the longest text seen, at least 1.
    FieldDefs().Add(name, type, type == ftString ? size : 0, false);
  }
}

void TQuery::InternalClose() {
  FPending.reset();
  DetachFromDatabase();
}

// FPending is empty when the data is loaded again after the open's rows were used, so the
// statement is run again.
void TQuery::InternalLoad(std::vector<TRecordPtr>& rows) {
  const tvdb::TWaitOwner owner(this);
  std::unique_ptr<TResult> result = std::move(FPending);
  if (!result) {
    result = std::make_unique<TResult>();
    Run(result.get());
  }
  const auto& slotDefs = SlotDefs();
  qint64 id = 0;
  for (const auto& raw : result->Rows) {
    auto rec = std::make_shared<TRecordData>();
    // Record ids count from 1 in the order the rows came back.
    rec->Id = ++id;
    rec->Values.resize(slotDefs.size());
    for (size_t i = 0; i < slotDefs.size(); ++i) {
      // FieldNo is 1-based. A slot with no matching column keeps its default value.
      const int col = slotDefs[i].FieldNo - 1;
      if (col < 0 || col >= int(raw.size())) continue;
      bool fits;
      rec->Values[i] = tvdb::NativeToValue(raw[size_t(col)], slotDefs[i].DataType, fits);
      // The error names the files the statement read.
      if (!fits) tvdb::RaiseValueDoesNotFit(result->Files, slotDefs[i].Name);
    }
    rows.push_back(std::move(rec));
  }
}

void TQuery::Run(TResult* result) {
  TDatabase* db = ResolveDatabase();
  const QString text = SQLText();
  const QList<TSqlToken> tokens = tvdb::TokenizeSql(text);
  const QString kind = tvdb::SqlStatementKind(tokens);
  // DDL returns no rows, so opening one is an error. It is carried out by RunDdl, not by the
  // driver's query path.
  if (kind == u"CREATE" || kind == u"ALTER" || kind == u"DROP") {
    if (result) Error(dbtext::NoResultSet());
    RunDdl(db, text);
    return;
  }
  static const QStringList dml{QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("INSERT"),
                               QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("REPLACE")};
  if (!dml.contains(kind))
    throw EDBEngineError(DbiErr::InvalidQuery, dbtext::BadStatement());
  tvdb::TDriver& driver = db->Driver();
  struct FileRef {
    QString path;
    QString inner;
  };
  QList<FileRef> files;
  // A name with no table file path, or with no existing table behind it, returns empty and is not
  // recorded. Only recorded files are checked for locks below.
  auto resolve = [&](const QString& name) -> QString {
    QString path;
    try {
      path = db->TableFilePath(name);
    } catch (const EDBEngineError&) {
      return {};
    }
    if (!driver.TableExists(path)) return {};
    QString inner;
    const QString ref = driver.QueryTableRef(path, &inner);
    files.append(FileRef{path, inner});
    return ref;
  };
  // Only names with a dot are matched, against the file names of tables already recorded by
  // resolve, with or without .DB: cust.db matches CUST.DB. The match returns the quoted inner
  // name.
  auto qualifier = [&](const QString& name) -> QString {
    if (!name.contains(u'.')) return {};
    for (const FileRef& f : files)
      if (QFileInfo(f.path).fileName().compare(name, Qt::CaseInsensitive) == 0 ||
          QFileInfo(f.path).fileName().compare(name + QStringLiteral(".DB"), Qt::CaseInsensitive) == 0)
        return QuoteIdent(f.inner);
    return {};
  };
  const QString sql = tvdb::RewriteTableNames(tokens, resolve, qualifier);
  // The programs on the folder: an exclusive user keeps queries out; a
  // statement that writes waits for the record locks of other programs.
  const bool writes = kind != u"SELECT" && kind != u"WITH";
  for (const FileRef& f : files) {
    tvdb::CheckTableAccess(db, f.path, writes);
    tvdb::TLockHolder holder;
    // Any other user's exclusive use fails the statement with TableBusy and names the holder.
    if (db->Locks().ExclusiveUseByOthers(f.path, &holder))
      throw EDBEngineError(DbiErr::TableBusy, dbtext::ByUser(dbtext::OnTable(dbtext::TableBusy(), f.path), holder.UserName));
    if (writes)
      db->WaitForLock(
          [&](QString* user, bool* own) {
            tvdb::TLockHolder h;
            if (!db->Locks().RecordsLockedByOthers(f.path, &h)) return true;
            *user = h.UserName;
            *own = false;
            return false;
          },
          f.path);
  }
  const std::unique_ptr<tvdb::TDriverStatement> st = driver.PrepareQuery(sql);
  // Driver parameters are 1-based. A parameter whose name finds no bound TParam fails the whole
  // statement before any row is read.
  for (int i = 1; i <= st->ParamCount(); ++i) {
    const QString name = st->ParamName(i);
    TParam* p = FParams.FindParam(name);
    if (!p || !p->Bound()) throw EDatabaseError(dbtext::NoParameterValue());
    st->Bind(i, p->Value());
  }
  const int columns = st->ColumnCount();
  if (result) {
    if (columns == 0) Error(dbtext::NoResultSet());
    QStringList paths;
    for (const FileRef& f : files) paths << f.path;
    result->Files = paths.join(QStringLiteral(", "));
    for (int c = 0; c < columns; ++c) {
      result->Names << st->ColumnName(c);
      TFieldType type = ftUnknown;
      int size = 0;
      // When the driver gives no field type, ftUnknown is recorded, and InternalOpen infers the
      // type from the values.
      if (!st->ColumnFieldType(c, type, size)) type = ftUnknown;
      result->Types.push_back(type);
      result->Sizes.push_back(size);
    }
  }
  // Every row is stepped even without a result, so the statement runs to its end.
  while (st->Step()) {
    if (!result) continue;
    std::vector<QVariant> row(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) row[size_t(c)] = st->Native(c);
    result->Rows.push_back(std::move(row));
  }
  // For a write, the count is the driver's changed rows. For a read, it is the rows kept, which is
  // 0 when a SELECT is run with ExecSQL.
  FRowsAffected = writes ? st->Changes() : int(result ? result->Rows.size() : 0);
  if (result) AttachToDatabase(db);
}

// ---- statements on the shape of the files ----

namespace {

// A cursor over the statement's non-space tokens. A final ";" is dropped, and any mismatch throws
// InvalidQuery through Fail.
class DdlParser {
 public:
  explicit DdlParser(const QString& text) {
    for (const TSqlToken& t : tvdb::TokenizeSql(text))
      if (t.kind != TSqlToken::Space) FTokens.append(t);
    if (!FTokens.isEmpty() && FTokens.last().kind == TSqlToken::Symbol && FTokens.last().text == u";") FTokens.removeLast();
  }

  bool AtEnd() const { return FPos >= FTokens.size(); }
  const TSqlToken& Peek() const {
    // At the end, Peek gives an empty symbol, so the Is and Take checks fail there without reading
    // past the list.
    static const TSqlToken end{TSqlToken::Symbol, QString(), QString()};
    return AtEnd() ? end : FTokens[FPos];
  }
  bool IsWord(const char* w) const {
    return Peek().kind == TSqlToken::Word && Peek().value.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
  }
  bool IsSymbol(const char* s) const { return Peek().kind == TSqlToken::Symbol && Peek().text == QLatin1String(s); }
  bool TakeWord(const char* w) {
    if (!IsWord(w)) return false;
    ++FPos;
    return true;
  }
  bool TakeSymbol(const char* s) {
    if (!IsSymbol(s)) return false;
    ++FPos;
    return true;
  }
  void ExpectWord(const char* w) {
    if (!TakeWord(w)) Fail();
  }
  void ExpectSymbol(const char* s) {
    if (!TakeSymbol(s)) Fail();
  }
  QString Name() {
    const TSqlToken& t = Peek();
    if (t.kind != TSqlToken::Word && t.kind != TSqlToken::Quoted) Fail();
    ++FPos;
    return t.value;
  }
  // A table: "file.db", file.db or name.
  QString TableName() {
    const bool quoted = Peek().kind == TSqlToken::Quoted;
    QString name = Name();
    if (!quoted && IsSymbol(".") && FPos + 1 < FTokens.size() && FTokens[FPos + 1].kind == TSqlToken::Word) {
      ++FPos;  // name.ext
      name += u'.' + Name();
    }
    return name;
  }
  // A field type: words and an optional (n) or (n, m).
  QString Type() {
    // Stops at NOT, PRIMARY or NULL, so varchar(20) NOT NULL yields "varchar(20)". Several words
    // are joined with spaces, and NUMERIC (10, 2) yields "NUMERIC(10,2)".
    QStringList words;
    while (Peek().kind == TSqlToken::Word && !IsWord("NOT") && !IsWord("PRIMARY") && !IsWord("NULL")) words << Name();
    if (words.isEmpty()) Fail();
    QString decl = words.join(u' ');
    if (TakeSymbol("(")) {
      decl += u'(' + Number();
      if (TakeSymbol(",")) decl += u',' + Number();
      ExpectSymbol(")");
      decl += u')';
    }
    return decl;
  }
  QString Number() {
    if (Peek().kind != TSqlToken::Number) Fail();
    return FTokens[FPos++].text;
  }
  // ASC or DESC after a name is accepted and dropped.
  QStringList NameList() {
    QStringList names;
    ExpectSymbol("(");
    do {
      names << Name();
      TakeWord("ASC");
      TakeWord("DESC");
    } while (TakeSymbol(","));
    ExpectSymbol(")");
    return names;
  }
  [[noreturn]] void Fail() const {
    throw EDBEngineError(DbiErr::InvalidQuery,
                         dbtext::BadStatement());
  }

 private:
  QList<TSqlToken> FTokens;
  int FPos = 0;
};

TFieldType ParseFieldType(const QString& decl, int& size) {
  TFieldType type;
  if (!tvdb::ParseDeclaredType(decl, type, size))
    throw EDBEngineError(DbiErr::InvalidQuery, dbtext::BadColumnType());
  return type;
}

}  // namespace

void TQuery::RunDdl(TDatabase* db, const QString& text) {
  DdlParser p(text);
  TTable table;
  table.SetDatabase(db);
  if (p.TakeWord("CREATE")) {
    // CREATE [UNIQUE] [DESC|DESCENDING|ASC|ASCENDING] INDEX name ON table (fields). Fields are
    // joined with ';'.
    TIndexOptions options = 0;
    if (p.TakeWord("UNIQUE")) options |= ixUnique;
    if (p.TakeWord("DESC") || p.TakeWord("DESCENDING")) options |= ixDescending;
    else if (!p.TakeWord("ASC")) p.TakeWord("ASCENDING");
    if (p.TakeWord("INDEX")) {
      const QString name = p.Name();
      p.ExpectWord("ON");
      table.SetTableName(p.TableName());
      const QStringList fields = p.NameList();
      if (!p.AtEnd()) p.Fail();
      table.AddIndex(name, fields.join(u';'), options);
      return;
    }
    // UNIQUE and DESC apply only to an index, so CREATE UNIQUE TABLE fails.
    if (options) p.Fail();
    p.ExpectWord("TABLE");
    table.SetTableName(p.TableName());
    p.ExpectSymbol("(");
    QStringList primary;
    do {
      // A table-level PRIMARY KEY (list) and a column-level PRIMARY KEY both set the key, and the
      // last one given wins.
      if (p.TakeWord("PRIMARY")) {
        p.ExpectWord("KEY");
        primary = p.NameList();
        continue;
      }
      const QString name = p.Name();
      int size = 0;
      const TFieldType type = ParseFieldType(p.Type(), size);
      bool required = false;
      for (;;) {
        if (p.TakeWord("NOT")) {
          p.ExpectWord("NULL");
          required = true;
        } else if (p.TakeWord("PRIMARY")) {
          p.ExpectWord("KEY");
          primary = {name};
        } else {
          break;
        }
      }
      table.FieldDefs().Add(name, type, size, required);
    } while (p.TakeSymbol(","));
    p.ExpectSymbol(")");
    if (!p.AtEnd()) p.Fail();
    // The primary index has an empty name. DROP INDEX t.PRIMARY finds it by that empty name.
    if (!primary.isEmpty()) table.IndexDefs().Add(QString(), primary.join(u';'), ixPrimary | ixUnique);
    table.CreateTable();
    return;
  }
  if (p.TakeWord("DROP")) {
    if (p.TakeWord("TABLE")) {
      table.SetTableName(p.TableName());
      if (!p.AtEnd()) p.Fail();
      table.DeleteTable();
      return;
    }
    p.ExpectWord("INDEX");
    // table.index, "table".index or file.ext.index
    QStringList parts;
    bool quotedTable = p.Peek().kind == TSqlToken::Quoted;
    parts << p.Name();
    while (p.TakeSymbol(".")) parts << p.Name();
    if (!p.AtEnd() || parts.size() < 2 || parts.size() > 3 || (quotedTable && parts.size() != 2)) p.Fail();
    const QString index = parts.takeLast();
    table.SetTableName(parts.join(u'.'));
    table.DeleteIndex(index.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0 ? QString() : index);
    return;
  }
  p.ExpectWord("ALTER");
  p.ExpectWord("TABLE");
  table.SetTableName(p.TableName());
  struct Column {
    QString name;
    TFieldType type;
    int size;
  };
  QList<Column> columns;
  do {
    p.ExpectWord("ADD");
    p.TakeWord("COLUMN");
    Column c;
    c.name = p.Name();
    c.type = ParseFieldType(p.Type(), c.size);
    columns.append(c);
  } while (p.TakeSymbol(","));
  if (!p.AtEnd()) p.Fail();
  // Every column is added before the driver transaction is committed.
  tvdb::TDriverTransaction txn(db->Driver());
  for (const Column& c : columns) table.AddColumn(c.name, c.type, c.size);
  txn.Commit();
  FRowsAffected = 0;
}
