/*
 * Manages the sheets table FDrQuSu.DB. This covers field setup, the rules run on insert, edit,
 * post, delete and on changing IsAnal, and a lock on the sheet being processed. A sheet's Code
 * must be unique within its works kind and work. IsAnal cannot change once the sheet has rows or
 * members, and deleting a sheet deletes its rows first. LockQs holds a cloned cursor in edit on
 * the current sheet, and SetPrnParams and CheckSheetLock work through it. UnlockQs stamps and
 * posts it and ends the lock, and must come after LockQs, once.
 */
#include "takeoff/dmqusu.h"

#include <QDate>

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/data/uglo.h"
#include "base/kernel/kernel.h"
#include "base/kernel/messages.h"
#include "platform/core/exceptions.h"
#include "takeoff/dmanal.h"
#include "takeoff/prnparams.h"
#include "takeoff/userslookup.h"
#include "takeoff/waitcursor.h"

namespace {

// Today's date, used to stamp DateProcessed.
QDateTime Today() { return QDateTime(QDate::currentDate(), QTime()); }

// Marks of a sheet's lock cursor: the sheet was found taken by another user
// (it stays so), and the user was told that it is lost.
constexpr const char* kTakenMark = "tvSheetTaken";
// Both marks are stored as dynamic properties on the lock dataset, so they last exactly as long as
// that cursor.
constexpr const char* kToldMark = "tvSheetLostTold";

}  // namespace

TDmQuSU::TDmQuSU(QObject* Owner) : TDataModule(Owner) {
  setObjectName(QStringLiteral("DmQuSU"));
  fDrQuSu = new TTransactedTable(this);
  fDrQuSu->SetName(QStringLiteral("fDrQuSu"));
  fDrQuSu->SetDatabase(DmDbMain->dbMain);
  fDrQuSu->SetTableName(QStringLiteral("FDrQuSu.DB"));
  fUsers = NewUsersLookup(this, fDrQuSu);
  fDrQuSuQsId = NewField<TIntegerField>(fDrQuSu, QStringLiteral("QsId"));
  fDrQuSuErgaKind = NewField<TSmallintField>(fDrQuSu, QStringLiteral("ErgaKind"));
  fDrQuSuErgaKind->SetDisplayLabel(QStringLiteral("Τύπος Εργου"));
  fDrQuSuPreId = NewField<TIntegerField>(fDrQuSu, QStringLiteral("PreId"));
  fDrQuSuCode = NewField<TStringField>(fDrQuSu, QStringLiteral("Code"), 20);
  fDrQuSuCode->SetDisplayLabel(QStringLiteral("Κωδικός"));
  fDrQuSuCode->SetRequired(true);
  fDrQuSuDescr = NewField<TStringField>(fDrQuSu, QStringLiteral("Descr"), 32);
  fDrQuSuDescr->SetDisplayLabel(QStringLiteral("Περιγραφή"));
  fDrQuSuDateProcessed = NewField<TDateField>(fDrQuSu, QStringLiteral("DateProcessed"));
  fDrQuSuDateProcessed->SetDisplayLabel(QStringLiteral("Ημερομηνία τελευταίας επεξεργασίας"));
  fDrQuSuUserId = NewField<TIntegerField>(fDrQuSu, QStringLiteral("UserId"));
  fDrQuSuUserId->SetDisplayLabel(QStringLiteral("Χρήστης"));
  fDrQuSuPrnTitle = NewField<TMemoField>(fDrQuSu, QStringLiteral("PrnTitle"));
  fDrQuSuPrnTitle->SetDisplayLabel(QStringLiteral("Τίτλος εκτύπωσης"));
  fDrQuSuUserName = NewLookupField<TStringField>(fDrQuSu, QStringLiteral("UserName"), fUsers, QStringLiteral("UserId"),
                                                 QStringLiteral("UsrId"), QStringLiteral("UsrName"), 64);
  fDrQuSuUserName->SetDisplayLabel(QStringLiteral("Χρήστης"));
  fDrQuSuPrnParams = NewField<TStringField>(fDrQuSu, QStringLiteral("PrnParams"), 160);
  fDrQuSuPrnParams->SetDisplayLabel(QStringLiteral("Παράμετροι εκτύπωσης"));
  fDrQuSuIsAnal = NewField<TBooleanField>(fDrQuSu, QStringLiteral("IsAnal"));
  fDrQuSuIsAnal->SetDisplayLabel(QStringLiteral("Αναλυτική Επιμέτρηση"));
  fDrQuSuRecalcNeeded = NewField<TBooleanField>(fDrQuSu, QStringLiteral("RecalcNeeded"));
  fDrQuSu->SetAutoIncrement(fDrQuSuQsId);
  fDrQuSu->SetAutoIncrementOnInsert(true);
  SetDateFieldFormat(fDrQuSuDateProcessed);

  fDrQuSu->OnNewRecord = [this](TDataSet* ds) { fDrQuSuNewRecord(ds); };
  fDrQuSu->AfterInsert = [this](TDataSet* ds) { fDrQuSuAfterInsert(ds); };
  fDrQuSu->AfterEdit = [this](TDataSet* ds) { fDrQuSuAfterEdit(ds); };
  fDrQuSu->BeforePost = [this](TDataSet* ds) { fDrQuSuBeforePost(ds); };
  // Deleting a sheet runs fDrQuSuBeforeDelete, which removes its rows first.
  fDrQuSu->OnWriteDelete = [this](TDataSet* ds) { fDrQuSuBeforeDelete(ds); };
  fDrQuSuIsAnal->OnValidate = [this](TField* f) { fDrQuSuIsAnalValidate(f); };
}

