// Field values and their text under the Greek format settings.

#include "platform/core/numtext.h"
#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

// Every test gets a new client dataset with one field per listed type and one appended record, so
// setters can be called without calling Edit first.
class FieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Definition order sets field numbers: S is FieldNo 1 and Index 0, and M is FieldNo 11. Only S
    // has a size, 5, so "ΑΒΓΔΕΖΗ" is stored as "ΑΒΓΔΕ".
    for (auto [name, type, size] : {std::tuple{"S", ftString, 5}, std::tuple{"I", ftInteger, 0}, std::tuple{"SI", ftSmallint, 0},
                                    std::tuple{"W", ftWord, 0}, std::tuple{"F", ftFloat, 0}, std::tuple{"C", ftCurrency, 0},
                                    std::tuple{"B", ftBoolean, 0}, std::tuple{"D", ftDate, 0}, std::tuple{"T", ftTime, 0},
                                    std::tuple{"DT", ftDateTime, 0}, std::tuple{"M", ftMemo, 0}})
      Cds.FieldDefs().Add(QString::fromLatin1(name), type, size);
    // CreateDataSet turns the definitions into fields, so Append can only come after it.
    // PropertiesOfAField later posts the record that Append starts here.
    Cds.CreateDataSet();
    Cds.Append();
  }
  // FieldByName throws for an unknown name, as the end of PropertiesOfAField shows. FindField
  // returns null instead. Both match names without regard to case.
  TField* F(const char* n) { return Cds.FieldByName(QString::fromLatin1(n)); }
  TClientDataSet Cds;
};

// Decimals use a comma and thousands a dot, so 1234.5 under "#,##0.00" reads "1.234,50". Text uses
// the edit format once one is set, and the display format until then.
TEST_F(FieldsTest, TextFollowsTheFormats) {
  F("F")->SetAsString(QStringLiteral("1234,5"));
  EXPECT_EQ(F("F")->AsFloat(), 1234.5);
  EXPECT_EQ(F("F")->AsString(), QStringLiteral("1234,5"));
  EXPECT_EQ(F("F")->DisplayText(), QStringLiteral("1234,5"));
  // Display and edit formats are set through the typed field classes, so the generic TField
  // pointers are cast to the class of each declared type.
  auto* f = static_cast<TFloatField*>(F("F"));
  f->SetDisplayFormat(QStringLiteral("#,##0.00"));
  EXPECT_EQ(f->DisplayText(), QStringLiteral("1.234,50"));
  EXPECT_EQ(f->Text(), QStringLiteral("1.234,50")) << "no edit format: the display format edits too";
  f->SetEditFormat(QStringLiteral("0.00"));
  EXPECT_EQ(f->Text(), QStringLiteral("1234,50"));
  // Currency display text adds the currency sign after the number. The edit text keeps only the
  // two-decimal number.
  F("C")->SetAsFloat(12.5);
  EXPECT_EQ(F("C")->DisplayText(), QStringLiteral("12,50 €"));
  EXPECT_EQ(F("C")->Text(), QStringLiteral("12,50"));
  F("I")->SetAsInteger(7);
  // The leading space in the format is literal, so 7 displays as " 7". AsString ignores the
  // display format.
  static_cast<TIntegerField*>(F("I"))->SetDisplayFormat(QStringLiteral(" #"));
  EXPECT_EQ(F("I")->DisplayText(), QStringLiteral(" 7"));
  EXPECT_EQ(F("I")->AsString(), QStringLiteral("7"));
  // Dates read day first: "5/1/2024" is 5 January, written back zero-padded as "05/01/2024".
  F("D")->SetAsString(QStringLiteral("5/1/2024"));
  EXPECT_EQ(F("D")->AsString(), QStringLiteral("05/01/2024"));
  static_cast<TDateTimeField*>(F("D"))->SetDisplayFormat(QStringLiteral("dd mmm yyyy"));
  EXPECT_EQ(F("D")->DisplayText(), QStringLiteral("05 Ιαν 2024"));
  F("T")->SetValue(QTime(9, 5, 7));
  EXPECT_EQ(F("T")->AsString(), QStringLiteral("09:05:07"));
  F("B")->SetAsBoolean(true);
  EXPECT_EQ(F("B")->AsString(), QStringLiteral("True"));
  // Display values are given as "true text;false text". Assigning a string to the field accepts a
  // prefix of either text in any case, so "όχ" sets false.
  static_cast<TBooleanField*>(F("B"))->SetDisplayValues(QStringLiteral("Ναι;Όχι"));
  EXPECT_EQ(F("B")->DisplayText(), QStringLiteral("Ναι"));
  F("B")->SetAsString(QStringLiteral("όχ"));
  EXPECT_FALSE(F("B")->AsBoolean()) << "a beginning of the false text, without regard to case";
  F("M")->SetAsString(QStringLiteral("κείμενο"));
  // A memo's display text is a placeholder, while Text returns its content.
  EXPECT_EQ(F("M")->DisplayText(), QStringLiteral("(MEMO)"));
  EXPECT_EQ(F("M")->Text(), QStringLiteral("κείμενο"));
}

