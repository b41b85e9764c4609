/*
 * Maps the drawing text ids to fixed Greek texts for line kinds, angle units, the untitled name
 * and document errors, and passes any other id to LoadStr, so callers use one lookup for both
 * these texts and the shared message catalogue.
 */
#include "drawing/drawingres.h"

#include "base/kernel/messages.h"

QString DrawingResStr(int id) {
  switch (id) {
    case sDiagonalLine: return QStringLiteral("Διαγώνιος γραμμή");
    case sBackDiagonalLine: return QStringLiteral("Πίσω διαγώνιος γραμμή");
    case sHorizontalLine: return QStringLiteral("Οριζόντια γραμμή");
    case sVerticalLine: return QStringLiteral("Κατακόρυφη γραμμή");
    case sReverseDirection: return QStringLiteral(" με αντίθετη φορά");
    case sAngleLine: return QStringLiteral("Γραμμή με γωνία");
    case sTangentArc: return QStringLiteral("Εφαπτομενικό τόξο");
    case sUntitledDrawing: return QStringLiteral("Ατιτλο");
    case sInvalidDrawingFile: return QStringLiteral("Ακυρο αρχείο σχεδίου (Θέση %d)");
    case sDegrees: return QStringLiteral("Μοίρες");
    case sRadians: return QStringLiteral("Ακτίνια");
    case sRecordNotFound: return QStringLiteral("Δεν βρέθηκε η εγγραφή");
    default: return LoadStr(id);
  }
}
