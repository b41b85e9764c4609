/*
 * Describes every data file of the system in one table and creates the files from it. kFiles
 * gives, for each file, its name, description, autoincrement field, fields and indexes.
 * Definitions turns this once into TDataFileDef records indexed by TDataFile, and DataFileDef,
 * FindDataFileDef and DBIndexes read those records. AssignDataFileDefs loads one definition into a
 * TTable, and the Create functions use it to make the files that are missing from a database or a
 * folder.
 */
#include "base/data/datafiles.h"

#include <QDir>
#include <memory>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/table.h"

namespace {

struct TFieldSpec {
  const char16_t* Name;
  TFieldType DataType;
  int Size;
  bool Required;
};

// The three index strings are parallel lists separated by '|', one entry per index. Options are
// ';'-separated codes read by IndexDefsOf. For example, "|IKindPreIdCode",
// "QsId|ErgaKind;PreId;Code" and "0;1;|3;" give an unnamed primary unique index on QsId and a
// case-insensitive index IKindPreIdCode on ErgaKind, PreId and Code.
struct TFileSpec {
  TDataFile File;
  const char16_t* FileName;
  const char16_t* Description;
  const char16_t* AutoIncField;
  std::initializer_list<TFieldSpec> Fields;
  const char16_t* IndexNames;
  const char16_t* IndexFields;
  const char16_t* IndexOptions;
};

constexpr bool kReq = true;

// Field sizes are characters of string fields; other types have none.
const TFileSpec kFiles[] = {
    {dfDrawing, u"FDRAWING.DB", u"Σχέδια", u"",
     {{u"ID", ftInteger, 0, false},
      {u"Description", ftString, 20, false},
      {u"UserId", ftInteger, 0, false},
      {u"GroupId", ftInteger, 0, false},
      {u"Data", ftMemo, 0, false},
      {u"Image", ftGraphic, 0, false}},
     u"", u"ID", u"0;1;"},
    {dfDrQuSu, u"FDRQUSU.DB", u"Επιμετρήσεις", u"QsId",
     {{u"QsId", ftInteger, 0, false},
      {u"ErgaKind", ftSmallint, 0, false},
      {u"PreId", ftInteger, 0, false},
      {u"Code", ftString, 20, kReq},
      {u"Descr", ftString, 32, false},
      {u"IsAnal", ftBoolean, 0, false},
      {u"DateProcessed", ftDate, 0, false},
      {u"UserId", ftInteger, 0, false},
      {u"PrnTitle", ftMemo, 0, false},
      {u"PrnParams", ftString, 160, false},
      {u"RecalcNeeded", ftBoolean, 0, false}},
     u"|IKindPreIdCode", u"QsId|ErgaKind;PreId;Code", u"0;1;|3;"},
    {dfDrQuSuAna, u"FDRQUSUANA.DB", u"Αναλυτικές επιμετρήσεις", u"AnalId",
     {{u"QsId", ftInteger, 0, false},
      {u"AnalId", ftInteger, 0, false},
      {u"Id", ftInteger, 0, false},
      {u"DrawingId", ftInteger, 0, false},
      {u"Description", ftString, 80, false},
      {u"Type", ftSmallint, 0, false},
      {u"Thickness", ftSmallint, 0, false},
      {u"Variables", ftMemo, 0, false},
      {u"Length", ftFloat, 0, false},
      {u"FormulaCount", ftString, 30, false},
      {u"Count", ftInteger, 0, false},
      {u"Identicals", ftInteger, 0, false},
      {u"TotalLength", ftFloat, 0, false},
      {u"TotalWeight", ftFloat, 0, false},
      {u"UserValues", ftInteger, 0, false}},
     u"|IId|IType|IThickness|IDrawing", u"QsId;AnalId|QsId;Id|QsId;Type;Id|QsId;Thickness;Id|QsId;DrawingId;Id",
     u"0;1;|3;|3;|3;|3;"},
    {dfDrQuSuGrp, u"FDRQUSUGRP.DB", u"Συγκεντρωτικές επιμετρήσεις", u"AnalId",
     {{u"QsId", ftInteger, 0, false},
      {u"AnalId", ftInteger, 0, false},
      {u"UsedQsId", ftInteger, 0, kReq},
      {u"Sign", ftInteger, 0, false},
      {u"UserId", ftInteger, 0, false}},
     u"|IUsedQsId", u"QsId;AnalId|UsedQsId", u"0;1;|3;"},
    {dfDrQuSuGrpCalc, u"FDRQUSUGRPCALC.DB", u"Υπολογισμός συγκ. επιμετρήσεων", u"",
     {{u"QsId", ftInteger, 0, false},
      {u"Type", ftInteger, 0, false},
      {u"Thickness", ftInteger, 0, false},
      {u"Weight", ftFloat, 0, false},
      {u"Length", ftFloat, 0, false}},
     u"", u"QsId;Type;Thickness", u"0;1;"},
    {dfDrType, u"FDRTYPE.DB", u"Τύποι", u"Code",
     {{u"Code", ftInteger, 0, false},
      {u"Abbreviation", ftString, 12, kReq},
      {u"Description", ftString, 40, false}},
     u"", u"Code", u"0;1;"},
    {dfDrTypeDet, u"FDRTYPEDET.DB", u"Πάχη", u"",
     {{u"Code", ftInteger, 0, false},
      {u"Thickness", ftInteger, 0, kReq},
      {u"Weight", ftFloat, 0, false},
      {u"Title", ftString, 12, false}},
     u"", u"Code;Thickness", u"0;1;"},
    // UsrPassword holds the salted hash of the security code, far longer
    // than the ten characters of the code itself.
    {dfUsers, u"FUSERS.DB", u"Χρήστες εφαρμογής", u"",
     {{u"UsrId", ftAutoInc, 0, false},
      {u"UsrLogName", ftString, 10, false},
      {u"UsrName", ftString, 30, false},
      {u"UsrPassword", ftString, 128, false},
      {u"UsrSupervisor", ftBoolean, 0, false}},
     u"|IUsrLogName", u"UsrId|UsrLogName", u"0;1;|3;"},
    {dfQsErg, u"FQSERG.DB", u"Εργα εφαρμογής", u"PreId",
     {{u"PreId", ftInteger, 0, false},
      {u"PreDescr", ftString, 40, kReq},
      {u"PreDate", ftDate, 0, false},
      {u"UserId", ftInteger, 0, false}},
     u"|IPreDescr", u"PreId|PreDescr", u"0;1;|3;"},
    {dfQsText, u"FQSTEXT.DB", u"Κείμενα έργων", u"",
     {{u"PreId", ftInteger, 0, false}, {u"KeimCode", ftString, 20, false}, {u"KeimText", ftMemo, 0, false}},
     u"", u"PreId;KeimCode", u"0;1;"},
    {dfDrGroup, u"FDRGROUP.DB", u"Ομαδοποίηση Σχεδίων", u"GrId",
     {{u"GrId", ftInteger, 0, kReq}, {u"Description", ftString, 60, kReq}},
     u"|IDescr", u"GrId|Description", u"0;1;|3;"},
    {dfDrRel, u"FDRREL.DB", u"Σχέσεις ομαδοποίησης", u"RelId",
     {{u"RelId", ftInteger, 0, false}, {u"GrId", ftInteger, 0, false}, {u"DrId", ftInteger, 0, kReq}},
     u"|IGrp", u"RelId|GrId;DrId", u"0;1;|3;"},
    {dfAutoInc, u"FAUTOINC.DB", u"Αρίθμηση εγγραφών", u"",
     {{u"TABLENAME", ftString, 32, false}, {u"AUTOINC", ftInteger, 0, false}},
     u"", u"TABLENAME", u"0;1;"},
    // The sibling programs' files hold what this system reads of them; a
    // works table may also have a field Flags, which a test adds when it
    // needs one (TTable::AddColumn). The markers are only looked for.
    {dfPrErg, u"Fprerg.DB", u"", u"",
     {{u"PreId", ftInteger, 0, false}, {u"PreDescr", ftString, 40, false}, {u"PreDate", ftDate, 0, false}},
     u"|IPreDescr", u"PreId|PreDescr", u"0;1;|3;"},
    {dfText, u"ftext.db", u"", u"",
     {{u"PreId", ftInteger, 0, false}, {u"KeimCode", ftString, 20, false}, {u"KeimText", ftMemo, 0, false}},
     u"", u"PreId;KeimCode", u"0;1;"},
    {dfArticle, u"FARTICLE.DB", u"", u"", {{u"Code", ftInteger, 0, false}}, u"", u"Code", u"0;1;"},
    {dfYpErg, u"Fyperg.DB", u"", u"",
     {{u"ProypId", ftInteger, 0, false}, {u"PreDescr", ftString, 40, false}, {u"PreDate", ftDate, 0, false}},
     u"|IPreDescr", u"ProypId|PreDescr", u"0;1;|3;"},
    {dfYpText, u"fyptext.DB", u"", u"",
     {{u"ProypId", ftInteger, 0, false},
      {u"KeimType", ftSmallint, 0, false},
      {u"KeimCode", ftString, 20, false},
      {u"KeimText", ftMemo, 0, false}},
     u"", u"ProypId;KeimType;KeimCode", u"0;1;"},
    {dfYp, u"FYP.DB", u"", u"", {{u"Code", ftInteger, 0, false}}, u"", u"Code", u"0;1;"},
};
// There is one entry per file. The check in Definitions also requires each entry to sit at its
// enumerator's value, so lookups can index by the enum.
static_assert(std::size(kFiles) == dfFileCount);

const std::vector<TDataFileDef>& Definitions() {
  // Built on the first call and kept for the program's life.
  static const std::vector<TDataFileDef> defs = [] {
    std::vector<TDataFileDef> list;
    for (const TFileSpec& s : kFiles) {
      Q_ASSERT(s.File == TDataFile(list.size()));
      TDataFileDef d{s.File,
                     {QString::fromUtf16(s.FileName), QString::fromUtf16(s.Description),
                      QString::fromUtf16(s.AutoIncField)},
                     {},
                     {QString::fromUtf16(s.IndexNames), QString::fromUtf16(s.IndexFields),
                      QString::fromUtf16(s.IndexOptions)}};
      for (const TFieldSpec& f : s.Fields) {
        TFieldDef fd;
        fd.Name = QString::fromUtf16(f.Name);
        fd.DataType = f.DataType;
        fd.Size = f.Size;
        fd.Required = f.Required;
        d.Fields << fd;
      }
      list.push_back(std::move(d));
    }
    return list;
  }();
  return defs;
}

}  // namespace

