/*
 * Keeps the program's users in FUSERS and checks their security codes. The free functions work
 * directly on a database through queries: StoredSecurityCode and SecurityCodeMatches convert and
 * compare codes, CheckUserCodes performs the login, and HasUsers and AddFirstSupervisor set up a
 * new folder. TDmUsers binds a table and its fields to FUSERS.DB and hooks the dataset events.
 * Those hooks refuse inserts, edits, deletes, supervisor-flag changes, duplicate user codes and
 * removing the last supervisor's flag when the rules are not met.
 */
#include "shell/data/dmusers.h"

#include <memory>

#include "base/data/uglo.h"
#include "base/kernel/kernel.h"
#include "base/kernel/messages.h"
#include "platform/core/secrets.h"
#include "platform/db/collation.h"
#include "platform/db/query.h"

namespace {

const QString kMainDatabase = QStringLiteral("dbMain");

// The field is created with the dataset as its Qt parent; a Size of 0 or less leaves the field
// type's default size.
template <typename F>
F* UsersField(TDataSet* DataSet, const QString& Name, int Size = 0) {
  auto* f = new F(DataSet);
  f->SetFieldName(Name);
  if (Size > 0) f->SetSize(Size);
  f->SetDataSet(DataSet);
  return f;
}

// With no Globals, no one counts as a supervisor and the user id is 0, which matches no stored
// user.
bool LoggedInSupervisor() { return Globals && Globals->IsSupervisor; }
int LoggedInUser() { return Globals ? Globals->UserId() : 0; }

std::unique_ptr<TQuery> UsersQuery(TDatabase* Database, const QString& Sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabase(Database);
  q->SetSQLText(Sql);
  return q;
}

// A hash that no code gives, checked for unknown users so that they take as
// long as known ones.
const QString& DummyHash() {
  // The hash is computed on first use and kept for the rest of the run.
  static const QString hash = HashSecret(QStringLiteral("\x01 no user \x01"));
  return hash;
}

}  // namespace

// ---------------------------------------------------------------------------
// Security codes

QString StoredSecurityCode(const QString& Code) {
  // An empty code stays empty, so the record holds no code instead of a hash of an empty text.
  if (Code.isEmpty()) return QString();
  return HashSecret(tvdb::UpperText(Code));
}

bool SecurityCodeMatches(const QString& Typed, const QVariant& Stored, bool* Legacy) {
  if (Legacy) *Legacy = false;
  QString stored = Stored.isNull() ? QString() : Stored.toString();
  const QString typed = tvdb::UpperText(Typed);
  // A hash-form value is checked against the upper-case typed code, so letter case never decides a
  // match.
  if (IsSecretHash(stored)) return VerifySecret(typed, stored);
  // The old form: the scrambled upper-case code, padded with zero bytes.
  while (stored.endsWith(QChar(0))) stored.chop(1);
  // An old-form value that is empty after the padding is chopped matches only an empty typed code,
  // and it is not reported as Legacy.
  if (stored.isEmpty()) return Typed.isEmpty();
  if (Legacy) *Legacy = true;
  QString plain;
  // ScrambleText's output is upper-cased and compared in constant time with the upper-case typed
  // code.
  ScrambleText(stored, plain);
  return ConstantTimeEquals(tvdb::UpperText(plain).toUtf8(), typed.toUtf8());
}

