#include "platform/db/pgdriver_p.h"
#include "platform/db/dbtexts.h"

#include <locale.h>
#include <poll.h>

#include <QRegularExpression>
#include <thread>

#include "platform/db/pgdriver.h"
#include "platform/db/serverwait.h"

namespace tvdb {

namespace {

TPasswordPrompt& PasswordPrompt() {
  static TPasswordPrompt prompt;
  return prompt;
}

}  // namespace

void SetPasswordPrompt(TPasswordPrompt prompt) { PasswordPrompt() = std::move(prompt); }

namespace pg {

namespace {

// Wrong passwords the prompt takes before the connection fails.
constexpr int kPasswordTries = 3;

QString ParamValue(const QStringList& params, const QString& key) {
  for (const QString& p : params) {
    const int eq = p.indexOf(u'=');
    if (eq > 0 && p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return p.mid(eq + 1).trimmed();
  }
  return {};
}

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

}  // namespace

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

}  // namespace pg

}  // namespace tvdb