// The caller owns the database; a failure in Open propagates.
std::unique_ptr<TDatabase> OpenFolderDatabase(const QString& Folder) {
  auto db = std::make_unique<TDatabase>();
  db->SetDriverName(QStringLiteral("STANDARD"));
  db->SetParams({QStringLiteral("PATH=") + Folder});
  db->Open();
  return db;
}

// A value outside the table throws std::out_of_range.
const TDataFileDef& DataFileDef(TDataFile File) { return Definitions().at(size_t(File)); }

const TDataFileDef* FindDataFileDef(const QString& FileName) {
  // Names are trimmed and compared case-insensitively through TableNameOfFile. The result points
  // into the kept table; it is null when no entry matches.
  const QString name = TableNameOfFile(FileName.trimmed());
  for (const TDataFileDef& d : Definitions())
    if (TableNameOfFile(d.Info.FileName).compare(name, Qt::CaseInsensitive) == 0) return &d;
  return nullptr;
}

const TDBIndexes& DBIndexes() {
  static const TDBIndexes indexes = [] {
    TDBIndexes list;
    // Copies each file's index strings into a list indexed by TDataFile, once.
    for (int i = 0; i < kDataFileCount; ++i) list[size_t(i)] = DataFileDef(TDataFile(i)).Indexes;
    return list;
  }();
  return indexes;
}

