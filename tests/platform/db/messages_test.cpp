// What the user reads when the data refuses a value or an operation: every
// message of the dataset framework and the storage engine, raised the way a
// window meets it, is Greek, names a field by its label and a file by its
// path, and names no component, dataset or column.

#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

#include <functional>

#include "platform/db/clientdataset.h"
#include "platform/db/sqlitestore.h"
#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

struct MessageCase {
  const char* what;
  std::function<void()> raise;
  QString expected;         // the whole message, or its first line for an engine error
  QString userText = {};    // what the user typed, which the message may quote
};

class MessagesTest : public DbTest {
 protected:
  // Builds the table with one seeded row whose QsId is 1, so the taken-key case below has a key to
  // collide with. FTables is then emptied, so each case starts without the tables kept there and
  // opens its own through Sheets.
  void SetUp() override {
    DbTest::SetUp();
    MakeTable(FDb.get(), QStringLiteral("FDrQuSu.DB"),
              {{"QsId", ftInteger, 0, true},
               {"QsCode", ftString, 10, true},
               {"QsCount", ftInteger},
               {"QsLength", ftFloat},
               {"QsDate", ftDate},
               {"QsTime", ftTime},
               {"QsDone", ftBoolean},
               {"QsSmall", ftSmallint}},
              {{"", "QsId", ixPrimary}});
    AppendRows(Table(QStringLiteral("FDrQuSu")), {{1, QStringLiteral("Π1")}});
    FTables.clear();
  }

  // The sheets table as the works window holds it: an inner name of its own,
  // labels for the user.
  TTable* Sheets(TDatabase* db = nullptr) {
    // Each call opens a new cursor and hands it to FTables, so the returned pointer lasts until
    // FTables is cleared, which the loop does after every case. The component name "fDrQuSu"
    // differs from the table name on purpose: the test then checks that it never reaches a
    // message.
    auto t = std::make_unique<TTable>();
    t->SetName(QStringLiteral("fDrQuSu"));
    t->SetDatabase(db ? db : FDb.get());
    t->SetTableName(QStringLiteral("FDrQuSu"));
    t->Open();
    const QList<std::pair<const char*, const char*>> labels{
        {"QsId", "Α/Α"},          {"QsCode", "Κωδικός~φύλλου"}, {"QsCount", "Πλήθος"},   {"QsLength", "Μήκος"},
        {"QsDate", "Ημερομηνία"}, {"QsTime", "Ώρα"},            {"QsDone", "Ολοκληρωμένο"}, {"QsSmall", "Τεμάχια"}};
    // The label for QsCode carries a "~". The expected message spells it "Κωδικός φύλλου", with a
    // space, and "Κωδικός~" is in the forbidden list, so the raw label must never show.
    for (const auto& [name, label] : labels) t->FieldByName(QLatin1String(name))->SetDisplayLabel(QString::fromUtf8(label));
    FTables.push_back(std::move(t));
    return FTables.back().get();
  }

  // Only Exception is caught, so any other throw escapes and fails the test. When nothing is
  // raised, the sentinel text holds Latin words, so both the equality check and the LatinWords
  // check fail for that case.
  static QString MessageOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return QStringLiteral("<nothing raised>");
  }

  // Builds the second line of a message that names a file. The loop compares the first two lines,
  // so this path is checked as well.
  QString Tail(const QString& file) const { return QStringLiteral("\nΑρχείο: ") + Path(file); }
};

// Latin words left once the user's input and the data files' paths (under
// `folder`) are taken out.
QStringList LatinWords(QString message, const QString& input, const QString& folder) {
  // Takes the user's own input out first, so quoted text such as "1.5x" or "maybe" is not counted
  // as a leaked Latin word.
  if (!input.isEmpty()) message.remove(input);
  // Removes the folder and everything after it up to a quote or a line break, so a whole data-file
  // path goes at once. Stopping at the quote keeps the closing quote of the "nothing.xml" message
  // out of the match.
  message.remove(QRegularExpression(QRegularExpression::escape(folder) + QStringLiteral("[^\"\n]*")));
  // The user who holds a record is named as he logged in.
  message.remove(QRegularExpression(QStringLiteral("Χρήστης: [^\n]*")));
  QStringList words;
  // Needs two or more letters or underscores, so a single letter such as the "x" in "1.5x" and
  // numbers like -32768 are never reported.
  static const QRegularExpression latin(QStringLiteral("[A-Za-z_]{2,}"));
  for (auto it = latin.globalMatch(message); it.hasNext();) words << it.next().captured();
  return words;
}

