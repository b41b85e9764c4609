#include "shell/data/initialdata.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QXmlStreamReader>
#include <functional>

#include "drawing/drawingsurfacecontroller.h"
#include "drawing/drawingthumbnail.h"
#include "platform/core/codepages.h"
#include "platform/db/database.h"
#include "platform/db/driver.h"
#include "platform/db/table.h"
#include "resources/initialdata.h"
#include "shell/data/shelldb.h"
#include "takeoff/transactionscope.h"

namespace {

QByteArray ReadResource(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Missing initial data %1").arg(path));
  return f.readAll();
}

// The header's DrawingName of a document (the drawing's description).
QString DrawingNameOf(const QString& document) {
  QXmlStreamReader xml(document);
  while (xml.readNextStartElement()) {
    if (xml.name() == u"Params") return xml.attributes().value(QStringLiteral("DrawingName")).toString();
    if (xml.name() != u"DrawingSurfaceDocument") xml.skipCurrentElement();
  }
  return {};
}

// Sets a counter of FAUTOINC to at least Value.
void RaiseCounter(TDatabase& Database, const QString& TableName, int Value) {
  TTable counters;
  AssignDataFileDefs(counters, Database, dfAutoInc);
  counters.Open();
  SetAutoIncCounter(counters, TableName, Value, true);
}

}  // namespace

QList<TSteelThickness> InitialSteelTable() {
  QList<TSteelThickness> list;
  const QString text = QString::fromUtf8(ReadResource(InitialDataFile(QStringLiteral("steel.csv"))));
  for (const QString& raw : text.split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const QStringList f = line.split(u';');
    if (f.size() != 5) throw Exception(QStringLiteral("Bad line in the steel table: %1").arg(line));
    TSteelThickness t;
    t.Abbreviation = f[0].trimmed();
    t.Description = f[1].trimmed();
    bool okThickness = false, okWeight = false;
    t.Thickness = f[2].toInt(&okThickness);
    t.Weight = f[3].toDouble(&okWeight);
    t.Title = f[4].trimmed();
    if (!okThickness || !okWeight) throw Exception(QStringLiteral("Bad line in the steel table: %1").arg(line));
    list << t;
  }
  return list;
}

QList<TLibraryDrawing> InitialDrawings() {
  QList<TLibraryDrawing> list;
  for (const QString& path : InitialDrawingFiles()) {
    TLibraryDrawing d;
    d.Id = QFileInfo(path).baseName().toInt();
    // The documents declare iso-8859-7 and are kept in that code page.
    d.Document = FromCodePage1253(ReadResource(path));
    d.Description = DrawingNameOf(d.Document).left(20);
    list << d;
  }
  return list;
}

void AppendDrawing(TTable& Drawings, const TLibraryDrawing& Drawing) {
  TDrawingSurface surface;
  TSimpleDrawingSurfaceController controller(&surface);
  controller.LoadFromStream(Drawing.Document);
  Drawings.Append();
  Drawings.FieldByName(QStringLiteral("ID"))->SetAsInteger(Drawing.Id);
  Drawings.FieldByName(QStringLiteral("Description"))->SetAsString(Drawing.Description);
  Drawings.FieldByName(QStringLiteral("Data"))->SetAsString(Drawing.Document);
  const QByteArray thumbnail = DrawingThumbnail(surface);
  if (!thumbnail.isEmpty()) Drawings.FieldByName(QStringLiteral("Image"))->SetAsBytes(thumbnail);
  Drawings.Post();
}

// A new folder's fill writes many rows in one transaction; a program that
// starts beside it waits for that whole transaction (and its counter write),
// which on a busy machine takes longer than the usual lock wait.
class TFillWaitScope {
 public:
  explicit TFillWaitScope(TDatabase& Database) : FDatabase(Database) { FDatabase.Driver().SetWriteWait(kFillWaitMs); }
  ~TFillWaitScope() {
    const TSession* session = FDatabase.Session();
    try {
      FDatabase.Driver().SetWriteWait((session ? session->LockRetry() : 0) * 1000);
    } catch (const Exception&) {
      // A connection that is gone waits for nothing.
    }
  }
  TFillWaitScope(const TFillWaitScope&) = delete;
  TFillWaitScope& operator=(const TFillWaitScope&) = delete;

  static constexpr int kFillWaitMs = 60000;

 private:
  TDatabase& FDatabase;
};