// Each case goes through SetValue and must either be accepted or raise exactly the listed message.
// Accepted values stay in their fields for the checks after the loop.
TEST_F(FieldsTest, ConversionsAndRanges) {
  struct Case {
    const char* field;
    QVariant value;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {"I", QStringLiteral(" 42 "), nullptr},
      {"I", QStringLiteral("4,2"), "Το '4,2' δεν είναι έγκυρος ακέραιος αριθμός για το πεδίο 'I'"},
      {"I", 2.5, nullptr},
      {"SI", 40000, "Το 40000 δεν είναι έγκυρη τιμή για το πεδίο 'SI'. Το επιτρεπτό όριο τιμών είναι από -32768 μέχρι 32767"},
      {"W", -1, "Το -1 δεν είναι έγκυρη τιμή για το πεδίο 'W'. Το επιτρεπτό όριο τιμών είναι από 0 μέχρι 65535"},
      {"F", QStringLiteral("1.5"), "Το '1.5' δεν είναι έγκυρος αριθμός για το πεδίο 'F'"},
      {"F", QStringLiteral("-1,5E3"), nullptr},
      {"B", QStringLiteral("maybe"), "Το 'maybe' δεν είναι έγκυρη τιμή Ναι/Όχι για το πεδίο 'B'"},
      {"D", QStringLiteral("31/02/2024"), "Το '31/02/2024' δεν είναι έγκυρη ημερομηνία για το πεδίο 'D'"},
  };
  for (const Case& c : cases) {
    try {
      F(c.field)->SetValue(c.value);
      EXPECT_EQ(c.error, nullptr) << c.field << " took " << c.value.toString().toStdString();
    } catch (const Exception& e) {
      // ASSERT_NE ends the test when an error was not expected, so the next line never converts a
      // null expected text.
      ASSERT_NE(c.error, nullptr) << e.Message().toStdString();
      // Messages quote text input ('4,2') but show numeric input bare (40000). Range errors also
      // give the type's bounds, for example 0 to 65535 for W.
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.error));
    }
  }
  EXPECT_EQ(F("I")->AsInteger(), 2) << "halves go to the even number";
  EXPECT_EQ(F("F")->AsFloat(), -1500.0);
  F("S")->SetAsString(QStringLiteral("ΑΒΓΔΕΖΗ"));
  EXPECT_EQ(F("S")->AsString(), QStringLiteral("ΑΒΓΔΕ"));
  // A string field also takes and returns integers, converting through its text.
  F("S")->SetAsInteger(12);
  EXPECT_EQ(F("S")->AsInteger(), 12);
  // After Clear the field is null: it reads 0 as an integer and shows empty display text.
  F("S")->Clear();
  EXPECT_TRUE(F("S")->IsNull());
  EXPECT_EQ(F("S")->AsInteger(), 0);
  EXPECT_EQ(F("S")->DisplayText(), QString());
  F("DT")->SetAsDateTime(QDateTime(QDate(2024, 3, 1), QTime(13, 45)));
  EXPECT_EQ(F("DT")->AsString(), QStringLiteral("01/03/2024 13:45:00"));
  // AsFloat of a date-time equals the serial that DateTimeToSerial gives for the same moment.
  EXPECT_EQ(F("DT")->AsFloat(), DateTimeToSerial(QDateTime(QDate(2024, 3, 1), QTime(13, 45))));
}

