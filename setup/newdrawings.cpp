/*
 * Brings delivered library drawings into the user's data. ImportNewDrawings copies the delivered
 * table from NEWDRAWS into the data folder and then calls MergeNewDrawings. MergeNewDrawings scans
 * the user's drawings for the highest ID and the set of descriptions already used. It then appends
 * every delivered drawing with a new description and moves the "FDrawing" counter row forward by
 * as many, all in one transaction. The delivered copy is deleted at the end, whether or not the
 * counter row was found.
 */
#include "setup/newdrawings.h"

#include <QDir>
#include <QSet>

#include "platform/db/database.h"
#include "platform/db/fields.h"
#include "platform/db/table.h"
#include "setup/mergefiles.h"
#include "setup/setupdata.h"
#include "setup/setuputils.h"

namespace {
const QString DeliveredTable = QStringLiteral("_FDrawing.DB");
}

void ImportNewDrawings(const QString& DataFolder) {
  const QString source = QDir::current().filePath(QStringLiteral("NEWDRAWS"));
  // ExistingFileName matches without regard to case. An empty result means the update brought no
  // drawings, so nothing is copied or merged.
  const QString delivered = ExistingFileName(source, DeliveredTable);
  if (delivered.isEmpty()) return;
  // The whole table is one file here: it is copied as it is.
  QString target = ExistingFileName(DataFolder, DeliveredTable);
  // When the data folder has no copy yet, the delivered name is used for the new file.
  if (target.isEmpty()) target = DeliveredTable;
  // NewerOnly is false, so the table is always copied, and it is made writable for its owner; a
  // failed copy raises before any merge.
  CopyFileIfNewer(delivered, target, source, false, true, DataFolder);
  MergeNewDrawings(DataFolder);
}

void MergeNewDrawings(const QString& DataFolder) {
  TDatabase db;
  UseDataFolder(db, DataFolder);
  auto delivered = CreateDataTable(db, DeliveredTable);
  delivered->SetReadOnly(true);
  auto drawings = CreateDataTable(db, QStringLiteral("FDrawing.DB"));
  auto counters = CreateDataTable(db, QStringLiteral("fautoinc"));
  delivered->Open();
  drawings->Open();
  // Starts at 0, so drawings appended to an empty table get IDs 1, 2, 3 and so on.
  int highest = 0;
  QSet<QString> descriptions;
  for (drawings->First(); !drawings->Eof(); drawings->Next()) {
    highest = qMax(highest, drawings->FieldByName(QStringLiteral("ID"))->AsInteger());
    descriptions.insert(drawings->FieldByName(QStringLiteral("Description"))->AsString());
  }
  counters->Open();
  // The counter row is matched exactly, case included.
  const bool found = counters->Locate(QStringLiteral("TABLENAME"), QStringLiteral("FDrawing"));
  // Without the counter row nothing is appended, but the delivered table is still deleted below.
  if (found) {
    TField* counter = counters->FieldByName(QStringLiteral("AUTOINC"));
    // The new count starts from the stored counter, not from the highest ID: a counter of 40 and
    // three appended drawings leave 43.
    qint64 count = counter->AsLargeInt();
    // If anything raises, the pending edits are cancelled and rolled back, and the exception skips
    // the closing and the deletion below.
    RunInTransaction(db, {drawings.get(), counters.get()}, [&] {
      for (delivered->First(); !delivered->Eof(); delivered->Next()) {
        const QString description = delivered->FieldByName(QStringLiteral("Description"))->AsString();
        // Descriptions added below also count, so a description repeated inside the delivered
        // table is appended only once.
        if (descriptions.contains(description)) continue;
        drawings->Append();
        for (const char* field : {"Description", "DATA", "Image", "GroupId"})
          drawings->FieldByName(QLatin1String(field))->SetValue(delivered->FieldByName(QLatin1String(field))->Value());
        // Numbered above the highest ID found: with 57 as the highest, the next two drawings get
        // 58 and 59.
        drawings->FieldByName(QStringLiteral("id"))->SetAsInteger(++highest);
        drawings->Post();
        descriptions.insert(description);
        ++count;
      }
      counters->Edit();
      counter->SetAsLargeInt(count);
      counters->Post();
    });
  }
  delivered->Close();
  drawings->Close();
  counters->Close();
  delivered->DeleteTable();
}
