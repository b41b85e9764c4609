/*
 * Implements the error helpers, the splitting of ';'-separated field lists and case-insensitive
 * name lookup. CaseKey folds a name, and TNameIndex keeps two hashes: one by the name as written,
 * one by its CaseKey.
 */
#include "platform/db/dbtypes.h"

void DatabaseError(const QString& message) { throw EDatabaseError(message); }

EDBEngineError::EDBEngineError(int errorCode, const QString& message)
    : EDatabaseError(message), FErrors{TDBError{errorCode, message}} {}

EDBEngineError::EDBEngineError(const QList<TDBError>& errors)
    : EDatabaseError(errors.isEmpty() ? QString() : errors.first().Message), FErrors(errors) {}

QStringList SplitFieldNames(const QString& names) {
  if (!names.contains(u';')) {
    // One name: the common case of every lookup and search.
    const QString t = names.trimmed();
    return t.isEmpty() ? QStringList() : QStringList{t};
  }
  QStringList out;
  // Example: " A; ;B " splits into " A", " ", "B " and yields {"A","B"}.
  for (const QString& part : names.split(u';')) {
    const QString t = part.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

QString CaseKey(QStringView name) {
  // Names are mostly ASCII: folded by hand, in one allocation.
  bool ascii = true;
  for (const QChar c : name) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    QString key(name.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    for (qsizetype i = 0; i < name.size(); ++i) {
      const char16_t c = name[i].unicode();
      out[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    }
    return key;
  }
  QString key;
  key.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    // A valid surrogate pair is folded as one code point and written back as a pair; a lone
    // surrogate falls to the else branch and is folded as a single unit.
    if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, name[++i]));
      key += QChar::highSurrogate(folded);
      key += QChar::lowSurrogate(folded);
    } else {
      key += QChar(char16_t(QChar::toCaseFolded(char32_t(c.unicode()))));
    }
  }
  return key;
}

void TNameIndex::Clear() {
  FExact.clear();
  FFolded.clear();
}

void TNameIndex::Add(const QString& name, int position) {
  // The first add wins in each hash separately: after Add("Name",0) and Add("NAME",1),
  // IndexOf("NAME") is 1 through the exact hash, but IndexOf("name") is 0 through the folded one.
  if (!FExact.contains(name)) FExact.insert(name, position);
  const QString key = CaseKey(name);
  if (!FFolded.contains(key)) FFolded.insert(key, position);
}

int TNameIndex::IndexOf(const QString& name) const {
  if (const auto it = FExact.constFind(name); it != FExact.constEnd()) return *it;
  const auto it = FFolded.constFind(CaseKey(name));
  return it == FFolded.constEnd() ? -1 : *it;
}
