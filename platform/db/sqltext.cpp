/*
 * Splits the local SQL dialect into tokens that keep every character, then uses them to list
 * parameter names, find a statement's first keyword and rewrite table references. SqlStatementKind
 * and RewriteTableNames take TokenizeSql's output, while SqlParamNames tokenizes for itself.
 * RewriteTableNames walks the tokens once, tracking per bracket depth whether a FROM list is open,
 * so that every table of a comma-separated list is replaced and subqueries keep their own state.
 */
#include "platform/db/sqltext.h"

#include <QSet>

namespace tvdb {

QList<TSqlToken> TokenizeSql(const QString& s) {
  QList<TSqlToken> out;
  int i = 0;
  const int n = int(s.size());
  // Each token's text is the slice [start, end) of the input, so joining all texts gives the
  // statement back unchanged.
  auto push = [&](TSqlToken::Kind k, int start, int end, QString value = {}) {
    out.append(TSqlToken{k, s.mid(start, end - start), std::move(value)});
  };
  while (i < n) {
    const QChar c = s[i];
    const int start = i;
    if (c.isSpace()) {
      while (i < n && s[i].isSpace()) ++i;
      push(TSqlToken::Space, start, i);
    } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
      while (i < n && s[i] != u'\n') ++i;
      push(TSqlToken::Space, start, i);
    } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
      const int close = s.indexOf(QStringLiteral("*/"), i + 2);
      // An unclosed block comment runs to the end of the text.
      i = close < 0 ? n : close + 2;
      push(TSqlToken::Space, start, i);
    } else if (c == u'\'') {
      ++i;
      while (i < n) {
        if (s[i] == u'\'') {
          // A doubled quote is part of the string: 'it''s' is one String token.
          if (i + 1 < n && s[i + 1] == u'\'') { i += 2; continue; }
          ++i;
          break;
        }
        ++i;
      }
      push(TSqlToken::String, start, i);
    } else if (c == u'"' || c == u'`' || c == u'[') {
      // A bracket closes with ']' and can't be escaped by doubling; double quotes and backquotes
      // can: "a""b" gives the value a"b.
      const QChar close = c == u'[' ? QChar(u']') : c;
      ++i;
      QString value;
      while (i < n) {
        if (s[i] == close) {
          if (close != u']' && i + 1 < n && s[i + 1] == close) {
            value += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += s[i++];
      }
      push(TSqlToken::Quoted, start, i, value);
    } else if ((c == u':' || c == u'@' || c == u'$') && i + 1 < n && (s[i + 1].isLetter() || s[i + 1] == u'_')) {
      ++i;
      while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_')) ++i;
      push(TSqlToken::Param, start, i, s.mid(start + 1, i - start - 1));
    } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit() && (out.isEmpty() || out.last().kind != TSqlToken::Word))) {
      while (i < n && (s[i].isLetterOrNumber() || s[i] == u'.' ||
                       ((s[i] == u'+' || s[i] == u'-') && (s[i - 1] == u'e' || s[i - 1] == u'E'))))
        ++i;
      push(TSqlToken::Number, start, i);
    } else if (c.isLetter() || c == u'_') {
      while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i] == u'$')) ++i;
      push(TSqlToken::Word, start, i, s.mid(start, i - start));
    } else {
      ++i;
      // Two-character operators stay together.
      if (i < n) {
        const QString two = s.mid(start, 2);
        if (two == u"<>" || two == u"<=" || two == u">=" || two == u"!=" || two == u"||" || two == u"==") ++i;
      }
      push(TSqlToken::Symbol, start, i);
    }
  }
  return out;
}

QStringList SqlParamNames(const QString& sql) {
  QStringList names;
  for (const TSqlToken& t : TokenizeSql(sql))
    if (t.kind == TSqlToken::Param) {
      bool seen = false;
      // Names match without regard to case, so :Name and :NAME count once, under the first
      // spelling.
      for (const QString& n : names) seen = seen || n.compare(t.value, Qt::CaseInsensitive) == 0;
      if (!seen) names << t.value;
    }
  return names;
}

QString SqlStatementKind(const QList<TSqlToken>& tokens) {
  for (const TSqlToken& t : tokens) {
    if (t.kind == TSqlToken::Space) continue;
    if (t.kind == TSqlToken::Word) return t.value.toUpper();
    // Leading brackets are skipped, so (SELECT ...) gives SELECT; any other first token gives an
    // empty kind.
    if (t.kind == TSqlToken::Symbol && t.text == u"(") continue;
    return {};
  }
  return {};
}