TEST_F(FieldsTest, PropertiesOfAField) {
  TField* s = F("S");
  // FieldNo counts from 1 in definition order, while Index counts from 0.
  EXPECT_EQ(s->FieldNo(), 1);
  EXPECT_EQ(F("M")->FieldNo(), 11);
  EXPECT_EQ(s->Index(), 0);
  EXPECT_EQ(s->DisplayLabel(), QStringLiteral("S"));
  s->SetDisplayLabel(QStringLiteral("Κωδικός"));
  EXPECT_EQ(s->DisplayName(), QStringLiteral("Κωδικός"));
  // A string field's display width is its size, 5 for S.
  EXPECT_EQ(s->DisplayWidth(), 5);
  EXPECT_EQ(F("F")->Alignment(), taRightJustify);
  // Post fails because S is required and still empty. The message names the field by its display
  // label, not by "S".
  s->SetRequired(true);
  try {
    Cds.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Το πεδίο \"Κωδικός\" πρέπει να έχει τιμή"));
  }
  // A read-only field refuses any assignment with EDatabaseError. Clearing the flag lets S take
  // "x", so the second Post succeeds.
  s->SetReadOnly(true);
  EXPECT_FALSE(s->CanModify());
  EXPECT_THROW(s->SetAsString(QStringLiteral("x")), EDatabaseError);
  s->SetReadOnly(false);
  s->SetAsString(QStringLiteral("x"));
  Cds.Post();
  EXPECT_EQ(Cds.FindField(QStringLiteral("s")), s) << "names match without regard to case";
  EXPECT_EQ(Cds.FindField(QStringLiteral("none")), nullptr);
  Cds.SetName(QStringLiteral("cdsVars"));
  try {
    Cds.FieldByName(QStringLiteral("none"));
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Δεν βρέθηκε ένα πεδίο των δεδομένων"));
  }
}

// The no-case comparisons fold case, accents, dialytika and final sigma, including accents written
// as separate combining marks. Latin sorts before Greek, and a shorter equal prefix sorts first
// ("Ω" before "ωα").
TEST(Collation, GreekCaseAndAccentsFoldTogether) {
  using tvdb::CompareTextNoCase;
  EXPECT_EQ(CompareTextNoCase(u"ΆΡΤΑ", u"άρτα"), 0);
  EXPECT_EQ(CompareTextNoCase(u"ΑΡΤΑ", u"Άρτα"), 0);
  EXPECT_EQ(CompareTextNoCase(u"ΐ", u"Ι"), 0);
  EXPECT_EQ(CompareTextNoCase(u"ς", u"Σ"), 0);
  EXPECT_EQ(CompareTextNoCase(u"Café", u"CAFE"), 0);
  EXPECT_EQ(CompareTextNoCase(QString::fromUtf8("α\xCC\x81"), u"ά"), 0) << "decomposed accents too";
  EXPECT_LT(CompareTextNoCase(u"αβγ", u"ΑΒΔ"), 0);
  EXPECT_LT(CompareTextNoCase(u"Ω", u"ωα"), 0);
  EXPECT_LT(CompareTextNoCase(u"z", u"α"), 0) << "Latin before Greek";
  // The binary comparison keeps case, so lower-case α sorts after capital Ω.
  EXPECT_GT(tvdb::CompareTextBinary(u"α", u"Ω"), 0);
  const QByteArray a = QStringLiteral("Ζώνη").toUtf8(), b = QStringLiteral("ΖΩΝΗ").toUtf8();
  // The UTF-8 form takes explicit byte lengths and folds like the QString form.
  EXPECT_EQ(tvdb::CompareUtf8NoCase(a.constData(), int(a.size()), b.constData(), int(b.size())), 0);
  EXPECT_TRUE(tvdb::StartsWithNoCase(u"Άρτα - Πρέβεζα", u"αρτα"));
}

// Each test points TAVRIMEKO_CONFIG_HOME at a temporary folder and TearDown puts back the saved
// value. ResetSettingsStore follows each change of the variable, so settings come from the folder
// then named.
class SessionTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    FOldConfig = qgetenv("TAVRIMEKO_CONFIG_HOME");
    qputenv("TAVRIMEKO_CONFIG_HOME", FConfig.path().toUtf8());
    ResetSettingsStore();
  }
  void TearDown() override {
    qputenv("TAVRIMEKO_CONFIG_HOME", FOldConfig);
    ResetSettingsStore();
    DbTest::TearDown();
  }
  QTemporaryDir FConfig;
  QByteArray FOldConfig;
};

