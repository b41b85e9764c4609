/*
 * Keeps the member list of one summary sheet in FDrQuSuGrp.DB. Each row sits under the sheet's
 * QsId and an AnalId, and names a member sheet (UsedQsId) with a sign. fDrQuSuGrp is the editable
 * view that the owner opens and limits with ApplySheetRange, and InsertMembers and MoveMember
 * write through it. GetMemberIds and GetMemberList read through a separate cursor, so the edited
 * row never moves under them. qryQS and FUsers feed the lookup fields, and opening the table opens
 * them.
 */
#include "takeoff/dmqsgroup.h"

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/data/uglo.h"
#include "base/kernel/kernel.h"
#include "base/kernel/messages.h"
#include "platform/core/exceptions.h"
#include "takeoff/transactionscope.h"
#include "takeoff/userslookup.h"

namespace {

const QString kMembersTable = QStringLiteral("FDrQuSuGrp.DB");

}  // namespace

TDmQsGroup::TDmQsGroup(QObject* Owner, int PreId, int QsId) : TDataModule(Owner), FPreId(PreId), FQsId(QsId) {
  setObjectName(QStringLiteral("DmQsGroup"));
  fDrQuSuGrp = new TEnhTable(this);
  fDrQuSuGrp->SetName(QStringLiteral("fDrQuSuGrp"));
  fDrQuSuGrp->SetDatabase(DmDbMain->dbMain);
  fDrQuSuGrp->SetTableName(kMembersTable);

  qryQS = new TEnhQuery(this);
  qryQS->SetName(QStringLiteral("qryQS"));
  qryQS->SetDatabase(DmDbMain->dbMain);
  qryQS->SetSQLText(QStringLiteral(
      "select QsId, Code || ' - ' || ifnull(Descr, '') as QS from \"FDrQuSu.db\"\n"
      "where PreId=:PreId and ErgaKind=:ErgaKind and QsId<>:QsId and IsAnal=true\n"
      "order by QS"));
  FUsers = NewUsersLookup(this, fDrQuSuGrp);
  FUsers->SetName(QStringLiteral("FUsers"));
  // The lookup sources open with the table.
  fDrQuSuGrp->BeforeOpen = [this, users = fDrQuSuGrp->BeforeOpen](TDataSet* DataSet) {
    // The handler already set on BeforeOpen was captured before being replaced, so it still runs
    // first and is not lost.
    if (users) users(DataSet);
    // qryQS opens once, with the parameters bound in the constructor; reopening fDrQuSuGrp does
    // not run it again.
    if (!qryQS->Active()) qryQS->Open();
  };

  TEnhTable* t = fDrQuSuGrp;
  fDrQuSuGrpQsId = NewField<TIntegerField>(t, QStringLiteral("QsId"));
  fDrQuSuGrpAnalId = NewField<TIntegerField>(t, QStringLiteral("AnalId"));
  fDrQuSuGrpUsedQsId = NewField<TIntegerField>(t, QStringLiteral("UsedQsId"));
  fDrQuSuGrpUsedQsId->SetDisplayLabel(QStringLiteral("Επιμέτρηση"));
  fDrQuSuGrpUsedQsId->SetRequired(true);
  fDrQuSuGrpSign = NewField<TIntegerField>(t, QStringLiteral("Sign"));
  fDrQuSuGrpSign->SetDisplayLabel(QStringLiteral("Πρόσημο"));
  fDrQuSuGrpluUsedQsId = NewLookupField<TStringField>(t, QStringLiteral("luUsedQsId"), qryQS, QStringLiteral("UsedQsId"),
                                                      QStringLiteral("QsId"), QStringLiteral("QS"), 40);
  fDrQuSuGrpluUsedQsId->SetDisplayLabel(QStringLiteral("Επιμέτρηση"));
  fDrQuSuGrpUserId = NewField<TIntegerField>(t, QStringLiteral("UserId"));
  fDrQuSuGrpUserId->SetDisplayLabel(QStringLiteral("Χρήστης"));
  fDrQuSuGrpluUserName = NewLookupField<TStringField>(t, QStringLiteral("luUserName"), FUsers, QStringLiteral("UserId"),
                                                      QStringLiteral("UsrId"), QStringLiteral("UsrName"), 30);
  fDrQuSuGrpluUserName->SetDisplayLabel(QStringLiteral("Χρήστης"));
  // AnalId rises with each insert, so members keep the order they were added in until MoveMember
  // exchanges two numbers.
  t->SetAutoIncrement(fDrQuSuGrpAnalId);
  t->SetAutoIncrementOnInsert(true);
  t->OnNewRecord = [this](TDataSet* ds) { fDrQuSuGrpNewRecord(ds); };
  fDrQuSuGrpSign->OnGetText = [this](TField* f, QString& text, bool display) { fDrQuSuGrpSignGetText(f, text, display); };
  fDrQuSuGrpSign->OnSetText = [this](TField* f, const QString& text) { fDrQuSuGrpSignSetText(f, text); };

  // The sign's stored value picks one of these texts through the list helpers used by the get/set
  // text handlers below.
  SignTexts = *NewListFromText(LoadStr(65148));
  qryQS->ParamByName(QStringLiteral("PreId")).SetAsInteger(PreId);
  // Together with "QsId<>:QsId" in the query, this keeps a sheet from being offered as its own
  // member.
  qryQS->ParamByName(QStringLiteral("QsId")).SetAsInteger(QsId);
  qryQS->ParamByName(QStringLiteral("ErgaKind")).SetAsInteger(Globals ? Globals->ProjectSource() : 0);
}

