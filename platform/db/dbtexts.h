/*
 * Builds each user-facing message of the dataset framework and the storage engine as a new
 * QString, one inline function per message, grouped by what the message concerns. Functions with
 * parameters place the caller's text (a typed value, a field label, a path, a name) into the
 * sentence with QString::arg. In the engine group, OnTable and ByUser append a file line or a user
 * line to a message built by another function here. Nothing is stored between calls.
 */
#pragma once
// The messages of the dataset framework and the storage engine, as the user
// reads them: Greek, naming a field by its label and a data file by its path,
// never by a component's or a column's inner name.

#include <QString>

namespace dbtext {

// ---- a field's value ----
inline QString NotInteger(const QString& text, const QString& label) {
  // The two-argument arg fills %1 and %2 in one pass, so a typed text or label that itself
  // contains "%2" is placed as written and not substituted again.
  return QStringLiteral("Το '%1' δεν είναι έγκυρος ακέραιος αριθμός για το πεδίο '%2'").arg(text, label);
}
inline QString NotNumber(const QString& text, const QString& label) {
  return QStringLiteral("Το '%1' δεν είναι έγκυρος αριθμός για το πεδίο '%2'").arg(text, label);
}
inline QString NotBoolean(const QString& text, const QString& label) {
  return QStringLiteral("Το '%1' δεν είναι έγκυρη τιμή Ναι/Όχι για το πεδίο '%2'").arg(text, label);
}
// Date, time and date-time each have their own sentence, so the caller picks the one that matches
// the field's type rather than one shared message.
inline QString NotDate(const QString& text, const QString& label) {
  return QStringLiteral("Το '%1' δεν είναι έγκυρη ημερομηνία για το πεδίο '%2'").arg(text, label);
}
inline QString NotTime(const QString& text, const QString& label) {
  return QStringLiteral("Το '%1' δεν είναι έγκυρη ώρα για το πεδίο '%2'").arg(text, label);
}
inline QString NotDateTime(const QString& text, const QString& label) {
  return QStringLiteral("Το '%1' δεν είναι έγκυρη ημερομηνία και ώρα για το πεδίο '%2'").arg(text, label);
}
// The class library's range message, as the numeric edit's (65130) reads.
inline QString OutOfRange(const QString& value, const QString& label, const QString& min, const QString& max) {
  // Value, label, lower and upper bound arrive as already formatted strings, so number formatting
  // is the caller's job, and all four are filled in one pass; unlike the other field messages, the
  // value stands unquoted and only the label is in single quotes.
  return QStringLiteral("Το %1 δεν είναι έγκυρη τιμή για το πεδίο '%2'. Το επιτρεπτό όριο τιμών είναι από %3 μέχρι %4")
      .arg(value, label, min, max);
}
// The form of the catalogue's required-field message (65259).
inline QString Required(const QString& label) { return QStringLiteral("Το πεδίο \"%1\" πρέπει να έχει τιμή").arg(label); }
// FieldReadOnly names the field, while ReadOnlyData below speaks of the whole dataset; pick by
// whether the refusal comes from the field or from the dataset.
inline QString FieldReadOnly(const QString& label) {
  return QStringLiteral("Η τιμή του πεδίου '%1' δεν μπορεί να αλλάξει").arg(label);
}
inline QString FieldWithoutData(const QString& label) {
  return QStringLiteral("Το πεδίο '%1' δεν είναι συνδεδεμένο με δεδομένα").arg(label);
}
inline QString UnknownFieldType() { return QStringLiteral("Άγνωστος τύπος πεδίου"); }
inline QString FieldNotFound() { return QStringLiteral("Δεν βρέθηκε ένα πεδίο των δεδομένων"); }
inline QString FieldTypeMismatch() { return QStringLiteral("Ένα πεδίο των δεδομένων δεν είναι του αναμενόμενου τύπου"); }

// ---- a dataset's state ----
inline QString Closed() { return QStringLiteral("Η εργασία δεν μπορεί να γίνει γιατί τα δεδομένα είναι κλειστά"); }
// Closed and Open are the two sides of a state check: one refuses work because the dataset is
// closed, the other because it is open.
inline QString Open() { return QStringLiteral("Η εργασία δεν μπορεί να γίνει ενώ τα δεδομένα είναι ανοικτά"); }
inline QString NotEditing() { return QStringLiteral("Τα δεδομένα δεν είναι σε μεταβολή ή εισαγωγή εγγραφής"); }
inline QString ReadOnlyData() { return QStringLiteral("Τα δεδομένα είναι μόνο για ανάγνωση και δεν μπορούν να αλλάξουν"); }
inline QString Empty() { return QStringLiteral("Η εργασία δεν μπορεί να γίνει γιατί δεν υπάρχουν εγγραφές"); }
inline QString RecordNotFound() { return QStringLiteral("Δεν βρέθηκε η εγγραφή"); }
// WrongKeyCount is the general count mismatch; TooManyKeyValues is the narrower case of more
// values than the index has fields.
inline QString WrongKeyCount() { return QStringLiteral("Λάθος πλήθος τιμών κλειδιού"); }
inline QString TooManyKeyValues() { return QStringLiteral("Περισσότερες τιμές κλειδιού από τα πεδία της ταξινόμησης"); }
inline QString NoIndex() { return QStringLiteral("Δεν έχει οριστεί ταξινόμηση"); }
inline QString CircularLink() { return QStringLiteral("Δεν επιτρέπεται κυκλική σύνδεση δεδομένων"); }
inline QString NoDatabase() { return QStringLiteral("Δεν έχει οριστεί η βάση δεδομένων"); }
inline QString BadFilter() { return QStringLiteral("Μη έγκυρη έκφραση φιλτραρίσματος"); }
inline QString FilterTypeMismatch() { return QStringLiteral("Ασύμβατοι τύποι τιμών στην έκφραση φιλτραρίσματος"); }
inline QString DuplicateFieldName() { return QStringLiteral("Δύο πεδία έχουν το ίδιο όνομα"); }
inline QString DuplicateIndexName() { return QStringLiteral("Δύο ταξινομήσεις έχουν το ίδιο όνομα"); }
inline QString DefinitionNotFound() { return QStringLiteral("Δεν βρέθηκε ο ορισμός ενός πεδίου ή μιας ταξινόμησης"); }
inline QString NoParameter() { return QStringLiteral("Δεν βρέθηκε μία παράμετρος του ερωτήματος"); }
inline QString NoParameterValue() { return QStringLiteral("Δεν δόθηκε τιμή σε μία παράμετρο του ερωτήματος"); }
inline QString NoResultSet() { return QStringLiteral("Το ερώτημα δεν επιστρέφει εγγραφές"); }
inline QString BadStatement() { return QStringLiteral("Μη έγκυρη ή μη υποστηριζόμενη εντολή ερωτήματος"); }
inline QString BadColumnType() { return QStringLiteral("Μη έγκυρος τύπος πεδίου"); }
inline QString NoFields() { return QStringLiteral("Δεν έχουν οριστεί πεδία"); }
inline QString NoDataPacket() { return QStringLiteral("Δεν υπάρχουν δεδομένα για άνοιγμα"); }
inline QString BadAggregate() { return QStringLiteral("Μη έγκυρη έκφραση συνόλου"); }

// ---- a client dataset's saved form ----
inline QString BadPacket() { return QStringLiteral("Τα αποθηκευμένα δεδομένα δεν είναι έγκυρα"); }
// None of the saved-form messages takes a path; only CannotCreateFile and CannotOpenFile below
// quote one, in double quotes.
inline QString PacketTooLarge() { return QStringLiteral("Τα αποθηκευμένα δεδομένα είναι πολύ μεγάλα"); }
inline QString PacketCannotCarry() { return QStringLiteral("Μία τιμή περιέχει χαρακτήρα που δεν μπορεί να αποθηκευτεί"); }
inline QString CannotWritePacket() { return QStringLiteral("Δεν ήταν δυνατή η αποθήκευση των δεδομένων"); }
inline QString CannotReadPacket() { return QStringLiteral("Δεν ήταν δυνατή η ανάγνωση των δεδομένων"); }
inline QString CannotCreateFile(const QString& path) {
  return QStringLiteral("Δεν ήταν δυνατή η δημιουργία του αρχείου \"%1\"").arg(path);
}
inline QString CannotOpenFile(const QString& path) {
  return QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του αρχείου \"%1\"").arg(path);
}