TEST_F(MessagesTest, EveryMessageAUserCanMeetIsGreekAndNamesWhatTheUserSees) {
  const QString sheets = Path(QStringLiteral("FDrQuSu.DB"));
  // Returns a deferred action rather than running it, capturing field and text by value because it
  // runs after typed returns. It edits the only row (QsId 1) of a fresh Sheets and lets SetText
  // raise the conversion error.
  auto typed = [&](const char* field, const QString& text) {
    return [this, field, text] {
      TTable* t = Sheets();
      t->Edit();
      t->FieldByName(QLatin1String(field))->SetText(text);
    };
  };
  // A second connection, used by the lock cases to play the part of another program.
  std::unique_ptr<TDatabase> other = OpenOther();

  const std::vector<MessageCase> cases{
      {"a letter in a whole number", typed("QsCount", QStringLiteral("a")),
       QStringLiteral("Το 'a' δεν είναι έγκυρος ακέραιος αριθμός για το πεδίο 'Πλήθος'"), QStringLiteral("a")},
      {"a fraction in a whole number", typed("QsCount", QStringLiteral("4,2")),
       QStringLiteral("Το '4,2' δεν είναι έγκυρος ακέραιος αριθμός για το πεδίο 'Πλήθος'")},
      {"letters in a number", typed("QsLength", QStringLiteral("1.5x")),
       QStringLiteral("Το '1.5x' δεν είναι έγκυρος αριθμός για το πεδίο 'Μήκος'"), QStringLiteral("1.5x")},
      {"no such date", typed("QsDate", QStringLiteral("31/02/2024")),
       QStringLiteral("Το '31/02/2024' δεν είναι έγκυρη ημερομηνία για το πεδίο 'Ημερομηνία'")},
      {"no such time", typed("QsTime", QStringLiteral("25:99")),
       QStringLiteral("Το '25:99' δεν είναι έγκυρη ώρα για το πεδίο 'Ώρα'")},
      {"neither yes nor no", typed("QsDone", QStringLiteral("maybe")),
       QStringLiteral("Το 'maybe' δεν είναι έγκυρη τιμή Ναι/Όχι για το πεδίο 'Ολοκληρωμένο'"), QStringLiteral("maybe")},
      {"a whole number past its range", typed("QsSmall", QStringLiteral("40000")),
       QStringLiteral("Το 40000 δεν είναι έγκυρη τιμή για το πεδίο 'Τεμάχια'. Το επιτρεπτό όριο τιμών είναι από -32768 "
                      "μέχρι 32767")},
      {"a new record without its code",
       [&] {
         // Only QsId is set, so QsCode stays empty and Post refuses the record.
         TTable* t = Sheets();
         t->Append();
         t->FieldByName(QStringLiteral("QsId"))->SetAsInteger(2);
         t->Post();
       },
       QStringLiteral("Το πεδίο \"Κωδικός φύλλου\" πρέπει να έχει τιμή")},
      {"a key that is taken",
       [&] {
         // QsId 1 is already in the seeded row, so this Post breaks the primary key.
         TTable* t = Sheets();
         t->Append();
         t->FieldByName(QStringLiteral("QsId"))->SetAsInteger(1);
         t->FieldByName(QStringLiteral("QsCode"))->SetAsString(QStringLiteral("Π2"));
         t->Post();
       },
       QStringLiteral("Υπάρχει ήδη εγγραφή με τα ίδια στοιχεία κλειδιού.") + Tail(QStringLiteral("FDrQuSu.DB"))},
      {"a record another program holds",
       [&] {
         // The order matters: the other connection must edit, and so hold the row, before our own
         // Edit reaches it.
         TTable* theirs = Sheets(other.get());
         theirs->Edit();
         Sheets()->Edit();
       },
       QStringLiteral("Η εγγραφή χρησιμοποιείται από άλλο χρήστη ή πρόγραμμα.") + Tail(QStringLiteral("FDrQuSu.DB"))},
      {"a table another program holds whole",
       [&] {
         // Our own cursors are closed first, so the exclusive open on the other connection can
         // succeed. The Open inside Sheets then meets that hold.
         FTables.clear();
         auto theirs = std::make_unique<TTable>();
         theirs->SetDatabase(other.get());
         theirs->SetTableName(QStringLiteral("FDrQuSu"));
         theirs->SetExclusive(true);
         theirs->Open();
         FTables.push_back(std::move(theirs));
         Sheets();
       },
       QStringLiteral("Το αρχείο χρησιμοποιείται από άλλο χρήστη ή πρόγραμμα.") + Tail(QStringLiteral("FDrQuSu.DB"))},
      {"a table opened for reading only",
       [&] {
         // Same as Sheets but read-only and without labels. Open succeeds and only Edit raises,
         // and this message names no field.
         auto t = std::make_unique<TTable>();
         t->SetName(QStringLiteral("fDrQuSu"));
         t->SetDatabase(FDb.get());
         t->SetTableName(QStringLiteral("FDrQuSu"));
         t->SetReadOnly(true);
         t->Open();
         FTables.push_back(std::move(t));
         FTables.back()->Edit();
       },
       QStringLiteral("Τα δεδομένα είναι μόνο για ανάγνωση και δεν μπορούν να αλλάξουν")},
      {"a field the data lacks", [&] { Sheets()->FieldByName(QStringLiteral("QsNope")); },
       QStringLiteral("Δεν βρέθηκε ένα πεδίο των δεδομένων")},
      {"a table that is not there",
       [&] {
         // This table was never created. The expected tail shows that the name resolves to the
         // file FMissing.DB.
         TTable t;
         t.SetDatabase(FDb.get());
         t.SetTableName(QStringLiteral("FMissing"));
         t.Open();
       },
       QStringLiteral("Το αρχείο δεδομένων δεν υπάρχει.") + Tail(QStringLiteral("FMissing.DB"))},
      {"a data file that is no data file",
       [&] {
         // 4096 bytes of 'x' give a file that exists but is not a valid SQLite file, so Open
         // reports it as damaged.
         QFile f(Path(QStringLiteral("FBroken.DB")));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(QByteArray(4096, 'x'));
         f.close();
         TTable t;
         t.SetDatabase(FDb.get());
         t.SetTableName(QStringLiteral("FBroken"));
         t.Open();
       },
       QStringLiteral("Το αρχείο δεδομένων είναι κατεστραμμένο.") + Tail(QStringLiteral("FBroken.DB"))},
      {"a saved form that cannot be opened",
       [&] {
         TClientDataSet cds;
         cds.SetName(QStringLiteral("cdsVars"));
         cds.LoadFromFile(Path(QStringLiteral("nothing.xml")));
       },
       QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του αρχείου \"%1\"").arg(Path(QStringLiteral("nothing.xml")))},
      {"a full disk", [&] { tvdb::RaiseSqlite(nullptr, SQLITE_FULL, sheets); },
       QStringLiteral("Ο δίσκος είναι γεμάτος.") + Tail(QStringLiteral("FDrQuSu.DB"))},
      {"a failing disk", [&] { tvdb::RaiseSqlite(nullptr, SQLITE_IOERR, sheets); },
       QStringLiteral("Σφάλμα ανάγνωσης ή εγγραφής στο δίσκο.") + Tail(QStringLiteral("FDrQuSu.DB"))},
      {"a file the system will not write", [&] { tvdb::RaiseSqlite(nullptr, SQLITE_READONLY, sheets); },
       QStringLiteral("Το αρχείο είναι μόνο για ανάγνωση.") + Tail(QStringLiteral("FDrQuSu.DB"))},
      {"a file the system will not open", [&] { tvdb::RaiseSqlite(nullptr, SQLITE_CANTOPEN, sheets); },
       QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του αρχείου.") + Tail(QStringLiteral("FDrQuSu.DB"))},
      {"any other failure of the engine", [&] { tvdb::RaiseSqlite(nullptr, SQLITE_MISUSE, sheets); },
       QStringLiteral("Σφάλμα της βάσης δεδομένων.") + Tail(QStringLiteral("FDrQuSu.DB"))},
  };

  // Names the user never sees: the component names, the column names and the raw label. None of
  // them may appear in any message.
  const QStringList inner{QStringLiteral("fDrQuSu"), QStringLiteral("cdsVars"), QStringLiteral("QsCode"),
                          QStringLiteral("QsCount"), QStringLiteral("QsNope"),  QStringLiteral("Κωδικός~")};
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString message = MessageOf(c.raise);
    EXPECT_EQ(message.section(QLatin1Char('\n'), 0, 1), c.expected.section(QLatin1Char('\n'), 0, 1));
    for (const QString& name : inner) EXPECT_FALSE(message.contains(name)) << "names " << name.toStdString();
    EXPECT_EQ(LatinWords(message, c.userText, FDir.path()), QStringList()) << message.toStdString();
    // Closes every cursor a case opened, so a lock or exclusive hold from one case cannot change
    // the message of the next.
    FTables.clear();
  }
}

// The engine's messages keep the user's lines first; its own words and the
// column concerned follow as further errors, out of the user's sight.
TEST_F(MessagesTest, TheEnginesOwnWordsStayBehindTheMessage) {
  try {
    // A null handle with a bare code is enough to build the exception. FAIL catches the case where
    // nothing is raised.
    tvdb::RaiseSqlite(nullptr, SQLITE_FULL, Path(QStringLiteral("FDrQuSu.DB")));
    FAIL();
  } catch (const EDBEngineError& e) {
    // Exactly two errors: the first repeats the user's message, and the second is SQLite's own
    // text for the code.
    ASSERT_EQ(e.ErrorCount(), 2);
    EXPECT_EQ(e.Errors(0).Message, e.Message());
    EXPECT_EQ(e.Errors(1).Message, QString::fromUtf8(sqlite3_errstr(SQLITE_FULL)));
  }
}

}  // namespace