// Programs starting together on one new folder fill it together. The one
// that read a file first cannot write it while another is writing it: the
// store refuses at once, since neither could wait for the other. It gives up
// its transaction and looks again, to find the file filled by the other.
void FillTogether(TDatabase& Database, const std::function<void()>& Fill) {
  const bool own = !Database.InTransaction();
  QDeadlineTimer deadline(TFillWaitScope::kFillWaitMs);
  for (;;) {
    try {
      Fill();
      return;
    } catch (const EDBEngineError& e) {
      if (!own || e.ErrorCode() != DbiErr::TableBusy || deadline.hasExpired()) throw;
    }
    QThread::msleep(20);
  }
}

void FillSteelTypes(TDatabase& Database) {
  const QList<TSteelThickness> steel = InitialSteelTable();
  CreateDataFile(Database, dfDrTypeDet);
  CreateDataFile(Database, dfAutoInc);
  TFillWaitScope wait(Database);
  FillTogether(Database, [&] {
    TTransactionScope transaction(&Database);
    TTable types, thicknesses;
    AssignDataFileDefs(types, Database, dfDrType);
    AssignDataFileDefs(thicknesses, Database, dfDrTypeDet);
    types.Open();
    thicknesses.Open();
    if (!types.IsEmpty() || !thicknesses.IsEmpty()) return;
    QStringList abbreviations;
    for (const TSteelThickness& t : steel) {
      int code = int(abbreviations.indexOf(t.Abbreviation)) + 1;
      if (code == 0) {
        abbreviations << t.Abbreviation;
        code = int(abbreviations.size());
        types.Append();
        types.FieldByName(QStringLiteral("Code"))->SetAsInteger(code);
        types.FieldByName(QStringLiteral("Abbreviation"))->SetAsString(t.Abbreviation);
        types.FieldByName(QStringLiteral("Description"))->SetAsString(t.Description);
        types.Post();
      }
      thicknesses.Append();
      thicknesses.FieldByName(QStringLiteral("Code"))->SetAsInteger(code);
      thicknesses.FieldByName(QStringLiteral("Thickness"))->SetAsInteger(t.Thickness);
      thicknesses.FieldByName(QStringLiteral("Weight"))->SetAsFloat(t.Weight);
      thicknesses.FieldByName(QStringLiteral("Title"))->SetAsString(t.Title);
      thicknesses.Post();
    }
    // Types are numbered through FAUTOINC from here on.
    RaiseCounter(Database, TableNameOfFile(DataFileDef(dfDrType).Info.FileName).toUpper(), int(abbreviations.size()));
    transaction.Commit();
  });
}

void FillLibraryDrawings(TDatabase& Database) {
  const QList<TLibraryDrawing> drawings = InitialDrawings();
  CreateDataFile(Database, dfAutoInc);
  TFillWaitScope wait(Database);
  FillTogether(Database, [&] {
    TTransactionScope transaction(&Database);
    TTable table;
    AssignDataFileDefs(table, Database, dfDrawing);
    table.Open();
    if (!table.IsEmpty()) return;
    int highest = 0;
    for (const TLibraryDrawing& d : drawings) {
      AppendDrawing(table, d);
      highest = std::max(highest, d.Id);
    }
    // The setup's merge of new library drawings numbers on from this row.
    RaiseCounter(Database, QStringLiteral("FDrawing"), highest);
    transaction.Commit();
  });
}

bool CreateDataFileWithData(TDatabase& Database, TDataFile File) {
  if (!CreateDataFile(Database, File)) return false;
  if (File == dfDrType) FillSteelTypes(Database);
  if (File == dfDrawing) FillLibraryDrawings(Database);
  return true;
}

void CreateDataFilesWithData(TDatabase& Database) {
  for (int i = 0; i < kDataFileCount; ++i) CreateDataFileWithData(Database, TDataFile(i));
}

void PrepareDataFolder(TDatabase& Database) {
  bool any = false;
  for (int i = 0; i < kDataFileCount && !any; ++i)
    any = Database.TableExists(DataFileDef(TDataFile(i)).Info.FileName);
  if (!any)
    CreateDataFilesWithData(Database);
  else
    CreateDataFile(Database, dfUsers);
}

void CreateNewDataFolder(const QString& Folder) {
  if (!QDir().mkpath(Folder)) throw Exception(QStringLiteral("Cannot create the folder %1").arg(Folder));
  CreateDataFilesWithData(*OpenFolderDatabase(Folder));
}