bool CheckUserCodes(TDatabase* Database, const QString& LogName, const QString& Code, TLoginUser& User) {
  // Every user, in no index's order: a damaged index cannot hide one.
  auto q = UsersQuery(Database, QStringLiteral("select UsrId, UsrLogName, UsrName, UsrPassword, UsrSupervisor from FUSERS"));
  q->Open();
  const QString name = LogName.trimmed();
  bool found = false;
  QVariant stored;
  TLoginUser user;
  // The first user whose trimmed user code equals the trimmed name without regard to case is
  // taken.
  for (q->First(); !q->Eof(); q->Next()) {
    if (tvdb::CompareTextNoCase(q->FieldByName(QStringLiteral("UsrLogName"))->AsString().trimmed(), name) != 0)
      continue;
    found = true;
    user.UsrId = q->FieldByName(QStringLiteral("UsrId"))->AsInteger();
    user.UsrLogName = q->FieldByName(QStringLiteral("UsrLogName"))->AsString();
    user.UsrName = q->FieldByName(QStringLiteral("UsrName"))->AsString();
    user.Supervisor = q->FieldByName(QStringLiteral("UsrSupervisor"))->AsBoolean();
    stored = q->FieldByName(QStringLiteral("UsrPassword"))->Value();
    break;
  }
  q->Close();
  // An empty user code is refused even when a record has one, still spending a hash check.
  if (!found || name.isEmpty()) {
    VerifySecret(Code, DummyHash());
    return false;
  }
  bool legacy = false;
  if (!SecurityCodeMatches(Code, stored, &legacy)) return false;
  // After an old-form match the record is rewritten with the hash, so the next login uses the hash
  // path.
  if (legacy) {
    auto update = UsersQuery(Database, QStringLiteral("update FUSERS set UsrPassword = :Code where UsrId = :Id"));
    update->ParamByName(QStringLiteral("Code")).SetAsString(StoredSecurityCode(Code));
    update->ParamByName(QStringLiteral("Id")).SetAsInteger(user.UsrId);
    update->ExecSQL();
  }
  // User is written only when the login succeeds.
  User = user;
  return true;
}

bool HasUsers(TDatabase* Database) {
  auto q = UsersQuery(Database, QStringLiteral("select count(*) as N from FUSERS"));
  q->Open();
  return q->Fields(0)->AsInteger() > 0;
}

bool AddFirstSupervisor(TDatabase* Database, const QString& LogName, const QString& Name, const QString& Code) {
  if (LogName.trimmed().isEmpty() || Code.isEmpty())
    throw Exception(QStringLiteral("Ο κωδικός χρήστη και ο κωδικός ασφαλείας δεν μπορεί να είναι κενοί"));
  // One statement: of two programs starting on a new folder only one adds.
  auto q = UsersQuery(Database, QStringLiteral("insert into FUSERS (UsrId, UsrLogName, UsrName, UsrPassword, UsrSupervisor) "
                                               "select 1, :LogName, :Name, :Code, :Supervisor "
                                               "where not exists (select UsrId from FUSERS)"));
  q->ParamByName(QStringLiteral("LogName")).SetAsString(LogName.trimmed());
  q->ParamByName(QStringLiteral("Name")).SetAsString(Name.trimmed());
  q->ParamByName(QStringLiteral("Code")).SetAsString(StoredSecurityCode(Code));
  q->ParamByName(QStringLiteral("Supervisor")).SetAsBoolean(true);
  q->ExecSQL();
  // The row count tells whether this call added the user or another program's insert came first.
  return q->RowsAffected() == 1;
}

// ---------------------------------------------------------------------------
// TDmUsers

TDmUsers::TDmUsers(QObject* Owner) : TDataModule(Owner) {
  setObjectName(QStringLiteral("DmUsers"));
  FUsers = new TEnhTable(this);
  FUsers->setObjectName(QStringLiteral("FUsers"));
  FUsers->SetDatabaseName(kMainDatabase);
  FUsers->SetTableName(QStringLiteral("FUSERS.DB"));
  // Ids are not drawn on insert; UsrId is read-only here.
  FUsers->SetAutoIncrementOnInsert(false);
  FUsersUsrId = UsersField<TAutoIncField>(FUsers, QStringLiteral("UsrId"));
  FUsersUsrId->SetReadOnly(true);
  FUsersUsrLogName = UsersField<TStringField>(FUsers, QStringLiteral("UsrLogName"), 10);
  FUsersUsrLogName->SetDisplayLabel(QStringLiteral("Κωδικός Χρήστη"));
  FUsersUsrName = UsersField<TStringField>(FUsers, QStringLiteral("UsrName"), 30);
  FUsersUsrName->SetDisplayLabel(QStringLiteral("Ονοματεπώνυμο"));
  // The field is wide enough for the stored hash form, and the field is hidden from grids.
  FUsersUsrPassword = UsersField<TStringField>(FUsers, QStringLiteral("UsrPassword"), 128);
  FUsersUsrPassword->SetDisplayLabel(QStringLiteral("Κωδικός Ασφαλείας"));
  FUsersUsrPassword->SetVisible(false);
  FUsersUsrSupervisor = UsersField<TBooleanField>(FUsers, QStringLiteral("UsrSupervisor"));
  FUsersUsrSupervisor->SetDisplayLabel(QStringLiteral("Supervisor"));

  FUsers->OnNewRecord = [this](TDataSet* d) { FUsersNewRecord(d); };
  FUsers->BeforeEdit = [this](TDataSet* d) { FUsersBeforeEdit(d); };
  FUsers->BeforePost = [this](TDataSet* d) { FUsersBeforePost(d); };
  FUsers->BeforeDelete = [this](TDataSet* d) { FUsersBeforeDelete(d); };
  // Every change of the supervisor flag, including the default set on a new record, passes through
  // this check.
  FUsersUsrSupervisor->OnValidate = [this](TField* f) { FUsersUsrSupervisorValidate(f); };
}

