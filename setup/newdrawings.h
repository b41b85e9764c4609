#pragma once
// New library drawings delivered with an update: the folder "NEWDRAWS"
// (beside the setup program's current folder) may hold "_FDrawing.DB", a
// drawings table. Its drawings whose descriptions the user's FDrawing.DB
// lacks are appended with numbers above the highest one present, and the
// counter row "FDrawing" of FAUTOINC grows by as many. Nothing happens to
// the drawings without that counter row.

#include <QString>

// Copies NEWDRAWS/_FDrawing.DB into DataFolder and merges it; nothing when
// the update brings no drawings.
void ImportNewDrawings(const QString& DataFolder);
// Appends the drawings of DataFolder/_FDrawing.DB in one transaction (all or
// none), then deletes that file.
void MergeNewDrawings(const QString& DataFolder);