QList<TIndexDef> IndexDefsOf(const TDBIndexInfo& Indexes) {
  const QStringList names = Indexes.Names.split(u'|');
  const QStringList fields = Indexes.Fields.split(u'|');
  const QStringList options = Indexes.Options.split(u'|');
  QList<TIndexDef> defs;
  // Entries are paired by position, and a missing entry reads as empty. The longer of the names
  // and fields lists sets the count; an entry with both name and fields empty is skipped, and an
  // unknown option code is ignored.
  for (qsizetype i = 0; i < std::max(names.size(), fields.size()); ++i) {
    TIndexDef d;
    d.Name = names.value(i).trimmed();
    d.Fields = fields.value(i).trimmed();
    if (d.Name.isEmpty() && d.Fields.isEmpty()) continue;
    for (const QString& item : options.value(i).split(u';', Qt::SkipEmptyParts)) {
      const QString n = item.trimmed();
      if (n == u"0") d.Options |= ixPrimary;
      else if (n == u"1") d.Options |= ixUnique;
      else if (n == u"2") d.Options |= ixDescending;
      else if (n == u"3") d.Options |= ixCaseInsensitive;
    }
    defs << d;
  }
  return defs;
}

void AssignDataFileDefs(TTable& Table, TDatabase& Database, TDataFile File) {
  const TDataFileDef& def = DataFileDef(File);
  // Replaces any earlier fields and indexes. The table is left pointing at Database.
  Table.SetDatabase(&Database);
  Table.SetTableName(def.Info.FileName);
  Table.FieldDefs().Clear();
  for (const TFieldDef& f : def.Fields) Table.FieldDefs().Add(f.Name, f.DataType, f.Size, f.Required);
  Table.IndexDefs().Clear();
  for (const TIndexDef& ix : IndexDefsOf(def.Indexes)) Table.IndexDefs().Add(ix.Name, ix.Fields, ix.Options);
}