void TDmUsers::CheckRights() {
  if (!LoggedInSupervisor() && FUsersUsrId->AsInteger() != LoggedInUser()) throw Exception(LoadStr(65244));
}

void TDmUsers::SetSecurityCode(const QString& Code) { SetStoredSecurityCode(StoredSecurityCode(Code)); }

void TDmUsers::SetStoredSecurityCode(const QString& Stored) {
  if (Stored.isEmpty())
    FUsersUsrPassword->Clear();
  else
    FUsersUsrPassword->SetAsString(Stored);
}

void TDmUsers::FUsersNewRecord(TDataSet*) {
  // Goes through the field's validation: only supervisors add users.
  FUsersUsrSupervisor->SetAsBoolean(false);
}

void TDmUsers::FUsersUsrSupervisorValidate(TField*) {
  if (!LoggedInSupervisor()) throw Exception(LoadStr(65180));
}

void TDmUsers::FUsersBeforeEdit(TDataSet*) { CheckRights(); }

void TDmUsers::FUsersBeforeDelete(TDataSet*) {
  // No one, supervisors included, may delete his own record; the rights check follows.
  if (FUsersUsrId->AsInteger() == LoggedInUser()) throw Exception(LoadStr(65182));
  CheckRights();
}

void TDmUsers::FUsersBeforePost(TDataSet*) {
  const bool inserting = FUsers->State() == dsInsert;
  // When editing, the record's own id is left out of the duplicate search, so saving it unchanged
  // does not count as a duplicate.
  const int id = FUsersUsrId->AsInteger();
  // The same comparison as the user code's case-insensitive index: letter
  // case and accents do not make a code another one.
  auto q = UsersQuery(FUsers->Database(),
                      inserting ? QStringLiteral("select UsrId from FUSERS where UsrLogName = :LogName collate TVNOCASE")
                                : QStringLiteral("select UsrId from FUSERS where UsrLogName = :LogName collate TVNOCASE "
                                                 "and UsrId <> :Id"));
  q->ParamByName(QStringLiteral("LogName")).SetAsString(FUsersUsrLogName->AsString().trimmed());
  if (!inserting) q->ParamByName(QStringLiteral("Id")).SetAsInteger(id);
  q->Open();
  if (!q->IsEmpty()) throw Exception(LoadStr(65181));
  q->Close();
  // Only a supervisor who posts an edit with the flag cleared goes on to the last-supervisor
  // check.
  if (inserting || !LoggedInSupervisor() || FUsersUsrSupervisor->AsBoolean()) return;
  // The last supervisor keeps the flag.
  auto s = UsersQuery(FUsers->Database(),
                      QStringLiteral("select UsrId from FUSERS where UsrSupervisor = :Yes and UsrId <> :Id"));
  s->ParamByName(QStringLiteral("Yes")).SetAsBoolean(true);
  s->ParamByName(QStringLiteral("Id")).SetAsInteger(id);
  s->Open();
  // For supervisors 1 and 2, clearing the flag of 1 finds 2 and passes; when 1 is the only
  // supervisor, the query is empty and the post is refused.
  if (s->IsEmpty()) throw Exception(LoadStr(65179));
}
