/*
 * Builds the main data module. It creates the connection dbMain on the session's default alias
 * with dirty-read isolation, fills the palette and toolbar image lists from the glyph resources,
 * connects, and only then publishes itself through DmDbMain. ConnectDatabase derives the data
 * folder from the alias path. Tables made by NewMainTable find dbMain by its database name when
 * they open.
 */
#include "base/data/ddb.h"

#include <QDir>

#include "resources/glyphs.h"

TDmDbMain* DmDbMain = nullptr;

TDmDbMain::TDmDbMain(QObject* Owner) : TDataModule(Owner) {
  setObjectName(QStringLiteral("DmDbMain"));
  dbMain = new TEnhDatabase(this, &Session());
  dbMain->setObjectName(QStringLiteral("dbMain"));
  dbMain->SetDatabaseName(QStringLiteral("dbMain"));
  dbMain->SetAliasName(TSession::DefaultAliasName());
  dbMain->SetTransIsolation(tiDirtyRead);
  imlPalette = new TImageList(this, 24, 24);
  imlPalette->setObjectName(QStringLiteral("imlPalette"));
  for (int i = 0; i < PaletteGlyphCount(); ++i) imlPalette->Add(PaletteGlyph(i));
  imlButtons = new TImageList(this, 16, 16);
  imlButtons->setObjectName(QStringLiteral("imlButtons"));
  for (int i = 0; i < ButtonGlyphCount(); ++i) imlButtons->Add(ButtonGlyph(i));
  ConnectDatabase();
  // The module is published only after ConnectDatabase has returned, so if opening throws,
  // DmDbMain stays null.
  DmDbMain = this;
}

TDmDbMain::~TDmDbMain() {
  if (DmDbMain == this) DmDbMain = nullptr;
}

void TDmDbMain::ConnectDatabase() {
  if (!dbMain->Connected()) dbMain->Open();
  const QString path = dbMain->GetAliasPath();
  // Example: an alias path "D:/data/./work" becomes "D:/data/work/", while an empty alias path
  // stays empty.
  DatabasePath = path.isEmpty() ? QString() : QDir::cleanPath(path) + QLatin1Char('/');
}

std::unique_ptr<TEnhTable> TDmDbMain::NewTable(const QString& TableName, bool Open) {
  return dbMain->NewTable(TableName, Open);
}

TEnhTable* NewMainTable(QObject* Owner, const QString& Name, const QString& TableName) {
  auto* t = new TEnhTable(Owner);
  t->setObjectName(Name);
  t->SetDatabaseName(QStringLiteral("dbMain"));
  t->SetTableName(TableName);
  return t;
}
