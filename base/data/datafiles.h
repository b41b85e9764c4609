#pragma once
// The shape of every data file of the system: its fields (type, size,
// required) and its indexes, and the one way such a file is made. Tests,
// the first start, the start-up check and the setup program create the
// files here, so every folder gets the same files.

#include <QList>
#include <QString>
#include <array>
#include <memory>

#include "platform/db/dataset.h"

class TDatabase;
class TTable;

// A data file as the catalogue lists it.
struct TDataFileInfo {
  QString FileName;
  QString Description;
  QString AutoIncField;  // the key numbered through FAUTOINC; empty when none
};

constexpr int kDataFileCount = 13;

// The data files: the 13 of the catalogue, in its fixed order (the value is
// the catalogue entry), then the sibling programs' files that the system
// reads from the same folder.
enum TDataFile : int {
  dfDrawing,        // FDRAWING.DB
  dfDrQuSu,         // FDRQUSU.DB
  dfDrQuSuAna,      // FDRQUSUANA.DB
  dfDrQuSuGrp,      // FDRQUSUGRP.DB
  dfDrQuSuGrpCalc,  // FDRQUSUGRPCALC.DB
  dfDrType,         // FDRTYPE.DB
  dfDrTypeDet,      // FDRTYPEDET.DB
  dfUsers,          // FUSERS.DB
  dfQsErg,          // FQSERG.DB
  dfQsText,         // FQSTEXT.DB
  dfDrGroup,        // FDRGROUP.DB
  dfDrRel,          // FDRREL.DB
  dfAutoInc,        // FAUTOINC.DB
  // The first sibling program's works, texts and presence marker.
  dfPrErg,          // Fprerg.DB
  dfText,           // ftext.db
  dfArticle,        // FARTICLE.DB
  // The second sibling program's works, texts and presence marker.
  dfYpErg,          // Fyperg.DB
  dfYpText,         // fyptext.DB
  dfYp,             // FYP.DB
  dfFileCount
};

// The indexes of one data file as three texts: the names, the fields and
// the options of each index, the indexes separated by "|". The primary
// index comes first and has no name; fields are separated by ";"; each
// option is a number followed by ";" (0 primary, 1 unique, 2 descending,
// 3 case-insensitive). The maintenance window recreates indexes from them.
struct TDBIndexInfo {
  QString Names;
  QString Fields;
  QString Options;
};
// One entry per catalogue file, in the catalogue's order.
using TDBIndexes = std::array<TDBIndexInfo, kDataFileCount>;

struct TDataFileDef {
  TDataFile File;
  TDataFileInfo Info;  // Description and AutoIncField only for catalogue files
  QList<TFieldDef> Fields;
  TDBIndexInfo Indexes;
};

const TDataFileDef& DataFileDef(TDataFile File);
// The data file of that name (with or without extension, any letter case);
// nullptr when the system has no such file.
const TDataFileDef* FindDataFileDef(const QString& FileName);
// The catalogue's index texts.
const TDBIndexes& DBIndexes();
// The indexes of the three texts, in their order: each text is cut at "|"
// in step, and the options of each index at ";".
QList<TIndexDef> IndexDefsOf(const TDBIndexInfo& Indexes);

// A database object of its own on a data folder, connected.
std::unique_ptr<TDatabase> OpenFolderDatabase(const QString& Folder);

// Points a closed table at the data file and gives it the file's field and
// index definitions (what CreateTable makes).
void AssignDataFileDefs(TTable& Table, TDatabase& Database, TDataFile File);

// Makes the empty data file in the database's folder. A file that exists,
// or that another program makes at the same moment, is kept as it is with
// its rows. True when this call made it.
bool CreateDataFile(TDatabase& Database, TDataFile File);
bool CreateDataFile(const QString& Folder, TDataFile File);
// The 13 files of the catalogue; CreateDataFolder also makes the folder
// when it is missing.
void CreateDataFiles(TDatabase& Database);
void CreateDataFolder(const QString& Folder);
// The works table, the texts table and the presence marker of sibling
// program 1 or 2 (the works source of the same number).
void CreateSiblingFiles(TDatabase& Database, int Source);