bool CreateDataFile(TDatabase& Database, TDataFile File) {
  TTable table;
  AssignDataFileDefs(table, Database, File);
  // Returns false for an existing file and true for a newly created one; other engine errors
  // propagate.
  if (table.Exists()) return false;
  try {
    table.CreateTable();
  } catch (const EDBEngineError& e) {
    // Another program made it between the look and the creation.
    if (e.ErrorCode() == DbiErr::TableExists && table.Exists()) return false;
    throw;
  }
  return true;
}

bool CreateDataFile(const QString& Folder, TDataFile File) {
  // The database is opened for this call only and closed when the call returns.
  return CreateDataFile(*OpenFolderDatabase(Folder), File);
}

void CreateDataFiles(TDatabase& Database) {
  // A failure stops the loop and propagates; files that already exist are passed over.
  for (int i = 0; i < kDataFileCount; ++i) CreateDataFile(Database, TDataFile(i));
}

void CreateDataFolder(const QString& Folder) {
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(Folder))
    throw EDBEngineError(DbiErr::InvalidParam, QStringLiteral("Cannot create the folder %1").arg(Folder));
  CreateDataFiles(*OpenFolderDatabase(Folder));
}

void CreateSiblingFiles(TDatabase& Database, int Source) {
  if (Source != 1 && Source != 2)
    throw EDatabaseError(QStringLiteral("Unknown works source %1").arg(Source));
  const int first = Source == 1 ? dfPrErg : dfYpErg;
  // Takes three entries in kFiles order. Source 1 gives Fprerg.DB, ftext.db and FARTICLE.DB;
  // Source 2 gives Fyperg.DB, fyptext.DB and FYP.DB.
  for (int f = first; f < first + 3; ++f) CreateDataFile(Database, TDataFile(f));
}
