/*
 * Translates statements of the local SQL dialect into the form the PostgreSQL server takes, and
 * encodes values as libpq binds them. Translate tokenizes the text and turns each token into a
 * TPiece that holds its server text. FoldCaseInsensitive and then OrderNullsFirst add wrapping
 * text to the Before and After of pieces but never reorder or remove them, so piece indices stay
 * valid through both passes. The pieces are then joined in order. ServerType, Literal and Ident
 * give the column types, string literals and identifiers for statements the driver writes itself.
 */
#include "platform/db/pgsql.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <limits>

#include "platform/db/sqlitestore.h"
#include "platform/db/sqltext.h"
#include "platform/db/values.h"

namespace tvdb::pg {

// Every integer-like type, including booleans stored as 0/1, maps to integer except ftLargeint.
// All other types fall to text under the "C" collation, which compares bytes, so ordering does not
// depend on the server's locale.
QString ServerType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftBoolean: return QStringLiteral("integer");
    case ftLargeint: return QStringLiteral("bigint");
    case ftFloat:
    case ftCurrency: return QStringLiteral("double precision");
    case ftBlob:
    case ftGraphic: return QStringLiteral("bytea");
    default: return QStringLiteral("text COLLATE \"C\"");
  }
}

// Only single quotes are doubled, so O'Hara becomes 'O''Hara'.
QString Literal(const QString& text) {
  QString s = text;
  s.replace(u'\'', QStringLiteral("''"));
  return u'\'' + s + u'\'';
}

// Lower-casing before quoting makes CustNo, custno and "CUSTNO" name the same server column.
QString Ident(const QString& name) { return QuoteIdent(name.toLower()); }

// A null variant returns the default value: Null stays true and Type stays 0. Dates, times and
// other texts also keep Type 0, which leaves the server to infer the type from context.
TParamValue EncodeParam(const QVariant& v) {
  TParamValue p;
  if (v.isNull()) return p;
  p.Null = false;
  switch (v.typeId()) {
    // Booleans go as int4 "1" or "0", matching the integer columns that ServerType gives them.
    case QMetaType::Bool: p.Data = v.toBool() ? "1" : "0"; p.Type = kInt4Oid; break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      // integer where it fits, as the stored columns and the server functions take it
      const qint64 n = v.toLongLong();
      p.Data = QByteArray::number(n);
      // For example, 42 is sent as int4, while 3000000000 exceeds 2147483647 and is sent as int8.
      p.Type = n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max() ? kInt4Oid : kInt8Oid;
      break;
    }
    case QMetaType::Double:
    // 17 significant digits are enough for any double to read back as the same value.
    case QMetaType::Float: p.Data = QByteArray::number(v.toDouble(), 'g', 17); p.Type = kFloat8Oid; break;
    // Bytes are sent in binary format as bytea, so they need no text escaping.
    case QMetaType::QByteArray: p.Data = v.toByteArray(); p.Binary = true; p.Type = kByteaOid; break;
    case QMetaType::QDate: p.Data = DateToStore(v.toDate()).toUtf8(); break;
    case QMetaType::QTime: p.Data = TimeToStore(v.toTime()).toUtf8(); break;
    case QMetaType::QDateTime: p.Data = DateTimeToStore(v.toDateTime()).toUtf8(); break;
    default: p.Data = v.toString().toUtf8(); break;
  }
  return p;
}

