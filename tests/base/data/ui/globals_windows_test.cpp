// Globals with the window layer: the hint pause it sets and the open
// windows it checks.

#include <gtest/gtest.h>

#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "platform/classes/datamodule.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "tests/base/data/datatest.h"

namespace {

using GlobalsTest = datatest::AppTest;

TEST_F(GlobalsTest, CatalogueAndDefaults) {
  Start();
  // The catalogue has fixed positions: entry 2 is the analysis table with its numbered field, and
  // entry 0 has no numbered field.
  EXPECT_EQ(Globals->TableList[2].FileName, "FDRQUSUANA.DB");
  EXPECT_EQ(Globals->TableList[2].AutoIncField, "AnalId");
  EXPECT_EQ(Globals->TableList[12].Description, QStringLiteral("Αρίθμηση εγγραφών"));
  EXPECT_TRUE(Globals->TableList[0].AutoIncField.isEmpty());
  const int defaults[] = {1, 10, 10, 4, 30, 15, 10, 10, 0, 0};
  for (int i = 0; i < kPrintParamCount; ++i) EXPECT_EQ(Globals->DefaultPrintParams[i], defaults[i]);
  // Start() sets the application's hint pause.
  EXPECT_EQ(Application->HintPause(), 200);
}

// CheckNoDataWindows throws when a form other than the caller owns an enhanced table. The caller's
// own tables do not count.
TEST_F(GlobalsTest, NoDataWindowsCheck) {
  Start();
  TFormPtr<TForm> main(CreateForm<TForm>(nullptr));
  TFormPtr<TForm> caller(CreateForm<TForm>(nullptr));
  EXPECT_NO_THROW(Globals->CheckNoDataWindows(caller.get()));
  TFormPtr<TForm> works(CreateForm<TForm>(nullptr));
  works->SetCaption(QStringLiteral("Εργα"));
  // The form owns the table and frees it with itself; the pointer is not needed.
  auto* table = new TEnhTable(works.get());
  (void)table;
  try {
    Globals->CheckNoDataWindows(caller.get());
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), LoadStr(65155));
  }
  EXPECT_NO_THROW(Globals->CheckNoDataWindows(works.get()));
  works.reset();
  // A table the window holds through its data module counts as well.
  TFormPtr<TForm> users(CreateForm<TForm>(nullptr));
  users->SetCaption(QStringLiteral("Χρήστες εφαρμογής"));
  auto* module = new TDataModule(users.get());
  new TEnhTable(module);
  EXPECT_THROW(Globals->CheckNoDataWindows(caller.get()), Exception);
  EXPECT_NO_THROW(Globals->CheckNoDataWindows(users.get()));
}

}  // namespace