TDmQsGroup::~TDmQsGroup() = default;

void TDmQsGroup::ApplySheetRange() {
  // The old range is cleared first, so the new range on the key's leading field (QsId) applies
  // alone.
  fDrQuSuGrp->CancelRange();
  fDrQuSuGrp->SetRange({FQsId}, {FQsId});
}

std::unique_ptr<TEnhTable> TDmQsGroup::MembersCursor() {
  std::unique_ptr<TEnhTable> members = DmDbMain->NewTable(kMembersTable, false);
  members->SetRange({FQsId}, {FQsId});
  members->Open();
  return members;
}

void TDmQsGroup::GetMemberIds(QStringList& List) {
  std::unique_ptr<TEnhTable> members = MembersCursor();
  TField* used = members->FieldByName(QStringLiteral("UsedQsId"));
  // Rows come in key order (QsId, AnalId), which within one sheet is AnalId order.
  for (members->First(); !members->Eof(); members->Next()) List.append(QString::number(used->AsInteger()));
}

void TDmQsGroup::InsertMembers(const QStringList& List) {
  for (const QString& item : List) {
    bool ok = false;
    const int used = item.toInt(&ok);
    // The item is parsed before Insert, so a bad item raises with no open insert; the items before
    // it stay posted.
    if (!ok) throw EConvertError(QStringLiteral("Το '%1' δεν είναι έγκυρος ακέραιος αριθμός").arg(item));
    fDrQuSuGrp->Insert();
    try {
      fDrQuSuGrpUsedQsId->SetAsInteger(used);
      fDrQuSuGrp->Post();
    } catch (...) {
      // Without Cancel the table would stay in insert state holding the half-made row.
      fDrQuSuGrp->Cancel();
      throw;
    }
  }
}

TSheetSignList TDmQsGroup::GetMemberList() {
  TSheetSignList list;
  std::unique_ptr<TEnhTable> members = MembersCursor();
  TField* used = members->FieldByName(QStringLiteral("UsedQsId"));
  TField* sign = members->FieldByName(QStringLiteral("Sign"));
  for (members->First(); !members->Eof(); members->Next())
    list.append({used->AsInteger(), sign->IsNull() ? 0 : sign->AsInteger()});
  return list;
}

void TDmQsGroup::MoveMember(bool Down) {
  TEnhTable* t = fDrQuSuGrp;
  if (t->IsEmpty()) return;
  // Any pending edit is settled first, so the exchange works on stored AnalIds.
  t->CheckBrowseMode();
  TControlsDisabledScope still(t);
  const int a = fDrQuSuGrpAnalId->AsInteger();
  Down ? t->Next() : t->Prior();
  // At the last row Next sets Eof (at the first, Prior sets Bof), and the cursor has not left the
  // row, so nothing changes.
  if (Down ? t->Eof() : t->Bof()) return;
  const int b = fDrQuSuGrpAnalId->AsInteger();
  // Through 0, so the key never holds both rows' numbers at once.
  const int steps[3][2] = {{a, 0}, {b, a}, {0, b}};
  TTransactionScope transaction(t->Database());
  try {
    for (const auto& step : steps) {
      // Each step finds its row again by key, because posting a key change can reposition the
      // cursor. Abort raises a silent exception that the handler below takes. The last step leaves
      // the cursor on the moved member under its new number.
      if (!t->FindKey({FQsId, step[0]})) Abort();
      t->Edit();
      fDrQuSuGrpAnalId->SetAsInteger(step[1]);
      t->Post();
    }
    transaction.Commit();
  } catch (const Exception&) {
    // An Exception leaves the transaction uncommitted; only a pending edit has to be cancelled
    // here. Other errors pass through.
    if (t->State() != dsBrowse) t->Cancel();
  }
}

void TDmQsGroup::fDrQuSuGrpNewRecord(TDataSet*) {
  fDrQuSuGrpQsId->SetAsInteger(FQsId);
  fDrQuSuGrpSign->SetAsInteger(0);
  // Without Globals the new row's user is 0.
  fDrQuSuGrpUserId->SetAsInteger(Globals ? Globals->UserId() : 0);
}

void TDmQsGroup::fDrQuSuGrpSignGetText(TField* Sender, QString& Text, bool) {
  GetListTextOfField(Sender, SignTexts, Text);
}

void TDmQsGroup::fDrQuSuGrpSignSetText(TField* Sender, const QString& Text) {
  SetFieldFromList(Sender, SignTexts, Text);
}