namespace {

namespace translate {

// One token of the statement as the server gets it, with what goes before
// and after it when an operand is wrapped.
struct TPiece {
  TSqlToken Token;
  // Text is what the server gets in place of the token. Token is kept unchanged so that the passes
  // can match on the original word or symbol.
  QString Text;
  QString Before, After;
  bool Space() const { return Token.kind == TSqlToken::Space; }
  bool Symbol(QStringView s) const { return Token.kind == TSqlToken::Symbol && Token.text == s; }
  bool Word(QLatin1StringView w) const { return Token.kind == TSqlToken::Word && Token.value.compare(w, Qt::CaseInsensitive) == 0; }
};

// A quoted name counts as a name too, including the {S} schema piece.
bool IsName(const TPiece& p) { return p.Token.kind == TSqlToken::Word || p.Token.kind == TSqlToken::Quoted; }

bool IsComparison(const TPiece& p) {
  // The test is on the original token text, so "==" still counts as a comparison after Translate
  // has rewritten it to "=".
  if (p.Token.kind == TSqlToken::Symbol)
    return p.Token.text == u"=" || p.Token.text == u"==" || p.Token.text == u"<>" || p.Token.text == u"!=" ||
           p.Token.text == u"<" || p.Token.text == u">" || p.Token.text == u"<=" || p.Token.text == u">=";
  return p.Word(QLatin1StringView("LIKE"));
}

// Returns ps.size() when only spaces remain.
int NextSolid(const QList<TPiece>& ps, int i) {
  while (i < ps.size() && ps[i].Space()) ++i;
  return i;
}

// Returns -1 when only spaces precede.
int PrevSolid(const QList<TPiece>& ps, int i) {
  while (i >= 0 && ps[i].Space()) --i;
  return i;
}

// The first piece of the operand that ends at piece `last`: a bracketed
// expression or function call, a qualified name, or one value; -1 if none.
int OperandStart(const QList<TPiece>& ps, int last) {
  if (last < 0) return -1;
  // Walks back, counting brackets, to the matching "(". If a word stands before that bracket, the
  // operand is a call such as upper(a), and its start is the name.
  if (ps[last].Symbol(u")")) {
    int depth = 0;
    for (int i = last; i >= 0; --i) {
      if (ps[i].Symbol(u")")) ++depth;
      else if (ps[i].Symbol(u"(") && --depth == 0) {
        const int name = PrevSolid(ps, i - 1);
        return name >= 0 && ps[name].Token.kind == TSqlToken::Word ? name : i;
      }
    }
    return -1;
  }
  // A symbol other than "?" cannot end an operand. "?" is a lone parameter.
  if (ps[last].Symbol(u"(") || ps[last].Token.kind == TSqlToken::Symbol) return ps[last].Symbol(u"?") ? last : -1;
  int first = last;
  while (IsName(ps[first]) && first >= 2 && ps[first - 1].Symbol(u".") && IsName(ps[first - 2])) first -= 2;
  return first;
}

// The last piece of the operand that begins at piece `first`; -1 if none.
int OperandEnd(const QList<TPiece>& ps, int first) {
  // `first` may be the ps.size() that NextSolid returns past the end.
  if (first >= ps.size()) return -1;
  auto closing = [&](int open) {
    int depth = 0;
    for (int i = open; i < ps.size(); ++i) {
      if (ps[i].Symbol(u"(")) ++depth;
      else if (ps[i].Symbol(u")") && --depth == 0) return i;
    }
    return -1;
  };
  if (ps[first].Symbol(u"(")) return closing(first);
  if (ps[first].Token.kind == TSqlToken::Symbol) return ps[first].Symbol(u"?") ? first : -1;
  // A word followed, with spaces allowed between, by "(" is a call, and the operand ends at its
  // closing bracket.
  if (ps[first].Token.kind == TSqlToken::Word) {
    const int open = NextSolid(ps, first + 1);
    if (open < ps.size() && ps[open].Symbol(u"(")) return closing(open);
  }
  int last = first;
  while (IsName(ps[last]) && last + 2 < ps.size() && ps[last + 1].Symbol(u".") && IsName(ps[last + 2])) last += 2;
  return last;
}

// Prepending to Before and appending to After make a second fold of the same pieces wrap outside
// the first, which keeps the brackets nested.
void Fold(QList<TPiece>& ps, int first, int last) {
  ps[first].Before = QStringLiteral("tvfold(") + ps[first].Before;
  ps[last].After += u')';
}

// `x COLLATE tvnocase` becomes the folded text of x in binary order; the
// other side of a comparison is folded as well.
void FoldCaseInsensitive(QList<TPiece>& ps) {
  for (int i = 0; i < ps.size(); ++i) {
    if (!ps[i].Word(QLatin1StringView("COLLATE"))) continue;
    const int name = NextSolid(ps, i + 1);
    if (name >= ps.size() || !IsName(ps[name]) ||
        ps[name].Token.value.compare(QLatin1String("tvnocase"), Qt::CaseInsensitive) != 0)
      continue;
    const int last = PrevSolid(ps, i - 1);
    const int first = OperandStart(ps, last);
    if (first < 0) continue;
    Fold(ps, first, last);
    // x COLLATE tvnocase becomes tvfold(x) COLLATE "C".
    ps[i].Text = QStringLiteral("COLLATE");
    ps[name].Text = QStringLiteral("\"C\"");
    const int after = NextSolid(ps, name + 1);
    // With the comparison after the collation, the right operand is folded: name COLLATE tvnocase
    // = :N gives tvfold(name) COLLATE "C" = tvfold($1).
    if (after < ps.size() && IsComparison(ps[after])) {
      const int from = NextSolid(ps, after + 1);
      const int to = OperandEnd(ps, from);
      if (to >= 0) Fold(ps, from, to);
      continue;
    }
    // With no comparison after it, a comparison before the left operand folds the operand in front
    // of it: :N = name COLLATE tvnocase folds $1.
    const int before = PrevSolid(ps, first - 1);
    if (before >= 0 && IsComparison(ps[before])) {
      const int to = PrevSolid(ps, before - 1);
      const int from = OperandStart(ps, to);
      if (from >= 0) Fold(ps, from, to);
    }
  }
}

// Each item of an ORDER BY gets NULLS FIRST (NULLS LAST when descending).
void OrderNullsFirst(QList<TPiece>& ps) {
  // Words that end the ORDER BY list when met at bracket depth 0.
  static const QSet<QString> ends{QStringLiteral("LIMIT"), QStringLiteral("OFFSET"), QStringLiteral("FOR"),
                                  QStringLiteral("UNION"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
                                  QStringLiteral("RETURNING"), QStringLiteral("WINDOW"), QStringLiteral("FETCH")};
  for (int i = 0; i < ps.size(); ++i) {
    if (!ps[i].Word(QLatin1StringView("ORDER"))) continue;
    const int by = NextSolid(ps, i + 1);
    if (by >= ps.size() || !ps[by].Word(QLatin1StringView("BY"))) continue;
    // depth keeps commas inside calls from splitting items. last is the last non-space piece of
    // the current item, and given means the item already states NULLS.
    int depth = 0, last = -1;
    bool descending = false, given = false;
    auto close = [&] {
      // ORDER BY a DESC, b becomes a DESC NULLS LAST, b NULLS FIRST. PostgreSQL otherwise sorts
      // nulls as larger than every value.
      if (last >= 0 && !given) ps[last].After += descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
      last = -1;
      descending = given = false;
    };
    int j = by + 1;
    for (; j < ps.size(); ++j) {
      const TPiece& p = ps[j];
      if (p.Space()) continue;
      if (p.Symbol(u"(")) ++depth;
      else if (p.Symbol(u")")) {
        // A ")" at depth 0 closes a bracketed subquery, which ends its ORDER BY.
        if (depth == 0) break;
        --depth;
      } else if (depth == 0) {
        if (p.Symbol(u",")) {
          close();
          continue;
        }
        if (p.Symbol(u";")) break;
        if (p.Token.kind == TSqlToken::Word) {
          const QString w = p.Token.value.toUpper();
          if (ends.contains(w)) break;
          if (w == u"DESC") descending = true;
          if (w == u"NULLS") given = true;
        }
      }
      last = j;
    }
    close();
    // Resumes after the list. The loop's increment then lands on the piece that ended it.
    i = j - 1;
  }
}

}  // namespace translate

}  // namespace

TTranslated Translate(const QString& sql, const QString& schema) {
  using translate::TPiece;
  TTranslated out;
  // Maps an upper-cased parameter name to its $n, so :Name and :NAME share one number.
  QHash<QString, int> named;
  QList<TPiece> pieces;
  const QList<TSqlToken> tokens = TokenizeSql(sql);
  pieces.reserve(tokens.size());
  auto symbol = [&](qsizetype k, QStringView text) {
    return k < tokens.size() && tokens[k].kind == TSqlToken::Symbol && tokens[k].text == text;
  };
  for (qsizetype k = 0; k < tokens.size(); ++k) {
    const TSqlToken& t = tokens[k];
    // {S}, the table's schema, as a token: a name may hold the same marks.
    if (symbol(k, u"{") && k + 2 < tokens.size() && tokens[k + 1].kind == TSqlToken::Word && tokens[k + 1].text == u"S" &&
        symbol(k + 2, u"}")) {
      // The schema is quoted as it stands, not lower-cased as Ident would do. The value keeps the
      // schema so that the piece can head a qualified name.
      pieces.append(TPiece{TSqlToken{TSqlToken::Quoted, QStringLiteral("{S}"), schema}, QuoteIdent(schema), {}, {}});
      k += 2;
      continue;
    }
    QString result;
    switch (t.kind) {
      case TSqlToken::Quoted: result = Ident(t.value); break;
      case TSqlToken::Word: {
        // The next token must be "(" itself; a space token between them blocks the rename, so
        // upper (x) is left alone.
        const bool call = k + 1 < tokens.size() && tokens[k + 1].kind == TSqlToken::Symbol && tokens[k + 1].text == u"(";
        if (t.value.compare(QLatin1String("ifnull"), Qt::CaseInsensitive) == 0) result = QStringLiteral("coalesce");
        else if (t.value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) result = QStringLiteral("1");
        else if (t.value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) result = QStringLiteral("0");
        else if (call && t.value.compare(QLatin1String("upper"), Qt::CaseInsensitive) == 0) result = QStringLiteral("tvupper");
        else if (call && t.value.compare(QLatin1String("lower"), Qt::CaseInsensitive) == 0) result = QStringLiteral("tvlower");
        else result = t.text;
        break;
      }
      case TSqlToken::Param: {
        // A parameter form that does not start with ':' passes through unchanged.
        if (!t.text.startsWith(u':')) {
          result = t.text;
          break;
        }
        // For WHERE a = :x AND b = :X AND c = ?, the result is $1, $1 and $2, with ParamNames
        // ["x", ""].
        const QString key = t.value.toUpper();
        int n = named.value(key, 0);
        if (!n) {
          out.ParamNames << t.value;
          n = int(out.ParamNames.size());
          named.insert(key, n);
        }
        result = u'$' + QString::number(n);
        break;
      }
      case TSqlToken::Symbol:
        // Each '?' takes the next number in the same sequence as the named parameters, with an
        // empty name.
        if (t.text == u"?") {
          out.ParamNames << QString();
          result = u'$' + QString::number(out.ParamNames.size());
        } else {
          result = t.text == u"==" ? QStringLiteral("=") : t.text;
        }
        break;
      default: result = t.text; break;
    }
    pieces.append(TPiece{t, result, {}, {}});
  }
  // Folding runs first, so an ORDER BY item under tvnocase is wrapped before NULLS is appended
  // after its last piece.
  translate::FoldCaseInsensitive(pieces);
  translate::OrderNullsFirst(pieces);
  QString result;
  for (const TPiece& p : pieces) result += p.Before + p.Text + p.After;
  out.Sql = result.toUtf8();
  return out;
}

}  // namespace tvdb::pg