namespace {

// Words that close a FROM list at the current depth, so that a later comma no longer announces a
// table.
const QSet<QString>& EndOfFromList() {
  static const QSet<QString> words{QStringLiteral("WHERE"),  QStringLiteral("GROUP"),  QStringLiteral("ORDER"),
                                   QStringLiteral("HAVING"), QStringLiteral("LIMIT"),  QStringLiteral("UNION"),
                                   QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"), QStringLiteral("ON"),
                                   QStringLiteral("USING"),  QStringLiteral("SET"),    QStringLiteral("VALUES"),
                                   QStringLiteral("SELECT"), QStringLiteral("WINDOW"), QStringLiteral("RETURNING"),
                                   QStringLiteral("DEFAULT")};
  return words;
}

}  // namespace

QString RewriteTableNames(const QList<TSqlToken>& tokens, const std::function<QString(const QString&)>& resolve,
                          const std::function<QString(const QString&)>& qualifier) {
  QString out;
  const int n = int(tokens.size());
  auto next = [&](int i) {
    for (++i; i < n; ++i)
      if (tokens[i].kind != TSqlToken::Space) return i;
    return n;
  };
  // Per bracket depth: whether a FROM list is open there.
  QList<bool> fromList{false};
  bool expectTable = false;
  for (int i = 0; i < n; ++i) {
    const TSqlToken& t = tokens[i];
    if (t.kind == TSqlToken::Space || t.kind == TSqlToken::String || t.kind == TSqlToken::Number ||
        t.kind == TSqlToken::Param) {
      out += t.text;
      continue;
    }
    if (t.kind == TSqlToken::Symbol) {
      if (t.text == u"(") {
        fromList.append(false);
        // Clearing the expectation keeps FROM (SELECT ...) from taking the subquery's first token
        // as a table name.
        expectTable = false;
      } else if (t.text == u")") {
        if (fromList.size() > 1) fromList.removeLast();
      } else if (t.text == u"," && fromList.last()) {
        expectTable = true;
      } else if (t.text == u";") {
        // A new statement starts at depth 0 with no FROM list open.
        fromList = {false};
      }
      out += t.text;
      continue;
    }
    // A keyword is looked at only when no table name is due, so a table named like a keyword is
    // still replaced.
    if (t.kind == TSqlToken::Word && !expectTable) {
      const QString w = t.value.toUpper();
      if (w == u"FROM" || w == u"JOIN" || w == u"INTO" || w == u"UPDATE" || w == u"TABLE") {
        expectTable = true;
        if (w == u"FROM" || w == u"JOIN") fromList.last() = true;
      } else if (EndOfFromList().contains(w)) {
        fromList.last() = false;
      }
      out += t.text;
      continue;
    }
    if (expectTable) {
      expectTable = false;
      // A table name: "file.db", file.db or name.
      QString name;
      int last = i;
      if (t.kind == TSqlToken::Quoted) {
        name = t.value;
      } else if (t.kind == TSqlToken::Word) {
        name = t.value;
        const int dot = next(i);
        if (dot < n && tokens[dot].kind == TSqlToken::Symbol && tokens[dot].text == u".") {
          const int ext = next(dot);
          if (ext < n && tokens[ext].kind == TSqlToken::Word) {
            name += u'.' + tokens[ext].value;
            last = ext;
          }
        }
      }
      const QString replacement = name.isEmpty() ? QString() : resolve(name);
      // When resolve declines, only this token is written and the loop goes on at the next one, so
      // the dot and extension come out as written.
      if (replacement.isEmpty()) {
        out += t.text;
        continue;
      }
      out += replacement;
      i = last;
      continue;
    }
    // A qualified column reference through a file name: "FDrQuSu.DB".QsId.
    if (t.kind == TSqlToken::Quoted) {
      // Only the quoted file name is replaced through qualifier; the dot and column name that
      // follow are copied by later iterations.
      const int dot = next(i);
      if (dot < n && tokens[dot].kind == TSqlToken::Symbol && tokens[dot].text == u".") {
        const QString q = qualifier(t.value);
        if (!q.isEmpty()) {
          out += q;
          continue;
        }
      }
    }
    out += t.text;
  }
  return out;
}

}  // namespace tvdb
