#include "platform/db/pgdriver.h"
#include "platform/db/dbtexts.h"

#include <libpq-fe.h>
#include <locale.h>
#include <poll.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "platform/db/fielddefs.h"
#include "platform/db/serverwait.h"
#include "platform/db/sqlitestore.h"
#include "platform/db/sqltext.h"
#include "platform/db/values.h"

namespace tvdb {

namespace {

TPasswordPrompt& PasswordPrompt() {
  static TPasswordPrompt prompt;
  return prompt;
}

struct TResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using TPgResult = std::unique_ptr<PGresult, TResultFree>;

const QString kRowId = QStringLiteral("tv_rowid");
// A row's version: the transaction that wrote it last, changed by every
// update of the row (an update writes a new row version).
const QString kRowVersion = QStringLiteral("xmin");
// How a record's insert ends: its row id, then its version.
const QString kInsertReturning = QStringLiteral(" RETURNING ") + kRowId + QStringLiteral(", ") + kRowVersion;
// The name the datasets write for the case-insensitive collation (see Translate).
const QString kCollation = QStringLiteral("tvnocase");

// Type oids of the built-in types the driver reads and binds.
enum : Oid { kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kTextOid = 25, kOidOid = 26,
             kFloat4Oid = 700, kFloat8Oid = 701, kNumericOid = 1700 };

QString ParamValue(const QStringList& params, const QString& key) {
  for (const QString& p : params) {
    const int eq = p.indexOf(u'=');
    if (eq > 0 && p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return p.mid(eq + 1).trimmed();
  }
  return {};
}

bool IsTextType(TFieldType type) { return type == ftString || type == ftMemo; }

// libpq's text of a failure, each of its lines as the server or libpq said
// it, without the tabs and blank lines around them.
QString ServerText(const char* text) {
  QStringList lines;
  for (const QString& line : QString::fromUtf8(text).split(u'\n')) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) lines << t;
  }
  return lines.join(u'\n');
}

// A Greek sentence and, on a line of its own, the server's text.
QString WithServerText(const QString& sentence, const QString& text) {
  return text.isEmpty() ? sentence : sentence + u'\n' + text;
}

// libpq's own words, in English whatever the user's language, while a
// connection is made: the usual causes of a failure are told from them
// (and the user reads those in Greek).
class TLibpqWordsInEnglish {
 public:
  TLibpqWordsInEnglish() {
    static const locale_t english = [] {
      const locale_t base = duplocale(LC_GLOBAL_LOCALE);
      const locale_t made = base ? newlocale(LC_MESSAGES_MASK, "C", base) : locale_t(nullptr);
      if (!made && base) freelocale(base);
      return made;
    }();
    FFormer = english ? uselocale(english) : locale_t(nullptr);
  }
  ~TLibpqWordsInEnglish() {
    if (FFormer) uselocale(FFormer);
  }
  TLibpqWordsInEnglish(const TLibpqWordsInEnglish&) = delete;
  TLibpqWordsInEnglish& operator=(const TLibpqWordsInEnglish&) = delete;

 private:
  locale_t FFormer;
};

// Where a connection goes, for the messages of its failure.
struct TConnTarget {
  QString Server;  // host:port/database
  QString Host, Database, User;
};

// A connection's failure as the user reads it. The server's errors are
// spelled verbosely while the connection is made, so that its SQLSTATE
// tells the cause in any language of the server.
struct TConnFailure {
  QByteArray State;  // the server's SQLSTATE, when the server refused
  QString Words;     // libpq's or the server's own words, without the code and the source line
};

TConnFailure ConnFailure(PGconn* conn) {
  TConnFailure f;
  QString text = ServerText(PQerrorMessage(conn));
  static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5}): "));
  if (const QRegularExpressionMatch m = code.match(text); m.hasMatch()) {
    f.State = m.captured(1).toLatin1();
    text.replace(m.capturedStart(), m.capturedLength(), QStringLiteral(":  "));
  }
  QStringList lines = text.split(u'\n');
  lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("LOCATION:")); });
  f.Words = lines.join(u'\n');
  return f;
}

// Why a connection was not made, in Greek, for the usual causes: nothing
// listens there, no such host, no answer, no such database, the password
// refused, the server's certificate not trusted; empty for the rest. `code`
// gets the error's code.
QString ConnFailureReason(const TConnFailure& f, const TConnTarget& t, int* code) {
  *code = DbiErr::General;
  const QString& w = f.Words;
  auto has = [&w](const char* words) { return w.contains(QLatin1String(words)); };
  if (f.State == "3D000")
    return QStringLiteral("Η βάση δεδομένων %1 δεν υπάρχει στον διακομιστή: ελέγξτε τη ρύθμιση DATABASE.").arg(t.Database);
  if (f.State == "28P01") {
    *code = DbiErr::InvalidPassword;
    return QStringLiteral("Ο διακομιστής δεν δέχτηκε τον κωδικό πρόσβασης του χρήστη %1.").arg(t.User);
  }
  if (has("timeout expired") || has("Connection timed out") || has("No route to host") || has("Network is unreachable")) {
    *code = DbiErr::ServerNoAnswer;
    return QStringLiteral("Ο διακομιστής δεν απαντά: ο υπολογιστής του είναι κλειστός ή το δίκτυο δεν φτάνει ως αυτόν.");
  }
  if (has("Connection refused") || (has("No such file or directory") && has("on socket")))
    return QStringLiteral("Κανένας διακομιστής δεν δέχεται συνδέσεις σε αυτή τη διεύθυνση και θύρα: ο διακομιστής δεν "
                          "λειτουργεί, ή ακούει σε άλλη θύρα ή μόνο τοπικά.");
  if (has("could not translate host name"))
    return QStringLiteral("Το όνομα %1 δεν βρέθηκε στο δίκτυο: ελέγξτε το όνομα του διακομιστή (HOST).").arg(t.Host);
  if (has("certificate verify failed"))
    return QStringLiteral("Το πιστοποιητικό του διακομιστή δεν είναι υπογεγραμμένο από την αρχή πιστοποίησης του "
                          "SSLROOTCERT: ο υπολογιστής που απάντησε μπορεί να μην είναι ο διακομιστής του γραφείου.");
  if (has("does not match host name"))
    return QStringLiteral("Το πιστοποιητικό του διακομιστή δεν είναι για το όνομα %1 (HOST): ο υπολογιστής που "
                          "απάντησε μπορεί να μην είναι ο διακομιστής του γραφείου.")
        .arg(t.Host);
  static const QRegularExpression missingRoot(QStringLiteral("root certificate file \"(.*)\" does not exist"));
  if (const QRegularExpressionMatch m = missingRoot.match(w); m.hasMatch())
    return QStringLiteral("Δεν υπάρχει το αρχείο %1 της αρχής πιστοποίησης (SSLROOTCERT), με το οποίο ελέγχεται το "
                          "πιστοποιητικό του διακομιστή.")
        .arg(m.captured(1));
  if (has("server does not support SSL"))
    return QStringLiteral("Ο διακομιστής δεν προσφέρει σύνδεση TLS, που τη ζητά η ρύθμιση SSLMODE.");
  return {};
}

// `sentence`, then the reason of the failure, or for the rest the server's own words.
QString ConnFailureMessage(const TConnFailure& f, const TConnTarget& t, const QString& sentence, int* code) {
  const QString reason = ConnFailureReason(f, t, code);
  return WithServerText(sentence, reason.isEmpty() ? f.Words : reason);
}

// The bound of a wait for the server when the alias sets none.
constexpr int kDefaultTimeoutSeconds = 15;
// Wrong passwords the prompt takes before the connection fails.
constexpr int kPasswordTries = 3;

// The server's column type of a field type: the stored forms of the
// embedded store (booleans 0/1, dates and times as ISO text).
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

QString Literal(const QString& text) {
  QString s = text;
  s.replace(u'\'', QStringLiteral("''"));
  return u'\'' + s + u'\'';
}

QString Ident(const QString& name) { return QuoteIdent(name.toLower()); }

// A parameter's text (or bytes) as libpq takes it.
struct TParamValue {
  QByteArray Data;
  bool Null = true;
  bool Binary = false;
  Oid Type = 0;
};

TParamValue EncodeParam(const QVariant& v) {
  TParamValue p;
  if (v.isNull()) return p;
  p.Null = false;
  switch (v.typeId()) {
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
      p.Type = n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max() ? kInt4Oid : kInt8Oid;
      break;
    }
    case QMetaType::Double:
    case QMetaType::Float: p.Data = QByteArray::number(v.toDouble(), 'g', 17); p.Type = kFloat8Oid; break;
    case QMetaType::QByteArray: p.Data = v.toByteArray(); p.Binary = true; p.Type = kByteaOid; break;
    case QMetaType::QDate: p.Data = DateToStore(v.toDate()).toUtf8(); break;
    case QMetaType::QTime: p.Data = TimeToStore(v.toTime()).toUtf8(); break;
    case QMetaType::QDateTime: p.Data = DateTimeToStore(v.toDateTime()).toUtf8(); break;
    default: p.Data = v.toString().toUtf8(); break;
  }
  return p;
}

// What a statement of the local dialect becomes on the server: identifiers
// in lower case (the engine's names match without regard to case), '?' and
// ':Name' numbered $1, $2 ..., ifnull as coalesce, true and false as the
// stored 1 and 0, UPPER and LOWER over all of Unicode, a comparison or
// order under the case-insensitive collation on the folded texts of both
// sides, and nulls ordered before every value, as on the embedded store.
struct TTranslated {
  QByteArray Sql;
  QStringList ParamNames;  // per $n; empty for '?'
  // A record's insert that meets a taken key inserts nothing instead of
  // failing: no savepoint is needed to keep a transaction usable.
  bool KeyCheckedInsert = false;
};