// ---- the storage engine ----
// An engine message names the data file it concerns on a line of its own.
inline QString OnTable(const QString& message, const QString& path) {
  // An empty path returns the message unchanged; otherwise a newline and a labelled line with the
  // path follow, with nothing added at the end. For example, OnTable(TableBusy(),
  // "/data/STOCK.DB") gives the busy sentence, then a second line ending in /data/STOCK.DB.
  return path.isEmpty() ? message : message + QStringLiteral("\nΑρχείο: ") + path;
}
inline QString ByUser(const QString& message, const QString& user) {
  // Built like OnTable, but for the holder's user name, and it closes the appended line with a
  // full stop; an empty name leaves the message as it was. The two chain: ByUser(OnTable(m, path),
  // user) puts the file line before the user line.
  return user.isEmpty() ? message : message + QStringLiteral("\nΧρήστης: ") + user + u'.';
}
// Most of the fixed engine messages below end in a full stop; OnTable and ByUser append after the
// whole text, so that stop stays at the end of the first line.
inline QString KeyViolation() { return QStringLiteral("Υπάρχει ήδη εγγραφή με τα ίδια στοιχεία κλειδιού."); }
inline QString ValueRequired() { return QStringLiteral("Ένα υποχρεωτικό πεδίο δεν έχει τιμή."); }
inline QString TableBusy() { return QStringLiteral("Το αρχείο χρησιμοποιείται από άλλο χρήστη ή πρόγραμμα."); }
inline QString RecordLocked() { return QStringLiteral("Η εγγραφή χρησιμοποιείται από άλλο χρήστη ή πρόγραμμα."); }
inline QString RecordDeleted() { return QStringLiteral("Η εγγραφή διαγράφηκε από άλλο χρήστη ή πρόγραμμα."); }
inline QString TableReadOnly() { return QStringLiteral("Το αρχείο είναι μόνο για ανάγνωση."); }
inline QString FileCannotOpen() { return QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του αρχείου."); }
inline QString FileDamaged() { return QStringLiteral("Το αρχείο δεδομένων είναι κατεστραμμένο."); }
inline QString DiskFull() { return QStringLiteral("Ο δίσκος είναι γεμάτος."); }
inline QString DiskError() { return QStringLiteral("Σφάλμα ανάγνωσης ή εγγραφής στο δίσκο."); }
inline QString EngineFailed() { return QStringLiteral("Σφάλμα της βάσης δεδομένων."); }
inline QString ValueTooLarge() { return QStringLiteral("Μία τιμή είναι εκτός των ορίων του πεδίου της."); }
inline QString TableMissing() { return QStringLiteral("Το αρχείο δεδομένων δεν υπάρχει."); }
inline QString TableExists() { return QStringLiteral("Το αρχείο δεδομένων υπάρχει ήδη."); }
inline QString IndexMissing() { return QStringLiteral("Λείπει μία ταξινόμηση του αρχείου δεδομένων."); }
inline QString ExclusiveNeeded() { return QStringLiteral("Η εργασία χρειάζεται αποκλειστική χρήση του αρχείου."); }
inline QString CannotDeleteTable() { return QStringLiteral("Δεν ήταν δυνατή η διαγραφή του αρχείου."); }
inline QString CannotRenameTable() { return QStringLiteral("Δεν ήταν δυνατή η μετονομασία του αρχείου."); }
inline QString NoRights() { return QStringLiteral("Δεν υπάρχουν δικαιώματα για αυτή την εργασία στο αρχείο."); }
inline QString NoServerPasswords() {
  return QStringLiteral("Οι κωδικοί πρόσβασης αρχείων δεν υπάρχουν σε βάση δεδομένων διακομιστή.");
}
inline QString BadLayout() { return QStringLiteral("Η δομή του αρχείου δεδομένων δεν είναι έγκυρη."); }
inline QString CannotJoinTransaction() {
  return QStringLiteral("Το αρχείο δεδομένων δεν μπορεί να μπει στη συναλλαγή που εκτελείται.");
}
inline QString BadPassword() { return QStringLiteral("Λάθος κωδικός πρόσβασης του αρχείου."); }
// Quotes the name exactly as the caller passed it; TableFileName passes the untrimmed original, so
// leading or trailing blanks show in the message.
inline QString BadTableName(const QString& name) { return QStringLiteral("Μη έγκυρο όνομα αρχείου δεδομένων: %1").arg(name); }
inline QString CannotMakeFolder(const QString& path) {
  return QStringLiteral("Δεν ήταν δυνατή η δημιουργία του φακέλου %1").arg(path);
}
// NoDataFolder and CannotMakeFolder take a path placed unquoted at the end; NotDataFolder,
// UnknownDatabase, BadAlias and UnknownDriver take a database or driver name, also unquoted.
inline QString NoDataFolder(const QString& path) { return QStringLiteral("Ο φάκελος δεδομένων δεν υπάρχει: %1").arg(path); }
inline QString NotDataFolder(const QString& name) { return QStringLiteral("Η βάση δεδομένων %1 δεν είναι φάκελος δεδομένων.").arg(name); }
inline QString UnknownDatabase(const QString& name) { return QStringLiteral("Άγνωστη βάση δεδομένων: %1").arg(name); }
inline QString BadAlias(const QString& name) { return QStringLiteral("Μη έγκυρο όνομα βάσης δεδομένων: %1").arg(name); }
inline QString UnknownDriver(const QString& name) { return QStringLiteral("Άγνωστος τύπος βάσης δεδομένων: %1").arg(name); }
inline QString DatabaseOpen() { return QStringLiteral("Η εργασία δεν μπορεί να γίνει ενώ η βάση δεδομένων είναι ανοικτή"); }
// InTransaction and NoTransaction are the two sides of a transaction-state check;
// TransactionFailed is for a transaction undone because one of its statements failed.
inline QString InTransaction() { return QStringLiteral("Έχει ήδη αρχίσει μία συναλλαγή."); }
inline QString NoTransaction() { return QStringLiteral("Δεν έχει αρχίσει συναλλαγή."); }
inline QString TransactionFailed() {
  return QStringLiteral("Η συναλλαγή ακυρώθηκε γιατί μία εντολή της απέτυχε.");
}
inline QString NoIndexFields() { return QStringLiteral("Μία ταξινόμηση χρειάζεται τουλάχιστον ένα πεδίο."); }
inline QString OneStatement() { return QStringLiteral("Εκτελείται μία εντολή τη φορά."); }
inline QString CannotOpenLocks(const QString& path) {
  return QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του αρχείου κλειδωμάτων %1").arg(path);
}
// Adjacent string literals inside QStringLiteral join into one at compile time, so the long
// sentence costs no run-time concatenation. The message asks the user to retry once the earlier
// server operation has finished.
inline QString WaitingForServer() {
  return QStringLiteral("Η εργασία δεν έγινε: το πρόγραμμα περιμένει ακόμα την απάντηση του διακομιστή σε "
                        "προηγούμενη εργασία. Δοκιμάστε ξανά μόλις τελειώσει.");
}
// Apart from the delete message below, these connection-loss messages each say the change was not
// saved and that the typed values stay in the window. They differ in the advice: close without
// saving and reopen here and in TableTakenMeanwhile, or wait and retry when a former session still
// holds the record or file.
inline QString RecordTakenMeanwhile() {
  return QStringLiteral("Η εγγραφή πάρθηκε από άλλο χρήστη όσο είχε χαθεί η σύνδεση με τον διακομιστή, και η "
                        "αλλαγή σας δεν καταχωρήθηκε. Οι τιμές που γράψατε μένουν στο παράθυρο: κλείστε το χωρίς "
                        "καταχώρηση και ανοίξτε ξανά την εγγραφή.");
}
// A write refused by the row's version: who changed the record is not known
// (another user, or this program through another of its cursors).
inline QString RecordChangedMeanwhile() {
  // Unlike RecordTakenMeanwhile, this message tells the user that cancelling the typed values
  // brings the window back to the record as it is now stored.
  return QStringLiteral("Η εγγραφή, όπως διαβάστηκε πριν χαθεί η σύνδεση με τον διακομιστή, άλλαξε ή διαγράφηκε στο "
                        "μεταξύ, και η αλλαγή σας δεν καταχωρήθηκε. Οι τιμές που γράψατε μένουν στο παράθυρο· με "
                        "την ακύρωσή τους το παράθυρο δείχνει την εγγραφή όπως είναι καταχωρημένη τώρα.");
}
// The delete counterpart: it says the record was not deleted and that the window already shows the
// stored data, so it mentions no typed values.
inline QString DeletedRecordChangedMeanwhile() {
  return QStringLiteral("Η εγγραφή, όπως διαβάστηκε πριν χαθεί η σύνδεση με τον διακομιστή, άλλαξε ή διαγράφηκε στο "
                        "μεταξύ, και δεν διαγράφηκε. Το παράθυρο δείχνει τώρα τα δεδομένα όπως είναι καταχωρημένα.");
}
inline QString RecordHeldByFormerSession() {
  return QStringLiteral("Η εγγραφή κρατιέται ακόμα από την προηγούμενη σύνδεση του προγράμματος με τον διακομιστή, "
                        "που ο διακομιστής δεν έχει τερματίσει ακόμα, και η αλλαγή σας δεν καταχωρήθηκε. Οι τιμές "
                        "που γράψατε μένουν στο παράθυρο: δοκιμάστε ξανά σε λίγο.");
}
inline QString TableHeldByFormerSession() {
  return QStringLiteral("Το αρχείο κρατιέται ακόμα από την προηγούμενη σύνδεση του προγράμματος με τον διακομιστή, "
                        "που ο διακομιστής δεν έχει τερματίσει ακόμα, και η αλλαγή σας δεν καταχωρήθηκε. Οι τιμές "
                        "που γράψατε μένουν στο παράθυρο: δοκιμάστε ξανά σε λίγο.");
}
inline QString TableTakenMeanwhile() {
  return QStringLiteral("Το αρχείο πάρθηκε από άλλο χρήστη όσο είχε χαθεί η σύνδεση με τον διακομιστή, και η "
                        "αλλαγή σας δεν καταχωρήθηκε. Οι τιμές που γράψατε μένουν στο παράθυρο: κλείστε το χωρίς "
                        "καταχώρηση και ανοίξτε ξανά το αρχείο.");
}
// Like the other fixed engine sentences, it carries no path itself; a caller that knows the file
// adds it through OnTable.
inline QString TooManyFiles() { return QStringLiteral("Πάρα πολλά ανοικτά αρχεία δεδομένων."); }

}  // namespace dbtext