TDmQuSU::~TDmQuSU() = default;

// ---- rules ----

void TDmQuSU::fDrQuSuNewRecord(TDataSet*) {
  fDrQuSuUserId->SetAsInteger(Globals ? Globals->UserId() : 0);
  fDrQuSuErgaKind->SetAsInteger(Globals ? Globals->ProjectSource() : 0);
  // A new sheet starts as a detailed sheet, for the current user and works source (0 for both
  // without Globals).
  fDrQuSuIsAnal->SetAsBoolean(true);
}

// The stored values are read again when editing starts, so the post and IsAnal checks compare
// against the row as it is stored at that moment.
void TDmQuSU::fDrQuSuAfterInsert(TDataSet*) { fDrQuSu->OldRecord()->Refresh(); }

void TDmQuSU::fDrQuSuAfterEdit(TDataSet*) { fDrQuSu->OldRecord()->Refresh(); }

void TDmQuSU::fDrQuSuBeforePost(TDataSet*) {
  const QString code = fDrQuSuCode->AsString();
  // An unchanged code needs no search.
  if (fDrQuSu->OldRecord()->GetOldValue(fDrQuSuCode).toString() == code) return;
  // The search runs on a clone, so the row being posted keeps its place. Any match is another
  // stored sheet of the same kind and work, and message 65170 is raised with the code.
  std::unique_ptr<TEnhTable> other(CloneTable(fDrQuSu));
  if (other->Locate(QStringLiteral("ErgaKind;PreId;Code"),
                    QVariantList{fDrQuSuErgaKind->Value(), fDrQuSuPreId->Value(), code}))
    throw Exception(LoadStr(65170), {code});
}

// Runs on deletion, through OnWriteDelete.
void TDmQuSU::fDrQuSuBeforeDelete(TDataSet*) {
  fDrQuSu->OldRecord()->Refresh();
  TDmAnal::DeleteSheetRows(fDrQuSuQsId->AsInteger());
}

void TDmQuSU::fDrQuSuIsAnalValidate(TField*) {
  // Only an edit is checked: a sheet being inserted has no rows or members yet.
  if (fDrQuSu->State() != dsEdit) return;
  TWaitCursorScope wait;
  // A detailed sheet's rows, or a summary sheet's members, hold the kind.
  const bool storedAnal = fDrQuSu->OldRecord()->GetOldValue(fDrQuSuIsAnal).toBool();
  // The count comes from the table of the stored kind. For example, a stored detailed sheet with 3
  // rows in FDrQuSuAna gives 3 > 0, and the change is refused with message 65171.
  auto query = DmDbMain->dbMain->NewQuery();
  query->SetSQLText(storedAnal ? QStringLiteral("Select count(*) from FDrQuSuAna where QsId=:QsId")
                               : QStringLiteral("Select count(*) from FDrQuSuGrp where QsId=:QsId"));
  query->ParamByName(QStringLiteral("QsId")).SetAsInteger(fDrQuSuQsId->AsInteger());
  query->Open();
  if (query->Fields(0)->AsInteger() > 0) throw Exception(LoadStr(65171), {fDrQuSuIsAnal->DisplayName()});
  // The print parameters of the two kinds do not mix.
  fDrQuSuPrnParams->Clear();
}

// ---- the lock of the sheet being processed ----

TEnhTable* TDmQuSU::LockQs() {
  // Only one lock at a time; a second LockQs before UnlockQs raises.
  if (FLock) throw Exception(QStringLiteral("Bad call in TDmQuSu.LockQs"));
  std::unique_ptr<TEnhTable> lock(CloneTable(fDrQuSu));
  // The clone stands on fDrQuSu's current sheet and stays in edit until UnlockQs posts it; FLock
  // owns it.
  lock->GotoCurrent(fDrQuSu);
  lock->Edit();
  FLock = std::move(lock);
  return FLock.get();
}

