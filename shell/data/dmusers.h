#pragma once
// The users of the program (FUSERS.DB) and their security codes: the data
// module with the rules on who may add, change and delete users, the check
// of a user code with its security code at the login, and the first
// supervisor of a data folder that has no user yet.
//
// A security code is kept only as a salted hash of its upper-case form, so
// the comparison is blind to letter case and a stored code can never be
// read back. A code kept the old scrambled way is still accepted, once: the
// login that accepts it stores its hash instead.

#include <QString>
#include <QVariant>

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"

class TDatabase;

class TDmUsers : public TDataModule {
  Q_OBJECT
 public:
  explicit TDmUsers(QObject* Owner);

  TEnhTable* FUsers;
  TAutoIncField* FUsersUsrId;
  TStringField* FUsersUsrLogName;
  TStringField* FUsersUsrName;
  TStringField* FUsersUsrPassword;
  TBooleanField* FUsersUsrSupervisor;

  // Message 65244 unless the logged-in user is a supervisor or the current
  // record is his own.
  void CheckRights();
  // The current record (in edit or insert state) takes the code in its
  // stored form; an empty code leaves the user without one.
  void SetSecurityCode(const QString& Code);
  // The same with the code already in its stored form (the code dialog's).
  void SetStoredSecurityCode(const QString& Stored);

  void FUsersNewRecord(TDataSet* DataSet);
  void FUsersBeforeEdit(TDataSet* DataSet);
  void FUsersBeforePost(TDataSet* DataSet);
  void FUsersBeforeDelete(TDataSet* DataSet);
  void FUsersUsrSupervisorValidate(TField* Sender);
};

// The stored form of a security code: the salted hash of its upper-case
// form, or an empty text for no code.
QString StoredSecurityCode(const QString& Code);
// Whether a typed code is the stored one. Legacy tells that the stored
// value is of the old scrambled form (and should be replaced by its hash).
bool SecurityCodeMatches(const QString& Typed, const QVariant& Stored, bool* Legacy = nullptr);

// The user a login found.
struct TLoginUser {
  int UsrId = 0;
  QString UsrLogName;
  QString UsrName;
  bool Supervisor = false;
};

// Finds the user of a user code (without regard to letter case or accents)
// and checks the security code; a code kept the old way is replaced by its
// hash when it matches. Reads every user without any index, so that it
// works on a users file whose index is damaged. False for an unknown user
// or a wrong code, which take the same time.
bool CheckUserCodes(TDatabase* Database, const QString& LogName, const QString& Code, TLoginUser& User);

// Whether the users file has any user.
bool HasUsers(TDatabase* Database);
// Adds the first user, a supervisor, when the users file has none; false
// when another program added a user meanwhile. An empty code is refused.
bool AddFirstSupervisor(TDatabase* Database, const QString& LogName, const QString& Name, const QString& Code);