namespace translate {

// One token of the statement as the server gets it, with what goes before
// and after it when an operand is wrapped.
struct TPiece {
  TSqlToken Token;
  QString Text;
  QString Before, After;
  bool Space() const { return Token.kind == TSqlToken::Space; }
  bool Symbol(QStringView s) const { return Token.kind == TSqlToken::Symbol && Token.text == s; }
  bool Word(QLatin1StringView w) const { return Token.kind == TSqlToken::Word && Token.value.compare(w, Qt::CaseInsensitive) == 0; }
};

bool IsName(const TPiece& p) { return p.Token.kind == TSqlToken::Word || p.Token.kind == TSqlToken::Quoted; }

bool IsComparison(const TPiece& p) {
  if (p.Token.kind == TSqlToken::Symbol)
    return p.Token.text == u"=" || p.Token.text == u"==" || p.Token.text == u"<>" || p.Token.text == u"!=" ||
           p.Token.text == u"<" || p.Token.text == u">" || p.Token.text == u"<=" || p.Token.text == u">=";
  return p.Word(QLatin1StringView("LIKE"));
}

int NextSolid(const QList<TPiece>& ps, int i) {
  while (i < ps.size() && ps[i].Space()) ++i;
  return i;
}

int PrevSolid(const QList<TPiece>& ps, int i) {
  while (i >= 0 && ps[i].Space()) --i;
  return i;
}

// The first piece of the operand that ends at piece `last`: a bracketed
// expression or function call, a qualified name, or one value; -1 if none.
int OperandStart(const QList<TPiece>& ps, int last) {
  if (last < 0) return -1;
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
  if (ps[last].Symbol(u"(") || ps[last].Token.kind == TSqlToken::Symbol) return ps[last].Symbol(u"?") ? last : -1;
  int first = last;
  while (IsName(ps[first]) && first >= 2 && ps[first - 1].Symbol(u".") && IsName(ps[first - 2])) first -= 2;
  return first;
}

// The last piece of the operand that begins at piece `first`; -1 if none.
int OperandEnd(const QList<TPiece>& ps, int first) {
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
  if (ps[first].Token.kind == TSqlToken::Word) {
    const int open = NextSolid(ps, first + 1);
    if (open < ps.size() && ps[open].Symbol(u"(")) return closing(open);
  }
  int last = first;
  while (IsName(ps[last]) && last + 2 < ps.size() && ps[last + 1].Symbol(u".") && IsName(ps[last + 2])) last += 2;
  return last;
}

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
    ps[i].Text = QStringLiteral("COLLATE");
    ps[name].Text = QStringLiteral("\"C\"");
    const int after = NextSolid(ps, name + 1);
    if (after < ps.size() && IsComparison(ps[after])) {
      const int from = NextSolid(ps, after + 1);
      const int to = OperandEnd(ps, from);
      if (to >= 0) Fold(ps, from, to);
      continue;
    }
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
  static const QSet<QString> ends{QStringLiteral("LIMIT"), QStringLiteral("OFFSET"), QStringLiteral("FOR"),
                                  QStringLiteral("UNION"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
                                  QStringLiteral("RETURNING"), QStringLiteral("WINDOW"), QStringLiteral("FETCH")};
  for (int i = 0; i < ps.size(); ++i) {
    if (!ps[i].Word(QLatin1StringView("ORDER"))) continue;
    const int by = NextSolid(ps, i + 1);
    if (by >= ps.size() || !ps[by].Word(QLatin1StringView("BY"))) continue;
    int depth = 0, last = -1;
    bool descending = false, given = false;
    auto close = [&] {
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
    i = j - 1;
  }
}

}  // namespace translate

TTranslated Translate(const QString& sql, const QString& schema) {
  using translate::TPiece;
  TTranslated out;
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
      pieces.append(TPiece{TSqlToken{TSqlToken::Quoted, QStringLiteral("{S}"), schema}, QuoteIdent(schema), {}, {}});
      k += 2;
      continue;
    }
    QString result;
    switch (t.kind) {
      case TSqlToken::Quoted: result = Ident(t.value); break;
      case TSqlToken::Word: {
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
        if (!t.text.startsWith(u':')) {
          result = t.text;
          break;
        }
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
  translate::FoldCaseInsensitive(pieces);
  translate::OrderNullsFirst(pieces);
  QString result;
  for (const TPiece& p : pieces) result += p.Before + p.Text + p.After;
  out.Sql = result.toUtf8();
  return out;
}

[[noreturn]] void RaisePg(PGconn* conn, const PGresult* res, const QString& path) {
  const QByteArray state = res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray();
  const QString detail =
      QString::fromUtf8(res && *PQresultErrorMessage(res) ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed();
  int code = DbiErr::General;
  QString message;
  if (state == "23505") {
    code = DbiErr::KeyViol;
    message = dbtext::KeyViolation();
  } else if (state == "23502") {
    code = DbiErr::RequiredValue;
    message = dbtext::ValueRequired();
  } else if (state == "55P03" || state == "40P01" || state == "40001") {
    code = DbiErr::TableBusy;
    message = dbtext::TableBusy();
  } else if (state == "42P01") {
    code = DbiErr::NoSuchTable;
    message = dbtext::TableMissing();
  } else if (state == "42P07") {
    code = DbiErr::TableExists;
    message = dbtext::TableExists();
  } else if (state == "42501") {
    code = DbiErr::InsufficientRights;
    message = QStringLiteral("Ο χρήστης του διακομιστή δεν έχει το δικαίωμα για αυτή την εργασία.\n") + detail;
  } else if (state.startsWith("42")) {
    code = DbiErr::InvalidQuery;
    message = dbtext::EngineFailed();
  } else {
    message = dbtext::EngineFailed();
  }
  message = dbtext::OnTable(message, path);
  QList<TDBError> errors{TDBError{code, message}};
  if (detail != message && !detail.isEmpty()) errors << TDBError{DbiErr::General, detail};
  throw EDBEngineError(errors);
}

class TPgDriver;

class TPgLocks final : public TRecordLocks {
 public:
  explicit TPgLocks(TPgDriver& driver) : FDriver(driver) {}
  // Registers the session (its user for the lock messages), after the rows
  // of sessions the server no longer runs are dropped.
  void Start(const QString& userName);
  // On a connection made again: the session anew, and the locks it held
  // taken again (those another program took meanwhile are its own now).
  void Restart();
  // The session's row goes at its normal end.
  void End();
  const QString& SessionId() const override { return FSessionId; }
  void SetUserName(const QString& name) override;
  bool SessionAlive(const QString& sessionId) override;
  bool TryLockRecord(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) override;
  void UnlockRecord(const QString& file, qint64 recordId, qint64 cursor) override;
  void UnlockCursor(qint64 cursor) override;
  bool TryUseTable(const QString& file, qint64 cursor, bool exclusive, TLockHolder* holder) override;
  void ReleaseTable(const QString& file, qint64 cursor) override;
  bool TableInUse(const QString& file, qint64 exceptCursor, bool otherSessionsOnly, TLockHolder* holder) override;
  bool ExclusiveUseByOthers(const QString& file, TLockHolder* holder) override;
  bool RecordsLockedByOthers(const QString& file, TLockHolder* holder) override;
  void ForgetFile(const QString& file) override;
  bool LockLost(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) override;

 private:
  struct TRecordKey {
    QString File;
    qint64 Id;
    bool operator==(const TRecordKey& o) const { return Id == o.Id && File == o.File; }
  };
  friend size_t qHash(const TRecordKey& k, size_t seed) { return qHashMulti(seed, k.File, k.Id); }
  struct TUse {
    QString File;
    bool Exclusive;
    Oid Table;
  };
  // Takes an advisory lock (`lock` its call on the table's oid c.oid and
  // `params` as $3 ...) on the table as it is now; the table's oid (0 when it
  // is not there: no lock then), `taken` whether the lock was had.
  Oid TryLock(const QString& file, const QString& lock, const QVariantList& params, bool* taken);
  // Whether another live server session holds a lock of the table
  // (`sub` 1: its use, 2: its records), exclusive only when asked.
  bool OtherHolder(const QString& file, int sub, bool exclusiveOnly, TLockHolder* holder);
  // The server session other than this one that holds an advisory lock of
  // this database matching `where` (on `params`): its pid, 0 for none;
  // `holder` names it.
  qint64 HolderOf(const QString& where, const QVariantList& params, TLockHolder* holder);
  // Takes a held lock again on a new connection (`lock` its call on $1 and
  // $2). One that the former session still holds is waited for until
  // `deadline`; false when it did not come back, `holder` then naming the
  // session that has it (FormerSession when the former one still does).
  bool TakeBack(const QString& lock, const QVariantList& params, const QString& holderQuery,
                const QVariantList& holderParams, qint64 formerPid, QDeadlineTimer deadline, TLockHolder* holder);
  QString FSessionId;
  QString FStarted;  // when the server session began, as the server tells it
  QString FUserName;
  TPgDriver& FDriver;
  // The table's oid as it was when its lock was taken: a table that
  // another program dropped and made anew meanwhile has another.
  struct THeld {
    qint64 Cursor;
    Oid Table;
  };
  QHash<TRecordKey, THeld> FRecords;  // held record -> cursor
  QHash<qint64, TUse> FUses;          // cursor -> its table use
  // What a reconnect could not take back, until the cursor lets it go.
  struct TLost {
    qint64 Cursor;
    TLockHolder Holder;
    Oid Table;
  };
  QHash<TRecordKey, TLost> FLostRecords;
  struct TLostUse {
    TUse Use;
    TLockHolder Holder;  // who has the table's use
  };
  QHash<qint64, TLostUse> FLostUses;  // cursor -> its lost use
  // The lock calls and the holder queries of a record's lock and a table's use.
  static QString RecordLock() { return QStringLiteral("pg_try_advisory_lock($1::int, $2::int)"); }
  static QString RecordHolder() {
    return QStringLiteral("l.classid = $1::oid AND l.objid = $2::oid AND l.objsubid = 2");
  }
  static QString UseLock(bool exclusive) {
    return exclusive ? QStringLiteral("pg_try_advisory_lock($1::bigint)")
                     : QStringLiteral("pg_try_advisory_lock_shared($1::bigint)");
  }
  static QString UseHolder() { return QStringLiteral("l.objid = $1::oid AND l.objsubid = 1"); }
  // Tries once more a lock the former session still held: true when it is
  // this session's again.
  bool TakeBackFromFormer(const TRecordKey* record, qint64 cursor, TLockHolder& holder);
  // Sends an unlock (`sql` on `params`) on a connection that still stands;
  // while a statement waits for its answer (a cursor freed during that
  // wait), once the answer is in.
  void SendUnlock(const QString& sql, const QVariantList& params);
  QList<std::pair<QString, QVariantList>> FDeferred;

 public:
  // Sends the unlocks kept until the answer.
  void SendDeferred();
};

class TPgDriver final : public TDriver {
 public:
  TPgDriver(const QStringList& params, const QString& userName);
  ~TPgDriver() override;

  PGconn* Conn() const { return FConn; }
  // Whether the connection still stands, as the socket tells now, without
  // making it again: a lock on one that is gone went with it.
  bool StillConnected() { return !FAnswer && !FConnecting && CheckAlive(); }
  // Whether the connection stands (as far as the program knows).
  bool Alive() const { return FConn && PQstatus(FConn) == CONNECTION_OK; }
  // Whether a statement waits for its answer, or the connection is made again.
  bool Busy() const { return FAnswer || FConnecting; }
  const QString& Schema() const { return FSchema; }
  int TimeoutMs() const { return FTimeoutMs; }

  // Runs one statement with parameters (server SQL); raises on failure.
  TPgResult Run(const QByteArray& sql, const QVariantList& params = {}, const QString& path = {});
  TPgResult Run(const QString& sql, const QVariantList& params = {}, const QString& path = {}) {
    return Run(sql.toUtf8(), params, path);
  }
  // The oid of a table (0 when missing).
  Oid TableOid(const QString& path);
  static QString RelName(const QString& path) { return QFileInfo(path).completeBaseName().toLower(); }
  // The server name of a prepared statement of that text.
  QByteArray PreparedName(const QByteArray& sql, int params, const QString& path);
  // Field name and declared type of a table's column (by oid and number).
  bool ColumnInfo(Oid table, int column, QString& name, TFieldType& type, int& size);
  // Runs a statement (the prepared one of that name, else `sql`); raises on
  // failure. Inside a transaction it runs under a savepoint sent with it in
  // one round trip, so that its failure leaves the transaction as it was,
  // as on the embedded store.
  TPgResult Execute(const QByteArray& prepared, const QByteArray& sql, int count, const Oid* types,
                    const char* const* values, const int* lengths, const int* formats, const QString& path,
                    bool guarded = true);

  QString Name() const override { return QStringLiteral("POSTGRES"); }
  QString TablePath(const QString& tableName) override;
  bool TableExists(const QString& path) override { return TableOid(path) != 0; }
  void GetTableNames(QStringList& names, bool withExtensions) override;

  TTableShape ReadDefinitions(const QString& path, TFieldDefs& fields, TIndexDefs& indexes) override;
  void CreateTable(const QString& path, const TFieldDefs& fields, const TIndexDefs& indexes) override;
  void DeleteTable(const QString& path) override;
  void RenameTable(const QString& path, const QString& target) override;
  void AddColumn(const QString& path, const TTableShape& shape, const QString& name, TFieldType type, int size) override;
  void AddIndex(const QString& path, const TTableShape& shape, const QString& name, const QString& fields,
                TIndexOptions options) override;
  void DeleteIndex(const QString& path, const TTableShape& shape, const QString& name) override;
  void Pack(const QString& path, const TTableShape& shape) override;
  void RegenerateIndexes(const QString& path, const TTableShape& shape) override;

  std::unique_ptr<TDriverStatement> Prepare(const QString& path, const QString& sql) override;
  QString Collate(bool caseInsensitive, TFieldType type) const override {
    return caseInsensitive && IsTextType(type) ? QStringLiteral(" COLLATE ") + Ident(kCollation) : QString();
  }
  QString InsertReturning(const TTableShape&) const override { return kInsertReturning; }
  QString QueryTableRef(const QString& path, QString* inner) override {
    *inner = RelName(path);
    return QuoteIdent(FSchema) + u'.' + QuoteIdent(*inner);
  }
  std::unique_ptr<TDriverStatement> PrepareQuery(const QString& sql) override;

  // A transaction that a lost connection cut off lasts until it is rolled
  // back; while a statement waits, whether it runs in one.
  bool InTransaction() const override {
    if (FTxnLost) return true;
    if (FAnswer) return FAnswer->InTransaction;
    return Alive() && PQtransactionStatus(FConn) != PQTRANS_IDLE;
  }
  void Begin() override { Run(QByteArrayLiteral("BEGIN")); }
  void Commit() override;
  void Rollback() override;
  void SetWriteWait(int ms) override;

  TRecordLocks& Locks() override { return FLocks; }
  bool PrepareNumbering() override;
  quint32 Epoch() const override { return FEpoch; }
  void MakeSureConnected() override { EnsureConnected(); }

 private:
  void Connect(const QStringList& params);
  // A connection on the kept keywords within the bound (failed ones too);
  // raises when the server does not answer.
  PGconn* OpenConnection();
  // What every connection of the session is set to.
  void SetUpConnection();
  // The connection made again after it was lost; raises when the server is
  // still away.
  void Reconnect();
  // Before a statement: refused while another waits on the connection; a
  // connection that broke while idle is made again; a statement of a
  // transaction it cut off is refused.
  void EnsureConnected();
  // Whether the connection still stands, as the socket tells now; one that
  // broke is given up.
  bool CheckAlive();
  // Sends a statement through `send` (a PQsend call) and gathers its
  // results, the first kept; raises when the connection breaks or the server
  // does not answer within the bound.
  TPgResult Exchange(const std::function<int()>& send);
  // What was sent waits for: its results, given one by one to Take (a null
  // after each statement's), which says when the last has come.
  struct TAnswer {
    std::function<bool(PGresult*)> Take;
    QDeadlineTimer Deadline;
    bool InTransaction = false;
    bool Done = false;
  };
  // Takes the answer's results as they come.
  void Collect(TAnswer& answer);
  // Once a statement's answer is in: the unlocks kept meanwhile go, and a
  // dataset freed during the wait is not gone back into.
  void AfterAnswer();
  bool FAfterAnswer = false;
  // Waits until what was sent has gone and a result can be read at once.
  void AwaitAnswer(TAnswer& answer);
  // Gives the connection up: the running statement is cancelled, the
  // connection closed; the next statement makes it again.
  void Drop(bool inTransaction);
  [[noreturn]] void RaiseNoAnswer(bool inTransaction);
  [[noreturn]] void RaiseLost(bool inTransaction);
  // The collation and the sessions table, made when missing.
  void EnsureServerObjects();
  // The index definition of an index's comment: name, fields and options.
  static QString IndexComment(const QString& name, const QString& fields, TIndexOptions options);
  void CreateIndex(const QString& rel, const TFieldDefs& fields, const QString& name, const QString& fieldNames,
                   TIndexOptions options);
  void Forget(const QString& path);

  PGconn* FConn = nullptr;
  // The connection's keywords and values (the password the prompt gave
  // included, in memory only), for making it again.
  std::vector<QByteArray> FConnKeys, FConnValues;
  QString FServer;  // host:port/database, for the messages
  TConnTarget FTarget;
  int FTimeoutMs = kDefaultTimeoutSeconds * 1000;
  int FWriteWaitMs = -1;  // lock_timeout as last set
  TAnswer* FAnswer = nullptr;  // the answer being waited for
  bool FConnecting = false;    // the lost connection is being made again
  bool FTxnLost = false;  // a lost connection cut a transaction off
  quint32 FEpoch = 1;     // raised by each connection made again
  bool FNumbering = false;  // spAutoInc is there
  QString FSchema;
  QString FPrefix;  // of the table paths: pg://host:port/database/
  QHash<QByteArray, QByteArray> FPrepared;                          // server text -> prepared name
  quint64 FPreparedCount = 0;
  QHash<QString, std::pair<TTranslated, QByteArray>> FStatements;   // local text -> both
  struct TColumn {
    QString Name;
    TFieldType Type;
    int Size;
  };
  QHash<Oid, QHash<int, TColumn>> FColumns;  // a table made anew has another oid
  TPgLocks FLocks{*this};
};

// ---- statements ----

class TPgStatement final : public TDriverStatement {
 public:
  // A kept statement (`prepared` its server name) or one for a single use.
  TPgStatement(TPgDriver& driver, TTranslated sql, QByteArray prepared, QString path)
      : FDriver(driver), FSql(std::move(sql)), FPrepared(std::move(prepared)), FPath(std::move(path)) {
    FParams.resize(size_t(FSql.ParamNames.size()));
  }
  void Bind(int index, const QVariant& value) override {
    if (index < 1 || index > int(FParams.size()))
      throw EDBEngineError(DbiErr::InvalidParam, dbtext::NoParameter());
    FParams[size_t(index - 1)] = EncodeParam(value);
  }
  int ParamCount() const override { return int(FParams.size()); }
  QString ParamName(int index) const override { return FSql.ParamNames.value(index - 1); }
  bool Step() override {
    Execute();
    return ++FRow < FRows;
  }
  int ColumnCount() const override {
    Execute();
    return PQnfields(FResult.get());
  }
  QString ColumnName(int col) const override {
    Execute();
    QString name;
    TFieldType type;
    int size;
    if (TableColumn(col, name, type, size)) return name;
    return QString::fromUtf8(PQfname(FResult.get(), col));
  }
  bool ColumnFieldType(int col, TFieldType& type, int& size) const override {
    Execute();
    QString name;
    return TableColumn(col, name, type, size);
  }
  qint64 Int64(int col) const override { return Text(col).toLongLong(); }
  QVariant Value(int col, TFieldType type) const override {
    PGresult* r = FResult.get();
    if (PQgetisnull(r, FRow, col)) return {};
    // The common kinds straight from the text the server sent; the rest as
    // NativeToValue converts a stored value.
    const Oid kind = PQftype(r, col);
    const bool integral = kind == kInt2Oid || kind == kInt4Oid || kind == kInt8Oid;
    switch (type) {
      case ftString:
      case ftMemo:
        if (kind != kTextOid) break;
        if (PQgetlength(r, FRow, col) == 0) return {};
        return QString::fromUtf8(PQgetvalue(r, FRow, col), PQgetlength(r, FRow, col));
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftAutoInc:
      case ftLargeint: {
        if (!integral) break;
        const qint64 i = Text(col).toLongLong();
        const bool fits = type == ftLargeint || (type == ftSmallint && i >= -32768 && i <= 32767) ||
                          (type == ftWord && i >= 0 && i <= 65535) ||
                          ((type == ftInteger || type == ftAutoInc) && i >= std::numeric_limits<int>::min() &&
                           i <= std::numeric_limits<int>::max());
        if (!fits) RaiseValueDoesNotFit(FPath, ColumnName(col));
        return type == ftLargeint ? QVariant(i) : QVariant(int(i));
      }
      case ftFloat:
      case ftCurrency:
        if (kind == kFloat8Oid) return Text(col).toDouble();
        break;
      case ftBoolean:
        if (integral) return Text(col).toLongLong() != 0;
        break;
      default: break;
    }
    bool fits = true;
    QVariant v = NativeToValue(Native(col), type, fits);
    if (!fits) RaiseValueDoesNotFit(FPath, ColumnName(col));
    return v;
  }
  QVariant Native(int col) const override {
    PGresult* r = FResult.get();
    if (PQgetisnull(r, FRow, col)) return {};
    const char* text = PQgetvalue(r, FRow, col);
    switch (PQftype(r, col)) {
      case kBoolOid: return QVariant(qint64(*text == 't' ? 1 : 0));
      case kInt2Oid:
      case kInt4Oid:
      case kInt8Oid:
      case kOidOid: return QVariant(Text(col).toLongLong());
      case kFloat4Oid:
      case kFloat8Oid:
      case kNumericOid: return QVariant(Text(col).toDouble());
      case kByteaOid: {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return QVariant(out);
      }
      default: return QVariant(QString::fromUtf8(text, PQgetlength(r, FRow, col)));
    }
  }
  int Changes() const override { return QByteArray(PQcmdTuples(FResult.get())).toInt(); }
  // The text of a column of the current row, as the server sent it.
  QByteArrayView Text(int col) const {
    return QByteArrayView(PQgetvalue(FResult.get(), FRow, col), PQgetlength(FResult.get(), FRow, col));
  }
  qint64 InsertedId() const override {
    PGresult* r = FResult.get();
    return r && PQntuples(r) > 0 && PQnfields(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : 0;
  }

 private:
  bool TableColumn(int col, QString& name, TFieldType& type, int& size) const {
    const Oid table = PQftable(FResult.get(), col);
    const int number = PQftablecol(FResult.get(), col);
    if (table == InvalidOid || number <= 0) return false;
    if (!FDriver.ColumnInfo(table, number, name, type, size)) return false;
    return QString::fromUtf8(PQfname(FResult.get(), col)) == name.toLower();
  }
  void Execute() const {
    if (FResult) return;
    // On the stack for a record's fields: a statement runs per record.
    const qsizetype n = qsizetype(FParams.size());
    QVarLengthArray<const char*, 32> values(n);
    QVarLengthArray<int, 32> lengths(n), formats(n);
    QVarLengthArray<Oid, 32> types(n);
    for (qsizetype i = 0; i < n; ++i) {
      const TParamValue& p = FParams[size_t(i)];
      values[i] = p.Null ? nullptr : p.Data.constData();
      lengths[i] = int(p.Data.size());
      formats[i] = p.Binary ? 1 : 0;
      types[i] = p.Type;
    }
    TPgResult result = FDriver.Execute(FPrepared, FSql.Sql, int(values.size()), types.data(), values.data(),
                                       lengths.data(), formats.data(), FPath, !FSql.KeyCheckedInsert);
    if (FSql.KeyCheckedInsert && PQntuples(result.get()) == 0)
      throw EDBEngineError(DbiErr::KeyViol, dbtext::OnTable(dbtext::KeyViolation(), FPath));
    FRows = PQntuples(result.get());
    FResult = std::move(result);
  }

  TPgDriver& FDriver;
  TTranslated FSql;
  QByteArray FPrepared;
  QString FPath;
  std::vector<TParamValue> FParams;
  mutable TPgResult FResult;
  mutable int FRows = 0;
  int FRow = -1;
};

// ---- the driver ----

TPgDriver::TPgDriver(const QStringList& params, const QString& userName) {
  Connect(params);
  try {
    SetUpConnection();
    EnsureServerObjects();
    FLocks.Start(userName);
  } catch (...) {
    PQfinish(FConn);
    FConn = nullptr;
    throw;
  }
}

TPgDriver::~TPgDriver() {
  if (!FAnswer && !FTxnLost && CheckAlive()) {
    try {
      FLocks.End();
    } catch (const Exception&) {
      // The row goes with the next start of any program.
    }
  }
  if (FConn) PQfinish(FConn);
  for (QByteArray& v : FConnValues) v.fill('\0');
}

void TPgDriver::Connect(const QStringList& params) {
  const QString host = ParamValue(params, QStringLiteral("HOST"));
  const QString port = ParamValue(params, QStringLiteral("PORT"));
  QString database = ParamValue(params, QStringLiteral("DATABASE"));
  if (database.isEmpty()) database = ParamValue(params, QStringLiteral("DATABASE NAME"));
  const QString user = ParamValue(params, QStringLiteral("USER"));
  FSchema = ParamValue(params, QStringLiteral("SCHEMA")).toLower();
  if (FSchema.isEmpty()) FSchema = QStringLiteral("public");
  bool ok = false;
  const int seconds = ParamValue(params, QStringLiteral("TIMEOUT")).toInt(&ok);
  FTimeoutMs = (ok && seconds > 0 ? seconds : kDefaultTimeoutSeconds) * 1000;
  auto add = [&](const char* key, const QString& value) {
    if (value.isEmpty()) return;
    FConnKeys.emplace_back(key);
    FConnValues.push_back(value.toUtf8());
  };
  add("host", host);
  add("port", port);
  add("dbname", database);
  add("user", user);
  // TLS as the office sets it (verify-full with its CA's certificate); without
  // them libpq's own default. Each value goes to libpq as one keyword's
  // value, never parsed as connection text.
  add("sslmode", ParamValue(params, QStringLiteral("SSLMODE")));
  add("sslrootcert", ParamValue(params, QStringLiteral("SSLROOTCERT")));
  add("application_name", QStringLiteral("Tavrimeko32"));
  add("client_encoding", QStringLiteral("UTF8"));
  // A server or a network that went away is noticed within the bound, also
  // by the system's TCP stack while the connection is idle.
  add("connect_timeout", QString::number(FTimeoutMs / 1000));
  add("keepalives", QStringLiteral("1"));
  add("keepalives_idle", QStringLiteral("10"));
  add("keepalives_interval", QStringLiteral("3"));
  add("keepalives_count", QStringLiteral("3"));
  add("tcp_user_timeout", QString::number(FTimeoutMs));
  FServer = QStringLiteral("%1:%2/%3").arg(host, port.isEmpty() ? QStringLiteral("5432") : port, database);
  FTarget = TConnTarget{FServer, host, database, user};
  FConn = OpenConnection();
  // A password when the server wants one and the password file has none;
  // asked again while the server refuses it, as a login does.
  auto refused = [](PGconn* c) { return PQconnectionUsedPassword(c) && ConnFailure(c).State == "28P01"; };
  int tries = 0;
  bool cancelled = false;
  if (PQstatus(FConn) != CONNECTION_OK && PQconnectionNeedsPassword(FConn) && PasswordPrompt()) {
    FConnKeys.emplace_back("password");
    FConnValues.emplace_back();
    for (; tries < kPasswordTries; ++tries) {
      QString password;
      const bool given = PasswordPrompt()(FServer, user, password, tries > 0);
      FConnValues.back() = password.toUtf8();
      password.fill(QChar(0));
      if (!given) {
        cancelled = true;
        break;
      }
      PQfinish(FConn);
      FConn = nullptr;
      FConn = OpenConnection();
      if (PQstatus(FConn) == CONNECTION_OK || !refused(FConn)) break;
    }
  }
  if (PQstatus(FConn) != CONNECTION_OK) {
    const TConnFailure failure = ConnFailure(FConn);
    PQfinish(FConn);
    FConn = nullptr;
    for (QByteArray& v : FConnValues) v.fill('\0');
    // The user's own choice: libpq's words for it (no password supplied) say nothing to him.
    if (cancelled)
      throw EDBEngineError(DbiErr::ConnectCancelled,
                           QStringLiteral("Η σύνδεση με τον διακομιστή %1 ακυρώθηκε.").arg(FServer));
    int code = DbiErr::General;
    const QString message = ConnFailureMessage(
        failure, FTarget, QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή %1.").arg(FServer), &code);
    // A refused password is the whole story, as the prompt's last refusal tells it.
    if (code == DbiErr::InvalidPassword)
      throw EDBEngineError(code, QStringLiteral("Ο διακομιστής %1 δεν δέχτηκε τον κωδικό πρόσβασης του χρήστη %2.")
                                     .arg(FServer, user));
    throw EDBEngineError(code, message);
  }
  FPrefix = QStringLiteral("pg://%1/").arg(FServer);
}

PGconn* TPgDriver::OpenConnection() {
  std::vector<const char*> keys, values;
  for (size_t i = 0; i < FConnKeys.size(); ++i) {
    keys.push_back(FConnKeys[i].constData());
    values.push_back(FConnValues[i].constData());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = nullptr;
  {
    const TLibpqWordsInEnglish english;
    conn = PQconnectStartParams(keys.data(), values.data(), 0);
    // With its SQLSTATE, while it is made (see ConnFailure).
    if (conn) PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  }
  if (!conn) throw EDBEngineError(DbiErr::General, QStringLiteral("Δεν έγινε σύνδεση με τον διακομιστή %1.").arg(FServer));
  // Made step by step, so that the windows paint while the server is waited for.
  const QDeadlineTimer deadline(FTimeoutMs);
  PostgresPollingStatusType step = PGRES_POLLING_WRITING;
  while (PQstatus(conn) != CONNECTION_BAD && step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED) {
    if (PQsocket(conn) < 0 || !WaitForSocket(PQsocket(conn), step == PGRES_POLLING_WRITING, deadline)) {
      if (PQsocket(conn) < 0) break;
      PQfinish(conn);
      throw EDBEngineError(DbiErr::ServerNoAnswer,
                           QStringLiteral("Ο διακομιστής %1 δεν απαντά: δεν έγινε σύνδεση μέσα σε %2 δευτερόλεπτα.")
                               .arg(FServer)
                               .arg(FTimeoutMs / 1000));
    }
    const TLibpqWordsInEnglish english;
    step = PQconnectPoll(conn);
  }
  if (PQstatus(conn) == CONNECTION_OK) PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
  return conn;
}

void TPgDriver::SetUpConnection() {
  // The server's notices (a table that is not there to drop ...) are no errors.
  PQsetNoticeProcessor(FConn, [](void*, const char*) {}, nullptr);
  // Statements are sent and waited for without blocking the program.
  PQsetnonblocking(FConn, 1);
  Run(QStringLiteral("SET search_path TO %1").arg(QuoteIdent(FSchema)));
  if (FWriteWaitMs >= 0) SetWriteWait(FWriteWaitMs);
}

void TPgDriver::Reconnect() {
  if (FConn) PQfinish(FConn);
  FConn = nullptr;
  // Nothing prepared on the old connection exists on the new one.
  FPrepared.clear();
  FStatements.clear();
  PGconn* conn = nullptr;
  try {
    FConnecting = true;
    struct TDone {
      bool& Flag;
      ~TDone() { Flag = false; }
    } done{FConnecting};
    conn = OpenConnection();
  } catch (const EDBEngineError& e) {
    throw EDBEngineError(DbiErr::ConnectionLost,
                         WithServerText(QStringLiteral("Η σύνδεση με τον διακομιστή %1 χάθηκε και δεν έγινε ξανά. "
                                                       "Δοκιμάστε ξανά σε λίγο.")
                                            .arg(FServer),
                                        e.Message()));
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    const TConnFailure failure = ConnFailure(conn);
    PQfinish(conn);
    int code = DbiErr::General;
    throw EDBEngineError(DbiErr::ConnectionLost,
                         ConnFailureMessage(failure, FTarget,
                                            QStringLiteral("Η σύνδεση με τον διακομιστή %1 χάθηκε και ο διακομιστής "
                                                           "δεν είναι ακόμα διαθέσιμος. Δοκιμάστε ξανά σε λίγο.")
                                                .arg(FServer),
                                            &code));
  }
  FConn = conn;
  // What is read from here on is read after the locks lapsed.
  ++FEpoch;
  try {
    SetUpConnection();
    FLocks.Restart();
  } catch (...) {
    PQfinish(FConn);
    FConn = nullptr;
    throw;
  }
}

void TPgDriver::EnsureConnected() {
  // One statement at a time on the one connection: a statement begun while
  // another waits for its answer, or while the connection is made again
  // (by painting, or a queued call, during that wait), is refused, and the
  // waiting one goes on as it was; never a second connection.
  if (FAnswer || FConnecting) throw EDBEngineError(DbiErr::ServerBusy, dbtext::WaitingForServer());
  if (FTxnLost) RaiseLost(true);
  if (!CheckAlive()) {
    if (FTxnLost) RaiseLost(true);
    Reconnect();
  }
}

bool TPgDriver::CheckAlive() {
  if (!Alive()) return false;
  // A server that ended the session while it was idle (restarted, or the
  // session ended by its administrator) has said so on the socket.
  // Its last words come first, then the end of the connection.
  const bool inTransaction = PQtransactionStatus(FConn) != PQTRANS_IDLE;
  for (int read = 0; read < 16; ++read) {
    pollfd p{PQsocket(FConn), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return true;
    if (PQconsumeInput(FConn) == 0 || PQstatus(FConn) != CONNECTION_OK) {
      // Whatever was begun on it is gone with it.
      Drop(inTransaction);
      return false;
    }
  }
  return true;
}

TPgResult TPgDriver::Exchange(const std::function<int()>& send) {
  EnsureConnected();
  TAnswer answer;
  answer.InTransaction = PQtransactionStatus(FConn) != PQTRANS_IDLE;
  answer.Deadline = QDeadlineTimer(FTimeoutMs);
  TPgResult first;
  answer.Take = [this, &first, &answer](PGresult* r) {
    if (r) {
      if (!first) first.reset(r);
      else PQclear(r);
      return false;
    }
    if (PQstatus(FConn) != CONNECTION_OK) RaiseLost(answer.InTransaction);
    return true;
  };
  if (send() != 1) RaiseLost(answer.InTransaction);
  Collect(answer);
  AfterAnswer();
  return first;
}

void TPgDriver::AfterAnswer() {
  if (FAfterAnswer) return;  // for the statements of the unlocks themselves
  {
    FAfterAnswer = true;
    struct TDone {
      bool& Flag;
      ~TDone() { Flag = false; }
    } done{FAfterAnswer};
    FLocks.SendDeferred();
  }
  tvdb::CheckWaitOwners();
}

void TPgDriver::Collect(TAnswer& answer) {
  FAnswer = &answer;
  struct TRelease {
    TAnswer*& Current;
    TAnswer* Mine;
    ~TRelease() {
      if (Current == Mine) Current = nullptr;
    }
  } release{FAnswer, &answer};
  while (!answer.Done) {
    AwaitAnswer(answer);
    if (answer.Done) break;
    if (answer.Take(PQgetResult(FConn))) answer.Done = true;
  }
}

void TPgDriver::AwaitAnswer(TAnswer& answer) {
  for (;;) {
    const int pending = PQflush(FConn);
    if (pending < 0 || PQconsumeInput(FConn) == 0) RaiseLost(answer.InTransaction);
    if (pending == 0 && !PQisBusy(FConn)) return;
    if (!WaitForSocket(PQsocket(FConn), pending == 1, answer.Deadline)) RaiseNoAnswer(answer.InTransaction);
  }
}

void TPgDriver::Drop(bool inTransaction) {
  if (FConn) PQfinish(FConn);
  FConn = nullptr;
  if (inTransaction) FTxnLost = true;
}

void TPgDriver::RaiseNoAnswer(bool inTransaction) {
  // The cancel request waits for the server's word in libpq; a server that
  // does not answer must not hold the program, so it is sent aside.
  if (PGcancel* cancel = PQgetCancel(FConn)) {
    std::thread([cancel] {
      char error[256];
      PQcancel(cancel, error, sizeof error);
      PQfreeCancel(cancel);
    }).detach();
  }
  Drop(inTransaction);
  throw EDBEngineError(DbiErr::ServerNoAnswer,
                       QStringLiteral("Ο διακομιστής %1 δεν απαντά: η εργασία διακόπηκε μετά από %2 δευτερόλεπτα "
                                      "χωρίς απάντηση. Δοκιμάστε ξανά σε λίγο.")
                           .arg(FServer)
                           .arg(FTimeoutMs / 1000));
}

void TPgDriver::RaiseLost(bool inTransaction) {
  const QString detail = FConn ? ServerText(PQerrorMessage(FConn)) : QString();
  if (FConn) Drop(inTransaction);
  if (inTransaction)
    throw EDBEngineError(DbiErr::ConnectionLost,
                         WithServerText(QStringLiteral("Η σύνδεση με τον διακομιστή %1 χάθηκε στη μέση της εργασίας: "
                                                       "τίποτα από αυτήν δεν καταχωρήθηκε.")
                                            .arg(FServer),
                                        detail));
  throw EDBEngineError(DbiErr::ConnectionLost,
                       WithServerText(QStringLiteral("Η σύνδεση με τον διακομιστή %1 χάθηκε. Η επόμενη εργασία θα "
                                                     "συνδεθεί ξανά.")
                                          .arg(FServer),
                                      detail));
}

void TPgDriver::EnsureServerObjects() {
  // Made once per schema by whoever meets them missing; two programs
  // starting together may race, and the loser finds them made.
  const QString schema = QuoteIdent(FSchema);
  auto ensure = [&](const QString& check, const std::function<void()>& make) {
    if (PQntuples(Run(check, {FSchema}).get()) > 0) return;
    try {
      make();
    } catch (const EDBEngineError&) {
      if (PQntuples(Run(check, {FSchema}).get()) == 0) throw;
    }
  };
  auto function = [&](const char* name) {
    return QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                          "WHERE n.nspname = $1 AND p.proname = '%1'").arg(QLatin1String(name));
  };
  // Letter case per code point, as the embedded store changes it: the C
  // locale's Unicode tables, or ICU's root where the server lacks that locale.
  ensure(QStringLiteral("SELECT 1 FROM pg_collation c JOIN pg_namespace n ON n.oid = c.collnamespace "
                        "WHERE n.nspname = $1 AND c.collname = 'tvupper'"),
         [&] {
           try {
             Run(QStringLiteral("CREATE COLLATION %1.tvupper (provider = libc, locale = 'C.UTF-8')").arg(schema));
           } catch (const EDBEngineError&) {
             Run(QStringLiteral("CREATE COLLATION %1.tvupper (provider = icu, locale = 'und')").arg(schema));
           }
         });
  // The case-insensitive comparison of the embedded store (collation.h):
  // the text without accents and other combining marks, in capitals,
  // compared by code point. Indexes are made on it, so it is immutable.
  ensure(function("tvfold"), [&] {
    Run(QStringLiteral("CREATE FUNCTION %1.tvfold(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                       "RETURN upper(regexp_replace(normalize(t, NFD), "
                       "'[\\u0300-\\u036F\\u0483-\\u0489\\u1AB0-\\u1AFF\\u1DC0-\\u1DFF\\u20D0-\\u20FF\\uFE20-\\uFE2F]', "
                       "'', 'g') COLLATE %1.tvupper)")
            .arg(schema));
  });
  ensure(function("tvupper"), [&] {
    Run(QStringLiteral("CREATE FUNCTION %1.tvupper(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                       "RETURN upper(t COLLATE %1.tvupper)")
            .arg(schema));
  });
  ensure(function("tvlower"), [&] {
    Run(QStringLiteral("CREATE FUNCTION %1.tvlower(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                       "RETURN lower(t COLLATE %1.tvupper)")
            .arg(schema));
  });
  ensure(QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                        "WHERE n.nspname = $1 AND c.relname = 'tv_sessions'"),
         [&] { Run(QStringLiteral("CREATE TABLE %1.tv_sessions (pid integer PRIMARY KEY, username text, host text)").arg(schema)); });
}

TPgResult TPgDriver::Run(const QByteArray& sql, const QVariantList& params, const QString& path) {
  std::vector<TParamValue> encoded;
  for (const QVariant& v : params) encoded.push_back(EncodeParam(v));
  std::vector<const char*> values(encoded.size());
  std::vector<int> lengths(encoded.size()), formats(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    values[i] = encoded[i].Null ? nullptr : encoded[i].Data.constData();
    lengths[i] = int(encoded[i].Data.size());
    formats[i] = encoded[i].Binary ? 1 : 0;
  }
  TPgResult r = Exchange([&] {
    return PQsendQueryParams(FConn, sql.constData(), int(values.size()), nullptr, values.data(), lengths.data(),
                             formats.data(), 0);
  });
  const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) RaisePg(FConn, r.get(), path);
  return r;
}

TPgResult TPgDriver::Execute(const QByteArray& prepared, const QByteArray& sql, int count, const Oid* types,
                             const char* const* values, const int* lengths, const int* formats, const QString& path,
                             bool guarded) {
  EnsureConnected();
  // A statement kept prepared on a connection that was made again since is
  // prepared anew on this one.
  QByteArray name = prepared;
  if (!name.isEmpty() && FPrepared.value(sql) != name) name = PreparedName(sql, count, path);
  auto send = [&]() {
    return name.isEmpty() ? PQsendQueryParams(FConn, sql.constData(), count, types, values, lengths, formats, 0)
                          : PQsendQueryPrepared(FConn, name.constData(), count, values, lengths, formats, 0);
  };
  auto failed = [](const PGresult* r) {
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK;
  };
  if (!InTransaction() || !guarded) {
    TPgResult r = Exchange(send);
    if (failed(r.get())) RaisePg(FConn, r.get(), path);
    return r;
  }
  // The savepoint's two statements are prepared once, as the server parses
  // nothing again for them.
  const QByteArray savepoint = PreparedName(QByteArrayLiteral("SAVEPOINT tv_write"), 0, path);
  const QByteArray release = PreparedName(QByteArrayLiteral("RELEASE SAVEPOINT tv_write"), 0, path);
  EnsureConnected();
  if (PQenterPipelineMode(FConn) != 1) RaisePg(FConn, nullptr, path);
  auto sendPrepared = [&](const QByteArray& name) {
    return PQsendQueryPrepared(FConn, name.constData(), 0, nullptr, nullptr, nullptr, 0);
  };
  bool sent = sendPrepared(savepoint) == 1 && send() == 1 && sendPrepared(release) == 1;
  sent = sent && PQpipelineSync(FConn) == 1;
  if (!sent) RaiseLost(true);
  // Each step's results end with a null; the sync's result ends the round,
  // and with it the pipeline, before any other statement is sent.
  TPgResult results[3];
  int step = 0, after = 0;
  TAnswer answer;
  answer.InTransaction = true;
  answer.Deadline = QDeadlineTimer(FTimeoutMs);
  answer.Take = [&](PGresult* r) {
    if (step < 3) {
      if (!r) ++step;
      else if (!results[step]) results[step].reset(r);
      else PQclear(r);
      return false;
    }
    if (!r && PQstatus(FConn) != CONNECTION_OK) RaiseLost(true);
    const bool sync = r && PQresultStatus(r) == PGRES_PIPELINE_SYNC;
    PQclear(r);
    if (!sync && ++after < 8) return false;
    PQexitPipelineMode(FConn);
    return true;
  };
  Collect(answer);
  if (failed(results[1].get()) && !failed(results[0].get())) {
    try {
      Run(QByteArrayLiteral("ROLLBACK TO SAVEPOINT tv_write"));
    } catch (const Exception&) {
    }
  }
  AfterAnswer();
  if (failed(results[0].get())) RaisePg(FConn, results[0].get(), path);
  if (failed(results[1].get())) RaisePg(FConn, results[1].get(), path);
  if (failed(results[2].get())) RaisePg(FConn, results[2].get(), path);
  return std::move(results[1]);
}

void TPgDriver::Commit() {
  if (FTxnLost) {
    FTxnLost = false;
    RaiseLost(true);
  }
  // The server ends a transaction that met an error with a rollback, and
  // says so only in the answer's tag: that is a failed commit.
  TPgResult r = Run(QByteArrayLiteral("COMMIT"));
  if (qstrcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
    throw EDBEngineError(DbiErr::General,
                         dbtext::TransactionFailed());
}

void TPgDriver::Rollback() {
  // A transaction the lost connection cut off went with it.
  if (FTxnLost) {
    FTxnLost = false;
    return;
  }
  if (Alive()) Run(QByteArrayLiteral("ROLLBACK"));
}

void TPgDriver::SetWriteWait(int ms) {
  FWriteWaitMs = ms;
  Run(QStringLiteral("SET lock_timeout = %1").arg(std::max(ms, kBusyTimeoutMs)));
}

QByteArray TPgDriver::PreparedName(const QByteArray& sql, int params, const QString& path) {
  auto it = FPrepared.constFind(sql);
  if (it != FPrepared.constEnd()) return *it;
  // Never a name used before on this connection: a statement let go of while
  // the server could not hear it keeps its name there.
  const QByteArray name = "tv" + QByteArray::number(++FPreparedCount);
  TPgResult r = Exchange([&] { return PQsendPrepare(FConn, name.constData(), sql.constData(), params, nullptr); });
  if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) RaisePg(FConn, r.get(), path);
  FPrepared.insert(sql, name);
  return name;
}

std::unique_ptr<TDriverStatement> TPgDriver::Prepare(const QString& path, const QString& sql) {
  // A dataset prepares the same few texts for every record it reads or
  // writes: each is translated and prepared on the server once.
  auto it = FStatements.constFind(sql);
  if (it == FStatements.constEnd()) {
    TTranslated t = Translate(sql, FSchema);
    // A dataset's insert of one record (it ends as InsertReturning makes it).
    const QByteArray returning = kInsertReturning.toUtf8();
    if (t.Sql.startsWith("INSERT INTO ") && t.Sql.endsWith(returning) &&
        (t.Sql.contains(" VALUES (") || t.Sql.contains(" DEFAULT VALUES ")) && !t.Sql.contains(" ON CONFLICT ")) {
      t.Sql.insert(t.Sql.size() - returning.size(), " ON CONFLICT DO NOTHING");
      t.KeyCheckedInsert = true;
    }
    QByteArray name = PreparedName(t.Sql, int(t.ParamNames.size()), path);
    it = FStatements.insert(sql, std::pair{std::move(t), std::move(name)});
  }
  return std::make_unique<TPgStatement>(*this, it->first, it->second, path);
}

std::unique_ptr<TDriverStatement> TPgDriver::PrepareQuery(const QString& sql) {
  return std::make_unique<TPgStatement>(*this, Translate(sql, FSchema), QByteArray(), QString());
}

// Command 1 gives the next number of a table (-1 when it has no counter),
// command 0 makes its counter; the row lock of the UPDATE serializes the
// programs numbering one table. The counter's key is the table's name
// without extension, as FAUTOINC keeps it on the embedded store, so that
// "FDrQuSuAna.DB" and "FDrQuSuAna" draw from one counter.
bool TPgDriver::PrepareNumbering() {
  if (FNumbering) return true;
  const QString schema = QuoteIdent(FSchema);
  TPgResult r = Run(QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                   "WHERE n.nspname = $1 AND p.proname = 'spautoinc'"),
                    {FSchema});
  if (PQntuples(r.get()) == 0) {
    try {
      Run(QStringLiteral(
              "CREATE FUNCTION %1.spautoinc(p_table text, p_command integer) RETURNS integer "
              "LANGUAGE plpgsql SET search_path = %1 AS $f$\n"
              "DECLARE v integer;\n"
              "BEGIN\n"
              "  p_table := split_part(upper(p_table), '.', 1);\n"
              "  IF p_command = 0 THEN\n"
              "    INSERT INTO fautoinc (tablename, autoinc) VALUES (p_table, 0) ON CONFLICT DO NOTHING;\n"
              "    RETURN 0;\n"
              "  END IF;\n"
              "  UPDATE fautoinc SET autoinc = greatest(coalesce(autoinc, 0) + 1, 1) WHERE tablename = p_table\n"
              "    RETURNING autoinc INTO v;\n"
              "  RETURN coalesce(v, -1);\n"
              "END $f$")
              .arg(schema));
    } catch (const EDBEngineError&) {
      // Another program made it meanwhile.
      if (PQntuples(Run(QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                       "WHERE n.nspname = $1 AND p.proname = 'spautoinc'"),
                        {FSchema}).get()) == 0)
        throw;
    }
  }
  FNumbering = true;
  return true;
}

// ---- tables ----

QString TPgDriver::TablePath(const QString& tableName) {
  QString name = TableFileName(tableName);
  // The file name the table was made with, when it exists.
  TPgResult r = Run(QStringLiteral("SELECT obj_description(c.oid, 'pg_class') FROM pg_class c JOIN pg_namespace n "
                                   "ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind = 'r'"),
                    {FSchema, QFileInfo(name).completeBaseName().toLower()});
  if (PQntuples(r.get()) > 0 && !PQgetisnull(r.get(), 0, 0)) {
    const QString stored = QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
    if (stored.compare(name, Qt::CaseInsensitive) == 0) name = stored;
  }
  return FPrefix + name;
}

// Not kept: another program may drop the table, or make it anew.
Oid TPgDriver::TableOid(const QString& path) {
  TPgResult r = Run(QStringLiteral("SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind = 'r'"),
                    {FSchema, RelName(path)});
  if (PQntuples(r.get()) == 0) return 0;
  return Oid(QByteArray(PQgetvalue(r.get(), 0, 0)).toULongLong());
}

void TPgDriver::Forget(const QString& path) {
  Q_UNUSED(path);
  FColumns.clear();
  // Kept statements may name the table's old shape.
  if (!FPrepared.isEmpty() && Alive()) {
    try {
      Run(QByteArrayLiteral("DEALLOCATE ALL"));
    } catch (const Exception&) {
      // A connection made again has none of them.
    }
  }
  FPrepared.clear();
  FStatements.clear();
}

void TPgDriver::GetTableNames(QStringList& names, bool withExtensions) {
  names.clear();
  TPgResult r = Run(QStringLiteral("SELECT obj_description(c.oid, 'pg_class') AS f FROM pg_class c JOIN pg_namespace n "
                                   "ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relkind = 'r' ORDER BY lower(obj_description(c.oid, 'pg_class'))"),
                    {FSchema});
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    if (PQgetisnull(r.get(), i, 0)) continue;  // not a data file of the system
    const QString file = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
    names << (withExtensions ? file : QFileInfo(file).completeBaseName());
  }
}

bool TPgDriver::ColumnInfo(Oid table, int column, QString& name, TFieldType& type, int& size) {
  auto it = FColumns.find(table);
  if (it == FColumns.end()) {
    QHash<int, TColumn> columns;
    TPgResult r = Run(QStringLiteral("SELECT attnum, col_description(attrelid, attnum) FROM pg_attribute "
                                     "WHERE attrelid = $1::oid AND attnum > 0 AND NOT attisdropped"),
                      {qint64(table)});
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      const QStringList parts = QString::fromUtf8(PQgetvalue(r.get(), i, 1)).split(u'\t');
      TColumn c;
      if (parts.size() != 2 || !ParseDeclaredType(parts[1], c.Type, c.Size)) continue;
      c.Name = parts[0];
      columns.insert(QByteArray(PQgetvalue(r.get(), i, 0)).toInt(), c);
    }
    it = FColumns.insert(table, columns);
  }
  auto c = it->constFind(column);
  if (c == it->constEnd()) return false;
  name = c->Name;
  type = c->Type;
  size = c->Size;
  return true;
}

// ---- definitions and schema ----

QString TPgDriver::IndexComment(const QString& name, const QString& fields, TIndexOptions options) {
  return QStringLiteral("%1\t%2\t%3").arg(name, fields).arg(int(options));
}

TTableShape TPgDriver::ReadDefinitions(const QString& path, TFieldDefs& fields, TIndexDefs& indexes) {
  const Oid oid = TableOid(path);
  if (!oid) throw EDBEngineError(DbiErr::NoSuchTable, dbtext::OnTable(dbtext::TableMissing(), path));
  FColumns.remove(oid);
  fields.Clear();
  TPgResult r = Run(QStringLiteral("SELECT attname, col_description(attrelid, attnum), attnotnull FROM pg_attribute "
                                   "WHERE attrelid = $1::oid AND attnum > 0 AND NOT attisdropped ORDER BY attnum"),
                    {qint64(oid)}, path);
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    const QString column = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
    if (column == kRowId) continue;
    const QStringList parts = QString::fromUtf8(PQgetvalue(r.get(), i, 1)).split(u'\t');
    TFieldType type = ftMemo;
    int size = 0;
    QString name = column;
    if (parts.size() == 2 && ParseDeclaredType(parts[1], type, size)) name = parts[0];
    fields.Add(name, type, size, *PQgetvalue(r.get(), i, 2) == 't');
  }
  indexes.Clear();
  TPgResult ix = Run(QStringLiteral("SELECT obj_description(indexrelid, 'pg_class') FROM pg_index "
                                    "WHERE indrelid = $1::oid ORDER BY indexrelid"),
                     {qint64(oid)}, path);
  QList<TIndexDef> defs;
  for (int i = 0; i < PQntuples(ix.get()); ++i) {
    const QStringList parts = QString::fromUtf8(PQgetvalue(ix.get(), i, 0)).split(u'\t');
    if (parts.size() != 3) continue;  // the row id's own index, or one the system did not make
    TIndexDef d;
    d.Name = parts[0];
    d.Fields = parts[1];
    d.Options = TIndexOptions(parts[2].toInt());
    if (d.Options & ixPrimary) defs.prepend(d);
    else defs.append(d);
  }
  for (const TIndexDef& d : defs) indexes.Add(d.Name, d.Fields, d.Options);
  return {RelName(path), kRowId, kRowVersion};
}

void TPgDriver::CreateIndex(const QString& rel, const TFieldDefs& fields, const QString& name, const QString& fieldNames,
                            TIndexOptions options) {
  const bool primary = (options & ixPrimary) || name.isEmpty() || name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
  if (primary) options |= ixPrimary | ixUnique;
  QStringList cols;
  for (const QString& f : SplitFieldNames(fieldNames)) {
    const int at = fields.IndexOf(f);
    if (at < 0) throw EDBEngineError(DbiErr::InvalidParam, dbtext::FieldNotFound());
    // In the order the statements ask for: folded text when case does not
    // count, nulls before every value.
    const bool folded = (options & ixCaseInsensitive) && IsTextType(fields.Items(at).DataType);
    cols << (folded ? QStringLiteral("(tvfold(%1))").arg(Ident(f)) : Ident(f)) +
                ((options & ixDescending) ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
  }
  if (cols.isEmpty()) throw EDBEngineError(DbiErr::InvalidParam, dbtext::NoIndexFields());
  const QString index = rel + QStringLiteral("__") + (primary ? QStringLiteral("primary") : name.toLower());
  Run(QStringLiteral("CREATE %1INDEX %2 ON %3.%4 (%5)")
          .arg((options & ixUnique) ? QStringLiteral("UNIQUE ") : QString(), QuoteIdent(index), QuoteIdent(FSchema),
               QuoteIdent(rel), cols.join(QStringLiteral(", "))));
  Run(QStringLiteral("COMMENT ON INDEX %1.%2 IS %3")
          .arg(QuoteIdent(FSchema), QuoteIdent(index), Literal(IndexComment(primary ? QString() : name, fieldNames, options))));
}

void TPgDriver::CreateTable(const QString& path, const TFieldDefs& fields, const TIndexDefs& indexes) {
  const QString rel = RelName(path);
  const QString table = QuoteIdent(FSchema) + u'.' + QuoteIdent(rel);
  QStringList cols{QStringLiteral("tv_rowid bigint GENERATED BY DEFAULT AS IDENTITY CONSTRAINT %1 PRIMARY KEY")
                       .arg(QuoteIdent(rel + QStringLiteral("__tvrowid")))};
  for (const TFieldDef& d : fields.List())
    cols << Ident(d.Name) + u' ' + ServerType(d.DataType) + (d.Required ? QStringLiteral(" NOT NULL") : QString());
  try {
    TDriverTransaction txn(*this);
    Run(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, cols.join(QStringLiteral(", "))), {}, path);
    Run(QStringLiteral("COMMENT ON TABLE %1 IS %2").arg(table, Literal(QFileInfo(path).fileName())));
    for (const TFieldDef& d : fields.List())
      Run(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
              .arg(table, Ident(d.Name), Literal(d.Name + u'\t' + DeclaredType(d.DataType, d.Size))));
    for (const TIndexDef& ix : indexes.List()) CreateIndex(rel, fields, ix.Name, ix.Fields, ix.Options);
    txn.Commit();
  } catch (const EDBEngineError& e) {
    // Another program that made the table at the same moment makes the
    // server report a key of its catalogue: the table exists.
    if (e.ErrorCode() != DbiErr::TableExists && !InTransaction() && TableOid(path) != 0)
      throw EDBEngineError(DbiErr::TableExists, dbtext::OnTable(dbtext::TableExists(), path));
    throw;
  }
  Forget(path);
}

void TPgDriver::DeleteTable(const QString& path) {
  Run(QStringLiteral("DROP TABLE %1.%2").arg(QuoteIdent(FSchema), QuoteIdent(RelName(path))), {}, path);
  Forget(path);
}

void TPgDriver::RenameTable(const QString& path, const QString& target) {
  const QString from = RelName(path), to = RelName(target);
  if (from != to && TableOid(target))
    throw EDBEngineError(DbiErr::TableExists, dbtext::OnTable(dbtext::TableExists(), target));
  const Oid oid = TableOid(path);
  TDriverTransaction txn(*this);
  if (from != to) {
    Run(QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3").arg(QuoteIdent(FSchema), QuoteIdent(from), QuoteIdent(to)), {}, path);
    // The indexes carry the table's name, so that a new table of the old name can have its own.
    TPgResult r = Run(QStringLiteral("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                     "WHERE i.indrelid = $1::oid"),
                      {qint64(oid)});
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      const QString index = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
      if (!index.startsWith(from + QStringLiteral("__"))) continue;
      Run(QStringLiteral("ALTER INDEX %1.%2 RENAME TO %3")
              .arg(QuoteIdent(FSchema), QuoteIdent(index), QuoteIdent(to + index.mid(from.size()))));
    }
  }
  Run(QStringLiteral("COMMENT ON TABLE %1.%2 IS %3").arg(QuoteIdent(FSchema), QuoteIdent(to), Literal(QFileInfo(target).fileName())));
  txn.Commit();
  Forget(path);
  Forget(target);
}

void TPgDriver::AddColumn(const QString& path, const TTableShape& shape, const QString& name, TFieldType type, int size) {
  const QString table = QuoteIdent(FSchema) + u'.' + QuoteIdent(shape.Inner);
  TDriverTransaction txn(*this);
  Run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, Ident(name), ServerType(type)), {}, path);
  Run(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3").arg(table, Ident(name), Literal(name + u'\t' + DeclaredType(type, size))));
  txn.Commit();
  Forget(path);
}

void TPgDriver::AddIndex(const QString& path, const TTableShape& shape, const QString& name, const QString& fields,
                         TIndexOptions options) {
  TFieldDefs defs(nullptr);
  TIndexDefs indexes(nullptr);
  ReadDefinitions(path, defs, indexes);
  TDriverTransaction txn(*this);
  CreateIndex(shape.Inner, defs, name, fields, options);
  txn.Commit();
}

void TPgDriver::DeleteIndex(const QString& path, const TTableShape& shape, const QString& name) {
  const QString index = shape.Inner + QStringLiteral("__") + (name.isEmpty() ? QStringLiteral("primary") : name.toLower());
  Run(QStringLiteral("DROP INDEX %1.%2").arg(QuoteIdent(FSchema), QuoteIdent(index)), {}, path);
  Forget(path);
}

void TPgDriver::Pack(const QString& path, const TTableShape& shape) {
  const QString table = QuoteIdent(FSchema) + u'.' + QuoteIdent(shape.Inner);
  // VACUUM runs outside transactions only; inside one the statistics are renewed.
  Run(InTransaction() ? QStringLiteral("ANALYZE %1").arg(table) : QStringLiteral("VACUUM (ANALYZE) %1").arg(table), {}, path);
}

void TPgDriver::RegenerateIndexes(const QString& path, const TTableShape& shape) {
  Run(QStringLiteral("REINDEX TABLE %1.%2").arg(QuoteIdent(FSchema), QuoteIdent(shape.Inner)), {}, path);
}

// ---- locks ----

// Advisory lock keys: a table's use is the one-key lock of its oid
// (objsubid 1 in pg_locks), a record's the two-key lock of the table's oid
// and the record's id (objsubid 2).
qint32 Key32(qint64 v) { return qint32(quint32(quint64(v))); }

// A release that meets a connection that is gone: the lock went with it.
void IfConnected(const std::function<void()>& release) {
  try {
    release();
  } catch (const EDBEngineError& e) {
    if (e.ErrorCode() != DbiErr::ConnectionLost && e.ErrorCode() != DbiErr::ServerNoAnswer) throw;
  }
}

void TPgLocks::Start(const QString& userName) {
  FUserName = userName;
  // The rows of programs that died or lost their connection.
  try {
    FDriver.Run(QStringLiteral("DELETE FROM tv_sessions s WHERE NOT EXISTS "
                               "(SELECT 1 FROM pg_stat_activity a WHERE a.pid = s.pid)"));
  } catch (const EDBEngineError& e) {
    // A user without the right to delete leaves them to the next one.
    if (e.ErrorCode() != DbiErr::InsufficientRights) throw;
  }
  TPgResult self = FDriver.Run(QStringLiteral("SELECT pg_backend_pid(), backend_start::text FROM pg_stat_activity "
                                              "WHERE pid = pg_backend_pid()"));
  FSessionId = QStringLiteral("pg:") + QString::number(PQbackendPID(FDriver.Conn()));
  FStarted = PQntuples(self.get()) > 0 ? QString::fromUtf8(PQgetvalue(self.get(), 0, 1)) : QString();
  FDriver.Run(QStringLiteral("INSERT INTO tv_sessions (pid, username, host) VALUES (pg_backend_pid(), $1, $2) "
                             "ON CONFLICT (pid) DO UPDATE SET username = excluded.username, host = excluded.host"),
              {userName, QHostInfo::localHostName()});
}

void TPgLocks::Restart() {
  const qint64 formerPid = FSessionId.mid(3).toLongLong();
  const QString formerStart = FStarted;
  // Within the bound of one wait: a former session that cannot be ended
  // (its server process hangs) keeps its locks no longer than that.
  const QDeadlineTimer deadline(FDriver.TimeoutMs());
  Start(FUserName);
  // The former session may still run on the server, holding this session's
  // locks, when the server did not notice the network cut: it is ended (its
  // start time tells it from a later session that got the same number).
  try {
    FDriver.Run(QStringLiteral("SELECT pg_terminate_backend(pid, $3::bigint) FROM pg_stat_activity "
                               "WHERE pid = $1::int AND backend_start::text = $2"),
                {formerPid, formerStart, qint64(FDriver.TimeoutMs() / 2)});
  } catch (const EDBEngineError& e) {
    // Without the right to end it, its locks come back when the server ends it.
    if (e.ErrorCode() == DbiErr::ConnectionLost || e.ErrorCode() == DbiErr::ServerNoAnswer) throw;
  }
  // A lock that does not come back is kept as lost: its cursor's writes are refused.
  // Over the locks as they stand now: a release during one of the waits
  // below takes its lock out of the lists.
  for (const TRecordKey& key : FRecords.keys()) {
    const auto it = FRecords.constFind(key);
    if (it == FRecords.constEnd()) continue;
    const THeld held = *it;
    TLockHolder holder;
    if (TakeBack(RecordLock(), {Key32(held.Table), Key32(key.Id)}, RecordHolder(),
                 {qint64(held.Table), qint64(quint32(Key32(key.Id)))}, formerPid, deadline, &holder))
      continue;
    if (FRecords.remove(key)) FLostRecords.insert(key, TLost{held.Cursor, holder, held.Table});
  }
  for (const qint64 cursor : FUses.keys()) {
    const auto it = FUses.constFind(cursor);
    if (it == FUses.constEnd()) continue;
    const TUse use = *it;
    TLockHolder holder;
    if (TakeBack(UseLock(use.Exclusive), {qint64(use.Table)}, UseHolder(), {qint64(use.Table)}, formerPid, deadline,
                 &holder))
      continue;
    if (FUses.remove(cursor)) FLostUses.insert(cursor, TLostUse{use, holder});
  }
}

bool TPgLocks::TakeBack(const QString& lock, const QVariantList& params, const QString& holderQuery,
                        const QVariantList& holderParams, qint64 formerPid, QDeadlineTimer deadline,
                        TLockHolder* holder) {
  for (;;) {
    TPgResult r = FDriver.Run(QStringLiteral("SELECT %1").arg(lock), params);
    if (*PQgetvalue(r.get(), 0, 0) == 't') return true;
    TLockHolder found;
    const qint64 pid = HolderOf(holderQuery, holderParams, &found);
    if (pid != formerPid) {
      // Another program's session has it now (none: it has just let go).
      if (pid == 0) {
        if (deadline.hasExpired()) return false;
        continue;
      }
      *holder = found;
      return false;
    }
    // The former session still holds it: it goes within the bound, or not at all.
    if (deadline.remainingTime() < 250) {
      *holder = found;
      holder->FormerSession = true;
      return false;
    }
    FDriver.Run(QByteArrayLiteral("SELECT pg_sleep(0.2)"));
  }
}

bool TPgLocks::LockLost(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) {
  FDriver.MakeSureConnected();
  // A lock the former session held when the bound ran out is tried again:
  // the server may have ended that session since.
  if (recordId > 0) {
    const TRecordKey key{file, recordId};
    auto it = FLostRecords.find(key);
    if (it != FLostRecords.end() && it->Cursor == cursor) {
      TLockHolder now = it->Holder;
      if (!now.FormerSession || !TakeBackFromFormer(&key, cursor, now)) {
        if (holder) *holder = now;
        return true;
      }
    }
  }
  auto use = FLostUses.find(cursor);
  if (use == FLostUses.end()) return false;
  TLockHolder now = use->Holder;
  if (now.FormerSession && TakeBackFromFormer(nullptr, cursor, now)) return false;
  if (holder) *holder = now;
  return true;
}

bool TPgLocks::TakeBackFromFormer(const TRecordKey* record, qint64 cursor, TLockHolder& holder) {
  const qint64 formerPid = holder.SessionId.mid(3).toLongLong();
  // One try, no wait: the user tries again later.
  const QDeadlineTimer now(0);
  if (record) {
    const TLost lost = FLostRecords.value(*record);
    const Oid table = lost.Table;
    if (!TakeBack(RecordLock(), {Key32(table), Key32(record->Id)}, RecordHolder(),
                  {qint64(table), qint64(quint32(Key32(record->Id)))}, formerPid, now, &holder)) {
      if (auto it = FLostRecords.find(*record); it != FLostRecords.end()) it->Holder = holder;
      return false;
    }
    FLostRecords.remove(*record);
    FRecords.insert(*record, THeld{cursor, table});
    return true;
  }
  const TUse use = FLostUses.value(cursor).Use;
  if (!TakeBack(UseLock(use.Exclusive), {qint64(use.Table)}, UseHolder(), {qint64(use.Table)}, formerPid, now,
                &holder)) {
    if (auto it = FLostUses.find(cursor); it != FLostUses.end()) it->Holder = holder;
    return false;
  }
  FLostUses.remove(cursor);
  FUses.insert(cursor, use);
  return true;
}

void TPgLocks::End() { FDriver.Run(QStringLiteral("DELETE FROM tv_sessions WHERE pid = pg_backend_pid()")); }

void TPgLocks::SetUserName(const QString& name) {
  FUserName = name;
  FDriver.Run(QStringLiteral("UPDATE tv_sessions SET username = $1 WHERE pid = pg_backend_pid()"), {name});
}

bool TPgLocks::SessionAlive(const QString& sessionId) {
  if (sessionId == FSessionId) return true;
  if (!sessionId.startsWith(QLatin1String("pg:"))) return false;
  TPgResult r = FDriver.Run(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = $1::int"), {sessionId.mid(3).toLongLong()});
  return PQntuples(r.get()) > 0;
}

qint64 TPgLocks::HolderOf(const QString& where, const QVariantList& params, TLockHolder* holder) {
  TPgResult r = FDriver.Run(
      QStringLiteral("SELECT l.pid, s.username, s.host FROM pg_locks l LEFT JOIN tv_sessions s ON s.pid = l.pid "
                     "WHERE l.locktype = 'advisory' AND l.database = (SELECT oid FROM pg_database WHERE datname = "
                     "current_database()) AND %1 AND l.granted AND l.pid <> pg_backend_pid() LIMIT 1")
          .arg(where),
      params);
  if (PQntuples(r.get()) == 0) return 0;
  if (holder) {
    holder->SessionId = QStringLiteral("pg:") + QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
    holder->UserName = QString::fromUtf8(PQgetvalue(r.get(), 0, 1));
    holder->Host = QString::fromUtf8(PQgetvalue(r.get(), 0, 2));
  }
  return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

bool TPgLocks::OtherHolder(const QString& file, int sub, bool exclusiveOnly, TLockHolder* holder) {
  return HolderOf(QStringLiteral("l.%1 = (SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind = 'r') AND l.objsubid = $3::int%2")
                      .arg(sub == 1 ? QStringLiteral("objid") : QStringLiteral("classid"),
                           exclusiveOnly ? QStringLiteral(" AND l.mode = 'ExclusiveLock'") : QString()),
                  {FDriver.Schema(), TPgDriver::RelName(file), sub}, holder) != 0;
}

Oid TPgLocks::TryLock(const QString& file, const QString& lock, const QVariantList& params, bool* taken) {
  // The table's oid is looked up in the same round trip as the lock is taken.
  TPgResult r = FDriver.Run(QStringLiteral("SELECT c.oid, %1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                           "WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind = 'r'")
                                .arg(lock),
                            QVariantList{FDriver.Schema(), TPgDriver::RelName(file)} + params);
  *taken = false;
  if (PQntuples(r.get()) == 0) return 0;
  *taken = *PQgetvalue(r.get(), 0, 1) == 't';
  return Oid(QByteArray(PQgetvalue(r.get(), 0, 0)).toULongLong());
}

bool TPgLocks::TryLockRecord(const QString& file, qint64 recordId, qint64 cursor, TLockHolder* holder) {
  const TRecordKey key{file, recordId};
  auto it = FRecords.constFind(key);
  if (it != FRecords.constEnd()) {
    if (it->Cursor == cursor) return true;
    if (holder) {
      holder->SessionId = FSessionId;
      holder->CursorId = it->Cursor;
    }
    return false;
  }
  bool taken = false;
  const Oid oid = TryLock(file, QStringLiteral("pg_try_advisory_lock(c.oid::int, $3::int)"), {Key32(recordId)}, &taken);
  if (!oid) return true;  // nothing to lock: the write meets the missing table
  if (taken) {
    FRecords.insert(key, THeld{cursor, oid});
    return true;
  }
  // The holder as the server knows it; one that has just let go reads as nobody.
  if (holder)
    HolderOf(QStringLiteral("l.classid = $1::oid AND l.objid = $2::oid AND l.objsubid = 2"),
             {qint64(oid), qint64(quint32(Key32(recordId)))}, holder);
  return false;
}

void TPgLocks::UnlockRecord(const QString& file, qint64 recordId, qint64 cursor) {
  const TRecordKey key{file, recordId};
  auto lost = FLostRecords.find(key);
  if (lost != FLostRecords.end() && lost->Cursor == cursor) FLostRecords.erase(lost);
  auto it = FRecords.find(key);
  if (it == FRecords.end() || it->Cursor != cursor) return;
  const Oid oid = it->Table;
  FRecords.erase(it);
  SendUnlock(QStringLiteral("SELECT pg_advisory_unlock($1::int, $2::int)"), {Key32(oid), Key32(recordId)});
}

void TPgLocks::SendUnlock(const QString& sql, const QVariantList& params) {
  if (FDriver.Busy()) {
    FDeferred.append({sql, params});
    return;
  }
  // A lost connection took the lock with it: nothing to wait for then.
  if (!FDriver.StillConnected()) return;
  IfConnected([&] { FDriver.Run(sql, params); });
}

void TPgLocks::SendDeferred() {
  for (const auto& [sql, params] : std::exchange(FDeferred, {})) {
    try {
      SendUnlock(sql, params);
    } catch (const Exception&) {
      // Its session ends with the program; the rest go all the same.
    }
  }
}

void TPgLocks::UnlockCursor(qint64 cursor) {
  FLostRecords.removeIf([cursor](const auto& it) { return it.value().Cursor == cursor; });
  QList<TRecordKey> keys;
  for (auto it = FRecords.constBegin(); it != FRecords.constEnd(); ++it)
    if (it->Cursor == cursor) keys << it.key();
  for (const TRecordKey& k : keys) UnlockRecord(k.File, k.Id, cursor);
}

bool TPgLocks::TryUseTable(const QString& file, qint64 cursor, bool exclusive, TLockHolder* holder) {
  for (auto it = FUses.constBegin(); it != FUses.constEnd(); ++it) {
    if (it.key() == cursor || it->File.compare(file, Qt::CaseInsensitive) != 0) continue;
    if (exclusive || it->Exclusive) {
      if (holder) {
        holder->SessionId = FSessionId;
        holder->CursorId = it.key();
      }
      return false;
    }
  }
  bool taken = false;
  const Oid oid = TryLock(file,
                          exclusive ? QStringLiteral("pg_try_advisory_lock(c.oid::bigint)")
                                    : QStringLiteral("pg_try_advisory_lock_shared(c.oid::bigint)"),
                          {}, &taken);
  if (!oid) return true;
  if (!taken) {
    if (holder) OtherHolder(file, 1, !exclusive, holder);
    return false;
  }
  FUses.insert(cursor, TUse{file, exclusive, oid});
  return true;
}

void TPgLocks::ReleaseTable(const QString& file, qint64 cursor) {
  Q_UNUSED(file);
  FLostUses.remove(cursor);
  auto it = FUses.find(cursor);
  if (it == FUses.end()) return;
  const bool exclusive = it->Exclusive;
  const Oid oid = it->Table;
  FUses.erase(it);
  SendUnlock(exclusive ? QStringLiteral("SELECT pg_advisory_unlock($1::bigint)")
                       : QStringLiteral("SELECT pg_advisory_unlock_shared($1::bigint)"),
             {qint64(oid)});
}

bool TPgLocks::TableInUse(const QString& file, qint64 exceptCursor, bool otherSessionsOnly, TLockHolder* holder) {
  if (!otherSessionsOnly) {
    for (auto it = FUses.constBegin(); it != FUses.constEnd(); ++it) {
      if (it.key() == exceptCursor || it->File.compare(file, Qt::CaseInsensitive) != 0) continue;
      if (holder) {
        holder->SessionId = FSessionId;
        holder->CursorId = it.key();
      }
      return true;
    }
  }
  return OtherHolder(file, 1, false, holder);
}

bool TPgLocks::ExclusiveUseByOthers(const QString& file, TLockHolder* holder) { return OtherHolder(file, 1, true, holder); }

bool TPgLocks::RecordsLockedByOthers(const QString& file, TLockHolder* holder) { return OtherHolder(file, 2, false, holder); }

void TPgLocks::ForgetFile(const QString& file) {
  FLostRecords.removeIf([&file](const auto& it) { return it.key().File == file; });
  QList<std::pair<qint64, qint64>> records;  // cursor, record
  for (auto it = FRecords.constBegin(); it != FRecords.constEnd(); ++it)
    if (it.key().File == file) records << std::pair{it->Cursor, it.key().Id};
  for (const auto& [cursor, id] : records) UnlockRecord(file, id, cursor);
  QList<qint64> uses;
  for (auto it = FUses.constBegin(); it != FUses.constEnd(); ++it)
    if (it->File == file) uses << it.key();
  for (qint64 cursor : uses) ReleaseTable(file, cursor);
}

}  // namespace

void SetPasswordPrompt(TPasswordPrompt prompt) { PasswordPrompt() = std::move(prompt); }

std::unique_ptr<TDriver> CreatePgDriver(const QStringList& params, const QString& userName) {
  return std::make_unique<TPgDriver>(params, userName);
}

}  // namespace tvdb
