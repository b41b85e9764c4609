// The main data module, Globals and the field helpers on a real data folder.

#include <gtest/gtest.h>

#include <QFile>

#include "base/data/ddb.h"
#include "base/data/fieldutils.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "platform/core/format.h"
#include "platform/core/formatsettings.h"
#include "platform/core/settingsstore.h"
#include "tests/base/data/datatest.h"

namespace {

using GlobalsTest = datatest::AppTest;

// Freeing the module clears the DmDbMain global. Module is nulled so TearDown does not free it
// again.
TEST_F(GlobalsTest, TheMainModuleConnectsToTheAliasFolder) {
  Start();
  EXPECT_EQ(DmDbMain, Module);
  EXPECT_TRUE(DmDbMain->dbMain->Connected());
  EXPECT_EQ(DmDbMain->DatabasePath, Data.path() + "/");
  EXPECT_EQ(DmDbMain->imlButtons->Count(), 29);
  EXPECT_EQ(DmDbMain->imlPalette->Count(), 6);
  EXPECT_EQ(DmDbMain->imlPalette->Width(), 24);
  auto t = DmDbMain->NewTable("FAUTOINC", false);
  EXPECT_EQ(t->Database(), DmDbMain->dbMain);
  Module->Free();
  Module = nullptr;
  EXPECT_EQ(DmDbMain, nullptr);
}

// The cases show the flags as bits. No marker gives 1, FARTICLE.DB adds 2 (3) and FYP.DB adds 4
// (5), so both give 7. The source is 1 with only the article marker and 2 whenever FYP is there.
// Lower-case names are found as well.
TEST_F(GlobalsTest, WorksSourcesFromTheMarkerFiles) {
  const struct {
    QStringList files;
    int flags, source;
  } cases[] = {{{}, 1, 0}, {{"FARTICLE.DB"}, 3, 1}, {{"farticle.db", "Fyp.DB"}, 7, 2}, {{"FYP.DB"}, 5, 2}};
  Start();
  for (const auto& c : cases) {
    // Every marker from the previous case is removed first, in both cases of letters, so cases do
    // not leak into each other.
    for (const QString& f : QDir(Data.path()).entryList({"F*.DB", "f*.db"}, QDir::Files))
      QFile::remove(Data.filePath(f));
    for (const QString& f : c.files) Touch(f);
    Globals->DetectProjectSources();
    EXPECT_EQ(Globals->SourceFlags(), c.flags) << c.files.join(",").toStdString();
    EXPECT_EQ(Globals->ProjectSource(), c.source) << c.files.join(",").toStdString();
  }
}

TEST_F(GlobalsTest, UsersAndIniNames) {
  Start();
  // The user id is written as eight hex digits: 255 gives 000000FF.
  EXPECT_EQ(QFileInfo(Globals->UserIniFileName()).fileName(), "Tavrimeko00000000.INI");
  Globals->SetUserId(255);
  EXPECT_EQ(QFileInfo(Globals->UserIniFileName()).fileName(), "Tavrimeko000000FF.INI");
  EXPECT_EQ(QFileInfo(Globals->UserIniFileName()).absolutePath(), Program.path());
  EXPECT_EQ(QFileInfo(Globals->MainIniFileName()).fileName(), "Tavrimeko.ini");
  EXPECT_EQ(QFileInfo(Globals->ProgramIniFileName()).fileName(), "Tavrimeko32.INI");
  // A second nonzero id is refused and the old one stays; setting 0 first clears it, so 3 can then
  // be set.
  try {
    Globals->SetUserId(5);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Globals.UserId already defined");
  }
  EXPECT_EQ(Globals->UserId(), 255);
  Globals->SetUserId(0);
  Globals->SetUserId(3);
  EXPECT_EQ(Globals->UserId(), 3);
  // An owner's records are editable only by that user, unless IsSupervisor is set.
  EXPECT_TRUE(Globals->CanEditOwnedBy(3));
  EXPECT_FALSE(Globals->CanEditOwnedBy(4));
  Globals->IsSupervisor = true;
  EXPECT_TRUE(Globals->CanEditOwnedBy(4));
}

// The push swaps the two separators, a second push throws and changes nothing, and one pop
// restores the first push's values while a further pop throws. FormatSettings is shared by the
// whole process, so it is restored at the end.
TEST_F(GlobalsTest, RegionalOptionsSwitchOnceAndComeBack) {
  Start();
  TFormatSettings& fs = FormatSettings();
  const TFormatSettings saved = fs;
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  Globals->PushRegionalOptions();
  EXPECT_EQ(fs.DecimalSeparator, ',');
  EXPECT_EQ(fs.ThousandSeparator, '.');
  EXPECT_THROW(Globals->PushRegionalOptions(), Exception);
  EXPECT_EQ(fs.DecimalSeparator, ',');  // the failing push changed nothing
  Globals->PopRegionalOptions();
  EXPECT_EQ(fs.DecimalSeparator, '.');  // the first push's saved values
  EXPECT_EQ(fs.ThousandSeparator, ',');
  try {
    Globals->PopRegionalOptions();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Error in RegionalOptions (point 2)");
  }
  fs = saved;
}

class FieldHelpersTest : public datatest::DataTest {
 protected:
  // The table is left with a record in insert state, so the tests can set fields without posting
  // them.
  void SetUp() override {
    DataTest::SetUp();
    datatest::MakeTable(Db.get(), "FT", {{"Id", ftInteger, 0}, {"Weight", ftFloat, 0}, {"Sign", ftSmallint, 0},
                                        {"Day", ftDate, 0}});
    T = Table("FT");
    T->Append();
  }
  void TearDown() override {
    // The pending insert is cancelled before the table and database go, so no record is posted.
    T->Cancel();
    T.reset();
    DataTest::TearDown();
  }
  std::unique_ptr<TEnhTable> T;
};

TEST_F(FieldHelpersTest, NumericFormats) {
  const struct {
    int decimals;
    bool percent, thousands;
    const char *edit, *display;
  } cases[] = {{0, false, false, "0.", "0."},
               {12, false, false, "0.000000000", "0.000000000"},
               {3, false, true, "0.000", "0.000,"},
               {2, true, true, "0.00", "0.00,\" %\""}};
  for (const auto& c : cases) {
    QString edit, display;
    // Edit formats get the decimals only. Display formats add a thousands marker and, for percent,
    // a quoted " %" suffix.
    BuildNumericFormat(c.decimals, c.percent, c.thousands, edit, display);
    EXPECT_EQ(edit, c.edit) << c.decimals;
    EXPECT_EQ(display, c.display) << c.decimals;
  }
  auto* weight = static_cast<TNumericField*>(T->FieldByName("Weight"));
  weight->SetTag(1);
  // The existing tag bit 1 is kept; the call only adds its own bits.
  SetNumericFieldFormat(weight, 2, true, true);
  EXPECT_EQ(weight->Tag(), 1 | 1280);
  weight->SetAsFloat(1234.5);
  EXPECT_EQ(weight->DisplayText(), QStringLiteral("1.234,50 %"));
  SetNumericFieldFormat(weight, 3, false, true);
  weight->SetAsFloat(1234.567);
  EXPECT_EQ(weight->DisplayText(), QStringLiteral("1.234,567"));
  // Text leaves out the thousands separator that DisplayText shows.
  EXPECT_EQ(weight->Text(), QStringLiteral("1234,567"));
}

TEST_F(FieldHelpersTest, ListFields) {
  const QStringList signs{QStringLiteral("Πρόσθεση (+)"), QStringLiteral("Add"), QStringLiteral("Εμφάνιση")};
  TField* sign = T->FieldByName("Sign");
  QString text = "x";
  // A null field gives empty text, overwriting whatever text held.
  GetListTextOfField(sign, signs, text);
  EXPECT_EQ(text, "");  // null
  // The index of the match is stored: "ADD" finds "Add" at 1, because Latin letters match in any
  // case.
  SetFieldFromList(sign, signs, "ADD");
  EXPECT_EQ(sign->AsInteger(), 1);
  SetFieldFromList(sign, signs, QStringLiteral("ΕΜΦΑΝΙΣΗ"));  // Greek letters must match exactly
  EXPECT_TRUE(sign->IsNull());
  SetFieldFromList(sign, signs, QStringLiteral("Εμφάνιση"));
  GetListTextOfField(sign, signs, text);
  EXPECT_EQ(text, QStringLiteral("Εμφάνιση"));
  // An index past the list's end also gives empty text.
  sign->SetAsInteger(3);
  GetListTextOfField(sign, signs, text);
  EXPECT_EQ(text, "");
}

TEST_F(FieldHelpersTest, RequiredValueAndDates) {
  TField* w = T->FieldByName("Weight");
  w->SetDisplayLabel(QStringLiteral("Βάρος~ανά μέτρο"));
  try {
    // The message uses the display label, with its '~' shown as a space.
    RequireFieldValue(w);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Format(LoadStr(65259), {QStringLiteral("Βάρος ανά μέτρο")}));
  }
  w->SetAsFloat(1);
  EXPECT_NO_THROW(RequireFieldValue(w));

  TFormatSettings& fs = FormatSettings();
  const QString savedFormat = fs.ShortDateFormat;
  fs.ShortDateFormat = "m/d/yy";  // the machine's own, say
  // Startup formats replace the machine's m/d/yy with day/month and a four-digit year, as the mask
  // and the parse of 05/03/2024 into 5 March show.
  ApplyStartupFormats();
  TField* day = T->FieldByName("Day");
  SetDateFieldFormat(day);
  // A null field is accepted.
  SetDateFieldFormat(nullptr);
  EXPECT_EQ(day->EditMask(), "!99/99/9999;1; ");
  day->SetText("05/03/2024");
  EXPECT_EQ(day->AsDateTime().date(), QDate(2024, 3, 5));
  EXPECT_EQ(day->DisplayText(), "05/03/2024");
  EXPECT_EQ(day->Text(), "05/03/2024");
  fs.ShortDateFormat = savedFormat;
}

}  // namespace
