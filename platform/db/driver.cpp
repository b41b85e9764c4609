#include "platform/db/driver.h"
#include "platform/db/dbtexts.h"

#include "platform/db/dbtypes.h"

#include <QFileInfo>

namespace tvdb {

QString TableFileName(const QString& tableName) {
  QString name = tableName.trimmed();
  if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u".." ||
      name.contains(QChar(0)))
    throw EDBEngineError(DbiErr::InvalidParam, dbtext::BadTableName(tableName));
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".DB");
  return name;
}

TDriverTransaction::~TDriverTransaction() {
  if (!FBegan) return;
  try {
    FDriver.Rollback();
  } catch (const Exception&) {
  }
}

void TDriverTransaction::Commit() {
  if (!FBegan) return;
  FBegan = false;
  FDriver.Commit();
}

}  // namespace tvdb
