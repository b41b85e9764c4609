#pragma once
// The main data module: the one database connection dbMain on the alias
// VelunorDB that every table and query of the program works on, the data
// folder, and the image lists of the toolbars and the designer's palette.

#include <memory>

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"
#include "platform/classes/imagelist.h"

class TDmDbMain : public TDataModule {
  Q_OBJECT
 public:
  explicit TDmDbMain(QObject* Owner);
  ~TDmDbMain() override;

  TEnhDatabase* dbMain;
  TImageList* imlPalette;  // 24 x 24, the designer's tool palette
  TImageList* imlButtons;  // 16 x 16, the toolbar glyphs (0 is the close action)
  // The data folder with a trailing separator; empty when the alias is unknown.
  QString DatabasePath;

  void ConnectDatabase();
  std::unique_ptr<TEnhTable> NewTable(const QString& TableName, bool Open);
};

extern TDmDbMain* DmDbMain;

// A table of a data module on the main database (dbMain, found by name
// when it opens), owned by the module.
TEnhTable* NewMainTable(QObject* Owner, const QString& Name, const QString& TableName);
