// The message catalogue: ids, exact texts (typos and line-break kinds
// included) and the lists that callers split.

#include <gtest/gtest.h>

#include "base/kernel/kernel.h"
#include "base/kernel/messages.h"

namespace {

// The catalogue is 65120, 65121, 65130, then 65136 to 65263 without 65248 and 65249, in ascending
// order, and MessageIds must return exactly that list. Ids outside it give an empty string.
TEST(Messages, EveryIdAndNoOther) {
  QList<int> expected{65120, 65121, 65130};
  for (int id = 65136; id <= 65231; ++id) expected << id;
  for (int id = 65232; id <= 65247; ++id) expected << id;
  for (int id = 65250; id <= 65263; ++id) expected << id;
  // Ids without a message in between.
  for (int id : {65248, 65249}) expected.removeAll(id);
  EXPECT_EQ(MessageIds(), expected);
  for (int id : {0, 65122, 65135, 65248, 65249, 65264, -1}) EXPECT_EQ(LoadStr(id), QString()) << id;
}

// Texts must match character for character as stored, including the printf-style placeholders that
// callers fill in.
TEST(Messages, ExactTexts) {
  const struct {
    int id;
    const char16_t* text;
  } cases[] = {
      {65120, u"Φόρτωση παραμέτρων;"},
      {65130, u"Το %g δεν είναι έγκυρη τιμή για το πεδίο '%s'. Το επιτρεπτό όριο τιμών είναι από %g μέχρι %g"},
      {65137, u"Δεδομένα εισαγωγής: βρέθηκε λάθος αριθμός εγγραφφών (%d)"},
      {65144, u"Pimbolet ή Tavrimeko32"},
      {65149, u"Αποτυχία δημιουργίας αρχείου υπολγισμού"},
      {65155, u"Δεν επιτρέπεται να υπάρχουν ενεργά παράθυρα κατά την εκτέλεση αυτής της εργασίας.\r\n"
              u"Γιά να συνεχίσετε πρέπει να κλείσετε τα ενεργά παράθυρα της εφαρμογής και να ξαναπροσπαθήσετε"},
      {65159, u"Δεν αναδημιουργήθηκαν οι δείκτες γιά το αρχείο %s.%sΑιτία: %s"},
      {65165, u"Σφάλμα στο αρχείο %s - %s.\r\nΠεριγραφή σφάλματος: \"%s\""},
      {65182, u"Δεν επιτρέπεται η διαγρφή του τρέχοντος χρήστη"},
      {65199, u"ΠΡΟΣΟΧΗ: H διαγραφή της επιμέτρησης θα διαγράψει και τα αναλυτικά στοιχεία της Επιμέτρησης.\n"
              u"Να γίνει η διαγραφή;"},
      {65201, u"Οταν ορίσετε Υπολογισμό, οι τιμές των επιμετρήσεων θα είναι σε μέτρα.\r"
              u"Στην αντίθετη περίπτωση θα είναι σε εκατοστά και θα μετατραπούν αυτόματα σε μέτρα"},
      {65230, u"Αποθήκευση αλλαγών στο σχέδιο \"%s\";"},
      {65243, u"%s: Constructing class with wrong Owner"},
      {65256, u"Το κείμενο έχει αλλάξει.\nΝα ακυρωθούν οι αλλαγές;"},
      {65258, u"Εχουν γίνει αλλαγές. Να ακυρωθούν;"},
      {65259, u"Το πεδίο \"%s\" πρέπει να έχει τιμή"},
      {65260, u"Ολα τα ερχεία (*.*)|*.*"},
      {65263, u"Μαρτίου"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadStr(c.id), QString::fromUtf16(c.text)) << c.id;
}

// Several ids in the catalogue hold empty texts, so an empty LoadStr does not mean a missing id;
// 65224 among them is not empty. 65148 and 65167 are ';'-separated lists that callers split with
// NewListFromText.
TEST(Messages, EmptyTextsAndLists) {
  for (int id : {65223, 65225, 65226, 65227, 65228, 65229}) EXPECT_EQ(LoadStr(id), QString()) << id;
  EXPECT_FALSE(LoadStr(65224).isEmpty());
  EXPECT_EQ(*NewListFromText(LoadStr(65148)),
            (QStringList{QStringLiteral("Πρόσθεση (+)"), QStringLiteral("Αφαίρεση (-)"), QStringLiteral("Εμφάνιση (!)")}));
  EXPECT_EQ(NewListFromText(LoadStr(65167))->size(), 5);
  // Line-break kinds.
  EXPECT_EQ(LoadStr(65201).count(QLatin1Char('\r')), 1);
  EXPECT_EQ(LoadStr(65201).count(QLatin1Char('\n')), 0);
  for (int id : {65199, 65256}) {
    EXPECT_EQ(LoadStr(id).count(QLatin1Char('\n')), 1) << id;
    EXPECT_EQ(LoadStr(id).count(QLatin1Char('\r')), 0) << id;
  }
  for (int id : {65155, 65165}) EXPECT_EQ(LoadStr(id).count(QLatin1String("\r\n")), 1) << id;
}

}  // namespace
