#pragma once
// What a new data folder starts with, and the files a start needs before
// the login. The steel types and thicknesses in common use and a library of
// common bar shapes come with the program (resources/initialdata); the
// program that makes the types file or the drawings file fills it, so that
// two programs starting on one new folder fill it once.

#include <QByteArray>
#include <QList>
#include <QString>

#include "base/data/datafiles.h"

class TDatabase;
class TTable;

struct TSteelThickness {
  QString Abbreviation;  // of the type
  QString Description;   // of the type
  int Thickness = 0;
  double Weight = 0;  // kg per metre
  QString Title;
};

// The steel table of a new folder, in the order of the file (the types in
// the order they first appear).
QList<TSteelThickness> InitialSteelTable();

struct TLibraryDrawing {
  int Id = 0;
  QString Description;  // the document's DrawingName, at most 20 characters
  QString Document;     // the drawing document as FDrawing keeps it
};

// The library of bar shapes, in number order.
QList<TLibraryDrawing> InitialDrawings();

// Appends one drawing to an open drawings table: the document and the
// thumbnail made from it.
void AppendDrawing(TTable& Drawings, const TLibraryDrawing& Drawing);

// Fill a file this program has just made (one transaction each).
void FillSteelTypes(TDatabase& Database);
void FillLibraryDrawings(TDatabase& Database);

// Makes a missing data file of the catalogue, and fills it when it is one
// that starts with data; true when this program made it.
bool CreateDataFileWithData(TDatabase& Database, TDataFile File);

// Every missing data file of the catalogue, filled as above.
void CreateDataFilesWithData(TDatabase& Database);

// Before the login: a folder without any data file of the catalogue gets
// all of them with the initial data (a new installation); otherwise only a
// missing users file is made, so that the login can run. Files of older
// versions are left to the start-up check.
void PrepareDataFolder(TDatabase& Database);

// A new data folder, made when missing, with every data file and the
// initial data (for the setup's packages and for tests). Each file is made
// through base/data's CreateDataFile and filled only by the program that
// made it, so two programs starting on one new folder never fill it twice
// or wait on each other's fill.
void CreateNewDataFolder(const QString& Folder);
