/*
 * Implements table-name checking, typed value reading for driver statements and the
 * commit-or-roll-back rule of TDriverTransaction.
 */
#include "platform/db/driver.h"
#include "platform/db/dbtexts.h"

#include "platform/db/dbtypes.h"

#include <QFileInfo>
#include <new>

namespace tvdb {

QString TableFileName(const QString& tableName) {
  QString name = tableName.trimmed();
  // After trimming, a name with a path separator or a NUL, or one that is "." or "..", is refused;
  // otherwise "Stock" becomes "Stock.DB" and "Stock.dat" stays as it is.
  if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u".." ||
      name.contains(QChar(0)))
    throw EDBEngineError(DbiErr::InvalidParam, dbtext::BadTableName(tableName));
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".DB");
  return name;
}

void TDriverStatement::MakeValues(const int* columns, const TFieldType* types, size_t count, QVariant* values,
                                  size_t& made) const {
  for (size_t i = 0; i < count; ++i) {
    // made rises after each construction, so if Value raises, the caller knows how many values
    // already exist and must be destroyed.
    new (values + made) QVariant(columns[i] >= 0 ? Value(columns[i], types[i]) : QVariant());
    ++made;
  }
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
  // FBegan is cleared before Commit, so a commit that raises is not rolled back a second time by
  // the destructor.
  FBegan = false;
  FDriver.Commit();
}

}  // namespace tvdb