TEST_F(SessionTest, AliasesNameTheDataFolder) {
  // Alias names match without regard to case. The default alias resolves to DB under the
  // configuration folder and creates it.
  EXPECT_TRUE(Session().IsAlias(QStringLiteral("velunordb")));
  const QString def = Session().GetAliasPath(QStringLiteral("VelunorDB"));
  EXPECT_EQ(def, QDir(FConfig.path()).filePath(QStringLiteral("DB")));
  EXPECT_TRUE(QFileInfo(def).isDir()) << "the default data folder is made when missing";

  // The trailing slash is dropped, so the stored path equals FDir.path().
  Session().AddStandardAlias(QStringLiteral("WorkDB"), FDir.path() + QStringLiteral("/"));
  EXPECT_EQ(Session().GetAliasPath(QStringLiteral("workdb")), FDir.path());
  EXPECT_EQ(Session().GetAliasDriverName(QStringLiteral("WorkDB")), QStringLiteral("STANDARD"));
  EXPECT_TRUE(Session().GetAliasNames().contains(QStringLiteral("WorkDB")));
  MakeTable(FDb.get(), QStringLiteral("FQsErg.DB"), {{"PreId", ftInteger}});

  TDatabase dbMain;
  dbMain.SetDatabaseName(QStringLiteral("dbMain"));
  dbMain.SetAliasName(QStringLiteral("WorkDB"));
  TTable t;
  // The table names its TDatabase by the database name in a different case. Opening the table
  // connects that database and resolves its alias to a directory.
  t.SetDatabaseName(QStringLiteral("DBMAIN"));
  t.SetTableName(QStringLiteral("fqserg"));
  t.Open();
  EXPECT_TRUE(dbMain.Connected()) << "the table opened its database";
  EXPECT_EQ(t.Database(), &dbMain);
  EXPECT_EQ(dbMain.Directory(), FDir.path());
  dbMain.Close();
  EXPECT_FALSE(t.Active()) << "closing a database closes its datasets";

  TTable byAlias;
  // A table may also name an alias directly, without any TDatabase object.
  byAlias.SetDatabaseName(QStringLiteral("WorkDB"));
  byAlias.SetTableName(QStringLiteral("FQsErg"));
  byAlias.Open();
  EXPECT_EQ(byAlias.RecordCount(), 0);
  byAlias.Close();

  TDatabase unknown;
  unknown.SetAliasName(QStringLiteral("NoSuchAlias"));
  // Both an unknown alias and an alias with the POSTGRES driver fail on Open with EDBEngineError.
  EXPECT_THROW(unknown.Open(), EDBEngineError);
  Session().AddAlias(QStringLiteral("Server"), QStringLiteral("POSTGRES"), {QStringLiteral("HOST=x")});
  TDatabase server;
  server.SetAliasName(QStringLiteral("Server"));
  EXPECT_THROW(server.Open(), EDBEngineError);
  Session().DeleteAlias(QStringLiteral("Server"));
  EXPECT_FALSE(Session().IsAlias(QStringLiteral("Server")));
  TTable nowhere;
  nowhere.SetDatabaseName(QStringLiteral("NoSuchDatabase"));
  nowhere.SetTableName(QStringLiteral("X"));
  EXPECT_THROW(nowhere.Open(), EDBEngineError);
}

// Fourteen files are more than SQLite attaches at once. Each table is posted to in turn, and the
// memos are read back after other files took their place.
TEST_F(SessionTest, MoreFilesThanSQLiteAttachesAtOnce) {
  std::vector<TTable*> tables;
  for (int i = 0; i < 14; ++i) {
    const QString name = QStringLiteral("F%1.DB").arg(i);
    MakeTable(FDb.get(), name, {{"A", ftInteger}, {"M", ftMemo}});
    tables.push_back(Table(name));
  }
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 14; ++i) {
      tables[size_t(i)]->Append();
      tables[size_t(i)]->FieldByName(QStringLiteral("A"))->SetAsInteger(round);
      tables[size_t(i)]->FieldByName(QStringLiteral("M"))->SetAsString(QStringLiteral("memo %1").arg(i));
      tables[size_t(i)]->Post();
    }
  for (int i = 0; i < 14; ++i) {
    tables[size_t(i)]->Refresh();
    EXPECT_EQ(tables[size_t(i)]->RecordCount(), 2);
    EXPECT_EQ(tables[size_t(i)]->FieldByName(QStringLiteral("M"))->AsString(), QStringLiteral("memo %1").arg(i))
        << "a memo read after its file was detached";
  }
  // Inside one transaction all fourteen files would have to stay attached together, so the deletes
  // stop with TooManyFiles. Rollback must then leave two records in every table.
  FDb->StartTransaction();
  try {
    for (int i = 0; i < 14; ++i) tables[size_t(i)]->Delete();
    FAIL() << "a transaction over 14 files";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DbiErr::TooManyFiles) << e.Message().toStdString();
  }
  FDb->Rollback();
  for (TTable* t : tables) EXPECT_EQ(t->RecordCount(), 2);
}

}  // namespace