QString TDmQuSU::SheetLost(TDataSet* Lock, TDataSet* Rows) {
  auto* table = dynamic_cast<TTable*>(Lock);
  // A dataset that is not a TTable is never reported lost.
  if (!table) return {};
  const QString taken = Lock->property(kTakenMark).toString();
  // Once a sheet is marked taken, the same text is returned without asking the table again.
  if (!taken.isEmpty()) return taken;
  QString user;
  bool former = false;
  QString text;
  if (table->LockLost(&user, &former)) {
    // The program's own former connection, which the server ends in a while: not for good.
    if (former)
      return QStringLiteral("Ο πίνακας κρατιέται ακόμα από την προηγούμενη σύνδεση του προγράμματος με τον διακομιστή, "
                            "που ο διακομιστής δεν έχει τερματίσει ακόμα, και οι αλλαγές του δεν καταχωρούνται. "
                            "Δοκιμάστε ξανά σε λίγο.");
    text = QStringLiteral("Ο πίνακας πάρθηκε από άλλο χρήστη όσο είχε χαθεί η σύνδεση με τον διακομιστή, "
                          "και οι αλλαγές του δεν καταχωρούνται. Κλείστε τον πίνακα και ανοίξτε τον ξανά.");
    if (!user.isEmpty()) text += QStringLiteral("\nΧρήστης: %1.").arg(user);
  } else {
    // Its lock came back, but the sheet, or its rows that the editor shows,
    // may have been changed meanwhile (by whom is not known): a row changed,
    // added or taken away.
    auto* rows = dynamic_cast<TTable*>(Rows);
    // Rows are checked only when given. If neither the sheet nor its rows changed, the lock is
    // whole and the text is empty.
    if (!table->ChangedMeanwhile() && !(rows && rows->ChangedMeanwhile(true))) return {};
    text = QStringLiteral("Ο πίνακας, όπως διαβάστηκε πριν χαθεί η σύνδεση με τον διακομιστή, άλλαξε στο μεταξύ, και "
                          "οι αλλαγές του δεν καταχωρούνται. Κλείστε τον πίνακα και ανοίξτε τον ξανά.");
  }
  Lock->setProperty(kTakenMark, text);
  return text;
}

void TDmQuSU::CheckSheetLock(TDataSet* Lock, TDataSet* Rows) {
  const QString lost = SheetLost(Lock, Rows);
  if (lost.isEmpty()) return;
  // The mark tells UnlockQs that the user has already seen this message.
  Lock->setProperty(kToldMark, true);
  throw Exception(lost);
}

void TDmQuSU::UnlockQs(bool Processed) {
  // UnlockQs needs a lock taken by LockQs and still in edit.
  if (!FLock || FLock->State() != dsEdit) throw Exception(QStringLiteral("Bad call in TDmQuSU.UnlockQs"));
  // The lock ends here whatever fails below.
  std::unique_ptr<TEnhTable> lock = std::move(FLock);
  // A sheet another user took meanwhile is neither stamped nor recalculated;
  // the user hears of it once: the editor that was refused has told him.
  if (const QString lost = SheetLost(lock.get(), nullptr); !lost.isEmpty()) {
    const bool told = lock->property(kToldMark).toBool();
    // The clone is dropped without posting, so nothing is stamped on a lost sheet.
    lock.reset();
    if (!told) throw Exception(lost);
    // After the message was already shown, UnlockQs just rereads the table and ends quietly.
    fDrQuSu->Refresh();
    return;
  }
  if (Processed) {
    lock->FieldByName(QStringLiteral("DateProcessed"))->SetAsDateTime(Today());
    // Only detailed sheets are recalculated. If RecalcSheets throws, the stamp is never posted.
    if (lock->FieldByName(QStringLiteral("IsAnal"))->AsBoolean()) {
      QString totals;
      TDmAnal::RecalcSheets(lock->FieldByName(QStringLiteral("QsId"))->AsInteger(), totals);
    }
  }
  lock->Post();
  // Rereads the table so the main view shows the posted values.
  fDrQuSu->Refresh();
}

void TDmQuSU::SetPrnParams(const QString& Text) {
  // Without a lock in edit or insert, the text is not stored.
  if (!FLock || (FLock->State() != dsEdit && FLock->State() != dsInsert)) return;
  FLock->FieldByName(QStringLiteral("PrnParams"))->SetAsString(Text);
  // Post stores the text, and Edit enters edit again so the lock continues for UnlockQs.
  FLock->Post();
  FLock->Edit();
  LoadPrnParams();
}

void TDmQuSU::LoadPrnParams() {
  // The refresh makes fDrQuSuPrnParams hold the stored text. Globals->PrintParams receives the
  // parsed values in order and must hold at least that many.
  fDrQuSu->Refresh();
  const TPrintParams values = ParsePrnParams(fDrQuSuPrnParams->AsString(), Globals->DefaultPrintParams);
  std::copy(values.begin(), values.end(), Globals->PrintParams);
}
